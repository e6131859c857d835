#include "transfer/HttpRetrieval.h"

#include "digest/ChecksumVerdict.h"
#include "digest/SumsFile.h"
#include "job/CNimbDoc.h"
#include "job/DownloadAddress.h"
#include "job/ProgressReport.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "system/SystemClock.h"
#include "text/Characters.h"
#include "text/LeadingNumber.h"
#include "transfer/DiskSpace.h"
#include "transfer/ServerConnection.h"
#include "transfer/auth/HttpAuthorization.h"
#include "transfer/auth/HttpChallenge.h"
#include "transfer/http/ChunkedBody.h"
#include "transfer/http/HandedOverLines.h"
#include "transfer/http/HttpHeaderField.h"
#include "transfer/http/HttpRequestText.h"
#include "transfer/http/HttpResponseHead.h"
#include "transfer/http/HttpResume.h"
#include "transfer/http/ProxyTunnel.h"
#include "transfer/http/Redirect.h"
#include "transfer/http/RetryAfter.h"
#include "transfer/http/ServerDigest.h"
#include "transfer/http/SumsFileAddress.h"
#include "transfer/net/AttemptState.h"
#include "transfer/net/PlainStream.h"
#include "transfer/net/Socket.h"
#include "transfer/net/TlsStream.h"
#include "transfer/texts/WorkerTexts.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace {

using namespace WorkerTexts;

// The smallest first chunk the header phase looks at: enough for "HTTP/1.".
constexpr std::size_t kMinimumChunk = 7;

// The port text of a proxy as a number, after any blanks and a sign; anything else, or a
// number outside 1 to 65535, gives 0, which no connect reaches.
int ProxyPort(const std::string &text)
{
    const LeadingNumber port = ReadLeadingNumber(
        text, {.blanks = true, .sign = true, .most = 65536, .past = NumberRule::Past::Hold});
    const std::int64_t value = port.Value();
    return value > 0 && value <= 65535 ? static_cast<int>(value) : 0;
}

// One request of the attempt: where it goes and what it asks for.
struct HttpTarget
{
    std::string protocol; // "http", "https", or "ftp" (through the FTP proxy only)
    std::string host; // the server's
    std::int32_t port = 0;
    // As sent: through an HTTP proxy, the whole address; straight to the server or through a
    // tunnel, the path with its query. The address was checked for control characters when the
    // job was accepted; its spaces and non-ASCII characters are escaped, on the wire only.
    std::string requestTarget;
    std::string hostLine;
    // The address the request was made for, which a Location is read against, and its path
    // with the query.
    std::string address;
    std::string path;
    // Its User-Agent, and the cookies and the referrer the browser handed over, for this request.
    HandedOverLines::Lines lines;
    // The Authorization line's value, once a 401 asked for the site's login: only to this host
    // and port, never past a redirect.
    std::string authorization;

    bool Secure() const { return protocol == "https"; }
};

// The first request, from the job. Through a proxy a plain request carries the address as
// entered, and its Host line names the host of that address, which may differ from the job's
// (an address embedded after "dl?"). A secure one goes through a tunnel to the job's own server
// and asks it for the path, as it would straight. Straight to the server the Host line is the
// job's own host, with the port when it is not the protocol's default; an ftp host already
// carries any port of its address.
HttpTarget FirstTarget(const CNimbDoc &job, bool useProxy)
{
    HttpTarget target;
    target.protocol = job.m_strProtocol;
    target.host = job.m_strHost;
    target.port = job.m_nPort;
    target.path = job.m_strPath;
    if (useProxy && !target.Secure()) {
        const std::string address(WithoutFragment(job.m_strAddress));
        target.requestTarget = EncodeRequestTarget(address);
        target.hostLine = AddressAuthority(address);
        target.address = address;
    } else {
        target.requestTarget = EncodeRequestTarget(job.m_strPath);
        target.hostLine = HostAndPort(job.m_strHost, job.m_nPort, target.Secure());
        target.address = RequestAddress(target.protocol, job.m_strHost, job.m_nPort, job.m_strPath);
    }
    return target;
}

// The request that follows a redirect, made as the first one would be for its address.
HttpTarget HopTarget(const RedirectHop &hop, bool useProxy)
{
    HttpTarget target;
    target.protocol = hop.protocol;
    target.host = hop.host;
    target.port = hop.port;
    target.hostLine = HostAndPort(hop.host, hop.port, target.Secure());
    // The brackets of an IPv6 address stay as they are.
    const std::string path = EncodeRequestTarget(hop.path);
    target.requestTarget =
        useProxy && !target.Secure() ? hop.protocol + "://" + target.hostLine + path : path;
    target.address = hop.address;
    target.path = hop.path;
    return target;
}

// The start of a response as the header phase leaves it.
struct ResponseStart
{
    HttpResponseHead head;
    char chunk[Attempt::kChunkSize];
    std::size_t chunkSize = 0;
    std::string_view rest; // what the chunk that ended the header block held past the buffer
    bool noStatusLine = false;
    bool headerEnded = false;
};

