/*
 * Checks how settings go through a real file in a temporary folder and back, and what happens when
 * the file or its lock can't be used. Text goes out through WriteString and comes back through
 * ReadString, while the protected pair seals a password with the DataProtector on the way. Several
 * tests change the file behind the store's back, with a stream or a second store, to show that a
 * read follows the file and not a stale copy. The last one puts things that are not regular files
 * at the lock paths and expects quick refusals, one report for each path and a store that works
 * again afterwards.
 */
#include "settings/DataProtector.h"
#include "settings/FileSettingsStore.h"
#include "settings/SettingsKeys.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

class SettingsStoreTest : public testing::Test
{
protected:
    std::shared_ptr<DataProtector> Protector() const
    {
        // A new object on each call but the same key path, so stores made with different
        // protectors share a key only through where it is kept.
        return std::make_shared<DataProtector>(m_dir.File("key"), Keyring());
    }

    // Has to come before m_store, whose path and protector are both built from it.
    TempDir m_dir;
    FileSettingsStore m_store {m_dir.File("Dawnfetch.conf"), Protector()};
};

TEST_F(SettingsStoreTest, AbsentSectionOrKeyReadsEmpty)
{
    // At this point there is no file at all. The next two reads cover the other ways to miss: the
    // section is there without the key, and the key is there in another section.
    EXPECT_EQ(m_store.ReadString("Dawnfetch", "isDialUp"), "");
    ASSERT_TRUE(m_store.WriteString("Dawnfetch", "UseProxy", "YES"));
    EXPECT_EQ(m_store.ReadString("Dawnfetch", "HTTPaddr"), "");
    EXPECT_EQ(m_store.ReadString("Settings", "UseProxy"), "");
}

TEST_F(SettingsStoreTest, KeysAreExactAndCaseSensitive)
{
    ASSERT_TRUE(m_store.WriteString("Dawnfetch", "isDialUp", "YES"));
    EXPECT_EQ(m_store.ReadString("Dawnfetch", "isDialUp"), "YES");
    EXPECT_EQ(m_store.ReadString("Dawnfetch", "IsDialUp"), "");
    EXPECT_EQ(m_store.ReadString("dawnfetch", "isDialUp"), "");
}

TEST_F(SettingsStoreTest, TextComesBackExactlyAsWritten)
{
    // Texts that the file format would change if they were written bare: outer blanks get trimmed,
    // commas make a list, a leading @ marks a typed value, a semicolon begins a comment and a
    // backslash an escape. All go to the same key, so each write also replaces the value before
    // it.
    const std::string values[] = {"", "  blanks  ", "a,b,c", "@at", "http://alpha/dl?x=1&y=2",
        "1,2,3,4,5,6,7,8,9,10", "semi;colon", "\"quoted\"", "Grüße", "true", "back\\slash"};
    for (const std::string &value : values) {
        ASSERT_TRUE(m_store.WriteString("SavedURLs", "BinURL0", value));
        EXPECT_EQ(m_store.ReadString("SavedURLs", "BinURL0"), value);
    }
}

TEST_F(SettingsStoreTest, EveryReadSeesTheLatestWriteOfAnotherStore)
{
    FileSettingsStore other(m_store.FilePath(), Protector());
    ASSERT_TRUE(m_store.WriteString("Dawnfetch", "Connection", "first"));
    EXPECT_EQ(other.ReadString("Dawnfetch", "Connection"), "first");
    ASSERT_TRUE(other.WriteString("Dawnfetch", "Connection", "second"));
    // m_store wrote "first" itself, so a copy it kept from its own write would show up here.
    EXPECT_EQ(m_store.ReadString("Dawnfetch", "Connection"), "second");
}

TEST_F(SettingsStoreTest, SeesAChangeMadeToTheFileOutsideTheProgram)
{
    ASSERT_TRUE(m_store.WriteString("Settings", "WindowPos", "0,1,2,3,4,5,6,7,8,9"));
    // This read matters for what follows: it gives the store contents it could wrongly go on using
    // after the edit.
    EXPECT_EQ(m_store.ReadString("Settings", "WindowPos"), "0,1,2,3,4,5,6,7,8,9");
    // Edited by hand, unquoted, as a user would.
    std::ofstream(m_store.FilePath(), std::ios::trunc) << "[Settings]\nWindowPos=2,1,0\n";
    // The bare commas come back as part of one text and are not lost to a split into a list.
    EXPECT_EQ(m_store.ReadString("Settings", "WindowPos"), "2,1,0");
}

