#include "foundation/DateHelpers.h"

#include "foundation/DateExtensions.h"
#include "foundation/StringExtensions.h"
#include "platform/DateFormat.h"

#include <QFileInfo>

#include <array>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <optional>

namespace {

// The calendar's run-on rule: month 13 is January of the next year, day 0 the last day of the month before.
QDate normalizedDate(int year, int month, int day)
{
    const QDate first(year, 1, 1);
    if (!first.isValid())
        return QDate();
    return first.addMonths(month - 1).addDays(day - 1);
}

QDateTime withTimeOf(const QDate& day, const QDateTime& timeSource)
{
    if (!day.isValid())
        return QDateTime();
    return QDateTime(day, timeSource.toLocalTime().time());
}

QDateTime local(const QDateTime& date)
{
    return date.toLocalTime();
}

int daysInMonth(int year, int month)
{
    return QDate(year, month, 1).daysInMonth();
}

// The day exists in that month of that year (29 February only in leap years).
bool isValidDay(int day, int month, int year)
{
    return month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month);
}

// The leading integer of a text, as bank files' numeric fields are read: optional sign, digits, rest
// ignored; 0 when there is none.
int integerValue(const QString& text)
{
    const QString trimmed = text.trimmed();
    qsizetype end = 0;
    if (end < trimmed.size() && (trimmed.at(end) == QLatin1Char('-') || trimmed.at(end) == QLatin1Char('+')))
        ++end;
    while (end < trimmed.size() && trimmed.at(end).unicode() >= '0' && trimmed.at(end).unicode() <= '9')
        ++end;
    return trimmed.left(end).toInt();
}

int completedYear(int year, int currentYear)
{
    if (year >= 0 && year <= 9)
        return currentYear - currentYear % 10 + year;
    if (year >= 10 && year <= 99)
        return currentYear - currentYear % 100 + year;
    if (year >= 100 && year <= 999)
        return currentYear - currentYear % 1000 + year;
    return year;
}

struct DayMonthYear
{
    int day;
    int month;
    int year;
};

int digitsValue(const QString& digits, qsizetype from, qsizetype count)
{
    return digits.mid(from, count).toInt();
}

std::optional<DayMonthYear> readWithSeparator(const QString& text, const QString& separator,
                                              const QDate& today)
{
    const QStringList parts = dateComponentsSeparatedBy(text, separator);
    for (const QString& part : parts) {
        if (!isInteger(part))
            return std::nullopt;
    }
    const int year = today.year();
    switch (parts.size()) {
    case 1: {
        const int day = parts[0].toInt();
        if (day < 1 || day > today.daysInMonth())
            return std::nullopt;
        return DayMonthYear{day, today.month(), year};
    }
    case 2: {
        const DayMonthYear date{parts[0].toInt(), parts[1].toInt(), year};
        if (!isValidDay(date.day, date.month, date.year))
            return std::nullopt;
        return date;
    }
    case 3: {
        const QString& yearText = parts[2];
        int fullYear = 0;
        const int value = yearText.toInt();
        if (yearText.size() <= 2)
            fullYear = 2000 + value;
        else if (yearText.size() == 4)
            fullYear = value;
        else if (yearText.size() == 3 && (value == year / 10 || value == year % 10))
            fullYear = year;
        else // other three-digit years and years of five or more digits are typing errors
            return std::nullopt;
        const DayMonthYear date{parts[0].toInt(), parts[1].toInt(), fullYear};
        if (!isValidDay(date.day, date.month, date.year))
            return std::nullopt;
        return date;
    }
    default:
        return std::nullopt;
    }
}