// Clears the deadline of the header phase however the request ends.
struct DeadlineScope
{
    SocketWaits &waits;
    ~DeadlineScope() { waits.ClearDeadline(); }
};

// The Proxy-Authorization value for the proxy of `protocol` (the FTP proxy for "ftp", the HTTP
// proxy otherwise): Basic with that proxy's login from the proxy settings, read afresh; empty
// when it has no user name. None when the login can't be sent (a line break, or a colon in the
// user name).
std::optional<std::string> ProxyAuthorization(const Attempt &attempt, const std::string &protocol)
{
    using namespace SettingsKeys;
    const bool ftp = protocol == "ftp";
    const SettingsStore &settings = attempt.Settings();
    Credentials login {
        settings.ReadString(kSectionProduct, ftp ? kFtpProxyUser : kHttpProxyUser), {}};
    if (login.user.empty())
        return std::string();
    login.password =
        settings.ReadProtectedString(kSectionProduct, ftp ? kFtpProxyPassword : kHttpProxyPassword);
    return BasicAuthorization(login);
}

// Opening the stream: the connect, to the server or to the proxy of the job's protocol, then
// for a secure request the proxy's tunnel and the TLS handshake. The deadline of the header
// phase is set once connected. Through a proxy with a login, `proxyAuthorization` is its
// Proxy-Authorization value: a tunnel's CONNECT has carried it, and it is left for a plain
// request to carry; it never goes inside a tunnel, where the server would read it.
Step OpenStream(Attempt &attempt, Socket &socket, const HttpTarget &target, bool useProxy,
    PlainStream &plain, std::optional<TlsStream> &tls, std::string &proxyAuthorization)
{
    const CNimbDoc &job = attempt.Job();
    SocketWaits &waits = attempt.Waits();
    std::string connectHost = target.host;
    int connectPort = target.port;
    if (useProxy && target.protocol == "ftp") {
        connectHost = job.m_strFtpProxy;
        connectPort = ProxyPort(job.m_strFtpProxyPort);
    } else if (useProxy) {
        connectHost = job.m_strHttpProxy;
        connectPort = ProxyPort(job.m_strHttpProxyPort);
    }
    if (useProxy) {
        std::optional<std::string> proxyLogin = ProxyAuthorization(attempt, target.protocol);
        if (!proxyLogin)
            return Step::Failed(kLoginHasLineBreak, true);
        proxyAuthorization = std::move(*proxyLogin);
    }
    ServerAddress server {};
    if (Step connected = ConnectTo(attempt, socket, connectHost, connectPort, server);
        !connected.GoesOn()) {
        // It is the proxy that did not answer, not the website.
        if (useProxy && connected.message == kNotResponding)
            connected.message = kProxyNotResponding;
        return connected;
    }
    // From the connect to the end of the header block, as the inactivity limit bounds it in the
    // clear: TLS counts every record as progress, so a server could otherwise trickle it out.
    waits.SetDeadline(attempt.Timings().inactivityLimit);
    if (!target.Secure())
        return Step::GoOn();
    if (useProxy) {
        Step tunnel = OpenTunnel(plain, waits, target.host, target.port, proxyAuthorization);
        WipeText(proxyAuthorization);
        if (!tunnel.GoesOn())
            return tunnel;
        // Bytes the proxy sent past its answer were read ahead, out of TLS's reach.
        if (plain.Buffered() != 0)
            return Step::Failed(kInvalidResponse);
    }
    tls.emplace(socket, waits);
    return tls->Handshake(target.host);
}

// Sending the request: a GET for the target, asking for the file's digest (Repr-Digest), with the
// lines that ask for the rest of a part file, and the proxy's login for a plain request through
// a proxy.
Step SendRequest(ByteStream &stream, const HttpTarget &target, std::uint64_t offset,
    const std::string &resumeValidator, const std::string &proxyAuthorization)
{
    // One request per connection: the server closes once it has answered.
    const HandedOverLines::Lines &lines = target.lines;
    std::string request = "GET " + target.requestTarget + " HTTP/1.1\r\nHost: " + target.hostLine
        + "\r\nAccept: */*\r\nUser-Agent: " + lines.userAgent + "\r\n"
        + "Want-Repr-Digest: " + std::string(kWantReprDigest) + "\r\n"
        + (target.authorization.empty() ? std::string()
                                        : "Authorization: " + target.authorization + "\r\n")
        + (proxyAuthorization.empty() ? std::string()
                                      : "Proxy-Authorization: " + proxyAuthorization + "\r\n")
        + (lines.referer.empty() ? std::string() : "Referer: " + lines.referer + "\r\n")
        + (lines.cookie.empty() ? std::string() : "Cookie: " + lines.cookie + "\r\n")
        + "Connection: close\r\n" + ResumeRequestLines(offset, resumeValidator) + "\r\n";
    Step sent = Step::FromIo(stream.Write(request.data(), request.size()), kCouldNotDownload);
    WipeText(request);
    return sent;
}

