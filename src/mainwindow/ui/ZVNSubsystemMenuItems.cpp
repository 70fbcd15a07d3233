/*
 * Fills the main window's menus with actions that work on the beneficiaries pane, the
 * beneficiaries manager and the selected payments. Items go into the menu registry once, through
 * install(), and their handlers read the selection when triggered, so nothing chosen earlier is
 * kept. The pane and the manager are found as children of the controller's window, and opening the
 * manager is only asked for by a signal of the pane. The infos sheet and the own-accounts question
 * open without blocking, so their results arrive in slots that guard against list or pane having
 * gone.
 */
#include "mainwindow/ui/ZVNSubsystemMenuItems.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "database/ZVNBinderLists.h"
#include "foundation/Localization.h"
#include "mainwindow/ZVNMenuRegistry.h"
#include "mainwindow/PaymentsTableModel.h"
#include "mainwindow/ZVNMenuValidation.h"
#include "mainwindow/ZVNViewController.h"
#include "mainwindow/ui/ZVNMainMenuBar.h"
#include "mainwindow/ui/ZVNOpticalReadingSheet.h"
#include "mainwindow/ui/ZVNPaymentCommandsMenus.h"
#include "mainwindow/ui/ZVNPaymentsTables.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/Payment.h"
#include "panes/ui/BenDrawerView.h"
#include "platform/NotificationCenter.h"
#include "panes/ui/ZVNBeneficiariesManagerWindow.h"
#include "preferences/ZVNAppsPreferences.h"
#include "slips/ui/ZVNInfosSheet.h"

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableView>

namespace {

// Finds the pane by its object name among the window's children, so renaming the widget breaks the
// lookup. The result is null when there is no such pane, and callers have to check it.
BenDrawerView* subsystemItemsPane(const ZVNWindowController& controller)
{
    return controller.window().findChild<BenDrawerView*>(QStringLiteral("benDrawer"));
}

// The names of the selected payments that are beneficiaries of the binder shown.
QStringList subsystemItemsBeneficiariesOfSelection(ZVNWindowController& controller)
{
    // Without a document or the payment commands there is nothing to read, and the caller gets an
    // empty list.
    ZVNDocument* document = controller.document();
    ZVNPaymentCommandsMenus* commands = ZVNPaymentCommandsMenus::of(controller);
    if (!document || !commands)
        return {};
    QStringList names;
    for (const auto& payment : commands->selectedPaymentsOfShownList()) {
        // A null payment counts as one without a name and is skipped. Two payments to the same
        // beneficiary give the name once, and a name the binder has no beneficiary for is left
        // out: payments to A, B, A and an unknown C give A and B.
        const QString name = payment ? payment->beneficiary() : QString();
        if (!name.isEmpty() && !names.contains(name) && document->zvnData().beneficiaryWithName(name))
            names << name;
    }
    names.sort();
    return names;
}

// The manager's table gets its context menu (merge, delete) the first time the window is made; the items
// follow the table's selection.
void subsystemItemsEquipManager(ZVNBeneficiariesManagerWindow* manager)
{
    // This runs on every request to open the manager, so the dynamic property marks a manager
    // already equipped. Without it a second opening would add both actions and their connections
    // again. A null manager is accepted and ignored.
    if (!manager || manager->property("zvnContextMenuInstalled").toBool())
        return;
    manager->setProperty("zvnContextMenuInstalled", true);
    QTableView* table = manager->beneficiariesTable();
    table->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* merge =
        new QAction(localizedMiscString(QStringLiteral("mergeBeneficiariesInArchivesMenuTitle")), table);
    // The tags are kept as dynamic properties because the validation below is asked by tag and row
    // count, not by action.
    merge->setObjectName(QStringLiteral("mergeSelectedBeneficiaries:"));
    merge->setProperty("zvnTag", int(ZVNMenuValidation::beneficiariesManagerMergeTag));
    auto* remove = new QAction(localizedMiscString(QStringLiteral("deleteStringForMenu")), table);
    remove->setObjectName(QStringLiteral("deleteBeneficiaryOrGroup:"));
    remove->setProperty("zvnTag", int(ZVNMenuValidation::beneficiariesManagerDeleteTag));
    table->addAction(merge);
    table->addAction(remove);
    QObject::connect(merge, &QAction::triggered, manager, &ZVNBeneficiariesManagerWindow::mergeSelected);
    QObject::connect(remove, &QAction::triggered, manager, &ZVNBeneficiariesManagerWindow::deleteSelected);
    // Asks the shared validation for both actions with the number of fully selected rows. A table
    // without a selection model counts as zero rows.
    const auto validate = [table, merge, remove] {
        const int rows = table->selectionModel() ? int(table->selectionModel()->selectedRows().size()) : 0;
        for (QAction* action : {merge, remove})
            action->setEnabled(ZVNMenuValidation::validateBeneficiariesManagerItem(
                action->property("zvnTag").toInt(), rows));
    };
    if (table->selectionModel())
        QObject::connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, table, validate);
    // A model reset empties the selection without a selectionChanged signal, so the reset has to
    // be watched as well, or the actions would keep the state of rows that are gone.
    if (table->model())
        QObject::connect(table->model(), &QAbstractItemModel::modelReset, table, validate);
    // Sets the first state, since no signal has come yet.
    validate();
}

