#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// Counts the workers that have returned, so the terminal program's loop can tick as soon as an
// attempt is over instead of waiting out the rest of its second. Notify runs on the worker
// thread as its entry's last step; the loop waits on the user-interface thread.
class WorkerReturns
{
public:
    void Notify();
    // How many workers have returned so far.
    std::uint64_t Count() const;
    // Waits until more than `seen` workers have returned, or `timeout` has passed.
    void WaitBeyond(std::uint64_t seen, std::chrono::milliseconds timeout) const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_returned;
    std::uint64_t m_returnCount = 0; // guarded by m_mutex
};
