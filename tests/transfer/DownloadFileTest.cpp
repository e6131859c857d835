/*
 * Checks how a download reaches its folder: bytes go into a part file, and Finish syncs it and
 * renames it to a final name that nothing else holds. Most tests follow Open, Write and then
 * Finish or Close. Close keeps a part file that has bytes in it, and the Mark taken afterwards
 * lets a later Open resume that file if it is still the same one. Many tests first put something
 * in the way, then check that it is untouched and that the download moved on to the next number.
 * The fixture's two temporary folders play the download folder and the user's files elsewhere.
 */
#include "transfer/DownloadFile.h"
#include "tests/support/Files.h"

#include "tests/support/TempDir.h"
#include "transfer/DownloadFileName.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <latch>
#include <linux/fs.h>
#include <set>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// lstat doesn't follow links, so a link to nowhere counts as existing. With stat it would look
// like a free name.
bool Exists(const std::string &path)
{
    struct stat info
    {
    };
    return ::lstat(path.c_str(), &info) == 0;
}

bool Write(DownloadFile &file, const std::string &text)
{
    return file.Write(text.data(), text.size());
}

class DownloadFileTest : public testing::Test
{
protected:
    // Ends in a slash, the form Open is given throughout. A mark records the folder in this same
    // spelling, which the last test compares.
    std::string Folder() const { return m_dir.Path().string() + "/"; }
    std::string Path(const std::string &name) const { return m_dir.File(name); }
    // What the folder holds, by name.
    std::set<std::string> Names() const
    {
        // A sorted set makes the comparison independent of directory order. Comparing the whole
        // folder also exposes stray files that a check by name would miss.
        std::set<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(m_dir.Path()))
            names.insert(entry.path().filename().string());
        return names;
    }

    TempDir m_dir;
    TempDir m_elsewhere; // the user's files outside the Desktop
};

TEST_F(DownloadFileTest, ADownloadIsWrittenAsPartFileAndRenamedWhenComplete)
{
    DownloadFile file;
    ASSERT_TRUE(file.Open(Folder(), "setup-2.5.zip"));
    EXPECT_EQ(file.PartName(), "setup-2.5.zip.part");
    ASSERT_TRUE(Write(file, "the whole file"));
    // While bytes are arriving the final name must not exist, so nobody can take an unfinished
    // file for a complete one.
    EXPECT_EQ(Names(), std::set<std::string>({"setup-2.5.zip.part"}));

    std::string finalName;
    ASSERT_TRUE(file.Finish(finalName));
    EXPECT_EQ(finalName, "setup-2.5.zip");
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(Names(), std::set<std::string>({"setup-2.5.zip"}));
    EXPECT_EQ(ReadFileText(Path("setup-2.5.zip")), "the whole file");
}

// The name is taken before Open, so the number is chosen at once and already shows in the part
// file's name. Links are the delicate cases: writing through one would change or create a file in
// another folder.
TEST_F(DownloadFileTest, WhateverHasTheNameStaysAndTheDownloadTakesTheNextFreeName)
{
    const std::string precious = m_elsewhere.File("precious.conf");
    const struct
    {
        const char *what;
        std::function<void(const std::string &path)> make;
    } cases[] = {
        {"a file", [](const std::string &path) { WriteFileText(path, "the user's own"); }},
        {"a folder", [](const std::string &path) { ::mkdir(path.c_str(), 0755); }},
        {"a link to a file elsewhere",
            [&](const std::string &path) { ::symlink(precious.c_str(), path.c_str()); }},
        {"a link to nowhere",
            [&](const std::string &path) {
                ::symlink(m_elsewhere.File("missing").c_str(), path.c_str());
            }},
    };
    for (const auto &[what, make] : cases) {
        // Each case gets its own folder, so a name taken or downloaded in one case can't shift the
        // number expected in the next.
        TempDir desktop;
        const std::string folder = desktop.Path().string() + "/";
        WriteFileText(precious, "keep me");
        make(desktop.File("top_dir.html"));
        struct stat before
        {
        };
        // Looks at the entry itself, not at a link's target, so that the later comparison notices
        // a link replaced by a file.
        ASSERT_EQ(::lstat(desktop.File("top_dir.html").c_str(), &before), 0) << what;

        DownloadFile file;
        ASSERT_TRUE(file.Open(folder, "top_dir.html")) << what;
        // The number goes before the extension and .part after it: top_dir.html becomes top_dir
        // (2).html, then top_dir (2).html.part.
        EXPECT_EQ(file.PartName(), "top_dir (2).html.part") << what;
        ASSERT_TRUE(Write(file, "downloaded")) << what;
        std::string finalName;
        ASSERT_TRUE(file.Finish(finalName)) << what;

        EXPECT_EQ(finalName, "top_dir (2).html") << what;
        EXPECT_EQ(ReadFileText(desktop.File("top_dir (2).html")), "downloaded") << what;
        struct stat after
        {
        };
        ASSERT_EQ(::lstat(desktop.File("top_dir.html").c_str(), &after), 0) << what;
        // The same inode means the entry is the original one, not a new one made under the old
        // name.
        EXPECT_EQ(after.st_ino, before.st_ino) << what;
        EXPECT_EQ(after.st_mode, before.st_mode) << what;
        EXPECT_EQ(ReadFileText(precious), "keep me") << what;
        // Creating a file through the dangling link would have made its target appear here.
        EXPECT_FALSE(Exists(m_elsewhere.File("missing"))) << what;
    }
}

