#include "app/CNimbApp.h"

#include "res/Artwork.h"
#include "schedule/DownloadListRunner.h"

#include "app/CAboutDlg.h"
#include "app/CDownView.h"
#include "app/CHelpDlg.h"
#include "app/CMainFrame.h"
#include "app/ClipboardWatch.h"
#include "app/FormServices.h"
#include "app/HelpText.h"
#include "app/ListBoxReport.h"
#include "app/LockKeyState.h"
#include "job/CNimbDoc.h"
#include "job/CancelRequest.h"
#include "res/MessageBoxes.h"
#include "res/ResourceIds.h"
#include "res/StringTable.h"
#include "schedule/DownloadListFile.h"
#include "schedule/NightLog.h"
#include "schedule/ThreadWorkerStarter.h"
#include "settings/FileSettingsStore.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "settings/UserFolders.h"
#include "transfer/WorkerEnvironment.h"
#include "transfer/auth/SiteLogins.h"

#include <QApplication>
#include <QClipboard>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

constexpr const char *kFirstRunMessage =
    "You are about to be prompted for your Internet Connection Settings.\r\r\n"
    "Dawnfetch requires this information to work properly.\r\r\n"
    "Downloaded files are saved on your Desktop; Save In on the menu bar changes where.";
// The browser's host hears this when the list did not take a link whose address passed.
constexpr const char *kLinkNotTaken = "Dawnfetch could not add the link to the download list";

} // namespace

CNimbApp::CNimbApp(AppServices services)
    : m_services(std::move(services))
    , m_report(std::make_unique<ListBoxReport>())
    , m_workerReturned(std::make_shared<std::function<void()>>([] {}))
    , m_workers(std::make_unique<ThreadWorkerStarter>(
          [this](WorkerParam *param) { m_services.worker(param, *m_environment); },
          [returned = m_workerReturned] {
              if (QCoreApplication *app = QCoreApplication::instance())
                  QMetaObject::invokeMethod(
                      app, [returned] { (*returned)(); }, Qt::QueuedConnection);
          }))
{ }

CNimbApp::~CNimbApp()
{
    *m_workerReturned = [] {};
    if (!m_exited)
        ExitInstance();
    // The report may go before the settings store does.
    if (auto *file = dynamic_cast<FileSettingsStore *>(m_settings.get()))
        file->SetLockReport({});
    if (m_workers->Running() > 0) {
        // A worker that would not stop still refers to the job, the report, the settings and
        // its thread starter: they stay.
        static_cast<void>(m_doc.release());
        static_cast<void>(m_report.release());
        static_cast<void>(m_settings.release());
        static_cast<void>(m_environment.release());
        static_cast<void>(m_workers.release());
    }
}

