/*
 * Collects the accounts to list, looks up a balance for each and shapes the result into maps of
 * display texts. snapshotOf comes first and reads the data object; infosFor and rowsFor then work
 * from the copied values and a source function handed in by the caller. Both ask for balances
 * through one helper, which keeps the rule about locked statements in a single place. A missing
 * balance never drops an account, it only leaves texts empty or replaced.
 */
#include "panes/ZVNAccountsBalances.h"

#include "binder/BinderSharedStores.h"
#include "binder/ZVNData.h"
#include "foundation/AmountHelpers.h"
#include "foundation/DateHelpers.h"
#include "foundation/Localization.h"
#include "model/MyAccount.h"

#include <QSet>

QList<ZVNAccountsBalances::AccountSnapshot> ZVNAccountsBalances::snapshotOf(const ZVNData& data)
{
    const QStringList wanted = data.activeMyAccountNamesWantingDownload();
    // Serves only as a filter; the order of the result comes from allOrderedMyAccountNames.
    const QSet<QString> listed(wanted.cbegin(), wanted.cend());
    QList<AccountSnapshot> accounts;
    for (const QString& name : data.allOrderedMyAccountNames()) {
        if (!listed.contains(name))
            continue;
        const auto account = data.myAccountWithName(name);
        if (!account)
            continue;
        AccountSnapshot snapshot;
        snapshot.name = name;
        snapshot.currency = account->myCurrency().isEmpty() ? QStringLiteral("CHF") : account->myCurrency();
        snapshot.iban = account->myIBAN();
        snapshot.interfaceShortName = account->shortNameOfConnectionInterfaceID();
        snapshot.statementsLocked = data.areExtractsForAccountLocked(name);
        accounts.append(snapshot);
    }
    return accounts;
}

ZVNAccountsBalances::BalanceSource ZVNAccountsBalances::storeSourceFor(const ZVNData& data)
{
    // The function holds a reference to data, not a copy, so it must not be called after that
    // object is gone.
    return [&data](const QString& iban) -> std::optional<Balance> {
        if (iban.isEmpty())
            return std::nullopt;
        const auto answer = BinderSharedStores::current().currentBalanceForAccountOfData(iban, data);
        if (!answer)
            return std::nullopt;
        return Balance{answer->balance, answer->date};
    };
}

namespace {

// Answers none without calling the source when the statements are locked, the IBAN is empty or the
// source is an empty std::function, whose call would throw.
std::optional<ZVNAccountsBalances::Balance>
accountsBalancesOf(const ZVNAccountsBalances::AccountSnapshot& account,
                   const ZVNAccountsBalances::BalanceSource& source)
{
    // Locked statements show nothing of their contents, the balance included.
    if (account.statementsLocked || account.iban.isEmpty() || !source)
        return std::nullopt;
    return source(account.iban);
}

} // namespace

QList<QVariantMap> ZVNAccountsBalances::infosFor(const QList<AccountSnapshot>& accounts,
                                                 const BalanceSource& source)
{
    QList<QVariantMap> infos;
    infos.reserve(accounts.size());
    const QString atDate = localizedMiscString(QStringLiteral("zv5SummaryAtDateLabel"));
    for (const AccountSnapshot& account : accounts) {
        const auto balance = accountsBalancesOf(account, source);
        // Without a balance this stays empty, and the entry below becomes the currency followed by
        // a blank.
        const QString amount = balance ? formattedAmountString(balance->amount) : QString();
        // A balance with an invalid date still shows its amount, but isUpToDate turns false.
        const QString date = balance && balance->date.isValid() ? dottedDateString(balance->date) : QString();
        infos.append(
            QVariantMap{{QStringLiteral("account"), account.name},
                        {QStringLiteral("amount"), QStringLiteral("%1 %2").arg(account.currency, amount)},
                        {QStringLiteral("date"), QStringLiteral("%1 %2").arg(atDate, date)},
                        {QStringLiteral("isUpToDate"), !amount.isEmpty() && !date.isEmpty()}});
    }
    return infos;
}

QList<QVariantMap> ZVNAccountsBalances::rowsFor(const QList<AccountSnapshot>& accounts,
                                                const BalanceSource& source)
{
    const auto row = [](const char* type, const QString& nameOrDate, const QString& amount,
                        const QString& status) {
        return QVariantMap{{QStringLiteral("type"), QString::fromLatin1(type)},
                           {QStringLiteral("nameOrDate"), nameOrDate},
                           {QStringLiteral("amount"), amount},
                           {QStringLiteral("status"), status}};
    };
    QList<QVariantMap> rows{
        row("title", localizedMiscString(QStringLiteral("AccountsBalancesTitle")), {}, {}),
        row("empty", {}, {}, {})};
    for (const AccountSnapshot& account : accounts) {
        rows.append(row("accName", account.name, {}, {}));
        const auto balance = accountsBalancesOf(account, source);
        // The same replacement text stands for each reason a balance can be missing: locked
        // statements, no IBAN or no answer from the source.
        rows.append(row("dateAndAmount",
                        balance ? dottedDateString(balance->date)
                                : localizedMiscString(QStringLiteral("neverConnectedToBankAccount")),
                        balance ? formattedAmountString(balance->amount) : QString(),
                        account.interfaceShortName));
        // Every account adds three rows to the two at the top, so two accounts make eight.
        rows.append(row("empty", {}, {}, {}));
    }
    return rows;
}

int ZVNAccountsBalances::expandedDividerPosition(int splitHeight, int rows, int rowHeight)
{
    // The pane gets the height its rows want, at most a third of the split view, plus 40. With a
    // height of 600, 8 rows of 17 want 166 and put the divider at 394; 20 rows want 370, are held
    // to 200 and give 360.
    return splitHeight - (qMin(wantedHeight(rows, rowHeight), splitHeight / 3) + 40);
}
