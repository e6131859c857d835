#include "desktop/wakealarm/WakeAlarmHelper.h"
#include "tests/support/SpawnProgram.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kHelper = DAWNFETCH_WAKE_ALARM_BUILT;

long long Now()
{
    return static_cast<long long>(std::time(nullptr));
}

// The exit status of the helper run with `arguments`, its input from /dev/null.
int ExitStatusOf(const std::vector<std::string> &arguments)
{
    TempDir dir;
    std::vector<std::string> argv {kHelper};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const pid_t pid = SpawnProgram(argv, {}, dir.File("out"), dir.File("err"));
    EXPECT_GT(pid, 0);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct RefusedTime
{
    const char *name;
    std::vector<std::string> arguments;
};

class WakeAlarmRefusalTest : public testing::TestWithParam<RefusedTime>
{
};

TEST_P(WakeAlarmRefusalTest, IsRefusedWithStatusTwo)
{
    EXPECT_EQ(ExitStatusOf(GetParam().arguments), 2);
}

INSTANTIATE_TEST_SUITE_P(Times, WakeAlarmRefusalTest,
    testing::Values(RefusedTime {"NoTime", {}},
        RefusedTime {"TwoTimes", {std::to_string(Now() + 60), std::to_string(Now() + 120)}},
        RefusedTime {"Empty", {""}}, RefusedTime {"Letters", {"12a"}},
        RefusedTime {"Negative", {"-5"}},
        RefusedTime {"Signed", {"+" + std::to_string(Now() + 60)}},
        RefusedTime {"Blank", {" " + std::to_string(Now() + 60)}},
        RefusedTime {"Past", {std::to_string(Now() - 60)}},
        RefusedTime {"MoreThanAWeekAhead", {std::to_string(Now() + 8 * 24 * 3600)}},
        RefusedTime {"TooManyDigits", {"0000000000000" + std::to_string(Now() + 60)}}),
    [](const auto &row) { return std::string(row.param.name); });

// Starts the helper for `at` with `input` as its standard input and waits up to 3 s for its
// first line, "armed" when its timer is set; the line, empty when none came.
pid_t StartHelper(int input, long long at, std::string &said)
{
    int answer[2];
    EXPECT_EQ(pipe2(answer, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, answer[1], STDOUT_FILENO);
    const std::string time = std::to_string(at);
    std::string program = kHelper;
    char *argv[] = {program.data(), const_cast<char *>(time.c_str()), nullptr};
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(answer[1]);
    said.clear();
    pollfd wait {answer[0], POLLIN, 0};
    char chunk[64];
    while (said.find('\n') == std::string::npos && poll(&wait, 1, 3000) > 0) {
        const ssize_t got = read(answer[0], chunk, sizeof chunk);
        if (got <= 0)
            break;
        said.append(chunk, static_cast<std::size_t>(got));
    }
    close(answer[0]);
    return pid;
}

// The exit status of `pid` once it ends within `limit`; -1 when it is still running then (and
// it is killed).
int StatusWithin(pid_t pid, std::chrono::milliseconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        std::this_thread::sleep_for(10ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

TEST(WakeAlarmTest, AStandardInputThatIsNoPipeIsRefusedAtOnce)
{
    TempDir dir;
    std::ofstream(dir.File("file")) << "some bytes\n";
    for (const std::string &input :
        {std::string("/dev/zero"), std::string("/dev/null"), dir.File("file")}) {
        SCOPED_TRACE(input);
        const int fd = open(input.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        std::string said;
        const pid_t helper = StartHelper(fd, Now() + 3600, said);
        close(fd);
        EXPECT_EQ(said, "");
        EXPECT_EQ(StatusWithin(helper, 3s), 2);
    }
}

// A time the helper takes: with nothing holding its pipe it ends at once, content.
TEST(WakeAlarmTest, EndsAtOnceWhenNothingHoldsItsPipe)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only a user with CAP_WAKE_ALARM can set an alarm timer";
    int hold[2];
    ASSERT_EQ(pipe2(hold, O_CLOEXEC), 0);
    close(hold[1]);
    std::string said;
    const pid_t helper = StartHelper(hold[0], Now() + 3600, said);
    close(hold[0]);
    EXPECT_EQ(StatusWithin(helper, 3s), 0);
}

TEST(WakeAlarmTest, AnyByteOnItsPipeEndsIt)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only a user with CAP_WAKE_ALARM can set an alarm timer";
    int hold[2];
    ASSERT_EQ(pipe2(hold, O_CLOEXEC), 0);
    std::string said;
    const pid_t helper = StartHelper(hold[0], Now() + 3600, said);
    close(hold[0]);
    ASSERT_EQ(said, "armed\n");
    ASSERT_EQ(write(hold[1], "x", 1), 1);
    EXPECT_EQ(StatusWithin(helper, 3s), 0);
    close(hold[1]);
}

// Started on a FIFO that this test holds open, so that its input never ends, by a process that
// is then killed: the helper ends with that process.
TEST(WakeAlarmTest, EndsWithTheProgramThatStartedItWhoeverHoldsItsInput)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only a user with CAP_WAKE_ALARM can set an alarm timer";
    TempDir dir;
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int held = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // The orphaned helper comes to us, to be reaped.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t parent = fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
        close(report[0]);
        const int input = open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
        std::string said;
        const pid_t helper = StartHelper(input, Now() + 3600, said);
        const pid_t armed = said == "armed\n" ? helper : 0;
        if (write(report[1], &armed, sizeof armed) != sizeof armed)
            _exit(4);
        for (;;)
            pause();
    }
    close(report[1]);
    pid_t helper = 0;
    ASSERT_EQ(read(report[0], &helper, sizeof helper), static_cast<ssize_t>(sizeof helper));
    close(report[0]);
    ASSERT_GT(helper, 0);
    // It stays while its parent lives, though nothing arrives.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(kill(helper, 0), 0);

    kill(parent, SIGKILL);
    waitpid(parent, nullptr, 0);
    EXPECT_EQ(StatusWithin(helper, 3s), 0);
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    close(held);
}

// The alarm timer of a running helper as /proc shows it: its clock and its seconds left.
struct AlarmTimer
{
    int clock = -1;
    long long secondsLeft = -1;
};

std::optional<AlarmTimer> TimerOf(pid_t pid)
{
    const fs::path fds = "/proc/" + std::to_string(pid) + "/fdinfo";
    std::error_code error;
    for (const auto &entry : fs::directory_iterator(fds, error)) {
        std::ifstream info(entry.path());
        AlarmTimer timer;
        std::string line;
        while (std::getline(info, line)) {
            if (line.rfind("clockid:", 0) == 0)
                timer.clock = std::stoi(line.substr(8));
            // it_value: (SECONDS, NANOSECONDS), the time left.
            if (line.rfind("it_value: (", 0) == 0)
                timer.secondsLeft = std::stoll(line.substr(11));
        }
        if (timer.clock >= 0)
            return timer;
    }
    return std::nullopt;
}

bool EndsWithin(pid_t pid, std::chrono::milliseconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (waitpid(pid, nullptr, WNOHANG) == pid || kill(pid, 0) != 0)
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// The helper as the package installs it: a copy with the one file capability, run by a user who
// has no capability of their own. Needs root to set the capability and to change user.
class CapableHelperTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "only root can give the helper its capability";
        fs::permissions(m_dir.Path(),
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
                | fs::perms::others_read | fs::perms::others_exec);
        fs::copy_file(kHelper, m_capable);
        fs::copy_file(kHelper, m_plain);
        const std::string setcap = "setcap cap_wake_alarm+ep '" + m_capable + "' 2>/dev/null";
        if (std::system(setcap.c_str()) != 0)
            GTEST_SKIP() << "this file system keeps no file capabilities";
        // The orphaned helper of a child that ended comes to us, to be reaped.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
    }

    void TearDown() override { prctl(PR_SET_CHILD_SUBREAPER, 0); }

    // Forks a child that becomes nobody, arms `program` for `at` and reports the helper's
    // process (0 when arming failed) through a pipe; the child then ends, without disarming,
    // once `m_release` is closed. Returns the helper's process.
    pid_t ArmAsNobody(const std::string &program, long long at)
    {
        int report[2];
        int release[2];
        EXPECT_EQ(pipe(report), 0);
        EXPECT_EQ(pipe(release), 0);
        m_child = fork();
        if (m_child == 0) {
            close(report[0]);
            close(release[1]);
            if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
                _exit(3);
            WakeAlarmHelper helper(program);
            const pid_t pid = helper.Arm(static_cast<std::time_t>(at)) ? helper.ProcessId() : 0;
            if (write(report[1], &pid, sizeof pid) != sizeof pid)
                _exit(4);
            char byte;
            while (read(release[0], &byte, 1) > 0) { }
            // Ends as a crash would: the helper is not told.
            _exit(0);
        }
        close(report[1]);
        close(release[0]);
        m_release = release[1];
        pid_t pid = -1;
        EXPECT_EQ(read(report[0], &pid, sizeof pid), static_cast<ssize_t>(sizeof pid));
        close(report[0]);
        return pid;
    }

    void EndChild()
    {
        if (m_release >= 0)
            close(m_release);
        m_release = -1;
        if (m_child > 0)
            waitpid(m_child, nullptr, 0);
        m_child = 0;
    }

    TempDir m_dir;
    std::string m_capable = m_dir.File("capable");
    std::string m_plain = m_dir.File("plain");
    pid_t m_child = 0;
    int m_release = -1;
};

