// The binder's own accounts: found from any written form, listed by bank, contract and e-documents, and kept
// in the user's order by the own-accounts menu.
#include "binder/ZVNData.h"
#include "binder/ZVNDocPrefs.h"

#include "foundation/DataTreePaths.h"
#include "foundation/StringExtensions.h"
#include "model/MyAccount.h"
#include "platform/NotificationCenter.h"
#include "rules/AccountRules.h"

#include <QSet>

namespace {

// IBANs are compared without regard to letter case: "ch93…" and "CH93…" name one account.
bool myAccountsSameIban(const QString& iban, const QString& text)
{
    // Two empty strings compare as equal, so both sides must hold text. Otherwise every account
    // without an IBAN would match an empty input.
    return !iban.isEmpty() && !text.isEmpty() && iban.compare(text, Qt::CaseInsensitive) == 0;
}

// This comparison is exact and minds letter case. Testing only the field is enough to rule out an
// empty match, because an empty text can't equal a field that holds something.
bool myAccountsSameText(const QString& field, const QString& text)
{
    return !field.isEmpty() && field == text;
}

// A field stored with blanks is met by the raw text, one stored without them by the cleaned text,
// so each field is tried against both.
bool myAccountsMatchesExactly(const MyAccount& account, const QString& raw, const QString& clean)
{
    const QString fields[] = {account.myAccountName(), account.myAccount(), account.myAccountForBankConnection(),
                              account.myAccountForBankConnectionAsDirectory()};
    for (const QString& field : fields) {
        if (myAccountsSameText(field, raw) || myAccountsSameText(field, clean))
            return true;
    }
    // The IBAN is the one field compared without regard to letter case; the four fields above must
    // agree exactly.
    const QString iban = account.myIBAN();
    return myAccountsSameIban(iban, raw) || myAccountsSameIban(iban, clean);
}

// The bank-connection identifier that stands for "no matching account at the bank" counts as absent.
QString myAccountsConnectionAccount(const MyAccount& account)
{
    const QString identifier = account.myAccountForBankConnection();
    return identifier == QLatin1String("ZVN_NOT_FOUND") ? QString() : identifier;
}

} // namespace

// --- Look-up by any representation ------------------------------------------------------------------------

std::shared_ptr<MyAccount> ZVNData::myAccountWithAnyAccountRepresentation(const QString& representation) const
{
    // Three passes go over the whole list, from the strictest to the loosest: exact fields, an
    // IBAN worked out from the text, then a piece of an IBAN. Each pass ends before the next
    // begins, so an exact match on the last account beats a partial match on the first.
    const QString raw = representation;
    const QString clean = stringByRemovingCRAndSpaces(raw);
    // Text that cleans to nothing names no account. Without this return, a raw text of blanks
    // alone would still go through the later passes.
    if (clean.isEmpty())
        return nullptr;
    // The first match in list order wins, so the order of allMyAccounts_ decides between accounts
    // that share a field. setAllIndexedMyAccounts keeps that order for this reason.
    for (const auto& account : allMyAccounts_) {
        if (account && myAccountsMatchesExactly(*account, raw, clean))
            return account;
    }
    for (const auto& account : allMyAccounts_) {
        if (!account)
            continue;
        // The text is combined with the clearing of the account being tested, so the same text can
        // give a different IBAN for each account. It counts only when the result equals the IBAN
        // that this account already stores.
        const QString computed = ibanWithClearingAndAccount(raw, account->myClearing());
        if (!computed.isEmpty() && myAccountsSameIban(account->myIBAN(), computed))
            return account;
    }
    // A piece of an IBAN names an account only when no other own IBAN holds it too.
    const QString piece = raw.toUpper();
    // Pieces and IBANs are all put in upper case, because the contains() below minds letter case.
    const QString savy = IBANSavyString(raw).toUpper();
    std::shared_ptr<MyAccount> candidate;
    for (const auto& account : allMyAccounts_) {
        if (!account)
            continue;
        const QString iban = account->myIBAN().toUpper();
        if (iban.isEmpty())
            continue;
        // Every string contains the empty string, so an empty piece must be ruled out first or
        // each account with an IBAN would count as a holder.
        const bool holds = (!piece.isEmpty() && iban.contains(piece)) || (!savy.isEmpty() && iban.contains(savy));
        if (!holds)
            continue;
        // A second holder makes the text ambiguous, and no account is better than a wrong one.
        // With the IBANs CH930011 and CH440012, "0011" finds the first account, while "001" is
        // held by both and gives null.
        if (candidate)
            return nullptr;
        candidate = account;
    }
    return candidate;
}

