// The bills window at start, through the running application off-screen: the user's choice (left open or
// closed) is saved when the application ends and read back at the next start, which reopens the window
// beside the main window, or leaves it closed, with the toolbar's show/hide label to match. A bills window
// lying wholly over the main window counts as overlapped, one beside it does not. ZV_SCREENSHOT_DIR keeps a
// picture of the screen after the restart. The windows come back where they were left: the main window
// maximised and its panes as wide as they were; the bills window whole on the screen of now (centred the
// first time, moved back from a screen that is gone or a place for a larger one).
#include "TestMain.h"
#include "app/ApplicationShell.h"
#include "app/ZVNAppController.h"
#include "app/ZVNAppServices.h"
#include "app/ui/ZVNAppWindows.h"
#include "app/ui/ZVNBinderManagementWindows.h"
#include "bills/ui/ZVNPdfOcrPreviewWindow.h"
#include "database/ZVNDocumentsManager.h"
#include "foundation/DataTreePaths.h"
#include "foundation/Localization.h"
#include "mainwindow/ZVNMenuRegistry.h"
#include "mainwindow/ui/ZVNBillsWindowCommands.h"
#include "mainwindow/ui/ZVNMainMenuBar.h"
#include "mainwindow/ui/ZVNMainSplitViewController.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTest>

namespace {

struct BillsAtStartRun
{
    ZVNAppController controller;
    ZVNAppServices services{controller};
    ZVNAppWindows windows{&ApplicationShell::createMainWindow};
    BillsAtStartRun() { controller.setWindows(&windows); }
    ~BillsAtStartRun()
    {
        // As the application quits (ApplicationRun): the window's layouts are stored, then the preferences.
        if (auto* window = qobject_cast<ZVNWindow*>(windows.mainWindowWidget());
            window && window->controller())
            window->controller()->storeToolbarAndTableViewPreferencesOnce();
        if (controller.applicationShouldTerminate() != ZVNAppController::TerminateReply::Cancel)
            controller.applicationWillTerminate();
        // The process ends here: the next start opens its binders afresh.
        ZVNDocumentsManager::sharedDocumentsManager().closeAllDocuments();
    }
    // The bank files are read on a worker before the binder opens.
    bool started() const
    {
        return QTest::qWaitFor([this] { return controller.currentDocument() && windows.mainWindowWidget() &&
                                               windows.mainWindowWidget()->isVisible(); },
                               60000);
    }
    ZVNBillsWindowCommands* bills() const
    {
        auto* window = qobject_cast<ZVNWindow*>(windows.mainWindowWidget());
        return window && window->controller() ? ZVNBillsWindowCommands::of(*window->controller()) : nullptr;
    }
    QString menuTitle() const
    {
        auto* window = qobject_cast<ZVNWindow*>(windows.mainWindowWidget());
        QAction* item = ZVNMainMenuBar::of(*window->controller())->registry().action(QStringLiteral("showHideBill:"));
        return item ? item->text() : QString();
    }
};

} // namespace

