/*
 * Fetches a resource over HTTP/1.0 or FTP through plain IPv4 sockets. Connect, SendAll and
 * ReceiveSome are the base; ReceiveAll reads on until the peer closes or falls silent. HttpGet
 * makes one request per connection and reports failure by an unfilled reply, while FtpRetrieve
 * runs a whole session through FtpControl and throws with the dialogue so far. The FTP data
 * connection is made before RETR in passive mode and accepted after it in active mode.
 */
#include "tests/support/servers/SelfTestClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>

namespace selftest {
namespace {

// Applies to each single wait, not to a whole transfer.
constexpr int kReceiveTimeoutMs = 5000;

sockaddr_in MakeAddress(const std::string &address, int port)
{
    sockaddr_in peer {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, address.c_str(), &peer.sin_addr);
    return peer;
}

// The control connection of one FTP session, with the dialogue kept for failure messages.
class FtpControl
{
public:
    FtpControl(const std::string &address, int port)
        : m_fd(Connect(address, port))
    {
        if (m_fd < 0)
            throw std::runtime_error("no FTP connection");
    }
    ~FtpControl() { ::close(m_fd); }

    int Fd() const { return m_fd; }

    // Reads one complete reply (multi-line ones included) and returns its code.
    int Reply()
    {
        for (;;) {
            const std::size_t end = m_pending.find("\r\n");
            if (end == std::string::npos) {
                const std::string more = ReceiveSome(m_fd);
                if (more.empty())
                    Fail("connection closed");
                m_pending += more;
                continue;
            }
            const std::string line = m_pending.substr(0, end);
            // Bytes beyond this line stay for the next call, as when 150 and 226 arrive in one
            // chunk.
            m_pending.erase(0, end + 2);
            m_dialogue += "< " + line + "\n";
            // A space in fourth place ends the reply: "220-Hello" is passed over, "220 Ready"
            // returns 220.
            if (line.size() >= 4 && line[3] == ' ') {
                m_lastReply = line;
                return std::stoi(line.substr(0, 3));
            }
        }
    }

    int Command(const std::string &command)
    {
        m_dialogue += "> " + command + "\n";
        if (!SendAll(m_fd, command + "\r\n"))
            Fail("send failed");
        return Reply();
    }

    // Compares the first digit alone: 125 is accepted where 150 is wanted, 425 isn't.
    void Expect(int code, int wanted)
    {
        if (code / 100 != wanted / 100)
            Fail("expected " + std::to_string(wanted));
    }

    const std::string &LastReply() const { return m_lastReply; }

    [[noreturn]] void Fail(const std::string &why)
    {
        throw std::runtime_error("FTP: " + why + "\n" + m_dialogue);
    }

private:
    int m_fd;
    std::string m_pending;
    std::string m_dialogue;
    std::string m_lastReply;
};

// A listening socket on the control connection's local address, and its port command.
int ListenForData(int control, std::string &portCommand)
{
    sockaddr_in local {};
    socklen_t length = sizeof local;
    ::getsockname(control, reinterpret_cast<sockaddr *>(&local), &length);
    local.sin_port = 0;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local);
    ::listen(fd, 1);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &length);
    const std::uint32_t host = ntohl(local.sin_addr.s_addr);
    const int port = ntohs(local.sin_port);
    portCommand = "PORT " + std::to_string(host >> 24) + "," + std::to_string((host >> 16) & 255)
        + "," + std::to_string((host >> 8) & 255) + "," + std::to_string(host & 255) + ","
        + std::to_string(port / 256) + "," + std::to_string(port % 256);
    return fd;
}

// Returns -1 when no server connects in time, so FtpRetrieve fails instead of hanging.
int AcceptData(int listener)
{
    pollfd wait {listener, POLLIN, 0};
    if (::poll(&wait, 1, kReceiveTimeoutMs) != 1)
        return -1;
    return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

// The data address of a "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)." reply.
bool PassiveAddress(const std::string &reply, std::string &address, int &port)
{
    const std::size_t open = reply.find('(');
    unsigned h1, h2, h3, h4, p1, p2;
    if (open == std::string::npos
        || std::sscanf(reply.c_str() + open + 1, "%u,%u,%u,%u,%u,%u", &h1, &h2, &h3, &h4, &p1, &p2)
            != 6)
        return false;
    address = std::to_string(h1) + "." + std::to_string(h2) + "." + std::to_string(h3) + "."
        + std::to_string(h4);
    // Undoes the split of the port: 195 and 80 give 50000.
    port = static_cast<int>(p1 * 256 + p2);
    return true;
}

} // namespace

