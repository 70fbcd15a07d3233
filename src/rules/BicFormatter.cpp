#include "rules/BicFormatter.h"

#include "rules/AccountRules.h"

bool BicFormatter::getObjectValueForStringErrorDescription(QVariant* object, const QString& string,
                                                           QString* errorDescription) const
{
    setErrorDescription(errorDescription, QString());
    if (takesAsNoInput(string, object))
        return true;
    QString cleaned;
    if (!isValidBIC(string, &cleaned))
        return false;
    *object = cleaned;
    return true;
}
