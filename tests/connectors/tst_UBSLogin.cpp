// The UBS login against the local peer (tests/peers/ubs_login.py): the three screens with the session
// cookie, the challenge shown and answered in four fields, what follows a login (balances, upload or the
// logoff), each answer that ends the login with its text and the way back to the login pane, screens
// that would send the login to another address (nothing goes there), one logoff per connection with the
// cookies gone after it, no secret in what a log or the user sees, and the bank's challenge shown as plain
// text on the application's own sheet.
#include "ConnectorSheetRecorder.h"
#include "ConnectorsOwnAccounts.h"
#include "ConnectorsPeerRun.h"
#include "HttpsPeer.h"
#include "MemoryKeychain.h"
#include "TestMain.h"
#include "UBSTestBank.h"
#include "connection/ZVNConnector.h"
#include "connection/ZVNHttpStatusTexts.h"
#include "connection/sheet/ZVNConnectionPaneState.h"
#include "connection/sheet/ZVNConnectorDelegatesManager.h"
#include "connection/ui/ZVNConnectionSheet.h"
#include "connectors/ZVNBankConnectors.h"
#include "foundation/Localization.h"
#include "platform/HttpSession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTest>
#include <QTextDocument>
#include <QXmlStreamReader>

namespace {

// A recording sheet whose wishes after the login a test sets: balances, the upload, or neither (the
// connection then ends with the logoff).
class ubslogin_Sheet : public zvtest::ConnectorSheetRecorder
{
public:
    bool wantsBalances = false;
    bool wantsUpload = false;
    bool wantsAccountsBalances() const override { return wantsBalances; }
    bool wantsPaymentsDataUpload() const override { return wantsUpload; }
};

QJsonObject ubslogin_json(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// A host the peer answers under (its certificate and relay carry it) that is none of the bank's: a login
// that went there would reach the peer and be seen.
QString ubslogin_foreignHost()
{
    return QStringLiteral("login.ubs-service.invalid");
}

const QString ubslogin_login1Path = QStringLiteral("/ofx/login1");

// The alert a connector shows for the identifier and message.
zvtest::ConnectorSheetRecorder::Alert ubslogin_alertFor(const QString& identifier, const QString& message)
{
    QString title, text;
    qint64 type = 0;
    bool logged = false;
    ZVNConnector::forIdentifierWithMessage(identifier, message, &title, &text, &type, &logged);
    return {title, text};
}

// The names of an element's children, in order.
QStringList ubslogin_childNames(const QByteArray& xml, const QString& parent)
{
    QStringList names;
    QXmlStreamReader reader(xml);
    int depth = -1;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            if (depth >= 0) {
                ++depth;
                if (depth == 1)
                    names << reader.name().toString();
            } else if (reader.name() == parent) {
                depth = 0;
            }
        } else if (reader.isEndElement() && depth >= 0) {
            if (depth == 0)
                break;
            --depth;
        }
    }
    return names;
}

} // namespace

class TestUBSLogin : public QObject
{
    Q_OBJECT

    zvtest::HttpsPeer peer_;
    zvtest::ConnectorsPeerRun run_;
    ubslogin_Sheet sheet_;
    std::unique_ptr<zvtest::UBSTestBank> connector_;

    zvtest::UBSTestBank& connect(bool downloadOnly = false)
    {
        connector_ = std::make_unique<zvtest::UBSTestBank>();
        connector_->setConnectorDelegatesManager(&sheet_);
        connector_->setupWithMyAccount(zvtest::ownAccountAtBank(QStringLiteral("UBS"), QStringLiteral("230"),
                                                                QStringLiteral("CH9300762011623852957"),
                                                                zvtest::UBSTestBank::contract()),
                                       downloadOnly);
        connector_->setLoginID(zvtest::UBSTestBank::contract());
        return *connector_;
    }

    // The path of the first login request as the connector sends it.
    QString authPath() const { return QUrl(connector_->baseURLString()).path(); }

    // The login routes with the settings, the first screen on the connector's own path.
    QJsonArray routes(const QJsonObject& settings = {}) const
    {
        QJsonArray all = zvtest::UBSTestBank::loginRoutes(settings);
        QJsonObject first = all.at(0).toObject();
        first.insert(QStringLiteral("path"), authPath());
        all.replace(0, first);
        return all;
    }