// Opens the infos sheet on the selected payments of the list shown and puts the selection back
// when it ends. A missing document, missing commands or a locked binder end it silently; an empty
// selection, or a view that is neither current payments nor archives, gives a beep.
void subsystemItemsRaiseInfosSheet(ZVNWindowController& controller)
{
    ZVNDocument* document = controller.document();
    ZVNPaymentCommandsMenus* commands = ZVNPaymentCommandsMenus::of(controller);
    if (!document || !commands || controller.isBinderLocked())
        return;
    PaymentList payments = commands->selectedPaymentsOfShownList();
    const bool archive = controller.isArchivesPaymentsViewSelected();
    if (payments.isEmpty() || (!archive && !controller.isCurrentPaymentsViewSelected())) {
        QApplication::beep();
        return;
    }
    // The rows chosen before the sheet are chosen again after it, whatever its end: the sheet's changes
    // reload and re-sort the list, which would otherwise leave the user without his selection.
    ZVNViewController* list =
        paymentsListController(archive ? controller.donePaymentsVC() : controller.currentPaymentsVC());
    // The copy has to be taken here, because the list itself is moved into the sheet below.
    const PaymentList chosen = payments;
    ZVNAppsPreferences& preferences = controller.preferences();
    // The sheet gets the present setting for linked dates and a callback that stores a change of
    // it at once, independently of how the sheet is closed.
    ZVNInfosSheet* sheet = ZVNInfosSheet::raise(
        &controller.window(), *document, std::move(payments), archive, preferences.wantsAccDateSynchronized(),
        [&preferences](bool linked) { preferences.setWantsAccDateSynchronized(linked); });
    sheet->setObjectName(QStringLiteral("infosSheet"));
    // The sheet stays open after this function returns, so the list controller is held by a
    // guarded pointer and tested before use.
    QPointer<ZVNViewController> guard(list);
    QObject::connect(sheet, &QDialog::finished, &controller, [guard, chosen, archive](int result) {
        if (result == QDialog::Accepted && archive) {
            // A beneficiary's values may have changed in archived payments: the panes read them again.
            NotificationCenter::defaultCenter().post(
                QStringLiteral("ZVNBeneficiariesShouldBeUpdatedNotification"));
            NotificationCenter::defaultCenter().post(QStringLiteral("ZVNGroupsShouldBeUpdatedNotification"));
        }
        // Checked only after the notifications: the panes have to hear of the change even when the
        // list is gone.
        if (!guard)
            return;
        // Rows are looked up anew by payment, since the old numbers mean nothing after a re-sort:
        // payments chosen at rows 2 and 5 that now stand at 0 and 7 select 0 and 7. A payment no
        // longer in the list gives a negative row and is dropped.
        QList<int> rows;
        for (const auto& payment : chosen)
            if (const int row = guard->model().rowOfPayment(payment.get()); row >= 0)
                rows << row;
        guard->selectRows(rows);
    });
}

