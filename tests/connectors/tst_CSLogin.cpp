// The Credit Suisse login against the local peer (tests/peers/cs_login.py): whole logins (one token at once,
// a choice among three, a text or a picture as challenge, a contract collection among several) and where
// each leads (the e-documents of a download-only connection, else the statements); every answer that ends
// the login with its info and the failure road it takes, time-outs at each step included; the bank's
// logout after every failure once the bank accepted the password, and never before; no secret of the
// session in what the sheet was told or the bank log kept.
#include "CSTestBank.h"
#include "ConnectorSheetRecorder.h"
#include "ConnectorsOwnAccounts.h"
#include "ConnectorsPeerRun.h"
#include "HttpsPeer.h"
#include "TestMain.h"
#include "connection/ZVNHttpStatusTexts.h"
#include "foundation/Localization.h"
#include "model/MyAccount.h"
#include "platform/HttpSession.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRegularExpression>
#include <QTest>

namespace {

const QString cslogin_iban = QStringLiteral("CH3908704016075473007");
const QString cslogin_contract = QStringLiteral("4711-22");

// The recording sheet, keeping the failures with their messages ("name:type|message") and the picture of
// the QR-code pane.
class cslogin_Sheet : public zvtest::ConnectorSheetRecorder
{
public:
    QImage qrImage;
    void handleAuthRequestFailureWithInfo(const QVariantMap& info) override
    {
        failure(QStringLiteral("auth"), info);
    }
    void handleLoginRequestFailureWithInfo(const QVariantMap& info) override
    {
        failure(QStringLiteral("login"), info);
    }
    void goPaneSecureQRCodeWithImage(const QImage& image) override
    {
        qrImage = image;
        calls << QStringLiteral("goPaneSecureQRCodeWithImage");
    }
    // The failures handed over so far.
    QStringList failures;
    // The challenge panes reached so far.
    int challengePanes() const
    {
        int count = 0;
        for (const QString& call : calls)
            count += call.startsWith(QLatin1String("goPaneSecure")) ? 1 : 0;
        return count;
    }

private:
    void failure(const QString& road, const QVariantMap& info)
    {
        const QString type = info.value(QStringLiteral("type")).toString();
        if (type == QLatin1String("csTokenMustBeChosen")) {
            raiseCSTokenChoiceSheetWithTokens(info.value(QStringLiteral("tokens")).toList());
            return;
        }
        const QVariant message = info.value(QStringLiteral("message"));
        const QString entry = road + QLatin1Char(':') + type + QLatin1Char('|') +
                              (message.isValid() ? message.toString() : QStringLiteral("<none>"));
        failures << entry;
        calls << entry;
    }
};

// The connector with the statements' start noted instead of run: the login tests stop there.
class cslogin_Bank : public zvtest::CSTestBank
{
public:
    int statementsStarted = 0;
    void dealGetFileListRequestAfterContractsChoice() override { ++statementsStarted; }
};

QJsonObject cslogin_json(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// A picture with some structure (a PNG, lossless), its Base64 cut into lines as the bank sends it.
QImage cslogin_picture()
{
    QImage image(48, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int i = 0; i < 48; i += 6)
        painter.fillRect(i, (i * 7) % 42, 6, 6, Qt::black);
    return image;
}
QString cslogin_base64Lines(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QByteArray text = png.toBase64();
    QString lines;
    for (qsizetype at = 0; at < text.size(); at += 60)
        lines += QString::fromLatin1(text.mid(at, 60)) + QStringLiteral("\r\n ");
    return lines;
}

} // namespace

class TestCSLogin : public QObject
{
    Q_OBJECT

    zvtest::HttpsPeer peer_;
    qsizetype quietAt_ = -1; // the peer's request count a failure row saw stay unchanged
    zvtest::ConnectorsPeerRun run_;
    cslogin_Sheet sheet_;
    std::unique_ptr<cslogin_Bank> connector_;

