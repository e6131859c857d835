#include "schedule/SchedulingTexts.h"
#include "tests/support/SchedulerOfJob.h"
#include "tests/support/servers/Loopback.h"
#include "tests/support/servers/NginxServer.h"
#include "tests/support/servers/ScriptedServer.h"
#include "tests/support/servers/SquidProxy.h"
#include "tests/support/servers/TestAuthority.h"
#include "tests/support/servers/TestFiles.h"
#include "tests/support/servers/TlsAnswerServer.h"
#include "tests/transfer/WorkerHarness.h"
#include "transfer/net/AttemptState.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using SchedulingTexts::kDownloadCanceled;
using Certificate = TestAuthority::Certificate;

constexpr const char *kSecureConnectionFailed =
    "Could not make a secure connection with the server";

std::string SecureAddress(const std::string &host, int port, const std::string &path)
{
    return "https://" + host + ":" + std::to_string(port) + path;
}

class HttpsRetrieval : public testing::Test
{
protected:
    HttpsRetrieval() { m_authority.TrustInThisProcess(); }

    const TestAuthority::KeyPair &Valid() const { return m_authority.Server(Certificate::Valid); }

    TestAuthority m_authority;
};

TEST_F(HttpsRetrieval, DownloadsALargeFileFromNginxByteForByte)
{
    NginxServer nginx({NginxServer::TlsSite {Valid().certificate, Valid().key}});
    WriteTestFile(nginx.RootDir() / "large.bin", kLargeTestFileSize, 7);

    // By address (matched against the certificate's addresses) and by name.
    for (const char *host : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host);
        WorkerHarness harness;
        harness.SetAddress(SecureAddress(host, nginx.TlsPort(0), "/large.bin"));
        harness.Run();

        EXPECT_EQ(harness.Lines(), std::vector<std::string> {kLocating});
        EXPECT_EQ(FileDifference(nginx.RootDir() / "large.bin", harness.DownloadPath()), "");
        EXPECT_EQ(harness.m_job.m_nBytesReceived, static_cast<std::int64_t>(kLargeTestFileSize));
        EXPECT_EQ(harness.m_job.m_bRunning, 0);
        EXPECT_EQ(harness.m_job.m_bAttemptFailed, 0);
        EXPECT_EQ(g_pDownloadFile.load(), nullptr);
    }
    EXPECT_EQ(nginx.RequestLines(2),
        (std::vector<std::string> {"GET /large.bin HTTP/1.1", "GET /large.bin HTTP/1.1"}));
}

