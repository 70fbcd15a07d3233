/*
 * Supplies what the payment form formatters share: showing a stored value as text, refusing the
 * marker character while typing, and recognising input that needs no check. Subclasses can call
 * the takesAs... methods first and go on to their own checks when these return false.
 */
#include "rules/ZVNFormatter.h"

namespace {
constexpr QChar kNotSign(0x00AC);
} // namespace

QString ZVNFormatter::stringForObjectValue(const QVariant& object) const
{
    QString text;
    return stringValueOfObject(object, &text) ? text : QString();
}

bool ZVNFormatter::isPartialStringValidErrorDescription(const QString& partialString,
                                                        QString* errorDescription) const
{
    setErrorDescription(errorDescription, QString());
    return isPartialStringWithoutNotSign(partialString);
}

bool ZVNFormatter::stringValueOfObject(const QVariant& object, QString* text)
{
    switch (object.typeId()) {
    case QMetaType::QString:
        *text = object.toString();
        return true;
    case QMetaType::Bool:
        *text = object.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        *text = object.toString();
        return true;
    // Dates, lists and an invalid object end here; text stays untouched, so callers must look at
    // the result.
    default:
        return false;
    }
}

bool ZVNFormatter::isPartialStringWithoutNotSign(const QString& partialString)
{
    return !partialString.contains(kNotSign);
}

bool ZVNFormatter::isEmptyOrDefaultTitle(const QString& text) const
{
    return text.isEmpty() || isDefaultTitle(text);
}

bool ZVNFormatter::takesAsNoInput(const QString& string, QVariant* object) const
{
    // Null comes first because isEmpty() is true for it as well, and it must give no object rather
    // than an empty text.
    if (string.isNull())
        *object = QVariant();
    else if (isEmptyOrDefaultTitle(string))
        *object = string;
    else
        return false;
    return true;
}

bool ZVNFormatter::isDefaultTitle(const QString& text) const
{
    // Without a title set nothing matches, so an empty text does not pass as the title.
    return !defaultTitle_.isEmpty() && text == defaultTitle_;
}

bool ZVNFormatter::takesAsNoIbanInput(const QString& string, const QString& form, QVariant* object) const
{
    if (isDefaultTitle(string) || (!string.isNull() && string.isEmpty())) {
        *object = string;
        return true;
    }
    // Blanks count as no input only while form is empty too: "  " with an empty form gives the
    // empty form, but with a filled form the result is false.
    if (form.isEmpty() && string.trimmed().isEmpty()) {
        *object = form;
        return true;
    }
    return false;
}

void ZVNFormatter::setErrorDescription(QString* errorDescription, const QString& description)
{
    if (errorDescription)
        *errorDescription = description;
}
