// A start minute that passes between two ticks of a waiting job, as while the computer slept
// or the program was stopped, starts the first attempt at the later tick.

#include "tests/schedule/SchedulerFixture.h"

#include "schedule/JobFormValues.h"

#include <string>
#include <vector>

using Events = std::vector<std::string>;

namespace {

const std::string kMissed = "line: Missed the start time of f.zip from alpha while the computer "
                            "slept or the program was stopped. Starting now";

struct Reading
{
    std::int64_t day;
    int hour;
    int minute;
};

JobFormValues StartAt(const char *hour, const char *minute)
{
    JobFormValues form;
    form.m_strAddressText = "http://alpha/pub/f.zip";
    form.m_strHourText = hour; // on the 24-hour clock: no AM/PM button chosen
    form.m_strMinuteText = minute;
    form.m_nAmPm = kAmPmNone;
    return form;
}

TEST_F(SchedulerTest, AStartMinuteBetweenTwoTicksStartsTheJobAtTheLaterOne)
{
    const struct
    {
        const char *name;
        const char *hour;
        const char *minute;
        std::vector<Reading> ticks;
        Events events; // at the last tick
    } cases[] = {
        {"a minute slept through", "2", "30", {{5, 2, 29}, {5, 2, 31}}, {kMissed, "worker 0"}},
        {"the start minute itself", "2", "30", {{5, 2, 29}, {5, 2, 30}}, {"worker 0"}},
        {"hours slept through", "2", "30", {{5, 0, 10}, {5, 7, 45}}, {kMissed, "worker 0"}},
        {"midnight slept through", "0", "0", {{5, 23, 58}, {6, 0, 5}}, {kMissed, "worker 0"}},
        {"the last minute before midnight", "23", "59", {{5, 23, 58}, {6, 0, 0}},
            {kMissed, "worker 0"}},
        {"past midnight, not yet the start", "0", "20", {{5, 23, 50}, {6, 0, 10}}, {}},
        {"a day and more slept through", "2", "30", {{5, 1, 0}, {6, 1, 0}}, {kMissed, "worker 0"}},
        {"the start comes the day after the previous tick", "2", "30", {{5, 2, 31}, {6, 2, 29}},
            {}},
        {"the clock put back over the start", "2", "30", {{5, 3, 0}, {5, 2, 0}}, {}},
        {"only one tick after OK, however late", "2", "30", {{5, 2, 31}}, {}},
        {"an unreadable clock in between", "2", "30", {{5, 2, 29}, {-1, 0, 0}, {5, 2, 31}}, {}},
    };
    for (const auto &[name, hour, minute, ticks, events] : cases) {
        SCOPED_TRACE(name);
        m_scheduler.OnAcceptJob(StartAt(hour, minute));
        TakeEvents();
        for (const Reading &tick : ticks) {
            if (tick.day < 0)
                m_clock.m_now.reset();
            else
                m_clock.Set(tick.day, tick.hour, tick.minute);
            TakeEvents();
            m_scheduler.OnTick();
        }
        EXPECT_EQ(TakeEvents(), events);
        m_scheduler.OnCancelJob();
        m_scheduler.OnTick();
        TakeEvents();
    }
}

TEST_F(SchedulerTest, AStartMinuteAlreadyPassedAtOkIsCaughtUpOnlyTheNextDay)
{
    m_clock.Set(5, 14, 31);
    m_scheduler.OnAcceptJob(StartAt("14", "30"));
    // A night slept through that wakes just before the start time the next day: still waiting.
    m_scheduler.OnTick();
    m_clock.Set(6, 14, 29);
    m_scheduler.OnTick();
    TakeEvents();
    EXPECT_EQ(m_job.m_bWaiting, 1);
    // Slept through it once more.
    m_clock.Set(6, 16, 0);
    m_scheduler.OnTick();
    EXPECT_EQ(TakeEvents(), (Events {kMissed, "worker 0"}));
    EXPECT_EQ(m_job.m_nAttempt, 1u);
}

TEST_F(SchedulerTest, EveryMinuteRoundTheClockWithATickAMinuteApartStartsOnTime)
{
    // A tick in every minute: the start is never missed, midnight included, and never late.
    for (const auto &[hour, minute] : {std::pair {"0", "0"}, {"23", "59"}, {"11", "0"}}) {
        SCOPED_TRACE(std::string(hour) + ":" + minute);
        m_clock.Set(5, 12, 1);
        m_scheduler.OnAcceptJob(StartAt(hour, minute));
        TakeEvents();
        std::int64_t minutes = 5 * 24 * 60 + 12 * 60 + 1;
        while (m_job.m_bWaiting) {
            m_clock.Set(minutes / (24 * 60), static_cast<int>(minutes / 60 % 24),
                static_cast<int>(minutes % 60));
            m_scheduler.OnTick();
            ++minutes;
        }
        EXPECT_EQ(TakeEvents(), Events {"worker 0"});
        EXPECT_EQ(m_clock.m_now->hour, std::stoi(hour));
        EXPECT_EQ(m_clock.m_now->minute, std::stoi(minute));
        Complete();
        m_scheduler.OnTick();
    }
}

} // namespace
