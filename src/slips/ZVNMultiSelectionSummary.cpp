/*
 * Adds up payments for one account's panel or for the title line. Both accountsInfoFor() and
 * slipLabel() pass each counted payment to multiSelectionAdd(), which puts its amount either into
 * a running total or into a map of amounts left out by currency. That map then becomes text
 * through withoutRateText(). Everything is held in local variables, so the calls depend on no
 * order and share nothing but the rates they are given.
 */
#include "slips/ZVNMultiSelectionSummary.h"

#include "foundation/AmountHelpers.h"
#include "foundation/Localization.h"
#include "rules/ZVNExchangeRates.h"

namespace {

QString multiSelectionCurrency(const QString& currency)
{
    // Both sides of a currency comparison need this default: a payment with no currency then
    // equals an account in "CHF" and needs no rate.
    return currency.isEmpty() ? QStringLiteral("CHF") : currency;
}

// Adds the payment's amount converted into `into`; without a rate the amount is kept aside by currency.
void multiSelectionAdd(Decimal& total, QMap<QString, Decimal>& leftOut,
                       const ZVNMultiSelectionSummary::CurrentPayment& payment, const QString& into,
                       const ZVNExchangeRates* rates)
{
    const QString from = multiSelectionCurrency(payment.currency);
    // Equal currencies skip the rates, so these amounts count even when `rates` is null.
    if (from == into) {
        total = total + payment.amount;
        return;
    }
    // `found` stays false when there are no rates at all, so a foreign amount then goes to
    // `leftOut` and not into the total as a zero. Two payments of EUR 50 without a rate leave the
    // total as it was and make leftOut["EUR"] 100.
    bool found = false;
    const Decimal converted =
        rates ? rates->convertedAmountFromCurrencyToCurrency(payment.amount, from, into, &found) : Decimal();
    if (found)
        total = total + converted;
    else
        leftOut[from] = leftOut.value(from, Decimal::zero()) + payment.amount;
}

// "0 other payments", "1 other payment" in English; French says "0 autre paiement".
QString multiSelectionCountText(const char* one, const char* several, int count)
{
    const bool singular = pluralCategory(interfaceLanguageCode(), count) == PluralCategory::One;
    return localizedMiscString(QLatin1String(singular ? one : several)).arg(count);
}

} // namespace

QString ZVNMultiSelectionSummary::withoutRateText(const QMap<QString, Decimal>& leftOut)
{
    if (leftOut.isEmpty())
        return QStringLiteral("");
    QStringList parts;
    // QMap iterates in key order, so the currencies are listed alphabetically whatever the order
    // of the payments.
    for (auto it = leftOut.constBegin(); it != leftOut.constEnd(); ++it)
        parts << it.key() + QLatin1Char(' ') + formattedAmountString(it.value());
    return localizedMiscString(QStringLiteral("amountsWithoutRateInMultiselectionSlip")).arg(parts.join(u", "));
}

