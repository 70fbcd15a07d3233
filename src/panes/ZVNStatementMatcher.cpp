#include "panes/ZVNStatementMatcher.h"

#include "binder/ZVNData.h"
#include "foundation/DateExtensions.h"
#include "foundation/DateHelpers.h"
#include "foundation/Localization.h"
#include "model/MyAccount.h"
#include "model/Payment.h"

#include <QSet>

namespace {

using MatcherPayments = QList<std::shared_ptr<Payment>>;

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

} // namespace

QString ZVNStatementMatcher::amountAsIndexedString(const std::optional<Decimal>& amount)
{
    if (!amount || amount->isNaN())
        return QString();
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
    if (position < 0 || text.size() - position < 27)
        return QString();
    return QStringLiteral("EndToEndID") + text.mid(position + 10, 17);
}

QString ZVNStatementMatcher::endToEndIdOfEntry(const ZVNBankEntry& entry)
{
    const QString own = entry.endToEndId();
    return own.isEmpty() ? endToEndIdInMT940Text(entry.detailedText()) : own;
}

ZVNStatementMatcher::Match ZVNStatementMatcher::matchForEntry(const ZVNBankEntry& entry) const
{
    const std::shared_ptr<MyAccount> account = data_.myAccountWithAnyAccountRepresentation(entry.account());
    const QString iban = account ? account->myIBAN() : QString();
    return matchForAmount(entry.amount(), iban, entry.date(), entry.dateValue(), endToEndIdOfEntry(entry),
                          entry.pmtInfId());
}

ZVNStatementMatcher::Match ZVNStatementMatcher::matchFromPayments(How how, const MatcherPayments& payments) const
{
    Match match;
    match.how = how;
    match.payments = payments;
    if (payments.isEmpty())
        return match;
    const Payment& first = *payments.first();
    match.accAccountNumber = first.accAccountNumber();
    match.accText = first.accText();
    match.vat = first.vat();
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
    Match none;
    // Debits only: a credit is no payment of ours.
    if (!amount || amount->isNaN() || !amount->isNegative())
        return none;
    const QString amountKey = amountAsIndexedString(amount);

    const MatcherPayments& byIdentifier =
        endToEndId.isEmpty() ? MatcherPayments() : data_.paymentsForAttributeValue(QStringLiteral("endToEndId"), endToEndId);

    // A batch booking: the bank debits the whole block once; its payments must add up to the debit.
    QString block = pmtInfId;
    if (block.isEmpty() && byIdentifier.size() == 1)
        block = byIdentifier.first()->pmtInfId();
    if (!block.isEmpty()) {
        const MatcherPayments batch = data_.paymentsForAttributeValue(QStringLiteral("pmtInfId"), block);
        if (batch.size() > 1) {
            Decimal cents;
            for (const auto& payment : batch)
                cents = cents - payment->amountAsDecimal();
            if (cents.toString(0, Decimal::RoundingMode::Bankers) == amountKey)
                return matchFromPayments(How::batch, batch);
        }
    }

    // The identifier step: the one payment that carries it caused the debit, whatever its account, amount
    // and date, with the accounting fields it has (an empty account number included).
    if (byIdentifier.size() == 1)
        return matchFromPayments(How::endToEndId, byIdentifier);

    if (myIBAN.isEmpty())
        return none;
    const MatcherPayments& byAccount = data_.paymentsForAttributeValue(QStringLiteral("myIBAN"), myIBAN);
    if (byAccount.isEmpty())
        return none;
    const MatcherPayments& byAmount =
        data_.paymentsForAttributeValue(QStringLiteral("amountAsDecimalString"), amountKey);
    if (byAmount.isEmpty())
        return none;
    const MatcherPayments candidates = statementMatcherIntersection(byAccount, byAmount);
    if (candidates.isEmpty())
        return none;
    // Each date narrows account and amount in turn: a payment of another account or amount on the booking
    // day must not hide the one executed the day before.
    for (const QDateTime& day : {date, dateValue, date.isValid() ? dateByAddingDays(-1, date) : QDateTime()}) {
        const QString key = dateAsIndexedString(day);
        if (key.isEmpty())
            continue;
        const MatcherPayments onDay = statementMatcherIntersection(
            candidates, data_.paymentsForAttributeValue(QStringLiteral("dateStringForSort"), key));
        if (onDay.isEmpty())
            continue;
        if (onDay.size() == 1)
            return matchFromPayments(How::accountAmountDate, onDay);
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
    if (match.how == How::batch)
        text += QLatin1Char(' ') +
                localizedMiscString(QStringLiteral("statementMatchBatch")).arg(match.payments.size());
    return text;
}
