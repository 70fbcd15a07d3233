#include "foundation/PathUtilities.h"

#include "foundation/AppPreferencesProvider.h"
#include "platform/StandardFolders.h"

#include <algorithm>

#include <QDir>

namespace {
QString joined(const QString& folder, const QString& name)
{
    return QDir::cleanPath(folder + QLatin1Char('/') + name);
}
}  // namespace

// There is no Library on this system: the per-user data folder takes its place.
QString userLibraryPath()
{
    return StandardFolders::userDataPath();
}

QString localLibraryPath()
{
    return StandardFolders::localDataPath();
}

QString applicationSupportPath()
{
    return StandardFolders::userDataPath();
}

QString trashPath()
{
    return StandardFolders::trashPath();
}

QString desktopPath()
{
    return StandardFolders::desktopPath();
}

QUrl desktopURL()
{
    return QUrl::fromLocalFile(desktopPath() + QLatin1Char('/'));
}

QString desktopPathForFileName(const QString& fileName)
{
    return joined(desktopPath(), fileName);
}

QString temporaryDirectoryPath()
{
    const QString path = StandardFolders::temporaryPath();
    return path.isEmpty() ? desktopPath() : path;
}

QString applicationSupportFolderPath()
{
    return joined(applicationSupportPath(), QStringLiteral("Zolvan+"));
}

QUrl applicationSupportFolderURL()
{
    return QUrl::fromLocalFile(applicationSupportFolderPath() + QLatin1Char('/'));
}

QString preferencesFilePath()
{
    return joined(applicationSupportFolderPath(), QStringLiteral("ZolvanPreferences.ZVPrefs"));
}

QString preferencesFileLocation()
{
    return preferencesFilePath();
}

QString accountingPluginsFilePath()
{
    return joined(applicationSupportFolderPath(), QStringLiteral("AccountingPlugins.plist"));
}

QString databasePackageName()
{
    return QStringLiteral("Zolvan+_DB.") + databasePackageExtension();
}

QString defaultDatabasePath()
{
    return joined(applicationSupportFolderPath(), databasePackageName());
}

QString defaultDatabaseLocation()
{
    return defaultDatabasePath();
}

QString currentDatabasePath()
{
    const QString custom = AppPreferencesProvider::current().customDatabaseLocation();
    if (custom.isEmpty())
        return defaultDatabasePath();
    const QString expanded = custom.startsWith(QLatin1Char('~'))
                                 ? StandardFolders::homePath() + custom.mid(1)
                                 : custom;
    const QString cleaned = QDir::cleanPath(expanded);
    return cleaned == defaultDatabasePath() ? defaultDatabasePath() : cleaned;
}

QString databaseFolderPath()
{
    return currentDatabasePath();
}

QUrl databaseURL()
{
    return QUrl::fromLocalFile(currentDatabasePath());
}

QString edition4DatabasePath()
{
    return joined(applicationSupportPath(),
                  QStringLiteral("Zolvan 4/Zolvan4_DB.") + edition4DatabaseExtension());
}

QString edition4DatabaseInfoFileName()
{
    return QStringLiteral("Zolvan4_DB_Info.plist");
}

QString databasePackageExtension()
{
    return QStringLiteral("ZVdc");
}

QString binderFileExtension()
{
    return QStringLiteral("ZVda");
}

QString binderExtension()
{
    return binderFileExtension();
}

QString edition4DatabaseExtension()
{
    return QStringLiteral("ZVdb");
}

QString liveUpdateFileName()
{
    return QStringLiteral("ZolvanLiveUpdateP");
}

bool isPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

QString plainLastPathComponent(const QString& name)
{
    QString last = name;
    const qsizetype cut = std::max(last.lastIndexOf(QLatin1Char('/')), last.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0)
        last = last.mid(cut + 1);
    last.remove(QChar(0));
    return isPlainFileName(last) ? last : QString();
}
