#pragma once

#include "res/DialogControls.h"

#include <QDialog>

class CNimbDoc;
class DownloadListRunner;
class JobScheduler;
class LocalClock;
class MessageBoxes;
class QListWidget;

// What the list window shows and commands: the list, and the job, scheduler and clock its rows'
// states are read against, and the message boxes its questions go through.
struct DownloadListSources
{
    DownloadListRunner &list;
    const CNimbDoc &job;
    const JobScheduler &scheduler;
    const LocalClock &clock;
    MessageBoxes &messages;
};

// The "Download List" window (template 150), modeless: one row per entry of the list (file
// name, host, start, retries and state, updated live), finished rows greyed, and the list's
// commands. Escape and Close hide it; the list goes on without it. Whoever makes it calls Refresh
// when the list's rows change. User-interface thread.
class DownloadListWindow final : public QDialog
{
    Q_OBJECT

public:
    DownloadListWindow(const DownloadListSources &sources, QWidget *parent);

    const DialogControls &Controls() const { return m_controls; }
    // The rows afresh from the list, the selection kept on its row, the buttons enabled for it.
    void Refresh();

    // The commands.
    void OnAdd();
    void OnRemove();
    void OnMoveUp();
    void OnMoveDown();
    void OnChangeStart();
    void OnClearFinished();
    void OnStopList();
    void OnStartList();
    // Asks of each part file of ours on the Desktop that neither the job nor an entry holds
    // whether to remove it, and removes those the user says Yes to.
    void OnRemoveLeftoverParts();

private:
    int SelectedEntry() const;
    void Select(int row);
    void EnableButtons();

    DownloadListSources m_sources;
    DialogControls m_controls;
    QListWidget *m_rows = nullptr;
};
