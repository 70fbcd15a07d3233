// The ZKB payments upload against the local peer (tests/peers/zkb_upload.py behind zkb_common.py, the
// session opened by zkb_login.py): the file the bank decodes from Base64 and gzip equals the writer's bytes
// and is valid against the Swiss schema; every verdict of the upload answer with what the result pane
// shows, the bank log, the orders finalised or left current and the connector's logoff; the confirmation
// by SMS code or photoTAN (success only once the bank accepted the code) and by IDENTYKEY (the file's last
// status decides); no order number or no file to send: nothing sent.
#include "ConnectorSheetRecorder.h"
#include "ConnectorsPeerRun.h"
#include "HttpsPeer.h"
#include "PaymentsUploadFixture.h"
#include "TestMain.h"
#include "ZKBTestBank.h"
#include "connectors/zkb/ZKBZahlungsdateiInfo.h"
#include "connectors/zkb/ZVNResponseParserZKB.h"
#include "foundation/ErrorFactory.h"
#include "foundation/Localization.h"
#include "model/MyAccount.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString zkbup_iban = QStringLiteral("CH5800700110000386542");
const QString zkbup_contract = QStringLiteral("1234-5678");
const QString zkbup_code = QStringLiteral("654321");
const QString zkbup_accepted = QStringLiteral("Die Zahlungen wurden erfolgreich übermittelt");
const QString zkbup_confirmationFailed = QStringLiteral("Die Bestätigung ist fehlgeschlagen\n");
const QString zkbup_notConfirmed =
    QStringLiteral("Die Zahlungen wurden nicht bestätigt, und somit nicht ausgefürt\n\n");

QString zkbup_misc(const char* key)
{
    return localizedMiscString(QString::fromLatin1(key));
}

QString zkbup_checkFirst()
{
    return zkbup_misc("clxPain001UploadCheckEBankingFirst");
}

// The connector as the product has it; its own logoffs are counted and go no further, since the logout
// request is the login's (tested there): each end of an upload must ask for exactly one.
class ZKBUploadBank : public zvtest::ZKBTestBank
{
public:
    int logoffs = 0;
    void logoff() override { ++logoffs; }
};

} // namespace

class TestZKBUpload : public zvtest::PaymentsUploadTest
{
    Q_OBJECT

    QTemporaryDir work_;

    // A connector of the account, logged in at the peer, or null.
    std::unique_ptr<ZKBUploadBank> newConnector()
    {
        auto connector = std::make_unique<ZKBUploadBank>();
        connector->setConnectorDelegatesManager(&sheet_);
        auto account = MyAccount::create();
        account->setMyIBAN(zkbup_iban);
        account->setMyClearing(QStringLiteral("700"));
        account->setMyTelebankingContract(zkbup_contract);
        connector->setupWithMyAccount(account, false);
        if (!connector->loginAgainstPeer(zkbup_contract))
            return nullptr;
        return connector;
    }

    bool routes(QJsonObject keys)
    {
        keys.insert(QStringLiteral("modules"),
                    QJsonArray{QStringLiteral("zkb_login"), QStringLiteral("zkb_upload")});
        return peer_.setRoutes(QJsonArray{zvtest::ZKBTestBank::serviceRoute(keys)});
    }

    QList<zvtest::RecordedRequest> requestsOf(const QByteArray& action)
    {
        QList<zvtest::RecordedRequest> found;
        for (const auto& request : peer_.requests())
            if (request.header("SOAPAction") == action)
                found << request;
        return found;
    }

    // The result pane's last text and its flag ("YES"/"NO"), or nulls.
    QPair<QString, QString> lastPane() const
    {
        const QString call = QStringLiteral("displayPaymentsUploadResultMessageSuccess:");
        for (auto it = sheet_.calls.crbegin(); it != sheet_.calls.crend(); ++it) {
            if (it->startsWith(call)) {
                const QString argument = it->mid(call.size());
                const qsizetype slash = argument.lastIndexOf(QLatin1Char('/'));
                return {argument.left(slash), argument.mid(slash + 1)};
            }
        }
        return {};
    }

    int timeoutAlerts() const
    {
        int found = 0;
        for (const auto& alert : sheet_.alerts)
            found += alert.title == localizedAlertString(QStringLiteral("301a")) ? 1 : 0;
        return found;
    }

