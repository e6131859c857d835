// The store's lock files against Qt's QLockFile, which the window of the earlier version and
// QSettings take on the same paths.
#include "settings/LockFile.h"
#include "settings/FileSettingsStore.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

#include <QLockFile>
#include <QString>

#include <gtest/gtest.h>

#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

TEST(LockFile, HeldItKeepsQLockFileOutUntilItGoes)
{
    TempDir dir;
    FileSettingsStore store(dir.File("Dawnfetch.conf"), nullptr);
    QLockFile qt(QString::fromStdString(dir.File("Dawnfetch.conf.SavedURLs.lock")));
    {
        const auto held = store.LockSection("SavedURLs");
        ASSERT_TRUE(held);
        EXPECT_FALSE(qt.tryLock(0));
        EXPECT_EQ(qt.error(), QLockFile::LockFailedError);
    }
    EXPECT_TRUE(qt.tryLock(0));
}

TEST(LockFile, QLockFileHeldKeepsItOutUntilItGoes)
{
    TempDir dir;
    const std::string path = dir.File("Dawnfetch.conf.lock");
    QLockFile qt(QString::fromStdString(path));
    ASSERT_TRUE(qt.tryLock(0));
    EXPECT_FALSE(LockFile::Acquire(path, 50ms));
    qt.unlock();
    EXPECT_TRUE(LockFile::Acquire(path, 50ms));
}

TEST(LockFile, ALockLeftByAnEndedProcessIsTakenOverEitherWay)
{
    TempDir dir;
    const std::string path = dir.File("Dawnfetch.conf.lock");
    // Ours, left by a process that ended without letting go: QLockFile takes it over.
    const pid_t child = ::fork();
    if (child == 0) {
        const auto lock = LockFile::Acquire(path, 0ms);
        ::_exit(lock ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(std::filesystem::exists(path));
    {
        QLockFile qt(QString::fromStdString(path));
        EXPECT_TRUE(qt.tryLock(0)) << qt.error() << ' ' << ReadFileText(path);
        // Qt's, left the same way (the process id is the ended child's): taken over by ours.
        char host[256] = {};
        ::gethostname(host, sizeof host - 1);
        qt.unlock();
        std::ofstream(path) << child << "\ndawnfetch\n" << host << '\n';
    }
    EXPECT_TRUE(LockFile::Acquire(path, 0ms));
}

TEST(LockFile, ALockOfALiveProcessIsWaitedForNotTaken)
{
    TempDir dir;
    const std::string path = dir.File("Dawnfetch.conf.lock");
    const auto held = LockFile::Acquire(path, 0ms);
    ASSERT_TRUE(held);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(LockFile::Acquire(path, 100ms));
    EXPECT_GE(std::chrono::steady_clock::now() - started, 100ms);
}

} // namespace
