// Backup, restore and change of location of the database package, and the import of earlier editions'
// databases and binder files. Every copy goes through ZVNPackageCopier, so the package in use is replaced
// only by a copy proven complete, and the journal lets the next start finish or undo a swap a kill cut off.
#include "database/ZVNDocumentsManager.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNFastSaveManager.h"
#include "database/ZVNBinderLists.h"
#include "database/ZVNBindersManager.h"
#include "database/ZVNLock.h"
#include "database/ZVNPackageCopier.h"
#include "database/ZVNPackageSwapJournal.h"
#include "database/ZVNSharedBankEntries.h"
#include "foundation/DataTreePaths.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "foundation/StringExtensions.h"
#include "foundation/ZVNErrorsReporting.h"
#include "platform/FileSystem.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QThreadPool>
#include <QTimer>

namespace {

const char* backupContext(ZVNDocumentsManager::PackageOperation operation)
{
    switch (operation) {
    case ZVNDocumentsManager::PackageOperation::Backup:
    case ZVNDocumentsManager::PackageOperation::Define:
        return "-[ZVNDocumentsManager copyPackageAtURL:toURL:isRelocating:deletesPDFs:]";
    case ZVNDocumentsManager::PackageOperation::Restore:
        return "-[ZVNDocumentsManager restoreDatabaseAtURL:]";
    case ZVNDocumentsManager::PackageOperation::Move:
        return "-[ZVNDocumentsManager movePackageAtPathToPathInThreadWithInfo:]";
    case ZVNDocumentsManager::PackageOperation::ImportEdition4:
        return "-[ZVNDocumentsManager importZV4DatabaseAtPath:]";
    }
    return "-[ZVNDocumentsManager copyPackageAtURL:toURL:isRelocating:deletesPDFs:]";
}

const char* backupOperationName(ZVNDocumentsManager::PackageOperation operation)
{
    switch (operation) {
    case ZVNDocumentsManager::PackageOperation::Backup:
        return "backup";
    case ZVNDocumentsManager::PackageOperation::Restore:
        return "restore";
    case ZVNDocumentsManager::PackageOperation::Move:
        return "move";
    case ZVNDocumentsManager::PackageOperation::Define:
        return "define";
    case ZVNDocumentsManager::PackageOperation::ImportEdition4:
        return "import";
    }
    return "copy";
}

void documentsBackupReport(const QString& text, ZVNDocumentsManager::PackageOperation operation)
{
    ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(text, backupContext(operation));
}

// The information of the copy alert ("550a"): what the step was ("550g" to "550k") and the system's reason.
QString backupFailureInformation(ZVNDocumentsManager::PackageOperation operation,
                                 const ZVNPackageCopier::Result& result)
{
    using Failure = ZVNPackageCopier::Failure;
    QString step = QStringLiteral("550k");
    if (operation == ZVNDocumentsManager::PackageOperation::Restore)
        step =
            result.failure == Failure::DestinationInTheWay ? QStringLiteral("550g") : QStringLiteral("550h");
    else if (result.failure == Failure::DestinationInTheWay)
        step = QStringLiteral("550j");
    if (operation == ZVNDocumentsManager::PackageOperation::Move ||
        operation == ZVNDocumentsManager::PackageOperation::Define)
        return localizedAlertString(QStringLiteral("67b")) + QStringLiteral("\n(") + result.error +
               QLatin1Char(')');
    return localizedAlertString(QStringLiteral("550e")).arg(localizedAlertString(step), result.error);
}

// Binder files directly in a folder, any letter case of the extension (an edition-4 package may have
// "zvda"); the listing repairs that case first.
QStringList backupBinderFiles(const QString& folder)
{
    QStringList paths;
    if (!QFileInfo(folder).isDir())
        return paths;
    for (const QString& name : ZVNBinderLists::documentsNamesAtPath(folder))
        paths << QDir(folder).filePath(name);
    return paths;
}

} // namespace

// --- Names and checks --------------------------------------------------------------------------------------

