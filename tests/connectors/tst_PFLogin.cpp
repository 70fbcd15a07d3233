// The PostFinance login against the local peer (tests/peers/pf_login.py): the three methods' roads to a
// session, the answers of the first and second step with the texts they show, the confirmation wait on the
// connection clock's timers (time-out at the 20th turn, instant answers that never time out, the app's key
// shown once), a wait that ended never logging in later, the form bytes as the bank decodes them, the
// e-finance cookie removed before each first step, and no secret of the session in what the user sees or
// the bank log keeps.
#include "ConnectionClock.h"
#include "ConnectorSheetRecorder.h"
#include "ConnectorsOwnAccounts.h"
#include "ConnectorsPeerRun.h"
#include "HttpsPeer.h"
#include "MemoryKeychain.h"
#include "PFTestBank.h"
#include "TestMain.h"
#include "connection/ZVNConnector.h"
#include "connection/sheet/ZVNConnectionPaneState.h"
#include "connection/sheet/ZVNConnectorDelegatesManager.h"
#include "connection/ui/ZVNConnectionSheet.h"
#include "connectors/ZVNBankConnectors.h"
#include "foundation/Localization.h"
#include "model/MyAccount.h"
#include "platform/HttpSession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTest>
#include <QUrlQuery>

namespace {

// The recording sheet of a connection that only logs in (no statements, no upload follow), keeping the
// last-login text of the challenge pane.
class pflogin_Sheet : public zvtest::ConnectorSheetRecorder
{
public:
    bool balancesOnlySheet = false;
    QString lastLogin;
    bool isGetBalancesOnly() const override { return balancesOnlySheet; }
    bool wantsAccountsBalances() const override { return false; }
    bool wantsPaymentsDataUpload() const override { return false; }
    void goPaneSecureWithChallengeLastLogin(const QString& challenge, const QString& last) override
    {
        lastLogin = last;
        calls << QStringLiteral("goPaneSecureWithChallengeLastLogin:") + challenge;
    }
};

enum class pflogin_Method { Challenge, MobileID, App };

QJsonObject pflogin_json(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// The three procedures answered by the peer's bank module, each with the settings.
QJsonArray pflogin_routes(const QJsonObject& settings = {})
{
    QJsonArray routes;
    const QList<QPair<const char*, const char*>> procedures = {
        {"onl_kdl_sess.sw_login_a", "pf_login:login_a"},
        {"onl_kdl_sess.sw_login_b", "pf_login:login_b"},
        {"onl_kdl_sess.sw_sess_exit", "pf_login:logoff"},
    };
    for (const auto& [procedure, handler] : procedures) {
        QJsonObject route = settings;
        route.insert(QStringLiteral("path"), zvtest::PFTestBank::routePath(QLatin1String(procedure)));
        route.insert(QStringLiteral("method"), QStringLiteral("POST"));
        route.insert(QStringLiteral("handler"), QLatin1String(handler));
        routes.append(route);
    }
    return routes;
}

// The alert a connector shows for the identifier and message.
zvtest::ConnectorSheetRecorder::Alert pflogin_alertFor(const QString& identifier, const QString& message)
{
    QString title, text;
    qint64 type = 0;
    bool logged = false;
    ZVNConnector::forIdentifierWithMessage(identifier, message, &title, &text, &type, &logged);
    return {title, text};
}

} // namespace

class TestPFLogin : public QObject
{
    Q_OBJECT

    zvtest::HttpsPeer peer_;
    zvtest::ConnectorsPeerRun run_;
    pflogin_Sheet sheet_;
    std::unique_ptr<zvtest::PFTestBank> connector_;
    std::unique_ptr<zvtest::ConnectionClock> clock_;

