/*
 * Finds the payments behind a statement debit by looking up the binder's indexes under text keys
 * and intersecting the lists they give. An entry is first reduced to those keys: cents, day,
 * identifiers and own IBAN. The identifier step runs first, and the account, amount and date step
 * runs only for a debit it left unmatched. A single entry and a whole listing share both steps,
 * but only the listing passes a growing set of taken payments through them. Payments are told
 * apart by address, so the indexes have to hand out the same Payment objects under each attribute.
 */
#include "panes/ZVNStatementMatcher.h"

#include "binder/ZVNData.h"
#include "foundation/DateExtensions.h"
#include "foundation/DateHelpers.h"
#include "foundation/Localization.h"
#include "model/MyAccount.h"
#include "model/Payment.h"

#include <QSet>

#include <algorithm>

namespace {

using MatcherPayments = QList<std::shared_ptr<Payment>>;

// Keeps the order of the first list and drops repeats, so the size of the result is a true count
// of distinct payments; the callers decide on "exactly one" by that size.
MatcherPayments statementMatcherIntersection(const MatcherPayments& first, const MatcherPayments& second)
{
    QSet<const Payment*> inSecond;
    for (const auto& payment : second)
        inSecond.insert(payment.get());
    MatcherPayments both;
    for (const auto& payment : first)
        if (inSecond.contains(payment.get()) && !both.contains(payment))
            both.append(payment);
    return both;
}

// The payments that left: their order was exported or sent (it has its number). One still in the list
// of current payments debited nothing yet, whatever it shares with a debit.
MatcherPayments statementMatcherLeft(const MatcherPayments& payments)
{
    MatcherPayments left;
    for (const auto& payment : payments)
        if (payment->arePaymentsExported())
            left.append(payment);
    return left;
}

} // namespace

QString ZVNStatementMatcher::amountAsIndexedString(const std::optional<Decimal>& amount)
{
    if (!amount || amount->isNaN())
        return QString();
    // The key has no decimal point, and a half cent goes to the even neighbour: 0.125 becomes 12.5
    // and then "12", while 0.135 becomes 13.5 and then "14".
    return (*amount * Decimal(100)).toString(0, Decimal::RoundingMode::Bankers);
}

QString ZVNStatementMatcher::dateAsIndexedString(const QDateTime& date)
{
    return date.isValid() ? zvnDescriptionWithFormat(date, QStringLiteral("yyyyMMdd")) : QString();
}

QString ZVNStatementMatcher::endToEndIdInMT940Text(const QString& text)
{
    qsizetype position = text.indexOf(QLatin1String("ENDTOENDID"));
    if (position < 0)
        position = text.indexOf(QLatin1String("EndToEndID"));
    // Both spellings of the marker are 10 characters long, so with the 17 that follow at least 27
    // must remain from the marker's start. Only the first place found is tried; a later marker in
    // the same text is not looked for.
    if (position < 0 || text.size() - position < 27)
        return QString();
    // The prefix is always written in the mixed spelling, so a text with either marker gives the
    // same key.
    return QStringLiteral("EndToEndID") + text.mid(position + 10, 17);
}

QString ZVNStatementMatcher::endToEndIdOfEntry(const ZVNBankEntry& entry)
{
    const QString own = entry.endToEndId();
    return own.isEmpty() ? endToEndIdInMT940Text(entry.detailedText()) : own;
}

QString ZVNStatementMatcher::myIBANOfEntry(const ZVNBankEntry& entry) const
{
    const std::shared_ptr<MyAccount> account = data_.myAccountWithAnyAccountRepresentation(entry.account());
    // An account that is not found gives a null IBAN, which ends the account, amount and date step
    // before any lookup.
    return account ? account->myIBAN() : QString();
}

ZVNStatementMatcher::Match ZVNStatementMatcher::matchForEntry(const ZVNBankEntry& entry) const
{
    // Nothing is remembered between calls, so two debits asked about one by one can both be given
    // the same payment; matchesForEntries prevents that within a listing.
    return matchForAmount(entry.amount(), myIBANOfEntry(entry), entry.date(), entry.dateValue(),
                          endToEndIdOfEntry(entry), entry.pmtInfId());
}

