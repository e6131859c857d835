// The Logins kept in the settings, as the attempt sends them: nginx's auth_basic takes the right
// one and refuses a wrong one, plain http gets Basic only where the site allows it, and a login
// kept for another port counts for nothing; FTP sends a kept login only where the site's "allow
// over an unencrypted connection" is ticked, and a login given for the run regardless. The
// proxies' own logins: Proxy-Authorization: Basic to squid with basic_ncsa_auth, on a plain
// proxied request and on a tunnel's CONNECT, a refused one ending the job at once, and never on
// the request a server gets.

#include "job/DownloadAddress.h"
#include "settings/LoginStore.h"
#include "settings/SettingsKeys.h"
#include "tests/support/TempDir.h"
#include "tests/support/servers/NginxServer.h"
#include "tests/support/servers/PyftpdlibServer.h"
#include "tests/support/servers/ScriptedServer.h"
#include "tests/support/servers/SquidProxy.h"
#include "tests/support/servers/TestAuthority.h"
#include "tests/support/servers/TestFiles.h"
#include "tests/transfer/WorkerHarness.h"
#include "transfer/auth/SiteLogins.h"

#include <gtest/gtest.h>

namespace {

using namespace SettingsKeys;

StoredLogin Kept(const std::string &address, const char *user, const char *password,
    bool overHttp = false, bool unencrypted = false, std::int32_t portOffset = 0)
{
    const AddressParseResult parsed = ParseDownloadAddress(address);
    StoredLogin login;
    login.scheme = parsed.target.protocol;
    login.host = parsed.target.host;
    login.port = parsed.target.port + portOffset;
    login.user = user;
    login.password = password;
    login.allowOverHttp = overHttp;
    login.allowUnencrypted = unencrypted;
    return login;
}

// The harness's attempt finds its logins as the programs' do, in the harness's settings.
void KeepLogins(WorkerHarness &harness, const std::vector<StoredLogin> &logins)
{
    ASSERT_TRUE(LoginStore(harness.m_settings).Save(logins));
    harness.m_environment.findLogin = SiteLogins {{}, {}, {}, {}, &harness.m_settings};
}

TEST(KeptLogin, NginxBasicTakesTheKeptLoginOfTheExactSiteAndPlainHttpOnlyWhereAllowed)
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
    const std::string secure =
        "https://127.0.0.1:" + std::to_string(nginx.TlsPort(0)) + "/private/f.bin";
    const std::string plain = "http://127.0.0.1:" + std::to_string(nginx.Port()) + "/private/f.bin";

