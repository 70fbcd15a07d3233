#include "panes/ZVNManageMyAccounts.h"

#include "foundation/Localization.h"
#include "foundation/StringExtensions.h"
#include "model/MyAccount.h"
#include "model/Payment.h"
#include "platform/NotificationCenter.h"
#include "rules/AccountRules.h"

namespace {

const QString& manageMyAccountsDebitAction()
{
    static const QString action = QStringLiteral("debitSelectedPayments:");
    return action;
}

QString manageMyAccountsWithoutBlanks(QString text)
{
    text.remove(QLatin1Char(' '));
    return text;
}

} // namespace

ZVNManageMyAccounts::ZVNManageMyAccounts(const ZVNData& data)
    : accounts_(data.copiedIndexedMyAccounts())
{
    // The rows: the binder's, without rows of accounts it no longer has, then a row for every account the
    // rows missed (an account must stay reachable, or it could be neither edited nor deleted).
    QSet<QString> listed;
    for (const MenuItem& item : data.copiedMyAccountsMenuItems()) {
        if (item.isSeparator) {
            rows_.append(item);
        } else if (accounts_.contains(item.title) && !listed.contains(item.title)) {
            listed.insert(item.title);
            rows_.append(item);
        }
    }
    QStringList missed;
    for (const auto& account : data.allMyAccounts())
        if (account && accounts_.contains(account->myAccountName()) && !listed.contains(account->myAccountName())) {
            listed.insert(account->myAccountName());
            missed.append(account->myAccountName());
        }
    for (auto it = accounts_.cbegin(); it != accounts_.cend(); ++it)
        if (!listed.contains(it.key())) {
            listed.insert(it.key());
            missed.append(it.key());
        }
    for (const QString& name : std::as_const(missed))
        rows_.append(MenuItem{false, name, manageMyAccountsDebitAction()});
    for (auto it = accounts_.cbegin(); it != accounts_.cend(); ++it)
        renamed_.insert(it.key(), it.key());
    // A binder without accounts opens empty: the user adds the first with "+", as with every other one. A
    // ready-made account would stay behind, untouched, and hold up OK.
}

// --- Rows --------------------------------------------------------------------------------------------------

QString ZVNManageMyAccounts::titleOfRow(int row) const
{
    if (row < 0 || row >= rows_.size())
        return QString();
    return rows_.at(row).isSeparator ? QStringLiteral("----------------------") : rows_.at(row).title;
}

std::shared_ptr<MyAccount> ZVNManageMyAccounts::accountAtRow(int row) const
{
    if (row < 0 || row >= rows_.size() || rows_.at(row).isSeparator)
        return nullptr;
    return accounts_.value(rows_.at(row).title);
}

int ZVNManageMyAccounts::rowOfAccountNamed(const QString& name) const
{
    for (int row = 0; row < rows_.size(); ++row)
        if (!rows_.at(row).isSeparator && rows_.at(row).title == name)
            return row;
    return -1;
}

QStringList ZVNManageMyAccounts::accountRowTitles() const
{
    QStringList titles;
    for (const MenuItem& item : rows_)
        if (!item.isSeparator)
            titles.append(item.title);
    return titles;
}

QList<std::shared_ptr<MyAccount>> ZVNManageMyAccounts::accountsInRowOrder() const
{
    QList<std::shared_ptr<MyAccount>> accounts;
    for (const QString& title : accountRowTitles())
        if (const auto account = accounts_.value(title))
            accounts.append(account);
    return accounts;
}

// --- Editing -----------------------------------------------------------------------------------------------

QString ZVNManageMyAccounts::untitledName() const
{
    QStringList names = accountRowTitles();
    names.append(accounts_.keys());
    return incrementedStringForStringsInArray(localizedMiscString(QStringLiteral("defaultMyAccountName")), names);
}

int ZVNManageMyAccounts::newAccount()
{
    auto account = MyAccount::create();
    const QString name = untitledName();
    account->setMyAccountName(name);
    accounts_.insert(name, account);
    rows_.append(MenuItem{false, name, manageMyAccountsDebitAction()});
    return int(rows_.size()) - 1;
}

bool ZVNManageMyAccounts::deleteRow(int row)
{
    if (row < 0 || row >= rows_.size())
        return false;
    const MenuItem item = rows_.takeAt(row);
    if (!item.isSeparator && accounts_.remove(item.title) > 0) {
        // The payments debited from it are told by its name at opening.
        modified_.insert(renamed_.value(item.title, item.title));
        modified_.insert(item.title);
        renamed_.remove(item.title);
    }
    return true;
}

