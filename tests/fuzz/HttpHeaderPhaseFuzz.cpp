// The header phase of an HTTP response and its status check, fed the response in the pieces a
// peer sent it in, with the same loop as the worker's: a chunk of at most 1024 bytes per
// receive, topped up to 7 bytes, collected until the blank line that ends the header block.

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
    bool noStatusLine = false;
    bool headerEnded = false;
    std::size_t receivedBefore = 0; // stream bytes in earlier chunks
    for (;;) {
        chunkSize = 0;
        bool received = true;
        std::size_t count = 0;
        do {
            received = input.Receive(chunk + chunkSize, sizeof chunk - chunkSize, count);
            chunkSize += count;
        } while (received && count > 0 && chunkSize < kMinimumChunk);
        if (!received)
            return 0; // "Did not receive data from server"
        if (count == 0) {
            chunkSize = 0;
            break;
        }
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
        if (step == HttpResponseHead::Step::TooLong) {
            Check(collectedBefore + chunkSize > HttpResponseHead::kCapacity);
            Check(head.Collected().size() == collectedBefore);
            return 0; // "Invalid response from the server"
        }
        // What was collected is exactly what arrived, and fits.
        Check(head.Collected() == std::string_view(stream).substr(0, receivedBefore));
        Check(head.Collected().size() <= HttpResponseHead::kCapacity);
        if (step == HttpResponseHead::Step::HeaderEnded) {
            headerEnded = true;
            break;
        }
        Check(head.Collected().find(kHeaderEnd) == std::string_view::npos);
        Check(head.Body().empty());
    }

    if (headerEnded) {
        const std::string_view header = head.Header();
        Check(header.ends_with(kHeaderEnd));
        Check(header.find(kHeaderEnd) == header.size() - kHeaderEnd.size());
        Check(std::string(header) + std::string(head.Body()) == std::string(head.Collected()));
    }

    // The status check.
    if (!noStatusLine) {
        const HttpStatusCheck status = CheckStatusLine(head.Collected());
        if (!status.goOn) {
            constexpr std::string_view kDownloadError = "Download error: ";
            Check(status.failure == "Invalid response from the server"
                || status.failure.starts_with(kDownloadError));
            if (status.failure.starts_with(kDownloadError)) {
                const std::string_view line =
                    head.Collected().substr(0, head.Collected().find("\r\n"));
                Check(line.find(status.failure.substr(kDownloadError.size()))
                    != std::string_view::npos);
            }
        } else if (const auto length = FindContentLength(head.Header())) {
            Check(head.Header().find(std::to_string(*length)) != std::string_view::npos);
        }
    }

    // What the body's first write would take.
    const std::string_view firstPart =
        noStatusLine ? std::string_view(chunk, chunkSize) : head.Body();
    Check(firstPart.size() <= HttpResponseHead::kCapacity);
    Check(stream.find(firstPart) != std::string::npos);
    return 0;
}
