#include "app/CDownView.h"

#include "addressbook/CSavedURLStore.h"
#include "addressbook/ClipboardLogin.h"
#include "app/DownloadListWindow.h"
#include "app/LastNightWindow.h"
#include "app/ListBoxReport.h"
#include "app/NightSettingsArea.h"
#include "job/DownloadAddress.h"
#include "job/HangUpOwnLink.h"
#include "res/DialogBuilder.h"
#include "res/ResourceIds.h"
#include "res/StringTable.h"
#include "res/TextLimit.h"
#include "res/ValueLabel.h"
#include "schedule/DownloadListFile.h"
#include "schedule/DownloadListRunner.h"
#include "schedule/FormConversion.h"
#include "schedule/JobScheduler.h"
#include "schedule/LeftoverParts.h"
#include "schedule/ListTexts.h"
#include "schedule/NightKeeper.h"
#include "schedule/NightLog.h"
#include "schedule/NightTexts.h"
#include "schedule/SystemZone.h"
#include "settings/DownloadFolderSetting.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "settings/UserFolders.h"
#include "text/ByteCount.h"
#include "transfer/auth/EntrySecrets.h"
#include "transfer/checkpoint/CheckpointStore.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimerEvent>

#include <cstddef>
#include <filesystem>
#include <set>
#include <string>

namespace {

constexpr int kAddressLimit = 100;
constexpr int kBytesLimit = 20;
constexpr int kHourLimit = 2;
constexpr int kMinuteLimit = 2;
constexpr int kRetriesLimit = 4;
// "sha512:" and 128 hex digits, with room for blanks around them.
constexpr int kChecksumLimit = 140;

QString ToQt(const std::string &text)
{
    return QString::fromStdString(text);
}

QString TooLongMessage(int limit)
{
    return QStringLiteral("The text is too long: this box takes at most %1 characters.").arg(limit);
}

// Rewriting an unchanged text would only move the cursor.
void SetEditText(QLineEdit &edit, const std::string &text)
{
    const QString shown = ToQt(text);
    if (edit.text() != shown)
        edit.setText(shown);
}

} // namespace

CDownView::CDownView(FormServices services, QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
{
    m_controls = BuildDialog(kIddForm, *this);
    m_lbReport = &m_controls.Control<QListWidget>(kIdcReport);
    m_services.report.Attach(m_lbReport);
    const std::pair<int, int> limits[] = {{kIdcAddress, kAddressLimit}, {kIdcHour, kHourLimit},
        {kIdcMinute, kMinuteLimit}, {kIdcRetries, kRetriesLimit}, {kIdcChecksum, kChecksumLimit}};
    for (const auto &[id, limit] : limits) {
        // The limit caps typing only: the program's own text stays whole.
        auto &edit = m_controls.Control<QLineEdit>(id);
        edit.setValidator(new TextLimit(edit, limit));
    }
    if (!m_services.listFile.empty())
        m_listFile = std::make_unique<DownloadListFile>(m_services.listFile, m_services.settings);
    if (!m_services.nightsFolder.empty())
        m_nightLog = std::make_unique<NightLog>(m_services.nightsFolder);
    m_nightRecorder = std::make_unique<NightRecorder>(static_cast<NightSummaryHost &>(*this),
        m_services.report, m_services.clock, m_nightLog.get());
    DownloadListHooks hooks;
    hooks.showInForm = [this](const JobRequest &request) { ShowInForm(FormTextOf(request)); };
    hooks.listChanged = [this] {
        TellListChanged();
        if (m_night)
            m_night->OnListChanged();
        // An entry loaded from the list's window changes the job too.
        UpdateStatusText();
        UpdateListRows();
    };
    hooks.endQuestionWaits = [this] { ShowListQuestion(); };
    // The list waits for its night, and once it is done only its own choice acts.
    hooks.mayLoad = [this](const ListEntry &entry) { return m_night->MayLoad(entry); };
    hooks.listEnded = [this] { m_night->OnListEnded(); };
    hooks.carryWhenDoneToLast = false;
    m_list = std::make_unique<DownloadListRunner>(m_services.doc, m_services.report, m_host,
        m_services.workers, m_services.clock,
        ListScheduling {m_services.settings, m_services.remoteAccess,
            {*m_services.desktop.sleepLock, *m_services.desktop.wakeUp, m_putAway,
                *m_services.desktop.sleepWatch}},
        m_listFile.get(), std::move(hooks));
    m_list->KeepSecretsWith(m_protector);
    m_zone = std::make_unique<SystemZone>();
    m_night = std::make_unique<NightKeeper>(*m_list, m_services.doc, m_services.report,
        m_services.clock,
        NightKeeper::Services {*m_zone, m_services.desktop.metered, m_services.desktop.sessionIdle,
            *m_services.desktop.wakeUp, &m_putAway, m_services.rateLimit});
    // Every end of the night, its stop time's or the list's, after the list's "when done" has
    // begun: the summary.
    m_night->nightEnded = [this](NightKeeper::NightEnd, const std::string &line) {
        OnNightEnded(line);
    };
    ArmNight();
    m_edges = EdgeFollowing(*this, m_controls, *m_lbReport);
    m_countdownTimer.setInterval(FormSchedulerHost::kTimerIntervalMs);
    connect(&m_countdownTimer, &QTimer::timeout, this, [this] {
        m_putAway.OnTick();
        UpdateStatusText();
    });
    m_statusText = ToQt(ResourceString(kIdsIdleMessage));
    ConnectCommands();
    ExchangeToControls();
}

void CDownView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_edges.Follow(*this);
}

