// Start-up and quit driven through the real windows, off-screen, on the test's own empty data root: the
// first-binder window, the package with its binder, the main window, the clean quit, the second start.
#include "AppTestHooks.h"
#include "TestMain.h"
#include "app/ZVNAppController.h"
#include "app/ZVNCrashMarker.h"
#include "app/ui/ZVNAppWindows.h"
#include "app/ui/ZVNBinderManagementWindows.h"
#include "binder/ZVNDocument.h"
#include "database/ZVNBinderLists.h"
#include "database/ZVNBindersManager.h"
#include "database/ZVNDocumentsManager.h"
#include "database/ZVNLock.h"
#include "foundation/PathUtilities.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QAbstractItemView>

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

struct StartUpRun
{
    ZVNAppController controller;
    ZVNAppWindows windows{nullptr};
    QSignalSpy opened{&controller, &ZVNAppController::binderOpened};
    QSignalSpy terminate{&controller, &ZVNAppController::terminateRequested};
    StartUpRun()
    {
        controller.installHooks(appTestInertHooks());
        controller.setWindows(&windows);
    }

    // The clean quit as the application runs it: the reply, then the end of the run.
    bool quit()
    {
        if (controller.applicationShouldTerminate() == ZVNAppController::TerminateReply::Cancel)
            return false;
        controller.applicationWillTerminate();
        return true;
    }
};

void startUpRemoveEverything()
{
    ZVNDocumentsManager::sharedDocumentsManager().closeAllDocuments();
    QDir(defaultDatabasePath()).removeRecursively();
    QFile::remove(ZVNAppsPreferences::sharedAppsPreferences().preferencesFilePath());
}

} // namespace

class AppStartUp : public QObject
{
    Q_OBJECT

private slots:
    void init() { startUpRemoveEverything(); }
    void cleanupTestCase() { startUpRemoveEverything(); }

