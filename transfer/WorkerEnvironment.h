#pragma once

#include "transfer/net/NetworkServices.h"
#include "transfer/net/WorkerTimings.h"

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
// (none: the user's data folder), and the engine that computes a download's digests (none: a
// download with a checksum to match fails).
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
};
