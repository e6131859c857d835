// The header phase of an HTTP response and its status check, fed the response in the pieces a
// peer sent it in, with the same loop as the worker's: a chunk of at most 1024 bytes per
// receive, the first topped up to 7 bytes, collected until the blank line that ends the header
// block (lines ending in CR LF or a bare LF), interim answers passed over, the buffer taking what
// fits. A redirect's Location is read against a plain and a secure address, as the worker would
// follow it. What follows the head is read as a chunked body too, whole and a byte at a time.

#include "tests/fuzz/ChunkedInput.h"
#include "transfer/Attempt.h"
#include "transfer/http/ChunkedBody.h"
#include "transfer/http/HttpHeaderField.h"
#include "transfer/http/HttpResponseHead.h"
#include "transfer/http/Redirect.h"
#include "transfer/http/RetryAfter.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace {

constexpr std::size_t kMinimumChunk = 7;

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

// The chunked body in `bytes`, read in pieces of `piece` bytes: its data, and how it ended.
std::pair<std::string, ChunkedBody::State> DecodeChunked(std::string_view bytes, std::size_t piece)
{
    ChunkedBody body;
    std::string data;
    while (!bytes.empty() && body.Current() == ChunkedBody::State::Reading) {
        std::string_view part = bytes.substr(0, piece);
        const std::size_t before = part.size();
        while (!part.empty() && body.Current() == ChunkedBody::State::Reading) {
            const std::size_t left = part.size();
            const std::string_view run = body.Next(part);
            // Every call reads something while the body goes on, and data is what it read.
            Check(part.size() < left || body.Current() != ChunkedBody::State::Reading);
            Check(run.size() <= left - part.size());
            data += run;
        }
        bytes.remove_prefix(before - part.size());
    }
    return {data, body.Current()};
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
        const std::size_t collectedBefore = head.Collected().size() + head.Passed();
        const HttpResponseHead::Progress progress = head.Add(chunk, chunkSize);
        receivedBefore += chunkSize;
        if (progress == HttpResponseHead::Progress::NoStatusLine) {
            Check(
                collectedBefore == 0 && !std::string_view(chunk, chunkSize).starts_with("HTTP/1."));
            noStatusLine = true;
            break;
        }
        // What was collected is what arrived after the interim answers, as much of it as fits.
        const std::size_t passed = head.Passed();
        Check(head.Collected().size() + passed <= HttpResponseHead::kCapacity);
        Check(head.Collected() == std::string_view(stream).substr(passed, head.Collected().size()));
        Check(head.LastTaken() == head.Collected().size() + passed - collectedBefore);
        if (progress == HttpResponseHead::Progress::InvalidAfterInterim) {
            Check(passed > 0);
            return 0; // "Invalid response from the server"
        }
        if (progress == HttpResponseHead::Progress::TooLong) {
            Check(head.Collected().size() + passed == HttpResponseHead::kCapacity);
            Check(!FindHeadEnd(head.Collected()));
            return 0; // "Invalid response from the server"
        }
        if (progress == HttpResponseHead::Progress::HeaderEnded) {
            headerEnded = true;
            rest = std::string_view(chunk, chunkSize).substr(head.LastTaken());
            break;
        }
        Check(head.LastTaken() == chunkSize);
        Check(!FindHeadEnd(head.Collected()));
        Check(head.Body().empty());
    }

    if (headerEnded) {
        const std::string_view header = head.Header();
        Check(header.ends_with("\n\n") || header.ends_with("\n\r\n"));
        Check(FindHeadEnd(header) == header.size());
        Check(std::string(header) + std::string(head.Body()) == std::string(head.Collected()));
        // An interim answer is never the response.
        const std::optional<int> code = StatusCode(header);
        Check(!code || *code < 100 || *code > 199 || *code == 101);
        // Nothing of what arrived is lost: the body's first parts follow the header block.
        const std::size_t bodyStart = head.Passed() + header.size();
        Check(std::string(head.Body()) + std::string(rest)
            == stream.substr(bodyStart, receivedBefore - bodyStart));
        // A Retry-After asks for no negative wait, against any clock.
        if (const auto retryAfter = FindHeaderField(header, "Retry-After")) {
            for (const std::int64_t now : {std::int64_t {0}, std::int64_t {1'799'013'600}}) {
                const std::optional<std::int32_t> seconds = RetryAfterSeconds(*retryAfter, now);
                Check(!seconds || *seconds >= 0);
            }
        }
        // A chunked body reads the same in one piece as a byte at a time.
        const std::string_view body = std::string_view(stream).substr(bodyStart);
        const auto whole = DecodeChunked(body, body.size());
        const auto bytewise = DecodeChunked(body, 1);
        Check(whole == bytewise);
        Check(whole.first.size() <= body.size());
    }

    // A redirect the worker follows rather than check its status.
    if (!noStatusLine && headerEnded) {
        const std::string_view line = ReadHeadLine(head.Collected(), 0).text;
        const std::size_t space = line.find(' ');
        const std::string_view code = space == std::string_view::npos
            ? std::string_view()
            : line.substr(space + 1, line.substr(space + 1).find(' '));
        if (const auto location = FindLocation(head.Header());
            location && IsFollowedRedirect(code)) {
            Check(location->find('\n') == std::string_view::npos);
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
            const std::string_view line = ReadHeadLine(head.Collected(), 0).text;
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
