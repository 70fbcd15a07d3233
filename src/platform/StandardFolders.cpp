#include "platform/StandardFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString overrideRoot()
{
    const QByteArray root = qgetenv("ZOLVAN_ROOT");
    return root.isEmpty() ? QString() : QDir::cleanPath(QFile::decodeName(root));
}

QString firstOr(QStandardPaths::StandardLocation location, const QString& fallback)
{
    const QStringList paths = QStandardPaths::standardLocations(location);
    return paths.isEmpty() ? fallback : QDir::cleanPath(paths.first());
}

} // namespace

namespace StandardFolders {

QString homePath()
{
    const QString root = overrideRoot();
    return root.isEmpty() ? QDir::homePath() : root;
}

QString userDataPath()
{
    const QString root = overrideRoot();
    if (!root.isEmpty())
        return root + QStringLiteral("/.local/share");
    return firstOr(QStandardPaths::GenericDataLocation, QDir::homePath() + QStringLiteral("/.local/share"));
}

QString localDataPath()
{
    const QString root = overrideRoot();
    if (!root.isEmpty())
        return root + QStringLiteral("/usr/local/share");
    const QStringList paths = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    return paths.size() > 1 ? QDir::cleanPath(paths.at(1)) : QStringLiteral("/usr/local/share");
}

QString desktopPath()
{
    const QString root = overrideRoot();
    if (!root.isEmpty())
        return root + QStringLiteral("/Desktop");
    // Many desktops have no desktop folder; what is "put on the desktop" then goes into the home folder (as
    // the user-dirs tools point an absent folder at home) rather than failing with "no such file".
    const QString desktop = firstOr(QStandardPaths::DesktopLocation, QDir::homePath() + QStringLiteral("/Desktop"));
    return QFileInfo(desktop).isDir() ? desktop : QDir::cleanPath(QDir::homePath());
}

QString trashPath()
{
    return userDataPath() + QStringLiteral("/Trash/files");
}

QString temporaryPath()
{
    const QString root = overrideRoot();
    if (!root.isEmpty())
        return root + QStringLiteral("/tmp");
    return QDir::cleanPath(QDir::tempPath());
}

} // namespace StandardFolders
