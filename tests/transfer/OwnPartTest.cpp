/*
 * Checks how a download finds the part file that an earlier run left, and how leftover parts are
 * listed. The fixture writes part files with checkpoint records into a temporary folder.
 * FindOwnPart then looks them up by final name and address, and the mark it returns goes to
 * DownloadFile::Open, which continues the file. Cases that must refuse a part also check that the
 * file on disk stayed as it was. Each fixture test runs twice, once per way of building the
 * CheckpointStore, and expects the same results from both.
 */
#include "transfer/checkpoint/OwnPart.h"
#include "schedule/LeftoverParts.h"
#include "transfer/checkpoint/CheckpointStore.h"
#include "transfer/checkpoint/OverlapCheck.h"

#include "tests/support/TempDir.h"
#include "transfer/DownloadFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char *kAddress = "http://example.com/files/setup-2.5.zip";

// A file system that takes no extended attributes.
class NoAttributes final : public ExtendedAttributes
{
public:
    // Unsupported is what makes the store do without attributes; Get finds nothing, in line with a
    // Set that never stores.
    Outcome Set(int, const char *, std::string_view) override { return Outcome::Unsupported; }
    std::optional<std::string> Get(int, const char *, std::size_t) const override
    {
        return std::nullopt;
    }
    Outcome Remove(int, const char *) override { return Outcome::Done; }
};

