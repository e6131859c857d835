#include "transfer/http/Redirect.h"
#include "transfer/http/UriReference.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr const char *kRfcBase = "http://a/b/c/d;p?q";

// RFC 3986, sections 5.4.1 and 5.4.2, the strict resolver's answers.
const struct
{
    const char *reference;
    const char *target;
} kRfcExamples[] = {
    {"g:h", "g:h"},
    {"g", "http://a/b/c/g"},
    {"./g", "http://a/b/c/g"},
    {"g/", "http://a/b/c/g/"},
    {"/g", "http://a/g"},
    {"//g", "http://g"},
    {"?y", "http://a/b/c/d;p?y"},
    {"g?y", "http://a/b/c/g?y"},
    {"#s", "http://a/b/c/d;p?q#s"},
    {"g#s", "http://a/b/c/g#s"},
    {"g?y#s", "http://a/b/c/g?y#s"},
    {";x", "http://a/b/c/;x"},
    {"g;x", "http://a/b/c/g;x"},
    {"g;x?y#s", "http://a/b/c/g;x?y#s"},
    {"", "http://a/b/c/d;p?q"},
    {".", "http://a/b/c/"},
    {"./", "http://a/b/c/"},
    {"..", "http://a/b/"},
    {"../", "http://a/b/"},
    {"../g", "http://a/b/g"},
    {"../..", "http://a/"},
    {"../../", "http://a/"},
    {"../../g", "http://a/g"},
    {"../../../g", "http://a/g"},
    {"../../../../g", "http://a/g"},
    {"/./g", "http://a/g"},
    {"/../g", "http://a/g"},
    {"g.", "http://a/b/c/g."},
    {".g", "http://a/b/c/.g"},
    {"g..", "http://a/b/c/g.."},
    {"..g", "http://a/b/c/..g"},
    {"./../g", "http://a/b/g"},
    {"./g/.", "http://a/b/c/g/"},
    {"g/./h", "http://a/b/c/g/h"},
    {"g/../h", "http://a/b/c/h"},
    {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
    {"g;x=1/../y", "http://a/b/c/y"},
    {"g?y/./x", "http://a/b/c/g?y/./x"},
    {"g?y/../x", "http://a/b/c/g?y/../x"},
    {"g#s/./x", "http://a/b/c/g#s/./x"},
    {"g#s/../x", "http://a/b/c/g#s/../x"},
    {"http:g", "http:g"},
};

TEST(UriReference, ResolvesEveryExampleOfTheStandard)
{
    for (const auto &[reference, target] : kRfcExamples)
        EXPECT_EQ(ResolveReference(kRfcBase, reference), target) << "reference " << reference;
}

TEST(UriReference, ResolvesAgainstABaseWithoutAPath)
{
    EXPECT_EQ(ResolveReference("http://a", "g"), "http://a/g");
    EXPECT_EQ(ResolveReference("http://a?q", ""), "http://a?q");
    EXPECT_EQ(ResolveReference("https://a:8443", "../x?y"), "https://a:8443/x?y");
}

TEST(UriReference, RemovesDotSegmentsAsTheStandardShows)
{
    EXPECT_EQ(RemoveDotSegments("/a/b/c/./../../g"), "/a/g");
    EXPECT_EQ(RemoveDotSegments("mid/content=5/../6"), "mid/6");
    EXPECT_EQ(RemoveDotSegments("/.."), "/");
    EXPECT_EQ(RemoveDotSegments(""), "");
}

TEST(UriReference, TellsAnAbsentPartFromAnEmptyOne)
{
    const UriReference parts = SplitUriReference("http://a/b?");
    EXPECT_EQ(parts.scheme, "http");
    EXPECT_EQ(parts.authority, "a");
    EXPECT_EQ(parts.path, "/b");
    EXPECT_EQ(parts.query, "");
    EXPECT_EQ(parts.fragment, std::nullopt);
    EXPECT_EQ(JoinUriReference(parts), "http://a/b?");
    EXPECT_EQ(SplitUriReference("//h").authority, "h");
    EXPECT_EQ(SplitUriReference(":x").scheme, std::nullopt) << "a scheme is never empty";
    EXPECT_EQ(SplitUriReference("a/b:c").scheme, std::nullopt) << "a colon after a slash";
}

TEST(Redirect, FollowsOnlyTheFiveRedirectCodes)
{
    for (const char *code : {"301", "302", "303", "307", "308"})
        EXPECT_TRUE(IsFollowedRedirect(code)) << code;
    for (const char *code : {"300", "304", "305", "306", "200", "30", "3010", ""})
        EXPECT_FALSE(IsFollowedRedirect(code)) << code;
}

TEST(Redirect, FindsTheLocationFieldInAnyCase)
{
    EXPECT_EQ(FindLocation("HTTP/1.1 301 Moved\r\nServer: x\r\nlocation:  /y \t\r\n\r\n"), "/y");
    EXPECT_EQ(FindLocation("HTTP/1.1 302 Found\r\nLOCATION:https://m/f\r\n\r\n"), "https://m/f");
    EXPECT_EQ(FindLocation("HTTP/1.1 302 Found\r\nX-Location: /no\r\n\r\n"), std::nullopt);
    EXPECT_EQ(FindLocation("Location: /in-the-status-line\r\n\r\n"), std::nullopt);
    EXPECT_EQ(FindLocation("HTTP/1.1 302 Found\r\nLocation: /a\r\nLocation: /b\r\n\r\n"), "/a");
}

const std::string kMirror = "https://mirror.example.org/pub/";
const std::string kLongQuery(9000, 'q');

struct HopCase
{
    const char *name;
    std::string current;
    std::string location;
    // Followed: the address and its parts. Refused: the message, in address.
    bool followed;
    std::string address;
    std::string protocol = {};
    std::string host = {};
    std::int32_t port = 0;
    std::string path = {};
};

const HopCase kHops[] = {
    {"absolute https", "http://alpha/f.zip", "https://mirror.example.org/pub/f.zip", true,
        "https://mirror.example.org/pub/f.zip", "https", "mirror.example.org", 443, "/pub/f.zip"},
    {"relative path", "https://alpha/a/b/f.zip", "../c/g.zip?x=1", true,
        "https://alpha/a/c/g.zip?x=1", "https", "alpha", 443, "/a/c/g.zip?x=1"},
    {"absolute path keeps the port", "http://alpha:8080/a/f.zip", "/b/f.zip", true,
        "http://alpha:8080/b/f.zip", "http", "alpha", 8080, "/b/f.zip"},
    {"network path keeps the scheme", "https://alpha/f", "//beta:8443/g", true,
        "https://beta:8443/g", "https", "beta", 8443, "/g"},
    {"scheme in capitals", "http://alpha/f", "HTTPS://Beta/G", true, "https://Beta/G", "https",
        "Beta", 443, "/G"},
    {"blanks around it are no part of it", "http://alpha/f", " \t/g ", true, "http://alpha/g",
        "http", "alpha", 80, "/g"},
    {"fragment is never requested", "http://alpha/f", "/g#part", true, "http://alpha/g", "http",
        "alpha", 80, "/g"},
    {"empty path is the root", "http://alpha/f", "https://beta", true, "https://beta/", "https",
        "beta", 443, "/"},
    {"the protocol's own port is left out", "http://alpha/f", "https://beta:443/g", true,
        "https://beta/g", "https", "beta", 443, "/g"},
    {"empty port is the protocol's own", "http://alpha/f", "http://beta:/g", true, "http://beta/g",
        "http", "beta", 80, "/g"},
    {"user name is never sent", "http://alpha/f", "http://user:secret@beta/g", true,
        "http://beta/g", "http", "beta", 80, "/g"},
    {"IPv6 literal", "http://alpha/f", "http://[::1]:8080/g", true, "http://[::1]:8080/g", "http",
        "::1", 8080, "/g"},
    {"blanks and UTF-8 are encoded, escapes kept", "http://alpha/f",
        "/dir name/\xC3\xA9t\xC3\xA9%20.zip?a b", true,
        "http://alpha/dir%20name/%C3%A9t%C3%A9%20.zip?a%20b", "http", "alpha", 80,
        "/dir%20name/%C3%A9t%C3%A9%20.zip?a%20b"},
    {"blanks of the address requested are encoded too", "http://alpha/dir name/f", "g", true,
        "http://alpha/dir%20name/g", "http", "alpha", 80, "/dir%20name/g"},
    {"signed mirror address of 9000 characters", "https://alpha/f", kMirror + "f.zip?" + kLongQuery,
        true, kMirror + "f.zip?" + kLongQuery, "https", "mirror.example.org", 443,
        "/pub/f.zip?" + kLongQuery},
    {"secure to secure stays", "https://alpha/f", "https://beta/g", true, "https://beta/g", "https",
        "beta", 443, "/g"},
    {"ftp job through a proxy may go to http", "ftp://alpha/pub/f", "http://beta/g", true,
        "http://beta/g", "http", "beta", 80, "/g"},

    {"secure to plain", "https://alpha/f", "http://alpha/f", false,
        "The server redirected the secure download to an address that is not secure"},
    {"secure to plain in capitals", "https://alpha/f", "HTTP://alpha/f", false,
        "The server redirected the secure download to an address that is not secure"},
    {"ftp", "http://alpha/f", "ftp://beta/pub/f", false,
        "The server redirected to an address that is neither http:// nor https://"},
    {"file", "http://alpha/f", "file:///etc/passwd", false,
        "The server redirected to an address that is neither http:// nor https://"},
    {"javascript", "http://alpha/f", "javascript:alert(1)", false,
        "The server redirected to an address that is neither http:// nor https://"},
    {"line break", "http://alpha/f", "/g\r\nSet-Cookie: x", false,
        "The server redirected to an address that is not valid"},
    {"zero byte", "http://alpha/f", std::string("/g\0h", 4), false,
        "The server redirected to an address that is not valid"},
    {"tab inside", "http://alpha/f", "/g\th", false,
        "The server redirected to an address that is not valid"},
    {"delete character", "http://alpha/f", "/g\x7F", false,
        "The server redirected to an address that is not valid"},
    {"empty", "http://alpha/f", "  ", false,
        "The server redirected to an address that is not valid"},
    {"no host", "http://alpha/f", "http:///g", false,
        "The server redirected to an address that is not valid"},
    {"no authority", "http://alpha/f", "http:g", false,
        "The server redirected to an address that is not valid"},
    {"port that is no number", "http://alpha/f", "http://beta:8o/g", false,
        "The server redirected to an address that is not valid"},
    {"port out of range", "http://alpha/f", "http://beta:65536/g", false,
        "The server redirected to an address that is not valid"},
    {"port zero", "http://alpha/f", "http://beta:0/g", false,
        "The server redirected to an address that is not valid"},
    {"host with a blank", "http://alpha/f", "http://be ta/g", false,
        "The server redirected to an address that is not valid"},
    {"IPv6 literal left open", "http://alpha/f", "http://[::1/g", false,
        "The server redirected to an address that is not valid"},
    {"longer than 16 KiB", "http://alpha/f", "/" + std::string(16 * 1024, 'x'), false,
        "The server redirected to an address that is too long"},
};

TEST(Redirect, FollowsOrRefusesALocation)
{
    for (const HopCase &hop : kHops) {
        SCOPED_TRACE(hop.name);
        const RedirectHop result = FollowLocation(hop.current, hop.location);
        if (!hop.followed) {
            EXPECT_EQ(result.step, Step::Failed(hop.address, true)) << result.step.message;
            continue;
        }
        ASSERT_EQ(result.step, Step::GoOn()) << result.step.message;
        // The start shows what differs without printing kilobytes.
        EXPECT_EQ(result.address.substr(0, 200), hop.address.substr(0, 200));
        EXPECT_TRUE(result.address == hop.address);
        EXPECT_EQ(result.protocol, hop.protocol);
        EXPECT_EQ(result.host, hop.host);
        EXPECT_EQ(result.port, hop.port);
        EXPECT_EQ(result.path, hop.path);
    }
}

TEST(Redirect, ReportLineNamesWhereItGoes)
{
    EXPECT_EQ(RedirectLine("https://mirror.example.org/pub/f.zip"),
        "Redirected to https://mirror.example.org/pub/f.zip");
}

TEST(RedirectChain, FollowsTenHopsAndRefusesTheEleventh)
{
    RedirectChain chain("http://alpha/0");
    for (int hop = 1; hop <= kMaxRedirects; ++hop)
        EXPECT_EQ(chain.Take("http://alpha/" + std::to_string(hop)), Step::GoOn()) << "hop " << hop;
    EXPECT_EQ(chain.Take("http://alpha/11"),
        Step::Failed("The server redirected more than 10 times", true));
}

TEST(RedirectChain, RefusesToGoBackToAnAddressAlreadyRequested)
{
    RedirectChain chain("http://Alpha/f");
    const Step loop = Step::Failed("The server redirected in a loop", true);
    EXPECT_EQ(chain.Take("https://alpha/f"), Step::GoOn());
    EXPECT_EQ(chain.Take("http://beta/F"), Step::GoOn());
    EXPECT_EQ(chain.Take("HTTP://alpha/f"), loop) << "scheme and host in any case";
    EXPECT_EQ(chain.Take("http://beta/f"), Step::GoOn()) << "the path keeps its case";
}

TEST(RedirectChain, RedirectToItselfIsALoop)
{
    RedirectChain chain("https://alpha/f");
    const RedirectHop hop = FollowLocation("https://alpha/f", "/f");
    ASSERT_TRUE(hop.step.GoesOn());
    EXPECT_EQ(chain.Take(hop.address), Step::Failed("The server redirected in a loop", true));
}

} // namespace
