#include "app/CNimbApp.h"
#include "app/LockKeyState.h"
#include "desktop/DesktopNotifications.h"
#include "desktop/LogindSleepInhibitor.h"
#include "remoteaccess/pppd/PppdRemoteAccess.h"
#include "res/Artwork.h"
#include "res/QtMessageBoxes.h"
#include "res/ResourceIds.h"
#include "res/StringTable.h"
#include "settings/FileSettingsStore.h"
#include "transfer/net/SocketLayer.h"
#include "version/DawnfetchVersion.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QUrl>

#include <cstring>
#include <functional>
#include <iostream>

namespace {

constexpr const char *kUsage =
    R"(Usage: dawnfetch [QT-OPTION]...

Schedules the download of one https://, http:// or ftp:// file into your Desktop folder, now
or at a time of day, and retries a failed attempt as often as you say. Addresses wait in the
program's address book, the "Clipboard".

  --minimized  start with the window minimised, as the download list's autostart entry
               does at login
  --help       show this text
  --version    show the version number

Every other option is the Qt toolkit's own, such as -platform NAME or -display NAME.
)";

} // namespace

int main(int argc, char *argv[])
{
    // --help and --version answer on the terminal, with no display needed.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::cout << kUsage;
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::cout << "dawnfetch " << kDawnfetchVersion << '\n';
            return 0;
        }
    }

    // --minimized is the program's own; the toolkit takes its standard options.
    bool minimized = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--minimized") == 0)
            minimized = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromStdString(ResourceString(kIdsAppTitle)));
    // The desktop entry's name, res/com.orrinsoftware.dawnfetch.desktop, without its suffix.
    QApplication::setDesktopFileName(QStringLiteral("com.orrinsoftware.dawnfetch"));
    QApplication::setWindowIcon(ApplicationIcon());

    QtMessageBoxes messages;
    PppdRemoteAccess remoteAccess;
    LogindSleepInhibitor sleepLock;
    DesktopNotifications notifications(QDBusConnection::sessionBus(),
        [](const QString &folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); });
    CNimbApp app(AppServices {
        .startSocketLayer = StartSocketLayer,
        .openSettings = [] { return std::make_unique<FileSettingsStore>(); },
        .messages = messages,
        .remoteAccess = remoteAccess,
        .sleepLock = &sleepLock,
        .tellJobEnded = std::bind_front(&DesktopNotifications::JobEnded, &notifications),
        .minimized = minimized,
    });
    return app.Run();
}
