#pragma once

#include <cstdint>
#include <optional>

// The local time of day, as the tick compares it with a job's start time.
class LocalClock
{
public:
    struct TimeOfDay
    {
        std::int32_t hour = 0; // 0-23
        std::int32_t minute = 0; // 0-59
    };

    virtual ~LocalClock() = default;

    // The current local hour and minute, or none when the time can't be had.
    virtual std::optional<TimeOfDay> Now() const = 0;
};
