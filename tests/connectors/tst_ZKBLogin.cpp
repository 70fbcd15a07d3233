// The ZKB login against the local peer (tests/peers/zkb_common.py with zkb_login.py): whole logins per second
// factor (SMS, IDENTYKEY with and without the key, code list, photoTAN, a device chosen in the table) up to
// where the connection goes on; the initial password; a new SMS code; every answer that ends the login with
// its message, the login pane and the bank's logout once a session exists; a silent bank at each step; and
// no secret of the session in the debug log (forced on), the bank log or what the sheet was told.
#include "ConnectorSheetRecorder.h"
#include "ConnectorsOwnAccounts.h"
#include "ConnectorsPeerRun.h"
#include "HttpsPeer.h"
#include "TestMain.h"
#include "ZKBTestBank.h"
#include "connection/ZVNHttpStatusTexts.h"
#include "foundation/Localization.h"
#include "foundation/ZVNDebugLogManager.h"
#include "platform/Barcode.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString zkblogin_iban = QStringLiteral("CH9300700110001234567");
const QString zkblogin_contract = QStringLiteral("1234-5678");
const QString zkblogin_password = QStringLiteral("Pässwörd&<1");
const QString zkblogin_code = QStringLiteral("123456");

// The recording sheet, keeping the devices of the table and the picture of the QR-code pane.
class zkblogin_Sheet : public zvtest::ConnectorSheetRecorder
{
public:
    QImage qrImage;
    QVariantList devices;
    void goPaneSecureQRCodeWithImage(const QImage& image) override
    {
        qrImage = image;
        ConnectorSheetRecorder::goPaneSecureQRCodeWithImage(image);
    }
    void goPaneSecureChoicesWithItems(const QVariantList& items) override
    {
        devices = items;
        ConnectorSheetRecorder::goPaneSecureChoicesWithItems(items);
    }
};

// The connector with the key's place settable, the debug log switchable, and the steps after the login
// noted: the end of the e-documents goes straight on, the upload is only counted.
class zkblogin_Bank : public zvtest::ZKBTestBank
{
public:
    QString keyPath;
    bool forceLog = false;
    int eDocumentsEnded = 0;
    int uploadsStarted = 0;
    // The product's "/Volumes/IDENTYKEY/mac.app" (no such volume on a test machine) unless a test plugs a key
    // in at a folder of its own.
    QString donglePath() const override { return keyPath.isNull() ? ZVNConnectorZKB::donglePath() : keyPath; }
    bool mayLog() const override { return forceLog; }
    void finalizeEDocuments() override
    {
        ++eDocumentsEnded;
        continueAfterFinalizingEDocuments();
    }
    void paymentsUploadFileRequest() override { ++uploadsStarted; }
};

QJsonObject zkblogin_json(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

QString zkblogin_unescaped(QString text)
{
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    text.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    return text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
}

// The picture the bank sends as photoTAN: a QR code of the shared QR-bill samples when they are at hand,
// else one made here; and the text it holds.
struct zkblogin_PhotoTan
{
    QString file;
    QString text;
};

zkblogin_PhotoTan zkblogin_photoTan(const QTemporaryDir& folder)
{
    zkblogin_PhotoTan photo;
    photo.file =
        zvtest::sharedDataPath(QStringLiteral("data/samples/qrbill/sprain_qrcodes/qr-minimal-setup.png"));
    if (photo.file.isNull()) {
        photo.file = folder.filePath(QStringLiteral("phototan.png"));
        Barcode::makeQrImage(QStringLiteral("photoTAN 4711 ZKB"), 4).save(photo.file, "PNG");
    }
    const QList<Barcode> codes = Barcode::findQrCodes(QImage(photo.file));
    photo.text = codes.isEmpty() ? QString() : codes.first().text();
    return photo;
}

} // namespace

class TestZKBLogin : public QObject
{
    Q_OBJECT

    zvtest::HttpsPeer peer_;
    zvtest::ConnectorsPeerRun run_;
    zkblogin_Sheet sheet_;
    std::unique_ptr<zkblogin_Bank> connector_;
    QTemporaryDir folder_;

