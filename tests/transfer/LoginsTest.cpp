// Logins and cookies as the requests will carry them: the user part of an address taken out,
// the .netrc read, the Basic and Digest answers (against RFC 7616's and RFC 2617's worked
// examples) and the cookies a request may carry (RFC 6265).

#include "tests/support/TempDir.h"
#include "transfer/auth/AddressUserinfo.h"
#include "transfer/auth/CookieMatch.h"
#include "transfer/auth/HttpAuthorization.h"
#include "transfer/auth/HttpChallenge.h"
#include "transfer/auth/Netrc.h"
#include "transfer/auth/SiteLogins.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

struct UserinfoCase
{
    const char *name;
    const char *address;
    const char *without;
    std::optional<Credentials> credentials;
    bool refused;
};

TEST(AddressUserinfoTest, TheUserPartIsTakenOutOfTheAddress)
{
    const UserinfoCase cases[] = {
        {"none", "https://example.org/a@b.zip", "https://example.org/a@b.zip", std::nullopt, false},
        {"user and password", "ftp://anne:s3cr3t@example.org/pub/f.iso",
            "ftp://example.org/pub/f.iso", Credentials {"anne", "s3cr3t"}, false},
        {"user alone", "https://anne@example.org:8443/f.zip", "https://example.org:8443/f.zip",
            Credentials {"anne", ""}, false},
        {"escapes decoded", "https://anne%40home:p%3Ass%20w@example.org/f", "https://example.org/f",
            Credentials {"anne@home", "p:ss w"}, false},
        {"the last @ of the authority", "ftp://a@b:c@d@example.org/f", "ftp://example.org/f",
            Credentials {"a@b", "c@d"}, false},
        {"@ in the query only", "http://example.org/dl?to=a@b", "http://example.org/dl?to=a@b",
            std::nullopt, false},
        {"empty password", "ftp://anne:@example.org/f", "ftp://example.org/f",
            Credentials {"anne", ""}, false},
        {"line feed in the password", "ftp://anne:a%0D%0APASS%20x@example.org/f",
            "ftp://example.org/f", std::nullopt, true},
        {"NUL in the user name", "https://an%00ne:x@example.org/f", "https://example.org/f",
            std::nullopt, true},
        {"no scheme", "example.org/f", "example.org/f", std::nullopt, false},
    };
    for (const UserinfoCase &row : cases) {
        const UserinfoSplit split = SplitUserinfo(row.address);
        EXPECT_EQ(split.address, row.without) << row.name;
        EXPECT_EQ(split.credentials, row.credentials) << row.name;
        EXPECT_EQ(split.refused, row.refused) << row.name;
    }
}

TEST(CredentialsTest, LineBreaksAndNulAreRefused)
{
    EXPECT_TRUE(IsCredentialText("anne"));
    EXPECT_TRUE(IsCredentialText("p ss\tw\xC3\xB6rd"));
    EXPECT_TRUE(IsCredentialText(""));
    EXPECT_FALSE(IsCredentialText("a\rb"));
    EXPECT_FALSE(IsCredentialText("a\nb"));
    EXPECT_FALSE(IsCredentialText(std::string_view("a\0b", 3)));
}

constexpr const char *kNetrc = "# not a comment in netrc, just tokens\n"
                               "machine ftp.example.org login anne password s3cr3t\n"
                               "machine Files.Example.ORG\n"
                               "    login bob\n"
                               "    password \"two words\\\" and \\\\\"\n"
                               "macdef init\n"
                               "cd /pub\n"
                               "machine macro.example.org login inside password macro\n"
                               "\n"
                               "machine nopass.example.org login carol\n"
                               "machine cr.example.org login dave password \"a\rb\"\n"
                               "default login everyone password everywhere\n"
                               "machine after.example.org login erin password later\n";

TEST(NetrcTest, OnlyAnExactMachineGivesItsLoginAndDefaultNone)
{
    struct Case
    {
        const char *host;
        std::optional<Credentials> login;
    };
    const Case cases[] = {
        {"ftp.example.org", Credentials {"anne", "s3cr3t"}},
        {"files.example.org", Credentials {"bob", "two words\" and \\"}},
        {"nopass.example.org", Credentials {"carol", ""}},
        {"after.example.org", Credentials {"erin", "later"}},
        // No suffix, prefix or default match.
        {"example.org", std::nullopt},
        {"www.ftp.example.org", std::nullopt},
        {"ftp.example.org.evil.test", std::nullopt},
        {"other.example.org", std::nullopt},
        // Inside a macro, no entry.
        {"macro.example.org", std::nullopt},
        {"cr.example.org", std::nullopt},
    };
    for (const Case &row : cases)
        EXPECT_EQ(NetrcLogin(kNetrc, row.host), row.login) << row.host;
}

