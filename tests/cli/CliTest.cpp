#include "addressbook/CSavedURLStore.h"
#include "addressbook/ListKind.h"
#include "digest/evp/EvpDigestEngine.h"
#include "settings/DataProtector.h"
#include "settings/FileSettingsStore.h"
#include "settings/LoginStore.h"
#include "tests/support/CliRun.h"
#include "tests/support/Eventually.h"
#include "tests/support/Files.h"
#include "tests/support/QtSettingsStore.h"
#include "tests/support/SpawnProgram.h"
#include "tests/support/TempDir.h"
#include "tests/support/servers/CuttingRelay.h"
#include "tests/support/servers/Loopback.h"
#include "tests/support/servers/NginxServer.h"
#include "tests/support/servers/PyftpdlibServer.h"
#include "tests/support/servers/ScriptedServer.h"
#include "tests/support/servers/SquidProxy.h"
#include "tests/support/servers/TestAuthority.h"
#include "tests/support/servers/TestFiles.h"
#include "tests/support/servers/VsftpdServer.h"
#include "text/ByteCount.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <poll.h>
#include <pty.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

using namespace std::chrono_literals;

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

// The program links no OpenSSL: it is loaded at the first secure connection, and a download in
// the clear before it goes without.
TEST(DawnfetchCli, DownloadsOverHttpsWithOpenSslLoadedAtTheFirstSecureConnection)
{
    TestAuthority authority;
    const TestAuthority::KeyPair &valid = authority.Server(TestAuthority::Certificate::Valid);
    NginxServer nginx({NginxServer::TlsSite {valid.certificate, valid.key}});
    WriteTestFile(nginx.RootDir() / "plain.bin", 200'000, 3);
    WriteTestFile(nginx.RootDir() / "secure.bin", 300'000, 5);
    CliRun cli;
    cli.m_environment = {"SSL_CERT_FILE=" + authority.AuthorityCertificate().string()};
    const int status = cli.Run({"http://127.0.0.1:" + std::to_string(nginx.Port()) + "/plain.bin",
        "https://localhost:" + std::to_string(nginx.TlsPort(0)) + "/secure.bin"});
    EXPECT_EQ(status, 0) << cli.Output() << cli.Errors();
    EXPECT_EQ(FileDifference(nginx.RootDir() / "plain.bin", cli.Desktop() / "plain.bin"), "");
    EXPECT_EQ(FileDifference(nginx.RootDir() / "secure.bin", cli.Desktop() / "secure.bin"), "");
}

TEST(DawnfetchCli, TwoDownloadsOfOneNameAtOnceNeverMixTheirBytes)
{
    // Two different files of one name, sent slowly enough that the two runs overlap.
    NginxServer nginx({}, "127.0.0.1",
        [](int, const std::vector<int> &) { return std::string("limit_rate 2m;\n"); });
    std::filesystem::create_directories(nginx.RootDir() / "a");
    std::filesystem::create_directories(nginx.RootDir() / "b");
    WriteTestFile(nginx.RootDir() / "a" / "same.bin", 2'000'000, 41);
    WriteTestFile(nginx.RootDir() / "b" / "same.bin", 2'000'000, 42);
    const std::string server = "http://127.0.0.1:" + std::to_string(nginx.Port());
    CliRun first;
    CliRun second;
    first.Start({server + "/a/same.bin"});
    second.StartWithHome(first, {server + "/b/same.bin"});
    EXPECT_EQ(first.Wait(), 0) << first.Errors();
    EXPECT_EQ(second.Wait(), 0) << second.Errors();

    // Each run names the file it wrote; together they are the two files, whole.
    const std::filesystem::path desktop = first.Desktop();
    const std::filesystem::path firstFile = first.Output().find("same (2).bin") != std::string::npos
        ? desktop / "same (2).bin"
        : desktop / "same.bin";
    const std::filesystem::path secondFile =
        firstFile.filename() == "same.bin" ? desktop / "same (2).bin" : desktop / "same.bin";
    EXPECT_EQ(FileDifference(nginx.RootDir() / "a" / "same.bin", firstFile), "");
    EXPECT_EQ(FileDifference(nginx.RootDir() / "b" / "same.bin", secondFile), "");
    EXPECT_FALSE(std::filesystem::exists(desktop / "same.bin.part"));
    EXPECT_FALSE(std::filesystem::exists(desktop / "same (2).bin.part"));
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

TEST(DawnfetchCli, RefusedAddressPrintsTheProgramTheAddressAndTheParsersMessage)
{
    CliRun cli;
    EXPECT_EQ(cli.Run({"ftps://x/y.zip"}), 2);
    EXPECT_EQ(cli.Errors(), "dawnfetch-cli: ftps://x/y.zip: Protocol is not supported.\n");
    EXPECT_EQ(cli.Output(), "");

    // What would clear the screen is shown, not done.
    CliRun control;
    EXPECT_EQ(control.Run({"http://a/b\x1b[2J.zip"}), 2);
    EXPECT_TRUE(control.Errors().starts_with("dawnfetch-cli: http://a/b\\x1b[2J.zip: "))
        << control.Errors();
    EXPECT_EQ(control.Errors().find('\x1b'), std::string::npos);
}

TEST(DawnfetchCli, BadOptionsGetAClearMessage)
{
    for (const std::vector<std::string> &arguments :
        {std::vector<std::string> {"--bogus", "http://a/b"}, {"--at", "7", "http://a/b"}, {},
            {"--input"}, {"--input", "/nonexistent/addresses.txt"}}) {
        CliRun cli;
        EXPECT_EQ(cli.Run(arguments), 2);
        EXPECT_NE(cli.Errors().find("dawnfetch-cli: "), std::string::npos) << cli.Errors();
    }
    CliRun help;
    EXPECT_EQ(help.Run({"--help"}), 0);
    EXPECT_NE(help.Output().find("--retries"), std::string::npos);
}

TEST(DawnfetchCli, RetriesOtherThanAWholeNumberUpTo9999AreRefused)
{
    for (const char *retries :
        {"x", "", "-1", "3x", " 3", "+3", "1e3", "10000", "000010000", "99999999999"}) {
        SCOPED_TRACE(retries);
        CliRun cli;
        // Accepted, the download would run (and retry, a minute apart).
        EXPECT_EQ(cli.RunAtMost({"--retries", retries, "http://127.0.0.1:1/never.bin"}, 10s), 2);
        EXPECT_EQ(cli.Errors(),
            "dawnfetch-cli: --retries needs a whole number from 0 to 9999\n"
            "Try 'dawnfetch-cli --help'.\n");
        EXPECT_EQ(cli.Output(), "");
    }
}

TEST(DawnfetchCli, AJobForLaterSaysUntilWhenItWaits)
{
    const struct
    {
        std::vector<std::string> at;
        int hour; // on the 24-hour clock
        const char *text;
    } cases[] = {
        {{"12:30"}, 0, "Waiting to start at 12:30 AM"},
        {{"2:30", "PM"}, 14, "Waiting to start at 2:30 PM"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const std::time_t now = std::time(nullptr);
        std::tm local {};
        localtime_r(&now, &local);
        const int minutes = local.tm_hour * 60 + local.tm_min;
        if (minutes == c.hour * 60 + 30)
            continue; // the job would start at once
        const std::string expected =
            std::string(c.text) + (minutes > c.hour * 60 + 30 ? " tomorrow" : "") + "\n";
        CliRun cli;
        std::vector<std::string> arguments {"--at"};
        arguments.insert(arguments.end(), c.at.begin(), c.at.end());
        arguments.push_back("http://127.0.0.1:1/later.bin");
        cli.Start(arguments);
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (cli.Errors() != expected && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        EXPECT_EQ(cli.Errors(), expected);
        cli.Signal(SIGTERM);
        EXPECT_EQ(cli.Wait(), 130);
    }
}

TEST(DawnfetchCli, StartTimeNoClockShowsIsRefused)
{
    for (const std::vector<std::string> &at :
        {std::vector<std::string> {"25:00"}, {"12:99"}, {"13:00", "PM"}, {"24:00", "AM"}}) {
        CliRun cli;
        std::vector<std::string> arguments {"--at"};
        arguments.insert(arguments.end(), at.begin(), at.end());
        arguments.push_back("http://127.0.0.1:1/never.bin");
        SCOPED_TRACE(at.front());
        // Accepted, it would wait for ever.
        EXPECT_EQ(cli.RunAtMost(arguments, 10s), 2);
        EXPECT_EQ(cli.Errors(),
            "There is no such start time. Please enter an hour from 0 to 23 (at most 12 with PM) "
            "and a minute from 0 to 59.\n");
        EXPECT_EQ(cli.Output(), "");
    }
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

TEST(DawnfetchCli, ADeadLinkEndsAtOnceWithRetriesLeft)
{
    // With the default of 3 retries a minute apart, a retried 404 would hold the run 3 minutes.
    NginxServer nginx;
    const std::string address = "http://127.0.0.1:" + std::to_string(nginx.Port()) + "/gone.bin";
    CliRun cli;
    EXPECT_EQ(cli.RunAtMost({address}, 20s), 1);
    EXPECT_EQ(cli.Output(),
        Lines({kLocating, "gone.bin from 127.0.0.1: Download error: Not Found",
            "Failed to download gone.bin from 127.0.0.1",
            "Download failed. Would you like to save this address in the Clipboard? No"}));
    EXPECT_EQ(nginx.RequestLines(1), std::vector<std::string> {"GET /gone.bin HTTP/1.1"});
}

TEST(DawnfetchCli, TenRunsSavingAtOnceKeepEveryAddress)
{
    // Ten final failures at the same moment, each answering Yes, into one settings file.
    NginxServer nginx;
    constexpr int kRuns = 10;
    CliRun first;
    std::vector<std::unique_ptr<CliRun>> runs;
    std::set<std::string> addresses;
    for (int i = 0; i < kRuns; ++i) {
        auto run = std::make_unique<CliRun>();
        const std::string address = "http://127.0.0.1:" + std::to_string(nginx.Port()) + "/gone"
            + std::to_string(i) + ".bin";
        addresses.insert(address);
        run->StartWithHome(first, {"--retries", "0", "--save-failed", address});
        runs.push_back(std::move(run));
    }
    for (const auto &run : runs) {
        EXPECT_EQ(run->Wait(), 1) << run->Errors();
        EXPECT_EQ(run->Errors(), "");
    }
    std::set<std::string> stored;
    for (int index = 0; index < kMaxSavedURLs; ++index)
        stored.insert(
            first.m_settings.ReadString("SavedURLs", "FailedURL" + std::to_string(index)));
    EXPECT_EQ(stored, addresses);
}

TEST(DawnfetchCli, TheWindowAndTheTerminalProgramSavingAtOnceKeepEveryAddress)
{
    // Five runs saving their failed address while the window saves three (through the same
    // store) and a window of the earlier version, on QSettings and QLockFile, saves two.
    NginxServer nginx;
    CliRun first;
    const auto address = [&nginx](const std::string &name) {
        return "http://127.0.0.1:" + std::to_string(nginx.Port()) + "/" + name + ".bin";
    };
    std::set<std::string> addresses;
    std::vector<std::unique_ptr<CliRun>> runs;
    for (int i = 0; i < 5; ++i) {
        auto run = std::make_unique<CliRun>();
        addresses.insert(address("cli" + std::to_string(i)));
        run->StartWithHome(
            first, {"--retries", "0", "--save-failed", address("cli" + std::to_string(i))});
        runs.push_back(std::move(run));
    }
    std::thread window([&] {
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(
                AppendURL(first.m_settings, kListFailed, address("window" + std::to_string(i))));
    });
    std::thread earlierWindow([&] {
        QtSettingsStore store(first.m_settings.FilePath());
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(AppendURL(store, kListFailed, address("qt" + std::to_string(i))));
    });
    for (int i = 0; i < 3; ++i)
        addresses.insert(address("window" + std::to_string(i)));
    for (int i = 0; i < 2; ++i)
        addresses.insert(address("qt" + std::to_string(i)));
    window.join();
    earlierWindow.join();
    for (const auto &run : runs) {
        EXPECT_EQ(run->Wait(), 1) << run->Errors();
        EXPECT_EQ(run->Errors(), "");
    }
    std::set<std::string> stored;
    for (int index = 0; index < kMaxSavedURLs; ++index)
        stored.insert(
            first.m_settings.ReadString("SavedURLs", "FailedURL" + std::to_string(index)));
    EXPECT_EQ(stored, addresses);
}

TEST(DawnfetchCli, AnAddressThatCanNotBeStoredIsSaidOnStandardError)
{
    NginxServer nginx;
    const std::string address = "http://127.0.0.1:" + std::to_string(nginx.Port()) + "/gone.bin";
    CliRun cli;
    // A file where the settings folder should be: nothing can be stored (as with a settings
    // folder that can't be written, which its owner root would write all the same).
    const std::filesystem::path folder = cli.m_home.File(".config/Orrin Software Corporation");
    std::filesystem::remove_all(folder);
    std::ofstream(folder) << "not a folder\n";
    EXPECT_EQ(cli.RunAtMost({"--retries", "0", "--save-failed", address}, 30s), 1);
    const std::string output = cli.Output();
    EXPECT_NE(output.find("Failed to download gone.bin from 127.0.0.1\n"
                          "Download failed. Would you like to save this address in the Clipboard? "
                          "Yes\n"),
        std::string::npos)
        << output;
    EXPECT_EQ(cli.Errors(), "Could not save the address in the Clipboard.\n");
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
    EXPECT_EQ(squid.RequestLines(1), std::vector<std::string> {"GET " + address + " HTTP/1.1"});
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

// Passive mode unless the settings file asks for active mode only, which a server that takes
// passive mode alone refuses.
TEST(DawnfetchCli, FtpIsPassiveUnlessTheSettingsFileSaysActive)
{
    if (const std::string why = VsftpdServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    VsftpdServer vsftpd("127.0.0.1", 0, {}, VsftpdServer::DataModes::PassiveOnly);
    WriteTestFile(vsftpd.RootDir() / "passive.bin", 200'000, 34);
    const std::string address = "ftp://127.0.0.1:" + std::to_string(vsftpd.Port()) + "/passive.bin";
    CliRun passive;
    EXPECT_EQ(passive.Run({address}), 0) << passive.Output() << passive.Errors();
    EXPECT_EQ(
        FileDifference(vsftpd.RootDir() / "passive.bin", passive.Desktop() / "passive.bin"), "");

    CliRun active;
    active.m_settings.WriteString("Dawnfetch", "UseActiveFTP", "YES");
    EXPECT_EQ(active.Run({"--retries", "0", address}), 1) << active.Output();
    EXPECT_NE(active.Output().find("passive.bin from 127.0.0.1:" + std::to_string(vsftpd.Port())
                  + ": Website prohibits the download"),
        std::string::npos)
        << active.Output();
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
        while (!std::filesystem::exists(cli.Desktop() / "slow.bin.part")
            && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        std::this_thread::sleep_for(200ms);
        cli.Signal(signal);
        EXPECT_EQ(cli.Wait(), 130);
        // What arrived stays, and the report says so once: the worker says it as it lets go of
        // the file, before or after the tick's line.
        std::string output = cli.Output();
        const std::string kept = "The part that arrived is kept as slow.bin.part\n";
        const std::size_t at = output.find(kept);
        ASSERT_NE(at, std::string::npos) << output;
        output.erase(at, kept.size());
        EXPECT_EQ(output,
            Lines({kLocating, "Download canceled.", "Download canceled for slow.bin from 127.0.0.1",
                "Would you like to save this address in the Clipboard? No"}));
        EXPECT_EQ(ReadFileText(cli.Desktop() / "slow.bin.part"), "partial");
    }
}

TEST(DawnfetchCli, InterruptNamesThePartFileKeptBeforeTheProgramEnds)
{
    // Ctrl-C at any moment of the program's second: when the tick that reports the cancel
    // comes before the worker has let go of the file, the worker names it afterwards.
    for (const auto after : {100ms, 400ms, 700ms, 850ms, 900ms, 950ms}) {
        SCOPED_TRACE(after.count());
        ScriptedServer server({ScriptStep::ReadUntil("\r\n\r\n"),
            ScriptStep::Send("HTTP/1.0 200 OK\r\n\r\npartial"), ScriptStep::StaySilent()});
        CliRun cli;
        cli.Start({"http://127.0.0.1:" + std::to_string(server.Port()) + "/slow.bin"});
        // The attempt starts at the program's first tick, and the ticks follow a second apart.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!std::filesystem::exists(cli.Desktop() / "slow.bin.part")
            && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        std::this_thread::sleep_for(after);
        cli.Signal(SIGINT);
        EXPECT_EQ(cli.Wait(), 130);
        const std::string output = cli.Output();
        EXPECT_NE(
            output.find("The part that arrived is kept as slow.bin.part\n"), std::string::npos)
            << output;
    }
}

// Everything a descriptor gives until its writers are gone (a terminal's, or a pipe's).
std::string ReadUntilClosed(int fd)
{
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return bytes; // a terminal whose other side is closed says EIO
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

// The screen's text after `bytes`, as a terminal shows them: a carriage return goes back to the
// line's start, a line feed down a line; each line without the spaces at its end.
std::string ScreenText(const std::string &bytes)
{
    std::vector<std::string> rows(1);
    std::size_t column = 0;
    for (const char c : bytes) {
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            rows.emplace_back();
        } else {
            std::string &row = rows.back();
            if (row.size() <= column)
                row.resize(column + 1, ' ');
            row[column++] = c;
        }
    }
    std::string text;
    for (std::string &row : rows) {
        row.erase(row.find_last_not_of(' ') + 1);
        text += row + "\n";
    }
    return text;
}

TEST(DawnfetchCli, OnATerminalAProgressLineIsRewrittenInPlaceAndClearedBeforeEachLine)
{
    // A download of some seconds, so that the rate and the time left show.
    NginxServer nginx({}, "127.0.0.1",
        [](int, const std::vector<int> &) { return std::string("limit_rate 500k;\n"); });
    WriteTestFile(nginx.RootDir() / "shown.bin", 1'500'000, 44);
    CliRun cli;
    int terminal = -1;
    int programSide = -1;
    winsize size {};
    size.ws_row = 24;
    size.ws_col = 200;
    ASSERT_EQ(::openpty(&terminal, &programSide, nullptr, nullptr, &size), 0);
    ::fcntl(terminal, F_SETFD, FD_CLOEXEC);
    ::fcntl(programSide, F_SETFD, FD_CLOEXEC);
    const auto started = std::chrono::steady_clock::now();
    cli.StartOn({"http://127.0.0.1:" + std::to_string(nginx.Port()) + "/shown.bin"}, programSide,
        programSide);
    ::close(programSide);
    const std::string bytes = ReadUntilClosed(terminal);
    ::close(terminal);
    EXPECT_EQ(cli.Wait(), 0) << bytes;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    // What stays on the screen is the report alone.
    EXPECT_EQ(ScreenText(bytes),
        Lines({kLocating,
            "Successful download of shown.bin from 127.0.0.1. You will find it on your Desktop",
            ""}));
    // The line said how far the download had come, at what rate and how long it would take.
    EXPECT_NE(bytes.find("\rDownloading shown.bin: "), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("% of 1.5 MB, "), std::string::npos) << bytes;
    EXPECT_NE(bytes.find(" left"), std::string::npos) << bytes;
    // It was rewritten a few times a second at most.
    std::size_t rewrites = 0;
    for (std::size_t at = bytes.find("\rDownloading"); at != std::string::npos;
         at = bytes.find("\rDownloading", at + 1))
        ++rewrites;
    EXPECT_LE(static_cast<double>(rewrites), 4 * seconds + 1) << bytes;
    EXPECT_FALSE(ReadFileText(cli.Desktop() / "shown.bin").empty());
}

TEST(DawnfetchCli, OnAPipeNoProgressLineIsWritten)
{
    NginxServer nginx({}, "127.0.0.1",
        [](int, const std::vector<int> &) { return std::string("limit_rate 500k;\n"); });
    WriteTestFile(nginx.RootDir() / "piped.bin", 1'500'000, 45);
    CliRun cli;
    int pipe[2] = {-1, -1};
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    const int output = ::open(cli.Out().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    cli.StartOn(
        {"http://127.0.0.1:" + std::to_string(nginx.Port()) + "/piped.bin"}, output, pipe[1]);
    ::close(output);
    ::close(pipe[1]);
    const std::string errors = ReadUntilClosed(pipe[0]);
    ::close(pipe[0]);
    EXPECT_EQ(cli.Wait(), 0);
    EXPECT_EQ(errors, "");
    EXPECT_EQ(cli.Output(),
        Lines({kLocating,
            "Successful download of piped.bin from 127.0.0.1. You will find it on your Desktop"}));
}

TEST(DawnfetchCli, SeveralAddressesRunOneAfterAnotherAndAreSummedUp)
{
    NginxServer nginx;
    WriteTestFile(nginx.RootDir() / "one.bin", 300'000, 1);
    WriteTestFile(nginx.RootDir() / "three.bin", 200'000, 3);
    const std::string base = "http://127.0.0.1:" + std::to_string(nginx.Port()) + "/";
    CliRun cli;
    // One of the three is there already: its download takes the next free name.
    std::filesystem::create_directories(cli.Desktop());
    std::ofstream(cli.Desktop() / "three.bin") << "mine";
    EXPECT_EQ(
        cli.Run({"--retries", "0", base + "one.bin", base + "two.bin", base + "three.bin"}), 1);
    const std::string savedThree =
        "Successful download of three (2).bin from 127.0.0.1. You will find it on your Desktop";
    EXPECT_EQ(cli.Output(),
        Lines({kLocating,
            "Successful download of one.bin from 127.0.0.1. You will find it on your Desktop",
            kLocating, "two.bin from 127.0.0.1: Download error: Not Found",
            "Failed to download two.bin from 127.0.0.1", kLocating, savedThree,
            "1 download failed or was canceled: " + base
                + "two.bin. Would you like to save its address in the Clipboard? No",
            "Downloaded one.bin from " + base + "one.bin",
            "Failed " + base + "two.bin: Download error: Not Found",
            "Downloaded three (2).bin from " + base + "three.bin"}));
    EXPECT_EQ(FileDifference(nginx.RootDir() / "one.bin", cli.Desktop() / "one.bin"), "");
    EXPECT_EQ(FileDifference(nginx.RootDir() / "three.bin", cli.Desktop() / "three (2).bin"), "");
    EXPECT_EQ(ReadFileText((cli.Desktop() / "three.bin").string()), "mine");
    EXPECT_FALSE(std::filesystem::exists(cli.Desktop() / "two.bin"));
}

TEST(DawnfetchCli, AnInputFileSkipsCommentsAndBlankLines)
{
    NginxServer nginx;
    WriteTestFile(nginx.RootDir() / "a.bin", 1000, 5);
    WriteTestFile(nginx.RootDir() / "b.bin", 2000, 6);
    const std::string base = "http://127.0.0.1:" + std::to_string(nginx.Port()) + "/";
    CliRun cli;
    const std::string input = cli.m_home.File("addresses.txt");
    std::ofstream(input) << "# tonight\n\n   " << base << "b.bin  \n\t# not this one: " << base
                         << "c.bin\n\n";
    EXPECT_EQ(cli.Run({base + "a.bin", "--input", input}), 0) << cli.Errors();
    const std::string output = cli.Output();
    EXPECT_NE(output.find("Downloaded a.bin from " + base + "a.bin\nDownloaded b.bin from " + base
                  + "b.bin\n"),
        std::string::npos)
        << output;
    EXPECT_EQ(FileDifference(nginx.RootDir() / "b.bin", cli.Desktop() / "b.bin"), "");
    EXPECT_EQ(output.find("c.bin"), std::string::npos);
}

TEST(DawnfetchCli, AnInputFileIsARegularFileOrAPipeWithinItsLimits)
{
    // Every file that is read ends in an address the check refuses, which shows what was read.
    const std::string refused = "gopher://alpha/x";
    const std::string refusal = "dawnfetch-cli: " + refused + ": Protocol is not supported.\n";
    const std::string longest(64 * 1024, '#');
    const struct
    {
        const char *name;
        // Makes the file in `folder` and gives the --input argument.
        std::function<std::string(const std::filesystem::path &folder)> make;
        std::string errors; // "FILE" stands for the argument
    } cases[] = {
        {"a device", [](const auto &) { return std::string("/dev/zero"); },
            "dawnfetch-cli: FILE: is a device, not a file\n"},
        {"a link to a device",
            [](const auto &folder) {
                std::filesystem::create_symlink("/dev/zero", folder / "zero");
                return (folder / "zero").string();
            },
            "dawnfetch-cli: FILE: is a device, not a file\n"},
        {"a folder", [](const auto &folder) { return folder.string(); },
            "dawnfetch-cli: FILE: is a folder, not a file\n"},
        {"100,001 lines",
            [](const auto &folder) {
                std::ofstream(folder / "many.txt") << std::string(100'001, '\n');
                return (folder / "many.txt").string();
            },
            "dawnfetch-cli: FILE: has too many lines\n"},
        {"100,000 lines",
            [&refused](const auto &folder) {
                std::ofstream(folder / "most.txt") << std::string(99'999, '\n') << refused;
                return (folder / "most.txt").string();
            },
            refusal},
        {"a 65 KiB line",
            [&refused](const auto &folder) {
                std::ofstream(folder / "long.txt") << "# fine\n"
                                                   << std::string(65 * 1024, '#') << "\n"
                                                   << refused << "\n";
                return (folder / "long.txt").string();
            },
            "dawnfetch-cli: FILE: line 2 is too long\n"},
        {"a 64 KiB line",
            [&](const auto &folder) {
                std::ofstream(folder / "longest.txt") << longest << "\n" << refused << "\n";
                return (folder / "longest.txt").string();
            },
            refusal},
        {"a byte-order mark",
            [&refused](const auto &folder) {
                std::ofstream(folder / "marked.txt") << "\xEF\xBB\xBF" << refused << "\r\n";
                return (folder / "marked.txt").string();
            },
            refusal},
        {"a link to a file",
            [&refused](const auto &folder) {
                std::ofstream(folder / "target.txt") << refused << "\n";
                std::filesystem::create_symlink(folder / "target.txt", folder / "link.txt");
                return (folder / "link.txt").string();
            },
            refusal},
        {"a missing file", [](const auto &folder) { return (folder / "none.txt").string(); },
            "dawnfetch-cli: FILE: No such file or directory\n"},
        {"standard input, empty", [](const auto &) { return std::string("-"); },
            "dawnfetch-cli: no address given\nTry 'dawnfetch-cli --help'.\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CliRun cli;
        const std::string input = c.make(cli.m_home.Path());
        std::string errors = c.errors;
        if (const std::size_t at = errors.find("FILE"); at != std::string::npos)
            errors.replace(at, 4, input);
        // Accepted, a device would be read for ever.
        EXPECT_EQ(cli.RunAtMost({"--input", input}, 30s), 2);
        EXPECT_EQ(cli.Errors(), errors);
        EXPECT_EQ(cli.Output(), "");
    }
}

TEST(DawnfetchCli, AnInputFileMayBeAPipe)
{
    CliRun cli;
    const std::string fifo = cli.m_home.File("addresses");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    cli.Start({"--input", fifo});
    {
        std::ofstream writer(fifo);
        writer << "# from another program\n";
        writer.flush();
        std::this_thread::sleep_for(100ms);
        writer << "ftp://beta/y\ngopher://alpha/x\n";
    }
    EXPECT_EQ(cli.Wait(), 2);
    EXPECT_EQ(cli.Errors(), "dawnfetch-cli: gopher://alpha/x: Protocol is not supported.\n");
}

TEST(DawnfetchCli, EveryAddressIsCheckedBeforeAnyStarts)
{
    NginxServer nginx;
    WriteTestFile(nginx.RootDir() / "a.bin", 1000, 5);
    CliRun cli;
    EXPECT_EQ(cli.Run({"http://127.0.0.1:" + std::to_string(nginx.Port()) + "/a.bin",
                  "gopher://alpha/x"}),
        2);
    EXPECT_EQ(cli.Errors(), "dawnfetch-cli: gopher://alpha/x: Protocol is not supported.\n");
    EXPECT_EQ(cli.Output(), "");
    EXPECT_FALSE(std::filesystem::exists(cli.Desktop() / "a.bin"));
}

TEST(DawnfetchCli, InterruptInTheSecondLeavesTheRestUnstarted)
{
    NginxServer nginx;
    WriteTestFile(nginx.RootDir() / "first.bin", 1000, 7);
    WriteTestFile(nginx.RootDir() / "third.bin", 1000, 8);
    ScriptedServer server({ScriptStep::ReadUntil("\r\n\r\n"),
        ScriptStep::Send("HTTP/1.0 200 OK\r\n\r\npartial"), ScriptStep::StaySilent()});
    const std::string base = "http://127.0.0.1:" + std::to_string(nginx.Port()) + "/";
    const std::string slow = "http://127.0.0.1:" + std::to_string(server.Port()) + "/slow.bin";
    CliRun cli;
    cli.Start({base + "first.bin", slow, base + "third.bin"});
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!std::filesystem::exists(cli.Desktop() / "slow.bin.part")
        && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    std::this_thread::sleep_for(200ms);
    cli.Signal(SIGINT);
    EXPECT_EQ(cli.Wait(), 130);
    const std::string output = cli.Output();
    EXPECT_NE(output.find("Download canceled for slow.bin from 127.0.0.1\n"
                          "1 download failed or was canceled: "
                  + slow
                  + ". Would you like to save its address in the Clipboard? No\n"
                    "Downloaded first.bin from "
                  + base + "first.bin\nCanceled " + slow + "\nNot started " + base + "third.bin\n"),
        std::string::npos)
        << output;
    EXPECT_FALSE(std::filesystem::exists(cli.Desktop() / "third.bin"));
}

// Waits until the part file at `part` holds at least `bytes`.
bool AwaitPartSize(const std::filesystem::path &part, std::uintmax_t bytes)
{
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code error;
        if (std::filesystem::file_size(part, error) >= bytes && !error)
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// nginx sending a few MB a second, so that the sockets' buffers stay small and a run can be
// stopped in the middle.
NginxServer SlowNginx()
{
    return NginxServer({}, "127.0.0.1",
        [](int, const std::vector<int> &) { return std::string("limit_rate 3m;\n"); });
}

bool HasCheckpointRecord(const std::filesystem::path &file)
{
    return ::getxattr(file.c_str(), "user.dawnfetch.checkpoint", nullptr, 0) >= 0;
}

TEST(DawnfetchCli, TheSameCommandAfterACtrlCOrAKillGoesOnFromThePartFile)
{
    constexpr std::size_t kSize = 6'000'000;
    constexpr std::uint64_t kCheckpointInterval = 4'194'304;
    constexpr std::uint64_t kOverlap = 65'536;
    // What the sockets and the program's buffer hold when the first run stops.
    constexpr std::uint64_t kInFlight = 524'288;
    for (const int signal : {SIGINT, SIGKILL}) {
        SCOPED_TRACE(signal == SIGINT ? "Ctrl-C" : "SIGKILL");
        NginxServer nginx = SlowNginx();
        WriteTestFile(nginx.RootDir() / "cli.bin", kSize, 51);
        // Counts the bytes nginx sends over both runs; never cuts.
        CuttingRelay relay("127.0.0.1", nginx.Port(), UINT64_MAX);
        const std::string address = "http://127.0.0.1:" + std::to_string(relay.Port()) + "/cli.bin";
        CliRun first;
        first.Start({address});
        const std::filesystem::path part = first.Desktop() / "cli.bin.part";
        ASSERT_TRUE(AwaitPartSize(part, 5'000'000));
        first.Signal(signal);
        EXPECT_EQ(first.Wait(), signal == SIGINT ? 130 : 128 + SIGKILL);
        ASSERT_TRUE(std::filesystem::exists(part));
        const std::uintmax_t kept = std::filesystem::file_size(part);
        EXPECT_TRUE(HasCheckpointRecord(part));

        CliRun second;
        second.StartWithHome(first, {address});
        EXPECT_EQ(second.WaitAtMost(60s), 0) << second.Errors();
        const std::string output = second.Output();
        const std::string resuming = "Resuming cli.bin from 127.0.0.1 at ";
        EXPECT_NE(output.find(resuming), std::string::npos) << output;
        if (signal == SIGINT) {
            // A Ctrl-C keeps everything that arrived.
            EXPECT_EQ(output,
                Lines({kLocating,
                    resuming + FormatByteCount(static_cast<std::int64_t>(kept)) + " bytes",
                    "Successful download of cli.bin from 127.0.0.1. You will find it on your "
                    "Desktop"}));
        }
        EXPECT_EQ(FileDifference(nginx.RootDir() / "cli.bin", first.Desktop() / "cli.bin"), "");
        EXPECT_EQ(EntriesIn(first.Desktop()), 1u) << "no second part file, no second name";
        EXPECT_FALSE(HasCheckpointRecord(first.Desktop() / "cli.bin"));
        // A relay's connection asks for the rest, from 64 KiB before what was kept.
        EXPECT_NE(relay.Received(1).find("\r\nRange: bytes="), std::string::npos)
            << relay.Received(1);
        const std::uint64_t lost = signal == SIGINT ? 0 : kCheckpointInterval;
        EXPECT_LE(relay.BytesToClient(), kSize + lost + kOverlap + kInFlight);
    }
}

TEST(DawnfetchCli, AnFtpDownloadAfterACtrlCGoesOnWithARestart)
{
    if (const std::string why = PyftpdlibServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    constexpr std::size_t kSize = 4'000'000;
    PyftpdlibServer pyftpdlib("127.0.0.1", 0, PyftpdlibServer::Throttle {500'000});
    WriteTestFile(pyftpdlib.RootDir() / "f.bin", kSize, 55);
    const std::string address = "ftp://127.0.0.1:" + std::to_string(pyftpdlib.Port()) + "/f.bin";
    CliRun first;
    first.Start({address});
    const std::filesystem::path part = first.Desktop() / "f.bin.part";
    ASSERT_TRUE(AwaitPartSize(part, 500'000));
    first.Signal(SIGINT);
    ASSERT_EQ(first.Wait(), 130) << first.Output();
    const std::uintmax_t kept = std::filesystem::file_size(part);

    CliRun second;
    second.StartWithHome(first, {address});
    EXPECT_EQ(second.WaitAtMost(30s), 0) << second.Errors();
    EXPECT_NE(
        second.Output().find("Resuming f.bin from 127.0.0.1:" + std::to_string(pyftpdlib.Port())
            + " at " + FormatByteCount(static_cast<std::int64_t>(kept)) + " bytes"),
        std::string::npos)
        << second.Output();
    EXPECT_EQ(FileDifference(pyftpdlib.RootDir() / "f.bin", first.Desktop() / "f.bin"), "");
    EXPECT_EQ(EntriesIn(first.Desktop()), 1u);
    const std::string log = ReadFileText(pyftpdlib.Log());
    EXPECT_NE(log.find("<- rest " + std::to_string(kept - 65'536) + "\n"), std::string::npos)
        << log;
}

TEST(DawnfetchCli, AServerWithoutValidatorsIsResumedAfterACtrlCAndItsOverlapCompared)
{
    const std::string file = [] {
        std::string bytes;
        for (int i = 0; i < 200'000; ++i)
            bytes += static_cast<char>('a' + i % 23);
        return bytes;
    }();
    ScriptedServer server(std::vector<ScriptedServer::Script> {
        {ScriptStep::ReadUntil("\r\n\r\n"),
            ScriptStep::Send(
                "HTTP/1.0 200 OK\r\nContent-Length: 200000\r\n\r\n" + file.substr(0, 100'000)),
            ScriptStep::StaySilent()},
        {ScriptStep::ReadUntil("\r\n\r\n"),
            ScriptStep::Send("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes "
                             "34464-199999/200000\r\nContent-Length: 165536\r\n\r\n"
                + file.substr(34'464))}});
    const std::string address = "http://127.0.0.1:" + std::to_string(server.Port()) + "/plain.bin";
    CliRun first;
    first.Start({address});
    // The bytes wait in the program's buffer; the Ctrl-C writes them out.
    ASSERT_TRUE(AwaitPartSize(first.Desktop() / "plain.bin.part", 0));
    std::this_thread::sleep_for(300ms);
    first.Signal(SIGINT);
    EXPECT_EQ(first.Wait(), 130);
    ASSERT_EQ(std::filesystem::file_size(first.Desktop() / "plain.bin.part"), 100'000u);

    CliRun second;
    second.StartWithHome(first, {address});
    EXPECT_EQ(second.WaitAtMost(30s), 0) << second.Errors();
    EXPECT_TRUE(server.Received(1).ends_with("Range: bytes=34464-\r\n\r\n")) << server.Received(1);
    EXPECT_NE(second.Output().find("Resuming plain.bin from 127.0.0.1 at 100,000 bytes"),
        std::string::npos)
        << second.Output();
    EXPECT_EQ(ReadFileText(first.Desktop() / "plain.bin"), file);
}

TEST(DawnfetchCli, PartFilesLeftByAnEarlierRunOfAnotherAddressAreListedAtTheStart)
{
    NginxServer nginx = SlowNginx();
    WriteTestFile(nginx.RootDir() / "left.bin", 3'000'000, 53);
    WriteTestFile(nginx.RootDir() / "next.bin", 1'000, 54);
    const std::string base = "http://127.0.0.1:" + std::to_string(nginx.Port());
    CliRun first;
    first.Start({base + "/left.bin"});
    ASSERT_TRUE(AwaitPartSize(first.Desktop() / "left.bin.part", 100'000));
    first.Signal(SIGINT);
    ASSERT_EQ(first.Wait(), 130);
    const std::uintmax_t kept = std::filesystem::file_size(first.Desktop() / "left.bin.part");
    // Another program's part file is none of ours.
    std::ofstream(first.Desktop() / "other.bin.part") << "a browser's";

    CliRun second;
    second.StartWithHome(first, {base + "/next.bin"});
    EXPECT_EQ(second.WaitAtMost(30s), 0) << second.Errors();
    const std::string output = second.Output();
    // The first line, before the download's own; its size as the status bar writes sizes.
    const std::string line = "Left from an earlier download: left.bin.part, ";
    ASSERT_TRUE(output.starts_with(line)) << output;
    const std::string size = output.substr(line.size(), output.find('\n') - line.size());
    EXPECT_TRUE(size.ends_with(" kB") || size.ends_with(" MB")) << size << ", kept " << kept;
    EXPECT_EQ(output.find("other.bin.part"), std::string::npos) << output;
    EXPECT_EQ(output.find(line, 1), std::string::npos) << "said once";

    // The same address goes on from it: nothing is left over.
    CliRun third;
    third.StartWithHome(first, {base + "/left.bin"});
    EXPECT_EQ(third.WaitAtMost(60s), 0) << third.Errors();
    EXPECT_EQ(third.Output().find("Left from an earlier download"), std::string::npos)
        << third.Output();
}

TEST(DawnfetchCli, APartFileNotOursOrHeldByAnotherRunIsNeverTaken)
{
    NginxServer nginx = SlowNginx();
    WriteTestFile(nginx.RootDir() / "same.bin", 3'000'000, 52);
    const std::string address = "http://127.0.0.1:" + std::to_string(nginx.Port()) + "/same.bin";
    CliRun first;
    // A part file of another program's, of the same name.
    std::filesystem::create_directories(first.Desktop());
    std::ofstream(first.Desktop() / "same.bin.part") << "a browser's";

    first.Start({address});
    const std::filesystem::path ours = first.Desktop() / "same (2).bin.part";
    ASSERT_TRUE(AwaitPartSize(ours, 100'000));
    // The same address at once: the part file the first run holds is not the second's.
    CliRun second;
    second.StartWithHome(first, {address});
    EXPECT_EQ(first.WaitAtMost(30s), 0) << first.Errors();
    EXPECT_EQ(second.WaitAtMost(30s), 0) << second.Errors();

    EXPECT_EQ(ReadFileText(first.Desktop() / "same.bin.part"), "a browser's");
    EXPECT_EQ(FileDifference(nginx.RootDir() / "same.bin", first.Desktop() / "same (2).bin"), "");
    EXPECT_EQ(FileDifference(nginx.RootDir() / "same.bin", first.Desktop() / "same (3).bin"), "");
    EXPECT_EQ(EntriesIn(first.Desktop()), 3u);
}

TEST(DawnfetchCli, AFileChangedBetweenTheRunsIsFetchedWholeNeverSpliced)
{
    NginxServer nginx = SlowNginx();
    WriteTestFile(nginx.RootDir() / "v.bin", 3'000'000, 53);
    const std::string address = "http://127.0.0.1:" + std::to_string(nginx.Port()) + "/v.bin";
    CliRun first;
    first.Start({address});
    ASSERT_TRUE(AwaitPartSize(first.Desktop() / "v.bin.part", 1'000'000));
    first.Signal(SIGINT);
    EXPECT_EQ(first.Wait(), 130);

    // A new version of the same length: new validators.
    std::this_thread::sleep_for(1100ms);
    WriteTestFile(nginx.RootDir() / "v.bin", 3'000'000, 54);
    CliRun second;
    second.StartWithHome(first, {address});
    EXPECT_EQ(second.WaitAtMost(30s), 0) << second.Errors();
    EXPECT_EQ(second.Output().find("Resuming"), std::string::npos) << second.Output();
    EXPECT_EQ(FileDifference(nginx.RootDir() / "v.bin", first.Desktop() / "v.bin"), "");
    EXPECT_EQ(EntriesIn(first.Desktop()), 1u);
}

// --then: once the last download is done the countdown runs on standard error, and Ctrl-C
// cancels it; the program ends as the download did.
TEST(DawnfetchCli, ThenCountsDownAfterTheDownloadAndCtrlCCancelsIt)
{
    NginxServer nginx;
    WriteTestFile(nginx.RootDir() / "then.bin", 1000, 9);
    CliRun cli;
    cli.Start(
        {"--then", "suspend", "http://127.0.0.1:" + std::to_string(nginx.Port()) + "/then.bin"});
    ASSERT_TRUE(Eventually([&] {
        return cli.Errors().find("Suspending the computer in 60 seconds (Ctrl-C cancels)\n")
            != std::string::npos;
    })) << cli.Output()
        << cli.Errors();
    cli.Signal(SIGINT);
    EXPECT_EQ(cli.Wait(), 0) << cli.Errors();
    EXPECT_EQ(cli.Output(),
        Lines({kLocating,
            "Successful download of then.bin from 127.0.0.1. You will find it on your Desktop",
            "The computer will suspend in 60 seconds unless you cancel",
            "The computer will not suspend: canceled"}));
    EXPECT_EQ(cli.Errors(), "Suspending the computer in 60 seconds (Ctrl-C cancels)\n");
}

// A download cancelled with Ctrl-C puts nothing away.
TEST(DawnfetchCli, ThenDoesNothingAfterACancel)
{
    ScriptedServer server({ScriptStep::ReadUntil("\r\n\r\n"),
        ScriptStep::Send("HTTP/1.0 200 OK\r\n\r\npartial"), ScriptStep::StaySilent()});
    CliRun cli;
    cli.Start(
        {"--then", "poweroff", "http://127.0.0.1:" + std::to_string(server.Port()) + "/slow.bin"});
    ASSERT_TRUE(
        Eventually([&] { return std::filesystem::exists(cli.Desktop() / "slow.bin.part"); }));
    cli.Signal(SIGINT);
    EXPECT_EQ(cli.Wait(), 130);
    EXPECT_EQ(cli.Output().find("The computer will"), std::string::npos) << cli.Output();
    EXPECT_EQ(cli.Errors().find("Powering off"), std::string::npos) << cli.Errors();
}

std::string Sha256Of(const std::filesystem::path &path)
{
    const std::string bytes = ReadFileText(path);
    EvpDigestEngine engine;
    std::unique_ptr<RunningDigest> digest = engine.Start(DigestAlgorithm::Sha256);
    digest->Add(bytes.data(), bytes.size());
    return digest->FinishHex();
}

TEST(DawnfetchCli, AChecksumGivenForAnAddressIsCheckedAndTheSummarySaysSo)
{
    NginxServer nginx;
    WriteTestFile(nginx.RootDir() / "a.bin", 300'000, 9);
    WriteTestFile(nginx.RootDir() / "b.bin", 200'000, 10);
    const std::string base = "http://127.0.0.1:" + std::to_string(nginx.Port()) + "/";
    const std::string sum = Sha256Of(nginx.RootDir() / "a.bin");
    CliRun cli;
    EXPECT_EQ(cli.Run({"--checksum", "sha256:" + sum, base + "a.bin", base + "b.bin"}), 0)
        << cli.Errors();
    EXPECT_EQ(cli.Output(),
        Lines({kLocating, "a.bin verified: SHA-256 matches",
            "Successful download of a.bin from 127.0.0.1. You will find it on your Desktop",
            kLocating,
            "Successful download of b.bin from 127.0.0.1. You will find it on your Desktop",
            "Downloaded a.bin from " + base + "a.bin, SHA-256 verified",
            "Downloaded b.bin from " + base + "b.bin"}));
}

TEST(DawnfetchCli, AChecksumThatDoesNotMatchFailsWithTheFileKeptAsItsPart)
{
    NginxServer nginx;
    WriteTestFile(nginx.RootDir() / "a.bin", 300'000, 9);
    const std::string address = "http://127.0.0.1:" + std::to_string(nginx.Port()) + "/a.bin";
    const std::string wrong(64, 'a');
    CliRun cli;
    EXPECT_EQ(cli.Run({"--retries", "3", "--checksum", wrong, address}), 1) << cli.Errors();
    const std::string mismatch = "a.bin from 127.0.0.1: the checksum does not match (expected "
                                 "sha256:"
        + wrong + ", got sha256:" + Sha256Of(nginx.RootDir() / "a.bin") + ")";
    const std::string output = cli.Output();
    EXPECT_TRUE(output.starts_with(
        Lines({kLocating, mismatch, "Downloading a.bin from 127.0.0.1 again from the start",
            mismatch, "Failed to download a.bin from 127.0.0.1"})))
        << output;
    EXPECT_FALSE(std::filesystem::exists(cli.Desktop() / "a.bin"));
    EXPECT_EQ(FileDifference(nginx.RootDir() / "a.bin", cli.Desktop() / "a.bin.part"), "");
    // No retry was spent on it, nor waited for.
    EXPECT_EQ(nginx.RequestLines().size(), 2U);
}

TEST(DawnfetchCli, ABadChecksumIsRefusedBeforeAnythingStarts)
{
    const std::string address = "http://127.0.0.1:1/a.bin";
    const struct
    {
        std::vector<std::string> arguments;
        std::string error;
    } kCases[] = {
        {{"--checksum", "sha256:" + std::string(63, '0'), address},
            "dawnfetch-cli: " + address + ": Checksum has 63 hex digits; sha256 needs 64.\n"},
        {{"--checksum", std::string(64, 'g'), address},
            "dawnfetch-cli: " + address
                + ": Checksum holds a character that is not a hex digit.\n"},
        {{address, "--checksum", std::string(64, '0')},
            "dawnfetch-cli: --checksum applies to the address after it, and none follows\n"
            "Try 'dawnfetch-cli --help'.\n"},
    };
    for (const auto &[arguments, error] : kCases) {
        CliRun cli;
        EXPECT_EQ(cli.Run(arguments), 2);
        EXPECT_EQ(cli.Errors(), error);
        EXPECT_EQ(cli.Output(), "");
        EXPECT_FALSE(std::filesystem::exists(cli.Desktop()));
    }
}

TEST(DawnfetchCli, InputLinesGiveTheirAddressesChecksums)
{
    NginxServer nginx;
    WriteTestFile(nginx.RootDir() / "a.bin", 3000, 11);
    WriteTestFile(nginx.RootDir() / "b.bin", 4000, 12);
    const std::string base = "http://127.0.0.1:" + std::to_string(nginx.Port()) + "/";
    CliRun cli;
    const std::string input = cli.m_home.File("sums.txt");
    std::ofstream(input) << base << "a.bin SHA256:" << Sha256Of(nginx.RootDir() / "a.bin") << "\n"
                         << Sha256Of(nginx.RootDir() / "b.bin") << "  " << base << "b.bin\n";
    EXPECT_EQ(cli.Run({"--input", input}), 0) << cli.Errors();
    const std::string output = cli.Output();
    EXPECT_NE(output.find("Downloaded a.bin from " + base
                  + "a.bin, SHA-256 verified\nDownloaded "
                    "b.bin from "
                  + base + "b.bin, SHA-256 verified\n"),
        std::string::npos)
        << output;
}

TEST(DawnfetchCli, FindChecksumTakesTheFoldersSumsFile)
{
    NginxServer nginx;
    WriteTestFile(nginx.RootDir() / "a.bin", 3000, 13);
    WriteTestFile(nginx.RootDir() / "b.bin", 4000, 14);
    std::ofstream(nginx.RootDir() / "SHA256SUMS")
        << Sha256Of(nginx.RootDir() / "a.bin") << "  a.bin\n"
        << Sha256Of(nginx.RootDir() / "b.bin") << "  b.bin\n";
    const std::string base = "http://127.0.0.1:" + std::to_string(nginx.Port()) + "/";
    CliRun cli;
    EXPECT_EQ(cli.Run({"--find-checksum", base + "a.bin", base + "b.bin"}), 0) << cli.Errors();
    const std::string output = cli.Output();
    EXPECT_NE(output.find("Found the checksum of a.bin in " + base
                  + "SHA256SUMS\n"
                    "a.bin verified: SHA-256 matches\n"),
        std::string::npos)
        << output;
    EXPECT_NE(output.find("Downloaded a.bin from " + base
                  + "a.bin, SHA-256 verified\nDownloaded "
                    "b.bin from "
                  + base + "b.bin, SHA-256 verified\n"),
        std::string::npos)
        << output;
}

} // namespace

namespace {

const std::string kDigestChallenge =
    "HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\nWWW-Authenticate: Digest "
    "realm=\"files\", qop=\"auth\", algorithm=SHA-256, nonce=\"abc\"\r\n\r\n";

} // namespace

TEST(DawnfetchCli, UserNeedsAPasswordFromATerminalOrAFileAndNoLineBreaks)
{
    CliRun dir;
    const std::string withBreak = (dir.m_home.Path() / "break").string();
    std::ofstream(withBreak) << "pass\r\nUSER root\n";
    const std::string large = (dir.m_home.Path() / "large").string();
    std::ofstream(large) << std::string(5000, 'x');
    const struct
    {
        std::vector<std::string> arguments;
        const char *said;
    } cases[] = {
        {{"--user", "anne", "http://127.0.0.1/f.zip"}, "there is none: give --password-file FILE"},
        {{"--password-file", withBreak, "http://127.0.0.1/f.zip"}, "--password-file needs --user"},
        {{"--user", "anne", "--password-file", withBreak, "http://127.0.0.1/f.zip"},
            "holds a line break or a NUL character"},
        {{"--user", "anne", "--password-file", large, "http://127.0.0.1/f.zip"},
            "is larger than 4096 bytes"},
        {{"--user", "anne", "--password-file", "/nonexistent/pw", "http://127.0.0.1/f.zip"},
            "could not read the password file /nonexistent/pw"},
        {{"--user", "an\nne", "--password-file", large, "http://127.0.0.1/f.zip"},
            "--user needs a name without a line break"},
    };
    for (const auto &[arguments, said] : cases) {
        CliRun cli;
        EXPECT_EQ(cli.Run(arguments), 2) << said;
        EXPECT_NE(cli.Errors().find(said), std::string::npos) << cli.Errors();
        EXPECT_EQ(cli.Output(), "") << said;
        EXPECT_EQ(cli.Errors().find("USER root"), std::string::npos);
    }
}

TEST(DawnfetchCli, UserAndPasswordFileAnswerTheWebsitesDigestChallenge)
{
    ScriptedServer server(std::vector<ScriptedServer::Script> {
        {ScriptStep::ReadUntil("\r\n\r\n"), ScriptStep::Send(kDigestChallenge)},
        {ScriptStep::ReadUntil("\r\n\r\n"),
            ScriptStep::Send("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nwhole")}});
    CliRun cli;
    const std::string passwordFile = (cli.m_home.Path() / "password").string();
    std::ofstream(passwordFile) << "Circle of Life\n";
    const int status = cli.Run({"--user", "Mufasa", "--password-file", passwordFile,
        "http://127.0.0.1:" + std::to_string(server.Port()) + "/f.zip"});
    EXPECT_EQ(status, 0) << cli.Output() << cli.Errors();
    EXPECT_EQ(ReadFileText(cli.Desktop() / "f.zip"), "whole");
    EXPECT_EQ(server.Received(0).find("Authorization:"), std::string::npos);
    EXPECT_NE(server.Received(1).find("Authorization: Digest username=\"Mufasa\", realm=\"files\""),
        std::string::npos)
        << server.Received(1);
    EXPECT_EQ(server.Received(1).find("Circle of Life"), std::string::npos);
    EXPECT_EQ((cli.Output() + cli.Errors()).find("Circle of Life"), std::string::npos);
}

TEST(DawnfetchCli, WithoutALoginA401EndsAtOnceAndTheNetrcCountsOnTheDefaultPortAlone)
{
    ScriptedServer server({ScriptStep::ReadUntil("\r\n\r\n"), ScriptStep::Send(kDigestChallenge)});
    CliRun cli;
    // An entry for the host, which names no port: the server's port is not http's.
    std::ofstream(cli.m_home.Path() / ".netrc")
        << "machine 127.0.0.1 login Mufasa password \"Circle of Life\"\n"
           "default login anyone password anything\n";
    const int status =
        cli.Run({"--retries", "3", "http://127.0.0.1:" + std::to_string(server.Port()) + "/f.zip"});
    EXPECT_EQ(status, 1);
    EXPECT_EQ(cli.Output(),
        Lines({kLocating, "f.zip from 127.0.0.1: The website asks for a user name and password",
            "Failed to download f.zip from 127.0.0.1",
            "Download failed. Would you like to save this address in the Clipboard? No"}));
    EXPECT_EQ(server.Accepted(), 1U);
}

TEST(DawnfetchCli, TheDesktopProgramsLoginsCountAndUserForTheRunComesFirst)
{
    const std::string basic401 = "HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n"
                                 "WWW-Authenticate: Basic realm=\"files\"\r\n\r\n";
    const std::string whole = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nwhole";
    for (const bool withUser : {false, true}) {
        SCOPED_TRACE(withUser ? "--user" : "the kept login");
        ScriptedServer server(std::vector<ScriptedServer::Script> {
            {ScriptStep::ReadUntil("\r\n\r\n"), ScriptStep::Send(basic401)},
            {ScriptStep::ReadUntil("\r\n\r\n"), ScriptStep::Send(whole)}});
        CliRun cli;
        // Kept as the desktop program keeps it: sealed with the user's own key file, since no
        // keyring answers here; Basic over plain http is ticked for the site.
        FileSettingsStore settings(cli.m_settings.FilePath(),
            std::make_shared<DataProtector>(
                (cli.m_home.Path() / ".local/share/Dawnfetch/settings.key").string(), Keyring()));
        StoredLogin kept;
        kept.scheme = "http";
        kept.host = "127.0.0.1";
        kept.port = server.Port();
        kept.user = "anne";
        kept.password = "kept secret";
        kept.allowOverHttp = true;
        ASSERT_TRUE(LoginStore(settings).Save({kept}));
        ASSERT_EQ(ReadFileText(cli.m_settings.FilePath()).find("kept secret"), std::string::npos);
        std::vector<std::string> arguments;
        if (withUser) {
            const std::string passwordFile = (cli.m_home.Path() / "password").string();
            std::ofstream(passwordFile) << "given\n";
            arguments = {"--user", "bob", "--password-file", passwordFile};
        }
        arguments.push_back("http://127.0.0.1:" + std::to_string(server.Port()) + "/f.zip");
        EXPECT_EQ(cli.Run(arguments), 0) << cli.Output() << cli.Errors();
        EXPECT_EQ(ReadFileText(cli.Desktop() / "f.zip"), "whole");
        // "anne:kept secret" and "bob:given".
        EXPECT_NE(
            server.Received(1).find(withUser ? "Authorization: Basic Ym9iOmdpdmVu\r\n"
                                             : "Authorization: Basic YW5uZTprZXB0IHNlY3JldA==\r\n"),
            std::string::npos)
            << server.Received(1);
        EXPECT_EQ((cli.Output() + cli.Errors()).find("secret"), std::string::npos);
    }
}

TEST(DawnfetchCli, TheUserPartOfAnAddressIsTakenOutAndAnswersItsSiteAlone)
{
    ScriptedServer server(std::vector<ScriptedServer::Script> {
        {ScriptStep::ReadUntil("\r\n\r\n"), ScriptStep::Send(kDigestChallenge)},
        {ScriptStep::ReadUntil("\r\n\r\n"),
            ScriptStep::Send("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nwhole")}});
    CliRun cli;
    const std::string port = std::to_string(server.Port());
    const int status = cli.Run({"http://Mufasa:Circle%20of%20Life@127.0.0.1:" + port + "/f.zip"});
    EXPECT_EQ(status, 0) << cli.Output() << cli.Errors();
    EXPECT_EQ(ReadFileText(cli.Desktop() / "f.zip"), "whole");
    // The request names the file without the user part; the answer is the login's.
    EXPECT_TRUE(server.Received(0).starts_with("GET /f.zip HTTP/1.1\r\nHost: 127.0.0.1:" + port))
        << server.Received(0);
    EXPECT_NE(
        server.Received(1).find("Authorization: Digest username=\"Mufasa\""), std::string::npos);
    const std::string said = cli.Output() + cli.Errors();
    EXPECT_EQ(said.find("Circle"), std::string::npos) << said;
    EXPECT_EQ(said.find("Mufasa"), std::string::npos) << said;

    CliRun broken;
    EXPECT_EQ(broken.Run({"ftp://anne:x%0D%0ADELE%20f@127.0.0.1/f.bin"}), 2);
    EXPECT_NE(
        broken.Errors().find("the user part of an address holds a line break"), std::string::npos)
        << broken.Errors();
    EXPECT_EQ(broken.Errors().find("DELE"), std::string::npos) << broken.Errors();
}
