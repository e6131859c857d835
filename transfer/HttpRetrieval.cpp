#include "HttpRetrieval.h"

#include "AttemptState.h"
#include "CNimbDoc.h"
#include "HttpResponseHead.h"
#include "ProgressReport.h"
#include "Socket.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char *kNoDataFromServer = "Did not receive data from server";
constexpr const char *kInvalidResponse = "Invalid response from the server";
// The smallest chunk the header phase looks at: enough for "HTTP/1.".
constexpr std::size_t kMinimumChunk = 7;

BranchEnd FailHttpAttempt(Attempt &attempt, Socket &socket, const std::string &message)
{
    socket.Close();
    return attempt.Fail(message, false);
}

// The port text of a proxy as a number; anything else gives 0, which no connect reaches.
int ProxyPort(const std::string &text)
{
    const long port = std::strtol(text.c_str(), nullptr, 10);
    return port > 0 && port <= 65535 ? static_cast<int>(port) : 0;
}

// The value of the Host line: the address's own host, with the port when it is not the
// protocol's default. An ftp host already carries any port of its address.
std::string HostHeader(const CNimbDoc &job)
{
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
    if (!attempt.CreateDownloadFile())
        return FailHttpAttempt(attempt, socket, "Could not create file");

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
    switch (waits.Connect(socket, server)) {
    case IoResult::Ok:
        break;
    case IoResult::Cancelled:
        return attempt.EndCancelled();
    case IoResult::Failed:
        return FailHttpAttempt(attempt, socket, "Website is not responding");
    }

    // Request. An address holds at most 128 characters of up to four bytes each, which the
    // buffer holds twice over (target and Host line).
    const std::string &target = useProxy ? job.m_strAddress : job.m_strPath;
    char request[2048];
    const int length = std::snprintf(request, sizeof request,
        "GET %s HTTP/1.0\r\nHost: %s\r\nAccept: */*\r\n%s\r\n\r\n", target.c_str(),
        HostHeader(job).c_str(), "User-Agent: Dawnfetch/2.5");
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof request)
        return FailHttpAttempt(attempt, socket, "Could not download from Website");
    std::size_t sent = 0;
    const IoResult sendResult = waits.Send(socket, request, static_cast<std::size_t>(length), sent);
    if (sendResult == IoResult::Cancelled)
        return attempt.EndCancelled();
    if (sendResult == IoResult::Failed || sent != static_cast<std::size_t>(length))
        return FailHttpAttempt(attempt, socket, "Could not download from Website");

    // Header phase.
    HttpResponseHead head;
    char chunk[Attempt::kChunkSize];
    std::size_t chunkSize = 0;
    bool noStatusLine = false;
    bool headerEnded = false;
    for (;;) {
        g_tLastActivity = SteadyMilliseconds();
        chunkSize = 0;
        IoResult result = IoResult::Ok;
        std::size_t count = 0;
        do {
            result = waits.Receive(socket, chunk + chunkSize, sizeof chunk - chunkSize, count);
            chunkSize += count;
        } while (result == IoResult::Ok && count > 0 && chunkSize < kMinimumChunk);
        if (result == IoResult::Cancelled)
            return attempt.EndCancelled();
        if (result == IoResult::Failed)
            return FailHttpAttempt(attempt, socket, kNoDataFromServer);
        if (count == 0) {
            chunkSize = 0; // closed: whatever a short chunk held is dropped
            break;
        }
        const HttpResponseHead::Step step = head.Add(chunk, chunkSize);
        if (step == HttpResponseHead::Step::NoStatusLine) {
            noStatusLine = true;
            break;
        }
        // Header bytes must never reach the file.
        if (step == HttpResponseHead::Step::TooLong)
            return FailHttpAttempt(attempt, socket, kInvalidResponse);
        headerEnded = step == HttpResponseHead::Step::HeaderEnded;
        if (headerEnded || job.m_bCancelled)
            break;
    }
    if (job.m_bCancelled)
        attempt.FinishCancelledDataPhase();

    // Status check.
    std::optional<std::uint64_t> contentLength;
    if (!noStatusLine) {
        const HttpStatusCheck status = CheckStatusLine(head.Collected());
        if (!status.goOn)
            return FailHttpAttempt(attempt, socket, status.failure);
        // A server that closed inside its header block sent no file: that is no download.
        if (!headerEnded && !job.m_bCancelled)
            return FailHttpAttempt(attempt, socket, kInvalidResponse);
        contentLength = FindContentLength(head.Header());
        if (contentLength && *contentLength <= static_cast<std::uint64_t>(INT64_MAX))
            job.m_nBytesExpected = static_cast<std::int64_t>(*contentLength);
    }

    // Body.
    const std::string_view firstPart =
        noStatusLine ? std::string_view(chunk, chunkSize) : head.Body();
    if (!firstPart.empty()) {
        if (!attempt.WriteBlock(firstPart.data(), firstPart.size()))
            return FailHttpAttempt(attempt, socket, "Could not write to file");
        attempt.CountBytes(firstPart.size());
    }
    std::uint64_t received = 0;
    if (attempt.ReceiveToFile(socket, kNoDataFromServer, received) == BranchEnd::AttemptEnded)
        return BranchEnd::AttemptEnded;
    // A server that closed before the length it announced has cut the file short.
    if (contentLength && !job.m_bCancelled && firstPart.size() + received < *contentLength)
        return FailHttpAttempt(attempt, socket, kNoDataFromServer);
    return BranchEnd::TransferOver;
}
