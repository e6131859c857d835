// The plain stream's read-ahead against scripted servers: whatever the server's pace, the reader
// sees every byte, in order, at most 1 KiB a read, and the end or the silence where the server
// put it.

#include "transfer/net/PlainStream.h"
#include "job/CancelRequest.h"
#include "tests/support/CaseName.h"
#include "tests/support/servers/ScriptedServer.h"
#include "transfer/net/AttemptState.h"
#include "transfer/net/Socket.h"
#include "transfer/net/SocketWaits.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr auto kInactivityLimit = 600ms;

// A server's answer of `size` bytes that tell their place.
std::string Counted(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>('a' + (i * 7 + i / 1024) % 26);
    return bytes;
}

ScriptStep Trickle(const std::string &bytes)
{
    std::vector<std::string> pieces;
    for (const char c : bytes)
        pieces.emplace_back(1, c);
    return ScriptStep::SendApart(pieces);
}

struct Read
{
    IoResult result = IoResult::Ok;
    std::string bytes;
    std::size_t largestRead = 0;
    std::size_t reads = 0;
};

class PlainConnection
{
public:
    explicit PlainConnection(const ScriptedServer &server)
        : m_waits(Timings())
    {
        g_bCancelRequest = 0;
        g_tLastActivity = SteadyMilliseconds();
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(server.Port()));
        ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        EXPECT_EQ(m_waits.Connect(m_socket, address), IoResult::Ok);
    }

    static WorkerTimings Timings()
    {
        WorkerTimings timings;
        timings.inactivityLimit = kInactivityLimit;
        timings.waitSlice = 20ms;
        return timings;
    }

    // As a data loop reads: the activity stamped before each read, until the end or a failure.
    Read ReadAll()
    {
        Read read;
        char chunk[4096]; // more than a read may hand out
        for (;;) {
            g_tLastActivity = SteadyMilliseconds();
            std::size_t count = 0;
            read.result = m_stream.Read(chunk, sizeof chunk, count);
            if (read.result != IoResult::Ok || count == 0)
                return read;
            ++read.reads;
            read.largestRead = std::max(read.largestRead, count);
            read.bytes.append(chunk, count);
        }
    }

    Socket m_socket = Socket::CreateTcp();
    SocketWaits m_waits;
    PlainStream m_stream {m_socket, m_waits};
};

struct ReadAheadCase
{
    const char *name;
    ScriptedServer::Script script;
    std::string bytes;
    IoResult result;
};

const std::string kBig = Counted(std::size_t {300} * 1024);
const std::string kTail = Counted(25);

const ReadAheadCase kReadAheadCases[] = {
    {"more than a buffer at once, then the end", {ScriptStep::Send(kBig)}, kBig, IoResult::Ok},
    {"byte by byte", {ScriptStep::SendApart({"a", "b", "c", "d", "e"})}, "abcde", IoResult::Ok},
    {"a slow drip after a full buffer", {ScriptStep::Send(kBig), Trickle(kTail)}, kBig + kTail,
        IoResult::Ok},
    {"silence past the limit in the middle of a buffer",
        {ScriptStep::Send(kBig), ScriptStep::StaySilent()}, kBig, IoResult::Failed},
    {"silence after a slow drip", {Trickle(kTail), ScriptStep::StaySilent()}, kTail,
        IoResult::Failed},
};

class PlainReadAhead : public testing::TestWithParam<ReadAheadCase>
{
};

TEST_P(PlainReadAhead, EveryByteComesInOrderAtMostOneKibibyteARead)
{
    const auto &[name, script, bytes, result] = GetParam();
    ScriptedServer server(script);
    PlainConnection connection(server);
    const Read read = connection.ReadAll();
    EXPECT_EQ(read.result, result);
    EXPECT_EQ(read.bytes.size(), bytes.size());
    EXPECT_TRUE(read.bytes == bytes);
    EXPECT_LE(read.largestRead, ByteStream::kMaxRead);
    EXPECT_EQ(g_bCancelRequest, 0);
}

INSTANTIATE_TEST_SUITE_P(PlainStream, PlainReadAhead, testing::ValuesIn(kReadAheadCases),
    [](const auto &row) { return CaseName(row.param.name); });

// What has come is read from the socket at once, far ahead of the reader.
TEST(PlainStream, ReadsAheadOfTheReaderWithOneReceive)
{
    ScriptedServer server({ScriptStep::Send(kBig), ScriptStep::StaySilent()});
    PlainConnection connection(server);
    std::this_thread::sleep_for(200ms); // all of it on the way
    char chunk[ByteStream::kMaxRead];
    std::size_t count = 0;
    g_tLastActivity = SteadyMilliseconds();
    ASSERT_EQ(connection.m_stream.Read(chunk, sizeof chunk, count), IoResult::Ok);
    EXPECT_EQ(count, sizeof chunk);
    EXPECT_GT(connection.m_stream.Buffered(), 16 * ByteStream::kMaxRead);
}

// The limit counts from the last byte that came from the socket, not from the reader's last
// read: a reader that took its time over the buffer finds the limit already spent.
TEST(PlainStream, TheInactivityLimitCountsFromTheLastByteFromTheSocket)
{
    ScriptedServer server({ScriptStep::Send("abc"), ScriptStep::StaySilent()});
    PlainConnection connection(server);
    char chunk[ByteStream::kMaxRead];
    std::size_t count = 0;
    g_tLastActivity = SteadyMilliseconds();
    ASSERT_EQ(connection.m_stream.Read(chunk, 1, count), IoResult::Ok);
    ASSERT_EQ(connection.m_stream.Read(chunk, 2, count), IoResult::Ok);
    std::this_thread::sleep_for(kInactivityLimit + 100ms); // a slow disk
    g_tLastActivity = SteadyMilliseconds();
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(connection.m_stream.Read(chunk, sizeof chunk, count), IoResult::Failed);
    // At the first look, not a whole limit later.
    EXPECT_LT(std::chrono::steady_clock::now() - before, kInactivityLimit / 2);
}

} // namespace
