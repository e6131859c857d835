// Each test server hands out real bytes: fetched with the tiny client of SelfTestClient.h.

#include "tests/support/Files.h"
#include "tests/support/servers/Loopback.h"
#include "tests/support/servers/NginxServer.h"
#include "tests/support/servers/PyftpdlibServer.h"
#include "tests/support/servers/ScriptedServer.h"
#include "tests/support/servers/SelfTestClient.h"
#include "tests/support/servers/SquidProxy.h"
#include "tests/support/servers/TestFiles.h"
#include "tests/support/servers/VsftpdServer.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using selftest::FtpMode;
using selftest::FtpRetrieve;
using selftest::HttpGet;
using Step = ScriptStep;

namespace {

constexpr std::uint32_t kSeed = 7;
constexpr std::size_t kSmallFileSize = 100000;

// Compares without printing megabytes when they differ.
::testing::AssertionResult SameBytes(const std::string &expected, const std::string &actual)
{
    // The four-iterator mismatch below stops at the end of the shorter string, so a cut reply is
    // handled too: 10 bytes expected and 7 matching ones received give "first difference at byte
    // 7".
    if (expected == actual)
        return ::testing::AssertionSuccess();
    const auto [at, ignored] =
        std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
    return ::testing::AssertionFailure()
        << "got " << actual.size() << " bytes, expected " << expected.size()
        << ", first difference at byte " << (at - expected.begin());
}

// Puts a generated file under a server's root and returns it as read back from disk, which gives
// the caller the bytes the server should deliver. The name is the plain file name, blanks
// included, not an escaped URL path.
std::string Put(const std::filesystem::path &root, const std::string &name, std::size_t size)
{
    WriteTestFile(root / name, size, kSeed);
    return ReadFileText(root / name);
}

// Listing /proc/self/fd opens a descriptor of its own, which is counted as well. The number is
// therefore good for comparing two calls, where that extra one cancels out, and not as an exact
// count.
std::size_t OpenDescriptors()
{
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
            std::filesystem::directory_iterator()));
}

std::uint16_t PeerPort(int fd, std::string &address)
{
    sockaddr_in peer {};
    socklen_t length = sizeof peer;
    ::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    address = text;
    return ntohs(peer.sin_port);
}

} // namespace

// --- generated files

TEST(TestFilesTest, BytesFollowTheSeedAndHoldZeroBytes)
{
    const std::string bytes = TestFileBytes(kLargeTestFileSize, kSeed);
    EXPECT_EQ(bytes.size(), kLargeTestFileSize);
    EXPECT_EQ(bytes, TestFileBytes(kLargeTestFileSize, kSeed));
    EXPECT_NE(bytes, TestFileBytes(kLargeTestFileSize, kSeed + 1));
    EXPECT_EQ(bytes[0], '\0');
    // The zero run gives 4096 and the forced first byte one more, so the count exceeds 4096
    // whatever the generator yields.
    EXPECT_GT(std::count(bytes.begin(), bytes.end(), '\0'), 4096);
    EXPECT_NE(bytes.find("\r\n\r\n"), std::string::npos);
    std::vector<bool> seen(256);
    for (const char byte : bytes)
        seen[static_cast<unsigned char>(byte)] = true;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 256);
}

TEST(TestFilesTest, FileDifferenceNamesTheFirstDifferingByte)
{
    TempDir dir;
    WriteTestFile(dir.File("a"), kSmallFileSize, kSeed);
    WriteTestFile(dir.File("b"), kSmallFileSize, kSeed);
    EXPECT_EQ(FileDifference(dir.File("a"), dir.File("b")), "");

    std::string changed = TestFileBytes(kSmallFileSize, kSeed);
    // Flipping one bit guarantees a different byte, and leaving off the last byte below makes the
    // sizes differ as well, so the message has to report both: 99999 against 100000, and offset
    // 5000 rather than the end of the shorter file.
    changed[5000] ^= 1;
    {
        std::ofstream out(dir.File("b"), std::ios::binary | std::ios::trunc);
        out.write(changed.data(), static_cast<std::streamsize>(changed.size() - 1));
    }
    EXPECT_EQ(FileDifference(dir.File("a"), dir.File("b")),
        "b has 99999 bytes, a has 100000; first difference at byte 5000");
    EXPECT_EQ(FileDifference(dir.File("a"), dir.File("missing")), "no file " + dir.File("missing"));
}

