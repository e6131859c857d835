// The computer put away once a job accepted with "Suspend" or "Power off" is done: the countdown
// on the test's clock, its cancel, the power service's answers, and the choice applying to its
// own job alone.

#include "tests/schedule/SchedulerFixture.h"

#include "schedule/JobFormValues.h"
#include "schedule/JobSequence.h"
#include "schedule/PutAway.h"

#include <optional>
#include <string>
#include <vector>

using Events = std::vector<std::string>;

namespace {

// As a list with entries still waiting would say, when `more`.
class Followers final : public JobSequence
{
public:
    bool KeepOwnLinkUp() const override { return false; }
    bool MoreJobsFollow() const override { return more; }
    // With true, the choice made with an earlier job is kept for the last one, which is how a job
    // accepted with Nothing can still end in a countdown when others came before it.
    bool CarryWhenDoneToLast() const override { return true; }
    std::optional<DownloadFolder> FolderForStartingJob() override { return std::nullopt; }
    void RetryStarting() override { }
    void JobEnded(JobOutcome) override { }
    bool SaveQuestionNow() override { return true; }

    // False by default, so a single job counts as the last one. The scheduler holds this object,
    // and a test can flip the flag between two ticks.
    bool more = false;
};

// Notes "may suspend?", "suspend", "countdown N: text" and "countdown over" among the events.
class RecordingPower final : public PowerService, public PutAwayHost
{
public:
    // Keeps a reference to the fixture's list, so that power calls, countdown changes and the
    // host's report lines stand in one common order. The list must outlive this object.
    explicit RecordingPower(std::vector<std::string> &events)
        : m_events(events)
    { }

    // Three answers are possible: yes, no, and empty for no power service answering. The question
    // is noted whichever answer follows.
    std::optional<bool> MayDo(WhenDone action) override
    {
        m_events.push_back(std::string("may ") + Name(action) + "?");
        return m_may;
    }
    // The call is noted before the answer is returned, so a refused action still shows up among
    // the events.
    bool Do(WhenDone action) override
    {
        m_events.push_back(Name(action));
        return m_does;
    }
    void ShowCountdown(WhenDone, int secondsLeft, const std::string &text) override
    {
        m_events.push_back("countdown " + std::to_string(secondsLeft) + ": " + text);
    }
    void EndCountdown() override { m_events.push_back("countdown over"); }

    std::optional<bool> m_may = true;
    bool m_does = true;

private:
    // Any action other than PowerOff is named "suspend", Nothing included.
    static const char *Name(WhenDone action)
    {
        return action == WhenDone::PowerOff ? "power off" : "suspend";
    }

    std::vector<std::string> &m_events;
};

// These tests drive m_putting, not the m_scheduler inherited from the base: only m_putting is
// given the fixture's put-away and followers. Both work on the same m_job. The members are
// declared in the order they depend on each other, since each is handed to a later one by
// reference or address.
class PutAwayTest : public SchedulerTest
{
protected:
    // Accepts a " Now" job with `then` and lets its first attempt start.
    void StartJob(WhenDone then, const std::string &retries = "3")
    {
        JobFormValues form = NowForm(retries);
        form.m_whenDone = then;
        m_putting.OnAcceptJob(form);
        m_putting.OnTick();
        // A failed ASSERT leaves this helper only, not the test that called it, so the test goes
        // on with a job that is not running.
        ASSERT_EQ(m_job.m_bRunning, 1);
        TakeEvents();
    }

    // The events of `count` seconds of countdown ticks, one a second.
    Events RunCountdown(int seconds)
    {
        // The clock moves before the tick, so the first tick sees one second gone and shows 59.
        // Only the put-away is ticked, not the scheduler.
        for (int second = 0; second < seconds; ++second) {
            m_clock.Advance(std::chrono::seconds(1));
            m_putAway.OnTick();
        }
        // Also returns, and clears, whatever was noted before the call; a test that wants the
        // countdown alone takes the earlier events first.
        return TakeEvents();
    }

    // Matches the beginning of an event only, so "suspend" keeps the call itself but neither "may
    // suspend?" nor a report line that mentions suspending.
    static std::vector<std::string> Only(const Events &events, const std::string &prefix)
    {
        std::vector<std::string> kept;
        for (const std::string &event : events) {
            if (event.starts_with(prefix))
                kept.push_back(event);
        }
        return kept;
    }

