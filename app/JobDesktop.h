#pragma once

#include "schedule/JobSchedulerHost.h"
#include "schedule/NightSummary.h"
#include "schedule/NoServices.h"

#include <functional>
#include <string>

class MeteredConnection;
class PowerService;
class SessionIdle;

// What the desktop does for a job of the window: the program hands it in (AppServices) and the
// scheduling form uses it (FormServices). Each callable starts as doing nothing.
struct JobDesktop
{
    // Keeps the computer awake from an accepted OK to the job's end; never null (NoSleepLock:
    // nothing does).
    SleepInhibitor *sleepLock = &NoSleepLock();
    // Wakes the computer for a job's start time; never null (NoWakeUp: nothing does).
    WakeUpAlarm *wakeUp = &NoWakeUp();
    // Suspends the computer or powers it off once a job is done; nullptr: no service.
    PowerService *power = nullptr;
    // The computer's sleep during an attempt; never null (NoSleepWatch: not looked at).
    SleepWatch *sleepWatch = &NoSleepWatch();
    // Whether the connection is metered, and whether the user's session is idle, for the list's
    // night; nullptr: not looked at.
    MeteredConnection *metered = nullptr;
    SessionIdle *sessionIdle = nullptr;
    // Tells the desktop how a job ended: `line` is the report line that said so (a failure's
    // with ": " and its reason after it), `file` the downloaded file's path.
    std::function<void(JobOutcome outcome, const std::string &line, const std::string &file)>
        tellJobEnded = [](JobOutcome, const std::string &, const std::string &) {};
    // Tells the desktop of the countdown before the computer is put away: `text` says how long
    // is left, `cancel` is what its Cancel does; an empty text ends it.
    std::function<void(const std::string &text, std::function<void()> cancel)> tellCountdown =
        [](const std::string &, const std::function<void()> &) {};
    // Tells the desktop how the night went: `folder` is where its files were saved;
    // `showLastNight` opens the "Last Night" window, `retryFailed` puts the failed downloads
    // back in the list.
    std::function<void(const NightSummary &summary, const std::string &folder,
        std::function<void()> showLastNight, std::function<void()> retryFailed)>
        tellNightSummary = [](const NightSummary &, const std::string &,
                               const std::function<void()> &, const std::function<void()> &) {};
};
