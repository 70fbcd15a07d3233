#include "model/SerialGenerator.h"

namespace {

// The local time as the number "yyyyMMddhhmmssSSS" with the hour on the 12-hour clock (01-12): the digits
// the fixed-locale date pattern writes, computed directly because a serial is made for every payment.
qint64 timeDigits(const QDateTime& moment)
{
    const QDate day = moment.date();
    const QTime time = moment.time();
    const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    qint64 digits = day.year();
    digits = digits * 100 + day.month();
    digits = digits * 100 + day.day();
    digits = digits * 100 + hour12;
    digits = digits * 100 + time.minute();
    digits = digits * 100 + time.second();
    return digits * 1000 + time.msec();
}

} // namespace

int SerialGenerator::advanceCounter()
{
    counter_ = counter_ >= 99 ? 0 : counter_ + 1;
    return counter_;
}

qint64 SerialGenerator::next()
{
    return next(QDateTime::currentDateTime());
}

qint64 SerialGenerator::next(const QDateTime& now)
{
    QDateTime moment = now;
    for (;;) {
        const qint64 timePart = timeDigits(moment);
        for (int tries = 0; tries < 100; ++tries) {
            const qint64 serial = timePart * 100 + advanceCounter();
            if (!issued_.contains(serial)) {
                issued_.insert(serial);
                return serial;
            }
        }
        moment = moment.addMSecs(1);
    }
}
