#include "HttpResponseHead.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Step = HttpResponseHead::Step;

TEST(HttpResponseHead, HeaderAndFirstBodyBytesInOneChunk)
{
    HttpResponseHead head;
    const std::string chunk = "HTTP/1.0 200 OK\r\nServer: x\r\n\r\nbody\0bytes";
    EXPECT_EQ(head.Add(chunk.data(), chunk.size()), Step::HeaderEnded);
    EXPECT_EQ(head.Header(), "HTTP/1.0 200 OK\r\nServer: x\r\n\r\n");
    EXPECT_EQ(head.Body(), "body");
}

TEST(HttpResponseHead, BlankLineSplitAcrossChunks)
{
    HttpResponseHead head;
    const std::string first = "HTTP/1.1 200 OK\r\nA: b\r";
    const std::string second = std::string("\n\r\nxy\0z", 7);
    EXPECT_EQ(head.Add(first.data(), first.size()), Step::NeedMore);
    EXPECT_EQ(head.Body(), "");
    EXPECT_EQ(head.Add(second.data(), second.size()), Step::HeaderEnded);
    EXPECT_EQ(head.Body(), std::string("xy\0z", 4));
}

TEST(HttpResponseHead, ResponseWithoutStatusLineIsAllBody)
{
    HttpResponseHead head;
    const std::string chunk = "<html>HTTP/1.0 200 OK\r\n\r\n";
    EXPECT_EQ(head.Add(chunk.data(), chunk.size()), Step::NoStatusLine);
    EXPECT_EQ(head.Collected(), "");
}

TEST(HttpResponseHead, StatusLineIsCaseSensitive)
{
    HttpResponseHead head;
    const std::string chunk = "http/1.0 200 OK\r\n\r\n";
    EXPECT_EQ(head.Add(chunk.data(), chunk.size()), Step::NoStatusLine);
}

TEST(HttpResponseHead, HeaderBlockLongerThanTheBufferIsRefused)
{
    HttpResponseHead head;
    const std::string start = "HTTP/1.0 200 OK\r\n";
    ASSERT_EQ(head.Add(start.data(), start.size()), Step::NeedMore);
    const std::string filler(1000, 'h');
    std::size_t collected = start.size();
    while (collected + filler.size() <= HttpResponseHead::kCapacity) {
        ASSERT_EQ(head.Add(filler.data(), filler.size()), Step::NeedMore);
        collected += filler.size();
    }
    EXPECT_EQ(head.Add(filler.data(), filler.size()), Step::TooLong);
    EXPECT_EQ(head.Collected().size(), collected);
}

TEST(HttpResponseHead, ExactlyFullBufferStillFindsTheBlankLine)
{
    HttpResponseHead head;
    std::string response = "HTTP/1.0 200 OK\r\nX: ";
    response += std::string(HttpResponseHead::kCapacity - response.size() - 4, 'v');
    response += "\r\n\r\n";
    ASSERT_EQ(response.size(), HttpResponseHead::kCapacity);
    EXPECT_EQ(head.Add(response.data(), response.size()), Step::HeaderEnded);
    EXPECT_EQ(head.Body(), "");
}

TEST(CheckStatusLine, DecidesByTheFirstCharacterOfTheCode)
{
    const struct
    {
        const char *response;
        bool goOn;
        const char *failure;
    } cases[] = {
        {"HTTP/1.0 200 OK\r\n", true, ""},
        {"HTTP/1.1 206 Partial Content\r\n", true, ""},
        {"HTTP/1.0 404 Not Found\r\n", false, "Download error: Not Found"},
        {"HTTP/1.0 302 Found\r\n", false, "Download error: Found"},
        {"HTTP/1.0 100 Continue\r\n", false, "Download error: Continue"},
        {"HTTP/1.0 503 Service Unavailable\r\n", false, "Download error: Service Unavailable"},
        {"HTTP/1.0 404\r\n", false, "Download error: "},
        {"HTTP/1.0 x00 Odd\r\n", true, ""},
        {"HTTP/1.0  200 empty code\r\n", true, ""},
        {"HTTP/1.0 200 OK", false, "Invalid response from the server"},
        {"HTTP/1.0\r\n", false, "Invalid response from the server"},
        {"", false, "Invalid response from the server"},
    };
    for (const auto &[response, goOn, failure] : cases) {
        const HttpStatusCheck check = CheckStatusLine(response);
        EXPECT_EQ(check.goOn, goOn) << response;
        EXPECT_EQ(check.failure, failure) << response;
    }
}

TEST(FindContentLength, ReadsTheHeaderWhateverItsCase)
{
    const struct
    {
        const char *header;
        std::optional<std::uint64_t> length;
    } cases[] = {
        {"HTTP/1.0 200 OK\r\nContent-Length: 1234\r\n\r\n", 1234},
        {"HTTP/1.0 200 OK\r\nserver: x\r\ncontent-length:7\r\n\r\n", 7},
        {"HTTP/1.0 200 OK\r\nCONTENT-LENGTH: \t 0\r\n\r\n", 0},
        {"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n", std::nullopt},
        {"HTTP/1.0 200 OK\r\nContent-Length: many\r\n\r\n", std::nullopt},
        {"HTTP/1.0 200 OK\r\nX-Content-Length: 5\r\n\r\n", std::nullopt},
        {"HTTP/1.0 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n", std::nullopt},
        // The status line is not a header line.
        {"Content-Length: 5\r\n\r\n", std::nullopt},
    };
    for (const auto &[header, length] : cases)
        EXPECT_EQ(FindContentLength(header), length) << header;
}

} // namespace