CDownView::~CDownView()
{
    m_services.report.Close();
    m_host.StopTimer();
    HangUpOwnLink(m_services.doc, m_services.remoteAccess);
}

void CDownView::ConnectCommands()
{
    const auto onClick = [this](int id, void (CDownView::*handler)()) {
        connect(&m_controls.Control<QPushButton>(id), &QPushButton::clicked, this,
            [this, handler] { (this->*handler)(); });
    };
    onClick(kIdOk, &CDownView::OnAcceptJob);
    onClick(kIdCancel, &CDownView::OnCancelJob);
    onClick(kIdcClipboard, &CDownView::OnOpenClipboard);
    onClick(kIdcDownloadList, &CDownView::OnOpenDownloadList);
    onClick(kIdcClearReport, &CDownView::OnClearReport);
}

bool CDownView::UpdateData(bool saveAndValidate)
{
    if (saveAndValidate)
        return ExchangeFromControls();
    ExchangeToControls();
    return true;
}

void CDownView::ExchangeToControls()
{
    SetEditText(m_controls.Control<QLineEdit>(kIdcAddress), m_strAddressText);
    m_controls.Control<ValueLabel>(kIdcBytes).SetValue(ToQt(m_strBytesText));

    QButtonGroup &amPm = m_controls.RadioGroup(kIdcAm);
    const QList<QAbstractButton *> buttons = amPm.buttons();
    amPm.setExclusive(false); // so that no button may be chosen (-1)
    for (int index = 0; index < buttons.size(); ++index)
        buttons[index]->setChecked(index == m_nAmPm);
    amPm.setExclusive(true);
    const QList<QAbstractButton *> whenDone = m_controls.RadioGroup(kIdcThenNothing).buttons();
    for (int index = 0; index < whenDone.size(); ++index)
        whenDone[index]->setChecked(index == m_nWhenDone);

    m_controls.Control<QCheckBox>(kIdcNow).setChecked(m_bNow != 0);
    SetEditText(m_controls.Control<QLineEdit>(kIdcHour), m_strHourText);
    SetEditText(m_controls.Control<QLineEdit>(kIdcMinute), m_strMinuteText);
    SetEditText(m_controls.Control<QLineEdit>(kIdcRetries), m_strRetriesText);
    SetEditText(m_controls.Control<QLineEdit>(kIdcChecksum), m_strChecksumText);
    m_controls.Control<QCheckBox>(kIdcFindChecksum).setChecked(m_bFindChecksum);
}

