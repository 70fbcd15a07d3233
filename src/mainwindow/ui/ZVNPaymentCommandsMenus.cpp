#include "mainwindow/ui/ZVNPaymentCommandsMenus.h"

#include "mainwindow/ZVNCurrentPVC.h"
#include "mainwindow/ZVNSlipContainer.h"
#include "mainwindow/ui/ZVNPaymentsTables.h"
#include "mainwindow/ui/ZVNSlipContainerView.h"
#include "slips/AbstractSC.h"
#include "slips/SlipControllerOpticalScanFailed.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNFastSaveManager.h"
#include "foundation/Localization.h"
#include "mainwindow/PaymentsTableModel.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNMyAccountsSheet.h"
#include "mainwindow/ui/ZVNTableView.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/MyAccount.h"
#include "platform/NotificationCenter.h"
#include "slips/SlipControllerFactory.h"
#include "slips/ui/ZVNSlipBoxWidget.h"
#include "slips/ui/ZVNSlipFormKeyboard.h"
#include "slips/ui/ZVNSlipFormWidget.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QHash>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QToolBar>

namespace {

// The slip types a new payment is usually made of, in the menu's order: the toolbar's defaults, then the
// postal money order abroad. The others are the slips of earlier editions, still offered in a submenu.
const int paymentCommandsMenusLiveTags[] = {19, 20, 21, 16, 14};
// The current payments' toolbar in its default order: item identifier (empty for a space), image, label
// and tooltip keys of "LocalizedToolbars". The binder pop-up, the bills window's item and the
// customisation item join it with the commands behind them.
struct PaymentCommandsMenusToolbarEntry
{
    const char* identifier;
    const char* image;
    const char* labelKey;
    const char* tooltipKey;
};
const PaymentCommandsMenusToolbarEntry paymentCommandsMenusToolbar[] = {
    {"QRMANUAL", "IconQR", "tbShortQRMANUAL", "tooltipQRMANUAL"},
    {"CH", "IconCC", "tbShortCH", "tooltipCH"},
    {"ISO", "IconIPI", "tbShortISO", "tooltipISO"},
    {"SEPA", "IconSEPA", "tbShortSEPA", "tooltipSEPA"},
    {"EPM", "IconEPM", "tbShortEPM", "tooltipEPM"},
    {"", "", "", ""},
    {"ValidateDTAEZAGExport", "IconValidateForExport", "tbShortFlagForExport", "tooltipFlagForExport"},
    {"DTAEZAGExport", "IconDTAEZAGExport", "tbShortDTAEZAGExport", "tooltipDTAEZAGExport"},
};

// The window's image of a slip type (several types share one).
QString paymentCommandsMenusIconName(const QString& identifier)
{
    static const QHash<QString, QString> shared = {{QStringLiteral("QRMANUAL"), QStringLiteral("IconQR")},
                                                   {QStringLiteral("CH"), QStringLiteral("IconCC")},
                                                   {QStringLiteral("ISO"), QStringLiteral("IconIPI")},
                                                   {QStringLiteral("EUROVB"), QStringLiteral("IconEURO")}};
    return shared.value(identifier, QStringLiteral("Icon") + identifier);
}

PaymentsTableView* paymentCommandsMenusList(QWidget* widget)
{
    return qobject_cast<PaymentsTableView*>(widget);
}

bool paymentCommandsMenusIsLive(int tag)
{
    for (int live : paymentCommandsMenusLiveTags)
        if (live == tag)
            return true;
    return false;
}

// The binder's own accounts as its menus list them (separators where the user put them), an inactive
// account left out: nothing is debited from it nor handed on any more. A binder without stored items lists
// its active accounts by name.
QList<ZVNData::MenuItem> paymentCommandsMenusOwnAccounts(const ZVNDocument* document)
{
    QList<ZVNData::MenuItem> items;
    if (!document)
        return items;
    const ZVNData& data = document->zvnData();
    if (data.allMyAccountsMenuItems().isEmpty())
        return ZVNData::menuItemsForMenuItemsTitles(data.allActiveMyAccountsNames());
    for (const ZVNData::MenuItem& entry : data.allMyAccountsMenuItems()) {
        const auto account = entry.isSeparator ? nullptr : data.myAccountWithName(entry.title);
        if (!account || !account->isInactive())
            items << entry;
    }
    return items;
}

} // namespace

