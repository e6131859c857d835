#include "app/FormSchedulerHost.h"

#include "addressbook/CSavedURLStore.h"
#include "addressbook/windows/CMyPropertySheet.h"
#include "app/FormServices.h"
#include "app/ListBoxReport.h"
#include "digest/ChecksumVerdict.h"
#include "job/CNimbDoc.h"
#include "job/JobReportTexts.h"
#include "res/DialogControls.h"
#include "res/MessageBoxes.h"
#include "res/ResourceIds.h"
#include "settings/DownloadFolderSetting.h"
#include "transfer/texts/WorkerTexts.h"

#include <QString>
#include <QWidget>

namespace {

// The boxes that describe a job; disabled while it is scheduled or running, so that the form
// always shows the job it holds.
constexpr int kJobBoxes[] = {kIdcAddress, kIdcHour, kIdcMinute, kIdcAm, kIdcPm, kIdcNow,
    kIdcRetries, kIdcThenNothing, kIdcThenSuspend, kIdcThenPowerOff, kIdcChecksum,
    kIdcFindChecksum};

} // namespace

FormSchedulerHost::FormSchedulerHost(QWidget &form, const DialogControls &controls,
    CMyPropertySheet &clipboard, FormServices &services, FormHooks hooks)
    : m_form(form)
    , m_controls(controls)
    , m_clipboard(clipboard)
    , m_services(services)
    , m_hooks(std::move(hooks))
{ }

void FormSchedulerHost::ShowMessage(const std::string &text)
{
    m_services.messages.Show(m_form.window(), QString::fromStdString(text), MessageButtons::Ok);
}

bool FormSchedulerHost::AskYesNo(const std::string &question)
{
    return m_services.messages.Show(
               m_form.window(), QString::fromStdString(question), MessageButtons::YesNo)
        == MessageAnswer::Yes;
}

void FormSchedulerHost::RefreshForm()
{
    m_hooks.refresh();
}

bool FormSchedulerHost::StartTimer()
{
    const int id = m_services.startTimer(m_form, kTimerIntervalMs);
    if (id == 0)
        return false;
    m_nTimerId = id;
    return true;
}

void FormSchedulerHost::StopTimer()
{
    if (m_nTimerId == 0)
        return;
    m_form.killTimer(m_nTimerId);
    m_nTimerId = 0;
}

void FormSchedulerHost::RequestExit(int exitCode)
{
    m_services.requestExit(exitCode);
}

void FormSchedulerHost::EnableJobBoxes(bool enable)
{
    for (const int id : kJobBoxes)
        m_controls.Control<QWidget>(id).setEnabled(enable);
}

void FormSchedulerHost::AppendURL(ListKind kind, const std::string &address)
{
    if (!m_clipboard.Page(kind).AppendURL(address))
        ShowMessage(kAddressNotSaved);
}

std::optional<DownloadFolder> FormSchedulerHost::FolderForStartingJob()
{
    return ChosenDownloadFolder(ReadSaveIn(m_services.settings), SystemFolderRules());
}

void FormSchedulerHost::JobEnded(JobOutcome outcome, const std::string &line)
{
    m_hooks.stateChanged();
    // The file as it was written: under a free name when one of the job's name was there.
    const CNimbDoc &doc = m_services.doc;
    const char *folder = doc.GetDesktopDir();
    // A file that matched its checksums is said to be verified; a failure names its reason.
    std::string body = outcome == JobOutcome::Succeeded && doc.m_verifiedBy
        ? line + ". " + VerifiedNote(*doc.m_verifiedBy)
        : line;
    const std::optional<std::string> reason =
        outcome == JobOutcome::Failed ? LastAttemptReason() : std::nullopt;
    bool loginAsked = false;
    if (reason) {
        body += ": " + *reason;
        loginAsked = *reason == WorkerTexts::kWebsiteAsksForLogin
            || *reason == WorkerTexts::kLoginNotOverHttp;
    }
    // The site that asked: the job's own, or one a redirect led to.
    if (m_hooks.loginAsked)
        m_hooks.loginAsked(loginAsked ? doc.m_strLoginAskedBy : std::string());
    const std::string file = std::string(folder ? folder : "") + doc.SavedFileName();
    m_services.desktop.tellJobEnded(outcome, body, file);
    if (m_hooks.ended)
        m_hooks.ended(outcome, reason, file);
}

std::optional<std::string> FormSchedulerHost::LastAttemptReason() const
{
    // The last attempt's own failure line comes after every earlier attempt's, of this job and
    // of any before it.
    const CNimbDoc &doc = m_services.doc;
    std::optional<std::string> message = m_services.report.LatestLineAfter(
        SchedulingTexts::AttemptFailureLine(doc.m_strFileName, doc.m_strHost, ""));
    if (!message || message->empty())
        return std::nullopt;
    // A server's refusal is its own words alone.
    if (message->starts_with(WorkerTexts::kDownloadErrorPrefix))
        message->erase(0, WorkerTexts::kDownloadErrorPrefix.size());
    return message;
}
