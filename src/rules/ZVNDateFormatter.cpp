#include "rules/ZVNDateFormatter.h"

#include "foundation/DateExtensions.h"
#include "foundation/DateHelpers.h"
#include "platform/DateFormat.h"
#include "rules/ZVNFormatter.h"

QDateTime ZVNDateFormatter::dateWithString(const QString& text) const
{
    return now_.isValid() ? dateFromPartialDateString(text, now_) : dateFromPartialDateString(text);
}

bool ZVNDateFormatter::getObjectValueForStringErrorDescription(QVariant* object, const QString& string,
                                                               QString* errorDescription) const
{
    if (errorDescription)
        *errorDescription = QString();
    if (!defaultTitle_.isEmpty() && string == defaultTitle_) {
        *object = QStringLiteral("");
        return true;
    }
    if (!string.isNull() && string.isEmpty()) {
        *object = QVariant();
        return true;
    }
    QDateTime date = dateWithString(string);
    if (!date.isValid() && !dateFormat_.isEmpty())
        date = DateFormat::parse(string, dateFormat_);
    if (!date.isValid())
        return false;
    *object = date;
    return true;
}

QString ZVNDateFormatter::stringForObjectValue(const QVariant& object) const
{
    if (object.typeId() == QMetaType::QString)
        return object.toString().isEmpty() ? defaultTitle_ : QString();
    QDateTime date;
    if (object.typeId() == QMetaType::QDateTime)
        date = object.toDateTime();
    else if (object.typeId() == QMetaType::QDate)
        date = object.toDate().startOfDay();
    if (!date.isValid())
        return QString();
    return zvnDescriptionWithFormat(date, QStringLiteral("dd'.'MM'.'yyyy"));
}

bool ZVNDateFormatter::isPartialStringValidErrorDescription(const QString& partialString,
                                                            QString* errorDescription) const
{
    if (errorDescription)
        *errorDescription = QString();
    return ZVNFormatter::isPartialStringWithoutNotSign(partialString);
}