ZVNPaymentCommandsMenus& ZVNPaymentCommandsMenus::install(ZVNWindowController& controller)
{
    if (ZVNPaymentCommandsMenus* existing = of(controller))
        return *existing;
    return *new ZVNPaymentCommandsMenus(controller);
}

ZVNPaymentCommandsMenus* ZVNPaymentCommandsMenus::of(const ZVNWindowController& controller)
{
    return controller.findChild<ZVNPaymentCommandsMenus*>(QString(), Qt::FindDirectChildrenOnly);
}

ZVNPaymentCommandsMenus::ZVNPaymentCommandsMenus(ZVNWindowController& controller)
    : QObject(&controller), controller_(controller), commands_(*this)
{
    setObjectName(QStringLiteral("paymentCommandsMenus"));
    buildToolbar();
    buildMenu();
    installContextualMenus();
    connect(&controller_, &ZVNWindowController::iconsChanged, this, [this] {
        for (const auto& items : {toolbarItems_, newPaymentItems_})
            for (QAction* item : items)
                if (item && item->property("imageName").isValid())
                    item->setIcon(controller_.iconNamed(item->property("imageName").toString()));
    });
    // Alt-click in the current payments flips their export flags as the menu's commands do: re-filed and
    // undoable, one step for payments that share their flag.
    if (auto* current = qobject_cast<ZVNCurrentPVC*>(paymentsListController(controller_.currentPaymentsVC())))
        current->setExportFlagsFlipper([this](const PaymentList& payments) {
            PaymentList flagged, unflagged;
            for (const auto& payment : payments)
                (payment->isExportable() ? flagged : unflagged).append(payment);
            if (!flagged.isEmpty())
                commands_.setExportFlagOfPayments(false, flagged);
            if (!unflagged.isEmpty())
                commands_.setExportFlagOfPayments(true, unflagged);
        });
    connect(&controller_, &ZVNWindowController::toolbarShouldFollowTab, this,
            [this](const QString& identifier, const QString&) { followTab(identifier); });
    followTab(controller_.selectedTabIdentifier());
}

// --- Building ----------------------------------------------------------------------------------------------

void ZVNPaymentCommandsMenus::buildToolbar()
{
    // The items are placed by the toolbar of the tab shown (ZVNMainToolbar), which holds them in its
    // configuration; they are made here with the commands behind them.
    QToolBar& toolbar = controller_.toolbar();
    for (const auto& entry : paymentCommandsMenusToolbar) {
        const QString identifier = QString::fromLatin1(entry.identifier);
        if (identifier.isEmpty())
            continue;
        auto* item = new QAction(controller_.iconNamed(QString::fromLatin1(entry.image)),
                                 localizedToolbarString(QString::fromLatin1(entry.labelKey)), &toolbar);
        item->setObjectName(identifier);
        item->setProperty("itemIdentifier", identifier);
        item->setProperty("imageName", QString::fromLatin1(entry.image));
        item->setToolTip(localizedToolbarString(QString::fromLatin1(entry.tooltipKey)));
        if (identifier == QLatin1String("ValidateDTAEZAGExport"))
            connect(item, &QAction::triggered, this, [this] { commands_.flagForExport(); });
        else if (identifier == QLatin1String("DTAEZAGExport"))
            connect(item, &QAction::triggered, controller_.exportPaymentsAction(), &QAction::trigger);
        else
            connect(item, &QAction::triggered, this,
                    [this, identifier] { commands_.newPayment(identifier); });
        toolbarItems_ << item;
    }
    connect(&controller_, &ZVNWindowController::zvnWindowIsEnabledChanged, this,
            &ZVNPaymentCommandsMenus::validateToolbar);
    connect(&controller_, &ZVNWindowController::documentChanged, this,
            &ZVNPaymentCommandsMenus::validateToolbar);
    connect(&controller_, &ZVNWindowController::binderLockChanged, this, [this] {
        validateToolbar();
        validateMenu();
    });
    if (PaymentsTableView* current = paymentCommandsMenusList(controller_.currentPaymentsVC())) {
        connect(current, &PaymentsTableView::selectionChanged, this,
                &ZVNPaymentCommandsMenus::validateToolbar);
        if (QAbstractItemModel* model = current->tableView()->model())
            connect(model, &QAbstractItemModel::modelReset, this, &ZVNPaymentCommandsMenus::validateToolbar);
    }
    validateToolbar();
}

