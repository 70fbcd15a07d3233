// Backup, restore and move of the database package through the documents manager, each copy checked with
// GNU diff against the package; an edition-4 package made by the reference-archive tool brought in; binder
// files of edition 3 taken only when they read as binders.
#include "FreshDatabase.h"
#include "TestMain.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNFastSaveManager.h"
#include "database/ZVNBindersManager.h"
#include "database/ZVNDocumentsManager.h"
#include "database/ZVNLock.h"
#include "database/ZVNPackageCopier.h"
#include "database/ZVNSharedBankEntries.h"
#include "foundation/DataTreePaths.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "model/kinds/PaymentVP.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <csignal>
#include <sys/resource.h>

namespace {

using Operation = ZVNDocumentsManager::PackageOperation;

ZVNDocumentsManager& backupTestManager()
{
    return ZVNDocumentsManager::sharedDocumentsManager();
}

void backupTestWrite(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A database at the default place with two binders, one open (so "Locks" holds its lock), statements and
// a file in every PDF folder.
void backupTestFreshPackage()
{
    QVERIFY(freshDatabaseWithBinder(QStringLiteral("Private")));
    QVERIFY(backupTestManager().createDocumentNamed(QStringLiteral("Firm")));
    const QDir package(currentDatabasePath());
    backupTestWrite(package.filePath(QStringLiteral("Downloads/ZKB/CH9300762011623852957/st.xml")),
                    "<Document/>");
    for (const QString& folder : ZVNPackageCopier::pdfFolderNames())
        backupTestWrite(package.filePath(folder + QStringLiteral("/a.pdf")), "%PDF-1.4");
    QVERIFY(QFileInfo::exists(package.filePath(QStringLiteral("Locks"))));
}

// `diff -r --no-dereference` lines between two trees (paths replaced by A and B), sorted; the error log and
// the crash backup of the binder shown are left out: they are written on their own queues at any time (the
// binder itself is saved before every copy).
QStringList backupTestDiff(const QString& a, const QString& b)
{
    QProcess diff;
    diff.start(QStringLiteral("diff"),
               {QStringLiteral("-r"), QStringLiteral("--no-dereference"),
                QStringLiteral("--exclude=ErrorsReporting*"), QStringLiteral("--exclude=*.zvnTemp"), a, b});
    if (!diff.waitForFinished(60000))
        return {QStringLiteral("diff did not finish")};
    QString out = QString::fromLocal8Bit(diff.readAllStandardOutput());
    out.replace(QDir::cleanPath(a), QStringLiteral("A")).replace(QDir::cleanPath(b), QStringLiteral("B"));
    QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

QStringList backupTestLocksOnlyInA()
{
    return {QStringLiteral("Only in A: Locks"), QStringLiteral("Only in A: Locks.guard")};
}

// Waits for the operation to end; its success and alert text.
bool backupTestFinished(QSignalSpy& finished, QString* information = nullptr)
{
    if (finished.isEmpty() && !finished.wait(60000))
        return false;
    const QList<QVariant> arguments = finished.takeFirst();
    if (information)
        *information = arguments.at(2).toString();
    return arguments.at(1).toBool();
}

// The packages, copies and set-aside packages beside the one in use.
QStringList backupTestPackagesBeside()
{
    return QDir(QFileInfo(currentDatabasePath()).absolutePath())
        .entryList({QStringLiteral("*.ZVdc*")}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// A plain copy of a tree for comparing with later (`cp -a`).
void backupTestSnapshot(const QString& from, const QString& to)
{
    QCOMPARE(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), from, to}), 0);
}

// Writes to files of this process fail beyond the size, as on a full disk.
class BackupTestFileSizeLimit
{
public:
    explicit BackupTestFileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = previous_;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~BackupTestFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    BackupTestFileSizeLimit(const BackupTestFileSizeLimit&) = delete;
    BackupTestFileSizeLimit& operator=(const BackupTestFileSizeLimit&) = delete;

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

// The binder shown given `count` red slips named `beneficiary`, in memory only.
void backupTestFillShown(int count, const QString& beneficiary)
{
    ZVNDocument* shown = backupTestManager().currentDocument();
    QVERIFY(shown);
    for (int n = 1; n <= count; ++n) {
        auto payment = Entry::create<PaymentVP>();
        payment->setSerial(n);
        payment->setBeneficiary(beneficiary);
        payment->setAmount(Decimal(n));
        shown->zvnData().addPayment(payment);
    }
}

QString backupTestFirstBeneficiaryIn(const QString& binderPath)
{
    ZVNDocument read;
    if (!read.readFromURL(binderPath) || read.allPayments().isEmpty())
        return QString();
    return read.allPayments().first()->beneficiary();
}

} // namespace

class DatabaseBackup : public QObject
{
    Q_OBJECT

private slots:
    void init() { backupTestFreshPackage(); }
    void cleanupTestCase()
    {
        backupTestManager().closeAllDocuments();
        backupTestManager().resetAfterPackageReplaced();
    }

    void backupEqualsThePackageLessLocksAndChosenFolders_data()
    {
        QTest::addColumn<bool>("withoutPDFs");
        QTest::addColumn<bool>("overEarlierBackup");
        QTest::newRow("with PDFs") << false << false;
        QTest::newRow("without PDFs, over an earlier backup") << true << true;
    }

    void backupEqualsThePackageLessLocksAndChosenFolders()
    {
        QFETCH(bool, withoutPDFs);
        QFETCH(bool, overEarlierBackup);
        auto& manager = backupTestManager();
        auto& entries = ZVNSharedBankEntries::sharedBankEntries();
        QTemporaryDir desktop;
        const QString expected = desktop.filePath(QStringLiteral("Monday.ZVdc"));
        if (overEarlierBackup)
            backupTestWrite(QDir(expected).filePath(QStringLiteral("Old.ZVda")), "an earlier backup");
        QSignalSpy finished(&manager, &ZVNDocumentsManager::packageOperationFinished);
        QSignalSpy sheet(&manager, &ZVNDocumentsManager::packageCopySheetRequested);
        // Whatever extension the name carries, the backup is a package.
        QVERIFY(manager.saveDatabaseTo(desktop.filePath(QStringLiteral("Monday.zip")), withoutPDFs));
        QVERIFY(manager.databaseIsBeingSaved());
        QVERIFY(entries.skipSaving());
        // One copy at a time.
        QVERIFY(!manager.saveDatabaseTo(desktop.filePath(QStringLiteral("Tuesday")), false));
        // The crash backup asked for during the copy is held back, and written once the copy is done.
        auto& fastSave = ZVNFastSaveManager::sharedFastSaveManager();
        QVERIFY(!fastSave.fastSavedFilePath().isEmpty());
        QFile::remove(fastSave.fastSavedFilePath());
        QCOMPARE(fastSave.saveDocumentFast(), quint64(0));
        QString information;
        QVERIFY2(backupTestFinished(finished, &information), qPrintable(information));
        QVERIFY(!fastSave.writingSuspended());
        fastSave.waitUntilWritten();
        QVERIFY(QFileInfo::exists(fastSave.fastSavedFilePath()));

        QStringList onlyInPackage = backupTestLocksOnlyInA();
        if (withoutPDFs)
            for (const QString& folder : ZVNPackageCopier::pdfFolderNames())
                onlyInPackage << QStringLiteral("Only in A: %1").arg(folder);
        onlyInPackage.sort();
        const QStringList differences = backupTestDiff(currentDatabasePath(), expected);
        QVERIFY2(differences == onlyInPackage, qPrintable(differences.join(QLatin1Char('|'))));
        QCOMPARE(QDir(desktop.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("Monday.ZVdc")});
        // Saving is on again, the sheet came and went, and the binder shown is still shown.
        QVERIFY(!manager.databaseIsBeingSaved());
        QVERIFY(!manager.databaseIsBeingRestored());
        QVERIFY(!entries.skipSaving());
        QCOMPARE(sheet.size(), 2);
        QCOMPARE(sheet.at(1).at(0).toBool(), false);
        QCOMPARE(manager.currentBinderName(), QStringLiteral("Firm"));
    }

    // The whole copy, the reading of its binders included, runs on the copying thread: the backup is in
    // place while the main thread answers nothing, and only the ending waits for it.
    void backupNeedsNothingOfTheMainThread()
    {
        auto& manager = backupTestManager();
        QTemporaryDir desktop;
        const QString backup = desktop.filePath(QStringLiteral("Busy.ZVdc"));
        QSignalSpy finished(&manager, &ZVNDocumentsManager::packageOperationFinished);
        QVERIFY(manager.saveDatabaseTo(backup, false));
        // Busy, as the main thread is while it draws or reads a large file: no event is handled meanwhile.
        // The bound only ends the wait of a copy that waits for this thread.
        QElapsedTimer waited;
        waited.start();
        while (!QFileInfo::exists(backup) && waited.elapsed() < 30000)
            QThread::msleep(5);
        const bool inPlaceWhileBusy = QFileInfo::exists(backup);
        QString information;
        QVERIFY2(backupTestFinished(finished, &information), qPrintable(information));
        QVERIFY(inPlaceWhileBusy);
        QCOMPARE(backupTestDiff(currentDatabasePath(), backup), backupTestLocksOnlyInA());
    }

    // The binder shown is encoded when the backup is asked and its file finished on another thread: a
    // change made at once after the ask is neither in the backup nor in the package's file, and stays in
    // memory for the next save.
    void changesMadeWhileTheBinderIsWrittenWaitForTheNextSave()
    {
        auto& manager = backupTestManager();
        backupTestFillShown(2000, QStringLiteral("As asked"));
        ZVNDocument* shown = manager.currentDocument();
        const QString file = shown->fileURL();
        QTemporaryDir desktop;
        const QString backup = desktop.filePath(QStringLiteral("Asked.ZVdc"));
        QSignalSpy finished(&manager, &ZVNDocumentsManager::packageOperationFinished);
        QVERIFY(manager.saveDatabaseTo(backup, false));
        shown->allPayments().first()->setBeneficiary(QStringLiteral("Changed meanwhile"));
        QString information;
        QVERIFY2(backupTestFinished(finished, &information), qPrintable(information));
        QCOMPARE(backupTestFirstBeneficiaryIn(QDir(backup).filePath(QFileInfo(file).fileName())),
                 QStringLiteral("As asked"));
        QCOMPARE(backupTestFirstBeneficiaryIn(file), QStringLiteral("As asked"));
        QCOMPARE(shown->allPayments().first()->beneficiary(), QStringLiteral("Changed meanwhile"));
        QVERIFY(shown->saveDocument());
        QCOMPARE(backupTestFirstBeneficiaryIn(file), QStringLiteral("Changed meanwhile"));
    }

    // The binder's file fails on its writing thread (the disk full): the copy never starts, the package
    // stays as it was, saving is on again, and the operation ends as failed without a second alert (the
    // binder told why).
    void binderWriteFailingOnItsThreadStopsTheCopy()
    {
        auto& manager = backupTestManager();
        ZVNDocument* shown = manager.currentDocument();
        QVERIFY(shown);
        const qint64 saved = QFileInfo(shown->fileURL()).size();
        backupTestFillShown(2000, QStringLiteral("Unsaved"));
        QTemporaryDir elsewhere;
        const QString package = currentDatabasePath();
        const QString before = elsewhere.filePath(QStringLiteral("before"));
        backupTestSnapshot(package, before);
        const QString destination = elsewhere.filePath(QStringLiteral("Backup.ZVdc"));
        QSignalSpy finished(&manager, &ZVNDocumentsManager::packageOperationFinished);
        QSignalSpy sheet(&manager, &ZVNDocumentsManager::packageCopySheetRequested);
        {
            const BackupTestFileSizeLimit limit(rlim_t(std::max<qint64>(saved, 4096) * 4));
            QVERIFY(manager.saveDatabaseTo(destination, false));
            QVERIFY(finished.wait(30000));
        }
        const QList<QVariant> arguments = finished.takeFirst();
        QCOMPARE(arguments.at(1).toBool(), false);
        QCOMPARE(arguments.at(2).toString(), QString());
        QCOMPARE(sheet.size(), 2);
        QVERIFY(!manager.databaseIsBeingSaved());
        QVERIFY(!ZVNSharedBankEntries::sharedBankEntries().skipSaving());
        QVERIFY(!QFileInfo::exists(destination));
        QCOMPARE(backupTestDiff(before, package), QStringList());
        QCOMPARE(shown->allPayments().size(), 2000);
    }

    // The binder shown is saved before a copy; when that fails nothing starts: a backup would miss its
    // changes, and a move would end the run without them.
    void binderThatCannotBeSavedStopsTheCopy_data()
    {
        QTest::addColumn<bool>("moving");
        QTest::newRow("backup") << false;
        QTest::newRow("move") << true;
    }

    void binderThatCannotBeSavedStopsTheCopy()
    {
        QFETCH(bool, moving);
        auto& manager = backupTestManager();
        QTemporaryDir elsewhere;
        const QString package = currentDatabasePath();
        const QString before = elsewhere.filePath(QStringLiteral("before"));
        backupTestSnapshot(package, before);
        ZVNDocument* shown = manager.currentDocument();
        QVERIFY(shown);
        const QString file = shown->fileURL();
        shown->setFileURL(elsewhere.filePath(QStringLiteral("gone/Firm.ZVda")));
        const QString destination = moving ? databasePathInFolder(elsewhere.path())
                                           : elsewhere.filePath(QStringLiteral("Backup.ZVdc"));
        QSignalSpy sheet(&manager, &ZVNDocumentsManager::packageCopySheetRequested);
        const bool started = moving ? manager.moveDatabaseToLocation(destination)
                                    : manager.saveDatabaseTo(destination, false);
        shown->setFileURL(file);
        QVERIFY(!started);
        QVERIFY(sheet.isEmpty());
        QVERIFY(!manager.databaseIsBeingSaved());
        QVERIFY(!ZVNSharedBankEntries::sharedBankEntries().skipSaving());
        QVERIFY(!QFileInfo::exists(destination));
        QCOMPARE(currentDatabasePath(), package);
        QCOMPARE(backupTestDiff(before, package), QStringList());
    }

    void restoreGivesBackTheBackupTree()
    {
        auto& manager = backupTestManager();
        QTemporaryDir desktop;
        QSignalSpy finished(&manager, &ZVNDocumentsManager::packageOperationFinished);
        QVERIFY(manager.saveDatabaseTo(desktop.filePath(QStringLiteral("Backup")), false));
        QVERIFY(backupTestFinished(finished));
        const QString backup = desktop.filePath(QStringLiteral("Backup.ZVdc"));
        // Changes after the backup that the restore takes back.
        QVERIFY(manager.createDocumentNamed(QStringLiteral("Later")));
        QSignalSpy relaunch(&manager, &ZVNDocumentsManager::quitAndRelaunchRequested);
        QVERIFY(manager.restoreDatabaseAtURL(backup));
        QVERIFY(manager.databaseIsBeingRestored());
        // The old binder's crash backup never lands in the restored package (the next start would bring
        // its payments back), nor in the old one while it is removed.
        auto& fastSave = ZVNFastSaveManager::sharedFastSaveManager();
        QCOMPARE(fastSave.saveDocumentFast(), quint64(0));
        QString information;
        QVERIFY2(backupTestFinished(finished, &information), qPrintable(information));
        QCOMPARE(relaunch.size(), 1);
        QCOMPARE(backupTestDiff(backup, currentDatabasePath()), QStringList());
        const QStringList crashBackups{QStringLiteral("*.zvnTemp")};
        QCOMPARE(QDir(currentDatabasePath()).entryList(crashBackups, QDir::Files),
                 QDir(backup).entryList(crashBackups, QDir::Files));
        QVERIFY(fastSave.writingSuspended());
        // The package in use was removed once the backup was in place; nothing is saved into it any more.
        QCOMPARE(backupTestPackagesBeside(), QStringList{QFileInfo(currentDatabasePath()).fileName()});
        QVERIFY(manager.databaseIsBeingRestored());
        QVERIFY(!QFileInfo::exists(ZVNDocumentsManager::packageSwapJournalPath()));
    }

    void failedRestoreKeepsThePackageAndSavingOn_data()
    {
        QTest::addColumn<QString>("backupKind");
        QTest::newRow("binder that does not read") << "garbage";
        QTest::newRow("no binder at all") << "empty";
        QTest::newRow("not there") << "missing";
    }

    void failedRestoreKeepsThePackageAndSavingOn()
    {
        QFETCH(QString, backupKind);
        auto& manager = backupTestManager();
        QTemporaryDir desktop;
        const QString backup = desktop.filePath(QStringLiteral("Bad.ZVdc"));
        if (backupKind == QLatin1String("garbage"))
            backupTestWrite(QDir(backup).filePath(QStringLiteral("Private.ZVda")), "no archive");
        else if (backupKind == QLatin1String("empty"))
            backupTestWrite(QDir(backup).filePath(QStringLiteral("SharedBankEntries")), "x");
        manager.closeAllDocuments();
        const QString before = desktop.filePath(QStringLiteral("before"));
        backupTestSnapshot(currentDatabasePath(), before);
        QSignalSpy finished(&manager, &ZVNDocumentsManager::packageOperationFinished);
        QSignalSpy relaunch(&manager, &ZVNDocumentsManager::quitAndRelaunchRequested);
        QVERIFY(manager.restoreDatabaseAtURL(backup));
        QString information;
        QVERIFY(!backupTestFinished(finished, &information));
        QVERIFY(information.contains(localizedAlertString(QStringLiteral("550h"))));
        QCOMPARE(relaunch.size(), 0);
        QCOMPARE(backupTestDiff(before, currentDatabasePath()), QStringList());
        QCOMPARE(backupTestPackagesBeside(), QStringList{QFileInfo(currentDatabasePath()).fileName()});
        // Saving is switched on again.
        QVERIFY(!manager.databaseIsBeingRestored());
        QVERIFY(!ZVNSharedBankEntries::sharedBankEntries().skipSaving());
    }

    void restoreRefusedWhileSomebodyElseUsesTheDatabase()
    {
        auto& manager = backupTestManager();
        const auto me = ZVNLock::processIdentity();
        ZVNLock::setProcessIdentity(
            {QStringLiteral("anna"), QStringLiteral("elsewhere"), QStringLiteral("9")});
        QVERIFY(ZVNLock::locks()->lockDocument(QStringLiteral("Private")));
        ZVNLock::setProcessIdentity(me);
        QTemporaryDir desktop;
        QVERIFY(!manager.restoreDatabaseAtURL(desktop.path()));
        QVERIFY(!manager.databaseIsBeingRestored());
    }

    void moveLeavesTheTreeAtTheNewPlaceOnlyAndBack()
    {
        auto& manager = backupTestManager();
        QTemporaryDir elsewhere;
        const QString before = elsewhere.filePath(QStringLiteral("before"));
        QVERIFY(manager.closeAllDocuments());
        backupTestSnapshot(currentDatabasePath(), before);
        const QString old = currentDatabasePath();
        const QString destination = databasePathInFolder(elsewhere.path());
        QSignalSpy finished(&manager, &ZVNDocumentsManager::packageOperationFinished);
        QSignalSpy progress(&manager, &ZVNDocumentsManager::packageCopyProgress);
        QVERIFY(manager.moveDatabaseToLocation(destination));
        QString information;
        QVERIFY2(backupTestFinished(finished, &information), qPrintable(information));
        QCOMPARE(currentDatabasePath(), destination);
        QVERIFY(!QFileInfo::exists(old));
        QCOMPARE(backupTestDiff(before, destination), backupTestLocksOnlyInA());
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last().at(0), progress.last().at(1));
        // The preferences file names the new place.
        QVERIFY(QFile(ZVNAppsPreferences::sharedAppsPreferences().preferencesFilePath()).exists());

        manager.resetAfterPackageReplaced();
        QVERIFY(manager.moveDatabaseToDefaultLocationFromPath(currentDatabasePath()));
        QVERIFY(backupTestFinished(finished));
        QCOMPARE(currentDatabasePath(), defaultDatabasePath());
        QVERIFY(!QFileInfo::exists(destination));
        QCOMPARE(backupTestDiff(before, defaultDatabasePath()), backupTestLocksOnlyInA());
    }

    // A package chosen under the database's own name is adopted where it lies, once its binders have
    // been read on a worker that needs nothing of this thread; one whose binder does not read leaves the
    // location as it was.
    void packageOfTheDatabaseNameIsAdoptedOnlyWhenItsBindersRead_data()
    {
        QTest::addColumn<bool>("readable");
        QTest::newRow("binders read") << true;
        QTest::newRow("a binder does not read") << false;
    }

    void packageOfTheDatabaseNameIsAdoptedOnlyWhenItsBindersRead()
    {
        QFETCH(bool, readable);
        auto& manager = backupTestManager();
        QTemporaryDir elsewhere;
        const QString chosen = elsewhere.filePath(databasePackageName());
        backupTestSnapshot(currentDatabasePath(), chosen);
        if (!readable)
            backupTestWrite(QDir(chosen).filePath(QStringLiteral("Firm.ZVda")), "no archive");
        QSignalSpy finished(&manager, &ZVNDocumentsManager::packageOperationFinished);
        QSignalSpy relaunch(&manager, &ZVNDocumentsManager::quitAndRelaunchRequested);
        QVERIFY(manager.defineDatabaseLocation(chosen));
        QVERIFY(manager.databaseIsBeingSaved());
        QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
        QVERIFY(finished.isEmpty());
        QCOMPARE(currentDatabasePath(), defaultDatabasePath());
        QString information;
        QCOMPARE(backupTestFinished(finished, &information), readable);
        QCOMPARE(currentDatabasePath(), readable ? chosen : defaultDatabasePath());
        QCOMPARE(relaunch.size(), readable ? 1 : 0);
        QCOMPARE(manager.databaseIsBeingRestored(), readable);
        QVERIFY(!manager.databaseIsBeingSaved());
        if (!readable)
            QVERIFY2(information.startsWith(localizedAlertString(QStringLiteral("67b"))) &&
                         information.contains(QStringLiteral("Firm.ZVda")),
                     qPrintable(information));
        ZVNAppsPreferences::sharedAppsPreferences().setCustomDatabaseLocation(QString());
        manager.resetAfterPackageReplaced();
    }

    void edition4PackageIsBroughtInWhole_data()
    {
        QTest::addColumn<bool>("atCustomPlace");
        QTest::newRow("edition 4's own place, over the package in use") << false;
        QTest::newRow("a custom place") << true;
    }

    void edition4PackageIsBroughtInWhole()
    {
        QFETCH(bool, atCustomPlace);
        auto& manager = backupTestManager();
        manager.closeAllDocuments();
        QTemporaryDir custom;
        const QString fixture =
            QStringLiteral(ZV_TEST_DATA_DIR) + QStringLiteral("/archives/edition4/Zolvan4_DB.ZVdb");
        const QString source =
            atCustomPlace ? custom.filePath(QStringLiteral("Zolvan4_DB.ZVdb")) : edition4DatabasePath();
        QDir(source).removeRecursively();
        QDir().mkpath(QFileInfo(source).absolutePath());
        backupTestSnapshot(fixture, source);
        const QString expected =
            atCustomPlace ? custom.filePath(QStringLiteral("Zolvan+_DB.ZVdc")) : defaultDatabasePath();
        QSignalSpy finished(&manager, &ZVNDocumentsManager::packageOperationFinished);
        QVERIFY(manager.importZV4DatabaseAtPath(atCustomPlace ? source : QString()));
        QString information;
        QVERIFY2(backupTestFinished(finished, &information), qPrintable(information));
        QCOMPARE(currentDatabasePath(), expected);
        // Taken over whole, the binder's extension repaired; the edition-4 package stays as it was.
        QCOMPARE(backupTestDiff(fixture, expected), (QStringList{QStringLiteral("Only in A: Home.zvda"),
                                                                 QStringLiteral("Only in B: Home.ZVda")}));
        QCOMPARE(backupTestDiff(fixture, source), QStringList());
        QVERIFY(ZVNDocumentsManager::checkBindersOfPackage(expected, true, nullptr));
        QCOMPARE(backupTestPackagesBeside(), QStringList{QFileInfo(expected).fileName()});
        QDir(source).removeRecursively();
    }

    void edition4PackageWithAnUnreadableBinderChangesNothing()
    {
        auto& manager = backupTestManager();
        manager.closeAllDocuments();
        QTemporaryDir temp;
        const QString before = temp.filePath(QStringLiteral("before"));
        backupTestSnapshot(currentDatabasePath(), before);
        QDir(edition4DatabasePath()).removeRecursively();
        backupTestWrite(QDir(edition4DatabasePath()).filePath(QStringLiteral("Home.zvda")), "not an archive");
        QSignalSpy finished(&manager, &ZVNDocumentsManager::packageOperationFinished);
        QVERIFY(manager.importZV4DatabaseAtPath(QString()));
        QVERIFY(!backupTestFinished(finished));
        QCOMPARE(backupTestDiff(before, defaultDatabasePath()), QStringList());
        QCOMPARE(backupTestPackagesBeside(), QStringList{QFileInfo(defaultDatabasePath()).fileName()});
        QDir(edition4DatabasePath()).removeRecursively();
    }

    void edition3FilesAreTakenUnderFreeNamesOnlyWhenTheyRead()
    {
        auto& manager = backupTestManager();
        QTemporaryDir outside;
        const QString binder =
            QStringLiteral(ZV_TEST_DATA_DIR) + QStringLiteral("/archives/binder-v1.archive");
        const QString firm = outside.filePath(QStringLiteral("Firm.ZVda"));
        const QString other = outside.filePath(QStringLiteral("Other.ZVda"));
        const QString garbage = outside.filePath(QStringLiteral("Garbage.ZVda"));
        QVERIFY(QFile::copy(binder, firm));
        QVERIFY(QFile::copy(binder, other));
        backupTestWrite(garbage, "no binder");

        // One file whose name is taken: the question comes with the name it would get; nothing is copied.
        QSignalSpy question(&manager, &ZVNDocumentsManager::zv3ImportConfirmationRequested);
        QSignalSpy imported(&manager, &ZVNDocumentsManager::zv3ImportFinished);
        QVERIFY(manager.importZV3Documents({firm}));
        QVERIFY(imported.wait(60000));
        QCOMPARE(imported.takeFirst().at(0).toInt(), 0);
        QCOMPARE(question.size(), 1);
        QCOMPARE(QFileInfo(question.at(0).at(1).toString()).fileName(), QStringLiteral("Firm-2.ZVda"));
        QVERIFY(!QFileInfo::exists(question.at(0).at(1).toString()));
        QVERIFY(manager.copyZV3FileFromTo(firm, question.at(0).at(1).toString()));

        // Several at once: incremented names without a question; a file that is no binder is refused.
        QVERIFY(manager.importZV3Documents({other, garbage, firm}));
        // The files are read on a worker that needs nothing of this thread; nothing is taken before this
        // thread hears back, no other operation on the package starts meanwhile and a quit would wait.
        QVERIFY(manager.databaseIsBeingSaved());
        QVERIFY(!manager.saveDatabaseTo(outside.filePath(QStringLiteral("Meanwhile")), false));
        QVERIFY(!manager.importZV3Documents({other}));
        QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
        QCOMPARE(manager.binderNames().size(), 3);
        QVERIFY(imported.wait(60000));
        QCOMPARE(imported.takeFirst().at(0).toInt(), 2);
        QVERIFY(!manager.databaseIsBeingSaved());
        QCOMPARE(question.size(), 1);
        QCOMPARE(manager.binderNames(),
                 (QStringList{QStringLiteral("Firm"), QStringLiteral("Firm-2"), QStringLiteral("Firm-3"),
                              QStringLiteral("Other"), QStringLiteral("Private")}));
        QCOMPARE(manager.currentBinderName(), QStringLiteral("Firm-3"));
        QCOMPARE(manager.importZV3DocumentAtPath(outside.filePath(QStringLiteral("../x.txt")), true),
                 ZVNDocumentsManager::ZV3Import::Refused);
    }
};

ZV_TEST_CLASS(DatabaseBackup)
#include "tst_DatabaseBackup.moc"
