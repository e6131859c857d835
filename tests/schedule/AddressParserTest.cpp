/*
 * Checks ParseDownloadAddress by comparing its whole result with an expected target or, for a
 * refused address, with the exact message. Most addresses stand in kCases, and one parameterised
 * test runs once for each row; a row's rejection pointer decides which of the two comparisons is
 * made. Two plain tests add what the table does not cover: how an ftp host is split into server
 * and port, and the longer limit that is passed as a second argument.
 */
#include "job/DownloadAddress.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>

// Lets GoogleTest print a target field by field when a comparison fails. It is found through the
// type of its argument, so it has to stay in the namespace of DownloadTarget and cannot move into
// the unnamed one below. A missing ftp port is written as "no port", which keeps it apart from any
// number.
void PrintTo(const DownloadTarget &target, std::ostream *out)
{
    *out << target.protocol << ", " << target.host << ", " << target.port << ", " << target.path
         << ", " << target.fileName << ", " << target.ftpHost << ", "
         << (target.ftpPort ? std::to_string(*target.ftpPort) : "no port");
}

namespace {

// A row that gives only a name, an address and a target leaves the last field null and so expects
// acceptance. The name becomes part of the test's name and must stay unique after CaseName has
// replaced its punctuation and blanks.
struct ParseCase
{
    const char *name;
    std::string address;
    // Either a target, or the message the address is refused with.
    DownloadTarget expected;
    // Once this is set, the expected target is not looked at.
    const char *rejection = nullptr;
};

// The path is expected as typed, without its fragment, but the file name is decoded and then cut
// after its last slash: "/a%2Fb.bin" keeps its path and is named "b.bin". Where no name is left,
// "/" alone gives "top_dir.html" and other paths give "directory".
DownloadTarget Target(
    const char *protocol, const char *host, int port, const char *path, const char *fileName)
{
    // An http or https target has no ftp server and no ftp port. As whole targets are compared, a
    // value that turned up in either field would fail the row.
    return DownloadTarget {protocol, host, port, path, fileName, {}, std::nullopt};
}

// An ftp address: its host keeps the ":port", and the server is the host without it.
DownloadTarget FtpTarget(const char *host, const char *path, const char *fileName,
    const char *ftpHost, std::optional<std::int32_t> ftpPort)
{
    return DownloadTarget {"ftp", host, 21, path, fileName, ftpHost, ftpPort};
}

// Builds a row that expects a refusal. The empty target only fills the place before the message
// and is never compared.
ParseCase Refused(const char *name, std::string address, const char *message)
{
    return ParseCase {name, std::move(address), {}, message};
}

// Also the answer to a direction character that appears only after decoding: "%E2%80%AE" in a name
// gets this message, while the same character typed directly gets the next one. In an http folder
// an escaped line break is accepted, because the path is sent as typed; in an ftp folder it is
// refused.
constexpr const char *kControl =
    "The address holds a control character (such as a line break or a tab).";
constexpr const char *kDirectional =
    "The address holds a character that changes the direction of text.";
// Meant for bytes typed directly. Escapes that decode to such bytes are no reason to refuse:
// "caf%E9.zip" is accepted, and the file's name keeps its escapes.
constexpr const char *kNotUtf8 = "The address holds bytes that are not UTF-8 text.";
// A port is refused when it begins with a digit but has something else after its digits, or when
// its value is 0. With no digit right after the colon, as in "alpha:x", the protocol's own port is
// used. A number that is too large is not refused here either: 99999999999 is held at 2147483647.
constexpr const char *kBadPort = "Invalid port number after ':'";

const std::string kLongHost(128 - std::string("http://").size() - std::string("/f").size(), 'a');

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
    // A port is digits alone, and not 0; a colon with nothing after it keeps the protocol's.
    Refused("a port with text after its digits", "http://alpha:80x/a", kBadPort),
    Refused("a port given twice", "http://[::1]:20060:20060/j.bin", kBadPort),
    Refused("port 0", "http://alpha:0/a", kBadPort),
    Refused("https port 0", "https://alpha:00/a", kBadPort),
    Refused("a port followed by a blank", "http://alpha:80 /a", kBadPort),
    {"a colon with no digit after it", "http://alpha:/a", Target("http", "alpha", 80, "/a", "a")},
    Refused("ftp port 0", "ftp://alpha:0/f.zip", kBadPort),
    Refused("ftp port with text after its digits", "ftp://10.0.0.7:990x/f.zip", kBadPort),
    Refused("ftp IPv6 port with text after it", "ftp://[::1]:21a/f.zip", kBadPort),
    // Characters that turn text around, and bytes that are no UTF-8, make a name read as another.
    Refused("right-to-left override", "http://alpha/\u202Egpj.exe.zip", kDirectional),
    Refused("zero width space in the host", "http://al\u200Bpha/x.zip", kDirectional),
    Refused("left-to-right isolate", "ftp://alpha/x\u2066.zip", kDirectional),
    Refused("pop directional isolate", "https://alpha/x.zip\u2069", kDirectional),
    {"a hyphen past the direction characters", "http://alpha/a\u2010b.zip",
        Target("http", "alpha", 80, "/a\u2010b.zip", "a\u2010b.zip")},
    Refused("a Latin-1 byte", "http://alpha/caf\xE9.zip", kNotUtf8),
    Refused("an overlong slash", "http://alpha/\xC0\xAF.zip", kNotUtf8),
    Refused("a sequence cut short", "ftp://alpha/a\xE2\x80", kNotUtf8),
    Refused("a surrogate", "http://alpha/\xED\xA0\x80.zip", kNotUtf8),
    // Escapes are decoded for the file's name (and for the FTP commands); an http path goes out
    // as typed.
    {"an ftp name decoded", "ftp://alpha/file%20with%20spaces%20%C3%BC.bin",
        FtpTarget("alpha", "/file%20with%20spaces%20%C3%BC.bin", "file with spaces \u00FC.bin",
            "alpha", std::nullopt)},
    {"an http name decoded, its path as typed", "http://alpha/file%20with%20spaces%20%C3%BC.bin",
        Target("http", "alpha", 80, "/file%20with%20spaces%20%C3%BC.bin",
            "file with spaces \u00FC.bin")},
    {"escapes in lower case", "https://alpha/a%c3%bc.bin",
        Target("https", "alpha", 443, "/a%c3%bc.bin", "a\u00FC.bin")},
    {"a percent sign without two digits stays", "http://alpha/100%25%20sure%.zip%g",
        Target("http", "alpha", 80, "/100%25%20sure%.zip%g", "100% sure%.zip%g")},
    {"a query in the name is decoded too", "http://alpha/get?f=a%20b.zip",
        Target("http", "alpha", 80, "/get?f=a%20b.zip", "get?f=a b.zip")},
    {"a decoded slash leaves what follows it", "http://alpha/a%2Fb.bin",
        Target("http", "alpha", 80, "/a%2Fb.bin", "b.bin")},
    {"climbing out with decoded slashes", "http://alpha/..%2F..%2Fetc%2Fpasswd",
        Target("http", "alpha", 80, "/..%2F..%2Fetc%2Fpasswd", "passwd")},
    {"a decoded slash ending an http name", "http://alpha/a%2F",
        Target("http", "alpha", 80, "/a%2F", "directory")},
    Refused("a decoded slash ending an ftp name", "ftp://alpha/pub%2f", "No filename specified"),
    {"two dots decoded", "http://alpha/%2E%2E",
        Target("http", "alpha", 80, "/%2E%2E", "directory")},
    {"a dot decoded", "ftp://alpha/pub/%2e",
        FtpTarget("alpha", "/pub/%2e", "directory", "alpha", std::nullopt)},
    {"a name that decodes to no UTF-8 keeps its escapes", "http://alpha/caf%E9.zip",
        Target("http", "alpha", 80, "/caf%E9.zip", "caf%E9.zip")},
    {"an ftp name that decodes to no UTF-8 keeps its escapes", "ftp://alpha/caf%E9%2F.zip",
        FtpTarget("alpha", "/caf%E9%2F.zip", "caf%E9%2F.zip", "alpha", std::nullopt)},
    // Nothing decoded may end an FTP command line or turn a file's name around.
    Refused("CR LF decoded in an ftp name", "ftp://alpha/a%0D%0Adele%20b", kControl),
    Refused("CR LF decoded in an ftp folder", "ftp://alpha/a%0d%0a/f.zip", kControl),
    Refused("NUL decoded in an http name", "http://alpha/a%00.zip", kControl),
    Refused("a tab decoded", "https://alpha/a%09b", kControl),
    Refused("delete decoded", "http://alpha/a%7F", kControl),
    Refused("right-to-left override decoded", "http://alpha/%E2%80%AEgpj.exe.zip", kControl),
    Refused(
        "right-to-left override decoded in an ftp folder", "ftp://alpha/%e2%80%ae/f.zip", kControl),
    Refused("a control character decoded beside bytes that are no UTF-8", "http://alpha/%E9%0A",
        kControl),
    {"CR LF decoded in an http folder is sent as typed", "http://alpha/a%0D%0A/f.zip",
        Target("http", "alpha", 80, "/a%0D%0A/f.zip", "f.zip")},
};

