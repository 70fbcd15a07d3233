/*
 * Checks formatting and strict parsing of dates against written-out results, and the quick
 * formatYyyyMMdd() against the general format() over a large set of moments in several time zones.
 * Two further tests change the language settings and run many threads at once, since neither may
 * alter the output. The default time zone, the environment and the default locale belong to the
 * whole process, so the tests count on Qt Test running them one after another. The zone test
 * restores the default zone before it reports.
 */
#include "TestMain.h"
#include "platform/DateFormat.h"

#include <QTest>
#include <QtConcurrent>
#include <memory>
#include <thread>
#include <unicode/timezone.h>

namespace {

// The moments compared in one zone: every 53 minutes through 2011 and 2012 (summer-time changes, the day
// Apia skipped, changes at midnight), each side of midnight of many far days, and the edges of the years
// written with four digits and of the change to the Gregorian calendar.
QList<qint64> dateFormatTestMoments()
{
    QList<qint64> moments;
    const qint64 start = QDateTime(QDate(2011, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    const qint64 end = QDateTime(QDate(2013, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    // 53 shares no factor with 60, so the steps drift through all minutes of the hour instead of
    // hitting the same times each day. This gives nearly 20,000 moments.
    for (qint64 ms = start; ms < end; ms += 53 * 60000)
        moments << ms;
    for (const QDate day :
         {QDate(1, 1, 1), QDate(1500, 6, 1), QDate(1582, 10, 4), QDate(1582, 10, 15), QDate(1583, 1, 1),
          QDate(1893, 12, 31), QDate(1900, 1, 1), QDate(1969, 12, 31), QDate(1970, 1, 1), QDate(2038, 1, 19),
          QDate(2099, 12, 31), QDate(2100, 3, 1), QDate(9999, 12, 31), QDate(10000, 1, 1)}) {
        const qint64 midnight = QDateTime(day, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
        // Covers zones up to 15 hours from UTC: one that is 14 hours ahead reaches midnight at
        // hours = -14. The millisecond before and the full hour are both taken, since the date
        // changes between them.
        for (qint64 hours = -15; hours <= 15; ++hours)
            moments << midnight + hours * 3600000 - 1 << midnight + hours * 3600000;
    }
    return moments;
}

} // namespace

class TestDateFormat : public QObject
{
    Q_OBJECT
private slots:
    void formatsPatterns_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");
        // Both are local times, and differ in the hour so that 12-hour and 24-hour patterns can be
        // told apart.
        const QDateTime morning(QDate(2024, 3, 7), QTime(9, 5, 3, 42));
        const QDateTime evening(QDate(2024, 3, 7), QTime(21, 5, 3, 7));
        QTest::newRow("swiss date") << morning << "dd.MM.yyyy" << "07.03.2024";
        QTest::newRow("stamp 12h morning") << morning << "yyyyMMddhhmmssSSS" << "20240307090503042";
        // "hh" counts to 12, so 21:05 gives 09 just like the morning; without "a" the half of the
        // day is lost. Milliseconds are padded to three digits, 7 to "007".
        QTest::newRow("stamp 12h evening") << evening << "yyyyMMddhhmmssSSS" << "20240307090503007";
        QTest::newRow("24h evening") << evening << "HH:mm" << "21:05";
        QTest::newRow("midnight 12h is 12") << QDateTime(QDate(2024, 1, 1), QTime(0, 30)) << "hh:mm a" << "12:30 AM";
        QTest::newRow("month name English") << morning << "d MMM yyyy" << "7 Mar 2024";
        QTest::newRow("leap day") << QDateTime(QDate(2024, 2, 29), QTime(12, 0)) << "yyMMdd" << "240229";
        // Text in single quotes is copied as it stands, and single pattern letters give numbers
        // without padding.
        QTest::newRow("no leading zeros") << morning << "'Date: 'd'/'M'/'y" << "Date: 7/3/2024";
        // An invalid moment gives an empty text.
        QTest::newRow("invalid moment") << QDateTime() << "yyyy" << "";
    }
    void formatsPatterns()
    {
        QFETCH(QDateTime, moment);
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        QCOMPARE(DateFormat::format(moment, pattern), expected);
    }

    void parsesStrictly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QDateTime>("expected");
        // Fields the pattern does not name start at zero, so a date alone means midnight.
        QTest::newRow("swiss date") << "07.03.2024" << "dd.MM.yyyy" << QDateTime(QDate(2024, 3, 7), QTime(0, 0));
        QTest::newRow("leap day") << "29.02.2024" << "dd.MM.yyyy" << QDateTime(QDate(2024, 2, 29), QTime(0, 0));
        // A lenient parser would roll this over to 1 March. An invalid QDateTime is expected here,
        // as for the other texts that must be refused.
        QTest::newRow("no leap day in 2023") << "29.02.2023" << "dd.MM.yyyy" << QDateTime();
        QTest::newRow("month 13") << "01.13.2024" << "dd.MM.yyyy" << QDateTime();
        // The text has to be used up completely; a valid date at its start is not enough.
        QTest::newRow("trailing text") << "07.03.2024x" << "dd.MM.yyyy" << QDateTime();
        QTest::newRow("12h evening") << "2024030709 PM" << "yyyyMMddhh a" << QDateTime(QDate(2024, 3, 7), QTime(21, 0));
        QTest::newRow("empty") << "" << "dd.MM.yyyy" << QDateTime();
    }
    void parsesStrictly()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(QDateTime, expected);
        QCOMPARE(DateFormat::parse(text, pattern), expected);
    }

    // The user's language and region must not reach the digits or the names.
    void formatYyyyMMddAgreesWithTheFormatter_data()
    {
        QTest::addColumn<QByteArray>("zone");
        // An empty name leaves the default zone as it is.
        QTest::newRow("machine's zone") << QByteArray();
        // Chosen for unlike rules: Lord Howe moves its clocks by half an hour, Kolkata is 5:30
        // ahead of UTC, and Kiritimati is 14 hours ahead.
        for (const char* zone : {"Europe/Zurich", "America/New_York", "America/Sao_Paulo",
                                 "Australia/Lord_Howe", "Pacific/Apia", "Asia/Kolkata", "Pacific/Kiritimati"})
            QTest::newRow(zone) << QByteArray(zone);
    }
    void formatYyyyMMddAgreesWithTheFormatter()
    {
        QFETCH(QByteArray, zone);
        // Formatters are made per thread with the zone that is the default at that moment: a fresh thread
        // sees the zone set here.
        const std::unique_ptr<icu::TimeZone> previous(icu::TimeZone::createDefault());
        // adoptDefault() takes ownership of the new zone, so it is not deleted here, whereas the
        // copy from createDefault() above belongs to the caller.
        if (!zone.isEmpty())
            icu::TimeZone::adoptDefault(
                icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone.constData())));
        QStringList differences;
        // Only the worker touches the list until join(), so no lock is needed. At most five
        // differences are kept to hold the message short.
        std::thread worker([&differences] {
            for (const qint64 ms : dateFormatTestMoments()) {
                const QString expected = DateFormat::format(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC),
                                                            QStringLiteral("yyyyMMdd"));
                const QString fast = DateFormat::formatYyyyMMdd(ms);
                if (fast != expected && differences.size() < 5)
                    differences << QStringLiteral("%1: %2 instead of %3").arg(ms).arg(fast, expected);
            }
        });
        worker.join();
        // Must come before the check, because QVERIFY2 leaves the function on failure and later
        // tests would then run in the wrong zone. setDefault() copies, so the saved zone is still
        // freed by its pointer.
        icu::TimeZone::setDefault(*previous);
        QVERIFY2(differences.isEmpty(), qPrintable(differences.join(QLatin1String("; "))));
    }

    void ignoresLocaleSettings()
    {
        const QByteArray oldLang = qgetenv("LANG");
        const QByteArray oldAll = qgetenv("LC_ALL");
        // The settings are changed in the environment and in Qt, as a formatter could take its
        // language from either.
        qputenv("LANG", "de_CH.UTF-8");
        qputenv("LC_ALL", "de_CH.UTF-8");
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Switzerland));
        const QDateTime moment(QDate(2024, 10, 1), QTime(14, 0));
        // German names would give "Okt" and "Di" here.
        QCOMPARE(DateFormat::format(moment, QStringLiteral("yyyy-MM-dd MMM EEE")), QStringLiteral("2024-10-01 Oct Tue"));
        QLocale::setDefault(QLocale::c());
        qputenv("LANG", oldLang);
        qputenv("LC_ALL", oldAll);
    }

    // Each thread must get its own pattern, not a neighbour's.
    void threadsKeepTheirPatterns()
    {
        const QDateTime moment(QDate(2024, 3, 7), QTime(9, 5));
        QList<int> inputs;
        // Odd and even numbers ask for different patterns, so neighbouring tasks compete. A
        // formatter shared between threads could then return a date in the other pattern, which
        // gives false.
        for (int i = 0; i < 2000; ++i)
            inputs << i;
        // The lambda may refer to the local moment, as blockingMapped() returns only when all
        // tasks are done.
        const QList<bool> results = QtConcurrent::blockingMapped(inputs, [&](int i) {
            return i % 2 ? DateFormat::format(moment, QStringLiteral("yyyyMMdd")) == QLatin1String("20240307")
                         : DateFormat::format(moment, QStringLiteral("dd.MM.yy")) == QLatin1String("07.03.24");
        });
        QVERIFY(!results.contains(false));
    }
};

ZV_TEST_CLASS(TestDateFormat)
#include "tst_DateFormat.moc"