bool CDownView::ExchangeFromControls()
{
    // Every value is read and checked before any member changes.
    struct TextField
    {
        QWidget *control;
        QString text;
        int limit;
        std::string *member;
    };
    auto &address = m_controls.Control<QLineEdit>(kIdcAddress);
    auto &bytes = m_controls.Control<QLabel>(kIdcBytes);
    auto &hour = m_controls.Control<QLineEdit>(kIdcHour);
    auto &minute = m_controls.Control<QLineEdit>(kIdcMinute);
    auto &retries = m_controls.Control<QLineEdit>(kIdcRetries);
    auto &checksum = m_controls.Control<QLineEdit>(kIdcChecksum);
    TextField fields[] = {
        {&address, address.text(), kAddressLimit, &m_strAddressText},
        {&bytes, bytes.text(), kBytesLimit, &m_strBytesText},
        {&hour, hour.text(), kHourLimit, &m_strHourText},
        {&minute, minute.text(), kMinuteLimit, &m_strMinuteText},
        {&retries, retries.text(), kRetriesLimit, &m_strRetriesText},
        {&checksum, checksum.text(), kChecksumLimit, &m_strChecksumText},
    };
    for (const TextField &field : fields) {
        if (CharacterCount(field.text) <= field.limit)
            continue;
        m_services.messages.Show(window(), TooLongMessage(field.limit), MessageButtons::Ok);
        field.control->setFocus();
        if (auto *edit = qobject_cast<QLineEdit *>(field.control))
            edit->selectAll();
        return false;
    }
    for (const TextField &field : fields)
        *field.member = field.text.toStdString();

    const QButtonGroup &amPm = m_controls.RadioGroup(kIdcAm);
    m_nAmPm = static_cast<int>(amPm.buttons().indexOf(amPm.checkedButton()));
    m_bNow = m_controls.Control<QCheckBox>(kIdcNow).isChecked() ? 1 : 0;
    m_bFindChecksum = m_controls.Control<QCheckBox>(kIdcFindChecksum).isChecked();
    const QButtonGroup &whenDone = m_controls.RadioGroup(kIdcThenNothing);
    m_nWhenDone =
        std::max(0, static_cast<int>(whenDone.buttons().indexOf(whenDone.checkedButton())));
    return true;
}

JobFormValues CDownView::Values() const
{
    JobFormValues values;
    values.m_strAddressText = m_strAddressText;
    values.m_strHourText = m_strHourText;
    values.m_strMinuteText = m_strMinuteText;
    values.m_nAmPm = m_nAmPm;
    values.m_bNow = m_bNow != 0;
    values.m_strRetriesText = m_strRetriesText;
    values.m_strChecksumText = m_strChecksumText;
    values.m_bFindChecksum = m_bFindChecksum;
    values.m_whenDone = m_nWhenDone == 1 ? WhenDone::Suspend
        : m_nWhenDone == 2               ? WhenDone::PowerOff
                                         : WhenDone::Nothing;
    return values;
}

const JobScheduler &CDownView::Scheduler() const
{
    return m_list->Scheduler();
}

ProgressReport &CDownView::Report() const
{
    return m_services.report;
}

void CDownView::EnableClipboardButton(bool enable)
{
    m_controls.Control<QPushButton>(kIdcClipboard).setEnabled(enable);
}

void CDownView::OnUpdate()
{
    m_strBytesText = FormatByteCount(m_services.doc.m_nBytesReceived);
    UpdateData(false);
}

void CDownView::OnInitialUpdate()
{
    UpdateData(false);
    OnUpdate();
    // Each job takes the setting's folder again as its first attempt starts.
    m_services.doc.SetDownloadFolder(
        ChosenDownloadFolder(ReadSaveIn(m_services.settings), SystemFolderRules()));
    m_controls.Control<QLineEdit>(kIdcAddress).setFocus();
    UpdateData(false);
    m_list->Restore();
    ArmNight();
    ReportLeftoverParts();
    UpdateStatusText();
    // The night before ended with a power off: its summary comes now, and the autostart entry
    // that brought it goes unless the list wants it.
    if (m_nightRecorder->ShowHeldSummary())
        TellListChanged();
}

void CDownView::ReportLeftoverParts()
{
    const CNimbDoc &job = m_services.doc;
    const char *folder = job.GetDesktopDir();
    if (!folder)
        return;
    const HeldParts held = PartsHeldBy(job, m_list->List());
    for (const LeftoverPart &part :
        FindLeftoverParts(folder, CheckpointStore::ForUser(), held.names, held.addresses))
        m_services.report.AddReportLine(LeftoverPartLine(part));
}

