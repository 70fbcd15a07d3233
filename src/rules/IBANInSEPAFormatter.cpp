#include "rules/IBANInSEPAFormatter.h"

#include "rules/CheckSum.h"
#include "rules/IBANFormatter.h"

QString IBANInSEPAFormatter::formatIban(const QString& text)
{
    return IBANFormatter::formatIban(text);
}

bool IBANInSEPAFormatter::getObjectValueForStringErrorDescription(QVariant* object, const QString& string,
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
    if (!CheckSum::checkIban(form)) {
        setErrorDescription(errorDescription, notIbanDescription());
        return false;
    }
    if (form.startsWith(QLatin1String("CH")) || form.startsWith(QLatin1String("LI"))) {
        setErrorDescription(errorDescription, swissIbanDescription());
        return false;
    }
    *object = form;
    return true;
}
