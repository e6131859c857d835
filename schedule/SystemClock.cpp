#include "SystemClock.h"

#include <ctime>

std::optional<LocalClock::TimeOfDay> SystemClock::Now() const
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr)
        return std::nullopt;
    return TimeOfDay {local.tm_hour, local.tm_min};
}
