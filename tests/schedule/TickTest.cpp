#include "tests/schedule/SchedulerFixture.h"

#include "schedule/JobFormValues.h"

#include <cstdint>
#include <string>
#include <vector>

using Events = std::vector<std::string>;

namespace {

const std::string kRetry1 = "line: f.zip from alpha failed. Waiting 60 seconds for #1 retry";
const std::string kRetry2 = "line: f.zip from alpha failed. Waiting 60 seconds for #2 retry";
const std::string kRetry3 = "line: f.zip from alpha failed. Waiting 60 seconds for #3 retry";
const std::string kFinalFailure = "line: Failed to download f.zip from alpha";
const std::string kAskFailed =
    "ask: Download failed. Would you like to save this address in the Clipboard?";
const std::string kAskCancelled = "ask: Would you like to save this address in the Clipboard?";
const std::string kPoorConnection = "line: Poor internet connection detected.  Will disconnect "
                                    "now and redial after 60 seconds";

JobFormValues LaterAt(const char *hour, const char *minute, int amPm)
{
    JobFormValues form;
    form.m_strAddressText = "http://alpha/pub/f.zip";
    form.m_strHourText = hour;
    form.m_strMinuteText = minute;
    form.m_nAmPm = amPm;
    return form;
}

} // namespace

TEST_F(SchedulerTest, NowStartsTheFirstAttemptAtTheFirstTickWithoutReadingTheClock)
{
    JobFormValues form = NowForm();
    form.m_strHourText = "25";
    m_scheduler.OnAcceptJob(form);
    TakeEvents();

    m_scheduler.OnTick();

    EXPECT_EQ(TakeEvents(), Events {"worker 0"});
    EXPECT_EQ(m_clock.m_nReads, 0);
    EXPECT_EQ(m_job.m_nAttempt, 1u);
    EXPECT_EQ(m_job.m_bRunning, 1);
    EXPECT_EQ(m_job.m_bWaiting, 0);
    ASSERT_EQ(m_workers.m_started.size(), 1u);
    EXPECT_EQ(m_workers.m_started[0].pJob, &m_job);
    EXPECT_EQ(m_workers.m_started[0].pReport, &m_host);
    EXPECT_EQ(m_workers.m_started[0].nDelaySeconds, 0);
}

TEST_F(SchedulerTest, StartTimeEqualToTheClockStartsAtTheNextTick)
{
    m_clock.Set(14, 30);
    m_scheduler.OnAcceptJob(LaterAt("2", "30", kAmPmPm));
    TakeEvents();
    m_scheduler.OnTick();
    EXPECT_EQ(TakeEvents(), Events {"worker 0"});
}

TEST_F(SchedulerTest, StartTimeAMinuteAgoIsReachedOnlyTheNextDay)
{
    m_clock.Set(14, 31);
    m_scheduler.OnAcceptJob(LaterAt("2", "30", kAmPmPm));
    TakeEvents();
    // Every minute from now round to just before the start time the next day.
    for (int minutes = 14 * 60 + 31; minutes != 14 * 60 + 30; minutes = (minutes + 1) % (24 * 60)) {
        m_clock.Set(minutes / 60, minutes % 60);
        m_scheduler.OnTick();
    }
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_EQ(m_job.m_bWaiting, 1);

    m_clock.Set(14, 30);
    m_scheduler.OnTick();
    EXPECT_EQ(TakeEvents(), Events {"worker 0"});
}

TEST_F(SchedulerTest, HourNoClockShowsIsNeverReachedAndWaitsForTheCancel)
{
    // OK refuses such a time, so the record is given it by hand.
    m_scheduler.OnAcceptJob(LaterAt("1", "0", kAmPmPm));
    m_job.m_nStartHour = 25;
    TakeEvents();
    for (int minutes = 0; minutes < 24 * 60; ++minutes) {
        m_clock.Set(minutes / 60, minutes % 60);
        m_scheduler.OnTick();
    }
    m_clock.m_now.reset(); // nor a clock that can't be read
    m_scheduler.OnTick();
    EXPECT_TRUE(TakeEvents().empty());

    m_scheduler.OnCancelJob();
    m_scheduler.OnTick();
    EXPECT_EQ(TakeEvents().back(), kAskCancelled);
}

TEST_F(SchedulerTest, RunningAttemptOnlyRefreshesTheForm)
{
    StartNowJob();
    m_job.m_nBytesReceived = 2048;
    m_scheduler.OnTick();
    m_scheduler.OnTick();
    EXPECT_EQ(TakeEvents(), (Events {"refresh", "refresh"}));
    EXPECT_EQ(m_job.m_nAttempt, 1u);
}

