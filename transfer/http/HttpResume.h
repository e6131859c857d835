#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What an attempt needs to ask an HTTP server for the rest of a file, and to understand the
// answer. Pure functions over header text; the socket and file work stay with the caller.

// The longest validator taken from a response; a longer one is not sent back.
inline constexpr std::size_t kMaxValidatorLength = 256;

// The validator a later request can send in If-Range to resume what this response started:
// its ETag, unless that is weak (W/"..."), else its Last-Modified. Empty when it has neither, or
// when the value is too long or holds a control character.
std::string FindResumeValidator(std::string_view header);

// The request lines that ask for the file from byte `offset` on, only if it is still the file
// `validator` names: "Range: bytes=N-" and "If-Range: V", each ending in CR LF; the range alone
// when there is no validator. Empty (ask for the whole file) when `offset` is 0 or the validator
// can't be sent.
std::string ResumeRequestLines(std::uint64_t offset, std::string_view validator);

// A Content-Range of a partial response: bytes `first` to `last`, both counted, of a file of
// `total` bytes when the server knows it ("bytes N-M/T", "bytes N-M/*").
struct ContentRange
{
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    std::optional<std::uint64_t> total;

    bool operator==(const ContentRange &) const = default;
};

// Reads a Content-Range value; none when it is not a satisfied byte range.
std::optional<ContentRange> ParseContentRange(std::string_view value);
// Reads the Content-Range value of a refused range, "bytes */T": the file's size T.
std::optional<std::uint64_t> ParseUnsatisfiedRange(std::string_view value);

// What the answer to a request for the rest of the file means.
enum class ResumeAnswer {
    Append, // 206 for the range asked for, of the same file: append its range to the part file
    Afresh, // a whole file (200 or another 2xx, or no status line): empty the part file first
    // 416 naming a file of exactly the part file's size, or a 206 for the empty range at its end
    // ("bytes N-(N-1)/*"): the part file holds it all
    Complete,
    // A 206 for another range or another version of the file (another validator, another total,
    // a range past the file's end), one that can't be read, or a 416 naming another size than
    // the file's: none of it may be written, and the part file's bytes are no longer known good.
    Mismatch,
    // A 206 that contradicts itself (a Content-Length other than its range's): none of it may be
    // written; the part file stays as it is.
    Contradiction,
    Other, // any other status: the same failure as for a first request
};

// What the request for the rest was made with.
struct ResumeRequest
{
    std::uint64_t offset = 0; // the part file's size, where the rest begins
    std::string_view validator; // sent in If-Range: an ETag ("…") or a Last-Modified date
    std::optional<std::uint64_t> wholeSize; // the whole file's, as the first answer gave it
};

struct ResumeVerdict
{
    ResumeAnswer answer = ResumeAnswer::Other;
    // Append: the bytes of the range, from the offset to its last byte; and the whole file's
    // size where the first answer or the range's total gave it.
    std::uint64_t rangeLength = 0;
    std::optional<std::uint64_t> wholeSize;
};

// Classifies the answer whose collected bytes (status line and header block, or whatever came
// when there is no status line) are `collected`, to the request for the rest `request`.
ResumeVerdict ClassifyResumeAnswer(std::string_view collected, const ResumeRequest &request);
