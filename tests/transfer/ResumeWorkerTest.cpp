#include "tests/support/CaseName.h"
#include "tests/support/Files.h"
#include "tests/support/SchedulerOfJob.h"
#include "tests/support/servers/CuttingRelay.h"
#include "tests/support/servers/FtpResponder.h"
#include "tests/support/servers/LighttpdServer.h"
#include "tests/support/servers/NginxServer.h"
#include "tests/support/servers/PyftpdlibServer.h"
#include "tests/support/servers/ScriptCheckpoint.h"
#include "tests/support/servers/ScriptedServer.h"
#include "tests/support/servers/TestFiles.h"
#include "tests/transfer/WorkerHarness.h"
#include "transfer/ResumeReport.h"
#include "transfer/checkpoint/CheckpointStore.h"
#include "transfer/checkpoint/OverlapCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <thread>

namespace {

using namespace std::chrono_literals;

const ScriptStep kReadRequest = ScriptStep::ReadUntil("\r\n\r\n");

// The retry as the tick starts it once an attempt has failed: a new worker that first waits out
// the retry delay (in the harness's short steps).
void RunRetry(WorkerHarness &harness)
{
    harness.m_job.m_bAttemptFailed = 0;
    harness.m_param.nDelaySeconds = kRetryDelaySeconds;
    harness.Run();
}

std::uint64_t PartSize(const WorkerHarness &harness)
{
    return std::filesystem::file_size(harness.PartPath());
}

TEST(ResumedDownload, HttpFromNginxCutAtNinetyPercentFetchesOnlyTheRest)
{
    constexpr std::size_t kSize = 4 * 1024 * 1024 + 77;
    NginxServer nginx;
    WriteTestFile(nginx.RootDir() / "big.bin", kSize, 41);
    CuttingRelay relay("127.0.0.1", nginx.Port(), kSize / 10 * 9);
    WorkerHarness harness;
    harness.m_environment.timings.resumeOverlap = kOverlapBytes;
    harness.SetAddress("http://127.0.0.1:" + std::to_string(relay.Port()) + "/big.bin");

    harness.Run();
    ASSERT_EQ(harness.Lines(),
        (std::vector<std::string> {
            kLocating, harness.FailureLine("Did not receive data from server")}));
    EXPECT_FALSE(std::filesystem::exists(harness.DownloadPath()));
    const std::uint64_t offset = PartSize(harness);
    EXPECT_GT(offset, kSize / 10 * 8);
    EXPECT_EQ(relay.Received(0).find("Range:"), std::string::npos) << "a first request as ever";

    RunRetry(harness);
    EXPECT_EQ(harness.Lines(),
        (std::vector<std::string> {kLocating,
            harness.FailureLine("Did not receive data from server"), kLocating,
            ResumeReportLine("big.bin", "127.0.0.1", offset)}));
    EXPECT_EQ(harness.m_job.m_bAttemptFailed, 0);
    EXPECT_EQ(harness.m_job.m_bRunning, 0);
    EXPECT_EQ(FileDifference(nginx.RootDir() / "big.bin", harness.DownloadPath()), "");
    EXPECT_FALSE(std::filesystem::exists(harness.PartPath()));
    EXPECT_EQ(harness.m_job.m_nBytesReceived, static_cast<std::int64_t>(kSize));
    EXPECT_EQ(harness.m_job.m_nBytesExpected, static_cast<std::int64_t>(kSize));

    // The last 64 KiB kept are asked for again, and compared.
    const std::string retry = relay.Received(1);
    EXPECT_NE(
        retry.find("\r\nRange: bytes=" + std::to_string(offset - 65'536) + "-\r\nIf-Range: \""),
        std::string::npos)
        << retry;
    EXPECT_EQ(relay.FirstAnswerBytes(1, 12), "HTTP/1.1 206");
    EXPECT_LE(relay.BytesToClient(), kSize + kSize / 10) << "the cut costs at most a tenth more";
}

TEST(ResumedDownload, HttpFromLighttpdCutMidFileFetchesOnlyTheRest)
{
    if (const std::string why = LighttpdServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    // lighttpd sends the whole file again to a Range of an HTTP/1.0 request.
    constexpr std::size_t kSize = 4 * 1024 * 1024 + 31;
    LighttpdServer lighttpd;
    WriteTestFile(lighttpd.RootDir() / "big.bin", kSize, 47);
    CuttingRelay relay("127.0.0.1", lighttpd.Port(), kSize / 10 * 4);
    WorkerHarness harness;
    harness.SetAddress("http://127.0.0.1:" + std::to_string(relay.Port()) + "/big.bin");

    harness.Run();
    ASSERT_EQ(harness.m_job.m_bAttemptFailed, 1);
    const std::uint64_t offset = PartSize(harness);
    EXPECT_GT(offset, kSize / 10 * 3);

    RunRetry(harness);
    EXPECT_EQ(harness.Lines().back(), ResumeReportLine("big.bin", "127.0.0.1", offset));
    EXPECT_EQ(harness.m_job.m_bAttemptFailed, 0);
    EXPECT_EQ(FileDifference(lighttpd.RootDir() / "big.bin", harness.DownloadPath()), "");
    EXPECT_EQ(relay.FirstAnswerBytes(1, 12), "HTTP/1.1 206");
    EXPECT_LE(relay.BytesToClient(), kSize + kSize / 10) << "the cut costs at most a tenth more";
    EXPECT_EQ(lighttpd.RequestLines(2),
        (std::vector<std::string> {"GET /big.bin HTTP/1.1", "GET /big.bin HTTP/1.1"}));
}

TEST(ResumedDownload, HttpRetryAsksForTheRestOnlyOfTheFileItKnows)
{
    const std::string start = "0123456789";
    // Of the first answer's length: the same file, changed.
    const std::string fresh = "the new body, whole, of the same length.";
    ASSERT_EQ(fresh.size(), 40u);
    const struct
    {
        const char *name;
        const char *validatorLine; // in the first response
        const char *ifRange; // what the retry sends back; none: the range alone
    } cases[] = {
        {"strong ETag", "ETag: \"v1\"\r\n", "\"v1\""},
        {"Last-Modified", "Last-Modified: Mon, 01 Jan 2024 00:00:00 GMT\r\n",
            "Mon, 01 Jan 2024 00:00:00 GMT"},
        {"weak ETag only", "ETag: W/\"v1\"\r\n", nullptr},
        {"no validator", "", nullptr},
    };
    for (const auto &[name, validatorLine, ifRange] : cases) {
        SCOPED_TRACE(name);
        // The first answer is cut short of its length; the file has changed by the retry, and
        // the server sends it whole.
        ScriptedServer server(std::vector<ScriptedServer::Script> {
            {kReadRequest,
                ScriptStep::Send(std::string("HTTP/1.0 200 OK\r\n") + validatorLine
                    + "Content-Length: 40\r\n\r\n" + start)},
            {kReadRequest,
                ScriptStep::Send("HTTP/1.0 200 OK\r\nETag: \"v2\"\r\nContent-Length: "
                    + std::to_string(fresh.size()) + "\r\n\r\n" + fresh)}});
        WorkerHarness harness;
        harness.SetAddress("http://127.0.0.1:" + std::to_string(server.Port()) + "/changing.bin");
        harness.Run();
        ASSERT_EQ(harness.Partial(), start);

        RunRetry(harness);
        EXPECT_EQ(harness.Downloaded(), fresh) << "the new file, not a splice";
        EXPECT_EQ(harness.m_job.m_nBytesReceived, static_cast<std::int64_t>(fresh.size()));
        EXPECT_EQ(harness.Lines().size(), 3u) << "no resume line";
        const std::string range = ifRange
            ? "Range: bytes=10-\r\nIf-Range: " + std::string(ifRange) + "\r\n\r\n"
            : "User-Agent: Dawnfetch/2.5\r\nWant-Repr-Digest: sha-512=10, sha-256=9\r\nConnection: "
              "close\r\nRange: bytes=10-\r\n\r\n";
        const std::string retry = server.Received(1);
        EXPECT_TRUE(retry.ends_with(range)) << retry;
    }
}

TEST(ResumedDownload, AWholeFileThatCantBeTheFirstLeavesThePartFileAsItIs)
{
    const std::string start = "0123456789";
    const struct
    {
        const char *name;
        const char *firstType; // the first answer's Content-Type line
        std::string retryAnswer;
    } cases[] = {
        {"another length", "Content-Type: application/zip\r\n",
            "HTTP/1.0 200 OK\r\nContent-Type: application/zip\r\nContent-Length: 12\r\n\r\n"
            "twelve bytes"},
        // An expired link's page, of the same length even.
        {"a web page where the first was none", "Content-Type: application/zip\r\n",
            "HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
            "Content-Length: 40\r\n\r\n<html>Your link has expired.</html>     "},
        {"a web page where the first had no type", "",
            "HTTP/1.0 200 OK\r\nContent-Type: Text/HTML\r\n\r\n<html>Log in</html>"},
    };
    for (const auto &[name, firstType, retryAnswer] : cases) {
        SCOPED_TRACE(name);
        ScriptedServer server(std::vector<ScriptedServer::Script> {
            {kReadRequest,
                ScriptStep::Send(std::string("HTTP/1.0 200 OK\r\nETag: \"v1\"\r\n") + firstType
                    + "Content-Length: 40\r\n\r\n" + start)},
            {kReadRequest, ScriptStep::Send(retryAnswer)}});
        WorkerHarness harness;
        harness.SetAddress("http://127.0.0.1:" + std::to_string(server.Port()) + "/kept.bin");
        harness.Run();
        ASSERT_EQ(harness.Partial(), start);

        RunRetry(harness);
        EXPECT_EQ(harness.Lines().back(),
            harness.FailureLine("The address no longer gives the same file"));
        EXPECT_EQ(harness.m_job.m_bAttemptFailed, 1);
        EXPECT_EQ(harness.m_job.m_bNoRetry, 0);
        EXPECT_FALSE(std::filesystem::exists(harness.DownloadPath()));
        EXPECT_EQ(harness.Partial(), start);
        // The next attempt asks for the rest of the same file again.
        EXPECT_EQ(harness.m_job.m_resume.validator, "\"v1\"");
        EXPECT_EQ(harness.m_job.m_resume.partFile.size, start.size());
    }
}

TEST(ResumedDownload, AResumeComparesTheBytesItAsksForAgainAndNeverSplices)
{
    const std::string whole = "abcdefghijklmnopqrst";
    const std::string changed = "abcdefgHIJKLMNOPQRST";
    const struct
    {
        const char *name;
        const char *validatorLine; // in the first answer
        std::string range; // the answer to the request from byte 6
        bool same; // the overlap matches
    } cases[] = {
        {"the same bytes again", "ETag: \"v1\"\r\n", whole.substr(6), true},
        {"the same bytes again, no validator", "", whole.substr(6), true},
        // A proxy that answers with a correct Content-Range and another offset's bytes.
        {"the bytes of another offset", "ETag: \"v1\"\r\n", whole.substr(2, 14), false},
        {"a file changed that has no validator", "", changed.substr(6), false},
    };
    for (const auto &[name, validatorLine, range, same] : cases) {
        SCOPED_TRACE(name);
        ScriptedServer server(std::vector<ScriptedServer::Script> {
            {kReadRequest,
                ScriptStep::Send(std::string("HTTP/1.0 200 OK\r\n") + validatorLine
                    + "Content-Length: 20\r\n\r\n" + whole.substr(0, 10))},
            {kReadRequest,
                ScriptStep::Send("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 6-19/20\r\n"
                                 "Content-Length: 14\r\n\r\n"
                    + range)},
            {kReadRequest,
                ScriptStep::Send("HTTP/1.0 200 OK\r\nContent-Length: 20\r\n\r\n" + changed)}});
        WorkerHarness harness;
        harness.m_environment.timings.resumeOverlap = 4;
        harness.SetAddress("http://127.0.0.1:" + std::to_string(server.Port()) + "/o.bin");
        harness.Run();
        ASSERT_EQ(harness.Partial(), whole.substr(0, 10));

        RunRetry(harness);
        EXPECT_NE(server.Received(1).find("\r\nRange: bytes=6-\r\n"), std::string::npos)
            << server.Received(1);
        if (same) {
            EXPECT_EQ(harness.m_job.m_bAttemptFailed, 0) << harness.Lines().back();
            EXPECT_EQ(harness.Lines().back(), ResumeReportLine("o.bin", "127.0.0.1", 10));
            EXPECT_EQ(harness.Downloaded(), whole);
            EXPECT_EQ(harness.m_job.m_nBytesReceived, 20);
            continue;
        }
        EXPECT_EQ(harness.Lines().back(), harness.FailureLine("The file changed on the server"));
        EXPECT_EQ(harness.m_job.m_bAttemptFailed, 1);
        EXPECT_EQ(harness.m_job.m_bNoRetry, 0);
        EXPECT_FALSE(std::filesystem::exists(harness.DownloadPath()));
        EXPECT_FALSE(std::filesystem::exists(harness.PartPath())) << "emptied, and so gone";

        // The next attempt asks for the whole file, and takes the new version whole.
        RunRetry(harness);
        EXPECT_EQ(server.Received(2).find("Range:"), std::string::npos) << server.Received(2);
        EXPECT_EQ(harness.Downloaded(), changed);
    }
}

// A file system that takes no extended attributes.
class NoAttributes final : public ExtendedAttributes
{
public:
    Outcome Set(int, const char *, std::string_view) override { return Outcome::Unsupported; }
    std::optional<std::string> Get(int, const char *, std::size_t) const override
    {
        return std::nullopt;
    }
    Outcome Remove(int, const char *) override { return Outcome::Done; }
};

TEST(ResumedDownload, ALaterRunOfTheSameAddressFindsThePartFileByItsRecord)
{
    for (const bool attributes : {true, false}) {
        for (const bool staleMark : {false, true}) {
            SCOPED_TRACE(std::string(attributes ? "attribute" : "record file")
                + (staleMark ? ", a mark from before the last checkpoint" : ", no mark"));
            ScriptedServer server(std::vector<ScriptedServer::Script> {
                {kReadRequest,
                    ScriptStep::Send("HTTP/1.0 200 OK\r\nETag: \"v1\"\r\nContent-Type: "
                                     "application/zip\r\nContent-Length: 20\r\n\r\nabcdefghij")},
                {kReadRequest,
                    ScriptStep::Send("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes "
                                     "10-19/20\r\nContent-Length: 10\r\n\r\nklmnopqrst")}});
            NoAttributes none;
            WorkerHarness harness;
            CheckpointStore recordFiles(harness.m_dir.File("data/Dawnfetch/parts"), none);
            if (!attributes)
                harness.m_environment.checkpoints = &recordFiles;
            const std::string address =
                "http://127.0.0.1:" + std::to_string(server.Port()) + "/again.zip";
            harness.SetAddress(address);
            harness.Run();
            ASSERT_EQ(harness.Partial(), "abcdefghij");
            EXPECT_EQ(
                std::filesystem::exists(harness.m_dir.File("data/Dawnfetch/parts")), !attributes);

            // The program ended, and started again: the job knows only its address, or a mark
            // of its part file that checkpoints have left behind since.
            CNimbDoc &job = harness.m_job;
            job.m_resume.partFile.size = 5;
            if (!staleMark)
                job.m_resume.partFile = {};
            job.m_resume.validator.clear();
            job.m_resume.contentType.clear();
            job.m_resume.wholeFileSize = -1;
            job.m_bAttemptFailed = 0;
            harness.Run();
            EXPECT_EQ(harness.m_job.m_bAttemptFailed, 0) << harness.Lines().back();
            EXPECT_TRUE(
                server.Received(1).ends_with("Range: bytes=10-\r\nIf-Range: \"v1\"\r\n\r\n"))
                << server.Received(1);
            EXPECT_EQ(harness.Lines().back(), ResumeReportLine("again.zip", "127.0.0.1", 10));
            EXPECT_EQ(harness.Downloaded(), "abcdefghijklmnopqrst");
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(harness.m_desktop),
                          std::filesystem::directory_iterator()),
                1);
            // A complete file keeps no record anywhere.
            if (!attributes) {
                EXPECT_EQ(std::distance(std::filesystem::directory_iterator(
                                            harness.m_dir.File("data/Dawnfetch/parts")),
                              std::filesystem::directory_iterator()),
                    0);
            }
        }
    }
}

TEST(ResumedDownload, ARetryThatIsRedirectedAsksForTheRestAtEveryHop)
{
    // Cut at 5 of 10 bytes; the retry is sent on to where the file now lives.
    ScriptedServer server(std::vector<ScriptedServer::Script> {
        {kReadRequest,
            ScriptStep::Send("HTTP/1.0 200 OK\r\nETag: \"v1\"\r\nContent-Length: 10\r\n\r\n01234")},
        {kReadRequest, ScriptStep::Send("HTTP/1.0 302 Found\r\nLocation: /moved/r.bin\r\n\r\n")},
        {kReadRequest,
            ScriptStep::Send("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 5-9/10\r\n"
                             "Content-Length: 5\r\n\r\n56789")}});
    WorkerHarness harness;
    const std::string origin = "http://127.0.0.1:" + std::to_string(server.Port());
    harness.SetAddress(origin + "/r.bin");
    harness.Run();
    ASSERT_EQ(harness.Partial(), "01234");

    RunRetry(harness);
    EXPECT_EQ(harness.Downloaded(), "0123456789");
    EXPECT_EQ(harness.m_job.m_nBytesReceived, 10);
    const std::string asked = "Range: bytes=5-\r\nIf-Range: \"v1\"\r\n\r\n";
    EXPECT_TRUE(server.Received(1).ends_with(asked)) << server.Received(1);
    EXPECT_TRUE(server.Received(2).starts_with("GET /moved/r.bin HTTP/1.1\r\n"))
        << server.Received(2);
    EXPECT_TRUE(server.Received(2).ends_with(asked)) << server.Received(2);
    const std::vector<std::string> lines = harness.Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Redirected to " + origin + "/moved/r.bin");
    EXPECT_EQ(lines.back(), "Resuming r.bin from 127.0.0.1 at 5 bytes");
}

TEST(ResumedDownload, AnotherRangeThanTheOneAskedForIsNeverWritten)
{
    ScriptedServer server(std::vector<ScriptedServer::Script> {
        {kReadRequest,
            ScriptStep::Send("HTTP/1.0 200 OK\r\nETag: \"v1\"\r\nContent-Length: 20\r\n\r\nabcde")},
        {kReadRequest,
            ScriptStep::Send("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 3-19/20\r\n"
                             "Content-Length: 17\r\n\r\ndefghijklmnopqrst")},
        {kReadRequest,
            ScriptStep::Send(
                "HTTP/1.0 200 OK\r\nContent-Length: 20\r\n\r\nabcdefghijklmnopqrst")}});
    WorkerHarness harness;
    harness.SetAddress("http://127.0.0.1:" + std::to_string(server.Port()) + "/r.bin");
    harness.Run();
    RunRetry(harness);
    EXPECT_EQ(harness.Lines().back(), harness.FailureLine("Invalid response from the server"));
    EXPECT_FALSE(std::filesystem::exists(harness.DownloadPath()));

    // The next attempt asks for the whole file.
    RunRetry(harness);
    EXPECT_TRUE(server.Received(2).ends_with("User-Agent: Dawnfetch/2.5\r\nWant-Repr-Digest: "
                                             "sha-512=10, sha-256=9\r\nConnection: close\r\n\r\n"));
    EXPECT_EQ(harness.Downloaded(), "abcdefghijklmnopqrst");
}

// One version of a 100-byte file and another of it.
const std::string kVersion1 = [] {
    std::string bytes;
    for (int i = 0; i < 100; ++i)
        bytes += static_cast<char>('A' + i % 26);
    return bytes;
}();
const std::string kVersion2(100, '2');

struct HttpLie
{
    const char *name;
    const char *validatorLine; // of the first answer, cut at 40 of its 100 bytes
    std::string retryAnswer; // to the request for the rest from byte 40
    const char *failure; // none: the retry completes the download
    std::optional<std::string> part; // what the part file holds after a failure; none: no part
};

const char *const kNoData = "Did not receive data from server";
const char *const kInvalid = "Invalid response from the server";
const std::string kRest = kVersion1.substr(40);

const HttpLie kHttpLies[] = {
    {"the rest, as asked", "ETag: \"v1\"\r\n",
        "HTTP/1.1 206 Partial Content\r\nETag: \"v1\"\r\nContent-Range: bytes 40-99/100\r\n"
        "Content-Length: 60\r\n\r\n"
            + kRest,
        nullptr, std::nullopt},
    {"no validator in the answer: its range alone counts", "ETag: \"v1\"\r\n",
        "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 40-99/100\r\n\r\n" + kRest, nullptr,
        std::nullopt},
    {"a range that ends before the file does", "ETag: \"v1\"\r\n",
        "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 40-49/100\r\nContent-Length: "
        "10\r\n\r\n"
            + kRest.substr(0, 10),
        kNoData, kVersion1.substr(0, 50)},
    {"a range without a length that closes early", "ETag: \"v1\"\r\n",
        "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 40-99/100\r\n\r\n"
            + kRest.substr(0, 10),
        kNoData, kVersion1.substr(0, 50)},
    {"a range of unknown total that closes early", "ETag: \"v1\"\r\n",
        "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 40-99/*\r\n\r\n"
            + kRest.substr(0, 10),
        kNoData, kVersion1.substr(0, 50)},
    {"a length other than the range's", "ETag: \"v1\"\r\n",
        "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 40-99/100\r\nContent-Length: "
        "10\r\n\r\n"
            + kRest.substr(0, 10),
        kInvalid, kVersion1.substr(0, 40)},
    {"another ETag: If-Range ignored", "ETag: \"v1\"\r\n",
        "HTTP/1.1 206 Partial Content\r\nETag: \"v2\"\r\nContent-Range: bytes 40-99/100\r\n\r\n"
            + kVersion2.substr(40),
        kInvalid, std::nullopt},
    {"another Last-Modified", "Last-Modified: Mon, 01 Jan 2024 00:00:00 GMT\r\n",
        "HTTP/1.1 206 Partial Content\r\nLast-Modified: Tue, 02 Jan 2024 00:00:00 GMT\r\n"
        "Content-Range: bytes 40-99/100\r\n\r\n"
            + kVersion2.substr(40),
        kInvalid, std::nullopt},
    {"another total than the first answer's length", "ETag: \"v1\"\r\n",
        "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 40-199/200\r\n\r\n"
            + std::string(160, '2'),
        kInvalid, std::nullopt},
    {"the whole file again in the range's place", "ETag: \"v1\"\r\n",
        "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 40-99/100\r\n\r\n" + kVersion1,
        kInvalid, std::nullopt},
    {"more than its length: only the range is written", "ETag: \"v1\"\r\n",
        "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 40-99/100\r\nContent-Length: "
        "60\r\n\r\n"
            + kRest + "past the end",
        nullptr, std::nullopt},
    {"a chunked range, a Content-Length beside it ignored", "ETag: \"v1\"\r\n",
        "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 40-99/100\r\nContent-Length: 5\r\n"
        "Transfer-Encoding: chunked\r\n\r\n32\r\n"
            + kRest.substr(0, 50) + "\r\nA\r\n" + kRest.substr(50) + "\r\n0\r\n\r\n",
        nullptr, std::nullopt},
    {"a chunked range cut before its last chunk", "ETag: \"v1\"\r\n",
        "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 40-99/100\r\n"
        "Transfer-Encoding: chunked\r\n\r\nA\r\n"
            + kRest.substr(0, 10) + "\r\n",
        kNoData, kVersion1.substr(0, 50)},
    {"a chunked range whose chunks end before it does", "ETag: \"v1\"\r\n",
        "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 40-99/100\r\n"
        "Transfer-Encoding: chunked\r\n\r\nA\r\n"
            + kRest.substr(0, 10) + "\r\n0\r\n\r\n",
        kNoData, kVersion1.substr(0, 50)},
    {"a chunked range longer than the range", "ETag: \"v1\"\r\n",
        "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 40-99/100\r\n"
        "Transfer-Encoding: chunked\r\n\r\n40\r\n"
            + kRest + "abcd\r\n0\r\n\r\n",
        kInvalid, std::nullopt},
    {"a refused range of the part file's size, not the file's", "ETag: \"v1\"\r\n",
        "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */40\r\n\r\n", kInvalid,
        std::nullopt},
};

void PrintTo(const HttpLie &lie, std::ostream *out)
{
    *out << lie.name;
}

class HttpResumeLie : public testing::TestWithParam<HttpLie>
{
};

TEST_P(HttpResumeLie, AResumedDownloadIsWholeOrItFails)
{
    const HttpLie &lie = GetParam();
    ScriptedServer server(std::vector<ScriptedServer::Script> {
        {kReadRequest,
            ScriptStep::Send(std::string("HTTP/1.0 200 OK\r\n") + lie.validatorLine
                + "Content-Length: 100\r\n\r\n" + kVersion1.substr(0, 40))},
        {kReadRequest, ScriptStep::Send(lie.retryAnswer)}});
    WorkerHarness harness;
    harness.SetAddress("http://127.0.0.1:" + std::to_string(server.Port()) + "/f.bin");
    harness.Run();
    ASSERT_EQ(harness.Partial(), kVersion1.substr(0, 40));

    RunRetry(harness);
    EXPECT_NE(server.Received(1).find("\r\nRange: bytes=40-\r\n"), std::string::npos);
    if (!lie.failure) {
        EXPECT_EQ(harness.m_job.m_bAttemptFailed, 0) << harness.Lines().back();
        EXPECT_EQ(harness.Downloaded(), kVersion1);
        EXPECT_FALSE(std::filesystem::exists(harness.PartPath()));
        return;
    }
    EXPECT_EQ(harness.Lines().back(), harness.FailureLine(lie.failure));
    EXPECT_EQ(harness.m_job.m_bAttemptFailed, 1);
    EXPECT_EQ(harness.m_job.m_bNoRetry, 0);
    EXPECT_FALSE(std::filesystem::exists(harness.DownloadPath()));
    EXPECT_EQ(std::filesystem::exists(harness.PartPath()), lie.part.has_value());
    if (lie.part) {
        EXPECT_EQ(harness.Partial(), *lie.part);
        // The next attempt asks for the rest of what is kept.
        EXPECT_EQ(harness.m_job.m_resume.partFile.size, lie.part->size());
        EXPECT_FALSE(harness.m_job.m_resume.validator.empty());
    } else {
        // The next attempt asks for the whole file.
        EXPECT_EQ(harness.m_job.m_resume.validator, "");
        EXPECT_EQ(harness.m_job.m_resume.partFile.partName, "");
    }
}

INSTANTIATE_TEST_SUITE_P(ResumedDownload, HttpResumeLie, testing::ValuesIn(kHttpLies),
    [](const auto &row) { return CaseName(row.param.name); });

TEST(ResumedDownload, ARangeOfUnknownTotalIsFollowedByARequestForTheRest)
{
    const std::string file = TestFileBytes(10'000, 53);
    const auto range = [&](std::size_t first, std::size_t last, const std::string &total) {
        return "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(first) + "-"
            + std::to_string(last) + "/" + total + "\r\n\r\n"
            + file.substr(first, last - first + 1);
    };
    const std::string refusedAt10000 =
        "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */10000\r\n\r\n";
    const struct
    {
        const char *name;
        std::vector<std::string> answers; // to the requests from 4000, 6000 and so on
        const char *failure; // none: the download is whole
        std::size_t kept; // the bytes the download holds in the end
    } cases[] = {
        {"a refused range whose total is the part file's",
            {range(4000, 5999, "*"),
                "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */6000\r\n\r\n"},
            nullptr, 6000},
        {"ranges, then a refused range",
            {range(4000, 5999, "*"), range(6000, 9999, "*"), refusedAt10000}, nullptr, 10'000},
        {"then the empty range",
            {range(4000, 5999, "*"), range(6000, 9999, "*"),
                "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 10000-9999/*\r\n\r\n"},
            nullptr, 10'000},
        {"then a range that names the size", {range(4000, 5999, "*"), range(6000, 9999, "10000")},
            nullptr, 10'000},
        {"then a refused range of another size",
            {range(4000, 5999, "*"),
                "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */10000\r\n\r\n"},
            "Download error: Range Not Satisfiable", 6000},
        {"then a refusal without a size",
            {range(4000, 5999, "*"), "HTTP/1.1 416 Range Not Satisfiable\r\n\r\n"},
            "Download error: Range Not Satisfiable", 6000},
    };
    for (const auto &[name, answers, failure, kept] : cases) {
        SCOPED_TRACE(name);
        std::vector<ScriptedServer::Script> scripts {{kReadRequest,
            ScriptStep::Send("HTTP/1.1 200 OK\r\nETag: \"v1\"\r\n\r\n" + file.substr(0, 4000)),
            ScriptStep::StaySilent()}};
        for (const std::string &answer : answers)
            scripts.push_back({kReadRequest, ScriptStep::Send(answer)});
        ScriptedServer server(scripts);
        WorkerHarness harness;
        harness.m_environment.timings.inactivityLimit = 600ms;
        harness.SetAddress("http://127.0.0.1:" + std::to_string(server.Port()) + "/f.bin");
        harness.Run();
        ASSERT_EQ(harness.Partial(), file.substr(0, 4000));

        RunRetry(harness);
        std::size_t asked = 4000;
        for (std::size_t request = 1; request <= answers.size(); ++request) {
            EXPECT_NE(server.Received(request).find(
                          "\r\nRange: bytes=" + std::to_string(asked) + "-\r\n"),
                std::string::npos)
                << server.Received(request);
            asked = request == 1 ? 6000 : 10'000;
        }
        if (!failure) {
            EXPECT_EQ(harness.m_job.m_bAttemptFailed, 0) << harness.Lines().back();
            EXPECT_EQ(harness.Downloaded(), file.substr(0, kept));
            continue;
        }
        EXPECT_EQ(harness.Lines().back(), harness.FailureLine(failure));
        EXPECT_EQ(harness.Partial(), file.substr(0, kept));
    }
}

// The retrieve's reply with the count a server announces.
std::string Announcing(std::size_t count)
{
    return "150 Opening BINARY mode data connection for f.bin (" + std::to_string(count)
        + " bytes).\r\n";
}

FtpResponder ServingRetrieve(
    std::vector<ScriptStep> answer, std::optional<std::uint64_t> size = std::nullopt)
{
    FtpResponder responder;
    responder.replies = {{"RETR", std::move(answer)}};
    responder.size = size;
    return responder;
}

// The answer, then `after` on the control connection.
std::vector<ScriptStep> Then(std::vector<ScriptStep> answer, std::vector<ScriptStep> after)
{
    answer.insert(answer.end(), after.begin(), after.end());
    return answer;
}

struct FtpLie
{
    const char *name;
    std::vector<ScriptStep> first; // the first session's answer to the retrieve
    std::vector<ScriptStep> retry; // the second's, after a restart at byte 40; none: no retry
    const char *failure; // of the last session; none: the download completes
    // What the Desktop holds in the end: the file after a success, the part file after a
    // failure; none: nothing.
    std::optional<std::string> kept;
    std::optional<std::uint64_t> size = std::nullopt; // what SIZE answers; none: 502
};

void PrintTo(const FtpLie &lie, std::ostream *out)
{
    *out << lie.name;
}

const std::string kFirst40 = kVersion1.substr(0, 40);
const std::string kCut = "426 Connection closed; transfer aborted.\r\n";

const FtpLie kFtpLies[] = {
    {"the count came", FtpResponder::Transfer(Announcing(100), kVersion1, "226 sent\r\n"), {},
        nullptr, kVersion1},
    {"no count: the data connection's end is the end",
        FtpResponder::Transfer("150 sending\r\n", kFirst40, "226 sent\r\n"), {}, nullptr, kFirst40},
    {"fewer bytes than the count, then 226",
        FtpResponder::Transfer(Announcing(100), kFirst40, "226 sent\r\n"), {}, kNoData, kFirst40},
    {"fewer bytes than the count, then silence",
        Then(FtpResponder::Transfer(Announcing(100), kFirst40, ""), {ScriptStep::StaySilent()}), {},
        kNoData, kFirst40},
    {"fewer bytes than the count, then the server's end",
        Then(FtpResponder::Transfer(Announcing(100), kFirst40, ""), {ScriptStep::Close()}), {},
        kNoData, kFirst40},
    {"more bytes than the count", FtpResponder::Transfer(Announcing(60), kVersion1, "226 sent\r\n"),
        {}, kInvalid, std::nullopt},
    {"a restart counted as the whole file's size",
        FtpResponder::Transfer(Announcing(100), kFirst40, kCut),
        FtpResponder::Transfer(Announcing(100), kRest, "226 sent\r\n"), nullptr, kVersion1},
    {"a restart counted as the rest's size",
        FtpResponder::Transfer(Announcing(100), kFirst40, kCut),
        FtpResponder::Transfer(Announcing(60), kRest, "226 sent\r\n"), nullptr, kVersion1},
    {"a restart without a count", FtpResponder::Transfer(Announcing(100), kFirst40, kCut),
        FtpResponder::Transfer("150 sending\r\n", kRest, "226 sent\r\n"), nullptr, kVersion1},
    {"a restart that brings too little", FtpResponder::Transfer(Announcing(100), kFirst40, kCut),
        FtpResponder::Transfer(Announcing(100), kRest.substr(0, 30), "226 sent\r\n"), kNoData,
        kVersion1.substr(0, 70)},
    {"another count: another file", FtpResponder::Transfer(Announcing(100), kFirst40, kCut),
        FtpResponder::Transfer(Announcing(200), std::string(160, '2'), "226 sent\r\n"), kInvalid,
        std::nullopt},
    {"350, then the whole file", FtpResponder::Transfer(Announcing(100), kFirst40, kCut),
        FtpResponder::Transfer(Announcing(100), kVersion1, "226 sent\r\n"), kInvalid, std::nullopt},
    // A server that names no count and dies in the middle of the file.
    {"no count, then the server's end",
        Then(FtpResponder::Transfer("150 sending\r\n", kFirst40, ""), {ScriptStep::Close()}), {},
        kNoData, kFirst40},
    {"no count, fewer bytes than the size, then the server's end",
        Then(FtpResponder::Transfer("150 sending\r\n", kFirst40, ""), {ScriptStep::Close()}), {},
        kNoData, kFirst40, 100},
    {"no count, fewer bytes than the size, then 226",
        FtpResponder::Transfer("150 sending\r\n", kFirst40, "226 sent\r\n"), {}, kNoData, kFirst40,
        100},
    {"no count, the size came, then the server's end",
        Then(FtpResponder::Transfer("150 sending\r\n", kVersion1, ""), {ScriptStep::Close()}), {},
        nullptr, kVersion1, 100},
    {"no count, more bytes than the size",
        FtpResponder::Transfer("150 sending\r\n", kVersion1, "226 sent\r\n"), {}, kInvalid,
        std::nullopt, 60},
    {"a restart without a count, the size came, then the server's end",
        FtpResponder::Transfer("150 sending\r\n", kFirst40, kCut),
        Then(FtpResponder::Transfer("150 sending\r\n", kRest, ""), {ScriptStep::Close()}), nullptr,
        kVersion1, 100},
    {"a restart without a count, too little of the size, then the server's end",
        FtpResponder::Transfer("150 sending\r\n", kFirst40, kCut),
        Then(FtpResponder::Transfer("150 sending\r\n", kRest.substr(0, 30), ""),
            {ScriptStep::Close()}),
        kNoData, kVersion1.substr(0, 70), 100},
};

class FtpResumeLie : public testing::TestWithParam<FtpLie>
{
};

TEST_P(FtpResumeLie, AnFtpDownloadIsWholeOrItFails)
{
    const FtpLie &lie = GetParam();
    std::vector<ScriptedServer::Script> sessions {
        {ScriptStep::AnswerFtp(ServingRetrieve(lie.first, lie.size))}};
    if (!lie.retry.empty())
        sessions.push_back({ScriptStep::AnswerFtp(ServingRetrieve(lie.retry, lie.size))});
    ScriptedServer server(sessions);
    WorkerHarness harness;
    harness.m_environment.timings.inactivityLimit = 600ms;
    harness.SetAddress("ftp://127.0.0.1/f.bin");
    harness.m_job.m_nPort = server.Port();
    harness.Run();
    if (!lie.retry.empty()) {
        ASSERT_EQ(harness.Partial(), kFirst40);
        RunRetry(harness);
        EXPECT_NE(server.Received(1).find("\r\nrest 40\r\nretr /f.bin\r\n"), std::string::npos)
            << server.Received(1);
    }
    if (!lie.failure) {
        EXPECT_EQ(harness.m_job.m_bAttemptFailed, 0) << harness.Lines().back();
        EXPECT_EQ(harness.Downloaded(), lie.kept);
        EXPECT_FALSE(std::filesystem::exists(harness.PartPath()));
        return;
    }
    EXPECT_EQ(harness.Lines().back(), harness.FailureLine(lie.failure));
    EXPECT_EQ(harness.m_job.m_bAttemptFailed, 1);
    EXPECT_EQ(harness.m_job.m_bNoRetry, 0);
    EXPECT_FALSE(std::filesystem::exists(harness.DownloadPath()));
    EXPECT_EQ(std::filesystem::exists(harness.PartPath()), lie.kept.has_value());
    if (lie.kept) {
        EXPECT_EQ(harness.Partial(), *lie.kept);
        EXPECT_EQ(harness.m_job.m_resume.partFile.size, lie.kept->size());
    } else {
        EXPECT_EQ(harness.m_job.m_resume.partFile.partName, "");
    }
}

INSTANTIATE_TEST_SUITE_P(ResumedDownload, FtpResumeLie, testing::ValuesIn(kFtpLies),
    [](const auto &row) { return CaseName(row.param.name); });

TEST(ResumedDownload, AnFtpServerThatIgnoredARestartIsAskedForTheWholeFileNextTime)
{
    FtpResponder whole =
        ServingRetrieve(FtpResponder::Transfer(Announcing(100), kVersion1, "226 sent\r\n"));
    ScriptedServer server(std::vector<ScriptedServer::Script> {
        {ScriptStep::AnswerFtp(
            ServingRetrieve(FtpResponder::Transfer(Announcing(100), kFirst40, kCut)))},
        {ScriptStep::AnswerFtp(whole)}, {ScriptStep::AnswerFtp(whole)}});
    WorkerHarness harness;
    harness.m_environment.timings.inactivityLimit = 600ms;
    harness.SetAddress("ftp://127.0.0.1/f.bin");
    harness.m_job.m_nPort = server.Port();
    harness.Run();
    RunRetry(harness);
    ASSERT_EQ(harness.Lines().back(), harness.FailureLine(kInvalid));
    EXPECT_TRUE(harness.m_job.m_resume.restIgnored);

    RunRetry(harness);
    EXPECT_EQ(harness.m_job.m_bAttemptFailed, 0) << harness.Lines().back();
    EXPECT_EQ(harness.Downloaded(), kVersion1);
    EXPECT_EQ(server.Received(2).find("rest"), std::string::npos) << server.Received(2);
}

TEST(ResumedDownload, TheSameAddressPlannedAgainAfterACancelGoesOnFromItsPartFile)
{
    ScriptCheckpoint answered;
    ScriptedServer server(std::vector<ScriptedServer::Script> {
        {kReadRequest,
            ScriptStep::Send("HTTP/1.0 200 OK\r\nETag: \"v1\"\r\nContent-Length: 100\r\n\r\n"
                + kVersion1.substr(0, 40)),
            answered.Step(), ScriptStep::StaySilent()},
        {kReadRequest,
            ScriptStep::Send(
                "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 40-99/100\r\n\r\n"
                + kRest)}});
    WorkerHarness harness;
    harness.m_environment.timings.inactivityLimit = 60s; // only the cancel ends the first
    const std::string address = "http://127.0.0.1:" + std::to_string(server.Port()) + "/f.bin";
    harness.SetAddress(address);
    SchedulerOfJob scheduler(harness.m_job, harness.m_report, harness.m_dialUp);
    std::thread worker = harness.Start();
    const bool reached = answered.AwaitPassed();
    for (int i = 0; reached && i < 1000 && harness.m_job.m_nBytesReceived < 40; ++i)
        std::this_thread::sleep_for(10ms);
    scheduler.Cancel();
    worker.join();
    scheduler.Tick();
    ASSERT_EQ(harness.Partial(), kVersion1.substr(0, 40));

    // "Reschedule / Cancel", then OK for the same address.
    scheduler.AcceptNow(address);
    ASSERT_EQ(harness.m_job.m_bRunning, 1);
    harness.Run();
    EXPECT_EQ(harness.m_job.m_bAttemptFailed, 0) << harness.Lines().back();
    EXPECT_TRUE(server.Received(1).ends_with("Range: bytes=40-\r\nIf-Range: \"v1\"\r\n\r\n"))
        << server.Received(1);
    EXPECT_EQ(harness.Downloaded(), kVersion1);
    EXPECT_EQ(harness.Lines().back(), ResumeReportLine("f.bin", "127.0.0.1", 40));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(harness.m_desktop),
                  std::filesystem::directory_iterator()),
        1)
        << "no second part file beside the first";
}

TEST(ResumedDownload, FtpFromPyftpdlibCutInTheDataPhaseRestartsWhereItStopped)
{
    if (const std::string why = PyftpdlibServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    constexpr std::size_t kSize = 3 * 1024 * 1024 + 5;
    PyftpdlibServer pyftpdlib("127.0.0.1", 0, kSize / 10 * 9);
    WriteTestFile(pyftpdlib.RootDir() / "f.bin", kSize, 43);
    WorkerHarness harness;
    harness.m_environment.timings.resumeOverlap = kOverlapBytes;
    harness.SetAddress("ftp://127.0.0.1/f.bin");
    harness.m_job.m_nPort = pyftpdlib.Port();

    harness.Run();
    ASSERT_EQ(harness.m_job.m_bAttemptFailed, 1) << harness.Lines().back();
    EXPECT_EQ(harness.m_job.m_bNoRetry, 0);
    EXPECT_FALSE(std::filesystem::exists(harness.DownloadPath()));
    const std::uint64_t offset = PartSize(harness);
    EXPECT_EQ(offset, kSize / 10 * 9);

    RunRetry(harness);
    const std::vector<std::string> lines = harness.Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], ResumeReportLine("f.bin", "127.0.0.1", offset));
    EXPECT_EQ(harness.m_job.m_bAttemptFailed, 0);
    EXPECT_EQ(FileDifference(pyftpdlib.RootDir() / "f.bin", harness.DownloadPath()), "");
    EXPECT_EQ(harness.m_job.m_nBytesReceived, static_cast<std::int64_t>(kSize));
    const std::string log = ReadFileText(pyftpdlib.Log());
    // From 64 KiB before the kept bytes, which come again and are compared.
    EXPECT_NE(log.find("<- rest " + std::to_string(offset - 65'536) + "\n"), std::string::npos)
        << log;
}

} // namespace
