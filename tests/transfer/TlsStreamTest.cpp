#include "transfer/net/TlsStream.h"
#include "job/CancelRequest.h"
#include "tests/support/Files.h"
#include "tests/support/servers/NginxServer.h"
#include "tests/support/servers/ScriptedServer.h"
#include "tests/support/servers/SquidProxy.h"
#include "tests/support/servers/TestAuthority.h"
#include "tests/support/servers/TestFiles.h"
#include "tests/support/servers/TlsAnswerServer.h"
#include "transfer/http/ProxyTunnel.h"
#include "transfer/net/AttemptState.h"
#include "transfer/net/ByteStream.h"
#include "transfer/net/PlainStream.h"
#include "transfer/net/Socket.h"
#include "transfer/net/SocketWaits.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Certificate = TestAuthority::Certificate;

// One connection of an attempt, with short limits.
class Connection
{
public:
    explicit Connection(std::chrono::milliseconds inactivityLimit = 1500ms)
        : m_waits(Timings(inactivityLimit))
    {
        g_bCancelRequest = 0;
    }

    static WorkerTimings Timings(std::chrono::milliseconds inactivityLimit)
    {
        WorkerTimings timings;
        timings.inactivityLimit = inactivityLimit;
        timings.waitSlice = 20ms;
        return timings;
    }

    IoResult Connect(int port, const std::string &address = "127.0.0.1")
    {
        g_tLastActivity = SteadyMilliseconds();
        sockaddr_in server {};
        server.sin_family = AF_INET;
        server.sin_port = htons(static_cast<std::uint16_t>(port));
        ::inet_pton(AF_INET, address.c_str(), &server.sin_addr);
        return m_waits.Connect(m_socket, server);
    }

    Socket m_socket = Socket::CreateTcp();
    SocketWaits m_waits;
    PlainStream m_plain {m_socket, m_waits};
    TlsStream m_tls {m_socket, m_waits};
};

// What a GET over a stream brought back.
struct Fetched
{
    IoResult result = IoResult::Ok;
    std::string response; // status line, header and body
    std::size_t largestRead = 0;
    bool endConfirmed = false;

    std::string Body() const
    {
        const std::size_t end = response.find("\r\n\r\n");
        return end == std::string::npos ? std::string() : response.substr(end + 4);
    }
};

Fetched Get(ByteStream &stream, const std::string &path, const std::string &host)
{
    Fetched fetched;
    const std::string request = "GET " + path + " HTTP/1.0\r\nHost: " + host + "\r\n\r\n";
    fetched.result = stream.Write(request.data(), request.size());
    char chunk[4096]; // more than a read may hand out
    while (fetched.result == IoResult::Ok) {
        g_tLastActivity = SteadyMilliseconds();
        std::size_t received = 0;
        fetched.result = stream.Read(chunk, sizeof chunk, received);
        if (received == 0)
            break;
        fetched.largestRead = std::max(fetched.largestRead, received);
        fetched.response.append(chunk, received);
    }
    fetched.endConfirmed = stream.EndConfirmed();
    return fetched;
}

// Compares without printing megabytes when they differ.
::testing::AssertionResult SameBytes(const std::string &expected, const std::string &actual)
{
    if (expected == actual)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "got " << actual.size() << " bytes, expected " << expected.size();
}

class TlsStreamTest : public testing::Test
{
protected:
    TlsStreamTest() { m_authority.TrustInThisProcess(); }

    TestAuthority m_authority;
};