QList<ZVNStatementMatcher::Match> ZVNStatementMatcher::matchesForEntries(const QList<ZVNBankEntryPtr>& entries) const
{
    QList<Match> matches(entries.size());
    // Holds bare addresses. They stay valid because the matches list keeps shared pointers to the
    // same payments until the function returns.
    Taken taken;
    const auto take = [&taken](const Match& match) {
        for (const auto& payment : match.payments)
            taken.insert(payment.get());
    };
    // The identifiers first, wherever their entries stand: a debit that names its payment keeps it from a
    // debit of the same amount that only happens to fit it.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const ZVNBankEntry& entry = *entries.at(i);
        // Two debits with the same identifier are served in list order here: the first takes the
        // payment, the second gets no match and goes on to the second pass.
        matches[i] = matchByIdentifiers(entry.amount(), endToEndIdOfEntry(entry), entry.pmtInfId(), taken);
        take(matches.at(i));
    }
    // Then the rest in booking order, whichever way the list runs: the earlier debit takes the payment.
    QList<qsizetype> rest;
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (!matches.at(i).matched())
            rest.append(i);
    // Positions are sorted, not entries, so each match still lands at its entry's own index. The
    // sort is stable, so debits of the same booking time keep their list order.
    std::stable_sort(rest.begin(), rest.end(), [&entries](qsizetype a, qsizetype b) {
        return entries.at(a)->date() < entries.at(b)->date();
    });
    // With one payment of 50.00 dated 3 May and debits of 50.00 booked on 3 and 4 May, the first
    // takes it. In a newest-first list taken as it stands, the debit of 4 May would get it through
    // its day before.
    for (qsizetype i : rest) {
        const ZVNBankEntry& entry = *entries.at(i);
        matches[i] = matchByAccountAmountDate(entry.amount(), myIBANOfEntry(entry), entry.date(),
                                              entry.dateValue(), taken);
        take(matches.at(i));
    }
    return matches;
}

ZVNStatementMatcher::Match ZVNStatementMatcher::matchFromPayments(How how, const MatcherPayments& payments) const
{
    Match match;
    // Set even for an empty list, and matched() looks only at this value, so callers must pass at
    // least one payment when they name a step.
    match.how = how;
    match.payments = payments;
    if (payments.isEmpty())
        return match;
    const Payment& first = *payments.first();
    match.accAccountNumber = first.accAccountNumber();
    match.accText = first.accText();
    match.vat = first.vat();
    // The first payment's values are the starting point, and one that differs clears the field for
    // good: account numbers 4400, 4400 and 4930 leave it empty. The order number is handled the
    // same way.
    std::optional<qint64> order = first.orderNumber();
    for (const auto& payment : payments) {
        if (payment->accAccountNumber() != match.accAccountNumber)
            match.accAccountNumber.clear();
        if (payment->accText() != match.accText)
            match.accText.clear();
        if (payment->vat() != match.vat)
            match.vat.clear();
        if (payment->orderNumber() != order)
            order.reset();
    }
    if (order && *order > 0)
        match.orderNumber = order;
    return match;
}

ZVNStatementMatcher::Match ZVNStatementMatcher::matchForAmount(const std::optional<Decimal>& amount,
                                                               const QString& myIBAN, const QDateTime& date,
                                                               const QDateTime& dateValue,
                                                               const QString& endToEndId,
                                                               const QString& pmtInfId) const
{
    const Match byIdentifiers = matchByIdentifiers(amount, endToEndId, pmtInfId, Taken());
    if (byIdentifiers.matched())
        return byIdentifiers;
    return matchByAccountAmountDate(amount, myIBAN, date, dateValue, Taken());
}

