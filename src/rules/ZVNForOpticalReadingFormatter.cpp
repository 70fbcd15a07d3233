/*
 * Accepts every input: a null text gives an empty object, any other text, even an empty one, is
 * handed on unchanged.
 */
#include "rules/ZVNForOpticalReadingFormatter.h"

bool ZVNForOpticalReadingFormatter::getObjectValueForStringErrorDescription(QVariant* object,
                                                                            const QString& string,
                                                                            QString* errorDescription) const
{
    setErrorDescription(errorDescription, QString());
    *object = string.isNull() ? QVariant() : QVariant(string);
    return true;
}
