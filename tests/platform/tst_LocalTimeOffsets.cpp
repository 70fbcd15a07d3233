#include "TestMain.h"
#include "TestTimeZone.h"
#include "platform/LocalTimeOffsets.h"

#include <QDateTime>
#include <QFile>
#include <QTest>
#include <ctime>

namespace {

using LocalTimeOffsetsZone = zvtest::TimeZoneScope;

// Every quarter of an hour from three hours before to three hours after each change of the zone's offset
// in the years given (both readings of the hour that is repeated in autumn among them), the local times
// that do not exist or exist twice built from their wall-clock reading, midnights, the last millisecond of
// days and years, and moments outside the years that the cache handles itself.
QList<QDateTime> localTimeOffsetsMoments(int firstYear, int lastYear)
{
    QList<QDateTime> moments;
    const qint64 quarter = 15 * 60 * 1000;
    for (int year = firstYear; year <= lastYear; ++year) {
        QDateTime hour(QDate(year, 1, 1), QTime(0, 0), Qt::UTC);
        const QDateTime end(QDate(year + 1, 1, 1), QTime(0, 0), Qt::UTC);
        int offset = hour.toLocalTime().offsetFromUtc();
        for (; hour < end; hour = hour.addSecs(3600)) {
            const int now = hour.toLocalTime().offsetFromUtc();
            if (now == offset)
                continue;
            offset = now;
            const qint64 change = hour.toMSecsSinceEpoch();
            for (qint64 t = change - 12 * quarter; t <= change + 12 * quarter; t += quarter / 3)
                moments.append(QDateTime::fromMSecsSinceEpoch(t, Qt::UTC).toLocalTime());
            const QDateTime local = hour.toLocalTime();
            for (int minutes = -150; minutes <= 150; minutes += 10)
                moments.append(QDateTime(
                    local.date(), QTime(0, 0).addSecs(qint64(local.time().hour()) * 3600 + minutes * 60)));
        }
        moments.append(QDateTime(QDate(year, 1, 1), QTime(0, 0)));
        moments.append(QDateTime(QDate(year, 12, 31), QTime(23, 59, 59, 999)));
        moments.append(QDateTime(QDate(year, 6, 15), QTime(0, 0)));
        moments.append(QDateTime(QDate(year, 6, 15), QTime(23, 59, 59, 999)));
        moments.append(QDateTime(QDate(year, 7, 4), QTime(12, 34, 56, 789)));
    }
    for (const int year : {1850, 1900, 1940, 1969, 1970, 2037, 2038, 2100, 2200, 9999})
        moments.append(QDateTime(QDate(year, 3, 27), QTime(2, 30)));
    moments.append(QDateTime(QDate(2024, 3, 31), QTime(2, 30), Qt::UTC));
    moments.append(QDateTime(QDate(2024, 10, 27), QTime(2, 30), Qt::OffsetFromUTC, 5400));
    moments.append(QDateTime());
    return moments;
}

} // namespace

class TestLocalTimeOffsets : public QObject
{
    Q_OBJECT

private slots:
    // The instant of every moment equals Qt's, in zones with summer time (also a half-hour change and a
    // zone that skipped a whole day), with the cache reused over all of a zone's moments.
    void equalsQtAcrossZoneChanges_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("firstYear");
        QTest::addColumn<int>("lastYear");
        QTest::newRow("Zurich") << QByteArray("Europe/Zurich") << 1979 << 1983;
        QTest::newRow("Zurich now") << QByteArray("Europe/Zurich") << 2023 << 2027;
        QTest::newRow("New York") << QByteArray("America/New_York") << 2005 << 2008;
        QTest::newRow("Lord Howe, half an hour") << QByteArray("Australia/Lord_Howe") << 2024 << 2025;
        QTest::newRow("Apia, a day skipped") << QByteArray("Pacific/Apia") << 2011 << 2012;
        QTest::newRow("Kolkata, no summer time") << QByteArray("Asia/Kolkata") << 2024 << 2024;
    }
    void equalsQtAcrossZoneChanges()
    {
        QFETCH(QByteArray, zone);
        QFETCH(int, firstYear);
        QFETCH(int, lastYear);
        if (!QFile::exists(QStringLiteral("/usr/share/zoneinfo/") + QString::fromLatin1(zone)))
            QSKIP("The system's time-zone data (tzdata) is not installed.");
        LocalTimeOffsetsZone inZone(zone);
        LocalTimeOffsets offsets;
        const QList<QDateTime> moments = localTimeOffsetsMoments(firstYear, lastYear);
        QVERIFY(moments.size() > 10);
        for (const QDateTime& moment : moments) {
            const qint64 expected = moment.toMSecsSinceEpoch();
            QVERIFY2(offsets.msecsSinceEpoch(moment) == expected,
                     qPrintable(moment.toString(Qt::ISODateWithMs) + QStringLiteral(" offset ") +
                                QString::number(moment.offsetFromUtc())));
        }
        // Asked again in another order, the days already learnt answer alike.
        for (auto it = moments.crbegin(); it != moments.crend(); ++it)
            QCOMPARE(offsets.msecsSinceEpoch(*it), it->toMSecsSinceEpoch());
    }
};

ZV_TEST_CLASS(TestLocalTimeOffsets)
#include "tst_LocalTimeOffsets.moc"
