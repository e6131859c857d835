#pragma once

#include "system/LocalClock.h"

// The machine's own clock in the user's local time zone.
class SystemClock final : public LocalClock
{
public:
    std::optional<TimeOfDay> Now() const override;
    std::chrono::milliseconds Steady() const override;
    std::optional<std::int64_t> UtcSeconds() const override;
};
