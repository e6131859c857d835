// The header phase of an HTTP response and its status check, fed the response in the pieces a
// peer sent it in, with the same loop as the worker's: a chunk of at most 1024 bytes per
// receive, the first topped up to 7 bytes, collected until the blank line that ends the header
// block, the buffer taking what fits. A redirect's Location is read against a plain and a secure
// address, as the worker would follow it.

#include "tests/fuzz/ChunkedInput.h"
#include "transfer/Attempt.h"
#include "transfer/http/HttpResponseHead.h"
#include "transfer/http/Redirect.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t kMinimumChunk = 7;
constexpr std::string_view kHeaderEnd = "\r\n\r\n";

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool IsControlOrBlank(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte >= 0x7F;
}

// Where a Location leads from current, and what the next request would be.
void CheckRedirect(const std::string &current, std::string_view location)
{
    const RedirectHop hop = FollowLocation(current, location);
    if (!hop.step.GoesOn()) {
        Check(hop.step.final && hop.step.message.starts_with("The server redirected "));
        return;
    }
    Check(hop.step.message.empty());
    Check(hop.protocol == "http" || hop.protocol == "https");
    // A secure download never goes on in the clear.
    if (current.starts_with("https:"))
        Check(hop.protocol == "https");
    Check(!hop.host.empty() && hop.port >= 1 && hop.port <= 65535);
    Check(hop.path.starts_with("/"));
    // Nothing that could end the request line or add a line to it.
    for (const std::string *text : {&hop.address, &hop.host, &hop.path})
        Check(std::none_of(text->begin(), text->end(), IsControlOrBlank));
    Check(hop.address.size() <= kMaxRedirectAddressLength);
    Check(hop.address.starts_with(hop.protocol + "://"));
    Check(hop.address.ends_with(hop.path));
    Check(RedirectLine(hop.address) == "Redirected to " + hop.address);
    // The address a hop leads to leads to itself again, and asking for it twice is a loop.
    const RedirectHop again = FollowLocation(hop.address, hop.address);
    Check(again.step.GoesOn() && again.address == hop.address && again.path == hop.path);
    RedirectChain chain(current);
    const Step loop = Step::Failed("The server redirected in a loop", true);
    const Step first = chain.Take(hop.address);
    Check(chain.Take(hop.address) == loop);
    Check(first.GoesOn() || first == loop);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    ChunkedInput input(data, size, Attempt::kChunkSize);
    const std::string stream = input.Stream();

    HttpResponseHead head;
    char chunk[Attempt::kChunkSize];
    std::size_t chunkSize = 0;
    std::string_view rest;
    bool noStatusLine = false;
    bool headerEnded = false;
    bool closed = false;
    std::size_t receivedBefore = 0; // stream bytes in earlier chunks
    while (!closed) {
        chunkSize = 0;
        bool received = true;
        std::size_t count = 0;
        do {
            received = input.Receive(chunk + chunkSize, sizeof chunk - chunkSize, count);
            chunkSize += count;
        } while (received && count > 0 && head.Collected().empty() && chunkSize < kMinimumChunk);
        if (!received)
            return 0; // "Did not receive data from server"
        closed = count == 0;
        if (closed && head.Collected().empty())
            chunkSize = 0;
        if (chunkSize == 0)
            break;
        Check(stream.compare(receivedBefore, chunkSize, chunk, chunkSize) == 0);
        const std::size_t collectedBefore = head.Collected().size();
        const HttpResponseHead::Progress progress = head.Add(chunk, chunkSize);
        receivedBefore += chunkSize;
        if (progress == HttpResponseHead::Progress::NoStatusLine) {
            Check(
                collectedBefore == 0 && !std::string_view(chunk, chunkSize).starts_with("HTTP/1."));
            noStatusLine = true;
            break;
        }
        // What was collected is what arrived, as much of it as fits.
        Check(head.Collected().size() <= HttpResponseHead::kCapacity);
        Check(head.Collected() == std::string_view(stream).substr(0, head.Collected().size()));
        Check(head.LastTaken() == head.Collected().size() - collectedBefore);
        if (progress == HttpResponseHead::Progress::TooLong) {
            Check(head.Collected().size() == HttpResponseHead::kCapacity);
            Check(head.Collected().find(kHeaderEnd) == std::string_view::npos);
            return 0; // "Invalid response from the server"
        }
        if (progress == HttpResponseHead::Progress::HeaderEnded) {
            headerEnded = true;
            rest = std::string_view(chunk, chunkSize).substr(head.LastTaken());
            break;
        }
        Check(head.LastTaken() == chunkSize);
        Check(head.Collected().find(kHeaderEnd) == std::string_view::npos);
        Check(head.Body().empty());
    }

    if (headerEnded) {
        const std::string_view header = head.Header();
        Check(header.ends_with(kHeaderEnd));
        Check(header.find(kHeaderEnd) == header.size() - kHeaderEnd.size());
        Check(std::string(header) + std::string(head.Body()) == std::string(head.Collected()));
        // Nothing of what arrived is lost: the body's first parts follow the header block.
        Check(std::string(head.Body()) + std::string(rest)
            == stream.substr(header.size(), receivedBefore - header.size()));
    }

    // A redirect the worker follows rather than check its status.
    if (!noStatusLine && headerEnded) {
        const std::string_view line = head.Collected().substr(0, head.Collected().find("\r\n"));
        const std::size_t space = line.find(' ');
        const std::string_view code = space == std::string_view::npos
            ? std::string_view()
            : line.substr(space + 1, line.substr(space + 1).find(' '));
        if (const auto location = FindLocation(head.Header());
            location && IsFollowedRedirect(code)) {
            Check(location->find("\r\n") == std::string_view::npos);
            CheckRedirect("http://alpha.example:8080/dir/f.bin?x=1", *location);
            CheckRedirect("https://alpha.example/dir/f.bin", *location);
            return 0;
        }
    }

    // The status check.
    if (!noStatusLine) {
        const Step status = CheckStatusLine(head.Collected(), false);
        if (!status.GoesOn()) {
            constexpr std::string_view kDownloadError = "Download error: ";
            Check(status.message == "Invalid response from the server"
                || status.message.starts_with(kDownloadError));
            // An error's reason phrase reaches the report escaped: no control character.
            for (const char c : status.message)
                Check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
        } else {
            const std::string_view line = head.Collected().substr(0, head.Collected().find("\r\n"));
            const std::string_view code = line.substr(line.find(' ') + 1, 3);
            Check(code.size() == 3 && code.front() == '2' && code != "206");
            const ContentLength length = FindContentLength(head.Header());
            if (length.kind == ContentLength::Kind::Length)
                Check(head.Header().find(std::to_string(length.length)) != std::string_view::npos);
        }
    }

    // What the body's first writes would take.
    const std::string_view firstPart =
        noStatusLine ? std::string_view(chunk, chunkSize) : head.Body();
    Check(firstPart.size() <= HttpResponseHead::kCapacity);
    Check(stream.find(firstPart) != std::string::npos);
    return 0;
}