QString ZVNDocumentsManager::defaultDatabaseNameDateStamped()
{
    return localizedMiscString(QStringLiteral("defaultDatabaseName"))
               .arg(QDate::currentDate().toString(QStringLiteral("yyyy'-'MM'-'dd"))) +
           QLatin1Char('.') + databasePackageExtension();
}

QString ZVNDocumentsManager::backupPathForChosenPath(const QString& chosenPath)
{
    const QFileInfo info(QDir::cleanPath(chosenPath));
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    return info.dir().filePath(base + QLatin1Char('.') + databasePackageExtension());
}

bool ZVNDocumentsManager::isDatabasePathDefault(const QString& path)
{
    return path == defaultDatabasePath();
}

double ZVNDocumentsManager::elementsCountInDatabaseAtPath(const QString& path)
{
    return double(ZVNPackageCopier::itemsCount(path));
}

QString ZVNDocumentsManager::packageSwapJournalPath()
{
    return ZVNPackageSwapJournal::defaultPath();
}

bool ZVNDocumentsManager::recoverInterruptedPackageSwap(QString* error)
{
    QString reason;
    if (ZVNPackageSwapJournal(packageSwapJournalPath()).recover(currentDatabasePath(), &reason))
        return true;
    ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
        QStringLiteral("Could not finish the interrupted copy of the database: %1").arg(reason),
        "-[ZVNDocumentsManager recoverInterruptedPackageSwap]");
    if (error)
        *error = reason;
    return false;
}

bool ZVNDocumentsManager::checkBindersOfPackage(const QString& packagePath, bool needsBinder, QString* error)
{
    QStringList binders = backupBinderFiles(packagePath);
    binders << backupBinderFiles(QDir(packagePath).filePath(QStringLiteral("Hidden Binders")));
    if (needsBinder && binders.isEmpty()) {
        if (error)
            *error = QStringLiteral("%1 holds no binder").arg(QFileInfo(packagePath).fileName());
        return false;
    }
    for (const QString& path : binders) {
        QString reason;
        if (!ZVNData::zvnDataWithContentsOfFile(path, &reason)) {
            if (error)
                *error = QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), reason);
            return false;
        }
    }
    return true;
}

void ZVNDocumentsManager::resetAfterPackageReplaced()
{
    if (databaseIsBeingSaved_)
        return;
    databaseIsBeingRestored_ = false;
    resumeSharedStores(false);
}

// --- The frame of every copy ----------------------------------------------------------------------------

void ZVNDocumentsManager::pauseSharedStores()
{
    auto& entries = ZVNSharedBankEntries::sharedBankEntries();
    bankEntriesSkippedSavingBefore_ = entries.skipSaving();
    entries.setSkipSaving(true);
    // The crash backup of the binder shown is written on its own thread at any time: into the package
    // being copied it would change a file under the copy, into a package being replaced it would bring the
    // old binder's payments back at the next start.
    ZVNFastSaveManager::sharedFastSaveManager().suspendWriting();
}

void ZVNDocumentsManager::resumeSharedStores(bool packageKept)
{
    ZVNSharedBankEntries::sharedBankEntries().setSkipSaving(bankEntriesSkippedSavingBefore_);
    ZVNFastSaveManager::sharedFastSaveManager().resumeWriting(packageKept);
}

