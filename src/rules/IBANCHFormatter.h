// Formatter of a Swiss or Liechtenstein IBAN, stored in its display form.
#pragma once

#include "rules/ZVNFormatter.h"

class IBANCHFormatter : public ZVNFormatter
{
public:
    bool getObjectValueForStringErrorDescription(QVariant* object, const QString& string,
                                                 QString* errorDescription) const override;
    // The display form of IBANFormatter::formatIban.
    static QString formatIban(const QString& text);
};
