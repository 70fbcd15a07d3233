// Logic of the red payment slip to a bank (slip key "VB"), paid through the bank's post account: the
// domestic bank form plus the bank's post account (filled from the directory, checked, swapped to the kind
// another post account asks for, corrected in a sheet), the beneficiary's street line and complement.
#pragma once

#include "slips/SlipControllerCC.h"

class SlipControllerVB : public SlipControllerCC
{
public:
    using SlipControllerCC::SlipControllerCC;

    QStringList identifiers() const override;
    std::unique_ptr<FieldFormatter> formatterForIdentifier(const QString& identifier) const override;
    void displayClearingsChoice(const std::optional<ClearingEntries>& entries) override;
    void displayClearingSearchResult(const ClearingEntry& entry) override;
    // Only the bank's post account handles a refusal; every other refused text keeps the focus.
    bool didFailToFormatString(const QString& identifier, const QString& text,
                               const QString& errorDescription) override;
    // The corrected post account from the sheet.
    void correctPa(const QString& correctedValue);

    static QString bankPostAccount() { return QStringLiteral("bankPostAccount"); }
    static QString benComplement() { return QStringLiteral("benComplement"); }
    static QString benAdress() { return QStringLiteral("benAdress"); }
};
