#include "HttpsPeer.h"
#include "TestMain.h"
#include "connection/ZVNConnector.h"
#include "connection/ZVNURLConnection.h"
#include "foundation/ZVNError.h"

#include <QFuture>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <QtConcurrent>

namespace {

struct URLConnectionOutcome
{
    std::optional<QByteArray> body;
    SynchronousResponse response;
    ZVNError error;
};

} // namespace

class TestURLConnection : public QObject
{
    Q_OBJECT

    zvtest::HttpsPeer peer_;

private slots:
    void initTestCase() { QVERIFY2(peer_.start(), qPrintable(peer_.errorString())); }

    // A synchronous request ends: with the body for any answer (also 500), with an error for none, and
    // within its bounds when the server keeps silent (it used to wait without limit).
    void boundedRequests_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<int>("status");
        QTest::newRow("ok") << "/ok" << true << 200;
        QTest::newRow("server error keeps its body") << "/fail" << true << 500;
        QTest::newRow("silent server") << "/silent" << false << 0;
    }
    void boundedRequests()
    {
        QFETCH(QString, path);
        QFETCH(bool, answered);
        QFETCH(int, status);
        QJsonObject ok{{QStringLiteral("path"), QStringLiteral("/ok")},
                       {QStringLiteral("body"), QStringLiteral("fine")}};
        QJsonObject fail{{QStringLiteral("path"), QStringLiteral("/fail")},
                         {QStringLiteral("status"), 500},
                         {QStringLiteral("body"), QStringLiteral("fine")}};
        QJsonObject silent{{QStringLiteral("path"), QStringLiteral("/silent")},
                           {QStringLiteral("delay"), 20}};
        QVERIFY(peer_.setRoutes({ok, fail, silent}));
        ZVNConnectorTestNetwork network;
        network.active = true;
        network.authority = peer_.certificateAuthority();
        ZVNConnector::installTestNetwork(network);
        ZVNURLConnection connection;
        ZVNConnector::installTestNetwork(ZVNConnectorTestNetwork());
        connection.setTimeouts(1000, 2000);
        SynchronousRequest request;
        request.request.setUrl(peer_.url(path));
        QFuture<URLConnectionOutcome> future = QtConcurrent::run([&connection, request] {
            URLConnectionOutcome outcome;
            outcome.body = connection.sendSynchronousRequest(request, &outcome.response, &outcome.error);
            return outcome;
        });
        QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 15000);
        const URLConnectionOutcome outcome = future.result();
        QCOMPARE(outcome.body.has_value(), answered);
        QCOMPARE(outcome.response.statusCode, status);
        if (answered)
            QCOMPARE(*outcome.body, QByteArray("fine"));
        else
            QVERIFY(!outcome.error.localizedDescription().isEmpty());
    }
};

ZV_TEST_CLASS(TestURLConnection)
#include "tst_URLConnection.moc"
