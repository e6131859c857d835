#pragma once

#include "transfer/net/ByteStream.h"

class Socket;

// A connection in the clear: each Read is one socket receive, each Write as many sends as the
// socket takes. The socket stays the caller's.
class PlainStream final : public ByteStream
{
public:
    PlainStream(Socket &socket, SocketWaits &waits);

    IoResult Read(void *buffer, std::size_t size, std::size_t &received) override;
    IoResult Write(const void *data, std::size_t size) override;
    bool EndConfirmed() const override { return true; }

private:
    Socket &m_socket;
    SocketWaits &m_waits;
};
