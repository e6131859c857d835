/*
 * Checks how a download list is turned into text and back, how that text is kept in a file, and
 * how diverged copies of a list are merged. FormatDownloadList and ParseDownloadList are tried on
 * texts alone; DownloadListFile adds the path, the lock and the size limit around them. A text
 * that is no list must give nothing at all. A file holding such a text is renamed out of the way
 * by Load(), or, where that can't be done, stays in place and makes the Save() after it fail.
 */
#include "schedule/DownloadListFile.h"
#include "tests/support/Files.h"
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>

namespace {

// The two entries share out the optional fields: a timed start, a part name and a checksum with
// its flags in the first, a saved name and a digest in the second. The spaces in the names and in
// the second address show that a value runs to the end of its line.
DownloadList TwoEntries()
{
    DownloadList list;
    list.held = true;
    ListEntry first;
    first.address = "http://alpha/a.zip";
    first.start = {EntryStart::Kind::At, 20815, 2, 30};
    first.retriesLeft = 1;
    first.state = EntryState::Loaded;
    first.resume.partFile.partName = "a (2).zip.part";
    first.resume.restIgnored = true;
    first.checksum = "SHA256:BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
    first.findChecksum = true;
    first.checksumMismatch = true;
    ListEntry second;
    second.address = "ftp://beta:2121/pub/b c.tar.gz";
    second.state = EntryState::Done;
    second.savedName = "b c (3).tar.gz";
    second.verifiedBy = DigestAlgorithm::Sha512;
    list.entries = {first, second};
    return list;
}

class ListFileTest : public testing::Test
{
protected:
    std::string Path() const { return m_folder.File(DownloadListFile::kFileName); }

    // Members are built in the order they are declared, and m_file needs the two before it: its
    // initialiser calls Path(), which asks m_folder. Moving m_file up would use a folder not yet
    // made.
    TempDir m_folder;
    MemorySettingsStore m_settings;
    DownloadListFile m_file {Path(), m_settings};
};

} // namespace

