/*
 * Checks ServiceHosts through its JSON file: where it lies, what loading gives for missing, usable
 * and unusable contents, and what setting and saving addresses does to the other entries. The
 * tests write raw bytes with writeFile, go through the class, and look at the bytes again with
 * readFile, so the file is judged without the class's own reading. The file at
 * ServiceHosts::filePath() is the state they share. Qt Test calls cleanup after each test function
 * and each data row, so no run starts with the file of the one before.
 */
#include "TestMain.h"
#include "foundation/PathUtilities.h"
#include "foundation/ServiceHosts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

const QUrl ratesDefault(QStringLiteral("https://www.ecb.europa.eu"));

// JSON written with single quotes, to keep the tables readable.
QByteArray json(QByteArray text)
{
    // Every apostrophe turns into a double quote, so a text passed here cannot hold an apostrophe
    // of its own.
    return text.replace('\'', '"');
}

bool writeFile(const QString& path, const QByteArray& contents)
{
    // Opening a file does not create missing folders, so the parent comes first. The result of
    // mkpath is not needed: without the folder the open below fails and the function returns
    // false.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(contents) == contents.size();
}

QByteArray readFile(const QString& path)
{
    // A file that cannot be opened gives the same empty array as an empty one.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestServiceHosts : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QFile::remove(ServiceHosts::filePath()); }

    void fileLiesInTheSupportFolder()
    {
        QCOMPARE(ServiceHosts::filePath(),
                 QDir(applicationSupportFolderPath()).filePath("ServiceHosts.json"));
        QVERIFY(ServiceHosts::filePath().startsWith(zvtest::isolatedRoot()));
    }

    void missingFileGivesTheDefaults()
    {
        // Starting with old text shows that a load without problems resets the message instead of
        // leaving it alone.
        QString error = QStringLiteral("stale");
        const ServiceHosts hosts = ServiceHosts::load(&error);
        QVERIFY(error.isNull());
        QCOMPARE(hosts.exchangeRatesHost(), ratesDefault);
        const QUrl bankInformation = hosts.bankInformationServiceBaseAddress();
        QCOMPARE(bankInformation.scheme(), QStringLiteral("https"));
        // The .invalid top-level domain is reserved and never resolves, so the default of this
        // service cannot reach a real host.
        QVERIFY(bankInformation.host().endsWith(QLatin1String(".invalid")));
        QVERIFY(!QFileInfo::exists(ServiceHosts::filePath())); // loading writes nothing
    }

    void fileContents_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QUrl>("expectedRates");
        QTest::addColumn<bool>("reportsAProblem");
        // Port and path have to survive the load, not just the host name.
        const QUrl local(QStringLiteral("https://127.0.0.1:8443/feeds"));
        QTest::newRow("override") << json("{'exchangeRatesHost': 'https://127.0.0.1:8443/feeds'}") << local
                                  << false;
        QTest::newRow("other keys only") << json("{'somethingElse': 1}") << ratesDefault << false;
        QTest::newRow("not JSON") << QByteArray("exchangeRatesHost = x") << ratesDefault << true;
        QTest::newRow("JSON, not an object") << json("['https://x.example']") << ratesDefault << true;
        // The host is that of the default, so the scheme alone gets this address rejected.
        QTest::newRow("plain http") << json("{'exchangeRatesHost': 'http://www.ecb.europa.eu'}")
                                    << ratesDefault << true;
        QTest::newRow("with a query")
            << json("{'exchangeRatesHost': 'https://x.example/?u=1'}") << ratesDefault << true;
        QTest::newRow("with a user") << json("{'exchangeRatesHost': 'https://me@x.example'}") << ratesDefault
                                     << true;
        // Without a scheme QUrl takes the whole text as a relative path and the host stays empty.
        QTest::newRow("relative") << json("{'exchangeRatesHost': 'www.ecb.europa.eu'}") << ratesDefault
                                  << true;
        QTest::newRow("not a text") << json("{'exchangeRatesHost': 42}") << ratesDefault << true;
        // An empty file is reported, unlike a missing one, because it holds no JSON object.
        QTest::newRow("empty file") << QByteArray() << ratesDefault << true;
    }

    void fileContents()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QUrl, expectedRates);
        QFETCH(bool, reportsAProblem);
        QVERIFY(writeFile(ServiceHosts::filePath(), contents));
        QString error;
        const ServiceHosts hosts = ServiceHosts::load(&error);
        QCOMPARE(hosts.exchangeRatesHost(), expectedRates);
        QCOMPARE(!error.isEmpty(), reportsAProblem);
        // No row sets this key, so its default must come back even when the whole file is
        // unreadable.
        QCOMPARE(hosts.bankInformationServiceBaseAddress(),
                 ServiceHosts::defaultAddress(ServiceHosts::bankInformationServiceKey()));
        QCOMPARE(readFile(ServiceHosts::filePath()), contents); // a bad file is reported, never rewritten
    }

    void saveKeepsWhatItDoesNotKnow()
    {
        QVERIFY(
            writeFile(ServiceHosts::filePath(),
                      json("{'futureService': 'https://later.example', 'exchangeRatesHost': 'ftp://typo'}")));
        ServiceHosts hosts = ServiceHosts::load();
        QString error;
        // A refused address has to give a reason. The accepted one that follows replaces nothing
        // but its own key.
        QVERIFY(!hosts.setAddress(ServiceHosts::bankInformationServiceKey(),
                                  QUrl(QStringLiteral("http://x.example")), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(hosts.setAddress(ServiceHosts::bankInformationServiceKey(),
                                 QUrl(QStringLiteral("https://bank-info.example/api")), &error));
        QVERIFY2(hosts.save(&error), qPrintable(error));

        const QJsonObject written = QJsonDocument::fromJson(readFile(ServiceHosts::filePath())).object();
        QCOMPARE(written.value("futureService").toString(), QStringLiteral("https://later.example"));
        // The entry was unusable on load, yet saving writes the typed text back and does not put
        // the default in its place. Loading again therefore still gives the default for the rates,
        // as the last check shows.
        QCOMPARE(written.value("exchangeRatesHost").toString(),
                 QStringLiteral("ftp://typo")); // left to correct
        QCOMPARE(written.value("bankInformationServiceBaseAddress").toString(),
                 QStringLiteral("https://bank-info.example/api"));
        const ServiceHosts reread = ServiceHosts::load();
        QCOMPARE(reread.bankInformationServiceBaseAddress(),
                 QUrl(QStringLiteral("https://bank-info.example/api")));
        QCOMPARE(reread.exchangeRatesHost(), ratesDefault);
    }

    void failedSaveLeavesThePreviousFile()
    {
        const QString blocked = zvtest::isolatedRoot() + QStringLiteral("/blocked");
        // A regular file in the middle of the path makes the folder impossible to create, whatever
        // rights the test runs with.
        QVERIFY(writeFile(blocked, "a file where the folder should be"));
        QString error;
        QVERIFY(!ServiceHosts().saveToFile(blocked + QStringLiteral("/ServiceHosts.json"), &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(readFile(blocked), QByteArray("a file where the folder should be"));
    }
};

ZV_TEST_CLASS(TestServiceHosts)
#include "tst_ServiceHosts.moc"