std::optional<DayMonthYear> readDigits(const QString& digits, const QDate& today)
{
    const int year = today.year();
    const int month = today.month();
    auto valid = [](const DayMonthYear& d) { return isValidDay(d.day, d.month, d.year); };
    auto notPast = [year](const DayMonthYear& d) { return d.year >= year; };
    auto at = [&](qsizetype from, qsizetype count) { return digitsValue(digits, from, count); };
    switch (digits.size()) {
    case 1:
        return DayMonthYear{at(0, 1), month, year};
    case 2: {
        const DayMonthYear first{at(0, 2), month, year};
        if (first.day >= 1 && first.day <= today.daysInMonth())
            return first;
        return DayMonthYear{at(0, 1), at(1, 1), year};
    }
    case 3: {
        const DayMonthYear first{at(0, 2), at(2, 1), year};
        if (valid(first))
            return first;
        const DayMonthYear second{at(0, 1), at(1, 2), year};
        if (second.month >= 1 && second.month <= 12)
            return second;
        return std::nullopt;
    }
    case 4: {
        const DayMonthYear first{at(0, 2), at(2, 2), year};
        if (valid(first))
            return first;
        const DayMonthYear second{at(0, 1), at(1, 1), 2000 + at(2, 2)};
        if (notPast(second))
            return second;
        return std::nullopt;
    }
    case 5: {
        for (const DayMonthYear candidate : {DayMonthYear{at(0, 2), at(2, 1), 2000 + at(3, 2)},
                                             DayMonthYear{at(0, 1), at(1, 2), 2000 + at(3, 2)}}) {
            if (valid(candidate) && notPast(candidate))
                return candidate;
        }
        return std::nullopt;
    }
    case 6: {
        const DayMonthYear first{at(0, 2), at(2, 2), 2000 + at(4, 2)};
        if (valid(first) && notPast(first))
            return first;
        const DayMonthYear second{at(0, 1), at(1, 1), at(2, 4)};
        if (notPast(second))
            return second;
        return std::nullopt;
    }
    case 7: {
        for (const DayMonthYear candidate :
             {DayMonthYear{at(0, 2), at(2, 1), at(3, 4)}, DayMonthYear{at(0, 1), at(1, 2), at(3, 4)}}) {
            if (valid(candidate) && notPast(candidate))
                return candidate;
        }
        return std::nullopt;
    }
    case 8: {
        // A past year is taken as a slip for the current one; the day must exist in the year used.
        const DayMonthYear date{at(0, 2), at(2, 2), std::max(at(4, 4), year)};
        if (valid(date))
            return date;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::atomic<qint64> timestampCounter{0};

} // namespace

// --- Arithmetic
// ---------------------------------------------------------------------------------------------

QDateTime dateByAddingDays(qint64 days, const QDateTime& date)
{
    if (!date.isValid())
        return QDateTime();
    const QDateTime l = local(date);
    return withTimeOf(l.date().addDays(days), l);
}

QDateTime dateByAddingMonths(int months, const QDateTime& date)
{
    if (!date.isValid())
        return QDateTime();
    const QDateTime l = local(date);
    const QDate d = l.date();
    return withTimeOf(normalizedDate(d.year(), d.month() + months, d.day()), l);
}

QDateTime lastDayOfMonth(const QDateTime& date)
{
    if (!date.isValid())
        return QDateTime();
    const QDateTime l = local(date);
    const QDate d = l.date();
    return withTimeOf(QDate(d.year(), d.month(), d.daysInMonth()), l);
}

QDateTime monthEndDateByAddingMonths(int months, const QDateTime& date)
{
    if (!date.isValid())
        return QDateTime();
    const QDate start = local(date).date();
    const int targetIndex = start.year() * 12 + (start.month() - 1) + months;
    QDateTime t = dateByAddingMonths(months, date);
    while (t.isValid() && t.date().year() * 12 + (t.date().month() - 1) > targetIndex)
        t = lastDayOfMonth(dateByAddingMonths(-1, t));
    return lastDayOfMonth(t);
}

QDateTime dateByAddingYears(int years, const QDateTime& date)
{
    if (!date.isValid())
        return QDateTime();
    const QDateTime l = local(date);
    const QDate d = l.date();
    return withTimeOf(normalizedDate(d.year() + years, d.month(), d.day()), l);
}

QDateTime dateInCurrentYear(const QDateTime& date)
{
    if (!date.isValid())
        return QDateTime();
    const QDateTime l = local(date);
    const QDate d = l.date();
    return withTimeOf(normalizedDate(QDate::currentDate().year(), d.month(), d.day()), l);
}

QDateTime lastDayOfCurrentMonth()
{
    return lastDayOfMonth(QDateTime::currentDateTime());
}

QDateTime dateThisMonthWithDay(int day)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate today = now.date();
    return withTimeOf(QDate(today.year(), today.month(), std::min(day, today.daysInMonth())), now);
}

// --- Dates from numbers ---------------------------------------------------------------------------------

QDateTime dateWithDayMonthYear(int day, int month, int year)
{
    return withTimeOf(normalizedDate(year, month, day), QDateTime::currentDateTime());
}

QDateTime dateWithDayMonthYearStrings(const QString& day, const QString& month, const QString& year)
{
    if (day.isNull() || month.isNull() || year.isNull())
        return QDateTime();
    const int d = integerValue(day);
    const int m = integerValue(month);
    const int y = integerValue(year);
    if (d < 1 || d > 31 || m < 1 || m > 12 || y <= 1970)
        return QDateTime();
    return dateWithDayMonthYear(d, m, y);
}

QDateTime dateWithYearMonthDay(int year, int month, int day, const QDateTime& now)
{
    return withTimeOf(normalizedDate(completedYear(year, now.date().year()), month, day), now);
}

QDateTime dateWithYearMonthDay(int year, int month, int day)
{
    return dateWithYearMonthDay(year, month, day, QDateTime::currentDateTime());
}

QDateTime dateWithYearMonthDayHourMinute(int year, int month, int day, int hour, int minute)
{
    const QDateTime now = QDateTime::currentDateTime();
    return dateWithYearMonthDayHourMinuteSecond(year, month, day, hour, minute, now.time().second());
}

QDateTime dateWithYearMonthDayHourMinuteSecond(int year, int month, int day, int hour, int minute, int second)
{
    const QDate date = normalizedDate(year, month, day);
    if (!date.isValid())
        return QDateTime();
    // Hours, minutes and seconds out of range run on as the calendar does.
    return QDateTime(date, QTime(0, 0)).addSecs(qint64(hour) * 3600 + qint64(minute) * 60 + second);
}

// --- Dates from texts ------------------------------------------------------------------------------------

QString dateSeparatorInString(const QString& text)
{
    static const std::array<QChar, 8> separators{QLatin1Char('.'), QLatin1Char(','), QLatin1Char('-'),
                                                 QLatin1Char('/'), QLatin1Char(';'), QLatin1Char(':'),
                                                 QLatin1Char(' '), QLatin1Char('\'')};
    for (QChar separator : separators) {
        if (text.contains(separator))
            return QString(separator);
    }
    return QString();
}

QStringList dateComponentsSeparatedBy(const QString& text, const QString& separator)
{
    if (text.isNull() || separator.isNull())
        return {};
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && separator.contains(text.at(start)))
        ++start;
    while (end > start && separator.contains(text.at(end - 1)))
        --end;
    const QString trimmed = text.mid(start, end - start);
    return separator.isEmpty() ? QStringList{trimmed} : trimmed.split(separator);
}

