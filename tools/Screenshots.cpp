// Builds the main window (also with a job waiting for its start time), a help window, the about
// box, the address book with its entry dialog, the two settings dialogs, the choice of the folder
// downloads are saved in and the download list during a night of five downloads (also kept to a
// night's times and rates) and the Last Night window as the program shows them, and saves a
// picture of each into the folder given as the only argument. Settings, the Desktop folder and the
// phone book live in a temporary folder, never the user's own.

#include "addressbook/windows/CAddressDlg.h"
#include "app/CAboutDlg.h"
#include "app/CDownView.h"
#include "app/CHelpDlg.h"
#include "app/CMainFrame.h"
#include "app/CNimbApp.h"
#include "app/DownloadListWindow.h"
#include "app/HelpText.h"
#include "app/LastNightWindow.h"
#include "app/ListBoxReport.h"
#include "app/NightSettingsArea.h"
#include "remoteaccess/pppd/PppdRemoteAccess.h"
#include "res/MessageBoxes.h"
#include "res/ResourceIds.h"
#include "schedule/DownloadListFile.h"
#include "schedule/DownloadListRunner.h"
#include "schedule/NightLog.h"
#include "schedule/NightSummary.h"
#include "settings/DataProtector.h"
#include "settings/FileSettingsStore.h"
#include "settings/LoginStore.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "settings/UserFolders.h"
#include "settings/windows/CConnectionDlg.h"
#include "settings/windows/CLoginsDlg.h"
#include "settings/windows/CProxyDlg.h"
#include "settings/windows/SaveInDialog.h"
#include "system/SystemClock.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextStream>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

class AnswerOk final : public MessageBoxes
{
public:
    MessageAnswer Show(QWidget *, const QString &, MessageButtons buttons) override
    {
        return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
    }
};

