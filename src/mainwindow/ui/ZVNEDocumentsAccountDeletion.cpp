/*
 * Offers a submenu of own accounts, refilled each time it opens, and carries a chosen account
 * through a question sheet to the store. The modifier keys held at the click fix the Kind, which
 * then travels unchanged to the store call. The account travels by its binder name and becomes the
 * store's folder only just before the deletion. Both sheets are opened without blocking, so the
 * document and the lock are checked again once the question is answered.
 */
#include "mainwindow/ui/ZVNEDocumentsAccountDeletion.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "database/ZVNEDocumentsManager.h"
#include "foundation/Localization.h"
#include "foundation/ZVNError.h"
#include "mainwindow/ZVNMenuRegistry.h"
#include "mainwindow/ui/ZVNMainMenuBar.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/MyAccount.h"
#include "platform/NotificationCenter.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace {

// Serves both as the registry's action and as the object name of each account entry, so entries
// can be told apart only by their data.
const QString eDocumentsAccountDeletionCommand = QStringLiteral("deleteEDocumentsForAccount:");

// The accounts offered: the binder's own accounts with e-documents that are still in use.
QStringList eDocumentsAccountDeletionAccounts(const ZVNWindowController& controller)
{
    QStringList names;
    // An empty list is also what keeps the registered item disabled, since enabledWhen asks this
    // function.
    if (!controller.document())
        return names;
    for (const auto& account : controller.document()->zvnData().allCurrentMyAccountsHavingEDocuments())
        if (account && !account->isInactive())
            names << account->myAccountName();
    return names;
}

// Clearing deletes the entries the menu owns, and their connections go with them, so refilling
// never leaves an old entry firing twice.
void eDocumentsAccountDeletionFill(ZVNWindowController& controller, QMenu* menu)
{
    menu->clear();
    for (const QString& name : eDocumentsAccountDeletionAccounts(controller)) {
        // Qt reads a single ampersand in a menu text as a mnemonic mark, so "A & B" is written "A
        // && B" to be drawn right. The data and the lambda keep the unchanged name, which the
        // later lookup needs.
        QAction* account = menu->addAction(QString(name).replace(QLatin1Char('&'), QLatin1String("&&")));
        account->setObjectName(eDocumentsAccountDeletionCommand);
        account->setData(name);
        QObject::connect(account, &QAction::triggered, &controller, [&controller, name] {
            // The keys are read at the click and not when the menu was filled, because they may
            // change while it stands open. Without a menu bar the keyboard is asked directly.
            ZVNMainMenuBar* bar = ZVNMainMenuBar::of(controller);
            const Qt::KeyboardModifiers held =
                bar ? bar->heldModifiers() : QGuiApplication::queryKeyboardModifiers();
            // Shift is tested first: Ctrl alone only beeps, Shift alone gives Rebuild, Shift with
            // Ctrl gives Complete.
            if (!held.testFlag(Qt::ShiftModifier)) {
                QApplication::beep();
                return;
            }
            ZVNEDocumentsAccountDeletion::askToDelete(controller, name,
                                                      held.testFlag(Qt::ControlModifier)
                                                          ? ZVNEDocumentsAccountDeletion::Kind::Complete
                                                          : ZVNEDocumentsAccountDeletion::Kind::Rebuild);
        });
    }
}

void eDocumentsAccountDeletionFailed(ZVNWindowController& controller, ZVNEDocumentsAccountDeletion::Kind kind,
                                     const QString& reason)
{
    QApplication::beep();
    const bool rebuild = kind == ZVNEDocumentsAccountDeletion::Kind::Rebuild;
    const QString title = localizedMiscString(rebuild ? QStringLiteral("rebuildingEdocumentsErrorTitle")
                                                      : QStringLiteral("deletingEdocumentsErrorTitle"));
    auto* alert = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::Ok, &controller.window());
    alert->setObjectName(QStringLiteral("eDocumentsOfAccountNotDeletedAlert"));
    // The reason is empty when deleteEDocumentsForAccount refused before reaching the store; the
    // placeholder then keeps the sentence whole.
    alert->setInformativeText(localizedMiscString(QStringLiteral("rebuildingEdocumentsErrorMessage"))
                                  .arg(reason.isEmpty() ? QStringLiteral("NULL") : reason));
    alert->setWindowModality(Qt::WindowModal);
    // open() returns at once and nobody keeps the pointer, so the box has to delete itself.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->open();
}

} // namespace

