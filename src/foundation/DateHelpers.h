// Dates moved by days, months and years; dates built from numbers or from the fixed texts that bank files
// and users produce (including the short forms typed into date fields); parts of a date; and the program's
// fixed date and stamp texts. Dates are local QDateTimes in the Gregorian calendar; an invalid QDateTime is
// the absent date. Functions whose answer depends on today have an overload taking "now", so that callers
// and tests can fix the moment.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// --- Arithmetic (the time of day is kept) ---------------------------------------------------------------
QDateTime dateByAddingDays(qint64 days, const QDateTime& date);
// A day the target month lacks runs on into the next month (31 January plus one month is 2 or 3 March).
QDateTime dateByAddingMonths(int months, const QDateTime& date);
// The last day of the month `months` after the date's month (31 January, 1 gives the end of February).
QDateTime monthEndDateByAddingMonths(int months, const QDateTime& date);
QDateTime lastDayOfMonth(const QDateTime& date);
// 29 February plus one year is 1 March.
QDateTime dateByAddingYears(int years, const QDateTime& date);
QDateTime dateInCurrentYear(const QDateTime& date);
QDateTime lastDayOfCurrentMonth();
// Today with the day set to `day`, or to the month's last day when it has fewer.
QDateTime dateThisMonthWithDay(int day);

// --- Dates from numbers (out-of-range values run on: day 0 is the last day of the month before) ----------
QDateTime dateWithDayMonthYear(int day, int month, int year);
// Invalid unless day 1-31, month 1-12 and a year above 1970.
QDateTime dateWithDayMonthYearStrings(const QString& day, const QString& month, const QString& year);
// Short years are completed from now: 0-9 in the current decade, 10-99 in the current century, 100-999 in
// the current millennium. The time of day is now's.
QDateTime dateWithYearMonthDay(int year, int month, int day);
QDateTime dateWithYearMonthDay(int year, int month, int day, const QDateTime& now);
QDateTime dateWithYearMonthDayHourMinute(int year, int month, int day, int hour, int minute);
QDateTime dateWithYearMonthDayHourMinuteSecond(int year, int month, int day, int hour, int minute,
                                               int second);

// --- Dates from texts ------------------------------------------------------------------------------------
// The date the user meant by a short or full day-month-year text ("5", "3112", "1.1.", "15.3.26"),
// completed from today; invalid when it cannot be read or names a day the month does not have.
QDateTime dateFromPartialDateString(const QString& text);
QDateTime dateFromPartialDateString(const QString& text, const QDateTime& now);
// The first of . , - / ; : space ' that occurs in the text (in this order); a null text when none does.
QString dateSeparatorInString(const QString& text);
// The text trimmed of the separator's characters at both ends and split at each separator.
QStringList dateComponentsSeparatedBy(const QString& text, const QString& separator);
// The date a Unicode date pattern reads from the text (strict); invalid when it does not match.
QDateTime dateFromStringWithFormat(const QString& text, const QString& format);
QDateTime dateFromYearMonthDayStrings(const QString& year, const QString& month, const QString& day);
QDateTime dateFromYYYYMMDDString(const QString& text);
QDateTime dateFromYYYYMMDDString(const QString& text, const QDateTime& now);
QDateTime dateFromYYMMDDString(const QString& text);
QDateTime dateFromYYMMDDString(const QString& text, const QDateTime& now);
// A booking date without year ("MMDD") placed in the year nearest to the value date ("yyMMdd").
QDateTime entryDateNearValueDate(const QString& bookingDate, const QString& valueDate);
QDateTime entryDateNearValueDate(const QString& bookingDate, const QString& valueDate, const QDateTime& now);
int yearFromTwoDigitYear(int twoDigitYear);

// --- Parts of a date ---------------------------------------------------------------------------------------
int yearOfDate(const QDateTime& date);
int monthOfDate(const QDateTime& date);
int dayOfDate(const QDateTime& date);
// 1 is Sunday, 7 Saturday.
int weekdayOfDate(const QDateTime& date);
int quarterOfDate(const QDateTime& date);
// For an invalid date, now's.
QString yearString(const QDateTime& date = QDateTime());
QString monthString(const QDateTime& date = QDateTime());
// "Q1" to "Q4".
QString quarterString(const QDateTime& date = QDateTime());
// Today as yyyyMMdd in one integer.
int todayAsNumber();
qint64 secondsInDays(qint64 days);

// --- Texts from dates
// ---------------------------------------------------------------------------------------
QString compactDateString(const QDateTime& date);
// Now as "yyyyMMddhhmmss" (12-hour clock, no half-day mark).
QString nowTimestampString();
// Now as 11 digits: the year's last digit, then month, day, hour (0-23), minute, second.
QString compactTimestampString();
QString compactTimestampString(const QDateTime& now);
// compactTimestampString as a number plus a counter, so that calls within one second differ.
qint64 uniqueTimestampNumber();
QString todayDottedString();
QString dottedDateString(const QDateTime& date);
// "yyyy-MM-ddT00:00:00.000" for the date's day.
QString isoMidnightDateString(const QDateTime& date);

// --- Comparisons ------------------------------------------------------------------------------------------
bool isSameDay(const QDateTime& date, const QDateTime& other);
// Before now and not today.
bool isBeforeToday(const QDateTime& date);

// --- The process's time zone -------------------------------------------------------------------------------
// With TZ unset, every conversion to local time asks the C library to look at /etc/localtime again (a
// system call each time: hundreds of thousands when a binder opens). Pointing TZ at that file makes the
// library read it once. Call it first thing in main, before any thread starts; a TZ already set is kept.
// A change of the machine's time zone then shows after a restart.
void readLocalTimeZoneOnce();
