#include "app/DownloadListWindow.h"

#include "app/ListEntryDialog.h"
#include "job/CNimbDoc.h"
#include "res/DialogBuilder.h"
#include "res/ListSelection.h"
#include "res/MessageBoxes.h"
#include "res/ResourceIds.h"
#include "schedule/DownloadListRunner.h"
#include "schedule/JobStatusText.h"
#include "schedule/LeftoverParts.h"
#include "schedule/ListRowText.h"
#include "schedule/ListTexts.h"
#include "transfer/checkpoint/CheckpointStore.h"

#include <QListWidget>
#include <QPushButton>

DownloadListWindow::DownloadListWindow(const DownloadListSources &sources, QWidget *parent)
    : QDialog(parent)
    , m_sources(sources)
{
    m_controls = BuildDialog(kIddDownloadList, *this);
    m_rows = &m_controls.Control<QListWidget>(kIdcListRows);
    const std::pair<int, void (DownloadListWindow::*)()> buttons[] = {
        {kIdcListAdd, &DownloadListWindow::OnAdd},
        {kIdcListRemove, &DownloadListWindow::OnRemove},
        {kIdcListUp, &DownloadListWindow::OnMoveUp},
        {kIdcListDown, &DownloadListWindow::OnMoveDown},
        {kIdcListChangeStart, &DownloadListWindow::OnChangeStart},
        {kIdcListClearFinished, &DownloadListWindow::OnClearFinished},
        {kIdcListStop, &DownloadListWindow::OnStopList},
        {kIdcListStart, &DownloadListWindow::OnStartList},
        {kIdcListRemoveLeftovers, &DownloadListWindow::OnRemoveLeftoverParts},
    };
    for (const auto &[id, handler] : buttons) {
        connect(&m_controls.Control<QPushButton>(id), &QPushButton::clicked, this,
            [this, handler = handler] { (this->*handler)(); });
    }
    connect(
        &m_controls.Control<QPushButton>(kIdCancel), &QPushButton::clicked, this, &QDialog::reject);
    connect(m_rows, &QListWidget::itemSelectionChanged, this, &DownloadListWindow::EnableButtons);
    Refresh();
}

void DownloadListWindow::Refresh()
{
    const DownloadList &list = m_sources.list.List();
    const int selected = SelectedEntry();
    const int count = static_cast<int>(list.entries.size());
    while (m_rows->count() > count)
        delete m_rows->takeItem(m_rows->count() - 1);
    while (m_rows->count() < count)
        m_rows->addItem(QString());
    const QBrush normal = palette().brush(QPalette::Active, QPalette::Text);
    const QBrush greyed = palette().brush(QPalette::Disabled, QPalette::Text);
    for (int row = 0; row < count; ++row) {
        const ListEntry &entry = list.entries[static_cast<std::size_t>(row)];
        const std::string state =
            ListRowText::State(entry, m_sources.job, m_sources.scheduler, m_sources.clock);
        QListWidgetItem *item = m_rows->item(row);
        // Names and hosts come from outside; a list row shows its text as it is.
        const QString text = QString::fromStdString(ListRowText::Row(entry, state));
        if (item->text() != text)
            item->setText(text);
        item->setForeground(entry.IsFinished() ? greyed : normal);
    }
    if (selected >= count)
        Select(count - 1);
    EnableButtons();
}

int DownloadListWindow::SelectedEntry() const
{
    return SelectedRow(*m_rows);
}

void DownloadListWindow::Select(int row)
{
    SelectRow(*m_rows, row);
    EnableButtons();
}

