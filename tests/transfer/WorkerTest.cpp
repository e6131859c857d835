#include "tests/support/servers/ScriptedServer.h"
#include "tests/transfer/WorkerHarness.h"
#include "transfer/net/AttemptState.h"

#include <gtest/gtest.h>

#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

TEST(DownloadWorker, CancelDuringTheRetryWaitEndsWithinAStepWithNoLine)
{
    WorkerHarness harness;
    harness.SetAddress("http://127.0.0.1/file.zip");
    harness.m_param.nDelaySeconds = kRetryDelaySeconds;
    harness.m_environment.timings.delayStep = 100ms; // the whole wait would take six seconds
    harness.m_job.m_nBytesReceived = 77;

    const auto started = std::chrono::steady_clock::now();
    std::thread worker = harness.Start();
    std::this_thread::sleep_for(150ms);
    harness.m_job.m_bCancelled = 1;
    worker.join();

    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    EXPECT_TRUE(harness.Lines().empty());
    EXPECT_EQ(harness.m_job.m_bAttemptFailed, 0);
    EXPECT_EQ(harness.m_job.m_bRunning, 1) << "no flag is written";
    EXPECT_EQ(harness.m_job.m_nBytesReceived, 0) << "zeroed before the wait";
    EXPECT_FALSE(std::filesystem::exists(harness.DownloadPath()));
}

TEST(DownloadWorker, PendingCancelRequestAtTheStartIsLeftForTheAttemptItWasMeantFor)
{
    WorkerHarness harness;
    harness.SetAddress("http://127.0.0.1/file.zip");
    g_bCancelRequest = 1;
    harness.Run();
    EXPECT_EQ(harness.Lines(),
        std::vector<std::string> {"It will take a moment to process your request"});
    EXPECT_EQ(harness.m_job.m_bAttemptFailed, 1);
    EXPECT_EQ(g_bCancelRequest, 1);
}

TEST(DownloadWorker, FileThatCannotBeCreatedFailsBeforeAnyConnection)
{
    WorkerHarness harness;
    std::filesystem::remove_all(harness.m_desktop);
    harness.SetAddress("http://127.0.0.1/file.zip");
    harness.m_job.m_nPort = ClosedPort(); // a connection would fail with another line
    harness.Run();
    EXPECT_EQ(harness.Lines(),
        (std::vector<std::string> {kLocating, harness.FailureLine("Could not create file")}));
    EXPECT_EQ(harness.m_job.m_bAttemptFailed, 1);
    EXPECT_EQ(harness.m_job.m_bNoRetry, 0);
    EXPECT_EQ(g_pDownloadFile.load(), nullptr);
}

TEST(DownloadWorker, WhateverStandsAtThePartNameStaysAndTheDownloadTakesTheNextFreeName)
{
    enum class Desktop { AsIs, FolderAtPart, LinkAtPart, FifoAtPart, FileAtPart };
    const struct
    {
        const char *name;
        const char *path;
        Desktop desktop;
        const char *saved; // the name the download lands under
    } cases[] = {
        {"a folder of the part file's name", "/sub", Desktop::FolderAtPart, "sub (2)"},
        // Written through, the link would fill the user's file outside the Desktop.
        {"a link of the part file's name", "/sub", Desktop::LinkAtPart, "sub (2)"},
        // Opened for writing as it is, a FIFO nobody reads would hold the attempt for good.
        {"a FIFO of the part file's name", "/sub", Desktop::FifoAtPart, "sub (2)"},
        {"another program's part file", "/sub", Desktop::FileAtPart, "sub (2)"},
        // Names no file system can hold.
        {"dot", "/pub/.", Desktop::AsIs, "directory"},
        {"dot dot", "/pub/..", Desktop::AsIs, "directory"},
    };
    for (const auto &[name, path, desktop, saved] : cases) {
        SCOPED_TRACE(name);
        ScriptedServer server({ScriptStep::ReadUntil("\r\n\r\n"),
            ScriptStep::Send("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nbytes")});
        WorkerHarness harness;
        const std::string part = harness.m_desktop + "/sub.part";
        const std::string precious = harness.m_dir.File("precious.conf");
        std::ofstream(precious) << "keep me";
        switch (desktop) {
        case Desktop::AsIs:
            break;
        case Desktop::FolderAtPart:
            std::filesystem::create_directory(part);
            break;
        case Desktop::LinkAtPart:
            std::filesystem::create_symlink(precious, part);
            break;
        case Desktop::FifoAtPart:
            ASSERT_EQ(::mkfifo(part.c_str(), 0600), 0);
            break;
        case Desktop::FileAtPart:
            std::ofstream(part) << "somebody's";
            break;
        }
        harness.SetAddress("http://127.0.0.1:" + std::to_string(server.Port()) + path);
        harness.Run();
        EXPECT_EQ(harness.Lines(), std::vector<std::string> {kLocating});
        EXPECT_EQ(harness.m_job.m_bAttemptFailed, 0);
        EXPECT_EQ(harness.m_job.m_strSavedName, saved);
        EXPECT_EQ(WorkerHarness::ReadAll(harness.m_desktop + "/" + saved), "bytes");
        EXPECT_EQ(WorkerHarness::ReadAll(precious), "keep me");
        EXPECT_FALSE(std::filesystem::exists(harness.m_desktop + "/sub"));
        if (desktop == Desktop::FileAtPart) {
            EXPECT_EQ(WorkerHarness::ReadAll(part), "somebody's");
        }
    }
}

