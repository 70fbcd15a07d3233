// The beneficiaries pane in the real main window: it shows the binder the window shows, and a beneficiary
// dragged from it onto the current payments list becomes a current payment (one undo step).
#include "PanesTestSupport.h"
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNTableView.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/BenGroup.h"
#include "model/MyAccount.h"
#include "panes/ui/BenDrawerOutlineModel.h"
#include "panes/ui/BenDrawerView.h"
#include "panes/ui/ZVNBeneficiariesManagerWindow.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QUndoStack>

using namespace panestest;

// Each test builds a main window over preferences in a temporary folder, and documents of its own.
// These are declared after the window and so destroyed before it, which is why each test ends by
// detaching them with setDocument(nullptr) while they still exist.
class BenDrawerInWindow : public QObject
{
    Q_OBJECT

private slots:
    void dragOfABeneficiaryMakesACurrentPayment()
    {
        QTemporaryDir folder;
        ZVNAppsPreferences preferences(folder.filePath(QStringLiteral("prefs")));
        std::unique_ptr<ZVNWindow> window = ZVNWindowController::createMainWindow(preferences);
        ZVNDocument document;
        document.setFileURL(folder.filePath(QStringLiteral("Home.ZVda")));
        // The name in the binder, Rent, differs from the benName field, so the check on
        // beneficiary() after the drop shows which of the two is carried over as the name.
        auto rent = beneficiary(QStringLiteral("PaymentCH"), QStringLiteral("Rent"),
                                {{QStringLiteral("benName"), QStringLiteral("Immo AG")}});
        rent->setBenAccount(QStringLiteral("CH9300762011623852957"));
        document.zvnData().addToBeneficiaries(rent);
        document.zvnData().addToBeneficiaries(
            beneficiary(QStringLiteral("PaymentCH"), QStringLiteral("Gym")));
        auto group = std::make_shared<BenGroup>();
        group->setGroupName(QStringLiteral("Home"));
        document.zvnData().addBenGroup(group);
        document.zvnData().moveBeneficiaryIntoBenGroup(
            document.zvnData().beneficiaryWithName(QStringLiteral("Rent")), QStringLiteral("Home"));
        window->controller()->setDocument(&document);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        auto* pane = window->findChild<BenDrawerView*>(QStringLiteral("benDrawer"));
        QVERIFY(pane);
        QTreeView* outline = pane->outlineView();
        QCOMPARE(outline->model()->rowCount(), 2); // the group, then the unfiled beneficiary
        auto* emptyHint = pane->findChild<QLabel*>(QStringLiteral("benDrawerEmptyHint"));
        QVERIFY(emptyHint);
        QVERIFY(!emptyHint->isVisibleTo(pane));
        const QModelIndex home = outline->model()->index(0, 0);
        QCOMPARE(home.data().toString(), QStringLiteral("Home"));
        // Expanding in the tree view reaches the controller, whose expansion state is checked
        // next; the member's index below is then taken with the group as its parent.
        outline->expand(home);
        QVERIFY(pane->controller().isExpanded(QStringLiteral("Home")));
        const QModelIndex rentIndex = outline->model()->index(0, 0, home);
        QCOMPARE(rentIndex.data().toString(), QStringLiteral("Rent"));

        // mimeData() returns a new object that belongs to the caller; a QDrag would take it over,
        // but none runs here.
        std::unique_ptr<QMimeData> dragged(outline->model()->mimeData({rentIndex}));
        QVERIFY(dragged);
        auto* list = qobject_cast<PaymentsTableView*>(window->controller()->currentPaymentsVC());
        QVERIFY(list);
        // An item view takes drag and drop events on its viewport, so they are sent there and not
        // to the view.
        QWidget* target = list->tableView()->viewport();
        const QPointF where(10, 10);
        // The events are built by hand, since a real drag would need its own event loop and a
        // moving mouse. sendEvent() delivers at once, so isAccepted() can be read on the next
        // line; the enter event comes first, as in a real drag.
        QDragEnterEvent enter(where.toPoint(), Qt::CopyAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(where, Qt::CopyAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        QVERIFY(drop.isAccepted());

        const PaymentList current = document.currentPaymentsArray();
        QCOMPARE(current.size(), 1);
        QCOMPARE(current.first()->beneficiary(), QStringLiteral("Rent"));
        QCOMPARE(current.first()->benAccount(), QStringLiteral("CH9300762011623852957"));
        // The payment is an object of its own, not the binder's record put into a second list, so
        // the two can be changed separately.
        QVERIFY(current.first() != document.zvnData().beneficiaryWithName(QStringLiteral("Rent")));
        // Waits, since the list may take over the new payment on a later turn of the event loop.
        QTRY_COMPARE(list->tableView()->model()->rowCount(), 1);
        document.undoStack().undo();
        QVERIFY(document.currentPaymentsArray().isEmpty());

        // The action button opens the manager on the selection: the group of the selected member.
        outline->selectionModel()->select(rentIndex,
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // The manager is looked up after the click, as a child of the window. It must come up with
        // Home selected although the outline's selection is Rent, and list that group's one
        // member; Gym is unfiled and must not appear.
        window->findChild<QToolButton*>(QStringLiteral("benDrawerAction"))->click();
        auto* manager = window->findChild<ZVNBeneficiariesManagerWindow*>();
        QVERIFY(manager);
        QVERIFY(manager->isVisible());
        QCOMPARE(manager->manager().selectedGroupeNamesIsAllSelected(), QStringList{QStringLiteral("Home")});
        QCOMPARE(manager->beneficiariesTable()->model()->rowCount(), 1);

        // Another binder in the window: the pane follows it.
        ZVNDocument other;
        other.setFileURL(folder.filePath(QStringLiteral("Firm.ZVda")));
        window->controller()->setDocument(&other);
        QCOMPARE(outline->model()->rowCount(), 0);
        QVERIFY(emptyHint->isVisibleTo(pane)); // an empty binder's pane says how beneficiaries come in
        window->controller()->setDocument(nullptr);
    }

    // The pane's search field: entering it starts from no selection and filters by the text it holds;
    // leaving it empty shows the groups again.
    void searchFieldEnteredAndLeft()
    {
        QTemporaryDir folder;
        ZVNAppsPreferences preferences(folder.filePath(QStringLiteral("prefs")));
        std::unique_ptr<ZVNWindow> window = ZVNWindowController::createMainWindow(preferences);
        ZVNDocument document;
        document.setFileURL(folder.filePath(QStringLiteral("Home.ZVda")));
        for (const QString name : {"Rent", "Gym", "Garage"})
            document.zvnData().addToBeneficiaries(beneficiary(QStringLiteral("PaymentCH"), name));
        window->controller()->setDocument(&document);
        window->show();
        // The field reacts to gaining and losing keyboard focus, and that needs an active window;
        // being exposed is not enough.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        auto* pane = window->findChild<BenDrawerView*>(QStringLiteral("benDrawer"));
        QVERIFY(pane);
        QTreeView* outline = pane->outlineView();
        // The outline gets the focus and a selection first, so that entering the field is a real
        // change of focus and the loss of the selection can be seen.
        outline->setFocus();
        outline->selectionModel()->select(outline->model()->index(0, 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QVERIFY(outline->selectionModel()->hasSelection());
        pane->searchField()->setFocus();
        QTRY_VERIFY(pane->searchField()->hasFocus());
        QVERIFY(!outline->selectionModel()->hasSelection());
        // Typed key by key, as a user would. Of Rent, Gym and Garage, "ga" leaves Garage alone,
        // found in spite of its capital.
        QTest::keyClicks(pane->searchField(), QStringLiteral("ga"));
        QVERIFY(pane->controller().isSearching());
        QCOMPARE(pane->controller().rowCount(), 1);
        // Leaving with text keeps the found names; coming back filters by that text again.
        outline->setFocus();
        QTRY_VERIFY(outline->hasFocus());
        QVERIFY(pane->controller().isSearching());
        // The text is cleared while the outline has the focus; the field is then entered and left
        // once more, and after leaving it empty the search must be over.
        pane->searchField()->clear();
        pane->searchField()->setFocus();
        QTRY_VERIFY(pane->searchField()->hasFocus());
        outline->setFocus();
        QTRY_VERIFY(outline->hasFocus());
        QVERIFY(!pane->controller().isSearching());
        window->controller()->setDocument(nullptr);
    }

    // The pane's context menu makes own accounts of the selected group's beneficiaries: the window says
    // which came in and which not, and the binder file holds them.
    void ownAccountsFromTheContextMenu()
    {
        QTemporaryDir folder;
        ZVNAppsPreferences preferences(folder.filePath(QStringLiteral("prefs")));
        std::unique_ptr<ZVNWindow> window = ZVNWindowController::createMainWindow(preferences);
        ZVNDocument document;
        const QString path = folder.filePath(QStringLiteral("Home.ZVda"));
        document.setFileURL(path);
        auto rent = beneficiary(QStringLiteral("PaymentCH"), QStringLiteral("Rent account"),
                                {{QStringLiteral("benZip"), QStringLiteral("3011")},
                                 {QStringLiteral("benCity"), QStringLiteral("Bern")}});
        rent->setBenAccount(QStringLiteral("CH9300762011623852957"));
        document.zvnData().addToBeneficiaries(rent);
        document.zvnData().addToBeneficiaries(
            beneficiary(QStringLiteral("PaymentQR"), QStringLiteral("Shop")));
        auto group = std::make_shared<BenGroup>();
        group->setGroupName(QStringLiteral("Home"));
        document.zvnData().addBenGroup(group);
        // Both go into the group, so selecting its one row hands over two kinds of beneficiary:
        // one that becomes an own account and one that does not.
        for (const QString name : {"Rent account", "Shop"})
            document.zvnData().moveBeneficiaryIntoBenGroup(document.zvnData().beneficiaryWithName(name),
                                                           QStringLiteral("Home"));
        window->controller()->setDocument(&document);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        auto* pane = window->findChild<BenDrawerView*>(QStringLiteral("benDrawer"));
        QVERIFY(pane);
        QTreeView* outline = pane->outlineView();
        outline->selectionModel()->select(outline->model()->index(0, 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // Built after the selection is made, since the action works on the selected rows; the test
        // owns the menu. The action is found by its object name, colon included, and triggered
        // directly, so no popup has to be opened.
        std::unique_ptr<QMenu> menu(pane->makeContextMenu());
        auto* make = menu->findChild<QAction*>(QStringLiteral("createMyAccountsWithSelectedBeneficiaries:"));
        QVERIFY(make);
        QVERIFY(make->isEnabled());
        make->trigger();
        QMessageBox* alert = nullptr;
        // The alert may come up after trigger() has returned, so the search is repeated for up to
        // 20 seconds. The assignment sits inside the condition, in its own parentheses, so each
        // try looks again and the alert found is kept for the checks below.
        QTRY_VERIFY_WITH_TIMEOUT(
            (alert = window->findChild<QMessageBox*>(QStringLiteral("myAccountsFromBeneficiariesAlert"))),
            20000);
        QVERIFY(alert->informativeText().contains(QStringLiteral("Rent account")));
        QVERIFY(alert->informativeText().contains(QStringLiteral("Shop")));
        const auto account = document.zvnData().myAccountWithName(QStringLiteral("Rent account"));
        QVERIFY(account);
        QCOMPARE(account->myIBAN(), QStringLiteral("CH9300762011623852957"));
        QCOMPARE(account->myCity(), QStringLiteral("Bern"));
        QVERIFY(!document.zvnData().myAccountWithName(QStringLiteral("Shop")));
        const auto saved = ZVNData::zvnDataWithContentsOfFile(path);
        QVERIFY(saved);
        // Read back from the file without a save by the test: making the account wrote the binder,
        // and Shop left no entry there.
        QCOMPARE(saved->allMyAccountsNames(), QStringList{QStringLiteral("Rent account")});
        // The alert is a child of the window and is closed before the binder is taken away.
        alert->close();
        window->controller()->setDocument(nullptr);
    }
};

ZV_TEST_CLASS(BenDrawerInWindow)
#include "tst_BenDrawerInWindow.moc"
