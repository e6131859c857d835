#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct WorkerEnvironment;
struct WorkerParam;

// Starts each download attempt on a thread of its own and keeps track of it, so the program
// can wait for its workers before it goes. User-interface thread only.
class WorkerThreads
{
public:
    WorkerThreads();
    // Waits a moment for workers still running, then lets them go.
    ~WorkerThreads();

    WorkerThreads(const WorkerThreads &) = delete;
    WorkerThreads &operator=(const WorkerThreads &) = delete;

    // Starts DownloadWorker(param, environment); false when no thread could be had.
    bool Start(WorkerParam *param, WorkerEnvironment &environment);
    // Waits until every worker has ended, or `timeout` has passed; true when none runs.
    bool WaitForAll(std::chrono::milliseconds timeout);
    std::size_t Running() const;

private:
    struct Shared
    {
        mutable std::mutex mutex;
        std::condition_variable ended;
        std::size_t running = 0;
    };
    struct Worker
    {
        std::thread thread;
        std::shared_ptr<bool> finished;
    };

    void JoinFinished();

    std::shared_ptr<Shared> m_shared;
    std::vector<Worker> m_workers;
};