    cslogin_Bank& connect(bool downloadOnly = false, const QString& loginID = QStringLiteral("anna"))
    {
        connector_ = std::make_unique<cslogin_Bank>();
        connector_->setConnectorDelegatesManager(&sheet_);
        connector_->setupWithMyAccount(zvtest::ownAccountAtBank(QStringLiteral("CS"), QStringLiteral("4835"),
                                                                cslogin_iban, cslogin_contract),
                                       downloadOnly);
        connector_->setLoginID(loginID);
        connector_->setPassword(QStringLiteral("Pässwörd+&"));
        return *connector_;
    }
    // The login module with the settings, the logout, and a service that answers every request with an
    // empty result (where the e-documents of a download-only connection go).
    bool routes(const QJsonObject& settings = {})
    {
        const QJsonObject service{
            {QStringLiteral("path"), zvtest::CSTestBank::servicePath()},
            {QStringLiteral("method"), QStringLiteral("POST")},
            {QStringLiteral("contentType"), QStringLiteral("text/xml; charset=utf-8")},
            {QStringLiteral("body"),
             QStringLiteral("<?xml version=\"1.0\"?><DxiResponse><ResponseContent>"
                            "<ResultCode>0</ResultCode></ResponseContent></DxiResponse>")}};
        const QJsonObject logout{{QStringLiteral("path"), zvtest::CSTestBank::logoutPath()},
                                 {QStringLiteral("method"), QStringLiteral("GET")},
                                 {QStringLiteral("handler"), QStringLiteral("cs_login:logout")}};
        return peer_.setRoutes(QJsonArray{zvtest::CSTestBank::loginRoute(settings), service, logout});
    }
    // The requests to one path, in order.
    QList<zvtest::RecordedRequest> requestsTo(const QString& path)
    {
        QList<zvtest::RecordedRequest> found;
        for (const auto& request : peer_.requests())
            if (request.path == path.toLatin1())
                found << request;
        return found;
    }
    int logouts() { return int(requestsTo(zvtest::CSTestBank::logoutPath()).size()); }
    // The text of an element of the request document a post carried, as the peer received it.
    static QString fieldOf(const zvtest::RecordedRequest& request, const QString& element)
    {
        QString document;
        for (const auto& field : request.formFields())
            if (field.first == QLatin1String("requestXML"))
                document = field.second;
        const auto match =
            QRegularExpression(QStringLiteral("<%1>([^<]*)</%1>").arg(element)).match(document);
        return match.hasMatch() ? match.captured(1) : QString();
    }
    // The Transaction of every post to the login address, in order.
    QStringList loginSteps()
    {
        QStringList steps;
        for (const auto& request : requestsTo(zvtest::CSTestBank::loginPath()))
            steps << fieldOf(request, QStringLiteral("Transaction"));
        return steps;
    }
    bool waitFor(const std::function<bool()>& condition, int ms = 10000)
    {
        return QTest::qWaitFor(condition, ms);
    }

    // No secret of the session in what the sheet was told or the bank log kept.
    void verifyNoSecretShown()
    {
        QString shown = sheet_.calls.join(QLatin1Char('\n'));
        for (const auto& alert : sheet_.alerts)
            shown += QLatin1Char('\n') + alert.title + QLatin1Char('\n') + alert.text;
        const QString base64Password = QString::fromLatin1(QStringLiteral("Pässwörd+&").toUtf8().toBase64());
        for (const QString& secret : {QStringLiteral("Pässwörd+&"), base64Password, QStringLiteral("anna"),
                                      QStringLiteral("123456")}) {
            QVERIFY2(!shown.contains(secret), qPrintable(secret + " shown in " + shown));
            QVERIFY2(!run_.logText().contains(secret), qPrintable(secret + " in the bank log"));
        }
    }

