#include "ServerProcess.h"

#include "LogFile.h"
#include "Loopback.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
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
    sockaddr_in peer {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::inet_pton(AF_INET, address.c_str(), &peer.sin_addr) != 1)
        return false;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool up = ::connect(fd, reinterpret_cast<sockaddr *>(&peer), sizeof peer) == 0;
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

ServerProcess::ServerProcess(
    const std::vector<std::string> &argv, const std::filesystem::path &output)
{
    std::vector<char *> args;
    for (const std::string &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&files);
    ::posix_spawnattr_init(&attributes);
    ::posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(
        &files, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ::posix_spawn_file_actions_adddup2(&files, 1, 2);
    ::posix_spawn_file_actions_addclosefrom_np(&files, 3);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &all);
    ::posix_spawnattr_setpgroup(&attributes, 0);
    ::posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const int error = ::posix_spawn(&m_pid, args[0], &files, &attributes, args.data(), environ);
    ::posix_spawn_file_actions_destroy(&files);
    ::posix_spawnattr_destroy(&attributes);
    if (error != 0)
        throw std::runtime_error("could not start " + argv[0] + ": " + std::strerror(error));
}

ServerProcess::~ServerProcess()
{
    Stop();
}

std::unique_ptr<ServerProcess> ServerProcess::Start(const std::string &name,
    const std::string &address, int &port, Ready ready, const std::filesystem::path &output,
    const Configure &configure, const std::vector<std::filesystem::path> &logs)
{
    const bool choosePort = port == 0;
    int tryPort = port;
    for (int attempt = 0; attempt < (choosePort ? kStartTries : 1); ++attempt) {
        if (choosePort)
            tryPort = FindFreePort(address);
        auto process = std::make_unique<ServerProcess>(configure(tryPort), output);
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
    if (m_reaped)
        return true;
    int status = 0;
    const pid_t result = ::waitpid(m_pid, &status, WNOHANG);
    if (result == m_pid || (result < 0 && errno == ECHILD))
        m_reaped = true;
    return m_reaped;
}

void ServerProcess::Stop()
{
    if (m_pid <= 0)
        return;
    if (!Exited())
        ::kill(-m_pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kStopGrace;
    while (!Exited() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(kPoll);
    // Whatever is left of the group (the server itself after the grace period, or a session
    // process that outlived it) ends now. The group's id stays reserved while any member lives,
    // so this reaches no one else.
    ::kill(-m_pid, SIGKILL);
    if (!m_reaped) {
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) { }
        m_reaped = true;
    }
    m_pid = -1;
}
