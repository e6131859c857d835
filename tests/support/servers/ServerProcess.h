#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One server program, run in the foreground as a child of the test in a process group of its
// own, so that stopping it also stops the helpers and session processes it forks.
class ServerProcess
{
public:
    // What shows that the server is up: it takes TCP connections, or (FTP servers) it greets a
    // connection with a 220 reply.
    enum class Ready { Accepts, Greets220 };

    // Returns the command line for a start on the given port, after writing the configuration
    // that goes with it.
    using Configure = std::function<std::vector<std::string>(int port)>;

    // Spawns argv[0] (a full path; no shell) with argv, stdin from /dev/null and stdout and stderr
    // appended to output. Throws std::runtime_error when the spawn fails.
    ServerProcess(const std::vector<std::string> &argv, const std::filesystem::path &output);
    ~ServerProcess();

    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    // Starts the server named name on address and port and waits until it is ready. With port 0
    // the port is chosen at run time, and another one is tried when the server could not bind
    // it; the port used is left in port. Throws std::runtime_error, quoting output and logs,
    // when the server does not come up.
    static std::unique_ptr<ServerProcess> Start(const std::string &name, const std::string &address,
        int &port, Ready ready, const std::filesystem::path &output, const Configure &configure,
        const std::vector<std::filesystem::path> &logs);

    // Waits until address and port show the server ready; false when the process ended first or
    // the start took too long.
    bool WaitUntilReady(const std::string &address, int port, Ready ready);

    // True once the process has ended (it is then reaped).
    bool Exited();

    // Asks the process group to end (SIGTERM), waits for the server to exit, and kills what is
    // left after a grace period. Safe to call more than once.
    void Stop();

private:
    pid_t m_pid = -1;
    bool m_reaped = false;
};