    zkblogin_Bank& connect()
    {
        connector_ = std::make_unique<zkblogin_Bank>();
        connector_->setConnectorDelegatesManager(&sheet_);
        connector_->setupWithMyAccount(zvtest::ownAccountAtBank(QStringLiteral("ZKB"), QStringLiteral("700"),
                                                                zkblogin_iban, zkblogin_contract),
                                       false);
        connector_->setLoginID(zkblogin_contract);
        connector_->setPassword(zkblogin_password);
        return *connector_;
    }
    bool routes(const QJsonObject& settings = {})
    {
        return peer_.setRoutes(QJsonArray{zvtest::ZKBTestBank::serviceRoute(settings)});
    }
    // The SOAPAction of every request, in order.
    QStringList actions()
    {
        QStringList found;
        for (const auto& request : peer_.requests())
            found << QString::fromLatin1(request.header("SOAPAction"));
        return found;
    }
    QList<zvtest::RecordedRequest> requestsFor(const QString& action)
    {
        QList<zvtest::RecordedRequest> found;
        for (const auto& request : peer_.requests())
            if (request.header("SOAPAction") == action.toLatin1())
                found << request;
        return found;
    }
    int logouts() { return int(requestsFor(QStringLiteral("logout")).size()); }
    static QString fieldOf(const zvtest::RecordedRequest& request, const QString& element)
    {
        const auto match = QRegularExpression(QStringLiteral("<%1>([^<]*)</%1>").arg(element))
                               .match(QString::fromUtf8(request.body));
        return match.hasMatch() ? zkblogin_unescaped(match.captured(1)) : QString();
    }
    bool waitFor(const std::function<bool()>& condition, int ms = 10000)
    {
        return QTest::qWaitFor(condition, ms);
    }
    QString trace()
    {
        return sheet_.calls.join(QStringLiteral(" | ")) + QStringLiteral(" / ") + actions().join(',');
    }
    // The second-factor pane reached (or the login pane after a failure).
    bool waitForPane()
    {
        return waitFor([&] {
            for (const QString& call : sheet_.calls)
                if (call.startsWith(QLatin1String("goPaneSecure")) ||
                    call == QLatin1String("goPaneLoginAndPassword"))
                    return true;
            return false;
        });
    }
    // Types the code and waits until the connection went on past the login.
    bool typeCodeAndWaitForLogin(const QString& kind)
    {
        const int uploads = connector_->uploadsStarted;
        const int newPasswordPanes = sheet_.count(QStringLiteral("goPaneNewPassword"));
        const int loginPanes = sheet_.count(QStringLiteral("goPaneLoginAndPassword"));
        connector_->setTanUsed(kind);
        connector_->setSecure(zkblogin_code);
        connector_->login();
        return waitFor([&] {
            return connector_->uploadsStarted > uploads ||
                   sheet_.count(QStringLiteral("goPaneNewPassword")) > newPasswordPanes ||
                   sheet_.count(QStringLiteral("goPaneLoginAndPassword")) > loginPanes;
        });
    }
    // Ends the connection and waits until what was on its way (a logout) has reached the peer.
    void endQuietly()
    {
        if (!connector_)
            return;
        qsizetype seen = -1;
        for (int round = 0; round < 20 && seen != peer_.requests().size(); ++round) {
            seen = peer_.requests().size();
            QTest::qWait(100);
        }
        connector_->killUrlSession();
    }
    // Everything shown to the user or kept in the bank log.
    QString shownAndLogged() const
    {
        QString shown = sheet_.calls.join(QLatin1Char('\n'));
        for (const auto& alert : sheet_.alerts)
            shown += QLatin1Char('\n') + alert.title + QLatin1Char('\n') + alert.text;
        return shown + QLatin1Char('\n') + run_.logText();
    }

private slots:
    void initTestCase()
    {
        // The whole class, its silent-bank rows included, within the peer's lifetime.
        peer_.setHostNames(zvtest::ZKBTestBank::hostNames());
        QVERIFY2(peer_.start(600), qPrintable(peer_.errorString()));
        zvtest::ConnectorsPeerRun::useNetworkOf(peer_);
        QVERIFY(zvtest::freshBinderWithAccounts(QStringLiteral("ZKBLogin"), {}));
    }
    void cleanupTestCase() { zvtest::ConnectorsPeerRun::leaveNetwork(); }
    void init()
    {
        sheet_ = zkblogin_Sheet();
        run_.startLog(QString::fromLatin1(QTest::currentTestFunction()));
        peer_.clearRequests();
    }
    void cleanup()
    {
        endQuietly();
        connector_.reset();
        run_.endLog();
    }

