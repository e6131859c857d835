#include "system/SystemClock.h"

#include <ctime>

std::optional<LocalClock::TimeOfDay> SystemClock::Now() const
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr)
        return std::nullopt;
    using namespace std::chrono;
    const year_month_day date {year {local.tm_year + 1900},
        month {static_cast<unsigned>(local.tm_mon + 1)},
        day {static_cast<unsigned>(local.tm_mday)}};
    return TimeOfDay {local.tm_hour, local.tm_min, sys_days {date}.time_since_epoch().count()};
}

std::chrono::milliseconds SystemClock::Steady() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

std::optional<std::int64_t> SystemClock::UtcSeconds() const
{
    const std::time_t now = std::time(nullptr);
    if (now == static_cast<std::time_t>(-1))
        return std::nullopt;
    return static_cast<std::int64_t>(now);
}