int Connect(const std::string &address, int port)
{
    const sockaddr_in peer = MakeAddress(address, port);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&peer), sizeof peer) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool SendAll(int fd, const std::string &bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take just part of the bytes, so the loop goes on from sent. MSG_NOSIGNAL turns
        // a closed peer into an error return instead of a SIGPIPE.
        const ssize_t done = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (done <= 0)
            return false;
        sent += static_cast<std::size_t>(done);
    }
    return true;
}

// Returns what one recv yields, up to 64 KiB. An empty string stands for a timeout, a closed
// connection or an error alike.
std::string ReceiveSome(int fd)
{
    pollfd wait {fd, POLLIN, 0};
    if (::poll(&wait, 1, kReceiveTimeoutMs) != 1)
        return {};
    char chunk[65536];
    const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
    return got > 0 ? std::string(chunk, static_cast<std::size_t>(got)) : std::string();
}

std::string ReceiveAll(int fd)
{
    std::string all;
    for (std::string more = ReceiveSome(fd); !more.empty(); more = ReceiveSome(fd))
        all += more;
    return all;
}

bool PeerClosedWithin(int fd, std::chrono::milliseconds timeout)
{
    pollfd wait {fd, POLLIN, 0};
    if (::poll(&wait, 1, static_cast<int>(timeout.count())) != 1)
        return false;
    char byte;
    // Peeking leaves a waiting byte for later reads. 0 means an orderly close; unread data gives 1
    // and a reset -1, so both return false.
    return ::recv(fd, &byte, 1, MSG_PEEK) == 0;
}

HttpReply HttpGet(
    const std::string &address, int port, const std::string &target, const std::string &host)
{
    HttpReply reply;
    const int fd = Connect(address, port);
    if (fd < 0)
        return reply;
    // An HTTP/1.0 server closes after its response, which lets ReceiveAll find the end of the body
    // without a length.
    std::string request = "GET " + target + " HTTP/1.0\r\n";
    if (!host.empty())
        request += "Host: " + host + "\r\n";
    request += "\r\n";
    std::string response;
    if (SendAll(fd, request))
        response = ReceiveAll(fd);
    ::close(fd);
    // For "HTTP/1.0 200 OK\r\n\r\nhi" both searches give 15, and the body starts at 19, after the
    // four separator characters.
    const std::size_t lineEnd = response.find("\r\n");
    const std::size_t headerEnd = response.find("\r\n\r\n");
    if (lineEnd == std::string::npos || headerEnd == std::string::npos)
        return reply;
    reply.statusLine = response.substr(0, lineEnd);
    reply.body = response.substr(headerEnd + 4);
    return reply;
}

std::string FtpRetrieve(const std::string &address, int port, const std::string &path, FtpMode mode)
{
    FtpControl control(address, port);
    control.Expect(control.Reply(), 220);
    const int user = control.Command("USER anonymous");
    // A 3xx reply asks for the password; a server that logs in on the name alone answers 230
    // straight away.
    if (user / 100 == 3)
        control.Expect(control.Command("PASS selftest@"), 230);
    else
        control.Expect(user, 230);
    control.Expect(control.Command("TYPE I"), 200);

    int data = -1;
    if (mode == FtpMode::Active) {
        std::string portCommand;
        // Listening starts before PORT is sent, so the server's connect finds the port open.
        const int listener = ListenForData(control.Fd(), portCommand);
        control.Expect(control.Command(portCommand), 200);
        control.Expect(control.Command("RETR " + path), 150);
        data = AcceptData(listener);
        ::close(listener);
    } else {
        control.Expect(control.Command("PASV"), 227);
        std::string dataAddress;
        int dataPort = 0;
        if (!PassiveAddress(control.LastReply(), dataAddress, dataPort))
            control.Fail("unreadable PASV reply");
        data = Connect(dataAddress, dataPort);
        control.Expect(control.Command("RETR " + path), 150);
    }
    if (data < 0)
        control.Fail("no data connection");
    // Drained before the final reply is read: a server that sends 226 after its last byte could
    // otherwise block on a full data connection while this side waits.
    const std::string bytes = ReceiveAll(data);
    ::close(data);
    control.Expect(control.Reply(), 226);
    // The reply's code is ignored, as the file is already here, but a missing reply still throws.
    control.Command("QUIT");
    return bytes;
}

} // namespace selftest
