#include "tests/support/servers/Loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace {

constexpr int kRangeTries = 50;

// Binds a new socket to address and port; the socket's descriptor, or -1.
int BindSocket(const std::string &address, int port)
{
    sockaddr_storage local {};
    socklen_t length = 0;
    if (!MakeSocketAddress(address, port, local, length))
        return -1;
    const int fd = ::socket(local.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&local), length) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool MakeSocketAddress(
    const std::string &address, int port, sockaddr_storage &socketAddress, socklen_t &length)
{
    socketAddress = {};
    const auto networkPort = htons(static_cast<std::uint16_t>(port));
    auto &ipv4 = reinterpret_cast<sockaddr_in &>(socketAddress);
    if (::inet_pton(AF_INET, address.c_str(), &ipv4.sin_addr) == 1) {
        ipv4.sin_family = AF_INET;
        ipv4.sin_port = networkPort;
        length = sizeof ipv4;
        return true;
    }
    auto &ipv6 = reinterpret_cast<sockaddr_in6 &>(socketAddress);
    if (::inet_pton(AF_INET6, address.c_str(), &ipv6.sin6_addr) == 1) {
        ipv6.sin6_family = AF_INET6;
        ipv6.sin6_port = networkPort;
        length = sizeof ipv6;
        return true;
    }
    return false;
}

std::string Ipv6Unavailable()
{
    const int fd = BindSocket("::1", 0);
    if (fd < 0)
        return "this machine's loopback has no IPv6 address ::1";
    ::close(fd);
    return {};
}

std::string AddressHost(const std::string &address)
{
    return address.find(':') != std::string::npos ? "[" + address + "]" : address;
}

int FindFreePort(const std::string &address)
{
    const int fd = BindSocket(address, 0);
    if (fd < 0)
        return 0;
    sockaddr_storage bound {};
    socklen_t length = sizeof bound;
    int port = 0;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &length) == 0)
        port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6 &>(bound).sin6_port
                                                 : reinterpret_cast<sockaddr_in &>(bound).sin_port);
    ::close(fd);
    return port;
}

int FindFreePortRange(const std::string &address, int count)
{
    for (int attempt = 0; attempt < kRangeTries; ++attempt) {
        const int first = FindFreePort(address);
        if (first == 0 || first + count - 1 > 65535)
            continue;
        bool allFree = true;
        for (int port = first + 1; port < first + count && allFree; ++port)
            allFree = CanListenOn(address, port);
        if (allFree)
            return first;
    }
    return 0;
}

bool CanListenOn(const std::string &address, int port)
{
    const int fd = BindSocket(address, port);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

std::string FindFreeLoopbackAddress(int port)
{
    constexpr int kCandidates = 253; // 127.0.0.2 … 127.0.0.254
    const int start = static_cast<int>(::getpid()) % kCandidates;
    for (int i = 0; i < kCandidates; ++i) {
        const std::string address = "127.0.0." + std::to_string(2 + (start + i) % kCandidates);
        if (CanListenOn(address, port))
            return address;
    }
    return {};
}

bool RunningAsRoot()
{
    return ::geteuid() == 0;
}