    static bool ended(const zvtest::ConnectorSheetRecorder& sheet)
    {
        return sheet.called(QStringLiteral("displayPaymentsUploadResultMessageSuccess")) ||
               sheet.called(QStringLiteral("goPaneConfirmPaymentsWithSMS")) ||
               sheet.called(QStringLiteral("goPaneConfirmPaymentsWithIdentykey")) ||
               sheet.called(QStringLiteral("goPaneConfirmPaymentsWithPhototan"));
    }

    // Starts the upload and waits for the result pane or a confirmation pane.
    bool upload(ZKBUploadBank& connector)
    {
        connector.uploadPaymentsFileImmediately();
        return QTest::qWaitFor([this] { return ended(sheet_); }, 20000);
    }

    // Waits for the result pane after a confirmation was sent.
    bool waitForResult(int paneCallsBefore)
    {
        return QTest::qWaitFor(
            [&] {
                return sheet_.count(QStringLiteral("displayPaymentsUploadResultMessageSuccess")) >
                       paneCallsBefore;
            },
            20000);
    }

    QString photoTanPng()
    {
        const QString path = work_.filePath(QStringLiteral("phototan.png"));
        if (!QFile::exists(path)) {
            QImage image(37, 41, QImage::Format_RGB32);
            image.fill(Qt::black);
            image.save(path, "PNG");
        }
        return path;
    }

    // Up to a confirmation pane of the given device kind; null when it did not come.
    std::unique_ptr<ZKBUploadBank> uploadUntilConfirmation(QJsonObject keys, const QString& device)
    {
        keys.insert(QStringLiteral("upload"), QStringLiteral("confirm"));
        keys.insert(QStringLiteral("device"), device);
        keys.insert(QStringLiteral("image"), photoTanPng());
        if (!routes(keys))
            return nullptr;
        auto connector = newConnector();
        if (!connector || !upload(*connector) ||
            sheet_.called(QStringLiteral("displayPaymentsUploadResultMessageSuccess")))
            return nullptr;
        return connector;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(work_.isValid());
        setUp(QStringLiteral("700"), zkbup_iban, zkbup_contract, zvtest::ZKBTestBank::hostNames());
    }

    void cleanupTestCase() { tearDown(); }

    void init() { beginTest(); }

    void cleanup() { endTest(); }

