#include "transfer/http/ProxyTunnel.h"

#include "text/NetworkText.h"
#include "transfer/auth/Credentials.h"
#include "transfer/http/HttpHeaderField.h"
#include "transfer/http/HttpResponseHead.h"
#include "transfer/net/AttemptState.h"
#include "transfer/net/ByteStream.h"
#include "transfer/texts/WorkerTexts.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace {

using namespace WorkerTexts;

// The longest answer header block taken, as for a response's.
constexpr std::size_t kMaxAnswer = 10240;

} // namespace

std::string ConnectRequest(
    const std::string &host, std::int32_t port, const std::string &proxyAuthorization)
{
    // An IPv6 address is written in brackets, so that its colons are not read as the port's.
    const std::string where = (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":"
        + std::to_string(port);
    return "CONNECT " + where + " HTTP/1.1\r\nHost: " + where + "\r\n"
        + (proxyAuthorization.empty() ? std::string()
                                      : "Proxy-Authorization: " + proxyAuthorization + "\r\n")
        + "\r\n";
}

Step OpenTunnel(ByteStream &proxy, const SocketWaits &waits, const std::string &host,
    std::int32_t port, const std::string &proxyAuthorization)
{
    std::string request = ConnectRequest(host, port, proxyAuthorization);
    const IoResult sent = proxy.Write(request.data(), request.size());
    WipeText(request);
    if (sent != IoResult::Ok)
        return Step::FromIo(sent, kCouldNotDownload);

    // The server says nothing before the client's first TLS message, so after a 2xx answer the
    // proxy sends nothing more: nothing of the tunnel is read here.
    std::string answer;
    char chunk[ByteStream::kMaxRead];
    std::optional<std::size_t> headerEnd;
    while (!headerEnd) {
        waits.NoteActivity();
        std::size_t received = 0;
        if (const IoResult result = proxy.Read(chunk, sizeof chunk, received);
            result != IoResult::Ok)
            return Step::FromIo(result, kNoDataFromServer);
        if (received == 0 || answer.size() + received > kMaxAnswer)
            return Step::Failed(kInvalidResponse);
        answer.append(chunk, received);
        headerEnd =
            FindHeadEnd(answer, answer.size() - std::min<std::size_t>(answer.size(), received + 2));
    }
    if (answer.rfind("HTTP/1.", 0) != 0)
        return Step::Failed(kInvalidResponse);

    // "HTTP/1.1 200 Connection established": the code, then the reason phrase.
    const std::optional<StatusLineParts> parts = SplitStatusLine(answer);
    if (!parts)
        return Step::Failed(kInvalidResponse);
    const auto [code, reason] = *parts;
    if (code.size() != 3 || code.front() != '2') {
        const int number = StatusCode(answer).value_or(0);
        if (number == 407)
            return Step::Failed(
                proxyAuthorization.empty() ? kProxyAsksForLogin : kProxyRefusedLogin, true);
        return Step::Failed(DownloadError(ReasonPhraseText(reason)), EndsTheJobAtOnce(number));
    }
    // A refusal may come with a page; an open tunnel's first bytes are the server's, after ours.
    if (*headerEnd != answer.size())
        return Step::Failed(kInvalidResponse);
    return Step::GoOn();
}
