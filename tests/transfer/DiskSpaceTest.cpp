/*
 * Checks that room on a file system is judged before bytes arrive, and that running out of it
 * shows as a failed write. One test asks HasRoomFor about the descriptor of an ordinary folder.
 * The fixture mounts a tiny tmpfs so that DownloadFile meets a disk that really fills up; without
 * root its tests are skipped.
 */
#include "transfer/DiskSpace.h"
#include "transfer/DownloadFile.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

TEST(DiskSpaceTest, NoFileSystemHasRoomForEverything)
{
    TempDir dir;
    const int fd = ::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(HasRoomFor(fd, 0));
    EXPECT_TRUE(HasRoomFor(fd, 1));
    // No file system has 2^64 - 1 bytes free; a sum that wrapped round to a small number would
    // wrongly say yes.
    EXPECT_FALSE(HasRoomFor(fd, UINT64_MAX));
    ::close(fd);
}

// A tmpfs of 1 MiB as the Desktop, mounted on a fresh folder and unmounted at the end.
class SmallDiskTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "mounting a small tmpfs needs root";
        if (::mount("tmpfs", m_dir.Path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") != 0)
            GTEST_SKIP() << "could not mount a small tmpfs: " << std::strerror(errno);
        // TearDown runs after a skipped SetUp too, so it must know whether there is a mount to
        // undo.
        m_mounted = true;
    }
    void TearDown() override
    {
        if (m_mounted)
            ::umount2(m_dir.Path().c_str(), MNT_DETACH);
    }

    std::string Folder() const { return m_dir.Path().string() + "/"; }
    std::string File(const std::string &name) const { return m_dir.File(name); }

private:
    TempDir m_dir;
    bool m_mounted = false;
};

TEST_F(SmallDiskTest, AFileLargerThanTheRoomLeftIsSeenBeforeItArrives)
{
    DownloadFile file;
    ASSERT_TRUE(file.Open(Folder(), "big.iso"));
    EXPECT_TRUE(file.HasRoomFor(kMiB / 2));
    EXPECT_FALSE(file.HasRoomFor(2 * kMiB));

    // What is already written counts against the room, whether on the disk or still buffered.
    const std::string chunk(64 * 1024, 'x');
    // 10 * 64 KiB = 640 KiB, which leaves at most 384 KiB: too little for 512 KiB, enough for 128
    // KiB.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(file.Write(chunk.data(), chunk.size()));
    EXPECT_FALSE(file.HasRoomFor(kMiB / 2));
    EXPECT_TRUE(file.HasRoomFor(kMiB / 8));
}

TEST_F(SmallDiskTest, AFullDiskFailsTheWriteAndLeavesThePartFile)
{
    DownloadFile file;
    ASSERT_TRUE(file.Open(Folder(), "big.iso"));
    const std::string chunk(1024, 'x');
    bool written = true;
    // 2048 chunks of 1 KiB are twice the disk, so a write has to fail before the loop runs out.
    for (int i = 0; i < 2048 && written; ++i)
        written = file.Write(chunk.data(), chunk.size());
    EXPECT_FALSE(written);
    std::string name;
    EXPECT_FALSE(file.Finish(name));
    EXPECT_FALSE(std::filesystem::exists(File("big.iso")));
    EXPECT_GT(std::filesystem::file_size(File("big.iso.part")), 0u);
}

} // namespace