    QList<zvtest::RecordedRequest> requestsTo(const QString& path)
    {
        QList<zvtest::RecordedRequest> found;
        for (const auto& request : peer_.requests())
            if (request.path == path.toUtf8())
                found << request;
        return found;
    }
    QList<zvtest::RecordedRequest> logoffs()
    {
        QList<zvtest::RecordedRequest> found;
        for (const auto& request : requestsTo(zvtest::UBSTestBank::ofxPath()))
            if (request.body.contains("<LOGOUT>Y</LOGOUT>"))
                found << request;
        return found;
    }
    static QString fieldOf(const zvtest::RecordedRequest& request, const QString& name)
    {
        for (const auto& field : request.formFields())
            if (field.first == name)
                return field.second;
        return QString();
    }
    bool waitForCall(const QString& call, int timeoutMs = 8000)
    {
        return QTest::qWaitFor([&] { return sheet_.called(call); }, timeoutMs);
    }
    // Runs the first two steps; true once the challenge pane is shown.
    bool reachChallenge(zvtest::UBSTestBank& connector)
    {
        connector.authRequest();
        return QTest::qWaitFor(
                   [&] {
                       return sheet_.called(QStringLiteral("goPaneSecureWithChallenge")) ||
                              sheet_.called(QStringLiteral("goPaneLoginAndPassword"));
                   },
                   8000) &&
               sheet_.called(QStringLiteral("goPaneSecureWithChallenge"));
    }
    void answerChallenge(zvtest::UBSTestBank& connector, const QString& answer)
    {
        sheet_.typedSecure = answer;
        connector.setSecure(answer);
        connector.login();
    }

    // Waits until nothing more reaches the peer, so that nothing of this function counts in the next.
    void settle()
    {
        qsizetype seen = -1;
        for (int round = 0; round < 20 && seen != peer_.requests().size(); ++round) {
            seen = peer_.requests().size();
            QTest::qWait(100);
        }
    }

private slots:
    void initTestCase()
    {
        zvtest::ConnectorsPeerRun::startPeer(peer_, zvtest::UBSTestBank::hostNames() << ubslogin_foreignHost());
        QVERIFY(zvtest::freshBinderWithAccounts(QStringLiteral("UBSLogin"), {}));
    }

    void cleanupTestCase() { zvtest::ConnectorsPeerRun::leaveNetwork(); }

    void init()
    {
        sheet_ = ubslogin_Sheet();
        run_.startLog(QString::fromLatin1(QTest::currentTestFunction()));
        peer_.clearRequests();
    }

    void cleanup()
    {
        if (connector_) {
            connector_->killAllTimers();
            connector_->killUrlSession();
        }
        settle();
        connector_.reset();
        run_.endLog();
    }