TEST_F(DownloadFileTest, NumberedNamesAlreadyTakenAreSkippedToo)
{
    WriteFileText(Path("a.zip"), "1");
    // The plain name counts as the first, so numbering starts at 2. With that taken as well, the
    // download gets 3.
    WriteFileText(Path("a (2).zip"), "2");
    DownloadFile file;
    ASSERT_TRUE(file.Open(Folder(), "a.zip"));
    std::string finalName;
    ASSERT_TRUE(Write(file, "3"));
    ASSERT_TRUE(file.Finish(finalName));
    EXPECT_EQ(finalName, "a (3).zip");
    EXPECT_EQ(ReadFileText(Path("a.zip")), "1");
    EXPECT_EQ(ReadFileText(Path("a (2).zip")), "2");
}

// A Unix socket bound at `path`, closed again: the name stays, as a socket.
void MakeSocket(const std::string &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // Copying one byte less than the array holds leaves the last zero from the initialisation in
    // place, so the path is always terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    ::close(fd);
}

// Here the final name a.txt is free and only a.txt.part is taken. The download must still move to
// number 2, because the part name and the final name share one number.
TEST_F(DownloadFileTest, WhateverStandsAtThePartNameStaysAndTheDownloadTakesTheNextFreeName)
{
    // An open that waits for a FIFO's reader would wait for good: end the test instead.
    ::alarm(30);
    const std::string precious = m_elsewhere.File("precious.conf");
    // Holds the reading end of the FIFO open while the download runs. At -1 there is nothing to
    // close.
    int fifoReader = -1;
    const struct
    {
        const char *what;
        std::function<void(const std::string &path)> make;
    } cases[] = {
        {"a folder", [](const std::string &path) { ::mkdir(path.c_str(), 0755); }},
        {"a FIFO nobody reads", [](const std::string &path) { ::mkfifo(path.c_str(), 0644); }},
        {"a FIFO somebody reads",
            [&](const std::string &path) {
                ::mkfifo(path.c_str(), 0644);
                // Without O_NONBLOCK this open would wait for a writer. With a reader present,
                // opening the FIFO for writing succeeds at once, so a download that didn't check
                // the file's type would pour its bytes into it.
                fifoReader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
            }},
        {"a link to a file elsewhere",
            [&](const std::string &path) { ::symlink(precious.c_str(), path.c_str()); }},
        {"a link to nowhere",
            [&](const std::string &path) {
                ::symlink(m_elsewhere.File("missing").c_str(), path.c_str());
            }},
        {"a socket", MakeSocket},
        {"a second name of a file elsewhere",
            [&](const std::string &path) { ::link(precious.c_str(), path.c_str()); }},
        // Another program's unfinished download, or one of a run that was killed.
        {"a part file the program did not make",
            [](const std::string &path) { WriteFileText(path, "somebody's bytes"); }},
    };
    for (const auto &[what, make] : cases) {
        TempDir desktop;
        WriteFileText(precious, "keep me");
        const std::string part = desktop.File("a.txt.part");
        make(part);
        struct stat before
        {
        };
        // Taken before Open, as even opening with truncation would change the size and the time.
        ASSERT_EQ(::lstat(part.c_str(), &before), 0) << what;

        DownloadFile file;
        ASSERT_TRUE(file.Open(desktop.Path().string() + "/", "a.txt")) << what;
        EXPECT_EQ(file.PartName(), "a (2).txt.part") << what;
        ASSERT_TRUE(Write(file, "downloaded")) << what;
        std::string finalName;
        ASSERT_TRUE(file.Finish(finalName)) << what;
        EXPECT_EQ(finalName, "a (2).txt") << what;
        EXPECT_EQ(ReadFileText(desktop.File("a (2).txt")), "downloaded") << what;

        struct stat after
        {
        };
        ASSERT_EQ(::lstat(part.c_str(), &after), 0) << what;
        EXPECT_EQ(after.st_ino, before.st_ino) << what;
        EXPECT_EQ(after.st_mode, before.st_mode) << what;
        // Truncating or rewriting a file in place keeps its inode and mode, so size and
        // modification time are compared too.
        EXPECT_EQ(after.st_size, before.st_size) << what;
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << what;
        EXPECT_FALSE(Exists(desktop.File("a.txt"))) << what;
        // Matters for the symbolic link and for the hard link. The second name shares its inode
        // with the precious file, so a write to the part name would show up here.
        EXPECT_EQ(ReadFileText(precious), "keep me") << what;
        EXPECT_FALSE(Exists(m_elsewhere.File("missing"))) << what;
        if (fifoReader >= 0)
            ::close(fifoReader);
        // Reset so that the following cases don't close the same descriptor number again, which
        // might belong to another file by then.
        fifoReader = -1;
    }
    ::alarm(0);
}