// TEST_P needs a fixture class that carries the parameter type. It holds nothing of its own, so
// the rows cannot affect each other.
class AddressParser : public testing::TestWithParam<ParseCase>
{
};

TEST_P(AddressParser, ParsesOrRefuses)
{
    const ParseCase &testCase = GetParam();
    const AddressParseResult result = ParseDownloadAddress(testCase.address);
    if (testCase.rejection) {
        EXPECT_FALSE(result.accepted);
        EXPECT_EQ(result.rejection, testCase.rejection);
    } else {
        // Stops here when the address was refused, and prints the parser's reason, since comparing
        // the target would only add noise.
        ASSERT_TRUE(result.accepted) << result.rejection;
        EXPECT_EQ(result.target, testCase.expected);
    }
}

// GoogleTest takes only letters, digits and underscores in the name of a parameterised test and
// wants each name once. "https port" becomes "https_port"; two rows that differ only in
// punctuation would clash.
std::string CaseName(const testing::TestParamInfo<ParseCase> &info)
{
    std::string name;
    // The cast below is needed because isalnum is undefined for a negative value, which a plain
    // char can hold for a non-ASCII byte.
    for (const char c : std::string(info.param.name))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

// These tests run under the suite name "Table/AddressParser", which keeps them apart from the
// plain AddressParser tests below. A filter of "AddressParser.*" therefore picks only the plain
// ones.
INSTANTIATE_TEST_SUITE_P(Table, AddressParser, testing::ValuesIn(kCases), CaseName);

// The host must come back exactly as typed, brackets and port included, while ftpHost is the bare
// server name. For "[::1]:2121" that gives "::1" and 2121.
TEST(AddressParser, AnFtpHostKeepsThePortOfItsAddressAndGivesTheServerApart)
{
    const struct
    {
        const char *host;
        const char *name;
        // Empty when no digit follows the colon or there is no colon. A typed 21 is still reported
        // as 21, so it can be told from no port at all. 99999 comes back as 65536, one above the
        // highest port number, so an oversized entry stays recognisable as out of range.
        std::optional<std::int32_t> port;
    } cases[] = {
        {"alpha", "alpha", std::nullopt},
        {"alpha:2121", "alpha", 2121},
        {"alpha:21", "alpha", 21},
        {"alpha:", "alpha", std::nullopt},
        {"alpha:x", "alpha", std::nullopt},
        {"alpha:99999", "alpha", 65536},
        {"[::1]", "::1", std::nullopt},
        {"[::1]:2121", "::1", 2121},
        {"[2001:db8::1]:", "2001:db8::1", std::nullopt},
    };
    for (const auto &[host, name, port] : cases) {
        // The path is needed because an ftp address without one is refused before its host could
        // be compared.
        const AddressParseResult parsed =
            ParseDownloadAddress(std::string("ftp://") + host + "/pub/f.zip");
        ASSERT_TRUE(parsed.accepted) << host;
        EXPECT_EQ(parsed.target.host, host);
        EXPECT_EQ(parsed.target.ftpHost, name) << host;
        EXPECT_EQ(parsed.target.ftpPort, port) << host;
    }
}

} // namespace

