#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One server program, run in the foreground as a child of the test in a process group of its
// own, so that stopping it also stops the helpers and session processes it forks. Should the
// test die without stopping it, the server gets SIGTERM (a parent-death signal). That signal
// follows the thread that started the server, so start servers on the test's own thread, not on
// a thread that ends before them. A server that changes user itself loses the signal, so such a
// server is started as that user instead (runAs).
class ServerProcess
{
public:
    // What shows that the server is up: it takes TCP connections, or (FTP servers) it greets a
    // connection with a 220 reply.
    enum class Ready { Accepts, Greets220 };

    // Returns the command line for a start on the given port, after writing the configuration
    // that goes with it.
    using Configure = std::function<std::vector<std::string>(int port)>;

    // A user to run the server as (only a root test can ask for one).
    struct User
    {
        uid_t uid;
        gid_t gid;
    };

    // Runs argv[0] (a full path; no shell) with argv, stdin from /dev/null and stdout and stderr
    // appended to output, as runAs when given. Throws std::runtime_error when it can't be started.
    ServerProcess(const std::vector<std::string> &argv, const std::filesystem::path &output,
        const std::optional<User> &runAs = std::nullopt);
    ~ServerProcess();

    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    // Starts the server named name on address and port and waits until it is ready. With port 0
    // the port is chosen at run time, and another one is tried when the server could not bind
    // it; the port used is left in port. Throws std::runtime_error, quoting output and logs,
    // when the server does not come up.
    static std::unique_ptr<ServerProcess> Start(const std::string &name, const std::string &address,
        int &port, Ready ready, const std::filesystem::path &output, const Configure &configure,
        const std::vector<std::filesystem::path> &logs,
        const std::optional<User> &runAs = std::nullopt);

    // Waits until address and port show the server ready; false when the process ended first or
    // the start took too long.
    bool WaitUntilReady(const std::string &address, int port, Ready ready);

    // True once the process has ended.
    bool Exited();

    // Asks the process group to end (SIGTERM), waits for the server to exit, and kills what is
    // left after a grace period. Safe to call more than once.
    void Stop();
    // Ends the process group at once (SIGKILL), as a server that dies does, and reaps it.
    void Kill();

private:
    pid_t m_pid = -1;
};
