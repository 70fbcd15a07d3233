// Logic of the SEPA credit transfer (slip key "SEPA"): in euros only, to a valid IBAN outside Switzerland
// and Liechtenstein, with the BIC of the beneficiary's bank (held in the payment's "bankName"); the IBAN
// and BIC correction sheets open when a test fails.
#pragma once

#include "slips/ZVNClearingFormLogic.h"

class SlipControllerSEPA : public ZVNClearingFormLogic
{
public:
    using ZVNClearingFormLogic::ZVNClearingFormLogic;

    QStringList identifiers() const override;
    std::unique_ptr<FieldFormatter> formatterForIdentifier(const QString& identifier) const override;
    void updateFields() override;
    bool checkField(const QString& identifier) override;
    bool textShouldEndEditing(const QString& identifier) override;
    bool didFailToFormatString(const QString& identifier, const QString& text,
                               const QString& errorDescription) override;
    bool validateField(const QString& identifier) override;

    // A valid IBAN of a SEPA country other than Switzerland and Liechtenstein (a payment to those is a
    // domestic one, and a country outside SEPA takes an international transfer).
    static bool isSepaIban(const QString& text);

    // Whatever the payment holds, the form shows and gives euros.
    static QString pseudoCurrencyField() { return QStringLiteral("EUR"); }

    static QString benAccount() { return QStringLiteral("benAccount"); }
    static QString bankName() { return QStringLiteral("bankName"); }
    static QString reference() { return QStringLiteral("reference"); }
    static QString conversionRate() { return QStringLiteral("conversionRate"); }
    static QString currency() { return QStringLiteral("currency"); }

private:
    void corrected(const QString& identifier, bool confirmed, const QString& value);
};
