// dawnfetch-cli holds the sleep lock too, and waits for the network: against python-dbusmock's
// logind and NetworkManager on a private bus that DBUS_SYSTEM_BUS_ADDRESS points the program at,
// and with neither at all.

#include "tests/desktop/PrivateBus.h"
#include "tests/support/CliRun.h"
#include "tests/support/Files.h"
#include "tests/support/servers/NginxServer.h"
#include "tests/support/servers/TestFiles.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>

#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr auto kDeadline = 20s;

// Waits until logind lists exactly these reasons.
bool WaitForWhys(const BusMock &logind, const QStringList &whys)
{
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    for (;;) {
        QStringList listed;
        for (const Inhibitor &inhibitor : ListInhibitors(logind))
            listed << inhibitor.why;
        if (listed == whys)
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
}

// Twelve hours from now, on the 24-hour clock: never reached while the test runs.
std::string FarStartTime(std::string &shown)
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    // About twelve hours ahead, but never 12:MM: without AM or PM that is 0:MM, which between
    // midnight and one is now.
    int hour = (local.tm_hour + 12) % 24;
    if (hour == 12)
        hour = 11;
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", hour, local.tm_min);
    char form[16];
    std::snprintf(form, sizeof form, "%d:%02d %s", hour % 12 == 0 ? 12 : hour % 12, local.tm_min,
        hour < 12 ? "AM" : "PM");
    shown = form;
    return text;
}

constexpr const char *kNoLock = "Could not keep the computer awake for later.bin from 127.0.0.1: "
                                "it may go to sleep before the start time";

TEST(CliSleepLock, ADownloadHoldsTheLockUntilItEnds)
{
    PrivateBus systemBus;
    BusMock logind(systemBus, "logind", QStringLiteral("org.freedesktop.login1"),
        QStringLiteral("/org/freedesktop/login1"), true);
    NginxServer nginx;
    WriteTestFile(nginx.RootDir() / "cli.bin", 300'000, 51);
    CliRun cli(systemBus.Address());
    cli.Start({"http://127.0.0.1:" + std::to_string(nginx.Port()) + "/cli.bin"});
    EXPECT_EQ(cli.Wait(), 0) << cli.Errors();
    EXPECT_EQ(cli.Output(),
        "Locating specified file on the Web. Please wait.\n"
        "Successful download of cli.bin from 127.0.0.1. You will find it on your Desktop\n");

    // The sleep lock, and the delay lock while the attempts run.
    const QList<QVariantList> calls = logind.MethodCalls(QStringLiteral("Inhibit"));
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0],
        (QVariantList {QStringLiteral("sleep"), QStringLiteral("Dawnfetch"),
            QStringLiteral("Downloading cli.bin"), QStringLiteral("block")}));
    EXPECT_EQ(calls[1],
        (QVariantList {QStringLiteral("sleep"), QStringLiteral("Dawnfetch"),
            QStringLiteral("Writing out the download before the computer sleeps"),
            QStringLiteral("delay")}));
    EXPECT_TRUE(WaitForWhys(logind, {}));
}

TEST(CliSleepLock, AWaitingJobHoldsItUntilCtrlC)
{
    PrivateBus systemBus;
    BusMock logind(systemBus, "logind", QStringLiteral("org.freedesktop.login1"),
        QStringLiteral("/org/freedesktop/login1"), true);
    std::string shown;
    const std::string at = FarStartTime(shown);
    CliRun cli(systemBus.Address());
    cli.Start({"--at", at, "http://127.0.0.1:9/later.bin"});
    EXPECT_TRUE(WaitForWhys(
        logind, {QString::fromStdString("Download of later.bin scheduled for " + shown)}));
    cli.Signal(SIGINT);
    EXPECT_EQ(cli.Wait(), 130);
    EXPECT_TRUE(WaitForWhys(logind, {}));
    EXPECT_EQ(cli.Output().find(kNoLock), std::string::npos) << cli.Output();
}

// Neither a user manager nor the helper (none is installed beside the built program) can wake
// it: the report says that too.
TEST(CliSleepLock, WithoutLogindAWaitingJobSaysSoAndStillWaits)
{
    PrivateBus systemBus; // no logind on it
    std::string shown;
    const std::string at = FarStartTime(shown);
    CliRun cli(systemBus.Address());
    cli.Start({"--at", at, "http://127.0.0.1:9/later.bin"});
    EXPECT_TRUE(cli.WaitForOutput(kNoLock)) << cli.Output() << cli.Errors();
    cli.Signal(SIGINT);
    EXPECT_EQ(cli.Wait(), 130);
    EXPECT_EQ(cli.Output(),
        std::string(kNoLock)
            + "\nThe computer will not wake by itself for the start time of later.bin from "
              "127.0.0.1\nDownload canceled.\nDownload canceled for later.bin from "
            + "127.0.0.1\nWould you like to save this address in the Clipboard? No\n");
}

