// The figures of the multi-selection slip, from plain values: per own account its balance, the totals and
// counts of its validated and other current payments and the balance left after the validated ones; over
// all current payments their count and their total in francs.
//
// Every amount is converted into the account's currency (panels) or into francs (title) at the reference
// rates given, whether or not the account fetches its statements; an amount whose currency has no rate is
// never added but listed beside the total ("+ EUR 50.00 without rate"), and the forecast then says it is
// incomplete. Totals are exact decimals, rounded to the cent only by the conversion. No state; any thread.
#pragma once

#include "platform/Decimal.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>
#include <optional>

class ZVNExchangeRates;

class ZVNMultiSelectionSummary
{
public:
    struct Account
    {
        QString name;
        QString currency; // "" counts as francs
        QString accountNumber;
        QString bankName;
        QString logo; // resource path of the bank picture, "" for none
        bool wantsDownload = false;
        std::optional<Decimal> balance; // none while no statement holds one
    };
    struct CurrentPayment
    {
        QString myAccountName;
        QString currency; // "" counts as francs
        Decimal amount;   // in currency units
        bool hasAmount = true;
        bool exportable = false;
        bool barred = false;
    };

    // The panel of one account, with the keys the summary slips draw ("fullAccountNameLabel", …,
    // "withoutRate", "bankLogo"). `binderHasCurrentPayments`: whether the binder holds any current payment.
    static QVariantMap accountsInfoFor(const Account& account, const QList<CurrentPayment>& payments,
                                       const ZVNExchangeRates* rates, bool binderHasCurrentPayments);
    // The title line: the count of every current payment and the francs total of those with an amount and
    // not refused, with the amounts left out for want of a rate.
    static QString slipLabel(const QList<CurrentPayment>& payments, const ZVNExchangeRates* rates);
    // "+ EUR 50.00, USD 3.00 without rate" for amounts by currency; "" for none.
    static QString withoutRateText(const QMap<QString, Decimal>& leftOut);
};
