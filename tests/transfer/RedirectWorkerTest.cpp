#include "tests/support/servers/NginxServer.h"
#include "tests/support/servers/ScriptedServer.h"
#include "tests/support/servers/SquidProxy.h"
#include "tests/support/servers/TestAuthority.h"
#include "tests/support/servers/TestFiles.h"
#include "tests/transfer/WorkerHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Certificate = TestAuthority::Certificate;

// nginx lines for a chain of `hops` redirects, /<name>/1 to /<name>/2 and so on, the last one to
// /file.bin.
std::string Chain(const std::string &name, int hops)
{
    std::string lines;
    for (int hop = 1; hop <= hops; ++hop) {
        const std::string next =
            hop == hops ? "/file.bin" : "/" + name + "/" + std::to_string(hop + 1);
        lines +=
            "location = /" + name + "/" + std::to_string(hop) + " { return 302 " + next + "; } ";
    }
    return lines;
}

// One nginx, in the clear and over TLS, serving file.bin and redirects to it.
class RedirectRetrieval : public testing::Test
{
protected:
    RedirectRetrieval()
    {
        m_authority.TrustInThisProcess();
        WriteTestFile(m_nginx.RootDir() / "file.bin", 200'000, 4);
    }

    static std::string Lines(int port, const std::vector<int> &tlsPorts)
    {
        const std::string plain = "http://127.0.0.1:" + std::to_string(port);
        const std::string secure = "https://localhost:" + std::to_string(tlsPorts.at(0));
        return "location = /secure/f.bin { return 301 " + secure
            + "/file.bin; } "
              "location = /dir/relative.bin { return 302 ../file.bin; } "
              "location = /see-other.bin { return 303 /file.bin; } "
              "location = /temporary.bin { return 307 /file.bin; } "
              "location = /permanent.bin { return 308 /file.bin; } "
              "location = /insecure.bin { return 301 "
            + plain
            + "/file.bin; } "
              "location = /loop/a { return 302 /loop/b; } "
              "location = /loop/b { return 302 /loop/a; } "
              "location = /ftp.bin { return 302 ftp://127.0.0.1/file.bin; } "
            + Chain("ten", 10) + Chain("eleven", 11);
    }

    std::string Plain(const std::string &path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_nginx.Port()) + path;
    }
    std::string Secure(const std::string &path) const
    {
        return "https://localhost:" + std::to_string(m_nginx.TlsPort(0)) + path;
    }

    TestAuthority m_authority;
    NginxServer m_nginx {{NginxServer::TlsSite {m_authority.Server(Certificate::Valid).certificate,
                             m_authority.Server(Certificate::Valid).key}},
        "127.0.0.1", Lines};
};

TEST_F(RedirectRetrieval, FollowsEachKindOfRedirectAndKeepsTheFileName)
{
    std::vector<std::string> tenHops;
    for (int hop = 2; hop <= 10; ++hop)
        tenHops.push_back(Plain("/ten/" + std::to_string(hop)));
    tenHops.push_back(Plain("/file.bin"));
    const struct
    {
        const char *name;
        std::string address;
        std::vector<std::string> hops; // where each "Redirected to" line goes
    } cases[] = {
        {"http to https", Plain("/secure/f.bin"), {Secure("/file.bin")}},
        {"a relative Location", Plain("/dir/relative.bin"), {Plain("/file.bin")}},
        {"303", Plain("/see-other.bin"), {Plain("/file.bin")}},
        {"307", Plain("/temporary.bin"), {Plain("/file.bin")}},
        {"308 over TLS", Secure("/permanent.bin"), {Secure("/file.bin")}},
        {"a chain of 10", Plain("/ten/1"), tenHops},
    };
    for (const auto &[name, address, hops] : cases) {
        SCOPED_TRACE(name);
        WorkerHarness harness;
        harness.SetAddress(address);
        const std::string fileName = harness.m_job.m_strFileName;
        harness.Run();

        std::vector<std::string> expected {kLocating};
        for (const std::string &hop : hops)
            expected.push_back("Redirected to " + hop);
        EXPECT_EQ(harness.Lines(), expected);
        EXPECT_EQ(harness.m_job.m_bAttemptFailed, 0);
        // Under the name of the address entered, the last answer's body alone: no redirect's
        // page is in it.
        EXPECT_EQ(harness.m_job.m_strFileName, fileName);
        EXPECT_EQ(FileDifference(m_nginx.RootDir() / "file.bin", harness.DownloadPath()), "");
        EXPECT_FALSE(std::filesystem::exists(harness.m_desktop + "/file.bin"));
        EXPECT_EQ(harness.m_job.m_nBytesReceived, 200'000);
    }
}

TEST_F(RedirectRetrieval, RefusedRedirectEndsTheJob)
{
    std::vector<std::string> elevenHops;
    for (int hop = 2; hop <= 11; ++hop)
        elevenHops.push_back(Plain("/eleven/" + std::to_string(hop)));
    const struct
    {
        const char *name;
        std::string address;
        std::vector<std::string> hops;
        const char *failure;
    } cases[] = {
        {"a chain of 11", Plain("/eleven/1"), elevenHops,
            "The server redirected more than 10 times"},
        {"a loop", Plain("/loop/a"), {Plain("/loop/b")}, "The server redirected in a loop"},
        {"https to http", Secure("/insecure.bin"), {},
            "The server redirected the secure download to an address that is not secure"},
        {"to ftp", Plain("/ftp.bin"), {},
            "The server redirected to an address that is neither http:// nor https://"},
    };
    for (const auto &[name, address, hops, failure] : cases) {
        SCOPED_TRACE(name);
        WorkerHarness harness;
        harness.SetAddress(address);
        harness.Run();

        std::vector<std::string> expected {kLocating};
        for (const std::string &hop : hops)
            expected.push_back("Redirected to " + hop);
        expected.push_back(harness.FailureLine(failure));
        EXPECT_EQ(harness.Lines(), expected);
        EXPECT_EQ(harness.m_job.m_bNoRetry, 1);
        EXPECT_EQ(harness.m_job.m_bAttemptFailed, 1);
        EXPECT_FALSE(std::filesystem::exists(harness.DownloadPath()));
        EXPECT_EQ(harness.Partial(), "");
    }
    const std::vector<std::string> requests = m_nginx.RequestLines();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "GET /file.bin HTTP/1.1"), 0)
        << "no refused redirect is followed";
}

