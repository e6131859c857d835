#pragma once

#include <functional>

class CNimbDoc;
class DesktopNotifications;
class ListBoxReport;
class MessageBoxes;
class RemoteAccess;
class SettingsStore;
class SleepInhibitor;
class LocalClock;
class WorkerStarter;

// What the scheduling form works with, handed in by whoever makes it (the program, or a test).
// Everything here outlives the form.
struct FormServices
{
    CNimbDoc &doc;
    SettingsStore &settings;
    ListBoxReport &report;
    MessageBoxes &messages;
    // Starts the download attempts.
    WorkerStarter &workers;
    // The dial-up service a link the program dialled is hung up with.
    RemoteAccess &remoteAccess;
    // Starts the form's timer with the given interval in milliseconds and returns its id, 0 when
    // the system refuses. Empty: the form's own timer.
    std::function<int(int intervalMs)> startTimer = {};
    // Asks the program to end with an exit code. Empty: the event loop ends with it.
    std::function<void(int exitCode)> requestExit = {};
    // The local time the one-second tick compares with a job's start time; nullptr: the
    // machine's own clock.
    const LocalClock *clock = nullptr;
    // Keeps the computer awake from an accepted OK to the job's end; nullptr: nothing does.
    SleepInhibitor *sleepLock = nullptr;
    // Tells the desktop how a job ended; nullptr: nothing does.
    DesktopNotifications *notifications = nullptr;
};
