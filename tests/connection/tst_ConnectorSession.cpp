// A test bank's connector against the local peer, reached under the bank's host names through the peer's
// CONNECT relay with TLS verified against those names.
#include "ConnectionSheetFakeView.h"
#include "ConnectorSheetRecorder.h"
#include "HttpsPeer.h"
#include "MemoryKeychain.h"
#include "PeerBankConnector.h"
#include "TestMain.h"
#include "connection/ZVNBankConnectionLog.h"
#include "connection/ZVNConnectionClock.h"
#include "connection/ZVNPasswordManager.h"
#include "connection/sheet/ZVNConnectionPaneState.h"
#include "connection/sheet/ZVNConnectorDelegatesManager.h"
#include "connection/sheet/ZVNConnectorTable.h"
#include "foundation/AccountRulesProvider.h"
#include "foundation/DataTreePaths.h"
#include "foundation/Localization.h"
#include "foundation/ZVNDebugLogManager.h"
#include "model/MyAccount.h"
#include "platform/Archive.h"
#include "platform/PropertyList.h"
#include "rules/AccountRules.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

const QString sessionIban = QStringLiteral("CH9300762011623852957");
// The space, slash, ampersand and non-ASCII letter all change under form encoding, percent
// encoding and UTF-8, so a wrong encoding shows up when the peer's decoded form field is compared
// with this value.
const QString sessionPassword = QStringLiteral("Sommer 24/&ü");
const QString sessionTan = QStringLiteral("482913");
// Handed out by the login answer in the X-Session-Id header and expected back as the content of
// the upload's "session" part.
const QString sessionId = QStringLiteral("SID-7c1d2e3f90");
// Set as JSESSIONID by the login route; the TAN and logoff routes demand it, so a request that
// lost the cookie is refused by the peer.
const QString sessionCookie = QStringLiteral("JSX-a8f3k2Lq");

// Keeps the binder's log in memory, so a test reads what was logged straight from `text`. `shared`
// is only a path, which init() sets for each test; the shared log itself is a file.
class SessionLogStore : public ZVNBankConnectionLog::Store
{
public:
    QString text;
    QString shared;
    QString binderLog() const override { return text; }
    void setBinderLog(const QString& value) override { text = value; }
    QString binderName() const override { return QStringLiteral("Household"); }
    QString sharedLogPath() const override { return shared; }
};

// The account rules the application installs, as far as the download folders ask them.
class SessionAccountRules : public AccountRulesProvider
{
public:
    // The leading :: selects the free function from the rules. Without it the member would call
    // itself without end.
    bool isSwissIBAN(const QString& text) const override { return ::isSwissIBAN(text); }
};

// A file that cannot be opened reads as empty, just like a file with no bytes. Callers who must
// tell the two apart check for existence first.
QByteArray sessionRead(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The smallest route the peer takes here. Callers add optional keys such as cookies, headers,
// status, delay or body to the returned object.
QJsonObject sessionRoute(const char* method, const char* path)
{
    return QJsonObject{{QStringLiteral("method"), QLatin1String(method)},
                       {QStringLiteral("path"), QLatin1String(path)}};
}

// One key for three places: the row added to the connector table, the registered factory and the
// lookup in newSheetRun(). They must agree, or the lookup does not reach the factory.
const QString sessionConnectorClass = QStringLiteral("ZVNConnectorPeerTST");

// Runs `act` once, at the moment an answer of the session is queued for delivery and before it is delivered:
// what a user's click meets when the bank answered a few milliseconds before it.
class SessionQueuedAnswerTrap : public QObject
{
public:
    std::function<void()> act;
    bool sprung = false;
    // Qt delivers queued slot calls as MetaCall events, and a filter sees an event before its
    // target does. `act` therefore runs while the answer is already posted but not yet handled.
    // Returning false lets the event continue, so the test proves that the session itself ignores
    // it.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (!sprung && event->type() == QEvent::MetaCall) {
            // Set before the call, because `act` may cause further queued calls on the watched
            // object and must not be entered again.
            sprung = true;
            act();
        }
        return false;
    }
};

} // namespace

// Runs real connectors against one local HTTPS peer that is started once for all tests. Some tests
// drive a connector directly and read its reports from `sheet_`; others put the real sheet manager
// in front of it through SheetRun. Routes decide how the bank answers, and the peer's recorded
// requests show what was really sent. The network, log and clock are process-wide, so init()
// installs what a test needs and cleanup() takes it away again.
class TestConnectorSession : public QObject
{
    Q_OBJECT

    zvtest::HttpsPeer peer_;
    QTemporaryDir folder_;
    std::unique_ptr<SessionLogStore> store_;
    // Works on a raw pointer to `store_`. Being declared after it, the log is destroyed first when
    // the test object goes.
    std::unique_ptr<ZVNBankConnectionLog> log_;
    // Shared by all connectors from newConnector(), so with two connectors in one test the calls
    // and alerts of both land here.
    zvtest::ConnectorSheetRecorder sheet_;
    SessionAccountRules rules_;