    RecordingPower m_power {m_events};
    PutAway m_putAway {m_host, &m_power, m_power, m_clock};
    Followers m_followers;
    JobScheduler m_putting {m_job, m_host, m_settings, m_host, m_workers, m_host.remoteAccess,
        m_clock, {.putAway = m_putAway, .sequence = m_followers}};
};

// The form's one-second timer comes a little early or late, around its second: each second shows
// once all the same, and the countdown ends on its 60th tick, not its 61st.
TEST_F(PutAwayTest, TicksALittleEarlyOrLateShowEachSecondOnceAndEndOnTime)
{
    const struct
    {
        const char *name;
        int offsetsMs[4]; // of the ticks from their seconds, in turn
    } cases[] = {
        {"on time", {0, 0, 0, 0}},
        {"a little early", {-1, -20, -50, -5}},
        {"a little late", {1, 20, 50, 5}},
        {"either way", {-50, 50, -1, 1}},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.name);
        const int(&offsetsMs)[4] = each.offsetsMs;
        StartJob(WhenDone::Suspend);
        Complete();
        m_putting.OnTick();
        ASSERT_EQ(TakeEvents().back(), "countdown 60: Suspending the computer in 60 seconds");
        // Each tick's time is set from this one point rather than advanced from the tick before,
        // so the offsets do not add up over the 60 ticks.
        const std::chrono::milliseconds begun = m_clock.m_steady;
        const auto tick = [&](int number) {
            // In the early row tick 1 takes the offset -20 and comes at 980 ms, with 59.02 seconds
            // left; in the late row it comes at 1020 ms, with 58.98 left. Both must show 59, so
            // always rounding up or always rounding down would fail. Tick 60 takes the first
            // offset, and at -1 it must end the countdown at 59.999 seconds.
            m_clock.m_steady = begun + std::chrono::seconds(number)
                + std::chrono::milliseconds(offsetsMs[number % 4]);
            m_putAway.OnTick();
            return TakeEvents();
        };
        for (int number = 1; number < 60; ++number) {
            const Events shown = tick(number);
            // Checked before shown[0] is read, as an empty list has no first element.
            ASSERT_EQ(shown.size(), 1u) << "tick " << number;
            EXPECT_TRUE(shown[0].starts_with("countdown " + std::to_string(60 - number) + ": "))
                << shown[0];
        }
        // Filtered, because the tick that ends the countdown also notes the question to the power
        // service and the suspend itself.
        EXPECT_EQ(Only(tick(60), "countdown"), (std::vector<std::string> {"countdown over"}));
        EXPECT_FALSE(m_putAway.Counting());
    }
}

TEST_F(PutAwayTest, SuspendsOnceAfterTheCountdownThatFollowsASuccess)
{
    StartJob(WhenDone::Suspend);
    Complete();
    m_putting.OnTick();
    const Events ended = TakeEvents();
    // Guards the index below: with fewer than two events, size() - 2 would wrap around to a huge
    // unsigned number.
    ASSERT_GE(ended.size(), 2u);
    EXPECT_EQ(
        ended[ended.size() - 2], "line: The computer will suspend in 60 seconds unless you cancel");
    EXPECT_EQ(ended.back(), "countdown 60: Suspending the computer in 60 seconds");
    ASSERT_TRUE(m_putAway.Counting());

    const Events counted = RunCountdown(59);
    EXPECT_EQ(counted.size(), 59u) << "one a second";
    EXPECT_EQ(counted.back(), "countdown 1: Suspending the computer in 1 second");
    // The order matters: the countdown is closed first, then permission is asked, and only after a
    // yes come the report line and the call.
    EXPECT_EQ(RunCountdown(1),
        (Events {"countdown over", "may suspend?", "line: Suspending the computer", "suspend"}));
    EXPECT_FALSE(m_putAway.Counting());
    EXPECT_TRUE(RunCountdown(120).empty()) << "once";
}

TEST_F(PutAwayTest, PowersOffAfterAFinalFailureButNeverWhileRetrying)
{
    // With one retry allowed, the first failure leads to another attempt and the second is final,
    // so only the second may begin a countdown.
    StartJob(WhenDone::PowerOff, "1");
    FailAttempt();
    m_putting.OnTick();
    EXPECT_FALSE(m_putAway.Counting()) << "a retry follows";
    FailAttempt();
    m_putting.OnTick();
    EXPECT_TRUE(m_putAway.Counting());
    TakeEvents();
    const Events events = RunCountdown(60);
    EXPECT_EQ(Only(events, "power off"), Events {"power off"});
    EXPECT_EQ(Only(events, "line"), Events {"line: Powering off the computer"});
}

