// The CLX login against the local peer (tests/peers/clx_login.py): the three posts, the first and second
// step's answers in their order, the banks' forms, hosts and paths, the language rule, the logout, and the
// address a refused login names.
#include "ConnectorsPeerRun.h"
#include "../connection/ConnectionSheetFakeView.h"
#include "CLXPictures.h"
#include "ConnectorSheetRecorder.h"
#include "HttpsPeer.h"
#include "TestMain.h"
#include "connection/ZVNBankConnectionLog.h"
#include "connection/sheet/ZVNConnectionPaneState.h"
#include "connection/sheet/ZVNConnectorDelegatesManager.h"
#include "connection/sheet/ZVNConnectorTable.h"
#include "connection/ui/ZVNConnectionSheet.h"
#include "connectors/ZVNBankConnectors.h"
#include "connectors/clx/ZVNConnectorCLXBanks.h"
#include "foundation/Localization.h"
#include "foundation/ServiceHosts.h"
#include "model/MyAccount.h"
#include "platform/HttpSession.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QTest>
#include <QUrlQuery>

namespace {

using core_LogStore = zvtest::ConnectorsPeerRun::LogStore;

// The recording sheet, with the messages of the login failures and the pages it was asked to open.
class core_Sheet : public zvtest::ConnectorSheetRecorder
{
public:
    // The info maps as they arrive; firstStep reads their "message" value and searches it together
    // with the alert texts.
    QList<QVariantMap> failures;
    QList<QUrl> offered;
    // Keeps the map and then hands the call on to the recorder, so that it still shows up in
    // calls, where waitForStepEnd looks for it.
    void handleAuthRequestFailureWithInfo(const QVariantMap& info) override
    {
        failures.append(info);
        ConnectorSheetRecorder::handleAuthRequestFailureWithInfo(info);
    }
    // The base is not called, so an offer leaves no entry in calls: after a refusal the last call
    // is still goPaneLoginAndPassword, and the page is found in this list.
    void offerToOpenBankPage(const QUrl& url) override { offered.append(url); }
    // A connection that only logs in: neither statements nor an upload follow the login.
    bool wantsAccountsBalances() const override { return false; }
    bool wantsPaymentsDataUpload() const override { return false; }
};

// A CLX bank with a short time-out for the silent-server case.
class core_Bank : public ZVNConnectorCLXBank
{
public:
    using ZVNConnectorCLXBank::ZVNConnectorCLXBank;
    // Read through timeoutInterval(), so a test can change it after connect() and before
    // authRequest(). The "silence" row sets 0.5 against a peer delay of 3.
    double timeout = 10.0;
    int filings = 0; // the messages' filing, counted rather than run
    double timeoutInterval() const override { return timeout; }
    // Does not run the base's filing. The count lets logoutEndsTheConnection check that two
    // logoffs still file once.
    void finalizeEDocuments() override { ++filings; }
};

// The connection window, keeping the images it shows and answering the open question as told.
class core_View : public zvtest::ConnectionSheetFakeView
{
public:
    // Keyed by outlet name; a later image for the same outlet replaces the earlier one.
    QHash<QString, QImage> images;
    QStringList questions;
    // The answer given to the next question; false stands for a refusal, so a test has to allow
    // the opening explicitly.
    bool answerOpen = false;
    void setImage(const QString& outlet, const QImage& image) override { images[outlet] = image; }
    // Answers before returning, so the effect of the answer can be checked right after the call
    // that asked. Title and text make one entry, and the size of the list is therefore the number
    // of questions.
    void showOpenQuestion(const QString& title, const QString& text, std::function<void(bool)> done) override
    {
        questions << title + QLatin1Char('\n') + text;
        done(answerOpen);
    }
};

// The host built into the bank's table entry, whatever host is configured. The entry is used
// without a null check, so the code has to be one of the table's.
QString core_host(const QString& code)
{
    return ZVNCLXBanks::bankForCode(code)->defaultHost;
}

// A 12 by 12 picture in one plain colour, so that sheetShowsPictureAndAsksBeforeOpening can
// recognise it again by its size and a single pixel.
QByteArray core_photoTAN()
{
    return clxtest::pngBytes(QSize(12, 12), Qt::darkCyan).toBase64();
}

// The routes of a CLX bank: login and logout by the peer's bank module, with the given settings.
QJsonArray core_routes(const QString& code, const QJsonObject& settings = {})
{
    // Both paths are put together from the bank's own entry. For BKB the login becomes
    // /ebankingLogin/login/offlinetool/, the path bankAddresses expects and some rows of firstStep
    // write out by hand.
    const ZVNCLXBank& bank = *ZVNCLXBanks::bankForCode(code);
    QJsonObject login = settings;
    // Path, method and handler go in after the settings were copied, so they win over settings of
    // the same name.
    login.insert(QStringLiteral("path"), bank.authenticationPath + QStringLiteral("/offlinetool/"));
    login.insert(QStringLiteral("method"), QStringLiteral("POST"));
    login.insert(QStringLiteral("handler"), QStringLiteral("clx_login:login"));
    // Plain concatenation keeps a doubled slash: BKB's client path ends in one, which gives
    // /ebanking//root/extras/logout.
    QJsonObject logout{{QStringLiteral("path"), bank.clientPath + QStringLiteral("/root/extras/logout")},
                       {QStringLiteral("method"), QStringLiteral("POST")},
                       {QStringLiteral("handler"), QStringLiteral("clx_login:logout")}};
    // The logout has to stay first: firstStep_data takes it with first() to put it beside a faulty
    // login route, and logoutEndsTheConnection replaces index 0.
    return {logout, login};
}

// Lets the rows write the peer's settings as JSON text. Text that does not parse yields an empty
// object, and the route then runs without settings.
QJsonObject core_settings(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

// One peer serves the whole run, while sheet, log and connector start afresh for each test
// function and each data row. A test sets the peer's routes, builds a connector with connect(),
// starts the login, waits for the sheet's reaction and then compares the sheet's calls, the bank
// log and the requests the peer recorded. A slot whose name ends in _data supplies the rows for
// the slot of the same name.
class TestCLXLogin : public QObject
{
    Q_OBJECT

    zvtest::HttpsPeer peer_;
    // Receives the text of the bank log. It is declared before log_, which holds its address, and
    // so outlives it.
    core_LogStore store_;
    // Installed globally as a plain pointer, so it has to be uninstalled before it is replaced or
    // destroyed; cleanup() does that.
    std::unique_ptr<ZVNBankConnectionLog> log_;
    // The connector is given this object's address, so init() assigns a fresh value to it instead
    // of creating another sheet.
    core_Sheet sheet_;
    // Declared last and therefore destroyed first, while the sheet it points to still exists.
    std::unique_ptr<core_Bank> connector_;

    // Builds a connector ready for authRequest() and returns a reference that is valid until the
    // next connect() or cleanup(), because both destroy the connector. Within this class the name
    // hides QObject::connect.
    core_Bank& connect(const QString& code, const QString& login = QStringLiteral("4711"),
                       const QString& password = QStringLiteral("secret"))
    {
        connector_ = std::make_unique<core_Bank>(*ZVNCLXBanks::bankForCode(code));
        // The sheet is attached before the account is set up, so it is in place for whatever the
        // later steps report.
        connector_->setConnectorDelegatesManager(&sheet_);
        auto account = std::make_shared<MyAccount>();
        account->setMyIBAN(QStringLiteral("CH9300762011623852957"));
        account->setMyTelebankingContract(login);
        connector_->setupWithMyAccount(account, false);
        // The contract goes in twice, in the account above and here as the login ID, so the two
        // agree.
        connector_->setLoginID(login);
        connector_->setPassword(password);
        return *connector_;
    }

    // Waits until the sheet got one of the calls that end a login step.
    bool waitForStepEnd(qsizetype callsBefore = 0)
    {
        // Matched as prefixes, because the recorder adds the arguments after a colon, as in
        // "goPaneSecureWithChallengeForAuthType:/4".
        static const QStringList ends = {
            QStringLiteral("goPaneSecureWithChallengeForAuthType"), QStringLiteral("raiseTokenChoiceSheetWithTokens"),
            QStringLiteral("goPaneLoginAndPassword"), QStringLiteral("handleAuthRequestFailureWithInfo"),
            QStringLiteral("displayFileUploadInProgress"), QStringLiteral("updateGetBalancesInProgressWithMessage")};
        // Runs the event loop between the looks at the list, which the network replies need in
        // order to arrive. After 8 seconds without a match the result is false.
        return QTest::qWaitFor([&] {
            // Starts at callsBefore, so that an earlier step's end is not taken for this one's. In
            // secondStep the first step has already recorded its code pane; a search from 0 would
            // return at once.
            for (qsizetype i = callsBefore; i < sheet_.calls.size(); ++i) {
                for (const QString& end : ends) {
                    if (sheet_.calls.at(i).startsWith(end))
                        return true;
                }
            }
            return false;
        }, 8000);
    }

    // Both login steps post to the same path, so a finished two-step login yields two entries. The
    // logout and a redirect's target do not contain this part and are not counted.
    QList<zvtest::RecordedRequest> loginRequests()
    {
        QList<zvtest::RecordedRequest> found;
        for (const auto& request : peer_.requests()) {
            if (request.path.contains("/offlinetool/"))
                found.append(request);
        }
        return found;
    }

    // Waits, because the logout goes out after the call that ended the step and reaches the peer
    // later. init() empties the peer's list, so a logout recorded in an earlier test cannot
    // satisfy it.
    bool loggedOut()
    {
        return QTest::qWaitFor([this] {
            for (const auto& request : peer_.requests()) {
                if (request.path.endsWith("/root/extras/logout"))
                    return true;
            }
            return false;
        }, 5000);
    }

    // Joins the alerts into one text, so that a test can search for a phrase without knowing which
    // alert, title or body holds it.
    QString alertTexts() const
    {
        QString texts;
        for (const auto& alert : sheet_.alerts)
            texts += alert.title + QLatin1Char('\n') + alert.text + QLatin1Char('\n');
        return texts;
    }

private slots:
    // Runs once before the first test. The peer takes the place of the five banks under their own
    // host names, so the connectors use their real URLs.
    void initTestCase()
    {
        QStringList hosts;
        for (const ZVNCLXBank& bank : ZVNCLXBanks::banks())
            hosts << bank.defaultHost;
        peer_.setHostNames(hosts);
        QVERIFY2(peer_.start(), qPrintable(peer_.errorString()));
        QVERIFY(peer_.relayProxyPort() > 0);
        ZVNConnectorTestNetwork network;
        network.active = true;
        network.authority = peer_.certificateAuthority();
        // The default hosts end in .invalid and do not resolve. With an HTTP proxy the name is
        // passed on to the proxy and not looked up here, so the request reaches the peer on the
        // loopback address.
        network.proxy = QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), peer_.relayProxyPort());
        // Applies to the connector class as a whole, and so to the connectors of all tests that
        // follow, until cleanupTestCase replaces it.
        ZVNConnector::installTestNetwork(network);
    }