    zvtest::PFTestBank& connect(pflogin_Method method, const QString& userID = QStringLiteral("anna"),
                                const QString& password = QStringLiteral("secret"))
    {
        connector_ = std::make_unique<zvtest::PFTestBank>();
        connector_->setConnectorDelegatesManager(&sheet_);
        connector_->setupWithMyAccount(zvtest::ownAccountAtBank(QStringLiteral("PF"), QStringLiteral("9000"),
                                                                QStringLiteral("CH0209000000250097798"),
                                                                QStringLiteral("4711")),
                                       false);
        connector_->storeWantsMobileID(method == pflogin_Method::MobileID);
        connector_->storeWantsAuthentificationApp(method == pflogin_Method::App);
        connector_->setLoginID(QStringLiteral("4711"));
        connector_->setLoginID2(userID);
        connector_->setPassword(password);
        return *connector_;
    }

    // The posts the peer received to one procedure, in order.
    QList<zvtest::RecordedRequest> postsTo(const char* procedure)
    {
        QList<zvtest::RecordedRequest> found;
        const QByteArray path = zvtest::PFTestBank::routePath(QLatin1String(procedure)).toLatin1();
        for (const auto& request : peer_.requests())
            if (request.path == path)
                found << request;
        return found;
    }
    int pollsReceived()
    {
        int polls = 0;
        for (const auto& request : postsTo("onl_kdl_sess.sw_login_b"))
            polls += request.body.startsWith("p_sess_temp_id=") ? 1 : 0;
        return polls;
    }
    bool waitForPolls(int count)
    {
        return QTest::qWaitFor([&] { return pollsReceived() >= count; }, 8000);
    }
    bool waitForCall(const QString& call)
    {
        return QTest::qWaitFor([&] { return sheet_.called(call); }, 8000);
    }
    // The field of a form as the bank reads it (Windows-1252 escapes).
    static QString fieldOf(const zvtest::RecordedRequest& request, const QString& name)
    {
        for (const auto& field : request.formFields())
            if (field.first == name)
                return field.second;
        return QString();
    }

    // No secret of the session in what the sheet was told or the bank log kept.
    void verifyNoSecretShown(const QStringList& secrets)
    {
        QString shown = sheet_.calls.join(QLatin1Char('\n'));
        for (const auto& alert : sheet_.alerts)
            shown += QLatin1Char('\n') + alert.title + QLatin1Char('\n') + alert.text;
        for (const QString& secret : secrets) {
            if (secret.isEmpty())
                continue;
            QVERIFY2(!shown.contains(secret), qPrintable(secret + " shown in " + shown));
            QVERIFY2(!run_.logText().contains(secret), qPrintable(secret + " in the bank log"));
        }
    }

    // Ends the connection with its exchanges, and waits until what was already on its way has reached the
    // peer, so that nothing of it counts in the next function.
    void endQuietly()
    {
        if (!connector_)
            return;
        connector_->killAllTimers();
        connector_->killUrlSession();
        qsizetype seen = -1;
        for (int round = 0; round < 20 && seen != peer_.requests().size(); ++round) {
            seen = peer_.requests().size();
            QTest::qWait(100);
        }
    }

private slots:
    void initTestCase()
    {
        zvtest::ConnectorsPeerRun::startPeer(peer_, zvtest::PFTestBank::hostNames());
        QVERIFY(zvtest::freshBinderWithAccounts(QStringLiteral("PFLogin"), {}));
    }

    void cleanupTestCase() { zvtest::ConnectorsPeerRun::leaveNetwork(); }

    void init()
    {
        sheet_ = pflogin_Sheet();
        run_.startLog(QString::fromLatin1(QTest::currentTestFunction()));
        // The watchdog fires only as a test advances this clock.
        clock_ = std::make_unique<zvtest::ConnectionClock>(QDateTime(QDate(2025, 3, 14), QTime(9, 0)));
        peer_.clearRequests();
    }

    void cleanup()
    {
        endQuietly();
        connector_.reset();
        clock_.reset();
        run_.endLog();
    }