// Unlike the single look-up this collects all matches in list order, so a piece of an IBAN held by
// several accounts returns each of them. It does not compute an IBAN from the clearing.
ZVNData::MyAccountList ZVNData::myAccountsWithAnyAccountRepresentation(const QString& representation) const
{
    MyAccountList found;
    const QString raw = representation;
    const QString clean = stringByRemovingCRAndSpaces(raw);
    if (clean.isEmpty())
        return found;
    for (const auto& account : allMyAccounts_) {
        if (!account)
            continue;
        // The folder name derived from the account number is accepted too, so such a folder name
        // leads back to its account. The single look-up does not try it.
        const QString folder = accountFolderNameForAccount(account->myAccount());
        const bool matches = myAccountsMatchesExactly(*account, raw, clean) || myAccountsSameText(folder, raw)
                             || myAccountsSameText(folder, clean)
                             || (!account->myIBAN().isEmpty()
                                 && account->myIBAN().contains(raw, Qt::CaseInsensitive));
        // Shared pointers compare by address: the same object listed twice is returned once, but
        // two objects with equal fields are both returned.
        if (matches && !found.contains(account))
            found.append(account);
    }
    return found;
}

// A Swiss IBAN is answered from the text itself and a postal account by conversion, without asking
// whether the binder owns such an account. Only other forms are looked up among the own accounts.
QString ZVNData::myIBANForAccountWithAnyRepresentation(const QString& representation) const
{
    QString iban;
    if (isSwissIBAN(representation)) {
        iban = representation;
    } else if (isValidPostalAccount(representation)) {
        iban = ibanForPostalAccount(representation);
    } else if (const auto account = myAccountWithAnyAccountRepresentation(representation)) {
        iban = account->myIBAN();
    }
    // A null IBAN is passed on as null, so a caller can tell it from text. One that was found
    // loses its spaces: "CH93 0076" becomes "CH930076".
    if (iban.isNull())
        return iban;
    iban.remove(QLatin1Char(' '));
    return iban;
}

// The result is null when the text resolves to no account. lastOrderNumberForAccount relies on
// that to recognise an unknown account.
QString ZVNData::myAccountNameWithAnyAccountRepresentation(const QString& representation) const
{
    const auto account = myAccountWithAnyAccountRepresentation(representation);
    return account ? account->myAccountName() : QString();
}

QString ZVNData::myAccountNumberWithAnyAccountRepresentation(const QString& representation) const
{
    const auto account = myAccountWithAnyAccountRepresentation(representation);
    return account ? account->myAccount() : QString();
}

QString ZVNData::myAccountForBankConnectionForAccountWithAnyRepresentation(const QString& representation) const
{
    const auto account = myAccountWithAnyAccountRepresentation(representation);
    return account ? account->myAccountForBankConnection() : QString();
}

QString ZVNData::myAccountAsDirectoryForAccountWithAnyRepresentation(const QString& representation) const
{
    // An account without a directory name answers with its IBAN instead. A null string comes back
    // when the text names no account.
    const auto account = myAccountWithAnyAccountRepresentation(representation);
    if (!account)
        return QString();
    const QString folder = account->myAccountForBankConnectionAsDirectory();
    return folder.isEmpty() ? account->myIBAN() : folder;
}

// This only says that the text resolves to an own account. Whether that account carries a
// bank-connection identifier is not looked at.
bool ZVNData::couldFindBankConnectionAccount(const QString& representation) const
{
    return myAccountWithAnyAccountRepresentation(representation) != nullptr;
}

bool ZVNData::doesMyAccountWithAnyRepresentationWantISO20022(const QString& representation) const
{
    const auto account = myAccountWithAnyAccountRepresentation(representation);
    return account && account->wantsISO20022();
}

