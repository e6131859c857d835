#include "remoteaccess/pppd/ChildProcess.h"

#include "system/Files.h"

#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// How much of the child's output is read at a time, and the most reads in one go: a child that
// prints without end can't hold its waiter up.
constexpr std::size_t kOutputChunk = 4096;
constexpr int kMostReadsAtOnce = 64;

void CloseIfOpen(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

// A pipe that holds `text` and then ends; returns its read end (close-on-exec, above the
// descriptors the child gets), or -1. The text is far below a pipe's capacity, so writing it
// before anybody reads can't block.
int MakeFilledPipe(const std::string &text)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return -1;
    const bool written = WriteAll(ends[1], text);
    ::close(ends[1]);
    const int readEnd = written ? ::fcntl(ends[0], F_DUPFD_CLOEXEC, ChildProcess::kTextFd + 1) : -1;
    ::close(ends[0]);
    return readEnd;
}

// A pipe for the child's output. Both ends are close-on-exec and above the descriptors the child
// gets; the read end doesn't block. False when it can't be had.
bool MakeOutputPipe(int &readEnd, int &writeEnd)
{
    readEnd = -1;
    writeEnd = -1;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    readEnd = ::fcntl(ends[0], F_DUPFD_CLOEXEC, ChildProcess::kTextFd + 1);
    writeEnd = ::fcntl(ends[1], F_DUPFD_CLOEXEC, ChildProcess::kTextFd + 1);
    ::close(ends[0]);
    ::close(ends[1]);
    if (readEnd >= 0 && writeEnd >= 0 && ::fcntl(readEnd, F_SETFL, O_NONBLOCK) == 0)
        return true;
    CloseIfOpen(readEnd);
    CloseIfOpen(writeEnd);
    readEnd = -1;
    writeEnd = -1;
    return false;
}

// Starts `args[0]` with `args` (no shell, the caller's environment), standard input on
// /dev/null, standard output and error on `outputFd`, `textFd` as kTextFd and no other
// descriptor of this process. Returns the child's pid, or -1.
pid_t Spawn(std::vector<std::string> &args, int textFd, int outputFd)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (::posix_spawn_file_actions_init(&actions) != 0)
        return -1;
    if (::posix_spawnattr_init(&attributes) != 0) {
        ::posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
    ::posix_spawn_file_actions_adddup2(&actions, outputFd, 2);
    ::posix_spawn_file_actions_adddup2(&actions, textFd, ChildProcess::kTextFd);
    ::posix_spawn_file_actions_addclosefrom_np(&actions, ChildProcess::kTextFd + 1);

    // The child starts with no signal blocked, the signals that stop a program at their
    // defaults, and a process group of its own, away from the terminal's signals.
    sigset_t noSignals;
    sigemptyset(&noSignals);
    sigset_t defaultSignals;
    sigemptyset(&defaultSignals);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGCHLD})
        sigaddset(&defaultSignals, signal);
    ::posix_spawnattr_setsigmask(&attributes, &noSignals);
    ::posix_spawnattr_setsigdefault(&attributes, &defaultSignals);
    ::posix_spawnattr_setpgroup(&attributes, 0);
    ::posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    std::vector<char *> argv;
    argv.reserve(args.size() + 1);
    for (std::string &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int result = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), ::environ);
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    return result == 0 ? pid : -1;
}

ChildProcess::End EndOf(int status, bool toldToStop)
{
    ChildProcess::End end;
    if (WIFEXITED(status))
        end.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        end.signal = WTERMSIG(status);
    end.toldToStop = toldToStop;
    return end;
}

} // namespace

ChildProcess::ChildProcess(std::vector<std::string> args, const std::string &text)
{
    int outputWriteEnd = -1;
    if (args.empty() || !MakeOutputPipe(m_outputFd, outputWriteEnd))
        return;
    const int textFd = MakeFilledPipe(text);
    if (textFd >= 0)
        m_pid = Spawn(args, textFd, outputWriteEnd);
    CloseIfOpen(textFd);
    ::close(outputWriteEnd);
    if (m_pid < 0) {
        ::close(m_outputFd);
        m_outputFd = -1;
    }
}

ChildProcess::~ChildProcess()
{
    if (Started() && !m_waited) {
        ::kill(-m_pid, SIGKILL);
        while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) { }
    }
    CloseIfOpen(m_outputFd);
}

std::optional<ChildProcess::End> ChildProcess::Wait(const std::function<bool()> &stop,
    std::chrono::milliseconds stopGrace, const std::function<void(std::string_view)> &output)
{
    m_waited = true;
    std::optional<End> end;
    bool toldToStop = false;
    std::chrono::steady_clock::time_point killAt;
    bool killed = false;
    for (;;) {
        ReadOutput(output);
        int status = 0;
        const pid_t ended = ::waitpid(m_pid, &status, WNOHANG);
        if (ended == m_pid) {
            ReadOutput(output);
            end = EndOf(status, toldToStop);
            break;
        }
        if (ended < 0 && errno != EINTR)
            break;
        const auto now = std::chrono::steady_clock::now();
        if (!toldToStop && stop && stop()) {
            toldToStop = true;
            ::kill(m_pid, SIGTERM);
            killAt = now + stopGrace;
        } else if (toldToStop && !killed && now >= killAt) {
            killed = true;
            ::kill(-m_pid, SIGKILL);
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    ::close(m_outputFd);
    m_outputFd = -1;
    return end;
}

void ChildProcess::ReadOutput(const std::function<void(std::string_view)> &output) const
{
    char buffer[kOutputChunk];
    for (int reads = 0; reads < kMostReadsAtOnce;) {
        const ssize_t n = ::read(m_outputFd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // nothing more for now, the end of the output, or a fault
        if (output)
            output({buffer, static_cast<std::size_t>(n)});
        ++reads;
    }
}
