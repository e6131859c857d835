#include "desktop/wakealarm/WakeAlarmHelper.h"
#include "tests/support/SpawnProgram.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

// A time the helper takes: with nothing holding its pipe it ends at once, content.
TEST(WakeAlarmTest, EndsAtOnceWhenNothingHoldsItsPipe)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only a user with CAP_WAKE_ALARM can set an alarm timer";
    EXPECT_EQ(ExitStatusOf({std::to_string(Now() + 3600)}), 0);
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
