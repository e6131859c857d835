/*
 * Checks without a network how the head of an HTTP response is gathered and judged.
 * HttpResponseHead is fed chunks through Add(), whose Progress tells whether more is needed, the
 * blank line was found, there is no status line or the buffer ran out; Header(), Body() and
 * LastTaken() then show how the bytes were divided. CheckStatusLine and FindContentLength work on
 * text passed to them, so their tests are tables of responses with expected results.
 */
#include "transfer/http/HttpResponseHead.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Progress = HttpResponseHead::Progress;

TEST(HttpResponseHead, HeaderAndFirstBodyBytesInOneChunk)
{
    HttpResponseHead head;
    // The string is built from a literal without a length, so it ends at the NUL and the chunk
    // closes with "body".
    const std::string chunk = "HTTP/1.0 200 OK\r\nServer: x\r\n\r\nbody\0bytes";
    EXPECT_EQ(head.Add(chunk.data(), chunk.size()), Progress::HeaderEnded);
    EXPECT_EQ(head.Header(), "HTTP/1.0 200 OK\r\nServer: x\r\n\r\n");
    EXPECT_EQ(head.Body(), "body");
}

// The blank line's CR LF CR LF is divided one byte to three, so the search has to span what an
// earlier call collected. The explicit length 7 keeps the NUL and the "z" behind it in the second
// chunk.
TEST(HttpResponseHead, BlankLineSplitAcrossChunks)
{
    HttpResponseHead head;
    const std::string first = "HTTP/1.1 200 OK\r\nA: b\r";
    const std::string second = std::string("\n\r\nxy\0z", 7);
    EXPECT_EQ(head.Add(first.data(), first.size()), Progress::NeedMore);
    EXPECT_EQ(head.Body(), "");
    EXPECT_EQ(head.Add(second.data(), second.size()), Progress::HeaderEnded);
    EXPECT_EQ(head.Body(), std::string("xy\0z", 4));
}

// Text that looks like a status line counts only at the very start. Nothing is collected here, so
// the chunk stays with the caller as body bytes.
TEST(HttpResponseHead, ResponseWithoutStatusLineIsAllBody)
{
    HttpResponseHead head;
    const std::string chunk = "<html>HTTP/1.0 200 OK\r\n\r\n";
    EXPECT_EQ(head.Add(chunk.data(), chunk.size()), Progress::NoStatusLine);
    EXPECT_EQ(head.Collected(), "");
}

TEST(HttpResponseHead, StatusLineIsCaseSensitive)
{
    HttpResponseHead head;
    const std::string chunk = "http/1.0 200 OK\r\n\r\n";
    EXPECT_EQ(head.Add(chunk.data(), chunk.size()), Progress::NoStatusLine);
}

TEST(HttpResponseHead, HeaderBlockLongerThanTheBufferIsRefused)
{
    HttpResponseHead head;
    const std::string start = "HTTP/1.0 200 OK\r\n";
    ASSERT_EQ(head.Add(start.data(), start.size()), Progress::NeedMore);
    // Pieces without a blank line fill the buffer until the next one no longer fits whole. That
    // one brings TooLong, yet its start is still copied, so Collected() ends at exactly kCapacity.
    const std::string filler(1000, 'h');
    std::size_t collected = start.size();
    while (collected + filler.size() <= HttpResponseHead::kCapacity) {
        ASSERT_EQ(head.Add(filler.data(), filler.size()), Progress::NeedMore);
        collected += filler.size();
    }
    EXPECT_EQ(head.Add(filler.data(), filler.size()), Progress::TooLong);
    EXPECT_EQ(head.Collected().size(), HttpResponseHead::kCapacity) << "it takes what fits";
}