class BillsWindowAtStart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ZVNAppWindows::billsWindowRestoredAtStart = true;
        ZVNDocumentsManager::sharedDocumentsManager().closeAllDocuments();
        QDir(defaultDatabasePath()).removeRecursively();
        // The first start makes the database and its first binder.
        BillsAtStartRun run;
        run.controller.applicationDidFinishLaunching();
        ZVNFirstBinderWindow* first = run.windows.firstBinderWindow();
        QVERIFY(first);
        first->nameField()->setText(QStringLiteral("Household"));
        first->createDocument();
        QVERIFY(run.controller.currentDocument());
    }
    void cleanupTestCase() { ZVNAppWindows::billsWindowRestoredAtStart = false; }

    void theUsersChoiceComesBackAtStart_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::newRow("left open") << true;
        QTest::newRow("closed") << false;
    }
    void theUsersChoiceComesBackAtStart()
    {
        QFETCH(bool, shown);
        auto& preferences = ZVNAppsPreferences::sharedAppsPreferences();
        {
            BillsAtStartRun run;
            run.controller.applicationDidFinishLaunching();
            QVERIFY(run.started());
            ZVNBillsWindowCommands* bills = run.bills();
            QVERIFY(bills);
            // What the user leaves: the window open or closed, as the toggle records it.
            if (bills->isPdfOcrWindowVisible() != shown)
                bills->toggleBillsWindow();
            QCOMPARE(bills->isPdfOcrWindowVisible(), shown);
        }
        // The next start reads the preferences file the last one wrote.
        preferences.setWantsBillsWindowShown(!shown);
        preferences.loadPreferences();
        QCOMPARE(preferences.wantsBillsWindowShown(), shown);

        BillsAtStartRun run;
        run.controller.applicationDidFinishLaunching();
        QVERIFY(run.started());
        QMainWindow* main = run.windows.mainWindowWidget();
        QVERIFY(main && main->isVisible());
        ZVNBillsWindowCommands* bills = run.bills();
        QVERIFY(bills);
        QCOMPARE(bills->isPdfOcrWindowVisible(), shown);
        QCOMPARE(run.menuTitle(), localizedMiscString(shown ? QStringLiteral("menuTitleHideBillsWindow")
                                                            : QStringLiteral("menuTitleShowBillsWindow")));
        // The second look a second later changes nothing of the user's choice.
        QTest::qWait(1200);
        QCOMPARE(bills->isPdfOcrWindowVisible(), shown);
        QCOMPARE(preferences.wantsBillsWindowShown(), shown);
        if (!shown)
            return;

        QWidget* window = bills->pdfOcrWindowController().window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        if (const QString folder = qEnvironmentVariable("ZV_SCREENSHOT_DIR"); !folder.isEmpty()) {
            QTest::qWait(300);
            if (QScreen* screen = QGuiApplication::primaryScreen())
                screen->grabWindow(0).save(QDir(folder).filePath(QStringLiteral("bills-window-after-restart.png")));
        }
        // Beside the main window it is not overlapped; moved wholly over it, it is, and showing keeps it open.
        window->setGeometry(QRect(main->frameGeometry().topRight() + QPoint(20, 0), QSize(300, 400)));
        QVERIFY(QTest::qWaitFor([&] { return !main->frameGeometry().intersects(window->frameGeometry()); }, 2000));
        QVERIFY(!bills->isBillsWindowOpenAndOverlapped());
        window->setGeometry(QRect(main->geometry().center() - QPoint(100, 100), QSize(200, 200)));
        QVERIFY(QTest::qWaitFor([&] { return main->frameGeometry().contains(window->frameGeometry()); }, 2000));
        QVERIFY(bills->isBillsWindowOpenAndOverlapped());
        bills->showBillsWindow();
        QVERIFY(window->isVisible());
        bills->closeBillsWindow();
        QVERIFY(!bills->isBillsWindowOpenAndOverlapped());
    }

    // The user widens the left pane and maximises the main window; the next start shows the window
    // maximised, the pane as wide, and un-maximising gives back the frame it had before.
    void mainWindowComesBackMaximisedWithItsPanes()
    {
        auto& preferences = ZVNAppsPreferences::sharedAppsPreferences();
        QRect normal;
        {
            BillsAtStartRun run;
            run.controller.applicationDidFinishLaunching();
            QVERIFY(run.started());
            auto* window = qobject_cast<ZVNWindow*>(run.windows.mainWindowWidget());
            QVERIFY(window && window->controller());
            normal = window->geometry();
            ZVNMainSplitViewController& split = window->controller()->mainSplitViewController();
            QSplitter* shown = split.currentPaymentsSplitView();
            QVERIFY(shown && shown->isVisible());
            shown->setSizes({420, shown->width() - 420});
            QTRY_COMPARE(shown->widget(0)->width(), 420);
            window->showMaximized();
            QVERIFY(window->isMaximized());
        }
        preferences.setMainWindowMaximized(false);
        preferences.setCurrentPaymentsSplitterPosition(0);
        preferences.loadPreferences();
        QVERIFY(preferences.mainWindowMaximized());

        BillsAtStartRun run;
        run.controller.applicationDidFinishLaunching();
        QVERIFY(run.started());
        auto* window = qobject_cast<ZVNWindow*>(run.windows.mainWindowWidget());
        QVERIFY(window && window->controller());
        QVERIFY(window->isMaximized());
        QSplitter* shown = window->controller()->mainSplitViewController().currentPaymentsSplitView();
        QTRY_COMPARE(shown->widget(0)->width(), 420);
        window->showNormal();
        QTRY_COMPARE(window->geometry().size(), normal.size());
        preferences.setMainWindowMaximized(false);
    }

    // Where the bills window opens, by what the preferences hold of its place.
    void billsWindowOpensWholeOnTheScreen_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("centred");
        QTest::newRow("first time, no place") << QString() << true;
        QTest::newRow("on a screen that is gone") << "5200 3000 600 700 2560 0 2560 1417" << true;
        QTest::newRow("placed for a larger screen, title bar above the top")
            << "858 690 575 719 0 0 2560 1417" << false;
    }
    void billsWindowOpensWholeOnTheScreen()
    {
        QFETCH(QString, stored);
        QFETCH(bool, centred);
        auto& preferences = ZVNAppsPreferences::sharedAppsPreferences();
        preferences.setWantsBillsWindowShown(true);
        preferences.setPdfOcrWindowFrame(stored);
        BillsAtStartRun run;
        run.controller.applicationDidFinishLaunching();
        QVERIFY(run.started());
        ZVNBillsWindowCommands* bills = run.bills();
        QVERIFY(bills && bills->isPdfOcrWindowVisible());
        QWidget* window = bills->pdfOcrWindowController().window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QRect available = window->screen()->availableGeometry();
        // The inside and a title bar above it lie on the screen.
        const int titleBar = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
        const QRect outer = window->geometry().adjusted(0, -titleBar, 0, 0).united(window->frameGeometry());
        QVERIFY2(available.contains(outer), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                           .arg(outer.x())
                                                           .arg(outer.y())
                                                           .arg(outer.width())
                                                           .arg(outer.height())));
        if (centred) {
            QVERIFY(std::abs(outer.center().x() - available.center().x()) <= 2);
            QVERIFY(std::abs(outer.center().y() - available.center().y()) <= titleBar);
        }
    }
};

ZV_TEST_CLASS(BillsWindowAtStart)
#include "tst_BillsWindowAtStart.moc"