TEST(NetrcTest, TheFileCountsOnTheDefaultPortAndNetrcNamesIt)
{
    EXPECT_EQ(NetrcPath("/tmp/x", "/home/anne"), "/tmp/x");
    EXPECT_EQ(NetrcPath("", "/home/anne"), "/home/anne/.netrc");
    EXPECT_EQ(NetrcPath(nullptr, "/home/anne"), "/home/anne/.netrc");
    EXPECT_EQ(NetrcPath(nullptr, nullptr), "");

    const TempDir dir;
    const std::string path = dir.File("netrc");
    std::ofstream(path) << kNetrc;
    EXPECT_EQ(ReadNetrcLogin(path, SiteOrigin::Of("ftp", "FTP.example.org", 21), 21),
        (Credentials {"anne", "s3cr3t"}));
    EXPECT_EQ(
        ReadNetrcLogin(path, SiteOrigin::Of("ftp", "ftp.example.org", 2121), 21), std::nullopt);
    EXPECT_EQ(ReadNetrcLogin(dir.File("missing"), SiteOrigin::Of("ftp", "ftp.example.org", 21), 21),
        std::nullopt);
}

TEST(SiteLoginsTest, TheRunsLoginCountsForItsSitesAloneAndTheNetrcForTheWebOnItsDefaultPorts)
{
    const TempDir dir;
    const std::string path = dir.File("netrc");
    std::ofstream(path) << "machine files.example.org login nina password fromnetrc\n"
                           "machine ftp.example.org login nina password fromnetrc\n";
    const SiteLogins logins {Credentials {"anne", "given"},
        {SiteOrigin::Of("https", "files.example.org", 8443)}, path,
        {{SiteOrigin::Of("ftp", "ftp.example.org", 2121), Credentials {"typed", "inaddress"}}}};
    struct Case
    {
        const char *name;
        SiteOrigin site;
        std::optional<Credentials> login;
    };
    const Case cases[] = {
        {"the run's site", SiteOrigin::Of("https", "Files.example.org", 8443),
            Credentials {"anne", "given"}},
        {"https on 443: the netrc", SiteOrigin::Of("https", "files.example.org", 443),
            Credentials {"nina", "fromnetrc"}},
        {"http on 80: the netrc", SiteOrigin::Of("http", "files.example.org", 80),
            Credentials {"nina", "fromnetrc"}},
        {"http on another port", SiteOrigin::Of("http", "files.example.org", 8080), std::nullopt},
        {"ftp: never the netrc", SiteOrigin::Of("ftp", "ftp.example.org", 21), std::nullopt},
        {"ftp: the address's own user part", SiteOrigin::Of("ftp", "ftp.example.org", 2121),
            Credentials {"typed", "inaddress"}},
        {"another host", SiteOrigin::Of("https", "cdn.example.org", 8443), std::nullopt},
    };
    for (const Case &row : cases)
        EXPECT_EQ(logins(row.site), row.login) << row.name;
}