bool CNimbApp::InitInstance()
{
    // 1. The sockets layer; without it nothing else is touched, the settings included.
    if (!m_services.startSocketLayer()) {
        m_services.messages.Show(nullptr,
            QString::fromStdString(ResourceString(kIdsSocketsInitFailed)), MessageButtons::Ok);
        return false;
    }
    // 2. The settings root. 3. The standard settings of the framework: this program keeps no
    // recent-document list.
    m_settings = m_services.openSettings();
    m_environment = std::make_unique<WorkerEnvironment>(
        WorkerEnvironment {*m_settings, m_services.remoteAccess, {}, {}, m_services.network});
    m_environment->digests = &m_digestEngine;
    m_environment->rateLimit = &m_rateLimit;
    // A website that asks for a login gets the one kept in Logins for it, else the .netrc's
    // entry for its host, if there is one.
    m_environment->findLogin = SiteLogins {{}, {}, SiteLogins::UsersNetrc(), {}, m_settings.get()};

    // 4. The first run asks for the connection settings before anything else shows.
    if (m_settings->ReadString(SettingsKeys::kSectionProduct, SettingsKeys::kIsDialUp).empty()) {
        m_services.messages.Show(nullptr, QString::fromUtf8(kFirstRunMessage), MessageButtons::Ok);
        OnSettings();
    }

    // 5. and 6. The job, the main window and its form, as a new document.
    m_doc = std::make_unique<CNimbDoc>();
    m_frame = std::make_unique<CMainFrame>(
        *m_settings, m_services.messages, [this](int command) { OnCommand(command); },
        m_services.lockKeys());
    FormServices form {.doc = *m_doc,
        .settings = *m_settings,
        .report = *m_report,
        .messages = m_services.messages,
        .workers = *m_workers,
        .remoteAccess = m_services.remoteAccess,
        .clock = m_clock,
        .desktop = m_services.desktop};
    form.rateLimit = &m_rateLimit;
    // The download list lives beside the settings file, where there is one.
    if (const auto *file = dynamic_cast<const FileSettingsStore *>(m_settings.get())) {
        const std::string &path = file->FilePath();
        form.listFile = path.substr(0, path.rfind('/') + 1) + DownloadListFile::kFileName;
        // The nights are kept with what the program keeps of its doings.
        form.nightsFolder = NightLog::FolderUnder(StateFolder(SystemFolderRules()));
    }
    form.listChanged = [this](bool waiting) { m_services.listChanged(*m_settings, waiting); };
    if (!m_frame->Create(std::move(form)))
        return false;
    // From here on the report shows its lines.
    if (auto *file = dynamic_cast<FileSettingsStore *>(m_settings.get()))
        file->SetLockReport(
            [report = m_report.get()](const std::string &line) { report->AddReportLine(line); });
    QObject::connect(m_frame.get(), &CMainFrame::Closed, [] { QCoreApplication::exit(0); });
    QObject::connect(m_frame.get(), &CMainFrame::LoginsAskedFor, m_frame.get(),
        [this](const QString &site) { OnLogins(site.toStdString()); });
    m_frame->View()->OnInitialUpdate();
    *m_workerReturned = [this] {
        if (m_frame && m_frame->View())
            m_frame->View()->OnWorkerReturned();
    };
    m_clipboardWatch = std::make_unique<ClipboardWatch>(
        *m_settings,
        [this](const std::vector<std::string> &addresses) {
            if (m_frame && m_frame->View())
                m_frame->View()->TakeAddresses(addresses, m_frame.get());
        },
        *QGuiApplication::clipboard());
    if (m_services.panelThere()) {
        m_panel = std::make_unique<PanelIcon>(
            ApplicationIcon(), [this](int command) { OnCommand(command); },
            [this] { return m_frame && m_frame->View() && m_frame->View()->List().List().held; });
        CDownView &view = *m_frame->View();
        m_panel->SetState(view.StatusText());
        QObject::connect(&view, &CDownView::StatusTextChanged, m_panel.get(), &PanelIcon::SetState);
        m_frame->KeepInPanelOnClose(true);
    }
    if (m_services.minimized)
        m_frame->showMinimized();
    else
        m_frame->show();
    m_frame->View()->TakeAddresses(m_startAddresses, m_frame.get());
    for (OtherStart &start : std::exchange(m_waitingStarts, {}))
        OnOtherStart(std::move(start.addresses), std::move(start.activation));
    for (WaitingLink &waiting : std::exchange(m_waitingLinks, {}))
        OnBrowserLink(std::move(waiting.link), std::move(waiting.answer));
    return true;
}

void CNimbApp::OnOtherStart(std::vector<std::string> addresses, StartActivation activation)
{
    if (!m_frame || !m_frame->View()) {
        // At most kMostWaitingStarts wait; the ones beyond are dropped.
        if (!m_exited && m_waitingStarts.size() < kMostWaitingStarts)
            m_waitingStarts.push_back({std::move(addresses), std::move(activation)});
        return;
    }
    m_frame->Present(activation);
    m_frame->View()->TakeAddresses(addresses, m_frame.get());
}

void CNimbApp::OnBrowserLink(
    BrowserLink link, std::function<void(const std::string &refusal)> answer)
{
    if (!m_frame || !m_frame->View()) {
        if (m_exited)
            answer(kLinkNotTaken);
        else
            m_waitingLinks.push_back({std::move(link), std::move(answer)});
        return;
    }
    answer(m_frame->View()->AddBrowserLink(link) ? std::string() : kLinkNotTaken);
}

