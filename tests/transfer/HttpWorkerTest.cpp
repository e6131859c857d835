#include "AttemptState.h"
#include "NginxServer.h"
#include "ScriptedServer.h"
#include "SquidProxy.h"
#include "TestFiles.h"
#include "VsftpdServer.h"
#include "WorkerHarness.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace std::chrono_literals;

std::string Address(const ScriptedServer &server, const std::string &path = "/f.bin")
{
    return "http://" + server.Address() + ":" + std::to_string(server.Port()) + path;
}

std::string RequestFor(const std::string &target, const std::string &host)
{
    return "GET " + target + " HTTP/1.0\r\nHost: " + host
        + "\r\nAccept: */*\r\nUser-Agent: Dawnfetch/2.5\r\n\r\n";
}

const ScriptStep kReadRequest = ScriptStep::ReadUntil("\r\n\r\n");

TEST(HttpRetrieval, DownloadsALargeFileFromNginxByteForByte)
{
    NginxServer nginx;
    WriteTestFile(nginx.RootDir() / "large.bin", kLargeTestFileSize, 7);
    WorkerHarness harness;
    harness.SetAddress("http://127.0.0.1:" + std::to_string(nginx.Port()) + "/large.bin");
    harness.Run();

    EXPECT_EQ(FileDifference(nginx.RootDir() / "large.bin", harness.DownloadPath()), "");
    EXPECT_EQ(harness.m_job.m_nBytesReceived, static_cast<std::int32_t>(kLargeTestFileSize));
    EXPECT_EQ(harness.Lines(), std::vector<std::string> {kLocating});
    EXPECT_EQ(harness.m_job.m_bRunning, 0);
    EXPECT_EQ(harness.m_job.m_bAttemptFailed, 0);
    EXPECT_EQ(g_pDownloadFile.load(), nullptr);
}