void CDownView::ShowInForm(const JobFormValues &values)
{
    m_strAddressText = values.m_strAddressText;
    m_strHourText = values.m_strHourText;
    m_strMinuteText = values.m_strMinuteText;
    m_nAmPm = values.m_nAmPm;
    m_bNow = values.m_bNow ? 1 : 0;
    m_strRetriesText = values.m_strRetriesText;
    m_strChecksumText = values.m_strChecksumText;
    m_bFindChecksum = values.m_bFindChecksum;
    m_strBytesText = FormatByteCount(0);
    UpdateData(false);
}

void CDownView::OnAcceptJob()
{
    if (!UpdateData(true))
        return;
    m_list->OnAcceptFromForm(Values());
    UpdateStatusText();
}

void CDownView::OnCancelJob()
{
    m_list->OnCancelFromForm();
    UpdateStatusText();
}

void CDownView::OnOpenClipboard()
{
    CMyPropertySheet &sheet = m_sheetClipboard;
    if (sheet.Window())
        return;
    listbox *const pages[] = {&sheet.m_pageNew, &sheet.m_pageFailed, &sheet.m_pageCancelled};
    EnableClipboardButton(false);
    for (listbox *page : pages)
        sheet.AddPage(*page);
    if (sheet.Create(this, m_controls))
        return;
    // No window: nothing would close it, so the button comes back at once.
    for (listbox *page : pages)
        sheet.RemovePage(*page);
    EnableClipboardButton(true);
}

DownloadListWindow *CDownView::ListWindow() const
{
    return m_listWindow.data();
}

LastNightWindow *CDownView::LastNight() const
{
    return m_lastNightWindow.data();
}

void CDownView::OnOpenLastNight()
{
    if (!m_lastNightWindow)
        m_lastNightWindow = new LastNightWindow(window());
    LoadLastNight();
    m_lastNightWindow->show();
    m_lastNightWindow->raise();
    m_lastNightWindow->activateWindow();
}

void CDownView::LoadLastNight()
{
    std::optional<NightLog::Night> night;
    if (m_nightLog)
        night = m_nightLog->Newest();
    if (night)
        m_lastNightWindow->ShowNight(night->date, night->text);
    else
        m_lastNightWindow->ShowNight(std::nullopt, {});
}

void CDownView::TellListChanged()
{
    const DownloadList &list = m_list->List();
    // A summary held for the next start keeps the autostart entry, so that the next login
    // brings it.
    m_services.listChanged(list.Loaded() || list.CountWaiting() != 0 || m_nightRecorder->Holding());
}

void CDownView::OnNightEnded(const std::string &stopLine)
{
    m_nightRecorder->NightEnded(m_putAway.Action() == WhenDone::PowerOff, stopLine);
    if (m_nightRecorder->Holding())
        TellListChanged();
    if (m_lastNightWindow && m_lastNightWindow->isVisible())
        LoadLastNight();
}

void CDownView::OnJobEnded(
    JobOutcome outcome, const std::optional<std::string> &reason, const std::string &file)
{
    const CNimbDoc &job = m_services.doc;
    NightDownload download;
    download.outcome = outcome;
    download.name = outcome == JobOutcome::Succeeded ? job.SavedFileName() : job.m_strFileName;
    download.host = job.m_strHost;
    download.address = job.m_strAddress;
    // The list's entry is still the one in the form: what it was asked with.
    if (const auto loaded = m_list->List().Loaded()) {
        const ListEntry &entry = m_list->List().entries[*loaded];
        download.address = entry.address;
        download.checksum = entry.checksum;
        download.findChecksum = entry.findChecksum;
    }
    if (outcome == JobOutcome::Succeeded) {
        download.path = file;
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(file, error);
        download.bytes = error ? job.m_nBytesReceived.load() : static_cast<std::int64_t>(size);
        download.verifiedBy = job.m_verifiedBy;
    }
    download.reason = reason.value_or(std::string());
    m_nightRecorder->JobEnded(std::move(download));
}