// An unknown account counts as locked, just like a known one that has never connected.
bool ZVNData::areExtractsForAccountLocked(const QString& representation) const
{
    const auto account = myAccountWithAnyAccountRepresentation(representation);
    return !account || !account->hasConnectedOnce();
}

// One and the same account must carry both the contract and the text. The text is compared as it
// stands, without cleaning, and here even the IBAN must agree in letter case.
bool ZVNData::accountBelongsToContract(const QString& accountText, const QString& contract) const
{
    for (const auto& account : allMyAccounts_) {
        if (!account || account->myTelebankingContract() != contract)
            continue;
        if (myAccountsSameText(account->myAccount(), accountText)
            || myAccountsSameText(account->myAccountForBankConnection(), accountText)
            || myAccountsSameText(account->myAccountForBankConnectionAsDirectory(), accountText)
            || myAccountsSameText(account->myIBAN(), accountText))
            return true;
    }
    return false;
}

// --- By name ------------------------------------------------------------------------------------------------

QString ZVNData::myAccountForMyAccountNamed(const QString& name) const
{
    const auto account = myAccountWithName(name);
    return account ? account->myAccount() : QString();
}

// A name without an account counts as active. allActiveMyAccountsMenuItems therefore keeps a menu
// item whose account is not found and hides only those known to be inactive.
bool ZVNData::isMyAccountNamedActive(const QString& name) const
{
    const auto account = myAccountWithName(name);
    return !account || !account->isInactive();
}

// The index by name is asked, not the list, so an account that was only appended to allMyAccounts_
// does not count until addAMyAccount has indexed it.
bool ZVNData::doesThisMyAccountNameAllreadyExist(const QString& name) const
{
    return myAccountsByName_.contains(name);
}

// The account debited last is proposed as long as its name is still indexed. Failing that, the
// binder's single active account is proposed, and with several active ones there is no proposal.
// An active "Main" beside an inactive "Old" gives "Main"; two active accounts give an empty
// string.
QString ZVNData::automaticDebitMyAccountName() const
{
    const QString last = docPrefs_ ? docPrefs_->lastDebitedMyAccount() : QString();
    if (!last.isEmpty() && doesThisMyAccountNameAllreadyExist(last))
        return last;
    QString only;
    for (const auto& account : allMyAccounts_) {
        if (!account || account->isInactive())
            continue;
        // The test is on the name kept so far, so an active account without a name does not stand
        // in the way of the next one.
        if (!only.isEmpty())
            return QStringLiteral("");
        only = account->myAccountName();
    }
    // The result is empty but never null. The difference matters for debiting:
    // debitPaymentsWithAccount takes a null name as the order to remove the debit.
    return only.isNull() ? QStringLiteral("") : only;
}

QString ZVNData::contractForAccountName(const QString& name) const
{
    const auto account = myAccountWithName(name);
    const QString contract = account ? account->myTelebankingContract() : QString();
    return contract.isNull() ? QStringLiteral("") : contract;
}

void ZVNData::storeBankConnectionAccountForMyAccount(const QString& identifier,
                                                     const std::shared_ptr<MyAccount>& account)
{
    // A null identifier changes nothing, whereas an empty one is passed on and replaces the
    // identifier the account had.
    if (identifier.isNull() || !account)
        return;
    // The identifier goes to the account the binder has under this name, not to the object handed
    // in, which may be one of the copies made for the editor. If the name is unknown, nothing is
    // stored.
    if (const auto indexed = myAccountWithName(account->myAccountName()))
        indexed->setMyAccountForBankConnection(identifier);
}

// --- Lists --------------------------------------------------------------------------------------------------

