#pragma once

#include <string>
#include <sys/socket.h>

// Small look-ups on the loopback network for the test servers.

// address (IPv4 "127.0.0.1" or IPv6 "::1") and port as a socket address; false when address is
// neither.
bool MakeSocketAddress(
    const std::string &address, int port, sockaddr_storage &socketAddress, socklen_t &length);

// Empty when this machine's loopback has the IPv6 address ::1; otherwise why not, for
// GTEST_SKIP().
std::string Ipv6Unavailable();

// How a host text goes into an address: an IPv6 address in brackets ("[::1]"), anything else
// as it is.
std::string AddressHost(const std::string &address);

// A TCP port on address that nothing listens on right now, chosen by the system. Another program
// may take it before the caller binds it, so callers try again when their bind fails.
int FindFreePort(const std::string &address);

// The first of count consecutive ports on address that are all free right now; 0 when none was
// found after a number of tries.
int FindFreePortRange(const std::string &address, int count);

// True when this process could listen on address and port now (port 21 needs root, or a lowered
// net.ipv4.ip_unprivileged_port_start).
bool CanListenOn(const std::string &address, int port);

// An address in 127.0.0.0/8 other than 127.0.0.1 on which port is free now, for servers that
// must run on a fixed port such as 21; empty when there is none. The search starts at an offset
// taken from the process id, so tests running side by side tend to pick different addresses.
std::string FindFreeLoopbackAddress(int port);

// True when this process runs as root.
bool RunningAsRoot();
