#include "remoteaccess/pppd/ChildProcess.h"
#include "tests/support/Eventually.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// A grace period far shorter than a real caller's, so that no test waits long for a kill.
constexpr std::chrono::milliseconds kShortGrace {200};

// Whether process `pid` has gone (a zombie, which no one has reaped yet, counts as gone).
bool HasGone(long pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return true;
    const std::size_t close = text.rfind(')');
    return close == std::string::npos || text.compare(close, 4, ") Z ") == 0;
}

std::vector<std::string> Shell(const std::string &script)
{
    return {"/bin/sh", "-c", script};
}

// Runs `child` to its end, telling it to stop once `stopWhen` is in its output, when given.
std::optional<ChildProcess::End> RunToEnd(
    ChildProcess &child, std::string &output, const std::string &stopWhen = {})
{
    const auto stop = [&] { return !stopWhen.empty() && output.find(stopWhen) != output.npos; };
    return child.Wait(stop, kShortGrace, [&output](std::string_view piece) { output += piece; });
}

TEST(ChildProcess, TheChildsEndAndOutputComeBack)
{
    const struct
    {
        const char *what;
        const char *script;
        std::string text;
        int exitStatus;
        std::string output;
    } cases[] = {
        {"its exit status", "exit 3", "", 3, ""},
        {"its output and errors through the one pipe", "echo out; echo err >&2; echo more", "", 0,
            "out\nerr\nmore\n"},
        {"the text given at the start, on descriptor 3", "cat <&3; exit 4", "secret\n", 4,
            "secret\n"},
        {"no text: descriptor 3 ends at once", "cat <&3; echo end", "", 0, "end\n"},
        {"far more output than a pipe holds", "head -c 300000 /dev/zero | tr '\\0' x", "", 0,
            std::string(300000, 'x')},
    };
    for (const auto &[what, script, text, exitStatus, expectedOutput] : cases) {
        ChildProcess child(Shell(script), text);
        ASSERT_TRUE(child.Started()) << what;
        std::string output;
        const std::optional<ChildProcess::End> end = RunToEnd(child, output);
        ASSERT_TRUE(end) << what;
        EXPECT_EQ(end->exitStatus, exitStatus) << what;
        EXPECT_EQ(end->signal, 0) << what;
        EXPECT_FALSE(end->toldToStop) << what;
        EXPECT_EQ(output, expectedOutput) << what;
    }
}

TEST(ChildProcess, AProgramThatIsNotThereDoesNotStart)
{
    for (const char *program : {"/nonexistent/program", "/dev/null"})
        EXPECT_FALSE(ChildProcess({program}).Started()) << program;
}

TEST(ChildProcess, NoOtherDescriptorReachesTheChild)
{
    // A descriptor of this process without close-on-exec, well above those the child gets.
    const int nullFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(nullFd, 0);
    const int open = ::fcntl(nullFd, F_DUPFD, 20);
    ::close(nullFd);
    ASSERT_GE(open, 20);
    ChildProcess child(Shell("for fd in 0 1 2 3 4 " + std::to_string(open)
        + "; do [ -e /proc/$$/fd/$fd ] && echo $fd; done; true"));
    ::close(open);
    ASSERT_TRUE(child.Started());
    std::string output;
    const std::optional<ChildProcess::End> end = RunToEnd(child, output);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->exitStatus, 0);
    EXPECT_EQ(output, "0\n1\n2\n3\n");
}

TEST(ChildProcess, AChildToldToStopEnds)
{
    ChildProcess child(Shell("echo ready; exec sleep 30"));
    ASSERT_TRUE(child.Started());
    std::string output;
    const std::optional<ChildProcess::End> end = RunToEnd(child, output, "ready");
    ASSERT_TRUE(end);
    EXPECT_TRUE(end->toldToStop);
    EXPECT_EQ(end->exitStatus, std::nullopt);
    EXPECT_EQ(end->signal, SIGTERM);
}

TEST(ChildProcess, AChildThatIgnoresBeingToldToStopIsKilledWithWhatItStarted)
{
    // The shell ignores SIGTERM and so does the sleep it starts, which prints its pid.
    ChildProcess child(Shell("trap '' TERM; sleep 30 & echo \"started $!\"; wait"));
    ASSERT_TRUE(child.Started());
    std::string output;
    const std::optional<ChildProcess::End> end = RunToEnd(child, output, "\n");
    ASSERT_TRUE(end);
    EXPECT_TRUE(end->toldToStop);
    EXPECT_EQ(end->exitStatus, std::nullopt);
    EXPECT_EQ(end->signal, SIGKILL);
    ASSERT_TRUE(output.starts_with("started ")) << output;
    const long started = std::stol(output.substr(8));
    EXPECT_TRUE(Eventually([started] { return HasGone(started); }));
}

TEST(ChildProcess, AChildNeverWaitedForGoesWithTheObject)
{
    TempDir dir;
    const std::string pidFile = dir.File("pid");
    long pid = 0;
    {
        ChildProcess child(Shell("echo $$ > " + pidFile + ".new; mv " + pidFile + ".new " + pidFile
            + "; exec sleep 30"));
        ASSERT_TRUE(child.Started());
        ASSERT_TRUE(Eventually([&] { return std::ifstream(pidFile) >> pid && pid > 0; }));
        EXPECT_FALSE(HasGone(pid));
    }
    EXPECT_TRUE(HasGone(pid));
}

} // namespace