void CDownView::ShowNightSummary(const NightSummary &summary)
{
    const char *folder = m_services.doc.GetDesktopDir();
    const QPointer<CDownView> view(this);
    std::function<void()> retryFailed;
    if (summary.AnyFailed()) {
        retryFailed = [view, failed = summary.Failed()] {
            if (view)
                view->RetryFailed(failed);
        };
    }
    m_services.desktop.tellNightSummary(
        summary, folder ? folder : "",
        [view] {
            if (view)
                view->OnOpenLastNight();
        },
        std::move(retryFailed));
}

void CDownView::RetryFailed(const std::vector<NightDownload> &failed)
{
    if (failed.empty())
        return;
    JobFormValues first;
    first.m_strAddressText = failed.front().address;
    first.m_strChecksumText = failed.front().checksum;
    first.m_bFindChecksum = failed.front().findChecksum;
    first.m_bNow = true;
    std::vector<std::string> followers;
    std::vector<std::string> checksums;
    for (std::size_t index = 1; index < failed.size(); ++index) {
        followers.push_back(failed[index].address);
        checksums.push_back(failed[index].checksum);
    }
    m_list->AddEntries(first, followers, checksums);
}

DownloadListWindow &CDownView::MakeListWindow()
{
    if (!m_listWindow) {
        m_listWindow =
            new DownloadListWindow({*m_list, m_listRows, GetDocument(), m_list->Scheduler(),
                                       m_services.clock, m_services.messages},
                window());
        connect(this, &CDownView::ListRowsChanged, m_listWindow, &DownloadListWindow::Refresh);
        auto *night = new NightSettingsArea(
            {*m_list, m_services.settings, m_services.messages, [this] { ArmNight(); }},
            m_listWindow);
        m_listWindow->AddArea(*night, DownloadListWindow::AreaPlace::BelowTable);
    }
    return *m_listWindow;
}

void CDownView::OnOpenDownloadList()
{
    DownloadListWindow &listWindow = MakeListWindow();
    listWindow.show();
    listWindow.raise();
    listWindow.activateWindow();
}

void CDownView::ShowListQuestion()
{
    DownloadListWindow &listWindow = MakeListWindow();
    listWindow.Refresh();
    if (listWindow.isVisible())
        return;
    listWindow.setAttribute(Qt::WA_ShowWithoutActivating);
    listWindow.show();
    listWindow.setAttribute(Qt::WA_ShowWithoutActivating, false);
}

void CDownView::UpdateListRows()
{
    // The hooks may come before the list and its scheduler are made; the rows wait for them.
    if (m_list)
        m_listRows.Update(m_list->List(), m_services.doc, m_list->Scheduler(), m_services.clock);
    emit ListRowsChanged();
}

void CDownView::OnAddToList(const std::vector<std::string> &addresses)
{
    m_list->AddAfterPrevious(addresses);
}

bool CDownView::AddBrowserLink(const BrowserLink &link)
{
    EntrySecrets secrets;
    secrets.userAgent = link.userAgent;
    secrets.referrer = link.referrer;
    secrets.cookies = link.cookies;
    if (!m_list->AddHandedOver(link.address, std::move(secrets)))
        return false;
    SayAdded(1);
    return true;
}

void CDownView::SayAdded(std::size_t count)
{
    const std::string line = ListTexts::AddedToListLine(count);
    m_services.report.AddReportLine(line);
    emit ArrivalSaid(ToQt(line));
}

void CDownView::TakeAddresses(const std::vector<std::string> &addresses, QWidget *)
{
    if (addresses.empty())
        return;
    // Hand-overs that come together (a burst of starts, one drop) are added in one go, once the
    // events that brought them are handled: one save of the list and one line for all of them.
    const bool queued = !m_arrivals.empty();
    m_arrivals.insert(m_arrivals.end(), addresses.begin(), addresses.end());
    if (!queued)
        QMetaObject::invokeMethod(
            this, [this] { AddArrivals(); }, Qt::QueuedConnection);
}

