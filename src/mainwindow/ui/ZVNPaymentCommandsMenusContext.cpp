// The payments lists' contextual menus and the Payments menu's items they share with them (remembering
// beneficiaries, the transfer to another binder). Part of ZVNPaymentCommandsMenus.
#include "mainwindow/ui/ZVNPaymentCommandsMenus.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "database/ZVNDocumentsManager.h"
#include "foundation/Localization.h"
#include "mainwindow/ZVNCurrentPVC.h"
#include "mainwindow/ZVNMenuRegistry.h"
#include "mainwindow/ZVNMenuValidation.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNMainMenuBar.h"
#include "mainwindow/ui/ZVNMenuMnemonicKeeper.h"
#include "mainwindow/ui/ZVNPaymentsTables.h"
#include "mainwindow/ui/ZVNSubsystemMenuItems.h"
#include "mainwindow/ui/ZVNTableView.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/Payment.h"
#include "platform/NotificationCenter.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMessageBox>

namespace {

// A command string here can serve as the key an item is registered and looked up under, as the
// object name of menu items, and as the argument of the validation. Changing the spelling in one
// role alone breaks the link between the menu bar's item and its contextual counterpart.
const QString contextMenusRememberCommand = QStringLiteral("addPaymentToBeneficiaries:");
const QString contextMenusRememberInGroupCommand = QStringLiteral("addToBenefeciariesAndBenGroup:");
const QString contextMenusTransferCommand = QStringLiteral("transferSelectedPaymentsToDocument:");
const QString contextMenusManageCommand = QStringLiteral("openManageBeneficiariesWindow:");
// The tags by which the beneficiaries manager knows which list it was opened from.
constexpr int contextMenusManageFromCurrentTag = 2;
constexpr int contextMenusManageFromArchivesTag = 3;

// The Payments menu's own items by the command they stand for.
const struct
{
    // Has to match the object name actionNamed() is asked for when the contextual menus are built.
    const char* objectName;
    // What the validation is asked about: the item "barSelectedPaymentsAction", for instance, is
    // judged as "barSelectedPayments:".
    const char* command;
} contextMenusPaymentsItems[] = {
    {"flagForExportAction", "flagForExport:"},
    {"unFlagForExportAction", "unFlagForExport:"},
    {"doNotDebitSelectedPaymentsAction", "doNotDebitSelectedPayments:"},
    {"barSelectedPaymentsAction", "barSelectedPayments:"},
    {"unBarSelectedPaymentsAction", "unBarSelectedPayments:"},
    {"allowAccountingExportAction", "allowAccountingExport:"},
};

// Falls back to the object name itself, which suits items already named after their command. A
// Payments menu item that is copied into a contextual menu without a table entry would be
// validated under its object name instead of a command.
QString contextMenusCommandOf(const QAction* item)
{
    for (const auto& entry : contextMenusPaymentsItems)
        if (item->objectName() == QLatin1String(entry.objectName))
            return QString::fromLatin1(entry.command);
    return item->objectName();
}

// What decides one contextual item: the window's state seen from the list, and the list's own answer.
struct ContextMenusValidation
{
    ZVNMenuValidation::State state;
    std::function<bool(const QString&)> listAnswer;

    // The original's own enabled state goes into the decision as the last argument. Without an
    // original that argument is true, so a command with no menu bar item is decided by the state
    // and the list's answer.
    bool enabled(const QString& command, int tag, const QAction* original = nullptr) const
    {
        return ZVNMenuValidation::validateContextualMenuItem(command, tag, state, listAnswer,
                                                             !original || original->isEnabled())
            .enabled;
    }
};

// Null has two causes: the list is Other, or the controller of that tab is not a
// PaymentsTableView. Callers test the result before they touch the table.
PaymentsTableView* contextMenusList(const ZVNWindowController& controller,
                                    ZVNPaymentCommandsHost::ShownList list)
{
    switch (list) {
    case ZVNPaymentCommandsHost::ShownList::Current:
        return qobject_cast<PaymentsTableView*>(controller.currentPaymentsVC());
    case ZVNPaymentCommandsHost::ShownList::Archived:
        return qobject_cast<PaymentsTableView*>(controller.donePaymentsVC());
    case ZVNPaymentCommandsHost::ShownList::Other:
        break;
    }
    return nullptr;
}

} // namespace

