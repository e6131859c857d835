#pragma once

#include "app/AppServices.h"
#include "app/ApplicationBus.h"
#include "digest/evp/EvpDigestEngine.h"
#include "system/SystemClock.h"

#include <QPointer>

#include <atomic>
#include <cstdint>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

class CHelpDlg;
class ClipboardWatch;
class CMainFrame;
class CNimbDoc;
class ListBoxReport;
class SettingsStore;
class ThreadWorkerStarter;

// The application: start-up, the menu's commands and the end of the program. It owns what
// lives as long as the program: the settings store, the job, the progress report, the worker
// threads and the main window. User-interface thread.
class CNimbApp
{
public:
    // How long the end of the program waits for a running download attempt to stop.
    static constexpr std::chrono::milliseconds kWorkerStopWait {800};
    // How many later starts wait for the main window while the first-run prompt is open.
    static constexpr std::size_t kMostWaitingStarts = 10;

    explicit CNimbApp(AppServices services);
    ~CNimbApp();

    CNimbApp(const CNimbApp &) = delete;
    CNimbApp &operator=(const CNimbApp &) = delete;

    // Start-up: the sockets layer, the settings root, the first-run prompt, the job, the main
    // window with its form. False when the program must end at once.
    bool InitInstance();
    // InitInstance, the event loop until the main window closes, ExitInstance; the exit code.
    int Run();
    // Ends the program's work: the report stops taking lines, a running attempt is asked to
    // stop and waited for up to kWorkerStopWait, the windows go. Returns whether every worker
    // thread has ended; if not, the job and the report are kept alive for it.
    bool ExitInstance();

    // The addresses of the program's own command line, for the address book once the window is
    // there. Before InitInstance.
    void StartWith(std::vector<std::string> addresses) { m_startAddresses = std::move(addresses); }
    // A later start handed its addresses over (ApplicationBus): the main window shows,
    // un-minimised and raised, and the addresses go where the command line's go. Before the
    // main window exists (the first-run prompt is open) they wait for it, the first
    // kMostWaitingStarts of them; the rest are dropped.
    void OnOtherStart(std::vector<std::string> addresses, StartActivation activation);
    // The browser's host handed a link over (ApplicationBus): it becomes an entry of the
    // download list, starting after the one before, and `answer` says so (an empty text) or
    // why not. The window stays as it is. Before the main window exists the link waits for it.
    void OnBrowserLink(BrowserLink link, std::function<void(const std::string &refusal)> answer);

    // The menu's commands.
    void OnCommand(int command);
    // "&Settings" and the first-run prompt: the Internet connection dialog. "&Proxy": the proxy
    // configuration dialog. Both modal over the main window (the first-run prompt's, before
    // there is one, over none); how they were closed is not looked at. The about box is modal
    // over the main window too; each help window is a window of its own.
    void OnSettings();
    void OnProxy();
    // "&Logins", or the offer of it for the site that asked; `site` empty: none.
    void OnLogins(const std::string &site);
    void OnHelp();
    void OnAppAbout();
    // "&Copied Links": the dialog modal over the main window; on OK the watch of the system
    // clipboard takes the setting as it now stands.
    void OnCopiedLinks();

    SettingsStore *Settings() const { return m_settings.get(); }
    CNimbDoc *Document() const { return m_doc.get(); }
    CMainFrame *MainFrame() const { return m_frame.get(); }
    ListBoxReport &Report() const { return *m_report; }
    ThreadWorkerStarter &Workers() const { return *m_workers; }
    ClipboardWatch *CopiedLinks() const { return m_clipboardWatch.get(); }
    // The status icon on the panel; nullptr where no panel takes it.
    PanelIcon *Panel() const { return m_panel.get(); }
    // The help windows still open.
    std::vector<CHelpDlg *> HelpWindows() const;

private:
    AppServices m_services;
    SystemClock m_clock;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<CNimbDoc> m_doc;
    std::unique_ptr<ListBoxReport> m_report;
    // Computes the digests a download is checked with.
    EvpDigestEngine m_digestEngine;
    std::unique_ptr<WorkerEnvironment> m_environment;
    // The rate limit the attempts keep to, as the form's night sets it.
    std::atomic<std::uint64_t> m_rateLimit {0};
    // What a worker's return does on the user-interface thread, once it is counted out: the
    // form hands over at once. Shared with the queued calls, which may outlive the program.
    std::shared_ptr<std::function<void()>> m_workerReturned;
    std::unique_ptr<ThreadWorkerStarter> m_workers;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<ClipboardWatch> m_clipboardWatch;
    std::unique_ptr<PanelIcon> m_panel;
    std::vector<QPointer<CHelpDlg>> m_helpWindows;
    std::vector<std::string> m_startAddresses;
    struct OtherStart
    {
        std::vector<std::string> addresses;
        StartActivation activation;
    };
    std::vector<OtherStart> m_waitingStarts;
    struct WaitingLink
    {
        BrowserLink link;
        std::function<void(const std::string &refusal)> answer;
    };
    std::vector<WaitingLink> m_waitingLinks;
    bool m_exited = false;
};
