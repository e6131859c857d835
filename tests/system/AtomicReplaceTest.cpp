#include "system/AtomicReplace.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::size_t FilesIn(const std::filesystem::path &folder)
{
    std::size_t files = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(folder))
        ++files;
    return files;
}

mode_t ModeOf(const std::string &path)
{
    struct stat info
    {
    };
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

class AtomicReplaceTest : public testing::Test
{
protected:
    std::string Path() const { return m_folder.File("list"); }

    TempDir m_folder;
};

} // namespace

TEST_F(AtomicReplaceTest, AProcessKilledBeforeTheRenameLeavesTheOldFileWhole)
{
    ASSERT_TRUE(ReplaceFileAtomically(Path(), "old\n"));

    for (const bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "killed between sync and rename" : "not killed");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ReplaceOptions options;
            if (killed)
                options.beforeRename = [] { raise(SIGKILL); };
            _exit(ReplaceFileAtomically(Path(), "new\n", options) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (killed) {
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(ReadFileText(Path()), "old\n");
            EXPECT_EQ(FilesIn(m_folder.Path()), 2u);
        } else {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            EXPECT_EQ(ReadFileText(Path()), "new\n");
        }
        // What the killed replace left is taken away; only the file is there.
        RemoveLeftTemporaries(Path());
        EXPECT_EQ(FilesIn(m_folder.Path()), 1u);
    }
}

TEST_F(AtomicReplaceTest, OnlyTheFilesOwnTemporariesAreTakenAway)
{
    for (const char *name : {"list.tmp-abc", "list.tmp-abcdefg", "other.tmp-abcdef", "list"})
        WriteFileText(m_folder.File(name), "kept");
    WriteFileText(m_folder.File("list.tmp-Ab3dE9"), "left by a cut replace");
    RemoveLeftTemporaries(Path());
    EXPECT_FALSE(std::filesystem::exists(m_folder.File("list.tmp-Ab3dE9")));
    EXPECT_EQ(FilesIn(m_folder.Path()), 4u);
}

TEST_F(AtomicReplaceTest, TheFileGetsTheModeAskedForOrKeepsItsOwn)
{
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(ReplaceFileAtomically(Path(), "first"));
    EXPECT_EQ(ModeOf(Path()), 0644u);
    ASSERT_EQ(::chmod(Path().c_str(), 0640), 0);
    ASSERT_TRUE(ReplaceFileAtomically(Path(), "second"));
    EXPECT_EQ(ModeOf(Path()), 0640u);
    ReplaceOptions owner;
    owner.mode = 0600;
    ASSERT_TRUE(ReplaceFileAtomically(Path(), "third", owner));
    EXPECT_EQ(ModeOf(Path()), 0600u);
    EXPECT_EQ(ReadFileText(Path()), "third");
    ::umask(mask);
}

TEST_F(AtomicReplaceTest, ALinkStaysOnlyWhenAsked)
{
    WriteFileText(m_folder.File("target"), "old");
    std::filesystem::create_symlink(m_folder.File("target"), Path());

    ReplaceOptions keepLink;
    keepLink.keepLink = true;
    ASSERT_TRUE(ReplaceFileAtomically(Path(), "through the link", keepLink));
    EXPECT_TRUE(std::filesystem::is_symlink(Path()));
    EXPECT_EQ(ReadFileText(m_folder.File("target")), "through the link");

    ASSERT_TRUE(ReplaceFileAtomically(Path(), "in the link's place"));
    EXPECT_FALSE(std::filesystem::is_symlink(Path()));
    EXPECT_EQ(ReadFileText(Path()), "in the link's place");
    EXPECT_EQ(ReadFileText(m_folder.File("target")), "through the link");
}

TEST_F(AtomicReplaceTest, AFolderThatIsMissingLeavesNothing)
{
    EXPECT_FALSE(ReplaceFileAtomically(m_folder.File("missing/list"), "text"));
    EXPECT_EQ(FilesIn(m_folder.Path()), 0u);
}
