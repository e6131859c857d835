#pragma once

#include "transfer/net/NetworkServices.h"
#include "transfer/net/WorkerTimings.h"

class RemoteAccess;
class SettingsStore;

// What a download attempt reaches besides its job and report: the settings it reads the dial-up
// values from, the dial-up service and its limits, and the name look-up and clock its
// connections use.
struct WorkerEnvironment
{
    SettingsStore &settings;
    RemoteAccess &remoteAccess;
    WorkerTimings timings;
    NetworkServices network = {};
};
