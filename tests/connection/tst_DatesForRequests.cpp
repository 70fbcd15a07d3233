#include "ConnectionClock.h"
#include "TestMain.h"
#include "connection/ZVNDatesForRequests.h"
#include "connection/ZVNDatesForRequests2.h"
#include "foundation/AccountRulesProvider.h"
#include "foundation/DataTreePaths.h"
#include "rules/AccountRules.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTest>

namespace {

class DatesAccountRules : public AccountRulesProvider
{
public:
    bool isSwissIBAN(const QString& text) const override { return ::isSwissIBAN(text); }
};

} // namespace

class TestDatesForRequests : public QObject
{
    Q_OBJECT
private slots:
    // A new account to download gets its folder, the initial date and a name from yesterday back to it;
    // one that has a folder already is left to the folders' own dates.
    void newAccountsOfTheSecondKind()
    {
        DatesAccountRules rules;
        AccountRulesProvider::install(&rules);
        zvtest::ConnectionClock clock(QDateTime(QDate(2024, 2, 5), QTime(12, 0)));
        const QString iban = QStringLiteral("CH5604835012345678009");
        QDir(bankDownloadsFolderPath(QStringLiteral("UBS"), false)).removeRecursively();
        ZVNDatesForRequests2 dates(QStringLiteral("UBS"), {}, QStringLiteral("C"),
                                   QStringLiteral("yyyy-MM-dd"));
        dates.addAccountsToDownload({QVariantMap{{QStringLiteral("account"), iban}}});
        AccountRulesProvider::install(nullptr);
        const QDateTime initial = QDateTime(QDate(2024, 2, 5), QTime(12, 0)).addSecs(-96000000);
        QVERIFY(
            QDir(bankDownloadsFolderPath(QStringLiteral("UBS"), false) + QLatin1Char('/') + iban).exists());
        QCOMPARE(dates.toDateForFile(), QStringLiteral("20240204"));
        QCOMPARE(dates.accountsToDownload(), QStringList{iban});
        QCOMPARE(dates.toDateForRequest(), QStringLiteral("2024-02-04"));
        QCOMPARE(dates.requestFormattedDate(initial), initial.toString(QStringLiteral("yyyy-MM-dd")));
    }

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
