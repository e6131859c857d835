#pragma once

#include <cstdint>
#include <string_view>

// How the OK command reads the numbers typed into the form's boxes.

// Leading blanks are skipped, an optional sign is taken, then decimal digits up to the first
// character that is not a digit; a text without such digits gives 0. A value beyond the 32-bit
// range stops at the nearest end of it.
std::int32_t IntegerValueOfText(std::string_view text);

// The number of attempts a job may make: the retries typed plus one. A negative number of
// retries counts as none, so the job makes exactly one attempt.
std::uint32_t AttemptLimitForRetries(std::string_view retriesText);

// The typed hour on the 24-hour clock: with PM an hour other than 12 gains 12; with AM, or no
// button chosen, 12 becomes 0. No other hour changes, so 13 PM gives 25, which no clock shows:
// see IsClockTime.
std::int32_t StartHourOnClock(std::int32_t typedHour, int amPm);

// Whether a clock ever shows this hour (0 to 23) and minute (0 to 59).
bool IsClockTime(std::int32_t hour, std::int32_t minute);