QDateTime dateFromPartialDateString(const QString& text, const QDateTime& now)
{
    if (text.isEmpty())
        return QDateTime();
    const QDate today = now.date();
    const QString separator = dateSeparatorInString(text);
    std::optional<DayMonthYear> read;
    if (!separator.isNull())
        read = readWithSeparator(text, separator, today);
    else if (isInteger(text))
        read = readDigits(text, today);
    // A day or month of 0, or a day past the month's end, would otherwise run into a neighbouring month
    // (30 typed in February became 3 December of the year before): such a reading is refused.
    if (!read || !isValidDay(read->day, read->month, read->year))
        return QDateTime();
    return withTimeOf(normalizedDate(read->year, read->month, read->day), now);
}

QDateTime dateFromPartialDateString(const QString& text)
{
    return dateFromPartialDateString(text, QDateTime::currentDateTime());
}

QDateTime dateFromStringWithFormat(const QString& text, const QString& format)
{
    if (text.isNull() || format.isNull())
        return QDateTime();
    return DateFormat::parse(text, format);
}

QDateTime dateFromYearMonthDayStrings(const QString& year, const QString& month, const QString& day)
{
    if (year.isNull() || month.isNull() || day.isNull())
        return QDateTime();
    const QString m = month.size() == 1 ? QLatin1Char('0') + month : month;
    const QString d = day.size() == 1 ? QLatin1Char('0') + day : day;
    const QString joined = year + m + d;
    return year.size() == 4 ? dateFromYYYYMMDDString(joined) : dateFromYYMMDDString(joined);
}

QDateTime dateFromYYYYMMDDString(const QString& text, const QDateTime& now)
{
    if (text.size() != 8)
        return QDateTime();
    return dateWithYearMonthDay(integerValue(text.mid(0, 4)), integerValue(text.mid(4, 2)),
                                integerValue(text.mid(6, 2)), now);
}

QDateTime dateFromYYYYMMDDString(const QString& text)
{
    return dateFromYYYYMMDDString(text, QDateTime::currentDateTime());
}

QDateTime dateFromYYMMDDString(const QString& text, const QDateTime& now)
{
    if (text.size() != 6)
        return QDateTime();
    const QString century = QString::number(now.date().year()).left(2);
    return dateWithYearMonthDay(integerValue(century + text.mid(0, 2)), integerValue(text.mid(2, 2)),
                                integerValue(text.mid(4, 2)), now);
}

QDateTime dateFromYYMMDDString(const QString& text)
{
    return dateFromYYMMDDString(text, QDateTime::currentDateTime());
}

