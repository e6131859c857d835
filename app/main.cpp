/*
 * Starts the desktop program, or passes this start's addresses to the instance already running in
 * the session and ends. The arguments go through the options that need no display, then the
 * toolkit, then ReadCommandLine; the addresses left reach either the other instance or CNimbApp.
 * The desktop services are built here and lent to the app through AppServices, so they must
 * outlive it. Hooks on the bus object then carry later starts and browser links to the same app.
 */
#include "app/ApplicationBus.h"
#include "app/CNimbApp.h"
#include "app/CommandLine.h"
#include "app/LockKeyState.h"
#include "desktop/DesktopNotifications.h"
#include "desktop/LogindSessionIdle.h"
#include "desktop/NetworkManagerMetered.h"
#include "desktop/NightServices.h"
#include "remoteaccess/pppd/PppdRemoteAccess.h"
#include "res/Artwork.h"
#include "res/QtMessageBoxes.h"
#include "res/ResourceIds.h"
#include "res/StringTable.h"
#include "settings/FileSettingsStore.h"
#include "transfer/net/SocketLayer.h"
#include "version/DawnfetchAppId.h"
#include "version/DawnfetchVersion.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QUrl>

#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr const char *kUsage =
    R"(Usage: dawnfetch [OPTION]... [QT-OPTION]... [ADDRESS]...

Schedules the download of one https://, http:// or ftp:// file into your Desktop folder, now
or at a time of day, and retries a failed attempt as often as you say. Addresses wait in the
program's address book, the "Clipboard".

Each ADDRESS becomes a download list entry, after the one before. One program runs in a
session: when it runs already, a new start hands it the addresses, shows its window and ends.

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
        // The first match from the left decides, wherever it stands: "--version --help" prints
        // only the version.
        if (std::strcmp(argv[i], "--help") == 0) {
            std::cout << kUsage;
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::cout << "dawnfetch " << kDawnfetchVersion << '\n';
            return 0;
        }
    }

    // The toolkit takes the startup id from the environment as it starts.
    const StartActivation activation = StartActivation::FromEnvironment();
    // The toolkit takes its own standard options out of argv; the rest are the program's.
    QApplication application(argc, argv);
    // Must follow the QApplication, which lowers argc as it removes its options; argv + argc then
    // ends the range at what is left.
    const CommandLine commandLine =
        ReadCommandLine(std::vector<std::string>(argv + 1, argv + argc), std::cerr);
    QApplication::setApplicationName(QString::fromStdString(ResourceString(kIdsAppTitle)));
    // The desktop entry's name (res/), without its suffix.
    QApplication::setDesktopFileName(QString::fromLatin1(kDawnfetchAppId));
    QApplication::setWindowIcon(ApplicationIcon());

    ApplicationBus instance(QDBusConnection::sessionBus(), QApplication::desktopFileName());
    // A start that hands over leaves before any service is built, so its Usable() call below can't
    // clear timers the running program has set.
    if (instance.Start(commandLine.addresses, activation, !commandLine.minimized)
        == ApplicationBus::Role::HandedOver)
        return 0;

    // The app gets pointers into the objects from here on. Locals are destroyed in reverse order,
    // so declaring them before app keeps them alive until it is gone.
    QtMessageBoxes messages;
    PppdRemoteAccess remoteAccess;
    NightServices night;
    // Asked now, so that timers of ours an earlier run left behind go at once.
    night.systemdTimer.Usable();
    NetworkManagerMetered metered;
    LogindSessionIdle sessionIdle;
    // fromLocalFile takes the folder as a plain path, so a name such as "a#b" isn't cut at the #
    // as it would be in a parsed URL.
    DesktopNotifications notifications(QDBusConnection::sessionBus(),
        [](const QString &folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); });
    // The socket layer and the settings are passed as calls, not results, so the app chooses when
    // each is opened.
    CNimbApp app(AppServices {
        .startSocketLayer = StartSocketLayer,
        .openSettings = [] { return std::make_unique<FileSettingsStore>(); },
        .messages = messages,
        .remoteAccess = remoteAccess,
        .desktop = {.sleepLock = &night.sleepLock,
            .wakeUp = &night.wakeUp,
            .power = &night.power,
            .sleepWatch = &night.sleepWatch,
            .metered = &metered,
            .sessionIdle = &sessionIdle,
            .tellJobEnded = std::bind_front(&DesktopNotifications::JobEnded, &notifications),
            .tellCountdown = std::bind_front(&DesktopNotifications::ShowCountdown, &notifications),
            .tellNightSummary =
                [&notifications](const NightSummary &summary, const std::string &folder,
                    std::function<void()> showLastNight, std::function<void()> retryFailed) {
                    // Both callbacks have the same type, so swapping them would still compile:
                    // showing last night comes first, retrying second.
                    notifications.ShowNightSummary(
                        summary, folder, {std::move(showLastNight), std::move(retryFailed)});
                }},
        .network = &night.network,
        .minimized = commandLine.minimized,
    });
    app.StartWith(commandLine.addresses);
    // Set only now because both hooks need app to exist.
    instance.onOtherStart = std::bind_front(&CNimbApp::OnOtherStart, &app);
    instance.onBrowserLink = std::bind_front(&CNimbApp::OnBrowserLink, &app);
    return app.Run();
}