// The group of the own accounts of every binder ("345"), after the user's yes.
void subsystemItemsAskForMyAccountsGroup(ZVNWindowController& controller, BenDrawerView& pane)
{
    // The accounts are collected only when the user agrees, not when the question is put, so the
    // group is made from the binders as they are at that moment.
    if (!controller.document())
        return;
    auto* alert = new QMessageBox(QMessageBox::Question, localizedAlertString(QStringLiteral("345a")),
                                  localizedAlertString(QStringLiteral("345a")), QMessageBox::NoButton,
                                  &controller.window());
    alert->setObjectName(QStringLiteral("myAccountsGroupAlert"));
    alert->setInformativeText(localizedAlertString(QStringLiteral("345b")));
    QPushButton* make =
        alert->addButton(localizedAlertString(QStringLiteral("345d")), QMessageBox::AcceptRole);
    alert->addButton(localizedAlertString(QStringLiteral("345c")), QMessageBox::RejectRole);
    alert->setDefaultButton(make);
    alert->setWindowModality(Qt::WindowModal);
    // The alert is opened without waiting and deletes itself on closing; it must not be used after
    // open() except from its own signals.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<BenDrawerView> guard(&pane);
    // Only the accepting button acts. The other one merely closes the alert, and a pane destroyed
    // in the meantime is caught by the guard.
    QObject::connect(alert, &QMessageBox::buttonClicked, &pane, [guard, make](QAbstractButton* button) {
        if (guard && button == make)
            guard->controller().newGroupWithMyAccounts(ZVNBinderLists::allMyAccountsInAllDocuments());
    });
    alert->open();
}

