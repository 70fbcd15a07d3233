// The controller's logic without widgets (a recording stand-in for the windows): the crash marker, the
// clean-up at class load, the files handed to the application, the rights test, the statement hooks at
// launch and the index check that waits without blocking.
#include "AppTestHooks.h"
#include "TestMain.h"
#include "app/ZVNAppController.h"
#include "app/ZVNAppControllerWindows.h"
#include "app/ZVNCrashMarker.h"
#include "app/ZVNPackageCleanup.h"
#include "app/ZVNPdfInbox.h"
#include "database/ZVNDocumentsManager.h"
#include "database/ZVNPackageCopier.h"
#include "database/ZVNPackageSwapJournal.h"
#include "foundation/Localization.h"
#include "database/ZVNSharedBankEntries.h"
#include "foundation/PathUtilities.h"
#include "platform/PropertyList.h"
#include "preferences/ZVNAppsPreferences.h"

#include "app/ZVNAppServices.h"
#include "foundation/AccountRulesProvider.h"
#include "foundation/DatabaseServicesProvider.h"
#include "rules/AccountRules.h"
#include "model/ModelServices.h"
#include "model/PaymentsOrder.h"
#include "statements/iso20022/ISOIntakeServices.h"
#include "statements/iso20022/ZVNISOManager.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <sys/stat.h>
#include <thread>

namespace {

// Records calls as "tag" or "tag:detail" strings in call order, so a test compares plain string
// lists and no widget is needed. It answers nothing on its own: callbacks are kept for the test to
// run or are dropped, so the flow behind a question stands still until the test plays the user.
class RecordingWindows : public ZVNAppControllerWindows
{
public:
    QStringList events;
    // Takes the name-to-binder callback of the first-binder window; recording the window does not
    // run it.
    std::function<bool(const QString&)> create;
    // Holds the callback of the latest question and is empty until askQuestion() has run. Calling
    // it empty throws std::bad_function_call, so a test checks for the question event first.
    std::function<void(int)> answer;
    // The panel state reported back through isWaitPanelVisible(). It must follow start and close,
    // because the controller chooses by it between opening a panel and changing the text of the
    // open one.
    bool waitVisible = false;

    void showMainWindow(const QString& name) override { events << QStringLiteral("main:") + name; }
    void selectCurrentPayments() override { events << QStringLiteral("currentPayments"); }
    // No real window exists here, so callers get a null parent and a main window that counts as
    // not visible, even after a "main:" event was recorded.
    QObject* mainWindow() const override { return nullptr; }
    bool isMainWindowVisible() const override { return false; }
    // Only the proposed name and the creating callback are kept; the second callback has no
    // parameter name and is dropped.
    void showFirstBinderWindow(const QString& proposed, std::function<bool(const QString&)> make,
                               std::function<void()>) override
    {
        events << QStringLiteral("first:") + proposed;
        create = std::move(make);
    }
    void showDatabaseNotFoundWindow(const QString& path) override
    {
        events << QStringLiteral("notFound:") + path;
    }
    // The outcome callback is dropped, so a flow that asks for the lock panel gets no outcome and
    // stops there.
    void showLockPanel(const QString& binder, const QStringList&,
                       std::function<void(ZVNLockAlertPanelModel::Outcome, const QString&)>) override
    {
        events << QStringLiteral("lockPanel:") + binder;
    }
    // Only the title is recorded, which is what the expected events compare; message texts can
    // change without touching the tests. The closing callback is not run.
    void showAlert(const QString& title, const QString&, const QString&, std::function<void()>) override
    {
        events << QStringLiteral("alert:") + title;
    }
    // Returns without an answer, as a window that does not block would. The controller goes on
    // only when the test calls answer with a button index.
    void askQuestion(const QString& title, const QString&, const QStringList&,
                     std::function<void(int)> a) override
    {
        events << QStringLiteral("question:") + title;
        answer = std::move(a);
    }
    void showLockedDatabaseAlert(QObject*) override { events << QStringLiteral("lockedDatabase"); }
    void beep() override { events << QStringLiteral("beep"); }
    void startWaitPanel(const QString& m) override
    {
        waitVisible = true;
        events << QStringLiteral("wait:") + m;
    }
    void updateWaitMessage(const QString& m) override { events << QStringLiteral("waitUpdate:") + m; }
    void closeWaitPanel() override
    {
        waitVisible = false;
        events << QStringLiteral("waitClosed");
    }
    bool isWaitPanelVisible() const override { return waitVisible; }
    // The save progress calls leave no event, so tests that compare the whole event list are not
    // disturbed by a save.
    void openSaveProgressWindow() override {}
    void initSaveProgress(double) override {}
    void closeSaveProgressWindow() override {}
};

// Creates missing parent folders first, so a test can name a deep path directly. A failing QVERIFY
// in here returns from this helper only: the test is marked as failed, but its next lines still
// run.
void logicWriteFile(const QString& path, const QByteArray& content = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Puts the disk back to a first start. Documents are closed before their folder is deleted. The
// shared preferences object stays as it is in memory, since only its file goes; a test that sets a
// custom location therefore clears it again itself.
void logicRemoveDatabase()
{
    ZVNDocumentsManager::sharedDocumentsManager().closeAllDocuments();
    QDir(defaultDatabasePath()).removeRecursively();
    QFile::remove(ZVNAppsPreferences::sharedAppsPreferences().preferencesFilePath());
}

} // namespace

// Drives the controller and its helper classes directly and reads the result from recorded events,
// return values and the disk. The documents manager and the preferences are shared by the whole
// process, so tests that launch the controller first build the database or preferences they need,
// and init() wipes the disk state in between.
class AppControllerLogic : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before each test function and again before each data row, so rows of
    // one table do not see each other's database.
    void init() { logicRemoveDatabase(); }
    void cleanupTestCase() { logicRemoveDatabase(); }

