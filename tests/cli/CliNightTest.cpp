// The terminal program's night as a user runs it: --limit-rate against nginx, --until under
// faketime, started ten seconds before its minute so that no test waits a real one.

#include "tests/support/CliRun.h"
#include "tests/support/Files.h"
#include "tests/support/SpawnProgram.h"
#include "tests/support/servers/NginxServer.h"
#include "tests/support/servers/ScriptedServer.h"
#include "tests/support/servers/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr const char *kFaketime = "/usr/bin/faketime";

// faketime puts its library before every other one the program loads, which the address
// sanitizer's runtime refuses (it must come first): a build with it can't run a program under
// faketime.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kFaketimeRuns = false;
#else
constexpr bool kFaketimeRuns = true;
#endif

TEST(DawnfetchCliNight, LimitRateHoldsA3MegabyteFileToSixSecondsAt500k)
{
    NginxServer nginx;
    WriteTestFile(nginx.RootDir() / "three.bin", std::size_t {3} << 20, 53);
    CliRun cli;
    const auto started = std::chrono::steady_clock::now();
    const int status = cli.Run({"--limit-rate", "500k",
        "http://127.0.0.1:" + std::to_string(nginx.Port()) + "/three.bin"});
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(status, 0) << cli.Errors();
    EXPECT_EQ(FileDifference(nginx.RootDir() / "three.bin", cli.Desktop() / "three.bin"), "");
    // 3 MiB at 500 KiB a second is 6.1 seconds.
    EXPECT_GE(seconds, 5.7);
    EXPECT_LE(seconds, 6.5);
}

TEST(DawnfetchCliNight, ABadRateIsRefusedAsTheOtherOptionsAre)
{
    const struct
    {
        std::vector<std::string> arguments;
        const char *message;
    } cases[] = {
        {{"--limit-rate"}, "dawnfetch-cli: --limit-rate needs a rate such as 500k\n"},
        {{"--limit-rate", "1.5M", "http://127.0.0.1/f.zip"},
            "dawnfetch-cli: --limit-rate needs a whole number of bytes a second, alone or "
            "followed by k or M (500k, 2M)\n"},
        {{"--limit-rate", "fast", "http://127.0.0.1/f.zip"},
            "dawnfetch-cli: --limit-rate needs a whole number of bytes a second, alone or "
            "followed by k or M (500k, 2M)\n"},
        {{"--until", "25:00", "http://127.0.0.1/f.zip"},
            "dawnfetch-cli: --until needs a time of day such as 07:00\n"},
        {{"--until", "13:00", "PM", "http://127.0.0.1/f.zip"},
            "dawnfetch-cli: --until needs a time of day such as 07:00\n"},
        {{"--until"}, "dawnfetch-cli: --until needs a time of day such as 07:00\n"},
    };
    for (const auto &[arguments, message] : cases) {
        SCOPED_TRACE(arguments.front() + " " + (arguments.size() > 1 ? arguments[1] : ""));
        CliRun cli;
        EXPECT_EQ(cli.Run(arguments), 2);
        EXPECT_EQ(cli.Errors(), std::string(message) + "Try 'dawnfetch-cli --help'.\n");
        EXPECT_EQ(cli.Output(), "");
    }
}

TEST(DawnfetchCliNight, UntilStopsTheDownloadAtItsMinuteKeepingThePartFile)
{
    if (!kFaketimeRuns)
        GTEST_SKIP() << "faketime can't run a program built with the address sanitizer";
    ScriptedServer server({ScriptStep::ReadUntil("\r\n\r\n"),
        ScriptStep::Send("HTTP/1.0 200 OK\r\nContent-Length: 1000000\r\n\r\npartial"),
        ScriptStep::StaySilent()});
    CliRun cli;
    std::vector<std::string> environment = cli.Environment();
    environment.emplace_back("TZ=UTC");
    // The clock starts ten seconds before 7:00 and runs on at its own pace.
    std::vector<std::string> command {kFaketime, "-m", "2027-01-04 06:59:50"};
    for (const std::string &argument : CliRun::Command({"--until", "07:00",
             "http://127.0.0.1:" + std::to_string(server.Port()) + "/slow.bin"}))
        command.push_back(argument);
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = SpawnProgram(command, environment, cli.Out(), cli.Err());
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(WIFEXITED(status)) << cli.Errors();
    EXPECT_EQ(WEXITSTATUS(status), 3) << cli.Errors();
    // Within three seconds of its minute.
    EXPECT_GE(took, 9s);
    EXPECT_LE(took, 13s);
    const std::string output = cli.Output();
    EXPECT_NE(output.find("Stopped at 7:00 AM: 7 bytes of 1.0 MB of slow.bin\n"), std::string::npos)
        << output;
    EXPECT_EQ(output.find("canceled"), std::string::npos) << "a stop is no cancel: " << output;
    EXPECT_EQ(ReadFileText(cli.Desktop() / "slow.bin.part"), "partial");
    EXPECT_FALSE(std::filesystem::exists(cli.Desktop() / "slow.bin"));
}

TEST(DawnfetchCliNight, TheSameCommandRunAgainGoesOnWhereUntilStoppedIt)
{
    if (!kFaketimeRuns)
        GTEST_SKIP() << "faketime can't run a program built with the address sanitizer";
    NginxServer nginx;
    WriteTestFile(nginx.RootDir() / "night.bin", std::size_t {1} << 20, 71);
    const std::string address = "http://127.0.0.1:" + std::to_string(nginx.Port()) + "/night.bin";
    CliRun cli;
    std::vector<std::string> environment = cli.Environment();
    environment.emplace_back("TZ=UTC");
    // Three seconds before 7:00, at 100 KiB a second: about a third of the file comes.
    std::vector<std::string> command {kFaketime, "-m", "2027-01-04 06:59:57"};
    for (const std::string &argument :
        CliRun::Command({"--until", "07:00", "--limit-rate", "100k", address}))
        command.push_back(argument);
    const pid_t pid = SpawnProgram(command, environment, cli.Out(), cli.Err());
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 3) << cli.Errors();
    const auto kept = std::filesystem::file_size(cli.Desktop() / "night.bin.part");
    EXPECT_GT(kept, 0U);
    EXPECT_LT(kept, std::uintmax_t {1} << 20);

    CliRun again;
    again.StartWithHome(cli, {address});
    EXPECT_EQ(again.Wait(), 0) << again.Errors();
    EXPECT_NE(again.Output().find("Resuming night.bin from 127.0.0.1 at "), std::string::npos)
        << again.Output();
    EXPECT_EQ(FileDifference(nginx.RootDir() / "night.bin", cli.Desktop() / "night.bin"), "");
}

} // namespace