TEST_F(TlsStreamTest, DownloadsALargeFileFromNginxByteForByte)
{
    const TestAuthority::KeyPair &valid = m_authority.Server(Certificate::Valid);
    NginxServer nginx({NginxServer::TlsSite {valid.certificate, valid.key}});
    WriteTestFile(nginx.RootDir() / "large.bin", kLargeTestFileSize, 7);

    // By address (matched against the certificate's IP address) and by name (sent as SNI and
    // matched against its names).
    for (const char *host : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host);
        Connection connection;
        ASSERT_EQ(connection.Connect(nginx.TlsPort(0)), IoResult::Ok);
        ASSERT_EQ(connection.m_tls.Handshake(host), Step::GoOn());
        const Fetched fetched = Get(connection.m_tls, "/large.bin", host);

        EXPECT_EQ(fetched.result, IoResult::Ok);
        EXPECT_TRUE(fetched.response.starts_with("HTTP/1.1 200 OK\r\n"));
        EXPECT_TRUE(SameBytes(ReadFileText(nginx.RootDir() / "large.bin"), fetched.Body()));
        EXPECT_LE(fetched.largestRead, ByteStream::kMaxRead);
        EXPECT_TRUE(fetched.endConfirmed) << "nginx ends with close_notify";
    }
}

TEST_F(TlsStreamTest, SendsTheNameButNeverAnAddressAsSni)
{
    const TestAuthority::KeyPair &valid = m_authority.Server(Certificate::Valid);
    for (const auto &[host, sni] : {std::pair {"localhost", "localhost"},
             std::pair {"localhost.", "localhost"}, std::pair {"127.0.0.1", ""}}) {
        SCOPED_TRACE(host);
        TlsAnswerServer server(valid.certificate, valid.key, "HTTP/1.0 200 OK\r\n\r\nhi",
            TlsAnswerServer::Ending::CloseNotify);
        Connection connection;
        ASSERT_EQ(connection.Connect(server.Port()), IoResult::Ok);
        ASSERT_EQ(connection.m_tls.Handshake(host), Step::GoOn());
        const Fetched fetched = Get(connection.m_tls, "/f", "x");
        EXPECT_EQ(fetched.response, "HTTP/1.0 200 OK\r\n\r\nhi");
        EXPECT_EQ(server.Received(), "GET /f HTTP/1.0\r\nHost: x\r\n\r\n");
        EXPECT_EQ(server.ServerName(), sni);
    }
}

TEST_F(TlsStreamTest, RefusesEachBadCertificateWithItsReason)
{
    const struct
    {
        const char *name;
        Certificate certificate;
        const char *host;
        const char *refusal;
    } cases[] = {
        {"for another name", Certificate::OtherName, "localhost",
            "The website's certificate is for another site"},
        {"for another address", Certificate::OtherName, "127.0.0.1",
            "The website's certificate is for another site"},
        {"valid, but not for this address", Certificate::Valid, "127.0.0.2",
            "The website's certificate is for another site"},
        {"a name is no address", Certificate::Valid, "127.0.0.1.example",
            "The website's certificate is for another site"},
        {"the name only in the subject", Certificate::CommonNameOnly, "localhost",
            "The website's certificate is for another site"},
        {"expired", Certificate::Expired, "127.0.0.1", "The website's certificate has expired"},
        {"not valid yet", Certificate::NotYetValid, "localhost",
            "The website's certificate is not valid yet"},
        {"self-signed", Certificate::SelfSigned, "127.0.0.1",
            "The website's certificate is self-signed, not from a trusted authority"},
        {"from an authority nobody trusts", Certificate::UnknownAuthority, "127.0.0.1",
            "The website's certificate is not from a trusted authority"},
    };
    std::vector<NginxServer::TlsSite> sites;
    for (const auto &testCase : cases) {
        const TestAuthority::KeyPair &pair = m_authority.Server(testCase.certificate);
        sites.push_back({pair.certificate, pair.key});
    }
    NginxServer nginx(sites);
    WriteTestFile(nginx.RootDir() / "f.bin", 1000, 1);

    for (std::size_t site = 0; site < std::size(cases); ++site) {
        SCOPED_TRACE(cases[site].name);
        Connection connection;
        ASSERT_EQ(connection.Connect(nginx.TlsPort(site)), IoResult::Ok);
        EXPECT_EQ(
            connection.m_tls.Handshake(cases[site].host), Step::Failed(cases[site].refusal, true));
        std::size_t received = 0;
        char byte = 0;
        EXPECT_EQ(connection.m_tls.Read(&byte, 1, received), IoResult::Failed);
        EXPECT_EQ(connection.m_tls.Write("GET", 3), IoResult::Failed);
    }
    EXPECT_EQ(nginx.RequestLines(), std::vector<std::string> {}) << "no request was ever sent";
}

