// The registry's look-ups by any representation of an account, across all binders and in the open binder.
#include "binder/ZVNData.h"
#include "database/ZVNSharedMyAccountsManager.h"
#include "foundation/DataTreePaths.h"
#include "foundation/StringExtensions.h"
#include "model/MyAccount.h"
#include "model/MyAccountBankTables.h"
#include "rules/AccountRules.h"

#include <algorithm>

namespace {

// A missing key and an empty value both come back as an empty string, so the look-ups below need
// one emptiness test and no separate check for the key.
QString sharedMyAccountsLookUpText(const QVariantMap& row, const char* key)
{
    return row.value(QString::fromLatin1(key)).toString();
}

// The alternate representation sits one map deeper than the other texts, under "meta". A row
// without "meta" yields an empty map and so an empty string.
QString sharedMyAccountsAlternate(const QVariantMap& row)
{
    return row.value(QStringLiteral("meta"))
        .toMap()
        .value(QStringLiteral("myAccountAlternateRepresentation"))
        .toString();
}

// Without spaces, tabs, carriage returns and line feeds.
QString sharedMyAccountsCleanForm(const QString& text)
{
    QString clean;
    clean.reserve(text.size());
    // Inner whitespace goes as well as the ends: "12 34" becomes "1234". Case and punctuation stay
    // as typed.
    for (const QChar c : text) {
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')
            clean += c;
    }
    return clean;
}

// Keeps the order of first appearance and drops empty values, so the lists built with it need no
// clean-up afterwards. The search is linear, which suits the short lists built here.
void sharedMyAccountsAppendDistinct(QStringList& list, const QString& value)
{
    if (!value.isEmpty() && !list.contains(value))
        list << value;
}

// The list is taken by value, so the caller's copy keeps its order. The comparison goes by
// character code and not by locale: "Z" sorts before "a".
QStringList sharedMyAccountsSortedPlainly(QStringList list)
{
    std::sort(list.begin(), list.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    return list;
}

} // namespace

// Removes the plain space and no other whitespace, and does not check that the text is an IBAN:
// "ch12 34" becomes "CH1234". Both sides of a comparison have to pass through here to match
// regardless of case and grouping.
QString ZVNSharedMyAccountsManager::isoRepresentationOfIBAN(const QString& iban)
{
    QString iso = iban.toUpper();
    iso.remove(u' ');
    return iso;
}

ZVNSharedMyAccountsManager::Row
ZVNSharedMyAccountsManager::myAccountInfoWithAnyAccountRepresentation(const QString& representation) const
{
    // Null is refused here, while an empty text goes on; the first and last pass therefore test
    // for emptiness themselves.
    if (representation.isNull())
        return Row();
    // One snapshot serves the three passes, which run from strict to loose: an exact value, an
    // IBAN built from clearing and number, then a piece of an IBAN. It must stay alive to the end,
    // because the last pass keeps a pointer into it.
    const RowList rows = rowsSnapshot();
    const QString clean = sharedMyAccountsCleanForm(representation);
    for (const Row& row : rows) {
        // The rows are the outer loop, so an earlier row that matches by IBAN wins over a later
        // row that matches by name.
        for (const char* key : {"myAccountName", "myAccount", "myAccountForBankConnection", "myIBAN"}) {
            const QString value = sharedMyAccountsLookUpText(row, key);
            // The typed text is tried as given and without whitespace, but the row's value is not
            // cleaned. A row holding "1234" is found by "12 34", while a row holding "12 34" is
            // not found by "1234".
            if (!value.isEmpty() && (value == representation || value == clean))
                return row;
        }
    }
    // Here the text is taken as an account number and joined with each row's own clearing. The
    // result counts if it equals that same row's IBAN, so a number used at two banks leads to the
    // row whose clearing fits.
    for (const Row& row : rows) {
        const QString built =
            ibanWithClearingAndAccount(representation, sharedMyAccountsLookUpText(row, "myClearing"));
        if (!built.isEmpty() && sharedMyAccountsLookUpText(row, "myIBAN") == built)
            return row;
    }
    // A piece of an IBAN names a row only when it names no other.
    const QString savy = IBANSavyString(representation);
    const Row* only = nullptr;
    for (const Row& row : rows) {
        const QString iban = sharedMyAccountsLookUpText(row, "myIBAN");
        if (iban.isEmpty())
            continue;
        // The emptiness tests matter, since every string contains the empty one and an empty piece
        // would match each row that has an IBAN.
        const bool holds = (!representation.isEmpty() && iban.contains(representation)) ||
                           (!savy.isEmpty() && iban.contains(savy));
        if (!holds)
            continue;
        // A second hit ends the search with an empty row instead of picking one. If "567" occurs
        // in the IBANs of two rows, the answer is empty; if it occurs in one, that row is
        // returned.
        if (only)
            return Row();
        only = &row;
    }
    return only ? *only : Row();
}

// Returns every matching row, where myAccountInfoWithAnyAccountRepresentation settles on one. It
// compares whole values and accepts no pieces of an IBAN.
ZVNSharedMyAccountsManager::RowList
ZVNSharedMyAccountsManager::myAccountsAsDictionariesForAnyRepresentation(const QString& representation) const
{
    RowList found;
    // Without this test an empty text would equal any candidate that a row leaves empty, and
    // unrelated rows would be returned.
    if (representation.isEmpty())
        return found;
    for (const Row& row : rowsSnapshot()) {
        const QString number = sharedMyAccountsLookUpText(row, "myAccount");
        // A row without "myAccount" is passed over even if its IBAN or name would match.
        if (number.isEmpty())
            continue;
        // The candidates are normalised but the text asked for is not. With "CH12 34" stored, both
        // "CH12 34" and "CH1234" match, while "ch1234" does not.
        const QString candidates[] = {sharedMyAccountsLookUpText(row, "accMyAccountNumber"),
                                      sharedMyAccountsLookUpText(row, "myAccountForBankConnection"),
                                      sharedMyAccountsLookUpText(row, "myIBAN"),
                                      number,
                                      sharedMyAccountsLookUpText(row, "myAccountName"),
                                      sharedMyAccountsAlternate(row),
                                      isoRepresentationOfIBAN(number),
                                      isoRepresentationOfIBAN(sharedMyAccountsLookUpText(row, "myIBAN"))};
        const bool matches = std::any_of(std::begin(candidates), std::end(candidates),
                                         [&](const QString& value) { return value == representation; });
        if (matches && !found.contains(row))
            found << row;
    }
    return found;
}

// The activity of the account plays no part here: an inactive row counts as defined too.
bool ZVNSharedMyAccountsManager::isAccountDefined(const QString& representation) const
{
    return !myAccountsAsDictionariesForAnyRepresentation(representation).isEmpty();
}

// One active row is enough, whichever binder it belongs to. A row without "isInactive" reads as
// false and therefore counts as active.
bool ZVNSharedMyAccountsManager::isIBANActiveSomeWhere(const QString& representation) const
{
    const RowList rows = myAccountsAsDictionariesForAnyRepresentation(representation);
    return std::any_of(rows.cbegin(), rows.cend(),
                       [](const Row& row) { return !row.value(QStringLiteral("isInactive")).toBool(); });
}

// Stricter than isIBANActiveSomeWhere: the text must equal the stored number or the stored IBAN
// exactly, and names, bank identifiers and normalised forms do not count.
bool ZVNSharedMyAccountsManager::isAccountActiveInDatabase(const QString& account) const
{
    if (account.isNull())
        return false;
    const RowList rows = rowsSnapshot();
    return std::any_of(rows.cbegin(), rows.cend(), [&](const Row& row) {
        return (sharedMyAccountsLookUpText(row, "myAccount") == account ||
                sharedMyAccountsLookUpText(row, "myIBAN") == account) &&
               !row.value(QStringLiteral("isInactive")).toBool();
    });
}

QStringList
ZVNSharedMyAccountsManager::myAccountNamesForAnyRepresentation(const QString& representation) const
{
    QStringList names;
    for (const Row& row : myAccountsAsDictionariesForAnyRepresentation(representation))
        sharedMyAccountsAppendDistinct(names, sharedMyAccountsLookUpText(row, "myAccountName"));
    return names;
}

QStringList
ZVNSharedMyAccountsManager::accMyAccountNumbersForAnyRepresentation(const QString& representation) const
{
    QStringList numbers;
    for (const Row& row : myAccountsAsDictionariesForAnyRepresentation(representation))
        sharedMyAccountsAppendDistinct(numbers, sharedMyAccountsLookUpText(row, "accMyAccountNumber"));
    return numbers;
}

QStringList ZVNSharedMyAccountsManager::myAccountsForBankConnectionForAnyRepresentation(
    const QString& representation) const
{
    // Fetched once before the loop, as the list is the same for every row.
    const QStringList banksUsingIBAN = MyAccountBankTables::banksUsingIBANForBankConnection();
    QStringList accounts;
    for (const Row& row : myAccountsAsDictionariesForAnyRepresentation(representation)) {
        const QString iban = isoRepresentationOfIBAN(sharedMyAccountsLookUpText(row, "myIBAN"));
        // Both conditions are needed. A row of a listed bank gives its IBAN without spaces and in
        // capitals; if that row has no IBAN, or its bank is not listed, its bank identifier is
        // used instead.
        if (banksUsingIBAN.contains(sharedMyAccountsLookUpText(row, "myBank")) && !iban.isEmpty())
            sharedMyAccountsAppendDistinct(accounts, iban);
        else
            sharedMyAccountsAppendDistinct(accounts,
                                           sharedMyAccountsLookUpText(row, "myAccountForBankConnection"));
    }
    return accounts;
}

// Both sides are normalised, so case and grouping do not matter. The first row with the IBAN
// decides, even if its bank identifier is empty.
QString ZVNSharedMyAccountsManager::myAccountForBankConnectionForIBAN(const QString& iban) const
{
    const QString wanted = isoRepresentationOfIBAN(iban);
    if (wanted.isEmpty())
        return QString();
    for (const Row& row : rowsSnapshot()) {
        if (isoRepresentationOfIBAN(sharedMyAccountsLookUpText(row, "myIBAN")) == wanted)
            return sharedMyAccountsLookUpText(row, "myAccountForBankConnection");
    }
    return QString();
}

QString ZVNSharedMyAccountsManager::myIBANForMyAccountForBankConnection(const QString& identifier) const
{
    if (identifier.isEmpty())
        return QString();
    // The open binder is asked first and the rows answer when it has nothing. Off the main thread
    // currentData() gives null, so the rows alone are used there.
    if (ZVNData* data = currentData()) {
        const QString iban = data->myIBANForAccountWithAnyRepresentation(identifier);
        if (!iban.isEmpty())
            return iban;
    }
    for (const Row& row : myAccountsAsDictionariesForAnyRepresentation(identifier)) {
        // The look-up also returns rows that match by name, number or IBAN, so the identifier is
        // compared again before the row's IBAN is handed out.
        if (sharedMyAccountsLookUpText(row, "myAccountForBankConnection") == identifier)
            return sharedMyAccountsLookUpText(row, "myIBAN");
    }
    return QString();
}

QString ZVNSharedMyAccountsManager::myAccountForBankConnectionForMyAccountForBankConnectionAsDirectory(
    const QString& folderName) const
{
    if (folderName.isEmpty())
        return QString();
    for (const Row& row : rowsSnapshot()) {
        const QString identifier = sharedMyAccountsLookUpText(row, "myAccountForBankConnection");
        // The folder name is not turned back into an identifier; each row's identifier is made
        // file-safe and compared instead. A folder named after the IBAN is accepted as well, and
        // the row's identifier is returned in both cases.
        if ((!identifier.isEmpty() && fileNameSafeString(identifier) == folderName) ||
            sharedMyAccountsLookUpText(row, "myIBAN") == folderName)
            return identifier;
    }
    return QString();
}

ZVNSharedMyAccountsManager::RowList
ZVNSharedMyAccountsManager::sharedMyAccountsForAttributeValue(const QString& key, const QString& value) const
{
    RowList found;
    if (key.isNull() || value.isNull())
        return found;
    for (const Row& row : rowsSnapshot()) {
        // Values are compared as text, so a stored number 5 matches "5" and a stored true matches
        // "true". The key has to be present: a missing one does not match an empty value.
        if (row.contains(key) && row.value(key).toString() == value)
            found << row;
    }
    return found;
}

// Repeats are kept: two accounts of the binder with the same IBAN give it twice.
QStringList ZVNSharedMyAccountsManager::allIbansForBinder(const QString& binderName) const
{
    QStringList ibans;
    for (const Row& row : sharedMyAccountsForAttributeValue(QStringLiteral("documentName"), binderName)) {
        const QString iban = sharedMyAccountsLookUpText(row, "myIBAN");
        if (!iban.isEmpty())
            ibans << iban;
    }
    return ibans;
}

QStringList ZVNSharedMyAccountsManager::allAccountNamesForBinder(const QString& binderName) const
{
    QStringList names;
    for (const Row& row : sharedMyAccountsForAttributeValue(QStringLiteral("documentName"), binderName)) {
        const QString name = sharedMyAccountsLookUpText(row, "myAccountName");
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

QStringList ZVNSharedMyAccountsManager::allIBANsInAllBindersForContract(const QString& contract) const
{
    QStringList ibans;
    if (contract.isEmpty())
        return ibans;
    // Inactive accounts are left out, and an IBAN found in several binders is listed once.
    for (const Row& row : rowsSnapshot()) {
        if (sharedMyAccountsLookUpText(row, "myTelebankingContract") == contract &&
            !row.value(QStringLiteral("isInactive")).toBool())
            sharedMyAccountsAppendDistinct(ibans, sharedMyAccountsLookUpText(row, "myIBAN"));
    }
    return ibans;
}

// The same identifier may occur at different banks, so the bank has to match too. The names come
// from all binders, each listed once.
QStringList ZVNSharedMyAccountsManager::accountNamesInAllDocumentsForAccountWithBankRepresentationForBank(
    const QString& identifier, const QString& bank) const
{
    QStringList names;
    if (identifier.isEmpty())
        return names;
    for (const Row& row : rowsSnapshot()) {
        if (sharedMyAccountsLookUpText(row, "myBank") == bank &&
            sharedMyAccountsLookUpText(row, "myAccountForBankConnection") == identifier)
            sharedMyAccountsAppendDistinct(names, sharedMyAccountsLookUpText(row, "myAccountName"));
    }
    return names;
}

QStringList ZVNSharedMyAccountsManager::allBanks() const
{
    QStringList banks;
    for (const Row& row : rowsSnapshot()) {
        // A missing or non-numeric identifier reads as 0, so such a row adds no bank here.
        // allIBANs applies the same test.
        if (row.value(QStringLiteral("connectionInterfaceIdentifier")).toLongLong() > 0)
            sharedMyAccountsAppendDistinct(banks, sharedMyAccountsLookUpText(row, "myBank"));
    }
    return sharedMyAccountsSortedPlainly(banks);
}

QStringList ZVNSharedMyAccountsManager::allIBANs() const
{
    QStringList ibans;
    for (const Row& row : rowsSnapshot()) {
        if (row.value(QStringLiteral("connectionInterfaceIdentifier")).toLongLong() > 0)
            sharedMyAccountsAppendDistinct(ibans, sharedMyAccountsLookUpText(row, "myIBAN"));
    }
    return sharedMyAccountsSortedPlainly(ibans);
}

// Unlike allBanks, this reads "bankID" and takes rows without a connection interface as well.
QStringList ZVNSharedMyAccountsManager::allBankNameShortInAllDocuments() const
{
    QStringList banks;
    for (const Row& row : rowsSnapshot())
        sharedMyAccountsAppendDistinct(banks, sharedMyAccountsLookUpText(row, "bankID"));
    return sharedMyAccountsSortedPlainly(banks);
}

// Rows carry the account's advice type under "pain001AdviceType"; "zvnPain001AdviceType" is read as well
// for rows that were given one under that name.
int ZVNSharedMyAccountsManager::pain001AdviceTypeDefinedInAccountWithAnyAccountRepresentation(
    const QString& representation) const
{
    const Row row = myAccountInfoWithAnyAccountRepresentation(representation);
    // The presence of the key decides, not its value: a stored 0 under this name wins over a 2
    // under the other. If no row is found, the empty row leads to 0.
    if (row.contains(QStringLiteral("zvnPain001AdviceType")))
        return row.value(QStringLiteral("zvnPain001AdviceType")).toInt();
    return row.value(QStringLiteral("pain001AdviceType")).toInt();
}

// --- The open binder
// -----------------------------------------------------------------------------------------

std::shared_ptr<MyAccount>
ZVNSharedMyAccountsManager::myAccountInZolvanWithAnyAccountRepresentation(const QString& representation) const
{
    // The rows are not consulted from here on. The result is null off the main thread and when no
    // binder is open, and the two methods below turn that into an empty string.
    ZVNData* data = currentData();
    return data ? data->myAccountWithAnyAccountRepresentation(representation) : nullptr;
}

QString
ZVNSharedMyAccountsManager::accountForAnyAccountRepresentationInZVNData(const QString& representation) const
{
    const auto account = myAccountInZolvanWithAnyAccountRepresentation(representation);
    return account ? account->myAccount() : QString();
}

QString ZVNSharedMyAccountsManager::bankForAccount(const QString& representation) const
{
    const auto account = myAccountInZolvanWithAnyAccountRepresentation(representation);
    return account ? account->myBank() : QString();
}