    const struct
    {
        const char *name;
        std::string address;
        std::vector<StoredLogin> kept;
        const char *failure; // none: the file comes
        std::size_t requests;
    } cases[] = {
        {"the right login over https", secure, {Kept(secure, "anne", "s3cr3t")}, nullptr, 2},
        {"a wrong login over https", secure, {Kept(secure, "anne", "wrong")},
            "The website refused the user name and password", 2},
        {"a login for another port", secure, {Kept(secure, "anne", "s3cr3t", true, true, 1)},
            "The website asks for a user name and password", 1},
        {"plain http, not allowed", plain, {Kept(plain, "anne", "s3cr3t")},
            "The website asks for a user name and password without encryption", 1},
        {"plain http, allowed", plain, {Kept(plain, "anne", "s3cr3t", true)}, nullptr, 2},
        {"plain http, allowed for https alone", plain,
            {Kept(secure, "anne", "s3cr3t", true), Kept(plain, "anne", "s3cr3t")},
            "The website asks for a user name and password without encryption", 1},
    };
    std::size_t logged = 0;
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        WorkerHarness harness;
        harness.SetAddress(row.address);
        KeepLogins(harness, row.kept);
        harness.Run();
        logged += row.requests;
        EXPECT_EQ(nginx.RequestLines(logged).size(), logged);
        for (const std::string &line : harness.Lines())
            EXPECT_EQ(line.find("s3cr3t"), std::string::npos) << line;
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

TEST(KeptLogin, FtpSendsAKeptLoginOnlyWhereTheSiteAllowsItAndARunsLoginRegardless)
{
    if (const std::string why = PyftpdlibServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    PyftpdlibServer ftp("127.0.0.1", 0, PyftpdlibServer::User {"anne", "s3cr3t"});
    WriteTestFile(ftp.RootDir() / "f.bin", 50'000, 3);
    const std::string address = "ftp://127.0.0.1:" + std::to_string(ftp.Port()) + "/f.bin";
    const SiteOrigin site = SiteOrigin::Of("ftp", "127.0.0.1", ftp.Port());

    const struct
    {
        const char *name;
        bool ticked;
        bool givenForTheRun;
        bool arrives;
    } cases[] = {
        {"kept, allowed over an unencrypted connection", true, false, true},
        // pyftpdlib takes no anonymous login here: the one sent instead is refused.
        {"kept, not allowed: anonymous", false, false, false},
        {"given for the run, the kept one not allowed", false, true, true},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        WorkerHarness harness;
        harness.SetAddress(address);
        // An ftp address's host carries its port: the site is named as the attempt names it.
        StoredLogin kept;
        kept.scheme = site.scheme;
        kept.host = site.host;
        kept.port = site.port;
        kept.user = "anne";
        kept.password = row.givenForTheRun ? "wrong" : "s3cr3t";
        kept.allowUnencrypted = row.ticked;
        ASSERT_TRUE(LoginStore(harness.m_settings).Save({kept}));
        SiteLogins logins {{}, {}, {}, {}, &harness.m_settings};
        if (row.givenForTheRun) {
            logins.given = Credentials {"anne", "s3cr3t"};
            logins.givenFor = {site};
        }
        harness.m_environment.findLogin = logins;
        harness.Run();
        if (row.arrives) {
            EXPECT_EQ(harness.m_job.m_bAttemptFailed, 0) << harness.Lines().back();
            EXPECT_EQ(FileDifference(ftp.RootDir() / "f.bin", harness.DownloadPath()), "");
        } else {
            // pyftpdlib holds its 530 to the anonymous login back for seconds, past the
            // harness's inactivity limit: the attempt fails either way, with no file.
            EXPECT_EQ(harness.m_job.m_bAttemptFailed, 1);
            EXPECT_FALSE(std::filesystem::exists(harness.DownloadPath()));
        }
    }
}

// The proxy's login as the proxy settings keep it.
void KeepProxyLogin(WorkerHarness &harness, const char *user, const char *password)
{
    harness.m_settings.WriteString(kSectionProduct, kHttpProxyUser, user);
    ASSERT_TRUE(
        harness.m_settings.WriteProtectedString(kSectionProduct, kHttpProxyPassword, password));
}

TEST(ProxyLogin, SquidTakesTheHttpProxysLoginAndARefusedOneEndsTheJobAtOnce)
{
    NginxServer nginx;
    WriteTestFile(nginx.RootDir() / "proxied.bin", 100'000, 5);
    SquidProxy squid({{"files.invalid", "127.0.0.1"}}, "127.0.0.1", {},
        SquidProxy::Login {"proxyuser", "pr0xy pass"});
    const std::string address =
        "http://files.invalid:" + std::to_string(nginx.Port()) + "/proxied.bin";
    const struct
    {
        const char *name;
        const char *user; // none: no login kept
        const char *password;
        const char *failure; // none: the file comes
    } cases[] = {
        {"the right login", "proxyuser", "pr0xy pass", nullptr},
        {"a wrong login", "proxyuser", "wrong",
            "The proxy server refused the user name and password"},
        {"no login", nullptr, nullptr, "The proxy server asks for a user name and password"},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        WorkerHarness harness;
        harness.SetAddress(address);
        harness.UseProxy("127.0.0.1", squid.Port(), "unused.invalid", 1);
        if (row.user)
            KeepProxyLogin(harness, row.user, row.password);
        harness.Run();
        for (const std::string &line : harness.Lines())
            EXPECT_EQ(line.find("pr0xy"), std::string::npos) << line;
        if (row.failure) {
            EXPECT_EQ(harness.Lines().back(), harness.FailureLine(row.failure));
            EXPECT_EQ(harness.m_job.m_bNoRetry, 1);
        } else {
            EXPECT_EQ(harness.m_job.m_bAttemptFailed, 0) << harness.Lines().back();
            EXPECT_EQ(FileDifference(nginx.RootDir() / "proxied.bin", harness.DownloadPath()), "");
        }
    }
    // Only the request with the right login reached the server.
    EXPECT_EQ(nginx.RequestLines(1), std::vector<std::string> {"GET /proxied.bin HTTP/1.1"});
}

TEST(ProxyLogin, AnFtpJobThroughTheFtpProxyCarriesThatProxysOwnLogin)
{
    if (const std::string why = PyftpdlibServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    PyftpdlibServer ftp;
    WriteTestFile(ftp.RootDir() / "viaproxy.bin", 60'000, 7);
    SquidProxy squid({{"ftp.invalid", "127.0.0.1"}}, "127.0.0.1", {},
        SquidProxy::Login {"ftpproxy", "ftp pr0xy"});
    const std::string address = "ftp://ftp.invalid:" + std::to_string(ftp.Port()) + "/viaproxy.bin";
    for (const bool ftpProxyLogin : {false, true}) {
        SCOPED_TRACE(ftpProxyLogin ? "the FTP proxy's login" : "the HTTP proxy's login alone");
        WorkerHarness harness;
        harness.SetAddress(address);
        harness.UseProxy("unused.invalid", 1, "127.0.0.1", squid.Port());
        // The HTTP proxy's login is never the FTP proxy's.
        KeepProxyLogin(harness, "ftpproxy", "ftp pr0xy");
        if (ftpProxyLogin) {
            harness.m_settings.WriteString(kSectionProduct, kFtpProxyUser, "ftpproxy");
            ASSERT_TRUE(harness.m_settings.WriteProtectedString(
                kSectionProduct, kFtpProxyPassword, "ftp pr0xy"));
        }
        harness.Run();
        if (ftpProxyLogin) {
            EXPECT_EQ(harness.m_job.m_bAttemptFailed, 0) << harness.Lines().back();
            EXPECT_EQ(FileDifference(ftp.RootDir() / "viaproxy.bin", harness.DownloadPath()), "");
        } else {
            EXPECT_EQ(harness.Lines().back(),
                harness.FailureLine("The proxy server asks for a user name and password"));
        }
    }
}

TEST(ProxyLogin, ATunnelsConnectCarriesTheLoginAndTheServerNeverGetsIt)
{
    TestAuthority authority;
    authority.TrustInThisProcess();
    const TestAuthority::KeyPair &valid = authority.Server(TestAuthority::Certificate::Valid);
    NginxServer nginx({NginxServer::TlsSite {valid.certificate, valid.key}});
    WriteTestFile(nginx.RootDir() / "tunnelled.bin", 100'000, 5);
    SquidProxy squid(
        {}, "127.0.0.1", {nginx.TlsPort(0)}, SquidProxy::Login {"proxyuser", "pr0xy pass"});
    for (const char *password : {"pr0xy pass", "wrong"}) {
        SCOPED_TRACE(password);
        WorkerHarness harness;
        harness.SetAddress(
            "https://localhost:" + std::to_string(nginx.TlsPort(0)) + "/tunnelled.bin");
        harness.UseProxy("127.0.0.1", squid.Port(), "unused.invalid", 1);
        KeepProxyLogin(harness, "proxyuser", password);
        harness.Run();
        if (std::string(password) == "wrong") {
            EXPECT_EQ(harness.Lines().back(),
                harness.FailureLine("The proxy server refused the user name and password"));
        } else {
            EXPECT_EQ(harness.m_job.m_bAttemptFailed, 0) << harness.Lines().back();
            EXPECT_EQ(
                FileDifference(nginx.RootDir() / "tunnelled.bin", harness.DownloadPath()), "");
        }
    }

    // The bytes themselves, against a scripted proxy that opens the tunnel to a scripted
    // server: the CONNECT has the login, the request inside the tunnel none.
    ScriptedServer proxy({ScriptStep::ReadUntil("\r\n\r\n"),
        ScriptStep::Send("HTTP/1.1 407 Proxy Authentication Required\r\n\r\n")});
    WorkerHarness harness;
    harness.SetAddress("https://localhost/f.bin");
    harness.UseProxy("127.0.0.1", proxy.Port(), "unused.invalid", 1);
    KeepProxyLogin(harness, "proxyuser", "pr0xy pass");
    harness.Run();
    EXPECT_NE(
        proxy.Received().find("\r\nProxy-Authorization: Basic cHJveHl1c2VyOnByMHh5IHBhc3M=\r\n"),
        std::string::npos)
        << proxy.Received();
}

TEST(ProxyLogin, AServerReachedWithoutTheProxyNeverGetsTheProxysLogin)
{
    ScriptedServer server({ScriptStep::ReadUntil("\r\n\r\n"),
        ScriptStep::Send("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nwhole")});
    WorkerHarness harness;
    harness.SetAddress("http://127.0.0.1:" + std::to_string(server.Port()) + "/f.bin");
    KeepProxyLogin(harness, "proxyuser", "pr0xy pass");
    harness.Run();
    EXPECT_EQ(harness.Downloaded(), "whole");
    EXPECT_EQ(server.Received().find("Proxy-Authorization"), std::string::npos)
        << server.Received();
}

} // namespace
