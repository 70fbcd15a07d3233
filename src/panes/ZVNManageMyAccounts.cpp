/*
 * Keeps an editable set of own accounts beside the binder's: the constructor takes copies, row and
 * field edits change only those, check() looks for the first thing that would forbid saving, and
 * applyTo() writes the result back to the binder. Accounts are held under their current name and
 * rows refer to them by that name, so a name change has to reach the account, the map and the rows
 * together. renamed_ leads from the current name to the name at opening, and modified_ gathers
 * names whose payments may need care. applyTo() checks nothing itself, so check() has to come
 * first.
 */
#include "panes/ZVNManageMyAccounts.h"

#include "database/ZVNSharedMyAccountsManager.h"
#include "foundation/Localization.h"
#include "foundation/PostalCodeDirectory.h"
#include "foundation/StringExtensions.h"
#include "model/MyAccount.h"
#include "model/Payment.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/NotificationCenter.h"
#include "rules/AccountRules.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <limits>

namespace {

const QString& manageMyAccountsDebitAction()
{
    static const QString action = QStringLiteral("debitSelectedPayments:");
    return action;
}

// Removes the plain space only; tabs and non-breaking spaces stay. The text is taken by value, so
// the caller's string keeps its blanks.
QString manageMyAccountsWithoutBlanks(QString text)
{
    text.remove(QLatin1Char(' '));
    return text;
}

// An account's IBAN as two accounts are compared by it; empty for a cash account, which has none.
QString manageMyAccountsComparableIban(const MyAccount& account)
{
    // Case and blanks do not count in the comparison: "ch12 34" and "CH1234" both become "CH1234".
    return account.isCashAccount() ? QString() : manageMyAccountsWithoutBlanks(account.myIBAN()).toUpper();
}

// One account holds a few dozen texts and flags: far below these bounds. An archive beyond them is no
// account of ours, whatever its classes.
ArchiveLimits manageMyAccountsAccountLimits()
{
    ArchiveLimits limits;
    limits.maxBytes = ZVNManageMyAccounts::maxAccountArchiveBytes;
    limits.maxObjects = 10 * 1000;
    limits.maxDepth = 8;
    return limits;
}

// A dragged row list: an array of numbers, no deeper, as long as a list can reasonably be.
ArchiveLimits manageMyAccountsRowsLimits()
{
    ArchiveLimits limits;
    limits.maxBytes = 256 * 1024;
    limits.maxObjects = 20 * 1000;
    limits.maxDepth = 2;
    return limits;
}

// The only classes a dragged row list may hold. The set is built on the first call and shared by
// later ones, so the returned reference stays valid.
const ArchiveClassSet& manageMyAccountsRowsClasses()
{
    static const ArchiveClassSet classes = [] {
        ArchiveClassSet set;
        set.addFoundation({QStringLiteral("NSArray"), QStringLiteral("NSNumber")});
        return set;
    }();
    return classes;
}

} // namespace

// Order matters in filling the rows: the binder's menu comes first and keeps the user's order and
// separators, then the accounts in the binder's own order, and last whatever only the map knows.
// The set of listed names keeps an account from getting two rows, even where the menu names it
// twice.
ZVNManageMyAccounts::ZVNManageMyAccounts(const ZVNData& data) : accounts_(data.copiedIndexedMyAccounts())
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
        if (account && accounts_.contains(account->myAccountName()) &&
            !listed.contains(account->myAccountName())) {
            listed.insert(account->myAccountName());
            missed.append(account->myAccountName());
        }
    // Catches accounts that the map holds under a name which allMyAccounts() did not give.
    for (auto it = accounts_.cbegin(); it != accounts_.cend(); ++it)
        if (!listed.contains(it.key())) {
            listed.insert(it.key());
            missed.append(it.key());
        }
    for (const QString& name : std::as_const(missed))
        rows_.append(MenuItem{false, name, manageMyAccountsDebitAction()});
    // At opening each account leads to itself. Accounts added later get no entry, which is how
    // applyTo() knows that they have no earlier payments to move.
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
    // A separator has an empty title of its own; the dashes are for display and must not be used
    // to look up an account.
    return rows_.at(row).isSeparator ? QStringLiteral("----------------------") : rows_.at(row).title;
}

