#pragma once

#include "tests/support/servers/FtpResponder.h"
#include "tests/support/servers/ScriptStep.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A TCP server on loopback for what real servers won't do: it accepts connections on a thread
// of its own, one after the other, runs one script of steps (ScriptStep) on each, and records
// every byte each client sent, so a test can compare the exact request bytes:
//
//   ScriptedServer server({ScriptStep::ReadUntil("\r\n\r\n"),
//                          ScriptStep::Send("HTTP/1.0 404 Not Found\r\n\r\n")});
//   … let the client connect to server.Port() …
//   EXPECT_EQ(server.Received(), "GET /f.bin HTTP/1.0\r\n…");
//
// Its port is chosen by the system when it binds. After the last script the listener closes, so
// a further connect is refused. The destructor stops the thread at whatever step it waits in and
// closes every descriptor.
class ScriptedServer
{
public:
    using Script = std::vector<ScriptStep>;

    // One connection, run with script. The address may be IPv4 or IPv6 ("::1"); port 0 lets
    // the system choose one, and another one is taken as it is.
    explicit ScriptedServer(Script script, const std::string &address = "127.0.0.1", int port = 0);
    // One connection per script, in the order the connections arrive. Spell the type out
    // (std::vector<ScriptedServer::Script>{…}) so that the braces are not read as one script.
    explicit ScriptedServer(
        std::vector<Script> scripts, const std::string &address = "127.0.0.1", int port = 0);
    // One FTP control connection, answered by `responder` (ScriptStep::AnswerFtp).
    explicit ScriptedServer(FtpResponder responder, const std::string &address = "127.0.0.1");
    ~ScriptedServer();

    ScriptedServer(const ScriptedServer &) = delete;
    ScriptedServer &operator=(const ScriptedServer &) = delete;

    const std::string &Address() const { return m_address; }
    int Port() const { return m_port; }

    // Everything the client sent on the given connection (counted from 0), once its script has
    // ended; waits up to a few seconds for that, then returns what there is.
    std::string Received(std::size_t connection = 0) const;

    // The number of connections accepted so far.
    std::size_t Accepted() const;

private:
    void Listen(int backlog);
    void FillBacklog();
    void Serve();
    void Record(std::size_t connection, const std::string &chunk);

    std::string m_address;
    int m_port = 0;
    std::vector<Script> m_scripts;
    int m_listener = -1;
    int m_stopFd = -1;
    std::vector<int> m_fillers;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<std::string> m_received; // guarded by m_mutex
    std::size_t m_accepted = 0; // guarded by m_mutex
    std::size_t m_finished = 0; // guarded by m_mutex

    std::thread m_thread;
};