TEST_F(TlsStreamTest, SystemTrustStoreAloneDoesNotTrustTheTestAuthority)
{
    // The same valid certificate, with the test's authority no longer given to OpenSSL.
    const TestAuthority::KeyPair &valid = m_authority.Server(Certificate::Valid);
    NginxServer nginx({NginxServer::TlsSite {valid.certificate, valid.key}});
    ::unsetenv("SSL_CERT_FILE");
    ::unsetenv("SSL_CERT_DIR");
    Connection connection;
    ASSERT_EQ(connection.Connect(nginx.TlsPort(0)), IoResult::Ok);
    EXPECT_EQ(connection.m_tls.Handshake("127.0.0.1"),
        Step::Failed("The website's certificate is not from a trusted authority", true));
}

TEST_F(TlsStreamTest, ServerOlderThanTls12IsAFailureButNoRefusal)
{
    const TestAuthority::KeyPair &valid = m_authority.Server(Certificate::Valid);
    NginxServer nginx({NginxServer::TlsSite {valid.certificate, valid.key, "TLSv1 TLSv1.1"}});
    Connection connection;
    ASSERT_EQ(connection.Connect(nginx.TlsPort(0)), IoResult::Ok);
    // Retryable, and the general message rather than a certificate's refusal.
    EXPECT_EQ(connection.m_tls.Handshake("127.0.0.1"), Step::Failed(kSecureConnectionFailed));
}

TEST_F(TlsStreamTest, HandshakeThatGoesWrongOnTheWayIsAFailure)
{
    const struct
    {
        const char *name;
        ScriptedServer::Script script;
    } cases[] = {
        {"closed at once", {ScriptStep::Close()}},
        {"closed after the client's first bytes", {ScriptStep::ReadBytes(1), ScriptStep::Close()}},
        {"answers in plain HTTP",
            {ScriptStep::ReadBytes(1), ScriptStep::Send("HTTP/1.0 400 Bad Request\r\n\r\n")}},
    };
    for (const auto &[name, script] : cases) {
        SCOPED_TRACE(name);
        ScriptedServer server(script);
        Connection connection;
        ASSERT_EQ(connection.Connect(server.Port()), IoResult::Ok);
        EXPECT_EQ(connection.m_tls.Handshake("127.0.0.1"), Step::Failed(kSecureConnectionFailed));
    }
}

TEST_F(TlsStreamTest, CancelBreaksOffAHandshakeThatIsNeverAnswered)
{
    ScriptedServer server({ScriptStep::StaySilent()});
    Connection connection(60s); // only the cancel can end it
    ASSERT_EQ(connection.Connect(server.Port()), IoResult::Ok);
    std::thread user([] {
        std::this_thread::sleep_for(300ms);
        g_bCancelRequest = 1;
    });
    EXPECT_EQ(connection.m_tls.Handshake("127.0.0.1"), Step::Cancelled());
    user.join();
    EXPECT_EQ(g_bCancelRequest, 0) << "the request is acted on and cleared";
    connection.m_socket.Close();
    EXPECT_FALSE(server.Received().empty()) << "the client's hello went out";
}

TEST_F(TlsStreamTest, InactivityLimitBreaksOffAHandshakeThatIsNeverAnswered)
{
    ScriptedServer server({ScriptStep::StaySilent()});
    Connection connection(300ms);
    ASSERT_EQ(connection.Connect(server.Port()), IoResult::Ok);
    EXPECT_EQ(connection.m_tls.Handshake("127.0.0.1"), Step::Failed(kSecureConnectionFailed));
}

