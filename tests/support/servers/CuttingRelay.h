#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A fault in front of a real server: a TCP relay on loopback that passes every connection on to
// the server at `address`:`port` and back, but cuts the first one (closes both ends) once it has
// passed `cutAfter` bytes from the server. Later connections pass whole. It counts the server's
// bytes that reached the client, over all connections, and records what the client sent on each.
class CuttingRelay
{
public:
    CuttingRelay(const std::string &address, int port, std::uint64_t cutAfter);
    ~CuttingRelay();

    CuttingRelay(const CuttingRelay &) = delete;
    CuttingRelay &operator=(const CuttingRelay &) = delete;

    int Port() const { return m_port; }
    // The server's bytes passed on to the client so far, all connections together.
    std::uint64_t BytesToClient() const;
    // What the client sent on the given connection (counted from 0), as far as it has come.
    std::string Received(std::size_t connection) const;
    // The server's first bytes on the given connection, up to `count`.
    std::string FirstAnswerBytes(std::size_t connection, std::size_t count) const;

private:
    void Serve();
    void Pass(std::size_t connection, int client);

    std::string m_address;
    int m_targetPort = 0;
    std::uint64_t m_cutAfter = 0;
    int m_listener = -1;
    int m_stopFd = -1;
    int m_port = 0;

    mutable std::mutex m_mutex;
    std::uint64_t m_bytesToClient = 0; // guarded by m_mutex
    std::vector<std::string> m_received; // guarded by m_mutex
    std::vector<std::string> m_answers; // guarded by m_mutex; the first KiB of each

    std::thread m_thread;
    std::vector<std::thread> m_passes; // only the relay's thread touches it
};