// Payments are matched to the account by name, and the rest of the list is passed over. The
// validated and other groups are separate for an account without download but overlap for one with
// it, which the merging of the left-out amounts below has to respect.
QVariantMap ZVNMultiSelectionSummary::accountsInfoFor(const Account& account,
                                                      const QList<CurrentPayment>& payments,
                                                      const ZVNExchangeRates* rates, bool binderHasCurrentPayments)
{
    const QString currency = multiSelectionCurrency(account.currency);
    const Decimal balance = account.balance.value_or(Decimal::zero());
    Decimal validatedTotal = Decimal::zero();
    Decimal otherTotal = Decimal::zero();
    int validatedCount = 0;
    int otherCount = 0;
    QMap<QString, Decimal> validatedLeftOut;
    QMap<QString, Decimal> otherLeftOut;
    for (const CurrentPayment& payment : payments) {
        if (payment.myAccountName != account.name)
            continue;
        // An account that fetches its statements counts every payment among the others, validated ones too.
        if (payment.exportable) {
            multiSelectionAdd(validatedTotal, validatedLeftOut, payment, currency, rates);
            ++validatedCount;
        }
        // With download, one validated and two other payments give the counts 1 and 3; without it
        // they give 1 and 2.
        if (!payment.exportable || account.wantsDownload) {
            multiSelectionAdd(otherTotal, otherLeftOut, payment, currency, rates);
            ++otherCount;
        }
    }

    QVariantMap info;
    // The two-argument arg() fills both places in one pass, so a "%2" inside an account name stays
    // as it is.
    info.insert(QStringLiteral("fullAccountNameLabel"), QStringLiteral("%1 | %2").arg(account.name, currency));
    info.insert(QStringLiteral("bankName"), account.bankName);
    info.insert(QStringLiteral("account"), account.accountNumber);
    info.insert(QStringLiteral("bankLogo"), account.logo);
    info.insert(QStringLiteral("validatedPaymentsTotalAmount"), formattedAmountString(validatedTotal));
    info.insert(QStringLiteral("otherPaymentsTotalAmount"), formattedAmountString(otherTotal));
    // An unknown balance shows as empty text, while a known balance of zero is still printed as an
    // amount.
    const QString amount = account.balance ? formattedAmountString(balance) : QStringLiteral("");
    if (!binderHasCurrentPayments) {
        // Nothing to add up: the balance, zero totals, and the balance as the forecast.
        info.insert(QStringLiteral("fullAccountNameAmount"), amount);
        info.insert(QStringLiteral("validatedPaymentsPreviewAmount"), amount);
        info.insert(QStringLiteral("validatedPaymentsLabel"),
                    multiSelectionCountText("validatedLabelInMultiselectionSlip",
                                            "validatedLabelInMultiselectionSlipSeveral", 0));
        info.insert(QStringLiteral("otherPaymentsLabel"),
                    multiSelectionCountText("otherLabelInMultiselectionSlip",
                                            "otherLabelInMultiselectionSlipSeveral", 0));
        info.insert(QStringLiteral("withoutRate"), QStringLiteral(""));
        info.insert(QStringLiteral("previewIsIncomplete"), false);
        return info;
    }
    info.insert(QStringLiteral("validatedPaymentsLabel"),
                multiSelectionCountText("validatedLabelInMultiselectionSlip",
                                        "validatedLabelInMultiselectionSlipSeveral", validatedCount));
    info.insert(QStringLiteral("otherPaymentsLabel"),
                multiSelectionCountText("otherLabelInMultiselectionSlip", "otherLabelInMultiselectionSlipSeveral",
                                        otherCount));
    // Validated amounts join only where the two groups are separate. With download, EUR 50
    // validated and EUR 20 not validated already stand as EUR 70 among the others; adding the
    // validated map again would show EUR 120.
    QMap<QString, Decimal> leftOut = otherLeftOut;
    for (auto it = validatedLeftOut.constBegin(); it != validatedLeftOut.constEnd(); ++it)
        if (!account.wantsDownload) // else the others already hold every payment
            leftOut[it.key()] = leftOut.value(it.key(), Decimal::zero()) + it.value();
    info.insert(QStringLiteral("withoutRate"), withoutRateText(leftOut));
    if (account.wantsDownload) {
        info.insert(QStringLiteral("fullAccountNameAmount"), amount);
        // The forecast takes off validated payments only: a balance of 1000 with 300 validated and
        // 200 not validated gives 700. For the same reason only validated amounts without a rate
        // make it incomplete.
        info.insert(QStringLiteral("validatedPaymentsPreviewAmount"),
                    account.balance ? formattedAmountString(balance - validatedTotal) : QStringLiteral(""));
        info.insert(QStringLiteral("previewIsIncomplete"), !validatedLeftOut.isEmpty());
    } else {
        // Without download there is no balance to start from, so a notice replaces it and the
        // forecast stays empty; an empty forecast is not called incomplete.
        info.insert(QStringLiteral("fullAccountNameAmount"),
                    localizedMiscString(QStringLiteral("noDataInMultiselectionSlip")));
        info.insert(QStringLiteral("validatedPaymentsPreviewAmount"), QStringLiteral(""));
        info.insert(QStringLiteral("previewIsIncomplete"), false);
    }
    return info;
}

QString ZVNMultiSelectionSummary::slipLabel(const QList<CurrentPayment>& payments, const ZVNExchangeRates* rates)
{
    Decimal francs = Decimal::zero();
    QMap<QString, Decimal> leftOut;
    for (const CurrentPayment& payment : payments) {
        if (!payment.hasAmount || payment.barred)
            continue;
        multiSelectionAdd(francs, leftOut, payment, QStringLiteral("CHF"), rates);
    }
    // The count includes the payments the loop skipped: three payments of which one is barred show
    // 3 beside the sum of two.
    const qsizetype count = payments.size();
    // Chained arg() calls fill the lowest-numbered place first, so the text must number the count
    // before the total.
    QString label = localizedMiscString(count == 1 ? QStringLiteral("totalForPayment")
                                                   : QStringLiteral("totalForPayments"))
                        .arg(count)
                        .arg(formattedNumberString(francs));
    if (!leftOut.isEmpty())
        label += QLatin1Char(' ') + withoutRateText(leftOut);
    return label;
}