TEST_F(ListFileTest, AListComesBackAsItWasSaved)
{
    ASSERT_TRUE(m_file.Save(TwoEntries()));
    // A second object on the same path, so what is compared must have come from the disk and not
    // from anything m_file still holds.
    DownloadListFile again(Path(), m_settings);
    const DownloadListFile::LoadResult loaded = again.Load();
    EXPECT_EQ(loaded.list, TwoEntries());
    EXPECT_TRUE(loaded.setAsideAs.empty());
    // perms::all masks the mode down to its permission bits, which must be 0600: the owner reads
    // and writes, nobody else does either.
    EXPECT_EQ(std::filesystem::status(Path()).permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(ListFileTest, AnEntryKeepsOnlyItsPartFilesName)
{
    ListEntry entry;
    entry.address = "http://alpha/a.zip";
    // A whole mark, with device 2049, inode 131077, size 4096, modification time 1234 and the
    // folder. Of all this, only the name may reach the text.
    entry.resume.partFile = {"a.zip.part", 1, 2049, 131077, 4096, 1234, "/home/u/Desktop"};
    entry.resume.validator = "\"etag-1\"";
    entry.resume.wholeFileSize = 10000;
    DownloadList list;
    list.entries = {entry};
    const std::string text = FormatDownloadList(list);
    EXPECT_NE(text.find("\npartname a.zip.part\n"), std::string::npos);
    // A key is sought from the line break before it to the space after it. Without that space,
    // "part" would be found in the "partname" line that has to be there.
    for (const char *line : {"\npart ", "\npartfolder ", "\nvalidator ", "\nwhole "})
        EXPECT_EQ(text.find(line), std::string::npos) << line;
}

TEST_F(ListFileTest, AListWithAnEarlierBuildsWholePartMarkStillLoads)
{
    // On the part line five numbers come first and the name last, so the name may hold spaces:
    // what follows 1234, "a (2).zip.part", is the name. The folder has a line of its own.
    const auto list =
        ParseDownloadList("Dawnfetch download list 1\nheld 0\nentry\nid 7\n"
                          "address http://alpha/a.zip\nstart after\nretries 2\n"
                          "state waiting\npart 2 2049 131077 4096 1234 a (2).zip.part\n"
                          "partfolder /home/u/Desktop\nvalidator \"etag-1\"\n"
                          "whole 10000\nrestignored 1\nend\n");
    ASSERT_NE(list, std::nullopt);
    const ListEntry &entry = list->entries.at(0);
    EXPECT_EQ(entry.resume.partFile,
        (PartFileMark {"a (2).zip.part", 2, 2049, 131077, 4096, 1234, "/home/u/Desktop"}));
    EXPECT_EQ(entry.resume.validator, "\"etag-1\"");
    EXPECT_EQ(entry.resume.wholeFileSize, 10000);
    EXPECT_TRUE(entry.resume.restIgnored);
    // Both forms at once are no list.
    EXPECT_EQ(ParseDownloadList("Dawnfetch download list 1\nheld 0\nentry\n"
                                "address http://alpha/a.zip\nstart after\nretries 2\n"
                                "state waiting\npart 1 1 1 1 1 a.zip.part\npartname a.zip.part\n"
                                "end\n"),
        std::nullopt);
}

TEST_F(ListFileTest, NoFileIsAnEmptyList)
{
    const DownloadListFile::LoadResult loaded = m_file.Load();
    // An empty list alone does not tell a missing file from an unreadable one. The two checks
    // below do: nothing was kept in place and nothing was renamed.
    EXPECT_TRUE(loaded.list.entries.empty());
    EXPECT_FALSE(loaded.keptUnreadable);
    EXPECT_TRUE(loaded.setAsideAs.empty());
}

// A refusal gives nullopt and not the entries read up to the fault. A list read in part and then
// saved would lose the rest of the file for good.
TEST_F(ListFileTest, TextsThatAreNoListAreRefusedWhole)
{
    // The text ends in "end\n". Without its last two characters the last line is "en". The second
    // case keeps the whole first entry and then only opens the next one.
    const std::string good = FormatDownloadList(TwoEntries());
    const struct
    {
        const char *name;
        // A std::string, because the binary case holds NUL bytes. Its length is given as 7 (1 + 3
        // + 3), since a C string would end at the first NUL, and its literal is split so that the
        // E of ELF is not taken for another hex digit of \x7f.
        std::string text;
    } cases[] = {
        {"cut short in the last line", good.substr(0, good.size() - 2)},
        {"cut short between entries",
            good.substr(0, good.find("entry", good.find("end\n"))) + "entry\n"},
        {"another header", "Dawnfetch download list 2\nheld 0\n"},
        {"a state nobody knows",
            "Dawnfetch download list 1\nheld 0\nentry\naddress http://a/b\n"
            "start now\nretries 3\nstate sleeping\nend\n"},
        {"an hour no clock shows",
            "Dawnfetch download list 1\nheld 0\nentry\naddress http://a/b\n"
            "start at 1 24 0\nretries 3\nstate waiting\nend\n"},
        {"negative retries",
            "Dawnfetch download list 1\nheld 0\nentry\naddress http://a/b\n"
            "start now\nretries -1\nstate waiting\nend\n"},
        {"a known line twice",
            "Dawnfetch download list 1\nheld 0\nentry\naddress http://a/b\n"
            "start now\nretries 3\nstate waiting\nsaved a\nsaved b\nend\n"},
        {"a known line without its value",
            "Dawnfetch download list 1\nheld 0\nentry\naddress http://a/b\n"
            "start now\nretries 3\nstate waiting\nwhole\nend\n"},
        {"an entry without its end",
            "Dawnfetch download list 1\nheld 0\nentry\naddress http://a/b\n"
            "start now\nretries 3\nstate waiting\ncolour red\nentry\naddress http://a/c\n"
            "start now\nretries 3\nstate waiting\nend\n"},
        {"a checksum that is none",
            "Dawnfetch download list 1\nheld 0\nentry\naddress http://a/b\n"
            "start now\nretries 3\nstate waiting\nchecksum sha256:123\nend\n"},
        {"verified by an algorithm nobody knows",
            "Dawnfetch download list 1\nheld 0\nentry\naddress http://a/b\n"
            "start now\nretries 3\nstate done\nverified crc32\nend\n"},
        {"binary",
            std::string("\x7f"
                        "ELF\0\0\0",
                7)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseDownloadList(c.text), std::nullopt);
    }
    // The uncut text parses, so the two cut cases fail for the cut and not for something else in
    // the text.
    EXPECT_NE(ParseDownloadList(good), std::nullopt);
}

// A list written by a later build, whose entries have lines this one does not know, is read whole
// and written back with those lines, after the known ones.
TEST_F(ListFileTest, LinesOfALaterBuildAreKeptAndWrittenBack)
{
    // One unknown line stands before the known "saved" line and one after it, so that keeping them
    // can't depend on where they stand.
    const std::string later = "Dawnfetch download list 1\nheld 0\nentry\naddress http://a/b\n"
                              "start now\nretries 3\nstate waiting\ncolour red\n"
                              "saved b\nspeed 20 KiB/s\nend\n";
    const std::optional<DownloadList> list = ParseDownloadList(later);
    ASSERT_NE(list, std::nullopt);
    ASSERT_EQ(list->entries.size(), 1u);
    EXPECT_EQ(list->entries[0].savedName, "b");
    EXPECT_EQ(
        list->entries[0].unknownLines, (std::vector<std::string> {"colour red", "speed 20 KiB/s"}));
    // Known lines come first in their fixed order, so "saved b" moves ahead of "colour red"; the
    // unknown ones follow in the order they were read. An entry read without an id line is written
    // without one.
    EXPECT_EQ(FormatDownloadList(*list),
        "Dawnfetch download list 1\nheld 0\nentry\naddress http://a/b\n"
        "start now\nretries 3\nstate waiting\nsaved b\ncolour red\nspeed 20 KiB/s\nend\n");

    WriteFileText(Path(), later);
    const DownloadListFile::LoadResult loaded = m_file.Load();
    EXPECT_TRUE(loaded.setAsideAs.empty());
    ASSERT_TRUE(m_file.Save(loaded.list));
    // The file's text now differs from the one first written, but it must parse to an equal list:
    // moving the unknown lines loses nothing.
    EXPECT_EQ(ParseDownloadList(ReadFileText(Path())), list);
}

TEST_F(ListFileTest, AnUnreadableFileIsSetAsideUnderAFreeName)
{
    WriteFileText(Path(), "not a list");
    DownloadListFile::LoadResult loaded = m_file.Load();
    EXPECT_TRUE(loaded.list.entries.empty());
    EXPECT_EQ(loaded.setAsideAs, Path() + ".unreadable");
    EXPECT_EQ(ReadFileText(Path() + ".unreadable"), "not a list");
    // The file was renamed, not copied, so the path is free for the next save.
    EXPECT_FALSE(std::filesystem::exists(Path()));

    // With ".unreadable" taken, the next name is numbered from 2. The file set aside earlier must
    // keep its text, as it may be the only copy of a list.
    WriteFileText(Path(), "another one");
    loaded = m_file.Load();
    EXPECT_EQ(loaded.setAsideAs, Path() + ".unreadable-2");
    EXPECT_EQ(ReadFileText(Path() + ".unreadable"), "not a list");
    EXPECT_EQ(ReadFileText(Path() + ".unreadable-2"), "another one");
    // Saving goes on as usual once the file is out of the way.
    EXPECT_TRUE(m_file.Save(TwoEntries()));
}

TEST_F(ListFileTest, AFileThatCanNotBeSetAsideIsLeftAloneAndNotSavedOver)
{
    WriteFileText(Path(), "not a list");
    // Every name it could be set aside as is taken.
    WriteFileText(Path() + ".unreadable", "an older one");
    // With the plain ".unreadable" this takes 1000 names. The loop has to reach the last number
    // Load() tries: if Load() went on to 1001, it would find a free name and the test would fail.
    for (int number = 2; number <= 1000; ++number)
        WriteFileText(Path() + ".unreadable-" + std::to_string(number), "an older one");
    const DownloadListFile::LoadResult loaded = m_file.Load();
    EXPECT_TRUE(loaded.keptUnreadable);
    EXPECT_TRUE(loaded.setAsideAs.empty());
    // Saving must fail here, since it would replace the text that could not be moved away.
    EXPECT_FALSE(m_file.Save(TwoEntries()));
    EXPECT_EQ(ReadFileText(Path()), "not a list");
    EXPECT_EQ(ReadFileText(Path() + ".unreadable"), "an older one");
}

// A save killed between its sync and its rename leaves the old list whole and its temporary file
// beside it (tests/system/AtomicReplaceTest.cpp); the next load takes that file away.
TEST_F(ListFileTest, TheLoadTakesAwayWhatACutSaveLeft)
{
    ASSERT_TRUE(m_file.Save(TwoEntries()));
    // The name is the list's own with ".tmp-" and six characters after it, and the text breaks off
    // within its second line.
    WriteFileText(Path() + ".tmp-Ab3dE9", "Dawnfetch download list 1\nhe");
    const DownloadListFile::LoadResult loaded = DownloadListFile(Path(), m_settings).Load();
    EXPECT_EQ(loaded.list, TwoEntries());
    std::size_t files = 0;
    // The list itself is the one file that may remain, which also shows that the loads and saves
    // leave nothing else in the folder.
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(m_folder.Path()))
        ++files;
    EXPECT_EQ(files, 1u);
}

TEST_F(ListFileTest, ASaveNeedsTheLock)
{
    // A store whose reads and writes all go through quietly, so the missing lock is the one thing
    // that can make the save fail.
    class NoLocks final : public SettingsStore
    {
    public:
        std::string ReadString(const std::string &, const std::string &) const override
        {
            return {};
        }
        bool WriteString(const std::string &, const std::string &, const std::string &) override
        {
            return true;
        }
        std::string ReadProtectedString(const std::string &, const std::string &) const override
        {
            return {};
        }
        bool WriteProtectedString(
            const std::string &, const std::string &, const std::string &) override
        {
            return true;
        }
        std::unique_ptr<SettingsStoreLock> LockSection(const std::string &) override
        {
            return nullptr;
        }
    } noLocks;
    DownloadListFile file(Path(), noLocks);
    EXPECT_FALSE(file.Save(TwoEntries()));
    // The refusal has to come before anything is written, so not even an empty list file may be
    // there.
    EXPECT_FALSE(std::filesystem::exists(Path()));
}

TEST_F(ListFileTest, WhatIsNotARegularFileOfAtMostTheLimitIsNeverReadNorWaitedOn)
{
    const std::string path = Path();
    const struct
    {
        const char *name;
        // The functions return void because ASSERT_EQ, used for the FIFO, leaves its function with
        // a bare return. A failed one ends that function only, and the loop goes on.
        std::function<void()> make;
        // What takes its place: it is set aside, or, where that can't be done, left as it is.
        bool setAside;
    } cases[] = {
        {"a symbolic link to /dev/zero",
            [&] { std::filesystem::create_symlink("/dev/zero", path); }, true},
        {"a symbolic link to a good list",
            [&] {
                WriteFileText(m_folder.File("elsewhere.list"), FormatDownloadList(TwoEntries()));
                std::filesystem::create_symlink(m_folder.File("elsewhere.list"), path);
            },
            true},
        {"a dangling symbolic link",
            [&] { std::filesystem::create_symlink(m_folder.File("nowhere"), path); }, true},
        {"a FIFO nobody writes to", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, true},
        {"a folder", [&] { std::filesystem::create_directory(path); }, false},
        {"a list larger than the limit",
            [&] { WriteFileText(path, FormatDownloadList(TwoEntries()) + std::string(200, '\n')); },
            true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all takes a symbolic link itself and not what it points to, so elsewhere.list
        // outlives its case and can be compared at the end.
        std::filesystem::remove_all(path);
        std::filesystem::remove_all(path + ".unreadable");
        c.make();
        // A load that waits or reads without end fails here rather than hang the suite.
        alarm(30);
        DownloadListFile file(path, m_settings);
        // The limit is the good list's size plus 100. The large case adds 200 line breaks and is
        // 100 bytes over; the list behind the link would fit, so it is refused for being reached
        // through a link.
        file.mostBytes = FormatDownloadList(TwoEntries()).size() + 100;
        const DownloadListFile::LoadResult loaded = file.Load();
        // Takes back the pending alarm. Left running, it would end the whole test process within
        // 30 seconds, in whatever test had come up by then.
        alarm(0);
        EXPECT_TRUE(loaded.list.entries.empty());
        if (c.setAside) {
            EXPECT_EQ(loaded.setAsideAs, path + ".unreadable");
            // symlink_status looks at the link itself. A plain exists() follows it and would call
            // a dangling link absent even while it was still in place.
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path)));
            EXPECT_TRUE(file.Save(DownloadList {}));
        } else {
            EXPECT_TRUE(loaded.keptUnreadable);
            EXPECT_FALSE(file.Save(DownloadList {}));
            EXPECT_TRUE(std::filesystem::is_directory(path));
        }
    }
    // The link was renamed and later removed, and a new list was saved at its path; the file it
    // pointed to must have been touched by none of this.
    EXPECT_EQ(ReadFileText(m_folder.File("elsewhere.list")), FormatDownloadList(TwoEntries()));
}