void DownloadListWindow::EnableButtons()
{
    const DownloadList &list = m_sources.list.List();
    const int row = SelectedEntry();
    const int count = static_cast<int>(list.entries.size());
    const bool waiting =
        row >= 0 && list.entries[static_cast<std::size_t>(row)].state == EntryState::Waiting;
    bool anyFinished = false;
    for (const ListEntry &entry : list.entries)
        anyFinished = anyFinished || entry.IsFinished();
    const CNimbDoc &job = m_sources.job;
    const bool inFormWaiting = row >= 0
        && list.entries[static_cast<std::size_t>(row)].IsLoadedHere() && job.m_bWaiting
        && !job.m_bRunning;
    m_controls.Control<QPushButton>(kIdcListRemove).setEnabled(waiting || inFormWaiting);
    m_controls.Control<QPushButton>(kIdcListChangeStart).setEnabled(waiting || inFormWaiting);
    m_controls.Control<QPushButton>(kIdcListUp).setEnabled(row > 0);
    m_controls.Control<QPushButton>(kIdcListDown).setEnabled(row >= 0 && row + 1 < count);
    m_controls.Control<QPushButton>(kIdcListClearFinished).setEnabled(anyFinished);
    m_controls.Control<QPushButton>(kIdcListStop).setEnabled(!list.held);
    m_controls.Control<QPushButton>(kIdcListStart).setEnabled(list.held);
}

void DownloadListWindow::OnAdd()
{
    JobFormValues initial;
    ListEntryDialog dialog(
        initial, false,
        [this](const JobFormValues &values) { return m_sources.list.AddEntry(values); }, this);
    dialog.exec();
}

void DownloadListWindow::OnRemove()
{
    const int row = SelectedEntry();
    if (row >= 0 && m_sources.list.Remove(static_cast<std::size_t>(row)))
        Select(std::min(row, m_rows->count() - 1));
}

void DownloadListWindow::OnMoveUp()
{
    const int row = SelectedEntry();
    if (row > 0 && m_sources.list.MoveUp(static_cast<std::size_t>(row)))
        Select(row - 1);
}

void DownloadListWindow::OnMoveDown()
{
    const int row = SelectedEntry();
    if (row >= 0 && m_sources.list.MoveDown(static_cast<std::size_t>(row)))
        Select(row + 1);
}

void DownloadListWindow::OnChangeStart()
{
    const int row = SelectedEntry();
    if (row < 0)
        return;
    const std::size_t index = static_cast<std::size_t>(row);
    JobFormValues initial;
    initial.m_strAddressText = m_sources.list.List().entries[index].address;
    ListEntryDialog dialog(
        initial, true,
        [this, index](
            const JobFormValues &values) { return m_sources.list.ChangeStart(index, values); },
        this);
    dialog.exec();
}

void DownloadListWindow::OnClearFinished()
{
    m_sources.list.ClearFinished();
    Select(-1);
}

void DownloadListWindow::OnStopList()
{
    m_sources.list.StopList();
    EnableButtons();
}

void DownloadListWindow::OnStartList()
{
    m_sources.list.StartList();
    EnableButtons();
}

void DownloadListWindow::OnRemoveLeftoverParts()
{
    const char *folder = m_sources.job.GetDesktopDir();
    CheckpointStore &store = CheckpointStore::ForUser();
    const HeldParts held = PartsHeldBy(m_sources.job, m_sources.list.List());
    const std::vector<LeftoverPart> leftovers = folder
        ? FindLeftoverParts(folder, store, held.names, held.addresses)
        : std::vector<LeftoverPart> {};
    if (leftovers.empty()) {
        m_sources.messages.Show(
            this, QString::fromUtf8(ListTexts::kNoLeftoverParts), MessageButtons::Ok);
        return;
    }
    for (const LeftoverPart &part : leftovers) {
        const std::string question = ListTexts::RemoveLeftoverQuestion(
            part.partName, JobStatusText::Size(static_cast<double>(part.size)));
        if (m_sources.messages.Show(this, QString::fromStdString(question), MessageButtons::YesNo)
            != MessageAnswer::Yes)
            continue;
        if (!RemoveLeftoverPart(folder, store, part.partName)) {
            m_sources.messages.Show(this,
                QString::fromStdString(ListTexts::LeftoverNotRemovedMessage(part.partName)),
                MessageButtons::Ok);
        }
    }
}
