// The extension's messages as the host reads them: the frames, the JSON and the link.

#include "browser/host/BrowserMessage.h"
#include "browser/host/HostTexts.h"
#include "browser/host/JsonValue.h"
#include "browser/host/NativeMessage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The length is copied as it lies in memory, the byte order in which browsers send it.
// Frame("[1]") is seven bytes: four that hold 3, then the text.
std::string Frame(std::string_view message)
{
    const auto length = static_cast<std::uint32_t>(message.size());
    std::string frame(sizeof length, '\0');
    std::memcpy(frame.data(), &length, sizeof length);
    return frame + std::string(message);
}

// A bare length, to which a test adds fewer bytes than promised, or none.
std::string LengthOnly(std::uint32_t length)
{
    std::string frame(sizeof length, '\0');
    std::memcpy(frame.data(), &length, sizeof length);
    return frame;
}

// What ReadNativeMessage makes of `bytes`, read one frame after another until the end.
std::vector<std::pair<FrameRead, std::string>> FramesOf(const std::string &bytes)
{
    // The bytes are written before anything reads them, so they have to fit into the pipe's
    // buffer. The write end is then closed, as the reader would otherwise wait for more instead of
    // finding the end.
    int pipeEnds[2];
    EXPECT_EQ(::pipe(pipeEnds), 0);
    EXPECT_EQ(::write(pipeEnds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(pipeEnds[1]);
    std::vector<std::pair<FrameRead, std::string>> frames;
    for (;;) {
        std::string message;
        const FrameRead read = ReadNativeMessage(pipeEnds[0], message);
        // The result that ends the loop is kept too, so each returned list closes with End,
        // TooLarge or CutShort.
        frames.emplace_back(read, message);
        if (read != FrameRead::Message)
            break;
    }
    ::close(pipeEnds[0]);
    return frames;
}

TEST(NativeMessageTest, FramesAreReadByTheirLengthAndTheirEndsTold)
{
    using Frames = std::vector<std::pair<FrameRead, std::string>>;
    EXPECT_EQ(FramesOf(Frame("{}") + Frame("[1]")),
        (Frames {{FrameRead::Message, "{}"}, {FrameRead::Message, "[1]"}, {FrameRead::End, ""}}));
    // An empty message and the end of the input are different results, although both leave the
    // text empty.
    EXPECT_EQ(FramesOf(Frame("")), (Frames {{FrameRead::Message, ""}, {FrameRead::End, ""}}));
    // The two bytes after the length are not read as a new frame: once a length is refused,
    // reading stops.
    EXPECT_EQ(FramesOf(LengthOnly(0xFFFFFFFF) + "{}"), (Frames {{FrameRead::TooLarge, ""}}));
    EXPECT_EQ(FramesOf(LengthOnly(kNativeMessageLimit + 1)), (Frames {{FrameRead::TooLarge, ""}}));
    // Ten bytes are promised and six come.
    EXPECT_EQ(FramesOf(LengthOnly(10) + "{\"url\""), (Frames {{FrameRead::CutShort, ""}}));
    // An end inside the length counts as cut short. End is told only where no byte of a next frame
    // has come, as in the case below.
    EXPECT_EQ(FramesOf(std::string("\x02\x00", 2)), (Frames {{FrameRead::CutShort, ""}}));
    EXPECT_EQ(FramesOf(""), (Frames {{FrameRead::End, ""}}));
}

TEST(NativeMessageTest, AFrameAtTheLimitIsWrittenAndOneAboveIsNot)
{
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // The refused message must leave nothing in the pipe, not even its length, or the read below
    // would begin with it. Nobody is reading yet, so a write of that size could also block.
    EXPECT_FALSE(WriteNativeMessage(pipeEnds[1], std::string(kNativeMessageLimit + 1, ' ')));
    ASSERT_TRUE(WriteNativeMessage(pipeEnds[1], R"j({"ok":true})j"));
    char buffer[64];
    // Four length bytes and eleven of text make 15.
    ASSERT_EQ(::read(pipeEnds[0], buffer, sizeof buffer), 15);
    EXPECT_EQ(std::string(buffer, 15), Frame(R"j({"ok":true})j"));
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

TEST(JsonValueTest, ValuesAreReadAsRfc8259WritesThem)
{
    const std::optional<JsonValue> value = ParseJson(
        R"j( {"a": [1, -2.5e1, true, false, null], "b": "x\u00e9\ud83d\ude00\n\"", "a2": {}} )j");
    ASSERT_TRUE(value);
    const JsonValue::Array &array = *value->Member("a")->AsArray();
    ASSERT_EQ(array.size(), 5U);
    EXPECT_EQ(*array[1].AsNumber(), -25.0);
    EXPECT_TRUE(*array[2].AsBool());
    EXPECT_EQ(*value->Member("b")->AsString(), "x\xC3\xA9\xF0\x9F\x98\x80\n\"");
    EXPECT_TRUE(value->Member("a2")->AsObject());
}

TEST(JsonValueTest, TextThatIsNotJsonIsRefused)
{
    for (const std::string_view text :
        {"", " ", "{", "{\"a\":}", "[1,]", "{\"a\" 1}", "01", "1.", "-", "\"a", "\"\t\"", "\"\\x\"",
            "\"\\ud800\"", "\"\\udc00x\"", "\"\\u0000\"", "{} {}", "tru", "nul", "'a'", "{a:1}"}) {
        EXPECT_FALSE(ParseJson(text)) << text;
    }
    // The brackets match in both texts, so depth alone decides: one level above the limit is
    // refused, the limit itself is taken.
    EXPECT_FALSE(
        ParseJson(std::string(kJsonDepthLimit + 1, '[') + std::string(kJsonDepthLimit + 1, ']')));
    EXPECT_TRUE(ParseJson(std::string(kJsonDepthLimit, '[') + std::string(kJsonDepthLimit, ']')));
}

TEST(JsonValueTest, QuotedTextEscapesWhatJsonMust)
{
    EXPECT_EQ(JsonQuoted("a\"b\\c\n\x01\x7F\xC3\xA9"),
        R"j("a\"b\\c\u000a\u0001\u007f)j"
        "\xC3\xA9\"");
}

TEST(BrowserMessageTest, AFullMessageGivesItsLink)
{
    // The message also carries sameSite and frameId, which the link has no place for: unknown
    // members are passed over, not refused. The dot before the cookie's domain is kept.
    const auto read = ReadBrowserMessage(R"j({"url": "https://example.org/a/file.zip",
        "referrer": "https://example.org/a/", "userAgent": "Mozilla/5.0 (X11)",
        "cookies": [{"name": "id", "value": "s3cr3t", "domain": ".example.org", "path": "/a",
                     "secure": true, "hostOnly": false, "sameSite": "lax"}],
        "frameId": 0})j");
    ASSERT_TRUE(std::holds_alternative<BrowserLink>(read));
    EXPECT_EQ(std::get<BrowserLink>(read),
        (BrowserLink {"https://example.org/a/file.zip", "https://example.org/a/",
            "Mozilla/5.0 (X11)", {{"id", "s3cr3t", ".example.org", "/a", true, false}}}));
}

TEST(BrowserMessageTest, AMessageWithTheAddressAloneGivesALinkWithNothingElse)
{
    // The scheme is recognised in capitals and the address keeps its spelling. A referrer that is
    // no web page is dropped and the link still taken, whereas one with a line break refuses the
    // whole message.
    const auto read =
        ReadBrowserMessage(R"j({"url": "FTP://example.org/f.iso", "referrer": "about:blank"})j");
    ASSERT_TRUE(std::holds_alternative<BrowserLink>(read));
    EXPECT_EQ(std::get<BrowserLink>(read), (BrowserLink {"FTP://example.org/f.iso", {}, {}, {}}));
}

TEST(BrowserMessageTest, MessagesThatCannotBeTakenAreRefusedWithTheirReason)
{
    const std::string longAddress = "https://example.org/" + std::string(2028, 'a');
    struct Case
    {
        const char *name;
        std::string message;
        const char *error;
    };
    // In the raw literals \n and \r are JSON escapes, so those texts are valid JSON and fail only
    // at the check of the decoded value. Of the UTF-8 rows, C3 28 lacks its continuation byte and
    // C0 AF spells "/" in two bytes where one is due.
    const Case cases[] = {
        {"empty", "", HostTexts::kNotJson},
        {"invalid UTF-8", "{\"url\": \"https://example.org/\xC3\x28\"}", HostTexts::kNotUtf8},
        {"overlong UTF-8", "{\"url\": \"https://example.org/\xC0\xAF\"}", HostTexts::kNotUtf8},
        {"not JSON", "{\"url\": ", HostTexts::kNotJson},
        {"not an object", "[\"https://example.org/\"]", HostTexts::kNoAddress},
        {"no url", R"j({"href": "https://example.org/f"})j", HostTexts::kNoAddress},
        {"url not a text", R"j({"url": 1})j", HostTexts::kNoAddress},
        {"javascript", R"j({"url": "javascript:alert(1)"})j", HostTexts::kNotDownloadScheme},
        {"javascript with //", R"j({"url": "javascript://%0aalert(1)"})j",
            HostTexts::kNotDownloadScheme},
        {"file", R"j({"url": "file:///etc/passwd"})j", HostTexts::kNotDownloadScheme},
        {"data", R"j({"url": "data:text/plain,x"})j", HostTexts::kNotDownloadScheme},
        {"too long", R"j({"url": ")j" + longAddress + "x\"}", HostTexts::kAddressTooLong},
        {"line feed in url", R"j({"url": "https://example.org/a\nb"})j", HostTexts::kBadAddress},
        {"blank in url", R"j({"url": "https://example.org/a b"})j", HostTexts::kBadAddress},
        {"referrer with CR", R"j({"url": "https://example.org/f", "referrer": "https://e/\r"})j",
            HostTexts::kBadReferrer},
        {"user agent with LF", R"j({"url": "https://example.org/f", "userAgent": "a\nX-A: b"})j",
            HostTexts::kBadUserAgent},
        {"user agent not text", R"j({"url": "https://example.org/f", "userAgent": 5})j",
            HostTexts::kBadUserAgent},
        {"cookies not an array", R"j({"url": "https://example.org/f", "cookies": {}})j",
            HostTexts::kBadCookies},
        {"cookie value with ;",
            R"j({"url": "https://example.org/f", "cookies": [{"name": "a", "value": "b; c=d", "domain": "example.org"}]})j",
            HostTexts::kBadCookies},
        {"cookie value with CR LF",
            R"j({"url": "https://example.org/f", "cookies": [{"name": "a", "value": "b\r\nX: y", "domain": "example.org"}]})j",
            HostTexts::kBadCookies},
        {"cookie name with =",
            R"j({"url": "https://example.org/f", "cookies": [{"name": "a=b", "value": "c", "domain": "example.org"}]})j",
            HostTexts::kBadCookies},
        {"cookie without domain",
            R"j({"url": "https://example.org/f", "cookies": [{"name": "a", "value": "b"}]})j",
            HostTexts::kBadCookies},
    };
    for (const Case &row : cases) {
        const auto read = ReadBrowserMessage(row.message);
        // Asserted before std::get, which throws when the variant holds the other type.
        ASSERT_TRUE(std::holds_alternative<std::string>(read)) << row.name;
        EXPECT_EQ(std::get<std::string>(read), row.error) << row.name;
    }
    // At the limit the address is taken.
    EXPECT_TRUE(std::holds_alternative<BrowserLink>(
        ReadBrowserMessage(R"j({"url": ")j" + longAddress + "\"}")));
}

} // namespace
