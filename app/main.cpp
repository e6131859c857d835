#include "Artwork.h"
#include "CNimbApp.h"
#include "DesktopNotifications.h"
#include "FileSettingsStore.h"
#include "LockKeyState.h"
#include "LogindSleepInhibitor.h"
#include "PppdRemoteAccess.h"
#include "QtMessageBoxes.h"
#include "ResourceIds.h"
#include "SocketLayer.h"
#include "StringTable.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QUrl>

int main(int argc, char *argv[])
{
    // The toolkit takes its own standard options; the program has none of its own.
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromStdString(ResourceString(kIdsAppTitle)));
    QApplication::setDesktopFileName(QStringLiteral("dawnfetch"));
    QApplication::setWindowIcon(ApplicationIcon());

    QtMessageBoxes messages;
    PppdRemoteAccess remoteAccess;
    LogindSleepInhibitor sleepLock(QDBusConnection::systemBus());
    DesktopNotifications notifications(QDBusConnection::sessionBus(),
        [](const QString &folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); });
    CNimbApp app(AppServices {
        StartSocketLayer,
        [] { return std::make_unique<FileSettingsStore>(); },
        messages,
        {}, // the program's own connection and proxy dialogs
        {},
        LockKeyState::ForPlatform,
        remoteAccess,
        {}, // DownloadWorker
        &sleepLock,
        &notifications,
    });
    return app.Run();
}