// Null for a row out of range, for a separator, and for a title without an account, so callers
// need a single test.
std::shared_ptr<MyAccount> ZVNManageMyAccounts::accountAtRow(int row) const
{
    if (row < 0 || row >= rows_.size() || rows_.at(row).isSeparator)
        return nullptr;
    return accounts_.value(rows_.at(row).title);
}

// The first row with this exact title, or -1. Separators are passed over, so an empty name does
// not find one.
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

// The order in which check() goes through the accounts, so within one kind of fault the topmost
// row is reported first.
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
    // The names of both the rows and the map count as taken, so the new name cannot clash with a
    // row whose account is missing, nor with an account without a row.
    QStringList names = accountRowTitles();
    names.append(accounts_.keys());
    return incrementedStringForStringsInArray(localizedMiscString(QStringLiteral("defaultMyAccountName")),
                                              names);
}

// Appends the account at the end and returns its row. It enters neither renamed_ nor modified_: no
// payment of the binder can belong to it yet.
int ZVNManageMyAccounts::newAccount()
{
    auto account = MyAccount::create();
    const QString name = untitledName();
    account->setMyAccountName(name);
    accounts_.insert(name, account);
    rows_.append(MenuItem{false, name, manageMyAccountsDebitAction()});
    return int(rows_.size()) - 1;
}

// False only for a row out of range. A separator goes without further effect, since no account or
// payment depends on it.
bool ZVNManageMyAccounts::deleteRow(int row)
{
    if (row < 0 || row >= rows_.size())
        return false;
    const MenuItem item = rows_.takeAt(row);
    if (!item.isSeparator && accounts_.remove(item.title) > 0) {
        // The payments debited from it are told by its name at opening.
        modified_.insert(renamed_.value(item.title, item.title));
        // Both names are noted. An account opened as A, renamed to B and then deleted leaves A and
        // B in modified_, so applyTo() stops debiting a current payment that carries either name.
        // Dropping the entry in renamed_ keeps applyTo() from moving A's payments to a B that is
        // gone.
        modified_.insert(item.title);
        renamed_.remove(item.title);
    }
    return true;
}

// Returns the name the account really has afterwards, which may differ from the wanted one: an
// empty or taken name is replaced by a free default name, and only the taken one sets
// `duplicated`. An unknown account, or a name that is unchanged once trimmed, returns the old name
// and changes nothing.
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
        // Reached only with a name that is neither empty nor taken.
        modified_.insert(oldName);
        if (account->isPostalAccount())
            account->copyAccountToTaxDebitAccount();
    }
    account->setMyAccountName(name);
    // The local pointer keeps the account alive between leaving the map under its old name and
    // entering it under the new one.
    accounts_.remove(oldName);
    accounts_.insert(name, account);
    for (MenuItem& item : rows_)
        if (!item.isSeparator && item.title == oldName)
            item.title = name;
    // The name at opening travels along through repeated changes: A renamed to B gives B->A, then
    // B renamed to C gives C->A, so applyTo() moves the payments once, from A to C. An account
    // added since opening has no entry and gets none here.
    if (renamed_.contains(oldName))
        renamed_.insert(name, renamed_.take(oldName));
    return name;
}

// Returns the row of the copy, appended at the end, or -1 if the row holds no account. The empty
// name makes addAccount() choose a default one, so the copy never competes with the original for
// its key.
int ZVNManageMyAccounts::duplicateRow(int row)
{
    const auto original = accountAtRow(row);
    if (!original)
        return -1;
    auto copy = original->copy();
    if (!copy)
        return -1;
    // The bank knows the original under this account; the copy must be matched on its own.
    copy->setMyAccountForBankConnection(QString());
    copy->setMyAccountName(QStringLiteral("")); // a name of its own follows
    return addAccount(copy);
}

int ZVNManageMyAccounts::appendSeparator()
{
    rows_.append(MenuItem{true, QString(), QString()});
    return int(rows_.size()) - 1;
}