    // Each method reaches the session: the first step names it, mobile ID and the app by polls until the
    // bank gives SESS_ID, the challenge by its pane (last login on the 24-hour clock) and the second step.
    // The login is noted in the bank log; nothing more is sent; no secret is shown or logged.
    void theThreeMethodsReachASession_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("logVersion");
        QTest::addColumn<bool>("balancesOnly");
        QTest::addColumn<QString>("pane");
        QTest::newRow("mobile ID") << int(pflogin_Method::MobileID) << "MobileSignature" << false
                                   << "goPanePaymentsUploadResult";
        QTest::newRow("app") << int(pflogin_Method::App) << "FIDO-Push" << true
                             << "goPaneBalancesDownloadResult";
        QTest::newRow("challenge") << int(pflogin_Method::Challenge) << "PFID" << false << "";
    }
    void theThreeMethodsReachASession()
    {
        QFETCH(int, method);
        QFETCH(QString, logVersion);
        QFETCH(bool, balancesOnly);
        QFETCH(QString, pane);
        const auto settings = pflogin_json(R"({"password": "Pw-9f3k", "tempId": "TMP-5521",
            "sid": "SID-77aa31", "sessionAfter": 3, "fidoFrom": 2, "fidoKey": "K-2211",
            "lastLogin": "20240305141500", "challenge": "88 12 34", "passcode": "654-987"})");
        QVERIFY(peer_.setRoutes(pflogin_routes(settings)));
        sheet_.balancesOnlySheet = balancesOnly;
        zvtest::PFTestBank& connector =
            connect(pflogin_Method(method), QStringLiteral("anna"), QStringLiteral("Pw-9f3k"));
        connector.authRequest();
        if (pflogin_Method(method) == pflogin_Method::Challenge) {
            QVERIFY2(waitForCall(QStringLiteral("goPaneSecureWithChallengeLastLogin")),
                     qPrintable(sheet_.calls.join(" | ")));
            QCOMPARE(sheet_.argumentOf(QStringLiteral("goPaneSecureWithChallengeLastLogin")),
                     QStringLiteral("88 12 34"));
            QCOMPARE(sheet_.lastLogin, QStringLiteral("05.03.2024 (14:15)"));
            connector.setSecure(QStringLiteral("654-987"));
            connector.login();
        }
        QVERIFY2(QTest::qWaitFor([&] { return !connector.sessionID().isEmpty(); }, 8000),
                 qPrintable(sheet_.calls.join(" | ")));
        QCOMPARE(connector.sessionID(), QStringLiteral("SID-77aa31"));
        QCOMPARE(fieldOf(postsTo("onl_kdl_sess.sw_login_a").value(0), QStringLiteral("p_log_ver")),
                 logVersion);
        if (!pane.isEmpty()) {
            QCOMPARE(pollsReceived(), 3);
            QCOMPARE(sheet_.count(pane), 1);
            QCOMPARE(sheet_.count(QStringLiteral("displayFidoKey")),
                     pflogin_Method(method) == pflogin_Method::App ? 1 : 0);
            QCOMPARE(clock_->activeTimers(), 0);
        } else {
            const auto second = postsTo("onl_kdl_sess.sw_login_b");
            QCOMPARE(second.size(), 1);
            QCOMPARE(second.first().body, QByteArray("p_passcode=654-987&p_sess_temp_id=TMP-5521"));
        }
        QVERIFY(!sheet_.called(QStringLiteral("goPaneLoginAndPassword")));
        QVERIFY(sheet_.alerts.isEmpty());
        QTRY_VERIFY(run_.logText().contains(localizedMiscString(QStringLiteral("logType1"))));
        const int sent = peer_.requests().size();
        QTest::qWait(100);
        QCOMPARE(peer_.requests().size(), sent);
        verifyNoSecretShown({QStringLiteral("Pw-9f3k"), QStringLiteral("654-987"), QStringLiteral("TMP-5521"),
                             QStringLiteral("SID-77aa31")});

