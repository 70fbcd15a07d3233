#include "rules/IBANFormatter.h"

#include "foundation/StringExtensions.h"
#include "rules/CheckSum.h"

QString IBANFormatter::formatIban(const QString& text)
{
    if (text.isNull())
        return QStringLiteral("");
    return ibanFormattedString(text.toUpper());
}

bool IBANFormatter::isNoIbanInput(const QString& string) const
{
    return string.trimmed().isEmpty() || isDefaultTitle(string);
}

bool IBANFormatter::getObjectValueForStringErrorDescription(QVariant* object, const QString& string,
                                                            QString* errorDescription) const
{
    setErrorDescription(errorDescription, QString());
    if (string.isNull()) {
        *object = QVariant();
        return true;
    }
    if (isNoIbanInput(string)) {
        *object = string;
        return true;
    }
    // Tested in the display form, as the other IBAN fields do: a valid IBAN pasted with its label or
    // typed with dashes is the same account and must not be refused.
    const QString form = formatIban(string);
    if (!CheckSum::checkIban(form))
        return false;
    *object = form;
    return true;
}
