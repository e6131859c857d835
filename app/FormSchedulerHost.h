#pragma once

#include "schedule/JobSchedulerHost.h"

#include <functional>
#include <optional>
#include <string>

class CMyPropertySheet;
class DialogControls;
class QWidget;
struct FormServices;

// The scheduling form as the host of the scheduling core: messages and questions are message
// boxes over the form's window, the one-second timer is the form's own (its ticks arrive as the
// form's timer events), the job boxes are the form's controls, and a saved address goes through
// its list's page of the address book. User-interface thread only.
class FormSchedulerHost final : public JobSchedulerHost
{
public:
    static constexpr int kTimerIntervalMs = 1000;

    // What the form does itself when the core asks: its update hook, and its word that the
    // job's state has changed (for the message pane).
    struct FormHooks
    {
        std::function<void()> refresh;
        std::function<void()> stateChanged;
        // The form's "when done" choice back to "Do nothing".
        std::function<void()> whenDoneTaken;
        // At every job's end: the site ("https://example.org:443") of a job that ended because
        // its website asks for a login that it has none of, or the empty text.
        std::function<void(const std::string &site)> loginAsked;
        // The job has ended: a failure's reason as its last attempt gave it (none when the
        // report no longer has it), the file as it was written.
        std::function<void(
            JobOutcome outcome, const std::optional<std::string> &reason, const std::string &file)>
            ended;
    };

    // `form` is the widget that carries the controls and gets the timer's events; `clipboard`
    // its address book. Every argument outlives the host; `controls` and `clipboard` need only
    // be complete by the host's first call.
    FormSchedulerHost(QWidget &form, const DialogControls &controls, CMyPropertySheet &clipboard,
        FormServices &services, FormHooks hooks);

    void ShowMessage(const std::string &text) override;
    bool AskYesNo(const std::string &question) override;
    void RefreshForm() override;
    bool StartTimer() override;
    void StopTimer() override;
    void RequestExit(int exitCode) override;
    // Address 1002, hour 1000, minute 1001, AM 1006 and PM 1007, " Now" 1013, retries 1003 and
    // the "when done" choice 1050 to 1052; nothing else changes.
    void EnableJobBoxes(bool enable) override;
    // Through the list's page of the address book, which needs no window; an address that
    // could not be stored is said in a message over the form.
    void AppendURL(ListKind kind, const std::string &address) override;
    void WhenDoneTaken() override { m_hooks.whenDoneTaken(); }
    // The "Save downloads in:" setting's folder.
    std::optional<DownloadFolder> FolderForStartingJob() override;
    // The desktop is told, and the form says its state has changed and whether the site asked
    // for a login.
    void JobEnded(JobOutcome outcome, const std::string &line) override;

    // The running timer's id, 0 while it is stopped.
    int TimerId() const { return m_nTimerId; }
    bool IsTimerRunning() const { return m_nTimerId != 0; }

private:
    // The reason the job's last attempt failed, as its failure line in the report gave it;
    // none when the report has no such line (the user cleared it).
    std::optional<std::string> LastAttemptReason() const;

    QWidget &m_form;
    const DialogControls &m_controls;
    CMyPropertySheet &m_clipboard;
    FormServices &m_services;
    FormHooks m_hooks;
    int m_nTimerId = 0;
};
