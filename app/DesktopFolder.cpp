#include "DesktopFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

std::string FindDesktopFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    std::string path = QDir::cleanPath(folder).toStdString();
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}
