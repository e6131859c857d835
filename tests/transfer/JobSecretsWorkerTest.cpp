// A job's own secrets as its attempt sends them: the login typed into its address answers a 401
// of that address's site alone, and the browser's user agent, cookies and referrer are on its
// request, byte for byte.

#include "tests/support/servers/ScriptedServer.h"
#include "tests/transfer/WorkerHarness.h"
#include "transfer/auth/EntrySecrets.h"

#include <gtest/gtest.h>

namespace {

const ScriptStep kReadRequest = ScriptStep::ReadUntil("\r\n\r\n");
const std::string kDigest401 =
    "HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n"
    "WWW-Authenticate: Digest realm=\"files\", qop=\"auth\", algorithm=SHA-256, "
    "nonce=\"7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v\"\r\n\r\n";
const std::string kOk = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nwhole";

std::string Address(const ScriptedServer &server)
{
    return "http://127.0.0.1:" + std::to_string(server.Port()) + "/dir/f.zip";
}

std::shared_ptr<const EntrySecrets> LoginFor(const SiteOrigin &site)
{
    auto secrets = std::make_shared<EntrySecrets>();
    secrets->login.emplace("anne", "pa55word");
    secrets->loginFor = site;
    return secrets;
}

TEST(JobSecrets, TheLoginOfTheJobsAddressAnswersItsSiteAlone)
{
    ScriptedServer server(std::vector<ScriptedServer::Script> {
        {kReadRequest, ScriptStep::Send(kDigest401)}, {kReadRequest, ScriptStep::Send(kOk)}});
    WorkerHarness harness;
    harness.SetAddress(Address(server));
    harness.m_job.m_secrets = LoginFor(SiteOrigin::Of("http", "127.0.0.1", server.Port()));
    harness.Run();
    EXPECT_EQ(harness.m_job.m_bAttemptFailed, 0) << harness.Lines().back();
    EXPECT_EQ(harness.Downloaded(), "whole");
    EXPECT_NE(
        server.Received(1).find("\r\nAuthorization: Digest username=\"anne\""), std::string::npos)
        << server.Received(1);
    for (const std::string &line : harness.Lines())
        EXPECT_EQ(line.find("pa55word"), std::string::npos) << line;
}

TEST(JobSecrets, ALoginForAnotherSiteIsNoLoginForThisOne)
{
    ScriptedServer server({kReadRequest, ScriptStep::Send(kDigest401)});
    WorkerHarness harness;
    harness.SetAddress(Address(server));
    harness.m_job.m_secrets = LoginFor(SiteOrigin::Of("http", "127.0.0.1", server.Port() + 1));
    harness.Run();
    EXPECT_EQ(harness.Lines().back(),
        harness.FailureLine("The website asks for a user name and password"));
    EXPECT_EQ(server.Accepted(), 1U);
}

TEST(JobSecrets, TheBrowsersLinesAreOnTheRequest)
{
    ScriptedServer server({kReadRequest, ScriptStep::Send(kOk)});
    WorkerHarness harness;
    harness.SetAddress(Address(server));
    auto secrets = std::make_shared<EntrySecrets>();
    secrets->userAgent = "Mozilla/5.0 (X11; Linux x86_64)";
    secrets->referrer = "http://127.0.0.1/page.html";
    secrets->cookies = {{"id", "s3ss10n", "127.0.0.1", "/dir", false, true},
        {"other", "o", "other.example", "/", false, true}};
    harness.m_job.m_secrets = secrets;
    harness.Run();
    EXPECT_EQ(harness.Downloaded(), "whole");
    EXPECT_EQ(server.Received(),
        "GET /dir/f.zip HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.Port())
            + "\r\nAccept: */*\r\nUser-Agent: Mozilla/5.0 (X11; Linux x86_64)\r\n"
              "Want-Repr-Digest: sha-512=10, sha-256=9\r\n"
              "Referer: http://127.0.0.1/page.html\r\nCookie: id=s3ss10n\r\n"
              "Connection: close\r\n\r\n");
}

} // namespace