// Over a direct connection, NetworkManager saying the network is down holds the download back,
// with one line and no retry spent, until it says the network is up: then it starts at once.
TEST(CliSleepLock, ADownloadWaitsForTheNetworkNetworkManagerSaysIsDown)
{
    PrivateBus systemBus;
    BusMock networkManager(systemBus, "networkmanager",
        QStringLiteral("org.freedesktop.NetworkManager"), QStringLiteral("/org/freedesktop"), true);
    const auto setState = [&networkManager](std::uint32_t state) {
        networkManager.Call(QStringLiteral("org.freedesktop.DBus.Mock"),
            QStringLiteral("SetGlobalConnectionState"), {QVariant::fromValue(state)});
    };
    setState(20); // disconnected
    NginxServer nginx;
    WriteTestFile(nginx.RootDir() / "net.bin", 100'000, 52);
    CliRun cli(systemBus.Address());
    cli.Start({"--retries", "0", "http://127.0.0.1:" + std::to_string(nginx.Port()) + "/net.bin"});
    const std::string waitLine = "net.bin from 127.0.0.1: the network is not connected. Waiting "
                                 "for it, at most 30 minutes";
    ASSERT_TRUE(cli.WaitForOutput(waitLine)) << cli.Output() << cli.Errors();
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(cli.Output().find("Successful"), std::string::npos) << "it waits";
    const auto connected = std::chrono::steady_clock::now();
    setState(70); // connected
    EXPECT_EQ(cli.Wait(), 0) << cli.Errors();
    EXPECT_LT(std::chrono::steady_clock::now() - connected, 5s);
    // With no retry to spend, a failed attempt would have ended the job.
    EXPECT_EQ(cli.Output(),
        "Locating specified file on the Web. Please wait.\n" + waitLine
            + "\nSuccessful download of net.bin from 127.0.0.1. You will find it on your "
              "Desktop\n");
}

// A running download waits at a checkpoint while NetworkManager says the connection is metered,
// saying so once, and goes on from its part file when it says it is not: with no retry to spend,
// the wait spent none.
TEST(CliSleepLock, ARunningDownloadWaitsWhileTheConnectionIsMeteredAndGoesOn)
{
    PrivateBus systemBus;
    BusMock networkManager(systemBus, "networkmanager",
        QStringLiteral("org.freedesktop.NetworkManager"), QStringLiteral("/org/freedesktop"), true);
    networkManager.Call(QStringLiteral("org.freedesktop.DBus.Mock"),
        QStringLiteral("SetGlobalConnectionState"), {QVariant::fromValue(70U)});
    const QString manager = QStringLiteral("/org/freedesktop/NetworkManager");
    const auto metered = [&systemBus, &manager](std::uint32_t value, const char *method) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.NetworkManager"),
                manager, QStringLiteral("org.freedesktop.DBus.Mock"), QString::fromLatin1(method));
        if (QString::fromLatin1(method) == QStringLiteral("SetProperty"))
            call << manager;
        call << QStringLiteral("org.freedesktop.NetworkManager") << QStringLiteral("Metered")
             << QVariant::fromValue(QDBusVariant(QVariant::fromValue(value)));
        return systemBus.Connection().call(call).type() != QDBusMessage::ErrorMessage;
    };
    ASSERT_TRUE(metered(2, "AddProperty")); // not metered
    NginxServer nginx;
    // Some 15 seconds at the limit: the 5 seconds a change takes to count are well inside it.
    constexpr std::size_t kSize = 1'500'000;
    WriteTestFile(nginx.RootDir() / "metered.bin", kSize, 54);
    CliRun cli(systemBus.Address());
    cli.Start({"--retries", "0", "--limit-rate", "100k",
        "http://127.0.0.1:" + std::to_string(nginx.Port()) + "/metered.bin"});
    const std::filesystem::path part = cli.Desktop() / "metered.bin.part";
    const auto partSize = [&part] {
        std::error_code error;
        const auto size = std::filesystem::file_size(part, error);
        return error ? std::uintmax_t {0} : size;
    };
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (partSize() < 50'000 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    ASSERT_GE(partSize(), 50'000u) << cli.Output() << cli.Errors();

    ASSERT_TRUE(metered(1, "SetProperty")); // metered
    ASSERT_TRUE(cli.WaitForOutput("Waiting: the connection is metered"))
        << cli.Output() << cli.Errors();
    std::this_thread::sleep_for(1500ms);
    const std::uintmax_t held = partSize();
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(partSize(), held) << "it waits";
    EXPECT_LT(held, kSize);

    ASSERT_TRUE(metered(4, "SetProperty")); // guessed not metered
    EXPECT_EQ(cli.WaitAtMost(30s), 0) << cli.Output() << cli.Errors();
    EXPECT_EQ(ReadFileText(cli.Desktop() / "metered.bin"), TestFileBytes(kSize, 54));
    const std::string output = cli.Output();
    const std::string line = "Waiting: the connection is metered";
    EXPECT_EQ(output.find(line), output.rfind(line)) << output;
    EXPECT_NE(output.find("Resuming metered.bin"), std::string::npos) << output;
}

} // namespace