    void cleanupTestCase()
    {
        ZVNConnector::installTestNetwork(ZVNConnectorTestNetwork());
    }

    // Runs before each test function and each data row, so a row's counts of calls, alerts and
    // requests start at zero.
    void init()
    {
        sheet_ = core_Sheet();
        store_.text.clear();
        // The assignment destroys the previous log. That is possible here because cleanup() has
        // already uninstalled it, so the global pointer does not refer to a destroyed object.
        log_ = std::make_unique<ZVNBankConnectionLog>(&store_);
        ZVNBankConnectionLog::install(log_.get());
        peer_.clearRequests();
    }

    void cleanup()
    {
        // The connector goes first, while the log is still installed, so that anything it writes
        // while being destroyed still has a log to go to.
        connector_.reset();
        ZVNBankConnectionLog::install(nullptr);
    }

    // The five banks are registered under their class names and known to the connection table, with
    // their clearings.
    void banksRegistered()
    {
        // Called here and again in sheetShowsPictureAndAsksBeforeOpening, so that either test can
        // also be run alone.
        registerBankConnectors();
        const QStringList codes = {"BKB", "AKB", "KBSG", "CLER", "RAIF"};
        // Paired with the codes by position: BKB with 770, AKB with 761 and so on to RAIF with
        // 80000. A new bank needs an entry at the same index in both lists.
        const QStringList clearings = {"770", "761", "781", "8440", "80000"};
        for (qsizetype i = 0; i < codes.size(); ++i) {
            const QString className = QStringLiteral("ZVNConnector") + codes.at(i);
            QVERIFY2(ZVNConnectorDelegatesManager::hasConnectorFactory(className), qPrintable(className));
            QCOMPARE(ZVNConnectorTable::classNameForClearingHead(clearings.at(i)), className);
            QCOMPARE(ZVNConnectorTable::classNameForShortName(codes.at(i)), className);
            QCOMPARE(ZVNCLXBanks::bankForCode(codes.at(i))->clearing, clearings.at(i));
        }
    }

