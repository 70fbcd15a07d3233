#include "rules/ISOFormatter.h"

bool ISOFormatter::getObjectValueForStringErrorDescription(QVariant* object, const QString& string,
                                                           QString* errorDescription) const
{
    setErrorDescription(errorDescription, QString());
    if (takesAsNoInput(string, object))
        return true;
    const QString code = string.toUpper();
    if (code.size() != 3)
        return false;
    if (!allCurrenciesIso_.contains(code)) {
        *object = QStringLiteral("");
        return false;
    }
    *object = code;
    return true;
}
