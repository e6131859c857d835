#pragma once

#include <cstdint>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <vector>

// One IPv4 or IPv6 address of a server, with a port, as the socket calls take it.
class ServerAddress
{
public:
    ServerAddress() = default;
    // From what a socket call handed back (accept, getsockname, getpeername).
    ServerAddress(const sockaddr *address, socklen_t length);

    // A dotted IPv4 address ("192.0.2.7"), or an IPv6 address with or without its brackets
    // ("2001:db8::1", "[2001:db8::1]"); none for anything else.
    static std::optional<ServerAddress> FromLiteral(std::string_view text);

    int Family() const { return m_storage.ss_family; }
    bool IsIpv6() const { return Family() == AF_INET6; }
    const sockaddr *Get() const { return reinterpret_cast<const sockaddr *>(&m_storage); }
    socklen_t Length() const { return m_length; }

    int Port() const;
    void SetPort(int port);
    // The same address, whatever the ports; an IPv4 address and the same address mapped into
    // IPv6 ("::ffff:192.0.2.7") are the same.
    bool SameHost(const ServerAddress &other) const;
    // The address in its usual text, without brackets or port: "192.0.2.7", "2001:db8::1".
    std::string Text() const;
    // An IPv4 address's four bytes in network order; none for IPv6.
    std::optional<in_addr> Ipv4() const;

private:
    sockaddr_storage m_storage {};
    socklen_t m_length = 0;
};

// The order in which the addresses of a name are tried: IPv6 and IPv4 taking turns, IPv6
// first, each family in the order the look-up gave.
std::vector<ServerAddress> InterleaveFamilies(const std::vector<ServerAddress> &addresses);

// Every address of both families a name has, through getaddrinfo (without AI_ADDRCONFIG, which
// would refuse ::1 on a machine whose only IPv6 address is its loopback one); empty when the
// name has none. Blocks for as long as the look-up takes.
std::vector<ServerAddress> LookUpName(const std::string &name);