    // The first step's answer, in the order of its table: failed exchange, unreadable, refused, then the
    // login methods offered.
    void firstStep_data()
    {
        // In these rows posts is the number of login posts expected, with 0 for "do not count", an
        // empty alertHolds skips the text check, and logout says whether the step has to end in a
        // logout.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QJsonArray>("routes");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("lastCall");
        QTest::addColumn<int>("posts");
        QTest::addColumn<QString>("alertHolds");
        QTest::addColumn<bool>("logout");
        // The recorder writes challenge, slash, kind. An SMS has no challenge to show, so nothing
        // stands before the slash, and 4 is the kind given in the option.
        const QString sms = QStringLiteral("goPaneSecureWithChallengeForAuthType:/4");
        QTest::newRow("one SMS option") << "BKB" << core_routes("BKB", core_settings(R"({"options": [["SMS", 4, "+41 79"]]})"))
                                        << "secret" << sms << 1 << "" << false;
        // With a choice to make, the login stops at the token sheet after one post; the 2 after
        // the colon is the number of options.
        QTest::newRow("two options") << "BKB" << core_routes("BKB", core_settings(
                                            R"({"options": [["SMS", 4, "+41 79"], ["LIST", 1, "Liste"]], "listNo": "17"})"))
                                     << "secret" << "raiseTokenChoiceSheetWithTokens:2" << 1 << "" << false;
        // The picture is computed, so it is inserted separately and not written into the JSON
        // text.
        QJsonObject photo = core_settings(R"({"options": [["PHOTO", "100000000000", "App"]]})");
        photo.insert(QStringLiteral("photoTAN"), QString::fromLatin1(core_photoTAN()));
        // A single photoTAN option is picked without asking the user: a second post names the
        // method, and its answer brings the picture. That makes two posts before the code pane,
        // which gets the Base64 text and the kind 100000000000.
        QTest::newRow("lone photoTAN chosen at once") << "BKB"
            << core_routes("BKB", photo) << "secret"
            << QStringLiteral("goPaneSecureWithChallengeForAuthType:%1/100000000000").arg(QString::fromLatin1(core_photoTAN()))
            << 2 << "" << false;
        // An answer with neither options nor a kind still leads to the code pane, with -1 as the
        // kind.
        QTest::newRow("no option, no kind") << "AKB" << core_routes("AKB") << "secret"
                                            << "goPaneSecureWithChallengeForAuthType:/-1" << 1 << "" << false;
        // The number stays text on its way to the pane, so the leading zero of 017 survives.
        QTest::newRow("list number") << "KBSG" << core_routes("KBSG", core_settings(R"({"authType": 1, "listNo": "017"})"))
                                     << "secret" << "goPaneSecureWithChallengeForAuthType:017/1" << 1 << "" << false;
        QTest::newRow("refused with the bank's text") << "CLER"
            << core_routes("CLER") << "wrong" << "goPaneLoginAndPassword" << 1 << "Vertrag oder Passwort falsch" << false;
        // Without a text from the bank the alert is made up from the code: "Error: 7", a line
        // break and the general message.
        QTest::newRow("ErrorCode 7 without StatusMsg") << "BKB"
            << core_routes("BKB", core_settings(R"({"refusal": {"code": 7}})")) << "wrong" << "goPaneLoginAndPassword" << 1
            << QStringLiteral("Error: 7\n") + localizedMiscString(QStringLiteral("clxGenericCodeNotFound")) << false;
        // A route with a fixed body and no handler. The answer comes through but cannot be read as
        // a login answer, so the user is back at the login pane; firstStep also requires an alert
        // for that.
        QTest::newRow("HTML answer") << "BKB"
            << QJsonArray{QJsonObject{{"path", "/ebankingLogin/login/offlinetool/"},
                                      {"body", "<html><body><p>Bitte warten & neu laden</body>"},
                                      {"contentType", "text/html"}}}
            << "secret" << "goPaneLoginAndPassword" << 1 << "" << false;
        // The login post is redirected to a page that answers 503. The count stays 1, because
        // loginRequests() leaves out the page's path. The logout route is added since a failed
        // exchange is followed by a logout.
        QTest::newRow("maintenance 503") << "BKB"
            << QJsonArray{QJsonObject{{"path", "/ebankingLogin/login/offlinetool/"}, {"redirect", "/maintenance.html"}},
                          QJsonObject{{"path", "/maintenance.html"}, {"status", 503}, {"body", "down"}},
                          core_routes("BKB").first()}
            << "secret" << "handleAuthRequestFailureWithInfo:ZVNLogin1Error" << 1
            << localizedMiscString(QStringLiteral("clxServerMaintainedDown")) << true;
        // The peer closes the connection without an answer. The number of attempts is up to the
        // network layer, hence 0 for posts.
        QTest::newRow("connection dropped") << "BKB"
            << QJsonArray{QJsonObject{{"path", "/ebankingLogin/login/offlinetool/"}, {"drop", true}},
                          core_routes("BKB").first()}
            << "secret" << "handleAuthRequestFailureWithInfo:ZVNLogin1Error" << 0 << "" << true;
        // The peer does receive the post, so it counts as 1, but its answer is held back beyond
        // the time-out that firstStep shortens for this row by its name. Renaming the row would
        // leave it with 10.0.
        QTest::newRow("silence") << "BKB"
            << QJsonArray{QJsonObject{{"path", "/ebankingLogin/login/offlinetool/"}, {"delay", 3}},
                          core_routes("BKB").first()}
            << "secret" << "handleAuthRequestFailureWithInfo:ZVNLogin1Error" << 1
            << localizedMiscString(QStringLiteral("clxLoginTimedOut")) << true;
    }
    void firstStep()
    {
        QFETCH(QString, code);
        QFETCH(QJsonArray, routes);
        QFETCH(QString, password);
        QFETCH(QString, lastCall);
        QFETCH(int, posts);
        QFETCH(QString, alertHolds);
        QFETCH(bool, logout);
        QVERIFY(peer_.setRoutes(routes));
        core_Bank& connector = connect(code, QStringLiteral("4711"), password);
        // Only the silent bank's row waits for the time-out; the others must not meet it on a loaded machine.
        connector.timeout = QLatin1String(QTest::currentDataTag()) == QLatin1String("silence") ? 0.5 : 10.0;
        connector.authRequest();
        QVERIFY2(waitForStepEnd(), qPrintable(sheet_.calls.join(" | ")));
        QCOMPARE(sheet_.calls.last(), lastCall);
        if (posts > 0) // (the network layer may try a dropped connection again)
            QCOMPARE(loginRequests().size(), posts);
        // Refusals reach the user as alerts and failed exchanges as the message in the failure
        // info. Joining both lets one check cover the two ways.
        QString shown = alertTexts();
        for (const QVariantMap& failure : sheet_.failures)
            shown += failure.value(QStringLiteral("message")).toString();
        if (!alertHolds.isEmpty())
            QVERIFY2(shown.contains(alertHolds), qPrintable(shown));
        // A refusal leads back to the login pane with an alert and without a displayMessageForInfo
        // call. The log entry is polled for, since it need not be written yet when the pane call
        // is seen.
        if (lastCall == QLatin1String("goPaneLoginAndPassword")) {
            QCOMPARE(sheet_.calls.filter(QStringLiteral("displayMessageForInfo")).size(), 0);
            QVERIFY(!sheet_.alerts.isEmpty());
            QTRY_VERIFY(store_.text.contains(localizedMiscString(QStringLiteral("logType2"))));
        }
        // True for the photoTAN row alone. Its second post carries the chosen method and nothing
        // else: contract and password are not sent again.
        if (posts == 2) {
            const auto second = loginRequests().last();
            QCOMPARE(second.formFields(), (QList<QPair<QString, QString>>{{"AuthOptionMethod", "PHOTO"}}));
        }
        if (logout) {
            QVERIFY(loggedOut());
        } else {
            // A logout would have been sent by the handler that ended the step.
            QCoreApplication::processEvents();
            QVERIFY(!store_.text.contains(localizedMiscString(QStringLiteral("logType7"))));
        }
        // No password byte in what the user saw or the bank log kept.
        QVERIFY(!shown.contains(password));
        QVERIFY(!store_.text.contains(password));
    }

