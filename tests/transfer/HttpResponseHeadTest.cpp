/*
 * Exercises the parsing half of an HTTP download without a network: where a response head ends,
 * what its status line, length and transfer coding mean, how a chunked body decodes and how long a
 * Retry-After asks to wait. The head tests push bytes through Add and then read Header, Body,
 * Passed or LastTaken according to the Progress it returned; a head keeps its bytes between calls,
 * so each scenario starts with a fresh one. The remaining tests hand texts to free functions,
 * mostly from tables, and Decode drives a ChunkedBody over a text cut into pieces.
 */
#include "transfer/http/HttpResponseHead.h"
#include "transfer/http/ChunkedBody.h"
#include "transfer/http/HttpHeaderField.h"
#include "transfer/http/RetryAfter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace {

using Progress = HttpResponseHead::Progress;

TEST(HttpResponseHead, HeaderAndFirstBodyBytesInOneChunk)
{
    HttpResponseHead head;
    const std::string chunk = "HTTP/1.0 200 OK\r\nServer: x\r\n\r\nbody\0bytes";
    EXPECT_EQ(head.Add(chunk.data(), chunk.size()), Progress::HeaderEnded);
    EXPECT_EQ(head.Header(), "HTTP/1.0 200 OK\r\nServer: x\r\n\r\n");
    EXPECT_EQ(head.Body(), "body");
}

// The CR LF CR LF is cut after its first CR, so the end of the head has to be recognised across
// two Add calls. Until then Body() is empty.
TEST(HttpResponseHead, BlankLineSplitAcrossChunks)
{
    HttpResponseHead head;
    const std::string first = "HTTP/1.1 200 OK\r\nA: b\r";
    // The explicit length of 7 keeps the NUL and the z; built from the pointer alone the string
    // would stop after xy. Three bytes finish the blank line and the other four are the expected
    // body.
    const std::string second = std::string("\n\r\nxy\0z", 7);
    EXPECT_EQ(head.Add(first.data(), first.size()), Progress::NeedMore);
    EXPECT_EQ(head.Body(), "");
    EXPECT_EQ(head.Add(second.data(), second.size()), Progress::HeaderEnded);
    EXPECT_EQ(head.Body(), std::string("xy\0z", 4));
}

// A status line counts only at the very start, and here it sits six bytes in, behind <html>.
// Collected() stays empty after NoStatusLine, so the caller still holds the whole chunk and can
// store it as the body.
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
    const std::string filler(1000, 'h');
    std::size_t collected = start.size();
    // Adds 1000 bytes at a time while a whole step fits, which leaves less than 1000 bytes of
    // room. The next Add therefore overflows without the test having to know kCapacity.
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
    // The 24 is the fixed text around the filler: 17 bytes of status line with its CR LF, 3 of "X:
    // " and 4 of line ends. Changing the text means changing the number, which the size check
    // below enforces.
    const std::string header =
        "HTTP/1.0 200 OK\r\nX: " + std::string(headerSize - 24, 'v') + "\r\n\r\n";
    ASSERT_EQ(header.size(), headerSize);
    const std::string body(2000, 'b');
    const std::string response = header + body;
    const std::size_t firstPart = headerSize - 2; // all but the blank line's last CR LF
    ASSERT_EQ(head.Add(response.data(), firstPart), Progress::NeedMore);
    const std::string chunk = response.substr(firstPart, 1024);
    ASSERT_EQ(head.Add(chunk.data(), chunk.size()), Progress::HeaderEnded);
    EXPECT_EQ(head.Header(), header);
    // Before this chunk the buffer had 941 + 2 = 943 bytes of room, so 943 of the 1024 are taken:
    // 2 complete the blank line and 941 are body. The other 81 exist only in the chunk from
    // LastTaken() on, and a caller that stored Body() alone would lose them.
    EXPECT_EQ(head.LastTaken(), HttpResponseHead::kCapacity - firstPart);
    EXPECT_EQ(std::string(head.Body()) + chunk.substr(head.LastTaken()),
        response.substr(header.size(), firstPart + chunk.size() - header.size()));
}

