#include "app/FormSchedulerHost.h"

#include "addressbook/CSavedURLStore.h"
#include "addressbook/windows/CMyPropertySheet.h"
#include "app/FormServices.h"
#include "job/CNimbDoc.h"
#include "res/DialogControls.h"
#include "res/MessageBoxes.h"
#include "res/ResourceIds.h"

#include <QString>
#include <QWidget>

namespace {

// The boxes that describe a job; disabled while it is scheduled or running, so that the form
// always shows the job it holds.
constexpr int kJobBoxes[] = {kIdcAddress, kIdcHour, kIdcMinute, kIdcAm, kIdcPm, kIdcNow,
    kIdcRetries, kIdcThenNothing, kIdcThenSuspend, kIdcThenPowerOff};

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

void FormSchedulerHost::JobEnded(JobOutcome outcome, const std::string &line)
{
    m_hooks.stateChanged();
    // The file as it was written: under a free name when one of the job's name was there.
    const CNimbDoc &doc = m_services.doc;
    const char *folder = doc.GetDesktopDir();
    m_services.desktop.tellJobEnded(
        outcome, line, std::string(folder ? folder : "") + doc.SavedFileName());
}
