#pragma once

#include "addressbook/windows/CopiedLinksDialog.h"
#include "app/JobDesktop.h"
#include "app/LockKeyState.h"
#include "app/PanelIcon.h"
#include "settings/windows/SaveInDialog.h"
#include "transfer/DownloadWorker.h"
#include "transfer/WorkerEnvironment.h"

#include <functional>
#include <memory>
#include <string>

class MessageBoxes;
class NetworkMonitor;
class QWidget;
class RemoteAccess;
class SettingsStore;
struct WorkerParam;

// Whether the computer looks connected to a network by itself: a default route, or NetworkManager
// saying it is connected.
bool LooksDirectlyConnected();

// The program's own settings dialogs, shown modally over `owner` (none before the main window
// exists); how they were closed is not looked at. `looksDirect` ticks the connection dialog's
// direct-connection box on a first run.
void RunConnectionDialog(SettingsStore &settings, RemoteAccess &remoteAccess,
    MessageBoxes &messages, QWidget *owner, const std::function<bool()> &looksDirect);
void RunProxyDialog(SettingsStore &settings, QWidget *owner);
// The Logins dialog, opening with `site` ("scheme://host:port") where one is given.
void RunLoginsDialog(SettingsStore &settings, QWidget *owner, const std::string &site);

// The autostart entry follows the download list: there while it holds an entry still to run
// and the user allows it, gone otherwise.
void UpdateAutostartEntry(SettingsStore &settings, bool listWaiting);

// What the application object works with, so that a test can stand in for each. Each callable
// starts as the program's own.
struct AppServices
{
    // Starts the sockets layer; false ends start-up at once.
    std::function<bool()> startSocketLayer;
    // Opens the settings store at the program's root ("Orrin Software Corporation" /
    // "Dawnfetch").
    std::function<std::unique_ptr<SettingsStore>()> openSettings;
    MessageBoxes &messages;
    // The two settings dialogs: "&Settings" and the first-run prompt, and "&Proxy".
    std::function<void(SettingsStore &, RemoteAccess &, MessageBoxes &, QWidget *owner,
        const std::function<bool()> &looksDirect)>
        openConnectionDialog = RunConnectionDialog;
    std::function<void(SettingsStore &, QWidget *owner)> openProxyDialog = RunProxyDialog;
    // The lock keys' state where the platform tells it; may give nullptr.
    std::function<std::unique_ptr<LockKeyState>()> lockKeys = LockKeyState::ForPlatform;
    // The dial-up service the attempts dial and hang up with.
    RemoteAccess &remoteAccess;
    // One download attempt, run on a worker thread of its own.
    std::function<void(WorkerParam *param, WorkerEnvironment &environment)> worker = DownloadWorker;
    // The form's sleep lock, its wake-up and its word to the desktop that a job ended
    // (FormServices).
    JobDesktop desktop {};
    // The network service a direct connection's attempt waits on; nullptr: none.
    NetworkMonitor *network = nullptr;
    // The download list has changed; `listWaiting`: it holds an entry still to run.
    std::function<void(SettingsStore &settings, bool listWaiting)> listChanged =
        UpdateAutostartEntry;
    // The main window starts minimised (--minimized, as the autostart entry starts it).
    bool minimized = false;
    // "&Copied Links": the watch of the system clipboard; true when it ended with OK.
    std::function<bool(SettingsStore &, QWidget *owner)> openCopiedLinksDialog =
        RunCopiedLinksDialog;
    // What the connection dialog of a first run ticks its direct-connection box by.
    std::function<bool()> looksDirectlyConnected = LooksDirectlyConnected;
    // "&Logins", and the offer after a website asked for a login (its site; else empty).
    std::function<void(SettingsStore &, QWidget *owner, const std::string &site)> openLoginsDialog =
        RunLoginsDialog;
    // "Save &In": where downloads are saved.
    std::function<void(SettingsStore &, QWidget *owner)> openSaveInDialog = RunSaveInDialog;
    // Whether a panel takes the program's status icon; where none does, there is no icon.
    std::function<bool()> panelThere = PanelIcon::IsPanelThere;
};