// Registers the beneficiaries items in the order in which they are written here. The pane is
// looked up once and captured by the handlers as a plain pointer, so it has to exist before this
// runs and outlive the items; with no pane, none of these items is registered.
void subsystemItemsRegisterBeneficiaries(ZVNWindowController& controller, ZVNMenuRegistry& registry)
{
    BenDrawerView* pane = subsystemItemsPane(controller);
    if (!pane)
        return;
    // Shorthand for items that need neither a tag nor a condition of their own. The returned
    // action lets the caller hang a submenu on it.
    const auto add = [&registry](const char* action, const QString& title, int group,
                                 std::function<void()> handler) {
        ZVNMenuRegistry::Item item;
        item.menu = ZVNMainMenuBar::beneficiariesMenu;
        item.action = QString::fromLatin1(action);
        item.title = title;
        item.group = group;
        item.handler = std::move(handler);
        return registry.registerItem(std::move(item));
    };
    const auto misc = [](const char* key) { return localizedMiscString(QString::fromLatin1(key)); };

    ZVNMenuRegistry::Item manage;
    manage.menu = ZVNMainMenuBar::beneficiariesMenu;
    manage.action = QStringLiteral("openManageBeneficiariesWindow:");
    manage.title = misc("manageBenficiariesForMenu");
    manage.enabledWhen = [&controller] { return controller.document() != nullptr; };
    // The document is tested again when the item is triggered, so the handler does not depend on
    // the enabled state being up to date.
    manage.handler = [&controller, pane] {
        if (controller.document())
            emit pane->openManagerRequested(ZVNSubsystemMenuItems::beneficiariesManagerSelection(controller));
    };
    registry.registerItem(std::move(manage));
    // The window makes the manager on the pane's request (connected before this): it is there now.
    QObject::connect(pane, &BenDrawerView::openManagerRequested, &registry, [&controller] {
        subsystemItemsEquipManager(controller.window().findChild<ZVNBeneficiariesManagerWindow*>());
    });

    // The merge of the manager's selected beneficiaries: the menu bar's item of tag 2, which the manager's
    // validation takes for its own merge item. The manager has no menu bar of its own.
    ZVNMenuRegistry::Item merge;
    merge.menu = ZVNMainMenuBar::beneficiariesMenu;
    merge.action = QStringLiteral("mergeSelectedBeneficiaries:");
    merge.title = misc("mergeBeneficiariesInArchivesMenuTitle");
    merge.tag = ZVNSubsystemMenuItems::mainMenuMergeTag;
    // Reads the manager afresh at each validation: a closed manager, or a table without a
    // selection model, disables the item, and otherwise the number of selected rows decides under
    // this item's tag.
    merge.enabledWhen = [&controller] {
        ZVNBeneficiariesManagerWindow* manager = ZVNSubsystemMenuItems::openBeneficiariesManager(controller);
        QItemSelectionModel* selection = manager ? manager->beneficiariesTable()->selectionModel() : nullptr;
        return selection &&
               ZVNMenuValidation::validateBeneficiariesManagerItem(ZVNSubsystemMenuItems::mainMenuMergeTag,
                                                                   int(selection->selectedRows().size()));
    };
    merge.handler = [&controller] {
        if (ZVNBeneficiariesManagerWindow* manager =
                ZVNSubsystemMenuItems::openBeneficiariesManager(controller))
            manager->mergeSelected();
    };
    registry.registerItem(std::move(merge));

    add("newBenGroup:", misc("menuNewBenGroup"), 1, [pane] { pane->newBenGroup(); });
    add("newGroupWithAllMyAccountsAsBeneficiaries:", misc("menuNewGroupWithMyAccounts"), 1,
        [&controller, pane] { subsystemItemsAskForMyAccountsGroup(controller, *pane); });
    add("newBenGroupFromSelectedBeneficiaries:", misc("newGroupFromBeneficiariesStringForMenu"), 1,
        [pane] { pane->newBenGroupFromSelection(); });
    // The handler stays empty because the action only carries the submenu; the work is done by the
    // actions made for the group names.
    QAction* move = add("moveBeneficiariesToBenGroup:", misc("menuFileIntoGroup"), 1, {});
    auto* groups = new QMenu(move->text(), &controller.window());
    groups->setObjectName(QStringLiteral("fileIntoGroupMenu"));
    move->setMenu(groups);
    // The submenu is rebuilt whenever it is about to show, so it follows groups added, renamed or
    // deleted since. An ampersand is doubled for display, as a single one would mark a mnemonic:
    // "A&B" is passed as "A&&B" and reads "A&B". The slot captures the unchanged name, which is
    // the one the pane has to look for.
    QObject::connect(groups, &QMenu::aboutToShow, groups, [groups, pane] {
        groups->clear();
        for (const QString& name : pane->controller().groupNames())
            QObject::connect(groups->addAction(QString(name).replace(QLatin1Char('&'), QLatin1String("&&"))),
                             &QAction::triggered, pane, [pane, name] { pane->moveSelectionToGroup(name); });
    });
    add("copyBeneficiariesOrGroupsToPayments:", misc("activateStringForMenu"), 2,
        [pane] { pane->copySelectionToPayments(); });
    // Every beneficiary of a group chosen in the submenu as a new current payment, one undo step.
    ZVNMenuRegistry::Item copyGroup;
    copyGroup.menu = ZVNMainMenuBar::beneficiariesMenu;
    copyGroup.action = QStringLiteral("copyBenGroupToPayments:");
    copyGroup.title = misc("menuCopyGroupToPayments");
    copyGroup.group = 2;
    // The copies become current payments, so the item needs a document, the current payments in
    // view and at least one group to offer.
    copyGroup.enabledWhen = [&controller, pane] {
        return controller.document() && controller.isCurrentPaymentsViewSelected() &&
               !pane->controller().groupNames().isEmpty();
    };
    QAction* copyGroupItem = registry.registerItem(std::move(copyGroup));
    auto* copyGroups = new QMenu(copyGroupItem->text(), &controller.window());
    copyGroups->setObjectName(QStringLiteral("copyGroupToPaymentsMenu"));
    copyGroupItem->setMenu(copyGroups);
    // Built like the submenu for filing, with clear() deleting the actions of the last opening
    // first; without it the names would pile up.
    QObject::connect(copyGroups, &QMenu::aboutToShow, copyGroups, [copyGroups, pane] {
        copyGroups->clear();
        for (const QString& name : pane->controller().groupNames())
            QObject::connect(
                copyGroups->addAction(QString(name).replace(QLatin1Char('&'), QLatin1String("&&"))),
                &QAction::triggered, pane, [pane, name] { pane->controller().copyGroupToPayments(name); });
    });
    add("renameBeneficiaryOrGroup:", misc("menuRenameBeneficiaryOrGroup"), 3,
        [pane] { pane->renameSelected(); });
    add("deleteBeneficiariesOrGroups:", misc("menuDeleteBeneficiariesOrGroups"), 3,
        [pane] { pane->deleteSelected(); });
}