    // With `trusted` false the peer's authority is left out, so its certificate cannot be
    // verified. The relay port is read here, which means the peer must have been started before.
    void useNetwork(bool trusted)
    {
        ZVNConnectorTestNetwork network;
        network.active = true;
        if (trusted)
            network.authority = peer_.certificateAuthority();
        network.proxy =
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), peer_.relayProxyPort());
        ZVNConnector::installTestNetwork(network);
    }

    std::unique_ptr<PeerBankConnector> newConnector()
    {
        auto connector = std::make_unique<PeerBankConnector>();
        connector->setConnectorDelegatesManager(&sheet_);
        setUpConnector(*connector);
        return connector;
    }

    // Used for connectors made directly and for those made by the sheet's manager, so both kinds
    // log in with the same contract, login ID and password.
    void setUpConnector(PeerBankConnector& connector)
    {
        auto account = std::make_shared<MyAccount>();
        account->setMyIBAN(sessionIban);
        account->setMyTelebankingContract(QStringLiteral("4711"));
        connector.setupWithMyAccount(account, false);
        connector.setLoginID(QStringLiteral("4711"));
        connector.setPassword(sessionPassword);
    }

    // The position of the routes matters: secretsNeverLogged() replaces the TAN route by its index
    // 1. `statement` becomes the body of the plain download.
    QJsonArray bankRoutes(const QByteArray& statement)
    {
        QJsonObject login = sessionRoute("POST", "/login");
        login[QStringLiteral("cookies")] = QJsonObject{{QStringLiteral("JSESSIONID"), sessionCookie}};
        login[QStringLiteral("headers")] = QJsonObject{{QStringLiteral("X-Session-Id"), sessionId}};
        QJsonObject tan = sessionRoute("POST", "/tan");
        tan[QStringLiteral("requireCookies")] = QJsonObject{{QStringLiteral("JSESSIONID"), sessionCookie}};
        QJsonObject plain = sessionRoute("GET", "/statement/plain");
        // Base64 carries the statement's bytes through the JSON route unchanged, whatever their
        // encoding or line ends.
        plain[QStringLiteral("bodyBase64")] = QString::fromLatin1(statement.toBase64());
        plain[QStringLiteral("contentType")] = QStringLiteral("application/octet-stream");
        // The name climbs out of its folder on purpose. Only its last part,
        // 2024013120240101-1.STA, may be used, and loginDownloadUpload() looks for exactly that
        // file inside the account folder.
        plain[QStringLiteral("headers")] =
            QJsonObject{{QStringLiteral("Content-Disposition"),
                         QStringLiteral("attachment; filename=\"../../2024013120240101-1.STA\"")}};
        QJsonObject upload = sessionRoute("POST", "/upload");
        upload[QStringLiteral("body")] = QStringLiteral("2 orders accepted");
        return {login, tan, plain, upload};
    }

    // `count` is the total of finished steps since the connector was made, not the number of
    // further steps. The extra round of events afterwards delivers what the completion itself has
    // queued.
    void waitForFinished(PeerBankConnector& connector, int count)
    {
        QTRY_VERIFY_WITH_TIMEOUT(connector.finished >= count, 30000);
        QCoreApplication::processEvents();
    }

    // The real connection sheet (with a window that only records) driving the test bank's connector.
    struct SheetRun
    {
        // Declared before the manager, which keeps a pointer to it, so the view is still there
        // while the manager is being destroyed.
        zvtest::ConnectionSheetFakeView view;
        MemoryKeychain keyring;
        ZVNConnectorDelegatesManager manager;
        // The pointer the manager handed out, not owned by this struct. It is null when the lookup
        // gives no connector, so tests check it before use.
        PeerBankConnector* connector = nullptr;
    };

    // The run lives on the heap because the manager holds the address of the view inside it;
    // returning the unique_ptr leaves that address unchanged.
    std::unique_ptr<SheetRun> newSheetRun()
    {
        auto run = std::make_unique<SheetRun>();
        run->manager.setView(&run->view);
        // Answers the reachability question with a fixed yes, so the sheet's behaviour does not
        // depend on the network of the machine running the tests.
        run->manager.setInternetReachable([] { return true; });
        run->manager.setPasswordManager(std::make_shared<ZVNPasswordManager>());
        ZVNPasswordManager::setCurrentBinderNameProvider([] { return QStringLiteral("Household"); });
        // The static cast is valid only because the factory registered for this class name in
        // initTestCase() makes a PeerBankConnector.
        run->connector =
            static_cast<PeerBankConnector*>(run->manager.connectorForClassName(sessionConnectorClass));
        if (run->connector)
            setUpConnector(*run->connector);
        return run;
    }

    // From the start of the sheet to the code pane, the bank's session cookie set by the login.
    bool sheetUpToSecondFactor(SheetRun& run, bool balancesOnly)
    {
        // The balances road opens the login pane directly, the other one passes the orders summary
        // first. Both then fill the two fields before pressing OK. The result is false when the
        // code pane does not appear within 30 seconds, so callers must check it.
        run.manager.setIsGetBalancesOnly(balancesOnly);
        run.manager.setCurrentConnector(run.connector);
        if (balancesOnly) {
            run.manager.goPaneLoginAndPassword();
        } else {
            run.manager.goPaneOrdersSummary();
            run.manager.okPaneOrders();
        }
        run.view.texts[QStringLiteral("loginField")] = QStringLiteral("4711");
        run.view.texts[QStringLiteral("passwordField")] = sessionPassword;
        run.manager.okPaneLoginAndPassword();
        return QTest::qWaitFor([&] { return run.manager.currentPane() == ZVNConnectionPanes::secureSms; },
                               30000);
    }

    // Returns as soon as the code is submitted, without waiting for the bank. Callers rely on this
    // to look at the sheet while the answer is still on its way.
    void sheetSendsTan(SheetRun& run)
    {
        run.view.texts[QStringLiteral("secureSMSField")] = sessionTan;
        run.manager.okPaneSecureSMS();
    }

    // `logoffDelay` is in seconds; zero leaves the key out and the bank answers at once. The
    // required cookie makes the bank refuse a logoff that is sent after the session's jar was
    // already emptied.
    QJsonArray bankRoutesWithLogoff(double logoffDelay)
    {
        QJsonArray routes = bankRoutes("x");
        QJsonObject logoff = sessionRoute("POST", "/logoff");
        logoff[QStringLiteral("requireCookies")] = QJsonObject{{QStringLiteral("JSESSIONID"), sessionCookie}};
        logoff[QStringLiteral("body")] = QStringLiteral("bye");
        if (logoffDelay > 0)
            logoff[QStringLiteral("delay")] = logoffDelay;
        routes << logoff;
        return routes;
    }

