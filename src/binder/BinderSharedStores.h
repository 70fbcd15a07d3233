// What a binder asks of the stores that all binders of the database share: the statement-entries store
// (balances and the years of statements), the own-accounts registry (what other binders record for an
// account) and the e-documents store (its years). Those stores live above the binder, so the binder asks
// through this interface, which the database layer implements and the application installs at start-up.
// Until then (and in tests that install nothing) every store is empty: no balance, no years, nothing
// recorded elsewhere. Main thread only.
#pragma once

#include "platform/Decimal.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

class ZVNData;

class BinderSharedStores
{
public:
    virtual ~BinderSharedStores() = default;

    // The balance of an account's newest statement entry, its date and the time it was read.
    struct Balance
    {
        Decimal balance;
        QDateTime date;
        QDateTime dateUpdated;
    };
    // The current balance of the account (its IBAN), as the binder `data` names its own accounts; none when
    // the account has no statement entries or its statements are locked.
    virtual std::optional<Balance> currentBalanceForAccountOfData(const QString& account,
                                                                  const ZVNData& data) const
    {
        Q_UNUSED(account);
        Q_UNUSED(data);
        return std::nullopt;
    }
    // The years (texts) of the statement entries, sorted.
    virtual QStringList allYearsInAbstracts() const { return {}; }
    // The years (texts) for which e-documents exist, sorted.
    virtual QStringList allYearsInEDocuments() const { return {}; }
    // The identifier a bank uses online for the account of that IBAN, as another binder records it; a null
    // text when none does.
    virtual QString myAccountForBankConnectionForIBAN(const QString& iban) const
    {
        Q_UNUSED(iban);
        return QString();
    }

    // The installed stores, or the default ones that answer as empty stores.
    static const BinderSharedStores& current();
    // Installs the stores (not owned; they must outlive their use). Null restores the default.
    static void install(const BinderSharedStores* stores);
};