// Takes over the object itself, not a copy: its name may be changed here, and later edits show in
// the caller's pointer too. A name is refused if either an account or a row already bears it.
// Returns the new row, or -1 for null.
int ZVNManageMyAccounts::addAccount(const std::shared_ptr<MyAccount>& account)
{
    if (!account)
        return -1;
    const QString wanted = account->myAccountName().trimmed();
    const QString name = wanted.isEmpty() || accounts_.contains(wanted) || rowOfAccountNamed(wanted) >= 0
                             ? untitledName()
                             : wanted;
    account->setMyAccountName(name);
    accounts_.insert(name, account);
    rows_.append(MenuItem{false, name, manageMyAccountsDebitAction()});
    return int(rows_.size()) - 1;
}

// Moves the rows, in the order given, in front of `beforeRow`, which counts in the list as it was
// before the move. Rows out of range or named twice are ignored; false means that nothing was left
// to move. With A B C D, rows {3, 0} and beforeRow 2, the result is B D A C.
bool ZVNManageMyAccounts::moveRows(const QList<int>& rows, int beforeRow)
{
    QList<int> moving;
    QSet<int> taken;
    for (int row : rows)
        if (row >= 0 && row < rows_.size() && !taken.contains(row)) {
            taken.insert(row);
            moving.append(row);
        }
    if (moving.isEmpty())
        return false;
    // A position beyond either end means the start or the end of the list.
    const int before = qBound(0, beforeRow, int(rows_.size()));
    QList<MenuItem> reordered;
    reordered.reserve(rows_.size());
    // Runs one step past the last row, so that a drop at the very end is met as well. The moved
    // rows are inserted before the row at that position is looked at, which also works when that
    // row is itself being moved.
    for (int row = 0; row <= rows_.size(); ++row) {
        if (row == before)
            for (int source : std::as_const(moving))
                reordered.append(rows_.at(source));
        if (row < rows_.size() && !taken.contains(row))
            reordered.append(rows_.at(row));
    }
    rows_ = reordered;
    return true;
}

// --- From outside ------------------------------------------------------------------------------------------

std::shared_ptr<MyAccount> ZVNManageMyAccounts::accountFromArchive(const QByteArray& data, QString* error)
{
    // Tested before unarchiving, so oversized data costs no decoding. `error` is written only on
    // failure and may be null.
    if (data.size() > maxAccountArchiveBytes) {
        if (error)
            *error = QStringLiteral("The account data is too large (%1 bytes).").arg(data.size());
        return nullptr;
    }
    QString reason;
    auto account = KeyedUnarchiver::unarchivedObjectOfClass<MyAccount>(
        MyAccount::secureCodingClasses(), data, &reason, manageMyAccountsAccountLimits());
    if (!account && error)
        *error = reason.isEmpty() ? QStringLiteral("The data holds no own account.") : reason;
    return account;
}

std::shared_ptr<MyAccount> ZVNManageMyAccounts::accountFromFile(const QString& path, QString* error)
{
    QFile file(path);
    // Directories and missing paths are refused before opening; the message gives the file's name
    // without its folder.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("The file %1 cannot be read.").arg(QFileInfo(path).fileName());
        return nullptr;
    }
    // Read no more than an account can hold, whatever the file's size.
    const QByteArray data = file.read(maxAccountArchiveBytes + 1);
    return accountFromArchive(data, error);
}

// The counterpart of rowsFromArchive(): one whole number per row, in the order given, which
// moveRows() keeps.
QByteArray ZVNManageMyAccounts::rowsArchive(const QList<int>& rows)
{
    auto array = ArchiveArray::make({}, false);
    for (int row : rows)
        array->items.push_back(ArchiveValue(int64_t(row)));
    return KeyedArchiver::archivedDataWithRootObject(ArchiveValue(array));
}

// No value means unreadable data, while an empty list is a valid answer. The numbers are not
// compared with any row list here; moveRows() ignores those beyond its rows.
std::optional<QList<int>> ZVNManageMyAccounts::rowsFromArchive(const QByteArray& data, QString* error)
{
    QString reason;
    const ArchiveValue root = KeyedUnarchiver::unarchivedObjectOfClasses(
        manageMyAccountsRowsClasses(), data, &reason, manageMyAccountsRowsLimits());
    if (root.kind() != ArchiveValue::Kind::Array) {
        if (error)
            *error = reason.isEmpty() ? QStringLiteral("The dragged rows are no list of rows.") : reason;
        return std::nullopt;
    }
    QList<int> rows;
    for (const ArchiveValue& value : root.elements()) {
        // Only whole numbers from 0 to the largest int pass, so the narrowing below cannot change
        // a value. One bad element refuses the whole list rather than moving part of it.
        if (value.kind() != ArchiveValue::Kind::Integer || value.toInt64() < 0 ||
            value.toInt64() > std::numeric_limits<int>::max()) {
            if (error)
                *error = QStringLiteral("The dragged rows hold something else than row numbers.");
            return std::nullopt;
        }
        rows.append(int(value.toInt64()));
    }
    return rows;
}