TEST(DownloadWorker, ResolutionAndConnectFailuresAreRetryable)
{
    const struct
    {
        const char *name;
        std::string address;
        const char *message;
    } cases[] = {
        {"name that does not resolve", "http://nowhere.invalid/f.zip", "Website does not exist"},
        {"last label begins with a digit: never looked up", "http://files.4example/f.zip",
            "Website does not exist"},
        {"nothing listens", "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/f.zip",
            "Website is not responding"},
        {"ftp server where nothing listens", "ftp://127.0.0.1/pub/f.zip",
            "Website is not responding"},
    };
    for (const auto &[name, address, message] : cases) {
        WorkerHarness harness;
        harness.SetAddress(address);
        if (harness.m_job.m_strProtocol == "ftp")
            harness.m_job.m_nPort = ClosedPort();
        harness.Run();
        EXPECT_EQ(
            harness.Lines(), (std::vector<std::string> {kLocating, harness.FailureLine(message)}))
            << name;
        EXPECT_EQ(harness.m_job.m_bAttemptFailed, 1) << name;
        EXPECT_EQ(harness.m_job.m_bNoRetry, 0) << name;
        EXPECT_EQ(harness.m_job.m_bRunning, 1) << name;
        EXPECT_EQ(g_bCancelRequest, 0) << name;
    }
}

TEST(DownloadWorker, JobOfNeitherProtocolRunsNoBranchAndEndsNormally)
{
    WorkerHarness harness;
    harness.SetAddress("http://127.0.0.1/file.zip");
    harness.m_job.m_strProtocol = "gopher";
    harness.Run();
    EXPECT_EQ(harness.Lines(), std::vector<std::string> {kLocating});
    EXPECT_EQ(harness.m_job.m_bRunning, 0);
    EXPECT_EQ(harness.m_job.m_bAttemptFailed, 0);
    EXPECT_FALSE(std::filesystem::exists(harness.DownloadPath()));
}

TEST(DownloadWorker, SecureJobIsNeverFetchedInTheClear)
{
    // A server that would hand out the file to a plain request, directly or as a proxy.
    for (const bool throughProxy : {false, true}) {
        SCOPED_TRACE(throughProxy ? "through the proxy" : "directly");
        ScriptedServer server(
            {ScriptStep::ReadUntil("\r\n\r\n"), ScriptStep::Send("HTTP/1.0 200 OK\r\n\r\nx")});
        WorkerHarness harness;
        harness.SetAddress("https://127.0.0.1:" + std::to_string(server.Port()) + "/file.zip");
        if (throughProxy)
            harness.UseProxy("127.0.0.1", server.Port(), "127.0.0.1", server.Port());
        harness.Run();
        // Straight, the server gets a TLS hello it can't read; as a proxy, it answers the
        // tunnel's CONNECT with bytes of its own where the server's TLS should begin.
        const char *failure = throughProxy ? "Invalid response from the server"
                                           : "Could not make a secure connection with the server";
        EXPECT_EQ(
            harness.Lines(), (std::vector<std::string> {kLocating, harness.FailureLine(failure)}));
        EXPECT_EQ(harness.m_job.m_bNoRetry, 0) << "retryable";
        EXPECT_EQ(harness.m_job.m_bAttemptFailed, 1);
        EXPECT_EQ(server.Received().find("GET"), std::string::npos) << server.Received();
        EXPECT_EQ(harness.Downloaded(), "");
    }
}

} // namespace