    // Ends the connection and waits until what was on its way (a logout) has reached the peer.
    void endQuietly()
    {
        if (!connector_)
            return;
        // A failure row already watched the peer stay quiet: nothing more is on its way.
        qsizetype seen = quietAt_ == peer_.requests().size() ? quietAt_ : -1;
        quietAt_ = -1;
        for (int round = 0; round < 20 && seen != peer_.requests().size(); ++round) {
            seen = peer_.requests().size();
            QTest::qWait(150);
        }
        connector_->killUrlSession();
    }

private slots:
    void initTestCase()
    {
        peer_.setHostNames(zvtest::CSTestBank::hostNames());
        // The whole class, its silent-bank rows included, within the peer's lifetime.
        QVERIFY2(peer_.start(600), qPrintable(peer_.errorString()));
        zvtest::ConnectorsPeerRun::useNetworkOf(peer_);
        QVERIFY(zvtest::freshBinderWithAccounts(
            QStringLiteral("CSLogin"), {zvtest::ownAccountAtBank(QStringLiteral("CS"), QStringLiteral("4835"),
                                                                 cslogin_iban, cslogin_contract)}));
    }
    void cleanupTestCase() { zvtest::ConnectorsPeerRun::leaveNetwork(); }
    void init()
    {
        sheet_ = cslogin_Sheet();
        run_.startLog(QString::fromLatin1(QTest::currentTestFunction()));
        peer_.clearRequests();
    }
    void cleanup()
    {
        endQuietly();
        connector_.reset();
        run_.endLog();
    }

    // The id is 1 to 7 characters (characters, not bytes); the test runs before anything is sent.
    void theIdHasOneToSevenCharacters_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("valid");
        QTest::newRow("one") << "a" << true;
        QTest::newRow("seven") << "ANNA123" << true;
        QTest::newRow("seven with umlauts") << "Jürg-Ö1" << true;
        QTest::newRow("eight") << "ANNA1234" << false;
        QTest::newRow("empty") << "" << false;
    }
    void theIdHasOneToSevenCharacters()
    {
        QFETCH(QString, id);
        QFETCH(bool, valid);
        QVERIFY(routes());
        zvtest::CSTestBank& connector = connect(false, id);
        QVariantMap error;
        QCOMPARE(connector.isUserIDValid(id, &error), valid);
        QCOMPARE(error.value(QStringLiteral("type")).toString(),
                 valid ? QString() : QStringLiteral("ZVNMisFormedLoginErrorCS"));
        if (valid)
            return;
        connector.authRequest();
        QCOMPARE(sheet_.failures, QStringList{QStringLiteral("auth:ZVNMisFormedLoginErrorCS|<none>")});
        QTest::qWait(200);
        QVERIFY(peer_.requests().isEmpty());
    }