bool ZVNDocumentsManager::startPackageCopy(PackageOperation operation, const QString& source,
                                           const QString& destination, bool withoutPDFs)
{
    if (databaseIsBeingSaved_ || databaseIsBeingRestored_) {
        documentsBackupReport(QStringLiteral("Another copy of the database is running"), operation);
        return false;
    }
    // Whatever the window holds is in the binder's file before the copy. A binder that cannot be saved
    // stops it (the document tells the user why): a backup would miss its changes, and a move or an
    // import ends the run without saving them. The binder is copied on this thread, whose payments a PDF
    // arriving, a download or another window may change as soon as it returns; the copy is encoded and the
    // file written, flushed and renamed into place on other threads behind the wait sheet, so this thread
    // keeps answering, and the copy of the package starts once the file is in place.
    const ZVNPackageCopier::Options options = packageCopyOptions(operation, source, withoutPDFs);
    const bool savesFirst = current_ && operation != PackageOperation::Restore;
    // Set before the binder's write starts: the copy may follow from its thread at any moment.
    databaseIsBeingSaved_ = true;
    if (operation == PackageOperation::Restore)
        databaseIsBeingRestored_ = true;
    copyCanceled_ = false;
    pauseSharedStores();
    if (savesFirst) {
        QString reason;
        // Told on the writing thread: the copy follows from there, so it needs nothing of this thread.
        const bool started = current_->saveDocumentFinishingElsewhere(
            [this, operation, source, destination, options](bool ok, const QString& error) {
                if (ok) {
                    copyPackageOnWorker(operation, source, destination, options);
                    return;
                }
                documentsBackupReport(QStringLiteral("The binder shown could not be saved: %1").arg(error),
                                      operation);
                // The binder tells the user why: the operation ends without a second alert.
                QMetaObject::invokeMethod(
                    this, [this, operation] { concludePackageCopy(operation, false, false, QString()); },
                    Qt::QueuedConnection);
            },
            &reason);
        if (!started) {
            databaseIsBeingSaved_ = false;
            resumeSharedStores();
            documentsBackupReport(QStringLiteral("The binder shown could not be saved: %1").arg(reason),
                                  operation);
            return false;
        }
    }
    emit packageCopySheetRequested(true, operation);
    if (!savesFirst)
        copyPackageOnWorker(operation, source, destination, options);
    return true;
}

ZVNPackageCopier::Options ZVNDocumentsManager::packageCopyOptions(PackageOperation operation,
                                                                  const QString& source, bool withoutPDFs)
{
    ZVNPackageCopier::Options options;
    if (withoutPDFs)
        options.leftOut = ZVNPackageCopier::pdfFolderNames();
    options.journalPath = packageSwapJournalPath();
    options.operation = QString::fromLatin1(backupOperationName(operation));
    options.journalContinuesAsMove = operation == PackageOperation::Move;
    options.cancel = &copyCanceled_;
    // What replaces the package must be a database whose binders read. A backup holds what the package
    // holds: a binder must read in the copy when it reads in the package.
    const bool backup = operation == PackageOperation::Backup;
    // The binders are read on the copying thread, so the main thread keeps answering: a binder read there
    // stays there and is told nothing the main thread announces (ZVNData).
    options.check = [backup, source](const QString& copy, QString* error) {
        QString reason;
        const bool ok = backup ? checkBindersOfPackage(copy, false, &reason) ||
                                     !checkBindersOfPackage(source, false, nullptr)
                               : checkBindersOfPackage(copy, true, &reason);
        if (!ok && error)
            *error = reason;
        return ok;
    };
    if (operation == PackageOperation::Move) {
        // At most every 50 ms, so the progress window's updates never flood the main thread.
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        options.progress = [this, timer](qint64 done, qint64 total) {
            if (done != total && timer->elapsed() < 50)
                return;
            timer->restart();
            QMetaObject::invokeMethod(
                this, [this, done, total] { emit packageCopyProgress(done, total); }, Qt::QueuedConnection);
        };
    }
    return options;
}

void ZVNDocumentsManager::copyPackageOnWorker(PackageOperation operation, const QString& source,
                                              const QString& destination,
                                              const ZVNPackageCopier::Options& options)
{
    QThreadPool::globalInstance()->start([this, operation, source, destination, options] {
        const ZVNPackageCopier::Result result = ZVNPackageCopier::copyPackage(source, destination, options);
        for (const QString& link : result.linksLeftOut)
            documentsBackupReport(
                QStringLiteral("A link pointing out of the package was not copied: %1").arg(link), operation);
        const QString error = result.ok() ? QString() : backupFailureInformation(operation, result);
        if (!result.ok())
            documentsBackupReport(result.error, operation);
        QMetaObject::invokeMethod(
            this,
            [this, operation, source, destination, ok = result.ok(), error] {
                finishPackageCopy(operation, source, destination, ok, error);
            },
            Qt::QueuedConnection);
    });
}

