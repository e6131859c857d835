/*
 * Checks how a part file's checkpoint is written as text, where it is stored, when a new one is
 * due, and how a resume compares the bytes already kept. FullRecord gives the valid record that
 * the text tests alter and that the store fixture makes into a real file's record by putting in
 * that file's device and inode. The store tests steer the choice of place by the attributes they
 * pass in: the real ones, ones that report no support, or ones that fail. The policy tests run on
 * a clock variable that they set themselves.
 */
#include "transfer/checkpoint/CheckpointPolicy.h"
#include "transfer/checkpoint/CheckpointStore.h"
#include "transfer/checkpoint/OverlapCheck.h"
#include "transfer/checkpoint/PartCheckpoint.h"

#include "tests/support/CaseName.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// A file system that takes no extended attributes at all.
class NoAttributes final : public ExtendedAttributes
{
public:
    Outcome Set(int, const char *, std::string_view) override
    {
        ++sets;
        return Outcome::Unsupported;
    }
    std::optional<std::string> Get(int, const char *, std::size_t) const override
    {
        return std::nullopt;
    }
    Outcome Remove(int, const char *) override { return Outcome::Done; }

    int sets = 0;
};

// One whose attribute calls fail for another reason than the file system's (an I/O error).
class FailingAttributes final : public ExtendedAttributes
{
public:
    // Failed must not lead to a record file: the store's Write is expected to give no place at
    // all, although the record folder could still be made at that moment.
    Outcome Set(int, const char *, std::string_view) override { return Outcome::Failed; }
    std::optional<std::string> Get(int, const char *, std::size_t) const override
    {
        return std::nullopt;
    }
    Outcome Remove(int, const char *) override { return Outcome::Failed; }
};

// The 4 MiB kept (4194304) lie below the whole size of 900 MiB (943718400). A record with more
// kept than the whole file is refused, so a test that changes one of the two sizes must keep that
// order for the record to stay valid.
PartCheckpoint FullRecord()
{
    PartCheckpoint record;
    record.address = "http://example.com/files/setup-2.5.zip";
    record.finalName = "setup-2.5.zip";
    record.validator = "\"5f3e-1a2b\"";
    record.contentType = "application/zip";
    record.wholeSize = 943'718'400;
    record.size = 4'194'304;
    record.device = 2049;
    record.inode = 1'234'567;
    return record;
}

// ---- The record's text ----

TEST(PartCheckpointText, ARecordComesBackAsItWasWritten)
{
    PartCheckpoint odd = FullRecord();
    // The percent signs are plain data here: %20 has to come back as those three characters and
    // not as a blank, so the encoder has to escape the percent sign itself.
    odd.address = "ftp://example.com/a%20b/100%.txt";
    odd.finalName = "line\nbreak\r and\ttab \x7f%.txt";
    odd.validator = "Sat, 02 Jan 2027 10:00:00 GMT";
    odd.contentType.clear();
    odd.wholeSize.reset();
    odd.finalName += std::string(1, '\0') + "after nul";
    PartCheckpoint bare = FullRecord();
    bare.validator.clear();
    bare.size = 0;
    bare.device = static_cast<dev_t>(-1);
    bare.inode = static_cast<ino_t>(-1);
    for (const PartCheckpoint &record : {FullRecord(), odd, bare}) {
        const std::string text = EncodeCheckpoint(record);
        // One record a line each, whatever the values hold.
        EXPECT_EQ(text.find('\r'), std::string::npos);
        EXPECT_EQ(text.find('\0'), std::string::npos);
        EXPECT_EQ(DecodeCheckpoint(text), record) << text;
    }
}

// The text is spelled out because a round trip would still pass if encoder and decoder changed a
// key name together, while records already stored could no longer be read.
TEST(PartCheckpointText, TheTextNamesEachValue)
{
    EXPECT_EQ(EncodeCheckpoint(FullRecord()),
        "Dawnfetch part checkpoint 1\n"
        "address=http://example.com/files/setup-2.5.zip\n"
        "final-name=setup-2.5.zip\n"
        "validator=\"5f3e-1a2b\"\n"
        "content-type=application/zip\n"
        "whole-size=943718400\n"
        "checkpoint=4194304\n"
        "device=2049\n"
        "inode=1234567\n");
}

TEST(PartCheckpointText, KeysOfALaterFormArePassedOver)
{
    const std::string text = EncodeCheckpoint(FullRecord()) + "hash=abcdef\n";
    EXPECT_EQ(DecodeCheckpoint(text), FullRecord());
}