    // The whole login: the first screen sets the session cookie, the contract number goes with its hidden
    // fields, the challenge is shown after our text, the typed answer travels as response1..4 (two
    // characters each, a short answer's last fields shorter or empty but sent) with the challenge screen's
    // hidden field; each step carries the cookie. The login is noted in the bank log, and a sheet that wants
    // neither balances nor an upload ends the connection with the logoff.
    void theWholeLogin_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("answer in pairs") << "12 34 56 78" << QStringList{"12", "34", "56", "78"};
        QTest::newRow("five digits") << "12345" << QStringList{"12", "34", "5", ""};
        QTest::newRow("blanks anywhere, longer") << " 1 2345 67 89 0" << QStringList{"12", "34", "56", "78"};
    }
    void theWholeLogin()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, fields);
        zvtest::UBSTestBank& connector = connect();
        QVERIFY(peer_.setRoutes(routes(
            QJsonObject{{"challenge", QJsonArray{"47", "0815", "93"}}, {"answer", fields.join(QString())}})));
        QVERIFY2(reachChallenge(connector), qPrintable(sheet_.calls.join(" | ")));
        QCOMPARE(sheet_.argumentOf(QStringLiteral("goPaneSecureWithChallenge")),
                 localizedMiscString(QStringLiteral("UBSChallengeMessage")) + QStringLiteral("\n\n") +
                     localizedMiscString(QStringLiteral("UBSChallengLabel")) +
                     QStringLiteral(": 47 0815 93"));
        answerChallenge(connector, typed);
        QVERIFY2(QTest::qWaitFor([&] { return logoffs().size() == 1; }, 8000),
                 qPrintable(sheet_.calls.join(" | ")));

        const auto first = requestsTo(authPath());
        const auto second = requestsTo(ubslogin_login1Path);
        const auto session = requestsTo(zvtest::UBSTestBank::ofxPath());
        QCOMPARE(first.size(), 1);
        QCOMPARE(second.size(), 1);
        QCOMPARE(session.size(), 2); // the answer, then the logoff
        QVERIFY(first.first().body.isEmpty());
        QCOMPARE(first.first().header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        const QList<QPair<QString, QString>> contractForm = second.first().formFields();
        QCOMPARE(contractForm.size(), 3);
        QCOMPARE(contractForm.at(0).first, QStringLiteral("step"));
        QCOMPARE(contractForm.at(2),
                 qMakePair(QStringLiteral("isiwebuserid"), zvtest::UBSTestBank::contract()));
        const QList<QPair<QString, QString>> answerForm = session.first().formFields();
        QCOMPARE(answerForm.size(), 5);
        QCOMPARE(answerForm.at(0).first, QStringLiteral("session"));
        for (int n = 0; n < 4; ++n)
            QCOMPARE(answerForm.at(n + 1), qMakePair(QStringLiteral("response%1").arg(n + 1), fields.at(n)));
        const QByteArray cookie = second.first().cookies().value("UBSSESSION");
        QVERIFY(!cookie.isEmpty());
        for (const auto& request : session)
            QCOMPARE(request.cookies().value("UBSSESSION"), cookie);

        QVERIFY(sheet_.alerts.isEmpty());
        QVERIFY(!sheet_.called(QStringLiteral("goPaneLoginAndPassword")));
        QVERIFY(!sheet_.called(QStringLiteral("displayFileUploadInProgress")));
        QTRY_VERIFY(run_.logText().contains(localizedMiscString(QStringLiteral("logType1"))));
        QTRY_VERIFY(!connector.hasUrlSession());
    }

    // The forms as the bank reads them: hidden values holding "&", "=", "%", "+", blanks and umlauts come
    // back as they stood, and stay one field each.
    void hiddenValuesTravelAsTheyStand()
    {
        zvtest::UBSTestBank& connector = connect();
        const QString token = QString::fromUtf8("a&step=2 %41+ü");
        const QString session = QStringLiteral("s=1&response1=99");
        QVERIFY(peer_.setRoutes(routes(QJsonObject{{"token", token}, {"session", session}})));
        QVERIFY2(reachChallenge(connector), qPrintable(sheet_.calls.join(" | ")));
        answerChallenge(connector, zvtest::UBSTestBank::challengeAnswer());
        QVERIFY2(QTest::qWaitFor([&] { return logoffs().size() == 1; }, 8000),
                 qPrintable(sheet_.calls.join(" | ")));
        QCOMPARE(requestsTo(ubslogin_login1Path).first().formFields().size(), 3);
        QCOMPARE(fieldOf(requestsTo(ubslogin_login1Path).first(), QStringLiteral("token")), token);
        const auto answer = requestsTo(zvtest::UBSTestBank::ofxPath()).first().formFields();
        QCOMPARE(answer.size(), 5);
        QCOMPARE(answer.first(), qMakePair(QStringLiteral("session"), session));
        QVERIFY(sheet_.alerts.isEmpty());
    }

    // After the login: balances first when the sheet wants them (no upload, no logoff yet), else the upload,
    // else the logoff. A download-only connection shows its result pane as soon as the last answer is in.
    void whatFollowsTheLogin_data()
    {
        QTest::addColumn<bool>("balances");
        QTest::addColumn<bool>("upload");
        QTest::addColumn<bool>("downloadOnly");
        QTest::addColumn<bool>("uploadStarts");
        QTest::addColumn<int>("logoffsSent");
        QTest::newRow("balances before the upload") << true << true << false << false << 0;
        QTest::newRow("upload") << false << true << false << true << 0;
        QTest::newRow("neither") << false << false << false << false << 1;
        QTest::newRow("download-only, neither") << false << false << true << false << 1;
    }
    void whatFollowsTheLogin()
    {
        QFETCH(bool, balances);
        QFETCH(bool, upload);
        QFETCH(bool, downloadOnly);
        QFETCH(bool, uploadStarts);
        QFETCH(int, logoffsSent);
        sheet_.wantsBalances = balances;
        sheet_.wantsUpload = upload;
        zvtest::UBSTestBank& connector = connect(downloadOnly);
        // The bank holds the request of the step that follows, so that only the login's choice is seen.
        QVERIFY(peer_.setRoutes(routes(ubslogin_json(R"({"ofxHandler": "ubs_login:unanswered"})"))));
        QVERIFY(reachChallenge(connector));
        answerChallenge(connector, zvtest::UBSTestBank::challengeAnswer());
        QTRY_VERIFY(run_.logText().contains(localizedMiscString(QStringLiteral("logType1"))));
        QTest::qWait(300);
        QCOMPARE(sheet_.count(QStringLiteral("displayFileUploadInProgress")), uploadStarts ? 1 : 0);
        QTRY_COMPARE(logoffs().size(), logoffsSent);
        QCOMPARE(sheet_.count(QStringLiteral("goPaneBalancesDownloadResult")), downloadOnly ? 1 : 0);
        QVERIFY(!sheet_.called(QStringLiteral("goPaneLoginAndPassword")));
    }

    // Each answer that ends the login: the text shown (type "ZVNLogin1Error"), the way back to the login
    // pane, nothing noted as a login, and exactly the requests that were due: a screen that names a target
    // off the bank's hosts or over http sends nothing there. A download-only connection still moves to its
    // result pane first when the last answer came.
    void answersThatEndTheLogin_data()
    {
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<bool>("answerChallenge");
        QTest::addColumn<bool>("downloadOnly");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("paths"); // of every request the peer received, in order

        const QString unknown = localizedMiscString(QStringLiteral("UBSLoginFailedUnknown"));
        const QString first = QStringLiteral("first");
        const QString contract = ubslogin_login1Path;
        const QString session = zvtest::UBSTestBank::ofxPath();
        const QStringList toChallenge{first, contract};
        const QStringList toAnswer{first, contract, session};
        QTest::newRow("first screen without target")
            << ubslogin_json(R"({"screens": {"auth": {"target": null}}})") << false << false
            << "UBS: auth request Error" << QStringList{first};
        QTest::newRow("first screen without hidden fields")
            << ubslogin_json(R"({"screens": {"auth": {"noHidden": true}}})") << false << false
            << "UBS: auth request Error" << QStringList{first};
        QTest::newRow("error code in the first screen")
            << ubslogin_json(
                   R"({"screens": {"auth": {"noHidden": true, "errorCode": ["7", "Wartung <heute> & morgen"]}}})")
            << false << false << "Wartung <heute> & morgen" << QStringList{first};
        QTest::newRow("first screen's target on another host")
            << ubslogin_json("{\"screens\": {\"auth\": {\"target\": "
                             "\"https://login.ubs-service.invalid/ofx/login1\"}}}")
            << false << false << unknown << QStringList{first};
        QTest::newRow("first screen's target over http")
            << ubslogin_json("{\"screens\": {\"auth\": {\"target\": \"http://{host}/ofx/login1\"}}}") << false
            << false << unknown << QStringList{first};
        QTest::newRow("error code in the challenge screen")
            << ubslogin_json(R"({"screens": {"login1": {"errorCode": ["55", "Vertrag gesperrt"]}}})") << false
            << false << "Vertrag gesperrt" << toChallenge;
        QTest::newRow("contract number refused") << ubslogin_json(R"({"contract": "99999999"})") << false
                                                 << false << "Contract number unknown" << toChallenge;
        QTest::newRow("incomplete challenge")
            << ubslogin_json(R"({"screens": {"login1": {"omit": ["challenge2"]}}})") << false << false
            << unknown << toChallenge;
        QTest::newRow("challenge screen without target")
            << ubslogin_json(R"({"screens": {"login1": {"target": null}}})") << false << false << unknown
            << toChallenge;
        QTest::newRow("challenge screen's target on another host")
            << ubslogin_json("{\"screens\": {\"login1\": {\"target\": "
                             "\"https://login.ubs-service.invalid/ofx/session\"}}}")
            << false << false << unknown << toChallenge;
        QTest::newRow("challenge screen's target over http")
            << ubslogin_json("{\"screens\": {\"login1\": {\"target\": \"http://{host}/ofx/session\"}}}")
            << false << false << unknown << toChallenge;
        QTest::newRow("wrong answer")
            << ubslogin_json(R"({"answer": "87654321"})") << true << false << "Wrong answer" << toAnswer;
        QTest::newRow("error code in the last answer, download-only")
            << ubslogin_json(R"({"screens": {"session": {"errorCode": ["21", "Karte gesperrt"]}}})") << true
            << true << "Karte gesperrt" << toAnswer;
        QTest::newRow("status 500, empty")
            << ubslogin_json(R"({"screens": {"session": {"status": 500, "body": ""}}})") << true << false
            << ZVNHttpStatusTexts::localizedStringForStatusCode(500) << toAnswer;
        QTest::newRow("status 500 with a screen without error code")
            << ubslogin_json(R"({"screens": {"session": {"status": 500}}})") << true << false
            << ZVNHttpStatusTexts::localizedStringForStatusCode(500) << toAnswer;
        QTest::newRow("an HTML page as the last answer")
            << ubslogin_json(R"({"screens": {"session": {"body": "<html><body>Wartung</body></html>"}}})")
            << true << true << "UBS: login request Error" << toAnswer;
        QTest::newRow("challenge screen empty with 503")
            << ubslogin_json(R"({"screens": {"login1": {"status": 503, "body": ""}}})") << false << false
            << ZVNHttpStatusTexts::localizedStringForStatusCode(503) << toChallenge;
    }
    void answersThatEndTheLogin()
    {
        QFETCH(QJsonObject, settings);
        QFETCH(bool, answerChallenge);
        QFETCH(bool, downloadOnly);
        QFETCH(QString, message);
        QFETCH(QStringList, paths);
        zvtest::UBSTestBank& connector = connect(downloadOnly);
        QVERIFY(peer_.setRoutes(routes(settings)));
        connector.authRequest();
        if (answerChallenge) {
            QVERIFY2(waitForCall(QStringLiteral("goPaneSecureWithChallenge")),
                     qPrintable(sheet_.calls.join(" | ")));
            this->answerChallenge(connector, zvtest::UBSTestBank::challengeAnswer());
        }
        QVERIFY2(waitForCall(QStringLiteral("goPaneLoginAndPassword")), qPrintable(sheet_.calls.join(" | ")));
        QTRY_COMPARE(sheet_.alerts.size(), 1);
        const auto expected = ubslogin_alertFor(QStringLiteral("ZVNLogin1Error"), message);
        QCOMPARE(sheet_.alerts.first().title, expected.title);
        QCOMPARE(sheet_.alerts.first().text, expected.text);
        QVERIFY(!sheet_.called(QStringLiteral("goPaneSecureWithChallenge")) || answerChallenge);
        QCOMPARE(sheet_.count(QStringLiteral("goPaneBalancesDownloadResult")), downloadOnly ? 1 : 0);
        if (downloadOnly)
            QVERIFY(sheet_.calls.indexOf(QStringLiteral("goPaneBalancesDownloadResult")) <
                    sheet_.calls.indexOf(QStringLiteral("goPaneLoginAndPassword")));
        settle();
        QStringList received;
        for (const auto& request : peer_.requests())
            received << (request.path == authPath().toUtf8() ? QStringLiteral("first")
                                                             : QString::fromUtf8(request.path));
        QCOMPARE(received, paths);
        QVERIFY(connector.login2Target().isEmpty());
        QTRY_VERIFY(run_.logText().contains(expected.text));
        QVERIFY(!run_.logText().contains(localizedMiscString(QStringLiteral("logType1"))));
    }

    // A failed exchange ends the login with the transport's text (a silent bank at the request time-out,
    // a dropped connection) and returns to the login pane.
    void exchangesThatFail_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("route");
        QTest::addColumn<double>("timeout");
        QTest::newRow("challenge screen: silent bank")
            << ubslogin_login1Path << ubslogin_json(R"({"delay": 2, "handler": "ubs_login:login1"})") << 1.0;
        QTest::newRow("first screen: connection dropped")
            << QString() << ubslogin_json(R"({"drop": true})") << 120.0;
    }
    void exchangesThatFail()
    {
        QFETCH(QString, path);
        QFETCH(QJsonObject, route);
        QFETCH(double, timeout);
        zvtest::UBSTestBank& connector = connect();
        connector.timeout = timeout;
        route.insert(QStringLiteral("path"), path.isEmpty() ? authPath() : path);
        route.insert(QStringLiteral("method"), QStringLiteral("POST"));
        QJsonArray all = routes();
        all.prepend(route);
        QVERIFY(peer_.setRoutes(all));
        connector.authRequest();
        QVERIFY2(waitForCall(QStringLiteral("goPaneLoginAndPassword"), 15000),
                 qPrintable(sheet_.calls.join(" | ")));
        QTRY_COMPARE(sheet_.alerts.size(), 1);
        QCOMPARE(sheet_.alerts.first().title,
                 ubslogin_alertFor(QStringLiteral("ZVNLogin1Error"), QString()).title);
        QVERIFY(!sheet_.alerts.first().text.isEmpty());
        QVERIFY(!sheet_.called(QStringLiteral("goPaneSecureWithChallenge")));
        // The silent bank's late answer (two seconds after the request) reaches nobody.
        if (timeout < 10)
            QTest::qWait(1500);
        QCOMPARE(sheet_.alerts.size(), 1);
    }

    // One logoff per connection, whoever asks (the login's end, the upload's answer, the result pane, a
    // cancel): an OFX sign-on with LOGOUT "Y" as SONRQ's third child, sent with the session cookie; then
    // the session and its cookies are gone. A bank that drops the logoff ends the connection all the same.
    // A new login is a new connection with a logoff of its own and no cookie of the last one.
    void oneLogoffPerConnection_data()
    {
        QTest::addColumn<bool>("dropLogoff");
        QTest::newRow("answered") << false;
        QTest::newRow("dropped") << true;
    }
    void oneLogoffPerConnection()
    {
        QFETCH(bool, dropLogoff);
        zvtest::UBSTestBank& connector = connect();
        QJsonArray all = routes();
        if (dropLogoff) {
            QJsonObject answer = all.at(2).toObject();
            answer.insert(QStringLiteral("times"), 1);
            all.replace(2, answer);
            all.append(QJsonObject{{"path", zvtest::UBSTestBank::ofxPath()}, {"drop", true}});
        }
        QVERIFY(peer_.setRoutes(all));
        QVERIFY(reachChallenge(connector));
        answerChallenge(connector, zvtest::UBSTestBank::challengeAnswer());
        QTRY_VERIFY(run_.logText().contains(localizedMiscString(QStringLiteral("logType1"))));
        connector.logoff();
        connector.logoffCancellingPaneSecureID();
        connector.logoff();
        QTRY_VERIFY(!connector.hasUrlSession());
        settle();
        const auto sent = requestsTo(zvtest::UBSTestBank::ofxPath());
        QCOMPARE(sent.size(), 2); // the challenge answer, then one logoff
        const zvtest::RecordedRequest logoff = sent.last();
        QVERIFY(logoff.body.contains("<LOGOUT>Y</LOGOUT>"));
        QVERIFY(!logoff.body.startsWith("<?xml"));
        QCOMPARE(logoff.header("Content-Type"), QByteArray("application/x-ofx"));
        QCOMPARE(ubslogin_childNames(logoff.body, QStringLiteral("SONRQ")),
                 (QStringList{"DTCLIENT", "USERID", "LOGOUT", "LANGUAGE", "APPID", "APPVER"}));
        QCOMPARE(ubslogin_childNames(logoff.body, QStringLiteral("OFX")), QStringList{"SIGNONMSGSRQV1"});
        const QByteArray cookie = logoff.cookies().value("UBSSESSION");
        QVERIFY(!cookie.isEmpty());
        QCOMPARE(sent.first().cookies().value("UBSSESSION"), cookie);
        connector.logoff();
        QCoreApplication::processEvents();
        QCOMPARE(logoffs().size(), 1);

        // The next login starts without the cookie of the last and ends with its own logoff.
        peer_.clearRequests();
        sheet_.calls.clear();
        QVERIFY(peer_.setRoutes(routes()));
        QVERIFY(reachChallenge(connector));
        QVERIFY(requestsTo(authPath()).first().cookies().isEmpty());
        answerChallenge(connector, zvtest::UBSTestBank::challengeAnswer());
        QTRY_COMPARE(logoffs().size(), 1);
        QVERIFY(logoffs().first().cookies().value("UBSSESSION") != cookie);
        QTRY_VERIFY(!connector.hasUrlSession());
    }

    // A logoff before the challenge screen has no session address: nothing is sent, the session ends.
    void aLogoffBeforeTheChallengeEndsLocally()
    {
        zvtest::UBSTestBank& connector = connect();
        QJsonArray all = routes();
        QJsonObject contractStep = all.at(1).toObject();
        contractStep.insert(QStringLiteral("delay"), 1.0);
        all.replace(1, contractStep);
        QVERIFY(peer_.setRoutes(all));
        connector.authRequest();
        QVERIFY(QTest::qWaitFor([&] { return requestsTo(ubslogin_login1Path).size() == 1; }, 8000));
        connector.logoffCancellingLoginAndPassword();
        QTRY_VERIFY(!connector.hasUrlSession());
        // The challenge screen on its way reaches nobody.
        QTest::qWait(1500);
        settle();
        QCOMPARE(logoffs().size(), 0);
        QVERIFY(!sheet_.called(QStringLiteral("goPaneSecureWithChallenge")));
    }

    // No secret of the session in what a log would show of any exchange (the connector's masker over each
    // request as it reached the bank), in the bank log or in what the sheet was told, even when the bank
    // repeats the contract number in its message.
    void noSecretInLogsOrMessages()
    {
        zvtest::UBSTestBank& connector = connect();
        QVERIFY(peer_.setRoutes(
            routes(ubslogin_json(R"({"answer": "93817264", "challenge": ["31", "52", "77"]})"))));
        QVERIFY(reachChallenge(connector));
        answerChallenge(connector, QStringLiteral("93 81 72 64"));
        QVERIFY(QTest::qWaitFor([&] { return logoffs().size() == 1; }, 8000));
        QTRY_VERIFY(!connector.hasUrlSession());
        settle();
        const auto requests = peer_.requests();
        QCOMPARE(requests.size(), 4);
        const QByteArray cookie = requests.at(1).cookies().value("UBSSESSION");
        const QStringList secrets{zvtest::UBSTestBank::contract(), QStringLiteral("93817264"),
                                  QStringLiteral("93 81 72 64"), QString::fromLatin1(cookie)};
        QString logged;
        for (const auto& request : requests) {
            QString headers;
            for (const auto& [name, value] : request.headers)
                headers += QString::fromLatin1(name + ": " + value + "\n");
            logged +=
                connector.masker().masked(headers + QString::fromUtf8(request.body)) + QLatin1Char('\n');
        }
        // Each field of the answer is masked by its name, short as it is.
        for (const QString& pair : {QStringLiteral("response1=93"), QStringLiteral("response4=64")})
            QVERIFY2(!logged.contains(pair), qPrintable(pair));

        // A bank that names the contract number in its first answer, before any form carried it, on a
        // connection of its own.
        sheet_.calls.clear();
        QVERIFY(peer_.setRoutes(routes(QJsonObject{
            {"screens",
             QJsonObject{
                 {"auth", QJsonObject{{"noHidden", true},
                                      {"errorCode", QJsonArray{"101", "Vertrag 12345678 unbekannt"}}}}}}})));
        connect().authRequest();
        QVERIFY(waitForCall(QStringLiteral("goPaneLoginAndPassword")));
        QTRY_COMPARE(sheet_.alerts.size(), 1);
        QString shown = sheet_.calls.join(QLatin1Char('\n'));
        for (const auto& alert : sheet_.alerts)
            shown += QLatin1Char('\n') + alert.title + QLatin1Char('\n') + alert.text;
        QVERIFY(shown.contains(QStringLiteral("Vertrag")));
        QTRY_VERIFY(run_.logText().contains(QStringLiteral("Vertrag")));
        for (const QString& secret : secrets) {
            QVERIFY(!secret.isEmpty());
            QVERIFY2(!logged.contains(secret), qPrintable(secret + " in " + logged));
            QVERIFY2(!shown.contains(secret), qPrintable(secret + " shown in " + shown));
            QVERIFY2(!run_.logText().contains(secret), qPrintable(secret + " in the bank log"));
        }
    }

    // On the application's sheet: the login pane's OK starts the login, the challenge pane shows our text
    // with the bank's values as plain text (markup in them stays characters), and its cancel returns to the
    // login pane.
    void theChallengeOnTheSheetIsPlainText()
    {
        MemoryKeychain keyring;
        registerBankConnectors();
        ZVNConnectorDelegatesManager manager;
        ZVNConnectionSheet window(manager, nullptr, nullptr);
        manager.setInternetReachable([] { return true; });
        auto* connector =
            qobject_cast<ZVNConnectorUBS*>(manager.connectorForClassName(QStringLiteral("ZVNConnectorUBS")));
        QVERIFY(connector);
        connector->setupWithMyAccount(zvtest::ownAccountAtBank(QStringLiteral("UBS"), QStringLiteral("230"),
                                                               QStringLiteral("CH9300762011623852957"),
                                                               zvtest::UBSTestBank::contract()),
                                      false);
        const QString path = QUrl(connector->baseURLString()).path();
        QJsonArray all = zvtest::UBSTestBank::loginRoutes(QJsonObject{
            {"challenge", QJsonArray{"<b>47</b>", "<a href='https://x.invalid'>08</a>", "&amp;93"}}});
        QJsonObject first = all.at(0).toObject();
        first.insert(QStringLiteral("path"), path);
        all.replace(0, first);
        QVERIFY(peer_.setRoutes(all));
        manager.setIsGetBalancesOnly(false);
        manager.setCurrentConnector(connector);
        manager.goPaneOrdersSummary();
        manager.okPaneOrders();
        QCOMPARE(manager.currentPane(), ZVNConnectionPanes::loginPassword);
        window.setControlText(QStringLiteral("loginField"), zvtest::UBSTestBank::contract());
        manager.okPaneLoginAndPassword();
        QTRY_COMPARE_WITH_TIMEOUT(manager.currentPane(), ZVNConnectionPanes::secureChallenge, 8000);
        auto* label = window.findChild<QLabel*>(QStringLiteral("secureChallengeMessageField"));
        QVERIFY(label);
        const QString values = QStringLiteral("<b>47</b> <a href='https://x.invalid'>08</a> &amp;93");
        QVERIFY2(label->text().endsWith(QStringLiteral(": ") + values), qPrintable(label->text()));
        // What the label shows: its text as it stands, read as markup or not.
        const bool rich = label->textFormat() == Qt::RichText ||
                          (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        QVERIFY2(!rich, "the bank's values would be read as markup");
        QVERIFY(!label->openExternalLinks());
        const QList<zvtest::RecordedRequest> contractPosts = requestsTo(ubslogin_login1Path);
        QCOMPARE(contractPosts.size(), 1);
        QCOMPARE(fieldOf(contractPosts.first(), QStringLiteral("isiwebuserid")),
                 zvtest::UBSTestBank::contract());
        manager.cancelPaneSecureChallenge();
        QCOMPARE(manager.currentPane(), ZVNConnectionPanes::loginPassword);
        QTRY_VERIFY(!connector->hasUrlSession());
        settle();
    }
};

ZV_TEST_CLASS(TestUBSLogin)
#include "tst_UBSLogin.moc"
