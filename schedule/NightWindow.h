#pragma once

#include <cstdint>
#include <optional>

class LocalZone;

// A time of day as the night's settings give it: an hour on the 24-hour clock and a minute.
struct ClockTime
{
    std::int32_t hour = 0; // 0-23
    std::int32_t minute = 0; // 0-59

    friend bool operator==(const ClockTime &, const ClockTime &) = default;
};

// Moments of the local clock, in seconds since 1970 in UTC.
namespace LocalMoments {

inline constexpr std::int64_t kSecondsPerDay = std::int64_t {24} * 60 * 60;

// The local date at `utcSeconds`, in days since 1 January 1970.
std::int64_t LocalDay(const LocalZone &zone, std::int64_t utcSeconds);

// The first second of the local minute that holds `utcSeconds`.
std::int64_t MinuteStart(const LocalZone &zone, std::int64_t utcSeconds);

// The moment the local clock first shows `time` on the local date `day`. On the night the
// clock is put back, a time it shows twice is the first of the two; on the night it is put
// forward, a time it never shows is the first moment after the gap (2:30 is 3:00).
std::int64_t At(const LocalZone &zone, std::int64_t day, ClockTime time);

// The first moment after `utcSeconds` (or at it, with `orAt`) at which the local clock shows
// `time` as At gives it.
std::int64_t Next(
    const LocalZone &zone, std::int64_t utcSeconds, ClockTime time, bool orAt = false);

} // namespace LocalMoments

// The list's night: when it starts ("Now" or a time of day) and when it must stop (or never),
// night after night. Judged afresh from the wall clock at every tick, so that a clock that jumps
// (a sleep, NTP, the user) is read as it shows, and through the time zone, so that the nights
// daylight saving time begins and ends have their start and stop once each.
class NightWindow
{
public:
    // A start of none is "Now": the window is open from the moment the list is started,
    // `armedAt`, to the first stop after it, and opens no more by itself. A start time opens it
    // at that time every night (from the minute it was armed in, as a job's start time is
    // reached); a stop time closes it at the first stop at or after each start. A window armed
    // inside a night is open at once. A start and stop at the same time give a night of no
    // length.
    NightWindow(const LocalZone &zone, std::optional<ClockTime> start,
        std::optional<ClockTime> stop, std::int64_t armedAt);

    // Whether downloads may run at `now`.
    bool IsOpen(std::int64_t now) const;
    // The next moment after `now` the window opens by itself; none for "Now".
    std::optional<std::int64_t> NextStart(std::int64_t now) const;
    // When the window open at `now` closes; none when it is closed or never closes.
    std::optional<std::int64_t> StopOf(std::int64_t now) const;
    // The window has a start time or a stop time: there is a night to be inside of.
    bool HasNight() const { return m_start.has_value() || m_stop.has_value(); }

    enum class Turn {
        Unchanged,
        Opened,
        Closed,
    };
    // The tick's judgement: whether the window opened or closed since the last one (the first
    // judgement of an open window is Opened). No reading of the clock changes nothing.
    Turn Judge(std::optional<std::int64_t> now);

private:
    // The night that started on the local date `day`: its start and its stop.
    struct Night
    {
        std::int64_t start;
        std::int64_t stop;
    };
    Night NightOf(std::int64_t day) const;

    const LocalZone &m_zone;
    std::optional<ClockTime> m_start;
    std::optional<ClockTime> m_stop;
    std::int64_t m_firstStart; // the first start at or after the minute it was armed in
    std::optional<std::int64_t> m_firstStop; // with "Now": the first stop after arming
    bool m_bOpen = false; // as the last judgement found it
};
