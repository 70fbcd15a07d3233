/*
 * Checks typed IBANs and formats stored ones for display. Typed text is brought into the display
 * form first, and that form is what the checksum test sees and what is stored.
 */
#include "rules/ZVNIbanFormatter.h"

#include "foundation/Localization.h"
#include "foundation/StringExtensions.h"
#include "rules/CheckSum.h"
#include "rules/IBANFormatter.h"

QString ZVNIbanFormatter::formatIban(const QString& text)
{
    return IBANFormatter::formatIban(text);
}

bool ZVNIbanFormatter::getObjectValueForStringErrorDescription(QVariant* object, const QString& string,
                                                               QString* errorDescription) const
{
    setErrorDescription(errorDescription, QString());
    const QString form = formatIban(string);
    // The default title and an empty text count as "nothing entered" and are stored as they came,
    // before the checksum could refuse them.
    if (isDefaultTitle(string) || (!string.isNull() && string.isEmpty())) {
        *object = string;
        return true;
    }
    // Catches a null text and one of white space alone.
    if (form.isEmpty() && string.trimmed().isEmpty()) {
        *object = form;
        return true;
    }
    // On refusal *object is left untouched.
    if (!CheckSum::checkIbanCH(form)) {
        setErrorDescription(errorDescription, localizedMiscString(QStringLiteral("wrongIbanMessage")));
        return false;
    }
    *object = form;
    return true;
}

QString ZVNIbanFormatter::stringForObjectValue(const QVariant& object) const
{
    if (object.typeId() != QMetaType::QString) {
        QString text;
        return stringValueOfObject(object, &text) ? text : QString();
    }
    const QString text = object.toString();
    if (text.isEmpty())
        return defaultTitle();
    return ibanFormattedString(text);
}
