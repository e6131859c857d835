#include "FtpRetrieval.h"

#include "CNimbDoc.h"
#include "DiskSpace.h"
#include "FtpControl.h"
#include "FtpReplyClass.h"
#include "FtpResume.h"
#include "FtpTransferSize.h"
#include "PlainStream.h"
#include "ServerConnection.h"
#include "Socket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <sys/socket.h>

namespace {

constexpr const char *kNoDataFromWebsite = "Did not receive data from Website";

BranchEnd FailFtpAttempt(
    Attempt &attempt, Socket &control, Socket &listener, const std::string &message, bool final)
{
    control.Close();
    listener.Close();
    return attempt.Fail(message, final);
}

constexpr const char *kCouldNotCreateSocket = "Could not create socket";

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
        return "Socket bind failed";
    if (::listen(listener.Fd(), 5) != 0)
        return "Socket listen failed";
    const int reuse = 1;
    ::setsockopt(listener.Fd(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in bound {};
    socklen_t length = sizeof bound;
    if (::getsockname(listener.Fd(), reinterpret_cast<sockaddr *>(&bound), &length) != 0)
        return "Could not get a bound socket";
    dataPort = ntohs(bound.sin_port);
    return nullptr;
}

} // namespace

ServerName SplitFtpHost(const std::string &host, int defaultPort)
{
    const std::size_t colon = host.find(':');
    if (colon == std::string::npos)
        return {host, defaultPort};
    ServerName name {host.substr(0, colon), defaultPort};
    std::size_t at = colon + 1;
    if (at < host.size() && host[at] >= '0' && host[at] <= '9') {
        long port = 0;
        for (; at < host.size() && host[at] >= '0' && host[at] <= '9'; ++at)
            port = std::min(port * 10 + (host[at] - '0'), 65536L); // past the range: no port
        name.port = static_cast<int>(port);
    }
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
    int dataPort = 0;
    if (const char *failure = MakeListener(listener, dataPort))
        return FailFtpAttempt(attempt, control, listener, failure, false);
    const auto fail = [&](const char *message, bool final = false) {
        return FailFtpAttempt(attempt, control, listener, message, final);
    };

    if (!attempt.CreateDownloadFile(true))
        return fail("Could not create file");

    // An ftp host keeps the ":port" of its address.
    const ServerName name = SplitFtpHost(job.m_strHost, job.m_nPort);
    const ServerConnection connected = ConnectTo(attempt, control, name.host, name.port);
    if (connected.result == IoResult::Cancelled)
        return attempt.EndCancelled();
    if (connected.result == IoResult::Failed)
        return fail(connected.failure);

    FtpControl channel(waits, control);
    int code = 0;
    FtpSenderResult result = kReplyComplete;
    // Classifies the last reply; false when the attempt ended on it.
    BranchEnd ended = BranchEnd::TransferOver;
    const auto goOn = [&](FtpReplyTo replyTo) {
        if (result == kSenderCancelled) {
            ended = attempt.EndCancelled();
            return false;
        }
        const FtpVerdict verdict = ClassifyFtpReply(replyTo, result, code);
        if (verdict.goOn)
            return true;
        ended = fail(verdict.message, verdict.final);
        return false;
    };

    // Greeting.
    std::string greeting;
    result = channel.ReceiveChunk(greeting);
    if (result == kSenderCancelled)
        return attempt.EndCancelled();
    if (result != kReplyComplete)
        return fail("Could not download from Website");
    result = channel.ReadReply(greeting, code);
    if (result == kSenderCancelled)
        return attempt.EndCancelled();
    if (result != kReplyComplete)
        return fail("Website is not responding");
    if (!goOn(FtpReplyTo::Greeting))
        return ended;

    // Login.
    result = channel.SendUser(code);
    if (!goOn(FtpReplyTo::User))
        return ended;
    if (code / 100 != 2) {
        result = channel.SendPass(code);
        if (!goOn(FtpReplyTo::Pass))
            return ended;
    }
    result = channel.SendType('A', code);
    if (!goOn(FtpReplyTo::Command))
        return ended;

    // The address the server sees this machine by: the local end of the control connection.
    // (The machine's own host entry often names a loopback address the server would refuse.)
    sockaddr_in local {};
    socklen_t localLength = sizeof local;
    if (::getsockname(control.Fd(), reinterpret_cast<sockaddr *>(&local), &localLength) != 0)
        return fail("Could not get your computer's information");

    result = channel.SendPort(local.sin_addr, dataPort, code);
    if (!goOn(FtpReplyTo::Command))
        return ended;

    // The name list confirms that the file is there.
    bool replaceListener = false;
    result = channel.SendNlst(listener, connected.address, job.m_strPath, code);
    if (result == kReplyComplete && code == 226)
        replaceListener = true;
    else if (result == kReplyComplete && code == 250)
        replaceListener = false;
    if (!goOn(FtpReplyTo::NameList))
        return ended;

    result = channel.SendType('I', code);
    if (!goOn(FtpReplyTo::Command))
        return ended;

    if (replaceListener) {
        listener.Close();
        if (const char *failure = MakeListener(listener, dataPort))
            return fail(failure);
    }
    result = channel.SendPort(local.sin_addr, dataPort, code);
    if (!goOn(FtpReplyTo::Command))
        return ended;

    // A later attempt asks for the rest of the part file the one before left. A server that
    // can't restart sends the whole file, which then replaces the part file's bytes.
    const std::uint64_t offset = attempt.File().ResumedAt();
    bool resumed = false;
    if (offset > 0) {
        result = channel.SendRest(offset, code);
        if (result == kSenderCancelled)
            return attempt.EndCancelled();
        if (result != kReplyComplete)
            return fail(kFtpProblem);
        resumed = RestResumes(result, code);
        if (!resumed && !attempt.File().StartAfresh())
            return fail("Could not write to file");
    }

    result = channel.SendRetr(job.m_strPath, code);
    if (!goOn(FtpReplyTo::Retrieve))
        return ended;
    // The size announced is the whole file's, wherever the transfer begins.
    if (const auto size = AnnouncedTransferSize(channel.LastReply())) {
        job.m_nBytesExpected = *size;
        const auto total = static_cast<std::uint64_t>(*size);
        const std::uint64_t toCome = resumed ? total - std::min(total, offset) : total;
        if (!attempt.File().HasRoomFor(toCome))
            return fail(kNotEnoughDiskSpace, true);
    }
    if (resumed)
        attempt.ReportResume(offset);

    // The server connects for the file, or says on the control connection why it can't (425
    // behind a firewall that keeps it out).
    Socket data;
    bool replied = false;
    result = channel.AwaitDataConnection(listener, connected.address, data, replied, code);
    if (result == kSenderCancelled)
        return attempt.EndCancelled();
    if (replied) {
        const FtpVerdict verdict = ClassifyFtpReply(FtpReplyTo::Retrieve, result, code);
        return fail(verdict.goOn ? kFtpProblem : verdict.message, verdict.final);
    }
    if (result != kReplyComplete)
        return fail(kFtpProblem);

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
            return fail(ClassifyFtpReply(FtpReplyTo::Retrieve, closed, code).message);
        if (channel.SendQuit(code) == kSenderCancelled)
            return attempt.EndCancelled();
        waits.ClearDeadline();
    }
    return BranchEnd::TransferOver;
}
