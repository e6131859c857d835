#include "transfer/FtpRetrieval.h"

#include "schedule/CNimbDoc.h"
#include "text/LeadingNumber.h"
#include "transfer/DiskSpace.h"
#include "transfer/ServerConnection.h"
#include "transfer/ftp/FtpControl.h"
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

// Where the server connects for data: bound to any local address with a port of the system's
// choosing. Returns the failure message, or nullptr.
const char *MakeListener(Socket &listener, int &dataPort)
{
    listener = Socket::CreateTcp();
    if (!listener.IsOpen())
        return kCouldNotCreateSocket;
    sockaddr_in any {};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    any.sin_port = 0;
    if (::bind(listener.Fd(), reinterpret_cast<const sockaddr *>(&any), sizeof any) != 0)
        return kSocketBindFailed;
    if (::listen(listener.Fd(), 5) != 0)
        return kSocketListenFailed;
    const int reuse = 1;
    ::setsockopt(listener.Fd(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in bound {};
    socklen_t length = sizeof bound;
    if (::getsockname(listener.Fd(), reinterpret_cast<sockaddr *>(&bound), &length) != 0)
        return kNoBoundSocket;
    dataPort = ntohs(bound.sin_port);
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

} // namespace

ServerName SplitFtpHost(const std::string &host, int defaultPort)
{
    const std::size_t colon = host.find(':');
    if (colon == std::string::npos)
        return {host, defaultPort};
    ServerName name {host.substr(0, colon), defaultPort};
    // Past the range: 65536, no port.
    const LeadingNumber port = ReadLeadingNumber(
        std::string_view(host).substr(colon + 1), {.most = 65536, .past = NumberRule::Past::Hold});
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

    Socket listener;
    FtpSession session(attempt, control, listener);
    int dataPort = 0;
    if (const char *failure = MakeListener(listener, dataPort))
        return session.Fail(failure);

    if (!attempt.CreateDownloadFile(true))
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

    // The address the server sees this machine by: the local end of the control connection.
    // (The machine's own host entry often names a loopback address the server would refuse.)
    sockaddr_in local {};
    socklen_t localLength = sizeof local;
    if (::getsockname(control.Fd(), reinterpret_cast<sockaddr *>(&local), &localLength) != 0)
        return session.Fail(kNoLocalAddress);

    if (auto end = session.Check(
            FtpReplyTo::Command, channel.SendPort(local.sin_addr, dataPort, code), code))
        return *end;

    // The name list confirms that the file is there. After a listing the server ended with 226,
    // the retrieve gets a fresh listener.
    const FtpSenderResult listed =
        channel.SendNlst(listener, connected.address, job.m_strPath, code);
    if (auto end = session.Check(FtpReplyTo::NameList, listed, code))
        return *end;
    const bool replaceListener = listed == kReplyComplete && code == 226;

    if (auto end = session.Check(FtpReplyTo::Command, channel.SendType('I', code), code))
        return *end;

    if (replaceListener) {
        listener.Close();
        if (const char *failure = MakeListener(listener, dataPort))
            return session.Fail(failure);
    }
    if (auto end = session.Check(
            FtpReplyTo::Command, channel.SendPort(local.sin_addr, dataPort, code), code))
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
    // The size announced is the whole file's, wherever the transfer begins.
    if (const auto size = AnnouncedTransferSize(channel.LastReply())) {
        job.m_nBytesExpected = *size;
        const auto total = static_cast<std::uint64_t>(*size);
        const std::uint64_t toCome = resumed ? total - std::min(total, offset) : total;
        if (!attempt.File().HasRoomFor(toCome))
            return session.Fail(kNotEnoughDiskSpace, true);
    }
    if (resumed)
        attempt.ReportResume(offset);

    // The server connects for the file, or says on the control connection why it can't (425
    // behind a firewall that keeps it out).
    Socket data;
    bool replied = false;
    const FtpSenderResult awaited =
        channel.AwaitDataConnection(listener, connected.address, data, replied, code);
    if (awaited == kSenderCancelled)
        return attempt.EndCancelled();
    if (replied) {
        const FtpVerdict verdict = ClassifyFtpReply(FtpReplyTo::Retrieve, awaited, code);
        return session.Fail(verdict.goOn ? kFtpProblem : verdict.message, verdict.final);
    }
    if (awaited != kReplyComplete)
        return session.Fail(kFtpProblem);

    std::uint64_t received = 0;
    PlainStream dataStream(data, waits);
    if (attempt.ReceiveToFile(dataStream, kNoDataFromWebsite, received) == BranchEnd::AttemptEnded)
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
        if (channel.SendQuit(code) == kSenderCancelled)
            return attempt.EndCancelled();
        waits.ClearDeadline();
    }
    return BranchEnd::TransferOver;
}
