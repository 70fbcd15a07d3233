// The AVALOQ login against the local peer (tests/peers/avaloq_login.py): the requests of every step, the
// roads to the Cronto and SMS panes, the platform's refusals with their texts, the logoff that ends every
// failed login, the XSRF token, and the KBTG bank's constants.
#include "../connection/ConnectionSheetFakeView.h"
#include "CLXPictures.h"
#include "ConnectorSheetRecorder.h"
#include "ConnectorsPeerRun.h"
#include "HttpsPeer.h"
#include "MemoryKeychain.h"
#include "TestMain.h"
#include "connection/ZVNBankConnectionLog.h"
#include "connection/ZVNConnectorMessages.h"
#include "connection/ZVNEDocumentRules.h"
#include "connection/ZVNPasswordManager.h"
#include "connection/sheet/ZVNConnectionPaneState.h"
#include "connection/sheet/ZVNConnectorDelegatesManager.h"
#include "connection/sheet/ZVNConnectorTable.h"
#include "connectors/ZVNBankConnectors.h"
#include "connectors/avaloq/ZVNConnectorAVALOQ.h"
#include "foundation/Localization.h"
#include "foundation/ServiceHosts.h"
#include "foundation/ZVNDebugLogManager.h"
#include "model/MyAccount.h"
#include "platform/HttpSession.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