void ZVNDocumentsManager::finishPackageCopy(PackageOperation operation, const QString& source,
                                            const QString& destination, bool ok, const QString& error)
{
    bool endsRun = ok && operation != PackageOperation::Backup;
    QString information = error;
    if (ok && (operation == PackageOperation::Move || operation == PackageOperation::Define ||
               (operation == PackageOperation::ImportEdition4 && destination != defaultDatabasePath()))) {
        // The location is stored only now that the package is complete at its new place.
        auto& preferences = ZVNAppsPreferences::sharedAppsPreferences();
        preferences.setCustomDatabaseLocation(destination);
        const ZVNPackageSwapJournal journal(packageSwapJournalPath());
        if (preferences.savePreferencesToDisk()) {
            if (operation == PackageOperation::Move) {
                ZVNPackageSwapJournal::Entry entry = journal.read();
                entry.step = ZVNPackageSwapJournal::Step::Leaving;
                journal.write(entry);
                // The old package goes now, on a worker: thousands of PDFs take a while to remove. A kill
                // meanwhile leaves it to the next start's recovery; a quit waits for it as for the copy.
                QThreadPool::globalInstance()->start([this, operation, source, journal] {
                    QString reason;
                    if (!FileSystem::removeItem(source, &reason))
                        documentsBackupReport(reason, operation);
                    else
                        journal.remove();
                    QMetaObject::invokeMethod(
                        this, [this, operation] { concludePackageCopy(operation, true, true, QString()); },
                        Qt::QueuedConnection);
                });
                return;
            }
        } else {
            // The copy stays unused: the journal's recovery removes it, the package in use stays.
            preferences.setCustomDatabaseLocation(source);
            journal.recover(source);
            endsRun = false;
            information = localizedAlertString(QStringLiteral("67b"));
            documentsBackupReport(QStringLiteral("Could not save the preferences"), operation);
        }
    } else if (ok && operation == PackageOperation::ImportEdition4) {
        ZVNAppsPreferences::sharedAppsPreferences().setCustomDatabaseLocation(QString());
        ZVNAppsPreferences::sharedAppsPreferences().savePreferencesToDisk();
    }
    concludePackageCopy(operation, ok && (endsRun || operation == PackageOperation::Backup), endsRun,
                        information);
}

void ZVNDocumentsManager::concludePackageCopy(PackageOperation operation, bool ok, bool endsRun,
                                              const QString& information)
{
    databaseIsBeingSaved_ = false;
    if (endsRun) {
        // The package in use was replaced or left: nothing is saved into it any more.
        databaseIsBeingRestored_ = true;
    } else {
        databaseIsBeingRestored_ = false;
        resumeSharedStores();
    }
    emit packageCopySheetRequested(false, operation);
    emit packageOperationFinished(operation, ok, information);
    if (endsRun)
        emit quitAndRelaunchRequested();
}

// --- Backup, restore, location -----------------------------------------------------------------------------

bool ZVNDocumentsManager::saveDatabaseTo(const QString& chosenPath, bool withoutPDFs)
{
    if (chosenPath.isEmpty())
        return false;
    return startPackageCopy(PackageOperation::Backup, packagePath(), backupPathForChosenPath(chosenPath),
                            withoutPDFs);
}

bool ZVNDocumentsManager::restoreDatabaseAtURL(const QString& backupPath)
{
    if (backupPath.isEmpty() || databaseUsedBySomebodyElse("-[ZVNDocumentsManager restoreDatabaseAtURL:]"))
        return false;
    return startPackageCopy(PackageOperation::Restore, QDir::cleanPath(backupPath), packagePath(), false);
}

