#include "app/DownloadListWindow.h"

#include "app/ListEntryDialog.h"
#include "app/ListProgressDelegate.h"
#include "app/ListTableModel.h"
#include "job/CNimbDoc.h"
#include "res/DialogBuilder.h"
#include "res/MessageBoxes.h"
#include "res/ResourceIds.h"
#include "res/ValueLabel.h"
#include "schedule/DownloadListRunner.h"
#include "schedule/JobStatusText.h"
#include "schedule/LeftoverParts.h"
#include "schedule/ListEntryForm.h"
#include "schedule/ListRows.h"
#include "schedule/ListTexts.h"
#include "transfer/checkpoint/CheckpointStore.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The columns' first widths: room for the widest text each usually shows, or so many average
// characters; the state takes the rest.
constexpr struct
{
    int column;
    const char *widest;
    int characters;
} kColumnWidths[] = {
    {ListTableModel::kName, nullptr, 22},
    {ListTableModel::kHost, nullptr, 16},
    {ListTableModel::kStart, "after the one before", 0},
    {ListTableModel::kProgress, "100%", 4},
    {ListTableModel::kSpeed, "999 kB/s", 0},
    {ListTableModel::kTimeLeft, "59 minutes", 0},
};
// Room on either side of a column's text, in average characters.
constexpr int kColumnPadding = 2;

// The controls of `area` that the Tab key stops at, in the order it goes through them now.
std::vector<QWidget *> TabStopsOf(QWidget &area, QWidget &window)
{
    std::vector<QWidget *> stops;
    QWidget *widget = &window;
    do {
        if (area.isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus) != 0)
            stops.push_back(widget);
        widget = widget->nextInFocusChain();
    } while (widget && widget != &window);
    return stops;
}

} // namespace

DownloadListWindow::DownloadListWindow(const DownloadListSources &sources, QWidget *parent)
    : QDialog(parent)
    , m_sources(sources)
{
    m_areas = new QVBoxLayout(this);
    m_areas->setContentsMargins(0, 0, 0, 0);
    m_areas->setSpacing(0);
    // The bar first, so that the Tab key comes to it before the table.
    m_questionBar = new QWidget(this);
    m_questionControls = BuildDialog(kIddListQuestion, *m_questionBar);
    m_tableArea = new QWidget(this);
    m_controls = BuildDialog(kIddDownloadList, *m_tableArea);
    const DialogTemplate &shape = *m_controls.Template();
    setFont(DialogFont(shape));
    setWindowTitle(QString::fromUtf8(shape.caption));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);

    m_table = &m_controls.Control<QTableView>(kIdcListRows);
    m_model = new ListTableModel(this);
    m_table->setModel(m_model);
    m_table->setItemDelegateForColumn(ListTableModel::kProgress, new ListProgressDelegate(this));
    const QFontMetrics metrics = m_table->fontMetrics();
    const int character = metrics.averageCharWidth();
    for (const auto &[column, widest, characters] : kColumnWidths) {
        const int text = widest ? metrics.horizontalAdvance(QString::fromLatin1(widest)) : 0;
        m_table->setColumnWidth(
            column, std::max(text, characters * character) + 2 * kColumnPadding * character);
    }
    m_tableEdges = EdgeFollowing(*m_tableArea, m_controls, *m_table);

    auto &question = m_questionControls.Control<ValueLabel>(kIdcListQuestion);
    question.setWordWrap(true);
    m_questionTemplateHeight = m_questionBar->height();
    m_questionLabelHeight = question.height();
    m_questionEdges = EdgeFollowing(*m_questionBar, m_questionControls, question);
    m_questionBar->setAutoFillBackground(true);
    m_questionBar->setBackgroundRole(QPalette::ToolTipBase);
    m_questionBar->hide();

    m_areas->addWidget(m_questionBar);
    m_areas->addWidget(m_tableArea, 1);
    m_tableArea->installEventFilter(this);
    m_questionBar->installEventFilter(this);

    const std::pair<int, void (DownloadListWindow::*)()> buttons[] = {
        {kIdcListAdd, &DownloadListWindow::OnAdd},
        {kIdcListRetry, &DownloadListWindow::OnRetry},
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
    for (const auto &[id, save] : {std::pair {kIdcListSave, true}, {kIdcListDontSave, false}}) {
        connect(&m_questionControls.Control<QPushButton>(id), &QPushButton::clicked, this,
            [this, save = save] { OnAnswerQuestion(save); });
    }
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &DownloadListWindow::EnableButtons);
    ChainTabOrder();
    // The window opens with the table in the focus, never the question bar's buttons.
    m_table->setFocus();
    Refresh();
}

void DownloadListWindow::AddArea(QWidget &area, AreaPlace place)
{
    const int table = m_areas->indexOf(m_tableArea);
    area.setParent(this);
    m_areas->insertWidget(place == AreaPlace::AboveTable ? table : table + 1, &area);
    area.show();
    ChainTabOrder();
}

void DownloadListWindow::ChainTabOrder()
{
    QWidget *previous = nullptr;
    for (int index = 0; index < m_areas->count(); ++index) {
        QWidget *area = m_areas->itemAt(index)->widget();
        if (!area)
            continue;
        for (QWidget *stop : TabStopsOf(*area, *this)) {
            if (previous)
                QWidget::setTabOrder(previous, stop);
            previous = stop;
        }
    }
}

