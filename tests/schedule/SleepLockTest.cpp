// The sleep lock the scheduler holds from an accepted OK to the job's end.

#include "tests/schedule/SchedulerFixture.h"

#include "schedule/JobFormValues.h"
#include "schedule/SleepInhibitor.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using Events = std::vector<std::string>;

namespace {

// Notes "hold: <why>" or "hold refused: <why>", and "release", among the scheduler's events.
class RecordingSleepLock final : public SleepInhibitor
{
public:
    // The list is kept by reference, so the lock's notes fall in order between those of the timer,
    // the boxes and the workers. It must outlive this object.
    explicit RecordingSleepLock(std::vector<std::string> &events)
        : m_events(events)
    { }

    bool Hold(const std::string &why) override
    {
        // The note is made before the answer, so a refused try shows in the list as well.
        m_events.push_back((m_bAvailable ? "hold: " : "hold refused: ") + why);
        return m_bAvailable;
    }
    void Release() override { m_events.push_back("release"); }

    // A test clears this to have the lock refused from then on.
    bool m_bAvailable = true;

private:
    std::vector<std::string> &m_events;
};

// The reason while the job waits. Its time is the one LaterForm sets, in the form the user would
// read: hour 2 and minute 30 give "2:30 AM".
const std::string kScheduled = "hold: Download of f.zip scheduled for 2:30 AM";
const std::string kDownloading = "hold: Downloading f.zip";
const std::string kNoLockLine = "line: Could not keep the computer awake for f.zip from alpha: it "
                                "may go to sleep before the start time";

// Runs a scheduler of its own on the fixture's job, host, workers and clock, with the recording
// lock handed in as a service. The tests drive m_locking, not the fixture's scheduler.
class SleepLockTest : public SchedulerTest
{
protected:
    static JobFormValues LaterForm(const std::string &retries = "3")
    {
        JobFormValues form = Form();
        form.m_strHourText = "2";
        form.m_strMinuteText = "30";
        form.m_strRetriesText = retries;
        return form;
    }

    // Accepts a job for 2:30 AM and lets it reach its first attempt; the events so far are
    // checked and dropped.
    void StartLaterJob(const std::string &retries = "3")
    {
        // One minute early, so the tick below finds the job still waiting: it must add nothing to
        // the three events of the OK.
        m_clock.Set(2, 29);
        m_locking.OnAcceptJob(LaterForm(retries));
        m_locking.OnTick();
        ASSERT_EQ(TakeEvents(), (Events {"start timer", "disable boxes", kScheduled}));
        m_clock.Set(2, 30);
        m_locking.OnTick();
        // The new reason is held with no "release" before it, and ahead of the worker, so there is
        // no gap in which the computer could fall asleep.
        ASSERT_EQ(TakeEvents(), (Events {kDownloading, "worker 0"}));
    }

    // Declared before the scheduler and so destroyed after it: the scheduler still calls Release()
    // on this lock from its destructor.
    RecordingSleepLock m_lock {m_events};
    // On the heap so that a test can destroy the scheduler early and look at what that notes.
    std::unique_ptr<JobScheduler> m_pLocked =
        std::make_unique<JobScheduler>(m_job, m_host, m_settings, m_host, m_workers,
            m_host.remoteAccess, m_clock, SchedulerServices {.sleepLock = m_lock});
    // Dangles once m_pLocked is reset; no test may use it after that.
    JobScheduler &m_locking = *m_pLocked;
};

TEST_F(SleepLockTest, IsHeldFromOkAndLetGoWhenTheJobEnds)
{
    const struct
    {
        const char *name;
        // Puts the job record in the state a worker would leave; the scheduler learns of it at the
        // next tick.
        std::function<void()> end;
        // In both endings the lock goes after the boxes are enabled. After a failure it also goes
        // before the question, so an unanswered question does not keep the computer awake.
        Events events;
    } cases[] = {
        {"success", [this] { Complete(); },
            {"line: Successful download of f.zip from alpha. You will find it on your Desktop",
                "refresh", "stop timer", "enable boxes", "release"}},
        {"final failure", [this] { FailFinally(); },
            {"line: Failed to download f.zip from alpha", "enable boxes", "stop timer", "release",
                "ask: Download failed. Would you like to save this address in the Clipboard?"}},
    };
    for (const auto &[name, end, events] : cases) {
        SCOPED_TRACE(name);
        // The second case starts on the scheduler that ended the first, which also shows that the
        // lock can be taken again after a release.
        StartLaterJob();
        end();
        m_locking.OnTick();
        EXPECT_EQ(TakeEvents(), events);
    }
}

TEST_F(SleepLockTest, IsLetGoAtTheCancelCommand)
{
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "during an attempt" : "during the wait");
        if (running) {
            StartLaterJob();
        } else {
            // No tick follows the OK here, so the job is still waiting whatever the clock says.
            m_locking.OnAcceptJob(LaterForm());
            TakeEvents();
        }
        m_locking.OnCancelJob();
        // The release comes with the command itself, before any tick.
        EXPECT_EQ(TakeEvents(), (Events {"release", "line: Download canceled."}));
        // The tick closes the cancelled job and asks the question; without it the next round's OK
        // would meet a job not yet ended.
        m_locking.OnTick();
        EXPECT_EQ(
            TakeEvents().back(), "ask: Would you like to save this address in the Clipboard?");
    }
}

