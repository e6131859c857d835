#pragma once

#include "system/LocalClock.h"

// A clock that shows whatever the test sets, and counts how often its time of day was read.
class FakeClock final : public LocalClock
{
public:
    std::optional<TimeOfDay> Now() const override
    {
        ++m_nReads;
        return m_now;
    }
    std::chrono::milliseconds Steady() const override { return m_steady; }
    std::optional<std::int64_t> UtcSeconds() const override { return m_utcSeconds; }

    // The time of day on the day already shown (day 0 at first).
    void Set(int hour, int minute) { m_now = TimeOfDay {hour, minute, m_now ? m_now->day : 0}; }
    void Set(std::int64_t day, int hour, int minute) { m_now = TimeOfDay {hour, minute, day}; }
    // Moves the steady time on.
    void Advance(std::chrono::milliseconds by) { m_steady += by; }

    std::optional<TimeOfDay> m_now = TimeOfDay {9, 0};
    std::chrono::milliseconds m_steady {0};
    // Sunday 3 January 2027, 22:00:00 UTC.
    std::optional<std::int64_t> m_utcSeconds = 1'799'013'600;
    mutable int m_nReads = 0;
};
