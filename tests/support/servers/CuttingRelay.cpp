#include "tests/support/servers/CuttingRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace {

constexpr std::size_t kKeptAnswer = 1024;

sockaddr_in LoopbackAddress(const std::string &address, int port)
{
    sockaddr_in where {};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, address.c_str(), &where.sin_addr);
    return where;
}

} // namespace

CuttingRelay::CuttingRelay(const std::string &address, int port, std::uint64_t cutAfter)
    : m_address(address)
    , m_targetPort(port)
    , m_cutAfter(cutAfter)
{
    m_stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local = LoopbackAddress(address, 0);
    socklen_t length = sizeof local;
    if (m_stopFd < 0 || m_listener < 0
        || ::bind(m_listener, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0
        || ::listen(m_listener, 8) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&local), &length) != 0)
        throw std::runtime_error("CuttingRelay: can't listen");
    m_port = ntohs(local.sin_port);
    m_thread = std::thread([this] { Serve(); });
}

CuttingRelay::~CuttingRelay()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_stopFd, &one, sizeof one);
    m_thread.join();
    ::close(m_listener);
    ::close(m_stopFd);
}

void CuttingRelay::Serve()
{
    for (;;) {
        pollfd waits[] = {{m_listener, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0)
            continue;
        if (waits[1].revents)
            break;
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        std::size_t connection = 0;
        {
            std::lock_guard lock(m_mutex);
            connection = m_received.size();
            m_received.emplace_back();
            m_answers.emplace_back();
        }
        m_passes.emplace_back([this, connection, client] { Pass(connection, client); });
    }
    for (std::thread &pass : m_passes)
        pass.join();
}

void CuttingRelay::Pass(std::size_t connection, int client)
{
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in target = LoopbackAddress(m_address, m_targetPort);
    if (server < 0
        || ::connect(server, reinterpret_cast<const sockaddr *>(&target), sizeof target) != 0) {
        ::close(client);
        if (server >= 0)
            ::close(server);
        return;
    }
    std::uint64_t passed = 0;
    char buffer[16 * 1024];
    bool clientOpen = true;
    for (;;) {
        pollfd waits[] = {
            {server, POLLIN, 0}, {clientOpen ? client : -1, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
        if (::poll(waits, 3, -1) < 0)
            continue;
        if (waits[2].revents)
            break;
        if (waits[1].revents) {
            const ssize_t count = ::recv(client, buffer, sizeof buffer, 0);
            if (count <= 0) {
                ::shutdown(server, SHUT_WR);
                clientOpen = false;
            } else {
                {
                    std::lock_guard lock(m_mutex);
                    m_received[connection].append(buffer, static_cast<std::size_t>(count));
                }
                if (::send(server, buffer, static_cast<std::size_t>(count), MSG_NOSIGNAL) != count)
                    break;
            }
        }
        if (waits[0].revents) {
            std::size_t room = sizeof buffer;
            if (connection == 0)
                room = static_cast<std::size_t>(std::min<std::uint64_t>(room, m_cutAfter - passed));
            const ssize_t count = room == 0 ? 0 : ::recv(server, buffer, room, 0);
            if (count <= 0)
                break;
            if (::send(client, buffer, static_cast<std::size_t>(count), MSG_NOSIGNAL) != count)
                break;
            passed += static_cast<std::uint64_t>(count);
            std::lock_guard lock(m_mutex);
            m_bytesToClient += static_cast<std::uint64_t>(count);
            std::string &answer = m_answers[connection];
            answer.append(buffer,
                std::min(static_cast<std::size_t>(count),
                    kKeptAnswer - std::min(kKeptAnswer, answer.size())));
            if (connection == 0 && passed >= m_cutAfter)
                break;
        }
    }
    ::close(server);
    ::close(client);
}

std::uint64_t CuttingRelay::BytesToClient() const
{
    std::lock_guard lock(m_mutex);
    return m_bytesToClient;
}

std::string CuttingRelay::Received(std::size_t connection) const
{
    std::lock_guard lock(m_mutex);
    return connection < m_received.size() ? m_received[connection] : std::string();
}

std::string CuttingRelay::FirstAnswerBytes(std::size_t connection, std::size_t count) const
{
    std::lock_guard lock(m_mutex);
    return connection < m_answers.size() ? m_answers[connection].substr(0, count) : std::string();
}
