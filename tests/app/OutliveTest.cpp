// The desktop program as a real process on the offscreen platform, killed with SIGKILL in the
// middle of a download list entry and started again: the entry comes back, goes on from its part
// file at the last checkpoint and ends whole, under its one name, and no more came over the wire
// than the file, one checkpoint's interval, the overlap and what the buffers held.

#include "tests/support/CliRun.h"
#include "tests/support/Eventually.h"
#include "tests/support/Files.h"
#include "tests/support/SpawnProgram.h"
#include "tests/support/servers/CuttingRelay.h"
#include "tests/support/servers/NginxServer.h"
#include "tests/support/servers/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// The window program over the home of `home`, its output and errors in files of that home.
class WindowRun
{
public:
    WindowRun(const CliRun &home, const std::vector<std::string> &arguments)
    {
        std::vector<std::string> argv {DAWNFETCH_PROGRAM};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<std::string> environment = home.Environment();
        environment.push_back("QT_QPA_PLATFORM=offscreen");
        m_pid = SpawnProgram(
            argv, environment, home.m_home.File("window-out"), home.m_home.File("window-err"));
    }
    ~WindowRun() { Kill(); }

    bool Started() const { return m_pid > 0; }
    void Kill()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
};

} // namespace

TEST(WindowOutlivesAKill, TheListEntryKilledMidDownloadGoesOnAtTheNextStart)
{
    constexpr std::size_t kSize = 8'000'000;
    constexpr std::uint64_t kCheckpointInterval = 4'194'304;
    constexpr std::uint64_t kOverlap = 65'536;
    constexpr std::uint64_t kInFlight = 524'288;
    // A few MB a second, so that the sockets' buffers stay small.
    NginxServer nginx({}, "127.0.0.1",
        [](int, const std::vector<int> &) { return std::string("limit_rate 3m;\n"); });
    WriteTestFile(nginx.RootDir() / "night.bin", kSize, 61);
    CuttingRelay relay("127.0.0.1", nginx.Port(), UINT64_MAX);
    const std::string address = "http://127.0.0.1:" + std::to_string(relay.Port()) + "/night.bin";
    CliRun home;
    const std::filesystem::path desktop = home.Desktop();
    std::filesystem::create_directories(desktop);
    const std::filesystem::path part = desktop / "night.bin.part";
    const std::string listFile =
        std::filesystem::path(home.m_settings.FilePath()).replace_filename("Dawnfetch.list");

    {
        // The address on the command line becomes the list's entry, which starts at once.
        WindowRun first(home, {address});
        ASSERT_TRUE(first.Started());
        ASSERT_TRUE(Eventually([&] { return SizeOf(part) >= 5'000'000; }, 30s))
            << ReadFileText(home.m_home.File("window-err"));
        first.Kill();
    }
    EXPECT_GE(::getxattr(part.c_str(), "user.dawnfetch.checkpoint", nullptr, 0), 0);
    EXPECT_NE(ReadFileText(listFile).find("\nstate running\n"), std::string::npos)
        << ReadFileText(listFile);

    WindowRun second(home, {});
    ASSERT_TRUE(second.Started());
    ASSERT_TRUE(Eventually(
        [&] { return ReadFileText(listFile).find("\nstate done\n") != std::string::npos; }, 60s))
        << ReadFileText(listFile) << ReadFileText(home.m_home.File("window-err"));
    second.Kill();
    EXPECT_EQ(FileDifference(nginx.RootDir() / "night.bin", desktop / "night.bin"), "");
    EXPECT_EQ(EntriesIn(desktop), 1u) << "no second part file, no second name";
    EXPECT_NE(relay.Received(1).find("\r\nRange: bytes="), std::string::npos) << relay.Received(1);
    EXPECT_LE(relay.BytesToClient(), kSize + kCheckpointInterval + kOverlap + kInFlight);
}
