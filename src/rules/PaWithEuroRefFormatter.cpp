#include "rules/PaWithEuroRefFormatter.h"

#include "rules/CheckSum.h"

bool PaWithEuroRefFormatter::getObjectValueForStringErrorDescription(QVariant* object, const QString& string,
                                                                     QString* errorDescription) const
{
    setErrorDescription(errorDescription, QString());
    if (string.isNull()) {
        *object = QVariant();
        return true;
    }
    if (isEmptyOrDefaultTitle(string)) {
        *object = string;
        return true;
    }
    if (CheckSum::checkPAWithEuroRef(string)) {
        *object = CheckSum::formattedPostAccount(string);
        return true;
    }
    return false;
}
