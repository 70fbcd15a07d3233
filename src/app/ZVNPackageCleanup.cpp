#include "app/ZVNPackageCleanup.h"

#include "foundation/DataTreePaths.h"
#include "foundation/PathUtilities.h"
#include "platform/PropertyList.h"
#include "preferences/PreferenceKeys.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace ZVNPackageCleanup {

bool isVerifiedPackage(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || info.isSymLink() || !info.isDir() || info.suffix() != databasePackageExtension())
        return false;
    const QDir package(path);
    static const char* const packageCleanupOwnFiles[] = {"Zolvan4_DB_Info.plist",
                                                         "CurrentBinderForUser.plist", "Locks",
                                                         "SharedBankEntries", "CrashSemaphore"};
    for (const char* name : packageCleanupOwnFiles)
        if (QFileInfo(package.filePath(QString::fromLatin1(name))).isFile())
            return true;
    return !package.entryList({QStringLiteral("*.") + binderFileExtension()}, QDir::Files).isEmpty();
}

bool isKnownJunkName(const QString& name)
{
    return name == QLatin1String(".DS_Store") || (name.startsWith(QLatin1String("._")) && name.size() > 2);
}

QStringList junkFilesInPackage(const QString& path)
{
    QStringList junk;
    if (!isVerifiedPackage(path))
        return junk;
    QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (isKnownJunkName(it.fileName()))
            junk << it.filePath();
    }
    return junk;
}

int removeJunkFromPackage(const QString& path)
{
    int removed = 0;
    for (const QString& file : junkFilesInPackage(path)) {
        QFile item(file);
        if (item.remove())
            ++removed;
        else
            std::fprintf(stderr, "%s\n", qPrintable(item.errorString()));
    }
    return removed;
}

QString packagePathFromPreferencesFile(const QString& preferencesFile)
{
    if (!QFileInfo(preferencesFile).isFile())
        return QString();
    const auto dictionary = PropertyList::readFile(preferencesFile);
    if (!dictionary || !dictionary->isDictionary())
        return QString();
    const QString custom =
        dictionary->value(QLatin1String(preferenceKey(Pref::customDatabaseLocation).fileKey)).toString();
    return custom.isEmpty() ? defaultDatabasePath() : QDir::cleanPath(stringByExpandingTildeInPath(custom));
}

} // namespace ZVNPackageCleanup
