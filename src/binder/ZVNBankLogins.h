// The login identifiers a binder carries, so that a binder moved to another computer or merged into
// another brings them along: "logins" holds bank -> account -> login number -> login identifier (without a
// bank, the account is a key of "logins" itself). Login numbers below 2 are stored and read as 1.
//
// It is read and written as the kept records are (RetainedArchiveRecord): every other key an earlier
// edition stored stays as it was, and a "logins" that is not a table is kept as stored, gives no logins and
// takes none. Never a password: those live in the desktop keyring. Owned by the binder's data root.
#pragma once

#include "binder/RetainedArchiveRecord.h"

class ZVNBankLogins : public RetainedArchiveRecord
{
public:
    static QString staticArchiveClassName() { return QStringLiteral("ZVNBankLogins"); }
    QString archiveClassName() const override { return staticArchiveClassName(); }
    // An empty table.
    static std::shared_ptr<ZVNBankLogins> makeNew();

    // The identifier, or null; null when the account is null.
    QString loginForBankAccountLoginNumber(const QString& bank, const QString& account,
                                           int loginNumber) const;
    // Stores it, making the missing levels; nothing when the login or the account is null.
    void storeLoginForBankAccountLoginNumber(const QString& login, const QString& bank,
                                             const QString& account, int loginNumber);
    // Removes it; nothing when the account is null.
    void removeLoginForBankAccountLoginNumber(const QString& bank, const QString& account, int loginNumber);
    // For each bank and account of the other table that has no login number 1 here: its logins 1 and 2
    // (those present) are taken over. Accounts with a login number 1 here keep all of theirs.
    void mergeLoginsFromOtherDocument(const ZVNBankLogins& other);

    // The table; null when the stored value is not a table (it is then left as stored).
    std::shared_ptr<ArchiveDictionary> logins() const;
    void setLogins(const std::shared_ptr<ArchiveDictionary>& logins);

private:
    std::shared_ptr<ArchiveDictionary> accountsOfBank(const QString& bank, bool create);
};