// The challenges of every WWW-Authenticate field of a 401's head.
std::vector<HttpChallenge> ChallengesOf(std::string_view header)
{
    std::vector<HttpChallenge> challenges;
    ForEachHeaderField(header, [&challenges](std::string_view name, std::string_view value) {
        if (EqualsIgnoringCase(TrimBlanks(name), "WWW-Authenticate")) {
            std::vector<HttpChallenge> more = ParseChallenges(TrimBlanks(value));
            challenges.insert(challenges.end(), std::make_move_iterator(more.begin()),
                std::make_move_iterator(more.end()));
        }
        return true;
    });
    return challenges;
}

// The site a login is kept for, as the Logins dialog names it: "https://[::1]:8443".
std::string SiteTextOf(const HttpTarget &target)
{
    const bool ipv6 = target.host.find(':') != std::string::npos;
    return target.protocol + "://" + (ipv6 ? "[" + target.host + "]" : target.host) + ":"
        + std::to_string(target.port);
}

// The answer to a 401 for `target`: its Authorization value from the login the user gave for
// exactly its site, computed once for the one new request; or why there is none (final), the
// job then naming the site that asked.
Step AnswerLogin(Attempt &attempt, const std::vector<HttpChallenge> &challenges, HttpTarget &target)
{
    if (!target.authorization.empty())
        return Step::Failed(kWebsiteRefusedLogin, true);
    attempt.Job().m_strLoginAskedBy = SiteTextOf(target);
    const std::optional<Credentials> login =
        attempt.FindLogin(SiteOrigin::Of(target.protocol, target.host, target.port));
    if (!login)
        return Step::Failed(kWebsiteAsksForLogin, true);
    // Basic shows the password to anyone on the way: only inside TLS, unless the user allowed
    // it over plain http for this site.
    const HttpChallenge *challenge =
        ChooseChallenge(challenges, target.Secure() || login->basicOverHttp);
    if (!challenge) {
        const bool basicOnly = ChooseChallenge(challenges, true) != nullptr;
        return Step::Failed(basicOnly ? kLoginNotOverHttp : kWebsiteAsksForLogin, true);
    }
    const std::optional<std::string> answer = challenge->IsScheme("Basic")
        ? BasicAuthorization(*login)
        : DigestAuthorization(
            *challenge, *login, {"GET", target.requestTarget, RandomClientNonce(), 1});
    if (!answer)
        return Step::Failed(kWebsiteAsksForLogin, true);
    target.authorization = *answer;
    return Step::GoOn();
}

// Reading the head: chunks until the header block ends, the response shows no status line, the
// server closes or the job is cancelled.
Step ReadHead(ByteStream &stream, SocketWaits &waits, const CNimbDoc &job, ResponseStart &start)
{
    HttpResponseHead &head = start.head;
    bool closed = false;
    while (!closed) {
        start.chunkSize = 0;
        IoResult result = IoResult::Ok;
        std::size_t count = 0;
        // The first chunk is topped up until it can show "HTTP/1.".
        do {
            result = stream.Read(
                start.chunk + start.chunkSize, sizeof start.chunk - start.chunkSize, count);
            // A read that found its bytes waiting looked at neither the cancel request nor the
            // limit.
            if (result == IoResult::Ok)
                result = waits.BlockingHook();
            start.chunkSize += count;
        } while (result == IoResult::Ok && count > 0 && head.Collected().empty()
            && start.chunkSize < kMinimumChunk);
        if (result != IoResult::Ok)
            return Step::FromIo(result, kNoDataFromServer);
        closed = count == 0;
        // A first chunk too short to show a status line, cut off by the close, is no response.
        // (Later chunks are not topped up: what they held before the close still counts.)
        if (closed && head.Collected().empty())
            start.chunkSize = 0;
        if (start.chunkSize == 0)
            break;
        const HttpResponseHead::Progress progress = head.Add(start.chunk, start.chunkSize);
        if (progress == HttpResponseHead::Progress::NoStatusLine) {
            start.noStatusLine = true;
            break;
        }
        // Header bytes must never reach the file.
        if (progress == HttpResponseHead::Progress::TooLong
            || progress == HttpResponseHead::Progress::InvalidAfterInterim)
            return Step::Failed(kInvalidResponse);
        if (progress == HttpResponseHead::Progress::HeaderEnded) {
            start.headerEnded = true;
            start.rest = std::string_view(start.chunk, start.chunkSize).substr(head.LastTaken());
            break;
        }
        if (job.m_bCancelled)
            break;
    }
    return Step::GoOn();
}

// The part file has been emptied: the next attempt asks for the whole file, with nothing to
// agree with. Returns `message`.
const char *ForgetResume(CNimbDoc &job, const char *message)
{
    job.m_resume.validator.clear();
    job.m_resume.wholeFileSize = -1;
    job.m_resume.contentType.clear();
    return message;
}

