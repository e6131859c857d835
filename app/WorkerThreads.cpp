#include "WorkerThreads.h"

#include <pthread.h>

#include <condition_variable>
#include <mutex>

struct WorkerThreads::Shared
{
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
};

namespace {

struct Launch
{
    std::function<void()> body;
    std::shared_ptr<WorkerThreads::Shared> shared;
};

void *RunWorker(void *argument)
{
    std::unique_ptr<Launch> launch(static_cast<Launch *>(argument));
    {
        // The body and what it holds are gone before the thread counts as ended.
        std::function<void()> body = std::move(launch->body);
        body();
    }
    {
        const std::lock_guard lock(launch->shared->mutex);
        --launch->shared->running;
    }
    launch->shared->ended.notify_all();
    return nullptr;
}

} // namespace

WorkerThreads::WorkerThreads()
    : m_pShared(std::make_shared<Shared>())
{ }

WorkerThreads::~WorkerThreads() = default;

bool WorkerThreads::Start(std::function<void()> body)
{
    auto launch = std::make_unique<Launch>(Launch {std::move(body), m_pShared});
    {
        const std::lock_guard lock(m_pShared->mutex);
        ++m_pShared->running;
    }
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const int result = pthread_create(&thread, &attributes, RunWorker, launch.get());
    pthread_attr_destroy(&attributes);
    if (result != 0) {
        const std::lock_guard lock(m_pShared->mutex);
        --m_pShared->running;
        return false;
    }
    launch.release(); // now the thread's
    return true;
}

int WorkerThreads::Running() const
{
    const std::lock_guard lock(m_pShared->mutex);
    return m_pShared->running;
}

bool WorkerThreads::WaitForAll(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_pShared->mutex);
    return m_pShared->ended.wait_for(lock, limit, [&] { return m_pShared->running == 0; });
}
