// The UBS answer reader and the connector's request conventions.
#include "TestMain.h"
#include "UBSTestBank.h"
#include "connectors/ubs/ZVNXMLParserUBS.h"

#include <QTest>

class TestUBSReader : public QObject
{
    Q_OBJECT

private slots:
    void connectorSettings()
    {
        zvtest::UBSTestBank connector;
        QCOMPARE(connector.bank(), QStringLiteral("UBS"));
        QVERIFY(!connector.wantsDongle());
    }
};

ZV_TEST_CLASS(TestUBSReader)
#include "tst_UBSReader.moc"