bool IsWebPage(std::string_view contentType)
{
    const std::string_view type = TrimBlanks(contentType.substr(0, contentType.find(';')));
    return EqualsIgnoringCase(type, "text/html");
}

// Whether a whole file sent in answer to a resume can be the file the part file began: a
// length other than the whole size on record, or a web page where the first answer was none (an
// expired link's page, a login form), is another thing at the address.
bool SameFileAsTheFirst(const CNimbDoc &job, std::string_view header)
{
    const ContentLength length = FindContentLength(header);
    if (length.kind == ContentLength::Kind::Length && job.m_resume.wholeFileSize >= 0
        && length.length != static_cast<std::uint64_t>(job.m_resume.wholeFileSize))
        return false;
    const std::string_view type = FindHeaderField(header, "Content-Type").value_or("");
    return !IsWebPage(type) || IsWebPage(job.m_resume.contentType);
}

// Deciding on the resume: the answer to a request for the rest is appended, or the whole file
// it sends instead replaces the part file's bytes; an answer that can't be the rest of the file
// the part file holds is refused. None of a range other than the one asked for is written; the
// next attempt asks for the whole file.
Step TakeResumeAnswer(
    Attempt &attempt, const ResponseStart &start, ResumeAnswer answer, std::uint64_t offset)
{
    // The bytes the part file holds are still good; the answer is not.
    if (answer == ResumeAnswer::Contradiction)
        return Step::Failed(kInvalidResponse);
    // The part file stays as it is for the file it began, which the address may give again.
    if (answer == ResumeAnswer::Afresh && attempt.File().KeptAt() > 0 && !start.noStatusLine
        && start.headerEnded && !SameFileAsTheFirst(attempt.Job(), start.head.Header()))
        return Step::Failed(kNoLongerSameFile);
    if (answer == ResumeAnswer::Mismatch || (answer == ResumeAnswer::Afresh && offset > 0)) {
        if (!attempt.File().StartAfresh())
            return Step::Failed(kCouldNotWriteFile);
        if (answer == ResumeAnswer::Mismatch)
            return Step::Failed(ForgetResume(attempt.Job(), kInvalidResponse));
    }
    return Step::GoOn();
}

// A refusal to be retried may say when: its Retry-After, kept for the retry's wait.
void TakeRetryAfter(Attempt &attempt, std::string_view header)
{
    const std::optional<std::string_view> value = FindHeaderField(header, "Retry-After");
    if (!value)
        return;
    const LocalClock *clock = attempt.Clock();
    const std::optional<std::int32_t> seconds =
        RetryAfterSeconds(*value, clock ? clock->UtcSeconds() : SystemClock().UtcSeconds());
    if (seconds)
        attempt.Job().m_nRetryAfterSeconds = *seconds;
}

// Deciding on the status: the status line, a header block that ended, and the length of the
// body, which `limit` takes, with room for it on the disk: for the rest of the file its range's,
// otherwise the announced length. A response with no status line is all body. The job keeps the
// whole file's size, which later answers for the rest must agree with.
Step CheckStatus(Attempt &attempt, const ResponseStart &start, bool fromProxy, bool proxyLoginSent,
    std::uint64_t offset, const ResumeVerdict &verdict, std::optional<std::uint64_t> &limit)
{
    CNimbDoc &job = attempt.Job();
    if (start.noStatusLine) {
        job.m_resume.wholeFileSize = -1;
        return Step::GoOn();
    }
    if (Step status = CheckStatusLine(start.head.Collected(), offset > 0); !status.GoesOn()) {
        if (fromProxy && StatusCode(start.head.Collected()) == 407)
            return Step::Failed(proxyLoginSent ? kProxyRefusedLogin : kProxyAsksForLogin, true);
        if (!status.final && start.headerEnded)
            TakeRetryAfter(attempt, start.head.Header());
        return status;
    }
    // A server that closed inside its header block sent no file: that is no download.
    if (!start.headerEnded)
        return Step::Failed(kInvalidResponse);
    // A chunked body's length is its chunks', whatever a Content-Length says; an HTTP/1.0
    // answer can't be framed by a transfer coding at all.
    const std::string_view header = start.head.Header();
    const TransferCoding coding = FindTransferCoding(header);
    if (coding != TransferCoding::None && IsHttp10(header))
        return Step::Failed(kInvalidResponse);
    if (coding == TransferCoding::Other)
        return Step::Failed(kUnknownTransferCoding);
    const ContentLength length =
        coding == TransferCoding::Chunked ? ContentLength {} : FindContentLength(header);
    if (length.kind == ContentLength::Kind::Invalid)
        return Step::Failed(kInvalidResponse);
    if (verdict.answer == ResumeAnswer::Append) {
        // The range says where the body ends, with a Content-Length or without.
        limit = verdict.rangeLength;
        const std::uint64_t whole = verdict.wholeSize.value_or(offset + verdict.rangeLength);
        job.m_nBytesExpected = static_cast<std::int64_t>(std::min<std::uint64_t>(whole, INT64_MAX));
        if (verdict.wholeSize)
            job.m_resume.wholeFileSize = job.m_nBytesExpected;
        if (!attempt.File().HasRoomFor(verdict.rangeLength))
            return Step::Failed(kNotEnoughDiskSpace, true);
        return Step::GoOn();
    }
    if (length.kind == ContentLength::Kind::Length) {
        limit = length.length;
        job.m_nBytesExpected = length.length <= static_cast<std::uint64_t>(INT64_MAX)
            ? static_cast<std::int64_t>(length.length)
            : -1;
        if (!attempt.File().HasRoomFor(length.length))
            return Step::Failed(kNotEnoughDiskSpace, true);
    }
    job.m_resume.wholeFileSize = job.m_nBytesExpected;
    return Step::GoOn();
}

