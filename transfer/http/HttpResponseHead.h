#pragma once

#include "transfer/net/Step.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Collects the start of an HTTP response until the end of its header block is known. Its lines
// end in CR LF or in a bare LF. An interim answer (a 1xx status other than 101) that comes
// before the response is passed over whole, and the response's own head follows it; every head
// counts against the capacity. Pure bookkeeping over the chunks it is given; the socket work
// stays with the caller.
class HttpResponseHead
{
public:
    // Room for a redirect whose Location is as long as any followed (16 KiB), with the rest of
    // its header block.
    static constexpr std::size_t kCapacity = 32 * 1024 + 1;

    // How far the head has come.
    enum class Progress {
        NeedMore, // the header block has not ended yet
        HeaderEnded, // the blank line was found; Body() and Rest() hold what followed it
        NoStatusLine, // the response does not begin with "HTTP/1.": it is all body
        TooLong, // the buffer is full and the header block has not ended
        // What follows an interim answer does not begin with "HTTP/1.": no response at all.
        InvalidAfterInterim,
    };

    HttpResponseHead();

    // Takes the next chunk received (never empty), as much of it as fits.
    Progress Add(const char *chunk, std::size_t size);

    // The bytes collected since the interim answers passed over, which are gone.
    std::string_view Collected() const { return {m_buffer, m_nCollected}; }
    // The bytes of the interim answers passed over.
    std::size_t Passed() const { return m_nPassed; }
    // The header block up to and including its blank line once it has ended; until then
    // everything collected.
    std::string_view Header() const;
    // The collected bytes after the header block, once it has ended.
    std::string_view Body() const;
    // How many bytes of the last chunk were taken, into interim answers or Collected(); the rest
    // of a chunk in which the header block ended did not fit and follows Body().
    std::size_t LastTaken() const { return m_nLastTaken; }

private:
    // Passes over the interim answer that ends at `end`, if the head that ended is one.
    bool PassInterim(std::size_t end);

    char m_buffer[kCapacity];
    std::size_t m_nCollected = 0;
    std::size_t m_nPassed = 0;
    std::size_t m_nLastTaken = 0;
    std::optional<std::size_t> m_bodyStart;
};

// Whether an answer with status `code` ends the job at once, since asking again would get the
// same: every 4xx but 408 (Request Timeout), 425 (Too Early), 429 (Too Many Requests) and 416
// (Range Not Satisfiable, whose part file the resume rules decide on).
bool EndsTheJobAtOnce(int code);

// Looks at the status line in the collected bytes. A code of three digits beginning with 2 goes
// on (206 only when `rangeRequested`); one beginning with 1, 3, 4 or 5 fails with
// "Download error: " and the reason phrase, its control characters escaped, final where
// EndsTheJobAtOnce says so. Anything else (no line end, no space in the line, a code that is not
// three digits or begins otherwise) is an invalid response, retryable.
Step CheckStatusLine(std::string_view collected, bool rangeRequested);

// What the header block says of the body's length.
struct ContentLength
{
    enum class Kind {
        None, // no Content-Length line
        Length, // `length` bytes
        Invalid, // a value that is no number, or values that differ
    };
    Kind kind = Kind::None;
    std::uint64_t length = 0;
};

// The Content-Length of a header block. Several lines, or a list in one line, must all give the
// same number.
ContentLength FindContentLength(std::string_view header);

// What the header block says of the body's transfer coding.
enum class TransferCoding {
    None, // no Transfer-Encoding: the body is as sent
    Chunked, // "chunked" alone, in any letter case: its Content-Length, if any, does not count
    Other, // any other coding, or "chunked" with another: a body this program can't read
};

// The transfer coding of a header block, over all its Transfer-Encoding lines; empty elements
// of the list do not count.
TransferCoding FindTransferCoding(std::string_view header);

// Whether the status line is that of an HTTP/1.0 answer, whose framing a Transfer-Encoding
// would make faulty.
bool IsHttp10(std::string_view collected);
