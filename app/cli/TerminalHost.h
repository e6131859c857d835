#pragma once

#include "schedule/JobSchedulerHost.h"
#include "schedule/PutAway.h"

#include <optional>
#include <string>
#include <utility>

class ProgressLine;
class SettingsStore;

// The terminal program as the scheduler's host: messages go to standard error, the one-second
// timer is the program's own loop, and the save questions are answered by the command line. The
// countdown before the computer is put away goes to standard error too. Every line clears the
// progress line first.
class TerminalHost final : public JobSchedulerHost, public PutAwayHost
{
public:
    TerminalHost(SettingsStore &settings, bool saveFailed, ProgressLine &progress);

    void ShowMessage(const std::string &text) override;
    bool AskYesNo(const std::string &question) override;
    void RefreshForm() override { }
    bool StartTimer() override;
    void StopTimer() override;
    void RequestExit(int exitCode) override;
    void EnableJobBoxes(bool) override { }
    void AppendURL(ListKind kind, const std::string &address) override;
    // The folder given for this run (--output-folder), else the "Save downloads in:" setting's.
    std::optional<DownloadFolder> FolderForStartingJob() override;
    void JobEnded(JobOutcome outcome, const std::string &line) override;

    void ShowCountdown(WhenDone action, int secondsLeft, const std::string &text) override;
    void EndCountdown() override { }

    // From now on a question is answered No and not written: the run has stopped at --until.
    void AnswerQuietly() { m_quiet = true; }
    // Every job of this run writes to `folder`.
    void SaveIn(DownloadFolder folder) { m_outputFolder = std::move(folder); }

    bool TimerRunning() const { return m_timerRunning; }
    bool Failed() const { return m_failed; }
    // Set when the scheduler asked for the program's end.
    bool ExitRequested() const { return m_exitRequested; }
    int RequestedExitCode() const { return m_exitCode; }

private:
    SettingsStore &m_settings;
    bool m_saveFailed;
    std::optional<DownloadFolder> m_outputFolder;
    ProgressLine &m_progress;
    bool m_timerRunning = false;
    bool m_failed = false;
    bool m_quiet = false;
    bool m_exitRequested = false;
    int m_exitCode = 0;
};
