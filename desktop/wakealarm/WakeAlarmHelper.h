#pragma once

#include <chrono>
#include <ctime>
#include <string>
#include <sys/types.h>

// Wakes the computer from suspend at a time through dawnfetch-wake-alarm, the one small program
// of ours that the package gives the capability an alarm timer needs. The helper runs while the
// wake-up is armed; it holds a pipe from us and ends when we close it, so a wake-up never outlives
// this object or this process, however it ends.
class WakeAlarmHelper
{
public:
    // `program` is the helper's path: the one installed beside this program unless a test names
    // its own.
    explicit WakeAlarmHelper(std::string program = DefaultProgram());
    ~WakeAlarmHelper();

    WakeAlarmHelper(const WakeAlarmHelper &) = delete;
    WakeAlarmHelper &operator=(const WakeAlarmHelper &) = delete;

    // Arms the wake-up for `at`, in place of one armed before. True once the helper says its
    // timer is set; false when the helper is missing, refuses the time or can't set an alarm
    // timer (it lacks the capability), and then nothing is left running.
    bool Arm(std::time_t at);
    // Disarms the wake-up: the helper ends.
    void Disarm();

    bool IsArmed() const { return m_pid > 0; }
    // The running helper's process, or 0.
    pid_t ProcessId() const { return m_pid; }

    static std::string DefaultProgram();

private:
    std::string m_program;
    pid_t m_pid = 0;
    // The write end of the pipe on the helper's standard input.
    int m_hold = -1;
    std::chrono::milliseconds m_answerWait {2000};
};