TEST_F(SleepLockTest, IsLetGoWhenTheSchedulerGoesWithTheProgram)
{
    m_locking.OnAcceptJob(LaterForm());
    TakeEvents();
    m_pLocked.reset();
    EXPECT_EQ(TakeEvents(), Events {"release"});
}

TEST_F(SleepLockTest, StaysThroughEveryRetry)
{
    // Two retries, so both failures below lead to another attempt and neither ends the job.
    StartLaterJob("2");
    for (int attempt = 1; attempt <= 2; ++attempt) {
        FailAttempt(10);
        m_locking.OnTick();
        // The whole list is compared, so a release or a second hold between attempts would fail
        // the test.
        EXPECT_EQ(TakeEvents(),
            (Events {"line: f.zip from alpha failed. Waiting 60 seconds for #"
                    + std::to_string(attempt) + " retry",
                "worker 60"}));
    }
}

TEST_F(SleepLockTest, ANowJobSaysAtOnceThatItIsDownloading)
{
    m_locking.OnAcceptJob(NowForm());
    m_locking.OnTick();
    // There is no "scheduled" reason first, and the hold stands before the worker's start.
    EXPECT_EQ(TakeEvents(), (Events {"start timer", "disable boxes", kDownloading, "worker 0"}));
}

TEST_F(SleepLockTest, ARefusedOkTakesNoLock)
{
    m_locking.OnAcceptJob(Form("gopher://alpha/f.zip"));
    EXPECT_EQ(TakeEvents(), Events {"message: Protocol is not supported."});
    // The second OK meets a waiting job: it gets a message and no second hold, so kScheduled
    // appears once.
    m_locking.OnAcceptJob(LaterForm());
    m_locking.OnAcceptJob(LaterForm());
    EXPECT_EQ(TakeEvents(),
        (Events {
            "start timer", "disable boxes", kScheduled, "message: Already waiting for download"}));
}

TEST_F(SleepLockTest, WithoutALockAWaitingJobSaysSoOnceAndRunsAsBefore)
{
    m_lock.m_bAvailable = false;
    m_clock.Set(2, 29);
    m_locking.OnAcceptJob(LaterForm());
    m_locking.OnTick();
    m_clock.Set(2, 30);
    m_locking.OnTick();
    Complete();
    m_locking.OnTick();
    // Hold is tried at the OK and again at the first attempt, but the warning follows the first
    // refusal alone. No "release" ends the list, since nothing was held.
    EXPECT_EQ(TakeEvents(),
        (Events {"start timer", "disable boxes",
            "hold refused: Download of f.zip scheduled for 2:30 AM", kNoLockLine,
            "hold refused: Downloading f.zip", "worker 0",
            "line: Successful download of f.zip from alpha. You will find it on your Desktop",
            "refresh", "stop timer", "enable boxes"}));

    // A job that starts now never waits for a start time: nothing to say.
    m_locking.OnAcceptJob(NowForm());
    EXPECT_EQ(
        TakeEvents(), (Events {"start timer", "disable boxes", "hold refused: Downloading f.zip"}));
}

TEST_F(SleepLockTest, ItsReasonNamesTheStartTimeAsTheFormTakesIt)
{
    const struct
    {
        const char *hour;
        const char *minute;
        int amPm;
        // The reason expected after "hold: ", or nullptr where the OK is to be refused. The rows
        // cover 12 AM as midnight, 12 PM as noon, a minute 5 padded to "05", and hour 14 without
        // AM or PM shown as 2:30 PM.
        const char *why;
    } cases[] = {
        {"12", "0", kAmPmAm, "Download of f.zip scheduled for 12:00 AM"},
        {"12", "5", kAmPmPm, "Download of f.zip scheduled for 12:05 PM"},
        {"11", "59", kAmPmPm, "Download of f.zip scheduled for 11:59 PM"},
        {"14", "30", kAmPmNone, "Download of f.zip scheduled for 2:30 PM"},
        // Refused at OK: no lock is taken for a time no clock shows.
        {"13", "0", kAmPmPm, nullptr},
        {"1", "75", kAmPmAm, nullptr},
    };
    for (const auto &[hour, minute, amPm, why] : cases) {
        JobFormValues form = Form();
        form.m_strHourText = hour;
        form.m_strMinuteText = minute;
        form.m_nAmPm = amPm;
        m_locking.OnAcceptJob(form);
        // The last event tells the two outcomes apart: an accepted OK ends with the hold, a
        // refused one with its message.
        const std::string last = TakeEvents().back();
        if (why)
            EXPECT_EQ(last, std::string("hold: ") + why);
        else
            EXPECT_EQ(last.rfind("message: There is no such start time.", 0), 0u) << last;
        // Ends the job if the row was accepted, so the next row starts with none waiting.
        m_locking.OnCancelJob();
        m_locking.OnTick();
        TakeEvents();
    }
}

} // namespace
