// Builds the main window, a help window and the about box as the program shows them, and saves
// a picture of each into the folder given as the only argument. Settings and the Desktop folder
// live in a temporary folder, never the user's own.

#include "CAboutDlg.h"
#include "CDownView.h"
#include "CHelpDlg.h"
#include "CMainFrame.h"
#include "CNimbApp.h"
#include "DataProtector.h"
#include "FileSettingsStore.h"
#include "HelpText.h"
#include "ListBoxReport.h"
#include "MessageBoxes.h"
#include "PppdRemoteAccess.h"
#include "ResourceIds.h"
#include "SettingsKeys.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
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
        [] {},
        [] {},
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

    app.OnHelp();
    for (CHelpDlg *help : app.HelpWindows())
        saved = Save(*help, folder, QStringLiteral("help-window.png")) && saved;

    CAboutDlg about;
    saved = Save(about, folder, QStringLiteral("about-box.png")) && saved;
    app.ExitInstance();
    return saved ? 0 : 1;
}