QString ZVNManageMyAccounts::renameAccount(const QString& oldName, const QString& wanted, bool* duplicated)
{
    if (duplicated)
        *duplicated = false;
    const auto account = accounts_.value(oldName);
    const QString trimmed = wanted.trimmed();
    if (!account || trimmed == oldName)
        return oldName;
    QString name = trimmed;
    if (name.isEmpty()) {
        name = untitledName();
    } else if (accounts_.contains(name)) {
        if (duplicated)
            *duplicated = true;
        name = untitledName();
    } else {
        modified_.insert(oldName);
        if (account->isPostalAccount())
            account->copyAccountToTaxDebitAccount();
    }
    account->setMyAccountName(name);
    accounts_.remove(oldName);
    accounts_.insert(name, account);
    for (MenuItem& item : rows_)
        if (!item.isSeparator && item.title == oldName)
            item.title = name;
    if (renamed_.contains(oldName))
        renamed_.insert(name, renamed_.take(oldName));
    return name;
}

// --- Checks ------------------------------------------------------------------------------------------------

ZVNManageMyAccounts::Field ZVNManageMyAccounts::fieldForAccessor(const QString& accessor)
{
    static const QHash<QString, Field> fields = {{QStringLiteral("myAccountName"), Field::Name},
                                                 {QStringLiteral("myBankNameShortUserDefined"), Field::BankShort},
                                                 {QStringLiteral("myAccount"), Field::Account},
                                                 {QStringLiteral("myName"), Field::HolderName},
                                                 {QStringLiteral("myAdress"), Field::Adress},
                                                 {QStringLiteral("myZip"), Field::Zip},
                                                 {QStringLiteral("myCity"), Field::City},
                                                 {QStringLiteral("myTelebankingContract"), Field::Contract},
                                                 {QStringLiteral("myClearing"), Field::Clearing},
                                                 {QStringLiteral("myIBAN"), Field::IBAN}};
    return fields.value(accessor, Field::None);
}

QString ZVNManageMyAccounts::titleForAccessor(const QString& accessor, bool bankAccount)
{
    static const QHash<QString, QString> titles = {
        {QStringLiteral("myAccountName"), QStringLiteral("labelAccountName")},
        {QStringLiteral("myClearing"), QStringLiteral("labelClearing")},
        {QStringLiteral("myBankNameShortUserDefined"), QStringLiteral("labelBankShort")},
        {QStringLiteral("myAccount"), QStringLiteral("labelAccountNumber")},
        {QStringLiteral("myIBAN"), QStringLiteral("labelIBAN")},
        {QStringLiteral("myName"), QStringLiteral("labelAccountHolder")},
        {QStringLiteral("myAdress"), QStringLiteral("labelAdress")},
        {QStringLiteral("myZip"), QStringLiteral("labelZipCity")},
        {QStringLiteral("myCity"), QStringLiteral("labelZipCity")}};
    if (accessor == QLatin1String("myTelebankingContract"))
        return localizedMiscString(bankAccount ? QStringLiteral("labelContractBank")
                                               : QStringLiteral("labelContractPost"));
    const QString key = titles.value(accessor);
    return key.isEmpty() ? QStringLiteral("?") : localizedMiscString(key);
}

ZVNManageMyAccounts::Fault ZVNManageMyAccounts::faultFor(const std::shared_ptr<MyAccount>& account, Field field,
                                                         const QString& messageKey,
                                                         const QString& informative) const
{
    Fault fault;
    fault.accountName = account->myAccountName();
    fault.field = field;
    fault.messageKey = messageKey;
    fault.message = localizedAlertString(messageKey);
    fault.informative = informative;
    return fault;
}

