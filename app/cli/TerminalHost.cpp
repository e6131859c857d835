#include "app/cli/TerminalHost.h"

#include "addressbook/CSavedURLStore.h"

#include <iostream>

TerminalHost::TerminalHost(SettingsStore &settings, bool saveFailed)
    : m_settings(settings)
    , m_saveFailed(saveFailed)
{ }

void TerminalHost::ShowMessage(const std::string &text)
{
    std::cerr << text << std::endl;
}

bool TerminalHost::AskYesNo(const std::string &question)
{
    // Every question comes after a job's end: after a final failure it asks whether to save the
    // failed address, after a cancel the cancelled one, which the command line never does. With
    // several addresses the list's one question at its end asks for all that were not saved,
    // once one of them has failed.
    const bool yes = m_failed && m_saveFailed;
    std::cout << question << ' ' << (yes ? "Yes" : "No") << std::endl;
    return yes;
}

void TerminalHost::JobEnded(JobOutcome outcome, const std::string &)
{
    if (outcome == JobOutcome::Failed)
        m_failed = true;
}

bool TerminalHost::StartTimer()
{
    m_timerRunning = true;
    return true;
}

void TerminalHost::StopTimer()
{
    m_timerRunning = false;
}

void TerminalHost::RequestExit(int exitCode)
{
    m_exitRequested = true;
    m_exitCode = exitCode;
}

void TerminalHost::AppendURL(ListKind kind, const std::string &address)
{
    if (!::AppendURL(m_settings, kind, address))
        std::cerr << kAddressNotSaved << std::endl;
}

void TerminalHost::ShowCountdown(WhenDone, int secondsLeft, const std::string &text)
{
    // Every ten seconds, and each of the last five.
    if (secondsLeft % 10 == 0 || secondsLeft <= 5)
        std::cerr << text << " (Ctrl-C cancels)" << std::endl;
}
