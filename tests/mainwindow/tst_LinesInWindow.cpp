// The statements tab's toolbar items in the real window: "Lines" turns the rows to several lines and back,
// its label and picture telling the form it leads to; "ToggleBullets" chooses the marks filter as the bar
// above the list does, and follows that bar. The row form chosen stays with the binder: remembered when the
// binder is left and given back to the next window over the same preferences.
#include "TestMain.h"
#include "binder/ZVNDocument.h"
#include "foundation/Localization.h"
#include "mainwindow/ZVNTabViewController5.h"
#include "mainwindow/ui/ZVNMainToolbar.h"
#include "mainwindow/ui/ZVNMyAccountsAbstractsView.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

class LinesInWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { zvtest::isolatedRoot(); }

    void linesAndMarksFromTheToolbar()
    {
        QTemporaryDir folder;
        bool oneLineAfter = true;
        {
            ZVNAppsPreferences preferences{folder.filePath(QStringLiteral("prefs"))};
            preferences.loadPreferences();
            ZVNDocument document;
            document.setFileURL(folder.filePath(QStringLiteral("Household.ZVda")));
            std::unique_ptr<ZVNWindow> window = ZVNWindowController::createMainWindow(preferences);
            ZVNWindowController& controller = *window->controller();
            controller.setDocument(&document);
            window->show();
            controller.tabsController().selectTag(ZVNTabViewController5::accountsAbstractsTag);
            auto* view = qobject_cast<ZVNMyAccountsAbstractsView*>(controller.myAccsAbstractsVC());
            QVERIFY(view);
            const QStringList shown = ZVNMainToolbar::of(controller)->shownIdentifiers();
            QVERIFY2(shown.contains(QStringLiteral("Lines")), qPrintable(shown.join(u',')));
            QVERIFY(shown.contains(QStringLiteral("ToggleBullets")));

            QAction* lines = nullptr;
            for (QAction* action : controller.toolbar().actions())
                if (action->property("itemIdentifier").toString() == u"Lines")
                    lines = action;
            QVERIFY(lines);
            // The label names the form the item leads to, whichever form the preferences gave.
            const bool oneLineBefore = view->isOneLine();
            const auto labelFor = [](bool oneLine) {
                return localizedToolbarString(oneLine ? QStringLiteral("tbShortLines") : QStringLiteral("tbShortMultiLines"));
            };
            QCOMPARE(lines->text(), labelFor(oneLineBefore));
            QVERIFY(!lines->icon().isNull());
            lines->trigger();
            QCOMPARE(view->isOneLine(), !oneLineBefore);
            QCOMPARE(lines->text(), labelFor(!oneLineBefore));
            QCOMPARE(view->entriesTableView()->wordWrap(), oneLineBefore);
            lines->trigger();
            QCOMPARE(view->isOneLine(), oneLineBefore);
            if (oneLineBefore)
                lines->trigger();
            // Several-line rows from here on.
            QVERIFY(!view->isOneLine());

            // The toolbar's segments and the bar's buttons are one choice.
            auto* control = controller.toolbar().findChild<QWidget*>(QStringLiteral("toggleBulletsSegmentedControl"));
            QVERIFY(control);
            auto* segments = control->findChild<QButtonGroup*>();
            QVERIFY(segments);
            QCOMPARE(segments->checkedId(), 1);
            QTest::mouseClick(segments->button(2), Qt::LeftButton);
            QCOMPARE(view->shownMarks(), 2);
            auto* unmarked = view->findChild<QToolButton*>(QStringLiteral("abstractsMarks0"));
            QVERIFY(unmarked);
            QTest::mouseClick(unmarked, Qt::LeftButton);
            QCOMPARE(segments->checkedId(), 0);

            controller.rememberSettingsForDocument(document);
            oneLineAfter = preferences.hasOneLineInAbstracts();
            QVERIFY(preferences.savePreferencesToDisk());
            controller.setDocument(nullptr);
        }
        QVERIFY(!oneLineAfter);

        // The next window over the same preferences shows the binder with several-line rows.
        ZVNAppsPreferences preferences{folder.filePath(QStringLiteral("prefs"))};
        preferences.loadPreferences();
        ZVNDocument document;
        document.setFileURL(folder.filePath(QStringLiteral("Household.ZVda")));
        std::unique_ptr<ZVNWindow> window = ZVNWindowController::createMainWindow(preferences);
        ZVNWindowController& controller = *window->controller();
        controller.setDocument(&document);
        auto* view = qobject_cast<ZVNMyAccountsAbstractsView*>(controller.myAccsAbstractsVC());
        QVERIFY(!view->isOneLine());
        controller.setDocument(nullptr);
    }
};

ZV_TEST_CLASS(LinesInWindow)
#include "tst_LinesInWindow.moc"