ZVNManageMyAccounts::Fault ZVNManageMyAccounts::check()
{
    const QList<std::shared_ptr<MyAccount>> accounts = accountsInRowOrder();

    // An incomplete account. A bank account without IBAN takes a Swiss IBAN typed as its number; without
    // one it is left to the IBAN check, which says what is wrong more precisely.
    for (const auto& account : accounts) {
        QString accessor;
        if (account->isRequiredCompleteGetAccessor(&accessor))
            continue;
        if (account->isBankAccount() && account->storedMyIBAN().isEmpty()) {
            const QString number = account->myAccount();
            if (!isSwissIBAN(number))
                continue;
            account->setMyIBAN(manageMyAccountsWithoutBlanks(number));
            if (account->isRequiredCompleteGetAccessor(&accessor))
                continue;
        }
        Fault fault = faultFor(account, fieldForAccessor(accessor), QStringLiteral("98a"),
                               localizedAlertString(QStringLiteral("98b"))
                                   .arg(titleForAccessor(accessor, account->isBankAccount())));
        fault.message = fault.message.arg(account->myAccountName());
        if (fault.field == Field::None)
            fault.field = Field::Name;
        return fault;
    }
    for (const auto& account : accounts)
        if (!account->isPostAccountOK())
            return faultFor(account, Field::Account, QStringLiteral("myAccountsPostAccountA"),
                            localizedAlertString(QStringLiteral("myAccountsPostAccountB")).arg(account->myAccount()));
    for (const auto& account : accounts)
        if (!account->isMyTaxesDebitAccountOK())
            return faultFor(account, Field::TaxesDebitAccount, QStringLiteral("myAccountsPostAccountA"),
                            localizedAlertString(QStringLiteral("myAccountsPostAccountB"))
                                .arg(account->myTaxesDebitAccount()));
    for (const auto& account : accounts) {
        const int error = account->isBankAccountOKError();
        if (error == 1)
            return faultFor(account, Field::Account, QStringLiteral("44a"), localizedAlertString(QStringLiteral("44b")));
        if (error == 2)
            return faultFor(account, Field::Account, QStringLiteral("43a"), localizedAlertString(QStringLiteral("43b")));
    }
    for (const auto& account : accounts) {
        if (account->isCashAccount())
            continue;
        const QString iban = account->myIBAN();
        if (iban.isEmpty()) {
            const QString number = account->myAccount();
            if (isSwissIBAN(number)) {
                account->setMyIBAN(manageMyAccountsWithoutBlanks(number));
                continue;
            }
            return faultFor(account, Field::IBAN, QStringLiteral("85a"),
                            localizedAlertString(QStringLiteral("85b")).arg(account->myAccountName()));
        }
        if (!isSwissIBAN(iban))
            return faultFor(account, Field::IBAN, QStringLiteral("85a"),
                            localizedAlertString(QStringLiteral("85c")).arg(account->myAccountName()));
    }
    for (const auto& account : accounts) {
        if (account->isBankAccount() || account->isCashAccount())
            continue;
        if (formattedIBAN(ibanForPostalAccount(account->myAccount())) != formattedIBAN(account->myIBAN()))
            return faultFor(account, Field::IBAN, QStringLiteral("348a"),
                            localizedAlertString(QStringLiteral("348b"))
                                .arg(formattedIBAN(account->myIBAN()), account->myAccount()));
    }
    return Fault();
}

// --- Saving ------------------------------------------------------------------------------------------------

void ZVNManageMyAccounts::applyTo(ZVNData& data, const PaymentList& currentPayments) const
{
    for (const auto& account : accounts_)
        account->setWantsDownload(!account->shortNameOfConnectionInterfaceIDIfImplemented().isEmpty());

    // Payments follow their renamed accounts. Names may be swapped or passed along (A->B while B->C), so
    // every moved name first goes to a name no account can bear, then to its new one: moving A to B at
    // once would mix A's payments with those of the B that is leaving.
    QList<QPair<QString, QString>> moves;
    for (auto it = renamed_.cbegin(); it != renamed_.cend(); ++it)
        if (it.key() != it.value())
            moves.append({it.value(), it.key()});
    for (int i = 0; i < moves.size(); ++i)
        data.reindexAllPaymentsWithOldMyAccountNameNewMyAccountName(
            moves.at(i).first, QStringLiteral("\x1f%1\x1f").arg(i));
    for (int i = 0; i < moves.size(); ++i)
        data.reindexAllPaymentsWithOldMyAccountNameNewMyAccountName(QStringLiteral("\x1f%1\x1f").arg(i),
                                                                     moves.at(i).second);

    data.replaceIndexedMyAccountsMenus(accounts_, rows_);
    data.setAllMyAccountsMenuItemsTitles(ZVNData::menuItemsTitlesForMenuItems(rows_));

    // The current payments carry their account's numbers: they take the edited ones, and a payment of a
    // deleted account is no longer debited (it would be exported from an account the binder lacks).
    for (const auto& payment : currentPayments) {
        if (!payment)
            continue;
        const QString name = payment->myAccountName();
        if (name.isEmpty())
            continue;
        if (accounts_.contains(name))
            data.debitAPaymentWithAccount(payment, name);
        else if (modified_.contains(name))
            data.doNotDebitAPayment(payment);
    }

    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.post(QStringLiteral("ZVNMyAccountsListHasChangedNotification"), &modified_);
    for (const char* name : {"ZVNButtonBarShouldBeUptadedNotification", "ZVNStatusHasBeenModifiedNotification",
                             "ZVNAccountsBalancesShouldBeUpdatedNotification",
                             "ZVNMyAccountsAbstractsShouldBeUpdatedNotification"})
        center.post(QString::fromLatin1(name));
}
