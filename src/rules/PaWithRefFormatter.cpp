#include "rules/PaWithRefFormatter.h"

#include "foundation/StringExtensions.h"
#include "rules/CheckSum.h"

bool PaWithRefFormatter::getObjectValueForStringErrorDescription(QVariant* object, const QString& string,
                                                                 QString* errorDescription) const
{
    setErrorDescription(errorDescription, QString());
    if (takesAsNoInput(string, object))
        return true;
    const QString digits = justIntsFromString(string);
    if (digits.size() >= 4 && digits.size() <= 9 && CheckSum::checkPAWithRef(digits)) {
        *object = CheckSum::formattedPostAccount(digits);
        return true;
    }
    setErrorDescription(errorDescription, checksumModulo10FailedDescription());
    return false;
}
