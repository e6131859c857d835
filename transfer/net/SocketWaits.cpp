#include "transfer/net/SocketWaits.h"

#include "job/CancelRequest.h"
#include "text/Characters.h"
#include "transfer/net/AttemptState.h"
#include "transfer/net/Socket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <thread>

namespace {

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
    std::vector<ServerAddress> addresses;
};

// A connect under way to one of a server's addresses.
struct PendingConnect
{
    Socket socket;
    std::size_t index = 0;
};

// A connect that failed at once for a reason the next address may not share.
bool MovesOnAtOnce(int error)
{
    return error != EINPROGRESS && error != EINTR;
}

} // namespace

SocketWaits::SocketWaits(const WorkerTimings &timings, std::function<std::int64_t()> steadyClock)
    : SocketWaits(timings, AttemptSignals::Unsignalled(), std::move(steadyClock))
{ }

SocketWaits::SocketWaits(const WorkerTimings &timings, AttemptSignals &signals,
    std::function<std::int64_t()> steadyClock)
    : m_timings(timings)
    , m_signals(signals)
    , m_steadyClock(std::move(steadyClock))
{ }

void SocketWaits::NoteActivity() const
{
    g_tLastActivity = Now();
}

IoResult SocketWaits::BlockingHook() const
{
    if (g_bCancelRequest.exchange(0) != 0)
        return IoResult::Cancelled;
    const std::int64_t now = Now();
    if (m_signals.writeOut.load() == WriteOut::Asked) {
        // This hook runs on the worker thread, which owns the file: writing it out here is its
        // own doing, whether the attempt waits for data or data flows.
        if (m_writeOut)
            m_writeOut();
        m_signals.writeOut = WriteOut::Done;
    }
    if (m_signals.woke.exchange(false))
        m_wokeAt = now;
    if (m_wokeAt != 0) {
        if (g_tLastActivity.load() > m_wokeAt) {
            m_wokeAt = 0; // data came since: the connection lived through the sleep
        } else if (now - m_wokeAt > m_timings.sleptSilence.count()) {
            m_wokeAt = 0;
            m_signals.sleptThrough = true;
            return IoResult::Failed;
        }
    }
    if (now - g_tLastActivity.load() > m_timings.inactivityLimit.count())
        return IoResult::Failed;
    if (m_nDeadline != kNoDeadline && now > m_nDeadline)
        return IoResult::Failed;
    return IoResult::Ok;
}

