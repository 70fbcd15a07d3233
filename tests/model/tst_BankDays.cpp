/*
 * Checks how a payment date is moved to a day on which banks work, forwards or backwards, over
 * weekends, holidays and clock changes. Rows give dates as ISO texts, which at() turns into local
 * times, so the time zone set in initTestCase must be in force before any date is built. The last
 * test swaps the shared calendar for lists of its own, to show that the holidays come from the
 * list while the weekends do not.
 */
#include "TestMain.h"
#include "model/BankDays.h"
#include "model/Payment.h"

#include <QTest>
#include <ctime>

namespace {

// The result is in local time, so the same texts mean another moment in another zone. Tests that
// do not care about the time get 10:15, well away from midnight and from the hour of a clock
// change.
QDateTime at(const QString& day, const QString& time = QStringLiteral("10:15"))
{
    return QDateTime(QDate::fromString(day, Qt::ISODate), QTime::fromString(time, QStringLiteral("HH:mm")));
}

} // namespace

class TestBankDays : public QObject
{
    Q_OBJECT

private slots:
    // Daylight-saving changes are part of what is tested: run in the banks' own time zone. The zone is not
    // restored afterwards: the date formatter reads it once per process, and the classes that run after this
    // one in the same process must see one zone in both.
    void initTestCase()
    {
        // The variable must be set before tzset, which is what makes the C library read it again.
        qputenv("TZ", "Europe/Zurich");
        tzset();
    }

