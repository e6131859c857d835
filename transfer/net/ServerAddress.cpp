#include "transfer/net/ServerAddress.h"

#include <arpa/inet.h>
#include <cstring>
#include <netdb.h>

namespace {

// An IPv4 address mapped into IPv6, as a socket of both families hands it back, taken as IPv4.
std::optional<in_addr> MappedIpv4(const sockaddr_in6 &address)
{
    if (!IN6_IS_ADDR_V4MAPPED(&address.sin6_addr))
        return std::nullopt;
    in_addr ipv4 {};
    std::memcpy(&ipv4.s_addr, address.sin6_addr.s6_addr + 12, sizeof ipv4.s_addr);
    return ipv4;
}

} // namespace

ServerAddress::ServerAddress(const sockaddr *address, socklen_t length)
{
    if (length > sizeof m_storage)
        length = sizeof m_storage;
    std::memcpy(&m_storage, address, length);
    m_length = length;
}

std::optional<ServerAddress> ServerAddress::FromLiteral(std::string_view text)
{
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']')
        text = text.substr(1, text.size() - 2);
    const std::string literal(text);
    sockaddr_in ipv4 {};
    if (::inet_pton(AF_INET, literal.c_str(), &ipv4.sin_addr) == 1) {
        ipv4.sin_family = AF_INET;
        return ServerAddress(reinterpret_cast<const sockaddr *>(&ipv4), sizeof ipv4);
    }
    sockaddr_in6 ipv6 {};
    if (::inet_pton(AF_INET6, literal.c_str(), &ipv6.sin6_addr) == 1) {
        ipv6.sin6_family = AF_INET6;
        return ServerAddress(reinterpret_cast<const sockaddr *>(&ipv6), sizeof ipv6);
    }
    return std::nullopt;
}

int ServerAddress::Port() const
{
    if (Family() == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in *>(&m_storage)->sin_port);
    if (Family() == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 *>(&m_storage)->sin6_port);
    return 0;
}

void ServerAddress::SetPort(int port)
{
    const auto network = htons(static_cast<std::uint16_t>(port));
    if (Family() == AF_INET)
        reinterpret_cast<sockaddr_in *>(&m_storage)->sin_port = network;
    else if (Family() == AF_INET6)
        reinterpret_cast<sockaddr_in6 *>(&m_storage)->sin6_port = network;
}

std::optional<in_addr> ServerAddress::Ipv4() const
{
    if (Family() == AF_INET)
        return reinterpret_cast<const sockaddr_in *>(&m_storage)->sin_addr;
    if (Family() == AF_INET6)
        return MappedIpv4(*reinterpret_cast<const sockaddr_in6 *>(&m_storage));
    return std::nullopt;
}

bool ServerAddress::SameHost(const ServerAddress &other) const
{
    const std::optional<in_addr> mine = Ipv4();
    const std::optional<in_addr> theirs = other.Ipv4();
    if (mine || theirs)
        return mine && theirs && mine->s_addr == theirs->s_addr;
    if (Family() != AF_INET6 || other.Family() != AF_INET6)
        return false;
    const auto &a = reinterpret_cast<const sockaddr_in6 *>(&m_storage)->sin6_addr;
    const auto &b = reinterpret_cast<const sockaddr_in6 *>(&other.m_storage)->sin6_addr;
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string ServerAddress::Text() const
{
    char text[INET6_ADDRSTRLEN] = {};
    if (Family() == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in *>(&m_storage)->sin_addr, text,
            sizeof text);
    else if (Family() == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6 *>(&m_storage)->sin6_addr, text,
            sizeof text);
    return text;
}

std::vector<ServerAddress> InterleaveFamilies(const std::vector<ServerAddress> &addresses)
{
    std::vector<ServerAddress> ipv6;
    std::vector<ServerAddress> ipv4;
    for (const ServerAddress &address : addresses)
        (address.IsIpv6() ? ipv6 : ipv4).push_back(address);
    std::vector<ServerAddress> ordered;
    ordered.reserve(addresses.size());
    for (std::size_t i = 0; i < ipv6.size() || i < ipv4.size(); ++i) {
        if (i < ipv6.size())
            ordered.push_back(ipv6[i]);
        if (i < ipv4.size())
            ordered.push_back(ipv4[i]);
    }
    return ordered;
}

std::vector<ServerAddress> LookUpName(const std::string &name)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *answer = nullptr;
    std::vector<ServerAddress> addresses;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &answer) != 0)
        return addresses;
    for (const addrinfo *entry = answer; entry; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET && entry->ai_family != AF_INET6)
            continue;
        const ServerAddress address(entry->ai_addr, entry->ai_addrlen);
        bool seen = false;
        for (const ServerAddress &earlier : addresses)
            seen = seen || earlier.SameHost(address);
        if (!seen)
            addresses.push_back(address);
    }
    ::freeaddrinfo(answer);
    return addresses;
}
