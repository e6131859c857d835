#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

// The local time of day, as the tick compares it with a job's start time, and a steady time for
// rates and countdowns.
class LocalClock
{
public:
    struct TimeOfDay
    {
        std::int32_t hour = 0; // 0-23
        std::int32_t minute = 0; // 0-59
        // The local date, in days since 1 January 1970, so that times of different days compare.
        std::int64_t day = 0;
    };

    virtual ~LocalClock() = default;

    // The current local date, hour and minute, or none when the time can't be had.
    virtual std::optional<TimeOfDay> Now() const = 0;

    // A time that only moves forward, whatever is done to the clock, from an arbitrary start.
    virtual std::chrono::milliseconds Steady() const = 0;

    // The current time in seconds since 1970 in UTC, as a server's dates are read against it;
    // none when it can't be had.
    virtual std::optional<std::int64_t> UtcSeconds() const = 0;
};