QDateTime entryDateNearValueDate(const QString& bookingDate, const QString& valueDate, const QDateTime& now)
{
    if (valueDate.size() != 6)
        return QDateTime();
    const QDateTime value = dateFromYYMMDDString(valueDate, now);
    if (bookingDate.size() != 4)
        return value;
    const QDateTime middle = dateFromYYMMDDString(valueDate.left(2) + bookingDate, now);
    const QDateTime earlier = dateByAddingYears(-1, middle);
    const QDateTime later = dateByAddingYears(1, middle);
    const qint64 toEarlier = std::abs(earlier.secsTo(value));
    const qint64 toMiddle = std::abs(middle.secsTo(value));
    const qint64 toLater = std::abs(later.secsTo(value));
    if (toEarlier < toMiddle && toEarlier < toLater)
        return earlier;
    if (toMiddle < toEarlier && toMiddle < toLater)
        return middle;
    return later;
}

QDateTime entryDateNearValueDate(const QString& bookingDate, const QString& valueDate)
{
    return entryDateNearValueDate(bookingDate, valueDate, QDateTime::currentDateTime());
}

int yearFromTwoDigitYear(int twoDigitYear)
{
    const int year = QDate::currentDate().year();
    return twoDigitYear + year - year % 100;
}

// --- Parts of a date ---------------------------------------------------------------------------------------

int yearOfDate(const QDateTime& date)
{
    return date.isValid() ? local(date).date().year() : 0;
}

int monthOfDate(const QDateTime& date)
{
    return date.isValid() ? local(date).date().month() : 0;
}

int dayOfDate(const QDateTime& date)
{
    return date.isValid() ? local(date).date().day() : 0;
}

int weekdayOfDate(const QDateTime& date)
{
    return date.isValid() ? local(date).date().dayOfWeek() % 7 + 1 : 0;
}

int quarterOfDate(const QDateTime& date)
{
    return date.isValid() ? (monthOfDate(date) - 1) / 3 + 1 : 0;
}

QString yearString(const QDateTime& date)
{
    return QString::number(yearOfDate(date.isValid() ? date : QDateTime::currentDateTime()));
}

QString monthString(const QDateTime& date)
{
    return QString::number(monthOfDate(date.isValid() ? date : QDateTime::currentDateTime()));
}

QString quarterString(const QDateTime& date)
{
    return QStringLiteral("Q%1").arg(quarterOfDate(date.isValid() ? date : QDateTime::currentDateTime()));
}

int todayAsNumber()
{
    const QDate today = QDate::currentDate();
    return today.year() * 10000 + today.month() * 100 + today.day();
}

qint64 secondsInDays(qint64 days)
{
    return days * 86400;
}

// --- Texts from dates
// ---------------------------------------------------------------------------------------

QString compactDateString(const QDateTime& date)
{
    return zvnDescriptionWithFormat(date, QStringLiteral("yyyyMMdd"));
}

QString nowTimestampString()
{
    return zvnDescriptionWithFormat(QDateTime::currentDateTime(), QStringLiteral("yyyyMMddhhmmss"));
}

QString compactTimestampString(const QDateTime& now)
{
    const QDateTime l = local(now);
    const QDate d = l.date();
    const QTime t = l.time();
    return QStringLiteral("%1%2%3%4%5%6")
        .arg(d.year() % 10)
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.second(), 2, 10, QLatin1Char('0'));
}

QString compactTimestampString()
{
    return compactTimestampString(QDateTime::currentDateTime());
}

qint64 uniqueTimestampNumber()
{
    const qint64 raised = timestampCounter.fetch_add(1) + 1;
    return compactTimestampString().toLongLong() + raised;
}

QString todayDottedString()
{
    return dottedDateString(QDateTime::currentDateTime());
}

QString dottedDateString(const QDateTime& date)
{
    return zvnDescriptionWithFormat(date, QStringLiteral("dd'.'MM'.'yyyy"));
}

QString isoMidnightDateString(const QDateTime& date)
{
    return zvnDescriptionWithFormat(date, QStringLiteral("yyyy-MM-dd'T00:00:00.000'"));
}

// --- Comparisons ------------------------------------------------------------------------------------------

bool isSameDay(const QDateTime& date, const QDateTime& other)
{
    return isSameDayAsDate(date, other);
}

bool isBeforeToday(const QDateTime& date)
{
    const QDateTime now = QDateTime::currentDateTime();
    return date.isValid() && date < now && !isSameDay(date, now);
}

// --- The process's time zone -------------------------------------------------------------------------------
void readLocalTimeZoneOnce()
{
    if (qEnvironmentVariableIsSet("TZ") || !QFileInfo::exists(QStringLiteral("/etc/localtime")))
        return;
    qputenv("TZ", ":/etc/localtime");
    tzset();
}