        // The logoff names the session and ends the connection's exchanges.
        connector.logoff();
        QTRY_COMPARE(postsTo("onl_kdl_sess.sw_sess_exit").size(), 1);
        QCOMPARE(postsTo("onl_kdl_sess.sw_sess_exit").first().body, QByteArray("p_sess_id=SID-77aa31"));
        QTRY_VERIFY(!connector.hasUrlSession());
    }

    // The first step's and the second step's answers that end the login: the info's type and the text
    // shown, and the way back to the login pane.
    void answersThatEndTheLogin_data()
    {
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<bool>("secondStep");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("message");
        QTest::newRow("first step without ERROR_NUMB")
            << pflogin_json(R"({"errorNumb": null})") << false << "ZVNLogin2Error" << QString();
        QTest::newRow("first step refused")
            << pflogin_json(R"({"password": "other"})") << false << "ZVNLogin1Error"
            << "Vertrag, Benutzer oder Passwort falsch";
        QTest::newRow("first step code with &amp;")
            << pflogin_json(R"({"errorNumb": "17", "errorMsg": "Vertrag &amp; Benutzer gesperrt"})") << false
            << "ZVNLogin1Error"
            << "Vertrag & Benutzer gesperrt";
        QTest::newRow("first step code without text")
            << pflogin_json(R"({"errorNumb": "18"})") << false << "ZVNLogin1Error"
            << "Error message is missing";
        QTest::newRow("second step wrong code")
            << pflogin_json(R"({"passcode": "000000"})") << true << "ZVNLogin1Error"
            << "Code falsch";
        QTest::newRow("second step 0 without SESS_ID")
            << pflogin_json(R"({"noSessionId": true})") << true << "ZVNLogin2Error"
            << "Error message is missing";
        QTest::newRow("second step without ERROR_NUMB")
            << pflogin_json(R"({"loginErrorNumb": null, "loginErrorMsg": "Wartung"})") << true
            << "ZVNLogin2Error"
            << "Wartung";
    }
    void answersThatEndTheLogin()
    {
        QFETCH(QJsonObject, settings);
        QFETCH(bool, secondStep);
        QFETCH(QString, type);
        QFETCH(QString, message);
        QVERIFY(peer_.setRoutes(pflogin_routes(settings)));
        zvtest::PFTestBank& connector = connect(pflogin_Method::Challenge);
        connector.authRequest();
        if (secondStep) {
            QVERIFY(waitForCall(QStringLiteral("goPaneSecureWithChallengeLastLogin")));
            connector.setSecure(QStringLiteral("654321"));
            connector.login();
        }
        QVERIFY2(waitForCall(QStringLiteral("goPaneLoginAndPassword")), qPrintable(sheet_.calls.join(" | ")));
        QTRY_COMPARE(sheet_.alerts.size(), 1);
        const auto expected = pflogin_alertFor(type, message);
        QCOMPARE(sheet_.alerts.first().title, expected.title);
        QCOMPARE(sheet_.alerts.first().text, expected.text);
        QVERIFY(connector.sessionID().isEmpty());
        QVERIFY(!run_.logText().contains(localizedMiscString(QStringLiteral("logType1"))));
    }

    // A first step the bank never answers properly: a transport failure or an error status is a
    // "ZVNLogin2Error" back on the login pane.
    void aFirstStepWithoutAnswerIsALogin2Error_data()
    {
        QTest::addColumn<QJsonObject>("route");
        QTest::newRow("connection dropped") << pflogin_json(R"({"drop": true})");
        QTest::newRow("status 503") << pflogin_json(R"({"status": 503, "body": ""})");
    }
    void aFirstStepWithoutAnswerIsALogin2Error()
    {
        QFETCH(QJsonObject, route);
        route.insert(QStringLiteral("path"),
                     zvtest::PFTestBank::routePath(QStringLiteral("onl_kdl_sess.sw_login_a")));
        QVERIFY(peer_.setRoutes({route}));
        connect(pflogin_Method::MobileID).authRequest();
        QVERIFY2(waitForCall(QStringLiteral("goPaneLoginAndPassword")), qPrintable(sheet_.calls.join(" | ")));
        QTRY_COMPARE(sheet_.alerts.size(), 1);
        QCOMPARE(sheet_.alerts.first().title,
                 pflogin_alertFor(QStringLiteral("ZVNLogin2Error"), QString()).title);
        QCOMPARE(pollsReceived(), 0);
    }

    // A bank that never answers the polls: the watchdog polls every 3 s of the clock and the wait ends
    // with the time-out at the 20th turn, 57 s after the first poll, on the method's pane and in an alert.
    void aSilentBankTimesOutAtTheTwentiethTurn_data()
    {
        QTest::addColumn<bool>("app");
        QTest::newRow("mobile ID") << false;
        QTest::newRow("app") << true;
    }
    void aSilentBankTimesOutAtTheTwentiethTurn()
    {
        QFETCH(bool, app);
        QVERIFY(peer_.setRoutes(pflogin_routes(pflogin_json(R"({"silentFrom": 1, "silentSeconds": 8})"))));
        zvtest::PFTestBank& connector = connect(app ? pflogin_Method::App : pflogin_Method::MobileID);
        connector.authRequest();
        QVERIFY(waitForPolls(1));
        const QDateTime start = clock_->now();
        auto count = [&] {
            return app ? connector.authentificationAppPollCount() : connector.mobileIDPollsCount();
        };
        QCOMPARE(count(), 1);
        clock_->advanceMs(56999);
        QCOMPARE(count(), 19);
        QCOMPARE(clock_->activeTimers(), 1);
        QVERIFY(!sheet_.called(QStringLiteral("goPaneLoginAndPassword")));
        clock_->advanceMs(1);
        QCOMPARE(count(), 20);
        QCOMPARE(clock_->now(), start.addSecs(57));
        QCOMPARE(clock_->activeTimers(), 0);
        const QString title = localizedMiscString(app ? QStringLiteral("authentificationAppGenericErrorTitle")
                                                      : QStringLiteral("mobileIdGenericErrorTitle"));
        const QString timeout = localizedMiscString(QStringLiteral("mobileIdTimeoutMessage"));
        const QString pane = app ? QStringLiteral("displayAuthentificationAppErrorMessage")
                                 : QStringLiteral("displayMobileIdMessage");
        QCOMPARE(sheet_.argumentOf(pane), title + QLatin1Char('\n') + timeout);
        QVERIFY(sheet_.called(QStringLiteral("goPaneLoginAndPassword")));
        QCOMPARE(sheet_.alerts.size(), 1);
        QCOMPARE(sheet_.alerts.first().title, title);
        QCOMPARE(sheet_.alerts.first().text, timeout);
        // Nothing of the ended wait polls again.
        clock_->advanceMs(30000);
        QCOMPARE(count(), 20);
    }

    // A bank that answers every poll at once without a session: polls go on with the count back at 1 at
    // each answer, and the wait never times out, however long the clock runs.
    void instantAnswersNeverTimeOut()
    {
        QVERIFY(peer_.setRoutes(pflogin_routes(pflogin_json(R"({"pollDelay": 0.02})"))));
        zvtest::PFTestBank& connector = connect(pflogin_Method::MobileID);
        connector.authRequest();
        for (int turn = 0; turn < 40; ++turn) {
            const int before = pollsReceived();
            QVERIFY(waitForPolls(before + 1));
            clock_->advanceMs(3000);
            QVERIFY2(connector.mobileIDPollsCount() < 20, qPrintable(QString::number(turn)));
        }
        QVERIFY(!sheet_.called(QStringLiteral("displayMobileIdMessage")));
        QVERIFY(!sheet_.called(QStringLiteral("goPaneLoginAndPassword")));
        QVERIFY(pollsReceived() > 40);
        QVERIFY(connector.sessionID().isEmpty());
    }

    // The app's key comes in the third answer: it is shown once, one more poll follows at once, then only
    // the watchdog polls, every 3 s, and the wait times out 19 turns later. A new first step shows the key
    // of its own wait again.
    void theAppKeyIsShownOnceThenOnlyTheWatchdogPolls()
    {
        QVERIFY(peer_.setRoutes(pflogin_routes(pflogin_json(R"({"fidoFrom": 3, "fidoKey": "K-8842"})"))));
        zvtest::PFTestBank& connector = connect(pflogin_Method::App);
        connector.authRequest();
        QVERIFY(waitForPolls(4));
        QTRY_VERIFY(connector.receivedFidoKey());
        QTest::qWait(200);
        QCOMPARE(pollsReceived(), 4);
        QCOMPARE(sheet_.count(QStringLiteral("displayFidoKey")), 1);
        QCOMPARE(sheet_.argumentOf(QStringLiteral("displayFidoKey")), QStringLiteral("K-8842"));
        for (int turn = 1; turn <= 3; ++turn) {
            clock_->advanceMs(3000);
            QVERIFY(waitForPolls(4 + turn));
            QTest::qWait(50);
            QCOMPARE(pollsReceived(), 4 + turn);
        }
        clock_->advanceMs(16 * 3000);
        QVERIFY(waitForPolls(22));
        QVERIFY(sheet_.called(QStringLiteral("displayAuthentificationAppErrorMessage")));
        QCOMPARE(sheet_.count(QStringLiteral("displayFidoKey")), 1);
        QCOMPARE(pollsReceived(), 22);

        sheet_.calls.clear();
        peer_.clearRequests();
        connector.authRequest();
        QVERIFY(!connector.receivedFidoKey());
        QVERIFY(!connector.canceledAuthentificationApp());
        QVERIFY2(waitForCall(QStringLiteral("displayFidoKey")), qPrintable(sheet_.calls.join(" | ")));
        QCOMPARE(sheet_.argumentOf(QStringLiteral("displayFidoKey")), QStringLiteral("K-8842"));
        QVERIFY(waitForPolls(4));
    }

    // A wait that ended (canceled on its pane, or replaced by a new first step) never logs in: the
    // SESS_ID its late answer carries is only ended with sw_sess_exit; the connection's own session stays.
    void aLateSessionOfAnEndedWaitIsOnlyEnded_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("newFirstStep");
        QTest::newRow("mobile ID canceled") << int(pflogin_Method::MobileID) << false;
        QTest::newRow("app canceled") << int(pflogin_Method::App) << false;
        QTest::newRow("new first step") << int(pflogin_Method::MobileID) << true;
    }
    void aLateSessionOfAnEndedWaitIsOnlyEnded()
    {
        QFETCH(int, method);
        QFETCH(bool, newFirstStep);
        QVERIFY(peer_.setRoutes(pflogin_routes(pflogin_json(R"({"sessionAfter": 1, "pollDelay": 0.4})"))));
        zvtest::PFTestBank& connector = connect(pflogin_Method(method));
        connector.authRequest();
        QVERIFY(waitForPolls(1));
        if (newFirstStep) {
            // The bank took the first wait's poll in hand (it answers it with a session) before the new try.
            QTest::qWait(100);
            connector.authRequest();
        } else {
            // What the wait pane's cancel does.
            if (pflogin_Method(method) == pflogin_Method::App)
                connector.setCanceledAuthentificationApp(true);
            else
                connector.setCanceledMobileID(true);
            connector.killAllTimers();
        }
        QTRY_COMPARE_WITH_TIMEOUT(postsTo("onl_kdl_sess.sw_sess_exit").size(), 1, 8000);
        const QString ended =
            fieldOf(postsTo("onl_kdl_sess.sw_sess_exit").first(), QStringLiteral("p_sess_id"));
        QVERIFY(ended.startsWith(QLatin1Char('S')));
        if (newFirstStep) {
            QTRY_VERIFY(!connector.sessionID().isEmpty());
            QVERIFY(connector.sessionID() != ended);
            QCOMPARE(sheet_.count(QStringLiteral("goPanePaymentsUploadResult")), 1);
        } else {
            QTest::qWait(200);
            QVERIFY(connector.sessionID().isEmpty());
            QVERIFY(!sheet_.called(QStringLiteral("goPanePaymentsUploadResult")));
            QVERIFY(!run_.logText().contains(localizedMiscString(QStringLiteral("logType1"))));
        }
        QCOMPARE(pollsReceived(), newFirstStep ? 2 : 1);
        verifyNoSecretShown({ended});
    }

    // The forms as the bank decodes them (Windows-1252 escapes, the password's UTF-8): "&" and "=" stay
    // inside their value, a password works as it always has, a character outside Windows-1252 in another
    // value sends nothing and says so.
    void formsAsTheBankReadsThem_data()
    {
        QTest::addColumn<QString>("userID");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("sent");
        QTest::newRow("password with & = + %") << "anna"
                                               << "a&p_log_ver=PFID+1%" << true;
        QTest::newRow("password with umlauts and Cyrillic")
            << "anna" << QString::fromUtf8("Grüezi-пароль") << true;
        QTest::newRow("& in the user identification") << "an&na=1"
                                                      << "secret" << true;
        QTest::newRow("accented user identification") << QString::fromUtf8("Zoë") << "secret" << true;
        QTest::newRow("user identification outside Windows-1252")
            << QString::fromUtf8("Łukasz") << "secret" << false;
    }
    void formsAsTheBankReadsThem()
    {
        QFETCH(QString, userID);
        QFETCH(QString, password);
        QFETCH(bool, sent);
        QJsonObject settings{{"userid", userID}, {"password", password}};
        QVERIFY(peer_.setRoutes(pflogin_routes(settings)));
        zvtest::PFTestBank& connector = connect(pflogin_Method::Challenge, userID, password);
        connector.authRequest();
        if (!sent) {
            QVERIFY(waitForCall(QStringLiteral("goPaneLoginAndPassword")));
            QTRY_COMPARE(sheet_.alerts.size(), 1);
            const auto expected = pflogin_alertFor(QStringLiteral("ZVNMisFormedPasswordErrorPF"), QString());
            QCOMPARE(sheet_.alerts.first().title, expected.title);
            QTest::qWait(100);
            QVERIFY(peer_.requests().isEmpty());
            return;
        }
        // The bank let the login on: it read the contract, user and password as typed.
        QVERIFY2(waitForCall(QStringLiteral("goPaneSecureWithChallengeLastLogin")),
                 qPrintable(sheet_.calls.join(" | ")));
        const auto first = postsTo("onl_kdl_sess.sw_login_a");
        QCOMPARE(first.size(), 1);
        QCOMPARE(fieldOf(first.first(), QStringLiteral("p_log_ver")), QStringLiteral("PFID"));
        QCOMPARE(first.first().body.count("p_log_ver="), 1);
        QCOMPARE(first.first().header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        verifyNoSecretShown({password});
    }

    // The whole first form, byte for byte, in the order the bank reads it.
    void theFirstFormByteForByte()
    {
        const QByteArray forced = qgetenv("ZOLVAN_LANGUAGE");
        qputenv("ZOLVAN_LANGUAGE", "fr");
        QVERIFY(peer_.setRoutes(pflogin_routes(pflogin_json(R"({"password": "ä b&"})"))));
        connect(pflogin_Method::MobileID, QStringLiteral("anna"), QString::fromUtf8("ä b&")).authRequest();
        const bool polled = waitForPolls(1);
        qputenv("ZOLVAN_LANGUAGE", forced);
        QVERIFY(polled);
        QCOMPARE(postsTo("onl_kdl_sess.sw_login_a").first().body,
                 QByteArray(
                     "p_etn_nr=4711&p_userid=anna&p_passw=%C3%A4%20b%26&p_spr_cd=2&p_ursprung=502"
                     "&p_ursprung_vers=5.0&p_ss_vers_major=10&p_ss_vers_minor=4&p_log_ver=MobileSignature"));
    }

    // Through the application's sheet: the login pane, the pane of the user identification, then the
    // mobile-ID wait pane with its text while the bank is polled; its cancel returns to the login pane and
    // the connector polls no more.
    void theSheetsRoadToTheMobileIdWait()
    {
        QVERIFY(peer_.setRoutes(pflogin_routes()));
        MemoryKeychain keyring;
        registerBankConnectors();
        ZVNConnectorDelegatesManager manager;
        ZVNConnectionSheet window(manager, nullptr, nullptr);
        manager.setInternetReachable([] { return true; });
        auto* connector =
            qobject_cast<ZVNConnectorPF*>(manager.connectorForClassName(QStringLiteral("ZVNConnectorPF")));
        QVERIFY(connector);
        connector->setupWithMyAccount(zvtest::ownAccountAtBank(QStringLiteral("PF"), QStringLiteral("9000"),
                                                               QStringLiteral("CH0209000000250097798"),
                                                               QStringLiteral("4711")),
                                      false);
        manager.setIsGetBalancesOnly(false);
        manager.setCurrentConnector(connector);
        manager.goPaneOrdersSummary();
        manager.okPaneOrders();
        QCOMPARE(manager.currentPane(), ZVNConnectionPanes::loginPassword);
        window.setControlText(QStringLiteral("loginField"), QStringLiteral("4711"));
        window.setControlText(QStringLiteral("passwordField"), QStringLiteral("secret"));
        manager.storeWantsMobileIDConnection(2);
        manager.okPaneLoginAndPassword();
        QCOMPARE(manager.currentPane(), ZVNConnectionPanes::loginPassword2);
        window.setControlText(QStringLiteral("user2Field"), QStringLiteral("anna"));
        manager.okPaneLoginAndPassword2();
        QCOMPARE(manager.currentPane(), ZVNConnectionPanes::secureMobileId);
        QCOMPARE(window.findChild<QLabel*>(QStringLiteral("secureMobileIdDisplay"))->text(),
                 localizedMiscString(QStringLiteral("mobileIdWaitMessage")));
        QVERIFY(waitForPolls(2));
        QCOMPARE(fieldOf(postsTo("onl_kdl_sess.sw_login_a").value(0), QStringLiteral("p_userid")),
                 QStringLiteral("anna"));
        manager.cancelPaneSecureMobileId();
        QCOMPARE(manager.currentPane(), ZVNConnectionPanes::loginPassword);
        QVERIFY(connector->canceledMobileID());
        QTest::qWait(200);
        const int polls = pollsReceived();
        clock_->advanceMs(10000);
        QTest::qWait(200);
        QCOMPARE(pollsReceived(), polls);
        QVERIFY(connector->sessionID().isEmpty());
    }

    // The e-finance host's "EF_LOG_VER" cookie goes before each first step; its other cookies stay.
    void theEFinanceCookieGoesBeforeEachFirstStep()
    {
        const QString efinance = zvtest::PFTestBank::defaultEFinanceHost();
        const QJsonObject redirect{
            {"path", zvtest::PFTestBank::routePath(QStringLiteral("onl_kdl_sess.sw_login_a"))},
            {"status", 302},
            {"redirect", QStringLiteral("https://%1/ef/login").arg(efinance)}};
        const QJsonObject answer{
            {"path", "/ef/login"},
            {"body", "BEGIN_ERROR_NUMB\n0\nEND_ERROR_NUMB\nBEGIN_SESS_TEMP_ID\nT1\nEND_SESS_TEMP_ID\n"
                     "BEGIN_CHALLENGE\n42\nEND_CHALLENGE\n"},
            {"setCookies", QJsonArray{"EF_LOG_VER=v1; Path=/; Secure", "EF_LANG=de; Path=/; Secure"}}};
        QVERIFY(peer_.setRoutes({redirect, answer}));
        zvtest::PFTestBank& connector = connect(pflogin_Method::Challenge);
        connector.authRequest();
        QVERIFY2(waitForCall(QStringLiteral("goPaneSecureWithChallengeLastLogin")),
                 qPrintable(sheet_.calls.join(" | ")));
        sheet_.calls.clear();
        connector.authRequest();
        QVERIFY(waitForCall(QStringLiteral("goPaneSecureWithChallengeLastLogin")));
        QList<zvtest::RecordedRequest> answered;
        for (const auto& request : peer_.requests())
            if (request.path == "/ef/login")
                answered << request;
        QCOMPARE(answered.size(), 2);
        QVERIFY(answered.at(0).cookies().isEmpty());
        QCOMPARE(answered.at(1).cookies().value("EF_LANG"), QByteArray("de"));
        QVERIFY(!answered.at(1).cookies().contains("EF_LOG_VER"));
    }
};

ZV_TEST_CLASS(TestPFLogin)
#include "tst_PFLogin.moc"