TEST_F(SchedulerTest, NoRetriesEndsTheJobAtTheFirstFailureAndAsks)
{
    StartNowJob("0");
    FailAttempt();
    m_scheduler.OnTick();
    EXPECT_EQ(TakeEvents(), (Events {kFinalFailure, "enable boxes", "stop timer", kAskFailed}));
    EXPECT_EQ(m_job.m_bRunning, 0);
    EXPECT_EQ(m_job.m_nAttempt, 0u);
    EXPECT_EQ(m_job.m_bAttemptFailed, 0);
}

TEST_F(SchedulerTest, DefaultRetriesMakeFourAttemptsNumberedOneToThree)
{
    StartNowJob();
    Events events;
    for (int attempt = 1; attempt <= 4; ++attempt) {
        EXPECT_EQ(m_job.m_nAttempt, static_cast<std::uint32_t>(attempt));
        FailAttempt(100); // some bytes each time, so no link is dropped
        m_scheduler.OnTick();
        for (auto &event : TakeEvents())
            events.push_back(event);
    }
    EXPECT_EQ(events,
        (Events {kRetry1, "worker 60", kRetry2, "worker 60", kRetry3, "worker 60", kFinalFailure,
            "enable boxes", "stop timer", kAskFailed}));
    ASSERT_EQ(m_workers.m_started.size(), 4u);
    EXPECT_EQ(m_workers.m_started[3].nDelaySeconds, 60);
}

TEST_F(SchedulerTest, AServersRetryAfterSetsTheWaitOfThatRetryAloneWithinAnHour)
{
    StartNowJob("9");
    const struct
    {
        std::int32_t asked; // by the failed attempt's server; -1: nothing
        int waited;
    } cases[] = {
        {120, 120},
        {-1, 60},
        {0, 1},
        {3600, 3600},
        {3601, 3600},
        {INT32_MAX, 3600},
        {1, 1},
    };
    std::uint32_t retry = 0;
    for (const auto &[asked, waited] : cases) {
        m_job.m_nRetryAfterSeconds = asked;
        FailAttempt(100);
        m_scheduler.OnTick();
        ++retry;
        EXPECT_EQ(TakeEvents(),
            (Events {"line: f.zip from alpha failed. Waiting " + std::to_string(waited)
                    + " seconds for #" + std::to_string(retry) + " retry",
                "worker " + std::to_string(waited)}))
            << asked;
        EXPECT_EQ(m_job.m_nRetryAfterSeconds, -1) << "it counts for this retry alone";
    }
}

TEST_F(SchedulerTest, FinalFailureEndsTheJobAtOnceWithRetriesLeft)
{
    StartNowJob();
    FailFinally();
    m_scheduler.OnTick();
    EXPECT_EQ(TakeEvents(), (Events {kFinalFailure, "enable boxes", "stop timer", kAskFailed}));
    EXPECT_EQ(m_job.m_bRunning, 0);
}