// --- nginx

TEST(NginxServerTest, ServesTheFileByteForByte)
{
    NginxServer nginx;
    const std::string expected = Put(nginx.RootDir(), "f.bin", kLargeTestFileSize);

    const auto reply = HttpGet(nginx.Address(), nginx.Port(), "/f.bin", "");

    EXPECT_EQ(reply.statusLine, "HTTP/1.1 200 OK");
    EXPECT_TRUE(SameBytes(expected, reply.body));
    EXPECT_EQ(nginx.RequestLines(1), std::vector<std::string> {"GET /f.bin HTTP/1.0"});
}

TEST(NginxServerTest, NameBasedSiteAnswersOnlyRequestsThatNameIt)
{
    // Named after the address itself, as a client that connects by that name would send it.
    NginxServer nginx("127.0.0.1");
    const std::string expected = Put(nginx.RootDir(), "f.bin", kSmallFileSize);
    // nginx compares the Host name without its port, so the last two cases reach the same site;
    // the first two fall to a default server that does not have the file and answers 404.
    const struct
    {
        const char *name;
        std::string host;
        std::string status;
    } cases[] = {
        {"no Host line: the default server", "", "HTTP/1.1 404 Not Found"},
        {"another name: the default server", "files.invalid", "HTTP/1.1 404 Not Found"},
        {"the site's name", "127.0.0.1", "HTTP/1.1 200 OK"},
        {"the site's name and port", "127.0.0.1:" + std::to_string(nginx.Port()),
            "HTTP/1.1 200 OK"},
    };
    for (const auto &[name, host, status] : cases) {
        SCOPED_TRACE(name);
        const auto reply = HttpGet(nginx.Address(), nginx.Port(), "/f.bin", host);
        EXPECT_EQ(reply.statusLine, status);
        if (status.ends_with("200 OK")) {
            EXPECT_TRUE(SameBytes(expected, reply.body));
        }
    }
}

TEST(NginxServerTest, DestructorStopsTheServer)
{
    std::string address;
    int port = 0;
    {
        NginxServer nginx;
        address = nginx.Address();
        port = nginx.Port();
    }
    EXPECT_LT(selftest::Connect(address, port), 0);
}

// --- squid

TEST(SquidProxyTest, FetchesFromNginxForAHostOnlySquidResolves)
{
    // A name-based nginx: the file comes back only if squid forwarded the Host line.
    NginxServer nginx("files.invalid");
    const std::string expected = Put(nginx.RootDir(), "f.bin", kLargeTestFileSize);
    SquidProxy squid({{"files.invalid", nginx.Address()}});
    // The port is spelled out because squid's hosts file maps a name to an address alone; without
    // it squid would go to port 80.
    const std::string url = "http://files.invalid:" + std::to_string(nginx.Port()) + "/f.bin";

    // The full address is the request target, as a proxy expects, and no Host line is sent, so the
    // one nginx needs is made by squid from that address.
    const auto reply = HttpGet(squid.Address(), squid.Port(), url, "");

    EXPECT_EQ(reply.statusLine, "HTTP/1.1 200 OK");
    EXPECT_TRUE(SameBytes(expected, reply.body));
    EXPECT_EQ(squid.RequestLines(1), std::vector<std::string> {"GET " + url + " HTTP/1.0"});
}

