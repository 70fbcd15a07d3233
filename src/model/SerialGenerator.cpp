#include "model/SerialGenerator.h"

#include "foundation/DateExtensions.h"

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
        const qint64 timePart =
            zvnDescriptionWithFormat(moment, QStringLiteral("yyyyMMddhhmmssSSS")).toLongLong();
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