TEST_F(SchedulerTest, PoorConnectionDropsADialledSilentLinkAfterEverySecondFailure)
{
    constexpr RasConnHandle kLink = 7;
    const struct
    {
        const char *name;
        int failedAttempt;
        int bytes;
        int dialled;
        RasConnHandle link;
        bool dropped;
        int dialledAfter;
    } cases[] = {
        {"after the first attempt the link stays up", 1, 0, 1, kLink, false, 1},
        {"after the second it is dropped", 2, 0, 1, kLink, true, 0},
        {"after the third it stays up", 3, 0, 1, kLink, false, 1},
        {"after the fourth it is dropped again", 4, 0, 1, kLink, true, 0},
        {"bytes arrived: it stays up", 2, 1, 1, kLink, false, 1},
        {"a link the program did not dial is left alone", 2, 0, 0, kLink, false, 0},
        {"dialled without a handle: nothing to hang up", 2, 0, 1, kNoRasConn, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CNimbDoc job;
        JobScheduler scheduler(
            job, m_host, m_settings, m_host, m_workers, m_host.remoteAccess, m_clock);
        scheduler.OnAcceptJob(NowForm("5"));
        scheduler.OnTick();
        for (int attempt = 1; attempt < c.failedAttempt; ++attempt) {
            job.m_nBytesReceived = 10;
            job.m_bAttemptFailed = 1;
            scheduler.OnTick();
        }
        TakeEvents();
        job.m_bDialed = c.dialled;
        job.m_hRasConn = c.link;
        job.m_nBytesReceived = c.bytes;
        job.m_bAttemptFailed = 1;

        scheduler.OnTick();

        const std::string retry = "line: f.zip from alpha failed. Waiting 60 seconds for #"
            + std::to_string(c.failedAttempt) + " retry";
        const Events expected = c.dropped
            ? Events {retry, kPoorConnection, "hang up 7", "worker 60"}
            : Events {retry, "worker 60"};
        EXPECT_EQ(TakeEvents(), expected);
        EXPECT_EQ(job.m_bDialed, c.dialledAfter);
        EXPECT_EQ(job.m_nAttempt, static_cast<std::uint32_t>(c.failedAttempt + 1));
    }
}

TEST_F(SchedulerTest, CancelWhileWaitingEndsTheJobWithoutEverStartingAWorker)
{
    m_scheduler.OnAcceptJob(LaterAt("2", "30", kAmPmPm));
    m_scheduler.OnTick();
    TakeEvents();

    m_scheduler.OnCancelJob();
    m_scheduler.OnTick();

    EXPECT_EQ(TakeEvents(),
        (Events {"line: Download canceled.", "line: Download canceled for f.zip from alpha",
            "refresh", "enable boxes", "stop timer", kAskCancelled}));
    EXPECT_TRUE(m_workers.m_started.empty());
    EXPECT_EQ(g_bCancelRequest, 0);
}

TEST_F(SchedulerTest, CancelDuringAnAttemptIsReportedByTheNextTickAndHangsUp)
{
    StartNowJob();
    m_job.m_bDialed = 1;
    m_job.m_hRasConn = 7;
    m_scheduler.OnCancelJob();
    EXPECT_EQ(TakeEvents(), Events {"line: Download canceled."});
    EXPECT_EQ(g_bCancelRequest, 1);

    m_scheduler.OnTick();

    EXPECT_EQ(TakeEvents(),
        (Events {"line: Download canceled for f.zip from alpha", "refresh", "hang up 7",
            "enable boxes", "stop timer", kAskCancelled}));
    EXPECT_EQ(m_job.m_bDialed, 0);
    EXPECT_EQ(m_job.m_nAttempt, 0u);
}

TEST_F(SchedulerTest, SuccessIsReportedWithoutAQuestion)
{
    StartNowJob();
    m_job.m_bDialed = 1;
    m_job.m_hRasConn = 9;
    Complete();

    m_scheduler.OnTick();

    EXPECT_EQ(TakeEvents(),
        (Events {"line: Successful download of f.zip from alpha. You will find it on your Desktop",
            "refresh", "stop timer", "hang up 9", "enable boxes"}));
    EXPECT_EQ(m_job.m_nAttempt, 0u);
    EXPECT_EQ(m_job.m_bDialed, 0);
}

TEST_F(SchedulerTest, SuccessNamesTheFileAsItWasWritten)
{
    // A file of the job's name was on the Desktop already: the download took the next free name.
    StartNowJob();
    m_job.m_strSavedName = "f (2).zip";
    Complete();

    m_scheduler.OnTick();

    EXPECT_EQ(TakeEvents().front(),
        "line: Successful download of f (2).zip from alpha. You will find it on your Desktop");
}

TEST_F(SchedulerTest, LinkTheProgramDidNotDialIsNeverHungUp)
{
    StartNowJob();
    m_job.m_hRasConn = 9; // somebody else's connection
    Complete();
    m_scheduler.OnTick();
    for (const auto &event : TakeEvents())
        EXPECT_NE(event.rfind("hang up", 0), 0u) << event;
}

TEST_F(SchedulerTest, OnlyYesSavesTheFormsAddressInTheMatchingList)
{
    const struct
    {
        const char *name;
        bool cancelled;
        bool yes;
        std::string saved;
    } cases[] = {
        {"failed, Yes", false, true, "append failed: http://alpha/pub/f.zip"},
        {"failed, No", false, false, ""},
        {"cancelled, Yes", true, true, "append cancelled: http://alpha/pub/f.zip"},
        {"cancelled, No", true, false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StartNowJob("0");
        m_host.m_answerYes = c.yes;
        if (c.cancelled)
            m_scheduler.OnCancelJob();
        else
            FailAttempt();
        m_scheduler.OnTick();

        Events appended;
        for (const auto &event : TakeEvents()) {
            if (event.rfind("append", 0) == 0)
                appended.push_back(event);
        }
        const Events expected = c.saved.empty() ? Events {} : Events {c.saved};
        EXPECT_EQ(appended, expected);
    }
}

TEST_F(SchedulerTest, WorkerThatCannotStartCountsAsAFailedAttempt)
{
    m_workers.m_bStarts = false;
    m_scheduler.OnAcceptJob(NowForm("1"));
    TakeEvents();
    const std::string notStarted = "line: f.zip from alpha: Could not start the download thread";

    m_scheduler.OnTick();
    EXPECT_EQ(TakeEvents(), (Events {"worker refused", notStarted}));
    EXPECT_EQ(m_job.m_bRunning, 1);
    EXPECT_EQ(m_job.m_bAttemptFailed, 1);

    m_scheduler.OnTick();
    EXPECT_EQ(TakeEvents(), (Events {kRetry1, "worker refused", notStarted}));

    m_scheduler.OnTick();
    EXPECT_EQ(TakeEvents(), (Events {kFinalFailure, "enable boxes", "stop timer", kAskFailed}));
}
