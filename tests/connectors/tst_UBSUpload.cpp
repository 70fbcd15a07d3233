// The UBS pain.001 upload against the local peer (tests/peers/ubs_upload.py after the login of
// ubs_login.py): the request as the bank reads it (OFX order, the file unpacked from its Base64 zip equal to
// the writer's bytes and valid against the Swiss schema), every verdict of the bank with the orders
// finalised or left current, the pane's report and alert, and one logoff per connection; the report's lines.
#include "ConnectorSheetRecorder.h"
#include "ConnectorsPeerRun.h"
#include "HttpsPeer.h"
#include "PaymentsUploadFixture.h"
#include "TestMain.h"
#include "UBSTestBank.h"
#include "binder/ZVNData.h"
#include "foundation/Localization.h"
#include "model/MyAccount.h"
#include "paymentfiles/ZVNPain001.h"
#include "paymentfiles/ZVNPaymentsParser.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

namespace {

const QString ubsupload_iban = QStringLiteral("CH4900230000012345678");
// The contract number the peer's login accepts, also the account's contract.
const QString ubsupload_contract = zvtest::UBSTestBank::contract();

QString ubsupload_misc(const char* key)
{
    return localizedMiscString(QString::fromLatin1(key));
}

// The report as the user reads it: its lines, the red ones and whether the first is bold.
struct ubsupload_Shown
{
    QStringList lines;
    QStringList red;
    bool firstBold = false;
};

ubsupload_Shown ubsupload_read(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    ubsupload_Shown shown;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        shown.lines << block.text();
        const QTextCharFormat format = block.begin().fragment().charFormat();
        if (format.foreground().style() != Qt::NoBrush && format.foreground().color().red() > 150 &&
            format.foreground().color().green() < 80)
            shown.red << block.text();
        if (block == document.begin())
            shown.firstBold = format.fontWeight() >= QFont::Bold;
    }
    return shown;
}

} // namespace

class TestUBSUpload : public zvtest::PaymentsUploadTest
{
    Q_OBJECT


    std::unique_ptr<zvtest::UBSTestBank> newConnector()
    {
        auto connector = std::make_unique<zvtest::UBSTestBank>();
        connector->setConnectorDelegatesManager(&sheet_);
        auto account = MyAccount::create();
        account->setMyIBAN(ubsupload_iban);
        account->setMyClearing(QStringLiteral("230"));
        account->setMyTelebankingContract(ubsupload_contract);
        connector->setupWithMyAccount(account, false);
        return connector;
    }

    // The login's routes, each answering once, then the OFX route of ubs_upload.py with these keys (a
    // "plain" object answers by the peer's own keys instead).
    bool setRoutes(QJsonObject keys)
    {
        QJsonArray routes = zvtest::UBSTestBank::loginRoutes({{QStringLiteral("times"), 1}});
        keys.insert(QStringLiteral("path"), zvtest::UBSTestBank::ofxPath());
        keys.insert(QStringLiteral("method"), QStringLiteral("POST"));
        if (!keys.take(QStringLiteral("plain")).toBool())
            keys.insert(QStringLiteral("handler"), QStringLiteral("ubs_upload:ofx"));
        routes.append(keys);
        return peer_.setRoutes(routes);
    }

    // Logs in; the login goes on with the upload, since the sheet wants one and no balances. True once the
    // connector ended the upload: a result on the pane or the login pane.
    bool loginAndUpload(zvtest::UBSTestBank& connector)
    {
        if (!connector.loginAgainstPeer(sheet_))
            return false;
        return QTest::qWaitFor(
            [&] {
                return sheet_.called(QStringLiteral("displayPaymentsUploadResultRichMessageSuccess")) ||
                       sheet_.called(QStringLiteral("goPaneLoginAndPassword"));
            },
            20000);
    }