    // The second step's answer: the login completes (and the data requests start), or the code is refused.
    void secondStep_data()
    {
        // An empty list in expected means that the login completes; otherwise it holds the
        // beginnings of the sheet's calls in their order.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<QString>("tan");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("alertHolds");
        const QJsonObject sms = core_settings(R"({"options": [["SMS", 4, "+41 79"]]})");
        QTest::newRow("right code") << "BKB" << sms << "123456" << QStringList() << "";
        // RAIF's contract holds number and clearing, so the peer is told the whole of 4711-80808,
        // the same value secondStep logs in with.
        QTest::newRow("RAIF right code") << "RAIF" << core_settings(R"({"options": [["SMS", 4, "+41 79"]], "login": "4711-80808"})")
                                         << "123456" << QStringList() << "";
        // The peer refuses this code without a text of its own, so the alert shows the
        // application's message 83b. The next row adds a text, and there the bank's words are
        // expected.
        QTest::newRow("wrong code") << "AKB" << sms << "654321"
                                    << QStringList{"showConnectorAlert", "goPaneLoginAndPassword"}
                                    << localizedAlertString(QStringLiteral("83b"));
        QJsonObject refused = sms;
        refused.insert("tanRefusal", QJsonObject{{"code", 9}, {"statusMsg", "Code abgelaufen"}});
        QTest::newRow("code refused with text") << "CLER" << refused << "654321"
                                                << QStringList{"showConnectorAlert", "goPaneLoginAndPassword"}
                                                << "Code abgelaufen";
    }
    void secondStep()
    {
        QFETCH(QString, code);
        QFETCH(QJsonObject, settings);
        QFETCH(QString, tan);
        QFETCH(QStringList, expected);
        QFETCH(QString, alertHolds);
        QVERIFY(peer_.setRoutes(core_routes(code, settings)));
        core_Bank& connector = connect(code, code == QLatin1String("RAIF") ? QStringLiteral("4711-80808") : QStringLiteral("4711"));
        connector.authRequest();
        QVERIFY(waitForStepEnd());
        // The rows all offer a single SMS option, so each has to stand at the code pane before the
        // code is entered.
        QCOMPARE(sheet_.calls.last(), QStringLiteral("goPaneSecureWithChallengeForAuthType:/4"));
        // Marks where the second step's calls begin; the wait and the search below start here.
        const qsizetype before = sheet_.calls.size();
        // The code has to be set before login(), which sends it.
        connector.setSecure(tan);
        connector.login();
        // A completed login makes none of the calls waitForStepEnd looks for, so success is
        // awaited in the bank log instead.
        if (expected.isEmpty()) {
            // The login is complete: the bank log says so, and nothing more is asked of the sheet.
            QTRY_VERIFY(store_.text.contains(localizedMiscString(QStringLiteral("logType1"))));
            QCOMPARE(sheet_.calls.mid(before), QStringList());
        } else {
            QVERIFY2(waitForStepEnd(before), qPrintable(sheet_.calls.join(" | ")));
        }
        // The expected calls, in order, among the sheet's calls of this step.
        qsizetype next = before;
        // Other calls may stand between the expected ones. With calls A, X, B and expected A, B
        // the search passes over X and succeeds; with B before A it runs off the end and fails.
        for (const QString& call : expected) {
            while (next < sheet_.calls.size() && !sheet_.calls.at(next).startsWith(call))
                ++next;
            QVERIFY2(next < sheet_.calls.size(), qPrintable(call + " in " + sheet_.calls.mid(before).join(" | ")));
            // Steps past the match, so that one recorded call cannot satisfy two expected ones.
            ++next;
        }
        if (!alertHolds.isEmpty())
            QVERIFY2(alertTexts().contains(alertHolds), qPrintable(alertTexts()));
        const auto posts = loginRequests();
        // One post for contract and password, one for the code; a repeated or extra post fails
        // here.
        QCOMPARE(posts.size(), 2);
        // RAIF's form names the code field TAN0, the other banks' forms TAN.
        const QString field = code == QLatin1String("RAIF") ? QStringLiteral("TAN0") : QStringLiteral("TAN");
        QCOMPARE(posts.last().formFields(), (QList<QPair<QString, QString>>{{field, tan}}));
        // The session cookie the bank set came back with the code.
        QVERIFY(!posts.last().cookies().value("CLXSESSION").isEmpty());
        QVERIFY(!alertTexts().contains(tan) && !store_.text.contains(tan));
        // The session cookie's value must not get into the log either. This relies on the check
        // above that the value is not empty, because a text search for an empty string succeeds.
        QVERIFY(!store_.text.contains(QString::fromLatin1(posts.last().cookies().value("CLXSESSION"))));
    }