TEST_F(PutAwayTest, NothingHappensAfterACancelOrWhenTheCountdownIsCancelled)
{
    // Both rounds share one fixture, and the countdown's cancel comes first, so the second round
    // also starts from a put-away that was cancelled before.
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "cancel during the attempt" : "cancel of the countdown");
        StartJob(WhenDone::Suspend);
        if (running) {
            m_putting.OnCancelJob();
            m_putting.OnTick();
            EXPECT_FALSE(m_putAway.Counting());
        } else {
            Complete();
            m_putting.OnTick();
            // Stops halfway and drops the events shown so far, so that what is taken after Cancel
            // comes from Cancel alone.
            RunCountdown(30);
            m_putAway.Cancel();
            EXPECT_EQ(TakeEvents(),
                (Events {"countdown over", "line: The computer will not suspend: canceled"}));
        }
        // Twice the length of a countdown, so one that was still running would have reached its
        // end.
        EXPECT_TRUE(Only(RunCountdown(120), "suspend").empty());
    }
}

TEST_F(PutAwayTest, ARefusalOrNoServiceGivesALineAndNoCall)
{
    const struct
    {
        const char *name;
        std::optional<bool> may;
        bool does;
        // Compared as a whole list, so a row without "suspend" also proves that the call was not
        // made.
        Events events;
    } cases[] = {
        {"CanSuspend says no", false, true,
            {"countdown over", "may suspend?",
                "line: Could not suspend the computer: the system does not allow it"}},
        {"no logind", std::nullopt, true,
            {"countdown over", "may suspend?",
                "line: Could not suspend the computer: no power service answered"}},
        {"Suspend refused", true, false,
            {"countdown over", "may suspend?", "line: Suspending the computer", "suspend",
                "line: Could not suspend the computer: the system refused"}},
    };
    for (const auto &[name, may, does, events] : cases) {
        SCOPED_TRACE(name);
        m_power.m_may = may;
        m_power.m_does = does;
        StartJob(WhenDone::Suspend);
        Complete();
        m_putting.OnTick();
        // The first 59 seconds are run and dropped, leaving the last tick's events to be compared
        // on their own.
        RunCountdown(59);
        EXPECT_EQ(RunCountdown(1), events);
    }
}

TEST_F(PutAwayTest, TheChoiceAppliesToTheJobAcceptedWithItAlone)
{
    StartJob(WhenDone::Suspend);
    Complete();
    m_putting.OnTick();
    m_putAway.Cancel();
    TakeEvents();
    // The next job's form says nothing: the choice was not kept.
    StartJob(WhenDone::Nothing);
    // The followers say that nothing follows, so no choice is carried over, although
    // CarryWhenDoneToLast returns true.
    Complete();
    m_putting.OnTick();
    EXPECT_FALSE(m_putAway.Counting());
}

TEST_F(PutAwayTest, TheFormIsToldToGoBackToDoNothing)
{
    JobFormValues form = NowForm();
    form.m_whenDone = WhenDone::PowerOff;
    m_putting.OnAcceptJob(form);
    // The host counts these calls instead of listing them, so the check reads the counter and not
    // the events.
    EXPECT_EQ(m_host.m_nWhenDoneTaken, 1);
    // A refused OK takes nothing.
    m_putting.OnAcceptJob(form);
    EXPECT_EQ(m_host.m_nWhenDoneTaken, 1);
}

// Jobs that follow at once (the entries of a list): the choice acts once, after the last.
TEST_F(PutAwayTest, WithJobsFollowingItActsOnceAfterTheLast)
{
    const struct
    {
        const char *name;
        bool lastCancelled;
        bool putAway;
    } cases[] = {
        {"the last succeeds", false, true},
        {"the last is cancelled", true, false},
    };
    for (const auto &[name, lastCancelled, putAway] : cases) {
        SCOPED_TRACE(name);
        m_followers.more = true;
        StartJob(WhenDone::PowerOff);
        Complete();
        m_putting.OnTick();
        EXPECT_FALSE(m_putAway.Counting()) << "an entry follows";
        // The next one, with no choice of its own, is the last.
        StartJob(WhenDone::Nothing);
        // Cleared after the job has started but before the tick that handles its end, so that at
        // its end it is seen as the last.
        m_followers.more = false;
        if (lastCancelled)
            m_putting.OnCancelJob();
        else
            Complete();
        m_putting.OnTick();
        // In the first row the power off chosen with the first job must survive the Nothing of the
        // second. In the other row, cancelling the last job drops the carried choice too.
        EXPECT_EQ(m_putAway.Counting(), putAway);
        // Ends the countdown the first row leaves running, so that the next row starts without
        // one.
        m_putAway.Cancel();
        TakeEvents();
    }
}

} // namespace
