// The scheduler and the computer's sleep during a job: the delay lock from the first attempt to
// the job's end, the part file written out before the lock goes, the lock taken again on waking,
// and the attempt the sleep cut short followed at once, with no retry spent.

#include "tests/schedule/SchedulerFixture.h"

#include "job/AttemptSignals.h"
#include "schedule/SleepWatch.h"

#include <algorithm>
#include <string>
#include <vector>

using Events = std::vector<std::string>;

namespace {

// Notes "delay hold" and "delay release" among the events, and hands the scheduler the signals
// the test queues.
class RecordingSleepWatch final : public SleepWatch
{
public:
    explicit RecordingSleepWatch(std::vector<std::string> &events)
        : m_events(events)
    { }

    bool HoldDelay() override
    {
        m_events.push_back("delay hold");
        return true;
    }
    void ReleaseDelay() override { m_events.push_back("delay release"); }
    std::vector<bool> TakeSignals() override
    {
        std::vector<bool> taken;
        taken.swap(m_signals);
        return taken;
    }

    std::vector<bool> m_signals;

private:
    std::vector<std::string> &m_events;
};

class SleepWatchTest : public SchedulerTest
{
protected:
    void StartJob()
    {
        m_watching.OnAcceptJob(NowForm());
        m_watching.OnTick();
        ASSERT_EQ(m_job.m_bRunning, 1);
        ASSERT_EQ(
            TakeEvents(), (Events {"start timer", "disable boxes", "delay hold", "worker 0"}));
    }

    RecordingSleepWatch m_watch {m_events};
    JobScheduler m_watching {m_job, m_host, m_settings, m_host, m_workers, m_host.remoteAccess,
        m_clock, {.sleepWatch = m_watch}};
};

TEST_F(SleepWatchTest, TheDelayLockLastsFromTheFirstAttemptToTheJobsEnd)
{
    StartJob();
    FailAttempt(10);
    m_watching.OnTick();
    EXPECT_EQ(TakeEvents(),
        (Events {"line: f.zip from alpha failed. Waiting 60 seconds for #1 retry", "worker 60"}))
        << "held through the retry";
    Complete();
    m_watching.OnTick();
    const Events ended = TakeEvents();
    EXPECT_EQ(std::count(ended.begin(), ended.end(), "delay release"), 1);

    StartJob();
    m_watching.OnCancelJob();
    EXPECT_EQ(TakeEvents(), (Events {"delay release", "line: Download canceled."}));
}

TEST_F(SleepWatchTest, BeforeTheSleepThePartFileIsWrittenOutThenTheLockGoes)
{
    StartJob();
    m_watch.m_signals = {true};
    m_watching.OnTick();
    ASSERT_EQ(m_workers.m_started.back().pSignals, &m_watching.Signals());
    EXPECT_EQ(m_watching.Signals().writeOut, WriteOut::Asked) << "the attempt is asked";
    EXPECT_EQ(TakeEvents(), Events {"refresh"}) << "the lock stays until it is written";
    // As the attempt's wait does once the file is on the disk.
    m_workers.m_started.back().pSignals->writeOut = WriteOut::Done;
    m_watching.OnTick();
    EXPECT_EQ(TakeEvents(), (Events {"delay release", "refresh"}));
    EXPECT_EQ(m_watching.Signals().writeOut, WriteOut::None);

    // Awake again: the lock comes back, and the attempt is told.
    m_watch.m_signals = {false};
    m_watching.OnTick();
    EXPECT_EQ(TakeEvents(), (Events {"delay hold", "refresh"}));
    EXPECT_TRUE(m_watching.Signals().woke);
}

TEST_F(SleepWatchTest, AnAttemptThatDoesNotWriteInTimeDoesNotHoldTheSleepBack)
{
    StartJob();
    m_watch.m_signals = {true};
    m_watching.OnTick();
    TakeEvents();
    m_clock.Advance(JobScheduler::kWriteOutWait);
    m_watching.OnTick();
    EXPECT_EQ(TakeEvents(), (Events {"delay release", "refresh"}));
}

TEST_F(SleepWatchTest, AWaitingJobHoldsNoDelayLockAndSleepsAsItWould)
{
    m_clock.Set(1, 0);
    JobFormValues form = Form();
    form.m_strHourText = "2";
    form.m_strMinuteText = "30";
    m_watching.OnAcceptJob(form);
    TakeEvents();
    m_watch.m_signals = {true, false};
    m_watching.OnTick();
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_EQ(m_watching.Signals().writeOut, WriteOut::None);
    EXPECT_FALSE(m_watching.Signals().woke);
}

TEST_F(SleepWatchTest, TheAttemptTheSleepCutShortIsFollowedAtOnceWithNoRetrySpent)
{
    StartJob();
    m_job.m_nBytesReceived = 5;
    m_job.m_bSlept = 1; // as the worker leaves it
    FailAttempt(5);
    m_watching.OnTick();
    EXPECT_EQ(TakeEvents(), Events {"worker 0"}) << "no retry line, no wait";
    EXPECT_EQ(m_job.m_nAttempt, 1u);
    EXPECT_EQ(m_job.m_bSlept, 0);

    // With no retry left, it is still followed: the sleep was no failure of the download.
    m_watching.OnCancelJob();
    m_watching.OnTick();
    TakeEvents();
    m_watching.OnAcceptJob(NowForm("0"));
    m_watching.OnTick();
    TakeEvents();
    m_job.m_bSlept = 1;
    FailAttempt(5);
    m_watching.OnTick();
    EXPECT_EQ(TakeEvents(), Events {"worker 0"});
}

} // namespace
