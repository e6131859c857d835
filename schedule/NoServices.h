#pragma once

#include "schedule/JobSequence.h"
#include "schedule/PutAway.h"
#include "schedule/SleepInhibitor.h"
#include "schedule/SleepWatch.h"
#include "schedule/WakeUpAlarm.h"

// Services that do nothing, for a program or a test that has none of the real one: the scheduler
// works with them as with any other. Each keeps no state, so one of each serves every scheduler.

// Holds no lock, and says it holds it: nothing is said of a lock that could not be had.
SleepInhibitor &NoSleepLock();
// Arms nothing, and says so (ArmsNothing): nothing is said of a wake-up.
WakeUpAlarm &NoWakeUp();
// Brings no signals and takes no delay lock.
SleepWatch &NoSleepWatch();
// Does nothing with a job's "when done" choice.
JobDoneAction &NoPutAway();
// Nothing follows the job: no link kept up, the save question asked at once.
JobSequence &NoJobSequence();
