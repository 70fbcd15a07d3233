// Formatter of the IBAN of a SEPA payment: a valid IBAN of a country other than Switzerland and
// Liechtenstein. The two refusals carry identifiers that the SEPA form compares to choose its message.
#pragma once

#include "rules/ZVNFormatter.h"

class IBANInSEPAFormatter : public ZVNFormatter
{
public:
    bool getObjectValueForStringErrorDescription(QVariant* object, const QString& string,
                                                 QString* errorDescription) const override;
    static QString formatIban(const QString& text);

    // A valid Swiss or Liechtenstein IBAN (a domestic payment, not a SEPA one).
    static QString swissIbanDescription() { return QStringLiteral("CH_LI_IBAN"); }
    // Not a valid IBAN.
    static QString notIbanDescription() { return QStringLiteral("NOT_IBAN"); }
};
