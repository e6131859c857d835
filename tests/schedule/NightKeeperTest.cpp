// The list kept to its night with the fake clock: the list's start, the stop time (during a
// download, a retry's wait, the countdown after the list, a sleep the clock jumps over), a night
// across midnight, a metered connection that holds and lets go, and the list's "when done".

#include "schedule/NightKeeper.h"
#include "schedule/LocalZone.h"
#include "schedule/MeteredConnection.h"
#include "schedule/PutAway.h"
#include "schedule/SystemZone.h"
#include "schedule/WakeUpAlarm.h"
#include "tests/schedule/ListFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace {

using States = std::vector<EntryState>;
// These short names let an expected list read like the list itself: {Done, Waiting} is the first
// entry done and the second one still to come.
constexpr EntryState Waiting = EntryState::Waiting;
constexpr EntryState Loaded = EntryState::Loaded;
constexpr EntryState Done = EntryState::Done;

// The local clock is UTC's.
class UtcZone final : public LocalZone
{
public:
    // With an offset of 0 at every instant, an hour set in UTC is also the local hour that the
    // keeper compares with the night's start and stop.
    std::int64_t OffsetSeconds(std::int64_t) const override { return 0; }
};

// Stands in for NetworkManager with an answer the test sets. The codes are NetworkManager's: 0
// unknown, 1 yes, 2 no, 3 guessed yes, 4 guessed no.
class FakeMetered final : public MeteredConnection
{
public:
    std::optional<std::uint32_t> Metered() override { return value; }
    // Starts as "not metered", so a test that says nothing about the connection is not held by it.
    std::optional<std::uint32_t> value = 2;
};

class RecordingWakeUp final : public WakeUpAlarm
{
public:
    explicit RecordingWakeUp(std::vector<std::string> &events)
        : m_events(events)
    { }
    Way Arm(const LocalClock::TimeOfDay &at) override
    {
        // The minutes are not padded: 0:59 is written "wake 0:59", but 7:05 would be "wake 7:5".
        m_events.push_back("wake " + std::to_string(at.hour) + ":" + std::to_string(at.minute));
        return Way::SystemdTimer;
    }
    // Begins with "wake" as well, so a disarm that a test does not expect shows up in
    // EventsOf("wake").
    void Disarm() override { m_events.push_back("wake off"); }

private:
    // The fixture's own event list, so wake-ups stand in order among the lines and workers
    // recorded there.
    std::vector<std::string> &m_events;
};

// Keeps nothing of the countdown. The tests ask m_putAway.Counting() whether one runs and read the
// recorded lines for what was announced.
class RecordingPutAwayHost final : public PutAwayHost
{
public:
    void ShowCountdown(WhenDone, int, const std::string &) override { }
    void EndCountdown() override { }
};

// Monday 4 January 2027, 0:00 UTC.
constexpr std::int64_t kMonday = 1'799'020'800;
// The same Monday as a count of days since 1970: 1'799'020'800 / 86'400 = 20'822. SetTime needs
// both forms, so the two constants must be changed together.
constexpr std::int64_t kDay = 20'822;