bool ZVNDocumentsManager::defineDatabaseLocation(const QString& path)
{
    const QString chosen = QDir::cleanPath(path);
    if (QFileInfo(chosen).suffix() != databasePackageExtension() || chosen == packagePath())
        return false;
    if (QFileInfo(chosen).fileName() == databasePackageName()) {
        if (databaseIsBeingSaved_ || databaseIsBeingRestored_) {
            documentsBackupReport(QStringLiteral("Another copy of the database is running"),
                                  PackageOperation::Define);
            return false;
        }
        // Its binders are read on a worker, so the main thread keeps answering; a quit meanwhile waits.
        databaseIsBeingSaved_ = true;
        QThreadPool::globalInstance()->start([this, chosen] {
            QString error;
            const bool readable = checkBindersOfPackage(chosen, true, &error);
            if (!readable)
                documentsBackupReport(error, PackageOperation::Define);
            QMetaObject::invokeMethod(
                this, [this, chosen, readable, error] { adoptDefinedPackage(chosen, readable, error); },
                Qt::QueuedConnection);
        });
        return true;
    }
    // Another package of that name beside the chosen one is the user's: it is never replaced.
    const QString destination = QDir(QFileInfo(chosen).absolutePath()).filePath(databasePackageName());
    if (QFileInfo::exists(destination)) {
        documentsBackupReport(QStringLiteral("%1 exists already").arg(destination), PackageOperation::Define);
        emit packageOperationFinished(PackageOperation::Define, false,
                                      localizedAlertString(QStringLiteral("67b")));
        return false;
    }
    return startPackageCopy(PackageOperation::Define, chosen, destination, false);
}

void ZVNDocumentsManager::adoptDefinedPackage(const QString& packagePath, bool readable, const QString& error)
{
    databaseIsBeingSaved_ = false;
    const QString refused = localizedAlertString(QStringLiteral("67b"));
    if (!readable) {
        emit packageOperationFinished(PackageOperation::Define, false,
                                      refused + QStringLiteral("\n(") + error + QLatin1Char(')'));
        return;
    }
    auto& preferences = ZVNAppsPreferences::sharedAppsPreferences();
    const QString before = preferences.customDatabaseLocation();
    preferences.setCustomDatabaseLocation(packagePath);
    if (!preferences.savePreferencesToDisk()) {
        // The database stays where it is, and the user learns why nothing changed.
        preferences.setCustomDatabaseLocation(before);
        documentsBackupReport(QStringLiteral("Could not save the preferences"), PackageOperation::Define);
        emit packageOperationFinished(PackageOperation::Define, false, refused);
        return;
    }
    databaseIsBeingRestored_ = true;
    emit packageOperationFinished(PackageOperation::Define, true, QString());
    emit quitAndRelaunchRequested();
}

bool ZVNDocumentsManager::moveDatabaseToLocation(const QString& destinationPackagePath, bool replacing)
{
    const QString destination = QDir::cleanPath(destinationPackagePath);
    if (destination.isEmpty() || destination == packagePath() || !QFileInfo(packagePath()).isDir())
        return false;
    if (!replacing && QFileInfo::exists(destination)) {
        emit moveConfirmationRequested(destination);
        return false;
    }
    return startPackageCopy(PackageOperation::Move, packagePath(), destination, false);
}

bool ZVNDocumentsManager::moveDatabaseToDefaultLocationFromPath(const QString& path)
{
    if (databasePathInFolder(path) == defaultDatabasePath())
        return false;
    return moveDatabaseToLocation(defaultDatabasePath(), true);
}

bool ZVNDocumentsManager::shouldMoveDatabaseToLocation(const QString& selectorString, const QString& path)
{
    using Operation = bool (ZVNDocumentsManager::*)(const QString&);
    Operation operation = nullptr;
    if (selectorString == QLatin1String("defineDatabaseLocation:"))
        operation = &ZVNDocumentsManager::defineDatabaseLocation;
    else if (selectorString == QLatin1String("moveDatabaseToDefaultLocationFromPath:"))
        operation = &ZVNDocumentsManager::moveDatabaseToDefaultLocationFromPath;
    if (selectorString == QLatin1String("moveDatabaseToLocation:")) {
        QTimer::singleShot(100, this, [this, path] { moveDatabaseToLocation(path); });
        return true;
    }
    if (!operation) {
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            QStringLiteral("%1 does not respond to selector %2 as expected")
                .arg(QStringLiteral("ZVNDocumentsManager"), selectorString),
            "-[ZVNDocumentsManager shouldMoveDatabaseToLocationNotification:]");
        return false;
    }
    QTimer::singleShot(100, this, [this, operation, path] { (this->*operation)(path); });
    return true;
}