namespace {

// Null entries are dropped before the predicate is called, so the lambdas passed in can take a
// reference. The order of the list is kept, which makes the first element of the result the first
// match.
template <class Keep>
ZVNData::MyAccountList myAccountsKept(const QList<std::shared_ptr<MyAccount>>& accounts, Keep keep)
{
    ZVNData::MyAccountList kept;
    for (const auto& account : accounts) {
        if (account && keep(*account))
            kept.append(account);
    }
    return kept;
}

// Empty values are left out, so the result can be shorter than the list of accounts and the
// positions of the two need not correspond.
template <class Value>
QStringList myAccountsValues(const ZVNData::MyAccountList& accounts, Value value)
{
    QStringList values;
    for (const auto& account : accounts) {
        const QString text = value(*account);
        if (!text.isEmpty())
            values.append(text);
    }
    return values;
}

QString myAccountsIban(const MyAccount& account)
{
    return account.myIBAN();
}

} // namespace

// Inactive accounts are left out here, while the variants for one bank or one contract keep them.
QStringList ZVNData::allMyIBANs() const
{
    return myAccountsValues(myAccountsKept(allMyAccounts_, [](const MyAccount& a) { return !a.isInactive(); }),
                            myAccountsIban);
}

QStringList ZVNData::allMyIBANsForBank(const QString& bank) const
{
    return myAccountsValues(myAccountsKept(allMyAccounts_, [&](const MyAccount& a) { return a.myBank() == bank; }),
                            myAccountsIban);
}

QStringList ZVNData::allMyIBANsForContract(const QString& contract) const
{
    return myAccountsValues(
        myAccountsKept(allMyAccounts_, [&](const MyAccount& a) { return a.myTelebankingContract() == contract; }),
        myAccountsIban);
}

QVariantList ZVNData::allMyAccountsRepresentations() const
{
    QVariantList list;
    for (const auto& account : allMyAccounts_) {
        if (account)
            list.append(account->dictionaryRepresentation());
    }
    return list;
}

// Inactive accounts that want downloads are included. A caller that needs active ones must test
// for that, as allMyAccountsWithBankInterfaceNotMatched does.
ZVNData::MyAccountList ZVNData::allMyAccountsConnectingToBank() const
{
    return myAccountsKept(allMyAccounts_, [](const MyAccount& a) { return a.wantsDownload(); });
}

QStringList ZVNData::allMyAccountsForBankConnection() const
{
    return myAccountsValues(allMyAccounts_, [](const MyAccount& a) { return a.myAccountForBankConnection(); });
}

// The identifier goes through myAccountsConnectionAccount, so an account marked ZVN_NOT_FOUND is
// listed along with one that has no identifier at all.
QStringList ZVNData::myAccountNamesWithoutAccountForBankConnection() const
{
    return myAccountsValues(
        myAccountsKept(allMyAccounts_, [](const MyAccount& a) { return myAccountsConnectionAccount(a).isEmpty(); }),
        [](const MyAccount& a) { return a.myAccountName(); });
}

// An account is reported only if it is active, wants downloads and has no usable identifier. The
// one fixed IBAN in the condition is excepted and never reported.
ZVNData::MyAccountList ZVNData::allMyAccountsWithBankInterfaceNotMatched() const
{
    return myAccountsKept(allMyAccounts_, [](const MyAccount& a) {
        return a.wantsDownload() && !a.isInactive() && myAccountsConnectionAccount(a).isEmpty()
               && a.myIBAN() != QLatin1String("CH1304835000000000000");
    });
}

// The bank is matched here against the short name of the connection interface, not against
// myBank() as in allMyIBANsForBank. A text that suits one of the two need not suit the other.
ZVNData::MyAccountList ZVNData::myAccountsForBank(const QString& bank) const
{
    return myAccountsKept(allMyAccounts_,
                          [&](const MyAccount& a) { return a.shortNameOfConnectionInterfaceIDIfImplemented() == bank; });
}

ZVNData::MyAccountList ZVNData::myAccountsForBankContract(const QString& bank, const QString& contract) const
{
    return myAccountsKept(allMyAccounts_, [&](const MyAccount& a) {
        return a.shortNameOfConnectionInterfaceIDIfImplemented() == bank && a.myTelebankingContract() == contract;
    });
}

QStringList ZVNData::myAccountsAsdirectoriesForBankContract(const QString& bank, const QString& contract) const
{
    return myAccountsValues(myAccountsForBankContract(bank, contract),
                            [](const MyAccount& a) { return a.myAccountForBankConnectionAsDirectory(); });
}

