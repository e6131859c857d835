/*
 * Runs the download worker against servers on loopback and compares the report lines, the job's
 * flags and the files left on the Desktop. nginx, vsftpd and Squid cover real transfers, while a
 * ScriptedServer plays exact bytes, pauses and silences. Each test sets address, timings and proxy
 * on a WorkerHarness first, then calls Run, or Start where it has to cancel midway and join the
 * thread itself. g_pDownloadFile and g_bCancelRequest are shared by the whole process, so several
 * tests check that a worker leaves them cleared for the next.
 */
#include "schedule/SchedulingTexts.h"
#include "tests/support/CaseName.h"
#include "tests/support/Eventually.h"
#include "tests/support/FakeClock.h"
#include "tests/support/SchedulerOfJob.h"
#include "tests/support/servers/Loopback.h"
#include "tests/support/servers/NginxServer.h"
#include "tests/support/servers/ScriptCheckpoint.h"
#include "tests/support/servers/ScriptedServer.h"
#include "tests/support/servers/SquidProxy.h"
#include "tests/support/servers/TestFiles.h"
#include "tests/support/servers/VsftpdServer.h"
#include "tests/transfer/WorkerHarness.h"
#include "transfer/http/HttpRequestText.h"
#include "transfer/http/HttpResponseHead.h"
#include "transfer/net/AttemptState.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <linux/magic.h>
#include <optional>
#include <sstream>
#include <sys/vfs.h>
#include <thread>

namespace {

using namespace std::chrono_literals;
using namespace SchedulingTexts;

std::string Address(const ScriptedServer &server, const std::string &path = "/f.bin")
{
    return "http://" + server.Address() + ":" + std::to_string(server.Port()) + path;
}

// The tests compare these bytes with everything the server received, so the order and spelling of
// the fields count. A field added to the worker's request has to be added here at the same place.
std::string RequestFor(const std::string &target, const std::string &host)
{
    return "GET " + target + " HTTP/1.1\r\nHost: " + host
        + "\r\nAccept: */*\r\nUser-Agent: Dawnfetch/2.5\r\nWant-Repr-Digest: sha-512=10, "
          "sha-256=9\r\nConnection: close\r\n\r\n";
}

// Reading up to the blank line first makes the server answer a complete request. The case tables
// further down copy this step while they are initialized, so it has to stay above them: globals of
// one source file are set up from top to bottom.
const ScriptStep kReadRequest = ScriptStep::ReadUntil("\r\n\r\n");

TEST(HttpRetrieval, DownloadsALargeFileFromNginxByteForByte)
{
    NginxServer nginx;
    WriteTestFile(nginx.RootDir() / "large.bin", kLargeTestFileSize, 7);
    WorkerHarness harness;
    harness.SetAddress("http://127.0.0.1:" + std::to_string(nginx.Port()) + "/large.bin");
    harness.Run();

    EXPECT_EQ(FileDifference(nginx.RootDir() / "large.bin", harness.DownloadPath()), "");
    EXPECT_EQ(harness.m_job.m_nBytesReceived, static_cast<std::int64_t>(kLargeTestFileSize));
    // A download that succeeds adds no line after the first, so comparing the whole list also
    // proves that no failure was reported on the way.
    EXPECT_EQ(harness.Lines(), std::vector<std::string> {kLocating});
    EXPECT_EQ(harness.m_job.m_bRunning, 0);
    EXPECT_EQ(harness.m_job.m_bAttemptFailed, 0);
    EXPECT_EQ(g_pDownloadFile.load(), nullptr);
}

// Why a 5 GiB download can't run here, or nothing.
std::string NoRoomForFiveGibibytes(const std::string &folder)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // In a sanitizer build this return comes first and none of the checks below is reached.
    return "5 GiB through a sanitizer build would take minutes; the plain build downloads it";
#endif
    if (!RunningAsRoot())
        return "the 5 GiB download runs only as root";
    // The word struct is needed because the function statfs has the same name and hides the type.
    // The empty braces zero the fields before the call fills them.
    struct statfs info
    {
    };
    if (::statfs(folder.c_str(), &info) != 0)
        return "can't tell what holds " + folder;
    // On tmpfs the 5 GiB would be held in memory, and a machine could run out of it long before
    // the test ends.
    if (info.f_type == TMPFS_MAGIC)
        return folder + " is in memory (tmpfs), not on a disk";
    const std::uintmax_t room = std::filesystem::space(folder).available;
    // The file needs 5 GiB, so this asks for one more as a margin. The cast matters: 6 << 30 is
    // 6442450944, which doesn't fit a 32-bit int.
    if (room < (std::uintmax_t(6) << 30))
        return "less than 6 GiB free beside " + folder;
    return {};
}

TEST(HttpRetrieval, FiveGibibyteFileFromNginxToADiskFolder)
{
    // 5368709120 is above 2^32, so a byte count kept in 32 bits anywhere on the way would wrap to
    // 1073741824 and fail the comparisons below.
    constexpr std::uintmax_t kSize = std::uintmax_t(5) << 30;
    WorkerHarness harness;
    // The harness comes before the server because the check needs its Desktop folder; a machine
    // without the room skips before nginx is started.
    if (const std::string why = NoRoomForFiveGibibytes(harness.m_desktop); !why.empty())
        GTEST_SKIP() << why;
    NginxServer nginx;
    const std::filesystem::path source = nginx.RootDir() / "five.bin";
    // Creates the empty file, since resize_file works only on one that exists.
    std::ofstream(source).close();
    std::filesystem::resize_file(source, kSize); // sparse: it takes no room of its own
    // Lets a server process that runs under another user read the file.
    std::filesystem::permissions(source, std::filesystem::perms(0644));
    harness.SetAddress("http://127.0.0.1:" + std::to_string(nginx.Port()) + "/five.bin");
    harness.Run();

    EXPECT_EQ(harness.Lines(), std::vector<std::string> {kLocating});
    EXPECT_EQ(harness.m_job.m_nBytesReceived, static_cast<std::int64_t>(kSize));
    // Compares the size and not the bytes: the source is one long hole that reads as zeros, and
    // the smaller nginx download already compares contents.
    EXPECT_EQ(std::filesystem::file_size(harness.DownloadPath()), kSize);
    std::filesystem::remove(harness.DownloadPath());
}

