#pragma once

#include "transfer/auth/Credentials.h"
#include "transfer/net/NetworkServices.h"
#include "transfer/net/WorkerTimings.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

class CheckpointStore;
class DigestEngine;
class LocalClock;
class NetworkMonitor;
class RemoteAccess;
class SettingsStore;

// What a download attempt reaches besides its job and report: the settings it reads the dial-up
// values from, the dial-up service and its limits, the name look-up and clock its connections
// use, and the network service a direct connection waits on (none: it does not wait) with the
// clock that bounds the wait (none: the system's), where part files' checkpoint records go
// (none: the user's data folder), the engine that computes a download's digests (none: a
// download with a checksum to match fails), the rate limit the data phases keep to, and where
// the logins for a site are found.
struct WorkerEnvironment
{
    SettingsStore &settings;
    RemoteAccess &remoteAccess;
    WorkerTimings timings;
    NetworkServices network = {};
    NetworkMonitor *networkState = nullptr;
    const LocalClock *clock = nullptr;
    CheckpointStore *checkpoints = nullptr;
    DigestEngine *digests = nullptr;
    // Bytes a second, 0 for no limit; none: no limit ever. Written by the program's thread as
    // the night and the user's session change, read by the attempt at every receive.
    const std::atomic<std::uint64_t> *rateLimit = nullptr;
    // The login for exactly this site, if the user gave one (the programs: SiteLogins, over the
    // Logins kept in the settings, the .netrc, and the terminal program's --user); none by
    // default. Called on the worker's thread.
    std::function<std::optional<Credentials>(const SiteOrigin &site)> findLogin =
        [](const SiteOrigin &) { return std::optional<Credentials>(); };
};