void DownloadListWindow::setVisible(bool visible)
{
    QDialog::setVisible(visible);
    // A dialog takes a button as its default once shown; this window has none (only a button
    // with the focus is pressed by Return).
    for (QPushButton *button : findChildren<QPushButton *>()) {
        if (button->isDefault() && !button->hasFocus())
            button->setDefault(false);
    }
}

void DownloadListWindow::keyPressEvent(QKeyEvent *event)
{
    // A Return that the control with the focus leaves alone presses no button: not one the
    // window would take as its default, nor the question bar's.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool DownloadListWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == m_tableArea)
            m_tableEdges.Follow(*m_tableArea);
        if (watched == m_questionBar) {
            m_questionEdges.Follow(*m_questionBar);
            FitQuestion();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void DownloadListWindow::Refresh()
{
    const int selectedRow = SelectedEntry();
    const QVariant selectedId = selectedRow >= 0
        ? m_model->index(selectedRow, 0).data(ListTableModel::kEntryIdRole)
        : QVariant();
    m_model->SetRows(m_sources.rows.Rows());
    const int count = m_model->rowCount();
    if (selectedId.isValid()) {
        const int row = m_model->RowOf(selectedId.toULongLong());
        Select(row >= 0 ? row : std::min(selectedRow, count - 1));
    }
    ShowQuestion();
    EnableButtons();
}

void DownloadListWindow::ShowQuestion()
{
    const auto &asked = m_sources.list.EndQuestion();
    if (asked.empty()) {
        m_questionBar->hide();
        return;
    }
    std::vector<std::string> addresses;
    addresses.reserve(asked.size());
    for (const DownloadListRunner::Unsaved &address : asked)
        addresses.push_back(address.address);
    // The addresses come from outside: the bar shows them as plain text.
    m_questionControls.Control<ValueLabel>(kIdcListQuestion)
        .SetValue(QString::fromStdString(ListTexts::SaveAddressesQuestion(addresses)));
    // Shown without the focus: what the user types goes on to where it was going.
    m_questionBar->show();
    FitQuestion();
}

void DownloadListWindow::FitQuestion()
{
    const auto &question = m_questionControls.Control<ValueLabel>(kIdcListQuestion);
    const int needed = question.heightForWidth(question.width());
    const int height = m_questionTemplateHeight + std::max(0, needed - m_questionLabelHeight);
    if (m_questionBar->minimumHeight() != height)
        m_questionBar->setMinimumHeight(height);
}

void DownloadListWindow::OnAnswerQuestion(bool save)
{
    m_sources.list.AnswerEndQuestion(save);
    m_questionBar->hide();
}

int DownloadListWindow::SelectedEntry() const
{
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

void DownloadListWindow::Select(int row)
{
    QItemSelectionModel &selection = *m_table->selectionModel();
    if (row < 0 || row >= m_model->rowCount()) {
        selection.clearSelection();
    } else {
        selection.setCurrentIndex(m_model->index(row, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    EnableButtons();
}

void DownloadListWindow::EnableButtons()
{
    const DownloadList &list = m_sources.list.List();
    const int row = SelectedEntry();
    const std::size_t index = static_cast<std::size_t>(std::max(row, 0));
    const bool selected = row >= 0 && index < list.entries.size();
    const EntryState state = selected ? list.entries[index].state : EntryState::Waiting;
    const bool waiting = selected && state == EntryState::Waiting;
    bool anyFinished = false;
    for (const ListEntry &entry : list.entries)
        anyFinished = anyFinished || entry.IsFinished();
    const CNimbDoc &job = m_sources.job;
    const bool inFormWaiting =
        selected && list.entries[index].IsLoadedHere() && job.m_bWaiting && !job.m_bRunning;
    const std::pair<int, bool> enabled[] = {
        {kIdcListRetry,
            selected && (state == EntryState::Failed || state == EntryState::Cancelled)},
        {kIdcListRemove, selected && (state != EntryState::Loaded || inFormWaiting)},
        {kIdcListChangeStart, waiting || inFormWaiting},
        {kIdcListUp, selected && list.CanMoveUp(index)},
        {kIdcListDown, selected && list.CanMoveDown(index)},
        {kIdcListClearFinished, anyFinished},
        {kIdcListStop, !list.held},
        {kIdcListStart, list.held},
    };
    for (const auto &[id, enable] : enabled)
        m_controls.Control<QPushButton>(id).setEnabled(enable);
}

void DownloadListWindow::OnAdd()
{
    JobFormValues initial;
    ListEntryDialog dialog(
        initial, false,
        [this](const JobFormValues &values) { return m_sources.list.AddEntry(values); }, this);
    dialog.exec();
}

void DownloadListWindow::OnRetry()
{
    const int row = SelectedEntry();
    if (row < 0)
        return;
    if (const auto retried = m_sources.list.Retry(static_cast<std::size_t>(row)))
        Select(static_cast<int>(*retried));
}

void DownloadListWindow::OnRemove()
{
    const int row = SelectedEntry();
    if (row >= 0 && m_sources.list.Remove(static_cast<std::size_t>(row)))
        Select(std::min(row, m_model->rowCount() - 1));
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
    ListEntryDialog dialog(
        EntryFormValues(m_sources.list.List().entries[index]), true,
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
