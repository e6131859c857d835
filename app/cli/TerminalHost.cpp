#include "app/cli/TerminalHost.h"

#include "addressbook/CSavedURLStore.h"
#include "schedule/ListTexts.h"
#include "schedule/SchedulingTexts.h"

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
    // Only a final failure asks the first; the list's question at its end comes after one.
    const bool failureQuestion = question == SchedulingTexts::kSaveFailedQuestion
        || ListTexts::IsSaveAddressesQuestion(question);
    if (failureQuestion)
        m_failed = true;
    const bool yes = failureQuestion && m_saveFailed;
    std::cout << question << ' ' << (yes ? "Yes" : "No") << std::endl;
    return yes;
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
