#include "schedule/JobStatusText.h"

#include "job/CNimbDoc.h"
#include "schedule/JobScheduler.h"
#include "schedule/StartTime.h"
#include "system/LocalClock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace {

std::string Waiting(const CNimbDoc &job, const LocalClock &clock)
{
    const std::int32_t hour = job.m_nStartHour;
    const std::int32_t minute = job.m_nStartMinute;
    if (!StartTime::IsTimeOfDay(hour, minute))
        return "Waiting for a start time that no clock shows";
    std::string text = "Waiting to start at " + StartTime::Text(hour, minute);
    const auto now = clock.Now();
    if (now && StartTime::IsTomorrow(*now, hour, minute))
        text += " tomorrow";
    return text;
}

} // namespace

std::string JobStatusText::Update(
    const CNimbDoc &job, const JobScheduler &scheduler, const LocalClock &clock)
{
    const bool waitingForStartTime = job.m_bWaiting && !job.m_bStartNow;
    if (waitingForStartTime || (!job.m_bRunning && !job.m_bWaiting)) {
        m_rate.Clear();
        return waitingForStartTime ? Waiting(job, clock) : std::string();
    }
    const std::chrono::milliseconds now = clock.Steady();
    std::optional<JobScheduler::AttemptStart> start;
    if (job.m_bRunning)
        start = scheduler.LastAttemptStart();
    if (start && start->delaySeconds > 0) {
        const std::chrono::milliseconds left =
            start->at + std::chrono::seconds(start->delaySeconds) - now;
        if (left.count() > 0) {
            m_rate.Clear();
            const long long seconds = (left.count() + 999) / 1000;
            return "Retry #" + std::to_string(job.m_nAttempt - 1) + " of " + job.m_strFileName
                + " in " + Counted(seconds, "second", "seconds");
        }
    }
    if (job.m_bWaitingForNetwork) {
        m_rate.Clear();
        return "Waiting for the network";
    }
    const std::chrono::milliseconds attempt = start ? start->at : std::chrono::milliseconds(-1);
    if (attempt != m_sampledAttempt) {
        m_rate.Clear();
        m_sampledAttempt = attempt;
    }
    return Downloading(job, now);
}

std::string JobStatusText::Downloading(const CNimbDoc &job, std::chrono::milliseconds now)
{
    const std::int64_t bytes = job.m_nBytesReceived.load();
    const std::int64_t expected = job.m_nBytesExpected.load();
    const std::optional<double> rate = m_rate.Sample(now, bytes);

    std::string text = "Downloading " + job.m_strFileName + ": ";
    if (expected > 0) {
        text += std::to_string(Percent(bytes, expected)) + "% of "
            + Size(static_cast<double>(expected));
    } else if (bytes == 0) {
        return text + "connecting";
    } else {
        text += Size(static_cast<double>(bytes));
    }
    if (!rate)
        return text;
    const double perSecond = *rate;
    text += ", " + Size(perSecond) + "/s";
    const std::int64_t left = expected - bytes;
    if (expected > 0 && left > 0 && perSecond > 0)
        text += ", about " + Duration(static_cast<double>(left) / perSecond) + " left";
    return text;
}

std::string JobStatusText::Size(double bytes)
{
    if (bytes < 999.5) {
        const long long whole = std::llround(std::max(bytes, 0.0));
        return Counted(whole, "byte", "bytes");
    }
    static const char *const kUnits[] = {"kB", "MB", "GB", "TB", "PB"};
    double value = bytes / 1000;
    std::size_t unit = 0;
    while (value >= 999.5 && unit + 1 < std::size(kUnits)) {
        value /= 1000;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, value < 9.95 ? "%.1f %s" : "%.0f %s", value, kUnits[unit]);
    return text;
}

std::int64_t JobStatusText::Percent(std::int64_t bytes, std::int64_t expected)
{
    return std::min<std::int64_t>(100,
        static_cast<std::int64_t>(
            static_cast<double>(bytes) * 100.0 / static_cast<double>(expected)));
}

std::string JobStatusText::Counted(long long count, const char *one, const char *many)
{
    return std::to_string(count) + ' ' + (count == 1 ? one : many);
}

std::string JobStatusText::Duration(double seconds)
{
    const long long whole = std::max(1LL, static_cast<long long>(std::ceil(seconds)));
    if (whole < 60)
        return Counted(whole, "second", "seconds");
    const long long minutes = (whole + 30) / 60;
    if (minutes < 60)
        return Counted(minutes, "minute", "minutes");
    return Counted((whole + 1800) / 3600, "hour", "hours");
}