struct BrokenText
{
    const char *name;
    std::string text;
};

// Changes the first match only. Since setup-2.5.zip stands in the address before it stands in the
// final name, the rows that aim at the name search for it together with the newline and the next
// key. If nothing is found, replace throws std::out_of_range instead of leaving the row unchanged.
std::string Replaced(std::string text, const std::string &from, const std::string &to)
{
    text.replace(text.find(from), from.size(), to);
    return text;
}

class BrokenCheckpointText : public testing::TestWithParam<BrokenText>
{
};

TEST_P(BrokenCheckpointText, IsNoRecord)
{
    EXPECT_FALSE(DecodeCheckpoint(GetParam().text).has_value());
}

const std::string kGood = EncodeCheckpoint(FullRecord());

// Apart from the empty text, a row breaks one rule of the good record. Without its last newline
// the text ends in a number that could have lost digits. 18446744073709551616 is 2^64, one more
// than 64 bits hold. The second checkpoint=1 would be fine as a value, so only the repetition
// counts against it. The pad key alone would be passed over like hash above; that row fails by its
// length.
INSTANTIATE_TEST_SUITE_P(Texts, BrokenCheckpointText,
    testing::Values(BrokenText {"empty", ""},
        BrokenText {"another first line", Replaced(kGood, "checkpoint 1", "checkpoint X")},
        BrokenText {"cut short before its inode", kGood.substr(0, kGood.find("inode="))},
        BrokenText {"cut inside its last line", kGood.substr(0, kGood.size() - 1)},
        BrokenText {
            "no address", Replaced(kGood, "address=http://example.com/files/setup-2.5.zip\n", "")},
        BrokenText {"an empty address",
            Replaced(kGood, "address=http://example.com/files/setup-2.5.zip", "address=")},
        BrokenText {
            "an empty final name", Replaced(kGood, "final-name=setup-2.5.zip", "final-name=")},
        BrokenText {"a key twice", kGood + "checkpoint=1\n"},
        BrokenText {"a line without a key", kGood + "=1\n"},
        BrokenText {"a line without an equals sign", kGood + "checkpoint\n"},
        BrokenText {
            "a broken escape", Replaced(kGood, "setup-2.5.zip\nvalidator", "setup%2\nvalidator")},
        BrokenText {"an escape of small letters",
            Replaced(kGood, "setup-2.5.zip\nvalidator", "setup%0a\nvalidator")},
        BrokenText {"an escape at the end",
            Replaced(kGood, "setup-2.5.zip\nvalidator", "setup%\nvalidator")},
        BrokenText {"a signed size", Replaced(kGood, "checkpoint=4194304", "checkpoint=+4194304")},
        BrokenText {"a size past 64 bits",
            Replaced(kGood, "checkpoint=4194304", "checkpoint=18446744073709551616")},
        BrokenText {
            "a size with a blank", Replaced(kGood, "checkpoint=4194304", "checkpoint=4194304 ")},
        BrokenText {"more kept than the whole file",
            Replaced(kGood, "whole-size=943718400", "whole-size=100")},
        BrokenText {"larger than a record gets",
            kGood + "pad=" + std::string(kMaxCheckpointText, 'x') + "\n"}),
    [](const auto &row) { return CaseName(row.param.name); });

// ---- Where the record is kept ----

class CheckpointStoreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_partPath = m_downloads.File("setup-2.5.zip.part");
        std::ofstream(m_partPath) << "the first bytes";
        m_fd = ::open(m_partPath.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(m_fd, 0);
    }
    void TearDown() override { ::close(m_fd); }

    // The record as it would be for the part file.
    PartCheckpoint RecordOfPart() const
    {
        struct stat info
        {
        };
        ::fstat(m_fd, &info);
        PartCheckpoint record = FullRecord();
        record.device = info.st_dev;
        record.inode = info.st_ino;
        return record;
    }
    // Counts every entry in the folder, so a temporary file left behind shows as well. A folder
    // that was never made counts as 0; directory_iterator would throw on it.
    std::size_t RecordFiles() const
    {
        if (!std::filesystem::exists(RecordFolder()))
            return 0;
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator(RecordFolder()),
                std::filesystem::directory_iterator()));
    }
    // SetUp makes neither of the two levels. The store has to create them for its first record
    // file, and a plain file named Dawnfetch is enough to stop it.
    std::string RecordFolder() const { return m_data.File("Dawnfetch/parts"); }
    bool HasAttribute() const
    {
        return ::fgetxattr(m_fd, CheckpointStore::kAttributeName, nullptr, 0) >= 0;
    }

    TempDir m_downloads;
    TempDir m_data;
    std::string m_partPath;
    int m_fd = -1;
};

