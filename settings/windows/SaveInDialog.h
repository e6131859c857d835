#pragma once

#include "res/DialogControls.h"
#include "settings/DownloadFolderSetting.h"

#include <QDialog>
#include <QString>

#include <functional>

class SettingsStore;

// "Save Downloads In" (template 160): the Desktop, the Download folder, or a folder picked
// through the file dialog, beside the paths the first two stand for. It opens with the stored
// setting and writes it on OK; OK waits for a folder while "This folder:" has none. Cancel and
// the close box write nothing. A changed setting applies to the jobs that start after it.
// User-interface thread.
class SaveInDialog final : public QDialog
{
    Q_OBJECT

public:
    // The file dialog's folder choice, starting at `start`; empty when it was cancelled.
    using PickFolder = std::function<QString(QWidget *owner, const QString &start)>;
    static QString AskForFolder(QWidget *owner, const QString &start);

    SaveInDialog(SettingsStore &settings, const UserFolderRules &rules,
        PickFolder pickFolder = AskForFolder, QWidget *parent = nullptr);

    const DialogControls &Controls() const { return m_controls; }
    // The setting as the dialog's controls hold it.
    SaveInSetting Setting() const;

    void accept() override;

private:
    void OnBrowse();
    void EnableOk();

    SettingsStore &m_settings;
    PickFolder m_pickFolder;
    DialogControls m_controls;
};

// Runs the dialog modally over `owner`.
void RunSaveInDialog(SettingsStore &settings, QWidget *owner);
