#pragma once

#include "addressbook/windows/CMyPropertySheet.h"
#include "app/FormSchedulerHost.h"
#include "app/FormServices.h"
#include "app/ListBoxReport.h"
#include "browser/host/BrowserLink.h"
#include "job/CNimbDoc.h"
#include "res/DialogControls.h"
#include "res/EdgeFollowing.h"
#include "res/MessageBoxes.h"
#include "schedule/JobFormValues.h"
#include "schedule/JobStatusText.h"
#include "schedule/ListRows.h"
#include "schedule/NightRecorder.h"
#include "schedule/PutAway.h"
#include "settings/DataProtector.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class DownloadListFile;
class DownloadListWindow;
class DownloadListRunner;
class NightKeeper;
class JobScheduler;
class LastNightWindow;
class NightLog;
class LocalClock;
class ProgressReport;
class QListWidget;
class QResizeEvent;
class QTimerEvent;
class SystemZone;

// The scheduling form (template 130) inside the main window: the download address, the start
// time, the number of retries, OK and "Reschedule / Cancel", the bytes display and the progress
// report. Its commands and its timer's ticks go to the scheduling core, whose host (the job
// boxes, the timer, the message boxes, the saved lists) works on the form's controls.
// User-interface thread only.
//
// A job accepted with "Suspend" or "Power off" puts the computer away once it is done, after a
// countdown that the message pane and a notification show, each with a Cancel.
//
// The jobs that end between two ends of the night (the download list's end) make a night: at
// its end its file is written and its summary notified; the "Last Night" window shows it.
class CDownView final : public QWidget, private PutAwayHost, private NightSummaryHost
{
    Q_OBJECT

public:
    explicit CDownView(FormServices services, QWidget *parent = nullptr);
    // Closes the report first, so that no line reaches the list once it goes; then hangs up a
    // line the program dialled. A running worker is not stopped here.
    ~CDownView() override;

    const DialogControls &Controls() const { return m_controls; }
    CNimbDoc &GetDocument() const { return m_services.doc; }
    SettingsStore &Settings() const { return m_services.settings; }
    // The address book window with its three pages.
    CMyPropertySheet &Clipboard() { return m_sheetClipboard; }
    // The scheduling core's host on this form.
    FormSchedulerHost &Host() { return m_host; }
    // The download list, which runs its entries through this form's job.
    DownloadListRunner &List() const { return *m_list; }
    const JobScheduler &Scheduler() const;
    const LocalClock &Clock() const { return m_services.clock; }
    // The "Download List" window; nullptr until it is first opened.
    DownloadListWindow *ListWindow() const;
    // The "Last Night" window; nullptr until it is first opened.
    LastNightWindow *LastNight() const;
    // The night's downloads so far, its end and its summary.
    const NightRecorder &NightRecord() const { return *m_nightRecorder; }

    // Data exchange between the members and the controls, in the form's order: the report list,
    // the address (at most 100 characters), the bytes display (20), the AM/PM choice, " Now",
    // the hour (2), the minute (2), the retries (4). Towards the controls (false) the limits
    // also cap typing. From the controls (true) a text over its limit changes no member: the
    // user is told the limit, the box gets the focus, and the result is false.
    bool UpdateData(bool saveAndValidate = true);
    // The values as the last exchange from the controls took them.
    JobFormValues Values() const;

    // The progress report, list box 1011. AddReportLine works from any thread.
    ProgressReport &Report() const;

    // The update hook: the bytes display from the job's count, then every member into its
    // control.
    void OnUpdate();
    // The form's first display: the exchange and the update hook, the Desktop folder into the
    // job, the focus into the address box, the exchange once more; then the download list
    // comes back from its file.
    void OnInitialUpdate();

    // Addresses from outside (the command line, another start, a drop on the main window, a
    // copied link): new download list entries, each after the one before, never limited by the
    // Clipboard's pages. They are added once the events that brought them are handled, together
    // with those that came meanwhile; the report and the status bar say how many ("Added 2
    // downloads to the list"), and an address the list can't take gets a report line. `over` is
    // the window they came to.
    void TakeAddresses(const std::vector<std::string> &addresses, QWidget *over);
    // A link the browser handed over: a new download list entry, after the one before, said as
    // TakeAddresses says its arrivals. Whether the list took it.
    bool AddBrowserLink(const BrowserLink &link);

    // Command handlers.
    void OnAcceptJob();
    void OnCancelJob();
    void OnOpenClipboard();
    // The "Download List" window, made at the first call and shown, raised, at every one.
    void OnOpenDownloadList();
    // The "Last Night" window, made at the first call and shown, raised, with the newest
    // night's file, at every one.
    void OnOpenLastNight();
    // The night has ended (NightKeeper::nightEnded): the download list's last entry has ended,
    // or the night's stop time has come, when `stopLine` is the report's line that said so. Its
    // file is written and its summary shown (after a power off, at the next start).
    void OnNightEnded(const std::string &stopLine = {});
    void OnClearReport();
    // The timer's tick.
    void OnTick();
    // A worker has returned and is counted out: while the timer runs, a tick at once, so that
    // the job's end (or the list's next entry) does not wait out the rest of the second.
    void OnWorkerReturned();
    // Cancel of the countdown before the computer is put away.
    void OnCancelCountdown();
    bool CountdownRunning() const { return m_putAway.Counting(); }