// Replaces the runner that ListTest made with one whose hooks lead to a NightKeeper. The runner
// asks the keeper whether an entry may load and tells it of changes and of the list's end; the
// keeper watches the clock and the connection and puts entries back through the runner. What both
// do ends up in m_events or in the form's job, which the tests read after each Tick().
class NightKeeperTest : public ListTest
{
protected:
    NightKeeperTest()
    {
        SetTime(0, 22, 0); // Sunday 10 PM
        // Cleared before the old runner goes, and set again below once the new runner has a
        // scheduler to point to.
        m_scheduler = nullptr;
        m_runner.reset();
        DownloadListHooks hooks;
        hooks.mayLoad = [this](const ListEntry &entry) { return m_keeper->MayLoad(entry); };
        hooks.listEnded = [this] { m_keeper->OnListEnded(); };
        // The keeper takes the runner in its constructor, so the runner comes first and m_keeper
        // is still null for a while. A change of the list in that time is passed over.
        hooks.listChanged = [this] {
            if (m_keeper)
                m_keeper->OnListChanged();
        };
        hooks.carryWhenDoneToLast = false;
        m_runner = std::make_unique<DownloadListRunner>(m_job, m_host, m_host, m_workers, m_clock,
            ListScheduling {m_settings, m_host.remoteAccess, {.putAway = m_putAway}}, m_file.get(),
            std::move(hooks));
        m_scheduler = &m_runner->Scheduler();
        // The hooks look up m_keeper at each call, so a test may put another keeper in its place
        // without making the runner again.
        m_keeper = std::make_unique<NightKeeper>(*m_runner, m_job, m_host, m_clock,
            NightKeeper::Services {m_zone, &m_metered, nullptr, m_wakeUp, &m_putAway, &m_rate});
        // Writes how the night ended in front of its line, so the tests can count "stopped night"
        // and "done night" apart.
        m_keeper->nightEnded = [this](NightKeeper::NightEnd how, const std::string &line) {
            m_events.push_back(
                std::string(how == NightKeeper::NightEnd::Stopped ? "stopped" : "done")
                + " night: " + line);
        };
    }

    // Day 0 is Sunday 3 January 2027 (the evening before), 1 is the Monday.
    void SetTime(int dayAfterSunday, int hour, int minute)
    {
        // Sets the calendar clock and the UTC seconds to the same moment, as the code under test
        // can read either. SetTime(1, 6, 58) gives day 20'822 at 6:58 and kMonday + 25'080
        // seconds.
        m_clock.Set(kDay - 1 + dayAfterSunday, hour, minute);
        m_clock.m_utcSeconds = kMonday + (dayAfterSunday - 1) * 86'400 + hour * 3'600 + minute * 60;
    }
    void SetNight(std::optional<ClockTime> start, std::optional<ClockTime> stop,
        WhenDone whenDone = WhenDone::Nothing)
    {
        m_runner->SetNight({start, stop, whenDone});
        // Arm() takes no times of its own, so the runner must have the night before it is called.
        // The present time counts too: a test sets the clock first.
        m_keeper->Arm();
    }
    // One tick of the window: the keeper's, then the list's while its timer runs.
    void Tick()
    {
        m_keeper->OnTick();
        m_runner->OnTick();
    }

    UtcZone m_zone;
    FakeMetered m_metered;
    RecordingWakeUp m_wakeUp {m_events};
    RecordingPutAwayHost m_putAwayHost;
    PutAway m_putAway {m_host, nullptr, m_putAwayHost, m_clock};
    std::atomic<std::uint64_t> m_rate {0};
    // Declared after the services it is given, so it is destroyed before them.
    std::unique_ptr<NightKeeper> m_keeper;
};

TEST_F(NightKeeperTest, EntriesWaitForTheListsStartAndOneWithATimeOfItsOwnKeepsIt)
{
    SetNight(ClockTime {1, 0}, ClockTime {7, 0});
    m_runner->AddAfterPrevious({kAlpha});
    // 11:30 PM lies before the list's start at 1:00 AM, so a start taken from the list and one
    // taken from the entry give different results.
    ASSERT_TRUE(m_runner->AddEntry(At(kBeta, "11", "30", kAmPmPm)));
    // 10 PM: neither is in the form, but the one at 11:30 PM is, once it is its turn.
    Tick();
    // The alarm is set one minute before the list's start, 0:59 for 1:00. A single event also
    // shows that the two added entries and the tick neither set it again nor turned it off.
    EXPECT_EQ(EventsOf("wake"), (std::vector<std::string> {"wake 0:59"}));
    EXPECT_EQ(EntryStates(), (States {Waiting, Waiting}));
    // Until now the entry with its own time stood behind one that waits for 1:00 AM. Moved to the
    // front it is loaded at once, though the list's start is still three hours away.
    ASSERT_TRUE(m_runner->MoveUp(1));
    Tick();
    EXPECT_EQ(EntryStates(), (States {Loaded, Waiting}));
    EXPECT_EQ(m_job.m_strAddress, kBeta);
    // The entry's own time has come, and its download starts outside the list's night.
    SetTime(0, 23, 30);
    Tick();
    EXPECT_EQ(m_job.m_bRunning, 1);
    Complete();
    Tick();
    // The other waits for 1:00 AM.
    EXPECT_EQ(EntryStates(), (States {Done, Waiting}));
    // One minute short of the start nothing may load; the minute itself already counts as inside
    // the night.
    SetTime(1, 0, 59);
    Tick();
    EXPECT_EQ(EntryStates(), (States {Done, Waiting}));
    SetTime(1, 1, 0);
    Tick();
    Tick();
    EXPECT_EQ(EntryStates(), (States {Done, Loaded}));
    EXPECT_EQ(m_job.m_bRunning, 1);
    EXPECT_EQ(m_job.m_strAddress, kAlpha);
}