// Uses the real attribute calls, so the file system of the temporary folder has to accept extended
// attributes; on one that does not, the first assertion fails.
TEST_F(CheckpointStoreTest, AFileSystemWithAttributesKeepsTheRecordOnThePartFile)
{
    CheckpointStore store(RecordFolder());
    ASSERT_EQ(store.Write(m_fd, m_partPath, RecordOfPart()), CheckpointStore::Place::Attribute);
    EXPECT_TRUE(HasAttribute());
    EXPECT_EQ(RecordFiles(), 0U);
    EXPECT_EQ(store.Read(m_fd, m_partPath), RecordOfPart());

    // The attribute goes with the file to wherever it is renamed.
    const std::string moved = m_downloads.File("elsewhere.part");
    ASSERT_EQ(::rename(m_partPath.c_str(), moved.c_str()), 0);
    EXPECT_EQ(store.Read(m_fd, moved), RecordOfPart());

    EXPECT_TRUE(store.Remove(m_fd, moved));
    EXPECT_FALSE(HasAttribute());
    EXPECT_FALSE(store.Read(m_fd, moved).has_value());
}

TEST_F(CheckpointStoreTest, AFileSystemWithoutAttributesKeepsTheRecordInTheDataFolder)
{
    NoAttributes attributes;
    CheckpointStore store(RecordFolder(), attributes);
    ASSERT_EQ(store.Write(m_fd, m_partPath, RecordOfPart()), CheckpointStore::Place::RecordFile);
    EXPECT_FALSE(HasAttribute());
    EXPECT_EQ(RecordFiles(), 1U);
    EXPECT_TRUE(std::filesystem::exists(store.RecordFilePath(m_partPath)));
    EXPECT_EQ(store.Read(m_fd, m_partPath), RecordOfPart());
    // Only the user reads it.
    struct stat info
    {
    };
    ASSERT_EQ(::stat(store.RecordFilePath(m_partPath).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600U);
    ASSERT_EQ(::stat(RecordFolder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700U);

    // A later checkpoint replaces it, with no temporary file left beside it.
    PartCheckpoint later = RecordOfPart();
    later.size = 8'388'608;
    ASSERT_EQ(store.Write(m_fd, m_partPath, later), CheckpointStore::Place::RecordFile);
    EXPECT_EQ(RecordFiles(), 1U);
    EXPECT_EQ(store.Read(m_fd, m_partPath), later);

    // The record is the path's: another part file's path finds none.
    EXPECT_FALSE(store.Read(m_fd, m_downloads.File("other.zip.part")).has_value());

    EXPECT_TRUE(store.Remove(m_fd, m_partPath));
    EXPECT_EQ(RecordFiles(), 0U);
    EXPECT_FALSE(store.Read(m_fd, m_partPath).has_value());
}

TEST_F(CheckpointStoreTest, ARecordFileWhosePathLineIsAnotherIsNotThePartFilesRecord)
{
    NoAttributes attributes;
    CheckpointStore store(RecordFolder(), attributes);
    ASSERT_TRUE(store.Write(m_fd, m_partPath, RecordOfPart()));
    const std::string recordFile = store.RecordFilePath(m_partPath);
    // The text still decodes and carries the right device and inode; only part-path names another
    // file. The temporary stream is closed at the end of the statement, so the text is written out
    // before Read looks at it.
    std::ofstream(recordFile, std::ios::trunc)
        << EncodeCheckpoint(RecordOfPart()) << "part-path=" << m_downloads.File("other.part")
        << "\n";
    EXPECT_FALSE(store.Read(m_fd, m_partPath).has_value());
}

// Read has to compare the device and inode in the record with those of the descriptor. In both
// passes a record is there to be found, in the attribute set on the copy or under the unchanged
// path, and only that comparison can turn it down.
TEST_F(CheckpointStoreTest, ARecordOfAnotherFileAtTheSamePathIsNotThisFilesRecord)
{
    for (const bool withAttributes : {true, false}) {
        SCOPED_TRACE(withAttributes ? "attribute" : "record file");
        NoAttributes none;
        CheckpointStore store = withAttributes ? CheckpointStore(RecordFolder())
                                               : CheckpointStore(RecordFolder(), none);
        ASSERT_TRUE(store.Write(m_fd, m_partPath, RecordOfPart()));
        // A copy keeps the attribute (cp -a); the copy put in the part file's place is
        // another file all the same.
        const std::string copy = m_downloads.File("copy");
        std::filesystem::copy_file(m_partPath, copy);
        const std::string text = EncodeCheckpoint(RecordOfPart());
        const int copyFd = ::open(copy.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(copyFd, 0);
        if (withAttributes) {
            ASSERT_EQ(
                ::fsetxattr(copyFd, CheckpointStore::kAttributeName, text.data(), text.size(), 0),
                0);
        }
        ASSERT_EQ(::rename(copy.c_str(), m_partPath.c_str()), 0);
        EXPECT_FALSE(store.Read(copyFd, m_partPath).has_value());
        ::close(copyFd);
        ::close(m_fd);
        // The fixture's descriptor moves to the file now at the path, so that Remove, the next
        // pass and TearDown work on it. Remove then clears this pass's record.
        m_fd = ::open(m_partPath.c_str(), O_RDWR | O_CLOEXEC);
        store.Remove(m_fd, m_partPath);
    }
}

TEST_F(CheckpointStoreTest, ARecordThatCanBeKeptNowhereIsReported)
{
    FailingAttributes failing;
    // This store runs first, while nothing blocks the folder. It must leave no Dawnfetch folder
    // behind, or the plain file below could not be created in its place.
    CheckpointStore failed(RecordFolder(), failing);
    EXPECT_FALSE(failed.Write(m_fd, m_partPath, RecordOfPart()).has_value());
    EXPECT_FALSE(failed.Remove(m_fd, m_partPath));

    // No attributes, and a record folder that can't be made (a file stands at its place).
    std::ofstream(m_data.File("Dawnfetch")) << "a file";
    NoAttributes none;
    CheckpointStore nowhere(RecordFolder(), none);
    EXPECT_FALSE(nowhere.Write(m_fd, m_partPath, RecordOfPart()).has_value());
}

TEST(CheckpointStoreFolder, TheRecordFolderIsInTheUsersDataFolder)
{
    const char *before = std::getenv("XDG_DATA_HOME");
    // Copied, because the pointer from getenv may no longer hold after setenv. Later the pointer
    // only tells whether the variable was set at all.
    const std::string kept = before ? before : "";
    ::setenv("XDG_DATA_HOME", "/home/someone/.data", 1);
    EXPECT_EQ(CheckpointStore::DefaultRecordFolder(), "/home/someone/.data/Dawnfetch/parts");
    if (before) {
        ::setenv("XDG_DATA_HOME", kept.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
}

// ---- When a checkpoint is taken ----

struct PolicyStep
{
    std::int64_t at; // milliseconds since the data began
    std::uint64_t size; // the download's bytes by then
    bool due;
};

struct PolicyCase
{
    const char *name;
    bool inRecordFile;
    std::vector<PolicyStep> steps;
};

class CheckpointPolicyTest : public testing::TestWithParam<PolicyCase>
{
};

TEST_P(CheckpointPolicyTest, TakesCheckpointsWhenDue)
{
    // The clock does not start at 0. A policy that measured from zero instead of from the last
    // checkpoint would see 50,100 ms at the first step, take the 10 seconds for passed, and fail.
    std::int64_t now = 50'000;
    CheckpointPolicy policy([&now] { return now; });
    constexpr std::uint64_t kResumedAt = 1000;
    policy.Begin(kResumedAt);
    policy.Taken(kResumedAt, GetParam().inRecordFile);
    for (const PolicyStep &step : GetParam().steps) {
        now = 50'000 + step.at;
        EXPECT_EQ(policy.Due(step.size), step.due) << step.at << " ms, " << step.size << " bytes";
        // Due is asked a second time and must give the same answer, as only Taken moves the point
        // from which bytes and time are counted.
        if (policy.Due(step.size))
            policy.Taken(step.size, GetParam().inRecordFile);
    }
}

constexpr std::uint64_t kMiB = std::uint64_t {1024} * 1024;

// On an attribute, a checkpoint is due after 4 MiB, or after 10 seconds if there is new data,
// counted from the last one. Resumed at 1000 bytes, the first row is due at 1000 + 4 MiB and again
// at 1000 + 8 MiB. With no new byte 60 seconds bring nothing, but one byte at 60,001 ms is enough.
// With a record file even 100 MiB wait at 9,999 ms. A size of 0, below the 1000 last recorded, is
// due at once.
INSTANTIATE_TEST_SUITE_P(Cases, CheckpointPolicyTest,
    testing::Values(PolicyCase {"every 4 MiB on a fast line", false,
                        {{100, 1000 + 4 * kMiB - 1, false}, {110, 1000 + 4 * kMiB, true},
                            {200, 1000 + 8 * kMiB - 1, false}, {210, 1000 + 8 * kMiB, true}}},
        PolicyCase {"every 10 seconds on a slow line", false,
            {{9'999, 5000, false}, {10'000, 5001, true}, {19'999, 6000, false},
                {20'000, 6000, true}}},
        PolicyCase {"none while nothing comes", false,
            {{10'000, 1000, false}, {60'000, 1000, false}, {60'001, 1001, true}}},
        PolicyCase {"a record file only every 10 seconds", true,
            {{100, 1000 + 4 * kMiB, false}, {9'999, 1000 + 100 * kMiB, false},
                {10'000, 1000 + 101 * kMiB, true}, {10'100, 1000 + 110 * kMiB, false}}},
        PolicyCase {"at once when the part file started afresh", false,
            {{100, 0, true}, {200, 10, false}}}),
    [](const auto &row) { return CaseName(row.param.name); });

// ---- The overlap a resume asks for again ----

TEST(OverlapStartTest, IsSixtyFourKiBBeforeTheKeptBytesOrTheFirstByte)
{
    EXPECT_EQ(OverlapStart(0), 0U);
    EXPECT_EQ(OverlapStart(1000), 0U);
    EXPECT_EQ(OverlapStart(kOverlapBytes), 0U);
    EXPECT_EQ(OverlapStart(kOverlapBytes + 1), 1U);
    EXPECT_EQ(OverlapStart(10 * kMiB), 10 * kMiB - 65'536);
}

TEST(OverlapReadTest, ReadsThePartFilesLastBytesBeforeTheCheckpoint)
{
    TempDir dir;
    const std::string path = dir.File("a.part");
    std::string content;
    for (std::size_t i = 0; i < 200'000; ++i)
        content += static_cast<char>('a' + i % 26);
    std::ofstream(path, std::ios::binary) << content;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // 150,000 - 65,536 = 84,464, so the bytes from 84,464 up to 149,999 are expected. The letters
    // repeat every 26 bytes, so a start that is off by one gives another string.
    EXPECT_EQ(ReadOverlap(fd, 150'000), content.substr(150'000 - 65'536, 65'536));
    EXPECT_EQ(ReadOverlap(fd, 1000), content.substr(0, 1000));
    EXPECT_EQ(ReadOverlap(fd, 0), "");
    // The record claims more than the file holds.
    EXPECT_FALSE(ReadOverlap(fd, 300'000).has_value());
    ::close(fd);
}

TEST(OverlapCheckTest, ComparesTheOverlapAcrossChunksAndLeavesWhatFollows)
{
    OverlapCheck check("0123456789");
    EXPECT_EQ(check.Take("0123", 4), 4U);
    EXPECT_FALSE(check.Matched());
    // Take returns how many bytes of the chunk belonged to the overlap. Four of the ten were
    // compared before, so six are taken here and NEW is left to the caller as the first new data.
    EXPECT_EQ(check.Take("456789NEW", 9), 6U);
    EXPECT_TRUE(check.Matched());
    EXPECT_EQ(check.Take("MORE", 4), 0U);
    EXPECT_FALSE(check.Mismatched());
}

TEST(OverlapCheckTest, ADifferentByteAnywhereIsAMismatch)
{
    for (std::size_t at = 0; at < 10; ++at) {
        std::string answer = "0123456789rest";
        answer[at] = 'X';
        OverlapCheck check("0123456789");
        std::size_t taken = 0;
        for (std::size_t i = 0; i < answer.size() && !check.Mismatched(); i += 3)
            taken += check.Take(answer.data() + i, std::min<std::size_t>(3, answer.size() - i));
        EXPECT_TRUE(check.Mismatched()) << at;
        EXPECT_FALSE(check.Matched()) << at;
        EXPECT_EQ(check.Take("anything", 8), 0U);
        // Bytes from the wrong one on must not count as taken. With at = 4 the first chunk gives
        // 3, and the second, 3X5, may give 1 at most.
        EXPECT_LE(taken, at);
    }
}

// With nothing to compare, the whole answer is new data, so Take must claim none of it.
TEST(OverlapCheckTest, NothingKeptIsAnOverlapThatMatchedAlready)
{
    OverlapCheck check("");
    EXPECT_TRUE(check.Matched());
    EXPECT_EQ(check.Take("whole file", 10), 0U);
}

} // namespace
