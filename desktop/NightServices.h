#pragma once

#include "desktop/DesktopWakeUp.h"
#include "desktop/LogindPower.h"
#include "desktop/LogindSleepInhibitor.h"
#include "desktop/LogindSleepWatch.h"
#include "desktop/NetworkManagerMonitor.h"
#include "desktop/SessionSleepInhibitor.h"
#include "desktop/SleepInhibitors.h"
#include "desktop/SystemdWakeTimer.h"
#include "desktop/wakealarm/WakeAlarmHelper.h"

// The night's services over the desktop's buses, made in one place for both programs: from an
// accepted job to its end the computer stays awake (logind's lock and the desktop's own), a job
// for later wakes it (systemd's timer, else the helper), a direct connection that is still coming
// up is waited for (NetworkManager), a sleep in the middle of a download first writes the part
// file out (logind's delay lock), and the computer is put away once the job is done (logind's
// suspend and power-off). Each answers where its service answers and does nothing where it does
// not. User-interface thread only, but for `network`, whose watches each attempt opens on its own
// thread.
struct NightServices
{
    LogindSleepInhibitor logindLock;
    SessionSleepInhibitor sessionLock;
    PowerManagementSleepInhibitor powerLock;
    SleepInhibitors sleepLock {{&logindLock, &sessionLock, &powerLock}};
    SystemdWakeTimer systemdTimer;
    WakeAlarmHelper wakeAlarm;
    DesktopWakeUp wakeUp {systemdTimer, wakeAlarm};
    NetworkManagerMonitor network;
    LogindPower power;
    LogindSleepWatch sleepWatch;
};
