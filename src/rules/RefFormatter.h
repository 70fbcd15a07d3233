// Formatter of the reference number of an orange slip. Whether a reference is right depends on the postal
// account of the same slip (only accounts with reference, prefix 01 or 03, take one), so the formatter
// reads the current text of that field through `paTextField`. The field keeps the reference as typed,
// spaces included, and shows it in blocks of five counted from the right.
#pragma once

#include "rules/ZVNFormatter.h"

#include <functional>

class RefFormatter : public ZVNFormatter
{
public:
    // The current text of the slip's postal-account field; null when there is no such field.
    using PostAccountText = std::function<QString()>;

    const PostAccountText& paTextField() const { return paTextField_; }
    void setPaTextField(PostAccountText paTextField) { paTextField_ = std::move(paTextField); }

    // Refuses with "Checksum modulo 10 failed" every reference while the postal-account field holds no
    // valid account with reference, and any text with other characters than digits and spaces.
    bool getObjectValueForStringErrorDescription(QVariant* object, const QString& string,
                                                 QString* errorDescription) const override;
    // A text through addSpaces; anything else shows nothing.
    QString stringForObjectValue(const QVariant& object) const override;

    // The empty text and the default title unchanged; otherwise blocks of five counted from the right.
    QString addSpaces(const QString& text) const;

private:
    PostAccountText paTextField_;
};
