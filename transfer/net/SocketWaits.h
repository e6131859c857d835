#pragma once

#include "transfer/net/WorkerTimings.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <netinet/in.h>
#include <string>

class Socket;
struct pollfd;

// How one socket call of an attempt ended.
enum class IoResult {
    Ok,
    // The call failed, or was broken off by the inactivity limit or the deadline: the stage that
    // made it reports its own failure.
    Failed,
    // A cancel request broke the call off. The request has been cleared; the attempt ends at
    // once with no line and no flag, closing its file and sockets on the way out.
    Cancelled,
};

// The socket calls of the worker thread. Each wait waits in slices; after every slice, whether
// the socket became ready or not, it looks at the cancel request, the inactivity limit and the
// deadline, if one is set (BlockingHook). Once data flows, a receive makes one system call and no
// wait.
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
    // As Accept, while watching `control` too: when a reply arrives there before any connection
    // (or `replyWaiting` says one has arrived already), the wait ends with `replied` set and no
    // connection. A connection that is already waiting is taken first.
    IoResult AcceptOrReply(Socket &listener, const in_addr &peer, const Socket *control,
        bool replyWaiting, Socket &accepted, bool &replied);

    // Looks at the cancel request, the inactivity limit and the deadline, as after every slice
    // of a wait.
    IoResult BlockingHook() const;

    // Breaks off every wait that is still under way `fromNow` from now, on top of the
    // inactivity limit, until ClearDeadline.
    void SetDeadline(std::chrono::milliseconds fromNow);
    void ClearDeadline();

private:
    static constexpr std::int64_t kNoDeadline = -1;

    IoResult WaitFor(const Socket &socket, short events);
    IoResult WaitForAny(pollfd *watched, std::size_t count);

    WorkerTimings m_timings;
    std::int64_t m_nDeadline = kNoDeadline; // steady milliseconds
};
