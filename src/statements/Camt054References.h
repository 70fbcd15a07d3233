// What a bank's debit/credit notification (camt.054) tells of one booking that its statement (camt.053)
// may leave without details: a batch booking is often one line in the statement while the notification
// lists its transactions. The notification's references are lent to the statement entry of the same
// account and account servicer's reference, so that the entry can be tied to the order that caused it.
// The notification itself never becomes an entry: it stays out of the list and the balances.
#pragma once

#include "platform/Decimal.h"
#include "statements/BankEntryRecord.h"

#include <QList>
#include <QString>
#include <optional>

struct Camt054References
{
    QString account;     // the notified account: its IBAN, else the bank's other identification
    QString acctSvcrRef; // the account servicer's reference of the booking
    std::optional<Decimal> amount; // of the booking, negative for a debit
    // The references lent, each null when the notification gives none. As in a statement, a batch that
    // names its payment-information block gives no end-to-end identifier (it would tie the whole debit to
    // one payment of the block).
    QString msgId;
    QString pmtInfId;
    QString endToEndId;

    // The account as compared: upper case, without spaces.
    static QString normalizedAccount(const QString& account);
    // Account and reference, the key under which the references wait for their entry.
    static QString keyFor(const QString& account, const QString& acctSvcrRef);
    QString key() const { return keyFor(account, acctSvcrRef); }
    bool isEqual(const Camt054References& other) const;
    bool lendsSomething() const { return !msgId.isEmpty() || !pmtInfId.isEmpty() || !endToEndId.isEmpty(); }

    // Whether the entry is the booking notified: an entry of a statement (it has an account servicer's
    // reference) with the same reference, of the same account (its IBAN or account as read) and, when
    // both know it, the same amount.
    bool isForEntry(const BankEntryRecord& entry) const;
    // Lends the entry the references it lacks; what it has is never replaced. True when it changed.
    bool lendTo(BankEntryRecord& entry) const;
};

using Camt054ReferencesList = QList<Camt054References>;