// --- Beside the fields ------------------------------------------------------------------------------------

const QStringList& ZVNManageMyAccounts::myCurrencies()
{
    // Read once, at the first call. Entries that are not texts of three characters are dropped,
    // and CHF is put in front if the file does not name it, so the list is never empty, even when
    // the resource cannot be read.
    static const QStringList currencies = [] {
        QStringList codes;
        QFile file(QStringLiteral(":/MyISO.json"));
        if (file.open(QIODevice::ReadOnly))
            for (const QJsonValue& value : QJsonDocument::fromJson(file.readAll()).array())
                if (const QString code = value.toString(); code.size() == 3)
                    codes.append(code);
        if (!codes.contains(QStringLiteral("CHF")))
            codes.prepend(QStringLiteral("CHF"));
        return codes;
    }();
    return currencies;
}

QString ZVNManageMyAccounts::currencyForPopup(const QString& currency)
{
    // A currency that is not in the list, an empty one included, shows as CHF, which
    // myCurrencies() guarantees to be there.
    return myCurrencies().contains(currency) ? currency : QStringLiteral("CHF");
}

int ZVNManageMyAccounts::holderNameLength(const MyAccount& account)
{
    return account.wantsISO20022() ? 70 : 20;
}

QStringList ZVNManageMyAccounts::townsForZip(const QString& zip)
{
    const PostalCodeDirectory& directory = PostalCodeDirectory::sharedPostalCodeDirectory();
    const QString country = directory.countryForPostalCode(zip);
    return country.isEmpty() ? QStringList() : directory.townsForPostalCode(zip, country);
}

// Keeps the typed town if it is one of the zip's towns, otherwise gives the first of them; empty
// if the zip is unknown. The towns are cut to 35 characters before comparing, so a typed name
// matches in its shortened form. Case counts: a town typed in small letters gives way to the first
// town of the list.
QString ZVNManageMyAccounts::townForZip(const QString& zip, const QString& typedTown)
{
    QStringList towns = townsForZip(zip);
    for (QString& town : towns)
        town.truncate(35);
    if (towns.isEmpty())
        return QString();
    return towns.contains(typedTown.trimmed()) ? typedTown.trimmed() : towns.first();
}

// The first page that exists wins, and the page's subject goes before the language. For an account
// without interface and the language "de" the order is de/Help-Not_Supported,
// en/Help-Not_Supported, de/Help-ELSE, en/Help-ELSE. Empty if none of them exists.
QString ZVNManageMyAccounts::helpResourceFor(const MyAccount* account)
{
    const QString interface = account ? account->shortNameOfConnectionInterfaceIDIfImplemented() : QString();
    const QString name = interface.isEmpty() ? QStringLiteral("Not_Supported") : interface;
    QStringList languages{interfaceLanguageCode(), QStringLiteral("en")};
    // With an English interface both entries are the same, and each path would be looked up twice.
    languages.removeDuplicates();
    for (const QString& base : {name, QStringLiteral("ELSE")})
        for (const QString& language : std::as_const(languages)) {
            const QString path = QStringLiteral(":/help/%1/Help-%2.html").arg(language, base);
            if (QFileInfo::exists(path))
                return path;
        }
    return QString();
}