    void nextBankDay_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("expected");
        // 2026: Easter Sunday 5 April.
        QTest::newRow("Maundy Thursday") << "2026-04-02"
                                         << "2026-04-02";
        // Friday 3 April to Monday 6 April 2026 is closed throughout, so the date moves four days,
        // to Tuesday the 7th.
        QTest::newRow("Good Friday") << "2026-04-03"
                                     << "2026-04-07";
        QTest::newRow("Easter Saturday") << "2026-04-04"
                                         << "2026-04-07";
        QTest::newRow("Easter Monday") << "2026-04-06"
                                       << "2026-04-07";
        // 39 days after Easter Sunday, 5 April, is Thursday 14 May. The Friday after it is a bank
        // day again, so the date moves by one day only.
        QTest::newRow("Ascension") << "2026-05-14"
                                   << "2026-05-15";
        QTest::newRow("Whit Monday") << "2026-05-25"
                                     << "2026-05-26";
        // A holiday that falls on a Saturday is not made up for: Monday 3 August is open.
        QTest::newRow("National Day Saturday") << "2026-08-01"
                                               << "2026-08-03";
        QTest::newRow("Christmas Friday") << "2026-12-25"
                                          << "2026-12-28";
        QTest::newRow("New Year's Eve") << "2026-12-31"
                                        << "2026-12-31";
        QTest::newRow("New Year Friday") << "2027-01-01"
                                         << "2027-01-04";
        // 1 and 2 January 2029 are a Monday and a Tuesday, both closed, which leads to Wednesday
        // the 3rd.
        QTest::newRow("Berchtold Monday") << "2029-01-01"
                                          << "2029-01-03";
        QTest::newRow("ordinary Saturday") << "2026-06-13"
                                           << "2026-06-15";
        // The clocks go forward on Sunday 29 March, so Saturday to Monday at the same time of day
        // is 47 hours; in the autumn row it is 49.
        QTest::newRow("spring DST Saturday") << "2026-03-28"
                                             << "2026-03-30";
        QTest::newRow("autumn DST Saturday") << "2026-10-24"
                                             << "2026-10-26";
        // Easter Sunday 2038 is 25 April, so the closed days run from Friday the 23rd to Monday
        // the 26th.
        QTest::newRow("Easter 2038 late") << "2038-04-23"
                                          << "2038-04-27";
    }
    void nextBankDay()
    {
        QFETCH(QString, from);
        QFETCH(QString, expected);
        const BankDays& days = BankDays::sharedBankDays();
        // Times close to midnight expose steps of 24 hours: 48 hours after Saturday 28 March 23:30
        // is Tuesday 00:30, and 48 hours after Saturday 24 October 00:30 is Sunday 23:30.
        for (const QString& time : {QStringLiteral("00:30"), QStringLiteral("23:30")}) {
            const QDateTime next = days.firstNextValidPaymentsDate(at(from, time));
            QCOMPARE(next.date(), QDate::fromString(expected, Qt::ISODate));
            QCOMPARE(next.time(), QTime::fromString(time, QStringLiteral("HH:mm")));
        }
    }

    void previousBankDayNotBeforeNow_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("previous"); // empty: none
        QTest::addColumn<QString>("valid");
        QTest::newRow("Sunday after a workday") << "2026-06-14"
                                                << "2026-06-10"
                                                << "2026-06-12"
                                                << "2026-06-12";
        QTest::newRow("Easter Monday") << "2026-04-06"
                                       << "2026-03-30"
                                       << "2026-04-02"
                                       << "2026-04-02";
        // The bank day before Sunday the 14th is Friday the 12th, which lies before now, Saturday
        // the 13th. No earlier day is left, so the valid date goes forward to Monday the 15th.
        QTest::newRow("weekend right after now") << "2026-06-14"
                                                 << "2026-06-13"
                                                 << ""
                                                 << "2026-06-15";
        // Going back finds nothing, as the date is already before now. The valid date is still the
        // 9th itself, because a bank day is not moved forward.
        QTest::newRow("yesterday") << "2026-06-09"
                                   << "2026-06-10"
                                   << ""
                                   << "2026-06-09";
        QTest::newRow("New Year from the year before") << "2027-01-01"
                                                       << "2026-12-20"
                                                       << "2026-12-31"
                                                       << "2026-12-31";
        QTest::newRow("workday itself") << "2026-06-10"
                                        << "2026-06-01"
                                        << "2026-06-10"
                                        << "2026-06-10";
    }
    void previousBankDayNotBeforeNow()
    {
        QFETCH(QString, from);
        QFETCH(QString, now);
        QFETCH(QString, previous);
        QFETCH(QString, valid);
        const BankDays& days = BankDays::sharedBankDays();
        const QDateTime moment = at(now);
        const QDateTime found = days.firstPreviousValidPaymentsDate(at(from), moment);
        // An invalid result becomes a null text, which QCOMPARE takes as equal to the empty text
        // of the row.
        QCOMPARE(found.isValid() ? found.date().toString(Qt::ISODate) : QString(), previous);
        QCOMPARE(days.firstValidPaymentsDate(at(from), moment).date().toString(Qt::ISODate), valid);
    }

    void calendarComesFromTheGivenList()
    {
        // With an empty list only weekends are closed: Good Friday counts as a bank day, the
        // Saturday after it does not.
        const BankDays none{QStringList()};
        QVERIFY(none.isBankDay(at(QStringLiteral("2026-04-03"))));
        QVERIFY(!none.isBankDay(at(QStringLiteral("2026-04-04"))));
        // The entry closes Monday 15 June 2026, so Saturday the 13th moves past it to Tuesday the
        // 16th.
        const BankDays custom{QStringList{QStringLiteral("260615")}};
        QCOMPARE(custom.firstNextValidPaymentsDate(at(QStringLiteral("2026-06-13"))).date(),
                 QDate(2026, 6, 16));
        QVERIFY(!none.firstNextValidPaymentsDate(QDateTime()).isValid());
        // The payment's operations use the shipped calendar.
        QCOMPARE(Payment::firstNextValidPaymentsDate(at(QStringLiteral("2026-04-03"))).date(),
                 QDate(2026, 4, 7));
        // Yesterday is before now on whatever day the test runs, so this holds without a fixed
        // date.
        QVERIFY(!Payment::firstPreviousValidPaymentsDate(QDateTime::currentDateTime().addDays(-1)).isValid());
    }
};

ZV_TEST_CLASS(TestBankDays)
#include "tst_BankDays.moc"
