#include "DataProtector.h"
#include "FileSettingsStore.h"
#include "Loopback.h"
#include "NginxServer.h"
#include "ScriptedServer.h"
#include "SquidProxy.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "VsftpdServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

using namespace std::chrono_literals;

// dawnfetch-cli run as a process, with a home folder of its own.
class CliRun
{
public:
    CliRun()
    {
        std::filesystem::create_directories(m_home.Path() / ".config");
        // The settings file lives where the program looks for it; the first run has none.
        m_settings.WriteString("Dawnfetch", "isDialUp", "NO");
    }

    // Starts the program with `arguments`; its output goes to files.
    void Start(const std::vector<std::string> &arguments)
    {
        std::vector<std::string> environment {
            "HOME=" + m_home.Path().string(),
            "XDG_CONFIG_HOME=" + (m_home.Path() / ".config").string(),
            "XDG_DATA_HOME=" + (m_home.Path() / ".local/share").string(),
            "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/dawnfetch-test-bus",
            "DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/dawnfetch-test-system-bus",
            "PATH=/usr/bin:/bin",
        };
        std::vector<std::string> argv {DAWNFETCH_CLI};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<char *> argvPointers, environmentPointers;
        for (std::string &argument : argv)
            argvPointers.push_back(argument.data());
        argvPointers.push_back(nullptr);
        for (std::string &variable : environment)
            environmentPointers.push_back(variable.data());
        environmentPointers.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(
            &actions, 1, Out().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(
            &actions, 2, Err().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_EQ(posix_spawn(&m_pid, argvPointers[0], &actions, nullptr, argvPointers.data(),
                      environmentPointers.data()),
            0);
        posix_spawn_file_actions_destroy(&actions);
    }

    // Waits for the program's end and gives its exit status.
    int Wait()
    {
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    int Run(const std::vector<std::string> &arguments)
    {
        Start(arguments);
        return Wait();
    }

    void Signal(int signal) const { ::kill(m_pid, signal); }

    std::string Out() const { return m_home.File("stdout"); }
    std::string Err() const { return m_home.File("stderr"); }
    std::string Output() const { return ReadFileBytes(Out()); }
    std::string Errors() const { return ReadFileBytes(Err()); }
    std::filesystem::path Desktop() const { return m_home.Path() / "Desktop"; }

    TempDir m_home;
    FileSettingsStore m_settings {m_home.File(".config/Orrin Software Corporation/Dawnfetch.conf"),
        std::make_shared<DataProtector>(m_home.File("key"), Keyring())};
    pid_t m_pid = -1;
};

std::string Lines(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += line + "\n";
    return text;
}

constexpr const char *kLocating = "Locating specified file on the Web. Please wait.";

TEST(DawnfetchCli, DownloadsIntoTheDesktopFolderItCreates)
{
    NginxServer nginx;
    WriteTestFile(nginx.RootDir() / "cli.bin", 2'000'000, 31);
    CliRun cli;
    const int status = cli.Run({"http://127.0.0.1:" + std::to_string(nginx.Port()) + "/cli.bin"});
    EXPECT_EQ(status, 0) << cli.Errors();
    EXPECT_EQ(cli.Output(),
        Lines({kLocating,
            "Successful download of cli.bin from 127.0.0.1. You will find it on your Desktop"}));
    EXPECT_EQ(FileDifference(nginx.RootDir() / "cli.bin", cli.Desktop() / "cli.bin"), "");
}

TEST(DawnfetchCli, KilledInTheMiddleOfADownloadLeavesNoFileUnderItsName)
{
    ScriptedServer server({ScriptStep::ReadUntil("\r\n\r\n"),
        ScriptStep::Send(
            "HTTP/1.0 200 OK\r\nContent-Length: 2000000\r\n\r\n" + std::string(300'000, 'k')),
        ScriptStep::StaySilent()});
    CliRun cli;
    cli.Start({"http://127.0.0.1:" + std::to_string(server.Port()) + "/cli.bin"});
    const std::filesystem::path part = cli.Desktop() / "cli.bin.part";
    // The first buffer full of it reaches the part file.
    const auto arrived = [&part] {
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(part, error);
        return !error && size >= 200'000;
    };
    for (int i = 0; i < 500 && !arrived(); ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(arrived());
    cli.Signal(SIGKILL);
    EXPECT_EQ(cli.Wait(), 128 + SIGKILL);

    EXPECT_FALSE(std::filesystem::exists(cli.Desktop() / "cli.bin"));
    EXPECT_TRUE(std::filesystem::exists(part)) << "what arrived stays as the part file";
}

TEST(DawnfetchCli, RefusedAddressPrintsTheParsersMessage)
{
    CliRun cli;
    EXPECT_EQ(cli.Run({"gopher://alpha/x"}), 2);
    EXPECT_EQ(cli.Errors(), "Protocol is not supported.\n");
    EXPECT_EQ(cli.Output(), "");
}

TEST(DawnfetchCli, BadOptionsGetAClearMessage)
{
    for (const std::vector<std::string> &arguments :
        {std::vector<std::string> {"--bogus", "http://a/b"}, {"--at", "7", "http://a/b"}, {},
            {"http://a/b", "http://c/d"}}) {
        CliRun cli;
        EXPECT_EQ(cli.Run(arguments), 2);
        EXPECT_NE(cli.Errors().find("dawnfetch-cli: "), std::string::npos) << cli.Errors();
    }
    CliRun help;
    EXPECT_EQ(help.Run({"--help"}), 0);
    EXPECT_NE(help.Output().find("--retries"), std::string::npos);
}

TEST(DawnfetchCli, FinalFailureAsksToSaveAndStoresOnlyWhenTold)
{
    NginxServer nginx;
    const std::string address = "http://127.0.0.1:" + std::to_string(nginx.Port()) + "/missing.bin";
    CliRun cli;
    EXPECT_EQ(cli.Run({"--retries", "0", "--save-failed", address}), 1);
    EXPECT_EQ(cli.Output(),
        Lines({kLocating, "missing.bin from 127.0.0.1: Download error: Not Found",
            "Failed to download missing.bin from 127.0.0.1",
            "Download failed. Would you like to save this address in the Clipboard? Yes"}));
    EXPECT_EQ(cli.m_settings.ReadString("SavedURLs", "FailedURL0"), address);
}

TEST(DawnfetchCli, DownloadsThroughTheProxyOfTheSettingsFile)
{
    NginxServer nginx;
    WriteTestFile(nginx.RootDir() / "viaproxy.bin", 500'000, 32);
    SquidProxy squid({{"files.invalid", "127.0.0.1"}});
    CliRun cli;
    cli.m_settings.WriteString("Dawnfetch", "UseProxy", "YES");
    cli.m_settings.WriteString("Dawnfetch", "HTTPaddr", "127.0.0.1");
    cli.m_settings.WriteString("Dawnfetch", "HTTPport", std::to_string(squid.Port()));
    const std::string address =
        "http://files.invalid:" + std::to_string(nginx.Port()) + "/viaproxy.bin";
    EXPECT_EQ(cli.Run({address}), 0) << cli.Output() << cli.Errors();
    EXPECT_EQ(FileDifference(nginx.RootDir() / "viaproxy.bin", cli.Desktop() / "viaproxy.bin"), "");
    EXPECT_EQ(squid.RequestLines(1), std::vector<std::string> {"GET " + address + " HTTP/1.0"});
}

TEST(DawnfetchCli, FtpAddressOnPort21)
{
    const std::string address = FindFreeLoopbackAddress(21);
    if (address.empty())
        GTEST_SKIP() << "no loopback address with a free port 21";
    if (const std::string why = VsftpdServer::Unavailable(address, 21); !why.empty())
        GTEST_SKIP() << why;
    VsftpdServer vsftpd(address, 21);
    WriteTestFile(vsftpd.RootDir() / "ftp.bin", 1'500'000, 33);
    CliRun cli;
    EXPECT_EQ(cli.Run({"ftp://" + address + "/ftp.bin"}), 0) << cli.Output() << cli.Errors();
    EXPECT_EQ(FileDifference(vsftpd.RootDir() / "ftp.bin", cli.Desktop() / "ftp.bin"), "");
}

TEST(DawnfetchCli, InterruptCancelsTheJobAndTheTickReportsIt)
{
    for (const int signal : {SIGINT, SIGTERM}) {
        ScriptedServer server({ScriptStep::ReadUntil("\r\n\r\n"),
            ScriptStep::Send("HTTP/1.0 200 OK\r\n\r\npartial"), ScriptStep::StaySilent()});
        CliRun cli;
        cli.Start({"http://127.0.0.1:" + std::to_string(server.Port()) + "/slow.bin"});
        // Wait until the download is under way.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!std::filesystem::exists(cli.Desktop() / "slow.bin")
            && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        std::this_thread::sleep_for(200ms);
        cli.Signal(signal);
        EXPECT_EQ(cli.Wait(), 130);
        EXPECT_EQ(cli.Output(),
            Lines({kLocating, "Download canceled.", "Download canceled for slow.bin from 127.0.0.1",
                "Would you like to save this address in the Clipboard? No"}));
    }
}

} // namespace
