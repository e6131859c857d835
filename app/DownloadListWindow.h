#pragma once

#include "res/DialogControls.h"
#include "res/EdgeFollowing.h"

#include <QDialog>

class CNimbDoc;
class DownloadListRunner;
class JobScheduler;
class ListRows;
class ListTableModel;
class LocalClock;
class MessageBoxes;
class QTableView;
class QVBoxLayout;

// What the list window shows and commands: the list, the rows made of it (kept up to date by
// whoever makes the window), and the job, scheduler and clock the entries' states are read
// against, and the message boxes its questions go through.
struct DownloadListSources
{
    DownloadListRunner &list;
    const ListRows &rows;
    const CNimbDoc &job;
    const JobScheduler &scheduler;
    const LocalClock &clock;
    MessageBoxes &messages;
};

// The "Download List" window, modeless: a table of the list's entries, one row each (name,
// host, start, progress with its bar, speed, time left and state, updated live), finished rows
// greyed, and the list's commands (template 150), under the bar of the list's end question
// (template 154), which shows only while the question waits. The window is a column of areas
// that take its whole width: the table takes what height is left, and other areas may stand
// above or below it (AddArea). Escape and Close hide it; the list goes on without it. Whoever
// makes it calls Refresh when the list's rows change. User-interface thread.
class DownloadListWindow final : public QDialog
{
    Q_OBJECT

public:
    enum class AreaPlace { AboveTable, BelowTable };

    DownloadListWindow(const DownloadListSources &sources, QWidget *parent);

    // The table and its commands.
    const DialogControls &Controls() const { return m_controls; }
    // The question bar's controls.
    const DialogControls &QuestionControls() const { return m_questionControls; }
    QTableView &Table() const { return *m_table; }

    // Puts `area` (a widget of the caller's, which the window then owns) across the window,
    // just above or below the table, and in the Tab order where it stands.
    void AddArea(QWidget &area, AreaPlace place);

    // The rows afresh, the selection kept on its entry, the buttons enabled for it; the
    // question bar shown while the list's end question waits.
    void Refresh();

    void setVisible(bool visible) override;

    // The commands.
    void OnAdd();
    void OnRetry();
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
    // The answer of the question bar: Save or Don't Save.
    void OnAnswerQuestion(bool save);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int SelectedEntry() const;
    void Select(int row);
    void EnableButtons();
    void ShowQuestion();
    // The question bar tall enough for its text at its width.
    void FitQuestion();
    // The Tab key goes through the areas top to bottom.
    void ChainTabOrder();

    DownloadListSources m_sources;
    QVBoxLayout *m_areas = nullptr;
    QWidget *m_questionBar = nullptr;
    QWidget *m_tableArea = nullptr;
    DialogControls m_controls;
    DialogControls m_questionControls;
    EdgeFollowing m_tableEdges;
    EdgeFollowing m_questionEdges;
    int m_questionTemplateHeight = 0;
    int m_questionLabelHeight = 0;
    QTableView *m_table = nullptr;
    ListTableModel *m_model = nullptr;
};