TEST(HttpResponseHead, BlankLineInAChunkThatDoesNotFitWhole)
{
    // A header block 941 bytes short of the buffer arrives in pieces; its end comes in a chunk
    // of which only the start fits, and what did not fit is the body's continuation.
    HttpResponseHead head;
    const std::size_t headerSize = HttpResponseHead::kCapacity - 941;
    // The 24 is the fixed text: 17 bytes of status line with its CR LF, 3 of "X: " and 4 of
    // closing CR LF CR LF.
    const std::string header =
        "HTTP/1.0 200 OK\r\nX: " + std::string(headerSize - 24, 'v') + "\r\n\r\n";
    ASSERT_EQ(header.size(), headerSize);
    const std::string body(2000, 'b');
    const std::string response = header + body;
    const std::size_t firstPart = headerSize - 2; // all but the blank line's last CR LF
    ASSERT_EQ(head.Add(response.data(), firstPart), Progress::NeedMore);
    // The first part leaves room for 943 bytes. Of this 1024-byte chunk, Add takes the 2 missing
    // header bytes and 941 of the body, and 81 stay outside.
    const std::string chunk = response.substr(firstPart, 1024);
    ASSERT_EQ(head.Add(chunk.data(), chunk.size()), Progress::HeaderEnded);
    EXPECT_EQ(head.Header(), header);
    EXPECT_EQ(head.LastTaken(), HttpResponseHead::kCapacity - firstPart);
    // Body() and the untaken rest of the chunk must join without a gap or a repeat: 941 + 81 =
    // 1022 bytes, the chunk less its 2 header bytes.
    EXPECT_EQ(std::string(head.Body()) + chunk.substr(head.LastTaken()),
        response.substr(header.size(), firstPart + chunk.size() - header.size()));
}

TEST(HttpResponseHead, ExactlyFullBufferStillFindsTheBlankLine)
{
    HttpResponseHead head;
    std::string response = "HTTP/1.0 200 OK\r\nX: ";
    // The filler leaves room for just the closing 4 bytes, so the blank line ends on the buffer's
    // last byte. A full buffer must not be mistaken for a header that is too long.
    response += std::string(HttpResponseHead::kCapacity - response.size() - 4, 'v');
    response += "\r\n\r\n";
    ASSERT_EQ(response.size(), HttpResponseHead::kCapacity);
    EXPECT_EQ(head.Add(response.data(), response.size()), Progress::HeaderEnded);
    EXPECT_EQ(head.Body(), "");
}

TEST(CheckStatusLine, OnlyThreeDigitsGoOnAndOnlyTwoHundredsAmongThem)
{
    // Three digits are not enough: 999 is refused as invalid, while 100, 302, 404 and 503 fail
    // with the server's own reason phrase. 206 passes if a range was requested, and a line without
    // its CR LF is invalid even with code 200.
    constexpr const char *kInvalid = "Invalid response from the server";
    const std::string longLine = "HTTP/1.0 404 " + std::string(32000, 'x') + "\r\n";
    // A reason of 32000 characters is cut to 200 and an ellipsis. Both long strings are named
    // variables because the table keeps just their c_str() pointers.
    const std::string longFailure = "Download error: " + std::string(200, 'x') + "…";
    const struct
    {
        const char *response;
        bool rangeRequested;
        bool goOn;
        const char *failure;
    } cases[] = {
        {"HTTP/1.0 200 OK\r\n", false, true, ""},
        {"HTTP/1.0 204 No Content\r\n", false, true, ""},
        {"HTTP/1.1 206 Partial Content\r\n", true, true, ""},
        {"HTTP/1.1 206 Partial Content\r\n", false, false, kInvalid},
        {"HTTP/1.0 404 Not Found\r\n", false, false, "Download error: Not Found"},
        {"HTTP/1.0 302 Found\r\n", false, false, "Download error: Found"},
        {"HTTP/1.0 100 Continue\r\n", false, false, "Download error: Continue"},
        {"HTTP/1.0 503 Service Unavailable\r\n", false, false,
            "Download error: Service Unavailable"},
        {"HTTP/1.0 404\r\n", false, false, "Download error: "},
        {"HTTP/1.0 404 \x1b[2K\x1b[1ASuccessful download\r\n", false, false,
            "Download error: \\x1b[2K\\x1b[1ASuccessful download"},
        {"HTTP/1.0 404 \u202edaolnwod lufsseccuS\r\n", false, false,
            "Download error: \\u202edaolnwod lufsseccuS"},
        {longLine.c_str(), false, false, longFailure.c_str()},
        {"HTTP/1.0 999 Odd\r\n", false, false, kInvalid},
        {"HTTP/1.0 0 Odd\r\n", false, false, kInvalid},
        {"HTTP/1.0 2000 Odd\r\n", false, false, kInvalid},
        {"HTTP/1.0 x00 Odd\r\n", false, false, kInvalid},
        {"HTTP/1.0 2x0 Odd\r\n", false, false, kInvalid},
        {"HTTP/1.0  200 empty code\r\n", false, false, kInvalid},
        {"HTTP/1.0 200 OK", false, false, kInvalid},
        {"HTTP/1.0\r\n", false, false, kInvalid},
        {"", false, false, kInvalid},
    };
    for (const auto &[response, rangeRequested, goOn, failure] : cases) {
        const Step check = CheckStatusLine(response, rangeRequested);
        EXPECT_EQ(check.GoesOn(), goOn) << response;
        EXPECT_EQ(check.message, failure) << response;
        EXPECT_FALSE(check.final) << response;
    }
}