// The limit is an argument: with kMaxListAddressLength an address may have 2048 characters, and
// without it 128. Only the length rule changes; control characters and unknown protocols are
// refused as before.
TEST(AddressParser, TheListsLimitIs2048CharactersAndTheOtherRulesStay)
{
    const std::string path = "/" + std::string(2048 - 12 - 1 - 4, 'a') + ".zip";
    const std::string longest = "http://alpha" + path;
    // Guards the sum above: if the host or the ending is changed without it, the test stops here
    // and does not go on to check the wrong length.
    ASSERT_EQ(longest.size(), 2048u);
    const AddressParseResult parsed = ParseDownloadAddress(longest, kMaxListAddressLength);
    ASSERT_TRUE(parsed.accepted) << parsed.rejection;
    EXPECT_EQ(parsed.target.path, path);
    // One character more makes 2049. The message speaks of the hostname although it is the whole
    // address that is measured.
    EXPECT_EQ(ParseDownloadAddress(longest + "x", kMaxListAddressLength).rejection,
        "Hostname is too long.");
    EXPECT_EQ(ParseDownloadAddress(longest).rejection, "Hostname is too long.");
    // Cutting 100 characters off the path leaves 1936, and with the 16 in front the address has
    // 1952. That is below the limit, so the refusal can only come from the line break.
    EXPECT_EQ(ParseDownloadAddress("http://alpha/a\r\n" + path.substr(100), kMaxListAddressLength)
                  .rejection,
        "The address holds a control character (such as a line break or a tab).");
    // 15 + 1936 = 1951 characters, again short enough for the length rule to stay out of it.
    EXPECT_EQ(
        ParseDownloadAddress("gopher://alpha/" + path.substr(100), kMaxListAddressLength).rejection,
        "Protocol is not supported.");
}
