#pragma once

#include "schedule/WorkerStarter.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Runs each attempt on a worker thread with default priority and stack size. A thread whose
// attempt has returned waits for the next one, so that a list of small files does not pay for a
// thread per file; a new thread is made only while every thread has an attempt under way (a
// cancelled one still winding down, say). The thread gets its own copy of the WorkerParam block,
// valid until the attempt returns, and counts as alive until then.
class ThreadWorkerStarter final : public WorkerStarter
{
public:
    // The worker's entry, run on a worker thread; it ends the attempt by returning.
    using Entry = std::function<void(WorkerParam *param)>;
    // Run on the worker's thread once the worker is counted out (IsWorkerAlive is false, unless
    // another still runs): the user-interface thread may be woken from here to hand over at once.
    using Returned = std::function<void()>;

    explicit ThreadWorkerStarter(
        Entry entry, Returned returned = [] {});
    // Waits for every attempt still running, then ends the threads. Close the progress report
    // first, so that a worker adding a line is not left waiting for the user-interface thread.
    ~ThreadWorkerStarter() override;

    ThreadWorkerStarter(const ThreadWorkerStarter &) = delete;
    ThreadWorkerStarter &operator=(const ThreadWorkerStarter &) = delete;

    bool StartWorker(const WorkerParam &param) override;
    bool IsWorkerAlive() const override;

    // The workers started and not yet returned.
    int Running() const { return m_alive.load(); }
    // Waits until every worker has returned, or `limit` has passed; true when none is left.
    bool WaitForAll(std::chrono::milliseconds limit);
    // The threads made so far, each running an attempt or waiting for the next.
    std::size_t Threads() const { return m_workers.size(); }

private:
    struct Worker;
    static void *Run(void *worker);

    Entry m_entry;
    Returned m_returned;
    std::vector<std::unique_ptr<Worker>> m_workers; // user-interface thread only
    // Workers started and not yet returned; each thread lowers it as the last step of its
    // attempt, so whoever reads 0 also sees everything the workers wrote into the job.
    std::atomic<int> m_alive {0};
};