// --- The Payments menu's shared items ----------------------------------------------------------------------

void ZVNPaymentCommandsMenus::registerMenuItems(ZVNMenuRegistry& registry)
{
    // Both lists remember their payments' beneficiaries; only the current payments move to another binder.
    const auto listAnswer = [this](const QString& command) {
        const PaymentList selected = selectedPaymentsOfShownList();
        if (!commandsDocument())
            return false;
        // The current list answers for itself through its controller. For the archived list a
        // fresh state is filled with just the tab and the selection count, so three selected rows
        // give selectedPayments = 3, and the validation table answers. With any other list shown
        // the result is false.
        if (shownList() == ShownList::Current) {
            auto* current =
                qobject_cast<ZVNCurrentPVC*>(paymentsListController(controller_.currentPaymentsVC()));
            return current && current->validateAction(command);
        }
        ZVNMenuValidation::State state;
        state.selectedTab = controller_.selectedTabIdentifier();
        state.selectedPayments = int(selected.size());
        return shownList() == ShownList::Archived &&
               ZVNMenuValidation::validateArchivedPaymentsListItem(command, state);
    };

    ZVNMenuRegistry::Item remember;
    remember.menu = ZVNMenuRegistry::paymentsMenu;
    remember.action = contextMenusRememberCommand;
    remember.title = localizedMiscString(QStringLiteral("menuRememberBeneficiary"));
    remember.group = 70;
    // The lambda holds its own copy of listAnswer, because the local one is gone once this method
    // returns while the registry goes on asking. What it captures is the object, not a state, so
    // the list shown and its selection are read at the time of the question.
    remember.enabledWhen = [listAnswer] { return listAnswer(contextMenusRememberCommand); };
    QAction* rememberItem = registry.registerItem(std::move(remember));
    auto* groups = new QMenu(rememberItem->text(), &controller_.window());
    groups->setObjectName(QStringLiteral("rememberBeneficiaryMenu"));
    rememberItem->setMenu(groups);
    // Filled on opening, not here, so a group added or renamed since then shows up. The fill
    // clears the menu first, which keeps repeated openings from piling up entries.
    connect(groups, &QMenu::aboutToShow, this, [this, groups] { fillRememberBeneficiaryMenu(groups); });

    ZVNMenuRegistry::Item transfer;
    transfer.menu = ZVNMenuRegistry::paymentsMenu;
    transfer.action = contextMenusTransferCommand;
    transfer.title = localizedMiscString(QStringLiteral("menuTransferToBinder"));
    transfer.group = 70;
    // The cheap test of the list shown comes first and ends the check for archived payments. The
    // remaining conditions match those fillTransferMenu() needs to produce entries, so the item is
    // not enabled over an empty submenu.
    transfer.enabledWhen = [this, listAnswer] {
        ZVNDocumentsManager& manager = ZVNDocumentsManager::sharedDocumentsManager();
        return shownList() == ShownList::Current && listAnswer(contextMenusTransferCommand) &&
               manager.currentDocument() == commandsDocument() &&
               !manager.paymentsTransferTargets().isEmpty();
    };
    QAction* transferItem = registry.registerItem(std::move(transfer));
    auto* binders = new QMenu(transferItem->text(), &controller_.window());
    binders->setObjectName(QStringLiteral("transferToBinderMenu"));
    transferItem->setMenu(binders);
    connect(binders, &QMenu::aboutToShow, this, [this, binders] { fillTransferMenu(binders); });
}