    // The file the bank decodes (Base64, then gzip) is the writer's, byte for byte, umlauts and an escaped
    // "&" included, and valid against the Swiss schema; the request carries the plain file name.
    void fileArrivesAsWritten()
    {
        ZV_REQUIRE_SHARED(schema, "data/samples/xsd/pain.001.001.03.ch.02.xsd");
        const QByteArray written = orders_.bytes;
        const auto restore = qScopeGuard([this, written] { orders_.bytes = written; });
        QVERIFY(orders_.spellBeneficiaryBeyondAscii());
        orders_.bytes.replace("Soci\xc3\xa9t\xc3\xa9 G\xc3\xa9n\xc3\xa9rale",
                              "M\xc3\xbcller &amp; S\xc3\xb6hne");
        QVERIFY(orders_.bytes.contains("&amp; S"));
        const QString received = work_.filePath(QStringLiteral("received.xml"));
        QFile::remove(received);
        QVERIFY(routes({{QStringLiteral("saveTo"), received}}));
        auto connector = newConnector();
        QVERIFY(connector);
        QVERIFY(upload(*connector));
        QCOMPARE(lastPane().second, QStringLiteral("YES"));
        QFile file(received);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), orders_.bytes);
        const QString problem = zvtest::uploadSchemaProblem(orders_.bytes, schema);
        QVERIFY2(problem.isNull(), qPrintable(problem));
        const QList<zvtest::RecordedRequest> uploads = requestsOf("uploadZahlungen");
        QCOMPARE(uploads.size(), 1);
        const QString name = QFileInfo(orders_.file->fileName()).fileName();
        QVERIFY(uploads.first().body.contains("<dateiname>" + name.toUtf8() + "</dateiname>"));
    }

    // Every verdict of the upload answer: the result pane's text (the bank's texts as they stand, plain)
    // and flag, or the confirmation pane; the bank log's entries; the orders finalised only for an
    // accepted file that needs no confirmation; one logoff at each end, none while a confirmation waits.
    void verdicts_data()
    {
        QTest::addColumn<QJsonObject>("keys");
        QTest::addColumn<QStringList>("shown"); // texts the result pane holds; empty: no result pane
        QTest::addColumn<QString>("pane");      // the confirmation pane asked for, or null
        QTest::addColumn<bool>("success");
        QTest::addColumn<bool>("exported");
        QTest::addColumn<int>("logoffs");
        const auto action = [](const QJsonValue& value) {
            return QJsonObject{{QStringLiteral("uploadZahlungen"), value}};
        };
        QTest::newRow("accepted") << QJsonObject{}
                                  << QStringList{zkbup_accepted, QStringLiteral("1 Zahlung für 1'250.40")}
                                  << QString() << true << true << 1;
        QTest::newRow("refused file") << QJsonObject{{QStringLiteral("upload"), QStringLiteral("refused")}}
                                      << QStringList{QStringLiteral("ZKB Fehler. Der Status ist: ABGEWIESEN"),
                                                     QStringLiteral("Datei <i>doppelt</i> eingeliefert")}
                                      << QString() << false << true << 1;
        QTest::newRow("faulty payment")
            << QJsonObject{{QStringLiteral("upload"), QStringLiteral("faulty")}}
            << QStringList{QStringLiteral("Status: FEHLERHAFT"), QStringLiteral("<b>Müller</b> & Co"),
                           QStringLiteral("IBAN <ungültig> & gesperrt")}
            << QString() << false << true << 1;
        QTest::newRow("no file status")
            << QJsonObject{{QStringLiteral("upload"), QStringLiteral("noStatus")}}
            << QStringList{ZVNResponseParserZKBUploadZahlungen::missingFileStatusText(), zkbup_checkFirst()}
            << QString() << false << false << 1;
        QTest::newRow("soap fault")
            << QJsonObject{{QStringLiteral("fault"),
                            action(QJsonObject{
                                {QStringLiteral("string"), QStringLiteral("Verarbeitung <gestoppt>")}})}}
            << QStringList{QStringLiteral("Verarbeitung <gestoppt>")} << QString() << false << false << 1;
        QTest::newRow("bank failure")
            << QJsonObject{{QStringLiteral("failure"),
                            action(
                                QJsonObject{{QStringLiteral("code"), 55},
                                            {QStringLiteral("text"), QStringLiteral("Vertrag gesperrt")}})}}
            << QStringList{QStringLiteral("Vertrag gesperrt")} << QString() << false << false << 1;
        QTest::newRow("cut answer") << QJsonObject{{QStringLiteral("truncate"), action(150)}}
                                    << QStringList{QStringLiteral("ZKB Fehler:\n"), zkbup_checkFirst()}
                                    << QString() << false << false << 1;
        QTest::newRow("no XML") << QJsonObject{{QStringLiteral("garbage"),
                                                QJsonArray{QStringLiteral("uploadZahlungen")}}}
                                << QStringList{QStringLiteral("ZKB Fehler:\n"), zkbup_checkFirst()}
                                << QString() << false << false << 1;
        QTest::newRow("silent bank") << QJsonObject{{QStringLiteral("withhold"),
                                                     QJsonArray{QStringLiteral("uploadZahlungen")}},
                                                    {QStringLiteral("withholdSeconds"), 1}}
                                     << QStringList{zkbup_checkFirst()} << QString() << false << false << 1;
        QTest::newRow("SMS confirmation")
            << QJsonObject{{QStringLiteral("upload"), QStringLiteral("confirm")}} << QStringList()
            << QStringLiteral("goPaneConfirmPaymentsWithSMS") << false << true << 0;
        QTest::newRow("IDENTYKEY confirmation")
            << QJsonObject{{QStringLiteral("upload"), QStringLiteral("confirm")},
                           {QStringLiteral("device"), QStringLiteral("ZTAN")}}
            << QStringList() << QStringLiteral("goPaneConfirmPaymentsWithIdentykey") << false << true << 0;
        QTest::newRow("photoTAN confirmation")
            << QJsonObject{{QStringLiteral("upload"), QStringLiteral("confirm")},
                           {QStringLiteral("device"), QStringLiteral("PHOTOTAN")}}
            << QStringList() << QStringLiteral("goPaneConfirmPaymentsWithPhototan:37x41") << false << true
            << 0;
        QTest::newRow("device of an unknown kind")
            << QJsonObject{{QStringLiteral("upload"), QStringLiteral("confirm")},
                           {QStringLiteral("device"), QStringLiteral("SECUREID")},
                           {QStringLiteral("deviceName"), QStringLiteral("Token <7>")}}
            << QStringList{zkbup_misc("zkbUnknownConfirmationDeviceMessage")
                               .arg(QStringLiteral("Token <7>"), QStringLiteral("SECUREID"))}
            << QString() << false << true << 1;
    }
    void verdicts()
    {
        QFETCH(QJsonObject, keys);
        QFETCH(QStringList, shown);
        QFETCH(QString, pane);
        QFETCH(bool, success);
        QFETCH(bool, exported);
        QFETCH(int, logoffs);
        keys.insert(QStringLiteral("image"), photoTanPng());
        QVERIFY(routes(keys));
        auto connector = newConnector();
        QVERIFY(connector);
        // Only the row about a silent bank waits less than the product's time-out.
        if (keys.contains(QStringLiteral("withhold")))
            connector->timeout = 0.5;
        QVERIFY2(upload(*connector), qPrintable(sheet_.calls.join(QLatin1Char('\n'))));
        QCoreApplication::processEvents();

        QCOMPARE(requestsOf("uploadZahlungen").size(), 1);
        QCOMPARE(connector->paymentsUploadSucceeded(), success);
        QCOMPARE(orders_.finalized, success ? 1 : 0);
        QCOMPARE(connector->logoffs, logoffs);
        QTRY_COMPARE(sheet_.called(QStringLiteral("enablePaneBalanceResultOKButton")), exported);
        QVERIFY(!sheet_.called(QStringLiteral("goPaneLoginAndPassword")));
        // A bank that does not answer in time is told by its alert as well.
        if (keys.contains(QStringLiteral("withhold")))
            QTRY_COMPARE(timeoutAlerts(), 1);
        else
            QVERIFY(sheet_.alerts.isEmpty());
        const QString log = run_.logText();
        QVERIFY(log.contains(connector->fileNameAndOrderName()));
        if (pane.isNull()) {
            const auto [text, flag] = lastPane();
            QCOMPARE(flag, success ? QStringLiteral("YES") : QStringLiteral("NO"));
            for (const QString& part : shown) {
                QVERIFY2(text.contains(part), qPrintable(text));
                QVERIFY2(log.contains(part), qPrintable(log));
            }
            QVERIFY(log.contains(localizedMiscString(QStringLiteral("logType%1").arg(success ? 5 : 6))));
        } else {
            QCOMPARE(sheet_.calls.filter(pane.section(QLatin1Char(':'), 0, 0)), QStringList{pane});
            QVERIFY(!sheet_.called(QStringLiteral("displayPaymentsUploadResultMessageSuccess")));
            QVERIFY(!connector->lastZahlungsDateiInfos()->transaktionId().isEmpty());
        }
        QVERIFY(!log.contains(zkbup_contract));
        QVERIFY(!log.contains(connector->sessionID()));
    }

    // A code confirmation (SMS or photoTAN): nothing is shown and no order finalised until the bank
    // answers; an accepted code finalises them, a refused code leaves them current, an answer lost after
    // the code went out is told as an unknown outcome (never as unconfirmed payments).
    void codeConfirmation_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QJsonObject>("keys");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("toldUnconfirmed");
        const QString tanRefused = QStringLiteral("TAN ungültig");
        QTest::newRow("SMS accepted")
            << QStringLiteral("MTAN") << QJsonObject{} << true << QStringList{zkbup_accepted} << false;
        QTest::newRow("photoTAN accepted")
            << QStringLiteral("PHOTOTAN") << QJsonObject{} << true << QStringList{zkbup_accepted} << false;
        QTest::newRow("SMS code refused")
            << QStringLiteral("MTAN") << QJsonObject{{QStringLiteral("confirm"), QStringLiteral("refused")}}
            << false << QStringList{zkbup_confirmationFailed, tanRefused} << false;
        QTest::newRow("SMS answer lost")
            << QStringLiteral("MTAN")
            << QJsonObject{{QStringLiteral("withhold"), QJsonArray{QStringLiteral("bestaetigeZahlungen")}},
                           {QStringLiteral("withholdSeconds"), 1}}
            << false << QStringList{zkbup_confirmationFailed, zkbup_checkFirst()} << false;
        QTest::newRow("SMS error status")
            << QStringLiteral("MTAN")
            << QJsonObject{{QStringLiteral("status"),
                            QJsonObject{{QStringLiteral("bestaetigeZahlungen"), 503}}}}
            << false << QStringList{zkbup_notConfirmed} << true;
    }
    void codeConfirmation()
    {
        QFETCH(QString, device);
        QFETCH(QJsonObject, keys);
        QFETCH(bool, success);
        QFETCH(QStringList, shown);
        QFETCH(bool, toldUnconfirmed);
        auto connector = uploadUntilConfirmation(keys, device);
        QVERIFY2(connector, qPrintable(sheet_.calls.join(QLatin1Char('\n'))));
        if (keys.contains(QStringLiteral("withhold")))
            connector->timeout = 0.5;
        const int panes = sheet_.count(QStringLiteral("displayPaymentsUploadResultMessageSuccess"));
        connector->setSecure(zkbup_code);
        connector->confirmUploadedFileRequestWithTan(zkbup_code);
        // Sent, not answered yet: no verdict shown, nothing finalised.
        QCOMPARE(sheet_.count(QStringLiteral("displayPaymentsUploadResultMessageSuccess")), panes);
        QCOMPARE(orders_.finalized, 0);
        QVERIFY(waitForResult(panes));
        QCoreApplication::processEvents();

        const QList<zvtest::RecordedRequest> confirmations = requestsOf("bestaetigeZahlungen");
        QCOMPARE(confirmations.size(), 1);
        QVERIFY(confirmations.first().body.contains("<tan>" + zkbup_code.toUtf8() + "</tan>"));
        QVERIFY(confirmations.first().body.contains("<transaktionId>T-U1</transaktionId>"));
        const auto [text, flag] = lastPane();
        QCOMPARE(flag, success ? QStringLiteral("YES") : QStringLiteral("NO"));
        for (const QString& part : shown)
            QVERIFY2(text.contains(part), qPrintable(text));
        QCOMPARE(text.startsWith(zkbup_notConfirmed), toldUnconfirmed);
        QCOMPARE(connector->paymentsUploadSucceeded(), success);
        QCOMPARE(orders_.finalized, success ? 1 : 0);
        QCOMPARE(connector->logoffs, 1);
        QTRY_COMPARE(timeoutAlerts(), keys.contains(QStringLiteral("withhold")) ? 1 : 0);
        const QString log = run_.logText();
        QCOMPARE(log.contains(localizedMiscString(QStringLiteral("logType5"))), success);
        QVERIFY(!log.contains(zkbup_code));
        QVERIFY(!log.contains(connector->sessionID()));
    }

    // The IDENTYKEY confirmation: one status request for the upload's order number; only AKZEPTIERT in the
    // file's last status confirms; every other status ends with its error text in the bank log, the
    // payments told as unconfirmed and the orders current.
    void identykeyConfirmation_data()
    {
        QTest::addColumn<QJsonArray>("statuses");
        QTest::addColumn<int>("errorCode"); // 0: confirmed
        QTest::newRow("AKZEPTIERT") << QJsonArray{QStringLiteral("AKZEPTIERT")} << 0;
        QTest::newRow("ABGEWIESEN") << QJsonArray{QStringLiteral("ABGEWIESEN")} << 130;
        QTest::newRow("GELOESCHT") << QJsonArray{QStringLiteral("GELOESCHT")} << 131;
        QTest::newRow("NICHT_VORHANDEN") << QJsonArray{QStringLiteral("NICHT_VORHANDEN")} << 132;
        QTest::newRow("EINGELIEFERT") << QJsonArray{QStringLiteral("EINGELIEFERT")} << 133;
        QTest::newRow("other") << QJsonArray{QStringLiteral("IN_BEARBEITUNG")} << 134;
        QTest::newRow("none") << QJsonArray{} << 134;
        QTest::newRow("last accepted")
            << QJsonArray{QStringLiteral("ABGEWIESEN"), QStringLiteral("AKZEPTIERT")} << 0;
        QTest::newRow("last deleted")
            << QJsonArray{QStringLiteral("AKZEPTIERT"), QStringLiteral("GELOESCHT")} << 131;
    }
    void identykeyConfirmation()
    {
        QFETCH(QJsonArray, statuses);
        QFETCH(int, errorCode);
        auto connector =
            uploadUntilConfirmation({{QStringLiteral("dateiStatus"), statuses}}, QStringLiteral("ZTAN"));
        QVERIFY2(connector, qPrintable(sheet_.calls.join(QLatin1Char('\n'))));
        const int panes = sheet_.count(QStringLiteral("displayPaymentsUploadResultMessageSuccess"));
        connector->confirmUploadedFileRequestWithZTan();
        QVERIFY(waitForResult(panes));
        QCoreApplication::processEvents();

        const QList<zvtest::RecordedRequest> queries = requestsOf("getZahlungsdateiInfo");
        QCOMPARE(queries.size(), 1);
        QVERIFY(queries.first().body.contains("<auftragId>U1</auftragId>"));
        const bool confirmed = errorCode == 0;
        const auto [text, flag] = lastPane();
        QCOMPARE(flag, confirmed ? QStringLiteral("YES") : QStringLiteral("NO"));
        QCOMPARE(connector->paymentsUploadSucceeded(), confirmed);
        QCOMPARE(orders_.finalized, confirmed ? 1 : 0);
        QCOMPARE(connector->logoffs, 1);
        const QString log = run_.logText();
        if (confirmed) {
            QVERIFY2(text.startsWith(zkbup_accepted), qPrintable(text));
        } else {
            QVERIFY2(text.startsWith(zkbup_notConfirmed), qPrintable(text));
            const QString error = localizedErrorWithCode(errorCode).localizedDescription();
            QVERIFY(error != QString::number(errorCode));
            QVERIFY2(log.contains(zkbup_confirmationFailed + error), qPrintable(log));
        }
    }

    // A lost status answer of the IDENTYKEY confirmation: the payments may be confirmed on the key, so the
    // result says to look in e-banking and never that they were not confirmed.
    void identykeyAnswerLost()
    {
        auto connector = uploadUntilConfirmation(
            {{QStringLiteral("withhold"), QJsonArray{QStringLiteral("getZahlungsdateiInfo")}},
             {QStringLiteral("withholdSeconds"), 1}},
            QStringLiteral("ZTAN"));
        QVERIFY2(connector, qPrintable(sheet_.calls.join(QLatin1Char('\n'))));
        connector->timeout = 0.5;
        const int panes = sheet_.count(QStringLiteral("displayPaymentsUploadResultMessageSuccess"));
        connector->confirmUploadedFileRequestWithZTan();
        QVERIFY(waitForResult(panes));
        const auto [text, flag] = lastPane();
        QCOMPARE(flag, QStringLiteral("NO"));
        QVERIFY2(text.startsWith(zkbup_confirmationFailed) && text.contains(zkbup_checkFirst()),
                 qPrintable(text));
        QVERIFY(!run_.logText().contains(zkbup_notConfirmed));
        QCOMPARE(orders_.finalized, 0);
        QCOMPARE(connector->logoffs, 1);
        QTRY_COMPARE(timeoutAlerts(), 1);
    }

    // The user cancels a confirmation pane: the payments are told as unconfirmed, nothing finalised.
    void cancelledConfirmation()
    {
        auto connector = uploadUntilConfirmation({}, QStringLiteral("MTAN"));
        QVERIFY2(connector, qPrintable(sheet_.calls.join(QLatin1Char('\n'))));
        connector->cancelUploadedPaymentsConfimation();
        const auto [text, flag] = lastPane();
        QCOMPARE(flag, QStringLiteral("NO"));
        QVERIFY2(text.startsWith(zkbup_notConfirmed + QStringLiteral("Datei: ")), qPrintable(text));
        QCOMPARE(requestsOf("bestaetigeZahlungen").size(), 0);
        QCOMPARE(orders_.finalized, 0);
    }

    // Without an order number, or without a file to send, nothing goes to the bank: the pane says why,
    // the orders stay current and the connector leaves the logoff to the sheet.
    void nothingSent_data()
    {
        QTest::addColumn<QJsonObject>("keys");
        QTest::addColumn<bool>("noFile");
        QTest::addColumn<QString>("shown");
        const QString noId = QStringLiteral("ZKB Fehler: Zolvan konnte keinen Auftrag ID eruiren");
        QTest::newRow("no order number")
            << QJsonObject{{QStringLiteral("noAuftragId"), true}} << false
            << noId + QStringLiteral("\nUnerwarteter Fehler: Auftrag ID ist NULL");
        QTest::newRow("order number refused")
            << QJsonObject{{QStringLiteral("failure"),
                            QJsonObject{
                                {QStringLiteral("getAuftragId"),
                                 QJsonObject{{QStringLiteral("code"), 77},
                                             {QStringLiteral("text"), QStringLiteral("Kein Auftrag")}}}}}}
            << false << noId + QStringLiteral("\n");
        // The lost exchange's one description is its message and its error: the pane names it once.
        QTest::newRow("order number lost")
            << QJsonObject{{QStringLiteral("withhold"), QJsonArray{QStringLiteral("getAuftragId")}},
                           {QStringLiteral("withholdSeconds"), 1}}
            << false << noId + QStringLiteral("\n");
        QTest::newRow("no file") << QJsonObject{} << true << zkbup_misc("zkbPain001NotSentMessage");
    }
    void nothingSent()
    {
        QFETCH(QJsonObject, keys);
        QFETCH(bool, noFile);
        QFETCH(QString, shown);
        const QByteArray written = orders_.bytes;
        const auto restore = qScopeGuard([this, written] { orders_.bytes = written; });
        if (noFile)
            orders_.bytes.clear();
        QVERIFY(routes(keys));
        auto connector = newConnector();
        QVERIFY(connector);
        if (keys.contains(QStringLiteral("withhold")))
            connector->timeout = 0.5;
        QVERIFY(upload(*connector));
        const auto [text, flag] = lastPane();
        QCOMPARE(flag, QStringLiteral("NO"));
        QVERIFY2(text.startsWith(shown), qPrintable(text));
        if (keys.contains(QStringLiteral("withhold")))
            QCOMPARE(text.count(QLatin1Char('\n')), 1);
        QTRY_VERIFY(run_.logText().contains(shown.trimmed()));
        QCOMPARE(requestsOf("uploadZahlungen").size(), 0);
        QCOMPARE(orders_.finalized, 0);
        QCOMPARE(connector->logoffs, 0);
    }

    // The batch-booking choice reaches the writer but not the body: the bank takes it from the file.
    void batchBookingLeavesBodyAlone()
    {
        struct BatchOrders : zvtest::UploadOrders
        {
            bool batch = false;
            bool selectedWantsPain001BatchBooking() const override { return batch; }
        } batchOrders;
        batchOrders.file = orders_.file;
        batchOrders.bytes = orders_.bytes;
        QList<QByteArray> bodies;
        for (const bool batch : {false, true}) {
            batchOrders.batch = batch;
            sheet_ = zvtest::ConnectorSheetRecorder();
            sheet_.orders = &batchOrders;
            peer_.clearRequests();
            QVERIFY(routes({}));
            auto connector = newConnector();
            QVERIFY(connector);
            QCOMPARE(connector->kontoauszugMitDetail(),
                     batch ? QStringLiteral("true") : QStringLiteral("false"));
            QVERIFY(upload(*connector));
            const QList<zvtest::RecordedRequest> uploads = requestsOf("uploadZahlungen");
            QCOMPARE(uploads.size(), 1);
            bodies << uploads.first().body;
        }
        static const QRegularExpression session(QStringLiteral("<sessionId>[^<]*</sessionId>"));
        QCOMPARE(QString::fromUtf8(bodies.at(0)).remove(session),
                 QString::fromUtf8(bodies.at(1)).remove(session));
    }
};

ZV_TEST_CLASS(TestZKBUpload)
#include "tst_ZKBUpload.moc"
