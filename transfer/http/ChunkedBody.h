#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Reads a body sent in the chunked transfer coding as its bytes arrive: the chunks' data is
// handed on, their size lines (with any extensions), the line ends after their data and the
// trailer fields are read and dropped. Lines end in CR LF or in a bare LF. Pure bookkeeping
// over the bytes it is given; the socket and the file stay with the caller.
class ChunkedBody
{
public:
    // The longest chunk-size line taken, its extensions included.
    static constexpr std::size_t kMaxSizeLine = 4096;
    // The most bytes of trailer fields taken, as many as a response's head.
    static constexpr std::size_t kMaxTrailers = std::size_t {32} * 1024;
    // The most hexadecimal digits of a chunk size: 64 bits of them.
    static constexpr std::size_t kMaxSizeDigits = 16;

    enum class State {
        Reading, // the body goes on
        Ended, // the last chunk and the trailer section have come; what follows is no body's
        // A chunk size that is no hexadecimal number, has more than 16 digits or is larger than
        // the largest signed 64-bit count, a line that does not end where it must, a size line
        // or trailer section longer than its limit. Nothing after it is data.
        Malformed,
    };

    // Reads from the front of `bytes` up to and including the next run of chunk data, and
    // returns that run (empty when `bytes` ended before any data, or the body ended or broke in
    // them). What was read is removed from `bytes`; once the body has ended, what follows stays.
    std::string_view Next(std::string_view &bytes);

    State Current() const { return m_state; }

private:
    enum class Part {
        SizeLine,
        Data,
        DataLineEnd, // the CR LF or LF after a chunk's data
        DataLineFeed, // its LF, after a CR
        Trailers,
    };

    // Takes bytes of the line under way up to its line feed; true once the line has ended.
    bool TakeLine(std::string_view &bytes, std::size_t limit);
    void EndSizeLine();

    State m_state = State::Reading;
    Part m_part = Part::SizeLine;
    std::uint64_t m_nLeft = 0; // data bytes of the chunk still to come
    std::string m_line; // the size line or trailer line under way, without its line feed
    std::size_t m_nTrailerBytes = 0;
};
