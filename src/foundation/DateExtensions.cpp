#include "foundation/DateExtensions.h"

#include "platform/DateFormat.h"

QString zvnDescriptionWithFormat(const QDateTime& date, const QString& format)
{
    return DateFormat::format(date, format);
}

bool isSameDayAsDate(const QDateTime& date, const QDateTime& other)
{
    if (!date.isValid() || !other.isValid())
        return false;
    if (date == other)
        return true;
    return date.toLocalTime().date() == other.toLocalTime().date();
}