// The pattern repeats every 61 bytes, so a block shifted by any distance that is not a multiple of
// 61 compares unequal. With seed 'A', byte 0 and byte 61 are both 'A'.
std::string Bytes(std::size_t size, char seed)
{
    std::string bytes;
    bytes.reserve(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes += static_cast<char>(seed + static_cast<char>(i % 61));
    return bytes;
}

// A file that cannot be opened reads as an empty string, so comparing with non-empty content also
// proves that the file exists.
std::string ReadAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Compares content and modification time together, so even a rewrite with the same bytes shows up,
// as far as the file system's clock resolves it.
struct FileState
{
    std::string content;
    std::int64_t modifiedNs = 0;

    bool operator==(const FileState &) const = default;
};

// Seconds and nanoseconds are joined into one count: 2 s and 5 ns give 2'000'000'005.
FileState StateOf(const std::string &path)
{
    struct stat info
    {
    };
    ::stat(path.c_str(), &info);
    return {ReadAll(path),
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

} // namespace

// Readable failures.
void PrintTo(const LeftoverPart &part, std::ostream *out)
{
    *out << part.partName << " (" << part.size << " bytes)";
}

namespace {

class OwnPartTest : public testing::TestWithParam<bool>
{
protected:
    OwnPartTest()
        : m_store(GetParam() ? CheckpointStore(m_data.File("parts"))
                             : CheckpointStore(m_data.File("parts"), m_noAttributes))
    { }

    std::string Folder() const { return m_downloads.Path().string(); }
    std::string Path(const std::string &name) const { return m_downloads.File(name); }

    // Leaves `partName` as a run of `address` would at its end: `content` in the file, of which
    // the last checkpoint vouched for `checkpoint` bytes.
    void LeavePart(const std::string &partName, const std::string &content,
        std::uint64_t checkpoint, const std::string &address = kAddress)
    {
        // The temporary stream closes at the end of this statement, so the content is in the file
        // before it is opened again and its record written.
        std::ofstream(Path(partName), std::ios::binary) << content;
        const int fd = ::open(Path(partName).c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        struct stat info
        {
        };
        ::fstat(fd, &info);
        PartCheckpoint record;
        record.address = address;
        // Cuts the five characters of ".part": "setup-2.5.zip.part" has 18, which leaves the 13 of
        // "setup-2.5.zip". A partName must therefore end in ".part".
        record.finalName = partName.substr(0, partName.size() - 5);
        record.validator = "\"v1\"";
        record.contentType = "application/zip";
        record.wholeSize = 10'000'000;
        // May be less than the content's length, which stands for bytes written after the last
        // checkpoint.
        record.size = checkpoint;
        // Device and inode tie the record to this very file, not just to its name, so they must be
        // read from the file after it is created.
        record.device = info.st_dev;
        record.inode = info.st_ino;
        ASSERT_TRUE(m_store.Write(fd, m_downloads.Path().string() + "/" + partName, record));
        ::close(fd);
    }

    TempDir m_downloads;
    TempDir m_data;
    NoAttributes m_noAttributes;
    // Must stay the last member: its constructor uses m_data and m_noAttributes, and members are
    // built in the order of declaration.
    CheckpointStore m_store;
};

TEST_P(OwnPartTest, ARunFindsItsPartCutsItToTheCheckpointAndResumesIt)
{
    const std::string before = Bytes(300'000, 'A');
    // The last bytes written after the checkpoint may not be on the disk.
    LeavePart("setup-2.5.zip.part", before + "unsure bytes", before.size());

    const auto part = FindOwnPart(Folder(), "setup-2.5.zip", kAddress, m_store);
    ASSERT_TRUE(part.has_value());
    EXPECT_EQ(part->mark.partName, "setup-2.5.zip.part");
    EXPECT_EQ(part->mark.number, 1U);
    EXPECT_EQ(part->mark.size, before.size());
    EXPECT_EQ(part->record.validator, "\"v1\"");
    // The overlap is the tail of what was kept, so `before` has to be at least kOverlapBytes long
    // for this substr.
    EXPECT_EQ(part->overlap, before.substr(before.size() - kOverlapBytes));
    // The search itself has already cut off the unsure bytes, before any DownloadFile opens the
    // part.
    EXPECT_EQ(ReadAll(Path("setup-2.5.zip.part")), before);

    // The download file takes it as found and goes on at the checkpoint.
    DownloadFile file;
    ASSERT_TRUE(file.Open(Folder(), "setup-2.5.zip", part->mark));
    EXPECT_EQ(file.PartName(), "setup-2.5.zip.part");
    EXPECT_EQ(file.KeptAt(), before.size());
    EXPECT_EQ(file.ResumedAt(), OverlapStart(before.size()));
    // Writing begins at ResumedAt, before KeptAt, so the overlap is sent again first. The finished
    // file holds it only once.
    ASSERT_TRUE(file.Write(part->overlap.data(), part->overlap.size()));
    ASSERT_TRUE(file.Write("the rest", 8));
    std::string finalName;
    ASSERT_TRUE(file.Finish(finalName));
    EXPECT_EQ(finalName, "setup-2.5.zip");
    EXPECT_EQ(ReadAll(Path("setup-2.5.zip")), before + "the rest");
}

TEST_P(OwnPartTest, TheFirstNumberedPartOfTheSameAddressIsTaken)
{
    const FileState foreign {"somebody else's", 0};
    std::ofstream(Path("setup-2.5.zip.part")) << foreign.content;
    LeavePart("setup-2.5 (2).zip.part", "another address", 15, "http://example.org/setup-2.5.zip");
    // The final name of the third is taken: its part file is still ours.
    std::ofstream(Path("setup-2.5 (3).zip")) << "a finished download";
    LeavePart("setup-2.5 (3).zip.part", "ours", 4);
    LeavePart("setup-2.5 (4).zip.part", "ours too", 8);
    // Taken after all the setup and before the search, so that any difference comes from
    // FindOwnPart alone.
    const FileState first = StateOf(Path("setup-2.5.zip.part"));
    const FileState second = StateOf(Path("setup-2.5 (2).zip.part"));

    const auto part = FindOwnPart(Folder(), "setup-2.5.zip", kAddress, m_store);
    ASSERT_TRUE(part.has_value());
    EXPECT_EQ(part->mark.partName, "setup-2.5 (3).zip.part");
    EXPECT_EQ(part->mark.number, 3U);
    EXPECT_EQ(part->overlap, "ours");
    EXPECT_EQ(StateOf(Path("setup-2.5.zip.part")), first);
    EXPECT_EQ(StateOf(Path("setup-2.5 (2).zip.part")), second);
}

TEST_P(OwnPartTest, APartWithoutOurRecordOrOfAnotherAddressStaysUntouched)
{
    std::ofstream(Path("setup-2.5.zip.part")) << "a browser's part file";
    LeavePart("setup-2.5 (2).zip.part", "another address", 15, "http://example.org/setup-2.5.zip");
    const FileState first = StateOf(Path("setup-2.5.zip.part"));
    const FileState second = StateOf(Path("setup-2.5 (2).zip.part"));

    EXPECT_FALSE(FindOwnPart(Folder(), "setup-2.5.zip", kAddress, m_store).has_value());
    EXPECT_EQ(StateOf(Path("setup-2.5.zip.part")), first);
    EXPECT_EQ(StateOf(Path("setup-2.5 (2).zip.part")), second);
}

TEST_P(OwnPartTest, APartThatARunningDownloadHoldsIsNotTaken)
{
    LeavePart("setup-2.5.zip.part", "held", 4);
    const auto found = FindOwnPart(Folder(), "setup-2.5.zip", kAddress, m_store);
    ASSERT_TRUE(found.has_value());
    DownloadFile running;
    // The search result holds no claim on the file, so this Open succeeds; from here on `running`
    // holds it, and the second search comes back empty.
    ASSERT_TRUE(running.Open(Folder(), "setup-2.5.zip", found->mark));
    ASSERT_EQ(running.PartName(), "setup-2.5.zip.part");
    ASSERT_TRUE(running.Write("held and more", 13));

    EXPECT_FALSE(FindOwnPart(Folder(), "setup-2.5.zip", kAddress, m_store).has_value());
    ASSERT_TRUE(running.Close());
    EXPECT_EQ(ReadAll(Path("setup-2.5.zip.part")), "held and more");
}

TEST_P(OwnPartTest, APartRenamedToAnotherNumberIsNotTakenForIt)
{
    LeavePart("setup-2.5.zip.part", "first", 5);
    // An attribute goes along with the file, and still names its first final name.
    ASSERT_EQ(
        ::rename(Path("setup-2.5.zip.part").c_str(), Path("setup-2.5 (2).zip.part").c_str()), 0);
    // The record names "setup-2.5.zip", while a part with number 2 would belong to "setup-2.5
    // (2).zip".
    EXPECT_FALSE(FindOwnPart(Folder(), "setup-2.5.zip", kAddress, m_store).has_value());
    EXPECT_EQ(ReadAll(Path("setup-2.5 (2).zip.part")), "first");
}

TEST_P(OwnPartTest, NothingButARegularFileOfOneNameIsTaken)
{
    LeavePart("target.part", "ours", 4);
    // The link's target is a part with a valid record, so a search that followed links would reach
    // a file of another name.
    ASSERT_EQ(::symlink(Path("target.part").c_str(), Path("setup-2.5.zip.part").c_str()), 0);
    ASSERT_EQ(::mkdir(Path("setup-2.5 (2).zip.part").c_str(), 0700), 0);
    LeavePart("setup-2.5 (3).zip.part", "ours", 4);
    // The third part has a matching record and address; only its second hard link rules it out.
    ASSERT_EQ(::link(Path("setup-2.5 (3).zip.part").c_str(), Path("a second name").c_str()), 0);
    EXPECT_FALSE(FindOwnPart(Folder(), "setup-2.5.zip", kAddress, m_store).has_value());
    EXPECT_EQ(ReadAll(Path("target.part")), "ours");
}

TEST_P(OwnPartTest, ARecordThatClaimsMoreThanThePartHoldsKeepsWhatIsThere)
{
    LeavePart("setup-2.5.zip.part", "short", 5);
    // The record still claims 5 bytes but 3 are left: the smaller count wins, and the overlap is
    // cut from those 3.
    ASSERT_EQ(::truncate(Path("setup-2.5.zip.part").c_str(), 3), 0);
    const auto part = FindOwnPart(Folder(), "setup-2.5.zip", kAddress, m_store);
    ASSERT_TRUE(part.has_value());
    EXPECT_EQ(part->mark.size, 3U);
    EXPECT_EQ(part->overlap, "sho");
}

TEST_P(OwnPartTest, LeftoversAreOurPartsThatNobodyHolds)
{
    LeavePart("setup-2.5.zip.part", Bytes(1'234'567, 'a'), 1'234'567);
    LeavePart("held by a list entry.zip.part", "x", 1);
    LeavePart("being downloaded.zip.part", "y", 1);
    LeavePart("b.part", "1234", 4);
    // A list entry's address that will find its part file again.
    LeavePart("c.part", "5678", 4, "http://example.com/c");
    std::ofstream(Path("a browser's.zip.part")) << "not ours";
    std::ofstream(Path("notes.txt")) << "not a part";
    // This part is excluded because `running` has it open, so `running` must outlive the
    // FindLeftoverParts call.
    const auto found = FindOwnPart(Folder(), "being downloaded.zip", kAddress, m_store);
    ASSERT_TRUE(found.has_value());
    DownloadFile running;
    ASSERT_TRUE(running.Open(Folder(), "being downloaded.zip", found->mark));

    // The third argument excludes by part name, the fourth by the address in the record, which
    // drops "c.part".
    const auto leftovers = FindLeftoverParts(
        Folder(), m_store, {"held by a list entry.zip.part"}, {"http://example.com/c"});
    // The comparison depends on order: "b.part" comes first although it was created after the
    // setup part.
    EXPECT_EQ(
        leftovers, (std::vector<LeftoverPart> {{"b.part", 4}, {"setup-2.5.zip.part", 1'234'567}}));
    EXPECT_EQ(LeftoverPartLine(leftovers.at(1)),
        "Left from an earlier download: setup-2.5.zip.part, 1.2 MB");
    EXPECT_EQ(LeftoverPartLine(leftovers.at(0)), "Left from an earlier download: b.part, 4 bytes");
    // Looking changes nothing.
    EXPECT_EQ(ReadAll(Path("b.part")), "1234");
}

// Bool() runs false and true; true builds the store without m_noAttributes and is named
// "Attribute".
INSTANTIATE_TEST_SUITE_P(Stores, OwnPartTest, testing::Bool(),
    [](const auto &row) { return row.param ? "Attribute" : "RecordFile"; });

// A missing folder counts as an empty one: both searches return nothing instead of failing.
TEST(OwnPartFolder, AFolderThatIsNotThereHasNoParts)
{
    TempDir data;
    CheckpointStore store(data.File("parts"));
    EXPECT_FALSE(FindOwnPart("/nonexistent/folder", "a.zip", kAddress, store).has_value());
    EXPECT_TRUE(FindLeftoverParts("/nonexistent/folder", store, {}).empty());
}

} // namespace
