#include "HttpsPeer.h"
#include "TestMain.h"
#include "foundation/ServiceHosts.h"
#include "foundation/ZVNErrorsReporting.h"
#include "platform/HttpSession.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "rules/ZVNExchangeRates.h"
#include "rules/ZVNExchangeRatesDelegate.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <QTimer>

namespace {

QByteArray feedFixture(const QString& name)
{
    QFile file(QStringLiteral(ZV_TEST_DATA_DIR "/ecb/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

Decimal decimal(const char* text)
{
    const std::optional<Decimal> value = Decimal::fromString(QString::fromLatin1(text));
    if (!value)
        qFatal("bad decimal in the test: %s", text);
    return *value;
}

ZVNRatesTable smallTable()
{
    std::optional<ZVNRatesTable> table =
        ZVNExchangeRates::ratesFromFeed(feedFixture(QStringLiteral("rates-small.xml")));
    if (!table)
        qFatal("the small feed did not parse");
    return *table;
}

struct CountingDelegate : ZVNExchangeRatesDelegate
{
    int calls = 0;
    void updateFields() override { ++calls; }
};

// A local time on a given day.
QDateTime at(int year, int month, int day, int hour = 10)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0));
}

} // namespace

class TestExchangeRates : public QObject
{
    Q_OBJECT

    zvtest::HttpsPeer peer_;
    QDateTime now_ = at(2026, 3, 2); // a Monday

    // Rates that use the peer, the test's clock and a network that is always there.
    std::unique_ptr<ZVNExchangeRates> makeRates(HttpSession& session)
    {
        auto rates = std::make_unique<ZVNExchangeRates>();
        rates->setClock([this] { return now_; });
        rates->setReachability([] { return true; });
        rates->setHttpSession(&session);
        return rates;
    }

    std::unique_ptr<HttpSession> trustingSession()
    {
        auto session = std::make_unique<HttpSession>();
        session->addCertificateAuthority(peer_.certificateAuthority());
        session->setIdleTimeoutMs(10000);
        session->setOverallTimeoutMs(20000);
        return session;
    }

    bool serveFeed(const QByteArray& body, int status = 200)
    {
        QJsonObject route{{QStringLiteral("path"), ZVNExchangeRates::feedPath()},
                          {QStringLiteral("status"), status},
                          {QStringLiteral("body"), QString::fromUtf8(body)},
                          {QStringLiteral("contentType"), QStringLiteral("text/xml")}};
        return peer_.setRoutes(QJsonArray{route});
    }

    int feedRequests()
    {
        int count = 0;
        for (const auto& request : peer_.requests())
            count += request.path == ZVNExchangeRates::feedPath().toLatin1() ? 1 : 0;
        return count;
    }

    // The entries the error log received since the last call.
    static QString newErrorReports()
    {
        return ZVNErrorsReporting::sharedErrorsReporting().lastReportForHelpDesk();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(peer_.start(), qPrintable(peer_.errorString()));
        QString error;
        ServiceHosts hosts = ServiceHosts::load();
        QVERIFY2(
            hosts.setAddress(ServiceHosts::exchangeRatesHostKey(), peer_.url(QStringLiteral("/")), &error),
            qPrintable(error));
        QVERIFY2(hosts.save(&error), qPrintable(error));
    }

    void init()
    {
        now_ = at(2026, 3, 2);
        ZVNExchangeRates::resetDownloadFailure();
        newErrorReports();
        QVERIFY(peer_.clearRequests());
    }

    void cleanupTestCase()
    {
        peer_.stop();
        ZVNExchangeRates::resetDownloadFailure();
    }

    void feedUrlIsTheConfiguredHost()
    {
        QCOMPARE(ZVNExchangeRates::feedUrl(), peer_.url(ZVNExchangeRates::feedPath()));
        QCOMPARE(ServiceHosts::defaultAddress(ServiceHosts::exchangeRatesHostKey()),
                 QUrl(QStringLiteral("https://www.ecb.europa.eu")));
    }

