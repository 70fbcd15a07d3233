// Logic of the domestic payment in a foreign currency (slip key "EBCH"): a Swiss IBAN, a currency code of
// the postal products table, the agreed conversion rate, a reference and the charges rule.
#pragma once

#include "slips/ZVNClearingFormLogic.h"

class SlipControllerEBCH : public ZVNClearingFormLogic
{
public:
    using ZVNClearingFormLogic::ZVNClearingFormLogic;

    QStringList identifiers() const override;
    std::unique_ptr<FieldFormatter> formatterForIdentifier(const QString& identifier) const override;
    bool textShouldEndEditing(const QString& identifier) override;
    // The currency code and the IBAN handle their refusals (alert, sheet); all keep the focus.
    bool didFailToFormatString(const QString& identifier, const QString& text,
                               const QString& errorDescription) override;
    // The charges choice, written through the data source as soon as it is made.
    void saveBankInstructionField(const QString& code);

    static QString benAccount() { return QStringLiteral("benAccount"); }
    static QString currency() { return QStringLiteral("currency"); }
    static QString conversionRate() { return QStringLiteral("conversionRate"); }
    static QString reference() { return QStringLiteral("reference"); }
    static QString bankInstructions() { return QStringLiteral("bankInstructions"); }

private:
    void correctIbanCH(const QString& correctedValue);
};
