// The Credit Suisse request documents and their transport.
#include "CSTestBank.h"
#include "ConnectorsPeerRun.h"
#include "HttpsPeer.h"
#include "TestMain.h"

#include <QJsonArray>
#include <QTest>

class TestCSRequests : public QObject
{
    Q_OBJECT

    zvtest::HttpsPeer peer_;

private slots:
    void initTestCase()
    {
        peer_.setHostNames(zvtest::CSTestBank::hostNames());
        QVERIFY2(peer_.start(), qPrintable(peer_.errorString()));
        zvtest::ConnectorsPeerRun::useNetworkOf(peer_);
    }

    void cleanupTestCase() { zvtest::ConnectorsPeerRun::leaveNetwork(); }

    // The session the later steps need opens with the product's own documents: the peer's form decoder
    // reads the password (a "+" and a "&" in it) and the cookie comes back.
    void loginAtPeer()
    {
        QVERIFY(peer_.setRoutes(QJsonArray{zvtest::CSTestBank::loginRoute()}));
        zvtest::CSTestBank bank;
        QVERIFY(bank.loginAtPeer());
        zvtest::CSTestBank refused;
        QVERIFY(!refused.loginAtPeer(QStringLiteral("anna"), QStringLiteral("Pässwörd &")));
    }
};

ZV_TEST_CLASS(TestCSRequests)
#include "tst_CSRequests.moc"