// The unfiled beneficiaries first, then each group of the binder.
void ZVNPaymentCommandsMenus::fillRememberBeneficiaryMenu(QMenu* menu)
{
    // Cleared before the document test, so that without a document the menu ends up empty rather
    // than showing the groups of the previous one. The contextual submenu relies on this emptiness
    // to disable itself.
    menu->clear();
    ZVNDocument* document = commandsDocument();
    if (!document)
        return;
    const auto remember = [this](const QString& group) { rememberBeneficiariesOfSelection(group); };
    QAction* unfiled = menu->addAction(localizedUnfiledGroupName());
    unfiled->setObjectName(contextMenusRememberCommand);
    // The null string is the sign for "no group". rememberBeneficiariesOfSelection() tests
    // isNull(), not isEmpty(), so an empty but non-null string would take the group branch.
    connect(unfiled, &QAction::triggered, this, [remember] { remember(QString()); });
    QStringList names = document->zvnData().allBenGroupsNames();
    // The unfiled group already stands at the top, so its name is taken out here or it would be
    // listed twice.
    names.removeIf([](const QString& name) { return ZVNData::isGroupNameUnfiledGroupName(name); });
    names.sort(Qt::CaseInsensitive);
    if (!names.isEmpty())
        menu->addSeparator();
    for (const QString& name : std::as_const(names)) {
        // Qt reads a single ampersand in an action's text as a mnemonic mark. A group "Rent & Tax"
        // therefore gets the text "Rent && Tax" and is displayed with one ampersand, while the
        // lambda below keeps the unescaped name for the lookup.
        QAction* group = menu->addAction(QString(name).replace(QLatin1Char('&'), QLatin1String("&&")));
        group->setObjectName(contextMenusRememberInGroupCommand);
        connect(group, &QAction::triggered, this, [remember, name] { remember(name); });
    }
}

void ZVNPaymentCommandsMenus::rememberBeneficiariesOfSelection(const QString& group)
{
    const ShownList shown = shownList();
    // For Other this picks the current payments' controller, which is harmless because the test
    // below returns before it is used. The locked state is checked here too, since this method is
    // public and can be reached without a menu item having been validated.
    ZVNViewController* list = paymentsListController(
        shown == ShownList::Archived ? controller_.donePaymentsVC() : controller_.currentPaymentsVC());
    if (!list || shown == ShownList::Other || controller_.isBinderLocked())
        return;
    if (group.isNull())
        list->addPaymentToBeneficiaries();
    else
        list->addToBenefeciariesAndBenGroup(group);
    // Posted after the list has done its work, so that observers refreshing on it read the new
    // state.
    NotificationCenter::defaultCenter().post(
        QStringLiteral("ZVNBeneficiariesAndBenGroupsShouldBeRefreshedNotification"));
}

// The other binders of the database, by name; none while the window shows a binder the database does not.
void ZVNPaymentCommandsMenus::fillTransferMenu(QMenu* menu)
{
    menu->clear();
    ZVNDocumentsManager& manager = ZVNDocumentsManager::sharedDocumentsManager();
    if (!commandsDocument() || manager.currentDocument() != commandsDocument())
        return;
    for (const QString& name : manager.paymentsTransferTargets()) {
        QAction* binder = menu->addAction(QString(name).replace(QLatin1Char('&'), QLatin1String("&&")));
        binder->setObjectName(contextMenusTransferCommand);
        // The name is captured by value and unescaped: the loop's reference ends with the loop,
        // and the manager has to receive the binder's real name, not the text with doubled
        // ampersands.
        connect(binder, &QAction::triggered, this,
                [this, name] { transferSelectedPaymentsToDocument(name); });
    }
}

