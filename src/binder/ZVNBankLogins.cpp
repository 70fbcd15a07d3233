/*
 * Stores logins in nested dictionaries under one key of the kept record. Reading walks down from
 * bank to account to number and gives null at the first missing level, while storing creates the
 * levels through accountsOfBank(). At each level toDictionary() tells a table from anything else
 * and isNil() tells a missing value from one in another form, so only missing levels are filled
 * in.
 */
#include "binder/ZVNBankLogins.h"

namespace {

// Reading, storing and removing all pass through here, so they meet at the same key: 0 and -3
// become 1, 2 stays 2.
int bankLoginsStoredNumber(int loginNumber)
{
    return loginNumber < 2 ? 1 : loginNumber;
}

const QString& bankLoginsKey()
{
    static const QString key = QStringLiteral("logins");
    return key;
}

} // namespace

std::shared_ptr<ZVNBankLogins> ZVNBankLogins::makeNew()
{
    auto logins = std::make_shared<ZVNBankLogins>();
    logins->setLogins(ArchiveDictionary::make());
    return logins;
}

std::shared_ptr<ArchiveDictionary> ZVNBankLogins::logins() const
{
    return value(bankLoginsKey()).toDictionary();
}

void ZVNBankLogins::setLogins(const std::shared_ptr<ArchiveDictionary>& logins)
{
    // A null table becomes nil, which makes setValue() remove the key.
    setValue(bankLoginsKey(), logins ? ArchiveValue(logins) : ArchiveValue());
}

// Callers change the returned dictionary directly, so each new level is attached to its parent
// before it is returned. With `create` false nothing is added.
std::shared_ptr<ArchiveDictionary> ZVNBankLogins::accountsOfBank(const QString& bank, bool create)
{
    auto table = logins();
    if (!table) {
        // A table that was never stored is made; one stored in another form is left alone.
        if (!create || !value(bankLoginsKey()).isNil())
            return nullptr;
        table = ArchiveDictionary::make(true);
        setLogins(table);
    }
    // Only a null bank selects the top table; an empty but non-null bank is looked up as a key of
    // its own.
    if (bank.isNull())
        return table;
    if (auto accounts = table->value(ArchiveValue(bank)).toDictionary())
        return accounts;
    // A bank entry in another form blocks creation, so it is not overwritten.
    if (!create || !table->value(ArchiveValue(bank)).isNil())
        return nullptr;
    auto accounts = ArchiveDictionary::make(true);
    table->insert(ArchiveValue(bank), ArchiveValue(accounts));
    return accounts;
}

QString ZVNBankLogins::loginForBankAccountLoginNumber(const QString& bank, const QString& account,
                                                      int loginNumber) const
{
    if (account.isNull())
        return QString();
    // Walks the levels itself, since accountsOfBank() may create tables and is not const.
    const auto table = logins();
    const auto accounts = !table          ? nullptr
                          : bank.isNull() ? table
                                          : table->value(ArchiveValue(bank)).toDictionary();
    const auto numbers = accounts ? accounts->value(ArchiveValue(account)).toDictionary() : nullptr;
    return numbers ? numbers->value(ArchiveValue(bankLoginsStoredNumber(loginNumber))).toString() : QString();
}

void ZVNBankLogins::storeLoginForBankAccountLoginNumber(const QString& login, const QString& bank,
                                                        const QString& account, int loginNumber)
{
    // Null is refused, but an empty login is stored.
    if (login.isNull() || account.isNull())
        return;
    const auto accounts = accountsOfBank(bank, true);
    if (!accounts)
        return;
    auto numbers = accounts->value(ArchiveValue(account)).toDictionary();
    if (!numbers) {
        // The account level follows the same rule: a value that is no table stays, and the login
        // is not stored.
        if (!accounts->value(ArchiveValue(account)).isNil())
            return;
        numbers = ArchiveDictionary::make(true);
        accounts->insert(ArchiveValue(account), ArchiveValue(numbers));
    }
    numbers->insert(ArchiveValue(bankLoginsStoredNumber(loginNumber)), ArchiveValue(login, true));
}

void ZVNBankLogins::removeLoginForBankAccountLoginNumber(const QString& bank, const QString& account,
                                                         int loginNumber)
{
    if (account.isNull())
        return;
    const auto accounts = accountsOfBank(bank, false);
    const auto numbers = accounts ? accounts->value(ArchiveValue(account)).toDictionary() : nullptr;
    // Only the number goes; a table left empty by this stays in place.
    if (numbers)
        numbers->remove(ArchiveValue(bankLoginsStoredNumber(loginNumber)));
}

void ZVNBankLogins::mergeLoginsFromOtherDocument(const ZVNBankLogins& other)
{
    const auto theirs = other.logins();
    if (!theirs)
        return;
    for (const auto& [bankKey, accountsValue] : theirs->entries) {
        // Logins stored without a bank are passed over: the level below them holds login texts
        // where account tables are expected.
        const auto theirAccounts = accountsValue.toDictionary();
        const QString bank = bankKey.toString();
        if (!theirAccounts || bank.isNull())
            continue;
        for (const auto& [accountKey, numbersValue] : theirAccounts->entries) {
            const QString account = accountKey.toString();
            const auto theirNumbers = numbersValue.toDictionary();
            // Number 1 decides for the whole account before anything is copied. If it exists here,
            // their number 2 is not taken even when this side has none; if it is missing, both of
            // theirs are stored.
            if (account.isNull() || !theirNumbers ||
                !loginForBankAccountLoginNumber(bank, account, 1).isNull())
                continue;
            // Numbers from 3 up are not copied.
            for (const int number : {1, 2}) {
                const QString login = theirNumbers->value(ArchiveValue(number)).toString();
                if (!login.isNull())
                    storeLoginForBankAccountLoginNumber(login, bank, account, number);
            }
        }
    }
}
