#include "tests/support/servers/ScriptedConnection.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <utility>

namespace {

constexpr int kDataConnectTimeoutMs = 10000;
constexpr std::size_t kReceiveSize = 4096;

// The address and port of the last "port h1,h2,h3,h4,p1,p2" line in control, if any.
bool LastPortCommand(const std::string &control, sockaddr_in &target)
{
    bool found = false;
    std::istringstream lines(control);
    std::string line;
    while (std::getline(lines, line)) {
        std::string word = line.substr(0, 5);
        std::transform(word.begin(), word.end(), word.begin(),
            [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        unsigned h1, h2, h3, h4, p1, p2;
        if (word != "port "
            || std::sscanf(line.c_str() + 5, "%u,%u,%u,%u,%u,%u", &h1, &h2, &h3, &h4, &p1, &p2)
                != 6)
            continue;
        target = {};
        target.sin_family = AF_INET;
        target.sin_addr.s_addr = htonl((h1 << 24) | (h2 << 16) | (h3 << 8) | h4);
        target.sin_port = htons(static_cast<std::uint16_t>(p1 * 256 + p2));
        found = true;
    }
    return found;
}

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
        [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// An FTP command line, without its line end, split into its upper-cased verb and its argument.
struct FtpCommand
{
    explicit FtpCommand(std::string text)
        : line(std::move(text))
    {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        const std::size_t space = line.find(' ');
        verb = Upper(line.substr(0, space));
        argument = space == std::string::npos ? "" : line.substr(space + 1);
    }

    // Whether a reply's command names this one: its verb, or its verb and argument.
    bool NamedBy(const std::string &command) const
    {
        const std::string key = Upper(command);
        return key == verb || key == verb + " " + Upper(argument);
    }

    std::string line;
    std::string verb;
    std::string argument;
};

// The steps that answer `command`: the responder's reply for it if it names one, else `plain`.
// A data command's preliminary reply goes on with `data`, then `closing`.
std::vector<ScriptStep> Answer(const FtpResponder &responder,
    const std::vector<FtpCommand> &earlier, const FtpCommand &command,
    std::vector<ScriptStep> plain, const std::string *data = nullptr,
    const std::string &closing = {})
{
    for (const FtpReply &reply : responder.replies) {
        if (!command.NamedBy(reply.command))
            continue;
        if (reply.occurrence != 0) {
            const auto count = 1
                + std::count_if(earlier.begin(), earlier.end(),
                    [&](const FtpCommand &before) { return before.NamedBy(reply.command); });
            if (count != reply.occurrence)
                continue;
        }
        if (!reply.steps.empty())
            return reply.steps;
        if (data && reply.reply.starts_with('1'))
            return FtpResponder::Transfer(reply.reply, *data, closing);
        return {ScriptStep::Send(reply.reply)};
    }
    return plain;
}

// The first digit of the first reply the steps send, or 0.
char ReplyClass(const std::vector<ScriptStep> &steps)
{
    for (const ScriptStep &step : steps) {
        if (step.action == ScriptStep::Action::Send && !step.text.empty())
            return step.text[0];
        if (step.action == ScriptStep::Action::SendApart && !step.chunks.empty()
            && !step.chunks[0].empty())
            return step.chunks[0][0];
    }
    return 0;
}

} // namespace

ScriptedConnection::ScriptedConnection(
    int fd, int stopFd, std::string localAddress, Recorder record)
    : m_fd(fd)
    , m_stopFd(stopFd)
    , m_localAddress(std::move(localAddress))
    , m_record(std::move(record))
{
    const int on = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

ScriptedConnection::~ScriptedConnection()
{
    CloseData();
    ClosePassive();
    ::close(m_fd);
}

void ScriptedConnection::Run(const std::vector<ScriptStep> &script)
{
    for (const ScriptStep &step : script) {
        if (!RunStep(step))
            break;
    }
    Finish();
}

bool ScriptedConnection::RunStep(const ScriptStep &step)
{
    using Action = ScriptStep::Action;
    switch (step.action) {
    case Action::Send:
        return SendAll(m_fd, step.text);
    case Action::SendApart:
        for (std::size_t i = 0; i < step.chunks.size(); ++i) {
            if ((i > 0 && !Pause(ScriptStep::kChunkPause)) || !SendAll(m_fd, step.chunks[i]))
                return false;
        }
        return true;
    case Action::ReadBytes:
        while (m_received.size() - m_consumed < step.count) {
            if (!ReceiveMore())
                return false;
        }
        m_consumed += step.count;
        return true;
    case Action::ReadUntil:
        for (;;) {
            const std::size_t at = m_received.find(step.text, m_consumed);
            if (at != std::string::npos) {
                m_consumed = at + step.text.size();
                return true;
            }
            if (!ReceiveMore())
                return false;
        }
    case Action::Pause:
        return Pause(step.duration);
    case Action::Close:
        return false;
    case Action::StaySilent:
        while (ReceiveMore()) { }
        return false;
    case Action::NeverAccept:
        return true;
    case Action::DataConnect:
        ConnectData(step.text);
        return !m_stopped;
    case Action::DataSend:
        if (m_data >= 0 && !SendAll(m_data, step.text))
            CloseData();
        return !m_stopped;
    case Action::DataClose:
        CloseData();
        return true;
    case Action::Call:
        step.call();
        return true;
    case Action::AnswerFtp:
        AnswerFtp(*step.ftp);
        return false;
    }
    return false;
}

bool ScriptedConnection::RunSteps(const std::vector<ScriptStep> &steps)
{
    for (const ScriptStep &step : steps) {
        if (!RunStep(step))
            return false;
    }
    return true;
}

bool ScriptedConnection::ReadLine(std::string &line)
{
    for (;;) {
        const std::size_t at = m_received.find('\n', m_consumed);
        if (at != std::string::npos) {
            line = m_received.substr(m_consumed, at + 1 - m_consumed);
            m_consumed = at + 1;
            return true;
        }
        if (!ReceiveMore())
            return false;
    }
}

void ScriptedConnection::AnswerFtp(const FtpResponder &responder)
{
    std::vector<FtpCommand> earlier;
    if (responder.pause.count() > 0 && !Pause(responder.pause))
        return;
    if (!RunSteps(Answer(responder, earlier, FtpCommand(FtpReply::kGreeting),
            {ScriptStep::Send("220 ready\r\n")})))
        return;
    bool passwordAsked = false;
    bool loggedIn = false;
    bool portTaken = false;
    std::string text;
    while (ReadLine(text)) {
        const FtpCommand command(text);
        const std::string &verb = command.verb;
        std::vector<ScriptStep> plain;
        const char *refusal = nullptr;
        if (verb == "USER") {
            plain = {ScriptStep::Send("331 send password\r\n")};
        } else if (verb == "PASS") {
            plain = {ScriptStep::Send("230 logged in\r\n")};
            if (!passwordAsked)
                refusal = "503 Login with USER first.\r\n";
        } else if (verb == "QUIT") {
            plain = {ScriptStep::Send("221 bye\r\n"), ScriptStep::Close()};
        } else if (verb == "TYPE" || verb == "PORT" || verb == "REST" || verb == "SIZE"
            || verb == "NLST" || verb == "RETR" || verb == "EPSV" || verb == "PASV") {
            if (!loggedIn)
                refusal = "530 Please login with USER and PASS.\r\n";
            else if ((verb == "NLST" || verb == "RETR") && !portTaken)
                refusal = "503 Use PORT first.\r\n";
        } else {
            refusal = "500 Unknown command.\r\n";
        }
        if (refusal) {
            ADD_FAILURE() << "ScriptedServer: unexpected FTP command \"" << command.line << "\"";
            earlier.push_back(command);
            if (!SendAll(m_fd, refusal))
                return;
            continue;
        }
        std::vector<ScriptStep> steps;
        if (verb == "TYPE")
            steps = Answer(responder, earlier, command,
                {ScriptStep::Send("200 type " + command.argument + "\r\n")});
        else if (verb == "PORT")
            steps = Answer(responder, earlier, command, {ScriptStep::Send("200 port ok\r\n")});
        else if (verb == "EPSV" || verb == "PASV")
            steps = FillPassivePort(Answer(responder, earlier, command,
                {ScriptStep::Send(verb == "EPSV"
                        ? "229 Entering Extended Passive Mode (|||{port}|)\r\n"
                        : "227 Entering Passive Mode ({address},{p1},{p2})\r\n")}));
        else if (verb == "SIZE")
            steps = Answer(responder, earlier, command,
                {ScriptStep::Send(responder.size
                        ? "213 " + std::to_string(*responder.size) + "\r\n"
                        : std::string("502 Command not implemented.\r\n"))});
        else if (verb == "REST")
            steps = Answer(responder, earlier, command,
                {ScriptStep::Send("350 Restarting at " + command.argument + ".\r\n")});
        else if (verb == "NLST")
            steps = Answer(responder, earlier, command,
                FtpResponder::Transfer("150 listing\r\n", responder.listing, "226 listed\r\n"),
                &responder.listing, "226 listed\r\n");
        else if (verb == "RETR")
            steps = Answer(responder, earlier, command,
                FtpResponder::Transfer("150 sending\r\n", responder.file, "226 sent\r\n"),
                &responder.file, "226 sent\r\n");
        else
            steps = Answer(responder, earlier, command, plain);
        earlier.push_back(command);
        const char replyClass = ReplyClass(steps);
        passwordAsked = verb == "USER" && replyClass == '3';
        if ((verb == "USER" || verb == "PASS") && replyClass == '2')
            loggedIn = true;
        if (verb == "PORT" || verb == "EPSV" || verb == "PASV")
            portTaken = replyClass == '2';
        if (verb == "PORT" || ((verb == "EPSV" || verb == "PASV") && replyClass != '2'))
            ClosePassive();
        else if (verb == "NLST" || verb == "RETR")
            portTaken = false;
        if ((responder.pause.count() > 0 && !Pause(responder.pause)) || !RunSteps(steps))
            return;
    }
}

ScriptedConnection::Wait ScriptedConnection::WaitFor(int fd, short events, int timeoutMs)
{
    pollfd waits[2] = {{m_stopFd, POLLIN, 0}, {fd, events, 0}};
    const nfds_t count = fd >= 0 ? 2 : 1;
    for (;;) {
        const int ready = ::poll(waits, count, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || waits[0].revents != 0) {
            m_stopped = true;
            return Wait::Stopped;
        }
        return ready == 0 ? Wait::TimedOut : Wait::Ready;
    }
}

bool ScriptedConnection::ReceiveMore()
{
    char chunk[kReceiveSize];
    for (;;) {
        if (WaitFor(m_fd, POLLIN, -1) != Wait::Ready)
            return false;
        const ssize_t got = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (got > 0) {
            const std::string bytes(chunk, static_cast<std::size_t>(got));
            m_received += bytes;
            m_record(bytes);
            return true;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        return false; // the client closed the connection, or it broke
    }
}

bool ScriptedConnection::SendAll(int fd, const std::string &bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t done = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (done > 0) {
            sent += static_cast<std::size_t>(done);
        } else if (done < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (WaitFor(fd, POLLOUT, -1) != Wait::Ready)
                return false;
        } else if (done < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

bool ScriptedConnection::Pause(std::chrono::milliseconds duration)
{
    return WaitFor(-1, 0, static_cast<int>(duration.count())) == Wait::TimedOut;
}

std::vector<ScriptStep> ScriptedConnection::FillPassivePort(std::vector<ScriptStep> steps)
{
    ClosePassive();
    const bool ipv6 = m_localAddress.find(':') != std::string::npos;
    sockaddr_storage local {};
    socklen_t length = 0;
    if (ipv6) {
        auto &address = reinterpret_cast<sockaddr_in6 &>(local);
        address.sin6_family = AF_INET6;
        ::inet_pton(AF_INET6, m_localAddress.c_str(), &address.sin6_addr);
        length = sizeof address;
    } else {
        auto &address = reinterpret_cast<sockaddr_in &>(local);
        address.sin_family = AF_INET;
        ::inet_pton(AF_INET, m_localAddress.c_str(), &address.sin_addr);
        length = sizeof address;
    }
    m_passive = ::socket(local.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int port = 0;
    if (m_passive >= 0 && ::bind(m_passive, reinterpret_cast<sockaddr *>(&local), length) == 0
        && ::listen(m_passive, 4) == 0
        && ::getsockname(m_passive, reinterpret_cast<sockaddr *>(&local), &length) == 0)
        port = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6 &>(local).sin6_port
                          : reinterpret_cast<sockaddr_in &>(local).sin_port);
    std::string address = m_localAddress;
    std::replace(address.begin(), address.end(), '.', ',');
    const std::pair<std::string, std::string> fields[] = {{"{port}", std::to_string(port)},
        {"{p1}", std::to_string(port / 256)}, {"{p2}", std::to_string(port % 256)},
        {"{address}", address}};
    for (ScriptStep &step : steps) {
        for (const auto &[field, value] : fields) {
            for (std::size_t at = step.text.find(field); at != std::string::npos;
                 at = step.text.find(field, at + value.size()))
                step.text.replace(at, field.size(), value);
        }
    }
    return steps;
}

void ScriptedConnection::ClosePassive()
{
    if (m_passive >= 0)
        ::close(m_passive);
    m_passive = -1;
}

void ScriptedConnection::ConnectData(const std::string &fromAddress)
{
    CloseData();
    // Passive mode: the client has connected, or will, to the listener of the latest EPSV or
    // PASV.
    if (m_passive >= 0) {
        if (WaitFor(m_passive, POLLIN, kDataConnectTimeoutMs) == Wait::Ready)
            m_data = ::accept4(m_passive, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (m_data < 0)
            std::fprintf(stderr, "ScriptedServer: no passive data connection came\n");
        ClosePassive();
        return;
    }
    sockaddr_in target {};
    if (!LastPortCommand(m_received, target)) {
        std::fprintf(stderr, "ScriptedServer: DataConnect without a port command\n");
        return;
    }
    sockaddr_in local {};
    local.sin_family = AF_INET;
    const std::string &from = fromAddress.empty() ? m_localAddress : fromAddress;
    if (::inet_pton(AF_INET, from.c_str(), &local.sin_addr) != 1)
        return;
    m_data = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_data < 0)
        return;
    if (::bind(m_data, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
        std::fprintf(
            stderr, "ScriptedServer: could not bind a data connection to %s\n", from.c_str());
        CloseData();
        return;
    }
    if (::connect(m_data, reinterpret_cast<sockaddr *>(&target), sizeof target) == 0)
        return;
    int error = errno;
    if (error == EINPROGRESS && WaitFor(m_data, POLLOUT, kDataConnectTimeoutMs) == Wait::Ready) {
        socklen_t length = sizeof error;
        ::getsockopt(m_data, SOL_SOCKET, SO_ERROR, &error, &length);
    }
    if (error != 0) {
        std::fprintf(stderr, "ScriptedServer: data connection failed\n");
        CloseData();
    }
}

void ScriptedConnection::CloseData()
{
    if (m_data >= 0)
        ::close(m_data);
    m_data = -1;
}

void ScriptedConnection::Finish()
{
    CloseData();
    if (m_stopped)
        return;
    ::shutdown(m_fd, SHUT_WR);
    while (ReceiveMore()) { }
}
