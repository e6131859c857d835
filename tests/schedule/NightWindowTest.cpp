// The list's night in Berlin's time zone: a start and stop across midnight, the nights daylight
// saving time begins (2027-03-28: the clock goes from 1:59 to 3:00) and ends (2027-10-31: from
// 2:59 back to 2:00), and a wall clock that jumps, each judged at a tick.

#include "schedule/NightWindow.h"
#include "schedule/SystemZone.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <vector>

namespace {

// A moment as Berlin's clock shows it, with the offset it shows it under (1: CET, 2: CEST).
struct Wall
{
    int year;
    unsigned month;
    unsigned day;
    int hour;
    int minute;
    // The offset is what tells the two showings of 2:30 on 2027-10-31 apart: with 2 the moment is
    // 00:30 UTC, with 1 it is 01:30 UTC. It is written by hand in each row, so a wrong offset
    // gives a wrong expectation.
    int offsetHours;
};

// Gives seconds since 1970-01-01 00:00 UTC by calendar arithmetic alone, without asking the
// system's time zone, so the expected values stay independent of the code under test. {2027, 1, 4,
// 1, 0, 1} is day 20822 at 1:00 less one hour, which is 20822 * 86400 = 1799020800.
std::int64_t Utc(const Wall &wall)
{
    using namespace std::chrono;
    const sys_days date {year {wall.year} / month {wall.month} / day {wall.day}};
    // The offset is subtracted because the local clock runs ahead of UTC, so the result can fall
    // on the previous UTC day: midnight CET is 23:00 UTC. The factors are widened to 64 bits
    // before multiplying, since seconds since 1970 outgrow a 32-bit int in 2038.
    return std::int64_t {date.time_since_epoch().count()} * 86400 + std::int64_t {wall.hour} * 3600
        + std::int64_t {wall.minute} * 60 - std::int64_t {wall.offsetHours} * 3600;
}

// Counts days from 1970-01-01 to a calendar date with no zone involved: 2027-01-04 gives 20822.
// LocalMoments takes and returns local days in this form.
std::int64_t Day(int y, unsigned m, unsigned d)
{
    using namespace std::chrono;
    return sys_days {year {y} / month {m} / day {d}}.time_since_epoch().count();
}

class NightWindowTest : public testing::Test
{
protected:
    // GoogleTest builds the fixture, m_zone included, before it calls SetUp, so the zone object
    // already exists when TZ is changed. TZ belongs to the whole process and is set again before
    // each test of this fixture.
    void SetUp() override
    {
        setenv("TZ", "Europe/Berlin", 1);
        // Makes the C library read TZ again; localtime_r is not required to do that by itself.
        tzset();
    }