void SocketWaits::SetDeadline(std::chrono::milliseconds fromNow)
{
    m_nDeadline = Now() + fromNow.count();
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

IoResult SocketWaits::WaitOnce(pollfd *watched, std::size_t count, int timeoutMs, int &ready)
{
    for (std::size_t i = 0; i < count; ++i)
        watched[i].revents = 0;
    ready = ::poll(watched, count, timeoutMs);
    if (ready < 0 && errno != EINTR)
        return IoResult::Failed;
    // The hook runs after every wait, whether something became ready or not: a server that
    // always answers within a slice must not keep a cancel or a limit from being seen.
    return BlockingHook();
}

IoResult SocketWaits::WaitForAny(pollfd *watched, std::size_t count)
{
    const int sliceMs = static_cast<int>(m_timings.waitSlice.count());
    for (;;) {
        int ready = 0;
        if (const IoResult waited = WaitOnce(watched, count, sliceMs, ready);
            waited != IoResult::Ok)
            return waited;
        if (ready > 0)
            return IoResult::Ok; // readiness or an error: the call itself tells which
    }
}

IoResult SocketWaits::ResolveServer(
    const std::string &host, std::vector<ServerAddress> &addresses, const NetworkServices &network)
{
    addresses.clear();
    const std::size_t lastDot = host.find_last_of('.');
    if (lastDot != std::string::npos && lastDot + 1 < host.size() && IsDigit(host[lastDot + 1])
        && host.find(':') == std::string::npos) {
        sockaddr_in server {};
        server.sin_family = AF_INET;
        if (::inet_aton(host.c_str(), &server.sin_addr) == 0)
            return IoResult::Failed;
        addresses.emplace_back(reinterpret_cast<const sockaddr *>(&server), sizeof server);
        return IoResult::Ok;
    }
    if (host.find(':') != std::string::npos) {
        const std::optional<ServerAddress> literal = ServerAddress::FromLiteral(host);
        if (!literal || !literal->IsIpv6())
            return IoResult::Failed;
        addresses.push_back(*literal);
        return IoResult::Ok;
    }

    auto lookup = std::make_shared<NameLookup>();
    std::thread([lookup, host, lookUpName = network.lookUpName] {
        std::vector<ServerAddress> found = lookUpName(host);
        const std::lock_guard lock(lookup->mutex);
        lookup->addresses = std::move(found);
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
    if (lookup->addresses.empty())
        return IoResult::Failed;
    addresses = InterleaveFamilies(lookup->addresses);
    return IoResult::Ok;
}

IoResult SocketWaits::Connect(Socket &socket, const sockaddr_in &address)
{
    return Connect(
        socket, ServerAddress(reinterpret_cast<const sockaddr *>(&address), sizeof address));
}

IoResult SocketWaits::Connect(Socket &socket, const ServerAddress &address)
{
    if (::connect(socket.Fd(), address.Get(), address.Length()) == 0)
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

IoResult SocketWaits::ConnectFirst(const std::vector<ServerAddress> &addresses,
    const NetworkServices &network, Socket &connected, std::size_t &winner, bool &noSocket)
{
    noSocket = false;
    std::vector<PendingConnect> pending;
    std::vector<pollfd> watched;
    std::size_t next = 0;
    std::int64_t nextStart = network.steadyClock();
    const std::int64_t stagger = m_timings.connectStagger.count();
    const int sliceMs = static_cast<int>(m_timings.waitSlice.count());
    for (;;) {
        // Start the next address when the stagger has passed, or when nothing is under way
        // (the one before failed).
        while (next < addresses.size() && (pending.empty() || network.steadyClock() >= nextStart)) {
            const ServerAddress &address = addresses[next];
            const std::size_t index = next++;
            Socket socket = Socket::CreateTcp(address.Family());
            noSocket = !socket.IsOpen();
            if (noSocket)
                continue;
            if (::connect(socket.Fd(), address.Get(), address.Length()) == 0) {
                connected = std::move(socket);
                winner = index;
                return IoResult::Ok;
            }
            if (MovesOnAtOnce(errno))
                continue;
            pending.push_back({std::move(socket), index});
            nextStart = network.steadyClock() + stagger;
        }
        if (pending.empty())
            return IoResult::Failed;

        watched.clear();
        for (const PendingConnect &connect : pending)
            watched.push_back({connect.socket.Fd(), POLLOUT, 0});
        int timeoutMs = sliceMs;
        if (next < addresses.size()) {
            const std::int64_t untilNext = nextStart - network.steadyClock();
            timeoutMs = static_cast<int>(std::clamp<std::int64_t>(untilNext, 0, sliceMs));
        }
        int ready = 0;
        // A cancel or the inactivity limit ends the whole race: every socket still connecting
        // closes with `pending`.
        if (const IoResult waited = WaitOnce(watched.data(), watched.size(), timeoutMs, ready);
            waited != IoResult::Ok)
            return waited;
        if (ready <= 0)
            continue;
        bool failed = false;
        for (std::size_t i = pending.size(); i-- > 0;) {
            if (watched[i].revents == 0)
                continue;
            int error = 0;
            socklen_t length = sizeof error;
            if (::getsockopt(pending[i].socket.Fd(), SOL_SOCKET, SO_ERROR, &error, &length) == 0
                && error == 0) {
                connected = std::move(pending[i].socket);
                winner = pending[i].index;
                return IoResult::Ok;
            }
            pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
            failed = true;
        }
        // A refused or unreachable address gives way to the next one at once.
        if (failed) {
            noSocket = false;
            nextStart = network.steadyClock();
        }
    }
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

IoResult SocketWaits::Accept(Socket &listener, const ServerAddress &peer, Socket &accepted)
{
    bool replied = false;
    return AcceptOrReply(listener, peer, nullptr, false, accepted, replied);
}

IoResult SocketWaits::AcceptOrReply(Socket &listener, const ServerAddress &peer,
    const Socket *control, bool replyWaiting, Socket &accepted, bool &replied)
{
    replied = false;
    bool controlReady = replyWaiting;
    for (;;) {
        // A connection already waiting wins over a reply: a server sends its closing reply only
        // after it has connected.
        sockaddr_storage from {};
        socklen_t length = sizeof from;
        const int fd = ::accept4(listener.Fd(), reinterpret_cast<sockaddr *>(&from), &length,
            SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            Socket connection(fd);
            // Only the server may connect: anyone else could hand us a file of their own.
            if (ServerAddress(reinterpret_cast<const sockaddr *>(&from), length).SameHost(peer)) {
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
