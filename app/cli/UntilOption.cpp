/*
 * Turns a typed hour, minute and AM/PM choice into a checked time of day, and works out when a run
 * stops.
 */
#include "app/cli/UntilOption.h"

#include "schedule/FormConversion.h"

namespace UntilOption {

std::optional<ClockTime> Read(const std::string &hour, const std::string &minute, int amPm)
{
    const std::int32_t onClock = StartHourOnClock(IntegerValueOfText(hour), amPm);
    const std::int32_t minuteValue = IntegerValueOfText(minute);
    if (!IsClockTime(onClock, minuteValue))
        return std::nullopt;
    return ClockTime {onClock, minuteValue};
}

std::int64_t StopMoment(
    const LocalZone &zone, std::int64_t now, std::optional<ClockTime> at, ClockTime until)
{
    const std::int64_t start =
        at ? LocalMoments::Next(zone, LocalMoments::MinuteStart(zone, now), *at, true) : now;
    // Searched from the start, not from now: at 22:00, a 23:00 start with until 22:30 stops
    // tomorrow.
    return LocalMoments::Next(zone, start, until);
}

} // namespace UntilOption