// The payments leave this binder only once the transfer file holds them; a failure keeps them here and
// says so.
void ZVNPaymentCommandsMenus::transferSelectedPaymentsToDocument(const QString& binderName)
{
    if (shownList() != ShownList::Current || controller_.isBinderLocked())
        return;
    // Comes before the selection is read and handed over, so that a value still being typed in the
    // slip form is committed to its payment first. Moved below the transfer, the edit would miss
    // the payment that is sent.
    validateSelectedField();
    const PaymentList payments = selectedPaymentsOfShownList();
    ZVNDocumentsManager& manager = ZVNDocumentsManager::sharedDocumentsManager();
    // Tested again at the click, because the selection or the open binder may have changed since
    // the menu was filled.
    if (payments.isEmpty() || manager.currentDocument() != commandsDocument()) {
        QApplication::beep();
        return;
    }
    if (manager.transferPaymentsToBinder(payments, binderName)) {
        // The selection is dropped before the backup is written, so the form and list no longer
        // point at payments that have gone to the other binder.
        deselectAllCurrentPayments();
        saveCrashBackup();
        return;
    }
    auto* alert = new QMessageBox(QMessageBox::Warning,
                                  localizedMiscString(QStringLiteral("paymentsNotTransferredTitle")),
                                  localizedMiscString(QStringLiteral("paymentsNotTransferredTitle")),
                                  QMessageBox::Ok, &controller_.window());
    alert->setObjectName(QStringLiteral("paymentsNotTransferredAlert"));
    alert->setInformativeText(
        localizedMiscString(QStringLiteral("paymentsNotTransferredMessage")).arg(binderName));
    // open() returns at once, so the alert has to outlive this method: it lives on the heap and
    // deletes itself on closing. Window modality blocks this window and leaves other windows of
    // the application usable.
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->open();
}

// --- Contextual menus --------------------------------------------------------------------------------------

// A right-click, the menu key or Shift+F10 (the desktop's key for it) in the list.
void ZVNPaymentCommandsMenus::installContextualMenus()
{
    // Meant to run once per window. A second run would connect the same tables again and add
    // another action with the same shortcut. A list whose view is not there is skipped.
    for (const ShownList list : {ShownList::Current, ShownList::Archived}) {
        PaymentsTableView* view = contextMenusList(controller_, list);
        if (!view)
            continue;
        ZVNTableView* table = view->tableView();
        table->setContextMenuPolicy(Qt::CustomContextMenu);
        // The lambda is copied into both connections below, so it captures by value. For a scroll
        // area such as this table Qt reports the position in viewport coordinates, hence the
        // mapping through the viewport and not through the table.
        const auto popUp = [this, list, table](const QPoint& inViewport) {
            if (QMenu* menu = setupContextualMenu(list))
                menu->popup(table->viewport()->mapToGlobal(inViewport));
        };
        connect(table, &QWidget::customContextMenuRequested, this, popUp);
        auto* keys = new QAction(table);
        keys->setObjectName(QStringLiteral("contextMenuKeys"));
        keys->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10));
        // Limits the key to the table that has the focus. Both lists register the same shortcut,
        // and with a window-wide context Qt would find it ambiguous whenever both were eligible.
        keys->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(keys, &QAction::triggered, this, [table, popUp] {
            // Without a current row, or in an empty list, visualRect() gives an invalid rectangle,
            // and the menu opens at the viewport's top left corner.
            const QRect row = table->visualRect(table->currentIndex());
            popUp(row.isValid() ? row.center() : QPoint(0, 0));
        });
        table->addAction(keys);
    }
}

QMenu* ZVNPaymentCommandsMenus::contextualMenu(ShownList list) const
{
    return list == ShownList::Current    ? currentContextualMenu_.data()
           : list == ShownList::Archived ? archivedContextualMenu_.data()
                                         : nullptr;
}

