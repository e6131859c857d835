#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Collects the start of an HTTP response until the end of its header block is known. Pure
// bookkeeping over the chunks it is given; the socket work stays with the caller.
class HttpResponseHead
{
public:
    static constexpr std::size_t kCapacity = 10241;

    enum class Step {
        NeedMore, // the header block has not ended yet
        HeaderEnded, // the blank line was found; Body() holds what followed it
        NoStatusLine, // the response does not begin with "HTTP/1.": it is all body
        TooLong, // the header block would not fit: the chunk was not taken
    };

    HttpResponseHead();

    // Takes the next chunk received (never empty).
    Step Add(const char *chunk, std::size_t size);

    std::string_view Collected() const { return {m_buffer, m_nCollected}; }
    // The header block up to and including its blank line once it has ended; until then
    // everything collected.
    std::string_view Header() const;
    // The bytes after the header block, once it has ended.
    std::string_view Body() const;

private:
    char m_buffer[kCapacity];
    std::size_t m_nCollected = 0;
    std::optional<std::size_t> m_bodyStart;
};

// The verdict on a response's status line: go on, or fail with `failure`.
struct HttpStatusCheck
{
    bool goOn = false;
    std::string failure;
};

// Looks at the status line in the collected bytes: a code beginning with 1, 3, 4 or 5 fails with
// "Download error: " and the reason phrase; no line end, or no space in the line, is an invalid
// response.
HttpStatusCheck CheckStatusLine(std::string_view collected);

// The Content-Length the header block announces, if it announces one that can be read.
std::optional<std::uint64_t> FindContentLength(std::string_view header);
