// The payments upload of a CLX bank against the local peer (tests/peers/clx_upload.py): the body as the
// bank decodes it (the writer's pain.001 bytes, valid against the Swiss schema), and every answer the bank
// gives with its text on the upload pane, its bank-log entry, its logoff and whether the orders are
// finalised.
#include "ConnectorSheetRecorder.h"
#include "ConnectorsPeerRun.h"
#include "HttpsPeer.h"
#include "PaymentsUploadFixture.h"
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "connection/ZVNBankConnectionLog.h"
#include "connectors/clx/ZVNConnectorCLXBanks.h"
#include "connectors/clx/ZVNXMLParserCLX.h"
#include "foundation/Localization.h"
#include "model/MyAccount.h"
#include "model/kinds/PaymentCH.h"
#include "paymentfiles/ZVNOrdersListSource.h"
#include "paymentfiles/ZVNPain001.h"
#include "paymentfiles/ZVNPaymentsParser.h"
#include "platform/Decimal.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

namespace {

const QString upload_host = QStringLiteral("ebanking.clx-upload.test");
const QString upload_path = QStringLiteral("/sgkbClientCustomer/ibf/root/datatransfer/iso20022pain001upload");
const QString upload_logoutPath = QStringLiteral("/sgkbClientCustomer/ibf/root/extras/logout");

class UploadTestBank : public ZVNConnectorCLXBank
{
public:
    double timeout = 10.0;
    explicit UploadTestBank(const ZVNCLXBank& row) : ZVNConnectorCLXBank(row) {}
    QString fqdnProduction() const override { return upload_host; }
    double timeoutInterval() const override { return timeout; }
};

QString upload_misc(const char* key)
{
    return localizedMiscString(QString::fromLatin1(key));
}

// Whether the pane's rich text sets its title in bold.
bool upload_titleIsBold(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    return document.begin().begin().fragment().charFormat().fontWeight() >= QFont::Bold;
}

} // namespace

class TestCLXUpload : public zvtest::PaymentsUploadTest
{
    Q_OBJECT

    std::unique_ptr<UploadTestBank> newConnector()
    {
        auto connector = std::make_unique<UploadTestBank>(*ZVNCLXBanks::bankForCode(QStringLiteral("KBSG")));
        connector->setConnectorDelegatesManager(&sheet_);
        auto account = MyAccount::create();
        account->setMyIBAN(QStringLiteral("CH5604835012345678009"));
        account->setMyTelebankingContract(QStringLiteral("K1"));
        connector->setupWithMyAccount(account, false);
        return connector;
    }

    // The upload route (answered by tests/peers/clx_upload.py with these keys) and the logout.
    static QJsonArray routes(QJsonObject keys)
    {
        keys.insert(QStringLiteral("path"), upload_path);
        keys.insert(QStringLiteral("method"), QStringLiteral("POST"));
        keys.insert(QStringLiteral("handler"), QStringLiteral("clx_upload:upload"));
        return {keys, QJsonObject{{QStringLiteral("path"), upload_logoutPath},
                                  {QStringLiteral("body"), QStringLiteral("<LOGOUT><ErrorCode>0</ErrorCode></LOGOUT>")}}};
    }

    // The pane's rich text and flag, once the result is shown.
    QString waitForResult()
    {
        const QString call = QStringLiteral("displayPaymentsUploadResultRichMessageSuccess:");
        if (!QTest::qWaitFor([&] { return sheet_.called(call.chopped(1)); }, 20000))
            return sheet_.calls.join(QLatin1Char(' '));
        QCoreApplication::processEvents();
        for (const QString& entry : sheet_.calls)
            if (entry.startsWith(call))
                return entry.mid(call.size());
        return QString();
    }

    zvtest::RecordedRequest uploadRequest()
    {
        for (const auto& request : peer_.requests())
            if (request.path == upload_path.toLatin1())
                return request;
        return {};
    }

    int logoffRequests()
    {
        int count = 0;
        for (const auto& request : peer_.requests())
            count += request.path == upload_logoutPath.toLatin1() ? 1 : 0;
        return count;
    }

private slots:
    // The file of one payment from the own account "Main" of contract K1.
    void initTestCase()
    {
        setUp(QStringLiteral("4835"), QStringLiteral("CH5604835012345678009"), QStringLiteral("K1"), {upload_host});
    }

    void cleanupTestCase() { tearDown(); }