// A body received whole. A range that ends before the file does leaves the file short: the
// part file keeps what came, and the next attempt asks for the rest.
BranchEnd EndOfRange(Attempt &attempt, std::uint64_t offset, const ResumeVerdict &verdict)
{
    if (verdict.answer == ResumeAnswer::Append && verdict.wholeSize
        && offset + verdict.rangeLength < *verdict.wholeSize)
        return attempt.Fail(kNoDataFromServer, false);
    return BranchEnd::TransferOver;
}

// A body longer than the range asked for: the server does not keep to ranges, and what it sent
// may be any part of the file.
BranchEnd FailPastTheRange(Attempt &attempt)
{
    if (!attempt.File().StartAfresh())
        return attempt.Fail(kCouldNotWriteFile, false);
    return attempt.Fail(ForgetResume(attempt.Job(), kInvalidResponse), false);
}

// Receiving a chunked body: its chunks' data is written, `most` bytes at most (a range's
// length), and the body ends with its last chunk and trailers, without waiting for the server
// to close. A close, a receive error or broken framing before that end is a cut: the part file
// keeps the data that came.
BranchEnd ReceiveChunkedBody(Attempt &attempt, ByteStream &stream, const ResponseStart &start,
    std::optional<std::uint64_t> most, std::uint64_t &written)
{
    CNimbDoc &job = attempt.Job();
    ChunkedBody body;
    bool pastTheRange = false;
    // Writes the data in `bytes`; false when a write failed.
    const auto take = [&](std::string_view bytes) {
        while (!bytes.empty() && body.Current() == ChunkedBody::State::Reading) {
            const std::string_view data = body.Next(bytes);
            if (data.empty())
                continue;
            if (most && written + data.size() > *most) {
                pastTheRange = true;
                return true;
            }
            if (!attempt.WriteBlock(data.data(), data.size()))
                return false;
            attempt.CountBytes(data.size());
            written += data.size();
            // A cancel that breaks the wait off is seen by the loop.
            if (!attempt.KeepToRate(data.size()))
                return true;
        }
        return true;
    };
    bool wrote = take(start.head.Body()) && take(start.rest);
    char chunk[Attempt::kChunkSize];
    while (wrote && !pastTheRange && body.Current() == ChunkedBody::State::Reading
        && !job.m_bCancelled) {
        attempt.Waits().NoteActivity();
        std::size_t count = 0;
        if (auto end = attempt.Settle(
                Step::FromIo(stream.Read(chunk, sizeof chunk, count), kNoDataFromServer)))
            return *end;
        if (count == 0)
            break;
        wrote = take(std::string_view(chunk, count));
    }
    if (!wrote)
        return attempt.FailWrite();
    if (job.m_bCancelled)
        return attempt.EndCancelled(Attempt::CancelSeen::BetweenReads);
    if (pastTheRange)
        return FailPastTheRange(attempt);
    if (body.Current() != ChunkedBody::State::Ended)
        return attempt.Fail(kNoDataFromServer, false);
    return BranchEnd::TransferOver;
}