TEST_F(NightKeeperTest, TheStopTimePutsTheRunningDownloadBackAndTheNextNightGoesOn)
{
    const struct
    {
        const char *name;
        // FailAttempt() spends one of the three retries in this case, hence the two expected as
        // left further down.
        bool retryWait; // stopped while the retry waits to start
        int stopHour; // the tick that finds the stop: 7:00, or 9:40 after a sleep
    } cases[] = {
        {"while it downloads", false, 7},
        {"during the retry's wait", true, 7},
        {"after a sleep that the clock jumps over", false, 9},
    };
    for (const auto &[name, retryWait, stopHour] : cases) {
        SCOPED_TRACE(name);
        // The cases share one fixture, so each begins by dropping the events and the finished
        // entry of the one before.
        m_events.clear();
        // The clock goes back from Tuesday to Monday before the night is armed, since the window
        // is worked out from the present time. At 1:00 sharp the night has already begun.
        SetTime(1, 1, 0);
        SetNight(ClockTime {1, 0}, ClockTime {7, 0}, WhenDone::Suspend);
        m_runner->ClearFinished();
        m_runner->AddAfterPrevious({kAlpha});
        Tick();
        Tick();
        ASSERT_EQ(m_job.m_bRunning, 1);
        m_job.m_nBytesReceived = 2'100'000'000;
        m_job.m_nBytesExpected = 4'000'000'000;
        m_job.m_resume.partFile.partName = "a.zip.part";
        m_job.m_resume.partFile.folder = m_folder.Path().string();
        if (retryWait) {
            // The failed attempt left its part file; the retry's worker counts afresh.
            m_job.m_resume.partFile.size = 2'100'000'000;
            FailAttempt();
            Tick();
            ASSERT_EQ(EventsOf("worker").back(), "worker 60");
            // With the counters at 0 of an unknown size, the 2.1 GB of 4.0 GB expected below can
            // come only from the resume data.
            m_job.m_nBytesReceived = 0;
            m_job.m_nBytesExpected = -1;
            m_job.m_resume.wholeFileSize = 4'000'000'000;
        }
        // The worker still runs when the stop comes, so the entry goes back to waiting before the
        // part file is free.
        m_workers.m_bAlive = true;
        // In the last case no tick falls on 7:00; the first one after it comes at 9:40. The line
        // must still name 7:00, the time that was set, and not the time the stop was noticed.
        SetTime(1, stopHour, stopHour == 7 ? 0 : 40);
        Tick();
        EXPECT_EQ(EventsOf("line: Stopped"),
            (std::vector<std::string> {"line: Stopped at 7:00 AM: 2.1 GB of 4.0 GB of a.zip. The "
                                       "list goes on at 1:00 AM"}));
        EXPECT_EQ(EventsOf("stopped night").size(), 1u);
        EXPECT_EQ(EntryStates(), (States {Waiting}));
        // The stop ends the worker through the same flag as a cancel, so the checks that follow
        // make sure it is not reported as one.
        EXPECT_EQ(g_bCancelRequest, 1);
        // No failure, no cancel, nothing asked, nothing put away, no retry spent by the stop.
        EXPECT_TRUE(EventsOf("line: Canceled").empty());
        EXPECT_TRUE(EventsOf("line: Download canceled").empty());
        EXPECT_TRUE(EventsOf("ask").empty());
        EXPECT_FALSE(m_putAway.Counting());
        EXPECT_EQ(m_runner->List().entries[0].retriesLeft, retryWait ? 2 : 3);
        // The entry waits again, so the stop also arms the alarm for the next night's start.
        EXPECT_EQ(EventsOf("wake").back(), "wake 0:59");
        // The worker lets go of the part file: the entry keeps it for the next night.
        g_bCancelRequest = 0;
        m_workers.m_bAlive = false;
        Tick();
        EXPECT_EQ(m_runner->List().entries[0].resume.partFile.partName, "a.zip.part");
        EXPECT_EQ(FileList().entries[0].resume.partFile.partName, "a.zip.part");
        // Tuesday's start needs no new SetNight(): the same times hold for the following night,
        // and the job picks up the part file it had.
        SetTime(2, 1, 0);
        Tick();
        Tick();
        EXPECT_EQ(EntryStates(), (States {Loaded}));
        EXPECT_EQ(m_job.m_bRunning, 1);
        EXPECT_EQ(m_job.m_resume.partFile.partName, "a.zip.part");
        // The last entry done: the list's choice, once.
        Complete();
        Tick();
        Tick();
        EXPECT_TRUE(m_putAway.Counting());
        EXPECT_EQ(EventsOf("done night").size(), 1u);
        // Ends the countdown, so that the next case can expect none after its own stop.
        m_putAway.Cancel();
    }
}

