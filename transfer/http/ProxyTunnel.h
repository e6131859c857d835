#pragma once

#include "transfer/net/Step.h"

#include <cstdint>
#include <string>

class ByteStream;
class SocketWaits;

// A tunnel through an HTTP proxy to the server of a secure address: "CONNECT host:port
// HTTP/1.1" with a Host line, and the proxy's answer. Once the tunnel is open the connection
// carries whatever the client and the server say, TLS first.

// The request bytes: "CONNECT host:port HTTP/1.1", CR LF, "Host: host:port", CR LF, then
// "Proxy-Authorization: " and `proxyAuthorization`, CR LF, where it is not empty, and CR LF.
std::string ConnectRequest(
    const std::string &host, std::int32_t port, const std::string &proxyAuthorization = {});

// Sends the CONNECT request over proxy (a plain stream to the proxy) and reads the answer's
// header block (its lines ending in CR LF or a bare LF): a 2xx answer goes on, the stream now
// reaching the server; a cancel request breaks it off. A 407 fails for good with "The proxy server
// asks for a user name and password", or where the request carried the proxy's login with "The
// proxy server refused the user name and password"; any other answer than 2xx fails with "Download
// error: " and its reason phrase, final where EndsTheJobAtOnce says so; one that is cut short, too
// long or no HTTP answer at all with "Invalid response from the server". Every other failure is
// retryable. The waits of `proxy` note each read's activity.
Step OpenTunnel(ByteStream &proxy, const SocketWaits &waits, const std::string &host,
    std::int32_t port, const std::string &proxyAuthorization = {});
