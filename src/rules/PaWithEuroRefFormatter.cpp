#include "rules/PaWithEuroRefFormatter.h"

#include "rules/CheckSum.h"

bool PaWithEuroRefFormatter::getObjectValueForStringErrorDescription(QVariant* object, const QString& string,
                                                                     QString* errorDescription) const
{
    setErrorDescription(errorDescription, QString());
    if (takesAsNoInput(string, object))
        return true;
    if (CheckSum::checkPAWithEuroRef(string)) {
        *object = CheckSum::formattedPostAccount(string);
        return true;
    }
    return false;
}