TEST_F(CapableHelperTest, HoldsAnAlarmTimerForTheTimeAskedAndEndsWithTheProgram)
{
    const pid_t helper = ArmAsNobody(m_capable, Now() + 3600);
    ASSERT_GT(helper, 0);
    const auto timer = TimerOf(helper);
    ASSERT_TRUE(timer.has_value());
    EXPECT_EQ(timer->clock, CLOCK_REALTIME_ALARM);
    EXPECT_NEAR(static_cast<double>(timer->secondsLeft), 3600.0, 5.0);

    EndChild();
    EXPECT_TRUE(EndsWithin(helper, 3s));
}

TEST_F(CapableHelperTest, WithoutTheCapabilityNothingIsArmedAndNothingStaysRunning)
{
    const pid_t helper = ArmAsNobody(m_plain, Now() + 3600);
    EXPECT_EQ(helper, 0);
    EndChild();
}

TEST(WakeAlarmHelperTest, DisarmingEndsTheHelper)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only a user with CAP_WAKE_ALARM can set an alarm timer";
    WakeAlarmHelper helper(kHelper);
    ASSERT_TRUE(helper.Arm(static_cast<std::time_t>(Now() + 600)));
    const pid_t pid = helper.ProcessId();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(TimerOf(pid).has_value());

    helper.Disarm();
    EXPECT_FALSE(helper.IsArmed());
    EXPECT_NE(kill(pid, 0), 0);
}

TEST(WakeAlarmHelperTest, AMissingHelperOrARefusedTimeArmsNothing)
{
    WakeAlarmHelper missing("/nonexistent/dawnfetch-wake-alarm");
    EXPECT_FALSE(missing.Arm(static_cast<std::time_t>(Now() + 600)));
    WakeAlarmHelper helper(kHelper);
    EXPECT_FALSE(helper.Arm(static_cast<std::time_t>(Now() - 600)));
    EXPECT_FALSE(helper.IsArmed());
}

} // namespace
