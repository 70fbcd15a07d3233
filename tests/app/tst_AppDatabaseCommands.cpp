// The database's commands in the running application, off-screen: the real main window's File menu backs
// the database up behind the copying wait sheet, a quit asked for meanwhile comes when the copy ends, the
// edition-4 panel comes up for a chosen package, and page "6" of the preferences window moves the database
// (with the progress window) and ends the run. ZV_SCREENSHOT_DIR keeps pictures of the sheet, the panel,
// the page and the progress window.
#include "TestMain.h"
#include "app/ApplicationShell.h"
#include "app/ZVNAppController.h"
#include "app/ZVNAppServices.h"
#include "app/ui/ZVNAppWindows.h"
#include "app/ui/ZVNBinderManagementWindows.h"
#include "app/ui/ZVNCopyDatabaseSheet.h"
#include "app/ui/ZVNDatabaseCommands.h"
#include "app/ui/ZVNDatabaseLocationPage.h"
#include "app/ui/ZVNImportZV4PanelController.h"
#include "app/ui/ZVNPreferencesWindow.h"
#include "database/ZVNDocumentsManager.h"
#include "database/ZVNLock.h"
#include "database/ui/ZVNSaveProgressWindowController.h"
#include "foundation/DataTreePaths.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "mainwindow/ZVNMenuRegistry.h"
#include "mainwindow/ui/ZVNMainMenuBar.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "platform/NotificationCenter.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct AppDatabaseRun
{
    ZVNAppController controller;
    ZVNAppServices services{controller};
    ZVNAppWindows windows{&ApplicationShell::createMainWindow};
    AppDatabaseRun() { controller.setWindows(&windows); }
};

void appDatabaseShot(QWidget* widget, const char* name)
{
    const QString folder = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
    if (folder.isEmpty() || !widget)
        return;
    QTest::qWait(150);
    widget->grab().save(QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
}

} // namespace

class AppDatabaseCommands : public QObject
{
    Q_OBJECT
    std::unique_ptr<AppDatabaseRun> run;
    QTemporaryDir places;

