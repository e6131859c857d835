#pragma once

#include "schedule/JobSchedulerHost.h"

#include <functional>
#include <string>

class SleepInhibitor;
class WakeUpAlarm;

// What the desktop does for a job of the window: the program hands it in (AppServices) and the
// scheduling form uses it (FormServices). Each callable starts as doing nothing.
struct JobDesktop
{
    // Keeps the computer awake from an accepted OK to the job's end; nullptr: nothing does.
    SleepInhibitor *sleepLock = nullptr;
    // Wakes the computer for a job's start time; nullptr: nothing does.
    WakeUpAlarm *wakeUp = nullptr;
    // Tells the desktop how a job ended: `line` is the report line that said so, `file` the
    // downloaded file's path.
    std::function<void(JobOutcome outcome, const std::string &line, const std::string &file)>
        tellJobEnded = [](JobOutcome, const std::string &, const std::string &) {};
};