    // The pane's rich text and its flag ("YES"/"NO"), or nulls.
    QPair<QString, QString> pane() const
    {
        const QString call = QStringLiteral("displayPaymentsUploadResultRichMessageSuccess:");
        for (const QString& entry : sheet_.calls) {
            if (entry.startsWith(call)) {
                const QString argument = entry.mid(call.size());
                const qsizetype slash = argument.lastIndexOf(QLatin1Char('/'));
                return {argument.left(slash), argument.mid(slash + 1)};
            }
        }
        return {};
    }

    QList<zvtest::RecordedRequest> ofxRequests(const QByteArray& marker)
    {
        QList<zvtest::RecordedRequest> found;
        for (const auto& request : peer_.requests())
            if (request.path == zvtest::UBSTestBank::ofxPath().toLatin1() && request.body.contains(marker))
                found << request;
        return found;
    }
    int uploads() { return int(ofxRequests("<UBS.PAINMSGSRQV1>").size()); }
    int logoffs() { return int(ofxRequests("<LOGOUT>Y</LOGOUT>").size()); }

private slots:
    void initTestCase()
    {
        setUp(QStringLiteral("230"), ubsupload_iban, ubsupload_contract, zvtest::UBSTestBank::hostNames());
    }

    void cleanupTestCase() { tearDown(); }

    void init() { beginTest(); }

    void cleanup() { endTest(); }

