#include "rules/ZVNDateFormatter.h"

#include "foundation/DateExtensions.h"
#include "foundation/DateHelpers.h"
#include "platform/DateFormat.h"
#include "rules/ZVNFormatter.h"

namespace {

bool isAsciiDigitsOnly(const QString& text)
{
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return !text.isEmpty();
}

// A date read from digits alone must begin with the day and month the user typed. The completion of short
// forms can otherwise take a day the month lacks apart into other numbers ("30" in February read as day 3
// of month 0, that is 3 December of the year before), and the field would hold a date nobody typed.
bool beginsWithDayAndMonthOf(const QString& digits, const QDate& date)
{
    const QString days[] = {QString::number(date.day()),
                            QStringLiteral("%1").arg(date.day(), 2, 10, QChar(u'0'))};
    const QString months[] = {QString::number(date.month()),
                              QStringLiteral("%1").arg(date.month(), 2, 10, QChar(u'0'))};
    for (const QString& day : days) {
        if (!digits.startsWith(day))
            continue;
        const QString rest = digits.mid(day.size());
        if (rest.isEmpty())
            return true;
        for (const QString& month : months)
            if (rest.startsWith(month))
                return true;
    }
    return false;
}

} // namespace

QDateTime ZVNDateFormatter::dateWithString(const QString& text) const
{
    const QDateTime date =
        now_.isValid() ? dateFromPartialDateString(text, now_) : dateFromPartialDateString(text);
    const QString trimmed = text.trimmed();
    if (date.isValid() && isAsciiDigitsOnly(trimmed) && !beginsWithDayAndMonthOf(trimmed, date.date()))
        return QDateTime();
    return date;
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
    if (string.isEmpty()) {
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
