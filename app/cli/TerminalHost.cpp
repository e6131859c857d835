#include "TerminalHost.h"

#include "CSavedURLStore.h"
#include "SchedulingTexts.h"

#include <iostream>

TerminalHost::TerminalHost(SettingsStore &settings, bool saveFailed)
    : m_settings(settings)
    , m_bSaveFailed(saveFailed)
{ }

void TerminalHost::ShowMessage(const std::string &text)
{
    std::cerr << text << std::endl;
}

bool TerminalHost::AskYesNo(const std::string &question)
{
    // Only a final failure asks this one.
    const bool failureQuestion = question == SchedulingTexts::kSaveFailedQuestion;
    if (failureQuestion)
        m_bFailed = true;
    const bool yes = failureQuestion && m_bSaveFailed;
    std::cout << question << ' ' << (yes ? "Yes" : "No") << std::endl;
    return yes;
}

bool TerminalHost::StartTimer()
{
    m_bTimerRunning = true;
    return true;
}

void TerminalHost::StopTimer()
{
    m_bTimerRunning = false;
}

void TerminalHost::RequestExit(int exitCode)
{
    m_bExitRequested = true;
    m_nExitCode = exitCode;
}

void TerminalHost::AppendURL(ListKind kind, const std::string &address)
{
    if (!::AppendURL(m_settings, kind, address))
        std::cerr << kAddressNotSaved << std::endl;
}