    // Passwords with the characters a form gives meaning to reach the bank as typed: the bank reads the
    // body as a browser's form (parse_qsl) and accepts the login only when the password is intact.
    void passwordsAsTyped_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        // Sent unescaped, this would be read as two password fields, "a" and "b".
        QTest::newRow("ampersand and equals") << "BKB" << "4711" << "a&password=b";
        // Sent unescaped, the plus would become a blank and %25 a percent sign, so the bank would
        // read "100% 2B%".
        QTest::newRow("plus and percent") << "BKB" << "4711" << "100%+2B%25";
        QTest::newRow("blank and hash") << "BKB" << "4711" << "two words #1 ?x";
        // Has to go out as UTF-8 bytes, each escaped: ü as %C3%BC and € as %E2%82%AC.
        QTest::newRow("non-ASCII") << "BKB" << "4711" << QString::fromUtf8("Grüezi€");
        // The same trap with RAIF's own field name, PWD.
        QTest::newRow("RAIF ampersand and plus") << "RAIF" << "55-80808" << "a&PWD=b+c%";
    }
    void passwordsAsTyped()
    {
        QFETCH(QString, code);
        QFETCH(QString, login);
        QFETCH(QString, password);
        QJsonObject settings = core_settings(R"({"options": [["SMS", 4, "+41 79"]]})");
        // The peer is told exactly what is typed below, so reaching the code pane already shows
        // that both values arrived intact.
        settings.insert("login", login);
        settings.insert("password", password);
        QVERIFY(peer_.setRoutes(core_routes(code, settings)));
        connect(code, login, password).authRequest();
        QVERIFY(waitForStepEnd());
        QCOMPARE(sheet_.calls.last(), QStringLiteral("goPaneSecureWithChallengeForAuthType:/4"));
        // The body, read back as a form, holds the fields of the bank's form in order.
        const auto fields = loginRequests().first().body;
        // QUrlQuery does not apply the form rule that a plus means a blank. With the plus escaped
        // here, it reads as a literal plus, so "two words" matches only if the blanks were sent as
        // %20.
        QUrlQuery query(QString::fromLatin1(fields).replace(QLatin1Char('+'), QStringLiteral("%2B")));
        QStringList names;
        for (const auto& item : query.queryItems(QUrl::FullyDecoded))
            names << item.first;
        if (code == QLatin1String("RAIF")) {
            QCOMPARE(names, (QStringList{"lang", "CID_NUM", "CID_CLEAR", "PWD"}));
            // RAIF sends the contract in two fields: 55-80808 goes out as 55 and 80808, and
            // joining them with the dash must give the login back.
            QCOMPARE(query.queryItemValue("CID_NUM", QUrl::FullyDecoded) + "-"
                         + query.queryItemValue("CID_CLEAR", QUrl::FullyDecoded),
                     login);
            QCOMPARE(query.queryItemValue("PWD", QUrl::FullyDecoded), password);
        } else {
            QCOMPARE(names, (QStringList{"lang", "contractid", "password"}));
            QCOMPARE(query.queryItemValue("password", QUrl::FullyDecoded), password);
        }
    }

    // A character UTF-8 cannot carry refuses the login before anything is sent.
    void unencodablePasswordSendsNothing()
    {
        QVERIFY(peer_.setRoutes(core_routes("BKB")));
        // 0xD800 is the first half of a surrogate pair. Without its second half it is no
        // character, and UTF-8 has no encoding for it.
        connect("BKB", QStringLiteral("4711"), QStringLiteral("abc") + QChar(0xD800)).authRequest();
        QVERIFY(waitForStepEnd());
        QCOMPARE(sheet_.calls.last(), QStringLiteral("goPaneLoginAndPassword"));
        QVERIFY2(alertTexts().contains(localizedMiscString(QStringLiteral("clxUnencodableCharacter"))),
                 qPrintable(alertTexts()));
        // Looks at the complete list, not just the login posts, so a logout would fail the test
        // too.
        QVERIFY(peer_.requests().isEmpty());
    }

    // RAIF's contract split at its one dash; anything else sends both halves empty.
    void raifContract_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("clearing");
        QTest::newRow("number-clearing") << "123456-80808" << "123456" << "80808";
        QTest::newRow("no dash") << "12345680808" << "" << "";
        // With two dashes it is not clear where the number ends, so neither half is guessed.
        QTest::newRow("two dashes") << "1-2-3" << "" << "";
    }
    void raifContract()
    {
        QFETCH(QString, login);
        QFETCH(QString, number);
        QFETCH(QString, clearing);
        // Static functions, so the split is tested without a connector or the peer.
        QCOMPARE(ZVNConnectorCLX::cidNumInContract(login), number);
        QCOMPARE(ZVNConnectorCLX::cidClearInContract(login), clearing);
    }

    // What the banks declare to the sheet: RAIF's own login labels and its accounts named without matching;
    // the same flags for all five otherwise.
    void bankConstants()
    {
        for (const ZVNCLXBank& bank : ZVNCLXBanks::banks()) {
            // Replaces the connector of the previous round; the reference must not be kept beyond
            // the loop body.
            core_Bank& connector = connect(bank.code);
            const bool raif = bank.code == QLatin1String("RAIF");
            QCOMPARE(connector.bank(), bank.code);
            QCOMPARE(connector.loginLabel(), localizedMiscString(raif ? QStringLiteral("loginLabel-RAIF")
                                                                      : QStringLiteral("loginLabel-default")));
            QCOMPARE(connector.passwordLabel(), localizedMiscString(raif ? QStringLiteral("passwordLabel-RAIF")
                                                                         : QStringLiteral("passwordLabel-default")));
            // The one flag in this list that differs between the banks.
            QCOMPARE(connector.needsMatch(), !raif);
            QVERIFY(!connector.mayLog());
            QVERIFY(connector.supportsAllMT940());
            QVERIFY(!connector.wantsCamt053Downloads());
            QVERIFY(connector.resendSMSButtonShouldBeHidden());
        }
        QCOMPARE(connect("BKB").bankLong(), QStringLiteral("Basler Kantonalbank"));
    }

    // Each bank's URLs, sent exactly as concatenated ("//" included), and its cookie domain.
    void bankAddresses_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("loginPath");
        QTest::addColumn<QString>("logoutPath");
        QTest::addColumn<QString>("cookieDomain");
        // The double slash is part of the expected path; tidying the URL would make this row fail.
        QTest::newRow("BKB") << "BKB" << "/ebankingLogin/login/offlinetool/" << "/ebanking//root/extras/logout" << ".bkb.ebanking.invalid";
        QTest::newRow("AKB") << "AKB" << "/ebankingLogin/offlinetool/" << "/akbClientCustomer/ibf/root/extras/logout" << ".akb.ebanking.invalid";
        QTest::newRow("KBSG") << "KBSG" << "/login/offlinetool/" << "/sgkbClientCustomer/ibf/root/extras/logout" << ".kbsg.ebanking.invalid";
        QTest::newRow("CLER") << "CLER" << "/ebankingLogin/login/offlinetool/" << "/ebanking//root/extras/logout" << ".cler.ebanking.invalid";
        // RAIF has no path before /offlinetool/ or /root, and its cookie domain is the bare host,
        // while the other four have a leading dot.
        QTest::newRow("RAIF") << "RAIF" << "/offlinetool/" << "/root/extras/logout" << "raif.ebanking.invalid";
    }
    void bankAddresses()
    {
        QFETCH(QString, code);
        QFETCH(QString, loginPath);
        QFETCH(QString, logoutPath);
        QFETCH(QString, cookieDomain);
        QVERIFY(peer_.setRoutes(core_routes(code, core_settings(R"({"options": [["SMS", 4, "+41 79"]]})"))));
        // RAIF's contract needs its dash to be split at all, even with nothing after it; a login
        // without one would send both halves empty.
        core_Bank& connector = connect(code, code == QLatin1String("RAIF") ? QStringLiteral("4711-") : QStringLiteral("4711"));
        QCOMPARE(connector.baseURLString(), QStringLiteral("https://") + core_host(code));
        QCOMPARE(connector.domain(), core_host(code));
        QCOMPARE(connector.cookiesDomains(), QStringList{cookieDomain});
        connector.authRequest();
        QVERIFY(waitForStepEnd());
        // Leaving the code pane after the first step has to log out at the bank, which gives the
        // test a logout without a complete login.
        connector.cancelPaneSecure();
        QVERIFY(loggedOut());
        const auto requests = peer_.requests();
        // The requests stand in the order of arrival, with the login first and the logout last.
        // Comparing the raw path shows any change made to it on the way.
        QCOMPARE(requests.first().path, loginPath.toUtf8());
        QCOMPARE(requests.last().path, logoutPath.toUtf8());
        QCOMPARE(requests.last().body, QByteArray("output=xml"));
        QCOMPARE(requests.first().header("Content-Type"), QByteArray("application/x-www-form-urlencoded; charset=UTF-8"));
        // The entry firstStep requires to be absent when no logout was sent. It is written after
        // the request has gone out, so it is polled for, as is the end of the session.
        QTRY_VERIFY(store_.text.contains(localizedMiscString(QStringLiteral("logType7"))));
        QTRY_VERIFY(!connector.hasUrlSession());
    }

    // However the bank answers the logout, the connection's end follows: the messages fetched are filed
    // (the result pane's OK waits for them) and the session goes.
    void logoutEndsTheConnection_data()
    {
        QTest::addColumn<QJsonObject>("logout");
        // The regular logout route, answered by the peer's handler.
        QTest::newRow("answered") << core_routes("KBSG").first().toObject();
        QTest::newRow("connection dropped") << QJsonObject{{"path", "/sgkbClientCustomer/ibf/root/extras/logout"}, {"drop", true}};
        QTest::newRow("error page") << QJsonObject{{"path", "/sgkbClientCustomer/ibf/root/extras/logout"}, {"status", 500}};
    }
    void logoutEndsTheConnection()
    {
        QFETCH(QJsonObject, logout);
        QJsonArray routes = core_routes("KBSG", core_settings(R"({"options": [["SMS", 4, "+41 79"]]})"));
        // Index 0 is the logout in the array core_routes() returns; the login route at index 1
        // stays as it is.
        routes.replace(0, logout);
        QVERIFY(peer_.setRoutes(routes));
        core_Bank& connector = connect("KBSG");
        connector.authRequest();
        QVERIFY(waitForStepEnd());
        // Puts one fetched message in the queue, so that the logoff happens with something still
        // to be filed.
        connector.eDocumentsToParse().append(QByteArray("<MESSAGEDOWNLOAD_RESPONSE/>"));
        connector.logoff();
        QTRY_COMPARE(connector.filings, 1);
        QVERIFY(sheet_.called(QStringLiteral("disablePaneBalanceResultOKButton")));
        QTRY_VERIFY(!connector.hasUrlSession());
        // A second logoff (the sheet's, after the upload's) sends nothing more.
        const qsizetype sent = peer_.requests().size();
        connector.logoff();
        // Lets work that is already queued run, so that a second logout would have its chance to
        // start before the count is compared.
        QCoreApplication::processEvents();
        QCOMPARE(peer_.requests().size(), sent);
        QCOMPARE(sheet_.calls.filter(QStringLiteral("disablePaneBalanceResultOKButton")).size(), 1);
        QCOMPARE(connector.filings, 1);
    }

    // The language field: the interface's when the bank speaks it, else the system's, else German; BKB
    // German or English, KBSG German.
    void language_data()
    {
        // The first two columns are the interface's and the system's language; platform is what
        // AKB is expected to send, followed by BKB and KBSG.
        QTest::addColumn<QString>("interface");
        QTest::addColumn<QLocale::Language>("system");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("bkb");
        QTest::addColumn<QString>("kbsg");
        // AKB does not take the interface's English and falls back to the system's French; BKB
        // takes English directly.
        QTest::newRow("en, system fr") << "en" << QLocale::French << "fr" << "en" << "de";
        // Neither setting gives AKB a language it speaks, so it ends at German.
        QTest::newRow("en, system en") << "en" << QLocale::English << "de" << "en" << "de";
        // AKB speaks Italian and takes it from the interface. BKB speaks neither of the two
        // languages, and English is expected there.
        QTest::newRow("it, system fr") << "it" << QLocale::French << "it" << "en" << "de";
        QTest::newRow("de, system it") << "de" << QLocale::Italian << "de" << "de" << "de";
    }
    void language()
    {
        QFETCH(QString, interface);
        QFETCH(QLocale::Language, system);
        QFETCH(QString, platform);
        QFETCH(QString, bkb);
        QFETCH(QString, kbsg);
        // A default-constructed QLocale is a copy of the current default, so this keeps the
        // setting to be put back.
        const QLocale before;
        const QByteArray forced = qgetenv("ZOLVAN_LANGUAGE");
        qputenv("ZOLVAN_LANGUAGE", interface.toLatin1());
        QLocale::setDefault(QLocale(system, QLocale::Switzerland));
        // The three values are read first and compared after locale and environment are restored.
        // A failing QCOMPARE leaves the function at once and would otherwise pass the changed
        // language on to the tests that follow.
        const QString akbLanguage = connect("AKB").language();
        const QString bkbLanguage = connect("BKB").language();
        const QString kbsgLanguage = connect("KBSG").language();
        QLocale::setDefault(before);
        qputenv("ZOLVAN_LANGUAGE", forced);
        QCOMPARE(akbLanguage, platform);
        QCOMPARE(bkbLanguage, bkb);
        QCOMPARE(kbsgLanguage, kbsg);
    }

    // The address a refused login names is offered to the user only when it is https on the bank's site.
    void addressOfRefusal_data()
    {
        // The tail is what follows the answer's closing tag; an empty offered means that nothing
        // may be offered.
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<QString>("offered");
        const QString host = core_host("BKB");
        // The quotation mark after URL= stands inside an attribute that is itself quoted, so the
        // markup is not well formed; the address has to be found all the same.
        QTest::newRow("bank page") << ("<meta http-equiv=\"refresh\" content=\"0; URL=\"https://" + host.toUtf8() + "/news\">")
                                   << QStringLiteral("https://%1/news").arg(host);
        QTest::newRow("bank subdomain") << ("URL='https://www." + host.toUtf8() + "/x'>")
                                        << QStringLiteral("https://www.%1/x").arg(host);
        QTest::newRow("plain http") << ("URL=\"http://" + host.toUtf8() + "/\">") << "";
        QTest::newRow("other host") << QByteArray("URL=\"https://bank.example.net/login\">") << "";
        // The host ends in the bank's name as text but is a different site. A comparison of
        // endings has to respect the dot between the labels.
        QTest::newRow("look-alike host") << ("URL=\"https://evil" + host.toUtf8() + "/\">") << "";
        QTest::newRow("script") << QByteArray("URL=\"javascript:alert(1)\">") << "";
        QTest::newRow("nothing after the marker") << QByteArray("URL=>") << "";
        // The address itself would be acceptable, but without the closing bracket it counts as cut
        // off and is not offered.
        QTest::newRow("no closing bracket") << ("URL=\"https://" + host.toUtf8() + "/") << "";
    }
    void addressOfRefusal()
    {
        QFETCH(QByteArray, tail);
        QFETCH(QString, offered);
        core_Bank& connector = connect("BKB", QStringLiteral("4711"), QStringLiteral("wrong"));
        // Called directly with a finished answer, so these rows need neither routes nor a login
        // exchange.
        connector.openBankInBrowserWithResponse("<Answer><ErrorCode>3</ErrorCode></Answer>" + tail);
        if (offered.isEmpty())
            QVERIFY(sheet_.offered.isEmpty());
        else
            QCOMPARE(sheet_.offered, QList<QUrl>{QUrl(offered)});
    }

    // Through the bank: a refused login whose answer names the bank's page offers it, once.
    void refusalOffersBankPage()
    {
        const QString page = QStringLiteral("https://%1/news").arg(core_host("BKB"));
        QJsonObject settings;
        // The extra part carries the tag with the page's address, in the same form as the "bank
        // page" row of addressOfRefusal.
        settings.insert("refusal", QJsonObject{{"code", 3}, {"statusMsg", "Vertrag gesperrt"},
                                               {"extra", "<meta content=\"0; URL=\"" + page + "\">"}});
        QVERIFY(peer_.setRoutes(core_routes("BKB", settings)));
        connect("BKB", QStringLiteral("4711"), QStringLiteral("wrong")).authRequest();
        QVERIFY(waitForStepEnd());
        QCOMPARE(sheet_.calls.last(), QStringLiteral("goPaneLoginAndPassword"));
        QVERIFY2(alertTexts().contains(QStringLiteral("Vertrag gesperrt")), qPrintable(alertTexts()));
        // Comparing the whole list also catches a second offer of the same page.
        QCOMPARE(sheet_.offered, QList<QUrl>{QUrl(page)});
    }

    // The connection sheet of the application with the bank's connector: a photoTAN challenge (Base64, as
    // the reader hands it on) shows its picture; a bank page is opened only after the user said yes.
    void sheetShowsPictureAndAsksBeforeOpening()
    {
        registerBankConnectors();
        // Declared before the manager, which holds its address, and so destroyed after it.
        core_View view;
        ZVNConnectorDelegatesManager manager;
        manager.setView(&view);
        // Replaces the check for a connection, so the result does not depend on the machine's
        // network.
        manager.setInternetReachable([] { return true; });
        ZVNConnector* connector = manager.connectorForClassName(QStringLiteral("ZVNConnectorBKB"));
        QVERIFY(connector);
        QCOMPARE(connector->bank(), QStringLiteral("BKB"));
        manager.setIsGetBalancesOnly(false);
        manager.setCurrentConnector(connector);
        // Goes the user's way, from the orders summary over its OK to the login pane, so that the
        // challenge below arrives in the state a real login has.
        manager.goPaneOrdersSummary();
        manager.okPaneOrders();
        QCOMPARE(manager.currentPane(), ZVNConnectionPanes::loginPassword);
        // The kind is written as a long long because 100000000000 does not fit in 32 bits.
        manager.goPaneSecureWithChallengeForAuthType(QString::fromLatin1(core_photoTAN()), 100000000000LL);
        QTRY_COMPARE(manager.currentPane(), ZVNConnectionPanes::secureQrCode);
        const QImage shown = view.images.value(QStringLiteral("qrCodeView"));
        // The picture has to arrive unscaled and in its own colour; the pixel lies inside the 12
        // by 12 area.
        QCOMPARE(shown.size(), QSize(12, 12));
        QCOMPARE(QColor(shown.pixel(5, 5)), QColor(Qt::darkCyan));

        QList<QUrl> opened;
        // Stands in for the browser and reports success. It writes to a local list by reference,
        // so it must not stay installed after this function ends.
        ZVNConnectorDelegatesManager::setBankPageOpener([&opened](const QUrl& url) {
            opened << url;
            return true;
        });
        const QUrl page(QStringLiteral("https://%1/news").arg(core_host("BKB")));
        // The view's answer is still no: the question is put, with the full address in it, but
        // nothing opens.
        manager.offerToOpenBankPage(page);
        QCOMPARE(view.questions.size(), 1);
        QVERIFY(view.questions.first().contains(page.toString()));
        QVERIFY(opened.isEmpty());
        view.answerOpen = true;
        manager.offerToOpenBankPage(page);
        // Taken out again before the last comparison, which leaves the function if it fails.
        ZVNConnectorDelegatesManager::setBankPageOpener({});
        // Two offers and one yes give one opened page.
        QCOMPARE(opened, QList<QUrl>{page});
    }

    // What a bank writes reaches the window as plain text: markup stays visible and no link is followed.
    void bankTextsShownAsPlainText()
    {
        ZVNConnectorDelegatesManager manager;
        ZVNConnectionSheet sheet(manager, nullptr, nullptr);
        const QString text = QStringLiteral("<b>Gesperrt</b> <a href=\"https://elsewhere.example/\">hier</a>");
        // Neither call waits for the user, so both boxes exist afterwards and can be found by
        // their object names.
        sheet.showAlert(QStringLiteral("Login"), text, false);
        sheet.showOpenQuestion(QStringLiteral("Open?"), text, [](bool) {});
        for (const char* name : {"connectionSheetAlert", "connectionSheetOpenQuestion"}) {
            auto* box = sheet.findChild<QMessageBox*>(QLatin1String(name));
            QVERIFY2(box, name);
            const QList<QLabel*> labels = box->findChildren<QLabel*>();
            // Without this flag the test would pass if no label held the text, since the checks in
            // the loop would then not run.
            bool shown = false;
            for (const QLabel* label : labels) {
                // The label has to hold the text with its tags unchanged; the plain format then
                // makes it display them as characters.
                if (label->text() == text) {
                    shown = true;
                    QCOMPARE(label->textFormat(), Qt::PlainText);
                    QVERIFY(!label->openExternalLinks());
                }
            }
            QVERIFY2(shown, name);
            box->close();
        }
    }

    // Until a host is configured the bank's address is a reserved name that never resolves; a configured
    // host (with its port) replaces it in every URL, and its name is the cookie domain.
    void hostByConfiguration()
    {
        const QString code = QStringLiteral("AKB");
        QVERIFY(core_host(code).endsWith(QLatin1String(".invalid")));
        QCOMPARE(connect(code).authrequestURLString(),
                 QStringLiteral("https://%1/ebankingLogin/offlinetool/").arg(core_host(code)));
        ServiceHosts hosts;
        QString error;
        // The address is stored under the bank's key and written to a file by save(); the
        // connector built after that uses it.
        QVERIFY2(hosts.setAddress(ZVNConnector::serviceHostsKeyForBank(code), QUrl("https://ebanking.akb-test.ch:8443"),
                                  &error),
                 qPrintable(error));
        QVERIFY2(hosts.save(&error), qPrintable(error));
        core_Bank& connector = connect(code);
        // The results are collected before anything is compared, because the file has to be gone
        // by then: a failing comparison leaves the function, and the configured host would stay in
        // force for later tests.
        const QString fqdn = connector.fqdn();
        const QString domain = connector.domain();
        const QStringList cookies = connector.cookiesDomains();
        const QString login = connector.authrequestURLString();
        const QString data = connector.dataTransferURLString(QStringLiteral("mt940download?x=1"));
        const bool subdomainIsBank = connector.isBankAddress(QUrl("https://www.ebanking.akb-test.ch/x"));
        // A name below the configured host belongs to the bank, but the domain above it does not,
        // since other sites may share it.
        const bool parentIsBank = connector.isBankAddress(QUrl("https://akb-test.ch/x"));
        QFile::remove(ServiceHosts::filePath());
        QVERIFY(subdomainIsBank);
        QVERIFY(!parentIsBank);
        // The host keeps its port here and in the URLs; domain and cookie domain go without it.
        QCOMPARE(fqdn, QStringLiteral("ebanking.akb-test.ch:8443"));
        QCOMPARE(domain, QStringLiteral("ebanking.akb-test.ch"));
        QCOMPARE(cookies, QStringList{".ebanking.akb-test.ch"});
        QCOMPARE(login, QStringLiteral("https://ebanking.akb-test.ch:8443/ebankingLogin/offlinetool/"));
        // The argument is appended as given, with its query, to the client path and
        // /root/datatransfer/.
        QCOMPARE(data, QStringLiteral("https://ebanking.akb-test.ch:8443/akbClientCustomer/ibf/root/datatransfer/mt940download?x=1"));
    }
};

ZV_TEST_CLASS(TestCLXLogin)
#include "tst_CLXLogin.moc"
