#pragma once

#include "system/LocalClock.h"

#include <cstdint>
#include <optional>
#include <string>

// A job's start time as the tick and the window see it: an hour on the 24-hour clock and a
// minute, reached when the local clock shows both.
namespace StartTime {

inline constexpr int kMinutesPerDay = 24 * 60;

// Whether some clock shows this hour and minute (0-23, 0-59).
bool IsTimeOfDay(std::int32_t hour, std::int32_t minute);

// The start minute lies strictly between two readings of the clock: `previous` before it and
// `now` after it, as when the computer slept or the program was stopped in between. The
// start minute is the first one after `previous`; a clock put back never gives true.
bool PassedBetween(const LocalClock::TimeOfDay &previous, const LocalClock::TimeOfDay &now,
    std::int32_t hour, std::int32_t minute);

// The start minute has already passed today, so it is reached tomorrow.
bool IsTomorrow(const LocalClock::TimeOfDay &now, std::int32_t hour, std::int32_t minute);

// When to wake the computer for a start time seen at `now`: one minute before the start (today,
// or tomorrow when it has passed today). None when that moment is not after `now` (the start is
// this minute or the next) or no clock shows the start time.
std::optional<LocalClock::TimeOfDay> WakeTime(
    const LocalClock::TimeOfDay &now, std::int32_t hour, std::int32_t minute);

// The time as the form takes it, on the 12-hour clock: "2:30 AM", "12:05 PM". Only for a time
// of day.
std::string Text(std::int32_t hour, std::int32_t minute);

} // namespace StartTime
