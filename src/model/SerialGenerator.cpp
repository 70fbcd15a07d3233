#include "model/SerialGenerator.h"

namespace {

constexpr qint64 kMSecsPerDay = 86400000;
constexpr qint64 kMSecsPerMinute = 60000;
constexpr qint64 kJulianDayOf1970 = 2440588;

qint64 floorDiv(qint64 value, qint64 divisor)
{
    return value / divisor - (value % divisor < 0 ? 1 : 0);
}

// The local wall-clock time as milliseconds after 1 January 1970 00:00 on the same clock: the moment the
// digits of a serial are written from. Counting on it needs no time zone conversion.
qint64 wallClockMSecs(const QDateTime& moment)
{
    return (moment.date().toJulianDay() - kJulianDayOf1970) * kMSecsPerDay +
           moment.time().msecsSinceStartOfDay();
}

// The local time as the number "yyyyMMddhhmmssSSS" with the hour on the 12-hour clock (01-12): the digits
// the fixed-locale date pattern writes, computed directly because a serial is made for every payment.
qint64 timeDigits(qint64 wallClock)
{
    const qint64 dayNumber = floorDiv(wallClock, kMSecsPerDay);
    qint64 ofDay = wallClock - dayNumber * kMSecsPerDay;
    const QDate day = QDate::fromJulianDay(dayNumber + kJulianDayOf1970);
    const qint64 hour = ofDay / 3600000;
    ofDay %= 3600000;
    const qint64 hour12 = hour % 12 == 0 ? 12 : hour % 12;
    qint64 digits = day.year();
    digits = digits * 100 + day.month();
    digits = digits * 100 + day.day();
    digits = digits * 100 + hour12;
    digits = digits * 100 + ofDay / kMSecsPerMinute;
    digits = digits * 100 + (ofDay % kMSecsPerMinute) / 1000;
    return digits * 1000 + ofDay % 1000;
}

} // namespace

int SerialGenerator::advanceCounter()
{
    counter_ = counter_ >= 99 ? 0 : counter_ + 1;
    return counter_;
}

qint64 SerialGenerator::next()
{
    // The clock as milliseconds since the epoch is cheap; converting it to local time is not (the C library
    // checks the zone file at every call). The offset from UTC is therefore asked once a minute: zones change
    // their offset on whole minutes.
    const qint64 utc = QDateTime::currentMSecsSinceEpoch();
    const qint64 minute = floorDiv(utc, kMSecsPerMinute);
    if (minute != offsetMinute_) {
        offsetMSecs_ =
            qint64(QDateTime::fromMSecsSinceEpoch(minute * kMSecsPerMinute).offsetFromUtc()) * 1000;
        offsetMinute_ = minute;
    }
    return nextAt(utc + offsetMSecs_);
}

qint64 SerialGenerator::next(const QDateTime& now)
{
    return nextAt(wallClockMSecs(now));
}

qint64 SerialGenerator::nextAt(qint64 wallClock)
{
    // Continue from the later of now and the moment of the last serial: restarting from a clock that has
    // not moved (or a fixed time) would step again through every millisecond already used up.
    if (issuedCount_ == 0 || wallClock > lastWallClock_)
        lastWallClock_ = wallClock;
    for (;; ++lastWallClock_) {
        if (lastWallClock_ != cachedWallClock_) {
            cachedTimePart_ = timeDigits(lastWallClock_);
            cachedIssued_ = &issued_[cachedTimePart_];
            cachedWallClock_ = lastWallClock_;
        }
        std::bitset<100>& issued = *cachedIssued_;
        for (int tries = 0; tries < 100; ++tries) {
            const int counter = advanceCounter();
            if (!issued.test(size_t(counter))) {
                issued.set(size_t(counter));
                ++issuedCount_;
                return cachedTimePart_ * 100 + counter;
            }
        }
    }
}
