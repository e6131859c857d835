#include "transfer/http/RetryAfter.h"

#include "text/Characters.h"
#include "text/LeadingNumber.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <limits>

namespace {

constexpr std::int64_t kLargest = std::numeric_limits<std::int32_t>::max();

constexpr std::array<std::string_view, 12> kMonths = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool IsAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Reads exactly `count` digits at the front of `text` and moves past them.
std::optional<int> TakeDigits(std::string_view &text, std::size_t count)
{
    if (text.size() < count)
        return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!IsDigit(text[i]))
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    text.remove_prefix(count);
    return value;
}

bool Take(std::string_view &text, std::string_view expected)
{
    if (!text.starts_with(expected))
        return false;
    text.remove_prefix(expected.size());
    return true;
}

// A month's three letters, as HTTP writes them: 1 to 12.
std::optional<unsigned> TakeMonth(std::string_view &text)
{
    for (std::size_t i = 0; i < kMonths.size(); ++i) {
        if (Take(text, kMonths[i]))
            return static_cast<unsigned>(i + 1);
    }
    return std::nullopt;
}

// "HH:MM:SS" as seconds into the day.
std::optional<int> TakeTime(std::string_view &text)
{
    const auto hour = TakeDigits(text, 2);
    if (!hour || !Take(text, ":"))
        return std::nullopt;
    const auto minute = TakeDigits(text, 2);
    if (!minute || !Take(text, ":"))
        return std::nullopt;
    const auto second = TakeDigits(text, 2);
    // 60: a leap second.
    if (!second || *hour > 23 || *minute > 59 || *second > 60)
        return std::nullopt;
    return *hour * 3600 + *minute * 60 + *second;
}

// The day's name and what follows it: ", " in the preferred and the RFC 850 forms (a full name
// there), a space in asctime's.
std::string_view AfterDayName(std::string_view text, char separator)
{
    const std::size_t end = text.find(separator);
    if (end == std::string_view::npos || end < 3)
        return {};
    for (std::size_t i = 0; i < end; ++i) {
        if (!IsAsciiLetter(text[i]))
            return {};
    }
    return text.substr(end + 1);
}

std::optional<std::int64_t> SecondsSinceEpoch(int year, unsigned month, int day, int seconds)
{
    using namespace std::chrono;
    const year_month_day date {std::chrono::year {year}, std::chrono::month {month},
        std::chrono::day {static_cast<unsigned>(day)}};
    if (!date.ok())
        return std::nullopt;
    return sys_days {date}.time_since_epoch().count() * std::int64_t {86400} + seconds;
}

// The year of a two-digit one: the latest with those digits that is not more than 50 years
// after `nowYear` (RFC 9110, 5.6.7).
int FullYear(int twoDigits, int nowYear)
{
    int year = nowYear - nowYear % 100 + twoDigits;
    if (year > nowYear + 50)
        year -= 100;
    return year;
}

int YearOf(std::int64_t secondsSinceEpoch)
{
    using namespace std::chrono;
    const sys_days day {days {secondsSinceEpoch / 86400 - (secondsSinceEpoch % 86400 < 0 ? 1 : 0)}};
    return static_cast<int>(year_month_day {day}.year());
}

std::optional<std::int64_t> ParseHttpDate(std::string_view text, std::int64_t now)
{
    // The preferred form, "Sun, 06 Nov 1994 08:49:37 GMT", and RFC 850's,
    // "Sunday, 06-Nov-94 08:49:37 GMT".
    if (std::string_view rest = AfterDayName(text, ','); Take(rest, " ")) {
        const auto day = TakeDigits(rest, 2);
        const bool obsolete = rest.starts_with('-');
        if (!day || !Take(rest, obsolete ? "-" : " "))
            return std::nullopt;
        const auto month = TakeMonth(rest);
        if (!month || !Take(rest, obsolete ? "-" : " "))
            return std::nullopt;
        auto year = TakeDigits(rest, obsolete ? 2 : 4);
        if (!year || !Take(rest, " "))
            return std::nullopt;
        if (obsolete)
            *year = FullYear(*year, YearOf(now));
        const auto time = TakeTime(rest);
        if (!time || rest != " GMT")
            return std::nullopt;
        return SecondsSinceEpoch(*year, *month, *day, *time);
    }
    // asctime's, "Sun Nov  6 08:49:37 1994".
    std::string_view rest = AfterDayName(text, ' ');
    const auto month = TakeMonth(rest);
    if (!month || !Take(rest, " "))
        return std::nullopt;
    if (rest.starts_with(' '))
        rest.remove_prefix(1);
    const std::size_t dayDigits = rest.size() > 1 && IsDigit(rest[1]) ? 2 : 1;
    const auto day = TakeDigits(rest, dayDigits);
    if (!day || !Take(rest, " "))
        return std::nullopt;
    const auto time = TakeTime(rest);
    if (!time || !Take(rest, " "))
        return std::nullopt;
    const auto year = TakeDigits(rest, 4);
    if (!year || !rest.empty())
        return std::nullopt;
    return SecondsSinceEpoch(*year, *month, *day, *time);
}

} // namespace

std::optional<std::int32_t> RetryAfterSeconds(
    std::string_view value, std::optional<std::int64_t> now)
{
    if (value.empty())
        return std::nullopt;
    if (std::all_of(value.begin(), value.end(), IsDigit)) {
        const LeadingNumber seconds =
            ReadLeadingNumber(value, {.most = kLargest, .past = NumberRule::Past::Hold});
        return static_cast<std::int32_t>(std::min<std::int64_t>(seconds.Value(), kLargest));
    }
    if (!now)
        return ParseHttpDate(value, 0) ? std::optional<std::int32_t>(0) : std::nullopt;
    const std::optional<std::int64_t> date = ParseHttpDate(value, *now);
    if (!date)
        return std::nullopt;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(*date - *now, 0, kLargest));
}
