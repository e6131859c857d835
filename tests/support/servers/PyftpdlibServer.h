#pragma once

#include "tests/support/TempDir.h"
#include "tests/support/servers/ServerProcess.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// pyftpdlib (Debian's python3-pyftpdlib, run by Debian's own /usr/bin/python3 in isolated mode,
// whatever python3 comes first on PATH) serving RootDir() to anonymous users, read-only, on a
// port chosen at run time (or a fixed one, as for VsftpdServer). Its paths are virtual, rooted at
// RootDir(), so it works the same as root and as a normal user. It answers retrieve with 125 and
// connects its data channel as soon as it gets a port command.
class PyftpdlibServer
{
public:
    explicit PyftpdlibServer(const std::string &address = "127.0.0.1", int port = 0);
    // A fault in the server itself: it breaks off its first file transfer once it has sent
    // `cutFirstFileAfter` bytes of it (closes the data connection and replies 426), and serves
    // every later one whole. It restarts transfers (REST) as pyftpdlib always does.
    PyftpdlibServer(const std::string &address, int port, std::uint64_t cutFirstFileAfter);
    // Slowed: it sends every file at `bytesPerSecond` at most (pyftpdlib's ThrottledDTPHandler),
    // so that a test can have it die in the middle of one (Die).
    struct Throttle
    {
        std::uint64_t bytesPerSecond;
    };
    PyftpdlibServer(const std::string &address, int port, Throttle throttle);
    // With one user and no anonymous login: USER and PASS must name them.
    struct User
    {
        std::string name;
        std::string password;
    };
    PyftpdlibServer(const std::string &address, int port, const User &user);
    ~PyftpdlibServer();

    PyftpdlibServer(const PyftpdlibServer &) = delete;
    PyftpdlibServer &operator=(const PyftpdlibServer &) = delete;

    // Empty when a PyftpdlibServer can run here on address and port; otherwise why not, for
    // GTEST_SKIP().
    static std::string Unavailable(const std::string &address = "127.0.0.1", int port = 0);

    const std::string &Address() const { return m_address; }
    int Port() const { return m_port; }
    const std::filesystem::path &RootDir() const { return m_rootDir; }
    // Everything pyftpdlib printed: its start-up lines and one line per command.
    std::filesystem::path Log() const;

    // Ends the server at once (SIGKILL), as a server that dies does: both connections of a
    // session close with no last reply.
    void Die();

private:
    using Command = std::function<std::vector<std::string>(int port)>;
    PyftpdlibServer(const std::string &address, int port, const Command &command);

    std::string m_address;
    int m_port = 0;
    TempDir m_dir;
    std::filesystem::path m_rootDir;
    std::unique_ptr<ServerProcess> m_process;
};
