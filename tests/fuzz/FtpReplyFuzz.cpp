// The FTP reply reader over a real socket, fed the server's bytes in the pieces the server sent
// them in: a writer thread sends each piece as one record of a sequenced-packet socket pair, so
// every receive of the reader (at most 255 bytes) gets exactly one piece. The first reply must
// come out as the reply algorithm says; the replies behind it are read the same way until the
// stream ends, as the worker reads a whole dialogue.

#include "AttemptState.h"
#include "CancelRequest.h"
#include "ChunkedInput.h"
#include "FtpControl.h"
#include "Socket.h"
#include "SocketWaits.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <string>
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

// The reply algorithm, read straight: the marker is the first three characters and a space (or
// the whole of a shorter first chunk); chunks are appended until the reply text holds it; then
// CR LF is looked for from the marker on, and after that in each later chunk alone.
FtpSenderResult ExpectedFirstReply(const std::vector<std::string> &pieces)
{
    const std::string &first = pieces.front();
    const std::string marker = first.size() >= 3 ? first.substr(0, 3) + ' ' : first;
    std::string text = first;
    std::size_t next = 1;
    while (text.find(marker) == std::string::npos) {
        if (next == pieces.size())
            return kNoCompleteReply;
        text += pieces[next++];
    }
    if (text.find(kLineEnd, text.find(marker)) != std::string::npos)
        return kReplyComplete;
    for (;;) {
        if (next == pieces.size())
            return kNoCompleteReply;
        if (pieces[next++].find(kLineEnd) != std::string::npos)
            return kReplyComplete;
    }
}

// The code as the C library reads a decimal number; ParseReplyCode holds what does not fit an
// int at INT_MAX (or its negative).
void CheckReplyCode(const std::string &chunk)
{
    const int code = ParseReplyCode(chunk);
    errno = 0;
    const long expected = std::strtol(chunk.c_str(), nullptr, 10);
    if (errno == 0 && expected <= INT_MAX && expected >= -INT_MAX)
        Check(code == expected);
    else
        Check(code == INT_MAX || code == -INT_MAX);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const ChunkedInput input(data, size, kReplyChunkBytes);
    const std::vector<std::string> &pieces = input.Pieces();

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

        std::string chunk;
        FtpSenderResult result = channel.ReceiveChunk(chunk);
        Check(result == (pieces.empty() ? kNoCompleteReply : kReplyComplete));
        if (result == kReplyComplete) {
            Check(chunk == pieces.front());
            CheckReplyCode(chunk);
            result = channel.ReadReply(chunk);
            Check(result == ExpectedFirstReply(pieces));
        }
        // The rest of the dialogue: every read ends, complete or not.
        while (result == kReplyComplete) {
            result = channel.ReceiveChunk(chunk);
            if (result != kReplyComplete)
                break;
            Check(!chunk.empty() && chunk.size() <= kReplyChunkBytes);
            CheckReplyCode(chunk);
            result = channel.ReadReply(chunk);
        }
        Check(result == kNoCompleteReply || result == kReplyComplete);
    } // closes the reader's end, so a writer still sending stops
    writer.join();
    return 0;
}
