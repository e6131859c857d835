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
    };
    for (const auto &[name, reply, size] : cases)
        EXPECT_EQ(AnnouncedTransferSize(reply), size) << name;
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

TEST(AnnouncedSize, PyftpdlibNamesNoCount)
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
    EXPECT_EQ(harness.m_job.m_nBytesExpected, -1);
}

} // namespace
