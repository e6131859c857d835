#pragma once

#include <chrono>
#include <functional>
#include <memory>

// Starts the download attempts' threads and, when the program ends, waits a bounded time for
// them. User-interface thread only.
//
// A thread that is still running when this object goes is left to run on its own; it holds its
// share of the bookkeeping, so ending later touches nothing that is gone.
class WorkerThreads
{
public:
    WorkerThreads();
    ~WorkerThreads();

    WorkerThreads(const WorkerThreads &) = delete;
    WorkerThreads &operator=(const WorkerThreads &) = delete;

    // Runs `body` on a new thread. Returns false, and runs nothing, when the system can't start
    // one.
    bool Start(std::function<void()> body);

    // How many started threads have not ended yet.
    int Running() const;

    // Waits until every thread has ended or `limit` has passed; returns whether all have ended.
    bool WaitForAll(std::chrono::milliseconds limit);

    // The count of running threads, shared with them (defined where they run).
    struct Shared;

private:
    std::shared_ptr<Shared> m_pShared;
};