    // Two markers on the same package share one file with one entry per user key. The test walks
    // through adding and removing entries to show that neither user touches the other's entry and
    // that the file lives as long as one entry is left.
    void crashMarkerKeepsOtherPeoplesEntries()
    {
        QTemporaryDir package;
        ZVNCrashMarker other(package.path(), QStringLiteral("otherhost-anna"));
        // Without a key the marker builds its own, which has to differ from the key given above
        // for the two entries to stay apart.
        ZVNCrashMarker me(package.path());
        QVERIFY(me.userKey().contains(QLatin1Char('-')));
        QVERIFY(other.mark());
        // The file exists by now, but holds only the other entry: the answer depends on the key,
        // not on the file being there.
        QVERIFY(!me.hasEntryForUser());
        QVERIFY(me.mark());
        QVERIFY(me.hasEntryForUser() && other.hasEntryForUser());
        me.removeEntry();
        QVERIFY(!me.hasEntryForUser());
        // The file must outlive this removal, because the other entry is still in it.
        QVERIFY(QFileInfo::exists(me.path()));
        QVERIFY(other.hasEntryForUser());
        other.removeEntry();
        QVERIFY(!QFileInfo::exists(me.path())); // gone with its last entry
        // An unreadable marker is started afresh.
        logicWriteFile(me.path(), "garbage");
        // Unreadable content counts as "no entry" and is no obstacle: the mark() that follows has
        // to succeed over it.
        QVERIFY(!me.hasEntryForUser());
        QVERIFY(me.mark());
        QVERIFY(me.hasEntryForUser());
    }

    // The rows vary the folder name and the package file separately. Junk goes only when both are
    // right; either one missing leaves the folder untouched.
    void cleanupRemovesOnlyKnownJunkInAVerifiedPackage_data()
    {
        QTest::addColumn<QString>("folderName");
        QTest::addColumn<bool>("withPackageFile");
        QTest::addColumn<bool>("cleaned");
        QTest::newRow("package") << "Zolvan+_DB.ZVdc" << true << true;
        QTest::newRow("no package file") << "Zolvan+_DB.ZVdc" << false << false;
        QTest::newRow("other extension") << "Documents" << true << false;
    }

    void cleanupRemovesOnlyKnownJunkInAVerifiedPackage()
    {
        QFETCH(QString, folderName);
        QFETCH(bool, withPackageFile);
        QFETCH(bool, cleaned);
        QTemporaryDir root;
        const QString package = root.filePath(folderName);
        // mkpath() also creates the package folder and Downloads on the way, so the rows without a
        // package file still have a real folder to look at.
        QDir().mkpath(package + QStringLiteral("/Downloads/.hidden"));
        if (withPackageFile)
            logicWriteFile(package + QStringLiteral("/Zolvan4_DB_Info.plist"));
        // One junk file at the top and one in Downloads, so both levels have to be visited to
        // reach the count of 2.
        const QStringList junk{QStringLiteral("/.DS_Store"), QStringLiteral("/Downloads/._Privat.ZVda")};
        // A leading dot alone is no reason to delete: a save folder's name, a hidden folder's
        // content and .directory all stay, as does an ordinary file.
        const QStringList kept{QStringLiteral("/.Locks.zvsave-1234abcd"),
                               QStringLiteral("/Downloads/.hidden/a.xml"),
                               QStringLiteral("/Downloads/.directory"), QStringLiteral("/Notes.txt")};
        for (const QString& file : junk + kept)
            logicWriteFile(package + file);
        // A link out of the package is never followed.
        QTemporaryDir outside;
        logicWriteFile(outside.filePath(QStringLiteral(".DS_Store")));
        // The link leads to a folder with its own .DS_Store. Following it would delete that file
        // and raise the count from 2 to 3.
        QVERIFY(QFile::link(outside.path(), package + QStringLiteral("/Downloads/link")));

        // The return value is the number of files removed: 2 in the "package" row, 0 in the other
        // two.
        QCOMPARE(ZVNPackageCleanup::removeJunkFromPackage(package), cleaned ? 2 : 0);
        for (const QString& file : junk)
            QCOMPARE(QFileInfo::exists(package + file), !cleaned);
        for (const QString& file : kept)
            QVERIFY2(QFileInfo::exists(package + file), qPrintable(file));
        QVERIFY(QFileInfo::exists(outside.filePath(QStringLiteral(".DS_Store"))));
    }