TEST_F(NightKeeperTest, TheStopTimeDuringTheCountdownAfterTheListLeavesTheCountdownAlone)
{
    // Without a start the list runs at once. Two minutes are left before the stop, so the download
    // ends in time and the countdown is what 7:00 falls into.
    SetTime(1, 6, 58);
    SetNight(std::nullopt, ClockTime {7, 0}, WhenDone::Suspend);
    m_runner->AddAfterPrevious({kAlpha});
    Tick();
    Complete();
    Tick();
    Tick();
    ASSERT_TRUE(m_putAway.Counting());
    SetTime(1, 7, 0);
    Tick();
    EXPECT_TRUE(m_putAway.Counting());
    EXPECT_TRUE(EventsOf("line: Stopped").empty());
    EXPECT_TRUE(EventsOf("stopped night").empty());
}

TEST_F(NightKeeperTest, ANightAcrossMidnightStartsAndStopsOnce)
{
    SetTime(0, 22, 0);
    // The stop is earlier in the day than the start and so belongs to the next date: Sunday 11:30
    // PM to Monday 0:30 AM.
    SetNight(ClockTime {23, 30}, ClockTime {0, 30});
    m_runner->AddAfterPrevious({kAlpha});
    Tick();
    EXPECT_EQ(EntryStates(), (States {Waiting}));
    SetTime(0, 23, 30);
    Tick();
    Tick();
    EXPECT_EQ(m_job.m_bRunning, 1);
    // The change of date alone must not end the night; half an hour of it is left.
    SetTime(1, 0, 0);
    Tick();
    EXPECT_EQ(m_job.m_bRunning, 1);
    SetTime(1, 0, 30);
    Tick();
    EXPECT_EQ(EntryStates(), (States {Waiting}));
    EXPECT_EQ(EventsOf("line: Stopped").size(), 1u);
    EXPECT_NE(EventsOf("line: Stopped")[0].find("The list goes on at 11:30 PM"), std::string::npos);
}