    // Whole logins per second factor: the pane the bank's answer leads to (with the device chosen in the
    // table when the contract has several, a single photoTAN device chosen without asking), the hint shown
    // as it stands (the key-check sheet only while no key is plugged in; nothing is started), the code
    // sent with the session, and the connection going on to the upload with the login in the bank log.
    void wholeLogins_data()
    {
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<bool>("keyPlugged");
        QTest::addColumn<int>("choose");        // the device chosen in the table; -1: no table
        QTest::addColumn<QStringList>("shown"); // the sheet's calls before the code, in order
        QTest::addColumn<QString>("chosen");    // "id/art" of the device choice sent; empty: none
        QTest::addColumn<QString>("kind");      // what the code pane tells the connector
        const QString hint = QStringLiteral("Bitte <b>Key</b> einstecken & PIN eingeben");
        QJsonObject ztan = zkblogin_json(R"({"devices": [["LM2", "Identy Key", "ZTAN"]]})");
        ztan.insert(QStringLiteral("hinweis"), hint);
        QTest::newRow("SMS") << QJsonObject() << false << -1 << QStringList{"goPaneSecureSMS"} << ""
                             << "MTAN";
        QTest::newRow("IDENTYKEY, key plugged in")
            << ztan << true << -1 << QStringList{"displayMessage:" + hint, "goPaneSecureIdentyKey"} << ""
            << "ZTAN";
        QTest::newRow("IDENTYKEY, no key")
            << ztan << false << -1
            << QStringList{"checkDongleAndDisplayMessage:" + hint, "goPaneSecureIdentyKey"} << ""
            << "ZTAN";
        QTest::newRow("code list, last TAN, devices to activate")
            << zkblogin_json(R"({"devices": [["LM7", "Streichliste", "TAN"]], "tanPosition": 17,
                                 "letzterTan": "0815", "aktivierbare": "TRUE"})")
            << false << -1
            << QStringList{"displayMessage:Es sind noch weiter Telefonnummern oder ZKB Identy Keys zur "
                           "Aktivierung "
                           "bereit. Die Aktivierung können Sie mit Ihrem Browser betätigen",
                           "goPaneSecureWithChallenge:Bitten geben Sie die Streichlistennummer 17 ein.\n\n"
                           "Der letzte TAN war 0815"}
            << ""
            << "";
        QTest::newRow("code list without last TAN")
            << zkblogin_json(R"({"devices": [["LM7", "Streichliste", "TAN"]], "tanPosition": 3})") << false
            << -1 << QStringList{"goPaneSecureWithChallenge:Bitten geben Sie die Streichlistennummer 3 ein."}
            << ""
            << "";
        QTest::newRow("photoTAN, the only device")
            << zkblogin_json(R"({"devices": [["LM9", "Foto", "PHOTOTAN"]]})") << false << -1
            << QStringList{"goPaneSecureQRCodeWithImage"} << "LM9/PHOTOTAN"
            << "";
        QTest::newRow("two devices, SMS chosen")
            << zkblogin_json(R"({"devices": [["LM1", "Handy 079", "MTAN"], ["LM2", "Identy Key", "ZTAN"]]})")
            << false << 0 << QStringList{"goPaneSecureChoicesWithItems:2", "goPaneSecureSMS"} << "LM1/MTAN"
            << "MTAN";
        QJsonObject three = zkblogin_json(R"({"devices": [["LM1", "Handy", "MTAN"], ["LM2", "Key", "ZTAN"],
                                                          ["LM9", "Foto", "PHOTOTAN"]],
                                              "choiceHinweis": "Neues Bild & neuer Code"})");
        QTest::newRow("three devices, photoTAN chosen with a hint")
            << three << false << 2
            << QStringList{"goPaneSecureChoicesWithItems:3", "displayMessage:Neues Bild & neuer Code",
                           "goPaneSecureQRCodeWithImage"}
            << "LM9/PHOTOTAN"
            << "";
        three.insert(QStringLiteral("choiceHinweis"), hint);
        QTest::newRow("three devices, IDENTYKEY chosen, no key")
            << three << false << 1
            << QStringList{"goPaneSecureChoicesWithItems:3", "checkDongleAndDisplayMessage:" + hint,
                           "goPaneSecureIdentyKey"}
            << "LM2/ZTAN"
            << "ZTAN";
    }
    void wholeLogins()
    {
        QFETCH(QJsonObject, settings);
        QFETCH(bool, keyPlugged);
        QFETCH(int, choose);
        QFETCH(QStringList, shown);
        QFETCH(QString, chosen);
        QFETCH(QString, kind);
        const zkblogin_PhotoTan photo = zkblogin_photoTan(folder_);
        QVERIFY2(!photo.text.isEmpty(), "the photoTAN picture holds no readable QR code");
        settings.insert(QStringLiteral("photoTanFile"), photo.file);
        settings.insert(QStringLiteral("tan"), zkblogin_code);
        QVERIFY(routes(settings));
        // Nothing is started for the key: the base would say so if anything tried.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("hardware login key")));
        QTemporaryDir keyVolume;
        zkblogin_Bank& connector = connect();
        if (keyPlugged) {
            connector.keyPath = keyVolume.filePath(QStringLiteral("mac.app"));
            QVERIFY(QDir().mkpath(connector.keyPath));
        }
        connector.authRequest();
        QVERIFY2(waitForPane(), qPrintable(trace()));
        if (choose >= 0) {
            const QJsonArray devices = settings.value(QStringLiteral("devices")).toArray();
            QCOMPARE(sheet_.devices.size(), devices.size());
            for (qsizetype i = 0; i < devices.size(); ++i) {
                const QVariantMap device = sheet_.devices.at(i).toMap();
                const QJsonArray expected = devices.at(i).toArray();
                QCOMPARE(device.value(QStringLiteral("lm_id")).toString(), expected.at(0).toString());
                QCOMPARE(device.value(QStringLiteral("bezeichnung")).toString(), expected.at(1).toString());
                QCOMPARE(device.value(QStringLiteral("art")).toString(), expected.at(2).toString());
            }
            QCOMPARE(actions(), QStringList{QStringLiteral("logon1Tan")});
            connector.notifySecureChoiceRequest(sheet_.devices.at(choose).toMap());
            QVERIFY2(waitFor([&] { return sheet_.calls.size() >= shown.size(); }), qPrintable(trace()));
        }
        QTRY_COMPARE(sheet_.calls, shown);
        QVERIFY(sheet_.alerts.isEmpty());
        const auto choices = requestsFor(QStringLiteral("auswaehlenLegitimationsmittel"));
        QCOMPARE(choices.size(), chosen.isEmpty() ? 0 : 1);
        if (!chosen.isEmpty()) {
            QCOMPARE(fieldOf(choices.first(), QStringLiteral("legitimationsmittelId")) + QLatin1Char('/') +
                         fieldOf(choices.first(), QStringLiteral("legitimationsmittelArt")),
                     chosen);
        }
        if (sheet_.called(QStringLiteral("goPaneSecureQRCodeWithImage"))) {
            // The picture as the QR view gets it still reads as the bank's code.
            const QList<Barcode> codes = Barcode::findQrCodes(sheet_.qrImage);
            QVERIFY(!codes.isEmpty());
            QCOMPARE(codes.first().text(), photo.text);
        }

        QVERIFY2(typeCodeAndWaitForLogin(kind), qPrintable(trace()));
        QCOMPARE(connector.uploadsStarted, 1);
        QCOMPARE(connector.eDocumentsEnded, 1);
        QVERIFY(sheet_.called(QStringLiteral("displayFileUploadInProgress")));
        QVERIFY(!sheet_.called(QStringLiteral("goPaneLoginAndPassword")));
        const auto codes = requestsFor(QStringLiteral("logon2Tan"));
        QCOMPARE(codes.size(), 1);
        QCOMPARE(fieldOf(codes.first(), QStringLiteral("tan")), zkblogin_code);
        QCOMPARE(logouts(), 0);
        QTRY_VERIFY(run_.logText().contains(localizedMiscString(QStringLiteral("logType1"))));
        // The answer's session replaced the one of logon1Tan.
        QVERIFY(!connector.sessionID().isEmpty());
        QVERIFY(connector.sessionID() != fieldOf(codes.first(), QStringLiteral("sessionId")));
    }

    // After the login the connection goes where the sheet wants: the balances (at once when no account needs
    // statements), else the upload.
    void afterTheLogin_data()
    {
        QTest::addColumn<bool>("balancesOnly");
        QTest::addColumn<QString>("next");
        QTest::newRow("balances, no account needs statements") << true << "displayAccountsBalances";
        QTest::newRow("upload") << false << "displayFileUploadInProgress";
    }
    void afterTheLogin()
    {
        QFETCH(bool, balancesOnly);
        QFETCH(QString, next);
        QVERIFY(routes());
        sheet_.balancesOnly = balancesOnly;
        zkblogin_Bank& connector = connect();
        connector.authRequest();
        QVERIFY2(waitForPane(), qPrintable(trace()));
        connector.setSecure(zkblogin_code);
        connector.login();
        QVERIFY2(waitFor([&] { return sheet_.called(next); }), qPrintable(trace()));
        QCOMPARE(connector.uploadsStarted, balancesOnly ? 0 : 1);
        QCOMPARE(sheet_.called(QStringLiteral("displayAccountsBalances")), balancesOnly);
        QCOMPARE(actions(), (QStringList{QStringLiteral("logon1Tan"), QStringLiteral("logon2Tan")}));
    }

    // The bank demands a new initial password after the code: the new-password pane, the new password sent
    // in its place, then the connection goes on, or the pane again while the bank still demands one.
    void initialPassword_data()
    {
        QTest::addColumn<int>("demandedAgain");
        QTest::newRow("accepted") << 0;
        QTest::newRow("demanded once more") << 1;
    }
    void initialPassword()
    {
        QFETCH(int, demandedAgain);
        QJsonObject settings = zkblogin_json(R"({"passwortaenderung": true})");
        settings.insert(QStringLiteral("passwortaenderungAgain"), demandedAgain);
        QVERIFY(routes(settings));
        zkblogin_Bank& connector = connect();
        connector.authRequest();
        QVERIFY2(waitForPane(), qPrintable(trace()));
        QVERIFY2(typeCodeAndWaitForLogin(QStringLiteral("MTAN")), qPrintable(trace()));
        QCOMPARE(sheet_.count(QStringLiteral("goPaneNewPassword")), 1);
        QCOMPARE(connector.uploadsStarted, 0);
        const QStringList passwords{QStringLiteral("Neu&<Pass1"), QStringLiteral("Zweit&Pass2")};
        for (int round = 0; round <= demandedAgain; ++round) {
            connector.changePasswordRequestWithPassword(passwords.at(round));
            QVERIFY2(waitFor([&] {
                         return connector.uploadsStarted > 0 ||
                                sheet_.count(QStringLiteral("goPaneNewPassword")) > round + 1;
                     }),
                     qPrintable(trace()));
        }
        QCOMPARE(sheet_.count(QStringLiteral("goPaneNewPassword")), demandedAgain + 1);
        QCOMPARE(connector.uploadsStarted, 1);
        QCOMPARE(sheet_.count(QStringLiteral("putNewPasswordInPasswordField")), 1);
        const auto changes = requestsFor(QStringLiteral("aendernInitialPasswort"));
        QCOMPARE(changes.size(), demandedAgain + 1);
        for (int round = 0; round <= demandedAgain; ++round)
            QCOMPARE(fieldOf(changes.at(round), QStringLiteral("aendernInitialPasswort")),
                     passwords.at(round));
        QVERIFY(!sheet_.called(QStringLiteral("goPaneLoginAndPassword")));
        for (const QString& password : passwords)
            QVERIFY(!shownAndLogged().contains(password));
    }

    // A new SMS code: a refusal is shown under the title "SMS" as the bank words it; accepted, nothing is
    // shown. Either way the SMS pane stays and the session goes on.
    void resendSMS_data()
    {
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<QString>("alert"); // empty: none
        QTest::newRow("accepted") << QJsonObject() << "";
        QTest::newRow("refused by the bank")
            << zkblogin_json(
                   R"({"failure": {"anfordernMtanNeuversandLogon": {"code": 41, "text": "Zu viele SMS"}}})")
            << "ZKB Fehler\nCode: 41\nText: Zu viele SMS";
        QTest::newRow("SOAP fault")
            << zkblogin_json(R"({"fault": {"anfordernMtanNeuversandLogon": {"code": "soapenv:Server",
                                                                           "string": "SMS-Dienst <aus>"}}})")
            << "SOAP Fehler\nCode: soapenv:Server\nText: SMS-Dienst <aus>";
        QTest::newRow("status 503 without body")
            << zkblogin_json(R"({"status": {"anfordernMtanNeuversandLogon": 503}})")
            << ZVNHttpStatusTexts::localizedStringForStatusCode(503);
    }
    void resendSMS()
    {
        QFETCH(QJsonObject, settings);
        QFETCH(QString, alert);
        QVERIFY(routes(settings));
        zkblogin_Bank& connector = connect();
        connector.authRequest();
        QVERIFY2(waitForPane(), qPrintable(trace()));
        QCOMPARE(sheet_.calls, QStringList{QStringLiteral("goPaneSecureSMS")});
        connector.resendSMSRequest();
        QVERIFY(
            waitFor([&] { return requestsFor(QStringLiteral("anfordernMtanNeuversandLogon")).size() == 1; }));
        if (alert.isEmpty()) {
            QTest::qWait(300);
            QVERIFY(sheet_.alerts.isEmpty());
        } else {
            QVERIFY2(waitFor([&] { return !sheet_.alerts.isEmpty(); }), qPrintable(trace()));
            QCOMPARE(sheet_.alerts.size(), 1);
            QCOMPARE(sheet_.alerts.first().title, QStringLiteral("SMS"));
            QCOMPARE(sheet_.alerts.first().text, alert);
        }
        QCOMPARE(sheet_.calls.first(), QStringLiteral("goPaneSecureSMS"));
        QVERIFY(!sheet_.called(QStringLiteral("goPaneLoginAndPassword")));
        // The session still stands: the code goes in after the new SMS.
        QVERIFY2(typeCodeAndWaitForLogin(QStringLiteral("MTAN")), qPrintable(trace()));
        QCOMPARE(connector.uploadsStarted, 1);
        QCOMPARE(logouts(), 0);
    }

    // Every answer that ends the login: the login error with the bank's text as it stands (or the
    // transport's), the login pane, and the bank's logout exactly when a logon1Tan answer opened a session.
    void answersThatEndTheLogin_data()
    {
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("exact"); // else the message only contains the text
        QTest::addColumn<bool>("logout");
        const QString unreadable = ZVNResponseParserZKBLogonTan1(QByteArray()).errorFaultFailureString();
        QTest::newRow("logon1Tan: status 503 without body")
            << zkblogin_json(R"({"status": {"logon1Tan": 503}})")
            << ZVNHttpStatusTexts::localizedStringForStatusCode(503) << true << false;
        // The transport's own description, whatever the network layer words it.
        QTest::newRow("logon1Tan: connection dropped")
            << zkblogin_json(R"({"drop": true})") << "" << false << false;
        QTest::newRow("logon1Tan: empty answer")
            << zkblogin_json(R"({"empty": ["logon1Tan"]})") << unreadable << true << false;
        QTest::newRow("logon1Tan: no XML")
            << zkblogin_json(R"({"garbage": ["logon1Tan"]})") << "ZKB Fehler:\n"
            << false << false;
        QTest::newRow("logon1Tan: cut short")
            << zkblogin_json(R"({"truncate": {"logon1Tan": 150}})") << "ZKB Fehler:\n"
            << false << false;
        QTest::newRow("logon1Tan: SOAP fault")
            << zkblogin_json(
                   R"({"fault": {"logon1Tan": {"code": "soapenv:Server", "string": "Wartung <heute> & morgen",
                                                         "detail": "bis 06:00"}}})")
            << "SOAP Fehler\nCode: soapenv:Server\nText: Wartung <heute> & morgen\nDetail: bis 06:00" << true
            << false;
        QTest::newRow("logon1Tan: SOAP fault, prefix soap")
            << zkblogin_json(
                   R"({"fault": {"logon1Tan": {"code": "soap:Server", "string": "Wartung", "prefix": "soap"}}})")
            << "SOAP Fehler\nCode: soap:Server\nText: Wartung" << true << false;
        QTest::newRow("logon1Tan: wrong password")
            << zkblogin_json(R"({"passwort": "anderes"})")
            << "ZKB Fehler\nCode: 10\nText: Login fehlgeschlagen" << true << false;
        QTest::newRow("logon1Tan: no device")
            << zkblogin_json(R"({"devices": [], "art": "MTAN"})") << "Unerwarteter Fehler" << true << true;
        QTest::newRow("logon1Tan: one device of another kind")
            << zkblogin_json(R"({"devices": [["LM5", "Karte", "XTAN"]]})") << "Unerwarteter Fehler" << true
            << true;
        QTest::newRow("device choice refused") << zkblogin_json(R"({"devices": [["LM9", "Foto", "PHOTOTAN"]],
                                 "failure": {"auswaehlenLegitimationsmittel": {"code": 31, "text": "Gesperrt"}}})")
                                               << "ZKB Fehler\nCode: 31\nText: Gesperrt" << true << true;
        QTest::newRow("photoTAN without image")
            << zkblogin_json(R"({"devices": [["LM9", "Foto", "PHOTOTAN"]]})") << "photoTAN" << false << true;
        QTest::newRow("photoTAN image not Base64")
            << zkblogin_json(
                   R"({"devices": [["LM9", "Foto", "PHOTOTAN"]], "photoTanBase64": "%%%kein*Bild"})")
            << "photoTAN" << false << true;
        QTest::newRow("logon2Tan: wrong code") << zkblogin_json(R"({"tan": "999999"})")
                                               << "ZKB Fehler\nCode: 20\nText: TAN falsch" << true << true;
        QTest::newRow("logon2Tan: SOAP fault")
            << zkblogin_json(R"({"fault": {"logon2Tan": {"string": "Abgelaufen"}}})")
            << "SOAP Fehler\nCode: soapenv:Server\nText: Abgelaufen" << true << true;
        QTest::newRow("logon2Tan: status 502 without body")
            << zkblogin_json(R"({"status": {"logon2Tan": 502}})")
            << ZVNHttpStatusTexts::localizedStringForStatusCode(502) << true << true;
        QTest::newRow("new password refused") << zkblogin_json(R"({"passwortaenderung": true,
                                 "failure": {"aendernInitialPasswort": {"code": 12, "text": "Zu kurz"}}})")
                                              << "ZKB Fehler\nCode: 12\nText: Zu kurz" << true << true;
    }
    void answersThatEndTheLogin()
    {
        QFETCH(QJsonObject, settings);
        QFETCH(QString, message);
        QFETCH(bool, exact);
        QFETCH(bool, logout);
        QVERIFY(routes(settings));
        zkblogin_Bank& connector = connect();
        connector.authRequest();
        QVERIFY2(waitForPane(), qPrintable(trace()));
        if (!sheet_.called(QStringLiteral("goPaneLoginAndPassword"))) {
            QVERIFY2(typeCodeAndWaitForLogin(QStringLiteral("MTAN")), qPrintable(trace()));
            if (sheet_.called(QStringLiteral("goPaneNewPassword"))) {
                connector.changePasswordRequestWithPassword(QStringLiteral("Neu&<Pass1"));
                QVERIFY2(waitFor([&] { return sheet_.called(QStringLiteral("goPaneLoginAndPassword")); }),
                         qPrintable(trace()));
            }
        }
        QVERIFY2(waitFor([&] { return !sheet_.alerts.isEmpty(); }), qPrintable(trace()));
        QCOMPARE(sheet_.alerts.size(), 1);
        QCOMPARE(sheet_.alerts.first().title, localizedAlertString(QStringLiteral("55a")));
        const QString expected =
            localizedAlertString(QStringLiteral("55b")).replace(QStringLiteral("%@"), message);
        if (exact)
            QCOMPARE(sheet_.alerts.first().text, expected);
        else
            QVERIFY2(sheet_.alerts.first().text.contains(message), qPrintable(sheet_.alerts.first().text));
        QCOMPARE(sheet_.count(QStringLiteral("goPaneLoginAndPassword")), 1);
        QCOMPARE(connector.uploadsStarted, 0);
        QVERIFY(sheet_.alerts.first().text.size() > expected.size() - message.size());
        QTRY_VERIFY(run_.logText().contains(message));
        if (logout) {
            QVERIFY2(waitFor([&] { return logouts() == 1; }), qPrintable(trace()));
            QVERIFY(!fieldOf(requestsFor(QStringLiteral("logout")).first(), QStringLiteral("sessionId"))
                         .isEmpty());
        }
        // The sheet back on its login pane and the user leaving it: no second logout.
        static_cast<ZVNConnector&>(connector).logoffIfNeededAfterGoingPaneLoginAndPassword();
        connector.logoffCancellingLoginAndPassword();
        QTest::qWait(200);
        QCOMPARE(logouts(), logout ? 1 : 0);
    }

    // A bank silent at one step: the time-out ends the login with "ZVNTimoutFired" and the login pane;
    // once a session exists, with the bank's logout. Only the silent step runs with the short time-out.
    void aSilentBankAtEachStep_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("logout");
        QTest::newRow("logon1Tan") << "logon1Tan" << false;
        QTest::newRow("auswaehlenLegitimationsmittel") << "auswaehlenLegitimationsmittel" << true;
        QTest::newRow("logon2Tan") << "logon2Tan" << true;
        QTest::newRow("aendernInitialPasswort") << "aendernInitialPasswort" << true;
    }
    void aSilentBankAtEachStep()
    {
        QFETCH(QString, step);
        QFETCH(bool, logout);
        QJsonObject settings =
            zkblogin_json(R"({"devices": [["LM1", "Handy", "MTAN"], ["LM2", "Key", "ZTAN"]],
                                                 "passwortaenderung": true, "withholdSeconds": 2})");
        settings.insert(QStringLiteral("withhold"), QJsonArray{step});
        QVERIFY(routes(settings));
        zkblogin_Bank& connector = connect();
        const double silent = 0.4;
        if (step == QLatin1String("logon1Tan"))
            connector.timeout = silent;
        connector.authRequest();
        if (step != QLatin1String("logon1Tan")) {
            QVERIFY2(waitFor([&] { return sheet_.devices.size() == 2; }), qPrintable(trace()));
            if (step == QLatin1String("auswaehlenLegitimationsmittel"))
                connector.timeout = silent;
            connector.notifySecureChoiceRequest(sheet_.devices.first().toMap());
        }
        if (step == QLatin1String("logon2Tan") || step == QLatin1String("aendernInitialPasswort")) {
            QVERIFY2(waitFor([&] { return sheet_.called(QStringLiteral("goPaneSecureSMS")); }),
                     qPrintable(trace()));
            if (step == QLatin1String("logon2Tan"))
                connector.timeout = silent;
            connector.setSecure(zkblogin_code);
            connector.login();
        }
        if (step == QLatin1String("aendernInitialPasswort")) {
            QVERIFY2(waitFor([&] { return sheet_.called(QStringLiteral("goPaneNewPassword")); }),
                     qPrintable(trace()));
            connector.timeout = silent;
            connector.changePasswordRequestWithPassword(QStringLiteral("Neu&<Pass1"));
        }
        QVERIFY2(waitFor([&] { return !sheet_.alerts.isEmpty(); }), qPrintable(trace()));
        QCOMPARE(sheet_.alerts.size(), 1);
        QCOMPARE(sheet_.alerts.first().title, localizedAlertString(QStringLiteral("300a")));
        QCOMPARE(sheet_.count(QStringLiteral("goPaneLoginAndPassword")), 1);
        QCOMPARE(actions().first(), QStringLiteral("logon1Tan"));
        QVERIFY(actions().contains(step));
        if (logout)
            QVERIFY2(waitFor([&] { return logouts() == 1; }), qPrintable(trace()));
        QCOMPARE(logouts(), logout ? 1 : 0);
    }

    // With the debug log forced on, a whole connection (a wrong code first, then the login and the logoff)
    // leaves no password, contract number, code or session id in the debug file, the bank log or what the
    // sheet was told; the bank still got the real password, and one logout however often the logoff comes.
    void noSecretLeavesTheSession()
    {
        QTemporaryDir folder;
        const QString debugFile = folder.filePath(QStringLiteral("debug.log"));
        qputenv(ZVNDebugLogManager::switchVariable(), QFile::encodeName(debugFile));
        QJsonObject settings;
        settings.insert(QStringLiteral("vertragnummer"), zkblogin_contract);
        settings.insert(QStringLiteral("passwort"), zkblogin_password);
        settings.insert(QStringLiteral("tan"), zkblogin_code);
        QVERIFY(routes(settings));
        zkblogin_Bank& connector = connect();
        connector.forceLog = true;
        // A wrong code first: its refusal ends that session.
        connector.authRequest();
        QVERIFY2(waitForPane(), qPrintable(trace()));
        connector.setSecure(QStringLiteral("654321"));
        connector.login();
        QVERIFY2(waitFor([&] { return logouts() == 1; }), qPrintable(trace()));
        connector.setPassword(zkblogin_password);
        connector.authRequest();
        QVERIFY2(waitFor([&] { return sheet_.count(QStringLiteral("goPaneSecureSMS")) == 2; }),
                 qPrintable(trace()));
        QVERIFY2(typeCodeAndWaitForLogin(QStringLiteral("MTAN")), qPrintable(trace()));
        QCOMPARE(connector.uploadsStarted, 1);
        // The connector's own logoff and the sheet's: one logout, then the session is gone.
        connector.logoff();
        connector.logoff();
        QVERIFY2(waitFor([&] { return !connector.hasUrlSession(); }), qPrintable(trace()));
        QTest::qWait(200);
        QCOMPARE(logouts(), 2);
        qunsetenv(ZVNDebugLogManager::switchVariable());

        const auto logons = requestsFor(QStringLiteral("logon1Tan"));
        QCOMPARE(logons.size(), 2);
        QCOMPARE(fieldOf(logons.first(), QStringLiteral("passwort")), zkblogin_password);
        QCOMPARE(logons.first().header("Content-Type"), QByteArray("text/xml,charset=utf-8"));
        QStringList secrets{zkblogin_password, zkblogin_contract, zkblogin_code, QStringLiteral("654321"),
                            QStringLiteral("Pässwörd&amp;&lt;1")};
        for (const auto& request : peer_.requests()) {
            const QString session = fieldOf(request, QStringLiteral("sessionId"));
            if (!session.isEmpty())
                secrets << session;
        }
        QVERIFY(secrets.size() > 5);
        QFile file(debugFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString debug = QString::fromUtf8(file.readAll());
        QVERIFY2(debug.contains(QStringLiteral("logon2Tan")), "the debug log holds the exchanges");
        const QString shown = shownAndLogged();
        for (const QString& secret : secrets) {
            QVERIFY2(!debug.contains(secret), qPrintable(secret + QStringLiteral(" in the debug log")));
            QVERIFY2(!shown.contains(secret),
                     qPrintable(secret + QStringLiteral(" shown or in the bank log")));
        }
    }
};

ZV_TEST_CLASS(TestZKBLogin)
#include "tst_ZKBLogin.moc"