    // The class-load clean-up takes its path from the preferences file: a path to an ordinary folder is
    // never touched.
    void classLoadCleanupIgnoresArbitraryPaths()
    {
        QTemporaryDir home;
        logicWriteFile(home.filePath(QStringLiteral(".DS_Store")));
        logicWriteFile(home.filePath(QStringLiteral(".bashrc")));
        const QString preferences = home.filePath(QStringLiteral("prefs.plist"));
        PlistValue dictionary = PlistValue::dictionary();
        // Names an ordinary folder as the database location, the way a preferences file with a
        // wrong path would.
        dictionary.insert(QStringLiteral("ZVNCustomLocationOfDatabaseUDKey"), home.path());
        QVERIFY(PropertyList::writeFile(preferences, dictionary, PropertyList::Format::Xml));
        // Reading the path does not judge it: the folder comes back exactly as written. The
        // refusal happens in removeJunkFromPackage(), so a caller of the reader must not take the
        // result for a verified package.
        const QString named = ZVNPackageCleanup::packagePathFromPreferencesFile(preferences);
        QCOMPARE(named, home.path());
        QCOMPARE(ZVNPackageCleanup::removeJunkFromPackage(named), 0);
        QVERIFY(QFileInfo::exists(home.filePath(QStringLiteral(".DS_Store"))));
        QVERIFY(QFileInfo::exists(home.filePath(QStringLiteral(".bashrc"))));
    }

    // Goes through a writable, a missing and a write-protected folder, then repairs the last one.
    // The check and the repair report through the same pair of return value and error text.
    void rightsTest()
    {
        QTemporaryDir package;
        QString error;
        QVERIFY(ZVNAppController::checkRightsGetError(package.path(), &error));
        // The check must leave no "TEST" file behind in the folder it examined.
        QVERIFY(!QFileInfo::exists(package.filePath(QStringLiteral("TEST"))));
        QVERIFY(!ZVNAppController::checkRightsGetError(package.filePath(QStringLiteral("missing")), &error));
        QVERIFY(!error.isEmpty());
        // Root is not held back by permission bits, so the write-protected case cannot be
        // produced. The checks above have already run by the time the rest is skipped.
        if (::geteuid() == 0)
            QSKIP("runs as root: a folder without write rights is still writable");
        // 0500 lets the owner read and enter the folder but not create anything in it.
        QVERIFY(::chmod(QFile::encodeName(package.path()).constData(), 0500) == 0);
        QVERIFY(!ZVNAppController::checkRightsGetError(package.path(), &error));
        // The repair's own return value is not enough: the check after it shows that the folder
        // can be written to again.
        QVERIFY(ZVNAppController::repareDatabaseRights(package.path(), &error));
        QVERIFY(ZVNAppController::checkRightsGetError(package.path(), &error));
    }

