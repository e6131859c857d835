#include "FtpControl.h"

#include "Socket.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace {

constexpr std::string_view kLineEnd = "\r\n";

FtpSenderResult FromIo(IoResult result)
{
    return result == IoResult::Cancelled ? kSenderCancelled : kNoCompleteReply;
}

} // namespace

int ParseReplyCode(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r')))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    long long value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        value = value * 10 + (text[at] - '0');
        if (value > INT_MAX)
            value = INT_MAX; // held, not overflowed: it classifies as no known code
    }
    return static_cast<int>(negative ? -value : value);
}

FtpControl::FtpControl(SocketWaits &waits, Socket &control)
    : m_waits(waits)
    , m_control(control)
{ }

FtpSenderResult FtpControl::ReceiveChunk(std::string &chunk)
{
    if (!m_pending.empty()) {
        const std::size_t count = std::min(m_pending.size(), kReplyChunkBytes);
        chunk.assign(m_pending, 0, count);
        m_pending.erase(0, count);
        return kReplyComplete;
    }
    char buffer[kReplyChunkBytes];
    std::size_t count = 0;
    const IoResult result = m_waits.Receive(m_control, buffer, sizeof buffer, count);
    if (result != IoResult::Ok)
        return FromIo(result);
    if (count == 0)
        return kNoCompleteReply;
    chunk.assign(buffer, count);
    return kReplyComplete;
}

FtpSenderResult FtpControl::ReadReply(const std::string &firstChunk)
{
    // The end marker: the code and a space ("230-" lines come before "230 ").
    const std::string marker = firstChunk.size() >= 3 ? firstChunk.substr(0, 3) + ' ' : firstChunk;

    // Only the text from where the marker may still begin is kept, so a server that never
    // completes its reply can't make it grow without bound.
    std::string text = firstChunk;
    std::size_t markerAt = text.find(marker);
    std::string chunk;
    while (markerAt == std::string::npos) {
        if (text.size() >= marker.size())
            text.erase(0, text.size() - (marker.size() - 1));
        if (const FtpSenderResult received = ReceiveChunk(chunk); received != kReplyComplete)
            return received;
        text += chunk;
        markerAt = text.find(marker);
    }
    if (const std::size_t end = text.find(kLineEnd, markerAt); end != std::string::npos) {
        KeepWhatFollows(text, end);
        return kReplyComplete;
    }
    // The rest of the marker's line: each later chunk is searched alone.
    for (;;) {
        if (const FtpSenderResult received = ReceiveChunk(chunk); received != kReplyComplete)
            return received;
        if (const std::size_t end = chunk.find(kLineEnd); end != std::string::npos) {
            KeepWhatFollows(chunk, end);
            return kReplyComplete;
        }
    }
}

void FtpControl::KeepWhatFollows(const std::string &text, std::size_t lineEnd)
{
    m_pending.insert(0, text, lineEnd + kLineEnd.size());
}

FtpSenderResult FtpControl::SendOnly(const std::string &command)
{
    std::size_t sent = 0;
    const IoResult result = m_waits.Send(m_control, command.data(), command.size(), sent);
    if (result != IoResult::Ok)
        return FromIo(result);
    return sent == command.size() ? kReplyComplete : kNoCompleteReply;
}

FtpSenderResult FtpControl::FirstReply(int &code)
{
    std::string chunk;
    if (const FtpSenderResult received = ReceiveChunk(chunk); received != kReplyComplete)
        return received;
    code = ParseReplyCode(chunk);
    m_lastReply = chunk;
    return ReadReply(chunk);
}

FtpSenderResult FtpControl::SendCommand(const std::string &command, int &code)
{
    if (const FtpSenderResult sent = SendOnly(command); sent != kReplyComplete)
        return sent;
    return FirstReply(code);
}

FtpSenderResult FtpControl::SendUser(int &code)
{
    return SendCommand("user anonymous\r\n", code);
}

FtpSenderResult FtpControl::SendPass(int &code)
{
    // The conventional anonymous identification, not a secret.
    return SendCommand("pass visit@\r\n", code);
}

FtpSenderResult FtpControl::SendType(char type, int &code)
{
    return SendCommand(std::string("type ") + type + "\r\n", code);
}

FtpSenderResult FtpControl::SendPort(const in_addr &localAddress, int dataPort, int &code)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(&localAddress.s_addr);
    char command[64];
    std::snprintf(command, sizeof command, "port %u,%u,%u,%u,%d,%d\r\n", bytes[0], bytes[1],
        bytes[2], bytes[3], dataPort / 256, dataPort % 256);
    return SendCommand(command, code);
}

FtpSenderResult FtpControl::SendNlst(
    Socket &listener, const in_addr &server, const std::string &path, int &code)
{
    if (const FtpSenderResult first = SendCommand("NLST " + path + "\r\n", code);
        first != kReplyComplete)
        return first;
    if (code / 100 != 1)
        return kReplyComplete;

    // The listing only confirms that the path exists; what it says is never looked at.
    {
        Socket data;
        const IoResult accepted = m_waits.Accept(listener, server, data);
        if (accepted == IoResult::Cancelled)
            return kSenderCancelled;
        if (accepted == IoResult::Failed) {
            code = 400;
            return kReplyComplete;
        }
        char discard[kReplyChunkBytes];
        for (;;) {
            std::size_t count = 0;
            const IoResult received = m_waits.Receive(data, discard, sizeof discard, count);
            if (received == IoResult::Cancelled)
                return kSenderCancelled;
            if (received == IoResult::Failed) {
                code = 400;
                return kReplyComplete;
            }
            if (count == 0)
                break;
        }
    }
    return FirstReply(code);
}

FtpSenderResult FtpControl::SendRetr(const std::string &path, int &code)
{
    return SendCommand("retr " + path + "\r\n", code);
}

FtpSenderResult FtpControl::SendQuit(int &code)
{
    return SendCommand("quit\r\n", code);
}
