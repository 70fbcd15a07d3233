// Formatter of a BIC: stored cleaned (upper case, without spaces) when it is a well-formed BIC of a known
// country.
#pragma once

#include "rules/ZVNFormatter.h"

class BicFormatter : public ZVNFormatter
{
public:
    bool getObjectValueForStringErrorDescription(QVariant* object, const QString& string,
                                                 QString* errorDescription) const override;
};