// Receiving the body: exactly the announced length, when there is one; the end is then known
// without waiting for the server to close. A range without a Content-Length is read until the
// close, one byte past its end at most, to see whether the server keeps to it. What arrived with
// the head comes first.
BranchEnd ReceiveBody(Attempt &attempt, ByteStream &stream, const ResponseStart &start,
    std::uint64_t offset, const ResumeVerdict &verdict, std::optional<std::uint64_t> limit)
{
    CNimbDoc &job = attempt.Job();
    const bool append = verdict.answer == ResumeAnswer::Append;
    if (!start.noStatusLine && FindTransferCoding(start.head.Header()) == TransferCoding::Chunked) {
        std::uint64_t written = 0;
        if (const BranchEnd end = ReceiveChunkedBody(attempt, stream, start, limit, written);
            end == BranchEnd::AttemptEnded)
            return end;
        // A range whose chunks end before it does leaves the file short.
        if (limit && written < *limit)
            return attempt.Fail(kNoDataFromServer, false);
        return EndOfRange(attempt, offset, verdict);
    }
    const bool rangeUnframed =
        append && FindContentLength(start.head.Header()).kind == ContentLength::Kind::None;
    const std::uint64_t most = rangeUnframed ? *limit + 1 : limit.value_or(Attempt::kNoLimit);
    const std::string_view firstParts[] = {
        start.noStatusLine ? std::string_view(start.chunk, start.chunkSize) : start.head.Body(),
        start.rest};
    std::uint64_t written = 0;
    for (std::string_view part : firstParts) {
        part = part.substr(
            0, static_cast<std::size_t>(std::min<std::uint64_t>(part.size(), most - written)));
        if (part.empty())
            continue;
        if (!attempt.WriteBlock(part.data(), part.size()))
            return attempt.FailWrite();
        attempt.CountBytes(part.size());
        written += part.size();
        // A cancel that breaks the wait off is seen by the receive.
        if (!attempt.KeepToRate(part.size()))
            break;
    }
    std::uint64_t received = 0;
    if (attempt.ReceiveToFile(stream, kNoDataFromServer, received, most - written)
        == BranchEnd::AttemptEnded)
        return BranchEnd::AttemptEnded;
    if (job.m_bCancelled)
        return BranchEnd::TransferOver;
    if (limit && written + received > *limit)
        return FailPastTheRange(attempt);
    // A server that closed before the length it announced has cut the file short; so may anyone
    // on the way have cut a secure connection that closed without TLS's end of it, when no
    // length says where the file ends.
    if (!BodyIsWhole(stream.EndConfirmed(), limit, written + received))
        return attempt.Fail(kNoDataFromServer, false);
    return EndOfRange(attempt, offset, verdict);
}

// One request of the attempt, in its phases. A redirect to follow ends it with `location` set,
// its body unread, and a 401 with its `challenges`; a range received whole of a file whose size
// nobody has told ends it with `askFrom` set, since the file may go on past it. The attempt then
// goes on with the next request.
BranchEnd RunOneRequest(Attempt &attempt, Socket &socket, const HttpTarget &target, bool useProxy,
    std::uint64_t offset, std::optional<std::string> &location,
    std::optional<std::uint64_t> &askFrom, std::optional<std::vector<HttpChallenge>> &challenges)
{
    CNimbDoc &job = attempt.Job();
    SocketWaits &waits = attempt.Waits();
    const DeadlineScope deadline {waits};

    PlainStream plain(socket, waits);
    std::optional<TlsStream> tls;
    std::string proxyAuthorization;
    const Step opened =
        OpenStream(attempt, socket, target, useProxy, plain, tls, proxyAuthorization);
    if (auto end = attempt.Settle(opened)) {
        WipeText(proxyAuthorization);
        return *end;
    }
    ByteStream &stream = tls ? static_cast<ByteStream &>(*tls) : plain;

    const Step sent =
        SendRequest(stream, target, offset, job.m_resume.validator, proxyAuthorization);
    const bool proxyLoginSent = !proxyAuthorization.empty();
    WipeText(proxyAuthorization);
    if (auto end = attempt.Settle(sent))
        return *end;

    ResponseStart start;
    if (auto end = attempt.Settle(ReadHead(stream, waits, job, start)))
        return *end;
    waits.ClearDeadline();
    // A cancelled job gets no verdict on what the server said: the Cancel has been reported.
    if (job.m_bCancelled)
        return attempt.EndCancelled(Attempt::CancelSeen::BetweenReads);

    // A redirect's body is never written: the next request follows at once.
    const std::optional<StatusLineParts> status = SplitStatusLine(start.head.Collected());
    if (!start.noStatusLine && start.headerEnded && status && IsFollowedRedirect(status->code)) {
        if (const auto found = FindLocation(start.head.Header())) {
            location = std::string(*found);
            return BranchEnd::TransferOver;
        }
    }
    // Nor is a 401's: the next request carries the login, or the attempt ends.
    if (!start.noStatusLine && start.headerEnded && status && status->code == "401") {
        challenges = ChallengesOf(start.head.Header());
        return BranchEnd::TransferOver;
    }

    // The answer to a request for the rest, against what the first answer said of the file.
    const ResumeRequest asked {offset, job.m_resume.validator,
        job.m_resume.wholeFileSize >= 0 ? std::optional<std::uint64_t>(job.m_resume.wholeFileSize)
                                        : std::nullopt};
    const ResumeVerdict verdict = offset > 0 ? ClassifyResumeAnswer(start.head.Collected(), asked)
                                             : ResumeVerdict {ResumeAnswer::Afresh, 0, {}};
    const ResumeAnswer answer = verdict.answer;
    if (answer == ResumeAnswer::Complete) {
        // The part file holds the whole file already.
        job.m_nBytesReceived =
            static_cast<std::int64_t>(std::min<std::uint64_t>(offset, INT64_MAX));
        return BranchEnd::TransferOver;
    }
    if (auto end = attempt.Settle(TakeResumeAnswer(attempt, start, answer, offset)))
        return *end;
    std::optional<std::uint64_t> limit;
    // A plain request through a proxy is answered by the proxy; a tunnel's by the server.
    const bool fromProxy = useProxy && !target.Secure();
    if (auto end = attempt.Settle(
            CheckStatus(attempt, start, fromProxy, proxyLoginSent, offset, verdict, limit)))
        return *end;
    // What a later attempt sends back to resume this file: for the rest of it, the validator it
    // was asked with, which the answer named too or did not name at all.
    if (answer != ResumeAnswer::Append) {
        job.m_resume.validator =
            start.noStatusLine ? std::string() : FindResumeValidator(start.head.Header());
        job.m_resume.contentType = start.noStatusLine
            ? std::string()
            : std::string(FindHeaderField(start.head.Header(), "Content-Type").value_or(""));
    }
    if (answer == ResumeAnswer::Append)
        attempt.ReportResume(offset);
    // The final answer's digests; a redirect's never reach here.
    if (!start.noStatusLine)
        attempt.TakeServerDigests(start.head.Header());

    const BranchEnd end = ReceiveBody(attempt, stream, start, offset, verdict, limit);
    if (end == BranchEnd::TransferOver && answer == ResumeAnswer::Append && !verdict.wholeSize
        && !job.m_bCancelled)
        askFrom = offset + verdict.rangeLength;
    return end;
}