TEST_F(NightKeeperTest, AMeteredConnectionHoldsARunningDownloadWithoutSpendingARetry)
{
    m_runner->AddAfterPrevious({kAlpha});
    Tick();
    ASSERT_EQ(m_job.m_bRunning, 1);
    // The first tick took "not metered" as the state. The change is seen one second later and has
    // to stand for five, so of the next two ticks the second one holds the download.
    m_metered.value = 1;
    m_clock.Advance(std::chrono::seconds(1));
    Tick();
    m_clock.Advance(std::chrono::seconds(5));
    Tick();
    EXPECT_EQ(EventsOf("line: Waiting: the connection is metered").size(), 1u);
    EXPECT_EQ(EntryStates(), (States {Waiting}));
    // A hold is no failed attempt: the entry goes back to waiting with its three retries.
    EXPECT_EQ(m_runner->List().entries[0].retriesLeft, 3);
    EXPECT_EQ(m_keeper->StatusText(), "Waiting: the connection is metered");
    // Guessed not metered, for long enough: it goes on.
    m_metered.value = 4;
    m_clock.Advance(std::chrono::seconds(1));
    Tick();
    EXPECT_EQ(EntryStates(), (States {Waiting}));
    m_clock.Advance(std::chrono::seconds(5));
    Tick();
    Tick();
    EXPECT_EQ(EntryStates(), (States {Loaded}));
    EXPECT_EQ(m_job.m_bRunning, 1);
    EXPECT_EQ(EventsOf("line: Waiting: the connection is metered").size(), 1u);
    // The user allows metered connections: nothing holds it.
    m_metered.value = 1;
    // The second argument allows metered connections. Six seconds pass afterwards, long enough for
    // the metered answer to have counted if it were still heeded.
    m_keeper->SetRates({}, true);
    m_clock.Advance(std::chrono::seconds(6));
    Tick();
    Tick();
    EXPECT_EQ(m_job.m_bRunning, 1);
}

TEST_F(NightKeeperTest, TheRateIsTheNightsInsideTheNightAndTheDaysOutside)
{
    // The night's rate comes first, then the day's, both in bytes a second. At 10 PM the day's
    // 102'400 must be in force, at 1:00 AM the night's 512'000.
    m_keeper->SetRates({500 * 1024, 100 * 1024}, false);
    SetNight(ClockTime {1, 0}, ClockTime {7, 0});
    m_runner->AddAfterPrevious({kAlpha});
    Tick();
    EXPECT_EQ(m_rate.load(), 100u * 1024);
    SetTime(1, 1, 0);
    Tick();
    EXPECT_EQ(m_rate.load(), 500u * 1024);
}

TEST_F(NightKeeperTest, OnlyTheListsChoiceActsWhenEntriesFollowTheFormsJob)
{
    SetNight(std::nullopt, std::nullopt, WhenDone::PowerOff);
    JobFormValues form = Now(kAlpha);
    // The form and the list ask for different things, so the line about what is coming tells whose
    // choice was taken.
    form.m_whenDone = WhenDone::Suspend;
    m_runner->OnAcceptFromForm(form);
    m_runner->AddAfterPrevious({kBeta});
    ASSERT_EQ(m_job.m_bRunning, 1);
    Complete();
    Tick();
    // The form's job is done but an entry follows, so its Suspend must not begin a countdown
    // between the two downloads.
    EXPECT_FALSE(m_putAway.Counting());
    Tick();
    ASSERT_EQ(m_job.m_bRunning, 1);
    Complete();
    Tick();
    Tick();
    const std::vector<std::string> coming = EventsOf("line: The computer will");
    ASSERT_EQ(coming.size(), 1u);
    EXPECT_NE(coming[0].find("power off"), std::string::npos);
    EXPECT_TRUE(m_putAway.Counting());
    m_putAway.Cancel();
}

TEST_F(NightKeeperTest, StopListIsNoEndOfTheList)
{
    SetNight(std::nullopt, std::nullopt, WhenDone::Suspend);
    m_runner->AddAfterPrevious({kAlpha, kBeta});
    Tick();
    ASSERT_EQ(m_job.m_bRunning, 1);
    // Both entries are unfinished here. A list that was stopped by hand must not count as done, or
    // the computer would be suspended with downloads left.
    m_runner->StopList();
    Tick();
    Tick();
    EXPECT_FALSE(m_putAway.Counting());
    EXPECT_TRUE(EventsOf("done night").empty());
}

