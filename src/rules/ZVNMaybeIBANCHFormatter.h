// Formatter of an account field that may hold a Swiss IBAN or another account identifier: a text that
// looks like the start of a Swiss IBAN but is too long to be anything else must be a valid one. Every
// accepted text is stored in the IBAN display form.
#pragma once

#include "rules/ZVNFormatter.h"

class ZVNMaybeIBANCHFormatter : public ZVNFormatter
{
public:
    bool getObjectValueForStringErrorDescription(QVariant* object, const QString& string,
                                                 QString* errorDescription) const override;
    static QString formatIban(const QString& text);
};
