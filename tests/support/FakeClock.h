#pragma once

#include "LocalClock.h"

// A clock that shows whatever the test sets, and counts how often it was read.
class FakeClock final : public LocalClock
{
public:
    std::optional<TimeOfDay> Now() const override
    {
        ++m_nReads;
        return m_now;
    }

    void Set(int hour, int minute) { m_now = TimeOfDay {hour, minute}; }

    std::optional<TimeOfDay> m_now = TimeOfDay {9, 0};
    mutable int m_nReads = 0;
};
