#include "transfer/net/PlainStream.h"

#include "transfer/net/Socket.h"

#include <algorithm>

PlainStream::PlainStream(Socket &socket, SocketWaits &waits)
    : m_socket(socket)
    , m_waits(waits)
{ }

IoResult PlainStream::Read(void *buffer, std::size_t size, std::size_t &received)
{
    return m_waits.Receive(m_socket, buffer, std::min(size, kMaxRead), received);
}

IoResult PlainStream::Write(const void *data, std::size_t size)
{
    const char *next = static_cast<const char *>(data);
    while (size > 0) {
        std::size_t sent = 0;
        if (const IoResult result = m_waits.Send(m_socket, next, size, sent);
            result != IoResult::Ok)
            return result;
        if (sent == 0)
            return IoResult::Failed;
        next += sent;
        size -= sent;
    }
    return IoResult::Ok;
}
