#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

// A program run as a child of this one, from an explicit argument list and without a shell.
//
// - It starts in a process group of its own, away from the terminal's signals, with no signal
//   blocked and the signals that stop a program at their defaults.
// - Standard input is /dev/null; standard output and error go into one pipe that Wait reads.
//   Descriptor kTextFd holds a text given at the start and then ends, so that a secret reaches
//   the child neither on its command line nor in its environment. It gets no other descriptor of
//   this process.
// - Wait follows the child to its end, and can tell it to stop and, failing that, kill it.
//
// A child that was never waited for is killed with its process group, and reaped, when the
// object goes.
class ChildProcess
{
public:
    // The child's descriptor that holds the text given at the start.
    static constexpr int kTextFd = 3;
    // How often Wait looks at the child, at its output and at the caller's wish to stop it.
    static constexpr std::chrono::milliseconds kPollInterval {20};

    // How the child ended.
    struct End
    {
        // Its exit status, or empty when a signal ended it.
        std::optional<int> exitStatus;
        // The signal that ended it, or 0.
        int signal = 0;
        // Whether Wait told it to stop.
        bool toldToStop = false;
    };

    // Starts `args[0]`, a path, with `args` and the caller's environment; the child reads `text`
    // from kTextFd. Started says whether that worked.
    explicit ChildProcess(std::vector<std::string> args, const std::string &text = {});
    ~ChildProcess();

    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    bool Started() const { return m_pid > 0; }

    // Waits for the child to end, handing its output to `output` piece by piece as it comes and
    // asking `stop` now and then (either may be empty). Once `stop` answers true the child is told
    // to stop (SIGTERM); when it has not ended `stopGrace` later, it is killed together with what
    // it started (its process group: a connect script, say). The output is read only as far as it
    // has come when the child ends: what the child started may keep the pipe open far longer.
    // Empty when the child's end could not be had. Called once, on a child that has started.
    std::optional<End> Wait(const std::function<bool()> &stop, std::chrono::milliseconds stopGrace,
        const std::function<void(std::string_view)> &output);

private:
    // Hands what the output pipe holds just now to `output`, without waiting for more.
    void ReadOutput(const std::function<void(std::string_view)> &output) const;

    pid_t m_pid = -1;
    int m_outputFd = -1;
    bool m_waited = false;
};