TEST_F(RedirectRetrieval, EachHopGoesThroughTheProxy)
{
    SquidProxy squid({{"files.invalid", "127.0.0.1"}}, "127.0.0.1", {m_nginx.TlsPort(0)});
    const std::string plain = "http://files.invalid:" + std::to_string(m_nginx.Port());
    const std::string secure = "localhost:" + std::to_string(m_nginx.TlsPort(0));
    for (const auto &[path, hop, squidLines] :
        {std::tuple {"/dir/relative.bin", plain + "/file.bin",
             std::vector<std::string> {"GET " + plain + "/dir/relative.bin HTTP/1.1",
                 "GET " + plain + "/file.bin HTTP/1.1"}},
            std::tuple {"/secure/f.bin", "https://" + secure + "/file.bin",
                std::vector<std::string> {"GET " + plain + "/secure/f.bin HTTP/1.1",
                    "CONNECT " + secure + " HTTP/1.1"}}}) {
        SCOPED_TRACE(path);
        WorkerHarness harness;
        harness.SetAddress(plain + path);
        harness.UseProxy("127.0.0.1", squid.Port(), "unused.invalid", 1);
        const std::size_t before = squid.RequestLines().size();
        harness.Run();

        EXPECT_EQ(harness.Lines(), (std::vector<std::string> {kLocating, "Redirected to " + hop}));
        EXPECT_EQ(FileDifference(m_nginx.RootDir() / "file.bin", harness.DownloadPath()), "");
        const std::vector<std::string> lines = squid.RequestLines(before + 2);
        EXPECT_EQ(std::vector<std::string>(
                      lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end()),
            squidLines);
    }
}

const ScriptStep kReadRequest = ScriptStep::ReadUntil("\r\n\r\n");

TEST(RedirectScripted, LongLocationIsFollowedAndNoRedirectBodyIsWritten)
{
    // A signed mirror address of some 8 KiB, in a 302 whose page is never written.
    const std::string query = "sig=" + std::string(8000, 's');
    ScriptedServer mirror(
        {kReadRequest, ScriptStep::Send("HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nfile")});
    const std::string host = "127.0.0.1:" + std::to_string(mirror.Port());
    const std::string location = "http://" + host + "/m/f.zip?" + query;
    ScriptedServer first({kReadRequest,
        ScriptStep::Send("HTTP/1.1 302 Found\r\nLocation: " + location
            + "\r\nContent-Length: 12\r\n\r\nmoved, look!")});
    WorkerHarness harness;
    harness.SetAddress("http://127.0.0.1:" + std::to_string(first.Port()) + "/get/f.bin");
    harness.Run();

    EXPECT_EQ(harness.Lines(), (std::vector<std::string> {kLocating, "Redirected to " + location}));
    EXPECT_EQ(mirror.Received(),
        "GET /m/f.zip?" + query + " HTTP/1.1\r\nHost: " + host
            + "\r\nAccept: */*\r\nUser-Agent: Dawnfetch/2.5\r\nWant-Repr-Digest: sha-512=10, "
              "sha-256=9\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(harness.m_job.m_strFileName, "f.bin");
    EXPECT_EQ(harness.Downloaded(), "file");
    EXPECT_EQ(harness.m_job.m_nBytesReceived, 4);
}

TEST(RedirectScripted, LocationThatCanNotBeFollowedEndsTheJob)
{
    const struct
    {
        const char *name;
        std::string location;
        const char *failure;
        int final;
    } cases[] = {
        {"a control character", "/a\x01b", "The server redirected to an address that is not valid",
            1},
        {"empty", "", "The server redirected to an address that is not valid", 1},
        {"no host", "http:///f.bin", "The server redirected to an address that is not valid", 1},
        {"longer than any address followed", "/" + std::string(17'000, 'l'),
            "The server redirected to an address that is too long", 1},
        // The header block does not fit: no header byte reaches the file.
        {"longer than a header block may be", "/" + std::string(40'000, 'l'),
            "Invalid response from the server", 0},
    };
    for (const auto &[name, location, failure, final] : cases) {
        SCOPED_TRACE(name);
        ScriptedServer server({kReadRequest,
            ScriptStep::Send("HTTP/1.0 301 Moved\r\nLocation: " + location + "\r\n\r\npage")});
        WorkerHarness harness;
        harness.SetAddress("http://127.0.0.1:" + std::to_string(server.Port()) + "/f.bin");
        harness.Run();

        EXPECT_EQ(
            harness.Lines(), (std::vector<std::string> {kLocating, harness.FailureLine(failure)}));
        EXPECT_EQ(harness.m_job.m_bNoRetry, final);
        EXPECT_EQ(harness.m_job.m_bAttemptFailed, 1);
        EXPECT_FALSE(std::filesystem::exists(harness.DownloadPath()));
        EXPECT_EQ(harness.Partial(), "");
    }
}

} // namespace
