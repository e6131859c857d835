// The header phase of an HTTP response and its status check, fed the response in the pieces a
// peer sent it in, with the same loop as the worker's: a chunk of at most 1024 bytes per
// receive, the first topped up to 7 bytes, collected until the blank line that ends the header
// block, the buffer taking what fits.

#include "Attempt.h"
#include "ChunkedInput.h"
#include "HttpResponseHead.h"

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
        const HttpResponseHead::Step step = head.Add(chunk, chunkSize);
        receivedBefore += chunkSize;
        if (step == HttpResponseHead::Step::NoStatusLine) {
            Check(
                collectedBefore == 0 && !std::string_view(chunk, chunkSize).starts_with("HTTP/1."));
            noStatusLine = true;
            break;
        }
        // What was collected is what arrived, as much of it as fits.
        Check(head.Collected().size() <= HttpResponseHead::kCapacity);
        Check(head.Collected() == std::string_view(stream).substr(0, head.Collected().size()));
        Check(head.LastTaken() == head.Collected().size() - collectedBefore);
        if (step == HttpResponseHead::Step::TooLong) {
            Check(head.Collected().size() == HttpResponseHead::kCapacity);
            Check(head.Collected().find(kHeaderEnd) == std::string_view::npos);
            return 0; // "Invalid response from the server"
        }
        if (step == HttpResponseHead::Step::HeaderEnded) {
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

    // The status check.
    if (!noStatusLine) {
        const HttpStatusCheck status = CheckStatusLine(head.Collected(), false);
        if (!status.goOn) {
            constexpr std::string_view kDownloadError = "Download error: ";
            Check(status.failure == "Invalid response from the server"
                || status.failure.starts_with(kDownloadError));
            // An error's reason phrase reaches the report escaped: no control character.
            for (const char c : status.failure)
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
