#include "schedule/SchedulingTexts.h"

#include "schedule/StartTime.h"

namespace SchedulingTexts {

std::string RetryLine(const std::string &fileName, const std::string &host, int delaySeconds,
    std::uint32_t attemptsMade)
{
    return fileName + " from " + host + " failed. Waiting " + std::to_string(delaySeconds)
        + " seconds for #" + std::to_string(attemptsMade) + " retry";
}

std::string PoorConnectionLine(int delaySeconds)
{
    return "Poor internet connection detected.  Will disconnect now and redial after "
        + std::to_string(delaySeconds) + " seconds";
}

std::string FinalFailureLine(const std::string &fileName, const std::string &host)
{
    return "Failed to download " + fileName + " from " + host;
}

std::string SuccessLine(
    const std::string &fileName, const std::string &host, const std::string &folderName)
{
    const std::string where = folderName.empty() ? "on your Desktop" : "in " + folderName;
    return "Successful download of " + fileName + " from " + host + ". You will find it " + where;
}

std::string CancelLine(const std::string &fileName, const std::string &host)
{
    return "Download canceled for " + fileName + " from " + host;
}

std::string WorkerNotStartedLine(const std::string &fileName, const std::string &host)
{
    return AttemptFailureLine(fileName, host, "Could not start the download thread");
}

std::string MissedStartLine(const std::string &fileName, const std::string &host)
{
    return "Missed the start time of " + fileName + " from " + host
        + " while the computer slept or the program was stopped. Starting now";
}

std::string NoSleepLockLine(const std::string &fileName, const std::string &host)
{
    return "Could not keep the computer awake for " + fileName + " from " + host
        + ": it may go to sleep before the start time";
}

std::string WakeUpLine(const std::string &fileName, const std::string &host, WakeUpAlarm::Way way,
    std::int32_t wakeHour, std::int32_t wakeMinute)
{
    const std::string job = fileName + " from " + host;
    if (way == WakeUpAlarm::Way::None)
        return "The computer will not wake by itself for the start time of " + job;
    const std::string through = way == WakeUpAlarm::Way::SystemdTimer
        ? "a timer of the user's systemd"
        : "the wake-up helper";
    return "The computer will wake at " + StartTime::Text(wakeHour, wakeMinute) + " for " + job
        + ", through " + through;
}

namespace {

// "suspend" or "power off", as the verb of a sentence.
const char *PutAwayVerb(WhenDone action)
{
    return action == WhenDone::PowerOff ? "power off" : "suspend";
}

std::string Seconds(int count)
{
    return std::to_string(count) + (count == 1 ? " second" : " seconds");
}

} // namespace

std::string PutAwayComingLine(WhenDone action, int seconds)
{
    return std::string("The computer will ") + PutAwayVerb(action) + " in " + Seconds(seconds)
        + " unless you cancel";
}

std::string PutAwayCountdownText(WhenDone action, int secondsLeft)
{
    return std::string(action == WhenDone::PowerOff ? "Powering off" : "Suspending")
        + " the computer in " + Seconds(secondsLeft);
}

std::string PutAwayCancelledLine(WhenDone action)
{
    return std::string("The computer will not ") + PutAwayVerb(action) + ": canceled";
}

std::string PutAwayNowLine(WhenDone action)
{
    return std::string(action == WhenDone::PowerOff ? "Powering off" : "Suspending")
        + " the computer";
}

std::string PutAwayFailedLine(WhenDone action, const std::string &why)
{
    return std::string("Could not ") + PutAwayVerb(action) + " the computer: " + why;
}

std::string ScheduledSleepReason(
    const std::string &fileName, std::int32_t startHour, std::int32_t startMinute)
{
    if (!StartTime::IsTimeOfDay(startHour, startMinute))
        return "Download of " + fileName + " waiting for a start time that no clock shows";
    return "Download of " + fileName + " scheduled for " + StartTime::Text(startHour, startMinute);
}

std::string DownloadingSleepReason(const std::string &fileName)
{
    return "Downloading " + fileName;
}

} // namespace SchedulingTexts
