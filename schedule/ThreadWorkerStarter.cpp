#include "schedule/ThreadWorkerStarter.h"

#include <pthread.h>

#include <thread>
#include <utility>
#include <vector>

struct ThreadWorkerStarter::Worker
{
    ThreadWorkerStarter *owner = nullptr;
    WorkerParam param;
    pthread_t thread {};
    std::atomic<bool> returned {false};
};

ThreadWorkerStarter::ThreadWorkerStarter(Entry entry, Returned returned)
    : m_entry(std::move(entry))
    , m_returned(std::move(returned))
{ }

ThreadWorkerStarter::~ThreadWorkerStarter()
{
    for (const auto &worker : m_workers)
        pthread_join(worker->thread, nullptr);
}

bool ThreadWorkerStarter::StartWorker(const WorkerParam &param)
{
    JoinReturned();
    auto worker = std::make_unique<Worker>();
    worker->owner = this;
    worker->param = param;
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
    JoinReturned();
    return m_alive.load() == 0;
}

void *ThreadWorkerStarter::Run(void *argument)
{
    auto *worker = static_cast<Worker *>(argument);
    ThreadWorkerStarter *owner = worker->owner;
    owner->m_entry(&worker->param);
    worker->returned.store(true);
    owner->m_alive.fetch_sub(1);
    // The owner outlives the thread: its destructor joins it.
    owner->m_returned();
    return nullptr;
}

void ThreadWorkerStarter::JoinReturned()
{
    const auto returned = [](const std::unique_ptr<Worker> &worker) {
        if (!worker->returned.load())
            return false;
        pthread_join(worker->thread, nullptr);
        return true;
    };
    std::erase_if(m_workers, returned);
}