namespace {

// Common start of the login URLs. avqcore_routes registers the peer's routes under it and
// requestsTo compares recorded paths with it, so both take their suffix with a leading slash; the
// suffix "/" alone is the logout path.
const QString avqcore_authPath = QStringLiteral("/auth/rest/public/authentication");

// Lets a row write its peer settings as literal JSON. Text that does not parse gives an empty
// object and no error, so a typing slip in a row shows up only as a peer running without those
// settings.
QJsonObject avqcore_settings(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// A challenge image as the platform sends it: PNG bytes as Base64 text.
QString avqcore_png(QSize size, Qt::GlobalColor color)
{
    return QString::fromLatin1(clxtest::pngBytes(size, color).toBase64());
}

// Finds a header in a request that was built but not sent; recorded requests have their own
// header(). Names match in any case, as HTTP wants, and the first match wins. A missing header
// gives a null array, which isNull() tells apart from a header with an empty value.
QByteArray avqcore_header(const HttpRequest& request, const QByteArray& name)
{
    for (const auto& [key, value] : request.headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return QByteArray();
}

// The interface language a test forces, and its restoring.
std::optional<QByteArray> avqcore_language()
{
    // Unset and set-to-empty are kept apart: nullopt means the variable was not there at all, so
    // the restoring can remove it again and not leave an empty one behind.
    if (!qEnvironmentVariableIsSet("ZOLVAN_LANGUAGE"))
        return std::nullopt;
    return qgetenv("ZOLVAN_LANGUAGE");
}

void avqcore_restoreLanguage(const std::optional<QByteArray>& previous)
{
    if (previous)
        qputenv("ZOLVAN_LANGUAGE", *previous);
    else
        qunsetenv("ZOLVAN_LANGUAGE");
}

// The login routes of the KBTG bank, each with the same settings.
QJsonArray avqcore_routes(const QJsonObject& settings = {})
{
    // Path suffix, HTTP method and peer handler. The access route has to stay first, because
    // loginErrors picks it out by index 0 when a row asks for a delay. Both code checks share the
    // handler "otp", so one "otp" answer in the settings serves either path.
    const QList<std::tuple<QString, QString, QString>> routes = {
        {QStringLiteral("/applications/tkb-offline-tool/access/"), QStringLiteral("POST"),
         QStringLiteral("access")},
        {QStringLiteral("/password/check/"), QStringLiteral("POST"), QStringLiteral("password")},
        {QStringLiteral("/cronto/challenge/retrieve/"), QStringLiteral("POST"), QStringLiteral("cronto")},
        {QStringLiteral("/cronto/otp/check/"), QStringLiteral("POST"), QStringLiteral("otp")},
        {QStringLiteral("/mtan/otp/check/"), QStringLiteral("POST"), QStringLiteral("otp")},
        {QStringLiteral("/"), QStringLiteral("DELETE"), QStringLiteral("logout")}};
    QJsonArray array;
    for (const auto& [path, method, handler] : routes) {
        // Starts from a copy of the settings and adds the three route keys afterwards, so a
        // setting named path, method or handler could not displace the route's own value.
        QJsonObject route = settings;
        route.insert(QStringLiteral("path"), avqcore_authPath + path);
        route.insert(QStringLiteral("method"), method);
        route.insert(QStringLiteral("handler"), QStringLiteral("avaloq_login:") + handler);
        array.append(route);
    }
    return array;
}

// The recording sheet; back on the login pane it does what the application's sheet does: the connection's
// exchanges end, then the connector may log off.
class avqcore_Sheet : public zvtest::ConnectorSheetRecorder
{
public:
    // Not owned. connect() points it at the current connector and cleanup() clears it before that
    // connector is destroyed; while it is null the sheet only records.
    ZVNConnector* connector = nullptr;
    void goPaneLoginAndPassword() override
    {
        // Recorded first, so waitForStepEnd sees the pane call whatever the connector does next.
        // The session is ended before the logoff, so that the ending concerns the login's
        // exchanges and not the logout request sent after them.
        ConnectorSheetRecorder::goPaneLoginAndPassword();
        if (connector) {
            connector->endUrlSession();
            connector->logoffIfNeededAfterGoingPaneLoginAndPassword();
        }
    }
};

// The connection window, keeping the images it shows.
class avqcore_View : public zvtest::ConnectionSheetFakeView
{
public:
    // Keyed by outlet name; a later image for the same outlet replaces the earlier one.
    QHash<QString, QImage> images;
    void setImage(const QString& outlet, const QImage& image) override { images[outlet] = image; }
};

// The KBTG connector with a time-out a test can shorten.
class avqcore_Bank : public ZVNConnectorKBTG
{
public:
    // Seconds. The default equals the bank's own value, which kbtgBank checks on the plain class;
    // loginErrors sets it before authRequest(), and its time-out row uses 0.4.
    double timeout = 180.0;
    bool log = false; // the debug log, which the bank itself never writes
    double timeoutInterval() const override { return timeout; }
    bool mayLog() const override { return log; }
};

} // namespace

// One peer serves the whole class, while sheet, log and recorded requests start afresh in init(),
// which Qt Test runs before each data row as well as each test function. The helpers work on these
// members, so a test is normally: set the routes, connect(), start a step, wait for its end, then
// read sheet_ and peer_.
class TestAVALOQLogin : public QObject
{
    Q_OBJECT

    zvtest::HttpsPeer peer_;
    zvtest::ConnectorsPeerRun run_;
    avqcore_Sheet sheet_;
    // Declared after sheet_, so it is destroyed first: the connector holds a pointer to the sheet
    // as its delegate.
    std::unique_ptr<avqcore_Bank> connector_;

    // Builds a fresh connector wired to the recording sheet. The reference stays valid until the
    // next connect() or cleanup(). The name hides QObject::connect inside this class, so a signal
    // connection here would have to be written with the QObject:: prefix.
    avqcore_Bank& connect(const QString& contract = QStringLiteral("4711"),
                          const QString& password = QStringLiteral("secret"))
    {
        connector_ = std::make_unique<avqcore_Bank>();
        sheet_.connector = connector_.get();
        connector_->setConnectorDelegatesManager(&sheet_);
        auto account = std::make_shared<MyAccount>();
        // The five digits after the check digits, 00784, are the clearing number; kbtgBank checks
        // that the clearing head 784 leads to this connector class.
        account->setMyIBAN(QStringLiteral("CH9300784000000000001"));
        account->setMyTelebankingContract(contract);
        connector_->setupWithMyAccount(account, false);
        // The login field of the sheet is not what the platform is sent: the contract is.
        connector_->setLoginID(QStringLiteral("login field"));
        connector_->setPassword(password);
        return *connector_;
    }

    // Waits until the sheet got one of the calls that end a login step.
    bool waitForStepEnd(qsizetype callsBefore = 0)
    {
        // Compared as beginnings of the recorded calls, so a call recorded with something after
        // its name matches too. The first two ask for a code, the third is a failed step, the last
        // follows an accepted code.
        static const QStringList ends = {
            QStringLiteral("goPaneSecureQRCodeWithImage"), QStringLiteral("goPaneSecureSMS"),
            QStringLiteral("goPaneLoginAndPassword"), QStringLiteral("displayFileUploadInProgress")};
        // qWaitFor keeps the event loop running, which the network exchanges need, and gives false
        // after 8 seconds. Callers then print the recorded calls to show how far the login came.
        return QTest::qWaitFor(
            [&] {
                // Looks only at calls from index callsBefore on. Without that, the wait after
                // typing a code would end at once on the code pane's call, which the step before
                // had already recorded.
                for (qsizetype i = callsBefore; i < sheet_.calls.size(); ++i) {
                    for (const QString& end : ends) {
                        if (sheet_.calls.at(i).startsWith(end))
                            return true;
                    }
                }
                return false;
            },
            8000);
    }

    // Compares the whole path, so the suffix "/" finds only the logout and not every request below
    // the login path. The result keeps the peer's order, on which first() and last() in the tests
    // rely.
    QList<zvtest::RecordedRequest> requestsTo(const QString& suffix, const QByteArray& method = "POST")
    {
        QList<zvtest::RecordedRequest> found;
        for (const auto& request : peer_.requests()) {
            if (request.method == method && request.path == (avqcore_authPath + suffix).toUtf8())
                found.append(request);
        }
        return found;
    }

    // Every alert's title and text, a line each. It serves both as the text searched for secrets
    // and as the message of a failed check.
    QString shownTexts() const
    {
        QString texts;
        for (const auto& alert : sheet_.alerts)
            texts += alert.title + QLatin1Char('\n') + alert.text + QLatin1Char('\n');
        return texts;
    }

    // No secret of the session in what the user saw or the bank log kept.
    void verifyNoSecretShown(const QStringList& secrets)
    {
        // The bank log is searched together with the alerts, so a secret that reached either of
        // them fails the test.
        const QString shown = shownTexts() + run_.logText();
        for (const QString& secret : secrets) {
            // Every string contains the empty one, so rows without a password or a code would fail
            // here if empty secrets were not skipped. A failing QVERIFY2 leaves only this helper:
            // the test is marked failed, but its caller runs on.
            if (!secret.isEmpty())
                QVERIFY2(!shown.contains(secret), qPrintable(secret + QStringLiteral(" in ") + shown));
        }
    }

private slots:
    void initTestCase()
    {
        // The peer is started once for the class and answers under the bank's default host name,
        // which kbtgBank checks to end in .invalid, a top-level domain reserved so that it never
        // resolves publicly.
        zvtest::ConnectorsPeerRun::startPeer(peer_, {ZVNConnectorKBTG::defaultHost()});
    }

    void cleanupTestCase() { zvtest::ConnectorsPeerRun::leaveNetwork(); }

    void init()
    {
        // Replacing the sheet drops the recorded calls and alerts and sets its connector pointer
        // back to null.
        sheet_ = avqcore_Sheet();
        run_.startLog(QString::fromLatin1(QTest::currentTestFunction()));
        // The peer outlives the tests, and the counts they check, such as exactly one logout, hold
        // only if the requests of earlier rows are gone.
        peer_.clearRequests();
    }

    void cleanup()
    {
        // The order matters: the sheet lets go of the connector before it is destroyed, so that no
        // pane call can reach a dead object, and the log ends only after the connector is gone.
        sheet_.connector = nullptr;
        connector_.reset();
        run_.endLog();
    }

    // The roads to the second factor: every request of the steps on the way, with the platform's headers
    // and bodies, then the code to the URL of its kind; an accepted code leads on (here to the upload), and
    // the logoff carries the token the platform renewed at login, to the bank's host only.
    void loginRoads_data()
    {
        QTest::addColumn<QJsonObject>("settings");
        // How many times the password request is expected: none when the first answer already
        // leads to the code pane.
        QTest::addColumn<int>("credentialPosts");
        QTest::addColumn<QString>("pane");
        QTest::addColumn<QString>("codePath");
        const QString image = avqcore_png(QSize(9, 7), Qt::darkMagenta);
        QJsonObject cronto = avqcore_settings("{}");
        cronto.insert(QStringLiteral("image"), image);
        QTest::newRow("password, then Cronto") << cronto << 1 << "goPaneSecureQRCodeWithImage"
                                               << "/cronto/otp/check/";
        // Two further rounds on top of the first password request, hence the three posts expected.
        QJsonObject again = cronto;
        again.insert(QStringLiteral("again"), 2);
        QTest::newRow("password asked again") << again << 3 << "goPaneSecureQRCodeWithImage"
                                              << "/cronto/otp/check/";
        QTest::newRow("password, then SMS")
            << avqcore_settings(R"({"secondStep": "MTAN_OTP_REQUIRED"})") << 1 << "goPaneSecureSMS"
            << "/mtan/otp/check/";
        // The first answer names the SMS step, so the login must skip the password request and go
        // straight to the code.
        QTest::newRow("SMS at once") << avqcore_settings(R"({"firstStep": "MTAN_OTP_REQUIRED"})") << 0
                                     << "goPaneSecureSMS"
                                     << "/mtan/otp/check/";
        // An answer with text before its object.
        const QByteArray prefixed =
            "Note: " +
            QJsonDocument(
                avqcore_settings(
                    R"({"errors": [{"code": "NOT_AUTHORIZED"}], "meta": {"nextAuthStep": "MTAN_OTP_REQUIRED"}})"))
                .toJson();
        // Replaces the access step's answer. The connector has to find the object behind "Note: "
        // and must not take the 401 with NOT_AUTHORIZED for a failure, because meta names a next
        // step; loginErrors has the counterpart without meta.
        QJsonObject prefixedAnswer{
            {"answers",
             QJsonObject{{"access", QJsonObject{{"status", 401}, {"text", QString::fromUtf8(prefixed)}}}}}};
        QTest::newRow("answer after text") << prefixedAnswer << 0 << "goPaneSecureSMS"
                                           << "/mtan/otp/check/";
    }
    // Runs one road in three phases: up to the code pane, from the code to the upload, and the
    // logoff. The requests recorded so far are checked after each, since a later phase adds
    // requests with other headers.
    void loginRoads()
    {
        QFETCH(QJsonObject, settings);
        QFETCH(int, credentialPosts);
        QFETCH(QString, pane);
        QFETCH(QString, codePath);
        QVERIFY(peer_.setRoutes(avqcore_routes(settings)));
        QTemporaryDir folder;
        // The debug log goes to a file in a folder that disappears with the test. The environment
        // variable names that file, and connector.log below is needed as well, because mayLog()
        // otherwise answers false.
        const QString debugFile = folder.filePath(QStringLiteral("debug.log"));
        qputenv(ZVNDebugLogManager::switchVariable(), QFile::encodeName(debugFile));
        avqcore_Bank& connector = connect();
        connector.log = true;
        connector.authRequest();
        QVERIFY2(waitForStepEnd(), qPrintable(sheet_.calls.join(" | ")));
        // waitForStepEnd accepts any end of a step, so the pane itself is compared here.
        QCOMPARE(sheet_.calls.last(), pane);
        QVERIFY2(sheet_.alerts.isEmpty(), qPrintable(shownTexts()));

        const auto access = requestsTo(QStringLiteral("/applications/tkb-offline-tool/access/"));
        QCOMPARE(access.size(), 1);
        QVERIFY(access.first().body.isEmpty());
        const auto credentials = requestsTo(QStringLiteral("/password/check/"));
        QCOMPARE(credentials.size(), credentialPosts);
        for (const auto& request : credentials) // sorted keys; the contract, not the login field
            QCOMPARE(request.body, QByteArray(R"({"password":"secret","username":"4711"})"));
        // The image is fetched once, after the password, and not at all on the roads that end in
        // the SMS pane.
        QCOMPARE(requestsTo(QStringLiteral("/cronto/challenge/retrieve/")).size(),
                 pane == QLatin1String("goPaneSecureQRCodeWithImage") ? 1 : 0);
        // Covers the requests up to the code pane. None may carry the token header yet, not even
        // an empty one, which is why isNull() is asked.
        for (const auto& request : peer_.requests()) {
            QCOMPARE(request.header("User-Agent"), QByteArray("Zolvan"));
            QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
            QCOMPARE(request.header("X-Same-Domain"), QByteArray("1"));
            QVERIFY(request.header("X-XSRF-TOKEN").isNull());
        }

        // Taken after the pane call, so that the next wait counts only what the code brings about.
        const qsizetype before = sheet_.calls.size();
        // The code has to be set before login(), which sends it.
        connector.setSecure(QStringLiteral("123456"));
        connector.login();
        QVERIFY2(waitForStepEnd(before), qPrintable(sheet_.calls.join(" | ")));
        // The upload follows (its result comes after, here without a chosen order).
        QVERIFY2(sheet_.calls.mid(before).contains(QStringLiteral("displayFileUploadInProgress")),
                 qPrintable(sheet_.calls.join(" | ")));
        // The code must go to the URL of its own kind: an SMS code to the mtan path, a code read
        // from the image to the cronto path.
        const auto codes = requestsTo(codePath);
        QCOMPARE(codes.size(), 1);
        QCOMPARE(codes.first().body, QByteArray(R"({"otp":"123456"})"));

        // After the login the token goes with the bank's own requests only.
        HttpRequest own =
            connector.avaloqRequestWithURL(QUrl(connector.restBaseURLString() + "/offlinetool/upload"));
        // Neither request is sent. This one is to get the token and is compared with the session's
        // cookie further down, once the logout has shown what that cookie is; the one for the
        // foreign host must stay without the header.
        connector.setXsrfHeaderInRequest(own);
        HttpRequest elsewhere =
            connector.avaloqRequestWithURL(QUrl(QStringLiteral("https://elsewhere.invalid/x")));
        connector.setXsrfHeaderInRequest(elsewhere);
        QVERIFY(avqcore_header(elsewhere, "X-XSRF-TOKEN").isNull());

        // The upload pane does not log off the way the login pane does in avqcore_Sheet, so the
        // test asks for it.
        connector.logoff();
        QVERIFY(QTest::qWaitFor([&] { return !requestsTo(QStringLiteral("/"), "DELETE").isEmpty(); }, 5000));
        // The arrival of the request at the peer is not yet the end: the connector keeps its
        // session until the exchange is over, and only then has the test seen all of it.
        QVERIFY(QTest::qWaitFor([&] { return !connector.hasUrlSession(); }, 8000));
        const auto logout = requestsTo(QStringLiteral("/"), "DELETE").first();
        const QByteArray cookie = logout.cookies().value("XSRF-TOKEN");
        // Without this check the comparison below could pass with cookie and header both missing.
        QVERIFY(!cookie.isEmpty());
        QCOMPARE(logout.header("X-XSRF-TOKEN"), cookie);
        QCOMPARE(avqcore_header(own, "X-XSRF-TOKEN"), cookie);
        // Shows that the login starts without a token of an earlier session; the cookie seen at
        // logout was therefore set by the platform on the way.
        QCOMPARE(access.first().cookies().value("XSRF-TOKEN"),
                 QByteArray()); // none before the platform set one
        qunsetenv(ZVNDebugLogManager::switchVariable());
        // The password, the code and the values of both session cookies. The cookies are known
        // only now, from the logout request.
        const QStringList secrets = {QStringLiteral("secret"), QStringLiteral("123456"),
                                     QString::fromLatin1(cookie),
                                     QString::fromLatin1(logout.cookies().value("SESSION"))};
        verifyNoSecretShown(secrets);
        // Forced on, the debug log has every exchange, and no secret of the session either.
        QFile file(debugFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString debug = QString::fromUtf8(file.readAll());
        // Proves that the log was really written. An empty file would pass the search for secrets
        // below without showing anything.
        QVERIFY(debug.contains(QStringLiteral("Login with OTP request")));
        for (const QString& secret : secrets)
            QVERIFY2(!debug.contains(secret), qPrintable(secret));
    }

    // The platform's refusals, one row each: the step's error type and the text the user reads (the
    // platform's codes with our texts, to the character), then the login pane, and the logout the peer saw.
    void loginErrors_data()
    {
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<QString>("contract");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("code"); // the one-time code typed, none when the failure comes before
        QTest::addColumn<double>("timeout");
        // The identifier that the expected title and text are built from. Empty stands for a login
        // that stops because contract or password is missing, which loginErrors checks against
        // another alert.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("message");
        // The first identifier belongs to the access request, the second to everything after it:
        // password, image and code.
        const QString step1 = QStringLiteral("ZVNLogin1Error");
        const QString step2 = QStringLiteral("ZVNLogin2ErrorWithMessage");
        const QString none;
        QJsonObject cronto;
        cronto.insert(QStringLiteral("image"), avqcore_png(QSize(5, 5), Qt::red));

        // Status 200, but neither errors nor a next step: nothing to go on with, so the login
        // fails and the message is a bare "?".
        QTest::newRow("step 1 without errors")
            << avqcore_settings(R"({"answers": {"access": {"status": 200, "json": {"data": {}}}}})") << "4711"
            << "secret" << none << 180.0 << step1 << "?";
        // Four entries, shown in their order. USER_LOCKED and UNSPECIFIED have a text of ours and
        // get it in brackets, MAINTENANCE has none and stands alone. Each missing field becomes
        // "?", so {"id": 3}, whose id is no string, gives three of them. A status is shown as text
        // "busy" or as a number, and 4.5e+30, far beyond an int, keeps its value.
        QTest::newRow("step 1 with other codes")
            << avqcore_settings(
                   R"({"answers": {"access": {"status": 403, "json": {"errors": [ {"code": "USER_LOCKED", "id": "x-7", "status": 403}, {"code": "MAINTENANCE", "status": "busy"}, {"id": 3}, {"code": "UNSPECIFIED", "id": "u", "status": 4.5e+30}]}}}})")
            << "4711"
            << "secret" << none << 180.0 << step1
            << QStringLiteral(
                   "Errors:\n\nCode:   USER_LOCKED (%1)\nID:     x-7\nStatus: 403\n\n"
                   "Code:   MAINTENANCE\nID:     ?\nStatus: busy\n\nCode:   ?\nID:     ?\nStatus: ?\n\n"
                   "Code:   UNSPECIFIED (%2)\nID:     u\nStatus: 4.5e+30\n\n")
                   .arg(localizedMiscString(QStringLiteral("AVALOQ-USER_LOCKED")),
                        localizedMiscString(QStringLiteral("AVALOQ-UNSPECIFIED")));
        // The code that normally comes along with a next step. Without meta it is an error like
        // the others, shown without brackets because it has no text of ours.
        QTest::newRow("step 1 NOT_AUTHORIZED without meta")
            << avqcore_settings(
                   R"({"answers": {"access": {"status": 401, "json": {"errors": [ {"code": "NOT_AUTHORIZED", "id": "n-1", "status": 401}]}}}})")
            << "4711"
            << "secret" << none << 180.0 << step1
            << QStringLiteral("Errors:\n\nCode:   NOT_AUTHORIZED\nID:     n-1\nStatus: 401\n\n");
        QTest::newRow("step 1 unexpected next step")
            << avqcore_settings(R"({"firstStep": "FIDO_REQUIRED"})") << "4711"
            << "secret" << none << 180.0 << step1
            << QStringLiteral("Unexpected next step:\n\nType:      AUTHENTICATION\nTimestamp: "
                              "2026-12-17T10:00:00.000+01:00\n"
                              "Next step: FIDO_REQUIRED");
        // A web page in place of JSON, with a good status. The expected message is the wording of
        // Qt's JSON parser.
        QTest::newRow("step 1 not JSON")
            << avqcore_settings(R"({"answers": {"access": {"status": 200, "text": "<html>Wartung</html>"}}})")
            << "4711"
            << "secret" << none << 180.0 << step1 << "illegal value";
        QTest::newRow("wrong password")
            << QJsonObject() << "4711"
            << "Falsch-2026" << none << 180.0 << step2
            << QStringLiteral("Errors:\n\nCode:   USERNAME_PASSWORD_WRONG (%1)\nID:     e-1\nStatus: 401\n\n")
                   .arg(localizedMiscString(QStringLiteral("AVALOQ-USERNAME_PASSWORD_WRONG")));
        // Fields absent from the answer appear as "?" here too, the same mark as in the error
        // lists.
        QTest::newRow("unexpected next step after the password")
            << avqcore_settings(R"({"secondStep": "PUSH_REQUIRED"})") << "4711"
            << "secret" << none << 180.0 << step2
            << QStringLiteral(
                   "Unexpected next step:\n\nType:      AUTHENTICATION\nTimestamp: ?\nNext step: ?");
        // The three image rows fail at different points but give the same message: text that is no
        // Base64, Base64 whose bytes are no picture, and an answer without an image.
        QJsonObject notBase64 = cronto;
        notBase64.insert(QStringLiteral("image"), QStringLiteral("not an image!"));
        QTest::newRow("image not Base64") << notBase64 << "4711"
                                          << "secret" << none << 180.0 << step2 << "Cronto image";
        QJsonObject notPicture = cronto;
        // Valid Base64 that even begins like a GIF, so the decoding succeeds and only the loading
        // of the picture can refuse it.
        notPicture.insert(QStringLiteral("image"),
                          QString::fromLatin1(QByteArray("GIF89a but no picture").toBase64()));
        QTest::newRow("image no picture") << notPicture << "4711"
                                          << "secret" << none << 180.0 << step2 << "Cronto image";
        QTest::newRow("no image") << QJsonObject() << "4711"
                                  << "secret" << none << 180.0 << step2 << "Cronto image";
        // Needs the valid image in its settings, since the login must first reach the code pane
        // before a code can be refused.
        QTest::newRow("wrong code")
            << cronto << "4711"
            << "secret"
            << "000000" << 180.0 << step2
            << QStringLiteral("Errors:\n\nCode:   CRONTO_OTP_WRONG (%1)\nID:     e-1\nStatus: 401\n\n")
                   .arg(localizedMiscString(QStringLiteral("AVALOQ-CRONTO_OTP_WRONG")));
        // The expected text comes from the connector's own status function, fed with a made-up
        // response of the same status, so the row does not repeat its wording.
        HttpResponse failed;
        failed.error = HttpErrorKind::HttpStatus;
        for (int status : {401, 500}) {
            QJsonObject refused = cronto;
            // Only the code check is answered with an empty object; the steps before it run
            // normally up to the pane.
            refused.insert(QStringLiteral("answers"),
                           QJsonObject{{"otp", QJsonObject{{"status", status}, {"json", QJsonObject()}}}});
            failed.status = status;
            QString statusText;
            ZVNConnector::httpStatusCodeIsOkInURLResponse(&failed, &statusText);
            QTest::addRow("code answered %d without errors", status)
                << refused << "4711"
                << "secret"
                << "123456" << 180.0 << step2 << statusText;
        }
        // Nothing to send without a contract: the user reads why, on the login pane.
        QTest::newRow("no contract") << QJsonObject() << ""
                                     << "secret" << none << 180.0 << ""
                                     << "";
        QTest::newRow("no password") << QJsonObject() << "4711"
                                     << "" << none << 180.0 << ""
                                     << "";
        // The answer takes 1 second and the connector waits 0.4, so the time-out comes first with
        // a clear margin.
        QTest::newRow("step 1 time-out")
            << avqcore_settings(R"({"delay": 1})") << "4711"
            << "secret" << none << 0.4 << step1 << localizedMiscString(QStringLiteral("clxLoginTimedOut"));
    }
    // One course for every row: start the login, type a code if the row has one, then expect the
    // login pane, a single alert, a single logout and no secret in alerts or log.
    void loginErrors()
    {
        QFETCH(QJsonObject, settings);
        QFETCH(QString, contract);
        QFETCH(QString, password);
        QFETCH(QString, code);
        QFETCH(double, timeout);
        QFETCH(QString, type);
        QFETCH(QString, message);
        // A delay makes the access step a silent plain answer (one that, late, changes no state of the
        // bank the next test talks to); the other steps answer at once.
        QJsonArray routes = avqcore_routes(settings);
        for (qsizetype i = 0; i < routes.size(); ++i) {
            // A copy, since QJsonArray hands out values; the changed route has to be written back
            // at the end of the loop.
            QJsonObject route = routes.at(i).toObject();
            if (i == 0 && route.contains(QStringLiteral("delay"))) {
                route.remove(QStringLiteral("handler"));
                route.insert(QStringLiteral("body"), QStringLiteral("{}"));
            } else {
                // avqcore_routes gave every route the same settings, so the delay has to be taken
                // off the other steps again, the logout among them.
                route.remove(QStringLiteral("delay"));
            }
            routes[i] = route;
        }
        QVERIFY(peer_.setRoutes(routes));
        avqcore_Bank& connector = connect(contract, password);
        // Has to be in place before authRequest(), the first request it applies to.
        connector.timeout = timeout;
        connector.authRequest();
        QVERIFY2(waitForStepEnd(), qPrintable(sheet_.calls.join(" | ")));
        if (!code.isEmpty()) {
            // A code can only be refused if the first half of the login went well; a row that
            // failed earlier stops here and not with a misleading message later.
            QCOMPARE(sheet_.calls.last(), QStringLiteral("goPaneSecureQRCodeWithImage"));
            const qsizetype before = sheet_.calls.size();
            connector.setSecure(code);
            connector.login();
            QVERIFY2(waitForStepEnd(before), qPrintable(sheet_.calls.join(" | ")));
        }
        QCOMPARE(sheet_.calls.last(), QStringLiteral("goPaneLoginAndPassword"));
        // Exactly one, so a failure reported twice, once by the step and once by the logoff, would
        // be noticed.
        QCOMPARE(sheet_.alerts.size(), 1);
        if (type.isEmpty()) {
            QCOMPARE(sheet_.alerts.first().title, localizedAlertString(QStringLiteral("55a")));
            const QString missing =
                localizedStringFromTable(QStringLiteral("LocalizedErrorStrings"), QStringLiteral("160"));
            QVERIFY(missing.contains(QLatin1Char(' '))); // the text, not its bare key
            QCOMPARE(sheet_.alerts.first().text, missing);
            // The login stopped before the credentials were sent. The logout checked below is
            // expected in these rows too.
            QVERIFY(requestsTo(QStringLiteral("/password/check/")).isEmpty());
        } else {
            // Title and text are looked up as for the application, so a failure reported under the
            // other step's identifier does not pass unless both texts agree.
            const ZVNConnectorMessage expected =
                ZVNConnectorMessages::forIdentifierWithMessage(type, message);
            QCOMPARE(sheet_.alerts.first().title, expected.title);
            QCOMPARE(sheet_.alerts.first().text, expected.text);
        }
        // A failed login ends with the platform's logout.
        QVERIFY(QTest::qWaitFor([&] { return !requestsTo(QStringLiteral("/"), "DELETE").isEmpty(); }, 5000));
        // The wait above is satisfied by the first logout; this rules out a second one recorded by
        // then.
        QCOMPARE(requestsTo(QStringLiteral("/"), "DELETE").size(), 1);
        // The logout answered (the peer is done with this bank's state before the next row's routes).
        QVERIFY(QTest::qWaitFor([&] { return !connector.hasUrlSession(); }, 8000));
        // Either may be empty in some rows; verifyNoSecretShown skips those. Every cookie value
        // sent in the session is added, whatever its name.
        QStringList secrets = {password, code};
        for (const auto& request : peer_.requests()) {
            const auto cookies = request.cookies();
            for (auto it = cookies.cbegin(); it != cookies.cend(); ++it)
                secrets << QString::fromLatin1(it.value());
        }
        verifyNoSecretShown(secrets);
    }

    // The application's sheet with the bank's registered connector: the Cronto image in the QR pane, the
    // code typed there refused by the platform, its text shown, back on the login pane, and the logout
    // sent from there carries the platform's token.
    void refusedCodeThroughTheSheet()
    {
        QJsonObject settings;
        settings.insert(QStringLiteral("image"), avqcore_png(QSize(6, 4), Qt::darkGreen));
        QVERIFY(peer_.setRoutes(avqcore_routes(settings)));
        // Must come before connectorForClassName, which finds the connector by its registered
        // name. kbtgBank registers too, so each test can run alone.
        registerBankConnectors();
        avqcore_View view;
        MemoryKeychain keyring;
        ZVNConnectorDelegatesManager manager;
        manager.setView(&view);
        // A fixed answer keeps the result independent of the network of the machine that runs the
        // test.
        manager.setInternetReachable([] { return true; });
        manager.setPasswordManager(std::make_shared<ZVNPasswordManager>());
        ZVNConnector* connector = manager.connectorForClassName(QStringLiteral("ZVNConnectorKBTG"));
        QVERIFY(connector);
        auto account = std::make_shared<MyAccount>();
        account->setMyIBAN(QStringLiteral("CH9300784000000000001"));
        account->setMyTelebankingContract(QStringLiteral("4711"));
        connector->setupWithMyAccount(account, true);
        manager.setIsGetBalancesOnly(true);
        manager.setCurrentConnector(connector);
        // The pane is entered before its fields are filled, and the OK comes last, in the order a
        // user would do it.
        manager.goPaneLoginAndPassword();
        view.texts[QStringLiteral("loginField")] = QStringLiteral("4711");
        view.texts[QStringLiteral("passwordField")] = QStringLiteral("secret");
        manager.okPaneLoginAndPassword();
        QVERIFY(
            QTest::qWaitFor([&] { return manager.currentPane() == ZVNConnectionPanes::secureQrCode; }, 8000));
        // The size of the image made above and of no other row, so it is the platform's picture
        // that reached the pane.
        QCOMPARE(view.images.value(QStringLiteral("qrCodeView")).size(), QSize(6, 4));
        // No logout while the login is still under way; the one counted below must come from the
        // refusal.
        QVERIFY(requestsTo(QStringLiteral("/"), "DELETE").isEmpty());

        view.texts[QStringLiteral("secureQRCodeField")] = QStringLiteral("999999");
        manager.okPaneSecureQRCode();
        QVERIFY(QTest::qWaitFor([&] { return manager.currentPane() == ZVNConnectionPanes::loginPassword; },
                                8000));
        QVERIFY(QTest::qWaitFor([&] { return !requestsTo(QStringLiteral("/"), "DELETE").isEmpty(); }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return !connector->hasUrlSession(); }, 8000));
        const auto logout = requestsTo(QStringLiteral("/"), "DELETE");
        QCOMPARE(logout.size(), 1);
        QVERIFY(!logout.first().cookies().value("XSRF-TOKEN").isEmpty());
        // Compared only after the cookie was found to be non-empty, since two missing values would
        // be equal as well.
        QCOMPARE(logout.first().header("X-XSRF-TOKEN"), logout.first().cookies().value("XSRF-TOKEN"));
        QString shown;
        for (const auto& alert : view.alerts)
            shown += alert.text;
        QVERIFY2(shown.contains(localizedMiscString(QStringLiteral("AVALOQ-CRONTO_OTP_WRONG"))),
                 qPrintable(shown));
        // The typed code must not come back in the message.
        QVERIFY(!shown.contains(QStringLiteral("999999")));

        // The user tries again from the login pane: a new session, the image again, no token of the old one.
        view.texts[QStringLiteral("loginField")] = QStringLiteral("4711");
        view.texts[QStringLiteral("passwordField")] = QStringLiteral("secret");
        manager.okPaneLoginAndPassword();
        QVERIFY(
            QTest::qWaitFor([&] { return manager.currentPane() == ZVNConnectionPanes::secureQrCode; }, 8000));
        const auto accesses = requestsTo(QStringLiteral("/applications/tkb-offline-tool/access/"));
        // The requests were not cleared in between, so both logins count: the first and the new
        // attempt. The empty cookies of the last one show that nothing of the old session was
        // carried over.
        QCOMPARE(accesses.size(), 2);
        QVERIFY(accesses.last().cookies().isEmpty());
    }

    // The platform's twelve refusal codes have our text in each language of the interface; any other code
    // stays as the platform wrote it.
    void platformCodeTexts()
    {
        const QStringList codes = {"USERNAME_PASSWORD_WRONG",
                                   "MTAN_OTP_WRONG",
                                   "CRONTO_OTP_WRONG",
                                   "AUTHENTICATION_FAILED",
                                   "USER_LOCKED",
                                   "USER_NOT_FOUND",
                                   "USER_INVALID",
                                   "TOKEN_WRONG",
                                   "TOKEN_WRONG_TRY_AGAIN",
                                   "TOKEN_EXPIRED",
                                   "CREDENTIAL_NOT_ASSIGNED",
                                   "UNSPECIFIED"};
        const std::optional<QByteArray> previousLanguage = avqcore_language();
        QHash<QString, QSet<QString>> texts; // code -> its texts in the four languages
        for (const QString& language : interfaceLanguageCodes()) {
            // The text lookup follows the variable at run time, so each round gets the texts of
            // its own language without a restart.
            qputenv("ZOLVAN_LANGUAGE", language.toLatin1());
            for (const QString& code : codes) {
                const QString text = ZVNConnectorAVALOQ::localizedErrorMessageForCode(code);
                // A code without a text comes back unchanged, as NOT_AUTHORIZED does below.
                // Finding the code in the result therefore means that its text is missing in this
                // language.
                QVERIFY2(text != code && !text.contains(code),
                         qPrintable(language + QLatin1Char('/') + code));
                texts[code].insert(text);
            }
            QCOMPARE(ZVNConnectorAVALOQ::localizedErrorMessageForCode(QStringLiteral("NOT_AUTHORIZED")),
                     QStringLiteral("NOT_AUTHORIZED"));
        }
        avqcore_restoreLanguage(previousLanguage);
        // Three different texts out of four languages are enough, which leaves room for two
        // languages that word a code alike.
        for (const QString& code : codes)
            QVERIFY2(texts.value(code).size() >= 3, qPrintable(code)); // not one language's text for all
    }

    // The bank's constants: its URLs on the configured host, German downloads whatever the interface
    // speaks, 180 s for every request, its e-document rules, and its registration under its class name.
    void kbtgBank()
    {
        registerBankConnectors();
        QVERIFY(ZVNConnectorDelegatesManager::hasConnectorFactory(QStringLiteral("ZVNConnectorKBTG")));
        QCOMPARE(ZVNConnectorTable::classNameForShortName(QStringLiteral("KBTG")),
                 QStringLiteral("ZVNConnectorKBTG"));
        QCOMPARE(ZVNConnectorTable::classNameForClearingHead(QStringLiteral("784")),
                 QStringLiteral("ZVNConnectorKBTG"));
        // Compares addresses: the connector has to hand out the one shared rules object, not an
        // equal copy.
        QCOMPARE(&ZVNConnectorKBTG::eDocumentRules(), &ZVNEDocumentRulesKBTG::rules());

        // The plain class and not avqcore_Bank, whose overrides would answer for the time-out
        // checked here.
        ZVNConnectorKBTG bank;
        const QString host = ZVNConnectorKBTG::defaultHost();
        QVERIFY(host.endsWith(QLatin1String(".invalid")));
        QCOMPARE(bank.timeoutInterval(), 180.0);
        const HttpRequest request = bank.avaloqRequestWithURL(bank.authURL());
        // The 180 seconds of timeoutInterval() in milliseconds: 180 × 1000.
        QCOMPARE(request.idleTimeoutMs, 180000);
        QCOMPARE(avqcore_header(request, "User-Agent"), QByteArray("Zolvan"));
        QCOMPARE(bank.language(), QStringLiteral("de"));
        const std::optional<QByteArray> previousLanguage = avqcore_language();
        qputenv("ZOLVAN_LANGUAGE", "fr");
        // Read while French is forced but compared after the restoring, so that a failed
        // comparison cannot leave the variable changed for the tests that follow.
        const QString french = bank.language();
        avqcore_restoreLanguage(previousLanguage);
        QCOMPARE(french, QStringLiteral("de"));
        // The port is written out even though 443 is the default of https; QUrl keeps a port that
        // was given explicitly.
        QCOMPARE(bank.authURL().toString(),
                 QStringLiteral(
                     "https://%1:443/auth/rest/public/authentication/applications/tkb-offline-tool/access/")
                     .arg(host));
        QCOMPARE(bank.loginURL().toString(),
                 QStringLiteral("https://%1:443/auth/rest/public/authentication/password/check/").arg(host));
        QCOMPARE(bank.logoutURL().toString(),
                 QStringLiteral("https://%1:443/auth/rest/public/authentication/").arg(host));
        QCOMPARE(bank.restBaseURLString(),
                 QStringLiteral("https://%1:443/app-afp/com.avaloq.afs.rest.services/rest").arg(host));
        QCOMPARE(bank.domain(), host);

        // Stores another address for the bank in the service hosts file. The connector already
        // made has to follow it, so its URLs must be worked out at each call and not kept from its
        // construction.
        ServiceHosts hosts;
        QString error;
        QVERIFY2(hosts.setAddress(ZVNConnector::serviceHostsKeyForBank(QStringLiteral("KBTG")),
                                  QUrl("https://ebanking.kbtg-test.ch:8443"), &error),
                 qPrintable(error));
        QVERIFY2(hosts.save(&error), qPrintable(error));
        // Both values are read while the file exists and compared after it is removed, so a failed
        // comparison does not leave the other address behind for later tests.
        const QString configured = bank.crontoImageRequestURL().toString();
        const QString domain = bank.domain();
        QFile::remove(ServiceHosts::filePath());
        QCOMPARE(configured, QStringLiteral("https://ebanking.kbtg-test.ch:8443/auth/rest/public/"
                                            "authentication/cronto/challenge/retrieve/"));
        // The domain is the host alone: port 8443 appears in the URL above but not here.
        QCOMPARE(domain, QStringLiteral("ebanking.kbtg-test.ch"));
    }
};

// The .moc include has to follow below, because a class with Q_OBJECT defined in a .cpp file gets
// its meta-object code from there.
ZV_TEST_CLASS(TestAVALOQLogin)
#include "tst_AVALOQLogin.moc"
