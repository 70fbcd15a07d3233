#include "HttpsPeer.h"
#include "TestMain.h"
#include "foundation/ServiceHosts.h"
#include "platform/HttpSession.h"
#include "rules/ZVNClearingsManager.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace {

const QString masterPath = QStringLiteral("/dam/downloads/bc-bank-master/bcbankenstamm");

QByteArray clearingsFixture(const QString& name)
{
    QFile file(QStringLiteral(ZV_TEST_DATA_DIR "/bankmaster/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Outcome
{
    bool done = false;
    bool installed = false;
    QString error;
};

} // namespace

// The rebuild of the clearing directory from a download, against a local HTTPS peer.
class TestClearingsDownload : public QObject
{
    Q_OBJECT
    zvtest::HttpsPeer m_peer;
    QString m_target;

    bool serve(const QJsonObject& route)
    {
        QJsonObject withPath = route;
        withPath.insert(QStringLiteral("path"), masterPath);
        return m_peer.setRoutes(QJsonArray{withPath});
    }

    Outcome download()
    {
        HttpSession session;
        session.addCertificateAuthority(m_peer.certificateAuthority());
        Outcome outcome;
        ZVNClearingsManager::downloadAndInstallDirectory(session, m_peer.url(masterPath), m_target, 5,
                                                         [&outcome](bool installed, const QString& error) {
                                                             outcome = {true, installed, error};
                                                         });
        if (!QTest::qWaitFor([&outcome] { return outcome.done; }, 20000))
            outcome.error = QStringLiteral("no completion");
        return outcome;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_peer.start(), qPrintable(m_peer.errorString()));
        m_target = zvtest::isolatedRoot() + QStringLiteral("/downloaded/BankDirectory");
    }
    void cleanupTestCase() { m_peer.stop(); }

    void addressFromConfiguration()
    {
        QCOMPARE(ZVNClearingsManager::bankMasterFileURL(),
                 QUrl(QStringLiteral("https://www.six-group.com") + masterPath));
        ServiceHosts hosts = ServiceHosts::load();
        QVERIFY(
            hosts.setAddress(ZVNClearingsManager::bankMasterFileHostKey(), m_peer.url(QStringLiteral("/"))));
        QVERIFY(hosts.save());
        QCOMPARE(ZVNClearingsManager::bankMasterFileURL(), m_peer.url(masterPath));
    }

    void downloadInstallsTheDirectory()
    {
        const QByteArray master = clearingsFixture(QStringLiteral("master_fixture.txt"));
        QVERIFY(serve({{QStringLiteral("bodyBase64"), QString::fromLatin1(master.toBase64())},
                       {QStringLiteral("contentType"), QStringLiteral("text/plain; charset=windows-1252")}}));
        const Outcome outcome = download();
        QVERIFY2(outcome.installed, qPrintable(outcome.error));
        const ZVNClearingsManager installed(m_target);
        QVERIFY(installed.isComplete());
        QCOMPARE(installed.bankNameForClearing(QStringLiteral("700")),
                 QStringLiteral("Zürcher Kantonalbank"));
        QCOMPARE(m_peer.requests().size(), 1);
    }

    void failedDownloadsLeaveTheDirectoryInUse_data()
    {
        QTest::addColumn<QJsonObject>("route");
        QTest::addColumn<QString>("reason");
        const QString master = QString::fromLatin1(clearingsFixture(QStringLiteral("master_fixture.txt")).toBase64());
        QTest::newRow("not found") << QJsonObject{{QStringLiteral("status"), 404},
                                                  {QStringLiteral("body"), "gone"}}
                                   << "404";
        QTest::newRow("connection cut inside the body")
            << QJsonObject{{QStringLiteral("bodyBase64"), master}, {QStringLiteral("truncateAfter"), 1000}}
            << "downloaded";
        QTest::newRow("empty answer") << QJsonObject{{QStringLiteral("body"), ""}} << "0 bytes";
        QTest::newRow("not a master file")
            << QJsonObject{{QStringLiteral("body"), "<html>maintenance</html>"}} << "298";
    }
    void failedDownloadsLeaveTheDirectoryInUse()
    {
        QFETCH(QJsonObject, route);
        QFETCH(QString, reason);
        const QByteArray before = fileBytes(m_target + QStringLiteral("/Clearings.plist"));
        QVERIFY(!before.isEmpty());
        QVERIFY(serve(route));
        const Outcome outcome = download();
        QVERIFY(outcome.done);
        QVERIFY(!outcome.installed);
        QVERIFY2(outcome.error.contains(reason), qPrintable(outcome.error));
        QCOMPARE(fileBytes(m_target + QStringLiteral("/Clearings.plist")), before);
        QVERIFY(ZVNClearingsManager::isCompleteDirectory(m_target));
    }

    void maintenanceCommandRefusesAnUntrustedServer()
    {
        // the application's own session trusts only the system's authorities, not the test's
        Outcome outcome;
        ZVNClearingsManager::updateClearingsAndBics([&outcome](bool installed, const QString& error) {
            outcome = {true, installed, error};
        });
        QVERIFY(QTest::qWaitFor([&outcome] { return outcome.done; }, 20000));
        QVERIFY(!outcome.installed);
        QVERIFY(!outcome.error.isEmpty());
        QVERIFY(!QFileInfo::exists(ZVNClearingsManager::installedDirectoryPath()));
    }
};

ZV_TEST_CLASS(TestClearingsDownload)
#include "tst_ClearingsDownload.moc"
