#include "transfer/net/PlainStream.h"

#include "transfer/net/AttemptState.h"
#include "transfer/net/Socket.h"

#include <algorithm>
#include <cstring>

PlainStream::PlainStream(Socket &socket, SocketWaits &waits)
    : m_socket(socket)
    , m_waits(waits)
{ }

IoResult PlainStream::Read(void *buffer, std::size_t size, std::size_t &received)
{
    received = 0;
    if (m_next == m_end) {
        if (!m_buffer)
            m_buffer = std::make_unique_for_overwrite<char[]>(kReadAhead);
        // The caller stamped the activity time just now; the wait counts from the last byte
        // that came, never from later.
        if (m_lastArrival != 0 && m_lastArrival < g_tLastActivity.load())
            g_tLastActivity = m_lastArrival;
        std::size_t count = 0;
        if (const IoResult result = m_waits.Receive(m_socket, m_buffer.get(), kReadAhead, count);
            result != IoResult::Ok)
            return result;
        if (count == 0)
            return IoResult::Ok; // the peer closed the connection
        m_lastArrival = m_waits.Now();
        m_next = 0;
        m_end = count;
    }
    received = std::min({size, kMaxRead, m_end - m_next});
    std::memcpy(buffer, m_buffer.get() + m_next, received);
    m_next += received;
    return IoResult::Ok;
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