    // Whole logins: the steps sent, the token and collection chosen, the challenge shown, and where the
    // connection goes once logged in (the e-documents first when it only downloads, else the statements).
    void wholeLogins_data()
    {
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<bool>("downloadOnly");
        QTest::addColumn<int>("chooseToken"); // position in the sheet's list; -1: no choice expected
        QTest::addColumn<QString>("tokenIndex");
        QTest::addColumn<bool>("picture");
        QTest::addColumn<QString>("collectionIndex");
        QTest::newRow("one token, text challenge")
            << cslogin_json(R"({"tokens": [["4", "tan", "Karte 4711"]], "challenge": "Code <b>81 12</b>"})")
            << false << -1 << "4" << false << "";
        QTest::newRow("three tokens, the third chosen, picture")
            << cslogin_json(
                   R"({"tokens": [["1", "tan", "Karte A"], ["2", "tan", "Karte B"], ["7", "securesign", "Telefon"]]})")
            << false << 2 << "7" << true << "";
        QTest::newRow("picture, download only")
            << cslogin_json(R"({"tokens": [["3", "securesign", "Telefon"]]})") << true << -1 << "3" << true
            << "";
        QTest::newRow("several collections, the contract's chosen")
            << cslogin_json(
                   R"({"collections": [["1", "Privat", "Kollektiv 1200-11"], ["5", "", "Firma 4711-22 AG"],
                                                ["6", "Zweite", "Firma 4711-22 Filiale"]]})")
            << true << -1 << "1" << false << "5";
        QTest::newRow("several collections, statements")
            << cslogin_json(
                   R"({"collections": [["5", "", "Firma 4711-22 AG"], ["6", "Zweite", "Kollektiv 1200-11"]]})")
            << false << -1 << "1" << false << "5";
    }
    void wholeLogins()
    {
        QFETCH(QJsonObject, settings);
        QFETCH(bool, downloadOnly);
        QFETCH(int, chooseToken);
        QFETCH(QString, tokenIndex);
        QFETCH(bool, picture);
        QFETCH(QString, collectionIndex);
        const QImage image = cslogin_picture();
        if (picture)
            settings.insert(QStringLiteral("challengeImage"), cslogin_base64Lines(image));
        QVERIFY(routes(settings));
        cslogin_Bank& connector = connect(downloadOnly);
        connector.authRequest();
        if (chooseToken >= 0) {
            QVERIFY2(
                waitFor([&] { return sheet_.called(QStringLiteral("raiseCSTokenChoiceSheetWithTokens")); }),
                qPrintable(sheet_.calls.join(" | ")));
            QCOMPARE(sheet_.csTokens.size(), 3);
            QCOMPARE(loginSteps(), QStringList{QStringLiteral("DxiLogin")});
            connector.tokenSelectionRequest(sheet_.csTokens.at(chooseToken).toMap());
        }
        QVERIFY2(waitFor([&] { return sheet_.challengePanes() > 0; }), qPrintable(sheet_.calls.join(" | ")));
        QVERIFY(sheet_.failures.isEmpty());
        QCOMPARE(fieldOf(requestsTo(zvtest::CSTestBank::loginPath()).value(1), QStringLiteral("TokenIndex")),
                 tokenIndex);
        if (picture) {
            QVERIFY(sheet_.called(QStringLiteral("goPaneSecureQRCodeWithImage")));
            QCOMPARE(sheet_.qrImage.convertToFormat(QImage::Format_RGB32), image);
        } else {
            // The bank's text as it stands: the sheet shows it as plain text.
            const QString expected = settings.contains(QStringLiteral("challenge"))
                                         ? settings.value(QStringLiteral("challenge")).toString()
                                         : QStringLiteral("Code 4711");
            QCOMPARE(sheet_.calls.last(), QStringLiteral("goPaneSecureWithChallenge:") + expected);
        }

        connector.setSecure(QStringLiteral("123456"));
        connector.login();
        const QString eDocumentsStart =
            QStringLiteral("updateGetBalancesInProgressWithMessage:") +
            localizedMiscString(QStringLiteral("getEDocumentsListInProgressMessage"));
        if (downloadOnly) {
            // The e-documents first, before any statement.
            QVERIFY2(waitFor([&] { return sheet_.calls.contains(eDocumentsStart); }),
                     qPrintable(sheet_.calls.join(" | ") + " / " + loginSteps().join(",")));
        } else {
            QVERIFY2(waitFor([&] { return connector.statementsStarted > 0; }),
                     qPrintable(sheet_.calls.join(" | ") + " / " + loginSteps().join(",")));
            QCOMPARE(connector.statementsStarted, 1);
            QVERIFY(!sheet_.calls.contains(eDocumentsStart));
            QVERIFY(requestsTo(zvtest::CSTestBank::servicePath()).isEmpty());
        }
        QStringList expectedSteps{QStringLiteral("DxiLogin"), QStringLiteral("DxiLoginTokenSelection"),
                                  QStringLiteral("DxiLoginChallenge")};
        if (!collectionIndex.isEmpty())
            expectedSteps << QStringLiteral("DxiLoginContractCollectionSelection");
        QCOMPARE(loginSteps(), expectedSteps);
        if (!collectionIndex.isEmpty()) {
            QCOMPARE(fieldOf(requestsTo(zvtest::CSTestBank::loginPath()).last(),
                             QStringLiteral("ContractCollectionIndex")),
                     collectionIndex);
            QCOMPARE(connector.currentLoginContract(), cslogin_contract);
        } else {
            QCOMPARE(connector.currentLoginContract(), QStringLiteral("anna"));
        }
        QVERIFY(sheet_.failures.isEmpty());
        QTRY_VERIFY(run_.logText().contains(localizedMiscString(QStringLiteral("logType1"))));
        verifyNoSecretShown();
    }

    // Every answer that ends the login: the info handed to the sheet (the road "auth" or "login", both back
    // to the login pane), and the bank's logout once the bank had accepted the password, never before.
    void answersThatEndTheLogin_data()
    {
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("logout");
        const QString loginFailed = localizedMiscString(QStringLiteral("loginFailed"));
        const QString unavailable = ZVNHttpStatusTexts::localizedStringForStatusCode(503);
        const char* collections =
            R"([["1", "Privat", "Kollektiv 1200-11"], ["5", "Firma", "Firma 4711-22 AG"]])";
        auto withCollections = [&](const char* json) {
            QJsonObject object = cslogin_json(json);
            object.insert(QStringLiteral("collections"), QJsonDocument::fromJson(collections).array());
            return object;
        };
        QTest::newRow("DxiLogin refused with text") << cslogin_json(R"({"password": "other"})") << "123456"
                                                    << "auth:ZVNLogin1Error|Login refused" << false;
        QTest::newRow("DxiLogin refused without text")
            << cslogin_json(R"({"password": "other", "loginRefusal": null})") << "123456"
            << "auth:ZVNLogin1Error|<none>" << false;
        QTest::newRow("DxiLogin unreadable") << cslogin_json(R"({"garbageOn": "DxiLogin"})") << "123456"
                                             << "auth:ZVNFetchingTokensError|<none>" << false;
        QTest::newRow("DxiLogin answered 503") << cslogin_json(R"({"statusOn": "DxiLogin"})") << "123456"
                                               << "auth:ZVNLogin2ErrorWithMessage|" + unavailable << false;
        QTest::newRow("no token") << cslogin_json(R"({"tokens": []})") << "123456"
                                  << "auth:ZVNFetchingTokensError|<none>" << true;
        QTest::newRow("token refused with text")
            << cslogin_json(R"({"tokenCode": "8", "tokenDescription": "Token <gesperrt> & ungültig"})")
            << "123456"
            << "auth:ZVNFetchingTokensError2|Token <gesperrt> & ungültig" << true;
        QTest::newRow("token refused without text") << cslogin_json(R"({"tokenCode": "8"})") << "123456"
                                                    << "auth:ZVNFetchingTokensError|<none>" << true;
        QTest::newRow("token answer unreadable")
            << cslogin_json(R"({"garbageOn": "DxiLoginTokenSelection"})") << "123456"
            << "auth:ZVNFetchingTokensError|<none>" << true;
        QTest::newRow("token answer empty")
            << cslogin_json(R"({"emptyOn": "DxiLoginTokenSelection"})") << "123456"
            << "auth:ZVNFetchingTokensError2|" + ZVNHttpStatusTexts::localizedStringForStatusCode(200)
            << true;
        QTest::newRow("picture not Base64")
            << cslogin_json(
                   R"({"tokens": [["1", "securesign", "Telefon"]], "challengeImage": "%%%not*an*image"})")
            << "123456"
            << "auth:ZVNFetchingTokensError|<none>" << true;
        QTest::newRow("challenge refused with text") << cslogin_json("{}") << "654321"
                                                     << "login:ZVNLogin2ErrorWithMessage|Wrong code" << true;
        QTest::newRow("challenge refused without text")
            << cslogin_json(R"({"secretRefusal": null})") << "654321"
            << "login:ZVNLogin2ErrorWithMessage|" + loginFailed << true;
        QTest::newRow("challenge answer unreadable")
            << cslogin_json(R"({"garbageOn": "DxiLoginChallenge"})") << "123456"
            << "login:ZVNFileDownloadError|" + localizedMiscString(QStringLiteral("errorReadingData"))
            << true;
        QTest::newRow("challenge answered 503")
            << cslogin_json(R"({"statusOn": "DxiLoginChallenge"})") << "123456"
            << "login:ZVNLogin1Error|" + unavailable << true;
        QTest::newRow("ResultCode 4 with text")
            << cslogin_json(R"({"challengeCode": "4", "challengeDescription": "Vertrag gesperrt"})")
            << "123456"
            << "login:ZVNLogin2ErrorWithMessage|Vertrag gesperrt" << true;
        QTest::newRow("ResultCode 4 without text")
            << cslogin_json(R"({"challengeCode": "4"})") << "123456"
            << "login:ZVNLogin2ErrorWithMessage|" + loginFailed << true;
        QTest::newRow("no collection for the contract")
            << cslogin_json(
                   R"({"collections": [["1", "Privat", "Kollektiv 1200-11"], ["2", "", "Firma 4711-23"]]})")
            << "123456"
            << "login:ZVNLogin2ErrorWithMessage|" + loginFailed << true;
        QTest::newRow("collection refused with text")
            << withCollections(R"({"collectionCode": "8", "collectionDescription": "Kollektiv gesperrt"})")
            << "123456"
            << "login:ZVNLogin2ErrorWithMessage|Kollektiv gesperrt" << true;
        QTest::newRow("collection refused without text")
            << withCollections(R"({"collectionCode": "8"})") << "123456"
            << "login:ZVNLogin2Error|<none>" << true;
        QTest::newRow("collection answer unreadable")
            << withCollections(R"({"garbageOn": "DxiLoginContractCollectionSelection"})") << "123456"
            << "login:ZVNLogin2Error|<none>" << true;
    }
    void answersThatEndTheLogin()
    {
        QFETCH(QJsonObject, settings);
        QFETCH(QString, secret);
        QFETCH(QString, failure);
        QFETCH(bool, logout);
        QVERIFY(routes(settings));
        runUntilFailure(secret);
        QCOMPARE(sheet_.failures, QStringList{failure});
        finishFailure(logout);
    }

    // A bank silent at one step: the time-out ends the login on the step's road with the transport's text;
    // after the password was accepted, with the bank's logout.
    void aSilentBankAtEachStep_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("logout");
        QTest::newRow("DxiLogin") << "DxiLogin"
                                  << "auth:ZVNLogin2ErrorWithMessage" << false;
        QTest::newRow("token") << "DxiLoginTokenSelection"
                               << "auth:ZVNFetchingTokensError2" << true;
        QTest::newRow("challenge") << "DxiLoginChallenge"
                                   << "login:ZVNLogin1Error" << true;
        QTest::newRow("collection") << "DxiLoginContractCollectionSelection"
                                    << "login:ZVNLogin2ErrorWithMessage" << true;
    }
    void aSilentBankAtEachStep()
    {
        QFETCH(QString, step);
        QFETCH(QString, failure);
        QFETCH(bool, logout);
        // Two tokens, so that the token step waits for the test's choice: only the step before the silent
        // one and the silent one run with the short time-out.
        QJsonObject settings = cslogin_json(R"({"tokens": [["1", "tan", "Karte A"], ["2", "tan", "Karte B"]],
                                                "collections": [["5", "Firma", "Firma 4711-22 AG"]],
                                                "slowSeconds": 2})");
        settings.insert(QStringLiteral("slowOn"), step);
        QVERIFY(routes(settings));
        zvtest::CSTestBank& connector = connect();
        const double silentTimeout = 1.0;
        if (step == QLatin1String("DxiLogin"))
            connector.timeout = silentTimeout;
        connector.authRequest();
        if (step != QLatin1String("DxiLogin")) {
            QVERIFY(waitFor([&] { return sheet_.csTokens.size() == 2; }));
            if (step == QLatin1String("DxiLoginTokenSelection"))
                connector.timeout = silentTimeout;
            connector.tokenSelectionRequest(sheet_.csTokens.first().toMap());
        }
        if (step != QLatin1String("DxiLogin") && step != QLatin1String("DxiLoginTokenSelection")) {
            QVERIFY(waitFor([&] { return sheet_.challengePanes() > 0; }));
            connector.timeout = silentTimeout;
            connector.setSecure(QStringLiteral("123456"));
            connector.login();
        }
        QVERIFY2(waitFor([&] { return !sheet_.failures.isEmpty(); }), qPrintable(sheet_.calls.join(" | ")));
        QCOMPARE(sheet_.failures.size(), 1);
        const QStringList parts = sheet_.failures.first().split(QLatin1Char('|'));
        QCOMPARE(parts.first(), failure);
        QVERIFY2(parts.value(1) != QLatin1String("<none>") && !parts.value(1).isEmpty(),
                 qPrintable(parts.value(1)));
        QCOMPARE(loginSteps().last(), step);
        finishFailure(logout);
        // The silent answer comes after all (two seconds after the request, one of them gone by the
        // time-out): nothing more is sent or shown.
        QTest::qWait(1500);
        QCOMPARE(sheet_.failures.size(), 1);
        QCOMPARE(logouts(), logout ? 1 : 0);
    }

    // Back on the login pane after the bank accepted the password (a cancelled token choice or challenge):
    // the bank's logout, once, also when the connector's own failure handling comes after.
    void theSheetsReturnToTheLoginPaneEndsAnAcceptedLogin()
    {
        QVERIFY(routes());
        zvtest::CSTestBank& connector = connect();
        ZVNConnector& sheetsView = connector;
        sheetsView.logoffIfNeededAfterGoingPaneLoginAndPassword();
        QTest::qWait(300);
        QCOMPARE(logouts(), 0);
        connector.authRequest();
        QVERIFY(waitFor([&] { return sheet_.challengePanes() > 0; }));
        // As the sheet does: the connection's exchanges end first, the session stays for the logout.
        QVERIFY(connector.endUrlSession());
        sheetsView.logoffIfNeededAfterGoingPaneLoginAndPassword();
        QTRY_COMPARE(logouts(), 1);
        // It carried the session's cookie.
        QVERIFY(requestsTo(zvtest::CSTestBank::logoutPath()).first().cookies().contains("DNSESSION"));
        sheetsView.logoffIfNeededAfterGoingPaneLoginAndPassword();
        QTest::qWait(300);
        QCOMPARE(logouts(), 1);
    }

    // The contract's collection: the first whose value holds the contract text; none for an absent contract.
    void indexOfTheContractsCollection_data()
    {
        QTest::addColumn<QString>("contract");
        QTest::addColumn<QString>("index");
        QTest::newRow("part of a longer value") << "4711-22"
                                                << "5";
        QTest::newRow("whole value") << "Kollektiv 1200-11"
                                     << "1";
        QTest::newRow("no value holds it") << "4711-23" << QString();
        QTest::newRow("absent contract") << QString() << QString();
        QTest::newRow("empty contract") << "" << QString();
    }
    void indexOfTheContractsCollection()
    {
        QFETCH(QString, contract);
        QFETCH(QString, index);
        auto record = [](const char* i, const char* value) {
            return QVariantMap{{QStringLiteral("index"), QString::fromUtf8(i)},
                               {QStringLiteral("alias"), QString()},
                               {QStringLiteral("value"), QString::fromUtf8(value)}};
        };
        const QVariantList list{record("1", "Kollektiv 1200-11"), record("5", "Firma 4711-22 AG"),
                                record("6", "Firma 4711-22 Filiale")};
        QCOMPARE(zvtest::CSTestBank::indexOfContractInList(contract, list), index);
    }