TEST_F(ListFileTest, AListLargerThanTheLimitIsNeverWritten)
{
    ASSERT_TRUE(m_file.Save(TwoEntries()));
    DownloadList larger = TwoEntries();
    larger.entries.push_back(larger.entries.back());
    // The limit is exactly the size of the two entries' text. That they still fit shows the limit
    // is inclusive.
    m_file.mostBytes = FormatDownloadList(TwoEntries()).size();
    EXPECT_TRUE(m_file.Fits(TwoEntries()));
    EXPECT_FALSE(m_file.Fits(larger));
    EXPECT_FALSE(m_file.Save(larger));
    // The refused save leaves the list saved before it whole.
    EXPECT_EQ(ReadFileText(Path()), FormatDownloadList(TwoEntries()));
    EXPECT_EQ(DownloadListFile::kMostBytes, 64u * 1024 * 1024);
}

// Entries are matched by id across three lists: the base both programs started from, ours and
// theirs. One missing from a side that had it in the base was removed there; one the base lacks
// was added.
TEST(MergeDownloadLists, EachProgramsChangesAreKept)
{
    const auto entry = [](std::uint64_t id, EntryState state = EntryState::Waiting) {
        ListEntry made;
        made.id = id;
        made.address = "http://host/" + std::to_string(id) + ".zip";
        made.state = state;
        return made;
    };
    const auto list = [](std::vector<ListEntry> entries, bool held = false) {
        DownloadList made;
        made.entries = std::move(entries);
        made.held = held;
        return made;
    };
    // This entry wins over a start changed here and even over its removal here, because a program
    // that is at work on it must not lose it.
    ListEntry runningElsewhere = entry(2, EntryState::Loaded);
    runningElsewhere.runner = {1, "another boot"};
    ListEntry startChangedHere = entry(2);
    startChangedHere.start = EntryStart::Now();
    const struct
    {
        const char *name;
        // Places are merged too. With base 1, ours 1 3 and theirs 1 2, the result is 1 2 3. With
        // ours 2 1 and theirs 1 2 3 it is 2 1 3: our new order stays, and their addition comes
        // behind it.
        DownloadList base, ours, theirs, merged;
    } cases[] = {
        {"both added", list({entry(1)}), list({entry(1), entry(3)}), list({entry(1), entry(2)}),
            list({entry(1), entry(2), entry(3)})},
        {"removed here", list({entry(1), entry(2)}), list({entry(1)}), list({entry(1), entry(2)}),
            list({entry(1)})},
        {"removed there", list({entry(1), entry(2)}), list({entry(1), entry(2)}), list({entry(2)}),
            list({entry(2)})},
        {"started there while its start changed here", list({entry(1), entry(2)}),
            list({entry(1), startChangedHere}), list({entry(1), runningElsewhere}),
            list({entry(1), runningElsewhere})},
        {"started there, removed here", list({entry(1), entry(2)}), list({entry(1)}),
            list({entry(1), runningElsewhere}), list({entry(1), runningElsewhere})},
        {"moved here, added there", list({entry(1), entry(2)}), list({entry(2), entry(1)}),
            list({entry(1), entry(2), entry(3)}), list({entry(2), entry(1), entry(3)})},
        {"put first here", list({entry(1)}), list({entry(4, EntryState::Loaded), entry(1)}),
            list({entry(1), entry(2)}), list({entry(4, EntryState::Loaded), entry(1), entry(2)})},
        {"held here", list({}), list({}, true), list({}), list({}, true)},
        {"held there", list({}), list({}), list({}, true), list({}, true)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MergeDownloadLists(c.base, c.ours, c.theirs), c.merged);
    }
}

