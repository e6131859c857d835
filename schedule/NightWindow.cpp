/*
 * Works out when a list may run from optional local start and stop times, in UTC seconds.
 * LocalMoments turns a local day and time into a moment by the zone's offsets, also around clock
 * changes. NightWindow builds its nights on that: IsOpen and StopOf answer for a given moment, and
 * Judge compares the answer with the last one kept in m_bOpen and reports only a change.
 */
#include "schedule/NightWindow.h"

#include "schedule/LocalZone.h"

#include <algorithm>

namespace LocalMoments {

namespace {

std::int64_t FloorDiv(std::int64_t value, std::int64_t by)
{
    // Division in C++ rounds toward zero, which is wrong for moments before 1970: -1 / 60 is 0
    // with a rest of -1, so one is taken off to give -1. This holds for a positive `by`.
    const std::int64_t quotient = value / by;
    return value % by < 0 ? quotient - 1 : quotient;
}

} // namespace

std::int64_t MinuteStart(const LocalZone &zone, std::int64_t utcSeconds)
{
    // The minute is cut in local time, as an offset need not be whole minutes: at 100 seconds with
    // an offset of 30, local 130 is 10 past its minute, which gives 90.
    const std::int64_t local = utcSeconds + zone.OffsetSeconds(utcSeconds);
    return utcSeconds - (local - FloorDiv(local, 60) * 60);
}

std::int64_t LocalDay(const LocalZone &zone, std::int64_t utcSeconds)
{
    return FloorDiv(utcSeconds + zone.OffsetSeconds(utcSeconds), kSecondsPerDay);
}

std::int64_t At(const LocalZone &zone, std::int64_t day, ClockTime time)
{
    const std::int64_t local =
        day * kSecondsPerDay + std::int64_t {time.hour} * 3600 + std::int64_t {time.minute} * 60;
    // The clock changes at most once around a time of day: the offsets a day before and a day
    // after are the two it can have.
    const std::int64_t before = local - zone.OffsetSeconds(local - kSecondsPerDay);
    const std::int64_t after = local - zone.OffsetSeconds(local + kSecondsPerDay);
    std::optional<std::int64_t> first;
    // A reading counts only if the zone shows the wanted local time at that moment. When the clock
    // goes back, both readings can pass, and the earlier one is taken.
    for (const std::int64_t moment : {before, after}) {
        if (moment + zone.OffsetSeconds(moment) == local)
            first = first ? std::min(*first, moment) : moment;
    }
    if (first)
        return *first;
    // The clock never shows it: the change lies between the two readings. Its moment is the
    // first one with the later offset.
    std::int64_t low = std::min(before, after);
    std::int64_t high = std::max(before, after);
    const std::int64_t lowOffset = zone.OffsetSeconds(low);
    // `low` keeps the earlier offset and `high` the later one until they are neighbors. If 2:00
    // jumps to 3:00, a time of 2:30 gives the moment that shows 3:00.
    while (high - low > 1) {
        const std::int64_t middle = low + (high - low) / 2;
        if (zone.OffsetSeconds(middle) == lowOffset)
            low = middle;
        else
            high = middle;
    }
    return high;
}

std::int64_t Next(const LocalZone &zone, std::int64_t utcSeconds, ClockTime time, bool orAt)
{
    const std::int64_t today = LocalDay(zone, utcSeconds);
    // Begins with yesterday because a late time skipped by a clock change can fall on today's
    // first moment.
    for (std::int64_t day = today - 1;; ++day) {
        const std::int64_t moment = At(zone, day, time);
        if (moment > utcSeconds || (orAt && moment == utcSeconds))
            return moment;
    }
}

} // namespace LocalMoments

// The start is sought from the beginning of the current minute: armed at 1:00:20 with a start of
// 1:00, the list starts now and not tomorrow.
NightWindow::NightWindow(const LocalZone &zone, std::optional<ClockTime> start,
    std::optional<ClockTime> stop, std::int64_t armedAt)
    : m_zone(zone)
    , m_start(start)
    , m_stop(stop)
    , m_firstStart(start
              ? LocalMoments::Next(zone, LocalMoments::MinuteStart(zone, armedAt), *start, true)
              : armedAt)
{
    // A stop without a start happens once, at the first such time strictly after arming. With a
    // start, each night's stop is worked out by NightOf.
    if (!start && stop)
        m_firstStop = LocalMoments::Next(zone, armedAt, *stop);
}

NightWindow::Night NightWindow::NightOf(std::int64_t day) const
{
    const std::int64_t start = LocalMoments::At(m_zone, day, *m_start);
    // For a start of 23:00 and a stop of 7:00 this finds the next day's 7:00. The start's own
    // moment is allowed, so a night whose start and stop are both skipped by one clock change is
    // empty, not a day long.
    return {start, LocalMoments::Next(m_zone, start, *m_stop, true)};
}

bool NightWindow::IsOpen(std::int64_t now) const
{
    // Without a start the list is open from the beginning until its stop; with a start alone it
    // opens once and stays open.
    if (!m_start)
        return !m_firstStop || now < *m_firstStop;
    if (!m_stop)
        return now >= m_firstStart;
    return StopOf(now).has_value();
}

std::optional<std::int64_t> NightWindow::NextStart(std::int64_t now) const
{
    if (!m_start)
        return std::nullopt;
    if (now < m_firstStart)
        return m_firstStart;
    // Strictly after now: asked at the very moment of a start, it gives the following one.
    return LocalMoments::Next(m_zone, now, *m_start);
}

std::optional<std::int64_t> NightWindow::StopOf(std::int64_t now) const
{
    if (!m_stop)
        return std::nullopt;
    if (!m_start)
        return now < *m_firstStop ? m_firstStop : std::nullopt;
    // A night lasts at most a day: the one open now started today or yesterday.
    const std::int64_t today = LocalMoments::LocalDay(m_zone, now);
    // At 3:00, a night from 23:00 to 7:00 is found under yesterday. The stop itself is outside the
    // night, so at 7:00 sharp it is over.
    for (const std::int64_t day : {today - 1, today}) {
        const Night night = NightOf(day);
        if (night.start <= now && now < night.stop)
            return night.stop;
    }
    return std::nullopt;
}

NightWindow::Turn NightWindow::Judge(std::optional<std::int64_t> now)
{
    // Without a clock reading the last state stands, so a change is reported at the next reading
    // instead of being lost.
    if (!now)
        return Turn::Unchanged;
    const bool open = IsOpen(*now);
    if (open == m_bOpen)
        return Turn::Unchanged;
    m_bOpen = open;
    return open ? Turn::Opened : Turn::Closed;
}
