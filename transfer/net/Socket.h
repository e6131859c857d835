#pragma once

#include <sys/socket.h>

// An owned TCP socket descriptor, closed when the object goes. Sockets are non-blocking: every
// wait happens in SocketWaits, in short slices.
class Socket
{
public:
    Socket() = default;
    explicit Socket(int fd)
        : m_fd(fd)
    { }
    ~Socket() { Close(); }

    Socket(Socket &&other) noexcept
        : m_fd(other.m_fd)
    {
        other.m_fd = -1;
    }
    Socket &operator=(Socket &&other) noexcept;
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;

    // A new stream socket of `family` (AF_INET or AF_INET6), or a closed Socket when none could
    // be had.
    static Socket CreateTcp(int family = AF_INET);

    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    void Close();

private:
    int m_fd = -1;
};