// The body of a sums file's answer, up to one byte past the most a sums file may have; none
// when it is cut or its chunks are broken, or a cancel broke the read off (`cancelled`).
std::optional<std::string> ReadSumsBody(ByteStream &stream, const SocketWaits &waits,
    const ResponseStart &start, const CNimbDoc &job, bool &cancelled)
{
    const std::string_view header = start.head.Header();
    const TransferCoding coding = FindTransferCoding(header);
    if (coding == TransferCoding::Other)
        return std::nullopt;
    const ContentLength length = FindContentLength(header);
    if (coding == TransferCoding::None && length.kind == ContentLength::Kind::Invalid)
        return std::nullopt;
    constexpr std::size_t kMost = kMaxSumsFileSize + 1;
    std::string body;
    ChunkedBody chunks;
    const auto take = [&](std::string_view bytes) {
        while (!bytes.empty() && body.size() < kMost) {
            if (coding != TransferCoding::Chunked) {
                body.append(bytes.substr(0, kMost - body.size()));
                return;
            }
            if (chunks.Current() != ChunkedBody::State::Reading)
                return;
            const std::string_view data = chunks.Next(bytes);
            body.append(data.substr(0, kMost - body.size()));
        }
    };
    const auto ended = [&] {
        if (body.size() >= kMost)
            return true;
        if (coding == TransferCoding::Chunked)
            return chunks.Current() != ChunkedBody::State::Reading;
        return length.kind == ContentLength::Kind::Length && body.size() >= length.length;
    };
    take(start.head.Body());
    take(start.rest);
    char chunk[Attempt::kChunkSize];
    while (!ended() && !job.m_bCancelled) {
        waits.NoteActivity();
        std::size_t count = 0;
        const IoResult result = stream.Read(chunk, sizeof chunk, count);
        if (result == IoResult::Cancelled)
            cancelled = true;
        if (result != IoResult::Ok)
            return std::nullopt;
        if (count == 0)
            break;
        take(std::string_view(chunk, count));
    }
    if (job.m_bCancelled)
        cancelled = true;
    if (coding == TransferCoding::Chunked && chunks.Current() != ChunkedBody::State::Ended
        && body.size() < kMost)
        return std::nullopt;
    if (length.kind == ContentLength::Kind::Length && body.size() < length.length)
        return std::nullopt;
    return body;
}

// Asks the file's own server for the sums file at `candidate`: its checksum of the job's file,
// or none (no such file, an answer that is not a 200, an HTML page, more than 1 MiB, a server
// that could not be reached). A redirect is not followed: a sums file comes from the address it
// was looked for at. `cancelled` is set when a cancel broke it off.
std::optional<Checksum> FetchPublishedChecksum(Attempt &attempt, const HttpTarget &file,
    const SumsFileAddress &candidate, bool useProxy, const HandedOverLines &handed, bool &cancelled)
{
    const RedirectHop hop = FollowLocation(file.address, candidate.address);
    if (!hop.step.GoesOn() || !IsSameOrigin(file.address, hop.address))
        return std::nullopt;
    HttpTarget target = HopTarget(hop, useProxy);
    target.lines = handed.Beside(target.protocol, target.host, target.path);
    CNimbDoc &job = attempt.Job();
    SocketWaits &waits = attempt.Waits();
    const DeadlineScope deadline {waits};
    Socket socket = Socket::CreateTcp();
    if (!socket.IsOpen())
        return std::nullopt;
    PlainStream plain(socket, waits);
    std::optional<TlsStream> tls;
    const auto goesOn = [&](const Step &step) {
        cancelled = cancelled || step.kind == Step::Kind::Cancelled;
        return step.GoesOn();
    };
    std::string proxyAuthorization;
    const bool opened =
        goesOn(OpenStream(attempt, socket, target, useProxy, plain, tls, proxyAuthorization));
    const bool sent = opened
        && goesOn(SendRequest(
            tls ? static_cast<ByteStream &>(*tls) : plain, target, 0, {}, proxyAuthorization));
    WipeText(proxyAuthorization);
    if (!opened)
        return std::nullopt;
    ByteStream &stream = tls ? static_cast<ByteStream &>(*tls) : plain;
    ResponseStart start;
    if (!sent || !goesOn(ReadHead(stream, waits, job, start)) || job.m_bCancelled) {
        cancelled = cancelled || job.m_bCancelled;
        return std::nullopt;
    }
    if (start.noStatusLine || !start.headerEnded || StatusCode(start.head.Collected()) != 200)
        return std::nullopt;
    const std::optional<std::string_view> type =
        FindHeaderField(start.head.Header(), "Content-Type");
    if (type && StartsWithIgnoringCase(*type, "text/html"))
        return std::nullopt;
    const std::optional<std::string> body = ReadSumsBody(stream, waits, start, job, cancelled);
    if (!body)
        return std::nullopt;
    return FindPublishedChecksum(
        *body, job.m_strFileName, candidate.algorithm, candidate.singleFile);
}

