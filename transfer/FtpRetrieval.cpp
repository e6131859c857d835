#include "transfer/FtpRetrieval.h"

#include "job/CNimbDoc.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "text/PercentEscapes.h"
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
// connection's family with a port of the system's choosing, which `dataPort` gets.
Step MakeListener(Socket &listener, int family, int &dataPort)
{
    listener = Socket::CreateTcp(family);
    if (!listener.IsOpen())
        return Step::Failed(kCouldNotCreateSocket);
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
        return Step::Failed(kSocketBindFailed);
    if (::listen(listener.Fd(), 5) != 0)
        return Step::Failed(kSocketListenFailed);
    const int reuse = 1;
    ::setsockopt(listener.Fd(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_storage local {};
    socklen_t length = sizeof local;
    if (::getsockname(listener.Fd(), reinterpret_cast<sockaddr *>(&local), &length) != 0)
        return Step::Failed(kNoBoundSocket);
    dataPort = ServerAddress(reinterpret_cast<const sockaddr *>(&local), length).Port();
    return Step::GoOn();
}

// The greeting, then the login (the user's for this site, else anonymous): a password only when
// the user name alone did not do, and text mode for the name list.
Step GreetAndLogIn(FtpControl &channel, const std::optional<Credentials> &login, int &code)
{
    std::string greeting;
    if (Step step = RequireCompleteReply(channel.ReceiveChunk(greeting), kCouldNotDownload);
        !step.GoesOn())
        return step;
    if (Step step = RequireCompleteReply(channel.ReadReply(greeting, code), kNotResponding);
        !step.GoesOn())
        return step;
    if (Step step = ClassifyFtpReply(FtpReplyTo::Greeting, kReplyComplete, code); !step.GoesOn())
        return step;

    // A line end in either would add commands of its own.
    if (login && (!IsCredentialText(login->user) || !IsCredentialText(login->password)))
        return Step::Failed(kLoginHasLineBreak, true);
    const FtpSenderResult user =
        login ? channel.SendUser(login->user, code) : channel.SendUser(code);
    if (Step step = ClassifyFtpReply(FtpReplyTo::User, user, code); !step.GoesOn())
        return step;
    if (code / 100 != 2) {
        const FtpSenderResult pass =
            login ? channel.SendPass(login->password, code) : channel.SendPass(code);
        if (Step step = ClassifyFtpReply(FtpReplyTo::Pass, pass, code); !step.GoesOn())
            return step;
    }
    return ClassifyFtpReply(FtpReplyTo::Command, channel.SendType('A', code), code);
}

// The wait for the data connection of the retrieve: it came, or the server replied on the
// control connection instead (a reply that would let the dialogue go on is still a problem
// here, since no file arrives).
Step DataConnectionStep(FtpSenderResult awaited, bool replied, int code)
{
    if (awaited == kSenderCancelled)
        return Step::Cancelled();
    if (replied) {
        const Step step = ClassifyFtpReply(FtpReplyTo::Retrieve, awaited, code);
        return step.GoesOn() ? Step::Failed(kFtpProblem) : step;
    }
    return awaited == kReplyComplete ? Step::GoOn() : Step::Failed(kFtpProblem);
}

// The retrieve's closing reply, after the data connection has closed: one in the 400s or 500s
// (426 aborted, 451, 552) means the server broke the transfer off, a retryable failure with the
// retrieve's message for it. Without a reply (none within the wait, or the control connection
// closed) only a known size can say the file came whole: `sized` is set when one did, and
// otherwise the server may have died in the middle of the file.
Step ClosingReplyStep(FtpSenderResult closed, int code, bool sized)
{
    if (closed == kSenderCancelled)
        return Step::Cancelled();
    if (closed != kReplyComplete)
        return sized ? Step::GoOn() : Step::Failed(kNoDataFromServer);
    if (code / 100 == 4 || code / 100 == 5)
        return Step::Failed(ClassifyFtpReply(FtpReplyTo::Retrieve, closed, code).message);
    return Step::GoOn();
}

// The file's size, asked in image mode before the retrieve: a 213 gives it, and any other reply
// leaves it unknown.
Step AskSize(FtpControl &channel, const std::string &path, std::optional<std::int64_t> &size)
{
    int code = 0;
    const FtpSenderResult sent = channel.SendSize(path, code);
    if (Step step = RequireCompleteReply(sent, kFtpProblem); !step.GoesOn())
        return step;
    size = SizeReplySize(code, channel.LastReply());
    return Step::GoOn();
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
    DataConnections(Attempt &attempt, FtpControl &channel, Socket &control, Socket &listener,
        const ServerAddress &server, bool activeOnly)
        : m_attempt(attempt)
        , m_channel(channel)
        , m_control(control)
        , m_listener(listener)
        , m_server(server)
        , m_active(activeOnly)
        , m_passiveClosed(attempt, m_passive)
    { }

    // Before a data command: sets `path` to where its data connection comes from.
    Step Prepare(FtpDataPath &path, int &code)
    {
        path = {};
        if (!m_active) {
            bool refused = false;
            if (Step step = PreparePassive(path, code, refused); !step.GoesOn() || !refused)
                return step;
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
    Step PreparePassive(FtpDataPath &path, int &code, bool &refused)
    {
        std::optional<int> port;
        FtpSenderResult sent = m_channel.SendEpsv(code);
        if (sent == kReplyComplete && code / 100 == 5) {
            sent = m_channel.SendPasv(code);
            if (sent == kReplyComplete && code / 100 == 5) {
                refused = true;
                return Step::GoOn();
            }
            if (Step step = ClassifyFtpReply(FtpReplyTo::Command, sent, code); !step.GoesOn())
                return step;
            port = PassivePort(m_channel.LastReply());
        } else {
            if (Step step = ClassifyFtpReply(FtpReplyTo::Command, sent, code); !step.GoesOn())
                return step;
            port = ExtendedPassivePort(m_channel.LastReply());
        }
        if (!port)
            return Step::Failed(kFtpProblem);

        // The control connection's peer, whatever address a 227 names.
        Socket data = Socket::CreateTcp(m_server.Family());
        if (!data.IsOpen())
            return Step::Failed(kCouldNotCreateSocket);
        ServerAddress where = m_server;
        where.SetPort(*port);
        if (Step connected = Step::FromIo(m_attempt.Waits().Connect(data, where), kFtpProblem);
            !connected.GoesOn())
            return connected;
        m_passive = std::move(data);
        path.connected = &m_passive;
        return Step::GoOn();
    }

    Step PrepareActive(FtpDataPath &path, int &code)
    {
        // The address the server sees this machine by: the local end of the control connection.
        // (The machine's own host entry often names a loopback address the server would refuse.)
        if (!m_local) {
            sockaddr_storage local {};
            socklen_t length = sizeof local;
            if (::getsockname(m_control.Fd(), reinterpret_cast<sockaddr *>(&local), &length) != 0)
                return Step::Failed(kNoLocalAddress);
            m_local = ServerAddress(reinterpret_cast<const sockaddr *>(&local), length);
        }
        if (!m_listener.IsOpen() || m_replaceListener) {
            m_listener.Close();
            m_replaceListener = false;
            if (Step made = MakeListener(m_listener, m_local->Family(), m_dataPort); !made.GoesOn())
                return made;
        }
        const std::optional<in_addr> ipv4 = m_local->Ipv4();
        const FtpSenderResult sent = ipv4 && !m_local->IsIpv6()
            ? m_channel.SendPort(*ipv4, m_dataPort, code)
            : m_channel.SendEprt(*m_local, m_dataPort, code);
        if (Step step = ClassifyFtpReply(FtpReplyTo::Command, sent, code); !step.GoesOn())
            return step;
        path.listener = &m_listener;
        path.server = m_server;
        return Step::GoOn();
    }

    Attempt &m_attempt;
    FtpControl &m_channel;
    Socket &m_control;
    Socket &m_listener;
    ServerAddress m_server;
    bool m_active;
    bool m_replaceListener = false;
    std::optional<ServerAddress> m_local;
    int m_dataPort = 0;
    Socket m_passive; // the passive data connection made for the next data command
    const Attempt::ClosedOnEnd m_passiveClosed;
};

} // namespace

BranchEnd RunFtpRetrieval(Attempt &attempt)
{
    CNimbDoc &job = attempt.Job();
    SocketWaits &waits = attempt.Waits();

    // A step that ends the attempt closes the control connection, the listener, a passive data
    // connection and then the data connection, as far as they are open, before the file.
    Socket control = Socket::CreateTcp();
    const Attempt::ClosedOnEnd controlClosed(attempt, control);
    if (!control.IsOpen())
        return attempt.Fail(kCouldNotCreateSocket, false);

    Socket listener; // active mode's, made when first needed
    const Attempt::ClosedOnEnd listenerClosed(attempt, listener);

    // A server that once answered a restart with the whole file is asked for the whole file.
    if (!attempt.CreateDownloadFile(!job.m_resume.restIgnored))
        return attempt.FailCreateFile();

    ServerAddress server {};
    const int port = job.m_ftpPort.value_or(job.m_nPort);
    if (auto end = attempt.Settle(ConnectTo(attempt, control, job.m_ftpHost, port, server)))
        return *end;

    FtpControl channel(waits, control);
    int code = 0;
    // The file as the server names it: the address's path with its escapes decoded, which the
    // parser made sure hold no line end or other control character.
    const std::string remotePath = DecodePercentEscapes(job.m_strPath);

    // The user's login for exactly this site: one given for this run or typed into the address,
    // or one kept in Logins with "allow over an unencrypted connection" ticked.
    const std::optional<Credentials> login =
        attempt.FindLogin(SiteOrigin::Of("ftp", job.m_ftpHost, port));
    if (auto end = attempt.Settle(GreetAndLogIn(channel, login, code)))
        return *end;

    const bool activeOnly = SettingsKeys::IsSwitchOn(
        attempt.Settings().ReadString(SettingsKeys::kSectionProduct, SettingsKeys::kUseActiveFtp));
    DataConnections connections(attempt, channel, control, listener, server, activeOnly);
    FtpDataPath dataPath;

    // The name list confirms that the file is there.
    if (auto end = attempt.Settle(connections.Prepare(dataPath, code)))
        return *end;
    const FtpSenderResult listed = channel.SendNlst(dataPath, remotePath, code);
    if (auto end = attempt.Settle(ClassifyFtpReply(FtpReplyTo::NameList, listed, code)))
        return *end;
    connections.ListingEnded(listed, code);

    if (auto end = attempt.Settle(
            ClassifyFtpReply(FtpReplyTo::Command, channel.SendType('I', code), code)))
        return *end;
    std::optional<std::int64_t> size;
    if (auto end = attempt.Settle(AskSize(channel, remotePath, size)))
        return *end;

    if (auto end = attempt.Settle(connections.Prepare(dataPath, code)))
        return *end;
    // A later attempt asks for the rest of the part file the one before left. A server that
    // can't restart sends the whole file, which then replaces the part file's bytes.
    const std::uint64_t offset = attempt.File().ResumedAt();
    bool resumed = false;
    if (offset > 0) {
        const FtpSenderResult restarted = channel.SendRest(offset, code);
        if (auto end = attempt.Settle(RequireCompleteReply(restarted, kFtpProblem)))
            return *end;
        resumed = RestResumes(restarted, code);
        if (!resumed && !attempt.File().StartAfresh())
            return attempt.Fail(kCouldNotWriteFile, false);
    }

    if (auto end = attempt.Settle(
            ClassifyFtpReply(FtpReplyTo::Retrieve, channel.SendRetr(remotePath, code), code)))
        return *end;
    // The bytes this transfer must bring, where the size or the count announced tells: the whole
    // file's from byte 0, the rest of the whole file's size after a restart.
    const FtpTransferCount count = ExpectedTransfer(AnnouncedTransferSize(channel.LastReply()),
        size, resumed ? offset : 0, job.m_resume.wholeFileSize);
    if (count.fileChanged) {
        // Another file than the part file's beginning: the next attempt starts from byte 0.
        job.m_resume.wholeFileSize = -1;
        if (!attempt.File().StartAfresh())
            return attempt.Fail(kCouldNotWriteFile, false);
        return attempt.Fail(kInvalidResponse, false);
    }
    job.m_resume.wholeFileSize = count.wholeSize;
    if (count.wholeSize >= 0)
        job.m_nBytesExpected = count.wholeSize;
    if (count.toCome && !attempt.File().HasRoomFor(*count.toCome))
        return attempt.Fail(kNotEnoughDiskSpace, true);
    if (resumed)
        attempt.ReportResume(offset);

    // The server connects for the file (or in passive mode has been connected to), or says on
    // the control connection why it can't (425 behind a firewall that keeps it out).
    Socket data;
    const Attempt::ClosedOnEnd dataClosed(attempt, data);
    bool replied = false;
    const FtpSenderResult awaited = channel.AwaitDataConnection(dataPath, data, replied, code);
    if (auto end = attempt.Settle(DataConnectionStep(awaited, replied, code)))
        return *end;

    // One byte past the count at most, to see whether the server keeps to it.
    std::uint64_t received = 0;
    PlainStream dataStream(data, waits);
    const std::uint64_t most =
        count.toCome && *count.toCome < Attempt::kNoLimit ? *count.toCome + 1 : Attempt::kNoLimit;
    if (attempt.ReceiveToFile(dataStream, kNoDataFromWebsite, received, most)
        == BranchEnd::AttemptEnded)
        return BranchEnd::AttemptEnded;
    data.Close();

    // The server has closed the data connection; its closing reply says whether it sent the
    // whole file. A transfer cut short by a cancel sends no quit.
    if (!job.m_bCancelled) {
        waits.SetDeadline(attempt.Timings().closingReplyWait);
        const FtpSenderResult closed = channel.ReadNextReply(code);
        if (auto end = attempt.Settle(
                ClosingReplyStep(closed, code, count.toCome && received >= *count.toCome)))
            return *end;
        // Whatever the server says of it (226, nothing, or its end), the file is whole only when
        // the size known came.
        if (count.toCome && received < *count.toCome)
            return attempt.Fail(kNoDataFromServer, false);
        if (count.toCome && received > *count.toCome) {
            // More than the rest after a restart: the server sent the file from its beginning.
            if (resumed)
                job.m_resume.restIgnored = true;
            else
                job.m_resume.wholeFileSize = -1;
            if (!attempt.File().StartAfresh())
                return attempt.Fail(kCouldNotWriteFile, false);
            return attempt.Fail(kInvalidResponse, false);
        }
        if (channel.SendQuit(code) == kSenderCancelled)
            return attempt.EndCancelled();
        waits.ClearDeadline();
    }
    return BranchEnd::TransferOver;
}
