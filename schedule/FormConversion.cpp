#include "FormConversion.h"

#include "JobFormValues.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::int64_t kLowest = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kHighest = std::numeric_limits<std::int32_t>::max();

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::int32_t Clamped(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp(value, kLowest, kHighest));
}

} // namespace

std::int32_t IntegerValueOfText(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    // Counted past the 32-bit range only far enough to know where it stops.
    std::int64_t magnitude = 0;
    for (; at < text.size() && IsDigit(text[at]); ++at)
        magnitude = std::min(magnitude * 10 + (text[at] - '0'), kHighest + 1);
    return Clamped(negative ? -magnitude : magnitude);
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
