#pragma once

#include <QApplication>

#include <functional>

class MessageBoxes;
class SettingsStore;

// What the address book window and its pages work with, handed in by the form that owns them.
// Everything here outlives the window.
struct ClipboardServices
{
    SettingsStore &settings;
    MessageBoxes &messages;
    // The default system sound, for a button that needs a selection when there is none.
    std::function<void()> beep = [] { QApplication::beep(); };
};
