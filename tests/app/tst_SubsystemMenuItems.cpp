// The menu items of the landed parts, each triggered in the running application's main window off-screen
// and followed to what the user sees or the binder holds: the beneficiaries menu on the pane beside the
// current payments, the beneficiaries manager with its context menu and the menu bar's merge of its
// selection, the infos sheet, the bank log, the binder menu's protection, import and Shift merge items,
// the contextual menus of the current and archived payments lists opened by a right-click, and the Help
// menu's handbook and help site, the chart of accounts from the Payments menu; a locked protected binder
// cannot be deleted from the binder menu.
#include "TestMain.h"
#include "app/ApplicationShell.h"
#include "app/ZVNAppController.h"
#include "app/ZVNAppServices.h"
#include "app/ZVNHelpPages.h"
#include "app/ui/ZVNAppMenuItems.h"
#include "app/ui/ZVNAppWindows.h"
#include "app/ui/ZVNBinderMenu.h"
#include "app/ui/ZVNBinderProtectionWindows.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "connection/ui/ZVNLogWindow.h"
#include "database/ZVNDocumentsManager.h"
#include "database/ZVNPasswordDigest.h"
#include "database/ui/ZVNImportBindersSheetController.h"
#include "database/ui/ZVNPasswordSheetController.h"
#include "database/ui/ZVNProtectDocumentSheetController.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "foundation/ServiceHosts.h"
#include "mainwindow/PaymentsTableModel.h"
#include "mainwindow/ZVNMenuMnemonics.h"
#include "mainwindow/ZVNMenuRegistry.h"
#include "mainwindow/ZVNMenuValidation.h"
#include "mainwindow/ZVNTabViewController5.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNMainMenuBar.h"
#include "mainwindow/ui/ZVNPaymentCommandsMenus.h"
#include "mainwindow/ui/ZVNSubsystemMenuItems.h"
#include "mainwindow/ui/ZVNTableView.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/BenGroup.h"
#include "model/MyAccount.h"
#include "model/kinds/PaymentCH.h"
#include "panes/ui/BenDrawerOutlineModel.h"
#include "panes/ui/BenDrawerView.h"
#include "panes/ui/ZVNBeneficiariesManagerWindow.h"
#include "paymentfiles/accounting/ZVNAccountingManager.h"
#include "paymentfiles/accounting/ZVNChartOfAccountsTableModel.h"
#include "paymentfiles/ui/ZVNChartOfAccountsWindowController.h"
#include "preferences/ZVNAppsPreferences.h"
#include "slips/ui/ZVNInfosSheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QItemSelectionModel>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>
#include <QTreeView>
#include <QUndoStack>

