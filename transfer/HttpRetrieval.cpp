#include "HttpRetrieval.h"

#include "AttemptState.h"
#include "CNimbDoc.h"
#include "DiskSpace.h"
#include "HttpRequestText.h"
#include "HttpResponseHead.h"
#include "HttpResume.h"
#include "ProgressReport.h"
#include "Socket.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr const char *kNoDataFromServer = "Did not receive data from server";
constexpr const char *kInvalidResponse = "Invalid response from the server";
// The smallest first chunk the header phase looks at: enough for "HTTP/1.".
constexpr std::size_t kMinimumChunk = 7;

BranchEnd FailHttpAttempt(
    Attempt &attempt, Socket &socket, const std::string &message, bool final = false)
{
    socket.Close();
    return attempt.Fail(message, final);
}

// The port text of a proxy as a number; anything else gives 0, which no connect reaches.
int ProxyPort(const std::string &text)
{
    const long port = std::strtol(text.c_str(), nullptr, 10);
    return port > 0 && port <= 65535 ? static_cast<int>(port) : 0;
}

// The value of the Host line: the host of the address that is sent. Through a proxy that is the
// address as entered, whose host may differ from the job's (an address embedded after "dl?").
// Straight to the server it is the job's own host, with the port when it is not the protocol's
// default; an ftp host already carries any port of its address.
std::string HostHeader(const CNimbDoc &job, bool useProxy)
{
    if (useProxy)
        return AddressAuthority(job.m_strAddress);
    if (job.m_strProtocol == "http" && job.m_nPort != 80)
        return job.m_strHost + ":" + std::to_string(job.m_nPort);
    return job.m_strHost;
}

} // namespace

