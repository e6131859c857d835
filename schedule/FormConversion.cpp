#include "schedule/FormConversion.h"

#include "schedule/JobFormValues.h"
#include "schedule/SchedulingTexts.h"
#include "text/LeadingNumber.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <utility>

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

JobFormReading ReadJobForm(const JobFormValues &form)
{
    if (!form.m_bNow && form.m_strHourText.empty() && form.m_strMinuteText.empty())
        return {std::nullopt, SchedulingTexts::kNoStartTime};
    const JobStartTime time {StartHourOnClock(IntegerValueOfText(form.m_strHourText), form.m_nAmPm),
        IntegerValueOfText(form.m_strMinuteText)};
    if (!form.m_bNow && !IsClockTime(time.hour, time.minute))
        return {std::nullopt, SchedulingTexts::kNoSuchStartTime};
    JobRequest request;
    request.address = form.m_strAddressText;
    request.startNow = form.m_bNow;
    request.time = time;
    request.retries = AttemptLimitForRetries(form.m_strRetriesText) - 1;
    request.checksum = form.m_strChecksumText;
    request.findChecksum = form.m_bFindChecksum;
    request.whenDone = form.m_whenDone;
    return {std::move(request), {}};
}

JobFormValues FormTextOf(const JobRequest &request)
{
    JobFormValues values;
    values.m_strAddressText = request.address;
    values.m_strChecksumText = request.checksum;
    values.m_bFindChecksum = request.findChecksum;
    values.m_strRetriesText = std::to_string(request.retries);
    values.m_whenDone = request.whenDone;
    values.m_bNow = request.startNow;
    if (request.time) {
        const std::int32_t hour = request.time->hour;
        char minute[8];
        std::snprintf(minute, sizeof minute, "%02d", static_cast<int>(request.time->minute));
        values.m_strHourText = std::to_string(hour % 12 == 0 ? 12 : hour % 12);
        values.m_strMinuteText = minute;
        values.m_nAmPm = hour < 12 ? kAmPmAm : kAmPmPm;
    }
    return values;
}
