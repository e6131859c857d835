// The size a server announces reaches the job record, for the status bar's "45% of 120 MB".

#include "tests/support/servers/NginxServer.h"
#include "tests/support/servers/PyftpdlibServer.h"
#include "tests/support/servers/ScriptedServer.h"
#include "tests/support/servers/TestFiles.h"
#include "tests/support/servers/VsftpdServer.h"
#include "tests/transfer/WorkerHarness.h"
#include "transfer/ftp/FtpTransferSize.h"

#include <gtest/gtest.h>

namespace {

TEST(AnnouncedTransferSize, IsTheByteCountInTheFirstLineOfTheReply)
{
    const struct
    {
        const char *name;
        const char *reply;
        std::optional<std::int64_t> size;
    } cases[] = {
        {"vsftpd", "150 Opening BINARY mode data connection for f.zip (1048576 bytes).\r\n",
            1048576},
        {"upper case, no full stop", "150 Opening data connection (42 BYTES)\r\n", 42},
        {"an empty file", "150 Opening BINARY mode data connection for e (0 bytes).\r\n", 0},
        {"a name in brackets first", "150 Opening data for (old) f.zip (77 bytes).\r\n", 77},
        {"brackets in the file's name",
            "150 Opening BINARY mode data connection for a (2).iso (2048 bytes)\r\n", 2048},
        {"letters for a count", "150 Opening data connection for x (abc bytes).\r\n", std::nullopt},
        {"no count", "150 File status okay. About to open data connection.\r\n", std::nullopt},
        {"a count on the second line only", "150-Opening\r\n150 f.zip (9 bytes)\r\n", std::nullopt},
        {"a number that is not a byte count", "150 Opening (3 files)\r\n", std::nullopt},
        {"no digits", "150 Opening ( bytes)\r\n", std::nullopt},
        {"too large for the record", "150 (99999999999999999999 bytes)\r\n", std::nullopt},
        {"an empty reply", "", std::nullopt},
        {"pure-ftpd's bytes", "150-Accepted data connection\r\n150 500 bytes to download\r\n", 500},
        {"pure-ftpd's bytes on one line", "150 500 bytes to download\r\n", 500},
        // Rounded to a tenth of a KiB: no count of bytes.
        {"pure-ftpd's kbytes", "150-Accepted data connection\r\n150 10239.0 kbytes to download\r\n",
            std::nullopt},
        {"pure-ftpd's small file", "150 Accepted data connection\r\n", std::nullopt},
        {"bytes to download and more", "150 500 bytes to download, or so\r\n", std::nullopt},
    };
    for (const auto &[name, reply, size] : cases)
        EXPECT_EQ(AnnouncedTransferSize(reply), size) << name;
}

TEST(SizeReplySize, IsTheNumberOfA213)
{
    const struct
    {
        int code;
        const char *reply;
        std::optional<std::int64_t> size;
    } cases[] = {
        {213, "213 50000\r\n", 50000},
        {213, "213 0\r\n", 0},
        {213, "213 4831838208\r\n", 4831838208},
        {550, "550 Could not get file size.\r\n", std::nullopt},
        {502, "502 Command not implemented.\r\n", std::nullopt},
        {213, "213 \r\n", std::nullopt},
        {213, "213 12 bytes\r\n", std::nullopt},
        {213, "213 -5\r\n", std::nullopt},
        {213, "213 99999999999999999999\r\n", std::nullopt},
        {213, "213-File status\r\n213 12\r\n", std::nullopt},
    };
    for (const auto &[code, reply, size] : cases)
        EXPECT_EQ(SizeReplySize(code, reply), size) << reply;
}

TEST(ExpectedTransfer, TheSizeAndTheCountMustAgree)
{
    const struct
    {
        const char *name;
        std::optional<std::int64_t> announced;
        std::optional<std::int64_t> size;
        std::uint64_t offset;
        std::int64_t earlier;
        std::optional<std::uint64_t> toCome;
        std::int64_t wholeSize;
        bool fileChanged;
    } cases[] = {
        {"neither", std::nullopt, std::nullopt, 0, -1, std::nullopt, -1, false},
        {"the size alone", std::nullopt, 100, 0, -1, 100, 100, false},
        {"the count alone", 100, std::nullopt, 0, -1, 100, 100, false},
        {"both alike", 100, 100, 0, -1, 100, 100, false},
        {"both, unlike", 100, 99, 0, -1, std::nullopt, -1, true},
        {"a restart, the size alone", std::nullopt, 100, 40, -1, 60, 100, false},
        {"a restart, the size and the rest's count", 60, 100, 40, -1, 60, 100, false},
        {"a restart, the size and an earlier one alike", std::nullopt, 100, 40, 100, 60, 100,
            false},
        {"a restart, the size unlike the earlier one", std::nullopt, 120, 40, 100, std::nullopt, -1,
            true},
        {"a restart past the size", std::nullopt, 30, 40, -1, std::nullopt, -1, true},
        {"a restart, a count unlike the size", 70, 100, 40, -1, std::nullopt, -1, true},
    };
    for (const auto &[name, announced, size, offset, earlier, toCome, wholeSize, fileChanged] :
        cases) {
        const FtpTransferCount count = ExpectedTransfer(announced, size, offset, earlier);
        EXPECT_EQ(count.fileChanged, fileChanged) << name;
        if (!fileChanged) {
            EXPECT_EQ(count.toCome, toCome) << name;
            EXPECT_EQ(count.wholeSize, wholeSize) << name;
        }
    }
}

TEST(AnnouncedSize, HttpContentLengthIsKeptInTheJob)
{
    NginxServer nginx;
    WriteTestFile(nginx.RootDir() / "sized.bin", 300'000, 41);
    WorkerHarness harness;
    harness.SetAddress("http://127.0.0.1:" + std::to_string(nginx.Port()) + "/sized.bin");
    harness.Run();
    EXPECT_EQ(harness.m_job.m_nBytesExpected, 300'000);
    EXPECT_EQ(harness.m_job.m_nBytesReceived, 300'000);
}

TEST(AnnouncedSize, AResponseWithoutALengthLeavesItUnknown)
{
    ScriptedServer server({ScriptStep::ReadUntil("\r\n\r\n"),
        ScriptStep::Send("HTTP/1.0 200 OK\r\n\r\nno length given"), ScriptStep::Close()});
    WorkerHarness harness;
    harness.m_job.m_nBytesExpected = 12; // a stale size of an earlier attempt
    harness.SetAddress("http://127.0.0.1:" + std::to_string(server.Port()) + "/plain.txt");
    harness.Run();
    EXPECT_EQ(harness.Downloaded(), "no length given");
    EXPECT_EQ(harness.m_job.m_nBytesExpected, -1);
}

TEST(AnnouncedSize, VsftpdsCountIsKeptInTheJob)
{
    if (const std::string why = VsftpdServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    VsftpdServer vsftpd;
    WriteTestFile(vsftpd.RootDir() / "sized.bin", 200'000, 42);
    WorkerHarness harness;
    harness.SetAddress("ftp://" + vsftpd.Address() + "/sized.bin");
    harness.m_job.m_nPort = vsftpd.Port();
    harness.Run();
    EXPECT_EQ(harness.Lines(), std::vector<std::string> {kLocating});
    EXPECT_EQ(harness.m_job.m_nBytesExpected, 200'000);
}

TEST(AnnouncedSize, PyftpdlibNamesNoCountButAnswersSize)
{
    if (const std::string why = PyftpdlibServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    PyftpdlibServer pyftpdlib;
    WriteTestFile(pyftpdlib.RootDir() / "unsized.bin", 50'000, 43);
    WorkerHarness harness;
    harness.SetAddress("ftp://" + pyftpdlib.Address() + "/unsized.bin");
    harness.m_job.m_nPort = pyftpdlib.Port();
    harness.Run();
    EXPECT_EQ(harness.Lines(), std::vector<std::string> {kLocating});
    EXPECT_EQ(harness.m_job.m_nBytesReceived, 50'000);
    EXPECT_EQ(harness.m_job.m_nBytesExpected, 50'000);
}

} // namespace
