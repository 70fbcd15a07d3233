// Formatter of the IBAN of a giro payment abroad (the foreign postal product GIP): an IBAN, as the IBAN
// field takes it, of a country to which the product table offers the product.
#pragma once

#include "rules/IBANFormatter.h"

class EzagSpecsForForeignPayments;

class GipFormatter : public IBANFormatter
{
public:
    // Over the shared product table.
    GipFormatter();
    // Over another table (tests); the table must outlive the formatter.
    explicit GipFormatter(const EzagSpecsForForeignPayments& specs);

    bool getObjectValueForStringErrorDescription(QVariant* object, const QString& string,
                                                 QString* errorDescription) const override;

private:
    const EzagSpecsForForeignPayments* specs_;
};