TEST_F(TlsStreamTest, TellsAConfirmedEndFromABareClose)
{
    const TestAuthority::KeyPair &valid = m_authority.Server(Certificate::Valid);
    for (const auto ending :
        {TlsAnswerServer::Ending::CloseNotify, TlsAnswerServer::Ending::BareClose}) {
        const bool notified = ending == TlsAnswerServer::Ending::CloseNotify;
        SCOPED_TRACE(notified ? "close_notify" : "bare close");
        TlsAnswerServer server(
            valid.certificate, valid.key, "HTTP/1.0 200 OK\r\n\r\nall of it", ending);
        Connection connection;
        ASSERT_EQ(connection.Connect(server.Port()), IoResult::Ok);
        ASSERT_EQ(connection.m_tls.Handshake("localhost"), Step::GoOn());
        const Fetched fetched = Get(connection.m_tls, "/f", "localhost");
        EXPECT_EQ(fetched.result, IoResult::Ok);
        EXPECT_EQ(fetched.Body(), "all of it");
        EXPECT_EQ(fetched.endConfirmed, notified);
        std::size_t received = 1;
        char byte = 0;
        EXPECT_EQ(connection.m_tls.Read(&byte, 1, received), IoResult::Ok) << "stays ended";
        EXPECT_EQ(received, 0U);
    }
}

TEST(BodyIsWhole, OnlyAReachedLengthOrAConfirmedEndMakesABodyWhole)
{
    const struct
    {
        const char *name;
        bool endConfirmed;
        std::optional<std::uint64_t> contentLength;
        std::uint64_t bodyBytes;
        bool whole;
    } cases[] = {
        {"length reached, bare close", false, 10, 10, true},
        {"length reached, confirmed", true, 10, 10, true},
        {"more than the length", false, 10, 12, true},
        {"short of the length, even when confirmed", true, 10, 9, false},
        {"short of the length", false, 10, 0, false},
        {"no length, confirmed end", true, std::nullopt, 5, true},
        {"no length, bare close may be a cut", false, std::nullopt, 5, false},
        {"no length, empty and confirmed", true, std::nullopt, 0, true},
    };
    for (const auto &[name, endConfirmed, contentLength, bodyBytes, whole] : cases)
        EXPECT_EQ(BodyIsWhole(endConfirmed, contentLength, bodyBytes), whole) << name;
}

TEST_F(TlsStreamTest, ThroughSquidsTunnelTheFileArrivesByteForByte)
{
    const TestAuthority::KeyPair &valid = m_authority.Server(Certificate::Valid);
    NginxServer nginx({NginxServer::TlsSite {valid.certificate, valid.key}});
    WriteTestFile(nginx.RootDir() / "tunnelled.bin", 1'000'000, 5);
    SquidProxy squid({}, "127.0.0.1", {nginx.TlsPort(0)});

    Connection connection;
    ASSERT_EQ(connection.Connect(squid.Port()), IoResult::Ok);
    const Step tunnel =
        OpenTunnel(connection.m_plain, connection.m_waits, "localhost", nginx.TlsPort(0));
    ASSERT_TRUE(tunnel.GoesOn()) << tunnel.message;
    ASSERT_EQ(connection.m_tls.Handshake("localhost"), Step::GoOn());
    const Fetched fetched = Get(connection.m_tls, "/tunnelled.bin", "localhost");

    EXPECT_EQ(fetched.result, IoResult::Ok);
    EXPECT_TRUE(SameBytes(ReadFileText(nginx.RootDir() / "tunnelled.bin"), fetched.Body()));
    EXPECT_TRUE(fetched.endConfirmed);
    EXPECT_EQ(nginx.RequestLines(1), std::vector<std::string> {"GET /tunnelled.bin HTTP/1.0"});
    EXPECT_EQ(squid.RequestLines(1),
        std::vector<std::string> {
            "CONNECT localhost:" + std::to_string(nginx.TlsPort(0)) + " HTTP/1.1"});
}

