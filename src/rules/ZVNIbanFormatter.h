// Formatter of a Swiss or Liechtenstein IBAN for the windows that explain a refusal themselves (the own
// accounts, the drawers): refuses with the localized "wrongIbanMessage" and shows an empty field by its
// default title.
#pragma once

#include "rules/ZVNFormatter.h"

class ZVNIbanFormatter : public ZVNFormatter
{
public:
    bool getObjectValueForStringErrorDescription(QVariant* object, const QString& string,
                                                 QString* errorDescription) const override;
    // A text that is not empty in its display form; the empty text as the default title; another object
    // by its text, or nothing.
    QString stringForObjectValue(const QVariant& object) const override;
    static QString formatIban(const QString& text);
};