// The spring night in Berlin has no 2:30 AM: the list's start at 2:30 is 3:00.
TEST_F(NightKeeperTest, TheListsStartInTheSpringGapIsTheGapsEnd)
{
    const char *zone = std::getenv("TZ");
    // Copied, because the pointer from getenv may no longer be valid once setenv has changed the
    // variable.
    const std::string kept = zone ? zone : "";
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    // Static, so that it outlives the keeper, which belongs to the fixture and is destroyed after
    // this function's locals.
    static const SystemZone berlin;
    // This keeper gets a zone and no other service, and no nightEnded callback, so the test reads
    // the entries' states and the job instead of events.
    m_keeper = std::make_unique<NightKeeper>(
        *m_runner, m_job, m_host, m_clock, NightKeeper::Services {berlin});
    constexpr std::int64_t kMarch28 = 1'806'192'000; // 2027-03-28, 0:00 UTC (1:00 AM there)
    m_clock.m_utcSeconds = kMarch28;
    SetNight(ClockTime {2, 30}, ClockTime {7, 0});
    m_runner->AddAfterPrevious({kAlpha});
    // 2:30 reckoned with the summer offset would be 0:30 UTC, and the tick at 0:59 UTC would
    // already load the entry. Reckoned with the winter offset it would be 1:30 UTC, and the ticks
    // at 1:00 UTC below would come too early.
    for (const std::int64_t minutes : {0, 59}) {
        m_clock.m_utcSeconds = kMarch28 + minutes * 60; // 1:00 and 1:59 AM
        Tick();
        EXPECT_EQ(EntryStates(), (States {Waiting})) << minutes;
    }
    m_clock.m_utcSeconds = kMarch28 + 3'600; // 1:00 UTC, 3:00 AM summer time
    Tick();
    Tick();
    EXPECT_EQ(EntryStates(), (States {Loaded}));
    EXPECT_EQ(m_job.m_bRunning, 1);
    // The zone belongs to the whole process, so later tests would run in Berlin time without this.
    // The checks above are EXPECTs, which do not leave the function before it gets here.
    if (zone)
        setenv("TZ", kept.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// "Now" with a stop runs until the stop; Start List after Stop List runs a night afresh.
TEST_F(NightKeeperTest, NowWithAStopRunsAgainAfterStartList)
{
    SetTime(1, 6, 0);
    SetNight(std::nullopt, ClockTime {7, 0});
    m_runner->AddAfterPrevious({kAlpha});
    Tick();
    ASSERT_EQ(m_job.m_bRunning, 1);
    SetTime(1, 7, 0);
    Tick();
    // With no start there is no time to go on at, so the line ends after the name; with no known
    // size it has no "of" part either.
    EXPECT_EQ(EventsOf("line: Stopped"),
        (std::vector<std::string> {"line: Stopped at 7:00 AM: 0 bytes of a.zip"}));
    EXPECT_EQ(EntryStates(), (States {Waiting}));
    // An hour before the next stop, yet nothing loads: without a start of its own the night does
    // not come round again until the list is started anew.
    SetTime(2, 6, 0);
    Tick();
    EXPECT_EQ(EntryStates(), (States {Waiting}));
    // No tick comes between: the timer stops with nothing to wait for.
    m_runner->StopList();
    m_runner->StartList();
    Tick();
    Tick();
    EXPECT_EQ(EntryStates(), (States {Loaded}));
    EXPECT_EQ(m_job.m_bRunning, 1);
}

// The form's own job, alone in the list, keeps its own choice.
TEST_F(NightKeeperTest, TheFormsJobRunAloneKeepsItsOwnChoice)
{
    // As in the test of entries that follow the form's job, the two choices differ; here no entry
    // follows, and the form's Suspend must win over the list's power off.
    SetNight(std::nullopt, std::nullopt, WhenDone::PowerOff);
    JobFormValues form = Now(kAlpha);
    form.m_whenDone = WhenDone::Suspend;
    m_runner->OnAcceptFromForm(form);
    ASSERT_EQ(m_job.m_bRunning, 1);
    Complete();
    Tick();
    Tick();
    const std::vector<std::string> coming = EventsOf("line: The computer will");
    ASSERT_EQ(coming.size(), 1u);
    EXPECT_NE(coming[0].find("suspend"), std::string::npos);
    m_putAway.Cancel();
}

} // namespace