// Without this guard an empty identifier would equal the empty field of each account that has
// none, and all of those would be returned.
ZVNData::MyAccountList ZVNData::myAccountsForMyAccountForBankConnection(const QString& identifier) const
{
    if (identifier.isEmpty())
        return {};
    return myAccountsKept(allMyAccounts_,
                          [&](const MyAccount& a) { return a.myAccountForBankConnection() == identifier; });
}

// The IBAN must be written exactly as it is stored, including case and spaces. An empty IBAN finds
// nothing.
ZVNData::MyAccountList ZVNData::myAccountsWithIBAN(const QString& iban) const
{
    return myAccountsKept(allMyAccounts_, [&](const MyAccount& a) { return myAccountsSameText(a.myIBAN(), iban); });
}

ZVNData::MyAccountList ZVNData::myAccountsWithInterfaceIdentifier(qint64 identifier) const
{
    return myAccountsKept(allMyAccounts_,
                          [&](const MyAccount& a) { return a.connectionInterfaceIdentifier() == identifier; });
}

// If several accounts share a directory name, the first in list order is returned.
std::shared_ptr<MyAccount> ZVNData::myAccountWithDirectoryName(const QString& name) const
{
    const auto found = myAccountsKept(allMyAccounts_, [&](const MyAccount& a) {
        return myAccountsSameText(a.myAccountForBankConnectionAsDirectory(), name);
    });
    return found.isEmpty() ? nullptr : found.first();
}

ZVNData::MyAccountList ZVNData::allMyAccountsAcceptingEDocumentsImport() const
{
    return myAccountsKept(allMyAccounts_, [](const MyAccount& a) { return a.supportsImportedEDocuments(); });
}

QStringList ZVNData::allMyIBANsAcceptingEDocumentsImport() const
{
    return myAccountsValues(allMyAccountsAcceptingEDocumentsImport(), myAccountsIban);
}

// An empty field leaves its key out of the row, but the row itself is always added. Row 2
// therefore belongs to account 2 of allMyAccountsAcceptingEDocumentsImport, even if it holds no
// keys.
QVariantList ZVNData::allMyAccountsInfosAcceptingDraggedEDocumentsAsDatasource() const
{
    QVariantList rows;
    for (const auto& account : allMyAccountsAcceptingEDocumentsImport()) {
        QVariantMap row;
        if (!account->myAccountName().isEmpty())
            row.insert(QStringLiteral("accountName"), account->myAccountName());
        if (!account->myAccount().isEmpty())
            row.insert(QStringLiteral("accountNumber"), account->myAccount());
        if (!account->myBank().isEmpty())
            row.insert(QStringLiteral("bank"), account->myBank());
        rows.append(row);
    }
    return rows;
}

// Besides reporting, this repairs: an account whose number is itself a Swiss IBAN receives it as
// its IBAN. Only the names of bank accounts that still lack one are returned, so a repaired
// account is not among them.
QStringList ZVNData::myAccountsWithoutIBANs()
{
    QStringList names;
    for (const auto& account : allMyAccounts_) {
        if (!account || account->isCashAccount() || !account->isBankAccount() || !account->myIBAN().isEmpty())
            continue;
        const QString number = account->myAccount();
        if (isSwissIBAN(number)) {
            QString iban = number;
            // The spaces are removed from a copy, so the account number stays as the user wrote
            // it.
            iban.remove(QLatin1Char(' '));
            account->setMyIBAN(iban);
            // Sent after the IBAN is set, so a receiver that reads the account finds the new
            // value.
            NotificationCenter::defaultCenter().post(QStringLiteral("ZVNUpdateIBANInAccountNotification"),
                                                     account.get());
        } else if (!account->myAccountName().isEmpty()) {
            names.append(account->myAccountName());
        }
    }
    return names;
}

// --- Configured order and menus ------------------------------------------------------------------------------

QStringList ZVNData::allOrderedMyAccountNames() const
{
    // The menu is the record of the user's order; the order of allMyAccounts_ serves the look-ups
    // and may differ.
    QStringList names;
    for (const MenuItem& item : menuItems_) {
        if (!item.isSeparator)
            names.append(item.title);
    }
    return names;
}

