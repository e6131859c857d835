#pragma once

#include <chrono>
#include <string>

// A tiny blocking client for the servers' self-test: just enough HTTP and FTP to show that each
// server hands out real bytes. Every receive gives up after a few seconds, so a broken server
// fails a test instead of hanging it.
namespace selftest {

// A connected TCP socket, or -1.
int Connect(const std::string &address, int port);
bool SendAll(int fd, const std::string &bytes);
// One receive: what arrived, empty when the peer closed or nothing came in time.
std::string ReceiveSome(int fd);
// Everything until the peer closes.
std::string ReceiveAll(int fd);
// True when the socket sees the peer's FIN within the timeout.
bool PeerClosedWithin(int fd, std::chrono::milliseconds timeout);

struct HttpReply
{
    std::string statusLine; // without CR LF; empty when no reply came
    std::string body;
};

// GET target over HTTP/1.0 from address and port, with a Host line when host is not empty.
HttpReply HttpGet(
    const std::string &address, int port, const std::string &target, const std::string &host);

enum class FtpMode { Active, Passive };

// Logs in anonymously and retrieves path in image mode, in the given mode. Throws
// std::runtime_error, quoting the dialogue, when a reply is not what a retrieval needs.
std::string FtpRetrieve(
    const std::string &address, int port, const std::string &path, FtpMode mode);

} // namespace selftest
