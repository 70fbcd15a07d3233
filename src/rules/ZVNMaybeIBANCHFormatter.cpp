/*
 * Accepts typed text for an account field that need not hold an IBAN, testing and storing it in
 * the IBAN display form.
 */
#include "rules/ZVNMaybeIBANCHFormatter.h"

#include "rules/CheckSum.h"
#include "rules/IBANFormatter.h"

QString ZVNMaybeIBANCHFormatter::formatIban(const QString& text)
{
    return IBANFormatter::formatIban(text);
}

bool ZVNMaybeIBANCHFormatter::getObjectValueForStringErrorDescription(QVariant* object, const QString& string,
                                                                      QString* errorDescription) const
{
    setErrorDescription(errorDescription, QString());
    const QString form = formatIban(string);
    if (isDefaultTitle(string) || (!string.isNull() && string.isEmpty())) {
        *object = string;
        return true;
    }
    // The refusal carries no explanation: errorDescription was set to a null text above, and
    // *object stays as it was.
    if (!CheckSum::checkIsMaybeIbanCH(form))
        return false;
    *object = form;
    return true;
}
