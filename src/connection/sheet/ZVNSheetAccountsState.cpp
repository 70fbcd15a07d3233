/*
 * Builds the table of accounts shown before an upload, with three columns per row: account name,
 * total of the orders and balance. Accounts come from the payments files of the current contract,
 * or else from the selected order, and rows of failed downloads are merged in with "?" as balance.
 * The pane first appears with its continue button disabled, and a short timer then reloads the
 * table and enables it. Separately, reports of accounts a bank did not match are gathered per bank
 * and handed out as a sorted list.
 */
#include "connection/sheet/ZVNSheetAccountsState.h"

#include "binder/ZVNData.h"
#include "connection/ZVNConnector.h"
#include "connection/sheet/ZVNConnectionSheetView.h"
#include "connection/sheet/ZVNConnectorDelegatesManager.h"
#include "connection/sheet/ZVNSheetCourse.h"
#include "database/ZVNSharedBankEntries.h"
#include "foundation/AmountHelpers.h"
#include "model/MyAccount.h"
#include "model/PaymentsFile.h"
#include "paymentfiles/ZVNOrdersListSource.h"
#include "rules/AccountRules.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTimer>

void ZVNSheetAccountsState::goPaneAccountsBalancesBeforeUpload()
{
    course_.hop([this] {
        // When the course refuses the move, the table and the button of the pane shown stay as
        // they are.
        if (!course_.move(ZVNConnectionEvent::AccountsBeforeUpload))
            return;
        course_.animate(QStringLiteral("accountsStateProgress"), true);
        course_.enable(QStringLiteral("accountsStateContinueButton"), false);
        if (course_.view())
            course_.view()->setTableRows(QStringLiteral("accountsStateTableView"), accountsState_);
    });
}

QString ZVNSheetAccountsState::ordersTotalForAccount(const QString& accountName) const
{
    // The hook is optional; without it the column stays empty.
    return sheet_.ordersListHooks().ordersTotalForAccount
               ? sheet_.ordersListHooks().ordersTotalForAccount(accountName)
               : QString();
}

QString ZVNSheetAccountsState::balanceOfAccount(const QString& representation) const
{
    Decimal balance;
    QDateTime date, updated;
    // A failed lookup resets the balance, so whatever the call may have written is not shown and
    // the default Decimal is formatted instead.
    if (!sheet_.data() || !sheet_.data()->getCurrentBalanceGetDateGetDateUpdatedForAccount(
                              &balance, &date, &updated, representation))
        balance = Decimal();
    return formattedAmountString(balance);
}

void ZVNSheetAccountsState::addSummaryRowForAccount(const QString& representation)
{
    const auto account =
        sheet_.data() ? sheet_.data()->myAccountWithAnyAccountRepresentation(representation) : nullptr;
    if (!account)
        return;
    const QString name = account->myAccountName();
    // Different representations can lead to the same account, so duplicates are found by account
    // name and not by the text passed in.
    for (const QStringList& row : accountsState_)
        if (row.value(0) == name)
            return;
    accountsState_.append({name, ordersTotalForAccount(name), balanceOfAccount(representation)});
}

void ZVNSheetAccountsState::addSummaryRowForUnMatchedAccount(const QString& entry)
{
    // An entry is either an IBAN, whose spaces are removed, or a file path whose folder names the
    // account: "/downloads/ACC1/file.xml" gives "ACC1".
    const QString representation = isSwissIBAN(entry) ? QString(entry).remove(QLatin1Char(' '))
                                                      : QFileInfo(QFileInfo(entry).path()).fileName();
    const auto account =
        sheet_.data() ? sheet_.data()->myAccountWithAnyAccountRepresentation(representation) : nullptr;
    if (!account)
        return;
    const QString name = account->myAccountName();
    for (const QStringList& row : failedAccountRows_)
        if (row.value(0) == name)
            return;
    failedAccountRows_.append({name, ordersTotalForAccount(name), QStringLiteral("?")});
}

