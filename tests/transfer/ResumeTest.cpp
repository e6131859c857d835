#include "transfer/ResumeReport.h"
#include "transfer/ftp/FtpResume.h"
#include "transfer/http/HttpResume.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

const std::string kLongTag = "\"" + std::string(300, 'a') + "\"";

struct ValidatorCase
{
    const char *what;
    std::string header;
    const char *expected;
};

TEST(HttpResumeTest, TheValidatorIsTheStrongETagElseTheLastModified)
{
    const ValidatorCase cases[] = {
        {"both: the entity tag",
            "HTTP/1.1 200 OK\r\nLast-Modified: Tue, 22 Dec 2026 10:00:00 GMT\r\n"
            "ETag: \"5f3a-3e800000\"\r\n\r\n",
            "\"5f3a-3e800000\""},
        {"only the date", "HTTP/1.1 200 OK\r\nLast-Modified: Tue, 22 Dec 2026 10:00:00 GMT\r\n\r\n",
            "Tue, 22 Dec 2026 10:00:00 GMT"},
        {"names in any letter case", "HTTP/1.1 200 OK\r\netag:   \"x\"  \r\n\r\n", "\"x\""},
        {"a weak tag can't ask for a range: the date",
            "HTTP/1.1 200 OK\r\nETag: W/\"x\"\r\nLast-Modified: Mon, 21 Dec 2026 08:00:00 "
            "GMT\r\n\r\n",
            "Mon, 21 Dec 2026 08:00:00 GMT"},
        {"a weak tag alone: none", "HTTP/1.1 200 OK\r\nETag: W/\"x\"\r\n\r\n", ""},
        {"neither: none", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n", ""},
        {"a tag that would end the request line: the date",
            "HTTP/1.1 200 OK\r\nETag: \"a\rRange: bytes=0-\"\r\nLast-Modified: D\r\n\r\n", "D"},
        {"a bare line feed ends the tag's line",
            "HTTP/1.1 200 OK\nETag: \"a\nRange: bytes=0-\"\n\n", "\"a"},
        {"a tag too long to send back: the date",
            "HTTP/1.1 200 OK\r\nETag: " + kLongTag + "\r\nLast-Modified: D\r\n\r\n", "D"},
        {"a longer name is another field", "HTTP/1.1 200 OK\r\nX-ETag: \"x\"\r\n\r\n", ""},
    };
    for (const auto &[what, header, expected] : cases)
        EXPECT_EQ(FindResumeValidator(header), expected) << what;
}

TEST(HttpResumeTest, TheRangeLinesAskForTheRestOfTheSameFileOnly)
{
    EXPECT_EQ(ResumeRequestLines(943718400, "\"5f3a-3e800000\""),
        "Range: bytes=943718400-\r\nIf-Range: \"5f3a-3e800000\"\r\n");
    EXPECT_EQ(ResumeRequestLines(1, "Tue, 22 Dec 2026 10:00:00 GMT"),
        "Range: bytes=1-\r\nIf-Range: Tue, 22 Dec 2026 10:00:00 GMT\r\n");
    EXPECT_EQ(ResumeRequestLines(943718400, ""), "Range: bytes=943718400-\r\n")
        << "no validator: the overlap vouches for the file";
    EXPECT_EQ(ResumeRequestLines(0, "\"x\""), "") << "nothing to resume";
    EXPECT_EQ(ResumeRequestLines(5, "\"a\r\nX: y\""), "") << "no line of the server's making";
}

struct RangeCase
{
    const char *value;
    std::optional<ContentRange> expected;
};

TEST(HttpResumeTest, ContentRangeIsReadOnlyWhenItIsASatisfiedByteRange)
{
    const RangeCase cases[] = {
        {"bytes 0-99/100", ContentRange {0, 99, 100}},
        {"bytes 943718400-1048575999/1048576000", ContentRange {943718400, 1048575999, 1048576000}},
        {"bytes 5-9/*", ContentRange {5, 9, std::nullopt}},
        {"BYTES  7-7/8", ContentRange {7, 7, 8}},
        {"bytes 9-5/10", std::nullopt},
        {"bytes 0-99/99", std::nullopt},
        {"bytes */100", std::nullopt},
        {"bytes 0-/100", std::nullopt},
        {"bytes -5/10", std::nullopt},
        {"bytes 0-99/100 and more", std::nullopt},
        {"bytes=0-99/100", std::nullopt},
        {"items 0-99/100", std::nullopt},
        {"bytes 0-99999999999999999999/*", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(ParseContentRange(value), expected) << value;
    EXPECT_EQ(ParseUnsatisfiedRange("bytes */1048576000"), 1048576000u);
    EXPECT_EQ(ParseUnsatisfiedRange("bytes 0-1/2"), std::nullopt);
    EXPECT_EQ(ParseUnsatisfiedRange("bytes */"), std::nullopt);
}

struct AnswerCase
{
    const char *what;
    const char *collected;
    ResumeAnswer expected;
};

TEST(HttpResumeTest, TheAnswerToARangedRequestSaysWhetherToAppend)
{
    constexpr AnswerCase cases[] = {
        {"the rest from the offset",
            "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 1000-1999/2000\r\n\r\n",
            ResumeAnswer::Append},
        {"the rest, the size unknown",
            "HTTP/1.1 206 Partial Content\r\ncontent-range: bytes 1000-1999/*\r\n\r\n",
            ResumeAnswer::Append},
        {"another range",
            "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-1999/2000\r\n\r\n",
            ResumeAnswer::Mismatch},
        {"several ranges, no Content-Range",
            "HTTP/1.1 206 Partial Content\r\nContent-Type: multipart/byteranges\r\n\r\n",
            ResumeAnswer::Mismatch},
        {"a range that can't be read",
            "HTTP/1.1 206 Partial Content\r\nContent-Range: 1000-\r\n\r\n", ResumeAnswer::Mismatch},
        {"the file changed: the whole new one", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n",
            ResumeAnswer::Afresh},
        {"another 2xx: a whole file", "HTTP/1.0 203 Non-Authoritative\r\n\r\n",
            ResumeAnswer::Afresh},
        {"a code the status check lets through", "HTTP/1.0 2 OK\r\n\r\n", ResumeAnswer::Afresh},
        {"no status line: all body", "<html>", ResumeAnswer::Afresh},
        {"the part file holds it all",
            "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */1000\r\n\r\n",
            ResumeAnswer::Complete},
        {"a refused range of another size",
            "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */999\r\n\r\n",
            ResumeAnswer::Other},
        {"not found", "HTTP/1.1 404 Not Found\r\n\r\n", ResumeAnswer::Other},
        {"moved", "HTTP/1.1 301 Moved Permanently\r\nLocation: /b\r\n\r\n", ResumeAnswer::Other},
        {"a status line without a code", "HTTP/1.1\r\n\r\n", ResumeAnswer::Other},
    };
    for (const auto &[what, collected, expected] : cases)
        EXPECT_EQ(ClassifyResumeAnswer(collected, {1000, "\"v1\"", std::nullopt}).answer, expected)
            << what;
}

TEST(HttpResumeTest, APartialAnswerMustBeTheRestOfTheSameFile)
{
    const struct
    {
        const char *what;
        std::string header; // after "HTTP/1.1 206 Partial Content\r\n"
        const char *validator;
        std::optional<std::uint64_t> wholeSize; // the first answer's
        ResumeAnswer answer;
        std::uint64_t rangeLength;
        std::optional<std::uint64_t> wholeSizeAfter;
    } cases[] = {
        {"the rest", "Content-Range: bytes 4000-9999/10000\r\nContent-Length: 6000\r\n", "\"v1\"",
            10000, ResumeAnswer::Append, 6000, 10000},
        {"the rest, no length", "Content-Range: bytes 4000-9999/10000\r\n", "\"v1\"", 10000,
            ResumeAnswer::Append, 6000, 10000},
        {"a part of the rest", "Content-Range: bytes 4000-4999/10000\r\nContent-Length: 1000\r\n",
            "\"v1\"", 10000, ResumeAnswer::Append, 1000, 10000},
        {"the size unknown, the first answer's stands", "Content-Range: bytes 4000-9999/*\r\n",
            "\"v1\"", 10000, ResumeAnswer::Append, 6000, 10000},
        {"the total tells the size the first answer did not",
            "Content-Range: bytes 4000-9999/10000\r\n", "\"v1\"", std::nullopt,
            ResumeAnswer::Append, 6000, 10000},
        {"nobody tells the size", "Content-Range: bytes 4000-9999/*\r\n", "\"v1\"", std::nullopt,
            ResumeAnswer::Append, 6000, std::nullopt},
        {"the same ETag", "ETag: \"v1\"\r\nContent-Range: bytes 4000-9999/10000\r\n", "\"v1\"",
            10000, ResumeAnswer::Append, 6000, 10000},
        {"the same date",
            "Last-Modified: Mon, 01 Jan 2024 00:00:00 GMT\r\nContent-Range: bytes "
            "4000-9999/10000\r\n",
            "Mon, 01 Jan 2024 00:00:00 GMT", 10000, ResumeAnswer::Append, 6000, 10000},
        {"a date beside the ETag sent is not compared",
            "Last-Modified: Tue, 02 Jan 2024 00:00:00 GMT\r\nContent-Range: bytes "
            "4000-9999/10000\r\n",
            "\"v1\"", 10000, ResumeAnswer::Append, 6000, 10000},
        {"a length other than the range's",
            "Content-Range: bytes 4000-9999/10000\r\nContent-Length: 1000\r\n", "\"v1\"", 10000,
            ResumeAnswer::Contradiction, 0, std::nullopt},
        {"another ETag: another version",
            "ETag: \"v2\"\r\nContent-Range: bytes 4000-9999/10000\r\n", "\"v1\"", 10000,
            ResumeAnswer::Mismatch, 0, std::nullopt},
        {"another date: another version",
            "Last-Modified: Tue, 02 Jan 2024 00:00:00 GMT\r\nContent-Range: bytes "
            "4000-9999/10000\r\n",
            "Mon, 01 Jan 2024 00:00:00 GMT", 10000, ResumeAnswer::Mismatch, 0, std::nullopt},
        {"another total: another version", "Content-Range: bytes 4000-19999/20000\r\n", "\"v1\"",
            10000, ResumeAnswer::Mismatch, 0, std::nullopt},
        {"a range past the file's end", "Content-Range: bytes 4000-19999/*\r\n", "\"v1\"", 10000,
            ResumeAnswer::Mismatch, 0, std::nullopt},
        {"the empty range at the part file's end", "Content-Range: bytes 4000-3999/*\r\n", "\"v1\"",
            std::nullopt, ResumeAnswer::Complete, 0, std::nullopt},
        {"the empty range, its total the part file's", "Content-Range: bytes 4000-3999/4000\r\n",
            "\"v1\"", std::nullopt, ResumeAnswer::Complete, 0, std::nullopt},
        {"the empty range of a file said to be longer", "Content-Range: bytes 4000-3999/*\r\n",
            "\"v1\"", 10000, ResumeAnswer::Mismatch, 0, std::nullopt},
        {"the empty range with another total", "Content-Range: bytes 4000-3999/5000\r\n", "\"v1\"",
            std::nullopt, ResumeAnswer::Mismatch, 0, std::nullopt},
        {"an empty range elsewhere", "Content-Range: bytes 3000-2999/*\r\n", "\"v1\"", std::nullopt,
            ResumeAnswer::Mismatch, 0, std::nullopt},
        {"a chunked range: its Content-Length does not count",
            "Content-Range: bytes 4000-9999/10000\r\nContent-Length: 10\r\nTransfer-Encoding: "
            "chunked\r\n",
            "\"v1\"", 10000, ResumeAnswer::Append, 6000, 10000},
    };
    for (const auto &[what, header, validator, wholeSize, answer, rangeLength, wholeSizeAfter] :
        cases) {
        const ResumeVerdict verdict = ClassifyResumeAnswer(
            "HTTP/1.1 206 Partial Content\r\n" + header + "\r\n", {4000, validator, wholeSize});
        EXPECT_EQ(verdict.answer, answer) << what;
        EXPECT_EQ(verdict.rangeLength, rangeLength) << what;
        EXPECT_EQ(verdict.wholeSize, wholeSizeAfter) << what;
    }
}

TEST(HttpResumeTest, ARefusedRangeIsCompleteOnlyAtTheFirstAnswersLength)
{
    const std::string refused =
        "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */4000\r\n\r\n";
    EXPECT_EQ(ClassifyResumeAnswer(refused, {4000, "\"v1\"", 4000}).answer, ResumeAnswer::Complete);
    EXPECT_EQ(ClassifyResumeAnswer(refused, {4000, "\"v1\"", std::nullopt}).answer,
        ResumeAnswer::Complete);
    EXPECT_EQ(
        ClassifyResumeAnswer(refused, {4000, "\"v1\"", 10000}).answer, ResumeAnswer::Mismatch);
}

TEST(FtpResumeTest, OnlyA350LetsTheRetrieveResume)
{
    EXPECT_EQ(RestCommand(943718400), "rest 943718400\r\n");
    EXPECT_TRUE(RestResumes(kReplyComplete, 350));
    for (const int code : {200, 202, 300, 421, 500, 502, 504, 550})
        EXPECT_FALSE(RestResumes(kReplyComplete, code)) << code;
    EXPECT_FALSE(RestResumes(kNoCompleteReply, 350));
}

TEST(ResumeReportTest, TheLineSaysWhereTheAttemptGoesOn)
{
    EXPECT_EQ(ResumeReportLine("setup.zip", "example.com", 943718400),
        "Resuming setup.zip from example.com at 943,718,400 bytes");
}

} // namespace