QString ZVNManageMyAccounts::helpTextFor(const MyAccount* account)
{
    QFile file(helpResourceFor(account));
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Asks the binder's stored accounts, not the copies being edited. `message` and `title` are
// written only when the answer is true, and either may be null.
bool ZVNManageMyAccounts::areSomeMyAccountsUncompleted(const ZVNData& data, QString* message, QString* title)
{
    const auto uncompleted = data.uncompletedMyAccounts();
    if (uncompleted.isEmpty())
        return false;
    if (title)
        *title = localizedAlertString(QStringLiteral("96a"));
    if (message) {
        QString text = localizedAlertString(QStringLiteral("96b")) + QLatin1Char('\n');
        for (const auto& account : uncompleted)
            if (account)
                text += QLatin1Char('\n') + account->myAccountName();
        text += QStringLiteral("\n\n") + localizedAlertString(QStringLiteral("96c"));
        *message = text;
    }
    return true;
}

// --- Checks ------------------------------------------------------------------------------------------------

ZVNManageMyAccounts::Field ZVNManageMyAccounts::fieldForAccessor(const QString& accessor)
{
    static const QHash<QString, Field> fields = {
        {QStringLiteral("myAccountName"), Field::Name},
        {QStringLiteral("myBankNameShortUserDefined"), Field::BankShort},
        {QStringLiteral("myAccount"), Field::Account},
        {QStringLiteral("myName"), Field::HolderName},
        {QStringLiteral("myAdress"), Field::Adress},
        {QStringLiteral("myZip"), Field::Zip},
        {QStringLiteral("myCity"), Field::City},
        {QStringLiteral("myTelebankingContract"), Field::Contract},
        {QStringLiteral("myClearing"), Field::Clearing},
        {QStringLiteral("myIBAN"), Field::IBAN}};
    // An accessor that is not listed gives Field::None, for which check() points at the name
    // instead.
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
    // The contract is the one field whose label depends on the kind of account, so it cannot stand
    // in the table.
    if (accessor == QLatin1String("myTelebankingContract"))
        return localizedMiscString(bankAccount ? QStringLiteral("labelContractBank")
                                               : QStringLiteral("labelContractPost"));
    const QString key = titles.value(accessor);
    return key.isEmpty() ? QStringLiteral("?") : localizedMiscString(key);
}

ZVNManageMyAccounts::Fault ZVNManageMyAccounts::faultFor(const std::shared_ptr<MyAccount>& account,
                                                         Field field, const QString& messageKey,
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

// Each check goes through all accounts before the next begins, so an incomplete last row is
// reported before a wrong IBAN in the first. The first fault ends the run, and a default Fault
// means that none was found. It is not a mere query: missing numbers and IBANs are filled in on
// the way and stay filled in even when a fault is returned.
ZVNManageMyAccounts::Fault ZVNManageMyAccounts::check()
{
    const QList<std::shared_ptr<MyAccount>> accounts = accountsInRowOrder();

    // An incomplete account. A bank account without IBAN takes a Swiss IBAN typed as its number; without
    // one it is left to the IBAN check, which says what is wrong more precisely. One without number takes
    // its Swiss IBAN as its number: a Swiss bank account has no other number its holder would know.
    for (const auto& account : accounts) {
        QString accessor;
        if (account->isRequiredCompleteGetAccessor(&accessor))
            continue;
        // The account is asked again after the number is filled in, because another field may
        // still be missing. An account lacking only its number is then complete and the loop goes
        // on.
        if (account->isBankAccount() && account->myAccount().isEmpty() &&
            isSwissIBAN(account->storedMyIBAN())) {
            account->setMyAccount(formattedIBAN(account->storedMyIBAN()));
            if (account->isRequiredCompleteGetAccessor(&accessor))
                continue;
        }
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
        // This heading also has a place for the account's name, which faultFor() does not fill in.
        fault.message = fault.message.arg(account->myAccountName());
        // The fault must lead to a field that can be shown, so an unlisted accessor falls back on
        // the name.
        if (fault.field == Field::None)
            fault.field = Field::Name;
        return fault;
    }
    // A fault that asks for a corrected number. Its account name and field are what
    // takeCorrectedPostalAccount() expects back, and that method takes only the two fields used
    // below.
    const auto postalFault = [this](const std::shared_ptr<MyAccount>& account, Field field,
                                    const QString& refused) {
        Fault fault = faultFor(account, field, QStringLiteral("myAccountsPostAccountA"),
                               localizedAlertString(QStringLiteral("myAccountsPostAccountB")).arg(refused));
        fault.wantsPostalCorrection = true;
        fault.refusedText = refused;
        return fault;
    };
    // Account numbers come before charges accounts, since correcting a number also replaces a
    // charges account holding the same refused text: one correction then settles both.
    for (const auto& account : accounts)
        if (!account->isPostAccountOK())
            return postalFault(account, Field::Account, account->myAccount());
    for (const auto& account : accounts)
        if (!account->isMyTaxesDebitAccountOK())
            return postalFault(account, Field::TaxesDebitAccount, account->myTaxesDebitAccount());
    for (const auto& account : accounts) {
        // Only the results 1 and 2 stop here, each with its own message; any other value lets the
        // account pass.
        const int error = account->isBankAccountOKError();
        if (error == 1)
            return faultFor(account, Field::Account, QStringLiteral("44a"),
                            localizedAlertString(QStringLiteral("44b")));
        if (error == 2)
            return faultFor(account, Field::Account, QStringLiteral("43a"),
                            localizedAlertString(QStringLiteral("43b")));
    }
    for (const auto& account : accounts) {
        if (account->isCashAccount())
            continue;
        const QString iban = account->myIBAN();
        // A missing IBAN can still be filled in from a number that is itself a Swiss IBAN. That
        // number has just passed the test, so the next account follows at once. A missing and a
        // wrong IBAN share the heading but differ in the explanation.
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
        // For the accounts left here the IBAN must be the one that follows from the number. Both
        // sides are formatted alike, so blanks make no difference. The loop above has already made
        // sure that the IBAN is there.
        if (formattedIBAN(ibanForPostalAccount(account->myAccount())) != formattedIBAN(account->myIBAN()))
            return faultFor(account, Field::IBAN, QStringLiteral("348a"),
                            localizedAlertString(QStringLiteral("348b"))
                                .arg(formattedIBAN(account->myIBAN()), account->myAccount()));
    }
    // One IBAN is one account at the bank: two own accounts with it would mix their payments, statements
    // and clearing. The later in the list is refused, naming the one that has it.
    QHash<QString, QString> ownerOfIban;
    for (const auto& account : accounts) {
        const QString iban = manageMyAccountsComparableIban(*account);
        if (iban.isEmpty())
            continue;
        const QString owner = ownerOfIban.value(iban);
        // An empty owner means that this IBAN is new. That relies on accounts having a name, which
        // renameAccount() and addAccount() see to by replacing an empty one.
        if (owner.isEmpty()) {
            ownerOfIban.insert(iban, account->myAccountName());
            continue;
        }
        return faultFor(account, Field::IBAN, QStringLiteral("myAccountsSameIbanA"),
                        localizedAlertString(QStringLiteral("myAccountsSameIbanB"))
                            .arg(formattedIBAN(iban), account->myAccountName(), owner));
    }
    return Fault();
}

// Compares as the last step of check() does, so both agree on what the same IBAN is. `except` is
// the current name of the account being edited, which would otherwise find itself. The first match
// in row order is returned, or an empty text.
QString ZVNManageMyAccounts::otherAccountWithIban(const QString& iban, const QString& except) const
{
    const QString wanted = manageMyAccountsWithoutBlanks(iban).toUpper();
    if (wanted.isEmpty())
        return QString();
    for (const auto& account : accountsInRowOrder())
        if (account->myAccountName() != except && manageMyAccountsComparableIban(*account) == wanted)
            return account->myAccountName();
    return QString();
}

// False means that nothing was changed: unknown account, another field, or a text the rule
// refuses. An empty text is accepted and clears the field.
bool ZVNManageMyAccounts::takeCorrectedPostalAccount(const QString& accountName, Field field,
                                                     const QString& corrected)
{
    const auto account = accounts_.value(accountName);
    const QString text = corrected.trimmed();
    if (!account || (field != Field::Account && field != Field::TaxesDebitAccount))
        return false;
    // The sheet accepts only what the rule accepts; a value from anywhere else is checked again here.
    if (!text.isEmpty() && !isValidPostalAccountOrPostFinanceIBAN(text))
        return false;
    if (field == Field::TaxesDebitAccount) {
        account->setMyTaxesDebitAccount(text);
        return true;
    }
    // An IBAN is kept in its formatted form as the number, a postal account number as typed. The
    // old number is read before it is overwritten, because the charges account is compared with it
    // further down.
    const bool iban = isSwissIBAN(text);
    const QString number = iban ? formattedIBAN(text) : text;
    const QString refused = account->myAccount();
    // The bank connection's account belongs to the old number, so it is dropped when the number
    // changes and kept when the same one is confirmed.
    if (number != account->storedMyAccount())
        account->setMyAccountForBankConnection(QString());
    account->setMyAccount(number);
    // A charges account copied from the refused number fails the same check: it follows the correction
    // rather than asking for the same correction a second time.
    if (!refused.isEmpty() && account->myTaxesDebitAccount() == refused &&
        !isValidPostalAccountOrPostFinanceIBAN(refused))
        account->setMyTaxesDebitAccount(number);
    // Only a missing IBAN is filled in, taken from the text or worked out from the postal number.
    // One already stored stays, and check() compares it with the new number.
    if (!text.isEmpty() && account->storedMyIBAN().isEmpty())
        account->setMyIBAN(manageMyAccountsWithoutBlanks(iban ? text : ibanForPostalAccount(text)));
    return true;
}

// --- Saving ------------------------------------------------------------------------------------------------

void ZVNManageMyAccounts::applyTo(ZVNData& data, const PaymentList& currentPayments) const
{
    // Downloading is wanted exactly where the account has an implemented connection interface. The
    // method is const, yet the shared account objects do change here.
    for (const auto& account : accounts_)
        account->setWantsDownload(!account->shortNameOfConnectionInterfaceIDIfImplemented().isEmpty());

    // Payments follow their renamed accounts. Names may be swapped or passed along (A->B while B->C), so
    // every moved name first goes to a name no account can bear, then to its new one: moving A to B at
    // once would mix A's payments with those of the B that is leaving.
    QList<QPair<QString, QString>> moves;
    // Each move goes from the name at opening to the current one. Unchanged accounts are skipped;
    // deleted and newly added ones have no entry.
    for (auto it = renamed_.cbegin(); it != renamed_.cend(); ++it)
        if (it.key() != it.value())
            moves.append({it.value(), it.key()});
    // With A and B swapped, both sets of payments first go to names of their own, numbered 0 and
    // 1, and only when both old names are free does the second loop hand out the new ones. The
    // loops must therefore stay separate.
    for (int i = 0; i < moves.size(); ++i)
        data.reindexAllPaymentsWithOldMyAccountNameNewMyAccountName(moves.at(i).first,
                                                                    QStringLiteral("\x1f%1\x1f").arg(i));
    for (int i = 0; i < moves.size(); ++i)
        data.reindexAllPaymentsWithOldMyAccountNameNewMyAccountName(QStringLiteral("\x1f%1\x1f").arg(i),
                                                                    moves.at(i).second);

    // The registry loses the rows of the accounts as they were (renamed and deleted ones at once, rather
    // than at its next rebuild, so no look-up finds a name the binder no longer has) and takes the edited.
    const QList<std::shared_ptr<MyAccount>> before = data.allMyAccounts();
    // The accounts as they were had to be fetched before this call, because afterwards the binder
    // answers with the edited ones. The shared manager needs both lists further down.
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
        // The edited accounts are asked first, because a name in modified_ may be in use again:
        // after a swap of A and B both stand there, yet both exist and stay debited. A name found
        // in neither is left as it is.
        if (accounts_.contains(name))
            data.debitAPaymentWithAccount(payment, name);
        else if (modified_.contains(name))
            data.doNotDebitAPayment(payment);
    }

    ZVNSharedMyAccountsManager::sharedMyAccountsManager().replaceMyAccountsWithUpdatedMyAccounts(
        before, data.allMyAccounts());

    // Posted last, once the binder, the payments and the shared manager hold the new state, so
    // that whoever reads them in answer finds the edited accounts. modified_ is handed over by
    // address and still belongs to this object.
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.post(QStringLiteral("ZVNMyAccountsListHasChangedNotification"), &modified_);
    center.post(QStringLiteral("ZVNButtonBarShouldBeUptadedNotification"));
    center.post(QStringLiteral("ZVNAccountsBalancesShouldBeUpdatedNotification"));
    center.post(QStringLiteral("ZVNMyAccountsAbstractsShouldBeUpdatedNotification"));
    // The forms rebuilt their own-account menus above: the one shown selects its payment's debit account
    // again and shows it as it now is (renamed, edited or gone).
    center.post(QStringLiteral("ZVNMyAccountHasChangedNotification"));
}
