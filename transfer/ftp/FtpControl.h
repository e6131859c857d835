#pragma once

#include "transfer/ftp/FtpSenderResult.h"
#include "transfer/net/ServerAddress.h"
#include "transfer/net/SocketWaits.h"

#include <cstddef>
#include <cstdint>
#include <netinet/in.h>
#include <string>
#include <string_view>

class Socket;

// Where the data connection of a transfer comes from. Active mode: the server connects to
// `listener`, and only a connection from `server`'s host is taken. Passive mode: `connected` is
// the connection made to the server before the command was sent.
struct FtpDataPath
{
    Socket *listener = nullptr;
    ServerAddress server {};
    Socket *connected = nullptr;
};

// The most a reply chunk may hold, and the room it is received into.
inline constexpr std::size_t kReplyChunkBytes = 255;
// The most of a reply that is kept for a look at its text (LastReply).
inline constexpr std::size_t kKeptReplyBytes = 4096;

// The control connection of one FTP retrieval: every command is sent and its complete reply read
// through the attempt's socket waits. Worker thread only.
class FtpControl
{
public:
    FtpControl(SocketWaits &waits, Socket &control);

    // Receives the next chunk of a reply (at most kReplyChunkBytes) into `chunk`: first what
    // arrived behind the previous reply, if anything did.
    FtpSenderResult ReceiveChunk(std::string &chunk);
    // Reads on until the reply that `firstChunk` began is complete (see FtpReplyReader), and
    // sets `code` from its first line. What arrived behind it is kept for the next read.
    FtpSenderResult ReadReply(const std::string &firstChunk, int &code);
    // Receives and reads one whole reply.
    FtpSenderResult ReadNextReply(int &code);
    // Whether bytes of a further reply have arrived already.
    bool ReplyWaiting() const { return !m_pending.empty(); }

    // Waits for the data connection of a transfer the server has announced, on the path's
    // listener and from its server only, while watching the control connection: a preliminary
    // (1xx) reply there is read and the wait goes on; any other reply ends it. A passive path's
    // connection is there already and is taken at once. Returns kSenderCancelled after a cancel
    // request; kReplyComplete with `data` connected, or with `replied` set and the reply's
    // `code`; kNoCompleteReply when the accept failed or, with `replied` set, when the reply did
    // not complete.
    FtpSenderResult AwaitDataConnection(
        const FtpDataPath &path, Socket &data, bool &replied, int &code);

    // Anonymous, or the user's login; the caller has made sure that neither holds a CR, LF or
    // NUL (IsCredentialText).
    FtpSenderResult SendUser(int &code);
    FtpSenderResult SendPass(int &code);
    FtpSenderResult SendUser(const std::string &user, int &code);
    FtpSenderResult SendPass(const std::string &password, int &code);
    FtpSenderResult SendType(char type, int &code);
    FtpSenderResult SendPort(const in_addr &localAddress, int dataPort, int &code);
    // Active mode over IPv6: "EPRT |2|address|port|".
    FtpSenderResult SendEprt(const ServerAddress &localAddress, int dataPort, int &code);
    // Passive mode: "EPSV", and "PASV" where the server refuses it.
    FtpSenderResult SendEpsv(int &code);
    FtpSenderResult SendPasv(int &code);
    // The name list, with the data connection its listing arrives on (see AwaitDataConnection;
    // the listing is discarded). A data connection that fails gives kFailedListingCode (see
    // FtpReplyClass.h).
    FtpSenderResult SendNlst(const FtpDataPath &dataPath, const std::string &path, int &code);
    // The size of the file at `path`, in image mode (the reply's text: see SizeReplySize).
    FtpSenderResult SendSize(const std::string &path, int &code);
    // The restart before a retrieve that asks for the file from byte `offset` on.
    FtpSenderResult SendRest(std::uint64_t offset, int &code);
    FtpSenderResult SendRetr(const std::string &path, int &code);
    FtpSenderResult SendQuit(int &code);

    // The last reply a command got, every line of it up to its final CR LF, as far as its first
    // kKeptReplyBytes.
    const std::string &LastReply() const { return m_lastReply; }

private:
    // Sends `command` in one send call and reads its reply.
    FtpSenderResult SendCommand(const std::string &command, int &code);
    FtpSenderResult SendOnly(const std::string &command);
    // A server may send its next reply before this one has been read (a transfer's closing
    // reply right behind its preliminary one): what follows the end of a complete reply is kept
    // for the next read rather than lost, which would leave the client waiting for it.
    void KeepWhatFollows(std::string_view rest);

    SocketWaits &m_waits;
    Socket &m_control;
    std::string m_pending;
    std::string m_lastReply;
};
