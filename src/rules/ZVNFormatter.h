// Base of the field formatters of the payment forms. Holds the field's default title and the rules shared
// by all of them: a keystroke that would bring in the NOT SIGN is refused (the forms use that character
// as an internal marker), and a stored text is shown as it stands. Each subclass adds the reading of the
// finished text for its kind of field.
#pragma once

#include "rules/FieldFormatter.h"

class ZVNFormatter : public FieldFormatter
{
public:
    QString defaultTitle() const override { return defaultTitle_; }
    void setDefaultTitle(const QString& title) override { defaultTitle_ = title; }

    // A text unchanged; a number by its text; anything else shows nothing.
    QString stringForObjectValue(const QVariant& object) const override;
    // Refuses a text holding U+00AC NOT SIGN; no description.
    bool isPartialStringValidErrorDescription(const QString& partialString,
                                              QString* errorDescription) const override;

    // The text of an object that has one: a text itself, a number (or a flag) in plain decimal form.
    // False for no object and for objects without a text (dates, lists).
    static bool stringValueOfObject(const QVariant& object, QString* text);
    // The refusal of a keystroke, shared with the date formatter.
    static bool isPartialStringWithoutNotSign(const QString& partialString);
    // The fixed refusal of the postal-account and reference fields; the forms open their correction
    // sheet on it.
    static QString checksumModulo10FailedDescription() { return QStringLiteral("Checksum modulo 10 failed"); }

protected:
    // The two texts that stand for "no input": the empty text and the default title.
    bool isEmptyOrDefaultTitle(const QString& text) const;
    bool isDefaultTitle(const QString& text) const;
    // The common start of a checked field's parse: no text gives no object, and "no input" is handed on as
    // typed. True (with the object set) when the text needs no check.
    bool takesAsNoInput(const QString& string, QVariant* object) const;
    // The IBAN fields' "no input": the default title or the empty text is handed on as typed, a blank text
    // as the empty display form. True (with the object set) when the text is no input.
    bool takesAsNoIbanInput(const QString& string, const QString& form, QVariant* object) const;
    // Sets the description when the caller asked for one.
    static void setErrorDescription(QString* errorDescription, const QString& description);

private:
    QString defaultTitle_;
};
