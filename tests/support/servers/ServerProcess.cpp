#include "tests/support/servers/ServerProcess.h"

#include "tests/support/servers/LogFile.h"
#include "tests/support/servers/Loopback.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char **environ;

namespace {

constexpr int kStartTries = 5;
constexpr std::chrono::seconds kStartTimeout {20};
constexpr std::chrono::seconds kStopGrace {10};
constexpr std::chrono::milliseconds kPoll {10};
constexpr int kGreetingTimeoutMs = 2000;

// Connects to address and port; for Greets220, also reads the first reply line and wants "220".
bool Probe(const std::string &address, int port, ServerProcess::Ready ready)
{
    sockaddr_storage peer {};
    socklen_t length = 0;
    if (!MakeSocketAddress(address, port, peer, length))
        return false;
    const int fd = ::socket(peer.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool up = ::connect(fd, reinterpret_cast<sockaddr *>(&peer), length) == 0;
    if (up && ready == ServerProcess::Ready::Greets220) {
        std::string greeting;
        char chunk[256];
        while (greeting.find('\n') == std::string::npos) {
            pollfd wait {fd, POLLIN, 0};
            if (::poll(&wait, 1, kGreetingTimeoutMs) != 1)
                break;
            const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
            if (got <= 0)
                break;
            greeting.append(chunk, static_cast<std::size_t>(got));
        }
        up = greeting.rfind("220", 0) == 0;
    }
    ::close(fd);
    return up;
}

} // namespace

ServerProcess::ServerProcess(const std::vector<std::string> &argv,
    const std::filesystem::path &output, const std::optional<User> &runAs)
{
    // Everything the child needs is made before the fork: after it, the child makes only
    // async-signal-safe calls.
    std::vector<char *> args;
    for (const std::string &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int log = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    int report[2] = {-1, -1}; // the child's exec error, if any; closed by a successful exec
    if (input < 0 || log < 0 || ::pipe2(report, O_CLOEXEC) != 0) {
        for (const int fd : {input, log})
            if (fd >= 0)
                ::close(fd);
        throw std::runtime_error("could not prepare to start " + argv[0]);
    }
    struct sigaction byDefault
    {
    };
    byDefault.sa_handler = SIG_DFL;
    sigset_t none;
    sigemptyset(&none);
    const pid_t parent = ::getpid();

    m_pid = ::fork();
    if (m_pid == 0) {
        ::setpgid(0, 0);
        if (runAs
            && (::setgroups(0, nullptr) != 0 || ::setgid(runAs->gid) != 0
                || ::setuid(runAs->uid) != 0)) {
            const int error = errno;
            [[maybe_unused]] const ssize_t written = ::write(report[1], &error, sizeof error);
            ::_exit(127);
        }
        // Should the test die without stopping the server, the server goes too. Set after the
        // change of user, which would clear it.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(127);
        ::dup2(input, 0);
        ::dup2(log, 1);
        ::dup2(log, 2);
        const unsigned keep = static_cast<unsigned>(report[1]);
        ::close_range(3, keep - 1, 0);
        ::close_range(keep + 1, ~0U, 0);
        for (int signal = 1; signal < NSIG; ++signal)
            ::sigaction(signal, &byDefault, nullptr);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(args[0], args.data(), environ);
        const int error = errno;
        [[maybe_unused]] const ssize_t written = ::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    const int forkError = errno;
    if (m_pid > 0)
        ::setpgid(m_pid, m_pid); // also from here, so the group exists before Stop() needs it
    ::close(input);
    ::close(log);
    ::close(report[1]);
    int execError = 0;
    ssize_t got = 0;
    if (m_pid > 0) {
        while ((got = ::read(report[0], &execError, sizeof execError)) < 0 && errno == EINTR) { }
    }
    ::close(report[0]);
    if (m_pid < 0)
        throw std::runtime_error("could not fork for " + argv[0] + ": " + std::strerror(forkError));
    if (got > 0) {
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        throw std::runtime_error("could not start " + argv[0] + ": " + std::strerror(execError));
    }
}

ServerProcess::~ServerProcess()
{
    Stop();
}

std::unique_ptr<ServerProcess> ServerProcess::Start(const std::string &name,
    const std::string &address, int &port, Ready ready, const std::filesystem::path &output,
    const Configure &configure, const std::vector<std::filesystem::path> &logs,
    const std::optional<User> &runAs)
{
    const bool choosePort = port == 0;
    int tryPort = port;
    for (int attempt = 0; attempt < (choosePort ? kStartTries : 1); ++attempt) {
        if (choosePort)
            tryPort = FindFreePort(address);
        auto process = std::make_unique<ServerProcess>(configure(tryPort), output, runAs);
        if (process->WaitUntilReady(address, tryPort, ready)) {
            port = tryPort;
            return process;
        }
    }
    std::string message = name + " did not start on " + address + ":" + std::to_string(tryPort)
        + "\n--- output\n" + LogTail(output);
    for (const auto &log : logs)
        message += "\n--- " + log.filename().string() + "\n" + LogTail(log);
    throw std::runtime_error(message);
}

bool ServerProcess::WaitUntilReady(const std::string &address, int port, Ready ready)
{
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (Exited())
            return false;
        if (Probe(address, port, ready))
            return !Exited();
        std::this_thread::sleep_for(kPoll);
    }
    Stop();
    return false;
}

bool ServerProcess::Exited()
{
    if (m_pid <= 0)
        return true;
    // Only looks: the ended server stays a zombie until Stop(), which keeps its id, and so the
    // id of its process group, from being given to another process meanwhile.
    siginfo_t info {};
    return ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0
        && info.si_pid == m_pid;
}

void ServerProcess::Stop()
{
    if (m_pid <= 0)
        return;
    ::kill(-m_pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kStopGrace;
    while (!Exited() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(kPoll);
    // Whatever is left of the group (the server itself after the grace period, or a session
    // process that outlived it) ends now. The server is not reaped yet, so the group's id is
    // still ours and this reaches no one else.
    ::kill(-m_pid, SIGKILL);
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) { }
    m_pid = -1;
}

void ServerProcess::Kill()
{
    if (m_pid > 0)
        ::kill(-m_pid, SIGKILL);
    Stop();
}