    void init() { beginTest(); }

    // The body as the bank decodes it: the five fields in order, the file part carrying the writer's
    // pain.001 bytes unchanged (UTF-8, not ASCII) and valid against the Swiss schema, followed by exactly
    // one line end; the header fields as the bank expects them.
    void bodyAsTheBankReadsIt()
    {
        ZV_REQUIRE_SHARED(schema, "data/samples/xsd/pain.001.001.03.ch.02.xsd");
        const QByteArray written = orders_.bytes;
        const auto restore = qScopeGuard([this, written] { orders_.bytes = written; });
        QVERIFY(orders_.spellBeneficiaryBeyondAscii());
        QVERIFY(peer_.setRoutes(routes({})));
        auto connector = newConnector();
        connector->uploadPaymentsFileImmediately();
        waitForResult();
        // The logoff outlives the connector; it must reach the peer now, not in the next test's count.
        QTRY_COMPARE_WITH_TIMEOUT(logoffRequests(), 1, 10000);
        const zvtest::RecordedRequest upload = uploadRequest();
        QCOMPARE(upload.method, QByteArray("POST"));
        QStringList names;
        for (const auto& part : upload.parts)
            names << part.name;
        QCOMPARE(names, (QStringList{"PaymentFileName", "Upload", "Output", "Mode", "PaymentUploadFileType"}));
        QCOMPARE(upload.parts[0].fileName, orders_.file->fileName());
        QCOMPARE(upload.parts[0].contentType, QStringLiteral("application/octet-stream"));
        QCOMPARE(upload.parts[0].content, orders_.bytes);
        QCOMPARE(upload.parts[1].content, QByteArray("Senden"));
        QCOMPARE(upload.parts[4].content, QByteArray("ISO_20022"));
        const QByteArray boundary = "--" + ZVNConnector::boundary().toLatin1();
        const qsizetype start = upload.body.indexOf("\r\n\r\n") + 4;
        QCOMPARE(upload.body.mid(start, upload.body.indexOf(boundary, start) - start), orders_.bytes + "\r\n");
        QVERIFY(upload.body.endsWith(boundary + "--\r\n"));
        QCOMPARE(upload.header("Content-Type"), "multipart/form-data; boundary=" + ZVNConnector::boundary().toLatin1());
        QCOMPARE(upload.header("Accept-Charset"), QByteArray("ISO-8859-1,utf-8;q=0.7,*;q=0.7"));
        QCOMPARE(upload.header("Accept-Language"), QByteArray("fr,fr-fr;q=0.8,en-us;q=0.5,en;q=0.3"));

        const QString problem = zvtest::uploadSchemaProblem(upload.parts[0].content, schema);
        QVERIFY2(problem.isNull(), qPrintable(problem));
    }