bool Save(QWidget &window, const QDir &folder, const QString &name)
{
    window.show();
    QApplication::processEvents();
    const QString path = folder.filePath(name);
    if (!window.grab().save(path)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

bool WriteFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// A phone book of two entries for the connection dialog, in the temporary folder.
PppdPaths PhoneBook(const QDir &home)
{
    PppdPaths paths;
    home.mkpath(QStringLiteral("peers"));
    paths.peersDir = home.filePath(QStringLiteral("peers")).toStdString();
    paths.papSecrets = home.filePath(QStringLiteral("pap-secrets")).toStdString();
    paths.chapSecrets = home.filePath(QStringLiteral("chap-secrets")).toStdString();
    WriteFile(home.filePath(QStringLiteral("peers/Home ISP")), "user alice\n");
    WriteFile(home.filePath(QStringLiteral("peers/Office")), "user bob\n");
    WriteFile(home.filePath(QStringLiteral("pap-secrets")), "alice * example-secret\n");
    return paths;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_STATE_HOME");
    // Nothing here reaches the user's keyring.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/dawnfetch-screenshots-bus");

    AnswerOk messages;
    PppdRemoteAccess remoteAccess; // never dials: the settings say the connection is direct
    const std::string settingsFile = QDir(home.path()).filePath("Dawnfetch.conf").toStdString();
    CNimbApp app(AppServices {
        [] { return true; },
        [settingsFile] {
            return std::make_unique<FileSettingsStore>(
                settingsFile, std::make_shared<DataProtector>(settingsFile + ".key", Keyring()));
        },
        messages,
        [](auto &&...) {},
        [](auto &&...) {},
        [] { return nullptr; },
        remoteAccess,
    });
    // Not a first run.
    FileSettingsStore(settingsFile, nullptr)
        .WriteString(SettingsKeys::kSectionProduct, SettingsKeys::kIsDialUp, "NO");
    if (!app.InitInstance())
        return 1;

    CMainFrame &frame = *app.MainFrame();
    CDownView &view = *frame.View();
    view.Controls()
        .Control<QLineEdit>(kIdcAddress)
        .setText(QStringLiteral("http://ftp.gnu.org/gnu/hello/hello-2.12.tar.gz"));
    view.Report().AddReportLine("Locating specified file on the Web. Please wait.");
    view.Report().AddReportLine(
        "Successful download of hello-2.12.tar.gz from ftp.gnu.org. You will find it on your "
        "Desktop");
    bool saved = Save(frame, folder, QStringLiteral("main-window.png"));

    // A job for the night, accepted and waiting: the boxes that describe it are locked and the
    // status bar says until when.
    view.Report().ClearReport();
    view.Controls()
        .Control<QLineEdit>(kIdcAddress)
        .setText(QStringLiteral("http://www.example.org/downloads/setup-2.5.zip"));
    view.Controls().Control<QLineEdit>(kIdcHour).setText(QStringLiteral("2"));
    view.Controls().Control<QLineEdit>(kIdcMinute).setText(QStringLiteral("30"));
    view.Controls().Control<QRadioButton>(kIdcAm).setChecked(true);
    view.Controls().Control<QCheckBox>(kIdcNow).setChecked(false);
    view.OnAcceptJob();
    saved = Save(frame, folder, QStringLiteral("waiting-window.png")) && saved;
    view.OnCancelJob();

    // The help window, made taller and scrolled to the guide's sections on the list and after.
    app.OnHelp();
    for (CHelpDlg *help : app.HelpWindows()) {
        help->resize(help->width(), help->width() * 3 / 4);
        auto &text = help->Controls().Control<QPlainTextEdit>(kIdcHelpText);
        text.find(QStringLiteral("THE DOWNLOAD LIST"), QTextDocument::FindCaseSensitively);
        const int block = text.textCursor().blockNumber();
        text.moveCursor(QTextCursor::Start);
        help->show();
        QApplication::processEvents();
        text.verticalScrollBar()->setValue(block);
        saved = Save(*help, folder, QStringLiteral("help-window.png")) && saved;
    }

    CAboutDlg about;
    saved = Save(about, folder, QStringLiteral("about-box.png")) && saved;

    SettingsStore &settings = *app.Settings();
    const char *const addresses[] = {
        "http://ftp.gnu.org/gnu/hello/hello-2.12.tar.gz",
        "ftp://ftp.debian.org/debian/README",
        "http://www.example.org/downloads/setup-2.5.zip",
    };
    for (int index = 0; index < 3; ++index)
        settings.WriteString(
            SettingsKeys::kSectionSavedURLs, "BinURL" + std::to_string(index), addresses[index]);
    view.OnOpenClipboard();
    listbox &page = view.Clipboard().m_pageNew;
    page.m_lbURLs->setCurrentRow(1);
    saved = Save(*view.Clipboard().Window(), folder, QStringLiteral("address-book.png")) && saved;
    page.m_strURL = "http://www.example.org/downloads/setup-2.5.zip";
    {
        CAddressDlg entry(page);
        saved = Save(entry, folder, QStringLiteral("address-entry.png")) && saved;
    }
    view.Clipboard().OnClose();

    settings.WriteString(SettingsKeys::kSectionProduct, SettingsKeys::kIsDialUp, "YES");
    settings.WriteString(SettingsKeys::kSectionProduct, SettingsKeys::kConnection, "Home ISP");
    settings.WriteString(SettingsKeys::kSectionProduct, SettingsKeys::kUserName, "alice");
    settings.WriteProtectedString(
        SettingsKeys::kSectionProduct, SettingsKeys::kPassword, "example-secret");
    PppdRemoteAccess phoneBook(PhoneBook(QDir(home.path())));
    {
        CConnectionDlg connection(settings, phoneBook, messages);
        saved = Save(connection, folder, QStringLiteral("connection-dialog.png")) && saved;
    }

    settings.WriteString(SettingsKeys::kSectionProduct, SettingsKeys::kUseProxy, "YES");
    settings.WriteString(
        SettingsKeys::kSectionProduct, SettingsKeys::kHttpProxyAddress, "proxy.example.org");
    settings.WriteString(SettingsKeys::kSectionProduct, SettingsKeys::kHttpProxyPort, "3128");
    settings.WriteString(
        SettingsKeys::kSectionProduct, SettingsKeys::kFtpProxyAddress, "proxy.example.org");
    settings.WriteString(SettingsKeys::kSectionProduct, SettingsKeys::kFtpProxyPort, "3128");
    settings.WriteString(SettingsKeys::kSectionProduct, SettingsKeys::kHttpProxyUser, "nightly");
    settings.WriteProtectedString(
        SettingsKeys::kSectionProduct, SettingsKeys::kHttpProxyPassword, "example password");
    {
        CProxyDlg proxy(settings);
        saved = Save(proxy, folder, QStringLiteral("proxy-dialog.png")) && saved;
    }
    {
        WriteSaveIn(settings, {SaveIn::DownloadFolder, {}});
        SaveInDialog saveIn(settings, SystemFolderRules());
        saved = Save(saveIn, folder, QStringLiteral("save-in-dialog.png")) && saved;
        WriteSaveIn(settings, {});
    }
    {
        StoredLogin mirror;
        mirror.scheme = "https";
        mirror.host = "mirror.example.org";
        mirror.port = 443;
        mirror.user = "nightly";
        mirror.password = "example password";
        StoredLogin archive = mirror;
        archive.scheme = "ftp";
        archive.host = "archive.example.org";
        archive.port = 21;
        archive.allowUnencrypted = true;
        LoginStore(settings).Save({mirror, archive});
        CLoginsDlg logins(settings);
        logins.show();
        logins.Controls().Control<QListWidget>(kIdcLoginSites).setCurrentRow(1);
        saved = Save(logins, folder, QStringLiteral("logins-dialog.png")) && saved;
    }
    settings.WriteString(SettingsKeys::kSectionProduct, SettingsKeys::kIsDialUp, "NO");
    settings.WriteString(SettingsKeys::kSectionProduct, SettingsKeys::kUseProxy, "NO");

    // A night of five downloads: the first done and verified, the second failed with part of
    // its file kept, the third downloading, two to follow it.
    view.OnTick(); // the cancelled job of the waiting window ends
    const auto now = SystemClock().Now();
    if (now) {
        DownloadList night;
        ListEntry done;
        done.address = "http://ftp.gnu.org/gnu/hello/hello-2.12.tar.gz";
        done.start = EntryStart::NextAt(*now, 1, 0);
        done.state = EntryState::Done;
        done.savedName = "hello-2.12.tar.gz";
        done.verifiedBy = DigestAlgorithm::Sha256;
        ListEntry failed;
        failed.address = "http://cdimage.example.org/debian-12.iso";
        failed.state = EntryState::Failed;
        failed.retriesLeft = 0;
        failed.resume.wholeFileSize = 4'000'000'000;
        failed.resume.partFile.partName = "debian-12.iso.part";
        failed.resume.partFile.size = 1'600'000'000;
        if (const char *desktop = view.GetDocument().GetDesktopDir())
            failed.resume.partFile.folder = desktop;
        // In the form for 2:30 AM (3:30 when that is this very minute): no tick starts it.
        ListEntry running;
        running.address = "http://www.example.org/downloads/setup-2.5.zip";
        running.start = EntryStart::NextAt(*now, 2, 30);
        if (running.start.IsDue(*now))
            running.start = EntryStart::NextAt(*now, 3, 30);
        ListEntry after;
        after.address = "ftp://ftp.debian.org/debian/README";
        after.retriesLeft = 5;
        ListEntry later;
        later.address = "http://www.example.org/downloads/manual.pdf";
        later.start = EntryStart::NextAt(*now, 6, 30);
        night.entries = {done, failed, running, after, later};
        const std::string listFile = QDir(home.path()).filePath("Dawnfetch.list").toStdString();
        DownloadListFile(listFile, settings).Save(night);
        view.List().Restore();
        // The third as an attempt would show it, a second apart, with no tick (and no worker)
        // to end it: its rows are read afresh at each change of the list.
        view.Host().StopTimer();
        CNimbDoc &job = view.GetDocument();
        job.m_bRunning = 1;
        job.m_nBytesExpected = 180'000'000;
        job.m_nBytesReceived = 81'000'000;
        view.List().MoveDown(3);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        job.m_nBytesReceived = 83'100'000;
        view.List().MoveUp(4);
        view.OnOpenDownloadList();
        view.ListWindow()->Table().selectRow(1);
        saved = Save(*view.ListWindow(), folder, QStringLiteral("download-list.png")) && saved;
        job.m_bRunning = 0;

        // The same list kept to a night, from 1:00 to 7:00 AM, at 2 MB/s but 256 KB/s while
        // the computer is in use, and suspended once it is done.
        settings.WriteString(SettingsKeys::kSectionSettings, SettingsKeys::kNightRate, "2048");
        settings.WriteString(SettingsKeys::kSectionSettings, SettingsKeys::kDayRate, "256");
        view.List().SetNight({ClockTime {1, 0}, ClockTime {7, 0}, WhenDone::Suspend});
        if (auto *area = view.ListWindow()->findChild<NightSettingsArea *>())
            area->Load();
        view.OnTick();
        saved =
            Save(*view.ListWindow(), folder, QStringLiteral("download-list-night.png")) && saved;
        view.ListWindow()->hide();

        // The morning after: a night of four, one of which failed.
        NightSummary summary;
        const auto add = [&summary](JobOutcome outcome, const char *name, const char *host,
                             std::int64_t bytes, std::int64_t seconds, const char *reason) {
            NightDownload download;
            download.outcome = outcome;
            download.name = name;
            download.host = host;
            download.bytes = bytes;
            download.seconds = seconds;
            download.reason = reason;
            if (std::string(name) == "debian-12.8.0-amd64-netinst.iso")
                download.verifiedBy = DigestAlgorithm::Sha256;
            summary.Add(download);
        };
        add(JobOutcome::Succeeded, "debian-12.8.0-amd64-netinst.iso", "cdimage.debian.org",
            661'651'456, 1'505, "");
        add(JobOutcome::Succeeded, "hello-2.12.tar.gz", "ftp.gnu.org", 1'017'723, 4, "");
        add(JobOutcome::Succeeded, "big-talk.mp4", "media.example.org", 1'431'306'240, 3'912, "");
        add(JobOutcome::Failed, "missing.zip", "www.example.org", 0, 1, "Not Found");
        NightLog log(NightLog::FolderUnder(StateFolder(SystemFolderRules())));
        log.Write(now->day, summary.FileText(6, 12));
        view.OnOpenLastNight();
        view.LastNight()->resize(view.LastNight()->sizeHint().expandedTo(QSize(640, 300)));
        saved = Save(*view.LastNight(), folder, QStringLiteral("last-night.png")) && saved;
        view.LastNight()->hide();
    }
    app.ExitInstance();
    return saved ? 0 : 1;
}
