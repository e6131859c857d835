#include "settings/UserFolders.h"

#include <QDir>
#include <QStandardPaths>

std::string UserDesktopFolder()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!desktop.isEmpty() && QDir().mkpath(desktop))
        return desktop.toStdString();
    const QString home = QDir::homePath();
    return home.isEmpty() ? std::string("/") : home.toStdString();
}
