#pragma once

#include "transfer/net/SocketWaits.h"

#include <cstddef>
#include <cstdint>
#include <optional>

// The bytes of one connection as the protocol code reads and writes them, whether they travel
// in the clear (PlainStream) or inside TLS (TlsStream): no line of the protocol knows which.
// Every call waits through SocketWaits, so a cancel request and the inactivity limit break it
// off as they break off a socket call. Worker thread only.
class ByteStream
{
public:
    // The most bytes one Read hands out.
    static constexpr std::size_t kMaxRead = 1024;

    ByteStream() = default;
    virtual ~ByteStream() = default;
    ByteStream(const ByteStream &) = delete;
    ByteStream &operator=(const ByteStream &) = delete;

    // At most min(size, kMaxRead) bytes (size above 0); `received` 0 means the stream has
    // ended. As before a socket receive, the caller stamps the activity time before each call.
    virtual IoResult Read(void *buffer, std::size_t size, std::size_t &received) = 0;
    // Writes all of data, or fails.
    virtual IoResult Write(const void *data, std::size_t size) = 0;
    // Once Read has given 0: true when the peer ended the stream itself, false when the
    // connection merely closed, which may be a cut made by anyone on the way. A plain stream
    // can't tell the two apart and always says true; a TLS stream says true only after the
    // server's close_notify.
    virtual bool EndConfirmed() const = 0;
};

// Whether a body that ran until its stream ended is whole. With a Content-Length, reaching it is
// the whole body, confirmed end or not, and falling short is a cut. Without one, only a
// confirmed end makes it whole: a TLS connection that closed without close_notify may have been
// cut anywhere, and a cut file must never count as a download.
bool BodyIsWhole(
    bool endConfirmed, std::optional<std::uint64_t> contentLength, std::uint64_t bodyBytes);
