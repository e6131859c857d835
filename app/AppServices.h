#pragma once

#include <functional>
#include <memory>

class LockKeyState;
class MessageBoxes;
class RemoteAccess;
class SettingsStore;

// What the application object works with, so that a test can stand in for each.
struct AppServices
{
    // Starts the sockets layer; false ends start-up at once.
    std::function<bool()> startSocketLayer;
    // Opens the settings store at the program's root ("Orrin Software Corporation" /
    // "Dawnfetch").
    std::function<std::unique_ptr<SettingsStore>()> openSettings;
    MessageBoxes &messages;
    // The two settings dialogs, shown modally; how they were closed is not looked at.
    std::function<void()> openConnectionDialog;
    std::function<void()> openProxyDialog;
    // The lock keys' state where the platform tells it; may give nullptr.
    std::function<std::unique_ptr<LockKeyState>()> lockKeys;
    // The dial-up service to hang up with; nullptr where there is none.
    RemoteAccess *remoteAccess = nullptr;
};
