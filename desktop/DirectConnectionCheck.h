#pragma once

#include <string>

class NetworkMonitor;

// The kernel's routing tables, as /proc shows them.
struct RouteTables
{
    std::string ipv4 = "/proc/net/route";
    std::string ipv6 = "/proc/net/ipv6_route";
};

// Whether the computer looks connected to a network by itself, without dialling: a default route
// in the kernel's IPv4 or IPv6 routing table (other than over a dial-up link of pppd's), or
// NetworkManager saying it is connected. The connection dialog ticks its direct-connection box by
// it while the settings say nothing yet. User-interface thread; it answers at once from the
// tables, else within NetworkManager's call time-out.
class DirectConnectionCheck
{
public:
    // `network`: NetworkManager's state, or nullptr where none is asked.
    explicit DirectConnectionCheck(NetworkMonitor *network, RouteTables tables = {});

    bool LooksConnected() const;

    // Whether the text of /proc/net/route, or of /proc/net/ipv6_route, holds a default route
    // that is up, other than over a pppd link ("ppp0") or the refusing one over "lo".
    static bool HasIpv4DefaultRoute(const std::string &table);
    static bool HasIpv6DefaultRoute(const std::string &table);

private:
    NetworkMonitor *m_network;
    RouteTables m_tables;
};