    SystemZone m_zone;
};

using Turn = NightWindow::Turn;

TEST_F(NightWindowTest, TheLocalClockTurnsIntoMomentsOncePerTime)
{
    // The spring rows for 2:00, 2:30 and 3:00 expect one and the same moment, 01:00 UTC, because
    // the clock shows nothing between 1:59 and 3:00. In autumn 2:30 expects 00:30 UTC, its first
    // showing, while 3:00 CET is 02:00 UTC, an hour and a half later.
    const struct
    {
        const char *name;
        std::int64_t day;
        ClockTime time;
        Wall expected;
    } cases[] = {
        {"a winter night", Day(2027, 1, 4), {1, 0}, {2027, 1, 4, 1, 0, 1}},
        {"a summer night", Day(2027, 7, 4), {1, 0}, {2027, 7, 4, 1, 0, 2}},
        {"midnight", Day(2027, 1, 4), {0, 0}, {2027, 1, 4, 0, 0, 1}},
        {"before the clock goes forward", Day(2027, 3, 28), {1, 59}, {2027, 3, 28, 1, 59, 1}},
        {"2:30 does not exist: 3:00 is taken", Day(2027, 3, 28), {2, 30}, {2027, 3, 28, 3, 0, 2}},
        {"2:00 does not exist either", Day(2027, 3, 28), {2, 0}, {2027, 3, 28, 3, 0, 2}},
        {"3:00 after the gap", Day(2027, 3, 28), {3, 0}, {2027, 3, 28, 3, 0, 2}},
        {"2:30 twice: the first counts", Day(2027, 10, 31), {2, 30}, {2027, 10, 31, 2, 30, 2}},
        {"3:00 after the clock went back", Day(2027, 10, 31), {3, 0}, {2027, 10, 31, 3, 0, 1}},
        {"1:30 before the clock goes back", Day(2027, 10, 31), {1, 30}, {2027, 10, 31, 1, 30, 2}},
    };
    for (const auto &[name, day, time, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(LocalMoments::At(m_zone, day, time), Utc(expected));
        // The way back must give the local day, not the UTC one. The midnight row shows the
        // difference: 0:00 CET on January 4 is 23:00 UTC on January 3, so dividing the seconds by
        // 86400 would give 20821 instead of 20822.
        EXPECT_EQ(LocalMoments::LocalDay(m_zone, Utc(expected)), day);
    }
}

TEST_F(NightWindowTest, EachTickJudgesTheNightByTheWallClock)
{
    // An empty time means something different in each position: as a start, the night begins when
    // the window is armed; as a stop, the night has no end.
    const std::optional<ClockTime> now;
    struct Tick
    {
        std::optional<Wall> wall; // none: the clock could not be read
        // What Judge must return at this tick. Opened and Closed mark a change against the ticks
        // before, so a further tick inside the same night expects Unchanged.
        Turn turn;
    };
    // The start belongs to the night and the stop does not: with 23:00 to 2:00, the tick at 23:00
    // opens, 1:59 is still inside and 2:00 closes. A night in which no tick falls gives neither
    // Opened nor Closed, as in the row ticked at 0:30 and then at 8:00.
    const struct
    {
        const char *name;
        std::optional<ClockTime> start;
        std::optional<ClockTime> stop;
        // The moment the window is made. It decides whether a start without a stop is already
        // past: armed at 3:00, a 1:00 start waits for the next day, while armed at 1:00 it opens
        // at once.
        Wall armed;
        // Judged in turn by one window, so the order matters and a row cannot be shuffled. In the
        // autumn rows the wall time goes from 2:59 to 2:00 while the moments still rise, from
        // 00:59 to 01:00 UTC; only the rows with a clock put back really go backwards.
        std::vector<Tick> ticks;
    } cases[] = {
        {"across midnight", ClockTime {23, 0}, ClockTime {2, 0}, {2027, 1, 4, 20, 0, 1},
            {{Wall {2027, 1, 4, 22, 59, 1}, Turn::Unchanged},
                {Wall {2027, 1, 4, 23, 0, 1}, Turn::Opened},
                {Wall {2027, 1, 5, 0, 30, 1}, Turn::Unchanged},
                {Wall {2027, 1, 5, 1, 59, 1}, Turn::Unchanged},
                {Wall {2027, 1, 5, 2, 0, 1}, Turn::Closed},
                {Wall {2027, 1, 5, 22, 59, 1}, Turn::Unchanged},
                {Wall {2027, 1, 5, 23, 0, 1}, Turn::Opened}}},
        {"the clock goes forward over the start: 3:00 is taken", ClockTime {2, 30},
            ClockTime {7, 0}, {2027, 3, 27, 22, 0, 1},
            {{Wall {2027, 3, 28, 1, 59, 1}, Turn::Unchanged},
                {Wall {2027, 3, 28, 3, 0, 2}, Turn::Opened},
                {Wall {2027, 3, 28, 6, 59, 2}, Turn::Unchanged},
                {Wall {2027, 3, 28, 7, 0, 2}, Turn::Closed}}},
        {"the clock goes forward over the stop", ClockTime {1, 0}, ClockTime {2, 30},
            {2027, 3, 27, 22, 0, 1},
            {{Wall {2027, 3, 28, 1, 0, 1}, Turn::Opened},
                {Wall {2027, 3, 28, 1, 59, 1}, Turn::Unchanged},
                {Wall {2027, 3, 28, 3, 0, 2}, Turn::Closed}}},
        {"the clock goes back over the start: it counts once", ClockTime {2, 30}, ClockTime {7, 0},
            {2027, 10, 30, 22, 0, 2},
            {{Wall {2027, 10, 31, 2, 29, 2}, Turn::Unchanged},
                {Wall {2027, 10, 31, 2, 30, 2}, Turn::Opened},
                {Wall {2027, 10, 31, 2, 59, 2}, Turn::Unchanged},
                {Wall {2027, 10, 31, 2, 0, 1}, Turn::Unchanged},
                {Wall {2027, 10, 31, 2, 30, 1}, Turn::Unchanged},
                {Wall {2027, 10, 31, 6, 59, 1}, Turn::Unchanged},
                {Wall {2027, 10, 31, 7, 0, 1}, Turn::Closed}}},
        {"the clock goes back over the stop: it counts once", ClockTime {1, 0}, ClockTime {2, 30},
            {2027, 10, 30, 22, 0, 2},
            {{Wall {2027, 10, 31, 1, 0, 2}, Turn::Opened},
                {Wall {2027, 10, 31, 2, 30, 2}, Turn::Closed},
                {Wall {2027, 10, 31, 2, 0, 1}, Turn::Unchanged},
                {Wall {2027, 10, 31, 2, 30, 1}, Turn::Unchanged},
                {Wall {2027, 10, 31, 2, 31, 1}, Turn::Unchanged}}},
        {"a clock that jumps past the stop", ClockTime {1, 0}, ClockTime {7, 0},
            {2027, 1, 4, 20, 0, 1},
            {{Wall {2027, 1, 5, 1, 0, 1}, Turn::Opened},
                {Wall {2027, 1, 5, 9, 15, 1}, Turn::Closed}}},
        {"a clock put back into the night", ClockTime {1, 0}, ClockTime {7, 0},
            {2027, 1, 4, 20, 0, 1},
            {{Wall {2027, 1, 5, 1, 0, 1}, Turn::Opened}, {Wall {2027, 1, 5, 7, 0, 1}, Turn::Closed},
                {Wall {2027, 1, 5, 6, 30, 1}, Turn::Opened}}},
        {"a clock put back before the start", ClockTime {1, 0}, ClockTime {7, 0},
            {2027, 1, 4, 20, 0, 1},
            {{Wall {2027, 1, 5, 1, 30, 1}, Turn::Opened},
                {Wall {2027, 1, 5, 0, 45, 1}, Turn::Closed}}},
        {"a night slept through", ClockTime {1, 0}, ClockTime {7, 0}, {2027, 1, 4, 20, 0, 1},
            {{Wall {2027, 1, 5, 0, 30, 1}, Turn::Unchanged},
                {Wall {2027, 1, 5, 8, 0, 1}, Turn::Unchanged}}},
        {"armed inside the night: open at once", ClockTime {1, 0}, ClockTime {7, 0},
            {2027, 1, 5, 3, 0, 1},
            {{Wall {2027, 1, 5, 3, 0, 1}, Turn::Opened},
                {Wall {2027, 1, 5, 7, 0, 1}, Turn::Closed}}},
        {"a start without a stop already past waits for tomorrow", ClockTime {1, 0}, now,
            {2027, 1, 5, 3, 0, 1},
            {{Wall {2027, 1, 5, 3, 0, 1}, Turn::Unchanged},
                {Wall {2027, 1, 6, 0, 59, 1}, Turn::Unchanged},
                {Wall {2027, 1, 6, 1, 0, 1}, Turn::Opened},
                {Wall {2027, 1, 8, 12, 0, 1}, Turn::Unchanged}}},
        {"a start in the minute it is armed in", ClockTime {1, 0}, now, {2027, 1, 5, 1, 0, 1},
            {{Wall {2027, 1, 5, 1, 0, 1}, Turn::Opened}}},
        {"now, with a stop: once", now, ClockTime {7, 0}, {2027, 1, 4, 22, 0, 1},
            {{Wall {2027, 1, 4, 22, 0, 1}, Turn::Opened},
                {Wall {2027, 1, 5, 6, 59, 1}, Turn::Unchanged},
                {Wall {2027, 1, 5, 7, 0, 1}, Turn::Closed},
                {Wall {2027, 1, 5, 22, 0, 1}, Turn::Unchanged},
                {Wall {2027, 1, 6, 6, 0, 1}, Turn::Unchanged}}},
        {"now, without a stop: always", now, now, {2027, 1, 4, 22, 0, 1},
            {{Wall {2027, 1, 4, 22, 0, 1}, Turn::Opened},
                {Wall {2027, 1, 9, 7, 0, 1}, Turn::Unchanged}}},
        {"an unreadable clock changes nothing", ClockTime {1, 0}, ClockTime {7, 0},
            {2027, 1, 4, 20, 0, 1},
            {{Wall {2027, 1, 5, 1, 0, 1}, Turn::Opened}, {std::nullopt, Turn::Unchanged},
                {Wall {2027, 1, 5, 7, 0, 1}, Turn::Closed}, {std::nullopt, Turn::Unchanged}}},
        {"a start and stop at the same time: no night", ClockTime {1, 0}, ClockTime {1, 0},
            {2027, 1, 4, 20, 0, 1},
            {{Wall {2027, 1, 5, 1, 0, 1}, Turn::Unchanged},
                {Wall {2027, 1, 5, 13, 0, 1}, Turn::Unchanged}}},
    };
    for (const auto &[name, start, stop, armed, ticks] : cases) {
        SCOPED_TRACE(name);
        // A new window for each row, so that no night left open by one row changes the turns of
        // the next.
        NightWindow window(m_zone, start, stop, Utc(armed));
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            SCOPED_TRACE(i);
            const auto &[wall, turn] = ticks[i];
            // An unreadable clock is passed as an empty optional rather than as 0, because 0 is a
            // real moment, the start of 1970.
            EXPECT_EQ(window.Judge(wall ? std::optional(Utc(*wall)) : std::nullopt), turn);
        }
    }
}

// No tick is judged here: NextStart and StopOf are asked on a const window at the moment it was
// armed, so their answers come from the times and that moment alone.
TEST_F(NightWindowTest, TheNextStartAndTheStopAreTheMomentsTheClockShowsThem)
{
    const std::optional<ClockTime> now;
    const struct
    {
        const char *name;
        std::optional<ClockTime> start;
        std::optional<ClockTime> stop;
        Wall at;
        // The first start after `at`, even while a night is running: at 23:30 in a night begun at
        // 23:00 it is 23:00 of the next day. Empty when the night starts with "now".
        std::optional<Wall> nextStart;
        // Empty when `at` lies outside the night, which includes the stop itself: at 7:00 sharp a
        // 1:00 to 7:00 night is over. In the spring gap a 2:30 stop becomes 3:00 CEST, only 30
        // minutes after 1:30 CET.
        std::optional<Wall> stopAt;
    } cases[] = {
        {"at the stop, the next night's start", ClockTime {1, 0}, ClockTime {7, 0},
            {2027, 1, 5, 7, 0, 1}, Wall {2027, 1, 6, 1, 0, 1}, std::nullopt},
        {"inside the night, its stop", ClockTime {23, 0}, ClockTime {2, 0}, {2027, 1, 4, 23, 30, 1},
            Wall {2027, 1, 5, 23, 0, 1}, Wall {2027, 1, 5, 2, 0, 1}},
        {"a start in the spring gap", ClockTime {2, 30}, ClockTime {7, 0}, {2027, 3, 27, 8, 0, 1},
            Wall {2027, 3, 28, 3, 0, 2}, std::nullopt},
        {"a stop in the spring gap", ClockTime {1, 0}, ClockTime {2, 30}, {2027, 3, 28, 1, 30, 1},
            Wall {2027, 3, 29, 1, 0, 2}, Wall {2027, 3, 28, 3, 0, 2}},
        {"a start the clock shows twice", ClockTime {2, 30}, ClockTime {7, 0},
            {2027, 10, 30, 8, 0, 2}, Wall {2027, 10, 31, 2, 30, 2}, std::nullopt},
        {"a stop the clock shows twice", ClockTime {1, 0}, ClockTime {2, 30},
            {2027, 10, 31, 1, 30, 2}, Wall {2027, 11, 1, 1, 0, 1}, Wall {2027, 10, 31, 2, 30, 2}},
        {"now: no next start", now, ClockTime {7, 0}, {2027, 1, 4, 22, 0, 1}, std::nullopt,
            Wall {2027, 1, 5, 7, 0, 1}},
    };
    for (const auto &[name, start, stop, at, nextStart, stopAt] : cases) {
        SCOPED_TRACE(name);
        const NightWindow window(m_zone, start, stop, Utc(at));
        // Optionals are compared whole, so an empty expectation matches only an empty answer, not
        // a moment of 0.
        EXPECT_EQ(
            window.NextStart(Utc(at)), nextStart ? std::optional(Utc(*nextStart)) : std::nullopt);
        EXPECT_EQ(window.StopOf(Utc(at)), stopAt ? std::optional(Utc(*stopAt)) : std::nullopt);
    }
}

} // namespace
