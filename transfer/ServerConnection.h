#pragma once

#include "transfer/net/SocketWaits.h"

#include <cstdint>
#include <string>

class Attempt;
class Socket;

// How a connection to a server came about: made, broken off by a cancel request (the attempt
// then ends with no line), or failed with `failure`, retryable.
struct ServerConnection
{
    IoResult result = IoResult::Failed;
    const char *failure = nullptr;
    in_addr address {}; // the server's, once resolved
};

// Resolves host (a name, or a dotted address, which is never looked up by name) and connects
// socket, a new TCP socket, to it at port. The failures are "Website does not exist" and
// "Website is not responding"; a port outside 1 to 65535 is the second. The inactivity limit
// runs afresh from the connect. Both protocols' connections are made here, with the byte
// stream, plain or TLS, laid on the socket afterwards.
ServerConnection ConnectTo(Attempt &attempt, Socket &socket, const std::string &host, int port);