// Looks for the file's published checksum when the job asks for it: at each place
// SumsFileAddresses names, in its order, until one gives it. False when a cancel broke it off.
bool LookForPublishedChecksum(
    Attempt &attempt, const HttpTarget &file, bool useProxy, const HandedOverLines &handed)
{
    bool cancelled = false;
    for (const SumsFileAddress &candidate : SumsFileAddresses(file.address)) {
        std::optional<Checksum> found =
            FetchPublishedChecksum(attempt, file, candidate, useProxy, handed, cancelled);
        if (cancelled)
            return false;
        if (found) {
            attempt.AddReportLine(
                PublishedChecksumLine(attempt.Job().m_strFileName, candidate.address));
            attempt.SetPublishedChecksum(std::move(*found));
            return true;
        }
    }
    attempt.AddReportLine(NoPublishedChecksumLine(attempt.Job().m_strFileName));
    return true;
}

} // namespace

BranchEnd RunHttpRequest(Attempt &attempt)
{
    CNimbDoc &job = attempt.Job();

    // Connection. A step that ends the attempt closes it before the file.
    Socket socket = Socket::CreateTcp();
    const Attempt::ClosedOnEnd socketClosed(attempt, socket);
    if (!socket.IsOpen())
        return attempt.Fail(kCouldNotCreateSocket, false);
    // Any part file of the download is resumed: its last bytes, asked for again, must come back
    // the same, and a validator makes sure of the rest where the server gives one.
    if (!attempt.CreateDownloadFile(true))
        return attempt.FailCreateFile();
    std::uint64_t offset = attempt.File().ResumedAt();

    // One request, one more for each redirect followed, one more with the site's login after a
    // 401, and one more for the rest after each range of unknown end: the file keeps the name
    // the job gave it, and takes only the body of the last answer, or the ranges that follow
    // one another.
    const bool useProxy = job.m_bUseProxy != 0;
    HttpTarget target = FirstTarget(job, useProxy);
    // What the browser handed over goes with these requests alone.
    HandedOverLines handed(job.m_secrets.get(), target.host);
    target.lines = handed.Next(target.protocol, target.host, target.path);
    if (job.m_bFindChecksum && !LookForPublishedChecksum(attempt, target, useProxy, handed))
        return attempt.EndCancelled(Attempt::CancelSeen::BetweenReads);
    RedirectChain chain(target.address);
    for (;;) {
        std::optional<std::string> location;
        std::optional<std::uint64_t> askFrom;
        std::optional<std::vector<HttpChallenge>> challenges;
        const BranchEnd end =
            RunOneRequest(attempt, socket, target, useProxy, offset, location, askFrom, challenges);
        if (challenges) {
            socket.Close();
            if (auto refused = attempt.Settle(AnswerLogin(attempt, *challenges, target)))
                return *refused;
            socket = Socket::CreateTcp();
            if (!socket.IsOpen())
                return attempt.Fail(kCouldNotCreateSocket, false);
            continue;
        }
        if (askFrom) {
            socket.Close();
            offset = *askFrom;
            socket = Socket::CreateTcp();
            if (!socket.IsOpen())
                return attempt.Fail(kCouldNotCreateSocket, false);
            continue;
        }
        if (!location)
            return end;
        socket.Close();
        const RedirectHop hop = FollowLocation(target.address, *location);
        if (auto refused = attempt.Settle(hop.step))
            return *refused;
        if (auto refused = attempt.Settle(chain.Take(hop.address)))
            return *refused;
        attempt.AddReportLine(RedirectLine(hop.address));
        target = HopTarget(hop, useProxy);
        target.lines = handed.Next(target.protocol, target.host, target.path);
        socket = Socket::CreateTcp();
        if (!socket.IsOpen())
            return attempt.Fail(kCouldNotCreateSocket, false);
    }
}
