#include "schedule/StartTime.h"

#include <cstdio>

namespace StartTime {

namespace {

std::int64_t LocalMinutes(const LocalClock::TimeOfDay &time)
{
    return time.day * kMinutesPerDay + std::int64_t {time.hour} * 60 + time.minute;
}

} // namespace

bool IsTimeOfDay(std::int32_t hour, std::int32_t minute)
{
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59;
}

bool PassedBetween(const LocalClock::TimeOfDay &previous, const LocalClock::TimeOfDay &now,
    std::int32_t hour, std::int32_t minute)
{
    if (!IsTimeOfDay(hour, minute))
        return false;
    const std::int64_t before = LocalMinutes(previous);
    std::int64_t start = previous.day * kMinutesPerDay + std::int64_t {hour} * 60 + minute;
    if (start <= before)
        start += kMinutesPerDay;
    return start < LocalMinutes(now);
}

bool IsTomorrow(const LocalClock::TimeOfDay &now, std::int32_t hour, std::int32_t minute)
{
    return hour * 60 + minute < now.hour * 60 + now.minute;
}

std::optional<LocalClock::TimeOfDay> WakeTime(
    const LocalClock::TimeOfDay &now, std::int32_t hour, std::int32_t minute)
{
    if (!IsTimeOfDay(hour, minute))
        return std::nullopt;
    std::int64_t start = now.day * kMinutesPerDay + std::int64_t {hour} * 60 + minute;
    if (IsTomorrow(now, hour, minute))
        start += kMinutesPerDay;
    const std::int64_t wake = start - 1;
    if (wake <= LocalMinutes(now))
        return std::nullopt;
    const auto minuteOfDay = static_cast<std::int32_t>(wake % kMinutesPerDay);
    return LocalClock::TimeOfDay {minuteOfDay / 60, minuteOfDay % 60, wake / kMinutesPerDay};
}

std::string Text(std::int32_t hour, std::int32_t minute)
{
    const int shownHour = hour % 12 == 0 ? 12 : hour % 12;
    char text[16];
    std::snprintf(text, sizeof text, "%d:%02d %s", shownHour, static_cast<int>(minute),
        hour < 12 ? "AM" : "PM");
    return text;
}

} // namespace StartTime
