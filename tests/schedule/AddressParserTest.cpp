/*
 * Checks how a typed address is split into protocol, host, port, path and file name, or refused
 * with a message. One table feeds a parameterised test that compares the whole target or the exact
 * message, and helper functions build its rows. A second test goes through ftp hosts in detail,
 * because for ftp the host text stays as typed while the server name and port are given
 * separately.
 */
#include "schedule/DownloadAddress.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>

// Lets the test library print a target field by field when a comparison fails, where it would
// otherwise dump raw bytes. It is found through the argument's type, so it has to stay in that
// type's namespace, outside the unnamed one below.
void PrintTo(const DownloadTarget &target, std::ostream *out)
{
    *out << target.protocol << ", " << target.host << ", " << target.port << ", " << target.path
         << ", " << target.fileName << ", " << target.ftpHost << ", "
         << (target.ftpPort ? std::to_string(*target.ftpPort) : "no port");
}

namespace {

struct ParseCase
{
    // Also becomes part of the test's name through CaseName, so it has to be unique in the table.
    const char *name;
    std::string address;
    // Either a target, or the message the address is refused with.
    DownloadTarget expected;
    // Null means the address must be accepted. When it is set, the expected target is not looked
    // at.
    const char *rejection = nullptr;
};

DownloadTarget Target(
    const char *protocol, const char *host, int port, const char *path, const char *fileName)
{
    // The two ftp fields stay empty, so a comparison also fails if the parser fills them for an
    // http or https address.
    return DownloadTarget {protocol, host, port, path, fileName, {}, std::nullopt};
}

// An ftp address: its host keeps the ":port", and the server is the host without it.
DownloadTarget FtpTarget(const char *host, const char *path, const char *fileName,
    const char *ftpHost, std::optional<std::int32_t> ftpPort)
{
    return DownloadTarget {"ftp", host, 21, path, fileName, ftpHost, ftpPort};
}

ParseCase Refused(const char *name, std::string address, const char *message)
{
    return ParseCase {name, std::move(address), {}, message};
}

const std::string kLongHost(128 - std::string("http://").size() - std::string("/f").size(), 'a');

// The file name is what follows the last slash, query included: "/cgi/dl?name=x" gives
// "dl?name=x". An empty name becomes "top_dir.html" for the root and "directory" for a folder, but
// is refused for ftp. The length limit covers the whole address and counts characters, not bytes:
// 7 + 117 + 2 + 2 is 128 characters, although each "é" takes two bytes. In a plain dl link, an
// embedded http or https address is preferred to an ftp one that stands before it.
const ParseCase kCases[] = {
    {"host alone gets the top file", "http://alpha",
        Target("http", "alpha", 80, "/", "top_dir.html")},
    {"root path gets the top file", "http://alpha/",
        Target("http", "alpha", 80, "/", "top_dir.html")},
    {"folder path gets directory", "http://alpha/dir/",
        Target("http", "alpha", 80, "/dir/", "directory")},
    {"only the protocol ignores case", "HTTP://Alpha/File.zip",
        Target("http", "Alpha", 80, "/File.zip", "File.zip")},
    {"http port", "http://alpha:800/a/b.zip", Target("http", "alpha", 800, "/a/b.zip", "b.zip")},
    {"http port that is no number", "http://alpha:x/a", Target("http", "alpha", 80, "/a", "a")},
    {"ftp keeps the colon in the host", "ftp://alpha:210/pub/f.zip",
        FtpTarget("alpha:210", "/pub/f.zip", "f.zip", "alpha", 210)},
    Refused("ftp without a path", "ftp://alpha", "No '/' after hostname"),
    Refused("ftp folder", "ftp://alpha/pub/", "No filename specified"),
    Refused("nothing after the slashes", "http://", "Empty hostname"),
    Refused("no slashes", "http:alpha/x", "Can not find '//' after protocol name in URL."),
    Refused("other protocol", "gopher://alpha/x", "Protocol is not supported."),
    {"https gets its own port", "https://alpha/x", Target("https", "alpha", 443, "/x", "x")},
    {"https in any case", "HtTpS://Alpha/x", Target("https", "Alpha", 443, "/x", "x")},
    {"https port", "https://alpha:8443/a/b.zip",
        Target("https", "alpha", 8443, "/a/b.zip", "b.zip")},
    {"https host alone gets the top file", "https://alpha",
        Target("https", "alpha", 443, "/", "top_dir.html")},
    {"https folder path gets directory", "https://alpha/dir/",
        Target("https", "alpha", 443, "/dir/", "directory")},
    // A misspelt secure address is never taken for a plain one.
    {"https without its colon stays secure", "https//alpha/x",
        Target("https", "alpha", 443, "/x", "x")},
    Refused("ftps", "ftps://alpha/pub/f.zip", "Protocol is not supported."),
    Refused("ftps in capitals", "FTPS://alpha/pub/f.zip", "Protocol is not supported."),
    Refused(
        "https without slashes", "https:alpha/x", "Can not find '//' after protocol name in URL."),
    {"dl link carrying ftp", "http://alpha/cgi/dl?ftp://beta/pub/z.zip",
        FtpTarget("beta", "/pub/z.zip", "z.zip", "beta", std::nullopt)},
    {"dl link carrying http with a port", "http://alpha/dl?http://beta:81/x.zip",
        Target("http", "beta", 81, "/x.zip", "x.zip")},
    {"an embedded http address wins over ftp", "http://alpha/dl?u=ftp://beta/y&v=http://gamma/z",
        Target("http", "gamma", 80, "/z", "z")},
    {"dl link carrying https", "http://alpha/dl?https://beta/x.zip",
        Target("https", "beta", 443, "/x.zip", "x.zip")},
    {"the first of http and https wins", "http://alpha/dl?u=https://beta/y&v=http://gamma/z",
        Target("https", "beta", 443, "/y&v=http://gamma/z", "z")},
    {"an embedded http address before https wins",
        "http://alpha/dl?u=http://gamma/z&v=https://beta/y",
        Target("http", "gamma", 80, "/z&v=https://beta/y", "y")},
    {"an embedded https address wins over ftp", "http://alpha/dl?u=ftp://beta/y&v=https://gamma/z",
        Target("https", "gamma", 443, "/z", "z")},
    {"secure dl link carrying https", "https://alpha/dl?https://beta:8443/x.zip",
        Target("https", "beta", 8443, "/x.zip", "x.zip")},
    // Taking the embedded address would fetch a secure link's file in the clear.
    {"secure dl link carrying http stays as it is", "https://alpha/dl?http://beta/x.zip",
        Target("https", "alpha", 443, "/dl?http://beta/x.zip", "x.zip")},
    {"secure dl link carrying ftp stays as it is", "https://alpha/dl?ftp://beta/x.zip",
        Target("https", "alpha", 443, "/dl?ftp://beta/x.zip", "x.zip")},
    {"dl link with nothing embedded", "http://alpha/cgi/dl?name=x",
        Target("http", "alpha", 80, "/cgi/dl?name=x", "dl?name=x")},
    {"question mark not after dl", "http://alpha/get?ftp://beta/z",
        Target("http", "alpha", 80, "/get?ftp://beta/z", "z")},
    Refused("leading blank", " http://alpha/x", "Protocol is not supported."),
    // Three slashes: nothing could be fetched from an empty host.
    Refused("empty host with a path", "http:///x.zip", "Empty hostname"),
    Refused("empty ftp host with a path", "ftp:///pub/x.zip", "Empty hostname"),
    Refused("empty host before a port", "http://:81/x.zip", "Empty hostname"),
    {"exactly 128 characters", "http://" + kLongHost + "/f",
        Target("http", kLongHost.c_str(), 80, "/f", "f")},
    Refused("129 characters", "http://" + kLongHost + "a/f", "Hostname is too long."),
    // 128 characters, of which two take two bytes each.
    {"128 characters counted as the user sees them", "http://" + kLongHost.substr(2) + "éé/f",
        Target("http", (kLongHost.substr(2) + "éé").c_str(), 80, "/f", "f")},
    Refused("129 characters with a non-ASCII one", "http://" + kLongHost + "é/f",
        "Hostname is too long."),
    Refused("line break in the path", "ftp://alpha/a\r\ndele b",
        "The address holds a control character (such as a line break or a tab)."),
    Refused("tab in the host", "http://al\tpha/x",
        "The address holds a control character (such as a line break or a tab)."),
    Refused("delete character", "http://alpha/x\x7F",
        "The address holds a control character (such as a line break or a tab)."),
    Refused("too long wins over a control character", "http://" + kLongHost + "\n/f",
        "Hostname is too long."),
    {"a fragment is never sent", "http://alpha/a.zip#frag",
        Target("http", "alpha", 80, "/a.zip", "a.zip")},
    {"a fragment after a query", "https://alpha/get?f=a.zip#frag",
        Target("https", "alpha", 443, "/get?f=a.zip", "get?f=a.zip")},
    {"a fragment of a folder", "http://alpha/dir/#top",
        Target("http", "alpha", 80, "/dir/", "directory")},
    {"a fragment of an ftp file", "ftp://alpha/pub/f.zip#x",
        FtpTarget("alpha", "/pub/f.zip", "f.zip", "alpha", std::nullopt)},
    {"a fragment right after the host", "http://alpha#x",
        Target("http", "alpha", 80, "/", "top_dir.html")},
    {"a dot names no file", "http://alpha/a/.", Target("http", "alpha", 80, "/a/.", "directory")},
    {"two dots name no file", "ftp://alpha/pub/..",
        FtpTarget("alpha", "/pub/..", "directory", "alpha", std::nullopt)},
    {"port far past int range is held, not overflowed", "http://alpha:99999999999/x",
        Target("http", "alpha", 2147483647, "/x", "x")},
    // An IPv6 address stands in brackets; an http host loses them with the port, an ftp host
    // keeps both.
    {"IPv6 address with a port", "http://[::1]:8080/f", Target("http", "::1", 8080, "/f", "f")},
    {"IPv6 address alone", "http://[2001:db8::1]/f", Target("http", "2001:db8::1", 80, "/f", "f")},
    {"IPv6 address with nothing after it", "https://[::1]",
        Target("https", "::1", 443, "/", "top_dir.html")},
    {"IPv6 address on https with a port", "https://[::1]:8443/a/b.zip",
        Target("https", "::1", 8443, "/a/b.zip", "b.zip")},
    {"IPv6 ftp host keeps its brackets", "ftp://[::1]/f",
        FtpTarget("[::1]", "/f", "f", "::1", std::nullopt)},
    {"IPv6 ftp host keeps its port", "ftp://[::1]:2121/pub/f.zip",
        FtpTarget("[::1]:2121", "/pub/f.zip", "f.zip", "::1", 2121)},
    {"dl link carrying an IPv6 address", "http://alpha/dl?http://[::1]:81/x.zip",
        Target("http", "::1", 81, "/x.zip", "x.zip")},
    Refused("unclosed bracket", "http://[::1/f", "No ']' after IPv6 address"),
    Refused("unclosed bracket at the end", "http://[::1", "No ']' after IPv6 address"),
    Refused("unclosed ftp bracket", "ftp://[::1:21/f", "No ']' after IPv6 address"),
    Refused("text after the bracket", "http://[::1]x/f", "No ']' after IPv6 address"),
    Refused("empty brackets", "http://[]/f", "Empty hostname"),
};

// Needs no state of its own and only carries the row type. The table's tests are registered under
// "Table/AddressParser", which keeps them apart from the plain test below that uses the same suite
// name.
class AddressParser : public testing::TestWithParam<ParseCase>
{
};

TEST_P(AddressParser, ParsesOrRefuses)
{
    const ParseCase &testCase = GetParam();
    const AddressParseResult result = ParseDownloadAddress(testCase.address);
    // A refused row checks only the flag and the message. What the target holds after a refusal is
    // left open.
    if (testCase.rejection) {
        EXPECT_FALSE(result.accepted);
        EXPECT_EQ(result.rejection, testCase.rejection);
    } else {
        // Stops here on a refusal, as comparing the target would only add noise, and prints the
        // parser's message to show why.
        ASSERT_TRUE(result.accepted) << result.rejection;
        EXPECT_EQ(result.target, testCase.expected);
    }
}

// The library accepts only letters, digits and underscores in these names, so "https without its
// colon stays secure" becomes "https_without_its_colon_stays_secure". Two rows that differ only in
// punctuation would end up with the same name, which the library rejects.
std::string CaseName(const testing::TestParamInfo<ParseCase> &info)
{
    std::string name;
    // The cast matters because isalnum is undefined for negative values, which a plain char can
    // hold for non-ASCII text.
    for (const char c : std::string(info.param.name))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Table, AddressParser, testing::ValuesIn(kCases), CaseName);

TEST(AddressParser, AnFtpHostKeepsThePortOfItsAddressAndGivesTheServerApart)
{
    const struct
    {
        const char *host;
        const char *name;
        // No port and port 0 are different results: "alpha:" and "alpha:x" give none, while
        // "alpha:0" gives 0. Digits are read up to the first other character, so "990x" is 990. A
        // number that is too large is held at 65536, one past the highest real port, so 99999
        // stays recognisably invalid and does not wrap round to 34463.
        std::optional<std::int32_t> port;
    } cases[] = {
        {"alpha", "alpha", std::nullopt},
        {"alpha:2121", "alpha", 2121},
        {"alpha:21", "alpha", 21},
        {"alpha:0", "alpha", 0},
        {"alpha:", "alpha", std::nullopt},
        {"alpha:x", "alpha", std::nullopt},
        {"alpha:99999", "alpha", 65536},
        {"10.0.0.7:990x", "10.0.0.7", 990},
        {"[::1]", "::1", std::nullopt},
        {"[::1]:2121", "::1", 2121},
        {"[2001:db8::1]:", "2001:db8::1", std::nullopt},
    };
    for (const auto &[host, name, port] : cases) {
        // The host is tested inside a full address with a file, since ftp refuses an address that
        // lacks a path or a file name.
        const AddressParseResult parsed =
            ParseDownloadAddress(std::string("ftp://") + host + "/pub/f.zip");
        // A refusal ends the whole test, so the rows after it are not run.
        ASSERT_TRUE(parsed.accepted) << host;
        // The host comes back exactly as typed, brackets, colon and unreadable port included. Only
        // the two ftp fields are cleaned up: "[::1]:2121" gives "::1" and 2121.
        EXPECT_EQ(parsed.target.host, host);
        EXPECT_EQ(parsed.target.ftpHost, name) << host;
        EXPECT_EQ(parsed.target.ftpPort, port) << host;
    }
}

} // namespace
