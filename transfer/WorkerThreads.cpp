#include "WorkerThreads.h"

#include "DownloadWorker.h"

#include <system_error>

WorkerThreads::WorkerThreads()
    : m_shared(std::make_shared<Shared>())
{ }

WorkerThreads::~WorkerThreads()
{
    WaitForAll(std::chrono::milliseconds(1000));
    for (Worker &worker : m_workers) {
        if (worker.thread.joinable())
            worker.thread.detach();
    }
}

bool WorkerThreads::Start(WorkerParam *param, WorkerEnvironment &environment)
{
    JoinFinished();
    auto finished = std::make_shared<bool>(false);
    {
        const std::lock_guard lock(m_shared->mutex);
        ++m_shared->running;
    }
    std::thread thread;
    try {
        thread = std::thread([shared = m_shared, finished, param, &environment] {
            DownloadWorker(param, environment);
            const std::lock_guard lock(shared->mutex);
            *finished = true;
            --shared->running;
            shared->ended.notify_all();
        });
    } catch (const std::system_error &) {
        // The standard library's only way to say that no thread could be had.
        const std::lock_guard lock(m_shared->mutex);
        --m_shared->running;
        return false;
    }
    m_workers.push_back({std::move(thread), std::move(finished)});
    return true;
}

bool WorkerThreads::WaitForAll(std::chrono::milliseconds timeout)
{
    bool allEnded = false;
    {
        std::unique_lock lock(m_shared->mutex);
        allEnded = m_shared->ended.wait_for(lock, timeout, [&] { return m_shared->running == 0; });
    }
    JoinFinished();
    return allEnded;
}

std::size_t WorkerThreads::Running() const
{
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->running;
}

void WorkerThreads::JoinFinished()
{
    std::vector<Worker> stillRunning;
    for (Worker &worker : m_workers) {
        bool finished = false;
        {
            const std::lock_guard lock(m_shared->mutex);
            finished = *worker.finished;
        }
        if (finished)
            worker.thread.join();
        else
            stillRunning.push_back(std::move(worker));
    }
    m_workers = std::move(stillRunning);
}
