#include "FormSchedulerHost.h"

#include "CDownView.h"

FormSchedulerHost::FormSchedulerHost(CDownView &view)
    : m_view(view)
{ }

void FormSchedulerHost::ShowMessage(const std::string &text)
{
    m_view.ShowMessage(QString::fromStdString(text), MessageButtons::Ok);
}

bool FormSchedulerHost::AskYesNo(const std::string &question)
{
    return m_view.ShowMessage(QString::fromStdString(question), MessageButtons::YesNo)
        == MessageAnswer::Yes;
}

void FormSchedulerHost::RefreshForm()
{
    m_view.OnUpdate();
}

bool FormSchedulerHost::StartTimer()
{
    return m_view.StartTimer();
}

void FormSchedulerHost::StopTimer()
{
    m_view.StopTimer();
}

void FormSchedulerHost::RequestExit(int exitCode)
{
    m_view.RequestExit(exitCode);
}

void FormSchedulerHost::EnableJobBoxes(bool enable)
{
    m_view.EnableJobBoxes(enable);
}

void FormSchedulerHost::AppendURL(ListKind kind, const std::string &address)
{
    m_view.AppendURL(kind, address);
}

void FormSchedulerHost::JobEnded(JobOutcome outcome, const std::string &line)
{
    m_view.OnJobEnded(outcome, line);
}
