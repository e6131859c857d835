#pragma once

#include <chrono>

class RemoteAccess;
class SettingsStore;

// The limits an attempt runs under. The program runs with the defaults; tests shorten them.
struct WorkerTimings
{
    // A socket wait breaks off once the attempt has made no network progress for this long.
    std::chrono::milliseconds inactivityLimit {std::chrono::seconds(600)};
    // Socket waits look at a cancel request and at the inactivity limit this often.
    std::chrono::milliseconds waitSlice {200};
    // One second of the wait before a retry.
    std::chrono::milliseconds delayStep {1000};
};

// What a download attempt reaches besides its job and report: the settings it reads the dial-up
// values from, the dial-up service and its limits.
struct WorkerEnvironment
{
    SettingsStore &settings;
    RemoteAccess &remoteAccess;
    WorkerTimings timings;
};
