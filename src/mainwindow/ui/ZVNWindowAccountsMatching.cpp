// The main window's side of matching own accounts with the identifiers a bank uses for them: the records
// built from what a connection gathered, the sheet on the window, and what OK changes.
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "connection/ZVNAccountsMatching.h"
#include "connection/ui/ZVNMatchAccountsSheetController.h"
#include "database/ZVNSharedMyAccountsManager.h"
#include "foundation/ModifierKeys.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/MyAccount.h"
#include "panes/ZVNManageMyAccounts.h"
#include "panes/ui/ZVNSplitViewController.h"
#include "platform/NotificationCenter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

void ZVNWindowController::updateBalanceOfAccount(const QString& accountName)
{
    ZVNDocument* shown = document();
    // Until a bank connection can fetch the balance, the refresh arrow says so by a beep instead of doing
    // nothing without a word.
    if (!shown || isBinderLocked() || !shown->zvnData().myAccountWithName(accountName) || !balanceFetcher_) {
        QApplication::beep();
        return;
    }
    balanceFetcher_(*this, accountName);
}

void ZVNWindowController::setBalanceFetcher(
    std::function<void(ZVNWindowController&, const QString& accountName)> fetcher)
{
    balanceFetcher_ = std::move(fetcher);
}

void ZVNWindowController::refreshAccountsBalances()
{
    if (balancesSplitViewController_)
        balancesSplitViewController_->setupDatasource();
}

bool ZVNWindowController::checkMyAccountsAreComplete()
{
    ZVNDocument* shown = document();
    QString title;
    QString message;
    if (!shown || !ZVNManageMyAccounts::areSomeMyAccountsUncompleted(shown->zvnData(), &message, &title))
        return false;
    QApplication::beep();
    auto* alert = new QMessageBox(QMessageBox::Warning, title, message, QMessageBox::Ok, &window());
    alert->setObjectName(QStringLiteral("incompleteMyAccountsAlert"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->open();
    return true;
}

void ZVNWindowController::checkMyAccountsAreCompleteWhenShown()
{
    if (!completenessCheckPending_) {
        // Once the binder is unlocked by its password, the check waiting for it runs.
        connect(this, &ZVNWindowController::binderLockChanged, this,
                &ZVNWindowController::runPendingCompletenessCheck, Qt::UniqueConnection);
    }
    completenessCheckPending_ = true;
    // Queued: the opening ends first (the window takes the binder; a protected one asks for its password).
    QTimer::singleShot(0, this, &ZVNWindowController::runPendingCompletenessCheck);
}

void ZVNWindowController::runPendingCompletenessCheck()
{
    if (!completenessCheckPending_ || !window().isVisible() || !document() || isBinderLocked())
        return;
    completenessCheckPending_ = false;
    // One alert at a time: a binder opened again while its alert is still up adds none.
    for (auto* shown : window().findChildren<QMessageBox*>(QStringLiteral("incompleteMyAccountsAlert")))
        if (shown->isVisible())
            return;
    checkMyAccountsAreComplete();
}

void ZVNWindowController::matchAccountForBankInterfaceWithModalDelegateInfosMatchAutomatically(
    QObject* /*modalDelegate*/, const QList<QVariantMap>& infos, bool matchAutomatically)
{
    ZVNDocument* shown = document();
    if (!shown || isBinderLocked())
        return;
    const QList<QVariantMap> rows =
        ZVNAccountsMatching::recordsToMatch(shown->zvnData(), infos, matchAutomatically);
    if (!rows.isEmpty())
        raiseMatchAccountsSheetWithInfo(rows);
}

void ZVNWindowController::forceRaiseMatchAccountsSheet(const QVariantMap& userInfo)
{
    ZVNDocument* shown = document();
    if (!shown || isBinderLocked())
        return;
    const QString named = userInfo.value(QStringLiteral("notMatchedMyAccount")).toString();
    if (named.isEmpty())
        return;
    std::shared_ptr<MyAccount> own = shown->zvnData().myAccountWithName(named);
    if (!own)
        own = shown->zvnData().myAccountWithAnyAccountRepresentation(named);
    if (!own)
        return;
    // Alt asks again whatever is matched, with the accounts the bank's statement files name as well.
    const bool everything = isOptionKeyDown();
    const ZVNSharedMyAccountsManager& registry = ZVNSharedMyAccountsManager::sharedMyAccountsManager();
    const QStringList onServer =
        everything ? registry.allAccountsForBankConnectionForBankCheckingAbstracts(own->myBank())
                   : registry.allAccountsForBankConnectionForBank(own->myBank());
    const QVariantMap record{{QStringLiteral("notMatchedMyAccount"), own->myAccountName()},
                             {QStringLiteral("accountsOnServer"), onServer}};
    matchAccountForBankInterfaceWithModalDelegateInfosMatchAutomatically(nullptr, {record}, !everything);
}

ZVNMatchAccountsSheetController* ZVNWindowController::matchAccountsSheetController() const
{
    return zvnMatchAccountsSheetController_;
}

void ZVNWindowController::raiseMatchAccountsSheetWithInfo(const QList<QVariantMap>& rows)
{
    if (!zvnMatchAccountsSheetController_)
        zvnMatchAccountsSheetController_ = new ZVNMatchAccountsSheetController(&window_);
    ZVNMatchAccountsSheetController* sheet = zvnMatchAccountsSheetController_;
    // The kept sheet answers only the rows it was last opened with.
    disconnect(sheet, &QDialog::finished, this, nullptr);
    sheet->setupWithInfos(rows);
    // The choices go into the binder the sheet was opened on, never into one shown after it.
    QPointer<ZVNDocument> target(document());
    connect(sheet, &QDialog::finished, this, [this, sheet, target](int code) {
        if (code != 1 || !target || target != document())
            return;
        ZVNData& data = target->zvnData();
        const QList<QVariantMap> applied =
            ZVNAccountsMatching::applyMatchedRecords(data, sheet->myAccountsDictionaries());
        if (applied.isEmpty())
            return;
        ZVNSharedMyAccountsManager::sharedMyAccountsManager().updateSharedMyAccountsWithMatchDictionaries(
            applied);
        // Own accounts are not undoable: what the user confirmed is written at once (a failed save is
        // reported by the binder and the change stays to be saved).
        target->saveWithWaitPanel();
        NotificationCenter::defaultCenter().post(QStringLiteral("ZVNTableViewShouldReloadDataNotification"));
        NotificationCenter::defaultCenter().post(
            QStringLiteral("ZVNAccountsBalancesShouldBeUpdatedNotification"), this);
    });
    sheet->open();
}