// The file is read again only when its inode, size or modification time has changed.
TEST_F(SettingsStoreTest, AnUnchangedFileIsNotReadAgainAndAChangeOfTheSameSizeIsSeen)
{
    const std::string path = m_store.FilePath();
    std::ofstream(path, std::ios::trunc) << "[Dawnfetch]\nConnection=aaaa\n";
    EXPECT_EQ(m_store.ReadString("Dawnfetch", "Connection"), "aaaa");

    // Non-blocking, because the test expects no event: the read below then fails at once and does
    // not wait for one.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Added after the first read, so that the opening it needed is not counted.
    ASSERT_GE(::inotify_add_watch(watch, path.c_str(), IN_OPEN | IN_ACCESS), 0);
    EXPECT_EQ(m_store.ReadString("Dawnfetch", "Connection"), "aaaa");
    // An absent key must be answered from memory too, without another look into the file.
    EXPECT_EQ(m_store.ReadString("Dawnfetch", "isDialUp"), "");
    char events[4096];
    EXPECT_LT(::read(watch, events, sizeof events), 0) << "the file was opened again";
    ::close(watch);

    // Edited in place: the same inode and size, a later modification time.
    std::ofstream(path, std::ios::trunc) << "[Dawnfetch]\nConnection=bbbb\n";
    struct stat info
    {
    };
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The time is moved on by one full second, since an edit made this soon could get the same
    // timestamp as the first write, and "aaaa" and "bbbb" have the same length. utimensat takes
    // the access time first, which is passed back unchanged, and then the modification time.
    const timespec later[2] = {info.st_atim, {info.st_mtim.tv_sec + 1, info.st_mtim.tv_nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
    EXPECT_EQ(m_store.ReadString("Dawnfetch", "Connection"), "bbbb");
    // Gone: nothing is read.
    std::filesystem::remove(path);
    // The value read a moment ago must not outlive the file.
    EXPECT_EQ(m_store.ReadString("Dawnfetch", "Connection"), "");
}

TEST_F(SettingsStoreTest, RefusedWriteReturnsFalse)
{
    // The store's folder would have to be made inside a plain file: refused even for root.
    std::ofstream(m_dir.File("plain")) << "x";
    FileSettingsStore blocked(m_dir.File("plain/Dawnfetch.conf"), Protector());
    EXPECT_FALSE(blocked.WriteString("Dawnfetch", "UseProxy", "YES"));
    EXPECT_EQ(blocked.ReadString("Dawnfetch", "UseProxy"), "");
}

TEST_F(SettingsStoreTest, ReadFromAnotherThreadWhileWritingIsSafe)
{
    std::thread reader([&] {
        for (int i = 0; i < 200; ++i) {
            const std::string value = m_store.ReadString("Dawnfetch", "UserName");
            // Empty is allowed because the reader may run before the first write. After that, a
            // read in the middle of a write must still give a complete earlier or later value.
            EXPECT_TRUE(value.empty() || value.starts_with("user")) << value;
        }
    });
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(m_store.WriteString("Dawnfetch", "UserName", "user" + std::to_string(i)));
    reader.join();
    // The last of the 200 writes has index 199.
    EXPECT_EQ(m_store.ReadString("Dawnfetch", "UserName"), "user199");
}

TEST_F(SettingsStoreTest, PasswordIsStoredProtectedAndReadBack)
{
    ASSERT_TRUE(m_store.WriteProtectedString("Dawnfetch", "Password", "s3cret pass"));
    EXPECT_EQ(m_store.ReadProtectedString("Dawnfetch", "Password"), "s3cret pass");
    // ReadString gives the stored text without opening it, so the marker can be checked here; the
    // search below then covers the file itself.
    const std::string stored = m_store.ReadString("Dawnfetch", "Password");
    EXPECT_TRUE(DataProtector::IsProtected(stored)) << stored;
    EXPECT_EQ(ReadFileText(m_store.FilePath()).find("s3cret"), std::string::npos);
}

TEST(FileSettingsStoreLocation, FollowsXdgConfigHome)
{
    TempDir dir;
    ::setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
    // The variable is set before this call, and the path must follow it to the folder and file
    // name below.
    EXPECT_EQ(FileSettingsStore::DefaultFilePath(),
        dir.File("Orrin Software Corporation/Dawnfetch.conf"));
}

TEST(SettingsKeys, OnlyExactYesIsOn)
{
    EXPECT_TRUE(SettingsKeys::IsSwitchOn("YES"));
    // Nothing is trimmed or folded: a trailing blank or a small letter is enough to make it off.
    for (const char *off : {"yes", "Yes", "YES ", "", "NO", "1"})
        EXPECT_FALSE(SettingsKeys::IsSwitchOn(off)) << off;
}

} // namespace

TEST_F(SettingsStoreTest, ALockPathThatIsNoRegularFileRefusesAtOnceAndIsSaidOnce)
{
    // Written while the locks can still be taken, so that there is a value to read once they are
    // blocked.
    ASSERT_TRUE(m_store.WriteString("Settings", "Kept", "yes"));
    std::vector<std::string> said;
    m_store.SetLockReport([&said](const std::string &line) { said.push_back(line); });
    const struct
    {
        const char *name;
        void (*make)(const std::string &path, const std::string &folder);
    } kinds[] = {
        {"a dangling symbolic link",
            [](const std::string &path, const std::string &folder) {
                // The target doesn't exist, so opening the path with plain O_CREAT would follow
                // the link and make a file elsewhere.
                std::filesystem::create_symlink(folder + "/nowhere", path);
            }},
        {"a symbolic link to /dev/zero",
            [](const std::string &path, const std::string &) {
                // Reading this to its end would never finish.
                std::filesystem::create_symlink("/dev/zero", path);
            }},
        {"a folder",
            [](const std::string &path, const std::string &) {
                std::filesystem::create_directory(path);
            }},
        {"a FIFO",
            [](const std::string &path, const std::string &) {
                // Opening a FIFO for reading normally waits until somebody opens it for writing.
                ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
            }},
    };
    const std::string settingsLock = m_dir.File("Dawnfetch.conf.lock");
    const std::string listLock = m_dir.File("Dawnfetch.conf.DownloadList.lock");
    for (const auto &kind : kinds) {
        SCOPED_TRACE(kind.name);
        // Emptied for each kind while the store stays the same, so only the first kind may fill
        // it; the later ones must leave it empty.
        said.clear();
        for (const std::string &path : {settingsLock, listLock}) {
            std::filesystem::remove_all(path);
            kind.make(path, m_dir.Path().string());
        }
        // A lock that is waited for, or a FIFO that is opened, fails here rather than hang.
        alarm(30);
        const auto start = std::chrono::steady_clock::now();
        // Each refusal is asked for twice, the settings lock through WriteString and the list lock
        // through LockSection, so that a repeated report would be caught. All four calls together
        // must take less than the wait for one held lock.
        EXPECT_FALSE(m_store.WriteString("Settings", "Changed", "1"));
        EXPECT_FALSE(m_store.WriteString("Settings", "Changed", "2"));
        EXPECT_EQ(m_store.LockSection("DownloadList"), nullptr);
        EXPECT_EQ(m_store.LockSection("DownloadList"), nullptr);
        // Not the wait of a lock held by somebody else.
        EXPECT_LT(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(FileSettingsStore::kLockWaitMs));
        alarm(0);
        // Reading still works while the lock path is blocked, and the absent Changed shows that
        // neither refused write got through.
        EXPECT_EQ(m_store.ReadString("Settings", "Kept"), "yes");
        EXPECT_EQ(m_store.ReadString("Settings", "Changed"), "");
        // Once for each path, for the store's whole life.
        if (&kind == &kinds[0])
            EXPECT_EQ(said,
                (std::vector<std::string> {FileSettingsStore::LockNotAFileLine(settingsLock),
                    FileSettingsStore::LockNotAFileLine(listLock)}));
        else
            EXPECT_TRUE(said.empty());
        // symlink_status looks at the link itself and not at its target, so the dangling link
        // counts as existing. The store must not clear away what it found there.
        for (const std::string &path : {settingsLock, listLock})
            EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(path)));
    }
    // With the paths free again the same store must write and lock as before: having reported a
    // path doesn't shut it out for good.
    for (const std::string &path : {settingsLock, listLock})
        std::filesystem::remove_all(path);
    EXPECT_TRUE(m_store.WriteString("Settings", "Changed", "3"));
    EXPECT_NE(m_store.LockSection("DownloadList"), nullptr);
}