// The night's lines ride in the first entry, where a build that does not know them keeps them:
// the header and its "held" line stay as every build reads them, and a list of no night is
// written as it always was.
TEST(ListNightFile, TheNightGoesInTheFirstEntryAndComesBack)
{
    DownloadList list;
    list.entries.resize(2);
    list.entries[0].address = "http://alpha/a.zip";
    list.entries[1].address = "http://beta/b.zip";
    const std::string plain = FormatDownloadList(list);
    EXPECT_EQ(plain.find("night"), std::string::npos);

    list.night = {ClockTime {1, 0}, ClockTime {7, 30}, WhenDone::Suspend};
    const std::string text = FormatDownloadList(list);
    EXPECT_TRUE(text.starts_with("Dawnfetch download list 1\nheld 0\nentry\n"));
    // The first "\nend\n" closes the first entry, so the night's lines must come before it. Were
    // they absent, find() would give npos, the largest value, and the comparison would fail as
    // well.
    const std::size_t firstEnd = text.find("\nend\n");
    EXPECT_LT(text.find("\nnightstart 1 0\nnightstop 7 30\nnightdone suspend\n"), firstEnd);
    const auto back = ParseDownloadList(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, list);
    // The night's lines were taken as known. Kept as unknown ones too, they would be written a
    // second time at the next save.
    EXPECT_TRUE(back->entries[0].unknownLines.empty());

    // An older build moved the entry that carries them down: they still count.
    std::string moved = "Dawnfetch download list 1\nheld 0\n"
                        "entry\naddress http://beta/b.zip\nstart after\nretries 3\nstate waiting\n"
                        "end\n"
                        "entry\naddress http://alpha/a.zip\nstart after\nretries 3\nstate waiting\n"
                        "nightstop 7 0\nnightdone poweroff\nend\n";
    // The night is found in the second entry, and in part: without a "nightstart" line the start
    // stays nullopt while the stop and the ending count.
    const auto read = ParseDownloadList(moved);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->night, (ListNight {std::nullopt, ClockTime {7, 0}, WhenDone::PowerOff}));
    // A night time no clock shows is no list.
    for (const char *bad :
        {"nightstart 24 0", "nightstop 7 60", "nightdone sleep", "nightstart 1"}) {
        SCOPED_TRACE(bad);
        std::string broken = "Dawnfetch download list 1\nheld 0\nentry\naddress http://a/a\n"
                             "start now\nretries 3\nstate waiting\n";
        // The bad line is the only fault in an otherwise good entry: hour 24, minute 60, an ending
        // that is no known word, and a start without its minute.
        broken += std::string(bad) + "\nend\n";
        EXPECT_FALSE(ParseDownloadList(broken));
    }
}