// Registers the infos item once per payments list. Both entries share handler, title, group and
// shortcut and differ in menu, action name and tag; the handler finds out from the controller
// which list is in view.
void subsystemItemsRegisterInfos(ZVNWindowController& controller, ZVNMenuRegistry& registry)
{
    // Each list's item acts on its own tab only, so the one chord reaches whichever list is shown.
    const struct
    {
        const QString* menu;
        QString action;
        int tag;
    } places[] = {{&ZVNMenuRegistry::paymentsMenu, QStringLiteral("raiseInfosSheet:"),
                   ZVNMenuValidation::currentPaymentsMenuTag},
                  {&ZVNMenuRegistry::archivesMenu,
                   QString::fromLatin1(ZVNMenuValidation::raiseInfosSheetInArchives),
                   ZVNMenuValidation::archivesMenuTag}};
    for (const auto& place : places) {
        ZVNMenuRegistry::Item item;
        item.menu = *place.menu;
        item.action = place.action;
        item.title = localizedMiscString(QStringLiteral("menuInfos"));
        item.tag = place.tag;
        item.shortcut = QKeySequence(Qt::CTRL | Qt::Key_I);
        item.group = 80;
        item.handler = [&controller] { subsystemItemsRaiseInfosSheet(controller); };
        // This condition asks only for a document. An empty selection or a locked binder is dealt
        // with in the handler.
        item.enabledWhen = [&controller] { return controller.document() != nullptr; };
        registry.registerItem(std::move(item));
    }
}

} // namespace

namespace ZVNSubsystemMenuItems {

// Call once the pane is a child of the window, because the beneficiaries items are skipped when it
// can't be found. A second call would register everything again.
void install(ZVNWindowController& controller, ZVNMainMenuBar& bar)
{
    subsystemItemsRegisterBeneficiaries(controller, bar.registry());
    subsystemItemsRegisterInfos(controller, bar.registry());
    registerManualOpticalReadingMenuItem(controller, bar.registry());
}

// Builds the map the manager opens on, with both keys present even when there is nothing to show.
// On the current payments a pane selection holding a group or a beneficiary wins; if both its
// lists are empty, or the pane is missing, control falls through to the selected payments.
QVariantMap beneficiariesManagerSelection(ZVNWindowController& controller)
{
    const QVariantMap none{{QStringLiteral("groups"), QStringList()},
                           {QStringLiteral("beneficiaries"), QStringList()}};
    if (controller.isCurrentPaymentsViewSelected()) {
        if (BenDrawerView* pane = subsystemItemsPane(controller)) {
            const QVariantMap info =
                pane->controller().beneficiariesAndGroupsSelectionInfo(pane->selectedRows());
            if (!info.value(QStringLiteral("groups")).toStringList().isEmpty() ||
                !info.value(QStringLiteral("beneficiaries")).toStringList().isEmpty())
                return info;
        }
    } else if (!controller.isArchivesPaymentsViewSelected()) {
        // Neither payments list is in view here, so there is no selection to read.
        return none;
    }
    QVariantMap info = none;
    info.insert(QStringLiteral("beneficiaries"), subsystemItemsBeneficiariesOfSelection(controller));
    return info;
}

// Takes the selected payments even when the pane has a selection of its own, unlike the main
// menu's way. The pane is still needed, also for the archives, because its signal is what opens
// the manager. A locked binder or a missing document makes this do nothing.
void openBeneficiariesManagerOnSelectedPayments(ZVNWindowController& controller)
{
    BenDrawerView* pane = subsystemItemsPane(controller);
    if (!pane || !controller.document() || controller.isBinderLocked())
        return;
    emit pane->openManagerRequested(
        {{QStringLiteral("groups"), QStringList()},
         {QStringLiteral("beneficiaries"), subsystemItemsBeneficiariesOfSelection(controller)}});
}

// A closed manager can remain as a hidden child of the window, so finding it is not enough: the
// visibility test keeps menu commands from acting on a selection the user can't see.
ZVNBeneficiariesManagerWindow* openBeneficiariesManager(const ZVNWindowController& controller)
{
    auto* manager = controller.window().findChild<ZVNBeneficiariesManagerWindow*>();
    return manager && manager->isVisible() ? manager : nullptr;
}

// Finds the menu by the object name given at registration; null if the beneficiaries items were
// not registered.
QMenu* fileIntoGroupMenu(const ZVNWindowController& controller)
{
    return controller.window().findChild<QMenu*>(QStringLiteral("fileIntoGroupMenu"));
}

} // namespace ZVNSubsystemMenuItems
