#pragma once

#include "WorkerEnvironment.h"

#include <cstddef>
#include <netinet/in.h>
#include <string>

class Socket;

// How one socket call of an attempt ended.
enum class IoResult {
    Ok,
    // The call failed, or was broken off by the inactivity limit: the stage that made it reports
    // its own failure.
    Failed,
    // A cancel request broke the call off. The request has been cleared; the attempt ends at
    // once with no line and no flag, closing its file and sockets on the way out.
    Cancelled,
};

// The socket calls of the worker thread. Each wait waits in slices; after every slice it looks
// at the cancel request and at the inactivity limit (BlockingHook). Once data flows, a receive
// makes one system call and no wait.
class SocketWaits
{
public:
    explicit SocketWaits(const WorkerTimings &timings);

    // The server's IPv4 address. A text whose last "." is followed by a digit is taken as a
    // dotted address and never looked up by name. The look-up can be abandoned.
    IoResult ResolveServer(const std::string &host, in_addr &address);
    IoResult Connect(Socket &socket, const sockaddr_in &address);
    // One send call, once the socket can take data; `sent` is what it took.
    IoResult Send(Socket &socket, const void *data, std::size_t size, std::size_t &sent);
    // At most `size` bytes; `received` 0 means the peer closed the connection.
    IoResult Receive(Socket &socket, void *buffer, std::size_t size, std::size_t &received);
    // The next connection on `listener` from `peer` (any other is closed and the wait goes on).
    IoResult Accept(Socket &listener, const in_addr &peer, Socket &accepted);

    // Looks at the cancel request and the inactivity limit, as after every slice of a wait.
    IoResult BlockingHook() const;

private:
    IoResult WaitFor(const Socket &socket, short events);

    WorkerTimings m_timings;
};