// --- Edition 4 --------------------------------------------------------------------------------------------

bool ZVNDocumentsManager::hasZV4DatabaseGetURL(QString* path)
{
    if (path)
        *path = edition4DatabasePath();
    return QFileInfo(edition4DatabasePath()).isDir();
}

bool ZVNDocumentsManager::importZV4DatabaseAtPath(const QString& path)
{
    const QString source = path.isEmpty() ? edition4DatabasePath() : QDir::cleanPath(path);
    QString destination = defaultDatabasePath();
    if (source != edition4DatabasePath())
        destination = QDir(QFileInfo(source).absolutePath()).filePath(databasePackageName());
    if (!FileSystem::makePath(QFileInfo(destination).absolutePath())) {
        documentsBackupReport(
            QStringLiteral("Could not create %1").arg(QFileInfo(destination).absolutePath()),
            PackageOperation::ImportEdition4);
        return false;
    }
    return startPackageCopy(PackageOperation::ImportEdition4, source, destination, false);
}

// --- Edition 3 --------------------------------------------------------------------------------------------

QString ZVNDocumentsManager::checkedNameForName(const QString& fileName) const
{
    const QString name = safeBinderName(fileName);
    if (name.isEmpty())
        return QString();
    return documentsNameWithExtension(incrementedStringForStringsInArray(name, takenNames()));
}

namespace {

// A file an edition-3 import may take at all: a plain name with the binder extension, a regular file.
bool zv3ImportCandidate(const QString& path)
{
    const QString name = plainLastPathComponent(QFileInfo(path).fileName());
    return !name.isEmpty() && QFileInfo(name).suffix() == ZVNDocument::fileExtension() &&
           QFileInfo(path).isFile();
}

// Any thread: a binder read there stays there (ZVNData). Null, and the reason in the error log, when the
// file does not read as a binder.
std::shared_ptr<ZVNData> zv3FileReadAsBinder(const QString& path)
{
    QString reason;
    if (auto data = ZVNData::zvnDataWithContentsOfFile(path, &reason))
        return data;
    ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
        QStringLiteral("Failed to import file %1: %2").arg(path, reason),
        "-[ZVNDocumentsManager importZV3DocumentAtPath:isUnique:]");
    return nullptr;
}

bool zv3FileReadsAsBinder(const QString& path)
{
    return zv3FileReadAsBinder(path) != nullptr;
}

// What a file looks like from outside, taken afresh: its size and time of change.
struct ZV3FileStamp
{
    qint64 size = -1;
    QDateTime modified;
    bool operator==(const ZV3FileStamp&) const = default;
};

ZV3FileStamp zv3FileStampOf(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() ? ZV3FileStamp{info.size(), info.lastModified()} : ZV3FileStamp{};
}

// Frees a binder read on a worker, and not shown, on a worker too: it never was the main thread's.
void zv3FreeElsewhere(std::shared_ptr<ZVNData> data)
{
    if (data)
        QThreadPool::globalInstance()->start([data = std::move(data)]() mutable { data.reset(); });
}

} // namespace

// The last binder the import's worker read, with its file as it was while read: shown as read when the
// copy in the package is still that file, so the main thread does not read it again.
struct ZVNDocumentsManager::ZV3ReadBinder
{
    QString path;
    ZV3FileStamp stamp;
    std::shared_ptr<ZVNData> data;
};

ZVNDocumentsManager::ZV3Import
ZVNDocumentsManager::importZV3DocumentAtPath(const QString& path, bool isUnique, QString* destination)
{
    if (!zv3ImportCandidate(path) || !zv3FileReadsAsBinder(path))
        return ZV3Import::Refused;
    return takeZV3DocumentAtPath(path, isUnique, destination);
}

