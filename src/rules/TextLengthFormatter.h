// Formatter of a bounded text (names, address lines, messages): a longer text is cut to the field's
// length, never refused, so that what was typed or pasted stays visible and can be shortened by hand.
#pragma once

#include "rules/ZVNFormatter.h"

class TextLengthFormatter : public ZVNFormatter
{
public:
    // The most characters the field keeps; 0 or less (a formatter whose length was never set) keeps every
    // text whole rather than emptying the field.
    qsizetype textLength() const { return textLength_; }
    void setTextLength(qsizetype textLength) { textLength_ = textLength; }

    // The most characters a field with this formatter takes: its length for a bounded text, 0 for any other
    // formatter or none. The fields enforce it as the user types or pastes.
    static qsizetype limitOf(const FieldFormatter* formatter);

    bool getObjectValueForStringErrorDescription(QVariant* object, const QString& string,
                                                 QString* errorDescription) const override;

private:
    qsizetype textLength_ = 0;
};