    void realFeedsAreRead_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QDate>("dateOfRate");
        QTest::addColumn<int>("currencies");
        QTest::addColumn<QString>("chf");
        QTest::addColumn<QString>("usd");
        QTest::newRow("daily") << QStringLiteral("eurofxref-daily.xml") << QDate(2026, 7, 6) << 29
                               << QStringLiteral("0.9201") << QStringLiteral("1.1415");
        // The history's newest day comes first in the file; its rates are the ones that count.
        QTest::newRow("90 days") << QStringLiteral("eurofxref-hist-90d.xml") << QDate(2025, 2, 25) << 30
                                 << QStringLiteral("0.9386") << QStringLiteral("1.0497");
    }

    void realFeedsAreRead()
    {
        QFETCH(QString, file);
        QFETCH(QDate, dateOfRate);
        QFETCH(int, currencies);
        QFETCH(QString, chf);
        QFETCH(QString, usd);
        ZV_REQUIRE_SHARED(path, QStringLiteral("data/samples/reference/ecb/") + file);
        QFile input(path);
        QVERIFY(input.open(QIODevice::ReadOnly));
        QString error;
        const std::optional<ZVNRatesTable> table = ZVNExchangeRates::ratesFromFeed(input.readAll(), &error);
        QVERIFY2(table, qPrintable(error));
        QCOMPARE(table->dateOfRate, dateOfRate);
        QCOMPARE(table->rates.size(), currencies);
        QCOMPARE(table->rates.value(QStringLiteral("CHF")).toString(), chf);
        QCOMPARE(table->rates.value(QStringLiteral("USD")).toString(), usd);
        QVERIFY(!table->rates.contains(QStringLiteral("EUR")));
        QVERIFY(!table->lastUpdate.isValid());
    }

    void oddEntriesAreLeftOut()
    {
        const std::optional<ZVNRatesTable> table =
            ZVNExchangeRates::ratesFromFeed(feedFixture(QStringLiteral("rates-odd-entries.xml")));
        QVERIFY(table);
        // Not written as yyyy-MM-dd: no date of the rates, but the rates still count.
        QVERIFY(!table->dateOfRate.isValid());
        QCOMPARE(table->rates.keys(), (QStringList{QStringLiteral("CHF"), QStringLiteral("NOK")}));
        QCOMPARE(table->rates.value(QStringLiteral("CHF")).toString(),
                 QStringLiteral("0.9376")); // the first wins
        QCOMPARE(table->rates.value(QStringLiteral("NOK")).toString(), QStringLiteral("11.2340"));
    }

    void documentsWithoutRatesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("error page") << feedFixture(QStringLiteral("not-a-feed.html"));
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not markup") << QByteArray("{\"rates\": []}");
        QTest::newRow("feed without rates")
            << QByteArray("<Envelope xmlns='http://www.ecb.int/vocabulary/2002-08-01/eurofxref'>"
                          "<Cube><Cube time='2026-03-02'/></Cube></Envelope>");
    }

    void documentsWithoutRatesAreRefused()
    {
        QFETCH(QByteArray, data);
        QString error;
        QVERIFY(!ZVNExchangeRates::ratesFromFeed(data, &error));
        QVERIFY(!error.isEmpty());
    }

    void conversions_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("found");
        // Rates: CHF 0.9376, USD 1.0800, JPY 160.25, IDR 17500.50, DKK 7.5 per euro.
        const auto row = [](const char* name, const char* amount, const char* from, const char* to,
                            const char* expected, bool found) {
            QTest::newRow(name) << QString::fromLatin1(amount) << QString::fromLatin1(from)
                                << QString::fromLatin1(to) << QString::fromLatin1(expected) << found;
        };
        row("from the euro", "100", "EUR", "CHF", "93.76", true);
        row("to the euro", "100", "CHF", "EUR", "106.66", true);
        row("cross rate", "100", "CHF", "USD", "115.19", true);
        row("cross rate, large amount", "1234567.89", "USD", "CHF", "1071787.83", true);
        // Rates below 0.01 stay exact.
        row("yen to the euro", "1000", "JPY", "EUR", "6.24", true);
        row("rupiah to francs", "1000000", "IDR", "CHF", "53.58", true);
        row("one yen to francs", "1", "JPY", "CHF", "0.01", true);
        row("half to even, down", "0.03", "EUR", "DKK", "0.22", true);
        row("half to even, up", "0.01", "EUR", "DKK", "0.08", true);
        row("negative", "-100", "EUR", "CHF", "-93.76", true);
        row("zero", "0", "USD", "CHF", "0", true);
        row("same currency keeps every digit", "12.345", "CHF", "CHF", "12.345", true);
        row("euro to euro", "7", "EUR", "EUR", "7", true);
        row("currency not in the feed", "100", "EUR", "GBP", "100", false);
        row("unknown source", "100", "XAU", "EUR", "100", false);
        row("two letters", "100", "CH", "EUR", "100", false);
        row("lower case", "100", "chf", "EUR", "100", false);
        row("empty code", "100", "", "CHF", "100", false);
    }

    void conversions()
    {
        QFETCH(QString, amount);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, expected);
        QFETCH(bool, found);
        ZVNExchangeRates rates;
        rates.setUpdatedRates(smallTable());
        bool wasFound = !found;
        const Decimal converted =
            rates.convertedAmountFromCurrencyToCurrency(*Decimal::fromString(amount), from, to, &wasFound);
        QCOMPARE(converted.toString(), expected);
        QCOMPARE(wasFound, found);
    }

    void ratesKeepFullPrecision()
    {
        ZVNExchangeRates rates;
        rates.setUpdatedRates(smallTable());
        bool found = false;
        QCOMPARE(rates.rateFromCurrencyToCurrency(QStringLiteral("EUR"), QStringLiteral("CHF"), &found),
                 0.9376);
        QVERIFY(found);
        const double yen =
            rates.rateFromCurrencyToCurrency(QStringLiteral("JPY"), QStringLiteral("EUR"), &found);
        QVERIFY(found);
        QVERIFY(qFuzzyCompare(yen, 1.0 / 160.25));
        const std::optional<Decimal> cross =
            rates.exactRateFromCurrencyToCurrency(QStringLiteral("CHF"), QStringLiteral("USD"));
        QVERIFY(cross);
        QCOMPARE(cross->rounded(12, Decimal::RoundingMode::Bankers)->toString(),
                 QStringLiteral("1.151877133106"));
        QCOMPARE(rates.rateFromCurrencyToCurrency(QStringLiteral("GBP"), QStringLiteral("EUR"), &found), 1.0);
        QVERIFY(!found);
        QVERIFY(!rates.exactRateFromCurrencyToCurrency(QStringLiteral("EUR"), QStringLiteral("GBP")));
    }

    void newRatesReplaceTheOldOnes()
    {
        ZVNExchangeRates rates;
        CountingDelegate delegate;
        rates.setDelegate(&delegate);
        rates.setUpdatedRates(smallTable());
        ZVNRatesTable other;
        other.rates.insert(QStringLiteral("GBP"), decimal("0.85"));
        rates.setUpdatedRates(other);
        QCOMPARE(delegate.calls, 2);
        QCOMPARE(rates.currenciesSupported(), QStringList{QStringLiteral("GBP")});
        // A currency of an earlier download is not known any more: never a rate of 0.
        bool found = true;
        QCOMPARE(rates.convertedAmountFromCurrencyToCurrency(Decimal(100), QStringLiteral("EUR"),
                                                             QStringLiteral("CHF"), &found),
                 Decimal(100));
        QVERIFY(!found);
    }

    void daysWithoutRates_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<bool>("noUpdate");
        QTest::newRow("Monday") << QDate(2026, 3, 2) << false;
        QTest::newRow("Friday") << QDate(2026, 3, 6) << false;
        QTest::newRow("Saturday") << QDate(2026, 3, 7) << true;
        QTest::newRow("Sunday") << QDate(2026, 3, 8) << true;
        QTest::newRow("New Year on a Thursday") << QDate(2026, 1, 1) << true;
        QTest::newRow("2 January") << QDate(2026, 1, 2) << false;
        QTest::newRow("1 May on a Friday") << QDate(2026, 5, 1) << true;
        QTest::newRow("Christmas on a Friday") << QDate(2026, 12, 25) << true;
        QTest::newRow("26 December on a Monday") << QDate(2022, 12, 26) << true;
        QTest::newRow("24 December") << QDate(2026, 12, 24) << false;
        QTest::newRow("Maundy Thursday 2026") << QDate(2026, 4, 2) << false;
        QTest::newRow("Good Friday 2026") << QDate(2026, 4, 3) << true;
        QTest::newRow("Easter Monday 2026") << QDate(2026, 4, 6) << true;
        QTest::newRow("Tuesday after Easter 2026") << QDate(2026, 4, 7) << false;
        QTest::newRow("Good Friday 2025") << QDate(2025, 4, 18) << true;
        QTest::newRow("Easter Monday 2024") << QDate(2024, 4, 1) << true;
        QTest::newRow("Good Friday 2038 (late Easter)") << QDate(2038, 4, 23) << true;
    }

    void daysWithoutRates()
    {
        QFETCH(QDate, day);
        QFETCH(bool, noUpdate);
        ZVNExchangeRates rates;
        rates.setClock([day] { return QDateTime(day, QTime(14, 30)); });
        QCOMPARE(rates.noUpdateAvailableToday(), noUpdate);
    }

    void easterTableComesFromTheComputus()
    {
        const QMap<int, QDate>& table = ZVNExchangeRates::easterSundays();
        QVERIFY(table.size() >= 100);
        for (auto it = table.begin(); it != table.end(); ++it) {
            QCOMPARE(it.value().year(), it.key());
            QCOMPARE(it.value().dayOfWeek(), int(Qt::Sunday));
        }
        QCOMPARE(table.value(2000), QDate(2000, 4, 23));
        QCOMPARE(table.value(2019), QDate(2019, 4, 21));
        QCOMPARE(table.value(2024), QDate(2024, 3, 31));
    }

    void dueRules_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<qint64>("secondsSinceUpdate"); // -1: never updated
        QTest::addColumn<bool>("due");
        const QDateTime monday = at(2026, 3, 2, 18);
        QTest::newRow("never, on a Saturday") << at(2026, 3, 7) << qint64(-1) << true;
        QTest::newRow("exactly six hours") << monday << qint64(21600) << false;
        QTest::newRow("six hours and a second") << monday << qint64(21601) << true;
        QTest::newRow("an hour") << monday << qint64(3600) << false;
        QTest::newRow("old, on a Saturday") << at(2026, 3, 7) << qint64(86400 * 3) << false;
        QTest::newRow("old, on 1 May") << at(2026, 5, 1) << qint64(86400) << false;
        QTest::newRow("old, on Good Friday") << at(2026, 4, 3) << qint64(86400) << false;
        QTest::newRow("old, on a Monday") << monday << qint64(86400 * 3) << true;
    }

    void dueRules()
    {
        QFETCH(QDateTime, now);
        QFETCH(qint64, secondsSinceUpdate);
        QFETCH(bool, due);
        ZVNExchangeRates rates;
        rates.setClock([now] { return now; });
        ZVNRatesTable table = smallTable();
        if (secondsSinceUpdate >= 0)
            table.lastUpdate = now.addSecs(-secondsSinceUpdate);
        rates.setUpdatedRates(table);
        QCOMPARE(rates.isUpdateDue(), due);
    }

    void downloadStoresTheFeed()
    {
        QVERIFY(serveFeed(feedFixture(QStringLiteral("rates-small.xml"))));
        auto session = trustingSession();
        auto rates = makeRates(*session);
        CountingDelegate delegate;
        rates->setDelegate(&delegate);

        rates->updateRates(nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(delegate.calls, 1, 15000);
        QCOMPARE(feedRequests(), 1);
        QCOMPARE(rates->lastUpdate(), now_);
        QCOMPARE(rates->dateOfRate(), QDate(2026, 3, 2));
        QCOMPARE(rates->currenciesSupported().size(), 5);
        QVERIFY(!ZVNExchangeRates::downloadHasFailed());

        // The timer: one, repeating every six hours, whatever number of first calls.
        const QTimer* timer = rates->checkRatesTimer();
        QVERIFY(timer);
        QVERIFY(timer->isActive());
        QVERIFY(!timer->isSingleShot());
        QCOMPARE(timer->interval(), ZVNExchangeRates::checkIntervalSeconds * 1000);
        rates->updateRates(nullptr);
        QCOMPARE(rates->findChildren<QTimer*>().size(), 1);
        QCOMPARE(rates->checkRatesTimer(), timer);

        // The timer's check right after a download does nothing; six hours later it downloads.
        QVERIFY(QMetaObject::invokeMethod(const_cast<QTimer*>(timer), "timeout"));
        QTest::qWait(300);
        QCOMPARE(feedRequests(), 1);
        now_ = now_.addSecs(ZVNExchangeRates::checkIntervalSeconds + 1);
        QVERIFY(QMetaObject::invokeMethod(const_cast<QTimer*>(timer), "timeout"));
        QTRY_COMPARE_WITH_TIMEOUT(delegate.calls, 2, 15000);
        QCOMPARE(feedRequests(), 2);
        QCOMPARE(rates->lastUpdate(), now_);
        rates->setDelegate(nullptr);
    }

    void checkWithoutNetworkDownloadsNothing()
    {
        QVERIFY(serveFeed(feedFixture(QStringLiteral("rates-small.xml"))));
        auto session = trustingSession();
        auto rates = makeRates(*session);
        rates->setReachability([] { return false; });
        rates->updateRates(nullptr);
        QVERIFY(!rates->isDownloading());
        QTest::qWait(200);
        QCOMPARE(feedRequests(), 0);
        QVERIFY(rates->checkRatesTimer());
    }

    void failedDownloadSwitchesDownloadsOff_data()
    {
        QTest::addColumn<QJsonObject>("route");
        const QString path = ZVNExchangeRates::feedPath();
        QTest::newRow("server error")
            << QJsonObject{{QStringLiteral("path"), path}, {QStringLiteral("status"), 503}};
        QTest::newRow("dropped connection")
            << QJsonObject{{QStringLiteral("path"), path}, {QStringLiteral("drop"), true}};
    }

    void failedDownloadSwitchesDownloadsOff()
    {
        QFETCH(QJsonObject, route);
        QVERIFY(peer_.setRoutes(QJsonArray{route}));
        auto session = trustingSession();
        auto rates = makeRates(*session);
        ZVNRatesTable stored = smallTable();
        stored.lastUpdate = now_.addDays(-3);
        rates->setUpdatedRates(stored);

        rates->updateBaseRates();
        QTRY_VERIFY_WITH_TIMEOUT(!rates->isDownloading(), 15000);
        QVERIFY(ZVNExchangeRates::downloadHasFailed());
        QCOMPARE(rates->currenciesSupported().size(), 5);
        QCOMPARE(rates->lastUpdate(), stored.lastUpdate);
        QVERIFY(
            newErrorReports().contains(QStringLiteral("-[ZVNExchangeRates updateBaseRates]_block_invoke")));
        // The network layer may retry a dropped connection on its own; what counts is that nothing follows.
        const int asked = feedRequests();
        QVERIFY(asked >= 1);

        // Neither the check nor the refresh button asks again in this run, even with a good feed now.
        QVERIFY(serveFeed(feedFixture(QStringLiteral("rates-small.xml"))));
        rates->updateRates(nullptr);
        rates->updateBaseRates();
        QVERIFY(!rates->isDownloading());
        QTest::qWait(200);
        QCOMPARE(feedRequests(), asked);
        QVERIFY(!newErrorReports().contains(QStringLiteral("ZVNExchangeRates")));
    }

    void documentThatIsNoFeedKeepsTheRates()
    {
        QVERIFY(serveFeed(feedFixture(QStringLiteral("not-a-feed.html"))));
        auto session = trustingSession();
        auto rates = makeRates(*session);
        CountingDelegate delegate;
        rates->setDelegate(&delegate);
        ZVNRatesTable stored = smallTable();
        stored.lastUpdate = now_.addDays(-3);
        rates->setUpdatedRates(stored);
        QCOMPARE(delegate.calls, 1);

        rates->updateBaseRates();
        QTRY_VERIFY_WITH_TIMEOUT(!rates->isDownloading(), 15000);
        QCOMPARE(delegate.calls, 1);
        QCOMPARE(rates->currenciesSupported().size(), 5);
        QCOMPARE(rates->lastUpdate(), stored.lastUpdate);
        QVERIFY(newErrorReports().contains(QStringLiteral("the document holds no exchange rates")));
        // Not a failure of the network: a later check tries again.
        QVERIFY(!ZVNExchangeRates::downloadHasFailed());
        QVERIFY(serveFeed(feedFixture(QStringLiteral("rates-small.xml"))));
        rates->updateBaseRatesIfNeeded();
        QTRY_COMPARE_WITH_TIMEOUT(delegate.calls, 2, 15000);
        QCOMPARE(rates->lastUpdate(), now_);
        rates->setDelegate(nullptr);
    }

    void storedDictionaryRoundTrip()
    {
        QVERIFY(serveFeed(feedFixture(QStringLiteral("rates-small.xml"))));
        ZVNExchangeRates original;
        ZVNRatesTable table = smallTable();
        table.lastUpdate = now_.addSecs(-60);
        original.setUpdatedRates(table);
        const QVariantMap dictionary = original.ratesDictionary();
        QCOMPARE(dictionary.value(QStringLiteral("CHF")).toDouble(), 0.9376);
        QCOMPARE(dictionary.value(QStringLiteral("dateOfRate")).toDateTime().date(), QDate(2026, 3, 2));

        auto session = trustingSession();
        auto restored = makeRates(*session);
        restored->restoreRatesDictionary(dictionary);
        QCOMPARE(restored->ratesTable().rates, table.rates);
        QCOMPARE(restored->dateOfRate(), table.dateOfRate);
        QCOMPARE(restored->lastUpdate(), table.lastUpdate);
        // Restoring starts the check; a minute-old download is not due.
        QVERIFY(restored->checkRatesTimer());
        QVERIFY(!restored->isDownloading());
        QCOMPARE(feedRequests(), 0);
    }

    void keyedArchiveRoundTrip()
    {
        auto original = std::make_shared<ZVNExchangeRates>();
        ZVNRatesTable table = smallTable();
        table.lastUpdate = QDateTime::currentDateTime().addSecs(-60); // not due: reading starts no download
        original->setUpdatedRates(table);
        QString error;
        const QByteArray data = KeyedArchiver::archivedDataWithRootObject(ArchiveValue(original), &error);
        QVERIFY2(!data.isEmpty(), qPrintable(error));
        const std::shared_ptr<ZVNExchangeRates> back =
            KeyedUnarchiver::unarchivedObjectOfClass<ZVNExchangeRates>(
                ZVNExchangeRates::secureCodingClasses(), data, &error);
        QVERIFY2(back, qPrintable(error));
        QCOMPARE(back->ratesTable().rates, table.rates);
        QCOMPARE(back->dateOfRate(), table.dateOfRate);
        QCOMPARE(back->lastUpdate().toMSecsSinceEpoch() / 1000, table.lastUpdate.toMSecsSinceEpoch() / 1000);
        QVERIFY(back->checkRatesTimer());
        QVERIFY(!back->isDownloading());
    }
};

ZV_TEST_CLASS(TestExchangeRates)
#include "tst_ExchangeRates.moc"
