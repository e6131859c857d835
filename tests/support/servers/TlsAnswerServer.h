#pragma once

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

// A TLS server on loopback for what nginx won't do: on a thread of its own it accepts one
// connection, completes the handshake with the certificate given, reads the request up to its
// blank line, sends answer, and then ends the connection as the test asks, with TLS's
// close_notify or with a bare TCP close (which looks like a cut):
//
//   TlsAnswerServer server(pair.certificate, pair.key, "HTTP/1.0 200 OK\r\n\r\nbody",
//       TlsAnswerServer::Ending::BareClose);
//
// Its port is chosen by the system. The destructor stops the thread wherever it waits.
class TlsAnswerServer
{
public:
    enum class Ending { CloseNotify, BareClose };

    TlsAnswerServer(const std::filesystem::path &certificate, const std::filesystem::path &key,
        std::string answer, Ending ending, const std::string &address = "127.0.0.1");
    ~TlsAnswerServer();

    TlsAnswerServer(const TlsAnswerServer &) = delete;
    TlsAnswerServer &operator=(const TlsAnswerServer &) = delete;

    const std::string &Address() const { return m_address; }
    int Port() const { return m_port; }

    // The request as it arrived inside TLS, once the connection has ended; waits up to a few
    // seconds for that, then returns what there is.
    std::string Received() const;
    // The host name the client asked for in its handshake (SNI), once the connection has ended;
    // empty when it named none.
    std::string ServerName() const;

private:
    void Serve();

    std::string m_address;
    int m_port = 0;
    std::string m_answer;
    Ending m_ending;
    void *m_context = nullptr; // SSL_CTX
    int m_listener = -1;
    int m_stopFd = -1;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::string m_received; // guarded by m_mutex
    std::string m_serverName; // guarded by m_mutex
    bool m_finished = false; // guarded by m_mutex

    std::thread m_thread;
};
