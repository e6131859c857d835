#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The browser's native messaging frames: a 32-bit length in the machine's own byte order, then
// that many bytes of UTF-8 JSON.

// The largest message taken from the browser, and the largest the browser takes.
inline constexpr std::uint32_t kNativeMessageLimit = 1024 * 1024;

enum class FrameRead {
    Message, // one message (which may be empty)
    End, // the browser closed the stream between two messages
    TooLarge, // its length is above kNativeMessageLimit; the message is left unread
    CutShort, // the stream ended inside the length or the message
};

// Reads one frame from `fd`, waiting as long as the browser takes.
FrameRead ReadNativeMessage(int fd, std::string &message);

// Writes `message` as one frame to `fd`; false when it is too large or could not be written.
bool WriteNativeMessage(int fd, std::string_view message);
