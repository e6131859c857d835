#pragma once

#include "res/DialogControls.h"

#include <QWidget>

#include <functional>

class DownloadListRunner;
class MessageBoxes;
class SettingsStore;

// What the night's settings area works with: the list its night is kept with, the settings its
// rates and the metered switch are kept in, the message boxes its refusals go through, and who
// hears that the night changed (to arm it afresh).
struct NightSettingsSources
{
    DownloadListRunner &list;
    SettingsStore &settings;
    MessageBoxes &messages;
    std::function<void()> nightChanged = [] {};
};

// The list's night (template 152), an area of the "Download List" window under its table:
// "Start the list: Now / at", "Stop at", "When the list is done", the two rate limits and
// "Download over metered connections". It shows the night as kept; "Set Night" checks and keeps
// what the boxes say, or shows why not and keeps nothing. User-interface thread.
class NightSettingsArea final : public QWidget
{
    Q_OBJECT

public:
    NightSettingsArea(NightSettingsSources sources, QWidget *parent);

    const DialogControls &Controls() const { return m_controls; }
    // The boxes from the list's night and the settings.
    void Load();
    // "Set Night": false, with the message shown, for a time no clock shows or a rate that is
    // no whole number.
    bool OnApply();

private:
    void EnableTimes();

    NightSettingsSources m_sources;
    DialogControls m_controls;
};