TEST(HttpResponseHead, ExactlyFullBufferStillFindsTheBlankLine)
{
    HttpResponseHead head;
    std::string response = "HTTP/1.0 200 OK\r\nX: ";
    // The size is read before the append, so it is still the 20 bytes of the start; less 4 for the
    // line ends, the total comes to exactly kCapacity. A full buffer is no TooLong when its last
    // byte completes the head.
    response += std::string(HttpResponseHead::kCapacity - response.size() - 4, 'v');
    response += "\r\n\r\n";
    ASSERT_EQ(response.size(), HttpResponseHead::kCapacity);
    EXPECT_EQ(head.Add(response.data(), response.size()), Progress::HeaderEnded);
    EXPECT_EQ(head.Body(), "");
}

// A 2xx goes on, but 206 needs rangeRequested, since a partial answer to a request for the whole
// file would pass a piece off as the file. Codes such as 100, 302, 404 and 503 fail with the
// server's reason phrase, which may be empty. A code that isn't three digits, one like 999, or a
// line without its end gives the invalid-response text instead.
TEST(CheckStatusLine, OnlyThreeDigitsGoOnAndOnlyTwoHundredsAmongThem)
{
    constexpr const char *kInvalid = "Invalid response from the server";
    const std::string longLine = "HTTP/1.0 404 " + std::string(32000, 'x') + "\r\n";
    // The reason phrase is the server's text and becomes part of a message, so 200 of its 32000
    // characters stay, followed by an ellipsis. ESC and U+202E in the rows below come out as
    // visible escapes, which keeps them from moving the cursor or reversing the text.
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
        // Every 4xx in the table is one that a retry can't mend.
        EXPECT_EQ(check.final, std::string_view(response).starts_with("HTTP/1.0 4")) << response;
    }
}

