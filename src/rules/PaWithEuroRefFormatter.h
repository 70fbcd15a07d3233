// Formatter of the postal account of a euro slip with reference (prefix 03); the field holds the dashed
// form of an account whose check digit is right.
#pragma once

#include "rules/ZVNFormatter.h"

class PaWithEuroRefFormatter : public ZVNFormatter
{
public:
    bool getObjectValueForStringErrorDescription(QVariant* object, const QString& string,
                                                 QString* errorDescription) const override;
};
