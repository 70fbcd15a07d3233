// Formatter of the field into which a code line is typed or scanned: the line is read later as a whole, so
// every text stands as it is.
#pragma once

#include "rules/ZVNFormatter.h"

class ZVNForOpticalReadingFormatter : public ZVNFormatter
{
public:
    bool getObjectValueForStringErrorDescription(QVariant* object, const QString& string,
                                                 QString* errorDescription) const override;
};