void CDownView::AddArrivals()
{
    std::vector<std::string> arrived;
    arrived.swap(m_arrivals);
    // Never a box: an address the list can't take gets a report line of its own.
    std::vector<std::string> accepted;
    for (std::string &address : arrived) {
        // The list takes the user part out and keeps it sealed; it is never shown.
        const std::string shown = WithoutUserPart(address);
        const AddressParseResult parsed = ParseDownloadAddress(shown);
        if (parsed.accepted)
            accepted.push_back(std::move(address));
        else
            m_services.report.AddReportLine(ListTexts::NotAddedLine(shown, parsed.rejection));
    }
    if (accepted.empty())
        return;
    if (const std::size_t added = m_list->AddAfterPrevious(accepted); added != 0)
        SayAdded(added);
}

void CDownView::OnClearReport()
{
    m_services.report.ClearReport();
}

void CDownView::ArmNight()
{
    using namespace SettingsKeys;
    m_night->SetRates(ReadNightRates(m_services.settings),
        IsSwitchOn(m_services.settings.ReadString(kSectionSettings, kAllowMetered)));
    m_night->Arm();
    UpdateStatusText();
}

void CDownView::OnTick()
{
    m_night->OnTick();
    m_list->OnTick();
    UpdateStatusText();
    UpdateListRows();
}

void CDownView::OnWorkerReturned()
{
    if (m_host.IsTimerRunning())
        OnTick();
}

void CDownView::ResetWhenDone()
{
    m_nWhenDone = 0;
    m_controls.Control<QAbstractButton>(kIdcThenNothing).setChecked(true);
}

void CDownView::OnCancelCountdown()
{
    const bool powerOff = m_putAway.Action() == WhenDone::PowerOff;
    m_putAway.Cancel();
    if (powerOff) {
        m_nightRecorder->PowerOffCalledOff();
        TellListChanged();
    }
    UpdateStatusText();
}

void CDownView::ShowCountdown(WhenDone, int, const std::string &text)
{
    const bool began = !m_countdownTimer.isActive();
    m_countdownText = text;
    if (began)
        m_countdownTimer.start();
    m_services.desktop.tellCountdown(text, [this] { OnCancelCountdown(); });
    UpdateStatusText();
    if (began)
        emit CountdownShown(true);
}

void CDownView::EndCountdown()
{
    m_countdownTimer.stop();
    m_countdownText.clear();
    m_services.desktop.tellCountdown({}, {});
    emit CountdownShown(false);
}

void CDownView::PutAwayFailed(WhenDone action)
{
    if (action != WhenDone::PowerOff)
        return;
    m_nightRecorder->PowerOffCalledOff();
    TellListChanged();
}

void CDownView::UpdateStatusText()
{
    // Called at every tick and change of state: the first with attempts under way is the job's
    // start, for the time it takes.
    if (m_services.doc.m_nAttempt != 0)
        m_nightRecorder->JobStarted();
    std::string text = m_status.Update(m_services.doc, m_list->Scheduler(), m_services.clock);
    if (m_putAway.Counting() && text.empty())
        text = m_countdownText;
    // A list held with Stop List, even across a restart, says so rather than sit silently.
    const DownloadList &list = m_list->List();
    if (text.empty() && list.held && !list.Loaded() && list.CountWaiting() != 0)
        text = ListTexts::kListStillStopped;
    std::string armed = m_night ? m_night->StatusText() : std::string();
    const std::string own =
        NightTexts::JobArmedText(m_services.doc.m_bWaiting || m_services.doc.m_bRunning
                ? m_list->Scheduler().AcceptedWhenDone()
                : WhenDone::Nothing);
    if (!own.empty())
        armed += (armed.empty() ? "" : "; ") + own;
    if (ToQt(armed) != m_armedText) {
        m_armedText = ToQt(armed);
        emit ArmedTextChanged(m_armedText);
    }
    const QString shown = text.empty() ? ToQt(ResourceString(kIdsIdleMessage)) : ToQt(text);
    if (shown == m_statusText)
        return;
    m_statusText = shown;
    emit StatusTextChanged(shown);
}

void CDownView::timerEvent(QTimerEvent *event)
{
    if (m_host.IsTimerRunning() && event->timerId() == m_host.TimerId()) {
        OnTick();
        return;
    }
    QWidget::timerEvent(event);
}