private:
    // Logs in with the secret until the one failure comes.
    void runUntilFailure(const QString& secret)
    {
        zvtest::CSTestBank& connector = connector_ ? *connector_ : connect();
        connector.authRequest();
        QVERIFY2(waitFor([&] { return !sheet_.failures.isEmpty() || sheet_.challengePanes() > 0; }),
                 qPrintable(sheet_.calls.join(" | ")));
        if (sheet_.failures.isEmpty()) {
            connector.setSecure(secret);
            connector.login();
            QVERIFY2(waitFor([&] { return !sheet_.failures.isEmpty(); }),
                     qPrintable(sheet_.calls.join(" | ")));
        }
    }
    // After the failure: the logout when the bank had accepted the password, nothing further at the
    // service, no secret shown.
    void finishFailure(bool logout)
    {
        if (logout)
            QTRY_COMPARE(logouts(), 1);
        QTest::qWait(300);
        QCOMPARE(logouts(), logout ? 1 : 0);
        quietAt_ = peer_.requests().size();
        QVERIFY(requestsTo(zvtest::CSTestBank::servicePath()).isEmpty());
        QVERIFY(!run_.logText().contains(localizedMiscString(QStringLiteral("logType1"))) ||
                loginSteps().contains(QStringLiteral("DxiLoginContractCollectionSelection")));
        verifyNoSecretShown();
    }
};

ZV_TEST_CLASS(TestCSLogin)

#include "tst_CSLogin.moc"
