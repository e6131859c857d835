#pragma once

#include "AppServices.h"
#include "SystemClock.h"

#include <QPointer>

#include <chrono>
#include <memory>
#include <vector>

class CHelpDlg;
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

    // The menu's commands.
    void OnCommand(int command);
    // "&Settings" and the first-run prompt: the Internet connection dialog. "&Proxy": the proxy
    // configuration dialog. Both modal over the main window (the first-run prompt's, before
    // there is one, over none); how they were closed is not looked at. The about box is modal
    // over the main window too; each help window is a window of its own.
    void OnSettings();
    void OnProxy();
    void OnHelp();
    void OnAppAbout();

    SettingsStore *Settings() const { return m_pSettings.get(); }
    CNimbDoc *Document() const { return m_pDoc.get(); }
    CMainFrame *MainFrame() const { return m_pFrame.get(); }
    ListBoxReport &Report() const { return *m_pReport; }
    ThreadWorkerStarter &Workers() const { return *m_pWorkers; }
    // The help windows still open.
    std::vector<CHelpDlg *> HelpWindows() const;

private:
    AppServices m_services;
    SystemClock m_clock;
    std::unique_ptr<SettingsStore> m_pSettings;
    std::unique_ptr<CNimbDoc> m_pDoc;
    std::unique_ptr<ListBoxReport> m_pReport;
    std::unique_ptr<WorkerEnvironment> m_pEnvironment;
    std::unique_ptr<ThreadWorkerStarter> m_pWorkers;
    std::unique_ptr<CMainFrame> m_pFrame;
    std::vector<QPointer<CHelpDlg>> m_helpWindows;
    bool m_bExited = false;
};
