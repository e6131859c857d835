#pragma once

#include "tests/support/servers/FtpResponder.h"
#include "tests/support/servers/ScriptStep.h"

#include <functional>
#include <string>
#include <vector>

// One accepted connection of a ScriptedServer, running its script on the server's thread. Every
// wait also watches the server's stop descriptor, so a destroyed server never hangs here.
class ScriptedConnection
{
public:
    // Gets each chunk of bytes as the client's bytes arrive.
    using Recorder = std::function<void(const std::string &chunk)>;

    // Takes over fd (non-blocking). stopFd becomes readable when the server stops; localAddress
    // is the server's own address, from which data connections leave.
    ScriptedConnection(int fd, int stopFd, std::string localAddress, Recorder record);
    ~ScriptedConnection();

    ScriptedConnection(const ScriptedConnection &) = delete;
    ScriptedConnection &operator=(const ScriptedConnection &) = delete;

    // Runs the steps, then closes the connection gracefully (FIN, then recording until the
    // client closes) unless the server is stopping.
    void Run(const std::vector<ScriptStep> &script);

private:
    enum class Wait { Ready, TimedOut, Stopped };

    bool RunStep(const ScriptStep &step);
    bool RunSteps(const std::vector<ScriptStep> &steps);
    void AnswerFtp(const FtpResponder &responder);
    bool ReadLine(std::string &line);
    Wait WaitFor(int fd, short events, int timeoutMs);
    bool ReceiveMore();
    bool SendAll(int fd, const std::string &bytes);
    bool Pause(std::chrono::milliseconds duration);
    // Passive mode: opens a listener on the server's address and fills its port into the
    // answer's texts ("{port}", "{p1}", "{p2}", and "{address}" as a 227 writes it).
    std::vector<ScriptStep> FillPassivePort(std::vector<ScriptStep> steps);
    void ClosePassive();
    // Connects to the latest port command's address, or, after a passive answer, accepts the
    // client's connection to its listener.
    void ConnectData(const std::string &fromAddress);
    void CloseData();
    void Finish();

    int m_fd;
    int m_stopFd;
    int m_data = -1;
    int m_passive = -1; // the listener of the latest passive answer
    bool m_stopped = false;
    std::string m_localAddress;
    Recorder m_record;
    std::string m_received;
    std::size_t m_consumed = 0;
};