// Every item waits while a slip form's correction sheet holds the window or a protected binder is locked;
// flagging also needs payments selected in the list shown.
void ZVNPaymentCommandsMenus::validateToolbar()
{
    const bool enabled = controller_.zvnWindowIsEnabled() && !controller_.isBinderLocked();
    for (QAction* item : std::as_const(toolbarItems_)) {
        const QString identifier = item->property("itemIdentifier").toString();
        if (identifier.isEmpty())
            continue;
        item->setEnabled(enabled && (identifier != QLatin1String("ValidateDTAEZAGExport") ||
                                     !selectedPaymentsOfShownList().isEmpty()));
    }
}

void ZVNPaymentCommandsMenus::buildMenu()
{
    ZVNWindow& window = controller_.window();
    paymentsMenu_ = new QMenu(localizedMiscString(QStringLiteral("menuPayments")), &window);
    paymentsMenu_->setObjectName(QStringLiteral("paymentsMenu"));
    window.menuBar()->addMenu(paymentsMenu_);

    QMenu* newMenu = paymentsMenu_->addMenu(localizedMiscString(QStringLiteral("menuNewPayment")));
    newMenu->setObjectName(QStringLiteral("newPaymentMenu"));
    QMenu* earlierMenu = new QMenu(localizedMiscString(QStringLiteral("menuEarlierSlipTypes")), newMenu);
    earlierMenu->setObjectName(QStringLiteral("earlierSlipTypesMenu"));
    newPaymentItems_.resize(ZVNPaymentCommands::slipTypesCount);
    for (int tag = 1; tag <= ZVNPaymentCommands::slipTypesCount; ++tag) {
        const QString identifier = ZVNPaymentCommands::identifierForTag(tag);
        auto* item = new QAction(localizedToolbarString(QStringLiteral("tbLong%1").arg(identifier)), newMenu);
        item->setObjectName(QStringLiteral("newPayment") + identifier);
        item->setData(tag); // the slip type's tag, as every menu item standing for a slip type carries
        item->setProperty("imageName", paymentCommandsMenusIconName(identifier));
        item->setIcon(controller_.iconNamed(item->property("imageName").toString()));
        connect(item, &QAction::triggered, this,
                [this, item] { commands_.newPaymentFromMenu(item->data().toInt()); });
        // A kind whose form is not built yet could be made but not filled in: offered once its form is.
        item->setEnabled(SlipControllerFactory::hasDedicatedForm(identifier));
        newPaymentItems_[tag - 1] = item;
        if (!paymentCommandsMenusIsLive(tag))
            earlierMenu->addAction(item);
    }
    for (int tag : paymentCommandsMenusLiveTags)
        newMenu->addAction(newPaymentItems_.at(tag - 1));
    newMenu->addSeparator();
    newMenu->addMenu(earlierMenu);

    const auto add = [this](const char* name, const char* titleKey, auto handler) {
        auto* action = paymentsMenu_->addAction(localizedMiscString(QString::fromLatin1(titleKey)));
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    paymentsMenu_->addSeparator();
    add("flagForExportAction", "menuFlagForExport", [this] { commands_.flagForExport(); });
    add("unFlagForExportAction", "menuUnFlagForExport", [this] { commands_.unFlagForExport(); });
    paymentsMenu_->addSeparator();
    debitMenu_ = paymentsMenu_->addMenu(localizedMiscString(QStringLiteral("menuDebitFrom")));
    debitMenu_->setObjectName(QStringLiteral("debitMenu"));
    connect(debitMenu_, &QMenu::aboutToShow, this, &ZVNPaymentCommandsMenus::fillDebitMenu);
    clipboardMenu_ =
        paymentsMenu_->addMenu(localizedMiscString(QStringLiteral("menuCopyMyAccountToClipboard")));
    clipboardMenu_->setObjectName(QStringLiteral("copyMyAccountToClipboardMenu"));
    connect(clipboardMenu_, &QMenu::aboutToShow, this, &ZVNPaymentCommandsMenus::fillClipboardMenu);
    QAction* undebit = add("doNotDebitSelectedPaymentsAction", "menuDoNotDebit", [] {});
    connect(undebit, &QAction::triggered, this,
            [this, undebit] { commands_.doNotDebitSelectedPayments(undebit); });
    add("ownAccountsAction", "menuOwnAccounts", [this] { ZVNMyAccountsSheet::openOn(controller_); });
    paymentsMenu_->addSeparator();
    add("markAsSalaryAction", "menuMarkAsSalary", [this] { commands_.markAsSalary(true); });
    add("unMarkAsSalaryAction", "menuUnMarkAsSalary", [this] { commands_.markAsSalary(false); });
    paymentsMenu_->addSeparator();
    add("barSelectedPaymentsAction", "menuBarPayments", [this] { commands_.setBarred(true); });
    add("unBarSelectedPaymentsAction", "menuUnBarPayments", [this] { commands_.setBarred(false); });
    add("allowAccountingExportAction", "menuAllowAccountingExport",
        [this] { commands_.allowAccountingExport(); });
    connect(paymentsMenu_, &QMenu::aboutToShow, this, &ZVNPaymentCommandsMenus::validateMenu);
    validateMenu();
}

// The items that act on a selection are enabled when the list they act on is shown with a selection; a new
// payment can be asked for unless the binder is locked (without a binder it makes nothing). A locked
// protected binder offers none of its payments' commands.
void ZVNPaymentCommandsMenus::validateMenu()
{
    const bool locked = controller_.isBinderLocked();
    for (int tag = 1; tag <= newPaymentItems_.size(); ++tag)
        newPaymentItems_.at(tag - 1)->setEnabled(
            !locked && SlipControllerFactory::hasDedicatedForm(ZVNPaymentCommands::identifierForTag(tag)));
    const bool binder = commandsDocument() != nullptr && !locked;
    const ShownList shown = shownList();
    const bool selection = binder && !selectedPaymentsOfShownList().isEmpty();
    const bool current = selection && shown == ShownList::Current;
    const bool archived = selection && shown == ShownList::Archived;
    const QPair<const char*, bool> states[] = {
        {"ownAccountsAction", binder},           {"flagForExportAction", current},
        {"unFlagForExportAction", current},      {"doNotDebitSelectedPaymentsAction", current},
        {"markAsSalaryAction", current},         {"unMarkAsSalaryAction", current},
        {"barSelectedPaymentsAction", archived}, {"unBarSelectedPaymentsAction", archived},
        {"allowAccountingExportAction", current || archived}};
    for (const auto& [name, enabled] : states)
        if (QAction* action = actionNamed(QString::fromLatin1(name)))
            action->setEnabled(enabled);
    debitMenu_->setEnabled(current);
    clipboardMenu_->setEnabled(binder);
}

void ZVNPaymentCommandsMenus::fillDebitMenu()
{
    debitMenu_->clear();
    ZVNDocument* document = commandsDocument();
    bool any = false;
    for (const ZVNData::MenuItem& entry : paymentCommandsMenusOwnAccounts(document)) {
        if (entry.isSeparator) {
            debitMenu_->addSeparator();
            continue;
        }
        // An own account's name is shown as it is: its ampersands are no mnemonic marks.
        QAction* item =
            debitMenu_->addAction(QString(entry.title).replace(QLatin1Char('&'), QLatin1String("&&")));
        item->setObjectName(QStringLiteral("debitFrom:") + entry.title);
        const QString name = entry.title;
        connect(item, &QAction::triggered, this,
                [this, name, item] { commands_.debitSelectedPayments(name, item); });
        any = true;
    }
    if (!any && document) {
        // A binder without own accounts: the item leads to where one is made.
        QAction* none = debitMenu_->addAction(localizedMiscString(QStringLiteral("menuNoOwnAccount")));
        none->setObjectName(QStringLiteral("noOwnAccountAction"));
        connect(none, &QAction::triggered, this, [this] { ZVNMyAccountsSheet::openOn(controller_); });
    } else if (!any) {
        debitMenu_->addAction(localizedMiscString(QStringLiteral("menuNoOwnAccount")))->setEnabled(false);
    }
}

void ZVNPaymentCommandsMenus::fillClipboardMenu()
{
    clipboardMenu_->clear();
    ZVNDocument* document = commandsDocument();
    bool any = false;
    for (const ZVNData::MenuItem& entry : paymentCommandsMenusOwnAccounts(document)) {
        if (entry.isSeparator) {
            clipboardMenu_->addSeparator();
            continue;
        }
        QAction* item =
            clipboardMenu_->addAction(QString(entry.title).replace(QLatin1Char('&'), QLatin1String("&&")));
        item->setObjectName(QStringLiteral("copyMyAccountToClipboard:") + entry.title);
        const QString name = entry.title;
        connect(item, &QAction::triggered, this, [this, name] {
            if (ZVNDocument* shown = commandsDocument(); shown && !controller_.isBinderLocked())
                shown->copyMyAccountToClipboard(name);
        });
        any = true;
    }
    if (!any)
        clipboardMenu_->addAction(localizedMiscString(QStringLiteral("menuNoOwnAccount")))->setEnabled(false);
}

QMenu* ZVNPaymentCommandsMenus::clipboardMenu()
{
    fillClipboardMenu();
    return clipboardMenu_;
}

QMenu* ZVNPaymentCommandsMenus::debitMenu()
{
    fillDebitMenu();
    return debitMenu_;
}

void ZVNPaymentCommandsMenus::followTab(const QString&)
{
    validateToolbar();
}

QAction* ZVNPaymentCommandsMenus::toolbarItem(const QString& identifier) const
{
    for (QAction* item : toolbarItems_)
        if (item->property("itemIdentifier").toString() == identifier)
            return item;
    return nullptr;
}

QAction* ZVNPaymentCommandsMenus::newPaymentMenuItem(int tag) const
{
    return tag >= 1 && tag <= newPaymentItems_.size() ? newPaymentItems_.at(tag - 1) : nullptr;
}

QAction* ZVNPaymentCommandsMenus::actionNamed(const QString& objectName) const
{
    return paymentsMenu_->findChild<QAction*>(objectName);
}

// --- What the commands ask ---------------------------------------------------------------------------------

ZVNDocument* ZVNPaymentCommandsMenus::commandsDocument() const
{
    return controller_.document();
}

ZVNPaymentCommandsHost::ShownList ZVNPaymentCommandsMenus::shownList() const
{
    if (controller_.isCurrentPaymentsViewSelected())
        return ShownList::Current;
    if (controller_.isArchivesPaymentsViewSelected())
        return ShownList::Archived;
    return ShownList::Other;
}

PaymentList ZVNPaymentCommandsMenus::selectedPaymentsOfShownList() const
{
    QWidget* list = nullptr;
    switch (shownList()) {
    case ShownList::Current:
        list = controller_.currentPaymentsVC();
        break;
    case ShownList::Archived:
        list = controller_.donePaymentsVC();
        break;
    case ShownList::Other:
        return {};
    }
    PaymentsTableView* view = paymentCommandsMenusList(list);
    return view ? view->selectedPayments() : PaymentList();
}

// The slip shown commits its field before a command changes the selection, and the form of a new payment is
// made before the payment is selected.
void ZVNPaymentCommandsMenus::validateSelectedField()
{
    controller_.slipContainerView().container().validateSelectedField();
}

void ZVNPaymentCommandsMenus::createSlipControllerIfNoneIsShown(const QString& identifier)
{
    ZVNSlipContainer& slips = controller_.slipContainerView().container();
    if (!slips.currentController())
        slips.createControllerForSlip(identifier);
}

bool ZVNPaymentCommandsMenus::isFailedScanSlipShown() const
{
    return qobject_cast<SlipControllerOpticalScanFailed*>(
               controller_.slipContainerView().container().currentController()) != nullptr;
}

void ZVNPaymentCommandsMenus::swapSelectedPaymentWithPayment(const std::shared_ptr<Payment>& payment)
{
    if (AbstractSC* shown = controller_.slipContainerView().container().currentController())
        shown->swapSelectedPaymentWithPayment(payment);
}

void ZVNPaymentCommandsMenus::deselectAllCurrentPayments()
{
    if (PaymentsTableView* view = paymentCommandsMenusList(controller_.currentPaymentsVC()))
        view->deselectAll();
}

void ZVNPaymentCommandsMenus::newPaymentWasAdded(const std::shared_ptr<Payment>& payment)
{
    // A payment made from the menu on another tab is shown where it was made: in the current payments.
    if (!controller_.isCurrentPaymentsViewSelected())
        controller_.selectCurrentPayments();
    if (PaymentsTableView* view = paymentCommandsMenusList(controller_.currentPaymentsVC()))
        view->selectPayment(payment);
    // The user fills in a new payment at once: its form's first field takes the keys.
    if (ZVNSlipBoxWidget* box = controller_.slipContainerView().box(ZVNSlipContainer::List::Current))
        ZVNSlipFormKeyboard::focusFirstField(box->contentView());
}

void ZVNPaymentCommandsMenus::paymentsWereChanged(const PaymentList& payments)
{
    QWidget* list =
        shownList() == ShownList::Archived ? controller_.donePaymentsVC() : controller_.currentPaymentsVC();
    PaymentsTableView* view = paymentCommandsMenusList(list);
    if (!view)
        return;
    // The binder's change reloaded the list: the changed payments are selected again where they now stand.
    QItemSelection selection;
    for (const auto& payment : payments) {
        const int row = view->model()->rowOfPayment(payment.get());
        if (row >= 0)
            selection.select(view->model()->index(row, 0),
                             view->model()->index(row, view->model()->columnCount() - 1));
    }
    if (selection.isEmpty())
        return;
    view->tableView()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect |
                                                               QItemSelectionModel::Rows);
    view->reloadSelectedRows();
}

