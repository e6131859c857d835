#include "transfer/ftp/FtpControl.h"

#include "transfer/auth/Credentials.h"
#include "transfer/ftp/FtpReplyClass.h"
#include "transfer/ftp/FtpReplyReader.h"
#include "transfer/ftp/FtpResume.h"
#include "transfer/net/Socket.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

FtpSenderResult FromIo(IoResult result)
{
    return result == IoResult::Cancelled ? kSenderCancelled : kNoCompleteReply;
}

} // namespace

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
    // A receive that found its bytes waiting did not wait, so nothing has looked at the cancel
    // request or the limits yet: a server that answers at once must not hide either.
    if (const IoResult hook = m_waits.BlockingHook(); hook != IoResult::Ok)
        return FromIo(hook);
    chunk.assign(buffer, count);
    return kReplyComplete;
}

FtpSenderResult FtpControl::ReadReply(const std::string &firstChunk, int &code)
{
    FtpReplyReader reader;
    m_lastReply.clear();
    std::string chunk = firstChunk;
    for (;;) {
        const std::size_t used = reader.Add(chunk);
        m_lastReply.append(chunk, 0, std::min(used, kKeptReplyBytes - m_lastReply.size()));
        if (reader.Complete()) {
            KeepWhatFollows(std::string_view(chunk).substr(used));
            code = reader.Code();
            return kReplyComplete;
        }
        if (const FtpSenderResult received = ReceiveChunk(chunk); received != kReplyComplete)
            return received;
    }
}

FtpSenderResult FtpControl::ReadNextReply(int &code)
{
    std::string chunk;
    if (const FtpSenderResult received = ReceiveChunk(chunk); received != kReplyComplete)
        return received;
    return ReadReply(chunk, code);
}

void FtpControl::KeepWhatFollows(std::string_view rest)
{
    m_pending.insert(0, rest);
}

FtpSenderResult FtpControl::AwaitDataConnection(
    const FtpDataPath &path, Socket &data, bool &replied, int &code)
{
    replied = false;
    if (path.connected) {
        data = std::move(*path.connected);
        return kReplyComplete;
    }
    for (;;) {
        const IoResult waited = m_waits.AcceptOrReply(
            *path.listener, path.server, &m_control, ReplyWaiting(), data, replied);
        if (waited != IoResult::Ok)
            return FromIo(waited);
        if (!replied)
            return kReplyComplete;
        const FtpSenderResult reply = ReadNextReply(code);
        if (reply != kReplyComplete || code / 100 != 1)
            return reply;
        // A further preliminary reply: the connection may still come.
    }
}

FtpSenderResult FtpControl::SendOnly(const std::string &command)
{
    std::size_t sent = 0;
    const IoResult result = m_waits.Send(m_control, command.data(), command.size(), sent);
    if (result != IoResult::Ok)
        return FromIo(result);
    return sent == command.size() ? kReplyComplete : kNoCompleteReply;
}

FtpSenderResult FtpControl::SendCommand(const std::string &command, int &code)
{
    if (const FtpSenderResult sent = SendOnly(command); sent != kReplyComplete)
        return sent;
    return ReadNextReply(code);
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

FtpSenderResult FtpControl::SendUser(const std::string &user, int &code)
{
    return SendCommand("user " + user + "\r\n", code);
}

FtpSenderResult FtpControl::SendPass(const std::string &password, int &code)
{
    std::string command = "pass " + password + "\r\n";
    const FtpSenderResult result = SendCommand(command, code);
    WipeText(command);
    return result;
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

FtpSenderResult FtpControl::SendEprt(const ServerAddress &localAddress, int dataPort, int &code)
{
    return SendCommand(
        "EPRT |2|" + localAddress.Text() + "|" + std::to_string(dataPort) + "|\r\n", code);
}

FtpSenderResult FtpControl::SendEpsv(int &code)
{
    return SendCommand("EPSV\r\n", code);
}

FtpSenderResult FtpControl::SendPasv(int &code)
{
    return SendCommand("PASV\r\n", code);
}

FtpSenderResult FtpControl::SendNlst(
    const FtpDataPath &dataPath, const std::string &path, int &code)
{
    if (const FtpSenderResult first = SendCommand("NLST " + path + "\r\n", code);
        first != kReplyComplete)
        return first;
    if (code / 100 != 1)
        return kReplyComplete;

    // The listing only confirms that the path exists; what it says is never looked at. A reply
    // in place of the connection (425: the server could not connect) ends the name list.
    {
        Socket data;
        bool replied = false;
        const FtpSenderResult connected = AwaitDataConnection(dataPath, data, replied, code);
        if (connected == kSenderCancelled || replied)
            return connected;
        if (connected != kReplyComplete) {
            code = kFailedListingCode;
            return kReplyComplete;
        }
        char discard[kReplyChunkBytes];
        for (;;) {
            std::size_t count = 0;
            IoResult received = m_waits.Receive(data, discard, sizeof discard, count);
            // A listing that streams without pause never waits: the limits are looked at here.
            if (received == IoResult::Ok)
                received = m_waits.BlockingHook();
            if (received == IoResult::Cancelled)
                return kSenderCancelled;
            if (received == IoResult::Failed) {
                code = kFailedListingCode;
                return kReplyComplete;
            }
            if (count == 0)
                break;
        }
    }
    return ReadNextReply(code);
}

FtpSenderResult FtpControl::SendSize(const std::string &path, int &code)
{
    return SendCommand("SIZE " + path + "\r\n", code);
}

FtpSenderResult FtpControl::SendRest(std::uint64_t offset, int &code)
{
    return SendCommand(RestCommand(offset), code);
}

FtpSenderResult FtpControl::SendRetr(const std::string &path, int &code)
{
    return SendCommand("retr " + path + "\r\n", code);
}

FtpSenderResult FtpControl::SendQuit(int &code)
{
    return SendCommand("quit\r\n", code);
}
