#pragma once

#include <QApplication>

#include <functional>
#include <string>
#include <vector>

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
    // "Add to List": the addresses chosen on a page go into the download list.
    std::function<void(const std::vector<std::string> &addresses)> addToList =
        [](const std::vector<std::string> &) {};
};
