#include "schedule/ThreadWorkerStarter.h"

#include <pthread.h>

#include <thread>
#include <utility>

// One worker thread. `param`, `busy` and `ending` are under `mutex`: the user-interface thread
// hands an attempt over by setting `param` and `busy`; the thread clears `busy` once the attempt
// has returned, and ends when it finds `ending`.
struct ThreadWorkerStarter::Worker
{
    ThreadWorkerStarter *owner = nullptr;
    pthread_t thread {};
    std::mutex mutex;
    std::condition_variable handedOver;
    WorkerParam param;
    bool busy = false;
    bool ending = false;
};

ThreadWorkerStarter::ThreadWorkerStarter(Entry entry, Returned returned)
    : m_entry(std::move(entry))
    , m_returned(std::move(returned))
{ }

ThreadWorkerStarter::~ThreadWorkerStarter()
{
    for (const auto &worker : m_workers) {
        {
            const std::lock_guard lock(worker->mutex);
            worker->ending = true;
        }
        worker->handedOver.notify_one();
    }
    for (const auto &worker : m_workers)
        pthread_join(worker->thread, nullptr);
}

bool ThreadWorkerStarter::StartWorker(const WorkerParam &param)
{
    for (const auto &worker : m_workers) {
        const std::unique_lock lock(worker->mutex);
        if (worker->busy)
            continue;
        worker->param = param;
        worker->busy = true;
        m_alive.fetch_add(1);
        worker->handedOver.notify_one();
        return true;
    }
    auto worker = std::make_unique<Worker>();
    worker->owner = this;
    worker->param = param;
    worker->busy = true;
    m_alive.fetch_add(1);
    if (pthread_create(&worker->thread, nullptr, &ThreadWorkerStarter::Run, worker.get()) != 0) {
        m_alive.fetch_sub(1);
        return false;
    }
    m_workers.push_back(std::move(worker));
    return true;
}

bool ThreadWorkerStarter::IsWorkerAlive() const
{
    return m_alive.load() > 0;
}

bool ThreadWorkerStarter::WaitForAll(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (m_alive.load() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return m_alive.load() == 0;
}

void *ThreadWorkerStarter::Run(void *argument)
{
    auto *worker = static_cast<Worker *>(argument);
    ThreadWorkerStarter *owner = worker->owner;
    std::unique_lock lock(worker->mutex);
    for (;;) {
        worker->handedOver.wait(lock, [worker] { return worker->busy || worker->ending; });
        if (!worker->busy)
            return nullptr; // ending, with no attempt handed over
        // The block stays this attempt's until it returns: the next is handed over only then.
        WorkerParam param = worker->param;
        lock.unlock();
        owner->m_entry(&param);
        lock.lock();
        worker->busy = false;
        owner->m_alive.fetch_sub(1);
        lock.unlock();
        // The owner outlives the thread: its destructor joins it.
        owner->m_returned();
        lock.lock();
    }
}
