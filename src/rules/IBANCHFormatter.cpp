#include "rules/IBANCHFormatter.h"

#include "rules/CheckSum.h"
#include "rules/IBANFormatter.h"

QString IBANCHFormatter::formatIban(const QString& text)
{
    return IBANFormatter::formatIban(text);
}

bool IBANCHFormatter::getObjectValueForStringErrorDescription(QVariant* object, const QString& string,
                                                              QString* errorDescription) const
{
    setErrorDescription(errorDescription, QString());
    const QString form = formatIban(string);
    if (isDefaultTitle(string) || (!string.isNull() && string.isEmpty())) {
        *object = string;
        return true;
    }
    if (form.isEmpty() && string.trimmed().isEmpty()) {
        *object = form;
        return true;
    }
    if (!CheckSum::checkIbanCH(form))
        return false;
    *object = form;
    return true;
}
