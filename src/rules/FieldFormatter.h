// What an entry field asks of the object that checks and shows its text: whether a keystroke may stand,
// whether the finished text is acceptable and which object it stands for, and how to show a stored object.
// Every field formatter of the payment forms answers these three questions; the forms hold them through
// this interface and reach them from their widgets through FormatterValidator.
//
// Objects are QVariants: an invalid QVariant is "no object", a QString a text (a null QString the absent
// text), a QDateTime a date. A refusal answers false and may give a description: a fixed text, an
// identifier that the form compares, or a localized message.
#pragma once

#include <QString>
#include <QVariant>

class FieldFormatter
{
public:
    virtual ~FieldFormatter() = default;

    // The field's placeholder text, handed over when the formatter is attached to the field.
    virtual QString defaultTitle() const = 0;
    virtual void setDefaultTitle(const QString& title) = 0;

    // From the finished text to the object stored in the field. On refusal `object` is left as the
    // formatter's rule says (most leave it alone) and `errorDescription` (when given) receives the reason,
    // or a null text when the rule names none.
    virtual bool getObjectValueForStringErrorDescription(QVariant* object, const QString& string,
                                                         QString* errorDescription) const = 0;
    // From the stored object to the text shown; a null text shows nothing.
    virtual QString stringForObjectValue(const QVariant& object) const = 0;
    // Whether the text the next keystroke would leave may stand.
    virtual bool isPartialStringValidErrorDescription(const QString& partialString,
                                                      QString* errorDescription) const = 0;

protected:
    FieldFormatter() = default;
    FieldFormatter(const FieldFormatter&) = default;
    FieldFormatter& operator=(const FieldFormatter&) = default;
};
