#include "platform/LocalTimeOffsets.h"

#include <QDateTime>

namespace {

constexpr qint64 kLocalTimeOffsetsEpochDay = 2440588; // Julian day of 1970-01-01
constexpr qint64 kLocalTimeOffsetsMSecsPerDay = 86400000;

// Years where the C library's zone rules apply as written (Qt stands in other years for far ones).
bool localTimeOffsetsInRange(const QDate& day)
{
    return day.year() >= 1971 && day.year() <= 2099;
}

} // namespace

qint64 LocalTimeOffsets::msecsSinceEpoch(const QDateTime& moment)
{
    if (moment.timeSpec() != Qt::LocalTime || !moment.isValid())
        return moment.toMSecsSinceEpoch();
    const QDate day = moment.date();
    if (!localTimeOffsetsInRange(day))
        return moment.toMSecsSinceEpoch();
    const qint64 julian = day.toJulianDay();
    auto it = days_.constFind(julian);
    if (it == days_.cend()) {
        const QTime noon(12, 0);
        const int before = QDateTime(day.addDays(-1), noon).offsetFromUtc();
        const int after = QDateTime(day.addDays(1), noon).offsetFromUtc();
        it = days_.insert(julian, before == after ? before : kChanging);
    }
    if (*it == kChanging)
        return moment.toMSecsSinceEpoch();
    return (julian - kLocalTimeOffsetsEpochDay) * kLocalTimeOffsetsMSecsPerDay +
           moment.time().msecsSinceStartOfDay() - qint64(*it) * 1000;
}