int CNimbApp::Run()
{
    // The program ends when its main window closes, not when its last window does: a help
    // window may outlive it, and the first-run message comes before it.
    QApplication::setQuitOnLastWindowClosed(false);
    if (!InitInstance())
        return 1;
    const int exitCode = QApplication::exec();
    if (!ExitInstance()) {
        // An attempt that would not stop in time is abandoned with the process.
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
    return exitCode;
}

bool CNimbApp::ExitInstance()
{
    m_exited = true;
    m_report->Close();
    if (m_doc)
        RaiseCancel(*m_doc);
    const bool ended = m_workers->WaitForAll(kWorkerStopWait);
    for (const QPointer<CHelpDlg> &help : m_helpWindows)
        delete help.data();
    m_helpWindows.clear();
    m_clipboardWatch.reset();
    m_panel.reset();
    // The form's teardown hangs up a line the program dialled.
    m_frame.reset();
    if (ended)
        m_doc.reset();
    return ended;
}

void CNimbApp::OnCommand(int command)
{
    switch (command) {
    case kIdCmdSettings:
        OnSettings();
        break;
    case kIdCmdProxy:
        OnProxy();
        break;
    case kIdCmdLogins:
        OnLogins({});
        break;
    case kIdCmdHelp:
        OnHelp();
        break;
    case kIdCmdAbout:
        OnAppAbout();
        break;
    case kIdCmdDownloadList:
        if (m_frame && m_frame->View())
            m_frame->View()->OnOpenDownloadList();
        break;
    case kIdCmdLastNight:
        if (m_frame && m_frame->View())
            m_frame->View()->OnOpenLastNight();
        break;
    case kIdCmdCopiedLinks:
        OnCopiedLinks();
        break;
    case kIdCmdSaveIn:
        m_services.openSaveInDialog(*m_settings, m_frame.get());
        break;
    case kIdCmdAppExit:
        // The exit question, and the end of the program on OK.
        if (m_frame)
            m_frame->Quit();
        break;
    case kIdCmdShowWindow:
        if (m_frame) {
            m_frame->showNormal();
            m_frame->raise();
            m_frame->activateWindow();
        }
        break;
    case kIdCmdStopList:
    case kIdCmdStartList:
        if (m_frame && m_frame->View()) {
            DownloadListRunner &list = m_frame->View()->List();
            if (command == kIdCmdStopList)
                list.StopList();
            else
                list.StartList();
        }
        break;
    default:
        break;
    }
}

void CNimbApp::OnSettings()
{
    // Over the main window once there is one (the first-run prompt comes before it).
    m_services.openConnectionDialog(*m_settings, m_services.remoteAccess, m_services.messages,
        m_frame.get(), m_services.looksDirectlyConnected);
}

void CNimbApp::OnProxy()
{
    m_services.openProxyDialog(*m_settings, m_frame.get());
}

void CNimbApp::OnLogins(const std::string &site)
{
    m_services.openLoginsDialog(*m_settings, m_frame.get(), site);
}

void CNimbApp::OnHelp()
{
    auto *help = new CHelpDlg(*m_settings);
    help->m_strHelpText = JoinedHelpText();
    help->Create();
    std::erase_if(m_helpWindows, [](const QPointer<CHelpDlg> &closed) { return !closed; });
    m_helpWindows.emplace_back(help);
}

void CNimbApp::OnAppAbout()
{
    CAboutDlg about(m_frame.get());
    about.exec();
}

void CNimbApp::OnCopiedLinks()
{
    if (m_services.openCopiedLinksDialog(*m_settings, m_frame.get()) && m_clipboardWatch)
        m_clipboardWatch->Reload();
}

std::vector<CHelpDlg *> CNimbApp::HelpWindows() const
{
    std::vector<CHelpDlg *> open;
    for (const QPointer<CHelpDlg> &help : m_helpWindows) {
        if (help)
            open.push_back(help.data());
    }
    return open;
}
