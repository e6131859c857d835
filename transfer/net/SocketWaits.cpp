#include "transfer/net/SocketWaits.h"

#include "schedule/CancelRequest.h"
#include "transfer/net/AttemptState.h"
#include "transfer/net/Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool WouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

// A name look-up on a thread of its own, so the worker can walk away from it. Whoever finishes
// last frees it.
struct NameLookup
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool found = false;
    in_addr address {};
};

} // namespace

SocketWaits::SocketWaits(const WorkerTimings &timings)
    : m_timings(timings)
{ }

IoResult SocketWaits::BlockingHook() const
{
    if (g_bCancelRequest.exchange(0) != 0)
        return IoResult::Cancelled;
    const std::int64_t now = SteadyMilliseconds();
    if (now - g_tLastActivity.load() > m_timings.inactivityLimit.count())
        return IoResult::Failed;
    if (m_nDeadline != kNoDeadline && now > m_nDeadline)
        return IoResult::Failed;
    return IoResult::Ok;
}

void SocketWaits::SetDeadline(std::chrono::milliseconds fromNow)
{
    m_nDeadline = SteadyMilliseconds() + fromNow.count();
}

void SocketWaits::ClearDeadline()
{
    m_nDeadline = kNoDeadline;
}

IoResult SocketWaits::WaitFor(const Socket &socket, short events)
{
    pollfd watched {socket.Fd(), events, 0};
    return WaitForAny(&watched, 1);
}

IoResult SocketWaits::WaitForAny(pollfd *watched, std::size_t count)
{
    const int sliceMs = static_cast<int>(m_timings.waitSlice.count());
    for (;;) {
        for (std::size_t i = 0; i < count; ++i)
            watched[i].revents = 0;
        const int ready = ::poll(watched, count, sliceMs);
        if (ready < 0 && errno != EINTR)
            return IoResult::Failed;
        // The hook runs after every wait, whether something became ready or not: a server that
        // always answers within a slice must not keep a cancel or a limit from being seen.
        if (const IoResult hook = BlockingHook(); hook != IoResult::Ok)
            return hook;
        if (ready > 0)
            return IoResult::Ok; // readiness or an error: the call itself tells which
    }
}

IoResult SocketWaits::ResolveServer(const std::string &host, in_addr &address)
{
    const std::size_t lastDot = host.find_last_of('.');
    if (lastDot != std::string::npos && lastDot + 1 < host.size() && IsDigit(host[lastDot + 1]))
        return ::inet_aton(host.c_str(), &address) != 0 ? IoResult::Ok : IoResult::Failed;

    auto lookup = std::make_shared<NameLookup>();
    std::thread([lookup, host] {
        addrinfo hints {};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *answer = nullptr;
        const bool found = ::getaddrinfo(host.c_str(), nullptr, &hints, &answer) == 0 && answer;
        const std::lock_guard lock(lookup->mutex);
        if (found)
            lookup->address = reinterpret_cast<const sockaddr_in *>(answer->ai_addr)->sin_addr;
        if (answer)
            ::freeaddrinfo(answer);
        lookup->found = found;
        lookup->done = true;
        lookup->finished.notify_all();
    }).detach();

    std::unique_lock lock(lookup->mutex);
    for (;;) {
        const bool done =
            lookup->finished.wait_for(lock, m_timings.waitSlice, [&] { return lookup->done; });
        if (const IoResult hook = BlockingHook(); hook != IoResult::Ok)
            return hook;
        if (done)
            break;
    }
    if (!lookup->found)
        return IoResult::Failed;
    address = lookup->address;
    return IoResult::Ok;
}

IoResult SocketWaits::Connect(Socket &socket, const sockaddr_in &address)
{
    if (::connect(socket.Fd(), reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
        return IoResult::Ok;
    if (errno != EINPROGRESS && errno != EINTR)
        return IoResult::Failed;
    if (const IoResult waited = WaitFor(socket, POLLOUT); waited != IoResult::Ok)
        return waited;
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(socket.Fd(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
        return IoResult::Failed;
    return IoResult::Ok;
}

IoResult SocketWaits::Send(Socket &socket, const void *data, std::size_t size, std::size_t &sent)
{
    sent = 0;
    for (;;) {
        const ssize_t count = ::send(socket.Fd(), data, size, MSG_NOSIGNAL);
        if (count >= 0) {
            sent = static_cast<std::size_t>(count);
            return IoResult::Ok;
        }
        if (!WouldBlock(errno))
            return IoResult::Failed;
        if (const IoResult waited = WaitFor(socket, POLLOUT); waited != IoResult::Ok)
            return waited;
    }
}

IoResult SocketWaits::Receive(Socket &socket, void *buffer, std::size_t size, std::size_t &received)
{
    received = 0;
    for (;;) {
        const ssize_t count = ::recv(socket.Fd(), buffer, size, 0);
        if (count >= 0) {
            received = static_cast<std::size_t>(count);
            return IoResult::Ok;
        }
        if (!WouldBlock(errno))
            return IoResult::Failed;
        if (const IoResult waited = WaitFor(socket, POLLIN); waited != IoResult::Ok)
            return waited;
    }
}

IoResult SocketWaits::Accept(Socket &listener, const in_addr &peer, Socket &accepted)
{
    bool replied = false;
    return AcceptOrReply(listener, peer, nullptr, false, accepted, replied);
}

IoResult SocketWaits::AcceptOrReply(Socket &listener, const in_addr &peer, const Socket *control,
    bool replyWaiting, Socket &accepted, bool &replied)
{
    replied = false;
    bool controlReady = replyWaiting;
    for (;;) {
        // A connection already waiting wins over a reply: a server sends its closing reply only
        // after it has connected.
        sockaddr_in from {};
        socklen_t length = sizeof from;
        const int fd = ::accept4(listener.Fd(), reinterpret_cast<sockaddr *>(&from), &length,
            SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            Socket connection(fd);
            // Only the server may connect: anyone else could hand us a file of their own.
            if (from.sin_family == AF_INET && from.sin_addr.s_addr == peer.s_addr) {
                accepted = std::move(connection);
                return IoResult::Ok;
            }
            continue;
        }
        if (!WouldBlock(errno) && errno != ECONNABORTED)
            return IoResult::Failed;
        if (control && controlReady) {
            replied = true;
            return IoResult::Ok;
        }
        pollfd watched[2] = {{listener.Fd(), POLLIN, 0}, {control ? control->Fd() : -1, POLLIN, 0}};
        if (const IoResult waited = WaitForAny(watched, control ? 2 : 1); waited != IoResult::Ok)
            return waited;
        controlReady = control && watched[1].revents != 0;
    }
}
