#include "binder/DaySortTexts.h"

#include "platform/DateFormat.h"
#include "platform/LocalTimeOffsets.h"

#include <QDateTime>

namespace {

constexpr qint64 kDaySortTextsMSecsPerDay = 86400000;

// The day's eight digits as the formatter writes them for a year of four digits.
QString daySortTextsDigits(const QDate& day)
{
    const int year = day.year(), month = day.month(), date = day.day();
    QString text(8, Qt::Uninitialized);
    QChar* out = text.data();
    out[0] = QLatin1Char(char('0' + year / 1000));
    out[1] = QLatin1Char(char('0' + year / 100 % 10));
    out[2] = QLatin1Char(char('0' + year / 10 % 10));
    out[3] = QLatin1Char(char('0' + year % 10));
    out[4] = QLatin1Char(char('0' + month / 10));
    out[5] = QLatin1Char(char('0' + month % 10));
    out[6] = QLatin1Char(char('0' + date / 10));
    out[7] = QLatin1Char(char('0' + date % 10));
    return text;
}

} // namespace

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
    // One offset all day: the zone does not change between noon the day before and noon the day after.
    const QTime noon(12, 0);
    const int before = QDateTime(day.addDays(-1), noon).offsetFromUtc();
    const int after = QDateTime(day.addDays(1), noon).offsetFromUtc();
    if (before != after)
        return QString();
    const qint64 first = offsets.msecsSinceEpoch(QDateTime(day, QTime(0, 0)));
    const qint64 last = first + kDaySortTextsMSecsPerDay - 1;
    if (last != offsets.msecsSinceEpoch(QDateTime(day, QTime(23, 59, 59, 999))))
        return QString();
    // The formatter's zone must start and end the day at the same instants; it keeps an offset for longer
    // than a day as the local zone does, so the moments in between are the day's too.
    QString text = daySortTextsDigits(day);
    if (DateFormat::formatYyyyMMdd(first) != text || DateFormat::formatYyyyMMdd(last) != text ||
        DateFormat::formatYyyyMMdd(first - 1) == text || DateFormat::formatYyyyMMdd(last + 1) == text)
        return QString();
    return text;
}
