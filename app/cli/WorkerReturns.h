#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

// Counts the workers that have returned, so the terminal program's loop can tick as soon as an
// attempt is over instead of waiting out the rest of its second, and wakes that loop for a stop
// signal too: both write a byte into one pipe the loop sleeps on. Notify runs on the worker
// thread once the worker is counted out; WakeFromSignal in a signal handler; the loop waits on
// the user-interface thread.
class WorkerReturns
{
public:
    WorkerReturns();
    ~WorkerReturns();
    WorkerReturns(const WorkerReturns &) = delete;
    WorkerReturns &operator=(const WorkerReturns &) = delete;

    void Notify();
    // Safe in a signal handler.
    void WakeFromSignal() const;
    // How many workers have returned so far.
    std::uint64_t Count() const;
    // Waits until more than `seen` workers have returned, a signal woke it, or `timeout` has
    // passed; the caller looks again at what it waits for.
    void WaitBeyond(std::uint64_t seen, std::chrono::milliseconds timeout) const;

private:
    std::atomic<std::uint64_t> m_returnCount {0};
    int m_pipe[2] = {-1, -1}; // read end, write end; both non-blocking
};