ZVNStatementMatcher::Match ZVNStatementMatcher::matchByIdentifiers(const std::optional<Decimal>& amount,
                                                                   const QString& endToEndId,
                                                                   const QString& pmtInfId,
                                                                   const Taken& taken) const
{
    Match none;
    // Debits only: a credit is no payment of ours.
    if (!amount || amount->isNaN() || !amount->isNegative())
        return none;
    const QString amountKey = amountAsIndexedString(amount);
    // One taken payment is enough to rule out a whole batch, since the bank debits the block as
    // one sum.
    const auto isTaken = [&taken](const MatcherPayments& payments) {
        return std::any_of(payments.begin(), payments.end(),
                           [&taken](const auto& payment) { return taken.contains(payment.get()); });
    };

    const MatcherPayments byIdentifier =
        endToEndId.isEmpty() ? MatcherPayments()
                             : statementMatcherLeft(data_.paymentsForAttributeValue(QStringLiteral("endToEndId"), endToEndId));

    // A batch booking: the bank debits the whole block once; its payments must add up to the debit.
    QString block = pmtInfId;
    // Several payments with the same identifier could belong to different blocks, so a block is
    // derived only from a single one.
    if (block.isEmpty() && byIdentifier.size() == 1)
        block = byIdentifier.first()->pmtInfId();
    if (!block.isEmpty()) {
        const MatcherPayments& batch = data_.paymentsForAttributeValue(QStringLiteral("pmtInfId"), block);
        // A block of one payment is left to the identifier step. A block with any payment still
        // waiting is not tested, since its sum could not be what the bank debited.
        if (batch.size() > 1 && statementMatcherLeft(batch).size() == batch.size()) {
            Decimal cents;
            // The sum is compared with the key without a factor of 100, so amountAsDecimal has to
            // be in cents and positive: 10000 and 2345 give -12345, the key of a debit of 123.45.
            for (const auto& payment : batch)
                cents = cents - payment->amountAsDecimal();
            // When the sum fits but a payment is taken, the search ends here and does not fall
            // back to the identifier. When the sum differs, the identifier step below still runs.
            if (cents.toString(0, Decimal::RoundingMode::Bankers) == amountKey)
                return isTaken(batch) ? none : matchFromPayments(How::batch, batch);
        }
    }

    // The identifier step: the one payment that carries it caused the debit, whatever its account, amount
    // and date, with the accounting fields it has (an empty account number included).
    if (byIdentifier.size() == 1 && !isTaken(byIdentifier))
        return matchFromPayments(How::endToEndId, byIdentifier);
    return none;
}

ZVNStatementMatcher::Match ZVNStatementMatcher::matchByAccountAmountDate(const std::optional<Decimal>& amount,
                                                                         const QString& myIBAN,
                                                                         const QDateTime& date,
                                                                         const QDateTime& dateValue,
                                                                         const Taken& taken) const
{
    Match none;
    if (!amount || amount->isNaN() || !amount->isNegative() || myIBAN.isEmpty())
        return none;
    const MatcherPayments& byAccount = data_.paymentsForAttributeValue(QStringLiteral("myIBAN"), myIBAN);
    if (byAccount.isEmpty())
        return none;
    const MatcherPayments& byAmount =
        data_.paymentsForAttributeValue(QStringLiteral("amountAsDecimalString"), amountAsIndexedString(amount));
    if (byAmount.isEmpty())
        return none;
    MatcherPayments candidates = statementMatcherLeft(statementMatcherIntersection(byAccount, byAmount));
    // Taken payments go before anything is counted, so they cannot cause a tie: of two equal
    // payments on one day, the one left over after an identifier match is found as the only one.
    candidates.removeIf([&taken](const auto& payment) { return taken.contains(payment.get()); });
    if (candidates.isEmpty())
        return none;
    // Each date narrows account and amount in turn: a payment of another account or amount on the booking
    // day must not hide the one executed the day before.
    for (const QDateTime& day : {date, dateValue, date.isValid() ? dateByAddingDays(-1, date) : QDateTime()}) {
        // A missing date gives an empty key and is skipped, so an entry with only a value date can
        // still match.
        const QString key = dateAsIndexedString(day);
        if (key.isEmpty())
            continue;
        const MatcherPayments onDay = statementMatcherIntersection(
            candidates, data_.paymentsForAttributeValue(QStringLiteral("dateStringForSort"), key));
        if (onDay.isEmpty())
            continue;
        if (onDay.size() == 1)
            return matchFromPayments(How::accountAmountDate, onDay);
        // Two or more payments on this day end the search. Trying the next date could find a
        // single payment there and hide that the better date was ambiguous.
        return none;
    }
    return none;
}

QString ZVNStatementMatcher::descriptionOfMatch(const Match& match)
{
    if (!match.matched())
        return QString();
    QString text = match.orderNumber
                       ? localizedMiscString(QStringLiteral("statementMatchOrder")).arg(*match.orderNumber)
                       : localizedMiscString(QStringLiteral("statementMatchNoOrder"));
    // Added with or without an order number, since the payments of a batch may belong to different
    // orders.
    if (match.how == How::batch)
        text += QLatin1Char(' ') +
                localizedMiscString(QStringLiteral("statementMatchBatch")).arg(match.payments.size());
    return text;
}
