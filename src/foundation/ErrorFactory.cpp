/*
 * Builds the program's errors from a code and a text; the other functions go through
 * errorWithCodeAndDescription.
 */
#include "foundation/ErrorFactory.h"

#include "foundation/Localization.h"

QString zvnErrorDomain()
{
    return QStringLiteral("ch.zolvan.ZolvanPlus");
}

ZVNError errorWithCodeAndDescription(qint64 code, const QString& description)
{
    // Only a null description is left out; an empty one is still stored.
    if (description.isNull())
        return ZVNError(zvnErrorDomain(), code);
    return ZVNError(zvnErrorDomain(), code, {{ZVNError::localizedDescriptionKey(), description}});
}

ZVNError localizedErrorWithCode(qint64 code)
{
    // Code 170 is looked up under the key "170".
    const QString key = QString::number(code);
    return errorWithCodeAndDescription(
        code, localizedStringFromTable(QStringLiteral("LocalizedErrorStrings"), key));
}

void setErrorWithCodeAndDescription(ZVNError* error, qint64 code, const QString& description)
{
    if (error)
        *error = errorWithCodeAndDescription(code, description);
}