TEST_F(TlsStreamTest, SquidRefusingTheTunnelFailsWithItsReason)
{
    SquidProxy squid; // tunnels to no port
    Connection connection;
    ASSERT_EQ(connection.Connect(squid.Port()), IoResult::Ok);
    EXPECT_EQ(OpenTunnel(connection.m_plain, connection.m_waits, "localhost", 8443),
        Step::Failed("Download error: Forbidden", true));
}

TEST(ProxyTunnel, SendsItsRequestAndReadsTheProxysAnswer)
{
    const ScriptStep readRequest = ScriptStep::ReadUntil("\r\n\r\n");
    const struct
    {
        const char *name;
        ScriptedServer::Script script;
        Step step;
    } cases[] = {
        {"established",
            {readRequest, ScriptStep::Send("HTTP/1.0 200 Connection established\r\n\r\n"),
                ScriptStep::StaySilent()},
            Step::GoOn()},
        {"answer in pieces",
            {readRequest, ScriptStep::SendApart({"HTTP/1.1 200 OK\r\nProxy-agent: x\r", "\n\r\n"}),
                ScriptStep::StaySilent()},
            Step::GoOn()},
        {"proxy wants a password",
            {readRequest, ScriptStep::Send("HTTP/1.1 407 Proxy Authentication Required\r\n\r\n")},
            Step::Failed("The proxy server asks for a user name and password", true)},
        {"proxy cannot reach the server, and says so in a page",
            {readRequest,
                ScriptStep::Send("HTTP/1.1 503 Service Unavailable\r\n\r\n<html>No</html>")},
            Step::Failed("Download error: Service Unavailable")},
        {"a reason phrase that would drive a terminal",
            {readRequest, ScriptStep::Send("HTTP/1.1 403 No\x1b[2J\r\n\r\n")},
            Step::Failed("Download error: No\\x1b[2J", true)},
        {"redirect is no tunnel",
            {readRequest, ScriptStep::Send("HTTP/1.1 302 Found\r\nLocation: /x\r\n\r\n")},
            Step::Failed("Download error: Found")},
        {"closed inside the answer", {readRequest, ScriptStep::Send("HTTP/1.0 200 Conn")},
            Step::Failed("Invalid response from the server")},
        {"closed with no answer", {readRequest}, Step::Failed("Invalid response from the server")},
        {"bytes after the answer",
            {readRequest, ScriptStep::Send("HTTP/1.0 200 OK\r\n\r\nextra"),
                ScriptStep::StaySilent()},
            Step::Failed("Invalid response from the server")},
        {"no HTTP answer", {readRequest, ScriptStep::Send("SSH-2.0-x\r\n\r\n")},
            Step::Failed("Invalid response from the server")},
        {"silent proxy", {readRequest, ScriptStep::StaySilent()},
            Step::Failed("Did not receive data from server")},
    };
    for (const auto &[name, script, step] : cases) {
        SCOPED_TRACE(name);
        ScriptedServer proxy(script);
        Connection connection(300ms);
        ASSERT_EQ(connection.Connect(proxy.Port()), IoResult::Ok);
        const Step tunnel =
            OpenTunnel(connection.m_plain, connection.m_waits, "files.example", 8443);
        EXPECT_EQ(tunnel, step) << tunnel.message;
        connection.m_socket.Close();
        EXPECT_EQ(proxy.Received(),
            "CONNECT files.example:8443 HTTP/1.1\r\nHost: files.example:8443\r\n\r\n");
    }
}

TEST(ProxyTunnel, WritesAnIpv6AddressInBrackets)
{
    EXPECT_EQ(ConnectRequest("::1", 443), "CONNECT [::1]:443 HTTP/1.1\r\nHost: [::1]:443\r\n\r\n");
}

} // namespace
