#pragma once

#include "transfer/net/ByteStream.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class Socket;

// A connection in the clear. Reads ahead: the socket is read into a buffer of up to
// kReadAhead bytes with one receive, handed out at most kMaxRead bytes a Read, so that a data
// loop of 1 KiB chunks makes one system call per buffer, not per chunk. A Read that finds bytes
// in the buffer makes no call at all. The inactivity limit counts from the last byte that came
// from the socket: a receive that waits first sets the activity time back to it. Each Write is as
// many sends as the socket takes. The socket stays the caller's; what is read ahead is this
// stream's alone.
class PlainStream final : public ByteStream
{
public:
    static constexpr std::size_t kReadAhead = std::size_t {256} * 1024;

    PlainStream(Socket &socket, SocketWaits &waits);

    IoResult Read(void *buffer, std::size_t size, std::size_t &received) override;
    IoResult Write(const void *data, std::size_t size) override;
    bool EndConfirmed() const override { return true; }

    // Bytes read from the socket and not yet handed out.
    std::size_t Buffered() const { return m_end - m_next; }

private:
    Socket &m_socket;
    SocketWaits &m_waits;
    std::unique_ptr<char[]> m_buffer; // made at the first Read
    std::size_t m_next = 0;
    std::size_t m_end = 0;
    // When the last bytes came from the socket, in steady milliseconds; 0 before the first.
    std::int64_t m_lastArrival = 0;
};