    ZVNWindowController& window() const
    {
        return *qobject_cast<ZVNWindow*>(run->windows.mainWindowWidget())->controller();
    }
    ZVNDatabaseCommands& commands() const { return *ZVNDatabaseCommands::of(&window().window()); }
    // The item as the user reaches it: the main window brought to the front and the menu that holds the
    // item opened, so that the validation decides. Null when the window does not come to the front, the
    // item is in no menu of the bar, or the validation leaves it disabled.
    QAction* menuAction(const QString& name) const
    {
        ZVNMainMenuBar* bar = ZVNMainMenuBar::of(window());
        QAction* action = bar->registry().action(name);
        if (!action)
            return nullptr;
        QMainWindow& main = window().window();
        main.raise();
        main.activateWindow();
        if (!QTest::qWaitForWindowActive(&main) || !bar->state().mainWindowIsKey) {
            qWarning("The main window is not the active window");
            return nullptr;
        }
        for (QAction* entry : main.menuBar()->actions()) {
            QMenu* menu = entry->menu();
            if (!menu || !menu->actions().contains(action))
                continue;
            emit menu->aboutToShow();
            emit menu->aboutToHide();
            if (!action->isEnabled())
                qWarning("%s is disabled", qPrintable(name));
            return action->isEnabled() ? action : nullptr;
        }
        qWarning("%s is in no menu of the bar", qPrintable(name));
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        ZVNDocumentsManager::sharedDocumentsManager().closeAllDocuments();
        QDir(defaultDatabasePath()).removeRecursively();
        run = std::make_unique<AppDatabaseRun>();
        run->controller.applicationDidFinishLaunching();
        ZVNFirstBinderWindow* first = run->windows.firstBinderWindow();
        QVERIFY(first);
        first->nameField()->setText(QStringLiteral("Household"));
        first->createDocument();
        QVERIFY(run->controller.currentDocument());
        run->windows.mainWindowWidget()->resize(1280, 800);
        run->windows.mainWindowWidget()->show();
        QVERIFY(QTest::qWaitForWindowExposed(run->windows.mainWindowWidget()));
        // Enough to copy that the sheet is seen.
        for (int n = 0; n < 300; ++n) {
            QFile file(QDir(billsPDFFolderPath()).filePath(QStringLiteral("Bill-%1.pdf").arg(n)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(20000, 'p'));
        }
    }

    void cleanupTestCase()
    {
        if (run && run->controller.applicationShouldTerminate() != ZVNAppController::TerminateReply::Cancel)
            run->controller.applicationWillTerminate();
        run.reset();
    }

    // File → Back Up Database…: the sheet while it copies; a quit meanwhile is put off and comes at the end.
    void backupFromTheFileMenuWithAQuitMeanwhile()
    {
        const QString chosen = places.filePath(QStringLiteral("Friday backup"));
        commands().chooseBackupPath = [chosen](const QString& proposed) {
            return proposed.endsWith(QStringLiteral(".ZVdc")) ? chosen : QString();
        };
        QAction* backup = menuAction(QStringLiteral("saveDatabase:"));
        QVERIFY(backup);
        QSignalSpy terminate(&run->controller, &ZVNAppController::terminateRequested);
        backup->trigger();
        QVERIFY(commands().copySheet()->isVisible());
        QCOMPARE(run->controller.applicationShouldTerminate(), ZVNAppController::TerminateReply::Cancel);
        // After the quit is put off: the picture's wait may outlast the copy.
        appDatabaseShot(commands().copySheet(), "copy-database-sheet");
        QTRY_VERIFY_WITH_TIMEOUT(!commands().copySheet()->isVisible(), 60000);
        QTRY_COMPARE(terminate.size(), 1);
        QVERIFY(QFileInfo(places.filePath(QStringLiteral("Friday backup.ZVdc/Household.ZVda"))).isFile());
        // The end is said, with where the backup went.
        auto* main = qobject_cast<QMainWindow*>(run->windows.mainWindowWidget());
        QVERIFY(main);
        QVERIFY2(main->statusBar()->currentMessage().contains(
                     places.filePath(QStringLiteral("Friday backup.ZVdc"))),
                 qPrintable(main->statusBar()->currentMessage()));
        QCOMPARE(QDir(places.filePath(QStringLiteral("Friday backup.ZVdc/Bills-PDF")))
                     .entryList(QDir::Files)
                     .size(),
                 300);
        // Saving is on again: a quit now saves the binder.
        QVERIFY(!run->controller.databaseIsBeingRestored());
    }

    void edition4PanelForAChosenPackage()
    {
        const QString package = places.filePath(QStringLiteral("Zolvan4_DB.ZVdb"));
        QCOMPARE(QProcess::execute(QStringLiteral("cp"),
                                   {QStringLiteral("-a"),
                                    QStringLiteral(ZV_TEST_DATA_DIR "/archives/edition4/Zolvan4_DB.ZVdb"),
                                    package}),
                 0);
        commands().chooseEdition4Package = [package] { return package; };
        QAction* importing = menuAction(QStringLiteral("importZV4Document:"));
        QVERIFY(importing);
        importing->trigger();
        ZVNImportZV4PanelController* panel = commands().edition4Panel();
        QVERIFY(panel);
        QTRY_VERIFY(panel->isVisible());
        appDatabaseShot(panel, "edition4-import-panel");
        // From the menu the second button only closes the panel: nothing is imported.
        panel->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
        QTRY_VERIFY(!commands().edition4Panel());
        QCOMPARE(currentDatabasePath(), defaultDatabasePath());
    }

    // File → Import Earlier Edition Binders…: the files are read off the main thread, then taken under free
    // names and the last one is shown; a quit asked for meanwhile waits for the end.
    void edition3BindersFromTheFileMenuWithAQuitMeanwhile()
    {
        const QString binder = QStringLiteral(ZV_TEST_DATA_DIR "/archives/binder-v1.archive");
        const QStringList files = {places.filePath(QStringLiteral("Household.ZVda")),
                                   places.filePath(QStringLiteral("Club.ZVda"))};
        for (const QString& file : files)
            QVERIFY(QFile::copy(binder, file));
        commands().chooseEdition3Files = [files] { return files; };
        QAction* importing = menuAction(QStringLiteral("importZV3Document:"));
        QVERIFY(importing);
        auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
        QSignalSpy finished(&manager, &ZVNDocumentsManager::zv3ImportFinished);
        QSignalSpy terminate(&run->controller, &ZVNAppController::terminateRequested);
        importing->trigger();
        QCOMPARE(run->controller.applicationShouldTerminate(), ZVNAppController::TerminateReply::Cancel);
        QVERIFY(terminate.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
        QCOMPARE(finished.at(0).at(0).toInt(), 2);
        QCOMPARE(terminate.size(), 1);
        QVERIFY(manager.binderNames().contains(QStringLiteral("Household-2")));
        QCOMPARE(manager.currentBinderName(), QStringLiteral("Club"));
        QCOMPARE(run->controller.currentDocument(), manager.currentDocument());
        // Back to the binder the rest of the run works with.
        QVERIFY(manager.defineDocumentNamedAsCurrent(QStringLiteral("Household.ZVda")));
        // The imported binders' own accounts are incomplete: the alert that names them on
        // the window is closed, as the user would.
        QTest::qWait(50);
        for (auto* alert :
             window().window().findChildren<QMessageBox*>(QStringLiteral("incompleteMyAccountsAlert")))
            alert->close();
    }

    // Page "6": a package chosen and Cancel starts nothing; chosen again and OK, the binder's lock is
    // released and the manager tries it: a package without binders is refused with the move alert, and the
    // database stays where it is.
    void definingAPackageWaitsForOkAndIsChecked()
    {
        const QString other = places.filePath(QStringLiteral("Other.ZVdc"));
        QVERIFY(QDir().mkpath(QDir(other).filePath(QStringLiteral("Downloads"))));
        int posted = 0;
        NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("ZVNDatabaseShouldBeMovedNotification"), nullptr, this,
            [&posted](const Notification& note) {
                ++posted;
                QCOMPARE(note.userInfo.value(QStringLiteral("selectorString")),
                         QVariant(QStringLiteral("defineDatabaseLocation:")));
            });
        for (const bool confirmed : {false, true}) {
            QAction* preferencesItem = menuAction(QStringLiteral("openPreferencesWindow:"));
            QVERIFY(preferencesItem);
            preferencesItem->trigger();
            auto* preferences = window().window().findChild<ZVNPreferencesWindow*>();
            QVERIFY(preferences);
            auto* page = preferences->findChild<ZVNDatabaseLocationPage*>(QStringLiteral("6"));
            page->choosePackage = [other] { return other; };
            page->findChild<QPushButton*>(QStringLiteral("defineLocationOfDatabase"))->click();
            QCOMPARE(page->status(), ZVNDatabaseLocationPage::Define);
            QCOMPARE(page->findChild<QLabel*>(QStringLiteral("databaseDirectoryDisplaySelected"))->text(),
                     QDir::toNativeSeparators(other));
            if (confirmed)
                QVERIFY(preferences->ok());
            else
                preferences->cancel();
            QTRY_VERIFY(!window().window().findChild<ZVNPreferencesWindow*>());
            QCOMPARE(posted, confirmed ? 1 : 0);
        }
        QVERIFY(
            !ZVNLock::locks()->documentNamesWithoutExtensionInLocks().contains(QStringLiteral("Household")));
        QTRY_VERIFY_WITH_TIMEOUT(commands().currentAlert(), 30000);
        QCOMPARE(commands().currentAlert()->text(), localizedAlertString(QStringLiteral("67a")));
        commands().currentAlert()->close();
        QCOMPARE(currentDatabasePath(), defaultDatabasePath());
        QVERIFY(!QFileInfo::exists(places.filePath(databasePackageName())));
        NotificationCenter::defaultCenter().removeObserver(this);
        // The binder shown takes its lock again for the rest of the run.
        QVERIFY(ZVNLock::locks()->lockDocument(QStringLiteral("Household")));
    }

    // Preferences page "6": a folder chosen, OK, the move with its progress window, then the run ends.
    void moveFromThePreferencesPage()
    {
        const QString folder = places.filePath(QStringLiteral("Shared"));
        QVERIFY(QDir().mkpath(folder));
        QAction* preferencesItem = menuAction(QStringLiteral("openPreferencesWindow:"));
        QVERIFY(preferencesItem);
        preferencesItem->trigger();
        auto* preferences = window().window().findChild<ZVNPreferencesWindow*>();
        QVERIFY(preferences);
        auto* page = preferences->findChild<ZVNDatabaseLocationPage*>(QStringLiteral("6"));
        QVERIFY(page);
        preferences->pages()->setCurrentWidget(page);
        page->chooseFolder = [folder] { return folder; };
        page->findChild<QPushButton*>(QStringLiteral("moveDatabaseToCustomLocation"))->click();
        QCOMPARE(page->status(), ZVNDatabaseLocationPage::Move);
        appDatabaseShot(preferences, "preferences-database-page");

        QSignalSpy terminate(&run->controller, &ZVNAppController::terminateRequested);
        QSignalSpy progress(&ZVNDocumentsManager::sharedDocumentsManager(),
                            &ZVNDocumentsManager::packageCopyProgress);
        // Seen as the move starts (the window's own slot ran first): the copy may end before a poll.
        bool progressWindowShown = false;
        const auto seen = connect(&ZVNDocumentsManager::sharedDocumentsManager(),
                                  &ZVNDocumentsManager::packageCopySheetRequested, this,
                                  [&](bool shown, ZVNDocumentsManager::PackageOperation operation) {
                                      if (!shown || operation != ZVNDocumentsManager::PackageOperation::Move)
                                          return;
                                      progressWindowShown = commands().progressWindow()->isVisible() &&
                                                            !commands().copySheet()->isVisible();
                                      commands().progressWindow()->setCount(120);
                                      commands().progressWindow()->initProgress(600);
                                      commands().progressWindow()->setCount(240);
                                      appDatabaseShot(commands().progressWindow(), "move-progress-window");
                                  });
        QVERIFY(preferences->ok());
        QTRY_VERIFY_WITH_TIMEOUT(!terminate.isEmpty(), 60000);
        disconnect(seen);
        QVERIFY(progressWindowShown);
        QVERIFY(!progress.isEmpty());
        QVERIFY(!commands().progressWindow()->isVisible());
        QCOMPARE(currentDatabasePath(), databasePathInFolder(folder));
        QVERIFY(!QFileInfo::exists(defaultDatabasePath()));
        QVERIFY(QFileInfo(QDir(currentDatabasePath()).filePath(QStringLiteral("Household.ZVda"))).isFile());
        // Nothing is saved into the package left behind.
        QVERIFY(run->controller.databaseIsBeingRestored());
    }
};

ZV_TEST_CLASS(AppDatabaseCommands)
#include "tst_AppDatabaseCommands.moc"
