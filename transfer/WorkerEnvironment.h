#pragma once

#include "transfer/net/WorkerTimings.h"

class RemoteAccess;
class SettingsStore;

// What a download attempt reaches besides its job and report: the settings it reads the dial-up
// values from, the dial-up service and its limits.
struct WorkerEnvironment
{
    SettingsStore &settings;
    RemoteAccess &remoteAccess;
    WorkerTimings timings;
};
