#include "settings/DataProtector.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

// These run with no session bus, so no keyring answers: the key lives in a key file.
namespace {

class DataProtectorTest : public testing::Test
{
protected:
    TempDir m_dir;
    std::string m_keyFile = m_dir.File("data/Dawnfetch/settings.key");
    DataProtector m_protector {m_keyFile, Keyring()};
};

mode_t ModeOf(const std::string &path)
{
    struct stat info
    {
    };
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

TEST_F(DataProtectorTest, RoundTripWithoutTheClearTextInTheStoredText)
{
    const std::string texts[] = {"hunter2", "pässwörd with blanks", std::string(300, 'x')};
    for (const std::string &clear : texts) {
        const std::optional<std::string> stored = m_protector.Protect(clear);
        ASSERT_TRUE(stored);
        EXPECT_TRUE(DataProtector::IsProtected(*stored));
        EXPECT_EQ(stored->find(clear), std::string::npos);
        EXPECT_EQ(m_protector.Unprotect(*stored), clear);
    }
}

TEST_F(DataProtectorTest, TheEmptyTextIsStoredAsItIsAndMakesNoKey)
{
    // A direct connection has no password: there is nothing to seal, so no key is made.
    EXPECT_EQ(m_protector.Protect(""), std::optional<std::string>(""));
    EXPECT_EQ(m_protector.Unprotect(""), "");
    EXPECT_FALSE(std::filesystem::exists(m_keyFile));
}

TEST_F(DataProtectorTest, SameTextSealsDifferentlyEachTime)
{
    EXPECT_NE(m_protector.Protect("hunter2"), m_protector.Protect("hunter2"));
}

TEST_F(DataProtectorTest, KeyFileIsPrivateAndCreatedOnFirstUse)
{
    EXPECT_FALSE(std::filesystem::exists(m_keyFile));
    ASSERT_TRUE(m_protector.Protect("hunter2"));
    EXPECT_EQ(ModeOf(m_keyFile), 0600);
    EXPECT_EQ(ModeOf(m_dir.File("data/Dawnfetch")), 0700);
    EXPECT_EQ(std::filesystem::file_size(m_keyFile), DataProtector::kKeySize);
}

TEST_F(DataProtectorTest, AnotherProtectorOfTheSameUserReadsIt)
{
    const auto stored = m_protector.Protect("hunter2");
    ASSERT_TRUE(stored);
    const DataProtector later(m_keyFile, Keyring());
    EXPECT_EQ(later.Unprotect(*stored), "hunter2");
}

TEST_F(DataProtectorTest, PlainValueOfAnEarlierVersionReadsUnchanged)
{
    EXPECT_EQ(m_protector.Unprotect("old plain password"), "old plain password");
    EXPECT_EQ(m_protector.Unprotect(""), "");
}

TEST_F(DataProtectorTest, ValueThatCannotBeUnprotectedReadsEmpty)
{
    const std::string stored = *m_protector.Protect("hunter2");
    std::string flipped = stored;
    flipped[flipped.size() - 3] = flipped[flipped.size() - 3] == 'A' ? 'B' : 'A';
    const std::string cases[] = {
        flipped,
        stored.substr(0, stored.size() - 4),
        std::string(DataProtector::kProtectedPrefix) + "not base64 at all!",
        std::string(DataProtector::kProtectedPrefix),
    };
    for (const std::string &bad : cases)
        EXPECT_EQ(m_protector.Unprotect(bad), "") << bad;

    std::filesystem::remove(m_keyFile);
    EXPECT_EQ(m_protector.Unprotect(stored), "") << "key gone";
}

TEST_F(DataProtectorTest, NoKeyToBeHadMeansNothingIsStored)
{
    // The key's folder would have to be made inside a plain file.
    std::ofstream(m_dir.File("plain")) << "x";
    const DataProtector blocked(m_dir.File("plain/settings.key"), Keyring());
    EXPECT_FALSE(blocked.Protect("hunter2"));
}

} // namespace
