#pragma once

#include "transfer/net/ServerAddress.h"
#include "transfer/net/Step.h"

#include <string>

class Attempt;
class Socket;

// Resolves host (a name, a dotted IPv4 address or an IPv6 address, with or without its
// brackets; an address is never looked up by name) and connects `socket` to it at port: to the
// first of its addresses that answers (SocketWaits::ConnectFirst), in a socket of that
// address's family, which replaces whatever `socket` held; `address` is then the server's. The
// failures, retryable, are "Website does not exist" and "Website is not responding" (or "Could
// not create socket", when that was what stopped the last address); a port outside 1 to 65535
// is the second. The inactivity limit runs afresh from the connect, and bounds the whole race.
// Both protocols' connections are made here, with the byte stream, plain or TLS, laid on the
// socket afterwards.
Step ConnectTo(
    Attempt &attempt, Socket &socket, const std::string &host, int port, ServerAddress &address);