private slots:
    void initTestCase()
    {
        ZVNConnectorTableRow row;
        row.className = sessionConnectorClass;
        row.shortName = QStringLiteral("PTST");
        row.clearingHeads = {QStringLiteral("231")};
        row.tab = 61;
        row.texts = QStringLiteral("TST");
        ZVNConnectorTable::addRow(row);
        // The factory makes a new connector for each request, so sheet runs do not share session
        // state.
        ZVNConnectorDelegatesManager::registerConnectorFactory(
            sessionConnectorClass, [] { return std::make_unique<PeerBankConnector>(); });
        // The names are set before the start so that the peer can serve them from its first
        // connection. other.bank.ch must stay out of this list, because the "name not admitted"
        // row of failures() depends on it.
        peer_.setHostNames({QStringLiteral("ebanking.testbank.ch"), QStringLiteral("files.testbank.ch")});
        QVERIFY2(peer_.start(), qPrintable(peer_.errorString()));
        QVERIFY(peer_.relayProxyPort() > 0);
        // Installs a plain pointer to a member of this object, so cleanupTestCase() has to take it
        // out before the object is destroyed.
        AccountRulesProvider::install(&rules_);
    }

    // Undoes the process-wide registrations of initTestCase(), so that no table row, factory or
    // rules pointer outlives this test class.
    void cleanupTestCase()
    {
        AccountRulesProvider::install(nullptr);
        ZVNConnectorDelegatesManager::unregisterConnectorFactory(sessionConnectorClass);
        ZVNConnectorTable::removeAddedRows();
    }

    void init()
    {
        // A new recorder for each test and data row, since several tests count alerts exactly and
        // would trip over those of an earlier one.
        sheet_ = zvtest::ConnectorSheetRecorder();
        store_ = std::make_unique<SessionLogStore>();
        // The name holds the test function but not the data row, so the rows of one function write
        // to the same shared log.
        store_->shared =
            folder_.filePath(QStringLiteral("SharedBankLogs-%1.plist").arg(QTest::currentTestFunction()));
        log_ = std::make_unique<ZVNBankConnectionLog>(store_.get());
        ZVNBankConnectionLog::install(log_.get());
        // The verified network is the default; the "unknown authority" row of failures() replaces
        // it later in its own body.
        useNetwork(true);
        peer_.clearRequests();
    }

    // Qt Test calls this after a failed test as well. That matters for the clock:
    // sheetLogsOffWithTheSession() sets it a minute ahead, and left in place it would shorten time
    // limits in the tests that follow.
    void cleanup()
    {
        ZVNConnectionClock::install({});
        ZVNBankConnectionLog::install(nullptr);
        ZVNConnector::installTestNetwork(ZVNConnectorTestNetwork());
    }

    // Login, second factor, downloads and upload: cookies kept within the connector, the bank's files
    // stored byte for byte under plain names in the account folder (unpacked when zipped or gzipped), the
    // upload's parts as the bank decodes them.
    void loginDownloadUpload()
    {
        ZV_REQUIRE_SHARED(mt940, "data/samples/mt940/wolph/betterplace__sepa_mt9401.sta");
        ZV_REQUIRE_SHARED(camt, "data/samples/camt053/sepa_file_parser/valid_example_v4.xml");
        const QByteArray statement = sessionRead(mt940);
        const QByteArray camtBytes = sessionRead(camt);
        QJsonArray routes = bankRoutes(statement);
        QJsonObject zipped = sessionRoute("GET", "/statement/zip");
        // The entry name inside the archive decides the name of the stored file: the test later
        // expects camt.xml, although the request path ends in zip.
        zipped[QStringLiteral("bodyBase64")] =
            QString::fromLatin1(Archive::zipData(camtBytes, QStringLiteral("camt.xml"))->toBase64());
        zipped[QStringLiteral("contentType")] = QStringLiteral("application/zip");
        QTemporaryDir gzFolder;
        QFile raw(gzFolder.filePath(QStringLiteral("s")));
        QVERIFY(raw.open(QIODevice::WriteOnly) && raw.write(camtBytes) == camtBytes.size());
        // Closing writes out buffered bytes. gzipFile() opens the file by its name and could
        // otherwise find it incomplete.
        raw.close();
        QVERIFY(Archive::gzipFile(raw.fileName(), raw.fileName() + QStringLiteral(".gz")));
        QJsonObject gzipped = sessionRoute("GET", "/statement/gz");
        gzipped[QStringLiteral("bodyBase64")] =
            QString::fromLatin1(sessionRead(raw.fileName() + QStringLiteral(".gz")).toBase64());
        gzipped[QStringLiteral("contentType")] = QStringLiteral("application/octet-stream");
        // Here the header gives the name: camt2.xml.gz must end up unpacked as camt2.xml, beside
        // the camt.xml from the zip and not over it.
        gzipped[QStringLiteral("headers")] = QJsonObject{
            {QStringLiteral("Content-Disposition"), QStringLiteral("attachment; filename=camt2.xml.gz")}};
        routes << zipped << gzipped;
        QVERIFY(peer_.setRoutes(routes));

        const QString folder = downloadsFolderPath() + QStringLiteral("/TST/") + sessionIban;
        // Files left by an earlier run would satisfy the existence checks below even if nothing
        // were downloaded now.
        QDir(folder).removeRecursively();
        auto connector = newConnector();
        connector->authRequest();
        // The totals run through the whole test: login 1, TAN 2, three downloads up to 5, upload
        // 6, and the TAN sent after the logoff 7.
        waitForFinished(*connector, 1);
        QVERIFY2(sheet_.called(QStringLiteral("goPaneSecureSMS")),
                 qPrintable(sheet_.calls.join(QLatin1Char(' '))));
        connector->setSecure(sessionTan);
        connector->login();
        waitForFinished(*connector, 2);
        QVERIFY2(sheet_.called(QStringLiteral("goPaneBalancesDownloadResult")),
                 qPrintable(sheet_.calls.join(QLatin1Char(' '))));
        for (const char* path : {"/statement/plain", "/statement/zip", "/statement/gz"}) {
            // Taken before the download starts, so the wait is for this very step and cannot be
            // met by an earlier one.
            const int before = connector->finished;
            connector->download(QString::fromLatin1(path));
            waitForFinished(*connector, before + 1);
        }
        QVERIFY2(QFile::exists(folder + QStringLiteral("/2024013120240101-1.STA")),
                 qPrintable(QDir(folder).entryList().join(QLatin1Char(' ')) + QLatin1Char(' ') +
                            sheet_.calls.join(QLatin1Char(' ')) +
                            (sheet_.alerts.isEmpty() ? QString() : sheet_.alerts.first().text)));
        QCOMPARE(sessionRead(folder + QStringLiteral("/2024013120240101-1.STA")), statement);
        QCOMPARE(sessionRead(folder + QStringLiteral("/camt.xml")), camtBytes);
        QCOMPARE(sessionRead(folder + QStringLiteral("/camt2.xml")), camtBytes);
        // One success for each of the three downloads; the packed ones count once, not once for
        // the archive and again for its content.
        QCOMPARE(sheet_.lastSuccess.size(), 3);
        QVERIFY(sheet_.lastFailure.isEmpty());

        connector->uploadPaymentsFileImmediately();
        waitForFinished(*connector, 6);
        QVERIFY(connector->paymentsUploadSucceeded());
        QCOMPARE(sheet_.alerts.last().text, QStringLiteral("2 orders accepted"));

        const QList<zvtest::RecordedRequest> requests = peer_.requests();
        // Login, TAN, three downloads and the upload make six. The peer lists them in order of
        // arrival, which is why index 0 is the login, 1 the TAN and the last one the upload.
        QVERIFY(requests.size() >= 6);
        QCOMPARE(requests[0].formFields().value(1).second, sessionPassword);
        QCOMPARE(requests[1].cookies().value("JSESSIONID"), sessionCookie.toLatin1()); // kept for the TAN
        const zvtest::RecordedRequest& upload = requests.last();
        QCOMPARE(upload.parts.size(), 2);
        QCOMPARE(upload.parts[0].name, QStringLiteral("session"));
        QCOMPARE(upload.parts[0].content, sessionId.toUtf8());
        // Quotes would end the quoted file name in the part's header, so they travel as %22. The
        // name expected here is pain001 %22März%22.xml, with the umlaut intact.
        QCOMPARE(upload.parts[1].fileName,
                 QStringLiteral("pain001 \"März\".xml").replace(QLatin1Char('"'), QStringLiteral("%22")));
        QCOMPARE(upload.parts[1].content, QByteArray("<Document>ü</Document>"));

        // The logoff ends the session with its cookies: a new exchange carries none.
        connector->finalizeLogoff();
        QVERIFY(!connector->hasUrlSession());
        connector->login();
        // The bank refuses this TAN for want of the cookie, but a refused step counts as finished
        // too, so the total still reaches 7.
        waitForFinished(*connector, 7);
        QVERIFY(peer_.requests().last().cookies().isEmpty());
    }

    // Each connector has its own jar: another connector of the same bank never sends this one's cookies.
    void jarsAreSeparate()
    {
        QVERIFY(peer_.setRoutes(bankRoutes("x")));
        auto first = newConnector();
        auto second = newConnector();
        first->authRequest();
        waitForFinished(*first, 1);
        // login() sends the TAN request, here without a login of its own. The first connector
        // already holds the cookie by now, so a shared jar would send it along and the bank would
        // accept.
        second->login();
        waitForFinished(*second, 1);
        QVERIFY(peer_.requests().last().cookies().isEmpty());
        QCOMPARE(sheet_.alerts.size(), 1); // the second one's TAN refused: "missing cookie"
        QVERIFY(sheet_.alerts.first().text.contains(QStringLiteral("missing cookie")));
    }

    // Failures end the step with their message and a bank-log entry.
    void failures_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("textPart");
        QTest::newRow("status 400") << "400" << localizedAlertString(QStringLiteral("55a"))
                                    << "400 (bad request)";
        // The null QString means that the text is not checked. It has to be null and not merely
        // empty, because failures() asks isNull().
        QTest::newRow("idle peer") << "idle" << localizedAlertString(QStringLiteral("300a")) << QString();
        QTest::newRow("off-host redirect")
            << "redirect" << localizedAlertString(QStringLiteral("55a")) << "refused";
        QTest::newRow("unknown authority")
            << "authority" << localizedAlertString(QStringLiteral("55a")) << QString();
        QTest::newRow("name not admitted")
            << "name" << localizedAlertString(QStringLiteral("55a")) << QString();
    }
    void failures()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, title);
        QFETCH(QString, textPart);
        QJsonObject login = sessionRoute("POST", "/login");
        if (scenario == QLatin1String("400")) {
            login[QStringLiteral("status")] = 400;
            login[QStringLiteral("body")] = QStringLiteral("contract blocked");
        } else if (scenario == QLatin1String("idle")) {
            // Four seconds against the connector's timeout of one second set below, so the step
            // ends by the timeout and not by the answer.
            login[QStringLiteral("delay")] = 4;
        } else if (scenario == QLatin1String("redirect")) {
            login[QStringLiteral("redirect")] = QStringLiteral("https://evil.example/steal");
        }
        QVERIFY(peer_.setRoutes({login}));
        if (scenario == QLatin1String("authority"))
            useNetwork(false);
        auto connector = newConnector();
        connector->timeout = 1.0;
        // authRequest() goes to the bank's own host, so this row builds its request by hand. The
        // completion counts the step and shows the message itself, which lets the common checks
        // below apply to it as well.
        if (scenario == QLatin1String("name")) {
            HttpRequest request = connector->requestWithURL(
                PeerBankConnector::at(QStringLiteral("/login"), QStringLiteral("other.bank.ch")));
            connector->sendRequest(request, QStringLiteral("x"), [&](const HttpResponse& response) {
                ++connector->finished;
                connector->displayMessageForInfo({{QStringLiteral("type"), QStringLiteral("ZVNLogin1Error")},
                                                  {QStringLiteral("message"), response.errorString}});
            });
        } else {
            connector->authRequest();
        }
        waitForFinished(*connector, 1);
        QCOMPARE(sheet_.alerts.size(), 1);
        QCOMPARE(sheet_.alerts.first().title, title);
        if (!textPart.isNull())
            QVERIFY2(sheet_.alerts.first().text.contains(textPart), qPrintable(sheet_.alerts.first().text));
        QVERIFY(sheet_.called(QStringLiteral("enableLoginAndPasswordOKButton")));
        // The alert's full text must be in the binder's log, so what the user saw can be found
        // again later.
        QVERIFY(store_->text.contains(sheet_.alerts.first().text));
        // With an unknown authority or a wrong name the TLS handshake fails before any HTTP is
        // sent, so the peer must have recorded nothing. A redirect is different: the login that
        // was redirected did reach the peer, and its requests are not restricted here.
        if (scenario == QLatin1String("redirect") || scenario == QLatin1String("authority") ||
            scenario == QLatin1String("name"))
            QVERIFY(peer_.requests().isEmpty() || scenario == QLatin1String("redirect"));
    }

    // No secret byte reaches the debug file, the bank logs or an alert, whether the connector strips its
    // own copies or not, even when the bank echoes them.
    void secretsNeverLogged_data()
    {
        QTest::addColumn<bool>("strip");
        QTest::newRow("stripping on") << true;
        QTest::newRow("stripping off") << false;
    }
    void secretsNeverLogged()
    {
        QFETCH(bool, strip);
        // Each row gets its own debug file, so neither can pass or fail on the output of the
        // other.
        const QString debugFile = folder_.filePath(QStringLiteral("debug-%1.log").arg(strip));
        qputenv(ZVNDebugLogManager::switchVariable(), QFile::encodeName(debugFile));
        QJsonArray routes = bankRoutes("x");
        QJsonObject echoTan = sessionRoute("POST", "/tan");
        echoTan[QStringLiteral("status")] = 403;
        echoTan[QStringLiteral("echo")] = true;
        // Index 1 is the TAN route in bankRoutes(). Its replacement answers 403 and echoes the
        // request, so the secret code comes back inside the very error text that is shown and
        // logged.
        routes[1] = echoTan;
        QVERIFY(peer_.setRoutes(routes));
        auto connector = newConnector();
        connector->forceLog = true;
        connector->strip = strip;
        connector->authRequest();
        waitForFinished(*connector, 1);
        connector->setSecure(sessionTan);
        connector->login();
        waitForFinished(*connector, 2);
        // Done before the checks, because a failing check returns from the function and would
        // leave the debug log switched on for later tests.
        qunsetenv(ZVNDebugLogManager::switchVariable());

        QFileInfo info(debugFile);
        QVERIFY(info.exists());
        // Only the group and other bits are kept by the mask, so the result is 0 exactly when
        // nobody but the owner can read or write the file.
        QCOMPARE(int(info.permissions() &
                     (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther)),
                 0);
        const QByteArray debug = sessionRead(debugFile);
        // An empty debug file would contain no secret either. This line proves that the log was
        // really written, as the check for non-empty alerts does for the echo.
        QVERIFY(debug.contains("Handles cookies"));
        QByteArray shared = sessionRead(store_->shared);
        const QByteArray binder = store_->text.toUtf8();
        QByteArray alerts;
        for (const auto& alert : sheet_.alerts)
            alerts += alert.text.toUtf8();
        QVERIFY(!alerts.isEmpty());
        ZVNSecretMasker forms; // every form each secret can take
        // The login and password pair is listed on its own because its Base64 form does not reveal
        // the password's. The prefix "4711:" has 5 bytes, not a multiple of 3, so the password's
        // bytes fall into different groups of four characters.
        const QList<QString> secrets{sessionPassword, sessionTan, sessionId, sessionCookie,
                                     QStringLiteral("4711:") + sessionPassword};
        for (const QString& secret : secrets) {
            const QByteArray utf8 = secret.toUtf8();
            // Plain, percent-encoded, and Base64 with and without padding. In the password, for
            // example, the space becomes %20, the ampersand %26 and ü %C3%BC, so a search for the
            // plain text alone would miss it.
            const QList<QByteArray> kinds{utf8, QUrl::toPercentEncoding(secret), utf8.toBase64(),
                                          utf8.toBase64(QByteArray::OmitTrailingEquals)};
            for (const QByteArray& kind : kinds) {
                QVERIFY2(!debug.contains(kind), kind.constData());
                QVERIFY2(!shared.contains(kind), kind.constData());
                QVERIFY2(!binder.contains(kind), kind.constData());
                QVERIFY2(!alerts.contains(kind), kind.constData());
            }
        }
    }

    // However the sheet ends a logged-in session, the bank receives the logout with the session's cookie,
    // its answer reaches the connector, and the session is dropped afterwards: when the logoff answers, or
    // at the bound when the bank keeps silent.
    void sheetLogsOffWithTheSession_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("silentBank");
        // The number of logoff requests the connector sends in a row, and so the number the peer
        // must have recorded at the end.
        QTest::addColumn<int>("logoffSteps");
        QTest::newRow("end of a balances connection") << "balances" << false << 1;
        QTest::newRow("second factor cancelled") << "cancel code" << false << 1;
        QTest::newRow("upload result closed") << "upload" << false << 1;
        QTest::newRow("second factor cancelled, bank silent") << "cancel code" << true << 1;
        QTest::newRow("upload result closed, logoff in two steps") << "upload" << false << 2;
    }
    void sheetLogsOffWithTheSession()
    {
        QFETCH(QString, road);
        QFETCH(bool, silentBank);
        QFETCH(int, logoffSteps);
        QVERIFY(peer_.setRoutes(bankRoutesWithLogoff(silentBank ? 4 : 0)));
        auto run = newSheetRun();
        QVERIFY(run->connector);
        PeerBankConnector& connector = *run->connector;
        connector.logoffSteps = logoffSteps;
        QVERIFY(sheetUpToSecondFactor(*run, road == QLatin1String("balances")));
        // This bank logs off on every way to the login pane, so also once before the balances' login.
        if (road == QLatin1String("balances"))
            QVERIFY(QTest::qWaitFor([&] { return connector.logoffAnswers == 1; }, 10000));
        // The baseline for the final counts. Together with clearing the requests it limits the
        // checks to the logoff that the chosen road causes.
        const int answersBefore = connector.logoffAnswers;
        peer_.clearRequests();
        if (road == QLatin1String("cancel code")) {
            run->manager.cancelPaneSecure();
            QCOMPARE(run->manager.currentPane(), ZVNConnectionPanes::loginPassword);
        } else {
            sheetSendsTan(*run);
            // The login was the first finished step, the TAN is the second. Confirming the
            // balances then either ends the sheet or, on the upload road, starts the upload, which
            // finishes as the third.
            QVERIFY(QTest::qWaitFor([&] { return connector.finished >= 2; }, 30000));
            QCOMPARE(run->manager.currentPane(), ZVNConnectionPanes::downloadResult);
            run->manager.okPaneBalanceResult();
            if (road == QLatin1String("upload")) {
                QVERIFY(QTest::qWaitFor([&] { return connector.finished >= 3; }, 30000));
                QVERIFY(connector.paymentsUploadSucceeded());
                QCOMPARE(run->manager.currentPane(), ZVNConnectionPanes::uploadResult);
                run->manager.okFileUploadResult();
            }
            QCOMPARE(run->view.endedWith, 1);
        }
        // Reads the peer's list anew on each call, because it grows while the test waits. Matching
        // the start of the path takes in every step of a logoff in several steps.
        const auto logoffs = [&] {
            QList<zvtest::RecordedRequest> found;
            for (const zvtest::RecordedRequest& request : peer_.requests()) {
                if (request.path.startsWith("/logoff"))
                    found << request;
            }
            return found;
        };
        QVERIFY2(QTest::qWaitFor([&] { return !logoffs().isEmpty(); }, 10000), "no logout reached the bank");
        for (const zvtest::RecordedRequest& request : logoffs())
            QCOMPARE(request.cookies().value("JSESSIONID"), sessionCookie.toLatin1());
        if (silentBank) {
            // The logout is out but unanswered, so the session must still be held; dropping it now
            // would cut the request off.
            QVERIFY(connector.hasUrlSession());
            // A minute on by the connection clock, well past the bound, the bank still silent.
            ZVNConnectionClock::install([] { return QDateTime::currentDateTime().addSecs(60); });
            // Three seconds are fewer than the four the bank delays its answer, so the session has
            // to go because of the bound and not because of a late answer.
            QTRY_VERIFY_WITH_TIMEOUT(!connector.hasUrlSession(), 3000);
            QCOMPARE(connector.logoffAnswers, answersBefore);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!connector.hasUrlSession(), 10000);
            // Two steps still count as one answer: with logoffSteps 2 the peer sees two requests,
            // while logoffAnswers rises by 1 when the last step is done.
            QCOMPARE(connector.logoffAnswers, answersBefore + 1);
            QCOMPARE(logoffs().size(), logoffSteps);
        }
        // The next connection starts without the ended one's cookies.
        connector.login();
        // login() posts to /tan, so that path marks the new connection's request behind the
        // logoffs already in the list.
        QVERIFY(QTest::qWaitFor([&] { return peer_.requests().last().path == "/tan"; }, 10000));
        QVERIFY(peer_.requests().last().cookies().isEmpty());
    }

    // The bank answered, the answer waits in the queue, the user cancels: the sheet stays where Cancel put
    // it and the connector's completion never runs.
    void aCancelledConnectionsQueuedAnswerChangesNothing_data()
    {
        QTest::addColumn<QString>("cancelled");
        QTest::addColumn<QString>("paneAfter");
        QTest::newRow("code pane, code answered") << "code" << ZVNConnectionPanes::loginPassword;
        QTest::newRow("login pane, login answered") << "login" << ZVNConnectionPanes::ordersSummary;
    }
    void aCancelledConnectionsQueuedAnswerChangesNothing()
    {
        QFETCH(QString, cancelled);
        QFETCH(QString, paneAfter);
        QVERIFY(peer_.setRoutes(bankRoutesWithLogoff(0)));
        auto run = newSheetRun();
        QVERIFY(run->connector);
        PeerBankConnector& connector = *run->connector;
        // Declared after the run, so the trap is destroyed first and Qt removes it from the
        // session's filters by itself.
        SessionQueuedAnswerTrap trap;
        int finishedBefore = 0;
        trap.act = [&] {
            // Taken at the last moment before the cancel. Any later rise means that the cancelled
            // step's completion ran after all.
            finishedBefore = connector.finished;
            if (cancelled == QLatin1String("code"))
                run->manager.cancelPaneSecure();
            else
                run->manager.cancelPaneLoginAndPassword();
        };
        if (cancelled == QLatin1String("code")) {
            QVERIFY(sheetUpToSecondFactor(*run, false));
            // Installed only now, when the login's answer has been delivered; earlier, the trap
            // would spring on that one and not on the answer to the code.
            connector.urlSession().installEventFilter(&trap);
            sheetSendsTan(*run);
            QCOMPARE(run->manager.currentPane(), ZVNConnectionPanes::secureSms);
        } else {
            // sheetUpToSecondFactor() would wait until the login is answered and the code pane is
            // open, so this road takes the same steps itself and sets the trap just before OK.
            run->manager.setIsGetBalancesOnly(false);
            run->manager.setCurrentConnector(&connector);
            run->manager.goPaneOrdersSummary();
            run->manager.okPaneOrders();
            run->view.texts[QStringLiteral("loginField")] = QStringLiteral("4711");
            run->view.texts[QStringLiteral("passwordField")] = sessionPassword;
            connector.urlSession().installEventFilter(&trap);
            run->manager.okPaneLoginAndPassword();
        }
        QTRY_VERIFY_WITH_TIMEOUT(trap.sprung, 30000);
        // The trap springs before its event is delivered; this round lets the answer and anything
        // it queues go through before the sheet is checked.
        QCoreApplication::processEvents();
        QCOMPARE(run->manager.currentPane(), paneAfter);
        QCOMPARE(connector.finished, finishedBefore);
        QVERIFY(run->view.alerts.isEmpty());
        // Whatever follows (the logoff) changes nothing either.
        QTRY_VERIFY_WITH_TIMEOUT(!connector.hasUrlSession(), 10000);
        QCOMPARE(run->manager.currentPane(), paneAfter);
        QCOMPARE(connector.finished, finishedBefore);
    }

    // A streamed download: the body goes into a file of the connection's private folder as it arrives and
    // is handed over whole, or nothing of it is left. A connection that ends mid-way cancels it: no partial
    // file, and no completion.
    void downloadsStreamIntoThePrivateFolder_data()
    {
        QTest::addColumn<int>("bodySize");
        QTest::addColumn<qint64>("maximumSize");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<int>("error");
        // A maximum of 0 sets no bound, as this row's 300000 bytes arrive whole. The next row is a
        // single byte over its bound of 300000.
        QTest::newRow("whole") << 300000 << qint64(0) << "" << int(HttpErrorKind::None);
        QTest::newRow("over the bound") << 300001 << qint64(300000) << "" << int(HttpErrorKind::TooLarge);
        // An error of -1 marks the rows in which the completion must not run at all. Their 8000000
        // bytes are enough for the body to be still arriving when the first progress call comes.
        QTest::newRow("connection ends") << 8000000 << qint64(0) << "end" << -1;
        QTest::newRow("session killed") << 8000000 << qint64(0) << "kill" << -1;
        QTest::newRow("connector cleared") << 8000000 << qint64(0) << "clear" << -1;
    }
    void downloadsStreamIntoThePrivateFolder()
    {
        QFETCH(int, bodySize);
        QFETCH(qint64, maximumSize);
        QFETCH(QString, ending);
        QFETCH(int, error);
        QJsonObject route = sessionRoute("GET", "/statement/big");
        route[QStringLiteral("bodySize")] = bodySize;
        route[QStringLiteral("contentType")] = QStringLiteral("application/zip");
        QVERIFY(peer_.setRoutes({route}));
        auto connector = newConnector();
        // Asked for before the download, because the rows that end the connection check this path
        // after the folder may be gone.
        const QString folder = connector->privateTemporaryDirectoryPath();
        QVERIFY(!folder.isEmpty());
        bool done = false;
        HttpResponse answer;
        QString path;
        QList<qint64> received;
        connector->sendDownloadRequest(
            connector->requestWithURL(PeerBankConnector::at(QStringLiteral("/statement/big"))),
            QStringLiteral("statement"), maximumSize,
            [&](qint64 bytes, qint64) {
                received << bytes;
                // Only the first progress call ends the connection. Later ones would still be
                // recorded, and the check for exactly one entry would then fail.
                if (received.size() > 1 || ending.isEmpty())
                    return;
                // Mid-way: the first part of the body has arrived.
                if (ending == QLatin1String("end"))
                    connector->endUrlSession();
                else if (ending == QLatin1String("kill"))
                    connector->killUrlSession();
                else
                    connector->clear();
            },
            [&](const HttpResponse& response, const QString& file) {
                done = true;
                answer = response;
                path = file;
            });
        if (error < 0) {
            QTRY_VERIFY_WITH_TIMEOUT(!received.isEmpty(), 20000);
            // Gives a progress call or completion that was already queued the chance to run, so
            // that a late one is caught by the checks below.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            QVERIFY(!done);
            QCOMPARE(received.size(), 1);
            // Shows that the connection really ended mid-way: had the whole body come in one
            // piece, the row would prove nothing about partial files.
            QVERIFY(received.first() < bodySize);
            // Hidden files are included because a partial download could be kept under a hidden
            // name.
            QVERIFY(!QFileInfo::exists(folder) || QDir(folder).isEmpty(QDir::Files | QDir::Hidden));
            // Only clear() removes the private folder. Ending or killing the session deletes the
            // partial file but leaves the folder for further use.
            QCOMPARE(QFileInfo::exists(folder), ending != QLatin1String("clear"));
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
        QVERIFY2(int(answer.error) == error, qPrintable(answer.errorString));
        // The content went to the file, so the response carries no second copy of it in memory.
        QVERIFY(answer.body.isEmpty());
        const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        if (answer.error != HttpErrorKind::None) {
            QVERIFY(path.isEmpty());
            QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
            return;
        }
        QCOMPARE(QFileInfo(path).absolutePath(), folder);
        // Exactly one file, the one handed over: no partial or temporary file may remain beside
        // it.
        QCOMPARE(left, QStringList{QFileInfo(path).fileName()});
        QCOMPARE(sessionRead(path), QByteArray(bodySize, 'x'));
        // The last progress call must report the full size, so a progress display reaches its end.
        QCOMPARE(received.last(), qint64(bodySize));
        // What the caller did not take goes with the connection.
        connector->finalizeLogoff();
        QVERIFY(!QFileInfo::exists(path) && !QFileInfo::exists(folder));
    }
};

ZV_TEST_CLASS(TestConnectorSession)
#include "tst_ConnectorSession.moc"
