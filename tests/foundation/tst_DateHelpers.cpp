/*
 * Feeds the date helpers typed fragments, numbers and fixed-format strings and compares the days
 * they yield. Helpers that fill in a missing year or month are given the reference moment as an
 * argument, so those results do not depend on the day the tests run; values read from the clock
 * are checked by length, order or against the current date. In the table-driven pairs the _data
 * method fills the rows and its namesake runs once per row. An invalid QDate as the expected value
 * means that the input must be refused.
 */
#include "TestMain.h"
#include "foundation/DateHelpers.h"

#include <QTest>

namespace {
// A fixed moment in a year without 29 February.
const QDateTime now(QDate(2026, 3, 15), QTime(10, 30, 45));
QDateTime at(int y, int m, int d, QTime time = now.time())
{
    return QDateTime(QDate(y, m, d), time);
}
} // namespace

class TestDateHelpers : public QObject
{
    Q_OBJECT
private slots:
    // Past years are treated differently in the two halves of the table: after a separator
    // 15/3/2019 is taken as typed, while bare digits that come to a past year are refused, as 1525
    // is, or moved to the current year when there are eight of them.
    void partialDates_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("expected");
        // A null QDate equals the date of an invalid QDateTime, so refusals need no check of their
        // own.
        const QDate none;
        // With a separator
        QTest::newRow("day only") << "5." << QDate(2026, 3, 5);
        QTest::newRow("day beyond month") << "32." << none;
        // Without a year the current one is used even if the day has passed; 1 January does not
        // move on to 2027.
        QTest::newRow("day and month, past") << "1.1." << QDate(2026, 1, 1);
        // A single digit counts from 2000 here, so 5 gives 2005, while dateWithYearMonthDay places
        // it in the current decade.
        QTest::newRow("one digit year") << "1.1.5" << QDate(2005, 1, 1);
        QTest::newRow("two digit year") << "15-3-27" << QDate(2027, 3, 15);
        QTest::newRow("four digit year") << "15/3/2019" << QDate(2019, 3, 15);
        // Three digits pass if they agree with the current year: 202 matches the start of 2026,
        // 006 its last digit, 203 neither.
        QTest::newRow("three digits: first three of year") << "15.3.202" << QDate(2026, 3, 15);
        QTest::newRow("three digits: last digit") << "15.3.006" << QDate(2026, 3, 15);
        QTest::newRow("three digits: other") << "15.3.203" << none;
        QTest::newRow("five digit year refused") << "15.3.20266" << none;
        QTest::newRow("31 April") << "31.4.2026" << none;
        QTest::newRow("30 February") << "30.2" << none;
        QTest::newRow("29 February, no leap year") << "29.2" << none;
        QTest::newRow("29 February, leap year") << "29.2.2028" << QDate(2028, 2, 29);
        QTest::newRow("29 February 2027 refused") << "29.02.27" << none;
        QTest::newRow("mixed separators") << "12.5/2026" << none;
        QTest::newRow("four parts") << "1.2.3.4" << none;
        QTest::newRow("letters") << "1.x" << none;
        QTest::newRow("space separated") << "24 12" << QDate(2026, 12, 24);
        // Digits only
        QTest::newRow("1: the day") << "5" << QDate(2026, 3, 5);
        QTest::newRow("1: zero refused") << "0" << none;
        QTest::newRow("2: a day of the month") << "31" << QDate(2026, 3, 31);
        // 45 is no day, so it splits into day 4 and month 5, whereas 31 is taken whole and not as
        // 3 January.
        QTest::newRow("2: day and month") << "45" << QDate(2026, 5, 4);
        QTest::newRow("2: month zero refused") << "40" << none;
        QTest::newRow("3: day zero refused") << "010" << none;
        QTest::newRow("3: dd m") << "157" << QDate(2026, 7, 15);
        // The two-digit day goes first: 157 is 15 and 7. In 512 the 51 is no day, which leaves 5
        // and 12; 913 fails both as 91 and as month 13.
        QTest::newRow("3: d mm") << "512" << QDate(2026, 12, 5);
        QTest::newRow("3: neither") << "913" << none;
        QTest::newRow("4: dd mm") << "3112" << QDate(2026, 12, 31);
        // Month 27 does not exist, so 1527 is read as 1, 5 and 27.
        QTest::newRow("4: d m yy") << "1527" << QDate(2027, 5, 1);
        QTest::newRow("4: d m yy past") << "1525" << none;
        // 2026 has no 29 February, so the digits are read again as 2, 9 and 02, and 2 September
        // 2002 is refused as past.
        QTest::newRow("4: 29 February runs to d m yy") << "2902" << none;
        QTest::newRow("5: dd m yy") << "15326" << QDate(2026, 3, 15);
        QTest::newRow("5: d mm yy") << "51226" << QDate(2026, 12, 5);
        QTest::newRow("5: past") << "15325" << none;
        QTest::newRow("6: dd mm yy") << "150326" << QDate(2026, 3, 15);
        // Month 20 rules out the even split, which leaves 1, 5 and 2027.
        QTest::newRow("6: d m yyyy") << "152027" << QDate(2027, 5, 1);
        QTest::newRow("6: past") << "010120" << none;
        QTest::newRow("7: dd m yyyy") << "1532026" << QDate(2026, 3, 15);
        QTest::newRow("7: d mm yyyy") << "5122026" << QDate(2026, 12, 5);
        QTest::newRow("8: dd mm yyyy") << "24122027" << QDate(2027, 12, 24);
        QTest::newRow("8: past year becomes current") << "01012020" << QDate(2026, 1, 1);
        // The current year replaces 2024 here as well, and 2026 has no such day.
        QTest::newRow("8: 29 February of a past leap year") << "29022024" << none;
        QTest::newRow("9 digits") << "123456789" << none;
        QTest::newRow("empty") << "" << none;
        QTest::newRow("letters only") << "abc" << none;
    }
    void partialDates()
    {
        QFETCH(QString, typed);
        QFETCH(QDate, expected);
        const QDateTime date = dateFromPartialDateString(typed, now);
        QCOMPARE(date.date(), expected);
        // A refused text has no time to compare; an accepted one takes the time of the reference
        // moment.
        if (expected.isValid())
            QCOMPARE(date.time(), now.time());
    }

    void arithmetic_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("amount");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("days forward over year end")
            << "days" << 3 << QDate(2025, 12, 30) << QDate(2026, 1, 2);
        QTest::newRow("days back") << "days" << -15 << QDate(2026, 3, 15) << QDate(2026, 2, 28);
        // 31 February 2026 is three days too long and runs on to 3 March, in leap year 2028 two
        // days to 2 March. QDateTime::addMonths would stop at the end of February instead.
        QTest::newRow("month runs on") << "months" << 1 << QDate(2026, 1, 31) << QDate(2026, 3, 3);
        QTest::newRow("month runs on, leap") << "months" << 1 << QDate(2028, 1, 31) << QDate(2028, 3, 2);
        QTest::newRow("months back over year") << "months" << -2 << QDate(2026, 1, 15) << QDate(2025, 11, 15);
        // The day started from does not matter for month ends: 15 December plus one month gives 31
        // January.
        QTest::newRow("month end from 31 Jan") << "monthEnd" << 1 << QDate(2026, 1, 31) << QDate(2026, 2, 28);
        QTest::newRow("month end leap") << "monthEnd" << 1 << QDate(2028, 1, 31) << QDate(2028, 2, 29);
        QTest::newRow("month end over year") << "monthEnd" << 1 << QDate(2026, 12, 15) << QDate(2027, 1, 31);
        QTest::newRow("month end three ahead")
            << "monthEnd" << 3 << QDate(2026, 11, 30) << QDate(2027, 2, 28);
        // 29 February 2029 runs on to 1 March, where QDateTime::addYears would give 28 February.
        QTest::newRow("year from 29 Feb") << "years" << 1 << QDate(2028, 2, 29) << QDate(2029, 3, 1);
        QTest::newRow("years back") << "years" << -4 << QDate(2028, 2, 29) << QDate(2024, 2, 29);
        QTest::newRow("last day") << "lastDay" << 0 << QDate(2026, 2, 3) << QDate(2026, 2, 28);
    }
    void arithmetic()
    {
        QFETCH(QString, operation);
        QFETCH(int, amount);
        QFETCH(QDate, from);
        QFETCH(QDate, expected);
        const QDateTime date(from, QTime(14, 5, 9));
        QDateTime result;
        // An operation not named here ends in the lastDayOfMonth branch, so a new one needs its
        // own branch.
        if (operation == QLatin1String("days"))
            result = dateByAddingDays(amount, date);
        else if (operation == QLatin1String("months"))
            result = dateByAddingMonths(amount, date);
        else if (operation == QLatin1String("monthEnd"))
            result = monthEndDateByAddingMonths(amount, date);
        else if (operation == QLatin1String("years"))
            result = dateByAddingYears(amount, date);
        else
            result = lastDayOfMonth(date);
        QCOMPARE(result.date(), expected);
        QCOMPARE(result.time(), QTime(14, 5, 9));
        QVERIFY(!dateByAddingDays(1, QDateTime()).isValid());
    }

    void datesFromNumbersAndTexts()
    {
        // Years below ten fall in the current decade, so 0 gives 2020 and 7 gives 2027; 26 and 126
        // are added to 2000.
        QCOMPARE(dateWithYearMonthDay(26, 3, 15, now).date(), QDate(2026, 3, 15));
        QCOMPARE(dateWithYearMonthDay(0, 1, 1, now).date(), QDate(2020, 1, 1));
        QCOMPARE(dateWithYearMonthDay(7, 1, 1, now).date(), QDate(2027, 1, 1));
        QCOMPARE(dateWithYearMonthDay(126, 1, 1, now).date(), QDate(2126, 1, 1));
        // Numbers out of range carry over: month 13 is the next January, day 0 the last day of the
        // month before.
        QCOMPARE(dateWithYearMonthDay(2026, 13, 1, now).date(), QDate(2027, 1, 1));
        QCOMPARE(dateWithYearMonthDay(2026, 3, 0, now).date(), QDate(2026, 2, 28));
        // The text variant refuses day 32 or a missing day instead of carrying over, and accepts
        // 1971 but not 1970.
        QVERIFY(!dateWithDayMonthYearStrings("1", "1", "1970").isValid());
        QCOMPARE(dateWithDayMonthYearStrings("1", "1", "1971").date(), QDate(1971, 1, 1));
        QVERIFY(!dateWithDayMonthYearStrings("32", "1", "2026").isValid());
        QVERIFY(!dateWithDayMonthYearStrings(QString(), "1", "2026").isValid());
        QCOMPARE(dateFromYYMMDDString("260315", now).date(), QDate(2026, 3, 15));
        QVERIFY(!dateFromYYMMDDString("26031", now).isValid());
        QVERIFY(!dateFromYYMMDDString("2603150", now).isValid());
        QCOMPARE(dateFromYYYYMMDDString("20251231", now).date(), QDate(2025, 12, 31));
        QCOMPARE(dateFromYearMonthDayStrings("2026", "3", "5").date(), QDate(2026, 3, 5));
        // Second 60 carries through minute and hour to midnight of the next day.
        QCOMPARE(dateWithYearMonthDayHourMinuteSecond(2026, 3, 15, 23, 59, 60), at(2026, 3, 16, QTime(0, 0)));
        QCOMPARE(dateFromStringWithFormat("15.03.2026", "dd.MM.yyyy").date(), QDate(2026, 3, 15));
        QVERIFY(!dateFromStringWithFormat("15.03.26x", "dd.MM.yyyy").isValid());
        // The full stop is reported although the hyphen comes first in the text.
        QCOMPARE(dateSeparatorInString("1-2.3"), QStringLiteral("."));
        QVERIFY(dateSeparatorInString("123").isNull());
        QCOMPARE(dateComponentsSeparatedBy("..1.2..", "."), QStringList({"1", "2"}));
        QVERIFY(dateComponentsSeparatedBy(QString(), ".").isEmpty());
    }

    // The booking text gives month and day, the value text year, month and day. The year that
    // brings both closest is chosen: 31 December against 2 January 2026 falls in 2025, not almost
    // a year later.
    void entryDatesNearValueDates_data()
    {
        QTest::addColumn<QString>("booking");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("year before") << "1231"
                                     << "260102" << QDate(2025, 12, 31);
        QTest::newRow("year after") << "0102"
                                    << "251230" << QDate(2026, 1, 2);
        QTest::newRow("same year") << "0310"
                                   << "260315" << QDate(2026, 3, 10);
        // A booking text of the wrong length falls back to the value date itself; a value text of
        // the wrong length leaves nothing to go by.
        QTest::newRow("booking not 4 characters") << "310"
                                                  << "260315" << QDate(2026, 3, 15);
        QTest::newRow("value not 6 characters") << "0310"
                                                << "20260315" << QDate();
    }
    void entryDatesNearValueDates()
    {
        QFETCH(QString, booking);
        QFETCH(QString, value);
        QFETCH(QDate, expected);
        QCOMPARE(entryDateNearValueDate(booking, value, now).date(), expected);
    }

    void partsAndTexts()
    {
        QCOMPARE(quarterOfDate(at(2026, 10, 1)), 4);
        QCOMPARE(quarterOfDate(at(2026, 3, 31)), 1);
        QCOMPARE(quarterString(at(2026, 3, 1)), QStringLiteral("Q1"));
        QCOMPARE(yearString(at(2026, 3, 1)), QStringLiteral("2026"));
        QCOMPARE(monthString(at(2026, 3, 1)), QStringLiteral("3"));
        // Counting starts with Sunday as 1, unlike QDate::dayOfWeek, where Monday is 1.
        QCOMPARE(weekdayOfDate(at(2026, 3, 15)), 1); // a Sunday
        QCOMPARE(weekdayOfDate(at(2026, 3, 14)), 7);
        QCOMPARE(secondsInDays(2), 172800);
        QCOMPARE(compactDateString(at(2026, 3, 5)), QStringLiteral("20260305"));
        QCOMPARE(dottedDateString(at(2026, 3, 5)), QStringLiteral("05.03.2026"));
        QCOMPARE(isoMidnightDateString(at(2026, 3, 5, QTime(23, 59))),
                 QStringLiteral("2026-03-05T00:00:00.000"));
        // Only the last digit of the year is kept, then two digits each for month, day, hour,
        // minute and second.
        QCOMPARE(compactTimestampString(at(2026, 3, 5, QTime(21, 7, 9))), QStringLiteral("60305210709"));
        QCOMPARE(nowTimestampString().size(), 14);
        QCOMPARE(todayAsNumber() / 10000, QDate::currentDate().year());
    }

    void uniqueTimestampsDiffer()
    {
        // Both calls may fall within one second, yet the second number must still be greater.
        const qint64 first = uniqueTimestampNumber();
        const qint64 second = uniqueTimestampNumber();
        QVERIFY(second > first);
        QVERIFY(second - first <= 1 + 100); // one more, or a new second
    }

    void comparisons()
    {
        // isBeforeToday reads the clock itself, so its inputs are built around the real current
        // day. It compares whole days: one second past midnight today is not before today.
        const QDateTime current = QDateTime::currentDateTime();
        QVERIFY(isSameDay(at(2026, 3, 15, QTime(0, 0)), at(2026, 3, 15, QTime(23, 59))));
        QVERIFY(!isSameDay(at(2026, 3, 15), QDateTime()));
        QVERIFY(!isBeforeToday(QDateTime(current.date(), QTime(0, 0, 1))));
        QVERIFY(isBeforeToday(current.addDays(-1)));
        QVERIFY(!isBeforeToday(current.addDays(1)));
    }
};

ZV_TEST_CLASS(TestDateHelpers)
#include "tst_DateHelpers.moc"