// The blank in the file name checks the unescaping: the client asks for %20, squid has to turn it
// into a blank for the FTP server, and the access log still shows the address as it was sent.
// Works with any fixture that has RootDir, Address and Port.
template<typename FtpServer> void ExpectFtpThroughSquid(const FtpServer &server)
{
    const std::string expected = Put(server.RootDir(), "with blank.bin", kLargeTestFileSize);
    SquidProxy squid({{"ftp.invalid", server.Address()}});
    const std::string url =
        "ftp://ftp.invalid:" + std::to_string(server.Port()) + "/with%20blank.bin";

    const auto reply = HttpGet(squid.Address(), squid.Port(), url, "");

    // squid's own reason phrase for a file it fetched by FTP.
    EXPECT_EQ(reply.statusLine, "HTTP/1.1 200 Gatewaying");
    EXPECT_TRUE(SameBytes(expected, reply.body));
    EXPECT_EQ(squid.RequestLines(1), std::vector<std::string> {"GET " + url + " HTTP/1.0"});
}

TEST(SquidProxyTest, FetchesFtpAddressesFromVsftpd)
{
    // An empty reason means the server can run here. The check stands in the test body, ahead of
    // the fixture, because GTEST_SKIP leaves just the function it is in and the server must not be
    // constructed when it cannot run.
    if (const std::string why = VsftpdServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    VsftpdServer vsftpd;
    ExpectFtpThroughSquid(vsftpd);
}

TEST(SquidProxyTest, FetchesFtpAddressesFromPyftpdlib)
{
    if (const std::string why = PyftpdlibServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    PyftpdlibServer pyftpdlib;
    ExpectFtpThroughSquid(pyftpdlib);
}

// --- FTP servers

template<typename FtpServer> void ExpectRetrievalInBothModes(const FtpServer &server)
{
    const std::string expected = Put(server.RootDir(), "f.bin", kLargeTestFileSize);
    const std::string blank = Put(server.RootDir(), "with blank.bin", kSmallFileSize);
    // In active mode the server connects back to the client for the data, in passive mode the
    // client connects to the server, so both directions are covered.
    for (const FtpMode mode : {FtpMode::Active, FtpMode::Passive}) {
        SCOPED_TRACE(mode == FtpMode::Active ? "active" : "passive");
        EXPECT_TRUE(
            SameBytes(expected, FtpRetrieve(server.Address(), server.Port(), "/f.bin", mode)));
        EXPECT_TRUE(SameBytes(
            blank, FtpRetrieve(server.Address(), server.Port(), "/with blank.bin", mode)));
    }
}

TEST(VsftpdServerTest, RetrievesInActiveAndPassiveMode)
{
    if (const std::string why = VsftpdServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    VsftpdServer vsftpd;
    ExpectRetrievalInBothModes(vsftpd);
}

TEST(VsftpdServerTest, RunsOnPort21OfAnAddressOfItsOwn)
{
    if (const std::string why = VsftpdServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    const std::string address = FindFreeLoopbackAddress(21);
    if (address.empty())
        GTEST_SKIP() << "port 21 is taken on every loopback address";
    VsftpdServer vsftpd(address, 21);
    EXPECT_EQ(vsftpd.Port(), 21);
    const std::string expected = Put(vsftpd.RootDir(), "f.bin", kSmallFileSize);
    EXPECT_TRUE(SameBytes(expected, FtpRetrieve(address, 21, "/f.bin", FtpMode::Active)));
}

TEST(PyftpdlibServerTest, RetrievesInActiveAndPassiveMode)
{
    if (const std::string why = PyftpdlibServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    PyftpdlibServer pyftpdlib;
    ExpectRetrievalInBothModes(pyftpdlib);
}

// --- scripted server

TEST(ScriptedServerTest, RecordsTheRequestAndSendsTheReply)
{
    // The length is given because the text holds a zero byte: built from the pointer alone, the
    // string would end after "A: " at 24 bytes instead of 30.
    const std::string request = std::string("GET /f.bin HTTP/1.0\r\nA: \0b\r\n\r\n", 30);
    ScriptedServer server({Step::ReadUntil("\r\n\r\n"), Step::Send("HTTP/1.0 200 OK\r\n\r\nbody")});

    const int fd = selftest::Connect(server.Address(), server.Port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(selftest::SendAll(fd, request));
    EXPECT_EQ(selftest::ReceiveAll(fd), "HTTP/1.0 200 OK\r\n\r\nbody");
    ::close(fd);

    EXPECT_EQ(server.Received(), request);
    EXPECT_EQ(server.Accepted(), 1u);
}

TEST(ScriptedServerTest, ReadStepsWaitForTheClient)
{
    ScriptedServer server({Step::ReadBytes(3), Step::Send("A"), Step::ReadLine(), Step::Send("B")});
    const int fd = selftest::Connect(server.Address(), server.Port());
    ASSERT_GE(fd, 0);

    selftest::SendAll(fd, "ab");
    pollfd wait {fd, POLLIN, 0};
    // A poll result of 0 is a timeout: nothing came within 100 ms, so the server is still waiting
    // for its third byte.
    EXPECT_EQ(::poll(&wait, 1, 100), 0) << "sent before three bytes had arrived";
    // The first letter completes the three bytes and "line" already belongs to the next step, so
    // bytes that arrive early must be kept for ReadLine.
    selftest::SendAll(fd, "cline");
    EXPECT_EQ(selftest::ReceiveSome(fd), "A");
    EXPECT_EQ(::poll(&wait, 1, 100), 0) << "sent before the line had ended";
    selftest::SendAll(fd, "\r\n");
    EXPECT_EQ(selftest::ReceiveAll(fd), "B");
    ::close(fd);

    EXPECT_EQ(server.Received(), "abcline\r\n");
}

TEST(ScriptedServerTest, SendApartArrivesAsSeparateReceives)
{
    // TCP keeps no message bounds, so two sends in a row may reach the client in one receive. The
    // step has to space them out, or the first ReceiveSome could return both lines.
    ScriptedServer server({Step::SendApart({"220-first\r\n", "220 last\r\n"})});
    const int fd = selftest::Connect(server.Address(), server.Port());
    ASSERT_GE(fd, 0);

    EXPECT_EQ(selftest::ReceiveSome(fd), "220-first\r\n");
    EXPECT_EQ(selftest::ReceiveSome(fd), "220 last\r\n");
    ::close(fd);
}

TEST(ScriptedServerTest, PauseHoldsTheNextStepBack)
{
    ScriptedServer server({Step::Pause(200ms), Step::Send("late")});
    // Started ahead of the connect, so the measured time covers the whole pause, which cannot
    // begin before the server has a connection.
    const auto start = std::chrono::steady_clock::now();
    const int fd = selftest::Connect(server.Address(), server.Port());
    ASSERT_GE(fd, 0);

    EXPECT_EQ(selftest::ReceiveSome(fd), "late");
    EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
    ::close(fd);
}

TEST(ScriptedServerTest, CloseSendsAFinEvenWithTheRequestUnread)
{
    // On Linux, closing a socket with unread input sends a reset, which can also discard data the
    // peer has not read yet. No step here reads the request, so Close has to take it in first for
    // the client to see a plain end.
    ScriptedServer server(
        {Step::Send("HTTP/1.0 200 OK\r\n\r\npart"), Step::Close(), Step::Send("never sent")});
    const int fd = selftest::Connect(server.Address(), server.Port());
    ASSERT_GE(fd, 0);
    selftest::SendAll(fd, "GET / HTTP/1.0\r\n\r\n");

    std::string got;
    // The reply is 23 bytes long: 15 for the status line, 4 for the line ends, 4 for the body.
    // Counting them, rather than reading to the end, leaves the FIN for PeerClosedWithin to find.
    while (got.size() < 23)
        got += selftest::ReceiveSome(fd);
    EXPECT_EQ(got, "HTTP/1.0 200 OK\r\n\r\npart");
    EXPECT_TRUE(selftest::PeerClosedWithin(fd, 2s)) << "no FIN (or a reset)";
    ::close(fd);

    EXPECT_EQ(server.Received(), "GET / HTTP/1.0\r\n\r\n");
}

TEST(ScriptedServerTest, StaySilentKeepsTheConnectionOpenAndRecords)
{
    ScriptedServer server({Step::StaySilent()});
    const int fd = selftest::Connect(server.Address(), server.Port());
    ASSERT_GE(fd, 0);

    selftest::SendAll(fd, "hello");
    EXPECT_FALSE(selftest::PeerClosedWithin(fd, 200ms));
    // Sent after 200 ms of silence, so that finding it in Received shows the server still reading
    // then.
    selftest::SendAll(fd, " again");
    ::close(fd);

    EXPECT_EQ(server.Received(), "hello again");
}

TEST(ScriptedServerTest, OneScriptPerConnectionThenRefused)
{
    // The spelled-out type makes the outer braces a list of scripts, the first for the first
    // connection and so on, instead of the steps of one.
    ScriptedServer server(
        std::vector<ScriptedServer::Script> {{Step::Send("one")}, {Step::Send("two")}});
    for (const std::string expected : {"one", "two"}) {
        const int fd = selftest::Connect(server.Address(), server.Port());
        ASSERT_GE(fd, 0);
        EXPECT_EQ(selftest::ReceiveAll(fd), expected);
        selftest::SendAll(fd, expected + " back");
        ::close(fd);
    }

    EXPECT_EQ(server.Received(0), "one back");
    EXPECT_EQ(server.Received(1), "two back");
    EXPECT_EQ(server.Accepted(), 2u);
    EXPECT_LT(selftest::Connect(server.Address(), server.Port()), 0);
}

TEST(ScriptedServerTest, NeverAcceptStallsTheConnect)
{
    ScriptedServer server({Step::NeverAccept()});
    sockaddr_in peer {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<std::uint16_t>(server.Port()));
    ::inet_pton(AF_INET, server.Address().c_str(), &peer.sin_addr);
    // Non-blocking, so that connect returns at once with EINPROGRESS instead of holding up the
    // test.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);

    const int result = ::connect(fd, reinterpret_cast<sockaddr *>(&peer), sizeof peer);

    EXPECT_TRUE(result < 0 && errno == EINPROGRESS);
    pollfd wait {fd, POLLOUT, 0};
    // A socket turns writable or reports an error once its connect has succeeded or failed, so a
    // timeout after 300 ms shows that it is still pending.
    EXPECT_EQ(::poll(&wait, 1, 300), 0) << "the connect completed or failed";
    ::close(fd);
    EXPECT_EQ(server.Accepted(), 0u);
}

TEST(ScriptedServerTest, DataConnectReachesThePortOfTheLatestPortCommand)
{
    const struct
    {
        const char *name;
        std::string from;
        std::string expectedPeer;
    } cases[] = {
        {"from the server's own address", "", "127.0.0.1"},
        {"from another address", "127.0.0.3", "127.0.0.3"},
    };
    for (const auto &[name, from, expectedPeer] : cases) {
        SCOPED_TRACE(name);
        // The two ReadLine steps take one port command apiece, so DataConnect runs after the
        // second has arrived. The data steps sit between the 150 and 226 replies, as in a real FTP
        // listing.
        ScriptedServer server({Step::ReadLine(), Step::ReadLine(), Step::Send("150 here\r\n"),
            Step::DataConnect(from), Step::DataSend("listing"), Step::DataClose(),
            Step::Send("226 done\r\n")});
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local {};
        local.sin_family = AF_INET;
        // The port stays 0 from the initializer, so the kernel picks a free one, which getsockname
        // then reads back for the PORT command.
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof local;
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&local), length), 0);
        ::listen(listener, 1);
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&local), &length);
        const int port = ntohs(local.sin_port);
        const int control = selftest::Connect(server.Address(), server.Port());
        ASSERT_GE(control, 0);

        // A first port command that is replaced: the data connection goes to the later one.
        selftest::SendAll(control, "port 127,0,0,1,0,1\r\n");
        // PORT carries the port as two decimal bytes, the high one first: 50000 goes out as
        // 195,80, since 195 * 256 + 80 = 50000.
        selftest::SendAll(control,
            "PORT 127,0,0,1," + std::to_string(port / 256) + "," + std::to_string(port % 256)
                + "\r\n");
        pollfd wait {listener, POLLIN, 0};
        // Waiting with a limit keeps accept4 from blocking for good when the server does not
        // connect.
        ASSERT_EQ(::poll(&wait, 1, 5000), 1);
        const int data = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        std::string peer;
        PeerPort(data, peer);
        EXPECT_EQ(peer, expectedPeer);
        EXPECT_EQ(selftest::ReceiveAll(data), "listing");
        EXPECT_EQ(selftest::ReceiveAll(control), "150 here\r\n226 done\r\n");
        ::close(data);
        ::close(control);
        ::close(listener);
    }
}

TEST(ScriptedServerTest, FtpResponderServesAsAPlainServerButForTheRepliesNamed)
{
    FtpResponder plain;
    plain.file = "the file";
    {
        ScriptedServer server(plain);
        EXPECT_EQ(
            FtpRetrieve(server.Address(), server.Port(), "/f.bin", FtpMode::Active), "the file");
    }
    FtpResponder refusing = plain;
    refusing.replies = {{"RETR", "550 No such file\r\n"}};
    ScriptedServer server(refusing);
    EXPECT_THROW(FtpRetrieve(server.Address(), server.Port(), "/f.bin", FtpMode::Active),
        std::runtime_error);
    // FtpRetrieve could throw at an earlier step too; the recorded command proves that the session
    // got as far as RETR.
    EXPECT_NE(server.Received().find("RETR /f.bin\r\n"), std::string::npos) << server.Received();
}

TEST(ScriptedServerTest, FtpResponderFailsTheTestOnACommandItDidNotExpect)
{
    // The cases stop at three stages of a session: a command the responder does not know, RETR
    // before the login, and RETR after the login but with no port given.
    const struct
    {
        const char *commands;
        const char *unexpected;
        const char *reply;
    } cases[] = {
        {"FEAT\r\n", "FEAT", "500 Unknown command.\r\n"},
        {"RETR /f.bin\r\n", "RETR /f.bin", "530 Please login with USER and PASS.\r\n"},
        {"USER anonymous\r\nPASS x\r\nRETR /f.bin\r\n", "RETR /f.bin", "503 Use PORT first.\r\n"},
    };
    for (const auto &[commands, unexpected, reply] : cases) {
        SCOPED_TRACE(commands);
        ScriptedServer server(FtpResponder {});
        const int fd = selftest::Connect(server.Address(), server.Port());
        ASSERT_GE(fd, 0);
        // The failure is raised on the server's thread, which the plain EXPECT_NONFATAL_FAILURE
        // would not catch. The statement must stay inside the macro until the final reply is in;
        // if it ended sooner, the failure could land outside and fail this test.
        EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(
            {
                selftest::SendAll(fd, commands);
                std::string replies;
                while (!replies.ends_with(reply)) {
                    const std::string more = selftest::ReceiveSome(fd);
                    if (more.empty())
                        break;
                    replies += more;
                }
            },
            std::string("unexpected FTP command \"") + unexpected + "\"");
        ::close(fd);
    }
}

TEST(ScriptedServerTest, DestructorEndsAScriptThatIsStillWaiting)
{
    const std::size_t descriptors = OpenDescriptors();
    // Declared outside the block because the client's socket has to outlive the server, to read
    // what it left behind.
    int fd = -1;
    const auto start = std::chrono::steady_clock::now();
    {
        // One byte arrives of the 100 awaited, so the script is held in its first step when the
        // destructor runs.
        ScriptedServer server({Step::ReadBytes(100), Step::Send("never")});
        fd = selftest::Connect(server.Address(), server.Port());
        ASSERT_GE(fd, 0);
        selftest::SendAll(fd, "x");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    // Nothing was received, so ending the wait did not let the script go on to its Send step.
    EXPECT_EQ(selftest::ReceiveAll(fd), "");
    ::close(fd);
    // The client's own socket is closed first, so an equal count means the server gave back its
    // descriptors.
    EXPECT_EQ(OpenDescriptors(), descriptors);
}
