#pragma once

#include "transfer/auth/Credentials.h"
#include "transfer/net/NetworkServices.h"
#include "transfer/net/WorkerTimings.h"

#include <functional>
#include <optional>

class CheckpointStore;
class LocalClock;
class NetworkMonitor;
class RemoteAccess;
class SettingsStore;

// What a download attempt reaches besides its job and report: the settings it reads the dial-up
// values from, the dial-up service and its limits, the name look-up and clock its connections
// use, and the network service a direct connection waits on (none: it does not wait) with the
// clock that bounds the wait (none: the system's), where part files' checkpoint records go
// (none: the user's data folder), and where the logins for a site are found.
struct WorkerEnvironment
{
    SettingsStore &settings;
    RemoteAccess &remoteAccess;
    WorkerTimings timings;
    NetworkServices network = {};
    NetworkMonitor *networkState = nullptr;
    const LocalClock *clock = nullptr;
    CheckpointStore *checkpoints = nullptr;
    // The login for exactly this site, if the user gave one (the programs: the .netrc, and the
    // terminal program's --user); none by default. Called on the worker's thread.
    std::function<std::optional<Credentials>(const SiteOrigin &site)> findLogin =
        [](const SiteOrigin &) { return std::optional<Credentials>(); };
};
