// Logic of the international payment instruction (slip key "IPI"): an IBAN, a currency code, the bank by
// its BIC (through SWIFT) or by name and town, an agreed conversion rate, a reference and the charges rule.
// The SWIFT switch turns the bank field from a name into a BIC. The ISO 20022 form derives from it.
#pragma once

#include "slips/ZVNClearingFormLogic.h"

class SlipControllerIPI : public ZVNClearingFormLogic
{
public:
    using ZVNClearingFormLogic::ZVNClearingFormLogic;

    QStringList identifiers() const override;
    std::unique_ptr<FieldFormatter> formatterForIdentifier(const QString& identifier) const override;
    void updateFields() override;
    bool textShouldEndEditing(const QString& identifier) override;
    bool didFailToFormatString(const QString& identifier, const QString& text,
                               const QString& errorDescription) override;
    bool validateField(const QString& identifier) override;

    // The bank field's formatter and the bank town's state for a SWIFT payment or not.
    void dealIsSwiftInterface(bool isSwift);
    // The check box's action: the interface, then the flag written through the data source; switching on
    // also empties the bank town, which a BIC makes stale.
    void saveIsSwiftField(bool isSwift);
    // The charges choice, written through the data source as soon as it is made.
    void saveBankInstructionField(const QString& code);
    bool paymentIsSwift() const;

    // A bank name without SWIFT is kept to 35 characters, as the bank's name everywhere else.
    static constexpr int bankNameLength = 35;

    static QString benAccount() { return QStringLiteral("benAccount"); }
    static QString currency() { return QStringLiteral("currency"); }
    static QString conversionRate() { return QStringLiteral("conversionRate"); }
    static QString reference() { return QStringLiteral("reference"); }
    static QString bankName() { return QStringLiteral("bankName"); }
    static QString bankCity() { return QStringLiteral("bankCity"); }
    static QString bankInstructions() { return QStringLiteral("bankInstructions"); }
    static QString isSwift() { return QStringLiteral("isSwift"); }

protected:
    void raiseCorrectionSheet(const QString& identifier, const QString& text);
    virtual void corrected(const QString& identifier, bool confirmed, const QString& value);
};
