// Builds the main window (also with a job waiting for its start time), a help window, the about
// box, the address book with its entry dialog, the two settings dialogs and the download list
// during a night of three downloads as the program shows them (also kept to a night's times and
// rates), and saves a picture of each into the
// folder given as the only argument. Settings, the Desktop folder and the phone book live in a
// temporary folder, never the user's own.

#include "addressbook/windows/CAddressDlg.h"
#include "app/CAboutDlg.h"
#include "app/CDownView.h"
#include "app/CHelpDlg.h"
#include "app/CMainFrame.h"
#include "app/CNimbApp.h"
#include "app/DownloadListWindow.h"
#include "app/HelpText.h"
#include "app/ListBoxReport.h"
#include "app/NightSettingsArea.h"
#include "remoteaccess/pppd/PppdRemoteAccess.h"
#include "res/MessageBoxes.h"
#include "res/ResourceIds.h"
#include "schedule/DownloadListFile.h"
#include "schedule/DownloadListRunner.h"
#include "settings/DataProtector.h"
#include "settings/FileSettingsStore.h"
#include "settings/LoginStore.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "settings/windows/CConnectionDlg.h"
#include "settings/windows/CLoginsDlg.h"
#include "settings/windows/CProxyDlg.h"
#include "system/SystemClock.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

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

    app.OnHelp();
    for (CHelpDlg *help : app.HelpWindows())
        saved = Save(*help, folder, QStringLiteral("help-window.png")) && saved;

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

    // A night of three downloads: the first done, the second waiting in the form for 2:30 AM
    // (3:30 when that is this very minute), the third to follow it.
    view.OnTick(); // the cancelled job of the waiting window ends
    const auto now = SystemClock().Now();
    if (now) {
        DownloadList night;
        ListEntry done;
        done.address = "http://ftp.gnu.org/gnu/hello/hello-2.12.tar.gz";
        done.start = EntryStart::NextAt(*now, 1, 0);
        done.state = EntryState::Done;
        done.savedName = "hello-2.12.tar.gz";
        ListEntry later;
        later.address = "http://www.example.org/downloads/setup-2.5.zip";
        later.start = EntryStart::NextAt(*now, 2, 30);
        if (later.start.IsDue(*now))
            later.start = EntryStart::NextAt(*now, 3, 30);
        ListEntry after;
        after.address = "ftp://ftp.debian.org/debian/README";
        after.retriesLeft = 5;
        night.entries = {done, later, after};
        const std::string listFile = QDir(home.path()).filePath("Dawnfetch.list").toStdString();
        DownloadListFile(listFile, settings).Save(night);
        view.List().Restore();
        view.OnOpenDownloadList();
        saved = Save(*view.ListWindow(), folder, QStringLiteral("download-list.png")) && saved;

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
    }
    app.ExitInstance();
    return saved ? 0 : 1;
}
