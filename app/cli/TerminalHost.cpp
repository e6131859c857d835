#include "app/cli/TerminalHost.h"

#include "addressbook/CSavedURLStore.h"
#include "app/cli/ProgressLine.h"
#include "settings/DownloadFolderSetting.h"

#include <iostream>

TerminalHost::TerminalHost(SettingsStore &settings, bool saveFailed, ProgressLine &progress)
    : m_settings(settings)
    , m_saveFailed(saveFailed)
    , m_progress(progress)
{ }

void TerminalHost::ShowMessage(const std::string &text)
{
    m_progress.WriteLine(std::cerr, text);
}

bool TerminalHost::AskYesNo(const std::string &question)
{
    // Every question comes after a job's end: after a final failure it asks whether to save the
    // failed address, after a cancel the cancelled one, which the command line never does. With
    // several addresses the list's one question at its end asks for all that were not saved,
    // once one of them has failed.
    if (m_quiet)
        return false;
    const bool yes = m_failed && m_saveFailed;
    m_progress.WriteLine(std::cout, question + ' ' + (yes ? "Yes" : "No"));
    return yes;
}

std::optional<DownloadFolder> TerminalHost::FolderForStartingJob()
{
    if (m_outputFolder)
        return m_outputFolder;
    return ChosenDownloadFolder(ReadSaveIn(m_settings), SystemFolderRules());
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
        m_progress.WriteLine(std::cerr, kAddressNotSaved);
}

void TerminalHost::ShowCountdown(WhenDone, int secondsLeft, const std::string &text)
{
    // Every ten seconds, and each of the last five.
    if (secondsLeft % 10 == 0 || secondsLeft <= 5)
        m_progress.WriteLine(std::cerr, text + " (Ctrl-C cancels)");
}
