#include "desktop/wakealarm/WakeAlarmHelper.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char **environ;

namespace {

// How long a helper that was told to end may take before it is killed.
constexpr int kEndWaitMs = 2000;

void CloseIfOpen(int &fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// Reaps `pid`, waiting at most `waitMs`, then kills it.
void Reap(pid_t pid, int waitMs)
{
    for (int waited = 0; waited < waitMs; waited += 10) {
        const pid_t ended = waitpid(pid, nullptr, WNOHANG);
        if (ended == pid || (ended < 0 && errno != EINTR))
            return;
        usleep(10 * 1000);
    }
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) { }
}

// Reads the helper's first line within `waitMs`: "armed" once its timer is set.
bool SaysArmed(int fd, int waitMs)
{
    std::string said;
    for (;;) {
        pollfd wait {fd, POLLIN, 0};
        const int ready = poll(&wait, 1, waitMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char chunk[16];
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        said.append(chunk, static_cast<std::size_t>(got));
        if (said.find('\n') != std::string::npos)
            return std::string_view(said).substr(0, said.find('\n')) == "armed";
        if (said.size() > 64)
            return false;
    }
}

} // namespace

WakeAlarmHelper::WakeAlarmHelper(std::string program)
    : m_program(std::move(program))
{ }

WakeAlarmHelper::~WakeAlarmHelper()
{
    Disarm();
}

std::string WakeAlarmHelper::DefaultProgram()
{
    // Installed beside the programs, wherever they were installed: BINDIR/../LIBEXECDIR.
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    return (self.parent_path().parent_path() / DAWNFETCH_WAKE_ALARM_FROM_PREFIX).string();
}

bool WakeAlarmHelper::Arm(std::time_t at)
{
    Disarm();
    // Both pipes close on exec, so no other child of ours inherits the hold and keeps the helper
    // alive; the helper gets its ends as standard input and output.
    int hold[2];
    int answer[2];
    if (pipe2(hold, O_CLOEXEC) != 0)
        return false;
    if (pipe2(answer, O_CLOEXEC) != 0) {
        close(hold[0]);
        close(hold[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, hold[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, answer[1], STDOUT_FILENO);
    const std::string time = std::to_string(static_cast<long long>(at));
    char *argv[] = {m_program.data(), const_cast<char *>(time.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, m_program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(hold[0]);
    close(answer[1]);
    if (spawned != 0) {
        close(hold[1]);
        close(answer[0]);
        return false;
    }
    const bool armed = SaysArmed(answer[0], static_cast<int>(m_answerWait.count()));
    close(answer[0]);
    if (!armed) {
        close(hold[1]);
        Reap(pid, kEndWaitMs);
        return false;
    }
    m_pid = pid;
    m_hold = hold[1];
    return true;
}

void WakeAlarmHelper::Disarm()
{
    CloseIfOpen(m_hold);
    if (m_pid > 0)
        Reap(m_pid, kEndWaitMs);
    m_pid = 0;
}