TEST(HttpRetrieval, NameBasedSiteIsFoundThroughTheHostLine)
{
    // The default server answers 404: only a request naming "localhost" reaches the file.
    NginxServer nginx("localhost");
    WriteTestFile(nginx.RootDir() / "site.bin", 100'000, 3);
    WorkerHarness harness;
    harness.SetAddress("http://localhost:" + std::to_string(nginx.Port()) + "/site.bin");
    harness.Run();

    EXPECT_EQ(harness.Lines(), std::vector<std::string> {kLocating});
    EXPECT_EQ(FileDifference(nginx.RootDir() / "site.bin", harness.DownloadPath()), "");
}

TEST(HttpRetrieval, ThroughTheHttpProxyTheJobsOwnHostIsNeverLookedUp)
{
    NginxServer nginx;
    WriteTestFile(nginx.RootDir() / "proxied.bin", 300'000, 5);
    SquidProxy squid({{"files.invalid", "127.0.0.1"}});
    const std::string address =
        "http://files.invalid:" + std::to_string(nginx.Port()) + "/proxied.bin";
    WorkerHarness harness;
    harness.SetAddress(address);
    harness.UseProxy("127.0.0.1", squid.Port(), "unused.invalid", 1);
    harness.Run();

    EXPECT_EQ(harness.Lines(), std::vector<std::string> {kLocating});
    EXPECT_EQ(FileDifference(nginx.RootDir() / "proxied.bin", harness.DownloadPath()), "");
    EXPECT_EQ(squid.RequestLines(1), std::vector<std::string> {"GET " + address + " HTTP/1.0"});
}

TEST(HttpRetrieval, FtpJobGoesThroughTheFtpProxy)
{
    if (const std::string why = VsftpdServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    VsftpdServer vsftpd;
    WriteTestFile(vsftpd.RootDir() / "viaproxy.bin", 400'000, 11);
    SquidProxy squid({{"ftp.invalid", "127.0.0.1"}});
    const std::string address =
        "ftp://ftp.invalid:" + std::to_string(vsftpd.Port()) + "/viaproxy.bin";
    WorkerHarness harness;
    harness.SetAddress(address);
    harness.UseProxy("unused.invalid", 1, "127.0.0.1", squid.Port());
    harness.Run();

    EXPECT_EQ(harness.Lines(), std::vector<std::string> {kLocating});
    EXPECT_EQ(FileDifference(vsftpd.RootDir() / "viaproxy.bin", harness.DownloadPath()), "");
    EXPECT_EQ(squid.RequestLines(1), std::vector<std::string> {"GET " + address + " HTTP/1.0"});
}

TEST(HttpRetrieval, SendsExactlyTheRequestWithItsHostLine)
{
    ScriptedServer server({kReadRequest, ScriptStep::Send("HTTP/1.0 200 OK\r\n\r\nx")});
    WorkerHarness harness;
    harness.SetAddress(Address(server, "/dir/f.bin?x=1"));
    harness.Run();
    EXPECT_EQ(server.Received(),
        RequestFor("/dir/f.bin?x=1", "127.0.0.1:" + std::to_string(server.Port())));
    EXPECT_EQ(harness.Downloaded(), "x");
}

struct ScriptedCase
{
    const char *name;
    ScriptedServer::Script script;
    // The worker's line after "Locating…", or none for a download that ends normally.
    const char *failure;
    std::string file; // what the download file holds afterwards
};

const std::string kBody = std::string("body\0bytes\r\n\r\nmore", 18);
const std::string kLongHeader =
    "HTTP/1.0 200 OK\r\nX-Filler: " + std::string(10300, 'f') + "\r\n\r\nbody";

const ScriptedCase kScriptedCases[] = {
    {"response without a status line is stored whole",
        {kReadRequest, ScriptStep::Send("<html>" + kBody)}, nullptr, "<html>" + kBody},
    {"404", {kReadRequest, ScriptStep::Send("HTTP/1.0 404 Not Found\r\n\r\nmissing")},
        "Download error: Not Found", ""},
    {"302", {kReadRequest, ScriptStep::Send("HTTP/1.1 302 Found\r\nLocation: /x\r\n\r\n")},
        "Download error: Found", ""},
    {"header and first body bytes in one chunk",
        {kReadRequest, ScriptStep::Send("HTTP/1.0 200 OK\r\n\r\n" + kBody.substr(0, 5)),
            ScriptStep::Pause(50ms), ScriptStep::Send(kBody.substr(5))},
        nullptr, kBody},
    {"short chunks are topped up before they are looked at",
        {kReadRequest, ScriptStep::SendApart({"HT", "TP/1.0 2", "00 OK\r\n\r\n", kBody})}, nullptr,
        kBody},
    {"fewer than seven bytes, then close", {kReadRequest, ScriptStep::Send("HTTP/")},
        "Invalid response from the server", ""},
    {"header block longer than the buffer", {kReadRequest, ScriptStep::Send(kLongHeader)},
        "Invalid response from the server", ""},
    {"2xx response cut inside its header block",
        {kReadRequest, ScriptStep::Send("HTTP/1.0 200 OK\r\nContent-Type: app")},
        "Invalid response from the server", ""},
    {"error response cut inside its header block",
        {kReadRequest, ScriptStep::Send("HTTP/1.0 404 Not Found\r\nServer: x")},
        "Download error: Not Found", ""},
    {"status line without a space", {kReadRequest, ScriptStep::Send("HTTP/1.0\r\n\r\nbody")},
        "Invalid response from the server", ""},
    {"close in the middle of a body without a length ends normally",
        {kReadRequest, ScriptStep::Send("HTTP/1.0 200 OK\r\n\r\nhalf a fi")}, nullptr, "half a fi"},
    {"close before the announced length is reached",
        {kReadRequest, ScriptStep::Send("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nhalf a fi")},
        "Did not receive data from server", "half a fi"},
    {"exactly the announced length",
        {kReadRequest, ScriptStep::Send("HTTP/1.0 200 OK\r\nContent-Length: 9\r\n\r\nwhole one")},
        nullptr, "whole one"},
    {"close right after the header leaves an empty file",
        {kReadRequest, ScriptStep::Send("HTTP/1.0 200 OK\r\n\r\n")}, nullptr, ""},
    {"silence past the inactivity limit in the body",
        {kReadRequest, ScriptStep::Send("HTTP/1.0 200 OK\r\n\r\nsome"), ScriptStep::StaySilent()},
        "Did not receive data from server", "some"},
    {"silence past the inactivity limit before any answer",
        {kReadRequest, ScriptStep::StaySilent()}, "Did not receive data from server", ""},
    {"a connect that stalls", {ScriptStep::NeverAccept()}, "Website is not responding", ""},
};

TEST(HttpRetrieval, ScriptedServerCases)
{
    for (const ScriptedCase &testCase : kScriptedCases) {
        SCOPED_TRACE(testCase.name);
        ScriptedServer server(testCase.script);
        WorkerHarness harness;
        harness.m_environment.timings.inactivityLimit = 600ms;
        harness.SetAddress(Address(server));
        harness.Run();

        std::vector<std::string> expected {kLocating};
        if (testCase.failure)
            expected.push_back(harness.FailureLine(testCase.failure));
        EXPECT_EQ(harness.Lines(), expected);
        EXPECT_EQ(harness.m_job.m_bAttemptFailed, testCase.failure ? 1 : 0);
        EXPECT_EQ(harness.m_job.m_bNoRetry, 0);
        EXPECT_EQ(harness.m_job.m_bRunning, testCase.failure ? 1 : 0);
        EXPECT_EQ(harness.Downloaded(), testCase.file);
        if (!testCase.failure) {
            EXPECT_EQ(
                harness.m_job.m_nBytesReceived, static_cast<std::int32_t>(testCase.file.size()));
        }
        EXPECT_EQ(g_pDownloadFile.load(), nullptr);
        EXPECT_EQ(g_bCancelRequest, 0);
    }
}

TEST(HttpRetrieval, FullDiskIsAWriteFailureNotASuccess)
{
    ScriptedServer server({kReadRequest, ScriptStep::Send("HTTP/1.0 200 OK\r\n\r\n" + kBody)});
    WorkerHarness harness;
    harness.SetAddress(Address(server, "/full.bin"));
    std::filesystem::create_symlink("/dev/full", harness.DownloadPath());
    harness.Run();
    EXPECT_EQ(harness.Lines(),
        (std::vector<std::string> {kLocating, harness.FailureLine("Could not write to file")}));
    EXPECT_EQ(harness.m_job.m_bAttemptFailed, 1);
}

TEST(HttpRetrieval, FullDiskDuringALargeDownload)
{
    NginxServer nginx;
    WriteTestFile(nginx.RootDir() / "large.bin", kLargeTestFileSize, 9);
    WorkerHarness harness;
    harness.SetAddress("http://127.0.0.1:" + std::to_string(nginx.Port()) + "/large.bin");
    std::filesystem::create_symlink("/dev/full", harness.DownloadPath());
    harness.Run();
    EXPECT_EQ(harness.Lines(),
        (std::vector<std::string> {kLocating, harness.FailureLine("Could not write to file")}));
}

// The Cancel command as the user-interface thread runs it while an attempt is under way.
void CancelLikeTheForm(CNimbDoc &job)
{
    job.m_bAttemptFailed = 0;
    job.m_bWaiting = 0;
    job.m_nBytesReceived = 0;
    job.m_nAttempt = 0;
    job.m_bCancelled = 1;
    if (job.m_bRunning)
        g_bCancelRequest = 1;
    job.m_bRunning = 0;
}

TEST(HttpRetrieval, CancelBreaksOffAWaitingCallWithNoLineAndNoFlag)
{
    const struct
    {
        const char *name;
        ScriptedServer::Script script;
    } cases[] = {
        {"during connect", {ScriptStep::NeverAccept()}},
        {"during the header phase",
            {kReadRequest, ScriptStep::Send("HTTP/1.0 200 OK\r\n"), ScriptStep::StaySilent()}},
        {"during the body",
            {kReadRequest, ScriptStep::Send("HTTP/1.0 200 OK\r\n\r\nsome"),
                ScriptStep::StaySilent()}},
    };
    for (const auto &[name, script] : cases) {
        SCOPED_TRACE(name);
        ScriptedServer server(script);
        WorkerHarness harness;
        harness.m_environment.timings.inactivityLimit = 60s; // only the cancel can end it
        harness.SetAddress(Address(server));
        std::thread worker = harness.Start();
        std::this_thread::sleep_for(300ms);
        CancelLikeTheForm(harness.m_job);
        worker.join();

        EXPECT_EQ(harness.Lines(), std::vector<std::string> {kLocating});
        EXPECT_EQ(harness.m_job.m_bAttemptFailed, 0);
        EXPECT_EQ(g_bCancelRequest, 0);
        EXPECT_EQ(g_pDownloadFile.load(), nullptr);
    }
}

} // namespace