BranchEnd RunHttpRequest(Attempt &attempt)
{
    CNimbDoc &job = attempt.Job();
    SocketWaits &waits = attempt.Waits();

    // Connection.
    Socket socket = Socket::CreateTcp();
    if (!socket.IsOpen())
        return attempt.Fail("Could not create socket", false);
    // The rest of a part file is asked for only of the file its bytes came from.
    if (!attempt.CreateDownloadFile(!job.m_strResumeValidator.empty()))
        return FailHttpAttempt(attempt, socket, "Could not create file");
    const std::uint64_t offset = attempt.File().ResumedAt();

    std::string targetHost = job.m_strHost;
    int targetPort = job.m_nPort;
    const bool useProxy = job.m_bUseProxy != 0;
    if (useProxy && job.m_strProtocol == "http") {
        targetHost = job.m_strHttpProxy;
        targetPort = ProxyPort(job.m_strHttpProxyPort);
    } else if (useProxy && job.m_strProtocol == "ftp") {
        targetHost = job.m_strFtpProxy;
        targetPort = ProxyPort(job.m_strFtpProxyPort);
    }

    sockaddr_in server {};
    server.sin_family = AF_INET;
    switch (waits.ResolveServer(targetHost, server.sin_addr)) {
    case IoResult::Ok:
        break;
    case IoResult::Cancelled:
        return attempt.EndCancelled();
    case IoResult::Failed:
        return FailHttpAttempt(attempt, socket, "Website does not exist");
    }
    server.sin_port = htons(static_cast<std::uint16_t>(targetPort));
    if (targetPort <= 0 || targetPort > 65535) {
        return FailHttpAttempt(attempt, socket, "Website is not responding");
    }
    // The header phase's limit runs from here: no server may hold it open by trickling its
    // header block.
    g_tLastActivity = SteadyMilliseconds();
    switch (waits.Connect(socket, server)) {
    case IoResult::Ok:
        break;
    case IoResult::Cancelled:
        return attempt.EndCancelled();
    case IoResult::Failed:
        return FailHttpAttempt(attempt, socket, "Website is not responding");
    }

    // Request. The address was checked for control characters when the job was accepted; its
    // spaces and non-ASCII characters are escaped here, on the wire only.
    const std::string target = EncodeRequestTarget(useProxy ? job.m_strAddress : job.m_strPath);
    const std::string request = "GET " + target + " HTTP/1.0\r\nHost: " + HostHeader(job, useProxy)
        + "\r\nAccept: */*\r\nUser-Agent: Dawnfetch/2.5\r\n"
        + ResumeRequestLines(offset, job.m_strResumeValidator) + "\r\n";
    std::size_t sent = 0;
    const IoResult sendResult = waits.Send(socket, request.data(), request.size(), sent);
    if (sendResult == IoResult::Cancelled)
        return attempt.EndCancelled();
    if (sendResult == IoResult::Failed || sent != request.size())
        return FailHttpAttempt(attempt, socket, "Could not download from Website");

    // Header phase.
    HttpResponseHead head;
    char chunk[Attempt::kChunkSize];
    std::size_t chunkSize = 0;
    std::string_view rest; // what the chunk that ended the header block held past the buffer
    bool noStatusLine = false;
    bool headerEnded = false;
    bool closed = false;
    while (!closed) {
        chunkSize = 0;
        IoResult result = IoResult::Ok;
        std::size_t count = 0;
        // The first chunk is topped up until it can show "HTTP/1.".
        do {
            result = waits.Receive(socket, chunk + chunkSize, sizeof chunk - chunkSize, count);
            // A receive that found its bytes waiting looked at neither the cancel request nor
            // the limit.
            if (result == IoResult::Ok)
                result = waits.BlockingHook();
            chunkSize += count;
        } while (result == IoResult::Ok && count > 0 && head.Collected().empty()
            && chunkSize < kMinimumChunk);
        if (result == IoResult::Cancelled)
            return attempt.EndCancelled();
        if (result == IoResult::Failed)
            return FailHttpAttempt(attempt, socket, kNoDataFromServer);
        closed = count == 0;
        // A first chunk too short to show a status line, cut off by the close, is no response.
        // (Later chunks are not topped up: what they held before the close still counts.)
        if (closed && head.Collected().empty())
            chunkSize = 0;
        if (chunkSize == 0)
            break;
        const HttpResponseHead::Step step = head.Add(chunk, chunkSize);
        if (step == HttpResponseHead::Step::NoStatusLine) {
            noStatusLine = true;
            break;
        }
        // Header bytes must never reach the file.
        if (step == HttpResponseHead::Step::TooLong)
            return FailHttpAttempt(attempt, socket, kInvalidResponse);
        if (step == HttpResponseHead::Step::HeaderEnded) {
            headerEnded = true;
            rest = std::string_view(chunk, chunkSize).substr(head.LastTaken());
            break;
        }
        if (job.m_bCancelled)
            break;
    }
    // A cancelled job gets no verdict on what the server said: the Cancel has been reported.
    if (job.m_bCancelled) {
        attempt.CloseDownloadFile();
        attempt.FinishCancelledDataPhase();
        return BranchEnd::TransferOver;
    }

    // The answer to a request for the rest: append it, or take the whole file it sends instead.
    const ResumeAnswer answer =
        offset > 0 ? ClassifyResumeAnswer(head.Collected(), offset) : ResumeAnswer::Afresh;
    if (answer == ResumeAnswer::Complete) {
        // The part file holds the whole file already.
        job.m_nBytesReceived =
            static_cast<std::int64_t>(std::min<std::uint64_t>(offset, INT64_MAX));
        return BranchEnd::TransferOver;
    }
    if (answer == ResumeAnswer::Mismatch || (answer == ResumeAnswer::Afresh && offset > 0)) {
        if (!attempt.File().StartAfresh())
            return FailHttpAttempt(attempt, socket, "Could not write to file");
        // None of a range other than the one asked for is written; the next attempt asks for
        // the whole file.
        if (answer == ResumeAnswer::Mismatch) {
            job.m_strResumeValidator.clear();
            return FailHttpAttempt(attempt, socket, kInvalidResponse);
        }
    }

    // Status check.
    std::uint64_t limit = Attempt::kNoLimit;
    if (!noStatusLine) {
        const HttpStatusCheck status = CheckStatusLine(head.Collected(), offset > 0);
        if (!status.goOn)
            return FailHttpAttempt(attempt, socket, status.failure);
        // A server that closed inside its header block sent no file: that is no download.
        if (!headerEnded)
            return FailHttpAttempt(attempt, socket, kInvalidResponse);
        const ContentLength length = FindContentLength(head.Header());
        if (length.kind == ContentLength::Kind::Invalid)
            return FailHttpAttempt(attempt, socket, kInvalidResponse);
        const std::uint64_t before = answer == ResumeAnswer::Append ? offset : 0;
        if (length.kind == ContentLength::Kind::Length) {
            limit = length.length;
            if (limit <= static_cast<std::uint64_t>(INT64_MAX) - before)
                job.m_nBytesExpected = static_cast<std::int64_t>(before + limit);
            if (!attempt.File().HasRoomFor(limit))
                return FailHttpAttempt(attempt, socket, kNotEnoughDiskSpace, true);
        }
    }
    // What a later attempt sends back to resume this file.
    job.m_strResumeValidator = noStatusLine ? std::string() : FindResumeValidator(head.Header());
    if (answer == ResumeAnswer::Append)
        attempt.ReportResume(offset);

    // Body: exactly the announced length, when there is one; the end is then known without
    // waiting for the server to close.
    const std::string_view firstParts[] = {
        noStatusLine ? std::string_view(chunk, chunkSize) : head.Body(), rest};
    std::uint64_t written = 0;
    for (std::string_view part : firstParts) {
        part = part.substr(
            0, static_cast<std::size_t>(std::min<std::uint64_t>(part.size(), limit - written)));
        if (part.empty())
            continue;
        if (!attempt.WriteBlock(part.data(), part.size()))
            return FailHttpAttempt(attempt, socket, "Could not write to file");
        attempt.CountBytes(part.size());
        written += part.size();
    }
    std::uint64_t received = 0;
    if (attempt.ReceiveToFile(socket, kNoDataFromServer, received, limit - written)
        == BranchEnd::AttemptEnded)
        return BranchEnd::AttemptEnded;
    // A server that closed before the length it announced has cut the file short.
    if (limit != Attempt::kNoLimit && !job.m_bCancelled && written + received < limit)
        return FailHttpAttempt(attempt, socket, kNoDataFromServer);
    return BranchEnd::TransferOver;
}
