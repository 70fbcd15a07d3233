#include "statements/Camt054References.h"

QString Camt054References::normalizedAccount(const QString& account)
{
    QString normalized;
    normalized.reserve(account.size());
    for (const QChar c : account)
        if (!c.isSpace())
            normalized.append(c.toUpper());
    return normalized;
}

QString Camt054References::keyFor(const QString& account, const QString& acctSvcrRef)
{
    return normalizedAccount(account) + QLatin1Char('\n') + acctSvcrRef;
}

bool Camt054References::isEqual(const Camt054References& other) const
{
    const auto sameAmount = [](const std::optional<Decimal>& a, const std::optional<Decimal>& b) {
        return a.has_value() == b.has_value() && (!a || *a == *b);
    };
    return key() == other.key() && sameAmount(amount, other.amount) && msgId == other.msgId &&
           pmtInfId == other.pmtInfId && endToEndId == other.endToEndId;
}

bool Camt054References::isForEntry(const BankEntryRecord& entry) const
{
    if (entry.acctSvcrRef.isEmpty() || entry.acctSvcrRef != acctSvcrRef)
        return false;
    const QString own = normalizedAccount(account);
    if (own.isEmpty() ||
        (normalizedAccount(entry.iban) != own && normalizedAccount(entry.account) != own))
        return false;
    return !amount || !entry.amount || *amount == *entry.amount;
}

bool Camt054References::lendTo(BankEntryRecord& entry) const
{
    if (!isForEntry(entry))
        return false;
    // Details the statement gives itself stand: a notification that names another block or transaction
    // for the booking lends nothing.
    if ((!entry.pmtInfId.isEmpty() && !pmtInfId.isEmpty() && entry.pmtInfId != pmtInfId) ||
        (!entry.endToEndId.isEmpty() && !endToEndId.isEmpty() && entry.endToEndId != endToEndId))
        return false;
    bool changed = false;
    const auto lend = [&changed](QString& field, const QString& value) {
        if (field.isEmpty() && !value.isEmpty()) {
            field = value;
            changed = true;
        }
    };
    lend(entry.pmtInfId, pmtInfId);
    lend(entry.msgId, msgId);
    lend(entry.endToEndId, endToEndId);
    return changed;
}
