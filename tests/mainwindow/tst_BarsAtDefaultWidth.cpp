// The main window at the size it opens with: on every tab the year, quarter and currency bars show their
// last button whole, and the statements tab's own buttons move to a second line rather than squeeze the
// period bar (which cut off the fourth quarter); a wide window keeps them on one line.
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "mainwindow/ZVNButtonsBar.h"
#include "mainwindow/ui/ZVNButtonsBarView.h"
#include "mainwindow/ui/ZVNMyAccountsAbstractsView.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QAction>
#include <QTemporaryDir>
#include <QTest>

class BarsAtDefaultWidth : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { zvtest::isolatedRoot(); }

    void everyBarShowsItsLastButton()
    {
        QTemporaryDir folder;
        ZVNAppsPreferences preferences{folder.filePath(QStringLiteral("prefs"))};
        auto document = std::make_unique<ZVNDocument>();
        document->setFileURL(folder.filePath(QStringLiteral("Household.ZVda")));
        document->setZvnData(std::make_shared<ZVNData>());
        document->makeWindowControllers();
        std::unique_ptr<ZVNWindow> window = ZVNWindowController::createMainWindow(preferences);
        ZVNWindowController& controller = *window->controller();
        controller.setDocument(document.get());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const int openingWidth = window->width();

        for (int tab = 0; tab < controller.tabActions().size(); ++tab) {
            controller.tabActions().at(tab)->trigger();
            QCoreApplication::processEvents();
            int bars = 0;
            for (ZVNButtonsBarView* view : window->findChildren<ZVNButtonsBarView*>()) {
                if (!view->isVisible())
                    continue;
                ++bars;
                const ZVNButtonsBar& bar = view->bar();
                const QString where = QStringLiteral("tab %1, bar %2").arg(tab).arg(bar.name());
                QVERIFY2(view->width() >= bar.narrowestWidth(), qPrintable(where));
                // Every button inside the view and inside the window.
                for (const ZVNButtonsBar::Item& item : bar.buttons()) {
                    const QRect rect = view->viewRect(bar.rectOfButton(item)).toAlignedRect();
                    QVERIFY2(rect.right() < view->width(), qPrintable(where + QStringLiteral(": ") + item.title));
                    QVERIFY2(view->mapTo(window.get(), rect.topRight()).x() < window->width(),
                             qPrintable(where + QStringLiteral(": ") + item.title));
                }
            }
            QVERIFY2(bars > 0 || tab == 0, qPrintable(QStringLiteral("tab %1 shows no bar").arg(tab)));
        }

        // The statements tab: its buttons below the period bar at the opening width, beside it when wide.
        controller.tabActions().at(2)->trigger();
        auto* statements = qobject_cast<ZVNMyAccountsAbstractsView*>(controller.myAccsAbstractsVC());
        QVERIFY(statements);
        auto* period = statements->findChild<ZVNButtonsBarView*>(QStringLiteral("abstractsPeriodBar"));
        auto* controls = statements->findChild<QWidget*>(QStringLiteral("abstractsBarControls"));
        QVERIFY(period && controls);
        QCOMPARE(window->width(), openingWidth);
        QVERIFY(controls->isVisible());
        QVERIFY(!controls->geometry().intersects(period->geometry()));
        QVERIFY(controls->geometry().top() >= period->geometry().bottom());
        window->resize(1900, window->height());
        QTRY_COMPARE(controls->geometry().top() < period->geometry().bottom(), true);
        QVERIFY(!controls->geometry().intersects(period->geometry()));
        QVERIFY(period->width() >= period->bar().narrowestWidth());
    }
};

ZV_TEST_CLASS(BarsAtDefaultWidth)
#include "tst_BarsAtDefaultWidth.moc"
