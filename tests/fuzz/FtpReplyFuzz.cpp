// The FTP reply reader over a real socket, fed the server's bytes in the pieces the server sent
// them in: a writer thread sends each piece as one record of a sequenced-packet socket pair, so
// every receive of the reader (at most 255 bytes) gets exactly one piece. Every reply must come
// out as RFC 959 reads the joined stream, whatever the cuts, until the stream ends, as the worker
// reads a whole dialogue, and the text each reply leaves for a look at it is its own.

#include "job/CancelRequest.h"
#include "tests/fuzz/ChunkedInput.h"
#include "transfer/ftp/FtpControl.h"
#include "transfer/net/AttemptState.h"
#include "transfer/net/Socket.h"
#include "transfer/net/SocketWaits.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::string_view kLineEnd = "\r\n";

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The code of a whole first line: white space skipped, an optional sign, digits up to the first
// non-digit, held at INT_MAX.
int CodeOf(std::string_view line)
{
    std::size_t at = 0;
    while (at < line.size() && (line[at] == ' ' || (line[at] >= '\t' && line[at] <= '\r')))
        ++at;
    bool negative = false;
    if (at < line.size() && (line[at] == '+' || line[at] == '-'))
        negative = line[at++] == '-';
    long long value = 0;
    for (; at < line.size() && IsDigit(line[at]); ++at)
        value = std::min<long long>(value * 10 + (line[at] - '0'), INT_MAX);
    return static_cast<int>(negative ? -value : value);
}

struct Reply
{
    bool complete = false;
    std::size_t end = 0; // just past its last CR LF
    int code = 0;
};

// The reply that begins at `start` of the stream, read straight from RFC 959: one line, unless
// the first begins with three digits and a hyphen; then up to the first later line that begins
// with those digits and a space.
Reply ExpectedReply(std::string_view stream, std::size_t start)
{
    const std::size_t firstEnd = stream.find(kLineEnd, start);
    if (firstEnd == std::string_view::npos)
        return {};
    const std::string_view first = stream.substr(start, firstEnd - start);
    const int code = CodeOf(first);
    const bool multiLine = first.size() >= 4 && IsDigit(first[0]) && IsDigit(first[1])
        && IsDigit(first[2]) && first[3] == '-';
    if (!multiLine)
        return {true, firstEnd + kLineEnd.size(), code};
    const std::string marker = std::string(first.substr(0, 3)) + ' ';
    for (std::size_t lineStart = firstEnd + kLineEnd.size();;) {
        const std::size_t lineEnd = stream.find(kLineEnd, lineStart);
        if (lineEnd == std::string_view::npos)
            return {};
        if (stream.substr(lineStart, lineEnd - lineStart).starts_with(marker))
            return {true, lineEnd + kLineEnd.size(), code};
        lineStart = lineEnd + kLineEnd.size();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const ChunkedInput input(data, size, kReplyChunkBytes);
    const std::vector<std::string> &pieces = input.Pieces();
    const std::string stream = input.Stream();

    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
        std::abort();
    ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    std::thread writer([&pieces, fd = ends[1]] {
        for (const std::string &piece : pieces) {
            if (::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL)
                != static_cast<ssize_t>(piece.size()))
                break; // the reader has gone
        }
        ::close(fd);
    });

    {
        g_bCancelRequest = 0;
        g_tLastActivity = SteadyMilliseconds();
        SocketWaits waits {WorkerTimings {}};
        Socket control(ends[0]);
        FtpControl channel(waits, control);

        // The whole dialogue, reply by reply; the stream's end is no complete reply.
        std::size_t offset = 0;
        for (;;) {
            int code = INT_MIN;
            const FtpSenderResult result = channel.ReadNextReply(code);
            const Reply expected = ExpectedReply(stream, offset);
            if (!expected.complete) {
                Check(result == kNoCompleteReply);
                break;
            }
            Check(result == kReplyComplete);
            Check(code == expected.code);
            // The reply's own text, as far as it is kept, and nothing of the next.
            Check(channel.LastReply()
                == std::string_view(stream).substr(
                    offset, std::min(expected.end - offset, kKeptReplyBytes)));
            offset = expected.end;
        }
    } // closes the reader's end, so a writer still sending stops
    writer.join();
    return 0;
}
