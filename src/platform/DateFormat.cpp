/*
 * Writes and reads dates with ICU pattern formatters. Both directions go through formatterFor(),
 * which keeps its formatters in a per-thread cache, so no lock is needed. formatYyyyMMdd() takes
 * only the zone and the calendar change from its formatter and computes the digits itself, handing
 * dates outside its range to format().
 */
#include "platform/DateFormat.h"

#include <QHash>
#include <cmath>
#include <memory>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace {

// The explicit length lets ICU take the UTF-16 units as they are, without looking for a
// terminator.
icu::UnicodeString toIcu(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const char16_t*>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// One formatter per pattern and thread: ICU formatters are not safe to share while their pattern changes,
// and building one is far dearer than a look-up.
icu::SimpleDateFormat* formatterFor(const QString& pattern)
{
    thread_local QHash<QString, std::shared_ptr<icu::SimpleDateFormat>> cache;
    auto it = cache.find(pattern);
    if (it != cache.end())
        return it->get();
    UErrorCode status = U_ZERO_ERROR;
    auto formatter =
        std::make_shared<icu::SimpleDateFormat>(toIcu(pattern), icu::Locale("en_US_POSIX"), status);
    if (U_FAILURE(status))
        return nullptr;
    // The formatter takes ownership of the zone, which is the default at building time and stays
    // with the cached entry.
    formatter->adoptTimeZone(icu::TimeZone::createDefault());
    formatter->setLenient(false);
    // Clearing destroys this thread's cached formatters, so a pointer from an earlier call must
    // not be held across another one. Checking before the insert keeps the new formatter alive.
    if (cache.size() > 256)
        cache.clear();
    cache.insert(pattern, formatter);
    return formatter.get();
}

} // namespace

namespace DateFormat {

QString format(const QDateTime& moment, const QString& pattern)
{
    if (!moment.isValid())
        return QStringLiteral("");
    icu::SimpleDateFormat* formatter = formatterFor(pattern);
    if (!formatter)
        return QStringLiteral("");
    icu::UnicodeString out;
    formatter->format(UDate(moment.toMSecsSinceEpoch()), out);
    return fromIcu(out);
}

QString formatYyyyMMdd(qint64 msecsSinceEpoch)
{
    static const QString pattern = QStringLiteral("yyyyMMdd");
    icu::SimpleDateFormat* formatter = formatterFor(pattern);
    if (!formatter)
        return QStringLiteral("");
    // The formatter's calendar makes its fields from the instant plus its zone's offset at that instant, on
    // the Gregorian calendar from its change in 1582 on; here the same sum, for the years written as four
    // plain digits, and the formatter itself for any other.
    const auto* calendar = dynamic_cast<const icu::GregorianCalendar*>(formatter->getCalendar());
    int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    // UDate is a double: within 2^52 milliseconds the instant converts exactly, and the sum below
    // cannot overflow.
    if (calendar && msecsSinceEpoch > -(qint64(1) << 52) && msecsSinceEpoch < (qint64(1) << 52))
        calendar->getTimeZone().getOffset(UDate(msecsSinceEpoch), false, raw, dst, status);
    if (calendar && U_SUCCESS(status)) {
        constexpr qint64 msecsPerDay = 86400000;
        const qint64 local = msecsSinceEpoch + raw + dst;
        // Rounds down, not toward zero: at -1 ms the quotient is 0 and the remainder negative, so
        // the day is -1, 31.12.1969.
        const qint64 days = local / msecsPerDay - (local % msecsPerDay < 0 ? 1 : 0);
        const QDate day = QDate::fromJulianDay(days + 2440588);
        const QDate change =
            QDate::fromJulianDay(qint64(std::floor(calendar->getGregorianChange() / msecsPerDay)) + 2440588);
        // The formatter counts days before the change in the Julian calendar, so those take the
        // fallback.
        if (day.isValid() && day.year() >= 1583 && day.year() <= 9999 && change.isValid() && day >= change) {
            const int digits[3] = {day.year(), day.month(), day.day()};
            QString text(8, Qt::Uninitialized);
            QChar* out = text.data();
            out[0] = QLatin1Char(char('0' + digits[0] / 1000));
            out[1] = QLatin1Char(char('0' + digits[0] / 100 % 10));
            out[2] = QLatin1Char(char('0' + digits[0] / 10 % 10));
            out[3] = QLatin1Char(char('0' + digits[0] % 10));
            out[4] = QLatin1Char(char('0' + digits[1] / 10));
            out[5] = QLatin1Char(char('0' + digits[1] % 10));
            out[6] = QLatin1Char(char('0' + digits[2] / 10));
            out[7] = QLatin1Char(char('0' + digits[2] % 10));
            return text;
        }
    }
    // Only the instant is read from this QDateTime; the text still follows the formatter's zone,
    // not UTC.
    return format(QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::UTC), pattern);
}

QDateTime parse(const QString& text, const QString& pattern)
{
    icu::SimpleDateFormat* formatter = formatterFor(pattern);
    if (!formatter || text.isEmpty())
        return {};
    const icu::UnicodeString source = toIcu(text);
    icu::ParsePosition position(0);
    const UDate date = formatter->parse(source, position);
    // Stopping short is a failure too: with "dd.MM.yyyy", "01.02.2023x" ends at index 10 of 11.
    if (position.getErrorIndex() >= 0 || position.getIndex() != source.length())
        return {};
    return QDateTime::fromMSecsSinceEpoch(qint64(date), Qt::LocalTime);
}

} // namespace DateFormat
