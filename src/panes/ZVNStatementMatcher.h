// Ties a debit of a bank statement to the binder's order that caused it, so that the statements list can
// show the order and its payments and the exports can carry the order's accounting fields. Read-only over
// the binder's payment indexes: nothing of the entry or the payments changes and nothing is kept.
//
// A debit is matched, in this order:
// - as a batch booking: the payment-information block the entry names (else the block of the payment of
//   its first end-to-end identifier) holds several payments that add up to the entry's amount, to the cent;
// - by end-to-end identifier (the entry's own, else one written in its text): exactly one payment has it;
//   it wins over account, amount and date even when these differ;
// - by the own account's IBAN, the amount and a date: the booking date, else the value date, else the day
//   before the booking, each intersected with account and amount; the first date that leaves any payment
//   decides, and only when it leaves exactly one.
// Ties are never broken. Credits never match. Only payments that left (their order was exported or sent)
// are matched: a payment still waiting in the list caused no debit. One payment causes one debit: over a
// listing, the payments found by identifier or batch are taken first, and the account, amount and date
// step then skips them and every payment an earlier debit of the listing took that way.
// Main thread, like the indexes it reads.
#pragma once

#include "database/ZVNBankEntry.h"

#include <QList>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

class Payment;
class ZVNData;

class ZVNStatementMatcher
{
public:
    enum class How { none, batch, endToEndId, accountAmountDate };

    struct Match
    {
        How how = How::none;
        std::optional<qint64> orderNumber; // of the matched payments, when they share one above 0
        QList<std::shared_ptr<Payment>> payments;
        // Of the matched payment; for a batch, each only when every payment of the batch has the same.
        QString accAccountNumber;
        QString accText;
        QString vat;
        bool matched() const { return how != How::none; }
    };

    explicit ZVNStatementMatcher(const ZVNData& data) : data_(data) {}

    // One entry on its own.
    Match matchForEntry(const ZVNBankEntry& entry) const;
    // The entries of one listing, each payment to one debit at most; one match per entry, in their order.
    QList<Match> matchesForEntries(const QList<ZVNBankEntryPtr>& entries) const;
    Match matchForAmount(const std::optional<Decimal>& amount, const QString& myIBAN, const QDateTime& date,
                         const QDateTime& dateValue, const QString& endToEndId,
                         const QString& pmtInfId = QString()) const;

    // The entry amount in whole cents after bankers' rounding, as the payments index theirs (-12345 for a
    // debit of 123.45); null for no amount.
    static QString amountAsIndexedString(const std::optional<Decimal>& amount);
    // "yyyyMMdd"; null for no date.
    static QString dateAsIndexedString(const QDateTime& date);
    // "EndToEndID" and the 17 characters after the marker "ENDTOENDID" (else "EndToEndID") in a statement
    // text; null when neither stands there with 17 characters after it.
    static QString endToEndIdInMT940Text(const QString& text);
    // The entry's identifier, else the one written in its detailed text.
    static QString endToEndIdOfEntry(const ZVNBankEntry& entry);
    // The words the list shows for a match ("Order 12, 3 payments (batch)"); empty without a match.
    static QString descriptionOfMatch(const Match& match);

private:
    using Taken = QSet<const Payment*>;
    // By batch or identifier; none when a payment it would give is already taken.
    Match matchByIdentifiers(const std::optional<Decimal>& amount, const QString& endToEndId,
                             const QString& pmtInfId, const Taken& taken) const;
    // By account, amount and date among the payments not yet taken.
    Match matchByAccountAmountDate(const std::optional<Decimal>& amount, const QString& myIBAN,
                                   const QDateTime& date, const QDateTime& dateValue, const Taken& taken) const;
    QString myIBANOfEntry(const ZVNBankEntry& entry) const;
    Match matchFromPayments(How how, const QList<std::shared_ptr<Payment>>& payments) const;

    const ZVNData& data_;
};