TEST(HttpRetrieval, NameBasedSiteIsFoundThroughTheHostLine)
{
    // The default server answers 404: only a request naming "localhost" reaches the file.
    NginxServer nginx("localhost");
    WriteTestFile(nginx.RootDir() / "site.bin", 100'000, 3);
    WorkerHarness harness;
    harness.SetAddress("http://localhost:" + std::to_string(nginx.Port()) + "/site.bin");
    harness.Run();

    EXPECT_EQ(harness.Lines(), std::vector<std::string> {kLocating});
    EXPECT_EQ(FileDifference(nginx.RootDir() / "site.bin", harness.DownloadPath()), "");
}

TEST(HttpRetrieval, ThroughTheHttpProxyTheJobsOwnHostIsNeverLookedUp)
{
    NginxServer nginx;
    WriteTestFile(nginx.RootDir() / "proxied.bin", 300'000, 5);
    // Names under .invalid don't resolve, so the download can succeed only if the worker leaves
    // the lookup to the proxy, which is told here to map the name to loopback.
    SquidProxy squid({{"files.invalid", "127.0.0.1"}});
    const std::string address =
        "http://files.invalid:" + std::to_string(nginx.Port()) + "/proxied.bin";
    WorkerHarness harness;
    harness.SetAddress(address);
    // The first pair is the proxy for http addresses and the second the one for ftp. The unused
    // pair points nowhere, so picking the wrong one fails the download.
    harness.UseProxy("127.0.0.1", squid.Port(), "unused.invalid", 1);
    harness.Run();

    EXPECT_EQ(harness.Lines(), std::vector<std::string> {kLocating});
    EXPECT_EQ(FileDifference(nginx.RootDir() / "proxied.bin", harness.DownloadPath()), "");
    EXPECT_EQ(squid.RequestLines(1), std::vector<std::string> {"GET " + address + " HTTP/1.1"});
}

TEST(HttpRetrieval, FtpJobGoesThroughTheFtpProxy)
{
    if (const std::string why = VsftpdServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    VsftpdServer vsftpd;
    WriteTestFile(vsftpd.RootDir() / "viaproxy.bin", 400'000, 11);
    SquidProxy squid({{"ftp.invalid", "127.0.0.1"}});
    const std::string address =
        "ftp://ftp.invalid:" + std::to_string(vsftpd.Port()) + "/viaproxy.bin";
    WorkerHarness harness;
    harness.SetAddress(address);
    // Here the pairs are the other way round. The worker speaks HTTP to the FTP proxy too: it
    // sends a GET with the whole ftp address, and the proxy does the FTP part.
    harness.UseProxy("unused.invalid", 1, "127.0.0.1", squid.Port());
    harness.Run();

    EXPECT_EQ(harness.Lines(), std::vector<std::string> {kLocating});
    EXPECT_EQ(FileDifference(vsftpd.RootDir() / "viaproxy.bin", harness.DownloadPath()), "");
    EXPECT_EQ(squid.RequestLines(1), std::vector<std::string> {"GET " + address + " HTTP/1.1"});
}

struct RequestCase
{
    const char *name;
    std::string path;
    std::string target; // as sent
    const char *fileName;
};

// Each path gives two results, the target sent and the name saved. A space goes out as %20 but
// stays a space in the name. In /100%25%zz the first % starts a valid escape and is kept, while
// the second has no hexadecimal digits after it and becomes %25; for the name, %25 is decoded and
// %zz left alone, giving 100%%zz. A fragment is dropped from both.
const RequestCase kRequestCases[] = {
    {"plain", "/dir/f.bin?x=1", "/dir/f.bin?x=1", "f.bin?x=1"},
    {"a space", "/my file.txt", "/my%20file.txt", "my file.txt"},
    {"non-ASCII", "/\u00e9t\u00e9.zip", "/%C3%A9t%C3%A9.zip", "\u00e9t\u00e9.zip"},
    {"characters a target can't hold", "/a\"b<c>|{}^d", "/a%22b%3Cc%3E%7C%7B%7D%5Ed",
        "a\"b<c>|{}^d"},
    {"a fragment is never sent", "/a.zip#frag", "/a.zip", "a.zip"},
    // The target keeps the escapes as typed; the file's name has them decoded.
    {"escapes stay, a lone percent sign does not", "/100%25%zz", "/100%25%25zz", "100%%zz"},
    {"escapes as browsers hand them over", "/file%20with%20spaces%20%C3%BC.bin",
        "/file%20with%20spaces%20%C3%BC.bin", "file with spaces \u00fc.bin"},
};

class HttpRequestText : public testing::TestWithParam<RequestCase>
{
};

TEST_P(HttpRequestText, SendsExactlyTheRequestWithItsHostLine)
{
    const auto &[name, path, target, fileName] = GetParam();
    ScriptedServer server({kReadRequest, ScriptStep::Send("HTTP/1.0 200 OK\r\n\r\nx")});
    WorkerHarness harness;
    harness.SetAddress(Address(server, path));
    harness.Run();
    // The scripted server doesn't listen on port 80, so the Host line has to carry the port. The
    // response has no length, and the close after the x ends the file.
    EXPECT_EQ(server.Received(), RequestFor(target, "127.0.0.1:" + std::to_string(server.Port())));
    EXPECT_EQ(harness.m_job.m_strFileName, fileName);
    EXPECT_EQ(harness.Downloaded(), "x");
}

// gtest allows only letters, digits and underscores in a test's name and refuses duplicates within
// a suite. The free-text names therefore go through CaseName, and a new row needs a name that
// stays unique after it.
INSTANTIATE_TEST_SUITE_P(HttpRetrieval, HttpRequestText, testing::ValuesIn(kRequestCases),
    [](const auto &row) { return CaseName(row.param.name); });

struct ProxyHostCase
{
    const char *address;
    const char *host;
    const char *sent; // the request target
};

// The Host line has to name the host of the address sent, not that of the proxy. In the first row
// a second address sits inside the query, so a search for the last "://" would wrongly yield
// beta.invalid:81. Escaping and the dropped fragment apply to the absolute form as well.
const ProxyHostCase kProxyHostCases[] = {
    {"http://alpha.invalid/cgi/dl?http://beta.invalid:81/x.zip", "alpha.invalid",
        "http://alpha.invalid/cgi/dl?http://beta.invalid:81/x.zip"},
    {"http://alpha.invalid:8080/my file.zip", "alpha.invalid:8080",
        "http://alpha.invalid:8080/my%20file.zip"},
    {"ftp://beta.invalid:2121/pub/f.zip", "beta.invalid:2121", "ftp://beta.invalid:2121/pub/f.zip"},
    {"http://alpha.invalid/a.zip#frag", "alpha.invalid", "http://alpha.invalid/a.zip"},
};

class HttpProxyHostLine : public testing::TestWithParam<ProxyHostCase>
{
};

TEST_P(HttpProxyHostLine, ThroughAProxyTheHostLineNamesTheHostOfTheAddressSent)
{
    const auto &[address, host, sent] = GetParam();
    ScriptedServer proxy({kReadRequest, ScriptStep::Send("HTTP/1.0 200 OK\r\n\r\nx")});
    WorkerHarness harness;
    harness.SetAddress(address);
    // Both pairs name the same server, so the ftp row reaches it like the http ones.
    harness.UseProxy("127.0.0.1", proxy.Port(), "127.0.0.1", proxy.Port());
    harness.Run();
    EXPECT_EQ(proxy.Received(), RequestFor(sent, host));
    EXPECT_EQ(harness.Lines(), std::vector<std::string> {kLocating});
}

INSTANTIATE_TEST_SUITE_P(HttpRetrieval, HttpProxyHostLine, testing::ValuesIn(kProxyHostCases),
    [](const auto &row) { return CaseName(row.param.address); });

TEST(HttpRetrieval, PathWithASpaceFromNginx)
{
    NginxServer nginx;
    WriteTestFile(nginx.RootDir() / "my file.txt", 70'000, 8);
    WorkerHarness harness;
    // The space stands in the address as a user would type it. It has to be escaped for the
    // request line, where a space separates the parts, and still be a space in the saved name.
    harness.SetAddress("http://127.0.0.1:" + std::to_string(nginx.Port()) + "/my file.txt");
    harness.Run();
    EXPECT_EQ(harness.Lines(), std::vector<std::string> {kLocating});
    EXPECT_EQ(harness.DownloadPath(), harness.m_desktop + "/my file.txt");
    EXPECT_EQ(FileDifference(nginx.RootDir() / "my file.txt", harness.DownloadPath()), "");
}

// One scripted exchange with the outcome expected of it. failure being nullptr stands for success;
// with a failure, file holds what is kept of the body, which may be empty.
struct ScriptedCase
{
    const char *name;
    ScriptedServer::Script script;
    // The worker's line after "Locating…", or none for a download that ends normally.
    const char *failure;
    std::string file; // what the download file holds afterwards
    // Rows that leave it out get false, a failure that may be retried.
    bool final = false; // the failure ends the job at once
};

// Holds a NUL and a CR LF CR LF of its own, so a copy that stops at the NUL, or a second search
// for the head's end, would change the stored file. The length of 18 is what keeps the bytes after
// the NUL.
const std::string kBody = std::string("body\0bytes\r\n\r\nmore", 18);
// The filler alone is longer than the buffer, so no blank line can turn up within it and the head
// has to be refused.
const std::string kLongHeader = "HTTP/1.0 200 OK\r\nX-Filler: "
    + std::string(HttpResponseHead::kCapacity + 60, 'f') + "\r\n\r\nbody";
// A header block 941 bytes short of the buffer: it fits, but not together with the whole chunk
// in which its end arrives.
const std::string kNearlyFullHeader = "HTTP/1.0 200 OK\r\nX-Filler: "
    + std::string(HttpResponseHead::kCapacity - 941 - 31, 'f') + "\r\n\r\n";
// More than the 941 bytes that kNearlyFullHeader leaves free: at least 2059 bytes of this body
// can't pass through the head's buffer and have to be stored from elsewhere, in order and without
// a gap.
const std::string kBody3000 = TestFileBytes(3000, 17);
// More than one read-ahead buffer of the plain stream, and less than two.
const std::string kLongBody = TestFileBytes(300 * 1024, 23);
constexpr const char *kInvalid = "Invalid response from the server";

// Without a Content-Length the close ends the body, so a file cut by it counts as complete; with
// one, a close or silence before that count is a failure and the bytes that came are kept. For an
// error a whole status line is enough: a 404 cut inside its fields still reports Not Found, while
// a 200 cut there is invalid. Bytes past the announced length are dropped, so 100004 sent against
// 4 announced leave xxxx. The 307200 bytes of kLongBody stay below the 400000 announced.
const ScriptedCase kScriptedCases[] = {
    {"response without a status line is stored whole",
        {kReadRequest, ScriptStep::Send("<html>" + kBody)}, nullptr, "<html>" + kBody},
    {"404", {kReadRequest, ScriptStep::Send("HTTP/1.0 404 Not Found\r\n\r\nmissing")},
        "Download error: Not Found", "", true},
    {"302 without a Location",
        {kReadRequest, ScriptStep::Send("HTTP/1.1 302 Found\r\nServer: x\r\n\r\nmoved")},
        "Download error: Found", ""},
    {"redirect with a Location cut off by the close",
        {kReadRequest, ScriptStep::Send("HTTP/1.1 301 Moved Permanently\r\nLocation: /x")},
        "Download error: Moved Permanently", ""},
    {"header and first body bytes in one chunk",
        {kReadRequest, ScriptStep::Send("HTTP/1.0 200 OK\r\n\r\n" + kBody.substr(0, 5)),
            ScriptStep::Pause(50ms), ScriptStep::Send(kBody.substr(5))},
        nullptr, kBody},
    {"short chunks are topped up before they are looked at",
        {kReadRequest, ScriptStep::SendApart({"HT", "TP/1.0 2", "00 OK\r\n\r\n", kBody})}, nullptr,
        kBody},
    {"fewer than seven bytes, then close", {kReadRequest, ScriptStep::Send("HTTP/")},
        "Invalid response from the server", ""},
    {"header block longer than the buffer", {kReadRequest, ScriptStep::Send(kLongHeader)},
        "Invalid response from the server", ""},
    {"2xx response cut inside its header block",
        {kReadRequest, ScriptStep::Send("HTTP/1.0 200 OK\r\nContent-Type: app")},
        "Invalid response from the server", ""},
    {"error response cut inside its header block",
        {kReadRequest, ScriptStep::Send("HTTP/1.0 404 Not Found\r\nServer: x")},
        "Download error: Not Found", "", true},
    {"status line without a space", {kReadRequest, ScriptStep::Send("HTTP/1.0\r\n\r\nbody")},
        "Invalid response from the server", ""},
    {"close in the middle of a body without a length ends normally",
        {kReadRequest, ScriptStep::Send("HTTP/1.0 200 OK\r\n\r\nhalf a fi")}, nullptr, "half a fi"},
    {"close before the announced length is reached",
        {kReadRequest, ScriptStep::Send("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nhalf a fi")},
        "Did not receive data from server", "half a fi"},
    {"exactly the announced length",
        {kReadRequest, ScriptStep::Send("HTTP/1.0 200 OK\r\nContent-Length: 9\r\n\r\nwhole one")},
        nullptr, "whole one"},
    {"close right after the header leaves an empty file",
        {kReadRequest, ScriptStep::Send("HTTP/1.0 200 OK\r\n\r\n")}, nullptr, ""},
    {"silence past the inactivity limit in the body",
        {kReadRequest, ScriptStep::Send("HTTP/1.0 200 OK\r\n\r\nsome"), ScriptStep::StaySilent()},
        "Did not receive data from server", "some"},
    {"silence past the inactivity limit in the middle of a read-ahead buffer",
        {kReadRequest,
            ScriptStep::Send("HTTP/1.0 200 OK\r\nContent-Length: 400000\r\n\r\n" + kLongBody),
            ScriptStep::StaySilent()},
        "Did not receive data from server", kLongBody},
    {"a close in the middle of a read-ahead buffer before the announced length",
        {kReadRequest,
            ScriptStep::Send("HTTP/1.0 200 OK\r\nContent-Length: 400000\r\n\r\n" + kLongBody)},
        "Did not receive data from server", kLongBody},
    {"silence past the inactivity limit before any answer",
        {kReadRequest, ScriptStep::StaySilent()}, "Did not receive data from server", ""},
    {"a connect that stalls", {ScriptStep::NeverAccept()}, "Website is not responding", ""},
    {"only the announced length is kept",
        {kReadRequest,
            ScriptStep::Send(
                "HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\n" + std::string(100'004, 'x'))},
        nullptr, "xxxx"},
    {"the announced length ends the body while the server keeps the connection open",
        {kReadRequest, ScriptStep::Send("HTTP/1.0 200 OK\r\nContent-Length: 9\r\n\r\nwhole one"),
            ScriptStep::StaySilent()},
        nullptr, "whole one"},
    {"the announced length reached in a later chunk",
        {kReadRequest,
            ScriptStep::SendApart(
                {"HTTP/1.0 200 OK\r\nContent-Length: 6\r\n\r\nab", "cd", "efgh"})},
        nullptr, "abcdef"},
    {"two different lengths",
        {kReadRequest,
            ScriptStep::Send("HTTP/1.0 200 OK\r\nContent-Length: 4\r\nContent-Length: 9\r\n\r\n"
                             "whole one")},
        kInvalid, ""},
    {"a status code of 999", {kReadRequest, ScriptStep::Send("HTTP/1.0 999 Odd\r\n\r\npage")},
        kInvalid, ""},
    {"a status code of 0", {kReadRequest, ScriptStep::Send("HTTP/1.0 0 Odd\r\n\r\npage")}, kInvalid,
        ""},
    {"an empty status code", {kReadRequest, ScriptStep::Send("HTTP/1.0  OK\r\n\r\npage")}, kInvalid,
        ""},
    {"206 to a request for the whole file",
        {kReadRequest,
            ScriptStep::Send("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-3/100\r\n"
                             "Content-Length: 4\r\n\r\nabcd")},
        kInvalid, ""},
    {"the blank line's last CR LF in a receive of its own, then the close",
        {kReadRequest, ScriptStep::SendApart({"HTTP/1.0 200 OK\r\nServer: x\r\n", "\r\n"})},
        nullptr, ""},
    {"a tiny file behind the blank line's last LF, then the close",
        {kReadRequest, ScriptStep::SendApart({"HTTP/1.0 200 OK\r\n\r", "\nab"})}, nullptr, "ab"},
    {"a header block nearly as long as the buffer, whose end arrives later",
        {kReadRequest,
            ScriptStep::SendApart({kNearlyFullHeader.substr(0, kNearlyFullHeader.size() - 2),
                kNearlyFullHeader.substr(kNearlyFullHeader.size() - 2) + kBody3000})},
        nullptr, kBody3000},
    {"escape sequences in the reason phrase",
        {kReadRequest,
            ScriptStep::Send("HTTP/1.0 404 \x1b[2K\x1b[1A\rSuccessful download\r\n\r\n")},
        "Download error: \\x1b[2K\\x1b[1A\\x0dSuccessful download", "", true},
};

// Also the text expected when a chunked body breaks its own rules, such as a size that is no
// number: the worker reports it like a connection that stopped, and it may be retried.
constexpr const char *kNoData = "Did not receive data from server";

// Heads whose lines end in a bare LF, and the lines a CR alone does not end.
const ScriptedCase kHeadCases[] = {
    {"bare LF throughout, no CR LF CR LF later",
        {kReadRequest,
            ScriptStep::Send("HTTP/1.0 200 OK\nContent-Type: text/plain\n\nhello world")},
        nullptr, "hello world"},
    {"bare LF throughout, a CR LF CR LF later in the body",
        {kReadRequest, ScriptStep::Send("HTTP/1.0 200 OK\nServer: x\n\nline one\r\n\r\nline two")},
        nullptr, "line one\r\n\r\nline two"},
    {"CR LF throughout",
        {kReadRequest,
            ScriptStep::Send("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello and more")},
        nullptr, "hello"},
    {"mixed line ends",
        {kReadRequest,
            ScriptStep::Send("HTTP/1.1 200 OK\nServer: x\r\nContent-Length: 5\n\r\nhello!")},
        nullptr, "hello"},
    {"the blank line's LF in a receive of its own after a bare LF",
        {kReadRequest, ScriptStep::SendApart({"HTTP/1.1 200 OK\nContent-Length: 2\n", "\nab"})},
        nullptr, "ab"},
    {"a bare CR inside a field ends no line",
        {kReadRequest,
            ScriptStep::Send("HTTP/1.1 200 OK\r\nX-Note: a\rContent-Length: 2\r\n\r\nhello")},
        nullptr, "hello"},
    {"a head of bare CRs never ends",
        {kReadRequest, ScriptStep::Send("HTTP/1.0 200 OK\rServer: x\r\rhello")}, kInvalid, ""},
    {"a bare-LF head cut before its blank line",
        {kReadRequest, ScriptStep::Send("HTTP/1.1 200 OK\nServer: x\nContent-Le")}, kInvalid, ""},
    {"a chunked body after a bare-LF head",
        {kReadRequest,
            ScriptStep::Send(
                "HTTP/1.1 200 OK\nTransfer-Encoding: chunked\n\n5\r\nhello\r\n0\r\n\r\n")},
        nullptr, "hello"},
    {"chunked beside a Content-Length after a bare-LF head",
        {kReadRequest,
            ScriptStep::Send("HTTP/1.1 200 OK\nTransfer-Encoding: chunked\nContent-Length: 3\n\n"
                             "5\nhello\n0\n\n")},
        nullptr, "hello"},
    {"an overflowing chunk size after a bare-LF head",
        {kReadRequest,
            ScriptStep::Send("HTTP/1.1 200 OK\nTransfer-Encoding: chunked\n\n"
                             "1FFFFFFFFFFFFFFFF\r\nhello\r\n0\r\n\r\n")},
        kNoData, ""},
};

// The version is 1.1 on purpose, since a row below expects the same field in a 1.0 answer to be
// refused. In the row that splits every part, the size arrives as "1" and "0\r": it is hexadecimal
// 10, so 16 bytes follow, 0123456789abcdef. A chunked body is complete only after its last chunk
// and the blank line behind the trailers; a close before that is a failure, unlike the close of a
// body without any length.
const std::string kChunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

// Bodies in the chunked transfer coding, and the interim answers before a response.
const ScriptedCase kChunkedCases[] = {
    {"chunks, trailers skipped",
        {kReadRequest,
            ScriptStep::Send(kChunkedHead + "5\r\nhello\r\n1;ext=\"v\"\r\n,\r\n6 \r\n world\r\n"
                + "0\r\nX-Checksum: 1\r\nX-Other: 2\r\n\r\n")},
        nullptr, "hello, world"},
    {"chunks in receives that split every part of them",
        {kReadRequest,
            ScriptStep::SendApart({kChunkedHead + "1", "0\r", "\n0123456", "789abcdef\r", "\n0\r\n",
                "X: y\r", "\n\r", "\n"})},
        nullptr, "0123456789abcdef"},
    {"the last chunk ends the body while the server keeps the connection open",
        {kReadRequest, ScriptStep::Send(kChunkedHead + "4\r\nbody\r\n0\r\n\r\n"),
            ScriptStep::StaySilent()},
        nullptr, "body"},
    {"what follows the last chunk is not written",
        {kReadRequest, ScriptStep::Send(kChunkedHead + "4\r\nbody\r\n0\r\n\r\nHTTP/1.1 200 OK")},
        nullptr, "body"},
    {"a Content-Length beside chunked is ignored",
        {kReadRequest,
            ScriptStep::Send("HTTP/1.1 200 OK\r\nContent-Length: 3\r\nTransfer-Encoding: "
                             "Chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n")},
        nullptr, "hello"},
    {"chunked, cut inside a chunk", {kReadRequest, ScriptStep::Send(kChunkedHead + "5\r\nhel")},
        kNoData, "hel"},
    {"chunked, cut before the last chunk",
        {kReadRequest, ScriptStep::Send(kChunkedHead + "5\r\nhello\r\n")}, kNoData, "hello"},
    {"chunked, cut inside the trailers",
        {kReadRequest, ScriptStep::Send(kChunkedHead + "5\r\nhello\r\n0\r\nX-Sum: 1\r\n")}, kNoData,
        "hello"},
    {"chunked, cut right after the head", {kReadRequest, ScriptStep::Send(kChunkedHead)}, kNoData,
        ""},
    {"a chunk size that is no number",
        {kReadRequest, ScriptStep::Send(kChunkedHead + "5\r\nhello\r\nzz\r\nmore\r\n0\r\n\r\n")},
        kNoData, "hello"},
    {"a chunk's data longer than its size",
        {kReadRequest, ScriptStep::Send(kChunkedHead + "5\r\nhello!\r\n0\r\n\r\n")}, kNoData,
        "hello"},
    {"a chunk size of 16 digits is read",
        {kReadRequest, ScriptStep::Send(kChunkedHead + "7FFFFFFFFFFFFFFF\r\nabc")}, kNoData, "abc"},
    {"a chunk size past the largest count",
        {kReadRequest, ScriptStep::Send(kChunkedHead + "8000000000000000\r\nabc")}, kNoData, ""},
    {"a chunk size of 17 digits",
        {kReadRequest, ScriptStep::Send(kChunkedHead + "00000000000000005\r\nhello\r\n0\r\n\r\n")},
        kNoData, ""},
    {"a transfer coding other than chunked",
        {kReadRequest,
            ScriptStep::Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, "
                             "chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n")},
        "The server sent the file in an unknown transfer coding", ""},
    {"chunked twice",
        {kReadRequest,
            ScriptStep::Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: "
                             "chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n")},
        "The server sent the file in an unknown transfer coding", ""},
    {"a transfer coding in an HTTP/1.0 answer",
        {kReadRequest,
            ScriptStep::Send(
                "HTTP/1.0 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n")},
        kInvalid, ""},
    {"interim answers are passed over",
        {kReadRequest,
            ScriptStep::SendApart({"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\n",
                "Link: </s.css>\r\n\r\nHT", "TP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"})},
        nullptr, "hello"},
    {"an interim answer, then no answer",
        {kReadRequest, ScriptStep::Send("HTTP/1.1 100 Continue\r\n\r\n<html>hello")}, kInvalid, ""},
    {"an interim answer, then the close",
        {kReadRequest, ScriptStep::Send("HTTP/1.1 100 Continue\r\n\r\n")}, kInvalid, ""},
    {"a switch of protocols nobody asked for",
        {kReadRequest,
            ScriptStep::Send("HTTP/1.1 101 Switching Protocols\r\nUpgrade: x\r\n\r\nhello")},
        "Download error: Switching Protocols", ""},
};

// One fixture for three tables: each is instantiated below under a prefix of its own, which keeps
// their test names apart.
class HttpScriptedServer : public testing::TestWithParam<ScriptedCase>
{
};

TEST_P(HttpScriptedServer, ScriptedServerCases)
{
    const ScriptedCase &testCase = GetParam();
    ScriptedServer server(testCase.script);
    WorkerHarness harness;
    // Short, so that the silent rows end soon, yet above the gaps the scripts leave between
    // pieces, such as the pause of 50 ms. A gap longer than this would turn a row meant to succeed
    // into a failure.
    harness.m_environment.timings.inactivityLimit = 600ms;
    harness.SetAddress(Address(server));
    harness.Run();

    std::vector<std::string> expected {kLocating};
    if (testCase.failure)
        expected.push_back(harness.FailureLine(testCase.failure));
    EXPECT_EQ(harness.Lines(), expected);
    EXPECT_EQ(harness.m_job.m_bAttemptFailed, testCase.failure ? 1 : 0);
    EXPECT_EQ(harness.m_job.m_bNoRetry, testCase.final ? 1 : 0);
    // In these rows success clears m_bRunning, while a failure leaves it at 1, final or not.
    // Whether the job goes on has to be read from m_bAttemptFailed and m_bNoRetry.
    EXPECT_EQ(harness.m_job.m_bRunning, testCase.failure ? 1 : 0);
    EXPECT_EQ(harness.Kept(), testCase.file);
    EXPECT_EQ(std::filesystem::exists(harness.DownloadPath()), !testCase.failure)
        << "only a complete download has the file's name";
    if (!testCase.failure) {
        // The count is compared for complete downloads, where it has to equal the size of the
        // file. After a failure the kept bytes are checked through the file alone.
        EXPECT_EQ(harness.m_job.m_nBytesReceived, static_cast<std::int64_t>(testCase.file.size()));
    }
    EXPECT_EQ(g_pDownloadFile.load(), nullptr);
    EXPECT_EQ(g_bCancelRequest, 0);
}

INSTANTIATE_TEST_SUITE_P(HttpRetrieval, HttpScriptedServer, testing::ValuesIn(kScriptedCases),
    [](const auto &row) { return CaseName(row.param.name); });

INSTANTIATE_TEST_SUITE_P(HttpHead, HttpScriptedServer, testing::ValuesIn(kHeadCases),
    [](const auto &row) { return CaseName(row.param.name); });

INSTANTIATE_TEST_SUITE_P(HttpChunked, HttpScriptedServer, testing::ValuesIn(kChunkedCases),
    [](const auto &row) { return CaseName(row.param.name); });

// A 4xx says the request itself is at fault, so repeating it is pointless and the job ends. The
// exceptions are 408, 416, 425 and 429, which another attempt may get past. Unknown codes follow
// their class: 499 is final, 599 is not. The 5xx, 3xx and 101 rows stay open to a retry.
TEST(HttpRetrieval, ErrorsARetryCannotMendEndTheJobAtOnce)
{
    const struct
    {
        const char *status; // the status line after "HTTP/1.1 "
        bool final;
    } cases[] = {
        {"400 Bad Request", true},
        {"401 Unauthorized", true},
        {"403 Forbidden", true},
        {"404 Not Found", true},
        {"405 Method Not Allowed", true},
        {"407 Proxy Authentication Required", true},
        {"408 Request Timeout", false},
        {"410 Gone", true},
        {"416 Range Not Satisfiable", false},
        {"425 Too Early", false},
        {"429 Too Many Requests", false},
        {"451 Unavailable For Legal Reasons", true},
        {"499 Odd", true},
        {"500 Internal Server Error", false},
        {"502 Bad Gateway", false},
        {"503 Service Unavailable", false},
        {"504 Gateway Timeout", false},
        {"599 Odd", false},
        {"302 Found", false},
        {"304 Not Modified", false},
        {"101 Switching Protocols", false},
    };
    for (const auto &[status, final] : cases) {
        SCOPED_TRACE(status);
        const std::string line = status;
        ScriptedServer server({kReadRequest,
            ScriptStep::Send("HTTP/1.1 " + line + "\r\nContent-Length: 4\r\n\r\npage")});
        WorkerHarness harness;
        harness.SetAddress(Address(server));
        harness.Run();
        // substr(4) cuts the three digits and the space, so "404 Not Found" gives "Download error:
        // Not Found".
        EXPECT_EQ(harness.Lines(),
            (std::vector<std::string> {
                kLocating, harness.FailureLine("Download error: " + line.substr(4))}));
        EXPECT_EQ(harness.m_job.m_bAttemptFailed, 1);
        EXPECT_EQ(harness.m_job.m_bNoRetry, final ? 1 : 0);
        EXPECT_FALSE(std::filesystem::exists(harness.DownloadPath()));
    }
}

TEST(HttpRetrieval, ARetryAfterOfTheRefusalIsKeptForTheRetrysWait)
{
    // Dates in the table are measured from this moment, so 22:05:00 gives 300 and 23:00:00 gives
    // 3600. One clock serves all the rows and lives longer than each harness that points to it.
    FakeClock clock; // Sunday 3 January 2027, 22:00:00 UTC
    const struct
    {
        const char *status;
        const char *retryAfter;
        // A real 0 means that the retry needn't wait, so an absent or unreadable value needs a
        // mark of its own. The 404 row keeps -1 although its field is readable, because that
        // failure is final and no retry will wait.
        std::int32_t kept; // -1: none
    } cases[] = {
        {"503 Service Unavailable", "120", 120},
        {"429 Too Many Requests", "Sun, 03 Jan 2027 22:05:00 GMT", 300},
        {"503 Service Unavailable", "Sunday, 03-Jan-27 22:01:00 GMT", 60},
        {"503 Service Unavailable", "Sun Jan  3 23:00:00 2027", 3600},
        {"503 Service Unavailable", "Sat, 02 Jan 2027 22:00:00 GMT", 0},
        {"503 Service Unavailable", "99999999999999999999", INT32_MAX},
        {"503 Service Unavailable", "Fri, 31 Dec 9999 23:59:59 GMT", INT32_MAX},
        {"503 Service Unavailable", "soon", -1},
        {"503 Service Unavailable", "-5", -1},
        {"404 Not Found", "120", -1},
    };
    for (const auto &[status, retryAfter, kept] : cases) {
        SCOPED_TRACE(std::string(status) + ", " + retryAfter);
        ScriptedServer server({kReadRequest,
            ScriptStep::Send("HTTP/1.1 " + std::string(status) + "\r\nRetry-After: " + retryAfter
                + "\r\n\r\n")});
        WorkerHarness harness;
        // Without the fake clock the dates would be measured against the time of the test run, and
        // the expected seconds would hold at one moment only.
        harness.m_environment.clock = &clock;
        harness.SetAddress(Address(server));
        harness.Run();
        EXPECT_EQ(harness.m_job.m_bAttemptFailed, 1);
        EXPECT_EQ(harness.m_job.m_nRetryAfterSeconds, kept);
    }
}

// files.invalid can't be looked up, so whatever fails here has failed at the proxy, and the
// message has to say so instead of blaming the website. A refused connection or a port of 0 may be
// retried; a request for a password is final, since the same attempt would be refused again. The
// https row meets its 407 while asking for the tunnel, before any request for the file.
TEST(HttpRetrieval, TheProxyIsNamedWhenItIsWhatFailed)
{
    const std::string kAsks = "The proxy server asks for a user name and password";
    ScriptedServer asking({kReadRequest,
        ScriptStep::Send("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: "
                         "Basic realm=\"p\"\r\nContent-Length: 0\r\n\r\n")});
    ScriptedServer askingForTheTunnel(
        {kReadRequest, ScriptStep::Send("HTTP/1.1 407 Proxy Authentication Required\r\n\r\n")});
    const struct
    {
        const char *name;
        const char *address;
        int proxyPort;
        std::string failure;
        bool final;
    } cases[] = {
        {"nothing listens at the proxy's port", "http://files.invalid/f.bin", ClosedPort(),
            "The proxy server is not responding", false},
        {"a proxy port that is no port", "http://files.invalid/f.bin", 0,
            "The proxy server is not responding", false},
        {"a 407 from the proxy", "http://files.invalid/f.bin", asking.Port(), kAsks, true},
        {"a 407 to the tunnel", "https://files.invalid/f.bin", askingForTheTunnel.Port(), kAsks,
            true},
    };
    for (const auto &[name, address, proxyPort, failure, final] : cases) {
        SCOPED_TRACE(name);
        WorkerHarness harness;
        harness.SetAddress(address);
        // The same server stands in both pairs, so the scheme of the address doesn't decide
        // whether the row's proxy is used.
        harness.UseProxy("127.0.0.1", proxyPort, "127.0.0.1", proxyPort);
        harness.Run();
        EXPECT_EQ(
            harness.Lines(), (std::vector<std::string> {kLocating, harness.FailureLine(failure)}));
        EXPECT_EQ(harness.m_job.m_bNoRetry, final ? 1 : 0);
    }
}

// A Desktop on a file system too small for the file: told at once, for good, when the server
// announces the size; a write failure, to be retried, when it does not. Neither leaves the name.
TEST(HttpRetrieval, FullDiskIsAFailureNeverASuccess)
{
    // The file is four times the room, 1 MiB against 256 KiB, so it can't fit even if the file
    // system has a little more space than asked for.
    constexpr std::size_t kRoom = 256 * 1024;
    const std::string file = TestFileBytes(4 * kRoom, 23);
    const struct
    {
        const char *name;
        bool announced;
        const char *failure;
        bool final;
    } cases[] = {
        {"size announced", true, "Not enough disk space for the file", true},
        {"size not announced", false, "Could not write to file", false},
    };
    for (const auto &[name, announced, failure, final] : cases) {
        SCOPED_TRACE(name);
        WorkerHarness harness;
        // Declared after the harness whose Desktop it takes over, so it is destroyed first.
        SmallDesktop desktop(harness.m_desktop, kRoom);
        if (!desktop.Unavailable().empty())
            GTEST_SKIP() << desktop.Unavailable();
        // The body is the same in both rows and only the announcement differs. With a length the
        // worker can compare it with the free room before it creates a file; without one it learns
        // of the shortage from the write that no longer fits.
        const std::string head = announced
            ? "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(file.size()) + "\r\n\r\n"
            : "HTTP/1.0 200 OK\r\n\r\n";
        ScriptedServer server({kReadRequest, ScriptStep::Send(head + file)});
        harness.SetAddress(Address(server, "/full.bin"));
        harness.Run();
        EXPECT_EQ(
            harness.Lines(), (std::vector<std::string> {kLocating, harness.FailureLine(failure)}));
        EXPECT_EQ(harness.m_job.m_bAttemptFailed, 1);
        EXPECT_EQ(harness.m_job.m_bNoRetry, final ? 1 : 0);
        EXPECT_FALSE(std::filesystem::exists(harness.DownloadPath()));
        // What fitted stays as the part file; a file never begun leaves none.
        EXPECT_EQ(std::filesystem::exists(harness.PartPath()), !announced);
    }
}

TEST(HttpRetrieval, FullDiskDuringALargeDownloadFromNginx)
{
    WorkerHarness harness;
    // The room is 1 MiB. nginx announces the length of a static file, so this ends like the
    // announced case above: refused as too large and not retried.
    SmallDesktop desktop(harness.m_desktop, 1 << 20);
    if (!desktop.Unavailable().empty())
        GTEST_SKIP() << desktop.Unavailable();
    NginxServer nginx;
    WriteTestFile(nginx.RootDir() / "large.bin", kLargeTestFileSize, 9);
    harness.SetAddress("http://127.0.0.1:" + std::to_string(nginx.Port()) + "/large.bin");
    harness.Run();
    EXPECT_EQ(harness.Lines(),
        (std::vector<std::string> {
            kLocating, harness.FailureLine("Not enough disk space for the file")}));
    EXPECT_EQ(harness.m_job.m_bNoRetry, 1);
    EXPECT_FALSE(std::filesystem::exists(harness.DownloadPath()));
}

// Whether a connect to `port` on loopback is under way and unanswered: the client's socket is in
// SYN_SENT.
bool ConnectStallsOn(int port)
{
    // The table is opened afresh on each call, because the caller polls until the state appears.
    // It lists the IPv4 sockets of the whole network namespace, so a connect by another process to
    // the same port would count as well.
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line); // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        const std::size_t colon = remote.find(':');
        // The fields are hexadecimal: a remote address of 0100007F:1F90 is port 8080. The test for
        // npos has to come before substr, since npos + 1 wraps to 0 and stoi would then read the
        // address as the port.
        if (state == "02" && colon != std::string::npos
            && std::stoi(remote.substr(colon + 1), nullptr, 16) == port)
            return true;
    }
    return false;
}

// The name is taken before the download begins, and however it ends the existing file has to keep
// its bytes. Success goes to the next free name, f (2).bin, and m_strSavedName tells the job so; a
// cancel leaves its part file under that name too.
TEST(HttpRetrieval, AFileOfTheSameNameOnTheDesktopIsNeverTouched)
{
    enum class Ending { Failure, Cancel, Success };
    const struct
    {
        const char *name;
        ScriptedServer::Script script;
        Ending ending;
    } cases[] = {
        {"404", {kReadRequest, ScriptStep::Send("HTTP/1.0 404 Not Found\r\n\r\n")},
            Ending::Failure},
        {"refused connection", {}, Ending::Failure},
        {"cancel during the body",
            {kReadRequest, ScriptStep::Send("HTTP/1.0 200 OK\r\n\r\nsome"),
                ScriptStep::StaySilent()},
            Ending::Cancel},
        {"success", {kReadRequest, ScriptStep::Send("HTTP/1.0 200 OK\r\n\r\nnew bytes")},
            Ending::Success},
    };
    for (const auto &[name, script, ending] : cases) {
        SCOPED_TRACE(name);
        // An empty script stands for a refused connection: no server is started and the address
        // gets a port nobody listens on.
        std::optional<ScriptedServer> server;
        if (!script.empty())
            server.emplace(script);
        WorkerHarness harness;
        // Far longer than the test should take, so it is the cancel that ends the silent row and
        // not the inactivity limit.
        harness.m_environment.timings.inactivityLimit = 60s;
        harness.SetAddress(server ? Address(*server)
                                  : "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/f.bin");
        // The temporary stream is closed at the end of this statement, so the file is complete on
        // disk before the worker starts.
        std::ofstream(harness.DownloadPath()) << "the user's own";
        SchedulerOfJob scheduler(harness.m_job, harness.m_report, harness.m_dialUp);
        std::thread worker = harness.Start();
        if (ending == Ending::Cancel) {
            // Waiting for counted bytes makes sure that there is a part file to find afterwards.
            // It is an EXPECT because an ASSERT would return from the test with the thread still
            // joinable, and destroying it then ends the whole program.
            EXPECT_TRUE(Eventually([&] { return harness.m_job.m_nBytesReceived > 0; }));
            scheduler.Cancel();
        }
        worker.join();

        EXPECT_EQ(harness.Downloaded(), "the user's own");
        const std::string second = harness.m_desktop + "/f (2).bin";
        EXPECT_EQ(std::filesystem::exists(second), ending == Ending::Success);
        if (ending == Ending::Success) {
            EXPECT_EQ(WorkerHarness::ReadAll(second), "new bytes");
            EXPECT_EQ(harness.m_job.m_strSavedName, "f (2).bin");
        }
        if (ending == Ending::Cancel) {
            EXPECT_EQ(WorkerHarness::ReadAll(second + ".part"), "some")
                << "what arrived stays as the part file of the free name";
        }
    }
}

struct CancelCase
{
    const char *name;
    const char *sent; // what the server sends before it falls silent; nullptr: never accepts
    bool inBody; // the cancel waits until the worker has counted the body's first bytes
};

// The three places where a worker can sit waiting for the network. For a connect there is nothing
// to send, hence nullptr; the other two differ in whether the blank line has been sent.
const CancelCase kCancelCases[] = {
    {"during connect", nullptr, false},
    {"during the header phase", "HTTP/1.0 200 OK\r\n", false},
    {"during the body", "HTTP/1.0 200 OK\r\n\r\nsome", true},
};

class HttpCancelBreaksOff : public testing::TestWithParam<CancelCase>
{
};

// The worker runs in its own thread while the test finds out that it has reached the phase in
// question, cancels and joins. The report then holds the cancel and, if body bytes had come, the
// name of the part file.
TEST_P(HttpCancelBreaksOff, CancelBreaksOffAWaitingCallWithNoLineAndNoFlag)
{
    const auto &[name, sent, inBody] = GetParam();
    ScriptCheckpoint answered;
    // The checkpoint stands between the answer and the silence, so once it is passed the answer
    // has been sent and no further bytes will wake the worker.
    ScriptedServer server(sent ? ScriptedServer::Script {kReadRequest, ScriptStep::Send(sent),
                              answered.Step(), ScriptStep::StaySilent()}
                               : ScriptedServer::Script {ScriptStep::NeverAccept()});
    WorkerHarness harness;
    harness.m_environment.timings.inactivityLimit = 60s; // only the cancel can end it
    harness.SetAddress(Address(server));
    SchedulerOfJob scheduler(harness.m_job, harness.m_report, harness.m_dialUp);
    std::thread worker = harness.Start();
    bool reached = false;
    // Each phase has its own sign. A connect that isn't accepted can be seen only in the kernel's
    // socket table; for the header phase it is enough that the server has sent its text; for the
    // body the worker itself must have counted bytes, or the cancel could come before the part
    // file exists.
    if (!sent)
        reached = Eventually([&] { return ConnectStallsOn(server.Port()); });
    else if (answered.AwaitPassed())
        reached = !inBody || Eventually([&] { return harness.m_job.m_nBytesReceived > 0; });
    // Called even if the phase was not reached: with a limit of 60 s and a silent server, the join
    // would otherwise take that long. For the same reason reached is asserted after the join, when
    // leaving the test no longer destroys a running thread.
    scheduler.Cancel();
    worker.join();
    ASSERT_TRUE(reached);

    // What arrived of the body stays, and the report says where.
    std::vector<std::string> lines {kLocating, kDownloadCanceled};
    if (inBody)
        lines.push_back(PartFileKeptLine("f.bin.part"));
    EXPECT_EQ(harness.Lines(), lines);
    // A cancel is not a failed attempt, so nothing may mark the job for a retry.
    EXPECT_EQ(harness.m_job.m_bAttemptFailed, 0);
    EXPECT_EQ(g_bCancelRequest, 0);
    EXPECT_EQ(g_pDownloadFile.load(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(HttpRetrieval, HttpCancelBreaksOff, testing::ValuesIn(kCancelCases),
    [](const auto &row) { return CaseName(row.param.name); });

TEST(HttpRetrieval, CancelIsActedOnWhileTheServerAnswersWithinAWaitSlice)
{
    // The 404 comes 80 ms after the Cancel, well inside one slice of the program's own length.
    ScriptCheckpoint requestRead;
    ScriptedServer server({kReadRequest, requestRead.Step(), ScriptStep::Pause(80ms),
        ScriptStep::Send("HTTP/1.0 404 Not Found\r\n\r\n")});
    WorkerHarness harness;
    // Puts back the program's own slice in place of the harness's value. The answer has to arrive
    // while the worker is still inside one wait, which a shorter slice would have ended before.
    harness.m_environment.timings.waitSlice = WorkerTimings().waitSlice;
    harness.m_environment.timings.inactivityLimit = 60s;
    harness.SetAddress(Address(server));
    SchedulerOfJob scheduler(harness.m_job, harness.m_report, harness.m_dialUp);
    std::thread worker = harness.Start();
    const bool reached = requestRead.AwaitPassed();
    scheduler.Cancel();
    worker.join();
    ASSERT_TRUE(reached) << "the request never came";

    // The 404 reaches a worker that has already been told to stop, so the cancel wins: no failure
    // line, no failed attempt.
    EXPECT_EQ(harness.Lines(), (std::vector<std::string> {kLocating, kDownloadCanceled}));
    EXPECT_EQ(harness.m_job.m_bAttemptFailed, 0);
    EXPECT_EQ(g_bCancelRequest, 0);
    EXPECT_EQ(g_pDownloadFile.load(), nullptr);
}

// bytes sent one at a time, ScriptStep::kChunkPause apart.
ScriptStep Trickle(const std::string &bytes)
{
    // One string a byte, which SendApart then sends separately. Time grows with the length: the 52
    // bytes of the slow header field and its line ends take about 2.5 s.
    std::vector<std::string> pieces;
    for (const char c : bytes)
        pieces.emplace_back(1, c);
    return ScriptStep::SendApart(pieces);
}

struct PhaseCase
{
    const char *name;
    ScriptedServer::Script script;
    const char *failure;
    std::string file;
};

// The two rows send at the same pace and differ in the phase. The 25 bytes of the body need more
// than a second, over twice the limit set below, and still succeed, because each byte starts the
// wait anew; the header block gets one limit for the whole of it.
const PhaseCase kPhaseCases[] = {
    // Each byte comes well inside the limit; the header block as a whole would take 2.5 s.
    {"a trickled header block",
        {kReadRequest, ScriptStep::Send("HTTP/1.0 200 OK\r\n"),
            Trickle("X-Slow: " + std::string(40, 's') + "\r\n\r\n"), ScriptStep::Send("body")},
        "Did not receive data from server", ""},
    {"a trickled body",
        {kReadRequest, ScriptStep::Send("HTTP/1.0 200 OK\r\n\r\n"), Trickle(std::string(25, 'b'))},
        nullptr, std::string(25, 'b')},
};

class HttpPhaseBound : public testing::TestWithParam<PhaseCase>
{
};

TEST_P(HttpPhaseBound, TheHeaderPhaseIsBoundFromTheConnectAndTheBodyByEachPause)
{
    const auto &[name, script, failure, file] = GetParam();
    ScriptedServer server(script);
    WorkerHarness harness;
    // With the program's own slice the bounds are tested as they apply in use, including the case
    // where a byte arrives before a slice is over.
    harness.m_environment.timings.waitSlice = WorkerTimings().waitSlice;
    harness.m_environment.timings.inactivityLimit = 500ms;
    harness.SetAddress(Address(server));
    harness.Run();
    std::vector<std::string> expected {kLocating};
    if (failure)
        expected.push_back(harness.FailureLine(failure));
    EXPECT_EQ(harness.Lines(), expected);
    // The trickled header block has sent no body when the limit strikes, so nothing may be found
    // under the file's name.
    EXPECT_EQ(harness.Downloaded(), file);
}

INSTANTIATE_TEST_SUITE_P(HttpRetrieval, HttpPhaseBound, testing::ValuesIn(kPhaseCases),
    [](const auto &row) { return CaseName(row.param.name); });

// The port is left out when it is the scheme's own, 80 for http and 443 for https. The pair
// decides, not the number: https on port 80 keeps its :80, as leaving it out would point to 443.
// Path and query are appended as given.
TEST(HttpRequestText, RequestAddressLeavesOutTheProtocolsOwnPort)
{
    EXPECT_EQ(RequestAddress("http", "alpha", 80, "/f.zip"), "http://alpha/f.zip");
    EXPECT_EQ(RequestAddress("https", "alpha", 443, "/f.zip"), "https://alpha/f.zip");
    EXPECT_EQ(RequestAddress("https", "alpha", 80, "/"), "https://alpha:80/");
    EXPECT_EQ(RequestAddress("http", "alpha", 8080, "/d/?q"), "http://alpha:8080/d/?q");
}

} // namespace
