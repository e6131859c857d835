#include "transfer/FtpRetrieval.h"

#include "schedule/CNimbDoc.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "text/LeadingNumber.h"
#include "transfer/DiskSpace.h"
#include "transfer/ServerConnection.h"
#include "transfer/ftp/FtpControl.h"
#include "transfer/ftp/FtpPassiveReply.h"
#include "transfer/ftp/FtpReplyClass.h"
#include "transfer/ftp/FtpResume.h"
#include "transfer/ftp/FtpTransferSize.h"
#include "transfer/net/PlainStream.h"
#include "transfer/net/Socket.h"
#include "transfer/texts/WorkerTexts.h"

#include <algorithm>
#include <arpa/inet.h>
#include <optional>
#include <sys/socket.h>

namespace {

using namespace WorkerTexts;

// Where the server connects for data in active mode: bound to any local address of the control
// connection's family with a port of the system's choosing. Returns the failure message, or
// nullptr.
const char *MakeListener(Socket &listener, int family, int &dataPort)
{
    listener = Socket::CreateTcp(family);
    if (!listener.IsOpen())
        return kCouldNotCreateSocket;
    int bound = -1;
    if (family == AF_INET6) {
        const int only = 1;
        ::setsockopt(listener.Fd(), IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
        sockaddr_in6 any {};
        any.sin6_family = AF_INET6;
        any.sin6_addr = in6addr_any;
        bound = ::bind(listener.Fd(), reinterpret_cast<const sockaddr *>(&any), sizeof any);
    } else {
        sockaddr_in any {};
        any.sin_family = AF_INET;
        any.sin_addr.s_addr = htonl(INADDR_ANY);
        any.sin_port = 0;
        bound = ::bind(listener.Fd(), reinterpret_cast<const sockaddr *>(&any), sizeof any);
    }
    if (bound != 0)
        return kSocketBindFailed;
    if (::listen(listener.Fd(), 5) != 0)
        return kSocketListenFailed;
    const int reuse = 1;
    ::setsockopt(listener.Fd(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_storage local {};
    socklen_t length = sizeof local;
    if (::getsockname(listener.Fd(), reinterpret_cast<sockaddr *>(&local), &length) != 0)
        return kNoBoundSocket;
    dataPort = ServerAddress(reinterpret_cast<const sockaddr *>(&local), length).Port();
    return nullptr;
}

// The control dialogue of one retrieval as its steps see it: each step's reply is checked here,
// and a failure closes the control connection and the listener before it ends the attempt.
class FtpSession
{
public:
    FtpSession(Attempt &attempt, Socket &control, Socket &listener)
        : m_attempt(attempt)
        , m_control(control)
        , m_listener(listener)
    { }

    // Ends the attempt as a failure.
    BranchEnd Fail(const std::string &message, bool final = false)
    {
        m_control.Close();
        m_listener.Close();
        return m_attempt.Fail(message, final);
    }

    // The reply a command got, classified by what it answers: nothing when the dialogue goes
    // on, or the end of the attempt (silent after a cancel request). `code` is taken by
    // reference, so that a call whose other argument is the command that sets it reads the
    // code the command set.
    std::optional<BranchEnd> Check(FtpReplyTo replyTo, FtpSenderResult result, const int &code)
    {
        if (result == kSenderCancelled)
            return m_attempt.EndCancelled();
        const FtpVerdict verdict = ClassifyFtpReply(replyTo, result, code);
        if (verdict.goOn)
            return std::nullopt;
        return Fail(verdict.message, verdict.final);
    }

    // A step that either completes or ends the attempt with `failure`.
    std::optional<BranchEnd> CheckComplete(FtpSenderResult result, const char *failure)
    {
        if (result == kSenderCancelled)
            return m_attempt.EndCancelled();
        if (result != kReplyComplete)
            return Fail(failure);
        return std::nullopt;
    }

private:
    Attempt &m_attempt;
    Socket &m_control;
    Socket &m_listener;
};

// The greeting, then the anonymous login: a password only when the user name alone did not do,
// and text mode for the name list.
std::optional<BranchEnd> GreetAndLogIn(FtpSession &session, FtpControl &channel, int &code)
{
    std::string greeting;
    if (auto end = session.CheckComplete(channel.ReceiveChunk(greeting), kCouldNotDownload))
        return end;
    if (auto end = session.CheckComplete(channel.ReadReply(greeting, code), kNotResponding))
        return end;
    if (auto end = session.Check(FtpReplyTo::Greeting, kReplyComplete, code))
        return end;

    if (auto end = session.Check(FtpReplyTo::User, channel.SendUser(code), code))
        return end;
    if (code / 100 != 2) {
        if (auto end = session.Check(FtpReplyTo::Pass, channel.SendPass(code), code))
            return end;
    }
    return session.Check(FtpReplyTo::Command, channel.SendType('A', code), code);
}

// How the data connections of one retrieval come about. Passive mode first: before each data
// command EPSV, and PASV where the server refuses that, then a connection to the control
// connection's peer at the port the reply names. Where the server refuses both, active mode for
// the rest of the session, as with the setting that asks for active mode only: a listener of the
// control connection's family, announced by PORT (IPv4) or EPRT (IPv6), to which only the
// server's own host may connect.
class DataConnections
{
public:
    DataConnections(Attempt &attempt, FtpSession &session, FtpControl &channel, Socket &control,
        Socket &listener, const ServerAddress &server, bool activeOnly)
        : m_attempt(attempt)
        , m_session(session)
        , m_channel(channel)
        , m_control(control)
        , m_listener(listener)
        , m_server(server)
        , m_active(activeOnly)
    { }

    // Before a data command: sets `path` to where its data connection comes from.
    std::optional<BranchEnd> Prepare(FtpDataPath &path, int &code)
    {
        path = {};
        if (!m_active) {
            bool refused = false;
            if (auto end = PreparePassive(path, code, refused))
                return end;
            if (!refused)
                return std::nullopt;
            m_active = true; // for the rest of this session
        }
        return PrepareActive(path, code);
    }

    // The name list ended: after a 226 the server may keep the listener's port busy for a
    // while, so the retrieve gets a listener of its own (active mode only).
    void ListingEnded(FtpSenderResult result, int code)
    {
        m_replaceListener = m_active && result == kReplyComplete && code == 226;
    }

private:
    // `refused` set: the server takes neither EPSV nor PASV.
    std::optional<BranchEnd> PreparePassive(FtpDataPath &path, int &code, bool &refused)
    {
        std::optional<int> port;
        FtpSenderResult sent = m_channel.SendEpsv(code);
        if (sent == kReplyComplete && code / 100 == 5) {
            sent = m_channel.SendPasv(code);
            if (sent == kReplyComplete && code / 100 == 5) {
                refused = true;
                return std::nullopt;
            }
            if (auto end = m_session.Check(FtpReplyTo::Command, sent, code))
                return end;
            port = PassivePort(m_channel.LastReply());
        } else {
            if (auto end = m_session.Check(FtpReplyTo::Command, sent, code))
                return end;
            port = ExtendedPassivePort(m_channel.LastReply());
        }
        if (!port)
            return m_session.Fail(kFtpProblem);

        // The control connection's peer, whatever address a 227 names.
        Socket data = Socket::CreateTcp(m_server.Family());
        if (!data.IsOpen())
            return m_session.Fail(kCouldNotCreateSocket);
        ServerAddress where = m_server;
        where.SetPort(*port);
        const IoResult connected = m_attempt.Waits().Connect(data, where);
        if (connected == IoResult::Cancelled)
            return m_attempt.EndCancelled();
        if (connected == IoResult::Failed)
            return m_session.Fail(kFtpProblem);
        m_passive = std::move(data);
        path.connected = &m_passive;
        return std::nullopt;
    }

    std::optional<BranchEnd> PrepareActive(FtpDataPath &path, int &code)
    {
        // The address the server sees this machine by: the local end of the control connection.
        // (The machine's own host entry often names a loopback address the server would refuse.)
        if (!m_local) {
            sockaddr_storage local {};
            socklen_t length = sizeof local;
            if (::getsockname(m_control.Fd(), reinterpret_cast<sockaddr *>(&local), &length) != 0)
                return m_session.Fail(kNoLocalAddress);
            m_local = ServerAddress(reinterpret_cast<const sockaddr *>(&local), length);
        }
        if (!m_listener.IsOpen() || m_replaceListener) {
            m_listener.Close();
            m_replaceListener = false;
            if (const char *failure = MakeListener(m_listener, m_local->Family(), m_dataPort))
                return m_session.Fail(failure);
        }
        const std::optional<in_addr> ipv4 = m_local->Ipv4();
        const FtpSenderResult sent = ipv4 && !m_local->IsIpv6()
            ? m_channel.SendPort(*ipv4, m_dataPort, code)
            : m_channel.SendEprt(*m_local, m_dataPort, code);
        if (auto end = m_session.Check(FtpReplyTo::Command, sent, code))
            return end;
        path.listener = &m_listener;
        path.server = m_server;
        return std::nullopt;
    }

    Attempt &m_attempt;
    FtpSession &m_session;
    FtpControl &m_channel;
    Socket &m_control;
    Socket &m_listener;
    ServerAddress m_server;
    bool m_active;
    bool m_replaceListener = false;
    std::optional<ServerAddress> m_local;
    int m_dataPort = 0;
    Socket m_passive; // the passive data connection made for the next data command
};

} // namespace

ServerName SplitFtpHost(const std::string &host, int defaultPort)
{
    std::string_view rest = host;
    ServerName name {host, defaultPort};
    // An IPv6 address in brackets: its colons are not the port's.
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos)
            return name;
        name.host = std::string(rest.substr(1, close - 1));
        rest.remove_prefix(close + 1);
        if (rest.empty() || rest.front() != ':')
            return name;
    } else {
        const std::size_t colon = rest.find(':');
        if (colon == std::string_view::npos)
            return name;
        name.host = std::string(rest.substr(0, colon));
        rest.remove_prefix(colon);
    }
    // Past the range: 65536, no port.
    const LeadingNumber port =
        ReadLeadingNumber(rest.substr(1), {.most = 65536, .past = NumberRule::Past::Hold});
    if (port.found)
        name.port = static_cast<int>(port.magnitude);
    return name;
}

BranchEnd RunFtpRetrieval(Attempt &attempt)
{
    CNimbDoc &job = attempt.Job();
    SocketWaits &waits = attempt.Waits();

    Socket control = Socket::CreateTcp();
    if (!control.IsOpen())
        return attempt.Fail(kCouldNotCreateSocket, false);

    Socket listener; // active mode's, made when first needed
    FtpSession session(attempt, control, listener);

    // A server that once answered a restart with the whole file is asked for the whole file.
    if (!attempt.CreateDownloadFile(!job.m_restIgnored))
        return session.Fail(kCouldNotCreateFile);

    // An ftp host keeps the ":port" of its address.
    const ServerName name = SplitFtpHost(job.m_strHost, job.m_nPort);
    const ServerConnection connected = ConnectTo(attempt, control, name.host, name.port);
    if (connected.result == IoResult::Cancelled)
        return attempt.EndCancelled();
    if (connected.result == IoResult::Failed)
        return session.Fail(connected.failure);

    FtpControl channel(waits, control);
    int code = 0;

    if (auto end = GreetAndLogIn(session, channel, code))
        return *end;

    const bool activeOnly = SettingsKeys::IsSwitchOn(
        attempt.Settings().ReadString(SettingsKeys::kSectionProduct, SettingsKeys::kUseActiveFtp));
    DataConnections connections(
        attempt, session, channel, control, listener, connected.address, activeOnly);
    FtpDataPath dataPath;

    // The name list confirms that the file is there.
    if (auto end = connections.Prepare(dataPath, code))
        return *end;
    const FtpSenderResult listed = channel.SendNlst(dataPath, job.m_strPath, code);
    if (auto end = session.Check(FtpReplyTo::NameList, listed, code))
        return *end;
    connections.ListingEnded(listed, code);

    if (auto end = session.Check(FtpReplyTo::Command, channel.SendType('I', code), code))
        return *end;

    if (auto end = connections.Prepare(dataPath, code))
        return *end;
    // A later attempt asks for the rest of the part file the one before left. A server that
    // can't restart sends the whole file, which then replaces the part file's bytes.
    const std::uint64_t offset = attempt.File().ResumedAt();
    bool resumed = false;
    if (offset > 0) {
        const FtpSenderResult restarted = channel.SendRest(offset, code);
        if (auto end = session.CheckComplete(restarted, kFtpProblem))
            return *end;
        resumed = RestResumes(restarted, code);
        if (!resumed && !attempt.File().StartAfresh())
            return session.Fail(kCouldNotWriteFile);
    }

    if (auto end = session.Check(FtpReplyTo::Retrieve, channel.SendRetr(job.m_strPath, code), code))
        return *end;
    // The bytes this transfer must bring, where the count announced tells: the whole file's from
    // byte 0, the rest of the size the first session announced after a restart.
    const FtpTransferCount count = ExpectedTransfer(
        AnnouncedTransferSize(channel.LastReply()), resumed ? offset : 0, job.m_wholeFileSize);
    if (count.fileChanged) {
        // Another file than the part file's beginning: the next attempt starts from byte 0.
        job.m_wholeFileSize = -1;
        if (!attempt.File().StartAfresh())
            return session.Fail(kCouldNotWriteFile);
        return session.Fail(kInvalidResponse);
    }
    job.m_wholeFileSize = count.wholeSize;
    if (count.wholeSize >= 0)
        job.m_nBytesExpected = count.wholeSize;
    if (count.toCome && !attempt.File().HasRoomFor(*count.toCome))
        return session.Fail(kNotEnoughDiskSpace, true);
    if (resumed)
        attempt.ReportResume(offset);

    // The server connects for the file (or in passive mode has been connected to), or says on
    // the control connection why it can't (425 behind a firewall that keeps it out).
    Socket data;
    bool replied = false;
    const FtpSenderResult awaited = channel.AwaitDataConnection(dataPath, data, replied, code);
    if (awaited == kSenderCancelled)
        return attempt.EndCancelled();
    if (replied) {
        const FtpVerdict verdict = ClassifyFtpReply(FtpReplyTo::Retrieve, awaited, code);
        return session.Fail(verdict.goOn ? kFtpProblem : verdict.message, verdict.final);
    }
    if (awaited != kReplyComplete)
        return session.Fail(kFtpProblem);

    // One byte past the count at most, to see whether the server keeps to it.
    std::uint64_t received = 0;
    PlainStream dataStream(data, waits);
    const std::uint64_t most =
        count.toCome && *count.toCome < Attempt::kNoLimit ? *count.toCome + 1 : Attempt::kNoLimit;
    if (attempt.ReceiveToFile(dataStream, kNoDataFromWebsite, received, most)
        == BranchEnd::AttemptEnded)
        return BranchEnd::AttemptEnded;
    data.Close();

    // The server has closed the data connection. Its closing reply says whether it sent the whole
    // file: one in the 400s or 500s (426 aborted, 451, 552) means it broke the transfer off. A
    // reply that does not come within a short wait is taken as all well. A transfer cut short by
    // a cancel sends no quit.
    if (!job.m_bCancelled) {
        waits.SetDeadline(attempt.Timings().closingReplyWait);
        const FtpSenderResult closed = channel.ReadNextReply(code);
        if (closed == kSenderCancelled)
            return attempt.EndCancelled();
        if (closed == kReplyComplete && (code / 100 == 4 || code / 100 == 5))
            return session.Fail(ClassifyFtpReply(FtpReplyTo::Retrieve, closed, code).message);
        // Whatever the server says of it (226, nothing, or its end), the file is whole only when
        // the count it announced came.
        if (count.toCome && received < *count.toCome)
            return session.Fail(kNoDataFromServer);
        if (count.toCome && received > *count.toCome) {
            // More than the rest after a restart: the server sent the file from its beginning.
            if (resumed)
                job.m_restIgnored = true;
            else
                job.m_wholeFileSize = -1;
            if (!attempt.File().StartAfresh())
                return session.Fail(kCouldNotWriteFile);
            return session.Fail(kInvalidResponse);
        }
        if (channel.SendQuit(code) == kSenderCancelled)
            return attempt.EndCancelled();
        waits.ClearDeadline();
    }
    return BranchEnd::TransferOver;
}
