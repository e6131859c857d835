#include "schedule/DownloadListFile.h"
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

DownloadList TwoEntries()
{
    DownloadList list;
    list.held = true;
    ListEntry first;
    first.address = "http://alpha/a.zip";
    first.start = {EntryStart::Kind::At, 20815, 2, 30};
    first.retriesLeft = 1;
    first.state = EntryState::Loaded;
    first.partFile = {"a (2).zip.part", 2, 2049, 131077, 123456789012, 1766620800123456789};
    first.resumeValidator = "W/\"5f-abc\"";
    first.wholeFileSize = 9876543210;
    first.restIgnored = true;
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

std::string ReadText(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteText(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

class ListFileTest : public testing::Test
{
protected:
    std::string Path() const { return m_folder.File(DownloadListFile::kFileName); }

    TempDir m_folder;
    MemorySettingsStore m_settings;
    DownloadListFile m_file {Path(), m_settings};
};

} // namespace

TEST_F(ListFileTest, AListComesBackAsItWasSaved)
{
    ASSERT_TRUE(m_file.Save(TwoEntries()));
    DownloadListFile again(Path(), m_settings);
    const DownloadListFile::LoadResult loaded = again.Load();
    EXPECT_EQ(loaded.list, TwoEntries());
    EXPECT_TRUE(loaded.setAsideAs.empty());
    EXPECT_EQ(std::filesystem::status(Path()).permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(ListFileTest, NoFileIsAnEmptyList)
{
    const DownloadListFile::LoadResult loaded = m_file.Load();
    EXPECT_TRUE(loaded.list.entries.empty());
    EXPECT_FALSE(loaded.keptUnreadable);
    EXPECT_TRUE(loaded.setAsideAs.empty());
}

TEST_F(ListFileTest, TextsThatAreNoListAreRefusedWhole)
{
    const std::string good = FormatDownloadList(TwoEntries());
    const struct
    {
        const char *name;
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
        {"an unknown line",
            "Dawnfetch download list 1\nheld 0\nentry\naddress http://a/b\n"
            "start now\nretries 3\nstate waiting\ncolour red\nend\n"},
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
    EXPECT_NE(ParseDownloadList(good), std::nullopt);
}

TEST_F(ListFileTest, AnUnreadableFileIsSetAsideUnderAFreeName)
{
    WriteText(Path(), "not a list");
    DownloadListFile::LoadResult loaded = m_file.Load();
    EXPECT_TRUE(loaded.list.entries.empty());
    EXPECT_EQ(loaded.setAsideAs, Path() + ".unreadable");
    EXPECT_EQ(ReadText(Path() + ".unreadable"), "not a list");
    EXPECT_FALSE(std::filesystem::exists(Path()));

    WriteText(Path(), "another one");
    loaded = m_file.Load();
    EXPECT_EQ(loaded.setAsideAs, Path() + ".unreadable-2");
    EXPECT_EQ(ReadText(Path() + ".unreadable"), "not a list");
    EXPECT_EQ(ReadText(Path() + ".unreadable-2"), "another one");
    // Saving goes on as usual once the file is out of the way.
    EXPECT_TRUE(m_file.Save(TwoEntries()));
}

TEST_F(ListFileTest, AFileThatCanNotBeSetAsideIsLeftAloneAndNotSavedOver)
{
    WriteText(Path(), "not a list");
    // Every name it could be set aside as is taken.
    WriteText(Path() + ".unreadable", "an older one");
    for (int number = 2; number <= 1000; ++number)
        WriteText(Path() + ".unreadable-" + std::to_string(number), "an older one");
    const DownloadListFile::LoadResult loaded = m_file.Load();
    EXPECT_TRUE(loaded.keptUnreadable);
    EXPECT_TRUE(loaded.setAsideAs.empty());
    EXPECT_FALSE(m_file.Save(TwoEntries()));
    EXPECT_EQ(ReadText(Path()), "not a list");
    EXPECT_EQ(ReadText(Path() + ".unreadable"), "an older one");
}

TEST_F(ListFileTest, AProcessKilledBeforeTheRenameLeavesTheOldListWhole)
{
    DownloadList old = TwoEntries();
    old.entries.pop_back();
    ASSERT_TRUE(m_file.Save(old));

    for (const bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "killed between write and rename" : "not killed");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            DownloadListFile file(Path(), m_settings);
            if (killed)
                file.beforeRename = [] { raise(SIGKILL); };
            _exit(file.Save(TwoEntries()) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        const DownloadListFile::LoadResult loaded = DownloadListFile(Path(), m_settings).Load();
        EXPECT_TRUE(loaded.setAsideAs.empty());
        if (killed) {
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(loaded.list, old);
        } else {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            EXPECT_EQ(loaded.list, TwoEntries());
        }
        // The load took away what the killed save left; only the list is there.
        std::size_t files = 0;
        for ([[maybe_unused]] const auto &entry :
            std::filesystem::directory_iterator(m_folder.Path()))
            ++files;
        EXPECT_EQ(files, 1u);
    }
}

TEST_F(ListFileTest, ASaveNeedsTheLock)
{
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
    EXPECT_FALSE(std::filesystem::exists(Path()));
}