ZVNDocumentsManager::ZV3Import
ZVNDocumentsManager::takeZV3DocumentAtPath(const QString& path, bool isUnique, QString* destination)
{
    const QString name = plainLastPathComponent(QFileInfo(path).fileName());
    const QString newName = checkedNameForName(name);
    if (newName.isEmpty())
        return ZV3Import::Refused;
    const QString to = QDir(packagePath()).filePath(newName);
    if (destination)
        *destination = to;
    if (isUnique && newName != name) {
        emit zv3ImportConfirmationRequested(path, to);
        return ZV3Import::NeedsConfirmation;
    }
    return copyZV3FileFromTo(path, to) ? ZV3Import::Imported : ZV3Import::Refused;
}

bool ZVNDocumentsManager::copyZV3FileFromTo(const QString& from, const QString& to)
{
    // QFile::copy never replaces an existing file, and writes under a temporary name first.
    if (!QFile::copy(from, to)) {
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            QStringLiteral("Failed to import file %1").arg(from),
            "-[ZVNDocumentsManager copyZV3FileFrom:to:]");
        return false;
    }
    QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                  QFileDevice::WriteGroup);
    return ZVNBindersManager::sharedBindersManager().setCurrentDocumentNameDefinedInDatabasePlist(
        QFileInfo(to).fileName());
}

bool ZVNDocumentsManager::importZV3Documents(const QStringList& paths)
{
    if (paths.isEmpty())
        return false;
    if (databaseIsBeingSaved_ || databaseIsBeingRestored_) {
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            QStringLiteral("Another copy of the database is running"),
            "-[ZVNDocumentsManager importZV3Documents:]");
        return false;
    }
    // Nothing of the package is touched until every file has been read; meanwhile no other operation
    // starts and a quit waits.
    databaseIsBeingSaved_ = true;
    QThreadPool::globalInstance()->start([this, paths] {
        QList<bool> readable;
        // Only the last file read can be the one shown: the others are freed here as soon as read.
        auto lastRead = std::make_shared<ZV3ReadBinder>();
        for (const QString& path : paths) {
            const ZV3FileStamp before = zv3FileStampOf(path);
            std::shared_ptr<ZVNData> data = zv3ImportCandidate(path) ? zv3FileReadAsBinder(path) : nullptr;
            readable << bool(data);
            if (!data)
                continue;
            lastRead->data.reset();
            // A file changed while it was read is read again when shown.
            lastRead->path = before == zv3FileStampOf(path) ? path : QString();
            lastRead->stamp = before;
            if (!lastRead->path.isNull())
                lastRead->data = std::move(data);
        }
        QMetaObject::invokeMethod(
            this, [this, paths, readable, lastRead] { finishZV3Import(paths, readable, lastRead); },
            Qt::QueuedConnection);
    });
    return true;
}

void ZVNDocumentsManager::finishZV3Import(const QStringList& paths, const QList<bool>& readable,
                                          const std::shared_ptr<ZV3ReadBinder>& lastRead)
{
    databaseIsBeingSaved_ = false;
    QString last;
    QString lastSource;
    QString lastDestination;
    int imported = 0;
    for (qsizetype n = 0; n < paths.size(); ++n) {
        QString destination;
        if (readable.at(n) &&
            takeZV3DocumentAtPath(paths.at(n), paths.size() == 1, &destination) == ZV3Import::Imported) {
            ++imported;
            last = QFileInfo(destination).fileName();
            lastSource = paths.at(n);
            lastDestination = destination;
        }
    }
    // The binder read on the worker is shown when it is the one shown and its file, the source and the
    // copy taken of it, are still what was read; otherwise the switch reads the copy, as any switch does.
    std::shared_ptr<ZVNData> read = std::move(lastRead->data);
    if (read && (lastRead->path != lastSource || zv3FileStampOf(lastSource) != lastRead->stamp ||
                 zv3FileStampOf(lastDestination).size != lastRead->stamp.size))
        zv3FreeElsewhere(std::move(read));
    if (imported > 0) {
        refreshDocumentsMenus();
        // The last one taken is shown; the switch saves and releases the binder shown before.
        switchToBinder(last, false, nullptr, std::move(read));
    }
    zv3FreeElsewhere(std::move(read));
    emit zv3ImportFinished(imported);
}
