#include "digest/Base64.h"
#include "digest/Checksum.h"
#include "digest/evp/EvpDigestEngine.h"
#include "tests/support/CaseName.h"
#include "tests/support/servers/CuttingRelay.h"
#include "tests/support/servers/NginxServer.h"
#include "tests/support/servers/ScriptedServer.h"
#include "tests/support/servers/TestFiles.h"
#include "tests/transfer/WorkerHarness.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr std::size_t kSize = 700'000 + 13;

// Uses the same kind of engine as the worker, so these tests show which digest is compared and
// with what outcome, not that the algorithms themselves are right.
std::string HexDigest(DigestAlgorithm algorithm, const std::string &bytes)
{
    EvpDigestEngine engine;
    std::unique_ptr<RunningDigest> digest = engine.Start(algorithm);
    digest->Add(bytes.data(), bytes.size());
    return digest->FinishHex();
}

std::string BytesOfHex(const std::string &hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// The digests of the test's file, and of another one, as the fields and the user give them.
struct Digests
{
    std::string sha256; // hex
    std::string sha512;
    std::string md5;
    std::string wrong256;
    std::string wrong512;

    // The header fields carry the digest's raw bytes in base64, so the hex text is turned back
    // into bytes first: a SHA-256 value gives 32 bytes and 44 characters, while encoding its 64
    // hex digits would give 88.
    std::string Base64Of(const std::string &hex) const { return EncodeBase64(BytesOfHex(hex)); }
};

Digests DigestsOf(const std::string &bytes)
{
    // One byte more gives digests that are well formed and of the right length, so they pass the
    // parser and fail only when compared.
    const std::string other = bytes + "x";
    // The values go into Digests by position, and as its members are all strings, a wrong order
    // would still compile.
    return {HexDigest(DigestAlgorithm::Sha256, bytes), HexDigest(DigestAlgorithm::Sha512, bytes),
        HexDigest(DigestAlgorithm::Md5, bytes), HexDigest(DigestAlgorithm::Sha256, other),
        HexDigest(DigestAlgorithm::Sha512, other)};
}

// A job with its checksum typed as the form takes it.
void TypeChecksum(WorkerHarness &harness, const std::string &typed)
{
    // ASSERT_TRUE in a helper ends only the helper; the test would go on without a typed checksum,
    // though marked as failed.
    const ChecksumParseResult parsed = ParseChecksum(typed);
    ASSERT_TRUE(parsed.accepted) << parsed.rejection;
    harness.m_job.m_typedChecksum = parsed.checksum;
}

enum class Ending {
    Verified, // complete under its name, the report says so
    Unverified, // complete under its name, nothing said of a checksum
    Mismatch, // failed for good after one more try from zero, the part file kept
};

struct CheckCase
{
    const char *name;
    std::function<std::string(const Digests &)> typed; // empty: none typed
    // nginx's add_header lines for the file.
    std::function<std::string(const Digests &)> headers;
    Ending ending;
    const char *algorithm; // Verified: the title in the report line
    std::vector<std::string> notes = {}; // lines between kLocating and the ending
};

// An empty function is false in a condition, which the test checks before calling it; calling it
// would throw. It has to stand above kCases, because the table copies it and both are initialised
// in the order of the file.
const std::function<std::string(const Digests &)> kNone;

const CheckCase kCases[] = {
    {"a typed sha256 that matches", [](const Digests &d) { return "sha256:" + d.sha256; }, kNone,
        Ending::Verified, "SHA-256"},
    {"a typed value in upper case and bare",
        [](const Digests &d) {
            // Typed without an algorithm's name, so the algorithm has to be found from the value
            // itself, and the case of the letters must not matter in the comparison.
            std::string upper = d.sha512;
            for (char &c : upper)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return upper;
        },
        kNone, Ending::Verified, "SHA-512"},
    {"a typed sha256 that does not match", [](const Digests &d) { return "sha256:" + d.wrong256; },
        kNone, Ending::Mismatch, nullptr},
    {"a typed md5 that matches, said to be weak", [](const Digests &d) { return "md5:" + d.md5; },
        kNone, Ending::Verified, "MD5",
        {"f.bin: md5 is a weak checksum; it finds a damaged file but not a forged one"}},
    {"Repr-Digest with sha-256 only", kNone,
        [](const Digests &d) {
            return "add_header Repr-Digest \"sha-256=:" + d.Base64Of(d.sha256) + ":\";";
        },
        Ending::Verified, "SHA-256"},
    {"Repr-Digest with sha-512 only", kNone,
        [](const Digests &d) {
            return "add_header Repr-Digest \"sha-512=:" + d.Base64Of(d.sha512) + ":\";";
        },
        Ending::Verified, "SHA-512"},
    {"Repr-Digest with both", kNone,
        [](const Digests &d) {
            return "add_header Repr-Digest \"sha-256=:" + d.Base64Of(d.sha256)
                + ":, sha-512=:" + d.Base64Of(d.sha512) + ":\";";
        },
        Ending::Verified, "SHA-512"},
    {"Repr-Digest with both and sha-512 wrong", kNone,
        [](const Digests &d) {
            // The right SHA-256 beside it does not save the file: when both are given, the check
            // goes by SHA-512.
            return "add_header Repr-Digest \"sha-256=:" + d.Base64Of(d.sha256)
                + ":, sha-512=:" + d.Base64Of(d.wrong512) + ":\";";
        },
        Ending::Mismatch, nullptr},
    {"Repr-Digest with both and only the weaker sha-256 wrong, which is not checked", kNone,
        [](const Digests &d) {
            return "add_header Repr-Digest \"sha-256=:" + d.Base64Of(d.wrong256)
                + ":, sha-512=:" + d.Base64Of(d.sha512) + ":\";";
        },
        Ending::Verified, "SHA-512"},
    {"a malformed Repr-Digest is ignored", kNone,
        [](const Digests &d) {
            // The colons around the base64 are missing, which makes the field malformed. As the
            // value is a wrong one, using it all the same would end in a mismatch.
            return "add_header Repr-Digest \"sha-256=" + d.Base64Of(d.wrong256) + "\";";
        },
        Ending::Unverified, nullptr, {"The server's Repr-Digest is malformed and is not used"}},
    {"the older Digest", kNone,
        [](const Digests &d) {
            return "add_header Digest \"SHA-256=" + d.Base64Of(d.sha256) + "\";";
        },
        Ending::Verified, "SHA-256"},
    {"Content-Digest alone is no digest of the file", kNone,
        [](const Digests &d) {
            // Content-Digest covers the content of one response, which may be only a part of the
            // file. The digest here is wrong, so taking it for the file's would fail the download.
            return "add_header Content-Digest \"sha-256=:" + d.Base64Of(d.wrong256) + ":\";";
        },
        Ending::Unverified, nullptr},
    {"a typed value and the server's must all match",
        [](const Digests &d) { return "sha256:" + d.sha256; },
        [](const Digests &d) {
            // A typed value that matches does not outweigh a wrong one from the server; the two
            // are both checked.
            return "add_header Repr-Digest \"sha-512=:" + d.Base64Of(d.wrong512) + ":\";";
        },
        Ending::Mismatch, nullptr},
};

class ChecksumAgainstNginx : public testing::TestWithParam<CheckCase>
{
};

TEST_P(ChecksumAgainstNginx, EndsAsTheChecksumsSay)
{
    const CheckCase &row = GetParam();
    const std::string bytes = TestFileBytes(kSize, 35);
    const Digests digests = DigestsOf(bytes);
    const std::string headers = row.headers ? row.headers(digests) : std::string();
    NginxServer nginx(std::vector<NginxServer::TlsSite> {}, "127.0.0.1",
        [&](int, const std::vector<int> &) { return "location = /f.bin { " + headers + " }"; });
    WriteTestFile(nginx.RootDir() / "f.bin", kSize, 35);
    EvpDigestEngine engine;
    WorkerHarness harness;
    harness.m_environment.digests = &engine;
    harness.SetAddress("http://127.0.0.1:" + std::to_string(nginx.Port()) + "/f.bin");
    if (row.typed)
        TypeChecksum(harness, row.typed(digests));

    harness.Run();

    std::vector<std::string> expected {kLocating};
    expected.insert(expected.end(), row.notes.begin(), row.notes.end());
    switch (row.ending) {
    case Ending::Verified:
        expected.push_back(std::string("f.bin verified: ") + row.algorithm + " matches");
        EXPECT_EQ(harness.Lines(), expected);
        EXPECT_EQ(harness.Downloaded(), bytes);
        EXPECT_TRUE(harness.m_job.m_verifiedBy);
        EXPECT_EQ(harness.m_job.m_bRunning, 0);
        break;
    case Ending::Unverified:
        EXPECT_EQ(harness.Lines(), expected);
        EXPECT_EQ(harness.Downloaded(), bytes);
        EXPECT_FALSE(harness.m_job.m_verifiedBy);
        EXPECT_EQ(harness.m_job.m_bRunning, 0);
        break;
    case Ending::Mismatch: {
        // Three more lines: the mismatch, the start from zero, the mismatch again. It is an ASSERT
        // because the lines are indexed below, and reading past the end would be undefined.
        ASSERT_EQ(harness.Lines().size(), expected.size() + 3)
            << ::testing::PrintToString(harness.Lines());
        const std::vector<std::string> lines = harness.Lines();
        const std::string mismatch = lines[expected.size()];
        // Only the beginning is compared, as the values after it differ from row to row;
        // TheMismatchLineNamesBothValues checks a whole line.
        EXPECT_TRUE(
            mismatch.starts_with("f.bin from 127.0.0.1: the checksum does not match (expected "))
            << mismatch;
        EXPECT_EQ(
            lines[expected.size() + 1], "Downloading f.bin from 127.0.0.1 again from the start");
        // The second time says the same and ends the job.
        EXPECT_EQ(lines[expected.size() + 2], mismatch);
        EXPECT_FALSE(std::filesystem::exists(harness.DownloadPath()));
        EXPECT_EQ(harness.Partial(), bytes) << "the part file is kept for the user to see";
        // Both flags matter: the attempt failed, and unlike after a broken connection it must not
        // be tried again, as a second download has already given the same digest.
        EXPECT_EQ(harness.m_job.m_bAttemptFailed, 1);
        EXPECT_EQ(harness.m_job.m_bNoRetry, 1);
        EXPECT_EQ(nginx.RequestLines(2).size(), 2U) << "one more request, from zero";
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(ChecksumWorker, ChecksumAgainstNginx, testing::ValuesIn(kCases),
    [](const auto &row) { return CaseName(row.param.name); });

TEST(ChecksumWorker, TheMismatchLineNamesBothValues)
{
    const std::string bytes = TestFileBytes(kSize, 35);
    const Digests digests = DigestsOf(bytes);
    NginxServer nginx;
    WriteTestFile(nginx.RootDir() / "f.bin", kSize, 35);
    EvpDigestEngine engine;
    WorkerHarness harness;
    harness.m_environment.digests = &engine;
    harness.SetAddress("http://127.0.0.1:" + std::to_string(nginx.Port()) + "/f.bin");
    TypeChecksum(harness, "sha256:" + digests.wrong256);
    harness.Run();
    EXPECT_EQ(harness.Lines().back(),
        "f.bin from 127.0.0.1: the checksum does not match (expected sha256:" + digests.wrong256
            + ", got sha256:" + digests.sha256 + ")");
}

TEST(ChecksumWorker, ADigestOnTheRedirectIsIgnored)
{
    const std::string bytes = TestFileBytes(kSize, 36);
    const Digests digests = DigestsOf(bytes);
    NginxServer nginx(
        std::vector<NginxServer::TlsSite> {}, "127.0.0.1", [&](int, const std::vector<int> &) {
            // nginx adds the field to the 302 answer itself. It holds a wrong digest, and /f.bin
            // has none, so if the worker kept it over the redirect, the finished file would be
            // refused.
            return "location = /old { add_header Repr-Digest \"sha-256=:"
                + digests.Base64Of(digests.wrong256) + ":\"; return 302 /f.bin; }";
        });
    WriteTestFile(nginx.RootDir() / "f.bin", kSize, 36);
    EvpDigestEngine engine;
    WorkerHarness harness;
    harness.m_environment.digests = &engine;
    harness.SetAddress("http://127.0.0.1:" + std::to_string(nginx.Port()) + "/old");
    harness.Run();
    ASSERT_EQ(harness.Lines().size(), 2U) << ::testing::PrintToString(harness.Lines());
    EXPECT_TRUE(harness.Lines()[1].starts_with("Redirected to ")) << harness.Lines()[1];
    EXPECT_EQ(harness.Downloaded(), bytes);
    EXPECT_FALSE(harness.m_job.m_verifiedBy);
}

// libcrypto's table without SHA-256.
const EvpFunctions *WithoutSha256()
{
    // A copy, so that clearing sha256 leaves the shared table as it is for other engines. It is
    // static because the caller gets a pointer to it that must stay good after this call.
    static EvpFunctions table = *LoadedEvpFunctions();
    table.sha256 = nullptr;
    return &table;
}

// The two sources of a checksum are treated differently when it cannot be computed. For a typed
// one the file is not taken; for the server's the file is taken and reported as not verified. The
// values themselves are right in both halves, since HexDigest works them out with an engine of its
// own that has SHA-256.
TEST(ChecksumWorker, WithoutDigestsATypedChecksumFailsAndTheServersIsNotHeldAgainstTheFile)
{
    const std::string bytes = TestFileBytes(kSize, 38);
    const Digests digests = DigestsOf(bytes);
    NginxServer nginx(
        std::vector<NginxServer::TlsSite> {}, "127.0.0.1", [&](int, const std::vector<int> &) {
            return "location = /f.bin { add_header Repr-Digest \"sha-256=:"
                + digests.Base64Of(digests.sha256) + ":\"; }";
        });
    WriteTestFile(nginx.RootDir() / "f.bin", kSize, 38);
    EvpDigestEngine engine(WithoutSha256);
    const std::string address = "http://127.0.0.1:" + std::to_string(nginx.Port()) + "/f.bin";
    {
        WorkerHarness harness;
        harness.m_environment.digests = &engine;
        harness.SetAddress(address);
        TypeChecksum(harness, digests.sha256);
        harness.Run();
        EXPECT_EQ(harness.Lines(),
            (std::vector<std::string> {kLocating,
                harness.FailureLine(
                    "the checksum could not be computed, so the file is not taken")}));
        EXPECT_EQ(harness.m_job.m_bNoRetry, 1);
        EXPECT_FALSE(std::filesystem::exists(harness.DownloadPath()));
    }
    WorkerHarness harness;
    harness.m_environment.digests = &engine;
    harness.SetAddress(address);
    harness.Run();
    EXPECT_EQ(harness.Lines(),
        (std::vector<std::string> {kLocating,
            harness.FailureLine("the server's checksum could not be computed; the file is not "
                                "verified")}));
    EXPECT_EQ(harness.Downloaded(), bytes);
    EXPECT_FALSE(harness.m_job.m_verifiedBy);
}

// The retry, as the tick starts it: a new worker that first waits out the delay.
void RunRetry(WorkerHarness &harness)
{
    harness.m_job.m_bAttemptFailed = 0;
    harness.m_param.nDelaySeconds = 1;
    harness.Run();
}

class ChecksumOfResumed : public testing::Test
{
protected:
    static constexpr std::size_t kBigSize = 3 * 1024 * 1024 + 5;

    void SetUp() override
    {
        m_bytes = TestFileBytes(kBigSize, 37);
        m_digests = DigestsOf(m_bytes);
        m_nginx = std::make_unique<NginxServer>(std::vector<NginxServer::TlsSite> {}, "127.0.0.1",
            [this](int, const std::vector<int> &) {
                return "location = /big.bin { add_header Repr-Digest \"sha-256=:"
                    + m_digests.Base64Of(m_digests.sha256) + ":\"; }";
            });
        WriteTestFile(m_nginx->RootDir() / "big.bin", kBigSize, 37);
        // The worker's address is the relay's, not nginx's. The relay is given half of the
        // 3,145,733 bytes, 1,572,866, so that the first download ends early and leaves a part file
        // to resume.
        m_relay = std::make_unique<CuttingRelay>("127.0.0.1", m_nginx->Port(), kBigSize / 2);
        m_harness.m_environment.digests = &m_engine;
        m_harness.SetAddress("http://127.0.0.1:" + std::to_string(m_relay->Port()) + "/big.bin");
        m_harness.Run();
        ASSERT_EQ(m_harness.m_job.m_bAttemptFailed, 1);
        ASSERT_FALSE(std::filesystem::exists(m_harness.DownloadPath()));
    }

    std::string m_bytes;
    Digests m_digests;
    std::unique_ptr<NginxServer> m_nginx;
    std::unique_ptr<CuttingRelay> m_relay;
    // Declared before the harness, which is given a pointer to it, and so destroyed after it.
    EvpDigestEngine m_engine;
    WorkerHarness m_harness;
};

// The second answer brings only the rest, while the server's digest is of the whole file. The
// match shows that the digest also ran over the bytes kept from the first run.
TEST_F(ChecksumOfResumed, TheRestOn206IsCheckedWithTheKeptBytes)
{
    RunRetry(m_harness);
    const std::vector<std::string> lines = m_harness.Lines();
    ASSERT_GE(lines.size(), 2U);
    EXPECT_EQ(lines.back(), "big.bin verified: SHA-256 matches");
    EXPECT_TRUE(lines[lines.size() - 2].starts_with("Resuming big.bin from 127.0.0.1 at "))
        << ::testing::PrintToString(lines);
    EXPECT_EQ(m_harness.Downloaded(), m_bytes);
    EXPECT_NE(m_nginx->RequestLines(2).back().find("GET /big.bin"), std::string::npos);
}

TEST_F(ChecksumOfResumed, KeptBytesChangedOnDiskFailTheCheckAndTheStartFromZeroMendsIt)
{
    // One byte of the part file changed, its size and its time kept, so that the retry goes on
    // from it.
    struct stat before
    {
    };
    ASSERT_EQ(::stat(m_harness.PartPath().c_str(), &before), 0);
    {
        // Opened for reading and writing, because an output stream alone would empty the file.
        std::fstream part(m_harness.PartPath(), std::ios::in | std::ios::out | std::ios::binary);
        // Byte 1000 lies far ahead of the last 64 KiB before the cut, the overlap that a resume
        // asks for again, so the change does not show there and is left for the checksum to find.
        part.seekp(1000);
        // XOR with a value other than 0 changes the byte whatever it held. The copy in changed
        // below gets the same flip, so its digest is the one the worker must report.
        part.put(static_cast<char>(m_bytes[1000] ^ 0x55));
    }
    // utimensat takes the access time first, then the modification time. It is called after the
    // stream's scope has ended, because the write on closing would set a new modification time.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, m_harness.PartPath().c_str(), times, 0), 0);

    std::string changed = m_bytes;
    changed[1000] = static_cast<char>(changed[1000] ^ 0x55);

    RunRetry(m_harness);
    const std::vector<std::string> lines = m_harness.Lines();
    ASSERT_GE(lines.size(), 3U);
    EXPECT_EQ(lines[lines.size() - 3],
        "big.bin from 127.0.0.1: the checksum does not match (expected sha256:" + m_digests.sha256
            + ", got sha256:" + HexDigest(DigestAlgorithm::Sha256, changed) + ")");
    EXPECT_EQ(lines[lines.size() - 2], "Downloading big.bin from 127.0.0.1 again from the start");
    EXPECT_EQ(lines.back(), "big.bin verified: SHA-256 matches");
    EXPECT_EQ(m_harness.Downloaded(), m_bytes);
}

struct SumsCase
{
    const char *name;
    // Files beside f.bin: name and text, given the file's digests.
    std::function<std::vector<std::pair<std::string, std::string>>(const Digests &)> files;
    const char *foundIn; // the sums file that gives the checksum; none: nothing found
    const char *verifiedBy; // none: not verified
};

const SumsCase kSums[] = {
    {"the file beside it in the coreutils form",
        [](const Digests &d) {
            return std::vector<std::pair<std::string, std::string>> {
                {"f.bin.sha256", d.sha256 + "  f.bin\n"}};
        },
        "f.bin.sha256", "SHA-256"},
    {"the folder's list in the BSD form with CRLF lines",
        [](const Digests &d) {
            // g.bin comes first and has a wrong digest, so the line has to be picked by file name.
            // The CR before each newline must not get in the way of reading the line.
            return std::vector<std::pair<std::string, std::string>> {{"SHA256SUMS",
                "SHA256 (g.bin) = " + d.wrong256 + "\r\nSHA256 (f.bin) = " + d.sha256 + "\r\n"}};
        },
        "SHA256SUMS", "SHA-256"},
    {"the folder's sha512 list in the coreutils binary form",
        [](const Digests &d) {
            return std::vector<std::pair<std::string, std::string>> {
                {"SHA512SUMS", d.sha512 + " *f.bin\n"}};
        },
        "SHA512SUMS", "SHA-512"},
    {"a list naming the file twice with two values gives nothing",
        [](const Digests &d) {
            // The first line is right, so taking the first match would verify the file. Two values
            // that contradict each other count as none.
            return std::vector<std::pair<std::string, std::string>> {
                {"SHA256SUMS", d.sha256 + "  f.bin\n" + d.wrong256 + "  f.bin\n"}};
        },
        nullptr, nullptr},
    {"an HTML page in a sums file's place gives nothing",
        [](const Digests &d) {
            // The right digest and name are in the page, so a search for them anywhere in the text
            // would succeed; the line as a whole has to have the form of a sums file.
            return std::vector<std::pair<std::string, std::string>> {
                {"f.bin.sha256", "<html><body>" + d.sha256 + "  f.bin</body></html>\n"}};
        },
        nullptr, nullptr},
    {"no sums file at all",
        [](const Digests &) { return std::vector<std::pair<std::string, std::string>> {}; },
        nullptr, nullptr},
};

class PublishedChecksum : public testing::TestWithParam<SumsCase>
{
};

// A sums file that gives nothing does not fail the download: the search goes on with the next
// name, and in the end the file is taken unverified.
TEST_P(PublishedChecksum, IsLookedForInItsOrderAndChecked)
{
    const SumsCase &row = GetParam();
    const std::string bytes = TestFileBytes(kSize, 39);
    const Digests digests = DigestsOf(bytes);
    NginxServer nginx;
    WriteTestFile(nginx.RootDir() / "f.bin", kSize, 39);
    for (const auto &[name, text] : row.files(digests))
        std::ofstream(nginx.RootDir() / name, std::ios::binary) << text;
    EvpDigestEngine engine;
    WorkerHarness harness;
    harness.m_environment.digests = &engine;
    const std::string base = "http://127.0.0.1:" + std::to_string(nginx.Port()) + "/";
    harness.SetAddress(base + "f.bin");
    harness.m_job.m_bFindChecksum = true;
    harness.Run();

    std::vector<std::string> expected {kLocating};
    if (row.foundIn)
        expected.push_back("Found the checksum of f.bin in " + base + row.foundIn);
    else
        expected.emplace_back("Found no published checksum of f.bin");
    if (row.verifiedBy)
        expected.push_back(std::string("f.bin verified: ") + row.verifiedBy + " matches");
    EXPECT_EQ(harness.Lines(), expected);
    EXPECT_EQ(harness.Downloaded(), bytes);
    // Asked in their order, up to the one that gives it, then the file.
    std::vector<std::string> asked;
    // With SHA256SUMS as the source the requests are f.bin.sha256, f.bin.sha512, SHA256SUMS and
    // then f.bin, four in all; when nothing is found there are five. The download comes last, so
    // the checksum is known before the file is asked for.
    for (const char *name : {"f.bin.sha256", "f.bin.sha512", "SHA256SUMS", "SHA512SUMS"}) {
        asked.push_back(std::string("GET /") + name + " HTTP/1.1");
        if (row.foundIn && std::string(name) == row.foundIn)
            break;
    }
    asked.emplace_back("GET /f.bin HTTP/1.1");
    EXPECT_EQ(nginx.RequestLines(asked.size()), asked);
}

INSTANTIATE_TEST_SUITE_P(ChecksumWorker, PublishedChecksum, testing::ValuesIn(kSums),
    [](const auto &row) { return CaseName(row.param.name); });

TEST(ChecksumWorker, APublishedChecksumThatDoesNotMatchFailsTheDownload)
{
    const std::string bytes = TestFileBytes(kSize, 40);
    const Digests digests = DigestsOf(bytes);
    NginxServer nginx;
    WriteTestFile(nginx.RootDir() / "f.bin", kSize, 40);
    // The value stands alone, without a file name, so the sums file's own name has to tell which
    // file it is for.
    std::ofstream(nginx.RootDir() / "f.bin.sha256") << digests.wrong256 << "\n";
    EvpDigestEngine engine;
    WorkerHarness harness;
    harness.m_environment.digests = &engine;
    harness.SetAddress("http://127.0.0.1:" + std::to_string(nginx.Port()) + "/f.bin");
    harness.m_job.m_bFindChecksum = true;
    harness.Run();
    EXPECT_EQ(harness.Lines().back(),
        "f.bin from 127.0.0.1: the checksum does not match (expected sha256:" + digests.wrong256
            + ", got sha256:" + digests.sha256 + ")");
    // A published checksum has the same weight as a typed one: the job ends for good, and the part
    // file stays while nothing appears under the final name.
    EXPECT_EQ(harness.m_job.m_bNoRetry, 1);
    EXPECT_FALSE(std::filesystem::exists(harness.DownloadPath()));
    EXPECT_EQ(harness.Partial(), bytes);
}

} // namespace
