// Formatter of the postal account of an orange slip with reference (prefix 01): the digits of the text,
// 4 to 9 of them, must make an account with reference whose check digit is right; the field then holds
// the dashed form (010001628 becomes 01-000162-8).
#pragma once

#include "rules/ZVNFormatter.h"

class PaWithRefFormatter : public ZVNFormatter
{
public:
    bool getObjectValueForStringErrorDescription(QVariant* object, const QString& string,
                                                 QString* errorDescription) const override;
};
