#include "app/cli/WorkerReturns.h"

void WorkerReturns::Notify()
{
    {
        const std::lock_guard lock(m_mutex);
        ++m_returnCount;
    }
    m_returned.notify_all();
}

std::uint64_t WorkerReturns::Count() const
{
    const std::lock_guard lock(m_mutex);
    return m_returnCount;
}

void WorkerReturns::WaitBeyond(std::uint64_t seen, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    m_returned.wait_for(lock, timeout, [&] { return m_returnCount > seen; });
}