// The result follows the menu, not the input, and names without a menu item are dropped. With the
// menu A, B, C the input C, X, A gives A, C.
QStringList ZVNData::orderedAccountNames(const QStringList& names) const
{
    const QSet<QString> wanted(names.cbegin(), names.cend());
    QStringList ordered;
    for (const QString& name : allOrderedMyAccountNames()) {
        if (wanted.contains(name))
            ordered.append(name);
    }
    return ordered;
}

// The items of inactive accounts are taken out first and the separators tidied afterwards, since
// hiding an item can bring two separators together. From A, separator, B, separator, C with B
// inactive, the first step leaves two separators in a row and the second keeps one: A, separator,
// C.
QList<ZVNData::MenuItem> ZVNData::allActiveMyAccountsMenuItems() const
{
    QList<MenuItem> filtered;
    for (const MenuItem& item : menuItems_) {
        if (item.isSeparator || isMyAccountNamedActive(item.title))
            filtered.append(item);
    }
    QList<MenuItem> result;
    for (qsizetype i = 0; i < filtered.size(); ++i) {
        const MenuItem& item = filtered.at(i);
        if (!item.isSeparator) {
            result.append(item);
            continue;
        }
        // A separator at the first or last position of the filtered list divides nothing and is
        // dropped, as is one that directly follows another.
        const bool inside = i > 0 && i < filtered.size() - 1;
        if (inside && !filtered.at(i - 1).isSeparator)
            result.append(item);
    }
    return result;
}

// Only the index and the menu are extended. A caller that wants the account kept in allMyAccounts_
// must append it there itself, as the import from the Desktop does.
void ZVNData::addAMyAccount(const std::shared_ptr<MyAccount>& account)
{
    if (!account || account->myAccountName().isEmpty())
        return;
    // An account already indexed under this name is replaced, yet a further menu item is still
    // appended. Callers should therefore make sure that the name is new.
    myAccountsByName_.insert(account->myAccountName(), account);
    const MenuItemModel model = account->menuItemForMyAccount();
    MenuItem item;
    item.title = model.title;
    item.action = QStringLiteral("debitSelectedPayments:");
    menuItems_.append(item);
    // This is cleared wherever an item is added, removed or renamed, so that no titles from before
    // the change remain in it.
    menuItemsTitles_.clear();
}

// The account is looked up by its present name, so a rename must have been indexed before.
// allMyAccounts_ is not touched, and the look-ups that walk it still find the account.
void ZVNData::removeAMyAccount(const std::shared_ptr<MyAccount>& account)
{
    if (!account)
        return;
    myAccountsByName_.remove(account->myAccountName());
    removeFromMenuItemsMyAccountNamed(account->myAccountName());
}

void ZVNData::removeFromMenuItemsMyAccountNamed(const QString& name)
{
    // Only the first item with this title goes. Returning at once also means that the loop never
    // goes on with positions shifted by the removal.
    for (qsizetype i = 0; i < menuItems_.size(); ++i) {
        if (!menuItems_.at(i).isSeparator && menuItems_.at(i).title == name) {
            menuItems_.removeAt(i);
            menuItemsTitles_.clear();
            return;
        }
    }
}

// To be called after the account has taken its new name: an account still named oldName counts as
// unchanged. Its menu item is renamed in place, so it keeps its position.
void ZVNData::indexModifiedMyAccountOldName(const std::shared_ptr<MyAccount>& account, const QString& oldName)
{
    if (!account || account->myAccountName() == oldName)
        return;
    myAccountsByName_.remove(oldName);
    myAccountsByName_.insert(account->myAccountName(), account);
    for (MenuItem& item : menuItems_) {
        if (!item.isSeparator && item.title == oldName) {
            item.title = account->myAccountName();
            menuItemsTitles_.clear();
            return;
        }
    }
}

