// Formatter of an IBAN of any country. The text is read as people type and paste IBANs (groups, dashes,
// lower case, an "IBAN" label in front) and stored in its display form: upper case, groups of four.
#pragma once

#include "rules/ZVNFormatter.h"

class IBANFormatter : public ZVNFormatter
{
public:
    bool getObjectValueForStringErrorDescription(QVariant* object, const QString& string,
                                                 QString* errorDescription) const override;

    // The display form of a typed IBAN: a null text gives the empty text; letters and digits only, upper
    // case, a leading "IBAN" label dropped, groups of four. Shared by every IBAN field.
    static QString formatIban(const QString& text);

protected:
    // True for the texts an IBAN field takes as no input: nil, blank, the default title.
    bool isNoIbanInput(const QString& string) const;
};