// An IPv6 address is checked against the certificate's IP addresses, as an IPv4 address is.
TEST_F(HttpsRetrieval, AnIpv6AddressIsCheckedAgainstTheCertificatesAddresses)
{
    if (const std::string why = Ipv6Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    const TestAuthority::KeyPair &other = m_authority.Server(Certificate::OtherName);
    NginxServer nginx({NginxServer::TlsSite {Valid().certificate, Valid().key},
                          NginxServer::TlsSite {other.certificate, other.key}},
        "::1");
    WriteTestFile(nginx.RootDir() / "f.bin", 100'000, 8);

    WorkerHarness harness;
    harness.SetAddress("https://[::1]:" + std::to_string(nginx.TlsPort(0)) + "/f.bin");
    harness.Run();
    EXPECT_EQ(harness.Lines(), std::vector<std::string> {kLocating});
    EXPECT_EQ(FileDifference(nginx.RootDir() / "f.bin", harness.DownloadPath()), "");

    WorkerHarness refused;
    refused.SetAddress("https://[::1]:" + std::to_string(nginx.TlsPort(1)) + "/f.bin");
    refused.Run();
    EXPECT_EQ(refused.Lines(),
        (std::vector<std::string> {
            kLocating, refused.FailureLine("The website's certificate is for another site")}));
    EXPECT_EQ(refused.m_job.m_bNoRetry, 1);
}

TEST_F(HttpsRetrieval, ThroughSquidsTunnelTheFileArrivesByteForByte)
{
    NginxServer nginx({NginxServer::TlsSite {Valid().certificate, Valid().key}});
    WriteTestFile(nginx.RootDir() / "tunnelled.bin", kLargeTestFileSize, 5);
    SquidProxy squid({}, "127.0.0.1", {nginx.TlsPort(0)});
    WorkerHarness harness;
    // The job's host is never looked up here: only the proxy is.
    harness.SetAddress(SecureAddress("localhost", nginx.TlsPort(0), "/tunnelled.bin"));
    harness.UseProxy("127.0.0.1", squid.Port(), "unused.invalid", 1);
    harness.Run();

    EXPECT_EQ(harness.Lines(), std::vector<std::string> {kLocating});
    EXPECT_EQ(FileDifference(nginx.RootDir() / "tunnelled.bin", harness.DownloadPath()), "");
    EXPECT_EQ(nginx.RequestLines(1), std::vector<std::string> {"GET /tunnelled.bin HTTP/1.1"});
    EXPECT_EQ(squid.RequestLines(1),
        std::vector<std::string> {
            "CONNECT localhost:" + std::to_string(nginx.TlsPort(0)) + " HTTP/1.1"});
}

TEST_F(HttpsRetrieval, ProxyThatRefusesTheTunnelEndsTheJobAtOnceWithItsReason)
{
    SquidProxy squid; // tunnels to no port
    WorkerHarness harness;
    harness.SetAddress("https://localhost/f.bin");
    harness.UseProxy("127.0.0.1", squid.Port(), "unused.invalid", 1);
    harness.Run();

    EXPECT_EQ(harness.Lines(),
        (std::vector<std::string> {kLocating, harness.FailureLine("Download error: Forbidden")}));
    EXPECT_EQ(harness.m_job.m_bAttemptFailed, 1);
    EXPECT_EQ(harness.m_job.m_bNoRetry, 1) << "a 403 is no better a minute later";
}

TEST_F(HttpsRetrieval, BadCertificateEndsTheJobAtOnceWithItsReason)
{
    const struct
    {
        const char *name;
        Certificate certificate;
        const char *refusal;
    } cases[] = {
        {"for another name", Certificate::OtherName,
            "The website's certificate is for another site"},
        {"expired", Certificate::Expired, "The website's certificate has expired"},
        {"self-signed", Certificate::SelfSigned,
            "The website's certificate is self-signed, not from a trusted authority"},
        {"from an authority the program is not given", Certificate::UnknownAuthority,
            "The website's certificate is not from a trusted authority"},
    };
    std::vector<NginxServer::TlsSite> sites;
    for (const auto &testCase : cases) {
        const TestAuthority::KeyPair &pair = m_authority.Server(testCase.certificate);
        sites.push_back({pair.certificate, pair.key});
    }
    NginxServer nginx(sites);
    WriteTestFile(nginx.RootDir() / "f.bin", 1000, 1);

    for (std::size_t site = 0; site < std::size(cases); ++site) {
        SCOPED_TRACE(cases[site].name);
        WorkerHarness harness;
        harness.SetAddress(SecureAddress("localhost", nginx.TlsPort(site), "/f.bin"));
        harness.Run();

        EXPECT_EQ(harness.Lines(),
            (std::vector<std::string> {kLocating, harness.FailureLine(cases[site].refusal)}));
        EXPECT_EQ(harness.m_job.m_bNoRetry, 1) << "final: no retry will change the certificate";
        EXPECT_EQ(harness.m_job.m_bAttemptFailed, 1);
        EXPECT_FALSE(std::filesystem::exists(harness.DownloadPath()));
        EXPECT_EQ(harness.Partial(), "") << "nothing of the site reaches the file";
        EXPECT_EQ(g_pDownloadFile.load(), nullptr);
    }
    EXPECT_EQ(nginx.RequestLines(), std::vector<std::string> {}) << "no request was ever sent";
}

TEST_F(HttpsRetrieval, ServerThatSpeaksNoTlsIsARetryableFailure)
{
    ScriptedServer server({ScriptStep::ReadBytes(1), ScriptStep::Send("HTTP/1.0 400 Bad\r\n\r\n")});
    WorkerHarness harness;
    harness.SetAddress(SecureAddress("127.0.0.1", server.Port(), "/f.bin"));
    harness.Run();
    EXPECT_EQ(harness.Lines(),
        (std::vector<std::string> {kLocating, harness.FailureLine(kSecureConnectionFailed)}));
    EXPECT_EQ(harness.m_job.m_bNoRetry, 0);
    EXPECT_EQ(harness.m_job.m_bAttemptFailed, 1);
}

TEST_F(HttpsRetrieval, CancelEndsAHandshakeThatIsNeverAnsweredWithinASecond)
{
    ScriptedServer server({ScriptStep::StaySilent()});
    WorkerHarness harness;
    harness.m_environment.timings.inactivityLimit = 60s; // only the cancel can end it
    harness.SetAddress(SecureAddress("127.0.0.1", server.Port(), "/f.bin"));
    SchedulerOfJob scheduler(harness.m_job, harness.m_report, harness.m_dialUp);
    std::thread worker = harness.Start();
    for (int i = 0; i < 500 && server.Accepted() == 0; ++i)
        std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(200ms);
    const auto cancelled = std::chrono::steady_clock::now();
    scheduler.Cancel();
    worker.join();

    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, 1s);
    EXPECT_EQ(harness.Lines(), (std::vector<std::string> {kLocating, kDownloadCanceled}));
    EXPECT_EQ(harness.m_job.m_bAttemptFailed, 0);
    EXPECT_EQ(g_bCancelRequest, 0);
    EXPECT_EQ(g_pDownloadFile.load(), nullptr);
    EXPECT_FALSE(server.Received().empty()) << "the client's hello went out";
}

TEST_F(HttpsRetrieval, InactivityLimitBreaksOffAHandshakeThatIsNeverAnswered)
{
    ScriptedServer server({ScriptStep::StaySilent()});
    WorkerHarness harness;
    harness.m_environment.timings.inactivityLimit = 300ms;
    harness.SetAddress(SecureAddress("127.0.0.1", server.Port(), "/f.bin"));
    harness.Run();
    EXPECT_EQ(harness.Lines(),
        (std::vector<std::string> {kLocating, harness.FailureLine(kSecureConnectionFailed)}));
    EXPECT_EQ(harness.m_job.m_bNoRetry, 0);
}

TEST_F(HttpsRetrieval, AnEndWithoutCloseNotifyIsADownloadOnlyWhereTheLengthSaysSo)
{
    using Ending = TlsAnswerServer::Ending;
    const struct
    {
        const char *name;
        std::string answer;
        Ending ending;
        const char *failure; // none: the download ends normally
        std::string file;
    } cases[] = {
        {"no length, close_notify", "HTTP/1.0 200 OK\r\n\r\nall of it", Ending::CloseNotify,
            nullptr, "all of it"},
        {"no length, bare close: a cut can't be told from the end", "HTTP/1.0 200 OK\r\n\r\nall?",
            Ending::BareClose, "Did not receive data from server", "all?"},
        {"length reached, bare close", "HTTP/1.0 200 OK\r\nContent-Length: 9\r\n\r\nall of it",
            Ending::BareClose, nullptr, "all of it"},
        {"short of the length, close_notify",
            "HTTP/1.0 200 OK\r\nContent-Length: 90\r\n\r\nall of it", Ending::CloseNotify,
            "Did not receive data from server", "all of it"},
        {"no status line, bare close", "<html>page", Ending::BareClose,
            "Did not receive data from server", "<html>page"},
    };
    for (const auto &[name, answer, ending, failure, file] : cases) {
        SCOPED_TRACE(name);
        TlsAnswerServer server(Valid().certificate, Valid().key, answer, ending);
        WorkerHarness harness;
        harness.SetAddress(SecureAddress("localhost", server.Port(), "/dir/f.bin?x=1"));
        harness.Run();

        std::vector<std::string> expected {kLocating};
        if (failure)
            expected.push_back(harness.FailureLine(failure));
        EXPECT_EQ(harness.Lines(), expected);
        EXPECT_EQ(harness.m_job.m_bNoRetry, 0);
        // Only a download that ended normally gets the file's name.
        EXPECT_EQ(std::filesystem::exists(harness.DownloadPath()), failure == nullptr);
        EXPECT_EQ(harness.Kept(), file);
        // The request as in the clear, its Host line naming the port, which is not 443.
        EXPECT_EQ(server.Received(),
            "GET /dir/f.bin?x=1 HTTP/1.1\r\nHost: localhost:" + std::to_string(server.Port())
                + "\r\nAccept: */*\r\nUser-Agent: Dawnfetch/2.5\r\nWant-Repr-Digest: sha-512=10, "
                  "sha-256=9\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(server.ServerName(), "localhost");
    }
}

} // namespace