void ZVNSheetAccountsState::setupAccountsBalances()
{
    // Only the normal rows are rebuilt; failedAccountRows_ is kept and merged in below.
    accountsState_.clear();
    ZVNData* data = sheet_.data();
    QStringList seen;
    if (data) {
        // The accounts of the payments files of the contract logged in to; without a contract (or before
        // the owner tells the files of one), those of the selected order's file.
        QList<std::shared_ptr<PaymentsFile>> files = paymentsFilesForCurrentContract();
        ZVNOrdersListSource* orders = sheet_.ordersDatasourceController();
        if (files.isEmpty() && orders)
            if (const auto file = orders->paymentsFileForSelectedOrder())
                files.append(file);
        for (const auto& file : files)
            for (const QString& representation : file->myAccounts())
                if (!seen.contains(representation))
                    seen.append(representation);
        const QString iban = orders ? orders->selectedMyIban() : QString();
        // The selected order's own IBAN is the last resort, used when no file has named an
        // account.
        if (seen.isEmpty() && !iban.isEmpty())
            seen.append(iban);
    }
    // Only accounts whose statements are downloaded and that the bank's side is matched to have a balance
    // to show.
    for (const QString& representation : seen) {
        // data is not null here, because seen is filled only inside the check above.
        const auto account = data->myAccountWithAnyAccountRepresentation(representation);
        if (account && account->wantsDownload() &&
            ZVNSharedBankEntries::sharedBankEntries().isBankAccountMatched(
                data->myAccountForBankConnectionForAccountWithAnyRepresentation(representation)))
            addSummaryRowForAccount(representation);
    }
    // Accounts whose download failed stay, after the others, so a missing balance is seen before paying.
    QStringList names;
    for (const QStringList& row : accountsState_)
        names.append(row.value(0));
    for (const QStringList& row : failedAccountRows_) {
        // An account that has both kinds of row keeps its place and its orders total, and only its
        // balance turns into "?". Index 2 exists because addSummaryRowForAccount writes three
        // columns.
        if (names.contains(row.value(0))) {
            for (QStringList& existing : accountsState_)
                if (existing.value(0) == row.value(0))
                    existing[2] = QStringLiteral("?");
            continue;
        }
        accountsState_.append(row);
    }
    goPaneAccountsBalancesBeforeUpload();
    // Read after the pane change, since a move that starts a connection advances the number. If
    // the number has changed again when the timer fires, the connection is over and its controls
    // are left alone. The owner as context also cancels the timer when it is destroyed.
    const quint64 number = course_.number();
    QTimer::singleShot(100, &course_.owner(), [this, number] {
        if (number == course_.number())
            reloadAccountsStateTableView();
    });
}

void ZVNSheetAccountsState::reloadAccountsStateTableView()
{
    // Undoes the waiting state that goPaneAccountsBalancesBeforeUpload set, so the user can go on
    // from here.
    course_.animate(QStringLiteral("accountsStateProgress"), false);
    course_.enable(QStringLiteral("accountsStateContinueButton"), true);
    if (course_.view())
        course_.view()->setTableRows(QStringLiteral("accountsStateTableView"), accountsState_);
}

void ZVNSheetAccountsState::flushDatasource()
{
    // Failed rows have to go too, or the next setupAccountsBalances would merge them in again. The
    // accounts gathered for matching are kept.
    accountsState_.clear();
    failedAccountRows_.clear();
    if (course_.view())
        course_.view()->setTableRows(QStringLiteral("accountsStateTableView"), accountsState_);
}

void ZVNSheetAccountsState::addAccountForBankInterfaceMatch(const QVariantMap& record)
{
    course_.hop([this, record] {
        const QString bank = record.value(QStringLiteral("bank")).toString();
        // Creates the bank's entry on its first record. The pair holds the user's accounts first
        // and the server's second; both are sets, so repeated records add nothing twice.
        auto& entry = accountsToMatchByBank_[bank];
        const QString account = record.value(QStringLiteral("account")).toString();
        if (!account.isEmpty())
            entry.first.insert(account);
        for (const QVariant& server : record.value(QStringLiteral("accountsOnServer")).toList())
            entry.second.insert(server.toString());
    });
}

QVariantList ZVNSheetAccountsState::accountsToMatch() const
{
    QVariantList items;
    for (auto bank = accountsToMatchByBank_.cbegin(); bank != accountsToMatchByBank_.cend(); ++bank) {
        // Sets have no fixed order, hence the sorting. User accounts B and A with server accounts
        // 2 and 1 give two items, A and B, each with the list 1, 2. A bank without an unmatched
        // user account gives none, and the order of the banks themselves is not fixed.
        QStringList servers(bank->second.cbegin(), bank->second.cend());
        servers.sort();
        QStringList mine(bank->first.cbegin(), bank->first.cend());
        mine.sort();
        for (const QString& account : mine)
            items.append(QVariantMap{{QStringLiteral("notMatchedMyAccount"), account},
                                     {QStringLiteral("accountsOnServer"), servers}});
    }
    return items;
}

QList<std::shared_ptr<PaymentsFile>>
ZVNSheetAccountsState::paymentsFilesForContract(const QString& contract) const
{
    ZVNOrdersListSource* orders = sheet_.ordersDatasourceController();
    if (contract.isEmpty() || !orders)
        return {};
    return orders->paymentsFilesForTelebankingContract(contract);
}

QList<std::shared_ptr<PaymentsFile>> ZVNSheetAccountsState::paymentsFilesForCurrentContract() const
{
    // Without a connector the result is empty, which makes setupAccountsBalances fall back to the
    // selected order.
    ZVNConnector* connector = course_.connector();
    return connector ? paymentsFilesForContract(connector->currentLoginContract())
                     : QList<std::shared_ptr<PaymentsFile>>();
}

void ZVNSheetAccountsState::showAccountsWithFailedDownloads(const QSet<QString>& failures)
{
    // The failed rows must be complete before setupAccountsBalances runs, as that is where they
    // are merged and the pane is shown.
    failedAccountRows_.clear();
    for (const QString& entry : failures)
        addSummaryRowForUnMatchedAccount(entry);
    setupAccountsBalances();
}
