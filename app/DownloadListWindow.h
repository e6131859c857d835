#pragma once

#include "res/DialogControls.h"

#include <QDialog>

class CDownView;
class QListWidget;

// The "Download List" window (template 150), modeless: one row per entry of the list (file
// name, host, start, retries and state, updated live), finished rows greyed, and the list's
// commands. Escape and Close hide it; the list goes on without it. User-interface thread.
class DownloadListWindow final : public QDialog
{
    Q_OBJECT

public:
    DownloadListWindow(CDownView &view, QWidget *parent);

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

private:
    int SelectedEntry() const;
    void Select(int row);
    void EnableButtons();

    CDownView &m_view;
    DialogControls m_controls;
    QListWidget *m_rows = nullptr;
};