// None means there is no such field and Invalid that it can't be read as one number; both carry
// length 0, so kind has to be looked at first. Repeats are accepted when they agree, as two fields
// or as the list "4, 4". Digits followed by letters are refused, not read as far as they go: 12abc
// isn't 12.
TEST(FindContentLength, ReadsTheHeaderWhateverItsCase)
{
    using Kind = ContentLength::Kind;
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

namespace {

// bodyStart is the size of the head with its empty line: 17 + 6 + 2 = 25 with CR LF, 16 + 5 + 1 =
// 22 with bare LF, and the mixed forms lie between. A CR without an LF is ordinary content, so a
// line holding just a CR isn't empty and the head goes on.
TEST(HttpResponseHead, TheHeadEndsAtAnEmptyLineAfterCrLfOrABareLf)
{
    const struct
    {
        const char *name;
        std::string response;
        std::optional<std::size_t> bodyStart; // none: the head has not ended
    } cases[] = {
        {"CR LF throughout", "HTTP/1.1 200 OK\r\nA: b\r\n\r\nbody", 25},
        {"bare LF throughout", "HTTP/1.1 200 OK\nA: b\n\nbody", 22},
        {"bare LF, then CR LF", "HTTP/1.1 200 OK\nA: b\n\r\nbody", 23},
        {"CR LF, then a bare LF", "HTTP/1.1 200 OK\r\nA: b\r\n\nbody", 24},
        {"a CR alone ends no line", "HTTP/1.1 200 OK\rA: b\r\rbody", std::nullopt},
        {"CR CR LF is a line holding a CR", "HTTP/1.1 200 OK\r\nA: b\r\n\r\r\nbody", std::nullopt},
    };
    for (const auto &[name, response, bodyStart] : cases) {
        HttpResponseHead head;
        const Progress progress = head.Add(response.data(), response.size());
        EXPECT_EQ(progress, bodyStart ? Progress::HeaderEnded : Progress::NeedMore) << name;
        if (bodyStart) {
            EXPECT_EQ(head.Header(), response.substr(0, *bodyStart)) << name;
            EXPECT_EQ(head.Body(), "body") << name;
        }
    }
}

// The functions that look into a head have to split lines as Add does. The CR inside X-Note stays
// part of the value, and the reason phrase ends at an LF that has no CR before it.
TEST(HttpResponseHead, FieldsAndTheStatusLineEndAtABareLf)
{
    const std::string header = "HTTP/1.1 404 Not Found\nContent-Length: 7\nX-Note: a\rb\n\n";
    EXPECT_EQ(FindHeaderField(header, "content-length"), "7");
    EXPECT_EQ(FindHeaderField(header, "x-note"), "a\rb");
    EXPECT_EQ(CheckStatusLine(header, false), Step::Failed("Download error: Not Found", true));
    // A field after the blank line belongs to the body.
    EXPECT_EQ(FindHeaderField("HTTP/1.1 200 OK\r\n\r\nETag: \"x\"\r\n", "etag"), std::nullopt);
}

// The two interim answers take 25 and 36 bytes, so Passed() is 61 and Header() starts at the final
// status line. Passed bytes still use up the buffer, which is what stops a server that sends
// nothing but interim answers.
TEST(HttpResponseHead, InterimAnswersArePassedOverAndCountAgainstTheCapacity)
{
    HttpResponseHead head;
    const std::string interim = "HTTP/1.1 100 Continue\r\n\r\n";
    const std::string response =
        interim + "HTTP/1.1 103 Early Hints\nLink: <x>\n\n" + "HTTP/1.1 200 OK\r\n\r\nbody";
    ASSERT_EQ(head.Add(response.data(), response.size()), Progress::HeaderEnded);
    EXPECT_EQ(head.Passed(), interim.size() + 36);
    EXPECT_EQ(head.Header(), "HTTP/1.1 200 OK\r\n\r\n");
    EXPECT_EQ(head.Body(), "body");

    HttpResponseHead endless;
    Progress progress = Progress::NeedMore;
    for (std::size_t sent = 0; progress == Progress::NeedMore; sent += interim.size()) {
        // Keeps the loop finite should TooLong never come. sent is the total before this Add, so
        // it may reach kCapacity but not pass it.
        ASSERT_LE(sent, HttpResponseHead::kCapacity);
        progress = endless.Add(interim.data(), interim.size());
    }
    EXPECT_EQ(progress, Progress::TooLong);

    HttpResponseHead afterwards;
    // Once an interim answer has been read, text without a status line is an error of its own.
    // Reported as NoStatusLine it would be taken for a response that is all body.
    const std::string noAnswer = interim + "<html>";
    EXPECT_EQ(afterwards.Add(noAnswer.data(), noAnswer.size()), Progress::InvalidAfterInterim);
}

// Chunked results when the coding stands alone, in any case and with empty list elements skipped.
// Repeated fields are read as one list, so gzip and chunked on two lines give Other just as they
// do on one. Other has to stay apart from None, which lets the body be stored as it comes.
TEST(FindTransferCoding, OnlyChunkedAloneIsRead)
{
    const struct
    {
        const char *fields;
        TransferCoding coding;
    } cases[] = {
        {"", TransferCoding::None},
        {"Transfer-Encoding: chunked\r\n", TransferCoding::Chunked},
        {"transfer-encoding:  CHUNKED \r\n", TransferCoding::Chunked},
        {"Transfer-Encoding: , chunked\r\n", TransferCoding::Chunked},
        {"Transfer-Encoding: gzip, chunked\r\n", TransferCoding::Other},
        {"Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n", TransferCoding::Other},
        {"Transfer-Encoding: chunked, chunked\r\n", TransferCoding::Other},
        {"Transfer-Encoding: identity\r\n", TransferCoding::Other},
    };
    for (const auto &[fields, coding] : cases) {
        EXPECT_EQ(FindTransferCoding("HTTP/1.1 200 OK\r\n" + std::string(fields) + "\r\n"), coding)
            << fields;
    }
}

// The data of a chunked body and how it ended, read in pieces of `piece` bytes.
std::pair<std::string, ChunkedBody::State> Decode(std::string_view bytes, std::size_t piece)
{
    // piece has to be at least 1: with 0 each part would be empty and the outer loop would never
    // advance.
    ChunkedBody body;
    std::string data;
    while (!bytes.empty() && body.Current() == ChunkedBody::State::Reading) {
        std::string_view part = bytes.substr(0, piece);
        const std::size_t size = part.size();
        // Next moves the front of part past what it has read and returns the data found there. One
        // piece can hold the end of a chunk and the start of the next, so it may take several
        // calls.
        while (!part.empty() && body.Current() == ChunkedBody::State::Reading)
            data += body.Next(part);
        // Drops just what was read. Something is left in part when the body ended or broke inside
        // the piece.
        bytes.remove_prefix(size - part.size());
    }
    return {data, body.Current()};
}

TEST(ChunkedBody, ChunksAreReadWholeOrInAnyPieces)
{
    using State = ChunkedBody::State;
    const std::string longExtension = "1;" + std::string(ChunkedBody::kMaxSizeLine, 'e') + "\r\nx";
    const std::string longTrailer =
        "0\r\nX: " + std::string(ChunkedBody::kMaxTrailers, 't') + "\r\n\r\n";
    // data is what was handed out before the body ended or broke, so a Malformed row can hold
    // text. A size may have 16 hexadecimal digits, leading zeros included, and go up to 2^63 - 1:
    // 7FFFFFFFFFFFFFFF begins a chunk, 8000000000000000 is refused before its data.
    const struct
    {
        const char *name;
        std::string body;
        std::string data;
        State state;
    } cases[] = {
        {"one chunk", "5\r\nhello\r\n0\r\n\r\n", "hello", State::Ended},
        {"bare LFs", "5\nhello\n0\n\n", "hello", State::Ended},
        {"extensions and blanks", "5 ;a=1;b=\"x\"\r\nhello\r\n0;z\r\n\r\n", "hello", State::Ended},
        {"upper and lower case hexadecimal", "A\r\n0123456789\r\na\r\nabcdefghij\r\n0\r\n\r\n",
            "0123456789abcdefghij", State::Ended},
        {"trailers", "1\r\nx\r\n0\r\nA: 1\r\nB: 2\r\n\r\nafter", "x", State::Ended},
        {"cut inside a chunk", "5\r\nhel", "hel", State::Reading},
        {"cut before the last chunk", "5\r\nhello\r\n", "hello", State::Reading},
        {"cut inside the trailers", "0\r\nA: 1\r\n", "", State::Reading},
        {"no size", "\r\nhello\r\n0\r\n\r\n", "", State::Malformed},
        {"a size that is no number", "x5\r\nhello\r\n", "", State::Malformed},
        {"text after the size", "5 x\r\nhello\r\n", "", State::Malformed},
        {"a CR alone after the size", "5\r\rhello\r\n", "", State::Malformed},
        {"no line end after the data", "5\r\nhelloX\r\n0\r\n\r\n", "hello", State::Malformed},
        {"a CR without its LF after the data", "5\r\nhello\rX", "hello", State::Malformed},
        {"16 digits", "000000000000000A\r\n0123456789\r\n0\r\n\r\n", "0123456789", State::Ended},
        {"17 digits", "0000000000000000A\r\n0123456789\r\n0\r\n\r\n", "", State::Malformed},
        {"the largest signed 64-bit count", "7FFFFFFFFFFFFFFF\r\nabc", "abc", State::Reading},
        {"past the largest signed 64-bit count", "8000000000000000\r\nabc", "", State::Malformed},
        {"a size line longer than its limit", longExtension, "", State::Malformed},
        {"trailers longer than their limit", longTrailer, "", State::Malformed},
    };
    for (const auto &[name, body, data, state] : cases) {
        // Byte by byte, each CR LF is split between two calls; pieces of three cut
        // "5\r\nhello\r\n" into "5\r\n", "hel", "lo\r" and "\n". The result has to be the same as
        // for the whole text.
        for (const std::size_t piece : {body.size(), std::size_t {1}, std::size_t {3}}) {
            const auto [decoded, ended] = Decode(body, piece);
            EXPECT_EQ(decoded, data) << name << ", pieces of " << piece;
            EXPECT_EQ(ended, state) << name << ", pieces of " << piece;
        }
    }
}

TEST(ChunkedBody, WhatFollowsTheEndStaysUnread)
{
    ChunkedBody body;
    std::string_view bytes = "0\r\n\r\nHTTP/1.1 200 OK";
    EXPECT_EQ(body.Next(bytes), "");
    EXPECT_EQ(body.Current(), ChunkedBody::State::Ended);
    EXPECT_EQ(bytes, "HTTP/1.1 200 OK");
}

} // namespace

namespace {

// A plain number is taken as seconds and capped at INT32_MAX: 4294967296 is 2^32 and would become
// 0 if cut to 32 bits. A date in any of the three HTTP forms gives its distance from now, 22:10:00
// less 22:00:00 being 600, or 0 once it has passed. A value that is neither, or a date with an
// impossible day or hour, gives nothing.
TEST(RetryAfterSeconds, SecondsOrAnHttpDateAgainstTheClock)
{
    constexpr std::int64_t kNow = 1'799'013'600; // Sunday 3 January 2027, 22:00:00 UTC
    const struct
    {
        const char *value;
        // Without a clock reading a well-formed date still counts, as 0: the row at 22:05:00 would
        // give 300 against kNow. nullopt as a result is thus left for values that can't be read.
        std::optional<std::int64_t> now;
        std::optional<std::int32_t> seconds;
    } cases[] = {
        {"0", kNow, 0},
        {"120", kNow, 120},
        {"4294967296", kNow, INT32_MAX},
        {"Sun, 03 Jan 2027 22:00:01 GMT", kNow, 1},
        {"Mon, 04 Jan 2027 22:00:00 GMT", kNow, 86400},
        {"Sunday, 03-Jan-27 22:10:00 GMT", kNow, 600},
        {"Thursday, 03-Jan-80 22:10:00 GMT", kNow, 0}, // 2080 is more than 50 years on: 1980
        {"Sun Jan  3 22:00:30 2027", kNow, 30},
        {"Sun Jan 31 22:00:00 2027", kNow, 28 * 86400},
        {"Sun, 03 Jan 2027 21:00:00 GMT", kNow, 0},
        {"Sun, 03 Jan 2027 22:05:00 GMT", std::nullopt, 0},
        {"Tue, 30 Feb 2027 22:00:00 GMT", kNow, std::nullopt},
        {"Sun, 03 Jan 2027 24:00:00 GMT", kNow, std::nullopt},
        {"Sun, 03 Jan 2027 22:05:00 UTC", kNow, std::nullopt},
        {"Sun, 3 Jan 2027 22:05:00 GMT", kNow, std::nullopt},
        {"03 Jan 2027 22:05:00 GMT", kNow, std::nullopt},
        {"", kNow, std::nullopt},
        {"-1", kNow, std::nullopt},
        {"1.5", kNow, std::nullopt},
        {"in a minute", kNow, std::nullopt},
    };
    for (const auto &[value, now, seconds] : cases)
        EXPECT_EQ(RetryAfterSeconds(value, now), seconds) << value;
}

} // namespace
