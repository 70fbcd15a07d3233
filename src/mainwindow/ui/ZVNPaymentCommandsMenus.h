// The main window's payment commands as the user reaches them: the slip buttons of the current payments'
// toolbar ("QRMANUAL", "CH", "ISO", "SEPA", the export flag and Export), the "Payments" menu of the
// window's menu bar (a new payment of every slip type, the earlier slip types in a submenu, flagging for
// export, salary marks, debit account, barring, remembering beneficiaries, the transfer to another binder),
// and the contextual menus of the current and archived payments lists, made anew at each right-click from
// copies of the menu bar's items and enabled by the validation table over the list's selection. It answers
// the commands' questions over the window: the binder shown, the list shown and its selection; after a
// change it selects the payments again.
//
// The slip form's part (committing the field being edited, the failed-scan form taking a new payment)
// comes through SlipHooks, set by the slip container once it is there. Made by the window controller, a
// child of it; main thread only.
#pragma once

#include "mainwindow/ZVNPaymentCommands.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QAction;
class QMenu;
class ZVNMenuRegistry;
class ZVNWindowController;

class ZVNPaymentCommandsMenus : public QObject, public ZVNPaymentCommandsHost
{
    Q_OBJECT

public:
    // Adds the toolbar items and the menu to the controller's window.
    static ZVNPaymentCommandsMenus& install(ZVNWindowController& controller);
    // The one of the window, null when none was installed.
    static ZVNPaymentCommandsMenus* of(const ZVNWindowController& controller);

    explicit ZVNPaymentCommandsMenus(ZVNWindowController& controller);

    ZVNPaymentCommands& commands() { return commands_; }
    QMenu* paymentsMenu() const { return paymentsMenu_; }
    // The toolbar's item of an identifier ("QRMANUAL", "ValidateDTAEZAGExport", ...), null for one the
    // toolbar does not hold.
    QAction* toolbarItem(const QString& identifier) const;
    // The new-payment menu item of a tag 1 to 21, null for any other.
    QAction* newPaymentMenuItem(int tag) const;
    QAction* actionNamed(const QString& objectName) const;
    // The debit submenu filled with the binder's own accounts but the inactive ones (as when the user opens
    // it); the clipboard submenu filled alike, each item copying its account to the clipboard.
    QMenu* debitMenu();
    QMenu* clipboardMenu();

    // The contextual menu of the current or the archived payments list, made now over its selection (the
    // one a right-click in that list opens; the previous one goes). Null for any other list.
    QMenu* setupContextualMenu(ShownList list);
    // Keeps the beneficiaries of the selected payments of the list shown, in the group when one is named.
    void rememberBeneficiariesOfSelection(const QString& group = QString());
    // The one opened last for the list, null before the first.
    QMenu* contextualMenu(ShownList list) const;
    // The Payments menu's items that go through the menu bar's registry (made after this): remembering the
    // selected payments' beneficiaries, in a group from a submenu, and sending them to another binder.
    void registerMenuItems(ZVNMenuRegistry& registry);

    // ZVNPaymentCommandsHost
    ZVNDocument* commandsDocument() const override;
    ShownList shownList() const override;
    PaymentList selectedPaymentsOfShownList() const override;
    void validateSelectedField() override;
    void createSlipControllerIfNoneIsShown(const QString& identifier) override;
    bool isFailedScanSlipShown() const override;
    void swapSelectedPaymentWithPayment(const std::shared_ptr<Payment>& payment) override;
    void deselectAllCurrentPayments() override;
    void newPaymentWasAdded(const std::shared_ptr<Payment>& payment) override;
    void paymentsWereChanged(const PaymentList& payments) override;
    void resignFirstResponder() override;
    void saveCrashBackup() override;
    void graphsShouldBeUpdated() override;
    void exportFlagsWereRefused(const QStringList& lines) override;

private:
    void buildToolbar();
    void buildMenu();
    void validateMenu();
    void validateToolbar();
    void fillDebitMenu();
    void fillClipboardMenu();
    void fillRememberBeneficiaryMenu(QMenu* menu);
    void fillTransferMenu(QMenu* menu);
    void transferSelectedPaymentsToDocument(const QString& binderName);
    void installContextualMenus();
    // The toolbar shows its slip items on the current payments tab only.
    void followTab(const QString& identifier);

    ZVNWindowController& controller_;
    ZVNPaymentCommands commands_;
    QList<QAction*> toolbarItems_;
    QList<QAction*> newPaymentItems_; // by tag - 1
    QMenu* paymentsMenu_ = nullptr;
    QMenu* debitMenu_ = nullptr;
    QMenu* clipboardMenu_ = nullptr;
    QPointer<QMenu> currentContextualMenu_;
    QPointer<QMenu> archivedContextualMenu_;
};
