// A rate limit in a real attempt: its pauses between the receives hold the download to the rate
// and never count as a server gone quiet, whatever the body's framing, and a cancel ends one.

#include "tests/support/CaseName.h"
#include "tests/support/SchedulerOfJob.h"
#include "tests/support/servers/NginxServer.h"
#include "tests/support/servers/ScriptCheckpoint.h"
#include "tests/support/servers/ScriptedServer.h"
#include "tests/support/servers/TestFiles.h"
#include "tests/transfer/WorkerHarness.h"
#include "transfer/net/AttemptState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr std::size_t kBodySize = std::size_t {5} * 1024;
constexpr const char *kLocating = "Locating specified file on the Web. Please wait.";

std::string Address(const ScriptedServer &server)
{
    return "http://127.0.0.1:" + std::to_string(server.Port()) + "/f.bin";
}

struct LimitedCase
{
    const char *name;
    // A body of 5 KiB, as the server frames it.
    std::string answer;
};

class RateLimitedDownload : public testing::TestWithParam<LimitedCase>
{
};

TEST_P(RateLimitedDownload, PausesLongerThanTheInactivityLimitNeverTripIt)
{
    const std::string body(kBodySize, 'r');
    ScriptedServer server({ScriptStep::ReadUntil("\r\n\r\n"), ScriptStep::Send(GetParam().answer),
        ScriptStep::Close()});
    WorkerHarness harness;
    // 2 KiB a second: every chunk waits half a second, more than the limit.
    harness.m_environment.timings.inactivityLimit = 300ms;
    const std::atomic<std::uint64_t> rate {2048};
    harness.m_environment.rateLimit = &rate;
    harness.SetAddress(Address(server));
    const auto started = std::chrono::steady_clock::now();
    harness.Run();
    const auto took = std::chrono::steady_clock::now() - started;

    EXPECT_EQ(harness.Lines(), std::vector<std::string> {kLocating});
    EXPECT_EQ(harness.m_job.m_bAttemptFailed, 0);
    EXPECT_EQ(harness.Downloaded(), body);
    // The bucket starts empty: the five chunks cost their half second each.
    EXPECT_GE(took, 2000ms);
    EXPECT_LT(took, 4000ms);
}

const LimitedCase kLimitedCases[] = {
    {"a body of a known length",
        "HTTP/1.0 200 OK\r\nContent-Length: 5120\r\n\r\n" + std::string(kBodySize, 'r')},
    {"a body read until the close", "HTTP/1.0 200 OK\r\n\r\n" + std::string(kBodySize, 'r')},
    {"a chunked body",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1400\r\n"
            + std::string(kBodySize, 'r') + "\r\n0\r\n\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Framings, RateLimitedDownload, testing::ValuesIn(kLimitedCases),
    [](const auto &row) { return CaseName(row.param.name); });

TEST(RateLimit, ACancelEndsAPauseWithinASlice)
{
    ScriptCheckpoint bodySent;
    ScriptedServer server({ScriptStep::ReadUntil("\r\n\r\n"),
        ScriptStep::Send("HTTP/1.0 200 OK\r\n\r\n" + std::string(4096, 'c')), bodySent.Step(),
        ScriptStep::StaySilent()});
    WorkerHarness harness;
    harness.m_environment.timings.inactivityLimit = 60s;
    // A byte a second: the first chunk asks for a pause of 17 minutes.
    const std::atomic<std::uint64_t> rate {1};
    harness.m_environment.rateLimit = &rate;
    harness.SetAddress(Address(server));
    SchedulerOfJob scheduler(harness.m_job, harness.m_report, harness.m_dialUp);
    std::thread worker = harness.Start();
    ASSERT_TRUE(bodySent.AwaitPassed());
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (harness.m_job.m_nBytesReceived == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(100ms);
    const auto cancelled = std::chrono::steady_clock::now();
    scheduler.Cancel();
    worker.join();

    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, 1s);
    EXPECT_EQ(harness.m_job.m_bAttemptFailed, 0);
    // What came before the pause is kept; the rest never came in.
    EXPECT_GT(harness.Partial().size(), 0U);
    EXPECT_LT(harness.Partial().size(), 4096U);
    EXPECT_EQ(g_pDownloadFile.load(), nullptr);
}

TEST(RateLimit, NoLimitGivesTheWholeFileAtOnce)
{
    NginxServer nginx;
    WriteTestFile(nginx.RootDir() / "large.bin", std::size_t {8} << 20, 3);
    WorkerHarness harness;
    const std::atomic<std::uint64_t> rate {0};
    harness.m_environment.rateLimit = &rate;
    harness.SetAddress("http://127.0.0.1:" + std::to_string(nginx.Port()) + "/large.bin");
    harness.Run();
    EXPECT_EQ(FileDifference(nginx.RootDir() / "large.bin", harness.DownloadPath()), "");
}

} // namespace