namespace ZVNEDocumentsAccountDeletion {

void registerMenuItem(ZVNWindowController& controller)
{
    ZVNMainMenuBar* bar = ZVNMainMenuBar::of(controller);
    if (!bar)
        return;
    ZVNMenuRegistry::Item item;
    item.menu = ZVNMenuRegistry::eDocumentsMenu;
    item.action = eDocumentsAccountDeletionCommand;
    item.title = localizedMiscString(QStringLiteral("edocumentsMenuTitleDeleteForAccount"));
    item.group = 90;
    item.shownWhile = ZVNMenuRegistry::Held::Shift;
    // Asked later and repeatedly, so it captures the controller by reference; the controller must
    // outlive the registry's item.
    item.enabledWhen = [&controller] {
        return controller.document() && !controller.isBinderLocked() &&
               !eDocumentsAccountDeletionAccounts(controller).isEmpty();
    };
    QAction* action = bar->registry().registerItem(std::move(item));
    // QAction::setMenu does not take ownership, so the window is the menu's parent and frees it.
    auto* accounts = new QMenu(action->text(), &controller.window());
    accounts->setObjectName(QStringLiteral("deleteEDocumentsForAccountMenu"));
    action->setMenu(accounts);
    QObject::connect(accounts, &QMenu::aboutToShow, &controller,
                     [&controller, accounts] { eDocumentsAccountDeletionFill(controller, accounts); });
}

QMessageBox* askToDelete(ZVNWindowController& controller, const QString& accountName, Kind kind)
{
    // The number picks the set of texts and the letter the part: Complete reads 314a for the
    // title, 314b for the message, 314c and 314d for the buttons; Rebuild reads the same letters
    // under 542.
    const QString number = kind == Kind::Complete ? QStringLiteral("314") : QStringLiteral("542");
    const auto text = [&number](const char* letter) {
        return localizedAlertString(number + QLatin1String(letter));
    };
    auto* alert = new QMessageBox(QMessageBox::Warning, text("a"), text("a"), QMessageBox::NoButton,
                                  &controller.window());
    alert->setObjectName(QStringLiteral("deleteEDocumentsForAccountAlert"));
    alert->setInformativeText(text("b").arg(accountName));
    QPushButton* remove = alert->addButton(text("c"), QMessageBox::AcceptRole);
    alert->addButton(text("d"), QMessageBox::RejectRole);
    alert->setDefaultButton(remove);
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<ZVNWindowController> guard(&controller);
    QObject::connect(alert, &QMessageBox::finished, &controller, [guard, alert, remove, accountName, kind] {
        // finished also comes for Escape and the other button, so only a click on the remove
        // button itself goes on.
        if (!guard || alert->clickedButton() != remove)
            return;
        QString reason;
        if (!deleteEDocumentsForAccount(*guard, accountName, kind, &reason)) {
            eDocumentsAccountDeletionFailed(*guard, kind, reason);
            return;
        }
        // Reached only after the store reported success; a failure has already returned with its
        // own alert.
        NotificationCenter::defaultCenter().post(
            QStringLiteral("ZVNAccountsBalancesShouldBeUpdatedNotification"));
    });
    alert->open();
    return alert;
}

bool deleteEDocumentsForAccount(const ZVNWindowController& controller, const QString& accountName, Kind kind,
                                QString* error)
{
    // The document may have been closed or the binder locked while the sheet was open. This
    // refusal leaves the error string untouched.
    if (!controller.document() || controller.isBinderLocked())
        return false;
    const QString folder =
        controller.document()->zvnData().myAccountAsDirectoryForAccountWithAnyRepresentation(accountName);
    ZVNEDocumentsManager& store = ZVNEDocumentsManager::sharedEDocumentsManager();
    ZVNError failure;
    // The store forgets the account's request dates with its records, so that the next download asks for
    // everything again.
    const bool deleted = kind == Kind::Complete ? store.deleteAllEDocumentsForAccount(folder, &failure)
                                                : store.cacheAndDeleteEDocumentsForIBAN(folder, &failure);
    // The error is written only for a failed store call, so on success the caller's string keeps
    // what it held.
    if (!deleted && error)
        *error = failure.localizedDescription();
    return deleted;
}

} // namespace ZVNEDocumentsAccountDeletion
