// The wake-up the scheduler arms for a job accepted for later, and disarms at the job's end.

#include "tests/schedule/SchedulerFixture.h"

#include "schedule/JobFormValues.h"
#include "schedule/WakeUpAlarm.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using Events = std::vector<std::string>;

namespace {

// Notes "arm: day D H:MM" and "disarm" among the scheduler's events, and arms the way it is told.
class RecordingWakeUp final : public WakeUpAlarm
{
public:
    explicit RecordingWakeUp(std::vector<std::string> &events)
        : m_events(events)
    { }

    Way Arm(const LocalClock::TimeOfDay &at) override
    {
        const std::string minute = (at.minute < 10 ? "0" : "") + std::to_string(at.minute);
        m_events.push_back(
            "arm: day " + std::to_string(at.day) + " " + std::to_string(at.hour) + ":" + minute);
        return m_way;
    }
    void Disarm() override { m_events.push_back("disarm"); }

    Way m_way = Way::SystemdTimer;

private:
    std::vector<std::string> &m_events;
};

const std::string kBySystemd = "line: The computer will wake at 2:29 AM for f.zip from alpha, "
                               "through a timer of the user's systemd";

class WakeUpTest : public SchedulerTest
{
protected:
    static JobFormValues LaterForm(
        const char *hour = "2", const char *minute = "30", int amPm = kAmPmAm)
    {
        JobFormValues form = Form();
        form.m_strHourText = hour;
        form.m_strMinuteText = minute;
        form.m_nAmPm = amPm;
        return form;
    }

    // Accepts a job for 2:30 AM at 1:00 on day 5; the events of the OK are checked and dropped.
    void AcceptLaterJob()
    {
        m_clock.Set(5, 1, 0);
        m_waking.OnAcceptJob(LaterForm());
        ASSERT_EQ(
            TakeEvents(), (Events {"start timer", "disable boxes", "arm: day 5 2:29", kBySystemd}));
    }

    void StartLaterJob()
    {
        AcceptLaterJob();
        m_clock.Set(5, 2, 30);
        m_waking.OnTick();
        ASSERT_EQ(TakeEvents(), Events {"worker 0"});
    }

    RecordingWakeUp m_wakeUp {m_events};
    std::unique_ptr<JobScheduler> m_pWaking =
        std::make_unique<JobScheduler>(m_job, m_host, m_settings, m_host, m_workers,
            m_host.remoteAccess, m_clock, SchedulerServices {.wakeUp = m_wakeUp});
    JobScheduler &m_waking = *m_pWaking;
};

TEST_F(WakeUpTest, IsArmedAMinuteBeforeTheStartAndTheReportSaysHow)
{
    const struct
    {
        const char *name;
        WakeUpAlarm::Way way;
        const char *line;
    } cases[] = {
        {"systemd", WakeUpAlarm::Way::SystemdTimer, kBySystemd.c_str() + 6},
        {"helper", WakeUpAlarm::Way::Helper,
            "The computer will wake at 2:29 AM for f.zip from alpha, through the wake-up helper"},
        {"neither", WakeUpAlarm::Way::None,
            "The computer will not wake by itself for the start time of f.zip from alpha"},
    };
    for (const auto &[name, way, line] : cases) {
        SCOPED_TRACE(name);
        m_wakeUp.m_way = way;
        m_clock.Set(5, 1, 0);
        m_waking.OnAcceptJob(LaterForm());
        EXPECT_EQ(TakeEvents(),
            (Events {
                "start timer", "disable boxes", "arm: day 5 2:29", std::string("line: ") + line}));
        m_waking.OnCancelJob();
        m_waking.OnTick();
        TakeEvents();
    }
}

TEST_F(WakeUpTest, FindsTheDayAndTheMinuteBefore)
{
    const struct
    {
        const char *name;
        int nowHour;
        int nowMinute;
        const char *hour;
        const char *minute;
        int amPm;
        const char *armed; // nullptr: nothing armed, nothing said
    } cases[] = {
        {"later today", 1, 0, "2", "30", kAmPmAm, "arm: day 5 2:29"},
        {"passed today, so tomorrow", 3, 0, "2", "30", kAmPmAm, "arm: day 6 2:29"},
        {"midnight, the minute before is the day before", 22, 0, "12", "0", kAmPmAm,
            "arm: day 5 23:59"},
        {"on the hour", 9, 0, "14", "0", kAmPmNone, "arm: day 5 13:59"},
        {"two minutes ahead", 1, 0, "1", "2", kAmPmAm, "arm: day 5 1:01"},
        {"the next minute: too near to sleep", 1, 0, "1", "1", kAmPmAm, nullptr},
        {"this minute", 1, 0, "1", "0", kAmPmAm, nullptr},
    };
    for (const auto &[name, nowHour, nowMinute, hour, minute, amPm, armed] : cases) {
        SCOPED_TRACE(name);
        m_clock.Set(5, nowHour, nowMinute);
        m_waking.OnAcceptJob(LaterForm(hour, minute, amPm));
        const Events events = TakeEvents();
        if (armed) {
            ASSERT_EQ(events.size(), 4u);
            EXPECT_EQ(events[2], armed);
        } else {
            EXPECT_EQ(events, (Events {"start timer", "disable boxes"}));
        }
        m_waking.OnCancelJob();
        m_waking.OnTick();
        TakeEvents();
    }
}

TEST_F(WakeUpTest, ANowJobArmsNothing)
{
    m_waking.OnAcceptJob(NowForm());
    m_waking.OnTick();
    Complete();
    m_waking.OnTick();
    for (const std::string &event : TakeEvents())
        EXPECT_FALSE(event.starts_with("arm") || event == "disarm") << event;
}

TEST_F(WakeUpTest, IsDisarmedWhenTheJobEnds)
{
    const struct
    {
        const char *name;
        std::function<void()> end;
        const char *lastBefore; // the event just before the disarm
    } cases[] = {
        {"success", [this] { Complete(); }, "enable boxes"},
        {"final failure", [this] { FailFinally(); }, "stop timer"},
    };
    for (const auto &[name, end, lastBefore] : cases) {
        SCOPED_TRACE(name);
        StartLaterJob();
        end();
        m_waking.OnTick();
        const Events events = TakeEvents();
        const auto disarm = std::find(events.begin(), events.end(), "disarm");
        ASSERT_NE(disarm, events.end());
        EXPECT_EQ(*(disarm - 1), lastBefore);
    }
}

TEST_F(WakeUpTest, StaysArmedThroughARetry)
{
    StartLaterJob();
    FailAttempt();
    m_waking.OnTick();
    EXPECT_EQ(TakeEvents(),
        (Events {"line: f.zip from alpha failed. Waiting 60 seconds for #1 retry", "worker 60"}));
}

TEST_F(WakeUpTest, IsDisarmedAtTheCancelAndWithTheProgram)
{
    AcceptLaterJob();
    m_waking.OnCancelJob();
    EXPECT_EQ(TakeEvents(), (Events {"disarm", "line: Download canceled."}));
    m_waking.OnTick();
    TakeEvents();

    AcceptLaterJob();
    m_pWaking.reset();
    EXPECT_EQ(TakeEvents(), Events {"disarm"});
}

TEST_F(WakeUpTest, NotArmedIsNotDisarmed)
{
    m_wakeUp.m_way = WakeUpAlarm::Way::None;
    m_clock.Set(5, 1, 0);
    m_waking.OnAcceptJob(LaterForm());
    TakeEvents();
    m_waking.OnCancelJob();
    EXPECT_EQ(TakeEvents(), Events {"line: Download canceled."});
}

} // namespace