// Makes a file that can't be written, by its owner or by root: read-only for an ordinary user,
// immutable for root (where the file system supports the flag). Lifts the flag again at the
// end, so that the file can be removed.
class UnwritableFile
{
public:
    explicit UnwritableFile(const std::string &path)
        : m_path(path)
    {
        // The content has to be written first, since afterwards the file refuses writes.
        WriteFileText(path, "leftover");
        if (::geteuid() != 0) {
            m_made = ::chmod(path.c_str(), 0444) == 0;
            return;
        }
        m_made = SetImmutable(true);
    }
    ~UnwritableFile()
    {
        // Only the immutable flag has to be undone. A file with mode 0444 can still be removed,
        // because removal depends on the rights of its folder.
        if (::geteuid() == 0 && m_made)
            SetImmutable(false);
    }
    bool Made() const { return m_made; }

private:
    bool SetImmutable(bool on)
    {
        // Opening for reading still works on an immutable file, which is what makes it possible to
        // lift the flag later.
        const int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
        int flags = 0;
        bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        // Changes one bit and keeps the file's other flags. If reading them failed, done is
        // already false and the computed value is never set.
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        if (fd >= 0)
            ::close(fd);
        return done;
    }

    std::string m_path;
    bool m_made = false;
};

TEST_F(DownloadFileTest, APartFileThatCantBeWrittenIsPassedBy)
{
    UnwritableFile unwritable(Path("a.txt.part"));
    // The obstacle can't be built on every file system, so the test is skipped there and not
    // counted as failed.
    if (!unwritable.Made())
        GTEST_SKIP() << "this file system can't make a file that root can't write";
    DownloadFile file;
    ASSERT_TRUE(file.Open(Folder(), "a.txt"));
    EXPECT_EQ(file.PartName(), "a (2).txt.part");
    EXPECT_EQ(ReadFileText(Path("a.txt.part")), "leftover");
    // The plain final name was free, yet it isn't used: a part name that can't be had rules out
    // its whole number.
    EXPECT_FALSE(Exists(Path("a.txt")));
}

TEST_F(DownloadFileTest, ANameTooLongForTheFileSystemIsShortenedToFitEveryFormOfIt)
{
    const long nameMax = ::pathconf(Folder().c_str(), _PC_NAME_MAX);
    // pathconf gives -1 when there is no limit or on an error. Stopping here keeps max - 4 below
    // from wrapping round to a huge length.
    ASSERT_GT(nameMax, 20);
    const auto max = static_cast<std::size_t>(nameMax);
    // With a limit of 255 this is 251 letters and 4 for .bin, exactly 255 bytes. Adding the five
    // bytes of .part would make 260.
    const std::string longest = std::string(max - 4, 'a') + ".bin"; // fits, but not as a part file
    const struct
    {
        const char *what;
        std::string name;
        const char *extension;
    } cases[] = {
        {"past the limit", std::string(max + 15, 'n') + ".zip", ".zip"},
        {"a name that fits, but not with a number or as a part file", longest, ".bin"},
        {"characters of two bytes",
            [&] {
                // The limit counts bytes, not characters. With 255 the loop stops at 256 bytes, or
                // 128 characters, and .pdf then brings the name to 260.
                std::string name;
                while (name.size() < max)
                    name += "\u00e9";
                return name + ".pdf";
            }(),
            ".pdf"},
        {"a .tar.gz", std::string(max, 't') + ".tar.gz", ".tar.gz"},
    };
    for (const auto &[what, name, extension] : cases) {
        TempDir desktop;
        const std::string folder = desktop.Path().string() + "/";
        // The name itself is taken, so the download gets its numbered form.
        const std::string fitted = FittingFileName(name, max);
        // FittingFileName gives the name that Open would use first, so the obstacle has to stand
        // at the shortened name and not at the original one.
        WriteFileText(desktop.File(fitted), "the user's");

        DownloadFile file;
        ASSERT_TRUE(file.Open(folder, name)) << what;
        EXPECT_LE(file.PartName().size(), max) << what;
        ASSERT_TRUE(Write(file, "downloaded")) << what;
        std::string finalName;
        ASSERT_TRUE(file.Finish(finalName)) << what;
        // The shortening must come out of the stem. The number and the full extension survive,
        // .tar.gz included.
        EXPECT_TRUE(finalName.ends_with(" (2)" + std::string(extension))) << what << finalName;
        EXPECT_EQ(ReadFileText(desktop.File(finalName)), "downloaded") << what;
        // The fitted name leaves room for the largest number and .part together, so moving to a
        // higher number never needs a second shortening.
        EXPECT_LE(PartFileName(NumberedFileName(fitted, DownloadFile::kMaxNumber)).size(), max)
            << what;
        // The beginning of the name is kept, so the user can still recognise the file.
        EXPECT_EQ(fitted.substr(0, 5), name.substr(0, 5)) << what;
    }
}

TEST_F(DownloadFileTest, AFolderThatIsNotThereFails)
{
    DownloadFile file;
    // Open doesn't create a missing folder.
    EXPECT_FALSE(file.Open(Path("missing") + "/", "a.txt"));
    // The folder exists here, but .. names a directory entry and not a file to download into.
    EXPECT_FALSE(file.Open(Folder(), ".."));
}

