#include "job/CNimbDoc.h"
#include "job/CancelRequest.h"
#include "schedule/JobScheduler.h"
#include "schedule/ReportList.h"
#include "schedule/ThreadWorkerStarter.h"
#include "tests/schedule/RecordingHost.h"
#include "tests/support/FakeClock.h"
#include "tests/support/MemorySettingsStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

void WaitUntilNoWorkerIsAlive(const WorkerStarter &workers)
{
    while (workers.IsWorkerAlive())
        std::this_thread::yield();
}

JobFormValues NowForm(const std::string &address)
{
    JobFormValues form;
    form.m_strAddressText = address;
    form.m_bNow = true;
    return form;
}

} // namespace

// A cancelled attempt's worker that goes on after its job has ended must neither be written
// under by the next job's OK nor end that job with its own late failure.
TEST(WorkerHandOver, NextJobWaitsForTheCancelledWorkerAndIgnoresItsLateFailure)
{
    g_bCancelRequest = 0;
    std::vector<std::string> events;
    CNimbDoc job;
    ReportList report;
    RecordingHost host(events);
    MemorySettingsStore settings;
    FakeClock clock;

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> started {0};
    ThreadWorkerStarter workers([&](WorkerParam *param) {
        CNimbDoc &worker = *param->pJob;
        if (started.fetch_add(1) == 0) {
            // The first job's worker: busy in a stage that does not look at the cancel, then a
            // failure, reported with the texts of its own job.
            released.wait();
            param->pReport->AddReportLine(worker.m_strFileName + " from " + worker.m_strHost
                + ": Did not receive data from server");
            worker.m_bAttemptFailed = 1;
            return;
        }
        worker.m_nBytesReceived = 10;
        worker.m_bRunning = 0;
    });
    JobScheduler scheduler(job, report, settings, host, workers, host.remoteAccess, clock);

    scheduler.OnAcceptJob(NowForm("http://alpha/a.zip"));
    scheduler.OnTick();
    scheduler.OnCancelJob();
    scheduler.OnTick(); // ends the first job
    ASSERT_TRUE(workers.IsWorkerAlive());

    events.clear();
    scheduler.OnAcceptJob(NowForm("http://beta/b.zip"));
    EXPECT_EQ(events, std::vector<std::string> {"message: Download in progress"});
    EXPECT_EQ(job.m_strHost, "alpha");

    release.set_value();
    WaitUntilNoWorkerIsAlive(workers);
    scheduler.OnAcceptJob(NowForm("http://beta/b.zip"));
    EXPECT_EQ(job.m_bAttemptFailed, 0);
    scheduler.OnTick(); // starts the second job's worker
    WaitUntilNoWorkerIsAlive(workers);
    scheduler.OnTick();

    EXPECT_EQ(report.Lines(),
        (std::vector<std::string> {"Download canceled.", "Download canceled for a.zip from alpha",
            "a.zip from alpha: Did not receive data from server",
            "Successful download of b.zip from beta. You will find it on your Desktop"}));
    g_bCancelRequest = 0;
}

TEST(WorkerHandOver, EachWorkerKeepsTheBlockItWasStartedWith)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::vector<int> delays(2, -1);
    std::atomic<int> started {0};
    {
        ThreadWorkerStarter workers([&](WorkerParam *param) {
            const int index = started.fetch_add(1);
            released.wait();
            delays[static_cast<std::size_t>(index)] = param->nDelaySeconds;
        });
        WorkerParam param;
        param.nDelaySeconds = 0;
        ASSERT_TRUE(workers.StartWorker(param));
        while (started.load() == 0)
            std::this_thread::yield();
        param.nDelaySeconds = 60;
        ASSERT_TRUE(workers.StartWorker(param));
        EXPECT_TRUE(workers.IsWorkerAlive());
        release.set_value();
    } // the starter waits for both
    EXPECT_EQ(delays, (std::vector<int> {0, 60}));
}

// The word that a worker has returned comes once it is counted out, so that whoever it wakes
// finds no worker alive and hands over at once.
TEST(WorkerHandOver, AWorkerSaysItHasReturnedOnlyOnceItIsCountedOut)
{
    std::promise<bool> aliveWhenSaid;
    ThreadWorkerStarter *starter = nullptr;
    ThreadWorkerStarter workers(
        [](WorkerParam *) {}, [&] { aliveWhenSaid.set_value(starter->IsWorkerAlive()); });
    starter = &workers;
    ASSERT_TRUE(workers.StartWorker(WorkerParam {}));
    EXPECT_FALSE(aliveWhenSaid.get_future().get());
}

// A thread whose attempt has returned takes the next one; a new thread is made only while every
// thread has an attempt under way.
TEST(WorkerHandOver, AReturnedWorkersThreadRunsTheNextAttempt)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::mutex mutex;
    std::vector<std::thread::id> threads;
    std::atomic<int> started {0};
    ThreadWorkerStarter workers([&](WorkerParam *param) {
        {
            const std::lock_guard lock(mutex);
            threads.push_back(std::this_thread::get_id());
        }
        started.fetch_add(1);
        if (param->nDelaySeconds == 60)
            released.wait(); // one still winding down
    });
    WorkerParam param;
    for (int attempt = 0; attempt < 3; ++attempt) {
        ASSERT_TRUE(workers.StartWorker(param));
        WaitUntilNoWorkerIsAlive(workers);
    }
    EXPECT_EQ(workers.Threads(), 1u);

    param.nDelaySeconds = 60;
    ASSERT_TRUE(workers.StartWorker(param));
    while (started.load() < 4)
        std::this_thread::yield();
    param.nDelaySeconds = 0;
    ASSERT_TRUE(workers.StartWorker(param));
    while (started.load() < 5)
        std::this_thread::yield();
    EXPECT_EQ(workers.Threads(), 2u);
    release.set_value();
    EXPECT_TRUE(workers.WaitForAll(std::chrono::seconds(10)));

    const std::lock_guard lock(mutex);
    ASSERT_EQ(threads.size(), 5u);
    for (std::size_t attempt = 1; attempt < 4; ++attempt)
        EXPECT_EQ(threads[attempt], threads[0]);
    EXPECT_NE(threads[4], threads[0]);
}
