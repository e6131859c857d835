// Logins as the attempt sends them. A 401: without a login for the site the job ends at once;
// with one, one new request carries the answer to the server's challenge, and a second 401 ends
// the job; Basic is never sent over plain http; a redirect to another site is followed without
// the login; nginx's auth_basic over https and http. FTP: the site's login goes in USER and PASS
// instead of the anonymous one, a 530 to it is final, and one with a line break is never sent.

#include "tests/support/TempDir.h"
#include "tests/support/servers/FtpResponder.h"
#include "tests/support/servers/NginxServer.h"
#include "tests/support/servers/ScriptedServer.h"
#include "tests/support/servers/TestAuthority.h"
#include "tests/support/servers/TestFiles.h"
#include "tests/transfer/WorkerHarness.h"
#include "transfer/auth/HttpAuthorization.h"
#include "transfer/auth/HttpChallenge.h"

#include <gtest/gtest.h>

namespace {

const ScriptStep kReadRequest = ScriptStep::ReadUntil("\r\n\r\n");
const std::string kDigest401 =
    "HTTP/1.1 401 Unauthorized\r\nContent-Length: 6\r\n"
    "WWW-Authenticate: Basic realm=\"files\"\r\n"
    "WWW-Authenticate: Digest realm=\"http-auth@example.org\", qop=\"auth, auth-int\", "
    "algorithm=SHA-256, nonce=\"7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v\", "
    "opaque=\"FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS\"\r\n\r\ndenied";
const std::string kBasic401 =
    "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"files\"\r\n"
    "Content-Length: 6\r\n\r\ndenied";
const std::string kOk = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nwhole";

std::string Address(const ScriptedServer &server)
{
    return "http://127.0.0.1:" + std::to_string(server.Port()) + "/dir/index.html";
}

// The value of a request's Authorization line; empty when it has none.
std::string AuthorizationOf(const std::string &request)
{
    const std::string name = "\r\nAuthorization: ";
    const std::size_t at = request.find(name);
    if (at == std::string::npos)
        return {};
    const std::size_t start = at + name.size();
    return request.substr(start, request.find("\r\n", start) - start);
}

// A login for the server's site alone, counting how often it was asked for.
struct SiteLogin
{
    SiteOrigin site;
    Credentials login;
    int asked = 0;
};

void GiveLogin(WorkerHarness &harness, SiteLogin &login)
{
    harness.m_environment.findLogin = [&login](const SiteOrigin &site) {
        ++login.asked;
        return site == login.site ? std::optional<Credentials>(login.login) : std::nullopt;
    };
}

TEST(HttpLogin, WithoutALoginForTheSiteA401EndsTheJobAtOnce)
{
    ScriptedServer server({kReadRequest, ScriptStep::Send(kDigest401)});
    WorkerHarness harness;
    harness.SetAddress(Address(server));
    // A login for another port of the same host is no login for this site.
    SiteLogin other {SiteOrigin::Of("http", "127.0.0.1", server.Port() + 1), {"Mufasa", "x"}};
    GiveLogin(harness, other);
    harness.Run();
    EXPECT_EQ(harness.Lines().back(),
        harness.FailureLine("The website asks for a user name and password"));
    EXPECT_EQ(harness.m_job.m_bNoRetry, 1);
    EXPECT_EQ(server.Accepted(), 1U);
    EXPECT_EQ(AuthorizationOf(server.Received()), "");
    EXPECT_FALSE(std::filesystem::exists(harness.DownloadPath()));
}

TEST(HttpLogin, ADigestChallengeIsAnsweredOnceAndTheFileComes)
{
    ScriptedServer server(std::vector<ScriptedServer::Script> {
        {kReadRequest, ScriptStep::Send(kDigest401)}, {kReadRequest, ScriptStep::Send(kOk)}});
    WorkerHarness harness;
    harness.SetAddress(Address(server));
    SiteLogin login {
        SiteOrigin::Of("http", "127.0.0.1", server.Port()), {"Mufasa", "Circle of Life"}};
    GiveLogin(harness, login);
    harness.Run();
    EXPECT_EQ(harness.m_job.m_bAttemptFailed, 0) << harness.Lines().back();
    EXPECT_EQ(harness.Downloaded(), "whole");
    // Nothing is sent before the server asks; then the SHA-256 challenge is answered, as
    // RFC 7616 computes it for the client nonce the request names.
    EXPECT_EQ(AuthorizationOf(server.Received(0)), "");
    const std::string sent = AuthorizationOf(server.Received(1));
    const std::size_t cnonceAt = sent.find("cnonce=\"");
    ASSERT_NE(cnonceAt, std::string::npos) << sent;
    const std::string cnonce =
        sent.substr(cnonceAt + 8, sent.find('"', cnonceAt + 8) - cnonceAt - 8);
    EXPECT_EQ(cnonce.size(), 32U);
    EXPECT_EQ(sent,
        DigestAuthorization(ParseChallenges(kDigest401.substr(kDigest401.find("Digest "))).front(),
            login.login, {"GET", "/dir/index.html", cnonce, 1}));
    EXPECT_NE(sent.find("algorithm=SHA-256"), std::string::npos);
    // The password itself is never on the wire, nor in the report.
    EXPECT_EQ(server.Received(1).find("Circle of Life"), std::string::npos);
    for (const std::string &line : harness.Lines())
        EXPECT_EQ(line.find("Circle of Life"), std::string::npos) << line;
}

TEST(HttpLogin, ASecond401EndsTheJobAsARefusedLogin)
{
    ScriptedServer server(
        std::vector<ScriptedServer::Script> {{kReadRequest, ScriptStep::Send(kDigest401)},
            {kReadRequest, ScriptStep::Send(kDigest401)}});
    WorkerHarness harness;
    harness.SetAddress(Address(server));
    SiteLogin login {SiteOrigin::Of("http", "127.0.0.1", server.Port()), {"Mufasa", "wrong"}};
    GiveLogin(harness, login);
    harness.Run();
    EXPECT_EQ(harness.Lines().back(),
        harness.FailureLine("The website refused the user name and password"));
    EXPECT_EQ(harness.m_job.m_bNoRetry, 1);
    EXPECT_EQ(server.Accepted(), 2U);
    EXPECT_FALSE(std::filesystem::exists(harness.DownloadPath()));
}

TEST(HttpLogin, BasicIsNeverSentOverPlainHttp)
{
    ScriptedServer server({kReadRequest, ScriptStep::Send(kBasic401)});
    WorkerHarness harness;
    harness.SetAddress(Address(server));
    SiteLogin login {SiteOrigin::Of("http", "127.0.0.1", server.Port()), {"anne", "s3cr3t"}};
    GiveLogin(harness, login);
    harness.Run();
    EXPECT_EQ(harness.Lines().back(),
        harness.FailureLine("The website asks for a user name and password without encryption"));
    EXPECT_EQ(harness.m_job.m_bNoRetry, 1);
    EXPECT_EQ(server.Accepted(), 1U);
}

TEST(HttpLogin, ARedirectToAnotherSiteIsFollowedWithoutTheLogin)
{
    ScriptedServer elsewhere({kReadRequest, ScriptStep::Send(kDigest401)});
    ScriptedServer server(
        std::vector<ScriptedServer::Script> {{kReadRequest, ScriptStep::Send(kDigest401)},
            {kReadRequest,
                ScriptStep::Send("HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:"
                    + std::to_string(elsewhere.Port()) + "/f.bin\r\nContent-Length: 0\r\n\r\n")}});
    WorkerHarness harness;
    harness.SetAddress(Address(server));
    SiteLogin login {
        SiteOrigin::Of("http", "127.0.0.1", server.Port()), {"Mufasa", "Circle of Life"}};
    GiveLogin(harness, login);
    harness.Run();
    EXPECT_NE(AuthorizationOf(server.Received(1)), "");
    // The other port of the same host is another site: it gets no Authorization line, and the
    // login it has none of ends the job as a site that asks.
    EXPECT_EQ(elsewhere.Accepted(), 1U);
    EXPECT_EQ(AuthorizationOf(elsewhere.Received()), "");
    EXPECT_EQ(harness.Lines().back(),
        harness.FailureLine("The website asks for a user name and password"));
}

TEST(HttpLogin, NginxBasicOverHttpsTakesTheRightLoginAloneAndPlainHttpNone)
{
    TestAuthority authority;
    authority.TrustInThisProcess();
    const TestAuthority::KeyPair &valid = authority.Server(TestAuthority::Certificate::Valid);
    const TempDir passwords;
    const std::string htpasswd = passwords.File("htpasswd");
    std::ofstream(htpasswd) << "anne:{PLAIN}s3cr3t\n";
    NginxServer nginx({NginxServer::TlsSite {valid.certificate, valid.key}}, "127.0.0.1",
        [&htpasswd](int, const std::vector<int> &) {
            return "location /private/ { auth_basic \"files\"; auth_basic_user_file " + htpasswd
                + "; }";
        });
    std::filesystem::create_directory(nginx.RootDir() / "private");
    WriteTestFile(nginx.RootDir() / "private" / "f.bin", 100'000, 5);
    const std::string secure = "https://127.0.0.1:" + std::to_string(nginx.TlsPort(0));
    const std::string plain = "http://127.0.0.1:" + std::to_string(nginx.Port());

    const struct
    {
        const char *name;
        std::string address;
        std::optional<Credentials> login;
        const char *failure; // none: the file comes
        std::size_t requests;
    } cases[] = {
        {"no login", secure + "/private/f.bin", std::nullopt,
            "The website asks for a user name and password", 1},
        {"the right login", secure + "/private/f.bin", Credentials {"anne", "s3cr3t"}, nullptr, 2},
        {"a wrong login", secure + "/private/f.bin", Credentials {"anne", "wrong"},
            "The website refused the user name and password", 2},
        {"plain http", plain + "/private/f.bin", Credentials {"anne", "s3cr3t"},
            "The website asks for a user name and password without encryption", 1},
    };
    std::size_t logged = 0;
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        WorkerHarness harness;
        harness.SetAddress(row.address);
        const AddressParseResult parsed = ParseDownloadAddress(row.address);
        SiteLogin login {
            SiteOrigin::Of(parsed.target.protocol, parsed.target.host, parsed.target.port),
            row.login.value_or(Credentials {})};
        if (row.login)
            GiveLogin(harness, login);
        harness.Run();
        logged += row.requests;
        EXPECT_EQ(nginx.RequestLines(logged).size(), logged);
        if (row.failure) {
            EXPECT_EQ(harness.Lines().back(), harness.FailureLine(row.failure));
            EXPECT_EQ(harness.m_job.m_bNoRetry, 1);
            EXPECT_FALSE(std::filesystem::exists(harness.DownloadPath()));
        } else {
            EXPECT_EQ(harness.m_job.m_bAttemptFailed, 0) << harness.Lines().back();
            EXPECT_EQ(
                FileDifference(nginx.RootDir() / "private" / "f.bin", harness.DownloadPath()), "");
        }
    }
}

const std::string kFtpBody = "the file's bytes";

struct FtpRun
{
    std::vector<std::string> lines;
    bool final = false;
    std::string file;
    std::string commands;
};

FtpRun RunFtp(FtpResponder responder, const Credentials &login, int sitePortOffset = 0)
{
    responder.file = kFtpBody;
    ScriptedServer server(std::move(responder));
    WorkerHarness harness;
    harness.SetAddress("ftp://127.0.0.1:" + std::to_string(server.Port()) + "/f.bin");
    SiteLogin site {SiteOrigin::Of("ftp", "127.0.0.1", server.Port() + sitePortOffset), login};
    GiveLogin(harness, site);
    harness.Run();
    return {harness.Lines(), harness.m_job.m_bNoRetry == 1,
        std::filesystem::exists(harness.DownloadPath()) ? harness.Downloaded() : "",
        server.Received()};
}

TEST(FtpLogin, TheSitesLoginGoesInUserAndPass)
{
    const FtpRun run = RunFtp({}, {"anne", "s3cr3t"});
    EXPECT_EQ(run.file, kFtpBody);
    EXPECT_TRUE(run.commands.starts_with("user anne\r\npass s3cr3t\r\ntype A\r\n")) << run.commands;
    for (const std::string &line : run.lines)
        EXPECT_EQ(line.find("s3cr3t"), std::string::npos) << line;
}

TEST(FtpLogin, ALoginForAnotherPortLeavesTheLoginAnonymous)
{
    const FtpRun run = RunFtp({}, {"anne", "s3cr3t"}, 1);
    EXPECT_EQ(run.file, kFtpBody);
    EXPECT_TRUE(run.commands.starts_with("user anonymous\r\npass visit@\r\n")) << run.commands;
}

TEST(FtpLogin, A530ToThePasswordIsFinal)
{
    FtpResponder responder;
    responder.replies = {{"PASS", "530 Login incorrect.\r\n"}};
    const FtpRun run = RunFtp(std::move(responder), {"anne", "wrong"});
    EXPECT_TRUE(run.final);
    EXPECT_EQ(run.file, "");
    EXPECT_NE(run.lines.back().find("Website prohibits the download"), std::string::npos)
        << run.lines.back();
}

TEST(FtpLogin, ALoginWithALineBreakIsNeverSent)
{
    const FtpRun run = RunFtp({}, {"anne", "x\r\nDELE f.bin"});
    EXPECT_TRUE(run.final);
    EXPECT_EQ(run.commands.find("user"), std::string::npos) << run.commands;
    EXPECT_EQ(run.commands.find("DELE"), std::string::npos) << run.commands;
    EXPECT_TRUE(run.lines.back().ends_with(
        ": The user name or password holds a line break and is not sent"))
        << run.lines.back();
}

} // namespace