    // Every answer of the bank: the pane's text (word for word, as rich text with the bank's texts
    // escaped), success or not, the bank-log type, the logoff, and the orders finalised only when the bank
    // accepted the file; where the bank may hold the file, the text says to look in e-banking first.
    void answers_data()
    {
        QTest::addColumn<QJsonObject>("answer"); // the route's keys for tests/peers/clx_upload.py
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("detail");     // the beginning of the detail for a lost connection
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("loggedOff");
        QTest::addColumn<int>("logType");
        const QString checkFirst = upload_misc("clxPain001UploadCheckEBankingFirst");
        const QString ok = upload_misc("successfullPain001UploadTitle");
        const QString refused = upload_misc("unsuccessfullPain001UploadTitle");
        const auto counts = [](int total, int valid, int sign) {
            return QJsonObject{{QStringLiteral("total"), total}, {QStringLiteral("valid"), valid}, {QStringLiteral("sign"), sign}};
        };
        QTest::newRow("3 of 3 valid") << counts(3, 3, 0) << ok
                                      << upload_misc("successfullPain001UploadSeveralPayments").arg(3).arg(3) << true << true << 5;
        QTest::newRow("3 valid, 3 to sign") << counts(3, 3, 3) << ok << upload_misc("signSeveralPayments").arg(3).arg(3)
                                            << true << true << 5;
        QTest::newRow("3 valid, 1 to sign")
            << counts(3, 3, 1) << ok
            << upload_misc("successfullPain001Upload1Payment&signSeveralPayments").arg(3).arg(3).arg(1).arg(3) << true
            << true << 5;
        QTest::newRow("FileStatus 1, reject code 12")
            << QJsonObject{{QStringLiteral("fileStatus"), 1}, {QStringLiteral("rejectCode"), 12}} << refused
            << QStringLiteral("Error: 12\n") + ZVNConnectorCLX::messageForUnknownError(12) << false << true << 6;
        QTest::newRow("FileStatus 1 without reject code")
            << QJsonObject{{QStringLiteral("fileStatus"), 1}} << refused
            << QStringLiteral("Error: -119\n") + ZVNConnectorCLX::messageForUnknownError(-119) << false << true << 6;
        QTest::newRow("FileStatus 2, one faulty of 3")
            << QJsonObject{{QStringLiteral("fileStatus"), 2}, {QStringLiteral("total"), 3}, {QStringLiteral("errors"), 1}}
            << refused << upload_misc("unsuccessfullPain001Upload1Payment").arg(1).arg(3) << false << true << 6;
        QTest::newRow("FileStatus missing")
            << QJsonObject{{QStringLiteral("fileStatus"), QJsonValue::Null}} << refused
            << QStringLiteral("Error: -119\n") + ZVNConnectorCLX::messageForUnknownError(-119) << false << true << 6;
        QTest::newRow("ErrorCode 7 without text")
            << QJsonObject{{QStringLiteral("errorCode"), 7}} << refused
            << QStringLiteral("Error: 7\n") + ZVNConnectorCLX::messageForUnknownError(7) << false << true << 6;
        QTest::newRow("ErrorCode 7 with the bank's text")
            << QJsonObject{{QStringLiteral("errorCode"), 7}, {QStringLiteral("errorDescription"), QStringLiteral("Datei <b>gesperrt</b> & zurück")}}
            << refused << QStringLiteral("Datei <b>gesperrt</b> & zurück") << false << true << 6;
        QTest::newRow("an HTML page")
            << QJsonObject{{QStringLiteral("status"), 200}, {QStringLiteral("body"), QStringLiteral("<html><body><h1>Wartung</h1></body></html>")}}
            << upload_misc("unsuccessfullPain001UploadParsingError") << checkFirst << false << true << 6;
        QTest::newRow("connection lost after sending")
            << QJsonObject{{QStringLiteral("drop"), true}} << upload_misc("unsuccessfullPain001UploadUnknownPayments")
            << QString() << false << false << 5;
        QTest::newRow("no answer in time")
            << QJsonObject{{QStringLiteral("delay"), 3}} << upload_misc("unsuccessfullPain001UploadUnknownPayments")
            << QString() << false << false << 5;
    }
    void answers()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(QString, title);
        QFETCH(QString, detail);
        QFETCH(bool, accepted);
        QFETCH(bool, loggedOff);
        QFETCH(int, logType);
        QVERIFY(peer_.setRoutes(routes(answer)));
        auto connector = newConnector();
        connector->timeout = answer.contains(QStringLiteral("delay")) ? 1.0 : 10.0;
        connector->uploadPaymentsFileImmediately();
        const QString result = waitForResult();
        QVERIFY2(result.endsWith(accepted ? QStringLiteral("/YES") : QStringLiteral("/NO")), qPrintable(result));
        const QString html = result.section(QLatin1Char('/'), 0, -2);
        QVERIFY(upload_titleIsBold(html));
        const QString shown = zvtest::uploadShown(html);
        if (detail.isNull()) {
            // The exchange's own failure text, then the warning that the bank may hold the file.
            QVERIFY2(shown.startsWith(title + QLatin1Char('\n')), qPrintable(shown));
            QVERIFY2(shown.endsWith(QStringLiteral("\n\n") + upload_misc("clxPain001UploadCheckEBankingFirst")),
                     qPrintable(shown));
        } else {
            QCOMPARE(shown, title + QLatin1Char('\n') + detail);
        }
        QCOMPARE(connector->paymentsUploadSucceeded(), accepted);
        QCOMPARE(orders_.finalized, accepted ? 1 : 0);
        if (loggedOff)
            QTRY_COMPARE_WITH_TIMEOUT(logoffRequests(), 1, 10000);
        else
            QCOMPARE(logoffRequests(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(run_.logText().contains(localizedMiscString(QStringLiteral("logType%1").arg(logType))), 5000);
    }

    void cleanup() { run_.endLog(); }
};

ZV_TEST_CLASS(TestCLXUpload)
#include "tst_CLXUpload.moc"
