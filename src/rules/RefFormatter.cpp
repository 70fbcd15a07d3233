#include "rules/RefFormatter.h"

#include "rules/AccountRules.h"
#include "rules/CheckSum.h"

namespace {

bool isDigitsAndSpaces(const QString& text)
{
    for (QChar c : text)
        if (c != u' ' && !(c >= u'0' && c <= u'9'))
            return false;
    return true;
}

} // namespace

bool RefFormatter::getObjectValueForStringErrorDescription(QVariant* object, const QString& string,
                                                           QString* errorDescription) const
{
    setErrorDescription(errorDescription, QString());
    if (string.isNull()) {
        *object = QVariant();
        return true;
    }
    if (QString(string).remove(QLatin1Char(' ')).isEmpty() || isDefaultTitle(string)) {
        *object = string;
        return true;
    }
    // The reference is stored as typed, so a letter or a stray sign would reach the payment file; the
    // check digits alone would not see it, since they are computed over the digits only.
    const QString postAccount = paTextField_ ? paTextField_() : QString();
    if (isDigitsAndSpaces(string) && CheckSum::checkRefForPA(string, postAccount)) {
        *object = string;
        return true;
    }
    setErrorDescription(errorDescription, checksumModulo10FailedDescription());
    return false;
}

QString RefFormatter::stringForObjectValue(const QVariant& object) const
{
    if (object.typeId() != QMetaType::QString)
        return QString();
    return addSpaces(object.toString());
}

QString RefFormatter::addSpaces(const QString& text) const
{
    if (isEmptyOrDefaultTitle(text))
        return text;
    return referenceInGroupsOfFive(text);
}
