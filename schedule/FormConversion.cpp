#include "schedule/FormConversion.h"

#include "schedule/JobFormValues.h"
#include "text/LeadingNumber.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::int64_t kLowest = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kHighest = std::numeric_limits<std::int32_t>::max();

std::int32_t Clamped(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp(value, kLowest, kHighest));
}

} // namespace

std::int32_t IntegerValueOfText(std::string_view text)
{
    // Counted past the 32-bit range only far enough to know where it stops.
    const LeadingNumber number = ReadLeadingNumber(text,
        {.blanks = true,
            .sign = true,
            .most = static_cast<std::uint64_t>(kHighest) + 1,
            .past = NumberRule::Past::Hold});
    return Clamped(number.Value());
}

std::uint32_t AttemptLimitForRetries(std::string_view retriesText)
{
    const std::int32_t retries = std::max(IntegerValueOfText(retriesText), 0);
    return static_cast<std::uint32_t>(retries) + 1;
}

std::int32_t StartHourOnClock(std::int32_t typedHour, int amPm)
{
    constexpr std::int32_t kNoon = 12;
    if (amPm == kAmPmPm)
        return typedHour == kNoon ? typedHour : Clamped(std::int64_t {typedHour} + kNoon);
    return typedHour == kNoon ? 0 : typedHour;
}

bool IsClockTime(std::int32_t hour, std::int32_t minute)
{
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59;
}
