// Formatter of the postal account of a slip without reference (red slip). Besides a postal account it
// takes the IBAN of a PostFinance account, which people often have at hand instead, and stores the postal
// account that the IBAN stands for (CH90 0900 0000 2500 9876 7 becomes 25-9876-7).
#pragma once

#include "rules/ZVNFormatter.h"

class PaWithoutRefFormatter : public ZVNFormatter
{
public:
    bool getObjectValueForStringErrorDescription(QVariant* object, const QString& string,
                                                 QString* errorDescription) const override;
};