void ZVNPaymentCommandsMenus::resignFirstResponder()
{
    if (QWidget* focus = controller_.window().focusWidget())
        focus->clearFocus();
}

void ZVNPaymentCommandsMenus::saveCrashBackup()
{
    ZVNDocument* document = commandsDocument();
    ZVNFastSaveManager& backup = ZVNFastSaveManager::sharedFastSaveManager();
    if (!document || backup.fastSavedFileName().isNull())
        return; // no binder set up for backups (a window without the application)
    backup.setPaymentsToSave(document->currentPaymentsArray());
    backup.saveDocumentFast();
}

// Window-modal, so the list stays in view behind it with the payments still selected.
void ZVNPaymentCommandsMenus::exportFlagsWereRefused(const QStringList& lines)
{
    auto* alert = new QMessageBox(
        QMessageBox::Warning, localizedMiscString(QStringLiteral("flagRefusedTitle")),
        localizedMiscString(QStringLiteral("flagRefusedTitle")), QMessageBox::Ok, &controller_.window());
    alert->setObjectName(QStringLiteral("exportFlagRefusedAlert"));
    QStringList bulleted;
    for (const QString& line : lines)
        bulleted << QStringLiteral("\u2022 ") + line;
    alert->setInformativeText(
        localizedMiscString(QStringLiteral("flagRefusedMessage")).arg(bulleted.join(QLatin1Char('\n'))));
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->open();
}

void ZVNPaymentCommandsMenus::graphsShouldBeUpdated()
{
    // The shown slip and its stamp follow the list, which the change reloads.
    NotificationCenter::defaultCenter().post(QStringLiteral("ZVNGraphDataShouldBeUpdatedNotification"),
                                             &controller_);
}