// Rebuilt each time, so that the binders, groups and own accounts are those of now. The copies keep the
// menu bar items' titles, commands and tags and run through them.
QMenu* ZVNPaymentCommandsMenus::setupContextualMenu(ShownList list)
{
    PaymentsTableView* view = contextMenusList(controller_, list);
    ZVNMainMenuBar* bar = ZVNMainMenuBar::of(controller_);
    if (!view || !bar)
        return nullptr;
    const bool current = list == ShownList::Current;
    QPointer<QMenu>& kept = current ? currentContextualMenu_ : archivedContextualMenu_;
    // Deferred, because the previous menu may still be handling the event that led here. The
    // guarded pointer is given the new menu further down, so the old one is no longer reachable
    // through contextualMenu().
    if (kept)
        kept->deleteLater();

    // The menu bar's items are validated now, and the list's own items over its selection.
    validateMenu();
    // Both validations must run before the copies are made: a copy reads its original's enabled
    // state once, at creation, and does not follow later changes.
    bar->revalidate();
    ContextMenusValidation validation;
    validation.state = bar->state();
    // The tab and the count are replaced by those of the requested list, which need not be the one
    // the window shows. The rest of the menu bar's state is kept.
    validation.state.selectedTab = current ? ZVNTabViewController5::currentPaymentsIdentifier()
                                           : ZVNTabViewController5::donePaymentsIdentifier();
    validation.state.selectedPayments = int(view->selectedPayments().size());
    if (current) {
        auto* pvc = qobject_cast<ZVNCurrentPVC*>(paymentsListController(view));
        validation.listAnswer = [pvc](const QString& command) { return pvc && pvc->validateAction(command); };
    } else {
        // Copies the state by value, so this has to stay below the lines that set its tab and
        // count; set afterwards, they would not reach the answer.
        validation.listAnswer = [state = validation.state](const QString& command) {
            return ZVNMenuValidation::validateArchivedPaymentsListItem(command, state);
        };
    }

    auto* menu = new QMenu(view->tableView());
    menu->setObjectName(current ? QStringLiteral("currentPaymentsContextMenu")
                                : QStringLiteral("donePaymentsContextMenu"));
    // The menu stays alive after closing so that contextualMenu() can still return it. It goes
    // when the next one for the same list is made, or with the table that is its parent.
    menu->setAttribute(Qt::WA_DeleteOnClose, false);
    kept = menu;
    ZVNMenuRegistry& registry = bar->registry();
    // A missing original yields null and adds nothing, so a command the menu bar does not hold is
    // simply left out of the contextual menu.
    const auto copy = [&](QAction* original, const QString& title = QString()) -> QAction* {
        if (!original)
            return nullptr;
        // The registry's command takes precedence; the name table is for the Payments menu's items
        // the registry has no command for.
        const QString command = registry.currentCommand(original).isEmpty()
                                    ? contextMenusCommandOf(original)
                                    : registry.currentCommand(original);
        auto* item = new QAction(title.isNull() ? original->text() : title, menu);
        item->setObjectName(command);
        item->setProperty("zvnTag", original->property("zvnTag"));
        item->setEnabled(validation.enabled(command, original->property("zvnTag").toInt(), original));
        // The copy triggers the original instead of repeating its work. The guarded pointer turns
        // the click into nothing if the original has been deleted while this menu is still around.
        QPointer<QAction> source(original);
        connect(item, &QAction::triggered, this, [source] {
            if (source)
                source->trigger();
        });
        menu->addAction(item);
        return item;
    };
    const auto submenu = [&](const QString& command, const QString& title, const QString& name,
                             const std::function<void(QMenu*)>& fill, const QAction* original) {
        QMenu* sub = menu->addMenu(title);
        sub->setObjectName(name);
        sub->menuAction()->setObjectName(command);
        fill(sub);
        // Evaluated after the fill, since an empty submenu is disabled whatever the validation
        // says. With no other binder to send to, for instance, the transfer entry stays visible
        // but grey.
        sub->menuAction()->setEnabled(!sub->isEmpty() && validation.enabled(command, 0, original));
    };
    // Built new rather than copied, because it must carry the tag of the list it was opened from
    // and runs its own handler. The menu bar's item still counts towards whether it is enabled.
    const auto manage = [&](int tag) {
        auto* item = new QAction(localizedMiscString(QStringLiteral("manageBenficiariesForMenu")), menu);
        item->setObjectName(contextMenusManageCommand);
        item->setProperty("zvnTag", tag);
        item->setEnabled(
            validation.enabled(contextMenusManageCommand, tag, registry.action(contextMenusManageCommand)));
        connect(item, &QAction::triggered, this,
                [this] { ZVNSubsystemMenuItems::openBeneficiariesManagerOnSelectedPayments(controller_); });
        menu->addAction(item);
    };
    const auto remember = [&] {
        submenu(
            contextMenusRememberCommand, localizedMiscString(QStringLiteral("menuRememberBeneficiary")),
            QStringLiteral("contextRememberBeneficiaryMenu"),
            [this](QMenu* sub) { fillRememberBeneficiaryMenu(sub); },
            registry.action(contextMenusRememberCommand));
    };

    if (current) {
        copy(registry.action(QStringLiteral("raiseInfosSheet:")));
        copy(registry.action(QStringLiteral("duplicate:")),
             localizedMiscString(QStringLiteral("duplicatePaymentStringForMenu")));
        copy(registry.action(QStringLiteral("deletePayments:")));
        menu->addSeparator();
        submenu(
            contextMenusTransferCommand, localizedMiscString(QStringLiteral("menuTransferToBinder")),
            QStringLiteral("contextTransferToBinderMenu"), [this](QMenu* sub) { fillTransferMenu(sub); },
            registry.action(contextMenusTransferCommand));
        menu->addSeparator();
        manage(contextMenusManageFromCurrentTag);
        remember();
        menu->addSeparator();
        submenu(
            QStringLiteral("debitSelectedPayments:"), debitMenu_->title(), QStringLiteral("contextDebitMenu"),
            [this](QMenu* sub) {
                // The Payments menu's own debit submenu is refilled first and then mirrored entry
                // by entry, so both offer the same accounts. The mirrored items keep the object
                // names and trigger the entries they were made from.
                fillDebitMenu();
                for (QAction* account : debitMenu_->actions()) {
                    if (account->isSeparator()) {
                        sub->addSeparator();
                        continue;
                    }
                    auto* item = new QAction(account->text(), sub);
                    item->setObjectName(account->objectName());
                    QPointer<QAction> source(account);
                    connect(item, &QAction::triggered, this, [source] {
                        if (source)
                            source->trigger();
                    });
                    sub->addAction(item);
                }
            },
            debitMenu_->menuAction());
        copy(actionNamed(QStringLiteral("doNotDebitSelectedPaymentsAction")));
        menu->addSeparator();
        copy(actionNamed(QStringLiteral("flagForExportAction")));
        copy(actionNamed(QStringLiteral("unFlagForExportAction")));
    } else {
        copy(registry.action(QString::fromLatin1(ZVNMenuValidation::raiseInfosSheetInArchives)));
        menu->addSeparator();
        copy(registry.action(QStringLiteral("showOrderForPayment:")));
        menu->addSeparator();
        copy(actionNamed(QStringLiteral("barSelectedPaymentsAction")));
        copy(actionNamed(QStringLiteral("unBarSelectedPaymentsAction")));
        menu->addSeparator();
        copy(actionNamed(QStringLiteral("allowAccountingExportAction")));
        menu->addSeparator();
        manage(contextMenusManageFromArchivesTag);
        remember();
        // The bill of the payment under the pointer: the bills window's commands.
        menu->addSeparator();
        for (const char* command : {"copyPdfBill:", "pastePdfBill:", "deleteBillsPdf:", "movePdfsToDesktop:"})
            copy(registry.action(QString::fromLatin1(command)));
    }
    // The copies carry the menu bar's letters, which may meet here: the menu gets its own.
    ZVNMenuMnemonicKeeper::keep(menu);
    // The menu is returned without being shown, and the caller must not delete it: the table owns
    // it, and the next call for the same list disposes of it.
    return menu;
}