    // What the main window's message pane says about the job: the start time it waits for, the
    // attempt's progress, the retry's countdown, or "Ready".
    QString StatusText() const { return m_statusText; }
    // What the status bar says is armed: the list's night and what is done after it, or the
    // form's own job's choice; empty for nothing.
    QString ArmedText() const { return m_armedText; }

signals:
    // StatusText has changed.
    void StatusTextChanged(const QString &text);
    // ArmedText has changed.
    void ArmedTextChanged(const QString &text);
    // The download list or one of its rows may read differently: after every change of the
    // list and at every tick.
    void ListRowsChanged();
    // The countdown before the computer is put away began (true) or ended.
    void CountdownShown(bool shown);
    // Addresses from outside became list entries: `text` says how many, for the status bar.
    void ArrivalSaid(const QString &text);
    // A job ended: `site` asked for a login the job had none of; empty: nothing was asked.
    void LoginAsked(const QString &site);

protected:
    void timerEvent(QTimerEvent *event) override;
    // The report list grows with the form (see m_edges).
    void resizeEvent(QResizeEvent *event) override;

private:
    void ConnectCommands();
    // The "Clipboard" button 1032.
    void EnableClipboardButton(bool enable);
    void ResetWhenDone();
    void ExchangeToControls();
    bool ExchangeFromControls();
    void UpdateStatusText();
    // The rates and the metered switch afresh from the settings, and the night armed again.
    void ArmNight();
    // Says in the report which part files of ours on the Desktop neither the job nor an entry
    // of the list holds: left by a run that ended without finishing them.
    void ReportLeftoverParts();
    // The addresses TakeAddresses gathered, into the list.
    void AddArrivals();
    // "Added N downloads to the list", in the report and the status bar.
    void SayAdded(std::size_t count);
    // The Clipboard's "Add to List".
    void OnAddToList(const std::vector<std::string> &addresses);
    // The rows afresh from the list, and the word to the window.
    void UpdateListRows();
    // The list's end question waits: the list window shows it, made and shown where it is not,
    // never taking the focus from where the user types.
    void ShowListQuestion();
    DownloadListWindow &MakeListWindow();
    // Writes an entry's values into the members and the boxes, as if typed.
    void ShowInForm(const JobFormValues &values);
    void ShowCountdown(WhenDone action, int secondsLeft, const std::string &text) override;
    void EndCountdown() override;
    // A power off that did not come: the night's summary held for it is shown now.
    void PutAwayFailed(WhenDone action) override;
    // A job of the night ended, as the host tells it.
    void OnJobEnded(
        JobOutcome outcome, const std::optional<std::string> &reason, const std::string &file);
    // NightSummaryHost: the summary's notification, whose click opens "Last Night".
    void ShowNightSummary(const NightSummary &summary) override;
    // The failed downloads back in the list, one after the other, the first to start now.
    void RetryFailed(const std::vector<NightDownload> &failed);
    void LoadLastNight();
    // Tells the program whether anything still needs the next start (the autostart entry).
    void TellListChanged();

    FormServices m_services;
    DialogControls m_controls;
    FormSchedulerHost m_host {*this, m_controls, m_sheetClipboard, m_services,
        {[this] { OnUpdate(); }, [this] { UpdateStatusText(); }, [this] { ResetWhenDone(); },
            [this](const std::string &site) { emit LoginAsked(QString::fromStdString(site)); },
            [this](JobOutcome outcome, const std::optional<std::string> &reason,
                const std::string &file) { OnJobEnded(outcome, reason, file); }}};
    // The countdown runs on a timer of its own, as the job's timer stops with the job.
    PutAway m_putAway {m_services.report, m_services.desktop.power,
        static_cast<PutAwayHost &>(*this), m_services.clock};
    QTimer m_countdownTimer;
    std::string m_countdownText;
    // OK, Cancel and the tick: the download list and the one scheduling core it runs, shared
    // with the terminal program.
    std::unique_ptr<DownloadListFile> m_listFile;
    // Seals what an entry keeps secret (a login, the browser's cookies) with the user's key, as
    // the dial-up password is.
    DataProtector m_protector;
    std::unique_ptr<DownloadListRunner> m_list;
    QPointer<DownloadListWindow> m_listWindow;
    // The rows of the list window's table, kept up to date from the start, so that they know
    // when each entry began and how fast the running one goes before the window is first opened.
    ListRows m_listRows;
    // The list's night, its rates and the metered connection.
    std::unique_ptr<SystemZone> m_zone;
    std::unique_ptr<NightKeeper> m_night;
    QString m_armedText;
    // The night's downloads, its files and the window that shows the last one.
    std::unique_ptr<NightLog> m_nightLog;
    std::unique_ptr<NightRecorder> m_nightRecorder;
    QPointer<LastNightWindow> m_lastNightWindow;
    JobStatusText m_status;
    QString m_statusText;

    // The members of the form, in the order of its data exchange; the timer's id is the host's.
    QListWidget *m_lbReport = nullptr;
    std::string m_strAddressText;
    std::string m_strBytesText;
    int m_nAmPm = 0;
    int m_bNow = 0;
    std::string m_strHourText;
    std::string m_strMinuteText;
    std::string m_strRetriesText = "3";
    // The checksum the file must match, and "Look for a checksum file".
    std::string m_strChecksumText;
    bool m_bFindChecksum = false;
    // The report list grows with the form, and what stands beside and below it moves along.
    EdgeFollowing m_edges;
    int m_nWhenDone = 0; // the index of the "when done" choice: nothing, suspend, power off
    // Addresses handed over and not yet added (see TakeAddresses).
    std::vector<std::string> m_arrivals;
    // Declared last, so that an address book still open goes (writing its lists back) while the
    // form's controls are all there.
    CMyPropertySheet m_sheetClipboard {ClipboardServices {
        .settings = m_services.settings,
        .messages = m_services.messages,
        .addToList = [this](const std::vector<std::string> &addresses) { OnAddToList(addresses); },
    }};
};
