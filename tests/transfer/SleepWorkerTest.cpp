// The computer's sleep in the middle of a download, as the scheduler passes it on: the part file
// written out before, and a connection that died with the sleep given up soon after waking, the
// next attempt resuming.

#include "job/AttemptSignals.h"
#include "tests/support/Eventually.h"
#include "tests/support/servers/ScriptedServer.h"
#include "tests/transfer/WorkerHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

const ScriptStep kReadRequest = ScriptStep::ReadUntil("\r\n\r\n");

TEST(SleepDuringDownload, ThePartFileIsWrittenOutAndASilenceAfterWakingEndsTheAttempt)
{
    // Five of ten bytes, then nothing: the connection died with the sleep.
    ScriptedServer server(std::vector<ScriptedServer::Script> {
        {kReadRequest,
            ScriptStep::Send("HTTP/1.0 200 OK\r\nETag: \"v1\"\r\nContent-Length: 10\r\n\r\n01234"),
            ScriptStep::StaySilent()},
        {kReadRequest,
            ScriptStep::Send("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 5-9/10\r\n"
                             "Content-Length: 5\r\n\r\n56789")}});
    WorkerHarness harness;
    harness.SetAddress("http://127.0.0.1:" + std::to_string(server.Port()) + "/s.bin");
    WorkerTimings &timings = harness.m_environment.timings;
    timings.inactivityLimit = 60s; // never reached here: only the wake-up ends the wait
    timings.sleptSilence = 300ms;

    std::thread worker = harness.Start();
    ASSERT_TRUE(Eventually([&] { return harness.m_job.m_nBytesReceived == 5; }));
    // Still in the program's buffer, not yet on the disk.
    EXPECT_EQ(std::filesystem::file_size(harness.PartPath()), 0u);
    AttemptSignals &signals = harness.m_signals;
    signals.writeOut = WriteOut::Asked;
    ASSERT_TRUE(Eventually([&] { return signals.writeOut == WriteOut::Done; }));
    EXPECT_EQ(harness.ReadAll(harness.PartPath()), "01234") << "written out before the sleep";
    // With the record of a checkpoint that vouches for them.
    {
        const int fd = ::open(harness.PartPath().c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const auto record = harness.m_checkpoints.Read(fd, harness.PartPath());
        ::close(fd);
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->size, 5u);
        EXPECT_EQ(record->validator, "\"v1\"");
    }
    signals.writeOut = WriteOut::None;

    std::this_thread::sleep_for(500ms); // asleep, for longer than the limit after waking
    EXPECT_EQ(harness.m_job.m_bAttemptFailed, 0) << "no sleep, no end";
    const auto woke = std::chrono::steady_clock::now();
    signals.woke = true;
    worker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - woke, 3s);
    EXPECT_EQ(
        harness.Lines().back(), harness.FailureLine("the computer slept during the download"));
    EXPECT_EQ(harness.m_job.m_bSlept, 1);
    EXPECT_EQ(harness.m_job.m_bAttemptFailed, 1);
    EXPECT_EQ(harness.m_job.m_bNoRetry, 0);

    // The next attempt, at once as the tick starts it, asks for the rest.
    harness.m_job.m_bAttemptFailed = 0;
    harness.m_job.m_bSlept = 0;
    harness.m_param.nDelaySeconds = 0;
    harness.Run();
    EXPECT_EQ(harness.Downloaded(), "0123456789");
    EXPECT_TRUE(server.Received(1).ends_with("Range: bytes=5-\r\nIf-Range: \"v1\"\r\n\r\n"))
        << server.Received(1);
}

TEST(SleepDuringDownload, DataAfterWakingKeepsTheAttemptGoing)
{
    ScriptedServer server(std::vector<ScriptedServer::Script> {
        {kReadRequest, ScriptStep::Send("HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\n01234"),
            ScriptStep::Pause(std::chrono::milliseconds(100)), ScriptStep::Send("56789")}});
    WorkerHarness harness;
    harness.SetAddress("http://127.0.0.1:" + std::to_string(server.Port()) + "/d.bin");
    harness.m_environment.timings.sleptSilence = 1s;
    std::thread worker = harness.Start();
    ASSERT_TRUE(Eventually([&] { return harness.m_job.m_nBytesReceived >= 5; }));
    harness.m_signals.woke = true;
    worker.join();
    EXPECT_EQ(harness.Downloaded(), "0123456789");
    EXPECT_EQ(harness.m_job.m_bSlept, 0);
}

} // namespace
