// The child of the package-copy kill test: one start of the program on the database below ZOLVAN_ROOT
// (set by the parent). Every start first finishes or undoes what a killed start left, then says what it
// finds; then it runs one operation and exits when it ends (or is killed on the way).
//   init <edition-4 fixture>
//       makes a database with three binders, statements and PDFs, and an edition-4 package beside.
//   run <n>
//       after the check, operation n modulo 5: backup, backup without PDFs, restore of the backup, move to
//       "Elsewhere" or back to the default place, import of the edition-4 package.
// The check prints "state ok <package>" or "state bad <reason>" (exit 3).
#include "binder/ZVNDocument.h"
#include "database/ZVNDocumentsManager.h"
#include "database/ZVNLock.h"
#include "database/ZVNPackageCopier.h"
#include "database/ZVNSharedBankEntries.h"
#include "foundation/PathUtilities.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTextStream>

namespace {

QString copyChildRoot()
{
    return QFile::decodeName(qgetenv("ZOLVAN_ROOT"));
}

QString copyChildBackup()
{
    return QDir(copyChildRoot()).filePath(QStringLiteral("Backups/Backup.ZVdc"));
}

QString copyChildElsewhere()
{
    return QDir(copyChildRoot()).filePath(QStringLiteral("Elsewhere/") + databasePackageName());
}

QString copyChildEdition4()
{
    return QDir(copyChildRoot()).filePath(QStringLiteral("Edition4/Zolvan4_DB.ZVdb"));
}

void copyChildSay(const QString& text)
{
    QTextStream(stdout) << text << Qt::endl;
}

// Half copies and packages set aside are recognised by their names anywhere below the root.
QStringList copyChildLeftovers()
{
    QStringList found;
    QDirIterator it(copyChildRoot(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QFileInfo(path).fileName();
        if (name.endsWith(QStringLiteral(".partial-copy")) ||
            (name.contains(QStringLiteral("-backup")) && name.endsWith(QStringLiteral(".ZVdc"))))
            found << path;
    }
    return found;
}

int copyChildCheck()
{
    QString error;
    if (!ZVNDocumentsManager::recoverInterruptedPackageSwap(&error)) {
        copyChildSay(QStringLiteral("state bad recovery: %1").arg(error));
        return 3;
    }
    const QString package = currentDatabasePath();
    if (!ZVNDocumentsManager::checkBindersOfPackage(package, true, &error)) {
        copyChildSay(QStringLiteral("state bad %1: %2").arg(package, error));
        return 3;
    }
    const QStringList leftovers = copyChildLeftovers();
    if (!leftovers.isEmpty()) {
        copyChildSay(QStringLiteral("state bad half copies: %1").arg(leftovers.join(QLatin1Char(' '))));
        return 3;
    }
    if (ZVNSharedBankEntries::sharedBankEntries().skipSaving()) {
        copyChildSay(QStringLiteral("state bad saving off"));
        return 3;
    }
    copyChildSay(QStringLiteral("state ok %1").arg(package));
    return 0;
}

void copyChildWrite(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

int copyChildInit(const QString& fixture)
{
    auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
    ZVNAppsPreferences::sharedAppsPreferences();
    if (!manager.createEmptyDatabase(QStringLiteral("Private")) ||
        !manager.createDocumentNamed(QStringLiteral("Firm")) ||
        !manager.createDocumentNamed(QStringLiteral("Club")))
        return 4;
    manager.closeAllDocuments();
    const QDir package(currentDatabasePath());
    // Enough items that a copy takes a while, so kills land inside it.
    for (int n = 0; n < 400; ++n)
        copyChildWrite(package.filePath(QStringLiteral("Bills-PDF/Bill-%1.pdf").arg(n)),
                       QByteArray(3000 + n, 'b'));
    for (int n = 0; n < 200; ++n)
        copyChildWrite(
            package.filePath(QStringLiteral("Downloads/ZKB/CH9300762011623852957/st-%1.xml").arg(n)),
            QByteArray(5000, 's'));
    QDir().mkpath(QFileInfo(copyChildEdition4()).absolutePath());
    if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), fixture, copyChildEdition4()}) != 0)
        return 4;
    return ZVNAppsPreferences::sharedAppsPreferences().savePreferencesToDisk() ? 0 : 4;
}

int copyChildRun(int operation)
{
    auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
    int code = 0;
    QObject::connect(&manager, &ZVNDocumentsManager::packageOperationFinished, qApp,
                     [&code](ZVNDocumentsManager::PackageOperation, bool ok, const QString& error) {
                         copyChildSay(ok ? QStringLiteral("done") : QStringLiteral("failed %1").arg(error));
                         code = ok ? 0 : 5;
                         qApp->quit();
                     });
    bool started = false;
    switch (operation % 5) {
    case 0:
    case 1:
        started = manager.saveDatabaseTo(copyChildBackup(), operation % 5 == 1);
        break;
    case 2:
        started = QFileInfo::exists(copyChildBackup()) ? manager.restoreDatabaseAtURL(copyChildBackup())
                                                       : manager.saveDatabaseTo(copyChildBackup(), false);
        break;
    case 3:
        started = currentDatabasePath() == defaultDatabasePath()
                      ? manager.moveDatabaseToLocation(copyChildElsewhere())
                      : manager.moveDatabaseToDefaultLocationFromPath(currentDatabasePath());
        break;
    case 4:
        started = manager.importZV4DatabaseAtPath(copyChildEdition4());
        break;
    }
    if (!started) {
        copyChildSay(QStringLiteral("not started"));
        return 6;
    }
    copyChildSay(QStringLiteral("started"));
    QCoreApplication::exec();
    return code;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    ZVNAppsPreferences::sharedAppsPreferences();
    ZVNLock::setProcessIdentity({QStringLiteral("me"), QStringLiteral("here"), QStringLiteral("1")});
    if (args[1] == QLatin1String("init"))
        return copyChildInit(args[2]);
    const int state = copyChildCheck();
    if (state != 0 || args[1] != QLatin1String("run"))
        return state;
    return copyChildRun(args[2].toInt());
}