    // "taken" is what openFile() returns and "event" the first thing the windows are told. Being
    // taken does not mean silent: the binder row returns true and beeps.
    void filesHandedToTheApplication_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("event");
        QTest::newRow("payment file") << "orders.dta" << false << "alert:This payment file cannot be opened";
        QTest::newRow("text file") << "orders.txt" << false << "alert:This payment file cannot be opened";
        QTest::newRow("binder file") << "Other.ZVda" << true << "beep";
        // The capital extension shows that the case of the letters does not matter. With no binder
        // open the file is kept for later, so nothing is shown.
        QTest::newRow("pdf before a binder") << "bill.PDF" << true << "";
        QTest::newRow("anything else") << "photo.jpg" << false << "";
    }

    void filesHandedToTheApplication()
    {
        QFETCH(QString, file);
        QFETCH(bool, taken);
        QFETCH(QString, event);
        ZVNAppController controller;
        controller.installHooks(appTestInertHooks());
        RecordingWindows windows;
        controller.setWindows(&windows);
        // The test creates none of these files; only a path with the right name is handed over.
        QCOMPARE(controller.openFile(QDir::temp().filePath(file)), taken);
        // value(0) gives an empty string for an empty list, which equals the "" of the rows
        // without an event. Calling first() on an empty list would not be allowed.
        QCOMPARE(windows.events.value(0), event);
        // A PDF taken before a binder is open has to wait in the import list, and the controller
        // remembers that it was started with a document.
        if (file.endsWith(QLatin1String("PDF"))) {
            QCOMPARE(controller.pdfPathsToImport(), QStringList{QDir::temp().filePath(file)});
            QVERIFY(controller.applicationLaunchedWithDocumentInFinder());
        }
    }

    // Statements are re-read on a worker: the main thread goes on serving events meanwhile, and the
    // binder opens only once the re-reading is done.
    void statementsAreReadOffTheMainThreadAtLaunch()
    {
        // Declared before the controller: its worker may still read them while the controller goes.
        std::atomic<bool> release{false};
        // Set by the worker after it has stored onMain, so once the test sees entered as true,
        // onMain holds the worker's answer.
        std::atomic<bool> entered{false};
        // Starts as true, so the later check cannot pass merely because the hook did not run.
        std::atomic<bool> onMain{true};
        ZVNAppController controller;
        // A failed check leaves early: the worker is let go before the controller waits for it.
        const auto releaseOnExit = qScopeGuard([&] { release = true; });
        RecordingWindows windows;
        controller.setWindows(&windows);
        // A plain bool is enough: it is read right after the launch call returns, so the hook has
        // to have run within that call.
        bool reset = false;
        ZVNAppController::Hooks hooks = appTestInertHooks();
        // Chooses the road with re-reading, which start-up takes before it opens a binder.
        hooks.shouldParseBankEntries = [] { return true; };
        hooks.resetSharedMyAccounts = [&] { reset = true; };
        // Holds the worker in short sleeps until release is set. This freezes the launch half-way,
        // so the test can look at the state between the start of the reading and the opening.
        hooks.reloadAllBankEntriesInThreadOnLaunch = [&] {
            onMain = QThread::currentThread() == qApp->thread();
            entered = true;
            while (!release)
                QThread::msleep(5);
        };
        controller.installHooks(hooks);
        // The launch needs an existing database to open. It is created, closed again and named in
        // saved preferences, so the controller meets it as a new run would.
        QVERIFY(ZVNDocumentsManager::sharedDocumentsManager().createEmptyDatabase(QStringLiteral("Stmt")));
        ZVNDocumentsManager::sharedDocumentsManager().closeAllDocuments();
        ZVNAppsPreferences::sharedAppsPreferences().savePreferencesToDisk();

        QElapsedTimer clock;
        clock.start();
        // If the hook ran on this thread, the call would never return, because release is set
        // further down on this same thread.
        controller.applicationDidFinishLaunching();
        QVERIFY2(clock.elapsed() < 2000, "start-up returned at once");
        QVERIFY(reset);
        // The worker is still held, so the binder must not be open yet.
        QVERIFY(!windows.events.contains(QStringLiteral("main:Stmt")));
        // The timer can fire only while the event loop runs, so served becoming true shows that
        // the main thread is free during the reading.
        bool served = false;
        QTimer::singleShot(10, [&] { served = true; });
        QTRY_VERIFY(served); // the event loop runs while the worker reads
        QTRY_VERIFY(entered); // a loaded machine may start the worker late
        QVERIFY(!onMain);
        // Lets the worker finish; the wait that follows gives the main thread time to receive the
        // end of the reading and open the binder.
        release = true;
        QTRY_VERIFY(windows.events.contains(QStringLiteral("main:Stmt")));
        QVERIFY(controller.applicationShouldTerminate() == ZVNAppController::TerminateReply::Now);
        controller.applicationWillTerminate();
    }

    // A data tree with problems is repaired first; start-up goes on to the binder only once the repair
    // says it is done (never blocking meanwhile).
    void startUpGoesOnAfterTheDataTreeRepair()
    {
        ZVNAppController controller;
        RecordingWindows windows;
        controller.setWindows(&windows);
        // Keeps the continuation that start-up hands to the repair, so the test decides when the
        // repair is over.
        std::function<void()> repairDone;
        QStringList repaired;
        // The hook captures this flag by reference, so flipping it changes what a later question
        // about the folders returns.
        bool treeSound = false;
        ZVNAppController::Hooks hooks = appTestInertHooks();
        hooks.databaseFolderProblems = [&treeSound] {
            return treeSound ? QStringList() : QStringList{QStringLiteral("bank_directory_is_wrong_case")};
        };
        // Only notes the problems and stores the callback. Returning without calling done is how
        // an unfinished repair looks to the controller.
        hooks.rebuildDatabaseFolders = [&](const QStringList& problems, std::function<void()> done) {
            repaired = problems;
            repairDone = std::move(done);
        };
        controller.installHooks(hooks);
        QVERIFY(ZVNDocumentsManager::sharedDocumentsManager().createEmptyDatabase(QStringLiteral("Tree")));
        ZVNDocumentsManager::sharedDocumentsManager().closeAllDocuments();
        ZVNAppsPreferences::sharedAppsPreferences().savePreferencesToDisk();
        controller.applicationDidFinishLaunching();
        QCOMPARE(repaired, QStringList{QStringLiteral("bank_directory_is_wrong_case")});
        QVERIFY(!windows.events.contains(QStringLiteral("main:Tree")));
        QVERIFY(repairDone);
        // Set before the callback runs, so that a renewed look at the folders finds no problem and
        // does not lead back into the repair.
        treeSound = true;
        // The next line checks without waiting, so the opening has to happen within this call.
        repairDone();
        QVERIFY(windows.events.contains(QStringLiteral("main:Tree")));
        controller.applicationWillTerminate();
    }

    // The application's services answer the layers below while they live, and leave with them.
    void servicesAreInstalledWhileTheyLive()
    {
        ZVNAppController controller;
        // A new controller has no hooks of its own; they arrive with the services created below.
        QVERIFY(!controller.hooksInstalled());
        // An empty set of hooks reports 12 as missing. A change to the list of required hooks has
        // to change this number too.
        QCOMPARE(ZVNAppController::missingHooks(ZVNAppController::Hooks()).size(), 12);
        // Keeps addresses, not copies: current() returns whichever provider is installed, and
        // comparing addresses shows the switch to the services and back.
        const DatabaseServicesProvider* before = &DatabaseServicesProvider::current();
        const ISOIntakeServices* intakeBefore = &ISOIntakeServices::current();
        {
            // The inner scope bounds the life of the services, so their destructor has run before
            // the checks after it.
            ZVNAppServices services(controller);
            QVERIFY(&DatabaseServicesProvider::current() != before);
            QVERIFY(&ISOIntakeServices::current() != intakeBefore);
            // Compares with the ISO manager's own text instead of a fixed string, so the test
            // survives a new wording but not a service that answers differently.
            QCOMPARE(ModelServices::current().statusDescriptionForStatusCode(QStringLiteral("AC01")),
                     ZVNISOManager::statusDescriptionForStatusCode(QStringLiteral("AC01")));
            // Every hook of the start-up and the quit is the services' own (none left to a silent default).
            QVERIFY(controller.hooksInstalled());
            QCOMPARE(ZVNAppController::missingHooks(controller.hooks()), QStringList());
            // The order titles follow the preference the run loaded (the export services answer it).
            const bool shown = ZVNAppsPreferences::classWantsOrderNumbersShownInDrawer();
            ZVNAppsPreferences::setClassWantsOrderNumbersShownInDrawer(true);
            // With the preference on, order number 7 puts "7 | " in front of the title.
            const QString title = PaymentsOrder::orderNameAsInInterfaceWithMyAccountNameOrderNumberOrderDate(
                QStringLiteral("Household"), 7, QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
            // The preference belongs to the whole class, so it is restored before the check: a
            // failing QVERIFY2 leaves the function at once and would carry the changed value into
            // later tests.
            ZVNAppsPreferences::setClassWantsOrderNumbersShownInDrawer(shown);
            QVERIFY2(title.startsWith(QStringLiteral("7 | ")), qPrintable(title));
            // The account rules the download folders need: an IBAN names its folder, a postal account its IBAN.
            QVERIFY(AccountRulesProvider::current().isSwissIBAN(QStringLiteral("CH93 0076 2011 6238 5295 7")));
            QCOMPARE(AccountRulesProvider::current().ibanForPostalAccount(QStringLiteral("80-2-2")),
                     ibanForPostalAccount(QStringLiteral("80-2-2")));
            // Two empty strings would also compare as equal above, so the IBAN must be shown to
            // exist.
            QVERIFY(!AccountRulesProvider::current().ibanForPostalAccount(QStringLiteral("80-2-2")).isEmpty());
            // No binder shown: the current binder's questions answer as none.
            ZVNDocumentsManager::sharedDocumentsManager().closeAllDocuments();
            // The name has to be null, not just empty, when no binder is shown.
            QVERIFY(DatabaseServicesProvider::current()
                        .currentDocumentNameDefinedInMainWindowWithoutExtension()
                        .isNull());
            QVERIFY(ISOIntakeServices::current().paymentsWithMsgId(QStringLiteral("M1")).isEmpty());
        }
        QCOMPARE(&DatabaseServicesProvider::current(), before);
        // With the services gone the rules in place recognise no IBAN, not even this one without
        // spaces.
        QVERIFY(!AccountRulesProvider::current().isSwissIBAN(QStringLiteral("CH9300762011623852957")));
    }

    // The statement index check waits for a running indexing on timers, never by spinning: the main thread
    // keeps serving events, and the check runs once the indexing ends.
    void indexCheckWaitsWithoutBlocking()
    {
        ZVNAppController controller;
        int polls = 0;
        bool checked = false;
        ZVNAppController::Hooks hooks = appTestInertHooks();
        // Reports a running indexing for polls 1 to 3 and its end at poll 4, since 4 < 4 is false.
        hooks.isIndexingBankEntries = [&] { return ++polls < 4; };
        hooks.checkBankEntriesIndexForCurrentBinder = [&] { checked = true; };
        controller.installHooks(hooks);
        QElapsedTimer clock;
        clock.start();
        controller.checkBankEntries();
        // Returns while indexing still counts as running: one poll was made inside the call, and
        // the check was put off, not waited for.
        QVERIFY(clock.elapsed() < 50);
        QCOMPARE(polls, 1);
        QVERIFY(!checked);
        QTRY_VERIFY(checked);
        // One poll in the call and three from timers. A timer still running after the end, or a
        // second chain of them, could push the count past 4.
        QCOMPARE(polls, 4);
    }

    // The preferences name a custom place that is gone: the database-not-found window, nothing created.
    void customLocationGoneShowsTheNotFoundWindow()
    {
        QTemporaryDir disk;
        // The "usb" folder is never created, like a medium that is not plugged in.
        const QString gone = disk.filePath(QStringLiteral("usb/Zolvan+_DB.ZVdc"));
        auto& preferences = ZVNAppsPreferences::sharedAppsPreferences();
        preferences.setCustomDatabaseLocation(gone);
        // Saved to disk so that the launch has a preferences file naming the missing place.
        QVERIFY(preferences.savePreferencesToDisk());
        ZVNAppController controller;
        controller.installHooks(appTestInertHooks());
        RecordingWindows windows;
        controller.setWindows(&windows);
        controller.applicationDidFinishLaunching();
        // The shared preferences outlive this test, so the location is cleared before the
        // comparisons: a failing one returns at once and would leave the missing path to the next
        // test.
        preferences.setCustomDatabaseLocation(QString());
        QVERIFY(preferences.savePreferencesToDisk());
        QCOMPARE(controller.road(), ZVNAppController::Road::NotFound);
        // Compares the whole list, so an extra alert, question or main window would fail as well.
        QCOMPARE(windows.events, QStringList{QStringLiteral("notFound:") + gone});
        QVERIFY(!QFileInfo::exists(gone));
        // The missing custom place must not lead to a new database at the default place either.
        QVERIFY(!QFileInfo::exists(defaultDatabasePath()));
    }

    // A reset of the preferences kept the custom place: the database there opens (no rights test on this
    // road), the place becomes the preferences' again and the reset marker goes.
    void locationKeptAcrossAResetIsOpened()
    {
        auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
        QVERIFY(manager.createEmptyDatabase(QStringLiteral("Kept")));
        // The package is moved next, so it must really be closed; that is why the result is
        // checked.
        QVERIFY(manager.closeAllDocuments());
        QTemporaryDir disk;
        const QString custom = disk.filePath(databasePackageName());
        QVERIFY(QDir().rename(defaultDatabasePath(), custom));
        // A second preferences object on the same folder plays the run that did the reset, while
        // the shared object sees only what reached the disk.
        ZVNAppsPreferences earlier(QFileInfo(ZVNAppsPreferences::preferencesURL()).absolutePath());
        earlier.setCustomDatabaseLocation(custom);
        // After this, saving leaves no preferences file, yet the location is still found. The two
        // checks below confirm this starting point before the controller runs.
        earlier.prepareReset();
        QVERIFY(earlier.savePreferencesToDisk());
        QVERIFY(!QFileInfo::exists(ZVNAppsPreferences::sharedAppsPreferences().preferencesFilePath()));
        QVERIFY(ZVNAppsPreferences::sharedAppsPreferences().hasCustomDatabaseLocationAfterRest());

        ZVNAppController controller;
        controller.installHooks(appTestInertHooks());
        RecordingWindows windows;
        controller.setWindows(&windows);
        controller.applicationDidFinishLaunching();
        QCOMPARE(controller.road(), ZVNAppController::Road::KeptLocation);
        // The opening's wait panel comes and goes; what counts is that the binder is shown, nothing else.
        QStringList shown = windows.events;
        // "wait:", "waitUpdate:" and "waitClosed" all begin with "wait", so one prefix removes the
        // three kinds of panel event.
        shown.removeIf([](const QString& event) { return event.startsWith(QLatin1String("wait")); });
        QCOMPARE(shown, QStringList{QStringLiteral("main:Kept")});
        QCOMPARE(ZVNAppsPreferences::sharedAppsPreferences().customDatabaseLocation(), custom);
        QVERIFY(!ZVNAppsPreferences::sharedAppsPreferences().hasCustomDatabaseLocationAfterRest());
        QVERIFY(controller.applicationShouldTerminate() == ZVNAppController::TerminateReply::Now);
        controller.applicationWillTerminate();
        // A proper quit leaves no crash marker in the package, even when the package lies at a
        // custom place.
        QVERIFY(!QFileInfo::exists(QDir(custom).filePath(ZVNCrashMarker::fileName())));
        // The temporary folder is deleted with this test, so the shared preferences must stop
        // pointing into it.
        ZVNAppsPreferences::sharedAppsPreferences().setCustomDatabaseLocation(QString());
        QVERIFY(ZVNAppsPreferences::sharedAppsPreferences().savePreferencesToDisk());
    }

    // No database yet and one of edition 4 at its own place: the question "566"; importing ends the run
    // with the package in place, declining goes on to the first-binder window.
    void edition4DatabaseIsOfferedAtTheFirstStart_data()
    {
        // The column holds the button index passed to the question's callback: 0 imports, 1 goes
        // on without the old database.
        QTest::addColumn<int>("answer");
        QTest::newRow("import") << 0;
        QTest::newRow("create empty") << 1;
    }
    void edition4DatabaseIsOfferedAtTheFirstStart()
    {
        QFETCH(int, answer);
        // Clears what an earlier row or an aborted run left, so that cp creates the package under
        // this name instead of copying into an existing folder.
        QDir(edition4DatabasePath()).removeRecursively();
        QDir().mkpath(QFileInfo(edition4DatabasePath()).absolutePath());
        // cp -a copies the whole tree with its attributes, so the import works on a copy and not
        // on the test data. QProcess::execute() gives a negative number if cp cannot start, which
        // fails the comparison too.
        QCOMPARE(QProcess::execute(QStringLiteral("cp"),
                                   {QStringLiteral("-a"),
                                    QStringLiteral(ZV_TEST_DATA_DIR "/archives/edition4/Zolvan4_DB.ZVdb"),
                                    edition4DatabasePath()}),
                 0);
        ZVNAppController controller;
        controller.installHooks(appTestInertHooks());
        RecordingWindows windows;
        controller.setWindows(&windows);
        // Connected before the launch, so the request to quit is counted whenever the import gets
        // there.
        QSignalSpy terminate(&controller, &ZVNAppController::terminateRequested);
        controller.applicationDidFinishLaunching();
        // The question must be the only event so far: neither an import nor an empty database
        // starts without an answer.
        QCOMPARE(windows.events,
                 QStringList{QStringLiteral("question:") + localizedAlertString(QStringLiteral("566a"))});
        windows.answer(answer);
        if (answer == 0) {
            QTRY_COMPARE(terminate.size(), 1);
            // The imported binder carries the new extension, Home.zvda becoming Home.ZVda, while
            // the next line shows that the old package keeps its file: the import copies and does
            // not move.
            QVERIFY(QFileInfo(QDir(defaultDatabasePath()).filePath(QStringLiteral("Home.ZVda"))).isFile());
            QVERIFY(QFileInfo(QDir(edition4DatabasePath()).filePath(QStringLiteral("Home.zvda"))).isFile());
            QVERIFY(windows.events.contains(QStringLiteral("waitClosed")));
            // The import changed the package on disk under the shared manager, which is reset so
            // the next test does not start from its earlier state.
            ZVNDocumentsManager::sharedDocumentsManager().resetAfterPackageReplaced();
        } else {
            QVERIFY(windows.events.last().startsWith(QStringLiteral("first:")));
            // Declining only opens the window that asks for a name; nothing is on disk until a
            // binder is created.
            QVERIFY(!QFileInfo::exists(defaultDatabasePath()));
        }
        QDir(QFileInfo(edition4DatabasePath()).absolutePath()).removeRecursively();
    }

    // A restore killed after the package in use was set aside and before the backup took its place: the
    // next start finishes the swap before it opens anything.
    void startFinishesASwapAKillInterrupted()
    {
        auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
        QVERIFY(manager.createEmptyDatabase(QStringLiteral("Restored")));
        QVERIFY(manager.closeAllDocuments());
        QVERIFY(ZVNAppsPreferences::sharedAppsPreferences().savePreferencesToDisk());
        const QString package = defaultDatabasePath();
        const QString temporary = ZVNPackageCopier::temporaryPathFor(package);
        const QString aside = ZVNPackageCopier::asidePathFor(package);
        QVERIFY(QDir().rename(package, temporary)); // the complete copy of the backup
        // State on disk after this line: nothing at the package path, the complete copy with
        // "Restored" at the temporary path, and the old package with Old.ZVda set aside.
        logicWriteFile(QDir(aside).filePath(QStringLiteral("Old.ZVda")));
        // The journal lies where the manager looks for it and is what tells the next start that
        // these folders belong to an unfinished swap.
        const ZVNPackageSwapJournal journal(ZVNDocumentsManager::packageSwapJournalPath());
        QVERIFY(journal.write({ZVNPackageSwapJournal::Step::Swapping, QStringLiteral("restore"), QString(),
                               temporary, package, aside}));
        ZVNAppController controller;
        controller.installHooks(appTestInertHooks());
        RecordingWindows windows;
        controller.setWindows(&windows);
        controller.applicationDidFinishLaunching();
        QCOMPARE(controller.road(), ZVNAppController::Road::KnownPackage);
        // "Restored" opens, so the swap was carried forward; going back to the folder set aside
        // would have brought up Old.ZVda.
        QVERIFY(windows.events.contains(QStringLiteral("main:Restored")));
        // A finished swap leaves neither of its folders nor the journal, so a later start does not
        // try to finish it again.
        QVERIFY(!QFileInfo::exists(aside));
        QVERIFY(!QFileInfo::exists(temporary));
        QVERIFY(!QFileInfo::exists(journal.path()));
        QVERIFY(controller.applicationShouldTerminate() == ZVNAppController::TerminateReply::Now);
        controller.applicationWillTerminate();
    }

    void quitIsRefusedWhileABinderIsSaved()
    {
        ZVNAppController controller;
        controller.installHooks(appTestInertHooks());
        // One save under way is enough to refuse the quit. Increments and decrements must come in
        // pairs, or the application could not be quit any more.
        controller.incrementDocumentsAreSavingCount();
        QVERIFY(controller.applicationShouldTerminate() == ZVNAppController::TerminateReply::Cancel);
        controller.decrementDocumentsAreSavingCount();
        controller.setShouldSkipSaving(true);
        QVERIFY(controller.applicationShouldTerminate() == ZVNAppController::TerminateReply::Now);
    }

    void waitPanelFromAnotherThreadShowsOnTheMainThread()
    {
        ZVNAppController controller;
        controller.installHooks(appTestInertHooks());
        RecordingWindows windows;
        controller.setWindows(&windows);
        // The recorded panel is closed at first, so the update turns into an opening, "wait:one".
        // The call after it finds the panel open and turns into "waitUpdate:two".
        controller.updateWaitMessage(QStringLiteral("one")); // no panel yet: it opens
        QCOMPARE(windows.events, QStringList{QStringLiteral("wait:one")});
        controller.startWaitPanelWithMessage(QStringLiteral("two")); // visible: only the message changes
        QCOMPARE(windows.events.last(), QStringLiteral("waitUpdate:two"));
        // The main thread sits in join() and serves no events, so the closing must be queued and
        // not waited for; a worker waiting for the main thread here would block both. The event
        // appears once the loop runs again.
        std::thread worker([&] { controller.closeWaitPanel(); });
        worker.join();
        QTRY_COMPARE(windows.events.last(), QStringLiteral("waitClosed"));
    }

    void pdfInboxHandsOnCompleteFilesOnce()
    {
        QTemporaryDir folder;
        // Written before the inbox exists, so it can only be found by looking through the folder,
        // not by a change notice.
        logicWriteFile(folder.filePath(QStringLiteral("early.pdf")), "%PDF-1.4 early");
        ZVNPdfInbox inbox(folder.path(), 50);
        QSignalSpy arrived(&inbox, &ZVNPdfInbox::pdfArrived);
        QVERIFY(inbox.isWatching());
        logicWriteFile(folder.filePath(QStringLiteral("printed.pdf")), "%PDF-1.4 printed");
        logicWriteFile(folder.filePath(QStringLiteral("note.txt")), "not a pdf");
        // Three files are in the folder but two are reported, because note.txt is no PDF.
        QTRY_COMPARE(arrived.size(), 2);
        QStringList names{QFileInfo(arrived.at(0).at(0).toString()).fileName(),
                          QFileInfo(arrived.at(1).at(0).toString()).fileName()};
        // The order of arrival is not fixed, so the names are sorted before they are compared.
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("early.pdf"), QStringLiteral("printed.pdf")}));
        // Both files are still in the folder, so a new scan sees them again and must remember that
        // they were handed on. The wait gives a late signal time to show up.
        inbox.scan();
        QTest::qWait(150);
        QCOMPARE(arrived.size(), 2);
    }
};

