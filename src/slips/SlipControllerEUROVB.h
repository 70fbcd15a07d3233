// Logic of the red bank slip with a currency pop-up (slip key "EUROVB"): the currencies the postal
// products table offers for a bank slip from the debit account's currency, francs always among them.
#pragma once

#include "slips/SlipControllerVB.h"

class SlipControllerEUROVB : public SlipControllerVB
{
public:
    using SlipControllerVB::SlipControllerVB;

    QStringList identifiers() const override;
    void updateFields() override;
    bool validateField(const QString& identifier) override;

    static QString productKey() { return QStringLiteral("epb"); }
    // "swiss" for a debit account in francs (or none), else "foreign".
    QString typeKey() const;
    QStringList populateCurrencyPopUp();
    // Shows the payment's currency; one the pop-up lacks beeps and shows francs.
    void pseudoSetCurrencyField(const QString& currency);
    // The pop-up's action: the chosen currency written through the data source.
    void storeCurrency();

    static QString currency() { return QStringLiteral("currency"); }
};