    // The first-binder window answers the application's quit keys as the main window does: the run ends
    // and nothing is made, wherever the focus is in the window.
    void firstBinderWindowQuitsOnTheQuitKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("focusOnButton");
        QTest::newRow("Ctrl+Q in the name field") << int(Qt::Key_Q) << int(Qt::ControlModifier) << false;
        QTest::newRow("Ctrl+Q on the button") << int(Qt::Key_Q) << int(Qt::ControlModifier) << true;
        QTest::newRow("Escape in the name field") << int(Qt::Key_Escape) << int(Qt::NoModifier) << false;
    }
    void firstBinderWindowQuitsOnTheQuitKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, focusOnButton);
        StartUpRun run;
        run.controller.applicationDidFinishLaunching();
        QPointer<ZVNFirstBinderWindow> first = run.windows.firstBinderWindow();
        QVERIFY(first);
        first->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(first));
        QWidget* focus = focusOnButton ? static_cast<QWidget*>(first->createButton())
                                       : static_cast<QWidget*>(first->nameField());
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(run.terminate.size(), 1);
        QTRY_VERIFY(!first || !first->isVisible());
        QVERIFY(!QFileInfo::exists(defaultDatabasePath()));
        QCOMPARE(run.opened.size(), 0);
    }

    void firstStartAsksForTheFirstBinderAndSecondStartOpensIt()
    {
        const QString package = defaultDatabasePath();
        {
            StartUpRun run;
            run.controller.applicationDidFinishLaunching();
            QCOMPARE(run.controller.road(), ZVNAppController::Road::NewDatabase);
            ZVNFirstBinderWindow* first = run.windows.firstBinderWindow();
            QVERIFY(first);
            QVERIFY(QTest::qWaitForWindowExposed(first));
            QVERIFY(!QFileInfo::exists(package)); // nothing is made before the user says so
            QCOMPARE(first->nameField()->text(), QStringLiteral("Binder"));

            // A name of blanks only is refused in place.
            first->nameField()->setText(QStringLiteral("   "));
            QTest::mouseClick(first->createButton(), Qt::LeftButton);
            QVERIFY(first->isVisible());
            QVERIFY(!QFileInfo::exists(package));

            first->nameField()->setText(QStringLiteral("Household"));
            QTest::mouseClick(first->createButton(), Qt::LeftButton);
            QTRY_VERIFY(!run.windows.firstBinderWindow() || !run.windows.firstBinderWindow()->isVisible());
            QCOMPARE(run.opened.size(), 1);
            QCOMPARE(run.opened.at(0).at(0).toString(), QStringLiteral("Household"));

            QCOMPARE(ZVNBinderLists::documentsNames(), QStringList{QStringLiteral("Household.ZVda")});
            QMainWindow* window = run.windows.mainWindowWidget();
            QVERIFY(window);
            QVERIFY(QTest::qWaitForWindowExposed(window));
            QCOMPARE(window->windowTitle(), QStringLiteral("Household"));
            // The real window shows the binder opened: its controller holds the document, its list is there.
            auto* zvnWindow = qobject_cast<ZVNWindow*>(window);
            QVERIFY(zvnWindow && zvnWindow->controller());
            QCOMPARE(zvnWindow->controller()->document(), run.controller.currentDocument());
            QVERIFY(zvnWindow->controller()->currentPaymentsVC()->findChild<QAbstractItemView*>());
            QVERIFY(QFileInfo::exists(QDir(package).filePath(ZVNCrashMarker::fileName())));
            QVERIFY(ZVNLock::locks()->records().contains(QStringLiteral("Household")));
            QCOMPARE(ZVNBindersManager::sharedBindersManager().currentDocumentNameDefinedInDatabasePlist(),
                     QStringLiteral("Household.ZVda"));

            QVERIFY(run.quit());
            QVERIFY(!QFileInfo::exists(QDir(package).filePath(ZVNCrashMarker::fileName())));
            QVERIFY(!ZVNLock::locks()->records().contains(QStringLiteral("Household")));
            QVERIFY(ZVNLock::locks()->records().isEmpty());
            QVERIFY(QFileInfo::exists(ZVNAppsPreferences::sharedAppsPreferences().preferencesFilePath()));
        }
        {
            StartUpRun run;
            run.controller.applicationDidFinishLaunching();
            QCOMPARE(run.controller.road(), ZVNAppController::Road::KnownPackage);
            QVERIFY(!run.windows.firstBinderWindow());
            QCOMPARE(run.opened.size(), 1);
            QCOMPARE(run.opened.at(0).at(0).toString(), QStringLiteral("Household"));
            QVERIFY(!run.controller.recoveredFromCrash());
            QVERIFY(run.windows.mainWindowWidget() && run.windows.mainWindowWidget()->isVisible());
            QVERIFY(run.quit());
        }
    }

    // Closing the first-binder window without a binder ends the run and makes nothing.
    void firstBinderWindowClosedQuits()
    {
        StartUpRun run;
        run.controller.applicationDidFinishLaunching();
        QVERIFY(run.windows.firstBinderWindow());
        run.windows.firstBinderWindow()->reject();
        QCOMPARE(run.terminate.size(), 1);
        QVERIFY(!QFileInfo::exists(defaultDatabasePath()));
        QVERIFY(run.quit());
    }

    // Lost preferences: the package at the usual place is opened, never set aside for an empty one.
    void packageWithoutPreferencesIsOpened()
    {
        {
            StartUpRun run;
            run.controller.applicationDidFinishLaunching();
            run.windows.firstBinderWindow()->nameField()->setText(QStringLiteral("Verein"));
            run.windows.firstBinderWindow()->createDocument();
            QCOMPARE(run.opened.size(), 1);
            QVERIFY(run.quit());
        }
        QVERIFY(QFile::remove(ZVNAppsPreferences::sharedAppsPreferences().preferencesFilePath()));
        StartUpRun run;
        run.controller.applicationDidFinishLaunching();
        QCOMPARE(run.opened.size(), 1);
        QCOMPARE(run.opened.at(0).at(0).toString(), QStringLiteral("Verein"));
        QCOMPARE(QDir(QFileInfo(defaultDatabasePath()).absolutePath())
                     .entryList({QStringLiteral("*.ZVdc")}, QDir::Dirs)
                     .size(),
                 1);
        QVERIFY(run.quit());
    }

    // The recorded binder is damaged: the user is told why, another binder is shown, and the record is
    // not moved to a binder that was never opened.
    void binderThatFailsToOpenIsExplained()
    {
        {
            StartUpRun run;
            run.controller.applicationDidFinishLaunching();
            run.windows.firstBinderWindow()->nameField()->setText(QStringLiteral("Alpha"));
            run.windows.firstBinderWindow()->createDocument();
            QVERIFY(
                ZVNDocumentsManager::sharedDocumentsManager().createDocumentNamed(QStringLiteral("Beta")));
            QVERIFY(run.quit());
        }
        // Beta is recorded (made last); its file is damaged.
        QCOMPARE(ZVNBindersManager::sharedBindersManager().currentDocumentNameDefinedInDatabasePlist(),
                 QStringLiteral("Beta.ZVda"));
        QFile beta(QDir(defaultDatabasePath()).filePath(QStringLiteral("Beta.ZVda")));
        QVERIFY(beta.open(QIODevice::WriteOnly | QIODevice::Truncate));
        beta.write("not a binder");
        beta.close();

        StartUpRun run;
        run.controller.applicationDidFinishLaunching();
        auto* alert = qobject_cast<QMessageBox*>(run.windows.lastAlert());
        QVERIFY(alert);
        QVERIFY2(alert->text().contains(QStringLiteral("Beta")), qPrintable(alert->text()));
        QVERIFY2(!alert->informativeText().isEmpty(), "the reason is shown");
        QCOMPARE(run.opened.size(), 1);
        QCOMPARE(run.opened.at(0).at(0).toString(), QStringLiteral("Alpha"));
        QVERIFY(QFileInfo(beta.fileName()).size() == qint64(12)); // the damaged file is left as it is
        alert->close();

        // Asked for while another binder is shown: that one stays shown and recorded.
        QVERIFY(!run.controller.openBinder(QStringLiteral("Beta.ZVda")));
        QCOMPARE(ZVNDocumentsManager::sharedDocumentsManager().currentBinderName(), QStringLiteral("Alpha"));
        QCOMPARE(ZVNBindersManager::sharedBindersManager().currentDocumentNameDefinedInDatabasePlist(),
                 QStringLiteral("Alpha.ZVda"));
        QTRY_VERIFY(run.windows.lastAlert() && run.windows.lastAlert() != alert);
        QVERIFY(qobject_cast<QMessageBox*>(run.windows.lastAlert())->text().contains(QStringLiteral("Beta")));
        QCOMPARE(run.opened.size(), 1);
        QVERIFY(run.quit());
    }

    // A binder switched to from within (here a new binder, which becomes current) is what the window shows.
    void binderSwitchReachesTheWindow()
    {
        StartUpRun run;
        run.controller.applicationDidFinishLaunching();
        run.windows.firstBinderWindow()->nameField()->setText(QStringLiteral("Alpha"));
        run.windows.firstBinderWindow()->createDocument();
        auto* window = qobject_cast<ZVNWindow*>(run.windows.mainWindowWidget());
        QVERIFY(window && window->controller());
        ZVNDocument* alpha = window->controller()->document();
        QVERIFY(alpha);
        QVERIFY(ZVNDocumentsManager::sharedDocumentsManager().createDocumentNamed(QStringLiteral("Beta")));
        QTRY_VERIFY(window->controller()->document() && window->controller()->document() != alpha);
        QCOMPARE(window->controller()->document(), run.controller.currentDocument());
        QCOMPARE(window->windowTitle(), QStringLiteral("Beta"));
        QVERIFY(run.quit());
    }

    // For looking at the window: ZV_SCREENSHOT_DIR=<folder> keeps it there.
    void firstBinderScreenshotWhenAsked()
    {
        const QString folder = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("ZV_SCREENSHOT_DIR not set");
        StartUpRun run;
        run.controller.applicationDidFinishLaunching();
        QVERIFY(QTest::qWaitForWindowExposed(run.windows.firstBinderWindow()));
        QVERIFY(run.windows.firstBinderWindow()->grab().save(folder +
                                                             QStringLiteral("/first-binder-offscreen.png")));
        run.windows.firstBinderWindow()->reject();
        QVERIFY(run.quit());
    }
};

ZV_TEST_CLASS(AppStartUp)
#include "tst_AppStartUp.moc"