    // The request as the bank reads it (the peer refuses any other order, a reused TRNUID, a name with a
    // folder, Base64 with line breaks or a zip of more than one file): the file the bank unpacks is the
    // writer's, byte for byte, umlauts and an escaped "&" included, and valid against the Swiss schema; the
    // bank's acceptance finalises the orders; the sheet's own logoff after the pane adds no second one.
    void requestAsTheBankReadsIt()
    {
        ZV_REQUIRE_SHARED(schema, "data/samples/xsd/pain.001.001.03.ch.02.xsd");
        const QByteArray written = orders_.bytes;
        const auto restore = qScopeGuard([this, written] { orders_.bytes = written; });
        QVERIFY(orders_.spellBeneficiaryBeyondAscii());
        QVERIFY(orders_.bytes.contains("Soci\xc3\xa9t\xc3\xa9 G\xc3\xa9n\xc3\xa9rale"));
        orders_.bytes.replace("Soci\xc3\xa9t\xc3\xa9 G\xc3\xa9n\xc3\xa9rale",
                              "Soci\xc3\xa9t\xc3\xa9 G\xc3\xa9n\xc3\xa9rale &amp; Fils");
        QTemporaryDir folder;
        const QString received = folder.filePath(QStringLiteral("received.xml"));
        QVERIFY(setRoutes({{QStringLiteral("saveTo"), received}}));

        auto connector = newConnector();
        QVERIFY2(loginAndUpload(*connector), qPrintable(sheet_.calls.join(QLatin1Char(' '))));
        QCOMPARE(pane().second, QStringLiteral("YES"));
        QCOMPARE(uploads(), 1);
        const zvtest::RecordedRequest upload = ofxRequests("<UBS.PAINMSGSRQV1>").first();
        QCOMPARE(upload.header("Content-Type"), QByteArray("application/x-ofx"));
        QVERIFY(upload.body.contains("<UBS.PAINFILENAME>" +
                                     QFileInfo(orders_.file->fileName()).fileName().toUtf8() +
                                     "</UBS.PAINFILENAME>"));
        QFile file(received);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), orders_.bytes);
        const QString problem = zvtest::uploadSchemaProblem(orders_.bytes, schema);
        QVERIFY2(problem.isNull(), qPrintable(problem));
        QCOMPARE(orders_.finalized, 1);

        QTRY_COMPARE_WITH_TIMEOUT(logoffs(), 1, 10000);
        connector->logoff();
        QTest::qWait(300);
        QCOMPARE(logoffs(), 1);
        QVERIFY(!run_.logText().contains(zvtest::UBSTestBank::contract()));
    }

    // Every verdict: success or not, the orders finalised (a good status with the info block, refusals
    // included) or left current (an error status, no answer, an answer that says nothing readable), the
    // pane's report (its red lines; the bank's texts as plain text), the alert, and one logoff in all: the
    // connector's after an answer, else the sheet's when the user closes the pane.
    void verdicts_data()
    {
        QTest::addColumn<QJsonObject>("answer"); // the OFX route's keys
        QTest::addColumn<bool>("success");
        QTest::addColumn<bool>("finalized");
        QTest::addColumn<bool>("loggedOffByAnswer");
        QTest::addColumn<QString>("alertTitle");    // null: no alert
        QTest::addColumn<QStringList>("paneLines"); // lines the pane holds, in order
        QTest::addColumn<int>("redLines");
        const QString uploadAlert = localizedAlertString(QStringLiteral("89a"));
        const QString refusedAlert = localizedAlertString(QStringLiteral("309b"));
        const QString header = ubsupload_misc("ubsDtaMessageHeader");
        const QString checkFirst = ubsupload_misc("clxPain001UploadCheckEBankingFirst");
        const auto line = [](const char* key, int count) { return ubsupload_misc(key).arg(count); };
        QTest::newRow("every payment accepted")
            << QJsonObject{} << true << true << true << QString()
            << QStringList{header, line("ubsDtaMessage3a", 1), line("ubsDtaMessage4a", 0)} << 0;
        QTest::newRow("one of three refused")
            << QJsonObject{{QStringLiteral("ok"), 2},
                           {QStringLiteral("bad"), 1},
                           {QStringLiteral("total"), 3}}
            << false << true << true << refusedAlert
            << QStringList{header, line("ubsDtaMessage3b", 2), line("ubsDtaMessage4a", 1),
                           ubsupload_misc("ubsDtaRefusedPaymentsNote")}
            << 1;
        QTest::newRow("to sign and to confirm")
            << QJsonObject{{QStringLiteral("unapproved"), 1},
                           {QStringLiteral("unsigned"), 2},
                           {QStringLiteral("changed"), 3}}
            << true << true << true << QString()
            << QStringList{line("ubsDtaMessage5a", 1), line("ubsDtaMessage6b", 2), line("ubsDtaMessage7b", 3)}
            << 2;
        QTest::newRow("info block without counts")
            << QJsonObject{{QStringLiteral("noCounts"), true}} << true << true << true << QString()
            << QStringList{header, line("ubsDtaMessage3a", 0), line("ubsDtaMessage7a", 0)} << 0;
        QTest::newRow("error status with the bank's text")
            << QJsonObject{{QStringLiteral("errorCode"), 11105},
                           {QStringLiteral("errorMessage"),
                            QStringLiteral("Datei <b>gesperrt</b> & zur\u00fcck")}}
            << false << false << true << uploadAlert
            << QStringList{ubsupload_misc("uploadFailedMessage"),
                           QStringLiteral(
                               "OFX error 11105 (%1) with message: Datei <b>gesperrt</b> & zur\u00fcck")
                               .arg(ubsupload_misc("UBS_painError_11105"))}
            << 0;
        QTest::newRow("a web page") << QJsonObject{{QStringLiteral("html"), true}} << false << false << true
                                    << uploadAlert
                                    << QStringList{ubsupload_misc("unsuccessfullPain001UploadParsingError"),
                                                   checkFirst}
                                    << 0;
        QTest::newRow("a cut document")
            << QJsonObject{{QStringLiteral("truncateAt"), -40}} << false << false << true << uploadAlert
            << QStringList{ubsupload_misc("unsuccessfullPain001UploadParsingError"), checkFirst} << 0;
        QTest::newRow("good status without info block")
            << QJsonObject{{QStringLiteral("noInfo"), true}} << false << false << true << uploadAlert
            << QStringList{ubsupload_misc("unsuccessfullPain001UploadParsingError"), checkFirst} << 0;
        QTest::newRow("error status without body")
            << QJsonObject{{QStringLiteral("plain"), true}, {QStringLiteral("status"), 503}} << false << false
            << false << uploadAlert
            << QStringList{ubsupload_misc("unsuccessfullPain001UploadUnknownPayments"), checkFirst} << 0;
        QTest::newRow("connection lost after sending")
            << QJsonObject{{QStringLiteral("drop"), true}} << false << false << false << uploadAlert
            << QStringList{ubsupload_misc("unsuccessfullPain001UploadUnknownPayments"), checkFirst} << 0;
        QTest::newRow("silent bank")
            << QJsonObject{{QStringLiteral("delay"), 3}} << false << false << false << uploadAlert
            << QStringList{ubsupload_misc("unsuccessfullPain001UploadUnknownPayments"), checkFirst} << 0;
    }
    void verdicts()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(bool, success);
        QFETCH(bool, finalized);
        QFETCH(bool, loggedOffByAnswer);
        QFETCH(QString, alertTitle);
        QFETCH(QStringList, paneLines);
        QFETCH(int, redLines);
        QVERIFY(setRoutes(answer));
        auto connector = newConnector();
        // Only the row about a silent bank waits less than the product's time-out.
        if (answer.contains(QStringLiteral("delay")))
            connector->timeout = 1.0;
        QVERIFY2(loginAndUpload(*connector), qPrintable(sheet_.calls.join(QLatin1Char(' '))));
        QCoreApplication::processEvents();

        const auto [html, flag] = pane();
        QCOMPARE(flag, success ? QStringLiteral("YES") : QStringLiteral("NO"));
        QCOMPARE(connector->paymentsUploadSucceeded(), success);
        QCOMPARE(orders_.finalized, finalized ? 1 : 0);
        QVERIFY(!sheet_.called(QStringLiteral("goPaneLoginAndPassword")));
        const ubsupload_Shown shown = ubsupload_read(html);
        QVERIFY(shown.firstBold);
        qsizetype from = 0;
        for (const QString& expected : paneLines) {
            const qsizetype at = shown.lines.indexOf(expected, from);
            QVERIFY2(at >= 0, qPrintable(QStringLiteral("\"%1\" not in order in: %2")
                                             .arg(expected, shown.lines.join(QLatin1Char('|')))));
            from = at + 1;
        }
        QCOMPARE(shown.red.size(), redLines);
        if (redLines == 1 && !answer.contains(QStringLiteral("unapproved")))
            QCOMPARE(shown.red.first(), ubsupload_misc("ubsDtaMessage4a").arg(1));
        if (alertTitle.isNull()) {
            QVERIFY(sheet_.alerts.isEmpty());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(sheet_.alerts.size(), 1, 5000);
            QCOMPARE(sheet_.alerts.first().title, alertTitle);
            // Refused payments are told as such, not as a refused file.
            if (!success && finalized)
                QCOMPARE(sheet_.alerts.first().text, localizedAlertString(QStringLiteral("309a")));
        }
        QTRY_VERIFY_WITH_TIMEOUT(
            run_.logText().contains(localizedMiscString(QStringLiteral("logType%1").arg(success ? 5 : 6))),
            5000);
        QVERIFY(run_.logText().contains(localizedMiscString(QStringLiteral("logType30"))));

        // The answer logged off when it came; else the sheet does when the pane closes. One in all.
        if (loggedOffByAnswer)
            QTRY_COMPARE_WITH_TIMEOUT(logoffs(), 1, 10000);
        else
            QCOMPARE(logoffs(), 0);
        connector->logoff();
        // Qt sends a request again when the server closes the connection without a byte of answer.
        if (answer.contains(QStringLiteral("drop")))
            QTRY_VERIFY_WITH_TIMEOUT(logoffs() >= 1, 10000);
        else
            QTRY_COMPARE_WITH_TIMEOUT(logoffs(), 1, 10000);
        if (!answer.contains(QStringLiteral("drop")))
            QCOMPARE(uploads(), 1);
    }

    // Each code of a refused file is named by its own text, never by its key.
    void refusalCodes_data()
    {
        QTest::addColumn<int>("code");
        for (int code = 11100; code <= 11108; ++code)
            QTest::newRow(qPrintable(QString::number(code))) << code;
    }
    void refusalCodes()
    {
        QFETCH(int, code);
        const QString key = QStringLiteral("UBS_painError_%1").arg(code);
        const QString text = localizedMiscString(key);
        QVERIFY(!text.isEmpty() && text != key);
        QVERIFY(setRoutes({{QStringLiteral("errorCode"), code}}));
        auto connector = newConnector();
        QVERIFY2(loginAndUpload(*connector), qPrintable(sheet_.calls.join(QLatin1Char(' '))));
        QTRY_COMPARE_WITH_TIMEOUT(sheet_.alerts.size(), 1, 5000);
        QCOMPARE(sheet_.alerts.first().text, QStringLiteral("OFX error %1 (%2)").arg(code).arg(text));
        QCOMPARE(orders_.finalized, 0);
        QTRY_COMPARE_WITH_TIMEOUT(logoffs(), 1, 10000);
    }

    // One count against two: the "a" text for none and one (a missing count shows as none), the "b" text
    // from two on; the header bold, the tab between a count and its words kept.
    void reportLines_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("accepted");
        QTest::newRow("missing") << qint64(-1) << ubsupload_misc("ubsDtaMessage3a").arg(0);
        QTest::newRow("none") << qint64(0) << ubsupload_misc("ubsDtaMessage3a").arg(0);
        QTest::newRow("one") << qint64(1) << ubsupload_misc("ubsDtaMessage3a").arg(1);
        QTest::newRow("two") << qint64(2) << ubsupload_misc("ubsDtaMessage3b").arg(2);
    }
    void reportLines()
    {
        QFETCH(qint64, count);
        QFETCH(QString, accepted);
        const ubsupload_Shown shown = ubsupload_read(
            ZVNConnectorUBS::
                messageWithNumberOfGoodPaymentsNumberOfBadPaymentsNumberOfPaymentsToSignNumberOfPaymentsToConfirmNumberOfPaymentsWithModifiedDates(
                    count, 0, count, 0, 0));
        QCOMPARE(shown.lines.size(), 6);
        QVERIFY(shown.firstBold);
        QCOMPARE(shown.lines.at(0), ubsupload_misc("ubsDtaMessageHeader"));
        QCOMPARE(shown.lines.at(1), accepted);
        QVERIFY(accepted.contains(QLatin1Char('\t')));
        QCOMPARE(shown.red, count > 0 ? QStringList{shown.lines.at(3)} : QStringList());
    }

    // Without a file to send nothing goes to the bank: the pane says so, the orders stay current.
    void nothingToSendSendsNothing()
    {
        const QByteArray written = orders_.bytes;
        const auto restore = qScopeGuard([this, written] { orders_.bytes = written; });
        orders_.bytes.clear();
        QVERIFY(setRoutes({}));
        auto connector = newConnector();
        QVERIFY2(loginAndUpload(*connector), qPrintable(sheet_.calls.join(QLatin1Char(' '))));
        QCOMPARE(pane().second, QStringLiteral("NO"));
        QCOMPARE(ubsupload_read(pane().first).lines.value(0),
                 ubsupload_misc("unsuccessfullPain001UploadTitle"));
        QCOMPARE(uploads(), 0);
        QCOMPARE(orders_.finalized, 0);
        connector->logoff();
        QTRY_COMPARE_WITH_TIMEOUT(logoffs(), 1, 10000);
    }
};

ZV_TEST_CLASS(TestUBSUpload)
#include "tst_UBSUpload.moc"
