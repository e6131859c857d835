#pragma once

#include "WorkerEnvironment.h"

#include <functional>
#include <memory>

class LockKeyState;
class MessageBoxes;
class DesktopNotifications;
class RemoteAccess;
class SleepInhibitor;
class SettingsStore;
struct WorkerParam;

// What the application object works with, so that a test can stand in for each.
struct AppServices
{
    // Starts the sockets layer; false ends start-up at once.
    std::function<bool()> startSocketLayer;
    // Opens the settings store at the program's root ("Orrin Software Corporation" /
    // "Dawnfetch").
    std::function<std::unique_ptr<SettingsStore>()> openSettings;
    MessageBoxes &messages;
    // The two settings dialogs, shown modally; how they were closed is not looked at. Empty: the
    // program's own, CConnectionDlg over the phone book of `remoteAccess`, and CProxyDlg.
    std::function<void()> openConnectionDialog = {};
    std::function<void()> openProxyDialog = {};
    // The lock keys' state where the platform tells it; may give nullptr.
    std::function<std::unique_ptr<LockKeyState>()> lockKeys;
    // The dial-up service the attempts dial and hang up with.
    RemoteAccess &remoteAccess;
    // One download attempt, run on a worker thread of its own. Empty: DownloadWorker.
    std::function<void(WorkerParam *param, WorkerEnvironment &environment)> worker = {};
    // The form's sleep lock and desktop notifications (FormServices); nullptr: none.
    SleepInhibitor *sleepLock = nullptr;
    DesktopNotifications *notifications = nullptr;
};