namespace {

std::shared_ptr<Payment> subsystemItemsPayment(const QString& name)
{
    auto payment = Entry::create<PaymentCH>();
    payment->setBeneficiary(name);
    payment->setBenName(name);
    payment->setMyCurrency(QStringLiteral("CHF"));
    return payment;
}

// A package with "Business" (one payment) and "Private", shown: beneficiaries Anna (in the group "Club"),
// Bruno and Carla, a current payment to Bruno and an own account in francs; "Private" protected by anna
// when `protect`.
void subsystemItemsPackage(bool protect = false)
{
    auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
    manager.closeAllDocuments();
    QDir(defaultDatabasePath()).removeRecursively();
    QFile::remove(ZVNAppsPreferences::sharedAppsPreferences().preferencesFilePath());
    QVERIFY(manager.createEmptyDatabase(QStringLiteral("Business")));
    manager.currentDocument()->zvnData().setAllPayments({subsystemItemsPayment(QStringLiteral("Supplier"))});
    QVERIFY(manager.createDocumentNamed(QStringLiteral("Private")));
    ZVNData& data = manager.currentDocument()->zvnData();
    for (const QString name : {"Anna", "Bruno", "Carla"})
        data.addToBeneficiaries(subsystemItemsPayment(name));
    auto club = std::make_shared<BenGroup>();
    club->setGroupName(QStringLiteral("Club"));
    data.addBenGroup(club);
    data.moveBeneficiaryIntoBenGroup(data.beneficiaryWithName(QStringLiteral("Anna")),
                                     QStringLiteral("Club"));
    data.setAllPayments({subsystemItemsPayment(QStringLiteral("Bruno"))});
    auto savings = MyAccount::create();
    savings->setMyAccountName(QStringLiteral("Savings"));
    savings->setMyCurrency(QStringLiteral("CHF"));
    // Complete, so that no alert about incomplete accounts lies over the window when the binder opens.
    savings->setMyClearing(QStringLiteral("4835"));
    savings->setMyAccount(QStringLiteral("CH5604835012345678009"));
    savings->setMyIBAN(QStringLiteral("CH5604835012345678009"));
    savings->setMyBankNameShortUserDefined(QStringLiteral("CS"));
    savings->setMyName(QStringLiteral("Muster Anna"));
    savings->setMyAdress(QStringLiteral("Bundesgasse 1"));
    savings->setMyZip(QStringLiteral("3011"));
    savings->setMyCity(QStringLiteral("Bern"));
    savings->setMyTelebankingContract(QStringLiteral("K-100"));
    data.addAMyAccount(savings);
    if (protect) {
        QByteArray password("open sesame");
        const QString digest = ZVNPasswordDigest::digest(password, ZVNPasswordDigest::minimumCost());
        data.setUsers(QVariantMap{{QStringLiteral("users"),
                                   QVariantList{QVariantMap{{QStringLiteral("name"), QStringLiteral("anna")},
                                                            {QStringLiteral("password"), digest}}}},
                                  {QStringLiteral("admin"), QStringLiteral("anna")},
                                  {QStringLiteral("currentUser"), QStringLiteral("anna")}});
    }
    QVERIFY(manager.closeAllDocuments());
}

// The application as it runs: services (the bank log among them), windows, and the protection windows.
struct SubsystemItemsRun
{
    static bool configure()
    {
        ApplicationShell::configure(*qobject_cast<QApplication*>(QCoreApplication::instance()));
        ZVNAppController::initializeClass();
        return true;
    }
    bool configured = configure();
    ZVNAppController controller;
    ZVNAppServices services{controller};
    ZVNAppWindows windows{&ApplicationShell::createMainWindow};
    int relaunched = 0;
    ZVNBinderProtectionWindows protection{windows,
                                          {[this] { emit controller.terminateRequested(); },
                                           [this] { ++relaunched; }, [] { return false; },
                                           QDir(zvtest::isolatedRoot()).filePath(QStringLiteral("Desk"))}};
    SubsystemItemsRun()
    {
        controller.setWindows(&windows);
        controller.applicationDidFinishLaunching();
    }
    ~SubsystemItemsRun()
    {
        if (controller.applicationShouldTerminate() != ZVNAppController::TerminateReply::Cancel)
            controller.applicationWillTerminate();
    }
    QMainWindow& window() const { return *windows.mainWindowWidget(); }
    ZVNWindowController& windowController() const
    {
        return *qobject_cast<ZVNWindow*>(&window())->controller();
    }
    ZVNMainMenuBar& bar() const { return *ZVNMainMenuBar::of(windowController()); }
    QAction* item(const char* action) const { return bar().registry().action(QString::fromLatin1(action)); }
    ZVNDocument& document() const { return *controller.currentDocument(); }
    BenDrawerView& pane() const { return *window().findChild<BenDrawerView*>(QStringLiteral("benDrawer")); }
    // Selects the pane's rows of these names (group rows by their group's name).
    void selectInPane(const QStringList& names) const
    {
        QItemSelectionModel* selection = pane().outlineView()->selectionModel();
        selection->clearSelection();
        const auto& rows = pane().controller().rows();
        for (int row = 0; row < rows.size(); ++row) {
            const QString name = rows.at(row).isGroup() ? rows.at(row).groupName : rows.at(row).name;
            if (names.contains(name))
                selection->select(pane().model().indexForOutlineRow(row),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    // The binder open in the main window, the window in front, as when the user reaches for its menus.
    bool waitForTheWindow() const
    {
        if (!QTest::qWaitFor([this] { return windows.mainWindowWidget() && controller.currentDocument(); },
                             10000))
            return false;
        window().activateWindow();
        return QTest::qWaitFor([this] { return bar().state().mainWindowIsKey; }, 5000);
    }
    // The menu as the user opens it: validated.
    void open(QMenu* menu) const
    {
        QVERIFY(menu);
        emit menu->aboutToShow();
    }
};

QStringList subsystemItemsTitles(const QMenu* menu)
{
    QStringList titles;
    for (const QAction* action : menu->actions())
        titles << ZVNMenuMnemonics::plainText(action->text());
    return titles;
}

// A right-click on the payment's row as the user makes it: the row is selected, and the list's contextual
// menu opens there (null when none opened).
QMenu* subsystemItemsRightClick(PaymentsTableView* list, const std::shared_ptr<Payment>& payment,
                                const char* menuName)
{
    ZVNTableView* table = list->tableView();
    const int row = list->model()->rowOfPayment(payment.get());
    if (row < 0)
        return nullptr;
    const QPoint at = table->visualRect(list->model()->index(row, 1)).center();
    QTest::mouseClick(table->viewport(), Qt::RightButton, Qt::NoModifier, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
    QApplication::sendEvent(table->viewport(), &event);
    // The menu of an earlier click may not be gone yet.
    for (QMenu* menu : table->findChildren<QMenu*>(QString::fromLatin1(menuName)))
        if (menu->isVisible())
            return menu;
    return nullptr;
}

// The commands of a menu's items, "-" for a separator.
QStringList subsystemItemsCommands(const QMenu* menu)
{
    QStringList commands;
    for (const QAction* action : menu->actions())
        commands << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
    return commands;
}

QAction* subsystemItemsNamed(const QMenu* menu, const QString& name)
{
    for (QAction* action : menu->actions())
        if (action->objectName() == name || ZVNMenuMnemonics::plainText(action->text()) == name)
            return action;
    return nullptr;
}

} // namespace

class SubsystemMenuItems : public QObject
{
    Q_OBJECT
    QList<QUrl> openedPages;

public slots:
    // The desktop's browser, as the Help menu asks for it.
    void openPage(const QUrl& url) { openedPages << url; }

private slots:
    void cleanupTestCase() { ZVNDocumentsManager::sharedDocumentsManager().closeAllDocuments(); }

    // The "Beneficiaries" menu acts on the pane's selection and changes the binder as the pane does; what
    // does not apply to the selection or the tab is disabled.
    void beneficiariesMenuDrivesThePane()
    {
        subsystemItemsPackage();
        SubsystemItemsRun run;
        QVERIFY(run.waitForTheWindow());
        ZVNData& data = run.document().zvnData();
        QMenu* menu = run.bar().menu(ZVNMainMenuBar::beneficiariesMenu);
        run.open(menu);
        QVERIFY(run.window().menuBar()->actions().contains(menu->menuAction()));
        QAction* newGroup = run.item("newBenGroup:");
        QAction* move = run.item("moveBeneficiariesToBenGroup:");
        QAction* copy = run.item("copyBeneficiariesOrGroupsToPayments:");
        QAction* rename = run.item("renameBeneficiaryOrGroup:");
        QAction* remove = run.item("deleteBeneficiariesOrGroups:");
        QAction* fromSelection = run.item("newBenGroupFromSelectedBeneficiaries:");
        QVERIFY(menu->actions().contains(remove));
        QVERIFY(newGroup->isEnabled());
        for (QAction* action : {move, copy, rename, remove, fromSelection})
            QVERIFY2(!action->isEnabled(), qPrintable(action->objectName()));

        // Filed into a group chosen in the submenu; the beneficiary stays where it was too.
        run.selectInPane({QStringLiteral("Bruno")});
        QVERIFY(move->isEnabled() && rename->isEnabled());
        QMenu* groups = ZVNSubsystemMenuItems::fileIntoGroupMenu(run.windowController());
        QCOMPARE(move->menu(), groups);
        run.open(groups);
        QCOMPARE(subsystemItemsTitles(groups), QStringList{QStringLiteral("Club")});
        groups->actions().constFirst()->trigger();
        QCOMPARE(data.groupNamesForBeneficiary(QStringLiteral("Bruno")), QStringList{QStringLiteral("Club")});

        // New payments from the selection.
        run.selectInPane({QStringLiteral("Carla")});
        const qsizetype before = run.document().currentPaymentsArray().size();
        copy->trigger();
        QCOMPARE(run.document().currentPaymentsArray().size(), before + 1);
        QCOMPARE(run.document().currentPaymentsArray().constLast()->beneficiary(), QStringLiteral("Carla"));

        // Renamed in place: the name's editor opens on the row.
        run.selectInPane({QStringLiteral("Carla")});
        rename->trigger();
        QTRY_VERIFY(run.pane().outlineView()->findChild<QLineEdit*>());
        run.pane().outlineView()->findChild<QLineEdit*>()->setText(QStringLiteral("Carla Rossi"));
        QTest::keyClick(run.pane().outlineView()->findChild<QLineEdit*>(), Qt::Key_Return);
        QTRY_VERIFY(data.beneficiaryWithName(QStringLiteral("Carla Rossi")));

        // Deleted from the binder, one step of the undo stack.
        run.selectInPane({QStringLiteral("Carla Rossi")});
        remove->trigger();
        QVERIFY(!data.beneficiaryWithName(QStringLiteral("Carla Rossi")));
        run.document().undoStack().undo();
        QVERIFY(data.beneficiaryWithName(QStringLiteral("Carla Rossi")));

        // New groups, empty or holding the selection.
        const qsizetype groupsBefore = data.allFiledBenGroupsArray().size();
        newGroup->trigger();
        QCOMPARE(data.allFiledBenGroupsArray().size(), groupsBefore + 1);
        run.selectInPane({QStringLiteral("Carla Rossi")});
        fromSelection->trigger();
        QCOMPARE(data.allFiledBenGroupsArray().size(), groupsBefore + 2);
        QCOMPARE(data.groupNamesForBeneficiary(QStringLiteral("Carla Rossi")).size(), 1);

        // The group of the own accounts, after the question.
        QAction* ownAccounts = run.item("newGroupWithAllMyAccountsAsBeneficiaries:");
        QVERIFY(ownAccounts->isEnabled());
        ownAccounts->trigger();
        auto* question = run.window().findChild<QMessageBox*>(QStringLiteral("myAccountsGroupAlert"));
        QVERIFY(question && question->isVisible());
        question->defaultButton()->click();
        QVERIFY(
            data.allBenGroupsNames().contains(localizedMiscString(QStringLiteral("myAccountsGroupTitle"))));
        QVERIFY(run.waitForTheWindow());

        // The pane belongs to the current payments: on the archives nothing of it applies.
        run.selectInPane({QStringLiteral("Bruno")});
        run.windowController().tabsController().selectTag(ZVNTabViewController5::donePaymentsTag);
        run.open(menu);
        for (QAction* action : {newGroup, move, copy, rename, remove, fromSelection})
            QVERIFY2(!action->isEnabled(), qPrintable(action->objectName()));
        QVERIFY(ownAccounts->isEnabled());
    }

    // Ctrl+W closes the manager, wherever its focus is, and leaves the binder's window and binder open.
    void closeKeyClosesTheManagerNotTheBinder()
    {
        subsystemItemsPackage();
        SubsystemItemsRun run;
        QVERIFY(run.waitForTheWindow());
        run.open(run.bar().menu(ZVNMainMenuBar::beneficiariesMenu));
        run.item("openManageBeneficiariesWindow:")->trigger();
        auto* manager = run.window().findChild<ZVNBeneficiariesManagerWindow*>();
        QVERIFY(manager);
        QTRY_VERIFY(manager->isVisible());
        auto* search = manager->findChild<QLineEdit*>(QStringLiteral("search"));
        QVERIFY(search);
        manager->activateWindow();
        search->setFocus();
        QTest::keyClick(search, Qt::Key_W, Qt::ControlModifier);
        QTRY_VERIFY(!manager->isVisible());
        run.window().activateWindow();
        QTest::keyClick(&run.window(), Qt::Key_W, Qt::ControlModifier);
        QVERIFY(run.window().isVisible());
        QVERIFY(run.controller.currentDocument());
    }

    // "Manage Beneficiaries…" opens the manager on the selected payments' beneficiaries when the pane has
    // no selection; the manager's context menu merges two rows and deletes one.
    void beneficiariesManagerFromTheMenu()
    {
        subsystemItemsPackage();
        SubsystemItemsRun run;
        QVERIFY(run.waitForTheWindow());
        auto* list = qobject_cast<PaymentsTableView*>(run.windowController().currentPaymentsVC());
        QVERIFY(list);
        list->selectPayment(run.document().currentPaymentsArray().constFirst());
        run.open(run.bar().menu(ZVNMainMenuBar::beneficiariesMenu));
        QAction* manage = run.item("openManageBeneficiariesWindow:");
        QVERIFY(manage->isEnabled());
        manage->trigger();
        auto* manager = run.window().findChild<ZVNBeneficiariesManagerWindow*>();
        QVERIFY(manager);
        QTRY_VERIFY(manager->isVisible());
        QTableView* table = manager->beneficiariesTable();
        QCOMPARE(table->model()->rowCount(), 1);
        QCOMPARE(manager->manager().beneficiaryAtRow(0)->beneficiary(), QStringLiteral("Bruno"));

        QAction* merge = nullptr;
        QAction* remove = nullptr;
        for (QAction* action : table->actions()) {
            if (action->objectName() == QLatin1String("mergeSelectedBeneficiaries:"))
                merge = action;
            if (action->objectName() == QLatin1String("deleteBeneficiaryOrGroup:"))
                remove = action;
        }
        QVERIFY(merge && remove);
        QCOMPARE(table->contextMenuPolicy(), Qt::ActionsContextMenu);
        manager->groupsTable()->setCurrentRow(0); // every beneficiary
        QTRY_COMPARE(table->model()->rowCount(), 3);
        table->clearSelection();
        QVERIFY(!merge->isEnabled() && !remove->isEnabled());
        table->selectRow(0);
        QVERIFY(!merge->isEnabled() && remove->isEnabled());
        table->selectAll();
        QVERIFY(merge->isEnabled() && remove->isEnabled());
        merge->trigger();
        QTRY_VERIFY(manager->findChild<QDialog*>(QStringLiteral("mergeSheet")));
        manager->findChild<QDialog*>(QStringLiteral("mergeSheet"))->reject();
        table->selectRow(0);
        remove->trigger();
        QTRY_VERIFY(manager->findChild<QMessageBox*>(QStringLiteral("deleteAlert")));
        manager->findChild<QMessageBox*>(QStringLiteral("deleteAlert"))->reject();
        QCOMPARE(run.document().zvnData().allBeneficiaries().size(), 3);
        manager->close();
    }

    // "Infos…" opens the infos sheet on the selected payment; its OK changes the payment as one undo step.
    void infosSheetFromTheMenu()
    {
        subsystemItemsPackage();
        SubsystemItemsRun run;
        QVERIFY(run.waitForTheWindow());
        QAction* infos = run.item("raiseInfosSheet:");
        QAction* archivesInfos = run.item(ZVNMenuValidation::raiseInfosSheetInArchives);
        QVERIFY(infos && archivesInfos);
        QCOMPARE(infos->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
        run.open(run.bar().menu(ZVNMenuRegistry::paymentsMenu));
        QVERIFY(!infos->isEnabled());
        auto* list = qobject_cast<PaymentsTableView*>(run.windowController().currentPaymentsVC());
        const auto payment = run.document().currentPaymentsArray().constFirst();
        list->selectPayment(payment);
        QVERIFY(infos->isEnabled());
        QVERIFY(!archivesInfos->isEnabled()); // one chord, one list: the other waits for its tab
        infos->trigger();
        auto* sheet = run.window().findChild<ZVNInfosSheet*>(QStringLiteral("infosSheet"));
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->isVisible());
        sheet->field(ZVNInfosSheetController::Memo)->setText(QStringLiteral("rent"));
        emit sheet->field(ZVNInfosSheetController::Memo)->editingFinished();
        const int steps = run.document().undoStack().count();
        sheet->accept();
        QCOMPARE(payment->memo(), QStringLiteral("rent"));
        QCOMPARE(run.document().undoStack().count(), steps + 1);
    }

    // A beneficiary renamed in the infos sheet keeps the groups of its former name: the binder files the new
    // name into "Club" at once, and the beneficiaries pane shows it there.
    void infosSheetRenameKeepsTheGroups()
    {
        subsystemItemsPackage();
        SubsystemItemsRun run;
        QVERIFY(run.waitForTheWindow());
        ZVNData& data = run.document().zvnData();
        data.moveBeneficiaryIntoBenGroup(data.beneficiaryWithName(QStringLiteral("Bruno")), QStringLiteral("Club"));
        QAction* infos = run.item("raiseInfosSheet:");
        run.open(run.bar().menu(ZVNMenuRegistry::paymentsMenu));
        auto* list = qobject_cast<PaymentsTableView*>(run.windowController().currentPaymentsVC());
        const auto payment = run.document().currentPaymentsArray().constFirst();
        QCOMPARE(payment->beneficiary(), QStringLiteral("Bruno"));
        list->selectPayment(payment);
        QVERIFY(infos->isEnabled());
        infos->trigger();
        auto* sheet = run.window().findChild<ZVNInfosSheet*>(QStringLiteral("infosSheet"));
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->isVisible());
        QLineEdit* beneficiary = sheet->field(ZVNInfosSheetController::Beneficiary);
        QVERIFY(beneficiary && beneficiary->isEnabled());
        beneficiary->setText(QStringLiteral("Bruno Keller"));
        emit beneficiary->editingFinished();
        sheet->accept();
        QCOMPARE(payment->beneficiary(), QStringLiteral("Bruno Keller"));
        QCOMPARE(data.groupNamesForBeneficiary(QStringLiteral("Bruno Keller")), QStringList{"Club"});
        const BenDrawerController& pane = run.pane().controller();
        QTRY_VERIFY(pane.membersOfGroup(QStringLiteral("Club")).contains(QStringLiteral("Bruno Keller")));
    }

    // The chart of accounts from the Payments menu: the template confirmed with OK lands in the binder, is
    // there after a restart, and the counter-account field of the payment shown proposes its accounts.
    void chartOfAccountsFromThePaymentsMenu()
    {
        subsystemItemsPackage();
        QString bankName;
        {
            SubsystemItemsRun run;
            QVERIFY(run.waitForTheWindow());
            QAction* item = run.item("showChartOfAccounts:");
            QVERIFY(item);
            QVERIFY(run.bar().menu(ZVNMenuRegistry::paymentsMenu)->actions().contains(item));
            run.open(run.bar().menu(ZVNMenuRegistry::paymentsMenu));
            QVERIFY(item->isEnabled());
            item->trigger();
            auto* window = run.window().findChild<ZVNChartOfAccountsWindowController*>(
                QStringLiteral("chartOfAccountsWindow"));
            QVERIFY(window);
            QTRY_VERIFY(window->isVisible());
            QCOMPARE(window->model().rowCount(), 0);
            window->findChild<QPushButton*>(QStringLiteral("templateButton"))->click();
            window->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            bankName = run.document().accountingManager()->nameOfAccountingAccountForNumber(QStringLiteral("1020"));
            QVERIFY(!bankName.isEmpty());

            auto* list = qobject_cast<PaymentsTableView*>(run.windowController().currentPaymentsVC());
            list->selectPayment(run.document().currentPaymentsArray().constFirst());
            auto* box = run.window().findChild<QWidget*>(QStringLiteral("currentPaymentsBox"));
            QVERIFY(box);
            QLineEdit* field = nullptr;
            QTRY_VERIFY((field = [box]() -> QLineEdit* {
                for (auto* edit : box->findChildren<QLineEdit*>())
                    if (edit->property("zvnTag").toInt() == 27 && edit->isVisible())
                        return edit;
                return nullptr;
            }()));
            run.window().activateWindow();
            field->setFocus();
            QTRY_VERIFY(field->property("zvnChartCompleter").toBool());
            QTest::keyClicks(field, bankName.left(3));
            auto* completer = field->findChild<QCompleter*>(QStringLiteral("chartOfAccountsCompleter"));
            QVERIFY(completer);
            QStringList proposed;
            for (int row = 0; row < completer->model()->rowCount(); ++row)
                proposed << completer->model()->index(row, 0).data(Qt::EditRole).toString();
            QVERIFY2(proposed.contains(QStringLiteral("1020")), qPrintable(proposed.join(u',')));
            field->setText(QStringLiteral("1020"));
            QVERIFY(field->toolTip().contains(bankName));
        }
        SubsystemItemsRun again;
        QVERIFY(again.waitForTheWindow());
        QCOMPARE(again.document().accountingManager()->nameOfAccountingAccountForNumber(QStringLiteral("1020")),
                 bankName);
    }

    void bankLogFromTheViewMenu()
    {
        subsystemItemsPackage();
        SubsystemItemsRun run;
        QVERIFY(run.waitForTheWindow());
        run.open(run.bar().menu(ZVNMenuRegistry::viewMenu));
        QAction* log = run.item("showLog:");
        QVERIFY(log && log->isEnabled());
        log->trigger();
        auto* window = run.window().findChild<ZVNLogWindow*>();
        QVERIFY(window);
        QTRY_VERIFY(window->isVisible());
        window->close();
    }

    // The binder menu reaches the protection sheet, the import sheet and, with Shift, the merge of one of
    // the other binders.
    void binderMenuProtectsImportsAndMerges()
    {
        subsystemItemsPackage();
        SubsystemItemsRun run;
        QVERIFY(run.waitForTheWindow());
        ZVNBinderMenu* binders = ZVNBinderMenu::of(run.window());
        QVERIFY(binders);
        run.open(binders->menu());
        QAction* protect = binders->actionNamed(QStringLiteral("protectBinderAction"));
        QVERIFY(protect && protect->isEnabled());
        protect->trigger();
        QVERIFY(run.protection.protectionSheet() && run.protection.protectionSheet()->isVisible());
        run.protection.protectionSheet()->reject();
        QVERIFY(run.waitForTheWindow());

        QAction* importing = run.item("importBinder:");
        QVERIFY(binders->menu()->actions().contains(importing));
        run.open(binders->menu());
        QVERIFY(importing->isEnabled());
        importing->trigger();
        QVERIFY(run.protection.importSheet() && run.protection.importSheet()->isVisible());
        QCOMPARE(run.protection.importSheet()->step(), int(ZVNImportBindersSheetController::ChooseDatabase));
        run.protection.importSheet()->close();
        QVERIFY(run.waitForTheWindow());

        QAction* merge = run.item("mergeBinder:");
        QVERIFY(binders->menu()->actions().contains(merge));
        run.open(binders->menu());
        QVERIFY(!merge->isVisible());
        run.bar().setModifiersSource([] { return Qt::KeyboardModifiers(Qt::ShiftModifier); });
        run.open(binders->menu());
        QVERIFY(merge->isVisible() && merge->isEnabled());
        QMenu* others = ZVNAppMenuItems::mergeBinderMenu(run.window());
        QCOMPARE(merge->menu(), others);
        run.open(others);
        QCOMPARE(subsystemItemsTitles(others), QStringList{QStringLiteral("Business")});
        others->actions().constFirst()->trigger();
        auto* question = qobject_cast<QMessageBox*>(run.windows.lastAlert());
        QVERIFY(question);
        QVERIFY(question->informativeText().contains(QStringLiteral("Business")));
        question->buttons().constLast()->click(); // not merged after all
        QVERIFY(QFileInfo::exists(ZVNDocumentsManager::fullPathOfDocument(QStringLiteral("Business"))));
    }

    // While the protected binder is locked its deletion and renaming are disabled like every command on its
    // payments, and the handler refuses too; the unlock gives them back.
    void lockedBinderCannotBeDeletedFromTheMenu()
    {
        subsystemItemsPackage(true);
        SubsystemItemsRun run;
        QTRY_VERIFY_WITH_TIMEOUT(
            run.protection.passwordSheet() && run.protection.passwordSheet()->isVisible(), 5000);
        QVERIFY(run.windowController().isBinderLocked());
        // The prompt steps aside so that only the lock stands between the user and the item.
        run.protection.passwordSheet()->hide();
        run.window().activateWindow();
        QTRY_VERIFY(run.bar().state().mainWindowIsKey);
        ZVNBinderMenu* binders = ZVNBinderMenu::of(run.window());
        run.open(binders->menu());
        QAction* remove = binders->actionNamed(QStringLiteral("deleteBinderAction"));
        QVERIFY(remove);
        QAction* rename = binders->actionNamed(QStringLiteral("renameBinderAction"));
        QVERIFY(!remove->isEnabled());
        QVERIFY(!rename->isEnabled());
        QVERIFY(binders->actionNamed(QStringLiteral("newBinderAction"))->isEnabled());
        binders->deleteBinder();
        for (const QMessageBox* alert : run.window().findChildren<QMessageBox*>())
            QVERIFY(!alert->isVisible());
        QVERIFY(QFileInfo::exists(ZVNDocumentsManager::fullPathOfDocument(QStringLiteral("Private"))));

        run.windowController().setProtectedCurrentDocumentWasUnlocked(true);
        QVERIFY(remove->isEnabled());
        QVERIFY(rename->isEnabled());
    }

    // The current payments' menu at a right-click: the menu bar's commands over the clicked payment, made
    // anew each time; remembering its beneficiary in a group and sending it to another binder change the
    // binders, and without a selection what needs one is disabled.
    void currentPaymentsContextMenu()
    {
        subsystemItemsPackage();
        SubsystemItemsRun run;
        QVERIFY(run.waitForTheWindow());
        auto* list = qobject_cast<PaymentsTableView*>(run.windowController().currentPaymentsVC());
        const auto payment = run.document().currentPaymentsArray().constFirst();
        QPointer<QMenu> menu = subsystemItemsRightClick(list, payment, "currentPaymentsContextMenu");
        QVERIFY(menu);
        QCOMPARE(list->selectedPayments(), PaymentList{payment});
        QCOMPARE(subsystemItemsCommands(menu),
                 (QStringList{"raiseInfosSheet:", "duplicate:", "deletePayments:", "-",
                              "transferSelectedPaymentsToDocument:", "-",
                              "openManageBeneficiariesWindow:", "addPaymentToBeneficiaries:", "-",
                              "debitSelectedPayments:", "doNotDebitSelectedPayments:", "-",
                              "flagForExport:", "unFlagForExport:"}));
        for (const QAction* item : menu->actions())
            QVERIFY2(item->isSeparator() || item->isEnabled(), qPrintable(item->objectName()));
        QCOMPARE(ZVNMenuMnemonics::plainText(subsystemItemsNamed(menu, QStringLiteral("duplicate:"))->text()),
                 localizedMiscString(QStringLiteral("duplicatePaymentStringForMenu")));
        QCOMPARE(
            subsystemItemsNamed(menu, QStringLiteral("openManageBeneficiariesWindow:"))->property("zvnTag"),
            QVariant(2));

        // Remembered in the group chosen in its submenu.
        QMenu* groups = subsystemItemsNamed(menu, QStringLiteral("addPaymentToBeneficiaries:"))->menu();
        QVERIFY(groups);
        QCOMPARE(subsystemItemsTitles(groups),
                 (QStringList{localizedUnfiledGroupName(), QString(), QStringLiteral("Club")}));
        subsystemItemsNamed(groups, QStringLiteral("Club"))->trigger();
        menu->close();
        QCOMPARE(run.document().zvnData().groupNamesForBeneficiary(QStringLiteral("Bruno")),
                 QStringList{QStringLiteral("Club")});

        // Another right-click, another menu: the transfer to "Business" takes the payment out of this binder.
        QMenu* again = subsystemItemsRightClick(list, payment, "currentPaymentsContextMenu");
        QVERIFY(again);
        QTRY_VERIFY(!menu);
        QMenu* binders =
            subsystemItemsNamed(again, QStringLiteral("transferSelectedPaymentsToDocument:"))->menu();
        QCOMPARE(subsystemItemsTitles(binders), QStringList{QStringLiteral("Business")});
        binders->actions().constFirst()->trigger();
        again->close();
        QVERIFY(run.document().currentPaymentsArray().isEmpty());
        QVERIFY(
            QFileInfo::exists(QDir(currentDatabasePath()).filePath(QStringLiteral("Transferred_Payments"))));
        QVERIFY(!run.window().findChild<QMessageBox*>(QStringLiteral("paymentsNotTransferredAlert")));

        // Nothing selected: only what needs no payment stays.
        QVERIFY(run.waitForTheWindow());
        list->deselectAll();
        ZVNPaymentCommandsMenus* commands = ZVNPaymentCommandsMenus::of(run.windowController());
        QMenu* empty = commands->setupContextualMenu(ZVNPaymentCommandsHost::ShownList::Current);
        QVERIFY(empty);
        QStringList enabled;
        for (const QAction* item : empty->actions())
            if (!item->isSeparator() && item->isEnabled())
                enabled << item->objectName();
        QCOMPARE(enabled, QStringList{QStringLiteral("openManageBeneficiariesWindow:")});
    }

    // The archived payments' menu at a right-click: barring changes the payment, the manager opens on its
    // beneficiary.
    void archivedPaymentsContextMenu()
    {
        subsystemItemsPackage();
        SubsystemItemsRun run;
        QVERIFY(run.waitForTheWindow());
        auto archived = subsystemItemsPayment(QStringLiteral("Anna"));
        archived->setOrderNumber(1);
        archived->setStatus(12);
        run.document().addPayment(archived);
        run.windowController().tabsController().selectTag(ZVNTabViewController5::donePaymentsTag);
        auto* list = qobject_cast<PaymentsTableView*>(run.windowController().donePaymentsVC());
        QTRY_VERIFY(list->model()->rowOfPayment(archived.get()) >= 0);
        QMenu* menu = subsystemItemsRightClick(list, archived, "donePaymentsContextMenu");
        QVERIFY(menu);
        QCOMPARE(subsystemItemsCommands(menu),
                 (QStringList{ZVNMenuValidation::raiseInfosSheetInArchives, "-", "showOrderForPayment:", "-",
                              "barSelectedPayments:", "unBarSelectedPayments:", "-", "allowAccountingExport:", "-",
                              "openManageBeneficiariesWindow:", "addPaymentToBeneficiaries:", "-", "copyPdfBill:",
                              "pastePdfBill:", "deleteBillsPdf:", "movePdfsToDesktop:"}));
        // The bill items wait for a bill (the payment has none); a bill can be pasted on it.
        const QStringList needABill{"copyPdfBill:", "deleteBillsPdf:", "movePdfsToDesktop:"};
        for (const QAction* item : menu->actions())
            QVERIFY2(item->isSeparator() || item->isEnabled() == !needABill.contains(item->objectName()),
                     qPrintable(item->objectName()));
        QCOMPARE(
            subsystemItemsNamed(menu, QStringLiteral("openManageBeneficiariesWindow:"))->property("zvnTag"),
            QVariant(3));
        subsystemItemsNamed(menu, QStringLiteral("barSelectedPayments:"))->trigger();
        menu->close();
        QCOMPARE(archived->status().value_or(-1), 14);

        menu = subsystemItemsRightClick(list, archived, "donePaymentsContextMenu");
        QVERIFY(menu);
        subsystemItemsNamed(menu, QStringLiteral("openManageBeneficiariesWindow:"))->trigger();
        menu->close();
        auto* manager = run.window().findChild<ZVNBeneficiariesManagerWindow*>();
        QVERIFY(manager);
        QTRY_VERIFY(manager->isVisible());
        QCOMPARE(manager->beneficiariesTable()->model()->rowCount(), 1);
        QCOMPARE(manager->manager().beneficiaryAtRow(0)->beneficiary(), QStringLiteral("Anna"));
        manager->close();
    }

    // The menu bar's item of tag 2 merges the beneficiaries selected in the open manager: two or more.
    void mergeItemOfTheMenuBar()
    {
        subsystemItemsPackage();
        SubsystemItemsRun run;
        QVERIFY(run.waitForTheWindow());
        QAction* merge = run.item("mergeSelectedBeneficiaries:");
        QVERIFY(merge);
        QCOMPARE(merge->property("zvnTag"), QVariant(ZVNSubsystemMenuItems::mainMenuMergeTag));
        QMenu* menu = run.bar().menu(ZVNMainMenuBar::beneficiariesMenu);
        QVERIFY(menu->actions().contains(merge));
        run.open(menu);
        QVERIFY(!merge->isEnabled()); // no manager open

        run.item("openManageBeneficiariesWindow:")->trigger();
        auto* manager = run.window().findChild<ZVNBeneficiariesManagerWindow*>();
        QTRY_VERIFY(manager && manager->isVisible());
        manager->groupsTable()->setCurrentRow(0);
        QTableView* table = manager->beneficiariesTable();
        QTRY_COMPARE(table->model()->rowCount(), 3);
        QVERIFY(run.waitForTheWindow());
        table->selectRow(0);
        run.open(menu);
        QVERIFY(!merge->isEnabled());
        table->selectAll();
        run.open(menu);
        QVERIFY(merge->isEnabled());
        merge->trigger();
        QTRY_VERIFY(manager->findChild<QDialog*>(QStringLiteral("mergeSheet")));
        manager->findChild<QDialog*>(QStringLiteral("mergeSheet"))->reject();
        manager->close();
        run.open(menu);
        QVERIFY(!merge->isEnabled());
    }

    // The help site's pages in the interface language, only where the site is configured.
    void helpPagesInTheInterfaceLanguage_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("help");
        QTest::addColumn<QString>("faqs");
        QTest::newRow("German") << "https://help.example.ch"
                                << "de"
                                << "https://help.example.ch/de/support/"
                                << "https://help.example.ch/de/support/faqs/";
        QTest::newRow("a site under a path") << "https://example.ch/zolvan/"
                                             << "it"
                                             << "https://example.ch/zolvan/it/support/"
                                             << "https://example.ch/zolvan/it/support/faqs/";
        QTest::newRow("another language reads as English") << "https://help.example.ch"
                                                           << "es"
                                                           << "https://help.example.ch/en/support/"
                                                           << "https://help.example.ch/en/support/faqs/";
        QTest::newRow("no site") << QString() << "fr" << QString() << QString();
        QTest::newRow("a site without https is none") << "http://help.example.ch"
                                                      << "fr" << QString() << QString();
    }

    void helpPagesInTheInterfaceLanguage()
    {
        QFETCH(QString, site);
        QFETCH(QString, language);
        QFETCH(QString, help);
        QFETCH(QString, faqs);
        const QString path = QDir(zvtest::isolatedRoot()).filePath(QStringLiteral("hosts.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(QJsonObject{{ZVNHelpPages::helpSiteKey(), site}}).toJson());
        file.close();
        const ServiceHosts hosts = ServiceHosts::loadFromFile(path);
        QCOMPARE(ZVNHelpPages::helpPage(hosts, language).toString(), help);
        QCOMPARE(ZVNHelpPages::faqPage(hosts, language).toString(), faqs);
    }

    // Help: the handbook (the README's part for users, inside the application) in a window of its own; the
    // help site's two items only once its address is configured, opened in the desktop's browser.
    void helpMenuItems()
    {
        subsystemItemsPackage();
        QFile::remove(ServiceHosts::filePath());
        {
            SubsystemItemsRun run;
            QVERIFY(run.waitForTheWindow());
            QVERIFY(!run.item("showHelp:") && !run.item("showFAQs:"));
            QAction* handbook = run.item("showHandbook:");
            QVERIFY(handbook);
            QVERIFY(run.bar().menu(ZVNMenuRegistry::helpMenu)->actions().contains(handbook));
            run.open(run.bar().menu(ZVNMenuRegistry::helpMenu));
            QVERIFY(handbook->isEnabled());
            handbook->trigger();
            auto* window = run.window().findChild<QDialog*>(QStringLiteral("handbookWindow"));
            QVERIFY(window);
            QTRY_VERIFY(window->isVisible());
            const QString text = window->findChild<QTextBrowser*>()->toPlainText();
            QVERIFY(text.contains(QStringLiteral("Zolvan+ for Linux")));
            // The user's part: how to use the program, without how to build and test it.
            for (const char* users : {"First start", "Where data lives", "What this edition does not do"})
                QVERIFY2(text.contains(QLatin1String(users)), users);
            for (const char* developers : {"scripts/test", "AddressSanitizer", "ThreadSanitizer", "Layout"})
                QVERIFY2(!text.contains(QLatin1String(developers)), developers);
            window->close();
        }

        ServiceHosts hosts;
        QVERIFY(
            hosts.setAddress(ZVNHelpPages::helpSiteKey(), QUrl(QStringLiteral("https://help.example.ch"))));
        QVERIFY(hosts.save());
        const auto cleanup = qScopeGuard([] {
            QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
            QFile::remove(ServiceHosts::filePath());
        });
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openPage");
        openedPages.clear();
        subsystemItemsPackage();
        SubsystemItemsRun run;
        QVERIFY(run.waitForTheWindow());
        run.open(run.bar().menu(ZVNMenuRegistry::helpMenu));
        for (const char* action : {"showHelp:", "showFAQs:"}) {
            QAction* item = run.item(action);
            QVERIFY(item && item->isEnabled());
            item->trigger();
        }
        QCOMPARE(openedPages,
                 (QList<QUrl>{QUrl(QStringLiteral("https://help.example.ch/en/support/")),
                              QUrl(QStringLiteral("https://help.example.ch/en/support/faqs/"))}));
    }
};

ZV_TEST_CLASS(SubsystemMenuItems)
#include "tst_SubsystemMenuItems.moc"
