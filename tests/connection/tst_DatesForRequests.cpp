#include "ConnectionClock.h"
#include "TestMain.h"
#include "connection/ZVNDatesForRequests.h"
#include "foundation/DataTreePaths.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTest>

class TestDatesForRequests : public QObject
{
    Q_OBJECT
private slots:
    void conversions_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("file");
        QTest::newRow("dotted") << "01.02.2024"
                                << "20240201";
        QTest::newRow("soap") << "2024-02-01T00:00:00"
                              << "20240201";
        QTest::newRow("already") << "20240201"
                                 << "20240201";
        QTest::newRow("short dotted") << "1.2.2024" << QString();
        QTest::newRow("impossible") << "31.02.2024" << QString();
        QTest::newRow("avaloq") << "2024-02-01" << QString();
    }
    void conversions()
    {
        QFETCH(QString, request);
        QFETCH(QString, file);
        QCOMPARE(ZVNDatesForRequests::dateWithFileRepresentationFromDateWithRequestRepresentation(request),
                 file);
    }

    void possibleDates_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("possible");
        QTest::newRow("one day ago") << -1 << false;
        QTest::newRow("three days ago") << -3 << true;
        QTest::newRow("three days ahead") << 3 << true;
        QTest::newRow("now") << 0 << false;
    }
    void possibleDates()
    {
        QFETCH(int, days);
        QFETCH(bool, possible);
        const QDateTime now(QDate(2024, 3, 1), QTime(12, 0));
        zvtest::ConnectionClock clock(now);
        QCOMPARE(ZVNDatesForRequests::isDatePossible(now.addDays(days)), possible);
    }

    void lastDates()
    {
        QStringList names{QStringLiteral("2024022920240201-1.STA"), QStringLiteral("short"),
                          QStringLiteral("2024013120240101-1.STA")};
        QCOMPARE(ZVNDatesForRequests::lastDateInFileNames(names)->date(), QDate(2024, 2, 29));
        std::stable_sort(names.begin(), names.end(), ZVNDatesForRequests::fileNameLessThan);
        QCOMPARE(names.first(), QStringLiteral("short"));
        QCOMPARE(ZVNDatesForRequests::lastToDateInFileNames(names)->date(), QDate(2024, 2, 29));
        QVERIFY(!ZVNDatesForRequests::lastDateInFileNames({QStringLiteral("readme.txt")}));
    }

    // The day's numbers are taken from the shared file at each name: two connections of one day (two date
    // objects alive at once) never make the same name, and the next day starts again at 1.
    void namesOfOneDayNeverRepeat()
    {
        QFile::remove(datesForRequestsIncrementPath());
        zvtest::ConnectionClock clock(QDateTime(QDate(2024, 2, 1), QTime(9, 0)));
        ZVNDatesForRequests first(QStringLiteral("BKB"), {}, QStringLiteral("C1"));
        ZVNDatesForRequests second(QStringLiteral("ZKB"), {}, QStringLiteral("C2"));
        QSet<QString> names;
        names << first.filenameWithFromDateForRequest(QStringLiteral("01.01.2024"),
                                                      QStringLiteral("31.01.2024"), false);
        names << second.filenameWithFromDateForRequest(QStringLiteral("01.01.2024"),
                                                       QStringLiteral("31.01.2024"), false);
        names << first.filenameWithFromDateForRequest(QStringLiteral("01.01.2024"),
                                                      QStringLiteral("31.01.2024"), true);
        QCOMPARE(names, (QSet<QString>{QStringLiteral("2024013120240101-1.STA"),
                                       QStringLiteral("2024013120240101-2.STA"),
                                       QStringLiteral("2024013120240101-3.zip")}));
        clock.advanceDays(1);
        ZVNDatesForRequests later(QStringLiteral("BKB"), {}, QStringLiteral("C1"));
        QCOMPARE(later.filenameWithFromDateForRequest(QStringLiteral("01.01.2024"),
                                                      QStringLiteral("31.01.2024"), false),
                 QStringLiteral("2024013120240101-1.STA"));
    }

    // The same with two processes taking numbers at once.
    void namesOfTwoProcessesNeverRepeat()
    {
        QFile::remove(datesForRequestsIncrementPath());
        const QString self = QCoreApplication::applicationFilePath();
        QList<QProcess*> children;
        for (int i = 0; i < 2; ++i) {
            auto* child = new QProcess(this);
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("ZV_CONNECTION_CHILD"), QStringLiteral("names"));
            environment.insert(QStringLiteral("ZV_CONNECTION_CHILD_ROOT"), zvtest::isolatedRoot());
            child->setProcessEnvironment(environment);
            child->start(self, {QStringLiteral("TestConnectionChild")});
            children << child;
        }
        QStringList all;
        for (QProcess* child : children) {
            QVERIFY(child->waitForFinished(120000));
            QCOMPARE(child->exitCode(), 0);
            for (const QString& line :
                 QString::fromUtf8(child->readAllStandardOutput()).split(QLatin1Char('\n'))) {
                if (line.startsWith(QLatin1String("NAME:")))
                    all << line.mid(5);
            }
        }
        QCOMPARE(all.size(), 100);
        QCOMPARE(QSet<QString>(all.begin(), all.end()).size(), 100);
    }
};

ZV_TEST_CLASS(TestDatesForRequests)
#include "tst_DatesForRequests.moc"