TEST_F(DownloadFileTest, APartFileOfAnEarlierJobIsNeverTakenOver)
{
    // A run that was killed left it, with no mark for anyone to hold.
    {
        // The inner scope ends this object before the next Open, so what keeps the name taken is
        // the file on the disk and not a live download.
        DownloadFile killed;
        ASSERT_TRUE(killed.Open(Folder(), "a.zip"));
        ASSERT_TRUE(Write(killed, "left by an earlier job"));
        ASSERT_TRUE(killed.Close());
    }
    DownloadFile file;
    // Open gets no mark here, so it can't tell that the part file came from this program and
    // treats it like anybody's file.
    ASSERT_TRUE(file.Open(Folder(), "a.zip"));
    EXPECT_EQ(file.PartName(), "a (2).zip.part");
    EXPECT_EQ(file.ResumedAt(), 0u);
    ASSERT_TRUE(Write(file, "new"));
    std::string finalName;
    ASSERT_TRUE(file.Finish(finalName));
    EXPECT_EQ(finalName, "a (2).zip");
    EXPECT_EQ(ReadFileText(Path("a (2).zip")), "new");
    EXPECT_EQ(ReadFileText(Path("a.zip.part")), "left by an earlier job");
    EXPECT_EQ(Names(), std::set<std::string>({"a.zip.part", "a (2).zip"}));
}

// Writes `size` bytes of `fill` in chunks of a KiB, as the receive loop does.
bool WriteChunks(DownloadFile &file, char fill, std::size_t size)
{
    const std::string chunk(1024, fill);
    for (std::size_t done = 0; done < size; done += chunk.size()) {
        // The last chunk may be shorter: 5000 bytes go out as four chunks of 1024 and one of 904.
        if (!file.Write(chunk.data(), std::min(chunk.size(), size - done)))
            return false;
    }
    return true;
}

TEST_F(DownloadFileTest, ASecondDownloadOfTheSameNameTakesTheNextFreeName)
{
    // One and a half buffers, so the data can't all sit in the buffer until Finish. It must also
    // be a multiple of 1024, or the loop below would write more than the kSize bytes expected at
    // the end.
    constexpr std::size_t kSize = 3 * DownloadFile::kBufferSize / 2;
    DownloadFile first;
    DownloadFile second;
    ASSERT_TRUE(first.Open(Folder(), "a.zip"));
    ASSERT_TRUE(second.Open(Folder(), "a.zip"));
    EXPECT_EQ(second.PartName(), "a (2).zip.part");
    // Writing in turns means that two downloads sharing a file would leave As and Bs mixed in it.
    for (std::size_t done = 0; done < kSize; done += 1024) {
        ASSERT_TRUE(WriteChunks(first, 'A', 1024));
        ASSERT_TRUE(WriteChunks(second, 'B', 1024));
    }
    std::string firstName;
    std::string secondName;
    // The second download finishes first, while no a.zip exists yet. It must keep its number all
    // the same, as the first download still holds that name.
    ASSERT_TRUE(second.Finish(secondName));
    ASSERT_TRUE(first.Finish(firstName));
    EXPECT_EQ(firstName, "a.zip");
    EXPECT_EQ(secondName, "a (2).zip");
    EXPECT_EQ(ReadFileText(Path("a.zip")), std::string(kSize, 'A'));
    EXPECT_EQ(ReadFileText(Path("a (2).zip")), std::string(kSize, 'B'));
}

TEST_F(DownloadFileTest, DownloadsRacingForOneNameNeverMixTheirBytes)
{
    constexpr std::size_t kDownloads = 6;
    constexpr std::size_t kSize = DownloadFile::kBufferSize + 4096;
    // Releases the threads together once all six have arrived, so that their Open calls really
    // compete for the name.
    std::latch start(kDownloads);
    std::array<std::string, kDownloads> names;
    // Each thread writes only its own slot, and the slots are read after the joins, so no lock is
    // needed. A vector<bool> wouldn't do, since its elements share bytes.
    std::array<bool, kDownloads> finished {};
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < kDownloads; ++i) {
        // i is captured by value because the loop changes it while the threads run.
        threads.emplace_back([&, i] {
            DownloadFile file;
            start.arrive_and_wait();
            // Every download has its own letter, so a single foreign byte spoils the comparison
            // below.
            finished[i] = file.Open(Folder(), "a.zip") && WriteChunks(file, char('a' + i), kSize)
                && file.Finish(names[i]);
        });
    }
    for (auto &thread : threads)
        thread.join();

    std::set<std::string> distinct;
    for (std::size_t i = 0; i < kDownloads; ++i) {
        ASSERT_TRUE(finished[i]) << i;
        EXPECT_EQ(ReadFileText(Path(names[i])), std::string(kSize, char('a' + i))) << names[i];
        distinct.insert(names[i]);
    }
    // Two downloads given the same final name would fold into one entry and make the set smaller
    // than six.
    EXPECT_EQ(distinct.size(), kDownloads);
    EXPECT_EQ(Names(), distinct) << "no part file is left";
}

// One byte through a pipe, to step two processes in turn.
void Signal(int fd)
{
    const char byte = 1;
    // ASSERT returns from the function it stands in, so it only fits a void helper. The child
    // process below writes its byte directly and records a failure in a variable.
    ASSERT_EQ(::write(fd, &byte, 1), 1);
}
// Blocks until the other process writes its byte. End of input or an error gives false.
bool Await(int fd)
{
    char byte = 0;
    return ::read(fd, &byte, 1) == 1;
}