// An account stays indexed if its name is in the menu or if at least one payment is filed under
// it. The others leave the index, while allMyAccounts_ stays as it is.
void ZVNData::removeUnusedMyAccounts()
{
    const QStringList configured = allOrderedMyAccountNames();
    QSet<QString> keep(configured.cbegin(), configured.cend());
    const int attribute = PaymentAttributeIndex::attributeNumber(QStringLiteral("myAccountName"));
    for (const QVariant& value : index_.values(attribute)) {
        if (!index_.payments(attribute, value).isEmpty())
            keep.insert(value.toString());
    }
    // The loop walks a copy, because removing entries from the map being walked would invalidate
    // the iterator.
    const auto indexed = myAccountsByName_;
    for (auto it = indexed.cbegin(); it != indexed.cend(); ++it) {
        if (!keep.contains(it.key())) {
            myAccountsByName_.remove(it.key());
            removeFromMenuItemsMyAccountNamed(it.key());
        }
    }
}

// --- The own-accounts editor's copies and result ----------------------------------------------------------

void ZVNData::setAllIndexedMyAccounts(const QMap<QString, std::shared_ptr<MyAccount>>& accountsByName)
{
    // The list is rebuilt in three rounds: the order of the present list, then the menu, then
    // whatever is left. Accounts are told apart by address, which holds because accountsByName
    // keeps them alive throughout.
    QSet<const MyAccount*> given;
    for (const auto& account : accountsByName) {
        if (account)
            given.insert(account.get());
    }
    QList<std::shared_ptr<MyAccount>> accounts;
    QSet<const MyAccount*> placed;
    // Null, foreign and already placed accounts are ignored here, so the rounds may overlap and
    // each object still ends up in the list once.
    const auto place = [&](const std::shared_ptr<MyAccount>& account) {
        if (account && given.contains(account.get()) && !placed.contains(account.get())) {
            placed.insert(account.get());
            accounts.append(account);
        }
    };
    // The editor hands back copies: an account keeps the place of the listed account it copies (same
    // object or same name), so the earlier accounts still win the look-ups they won before.
    for (const auto& account : std::as_const(allMyAccounts_)) {
        // With Main and Savings listed and copies of Savings and a new Travel handed in, Savings
        // comes first, Travel follows and Main is dropped. A copy that was renamed is not found by
        // its old name and is placed by a later round.
        if (account && given.contains(account.get()))
            place(account);
        else if (account)
            place(accountsByName.value(account->myAccountName()));
    }
    for (const QString& name : allOrderedMyAccountNames())
        place(accountsByName.value(name));
    for (const auto& account : accountsByName)
        place(account);
    // The list is replaced before indexing, since the index is to be built from the new accounts.
    allMyAccounts_ = accounts;
    indexMyAccounts(allMyAccounts_);
}

void ZVNData::replaceIndexedMyAccountsMenus(const QMap<QString, std::shared_ptr<MyAccount>>& accountsByName,
                                            const QList<MenuItem>& items)
{
    // The menu comes first, because setAllIndexedMyAccounts reads the menu order to place accounts
    // that are not listed yet.
    setAllMyAccountsMenuItems(items);
    setAllIndexedMyAccounts(accountsByName);
}

QList<ZVNData::MenuItem> ZVNData::copiedMyAccountsMenuItemsForReparse() const
{
    // This binder's account is asked, not the current binder's: the answer must not depend on which
    // binder is in front.
    QList<MenuItem> items;
    for (const MenuItem& item : allActiveMyAccountsMenuItems()) {
        if (item.isSeparator)
            continue;
        // An item without an indexed account passes the filter for active accounts, because an
        // unknown name counts as active, so the account must be tested here.
        const auto account = myAccountsByName_.value(item.title);
        if (account && account->hasConnectionInterface())
            items.append(item);
    }
    return items;
}

// The editor works on these copies, and its changes reach the binder through
// setAllIndexedMyAccounts. An account that yields no copy is missing from the map.
QMap<QString, std::shared_ptr<MyAccount>> ZVNData::copiedIndexedMyAccounts() const
{
    QMap<QString, std::shared_ptr<MyAccount>> copies;
    for (auto it = myAccountsByName_.cbegin(); it != myAccountsByName_.cend(); ++it) {
        if (!it.value())
            continue;
        if (auto copy = it.value()->copy())
            copies.insert(it.key(), std::move(copy));
    }
    return copies;
}
