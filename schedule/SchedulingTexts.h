#pragma once

#include "job/JobReportTexts.h"
#include "schedule/PowerService.h"
#include "schedule/WakeUpAlarm.h"

#include <cstdint>
#include <string>

// The texts the OK and Cancel commands and the one-second tick show or add to the report.
namespace SchedulingTexts {

// Message boxes of the OK command.
inline constexpr const char *kDownloadInProgress = "Download in progress";
inline constexpr const char *kAlreadyWaiting = "Already waiting for download";
// A start time no clock shows, such as 13 PM or a minute of 75.
inline constexpr const char *kNoSuchStartTime = "There is no such start time. Please enter an "
                                                "hour from 0 to 23 (at most 12 with PM) and a "
                                                "minute from 0 to 59.";
// Neither " Now" ticked nor a start time typed.
inline constexpr const char *kNoStartTime = "Please tick \"Now\" or enter a start time.";
inline constexpr const char *kTimerRefused = "Could not initialize system timer.";
// The program's exit code when the timer can't be started.
inline constexpr int kTimerRefusedExitCode = 1;

// The line the Cancel command adds at once.
inline constexpr const char *kDownloadCanceled = "Download canceled.";

// The two Yes/No questions of the tick.
inline constexpr const char *kSaveFailedQuestion =
    "Download failed. Would you like to save this address in the Clipboard?";
inline constexpr const char *kSaveCancelledQuestion =
    "Would you like to save this address in the Clipboard?";

// Report lines about a job name its file first and its host second (AttemptFailureLine,
// PartFileKeptLine and PartRecordNotOwnLine, which the worker writes too, are in
// job/JobReportTexts.h).
std::string RetryLine(const std::string &fileName, const std::string &host, int delaySeconds,
    std::uint32_t attemptsMade);
std::string PoorConnectionLine(int delaySeconds);
std::string FinalFailureLine(const std::string &fileName, const std::string &host);
// "... You will find it on your Desktop", or "in FOLDER" where the job's folder has a name
// (CNimbDoc::m_strFolderName).
std::string SuccessLine(const std::string &fileName, const std::string &host,
    const std::string &folderName = std::string());
std::string CancelLine(const std::string &fileName, const std::string &host);
// An attempt for which no worker thread could be started; it counts as a failed attempt.
std::string WorkerNotStartedLine(const std::string &fileName, const std::string &host);
// The start minute passed between two ticks, so the first attempt starts late.
std::string MissedStartLine(const std::string &fileName, const std::string &host);
// A job waits for its start time without a sleep lock.
std::string NoSleepLockLine(const std::string &fileName, const std::string &host);
// How the computer wakes for a job's start time: at the hour (24-hour clock) and minute given,
// in the way said, or not by itself.
std::string WakeUpLine(const std::string &fileName, const std::string &host, WakeUpAlarm::Way way,
    std::int32_t wakeHour, std::int32_t wakeMinute);

// The computer put away once a job is done: the countdown's start, its text while it runs, its
// cancel, the moment it acts, and why it could not.
std::string PutAwayComingLine(WhenDone action, int seconds);
std::string PutAwayCountdownText(WhenDone action, int secondsLeft);
std::string PutAwayCancelledLine(WhenDone action);
std::string PutAwayNowLine(WhenDone action);
inline constexpr const char *kNoPowerService = "no power service answered";
inline constexpr const char *kPowerNotAllowed = "the system does not allow it";
inline constexpr const char *kPowerRefused = "the system refused";
std::string PutAwayFailedLine(WhenDone action, const std::string &why);

// What the sleep lock says it is for: a job waiting for its start time (hour on the 24-hour
// clock), and a job under way.
std::string ScheduledSleepReason(
    const std::string &fileName, std::int32_t startHour, std::int32_t startMinute);
std::string DownloadingSleepReason(const std::string &fileName);

} // namespace SchedulingTexts
