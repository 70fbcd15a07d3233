#include "binder/DaySortTexts.h"

#include "platform/DateFormat.h"
#include "platform/LocalTimeOffsets.h"

#include <QDateTime>

constexpr qint64 kDaySortTextsMSecsPerDay = 86400000;

QString DaySortTexts::sortText(const QDateTime& moment, LocalTimeOffsets& offsets)
{
    if (!moment.isValid())
        return QString();
    if (moment.timeSpec() == Qt::LocalTime) {
        const qint64 julian = moment.date().toJulianDay();
        const QString* known = days_.find(julian);
        if (!known)
            known = days_.insert(julian, dayText(julian, offsets)).first;
        if (!known->isNull())
            return *known;
    }
    return DateFormat::formatYyyyMMdd(offsets.msecsSinceEpoch(moment));
}

QString DaySortTexts::dayText(qint64 julianDay, LocalTimeOffsets& offsets)
{
    const QDate day = QDate::fromJulianDay(julianDay);
    if (day.year() < 1971 || day.year() > 2099)
        return QString();
    // A day of exactly 24 hours (the offsets tell a day when the zone changes, which is longer or shorter).
    const qint64 first = offsets.msecsSinceEpoch(QDateTime(day, QTime(0, 0)));
    const qint64 last = first + kDaySortTextsMSecsPerDay - 1;
    if (last != offsets.msecsSinceEpoch(QDateTime(day, QTime(23, 59, 59, 999))))
        return QString();
    // The formatter's zone must start and end a day at the same instants: then it names every moment in
    // between as it names the first (it keeps an offset for longer than a day, as the local zone does).
    QString text = DateFormat::formatYyyyMMdd(first);
    if (DateFormat::formatYyyyMMdd(last) != text || DateFormat::formatYyyyMMdd(first - 1) == text ||
        DateFormat::formatYyyyMMdd(last + 1) == text)
        return QString();
    return text;
}