TEST_F(DownloadFileTest, ADownloadInAnotherProcessHoldsItsName)
{
    // The child reports through opened that it has the file, and the parent lets it go on through
    // finish.
    int opened[2];
    int finish[2];
    ASSERT_EQ(::pipe(opened), 0);
    ASSERT_EQ(::pipe(finish), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child collects its result in good and leaves through _exit. That skips the destructors,
    // which would otherwise remove the temporary folder while the parent still uses it.
    if (child == 0) {
        DownloadFile file;
        bool good = file.Open(Folder(), "a.zip");
        const char byte = 1;
        // The call stands before && good so that it runs even when Open failed. Otherwise the
        // parent would wait for this byte forever.
        good = ::write(opened[1], &byte, 1) == 1 && good;
        // Keeps the child's file open and unfinished while the parent opens the same name.
        good = Await(finish[0]) && good;
        good = WriteChunks(file, 'C', 5000) && good;
        std::string name;
        good = file.Finish(name) && name == "a.zip" && good;
        ::_exit(good ? 0 : 1);
    }
    ASSERT_TRUE(Await(opened[0]));
    DownloadFile file;
    ASSERT_TRUE(file.Open(Folder(), "a.zip"));
    EXPECT_EQ(file.PartName(), "a (2).zip.part");
    ASSERT_TRUE(WriteChunks(file, 'P', 7000));
    // Sent only after the parent has its own file, so the two downloads are certain to overlap.
    Signal(finish[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child's exit status carries all its checks, including that it got the plain name a.zip.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::string name;
    ASSERT_TRUE(file.Finish(name));
    EXPECT_EQ(name, "a (2).zip");
    EXPECT_EQ(ReadFileText(Path("a.zip")), std::string(5000, 'C'));
    EXPECT_EQ(ReadFileText(Path("a (2).zip")), std::string(7000, 'P'));
    for (const int fd : {opened[0], opened[1], finish[0], finish[1]})
        ::close(fd);
}

TEST_F(DownloadFileTest, AFailedAttemptLeavesItsPartFileAndTheNextOneResumesIt)
{
    PartFileMark mark;
    {
        DownloadFile file;
        ASSERT_TRUE(file.Open(Folder(), "a.iso"));
        ASSERT_TRUE(Write(file, "first part, "));
        ASSERT_TRUE(file.Close());
        // Taken after Close, when the size and modification time are final. Later changes to the
        // file would make the mark useless.
        mark = file.Mark();
    }
    EXPECT_EQ(Names(), std::set<std::string>({"a.iso.part"}));
    EXPECT_EQ(ReadFileText(Path("a.iso.part")), "first part, ");
    EXPECT_EQ(mark.partName, "a.iso.part");
    EXPECT_EQ(mark.size, 12u);

    // The resume begins at the first byte, fewer than 64 KiB being kept, and compares them.
    DownloadFile file;
    ASSERT_TRUE(file.Open(Folder(), "a.iso", mark));
    EXPECT_EQ(file.ResumedAt(), 0u);
    EXPECT_EQ(file.KeptAt(), 12u);
    // The 12 kept bytes don't count yet. Size covers only what this attempt has received and found
    // equal, so it starts from the resume point.
    EXPECT_EQ(file.Size(), 0u);
    // The data starts at ResumedAt, not at KeptAt: the first 12 bytes are compared with the file
    // and the 13 after them are appended, 25 in all.
    ASSERT_TRUE(Write(file, "first part, then the rest"));
    EXPECT_EQ(file.Size(), 25u);
    std::string name;
    ASSERT_TRUE(file.Finish(name));
    EXPECT_EQ(ReadFileText(Path("a.iso")), "first part, then the rest");
}

TEST_F(DownloadFileTest, AResumedPartFileUnderAnotherNumberKeepsItsNumber)
{
    // Takes the plain name, so the first attempt gets number 2 and its mark refers to a
    // (2).iso.part.
    WriteFileText(Path("a.iso"), "the user's own");
    PartFileMark mark;
    {
        DownloadFile file;
        ASSERT_TRUE(file.Open(Folder(), "a.iso"));
        ASSERT_TRUE(Write(file, "first "));
        ASSERT_TRUE(file.Close());
        mark = file.Mark();
    }
    // The user's file goes meanwhile; the resumed download still lands where it was going.
    ::unlink(Path("a.iso").c_str());
    DownloadFile file;
    ASSERT_TRUE(file.Open(Folder(), "a.iso", mark));
    EXPECT_EQ(file.PartName(), "a (2).iso.part");
    EXPECT_EQ(file.KeptAt(), 6u);
    // The first six bytes repeat what was kept, and only "rest" is new.
    ASSERT_TRUE(Write(file, "first rest"));
    std::string name;
    ASSERT_TRUE(file.Finish(name));
    EXPECT_EQ(name, "a (2).iso");
    EXPECT_EQ(ReadFileText(Path("a (2).iso")), "first rest");
}

// The mark names the right file in every case, but the file is no longer the one that was left.
// Open must then give it up, leave it alone and start under the next number.
TEST_F(DownloadFileTest, APartFileThatChangedSinceItWasLeftIsNoLongerTheJobs)
{
    const struct
    {
        const char *what;
        std::function<void(const std::string &path)> change;
    } cases[] = {
        {"bytes were added",
            [](const std::string &path) {
                std::ofstream(path, std::ios::binary | std::ios::app) << "more";
            }},
        {"another file took its name",
            [](const std::string &path) {
                const std::string other = path + ".new";
                // Same bytes and same length as before, so content and size prove nothing. The
                // inode gives it away, since the new file exists beside the old one before it
                // takes the name.
                WriteFileText(other, "first part, ");
                std::rename(other.c_str(), path.c_str());
            }},
        {"a link took its name",
            [](const std::string &path) {
                // The link leads to the very file the mark describes. A check that followed links
                // would find everything in order, so the entry itself has to be examined.
                const std::string other = path + ".old";
                std::rename(path.c_str(), other.c_str());
                ::symlink(other.c_str(), path.c_str());
            }},
    };
    for (const auto &[what, change] : cases) {
        TempDir desktop;
        const std::string folder = desktop.Path().string() + "/";
        PartFileMark mark;
        {
            DownloadFile file;
            ASSERT_TRUE(file.Open(folder, "a.iso")) << what;
            ASSERT_TRUE(Write(file, "first part, ")) << what;
            ASSERT_TRUE(file.Close()) << what;
            mark = file.Mark();
        }
        change(desktop.File("a.iso.part"));
        // Read after the change, because what must survive is what stands there now, not what the
        // job once wrote.
        const std::string changed = ReadFileText(desktop.File("a.iso.part"));

        DownloadFile file;
        ASSERT_TRUE(file.Open(folder, "a.iso", mark)) << what;
        EXPECT_EQ(file.PartName(), "a (2).iso.part") << what;
        EXPECT_EQ(file.ResumedAt(), 0u) << what;
        EXPECT_EQ(ReadFileText(desktop.File("a.iso.part")), changed) << what;
    }
}

TEST_F(DownloadFileTest, APartFileAnotherDownloadHoldsIsNotResumed)
{
    PartFileMark mark;
    {
        DownloadFile file;
        ASSERT_TRUE(file.Open(Folder(), "a.iso"));
        ASSERT_TRUE(Write(file, "first part, "));
        ASSERT_TRUE(file.Close());
        mark = file.Mark();
    }
    // Another attempt of the job runs with it still.
    DownloadFile other;
    // This resume succeeds and keeps the part file open, so the mark given to the next Open is
    // correct but the file is in use. Both objects live in one process, so the hold must work
    // there too and not just between processes.
    ASSERT_TRUE(other.Open(Folder(), "a.iso", mark));
    EXPECT_EQ(other.PartName(), "a.iso.part");

    DownloadFile file;
    ASSERT_TRUE(file.Open(Folder(), "a.iso", mark));
    EXPECT_EQ(file.PartName(), "a (2).iso.part");
    EXPECT_EQ(file.ResumedAt(), 0u);
}

TEST_F(DownloadFileTest, TheJobsOwnPartFileIsEmptiedWhenItCantBeResumed)
{
    PartFileMark mark;
    {
        DownloadFile file;
        ASSERT_TRUE(file.Open(Folder(), "a.iso"));
        ASSERT_TRUE(Write(file, "first part, "));
        ASSERT_TRUE(file.Close());
        mark = file.Mark();
    }
    DownloadFile file;
    // With false as the last argument the bytes aren't wanted, but the mark still proves that the
    // file is the job's own. It is reused under its name, and no number 2 appears.
    ASSERT_TRUE(file.Open(Folder(), "a.iso", mark, false));
    EXPECT_EQ(file.PartName(), "a.iso.part");
    EXPECT_EQ(file.ResumedAt(), 0u);
    // Read straight after Open, before any write, so the old bytes are gone by then and can't mix
    // with new ones.
    EXPECT_EQ(ReadFileText(Path("a.iso.part")), "");
    EXPECT_EQ(Names(), std::set<std::string>({"a.iso.part"}));
}

TEST_F(DownloadFileTest, StartingAfreshDropsTheResumedBytes)
{
    PartFileMark mark;
    {
        DownloadFile file;
        ASSERT_TRUE(file.Open(Folder(), "a.iso"));
        ASSERT_TRUE(Write(file, "old version"));
        ASSERT_TRUE(file.Close());
        mark = file.Mark();
    }
    DownloadFile file;
    ASSERT_TRUE(file.Open(Folder(), "a.iso", mark));
    // The first 11 bytes match the kept ones and the other nine are added, so there are both
    // resumed and new bytes to drop.
    ASSERT_TRUE(Write(file, "old version and more"));
    ASSERT_TRUE(file.StartAfresh());
    EXPECT_EQ(file.KeptAt(), 0u);
    EXPECT_EQ(file.ResumedAt(), 0u);
    EXPECT_EQ(file.Size(), 0u);
    // Shorter than the 20 bytes received before. If the file weren't cut to nothing first, the
    // tail of the old text would remain after these 11.
    ASSERT_TRUE(Write(file, "new version"));
    std::string name;
    ASSERT_TRUE(file.Finish(name));
    EXPECT_EQ(ReadFileText(Path("a.iso")), "new version");
}

TEST_F(DownloadFileTest, AResumeWritesOnlyOnceTheKeptBytesCameAgainTheSame)
{
    // More than 64 KiB, so the resume point falls inside the file and not at its start. All bytes
    // are alike, so any slice of this string matches any part of the overlap.
    const std::string kept(100'000, 'k');
    PartFileMark mark;
    {
        DownloadFile file;
        ASSERT_TRUE(file.Open(Folder(), "a.iso"));
        ASSERT_TRUE(Write(file, kept));
        ASSERT_TRUE(file.Close());
        mark = file.Mark();
    }
    // 64 KiB before the kept bytes.
    {
        DownloadFile file;
        ASSERT_TRUE(file.Open(Folder(), "a.iso", mark));
        // 100,000 - 65,536 = 34,464: the last 64 KiB are fetched again and compared.
        EXPECT_EQ(file.ResumedAt(), 100'000u - 65'536u);
        EXPECT_EQ(file.KeptAt(), 100'000u);
        ASSERT_TRUE(Write(file, kept.substr(0, 60'000)));
        // The overlap ends inside this write. Its first 5,536 bytes complete the comparison, and
        // only the three after them are appended.
        ASSERT_TRUE(Write(file, kept.substr(0, 65'536 - 60'000) + "new"));
        EXPECT_EQ(file.Size(), 100'003u);
        EXPECT_FALSE(file.OverlapMismatched());
        ASSERT_TRUE(file.Close());
        // The file has grown to 100,003 bytes, so the earlier mark no longer describes it.
        mark = file.Mark();
    }
    EXPECT_EQ(ReadFileText(Path("a.iso.part")), kept + "new");

    // A byte of the overlap that differs: nothing is written, the part file stays as it was.
    DownloadFile file;
    ASSERT_TRUE(file.Open(Folder(), "a.iso", mark));
    std::string changed = std::string(65'536, 'k') + "newer";
    // The resume starts at 100,003 - 65,536 = 34,467, so this byte is compared with the one at
    // 99,467 in the file, well inside the overlap.
    changed[65'000] = 'X';
    EXPECT_FALSE(Write(file, changed));
    EXPECT_TRUE(file.OverlapMismatched());
    // A mismatch is final for this object: later data is refused as well, since it would follow
    // bytes that were never confirmed.
    EXPECT_FALSE(Write(file, "more"));
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(ReadFileText(Path("a.iso.part")), kept + "new");
}

TEST_F(DownloadFileTest, AnAttemptThatWroteNothingLeavesNoPartFile)
{
    DownloadFile file;
    ASSERT_TRUE(file.Open(Folder(), "a.iso"));
    // Close removes a part file without bytes. The empty mark then tells the next attempt that
    // there is nothing to resume.
    EXPECT_TRUE(file.Close());
    EXPECT_TRUE(Names().empty());
    EXPECT_TRUE(file.Mark().partName.empty());
}

TEST_F(DownloadFileTest, TheRenameNeverReplacesANameTakenMeanwhile)
{
    const std::string precious = m_elsewhere.File("precious.conf");
    WriteFileText(precious, "keep me");
    DownloadFile file;
    ASSERT_TRUE(file.Open(Folder(), "a.txt"));
    ASSERT_TRUE(Write(file, "downloaded"));
    // Both names were free at Open and are taken only now, so a choice made at Open isn't enough.
    // A plain rename would silently replace this file.
    WriteFileText(Path("a.txt"), "saved by the user meanwhile");
    ASSERT_EQ(::symlink(precious.c_str(), Path("a (2).txt").c_str()), 0);

    std::string name;
    ASSERT_TRUE(file.Finish(name));
    // The final number may differ from the part file's: a.txt.part ends up as a (3).txt.
    EXPECT_EQ(name, "a (3).txt");
    EXPECT_EQ(ReadFileText(Path("a (3).txt")), "downloaded");
    EXPECT_EQ(ReadFileText(Path("a.txt")), "saved by the user meanwhile");
    // The link must still be a link with its old target, as a rename onto it would have replaced
    // the link itself.
    EXPECT_EQ(std::filesystem::read_symlink(Path("a (2).txt")), precious);
    EXPECT_EQ(ReadFileText(precious), "keep me");
}

// Records what the folder holds and what the file has on the disk at each step.
class RecordingFileSync final : public FileSync
{
public:
    // Only a reference to the folder is kept, so the TempDir must outlive this object.
    explicit RecordingFileSync(const TempDir &dir)
        : m_dir(dir)
    { }

    bool SyncFile(int fd) override
    {
        struct stat info
        {
        };
        ::fstat(fd, &info);
        // The size comes from the file system, so bytes still waiting in the download's buffer
        // would be missing from it. The listing shows which name the file has at this moment.
        steps.push_back("file of " + std::to_string(info.st_size) + " bytes: " + Listing());
        return fileSyncs;
    }
    bool SyncFolder(int fd) override
    {
        struct stat info
        {
        };
        ::fstat(fd, &info);
        // Checks what the descriptor refers to. A rename is an entry in the folder, so it is the
        // folder that has to be synced.
        steps.push_back(
            std::string(S_ISDIR(info.st_mode) ? "folder" : "not a folder") + ": " + Listing());
        return true;
    }

    std::vector<std::string> steps;
    // Set to false to make SyncFile report a failure. The step is recorded either way.
    bool fileSyncs = true;

private:
    std::string Listing() const
    {
        std::set<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(m_dir.Path()))
            names.insert(entry.path().filename().string());
        std::string listing;
        for (const auto &name : names)
            listing += (listing.empty() ? "" : ", ") + name;
        return listing;
    }

    const TempDir &m_dir;
};

TEST_F(DownloadFileTest, TheFileReachesTheDiskBeforeItsRenameAndTheRenameAfter)
{
    RecordingFileSync sync(m_dir);
    // The sync object is declared before the file, so it is still there when the file is
    // destroyed.
    DownloadFile file(sync);
    ASSERT_TRUE(file.Open(Folder(), "a.bin"));
    ASSERT_TRUE(WriteChunks(file, 'x', 5000));
    std::string name;
    ASSERT_TRUE(file.Finish(name));
    // The order guards against a power cut. If the rename reached the disk before the data, the
    // final name could stand for an incomplete file.
    EXPECT_EQ(
        sync.steps, std::vector<std::string>({"file of 5000 bytes: a.bin.part", "folder: a.bin"}));
}

TEST_F(DownloadFileTest, AFileThatCantReachTheDiskStaysAPartFile)
{
    RecordingFileSync sync(m_dir);
    sync.fileSyncs = false;
    DownloadFile file(sync);
    ASSERT_TRUE(file.Open(Folder(), "a.bin"));
    ASSERT_TRUE(Write(file, "data"));
    std::string name;
    // The failed sync stops Finish before the rename, so the final name never appears for data
    // that may not be on the disk.
    EXPECT_FALSE(file.Finish(name));
    EXPECT_EQ(Names(), std::set<std::string>({"a.bin.part"}));
    EXPECT_EQ(ReadFileText(Path("a.bin.part")), "data");
    // The mark is there after a failed Finish too, so the next attempt can resume these bytes.
    EXPECT_EQ(file.Mark().partName, "a.bin.part");
}

} // namespace

TEST_F(DownloadFileTest, AMarkThatIsNotTheJobsOwnNumberedNameInItsFolderIsNeverOpened)
{
    // Each names a file that is just as the mark says (its device, inode, size and time copied
    // from it), as a list file written by somebody else could.
    const auto markOf = [](const std::string &path, const std::string &partName, unsigned number,
                            const std::string &folder) {
        struct stat info
        {
        };
        // EXPECT and not ASSERT, because the lambda returns a value and ASSERT can only leave a
        // void function.
        EXPECT_EQ(::stat(path.c_str(), &info), 0);
        // The time is one number in nanoseconds: seconds times 1,000,000,000 plus the rest. It has
        // to match the file exactly, or the mark would be refused for its time and the case would
        // prove nothing about its name.
        return PartFileMark {partName, number, info.st_dev, info.st_ino,
            static_cast<std::uint64_t>(info.st_size),
            std::int64_t {info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec, folder};
    };
    const std::string victim = m_elsewhere.File("victim.txt");
    // A path that climbs out of the download folder, so joining it to that folder leads to the
    // victim.
    const std::string up = std::filesystem::relative(victim, m_dir.Path()).string();
    const struct
    {
        const char *name;
        std::string path; // the file the mark describes
        std::string partName;
        // 1 goes with the plain name and higher values with the number in brackets. One case pairs
        // 2 with a file named a (3).iso.part, so name and number contradict each other.
        unsigned number;
        std::string folder;
    } cases[] = {
        {"a name out of the folder", victim, up, 1, Folder()},
        {"a name out of the folder, numbered", victim, up, 2, Folder()},
        {"another download's part file", Path("b.iso.part"), "b.iso.part", 1, Folder()},
        {"the job's name under another number", Path("a (3).iso.part"), "a (3).iso.part", 2,
            Folder()},
        {"the job's own name in another folder", m_elsewhere.File("a.iso.part"), "a.iso.part", 1,
            m_elsewhere.Path().string() + "/"},
        {"the job's own name with no folder", Path("a.iso.part"), "a.iso.part", 1, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Written before the mark is made, since the mark copies the file's size and time. Two of
        // the cases use this file as the target itself.
        WriteFileText(victim, "the user's own");
        WriteFileText(c.path, "the user's own");
        const PartFileMark mark = markOf(c.path, c.partName, c.number, c.folder);
        // Both ways of using a mark are tried: keeping the bytes would append to the file, and
        // dropping them would empty it.
        for (const bool keepBytes : {true, false}) {
            DownloadFile file;
            ASSERT_TRUE(file.Open(Folder(), "a.iso", mark, keepBytes));
            EXPECT_TRUE(file.OwnMarkRefused());
            EXPECT_EQ(file.ResumedAt(), 0u);
            // Refusing the mark must also mean that the download writes to some other file.
            EXPECT_NE(Path(file.PartName()), c.path);
            ASSERT_TRUE(Write(file, "download"));
            std::string name;
            ASSERT_TRUE(file.Finish(name));
            // Checked after a full write and Finish, so damage done at any stage would show.
            EXPECT_EQ(ReadFileText(c.path), "the user's own");
            EXPECT_EQ(ReadFileText(victim), "the user's own");
            ::unlink(Path(name).c_str());
        }
        ::unlink(c.path.c_str());
    }
    // The job's own mark is taken as ever.
    PartFileMark own;
    {
        DownloadFile file;
        ASSERT_TRUE(file.Open(Folder(), "a.iso"));
        ASSERT_TRUE(Write(file, "first "));
        ASSERT_TRUE(file.Close());
        own = file.Mark();
    }
    // The mark carries the folder exactly as Open was given it, and a mark with another folder or
    // none was refused above.
    EXPECT_EQ(own.folder, Folder());
    DownloadFile file;
    ASSERT_TRUE(file.Open(Folder(), "a.iso", own));
    // Shows that the refusals above came from the wrong name, number or folder, and not from marks
    // being refused altogether.
    EXPECT_FALSE(file.OwnMarkRefused());
    EXPECT_EQ(file.KeptAt(), 6u);
}