TEST(HttpChallengeTest, ChallengesAreReadWithTheirParameters)
{
    const std::vector<HttpChallenge> challenges = ParseChallenges(
        R"(Basic realm="Files, \"all\"", Digest realm="http-auth@example.org", qop="auth, auth-int", algorithm=SHA-256, nonce="7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v",Negotiate abc+/d==, NTLM)");
    ASSERT_EQ(challenges.size(), 4U);
    EXPECT_EQ(challenges[0].scheme, "Basic");
    EXPECT_EQ(challenges[0].Parameter("realm"), "Files, \"all\"");
    EXPECT_TRUE(challenges[1].IsScheme("digest"));
    EXPECT_EQ(challenges[1].Parameter("qop"), "auth, auth-int");
    EXPECT_EQ(challenges[1].Parameter("algorithm"), "SHA-256");
    EXPECT_EQ(challenges[1].Parameter("nonce"), "7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v");
    EXPECT_EQ(challenges[2].token68, "abc+/d==");
    EXPECT_EQ(challenges[3].scheme, "NTLM");
    // An unclosed quote ends the list before it.
    EXPECT_EQ(ParseChallenges(R"(Basic realm="a", Digest realm="open)").size(), 1U);
    EXPECT_TRUE(ParseChallenges("").empty());
}

TEST(HttpAuthorizationTest, BasicIsTheBase64OfUserAndPassword)
{
    EXPECT_EQ(BasicAuthorization({"Aladdin", "open sesame"}), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    EXPECT_EQ(BasicAuthorization({"test", "123\xC2\xA3"}), "Basic dGVzdDoxMjPCow==");
    EXPECT_EQ(BasicAuthorization({"a:b", "c"}), std::nullopt);
    EXPECT_EQ(BasicAuthorization({"a", "b\r\nX-Evil: 1"}), std::nullopt);
}

HttpChallenge Rfc7616Challenge(const char *algorithm)
{
    return ParseChallenges(std::string("Digest realm=\"http-auth@example.org\", qop=\"auth, "
                                       "auth-int\", algorithm=")
        + algorithm
        + ", nonce=\"7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v\", "
          "opaque=\"FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS\"")
        .front();
}

const DigestRequest kRfc7616Request {
    "GET", "/dir/index.html", "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ", 1};

TEST(HttpAuthorizationTest, DigestAnswersAreThoseOfRfc7616)
{
    const Credentials mufasa {"Mufasa", "Circle of Life"};
    EXPECT_EQ(DigestAuthorization(Rfc7616Challenge("SHA-256"), mufasa, kRfc7616Request),
        "Digest username=\"Mufasa\", realm=\"http-auth@example.org\", "
        "nonce=\"7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v\", uri=\"/dir/index.html\", "
        "algorithm=SHA-256, "
        "response=\"753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1\", "
        "qop=auth, nc=00000001, cnonce=\"f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ\", "
        "opaque=\"FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS\"");
    const std::optional<std::string> md5 =
        DigestAuthorization(Rfc7616Challenge("MD5"), mufasa, kRfc7616Request);
    ASSERT_TRUE(md5);
    EXPECT_NE(md5->find("response=\"8ca523f5e9506fed4657c9700eebdbec\""), std::string::npos)
        << *md5;
    EXPECT_NE(md5->find("algorithm=MD5,"), std::string::npos) << *md5;
}

TEST(HttpAuthorizationTest, DigestAnswersAreThoseOfRfc2617AndItsOldForm)
{
    // RFC 2617, section 3.5: no algorithm parameter means MD5.
    const Credentials mufasa {"Mufasa", "Circle Of Life"};
    const DigestRequest request {"GET", "/dir/index.html", "0a4f113b", 1};
    const HttpChallenge withQop = ParseChallenges(
        R"(Digest realm="testrealm@host.com", qop="auth,auth-int", nonce="dcd98b7102dd2f0e8b11d0f600bfb0c093", opaque="5ccc069c403ebaf9f0171e9517f40e41")")
                                      .front();
    const std::optional<std::string> answer = DigestAuthorization(withQop, mufasa, request);
    ASSERT_TRUE(answer);
    EXPECT_NE(answer->find("response=\"6629fae49393a05397450978507c4ef1\""), std::string::npos)
        << *answer;
    // RFC 2069's form, without qop, over the same inputs: H(HA1:nonce:HA2), no nc or cnonce.
    const HttpChallenge old = ParseChallenges(
        R"(Digest realm="testrealm@host.com", nonce="dcd98b7102dd2f0e8b11d0f600bfb0c093")")
                                  .front();
    const std::optional<std::string> oldAnswer = DigestAuthorization(old, mufasa, request);
    ASSERT_TRUE(oldAnswer);
    EXPECT_NE(oldAnswer->find("response=\"670fd8c2df070c60b045671b8b24ff02\""), std::string::npos)
        << *oldAnswer;
    EXPECT_EQ(oldAnswer->find("cnonce"), std::string::npos);
    // A second request on the same nonce counts on.
    const std::optional<std::string> second =
        DigestAuthorization(withQop, mufasa, {"GET", "/dir/index.html", "0a4f113b", 2});
    ASSERT_TRUE(second);
    EXPECT_NE(second->find("nc=00000002"), std::string::npos);
}

TEST(HttpAuthorizationTest, DigestChallengesThatCannotBeAnsweredGetNothing)
{
    const Credentials mufasa {"Mufasa", "Circle of Life"};
    for (const char *value : {
             R"(Digest realm="r", nonce="n", qop="auth-int")",
             R"(Digest realm="r", nonce="n", algorithm=SHA-512-256)",
             R"(Digest realm="r", nonce="n", userhash=true)",
             R"(Digest nonce="n")",
             R"(Digest realm="r")",
             R"(Basic realm="r")",
         }) {
        EXPECT_EQ(DigestAuthorization(ParseChallenges(value).front(), mufasa, kRfc7616Request),
            std::nullopt)
            << value;
    }
    EXPECT_EQ(DigestAuthorization(Rfc7616Challenge("MD5"), {"Mufasa", "a\nb"}, kRfc7616Request),
        std::nullopt);
    // A quote in the user name is escaped, not left to end the string.
    const std::optional<std::string> quoted =
        DigestAuthorization(Rfc7616Challenge("MD5"), {"Mu\"fasa", "x"}, kRfc7616Request);
    ASSERT_TRUE(quoted);
    EXPECT_EQ(quoted->rfind("Digest username=\"Mu\\\"fasa\", ", 0), 0U) << *quoted;
}

TEST(HttpAuthorizationTest, TheStrongestChallengeIsChosenAndBasicOnlyWhereAllowed)
{
    const std::vector<HttpChallenge> all = ParseChallenges(
        R"(Basic realm="r", Digest realm="r", nonce="a", algorithm=MD5, Digest realm="r", nonce="b", algorithm=SHA-256)");
    ASSERT_EQ(all.size(), 3U);
    EXPECT_EQ(ChooseChallenge(all, true), &all[2]);
    const std::vector<HttpChallenge> md5AndBasic =
        ParseChallenges(R"(Basic realm="r", Digest realm="r", nonce="a")");
    EXPECT_EQ(ChooseChallenge(md5AndBasic, false), &md5AndBasic[1]);
    const std::vector<HttpChallenge> basic = ParseChallenges(R"(Basic realm="r")");
    EXPECT_EQ(ChooseChallenge(basic, true), &basic[0]);
    EXPECT_EQ(ChooseChallenge(basic, false), nullptr);
    const std::vector<HttpChallenge> other = ParseChallenges("Negotiate, NTLM");
    EXPECT_EQ(ChooseChallenge(other, true), nullptr);
    EXPECT_EQ(RandomClientNonce().size(), 32U);
    EXPECT_NE(RandomClientNonce(), RandomClientNonce());
}

TEST(CookieMatchTest, DomainsAndPathsMatchAsRfc6265Says)
{
    EXPECT_TRUE(DomainMatches("example.org", "example.org"));
    EXPECT_TRUE(DomainMatches("www.Example.org", "example.ORG"));
    EXPECT_FALSE(DomainMatches("badexample.org", "example.org"));
    EXPECT_FALSE(DomainMatches("example.org", "www.example.org"));
    EXPECT_FALSE(DomainMatches("1.2.3.4", "2.3.4"));
    EXPECT_TRUE(DomainMatches("1.2.3.4", "1.2.3.4"));

    EXPECT_TRUE(PathMatches("/", "/"));
    EXPECT_TRUE(PathMatches("/docs/a.zip", "/docs"));
    EXPECT_TRUE(PathMatches("/docs/a.zip", "/docs/"));
    EXPECT_FALSE(PathMatches("/docsother/a.zip", "/docs"));
    EXPECT_FALSE(PathMatches("/", "/docs"));
}

TEST(CookieMatchTest, ARequestCarriesOnlyTheCookiesForItsHostPathAndScheme)
{
    const std::vector<Cookie> jar {
        {"site", "1", ".example.org", "/", false, false},
        {"host", "2", "files.example.org", "/", false, true},
        {"deep", "3", "files.example.org", "/pub/iso", false, true},
        {"secure", "4", ".example.org", "/", true, false},
        {"other", "5", "other.test", "/", false, true},
        {"www", "6", "www.example.org", "/", false, true},
        {"", "bare", "files.example.org", "/", false, true},
    };
    struct Case
    {
        const char *name;
        const char *scheme;
        const char *host;
        const char *target;
        const char *line;
    };
    const Case cases[] = {
        {"https, deep path: longer paths first", "https", "files.example.org",
            "/pub/iso/disc.iso?x=1", "deep=3; site=1; host=2; secure=4; bare"},
        {"http: no secure cookie", "http", "files.example.org", "/pub/iso/disc.iso",
            "deep=3; site=1; host=2; bare"},
        {"another path", "https", "files.example.org", "/pub/isos/a.iso",
            "site=1; host=2; secure=4; bare"},
        {"the domain itself", "http", "example.org", "/f.zip", "site=1"},
        {"a host-only cookie stays on its host", "http", "sub.files.example.org", "/f", "site=1"},
        {"another host", "https", "cdn.test", "/f.zip", ""},
        {"a name that ends like the domain", "http", "notexample.org", "/", ""},
        {"an IP address", "http", "127.0.0.1", "/", ""},
    };
    for (const Case &row : cases)
        EXPECT_EQ(CookieLine(jar, row.scheme, row.host, row.target), row.line) << row.name;
}

} // namespace
