/*
 * Plays prepared scripts to TCP clients, one connection after the other, on a background thread.
 * The constructors all lead to one that creates the stop descriptor, opens the listener and then
 * starts Serve, which accepts a connection, runs its script and stores the client's bytes through
 * Record. A lone NeverAccept step takes another path: no thread starts, and held connections fill
 * the queue instead. The mutex guards the recorded bytes and both counters, and the condition
 * variable tells Received that a script has ended.
 */
#include "tests/support/servers/ScriptedServer.h"

#include "tests/support/servers/Loopback.h"
#include "tests/support/servers/ScriptedConnection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <utility>

namespace {

constexpr int kBacklog = 8;
constexpr int kMaxFillers = 8;
constexpr int kFillerConnectTimeoutMs = 100;
constexpr std::chrono::seconds kReceivedWait {5};

// True just for one script made of that single step; a NeverAccept among other steps takes the
// threaded path.
bool OnlyNeverAccept(const std::vector<ScriptedServer::Script> &scripts)
{
    return scripts.size() == 1 && scripts[0].size() == 1
        && scripts[0][0].action == ScriptStep::Action::NeverAccept;
}

} // namespace

ScriptedServer::ScriptedServer(Script script, const std::string &address, int port)
    : ScriptedServer(std::vector<Script> {std::move(script)}, address, port)
{ }

ScriptedServer::ScriptedServer(FtpResponder responder, const std::string &address)
    : ScriptedServer(Script {ScriptStep::AnswerFtp(std::move(responder))}, address)
{ }

// m_received gets one slot per script. It is sized from m_scripts, not from the moved-from
// parameter, which works because m_scripts is declared first.
ScriptedServer::ScriptedServer(std::vector<Script> scripts, const std::string &address, int port)
    : m_address(address)
    , m_port(port)
    , m_scripts(std::move(scripts))
    , m_received(m_scripts.size())
{
    m_stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_stopFd < 0)
        throw std::runtime_error("ScriptedServer: no eventfd");
    if (OnlyNeverAccept(m_scripts)) {
        // A listen backlog of 0 holds one finished connection; once it is taken, the kernel drops
        // further SYNs instead of answering them.
        Listen(0);
        FillBacklog();
        return;
    }
    Listen(kBacklog);
    // Started last, since Serve reads m_listener without a lock.
    m_thread = std::thread([this] { Serve(); });
}

ScriptedServer::~ScriptedServer()
{
    // An eventfd takes an eight-byte integer. Serve never reads it back, so the descriptor stays
    // readable for the next wait too.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_stopFd, &one, sizeof one);
    if (m_thread.joinable())
        m_thread.join();
    for (const int filler : m_fillers)
        ::close(filler);
    // Read after the join, so Serve can't be changing it; -1 means Serve already closed it.
    if (m_listener >= 0)
        ::close(m_listener);
    ::close(m_stopFd);
}

std::string ScriptedServer::Received(std::size_t connection) const
{
    std::unique_lock lock(m_mutex);
    if (connection >= m_received.size())
        return {};
    // Scripts end in order, so m_finished > 1 means that connection 1 is done. Without a thread
    // nothing could ever end, hence no wait.
    if (m_thread.joinable())
        m_changed.wait_for(lock, kReceivedWait, [&] { return m_finished > connection; });
    return m_received[connection];
}

std::size_t ScriptedServer::Accepted() const
{
    std::lock_guard lock(m_mutex);
    return m_accepted;
}

void ScriptedServer::Listen(int backlog)
{
    sockaddr_storage local {};
    socklen_t length = 0;
    if (!MakeSocketAddress(m_address, m_port, local, length))
        throw std::runtime_error("ScriptedServer: bad address " + m_address);
    m_listener = ::socket(local.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&local), length) != 0
        || ::listen(m_listener, backlog) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&local), &length) != 0) {
        // The destructor doesn't run when a constructor throws, so the descriptors are closed
        // here.
        if (m_listener >= 0)
            ::close(m_listener);
        ::close(m_stopFd);
        throw std::runtime_error("ScriptedServer: could not listen on " + m_address);
    }
    m_port = ntohs(local.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6 &>(local).sin6_port
                                               : reinterpret_cast<sockaddr_in &>(local).sin_port);
}

void ScriptedServer::FillBacklog()
{
    sockaddr_storage target {};
    socklen_t targetLength = 0;
    MakeSocketAddress(m_address, m_port, target, targetLength);
    for (int i = 0; i < kMaxFillers; ++i) {
        const int fd = ::socket(target.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            break;
        int error = 0;
        if (::connect(fd, reinterpret_cast<sockaddr *>(&target), targetLength) != 0) {
            error = errno;
            pollfd wait {fd, POLLOUT, 0};
            // A timeout leaves error at EINPROGRESS, so the stalled socket is closed below; a
            // finished connect has it overwritten with 0 and joins m_fillers.
            if (error == EINPROGRESS && ::poll(&wait, 1, kFillerConnectTimeoutMs) == 1) {
                socklen_t length = sizeof error;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
            }
        }
        if (error != 0) {
            // This one stalled: the queue is full.
            ::close(fd);
            break;
        }
        m_fillers.push_back(fd);
    }
}

void ScriptedServer::Serve()
{
    for (std::size_t index = 0; index < m_scripts.size(); ++index) {
        pollfd waits[2] = {{m_stopFd, POLLIN, 0}, {m_listener, POLLIN, 0}};
        int fd = -1;
        while (fd < 0) {
            if (::poll(waits, 2, -1) < 0 && errno != EINTR)
                return;
            if (waits[0].revents != 0)
                return;
            // The listener is non-blocking, so an interrupted poll with no client waiting gives -1
            // and the loop waits again.
            fd = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        }
        {
            // Locked just for the count: Record takes the same mutex while the script runs, so
            // holding it through Run would deadlock.
            std::lock_guard lock(m_mutex);
            ++m_accepted;
        }
        {
            ScriptedConnection connection(fd, m_stopFd, m_address,
                [this, index](const std::string &chunk) { Record(index, chunk); });
            connection.Run(m_scripts[index]);
        }
        if (index + 1 == m_scripts.size()) {
            // No more scripts: a further connect is refused from the moment the last one ended.
            ::close(m_listener);
            m_listener = -1;
        }
        {
            // Counted after the connection object is gone and the last script's listener is
            // closed, so once Received sees the last script finished, a further connect is
            // refused.
            std::lock_guard lock(m_mutex);
            ++m_finished;
        }
        m_changed.notify_all();
    }
}

void ScriptedServer::Record(std::size_t connection, const std::string &chunk)
{
    std::lock_guard lock(m_mutex);
    m_received[connection] += chunk;
}