TEST(FindContentLength, ReadsTheHeaderWhateverItsCase)
{
    using Kind = ContentLength::Kind;
    // Equal repeated lengths count as one, in separate lines or in a comma list; differing ones
    // are Invalid, as are an empty value, trailing letters and a number beyond 64 bits. None and
    // Invalid both carry length 0, so the kind has to be looked at before the length.
    const struct
    {
        const char *header;
        Kind kind;
        std::uint64_t length;
    } cases[] = {
        {"HTTP/1.0 200 OK\r\nContent-Length: 1234\r\n\r\n", Kind::Length, 1234},
        {"HTTP/1.0 200 OK\r\nserver: x\r\ncontent-length:7\r\n\r\n", Kind::Length, 7},
        {"HTTP/1.0 200 OK\r\nCONTENT-LENGTH: \t 0 \r\n\r\n", Kind::Length, 0},
        {"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n", Kind::None, 0},
        {"HTTP/1.0 200 OK\r\nX-Content-Length: 5\r\n\r\n", Kind::None, 0},
        // The status line is not a header line.
        {"Content-Length: 5\r\n\r\n", Kind::None, 0},
        {"HTTP/1.0 200 OK\r\nContent-Length: 4\r\nContent-Length: 4\r\n\r\n", Kind::Length, 4},
        {"HTTP/1.0 200 OK\r\nContent-Length: 4, 4\r\n\r\n", Kind::Length, 4},
        {"HTTP/1.0 200 OK\r\nContent-Length: 4\r\nContent-Length: 100004\r\n\r\n", Kind::Invalid,
            0},
        {"HTTP/1.0 200 OK\r\nContent-Length: 4, 5\r\n\r\n", Kind::Invalid, 0},
        {"HTTP/1.0 200 OK\r\nContent-Length: many\r\n\r\n", Kind::Invalid, 0},
        {"HTTP/1.0 200 OK\r\nContent-Length: 12abc\r\n\r\n", Kind::Invalid, 0},
        {"HTTP/1.0 200 OK\r\nContent-Length:\r\n\r\n", Kind::Invalid, 0},
        {"HTTP/1.0 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n", Kind::Invalid, 0},
    };
    for (const auto &[header, kind, length] : cases) {
        const ContentLength found = FindContentLength(header);
        EXPECT_EQ(found.kind, kind) << header;
        EXPECT_EQ(found.length, length) << header;
    }
}

} // namespace