ZV_TEST_CLASS(AppControllerLogic)

// The statement store read at launch, before the first binder opens. Its first use reads the file, asks
// the own-accounts registry for the IBANs its entries lack and saves what it filled in: all of it on the
// main thread, which owns the store and the registry.
class LaunchStatementStore : public QObject
{
    Q_OBJECT

    // Knows one account by its number; notes a question from another thread than the main one.
    class Registry : public DatabaseServicesProvider
    {
    public:
        // Returns an IBAN for the one account the stored entry uses and an empty string otherwise.
        // It counts the questions and checks the calling thread, which is the point of the test.
        QString myIBANForAccountWithAnyRepresentation(const QString& account, const QString&) const override
        {
            if (QThread::currentThread() != qApp->thread())
                askedOffTheMainThread = true;
            ++asked;
            return account == QLatin1String("0011-6238.529.57") ? QStringLiteral("CH9300762011623852957")
                                                                : QString();
        }
        // Mutable because the overridden method is const, and atomic because a question might come
        // from a worker thread.
        mutable std::atomic<int> asked = 0;
        mutable std::atomic<bool> askedOffTheMainThread = false;
    };

private slots:
    void storeIsReadOnTheMainThread()
    {
        // The database folder must exist before the store file can be saved into it.
        QVERIFY(QDir().mkpath(currentDatabasePath()));
        {
            // A separate store object writes the file and is gone before the launch hook runs, so
            // the shared store gets the entry from disk and not from memory.
            ZVNSharedBankEntries written;
            written.setPath(ZVNSharedBankEntries::sharedBankEntriesPath());
            BankEntryRecord r;
            r.creationDate = QDateTime(QDate(2024, 1, 5), QTime(8, 0));
            r.date = r.creationDate;
            r.dateValue = r.creationDate;
            r.amount = Decimal(12);
            r.balance = Decimal(100);
            r.currency = QStringLiteral("CHF");
            r.text = QStringLiteral("Zahlung");
            r.account = QStringLiteral("0011-6238.529.57"); // by number: the IBAN is filled in when read
            r.bank = QStringLiteral("UBS");
            r.fileName = QStringLiteral("20240105.sta");
            QVERIFY(written.addBankEntry(ZVNBankEntry::bankEntryWithRecord(std::move(r))));
            QVERIFY(written.save());
        }
        ZVNAppController controller;
        ZVNAppServices services(controller);
        Registry registry;
        // Installed after the services, because these install a provider of their own when
        // created; the other way round they would replace the registry.
        DatabaseServicesProvider::install(&registry);
        std::atomic<bool> done = false;
        // Calls the hook the services gave the controller directly, without a whole launch. It
        // reports its end through the callback, hence the wait on an atomic flag.
        controller.hooks().indexAllBankEntriesOnLaunch([&done] { done = true; });
        QTRY_VERIFY(done);
        // Work left in the thread pool could still ask the registry, so the pool is emptied before
        // the registry is taken out.
        QThreadPool::globalInstance()->waitForDone();
        // The registry is destroyed before the services, as it was declared after them, and must
        // not stay installed beyond its life.
        DatabaseServicesProvider::install(nullptr);

        // Without a question asked, the thread check below would pass without having tested
        // anything.
        QVERIFY(registry.asked > 0);
        QVERIFY(!registry.askedOffTheMainThread);
        const ZVNSharedBankEntries& store = ZVNSharedBankEntries::sharedBankEntries();
        QCOMPARE(store.count(), 1);
        // The entry was saved with its account number only, so this IBAN shows that the registry's
        // answer was filled in while reading.
        QCOMPARE((*store.allBankEntries().begin())->iban(), QStringLiteral("CH9300762011623852957"));
    }
};

ZV_TEST_CLASS(LaunchStatementStore)
#include "tst_AppControllerLogic.moc"
