/*
 * Drives HttpSession over real TLS connections against two local HTTPS peers and checks what the
 * caller gets back as well as what reached the wire. A test scripts a peer with routes given as
 * JSON, makes a fresh session, runs an exchange or download through a helper that keeps the event
 * loop turning, then compares the response with the requests the peer recorded. The peers are
 * shared by the whole class and started once, while the first peer's record is emptied before a
 * test function or data row runs. The blocking interface is exercised from a worker thread, with
 * the main thread still processing events meanwhile.
 */
#include "HttpsPeer.h"
#include "TestMain.h"
#include "platform/HttpSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtConcurrent>
#include <memory>
#include <optional>

// Lets the error kind travel in a QVariant, which QTest::addColumn and QFETCH need for the table
// columns of this type. It has to stand at global scope, ahead of the first use.
Q_DECLARE_METATYPE(HttpErrorKind)

namespace {

// The routes of a script written with single quotes, to keep the tables readable.
QJsonArray routes(QByteArray json)
{
    // Every single quote becomes a double quote, so a route text cannot contain an apostrophe. For
    // example {'path': '/a'} turns into {"path": "/a"} before it is parsed.
    json.replace('\'', '"');
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // A script that does not parse aborts the whole run. Without this the peer would get an empty
    // script, and the test would fail later for a reason that has nothing to do with the session.
    if (error.error != QJsonParseError::NoError)
        qFatal("bad routes in the test: %s", qPrintable(error.errorString()));
    // The outermost value must be a JSON array: for a single object without brackets, array()
    // returns an empty array and no error is raised.
    return document.array();
}

// Runs one exchange through the asynchronous interface and waits for its completion (bounded).
HttpResponse exchange(HttpSession& session, const HttpRequest& request, int waitMs = 20000)
{
    // The result lives on the heap and is shared with the callback, because the callback may still
    // run after the wait below has given up and this function has returned. The optional tells
    // "not answered yet" from a response with default values.
    auto result = std::make_shared<std::optional<HttpResponse>>();
    session.send(request, [result](const HttpResponse& response) { *result = response; });
    QElapsedTimer waited;
    waited.start();
    // qWait runs the event loop of this thread, which the session needs to make progress; a plain
    // sleep would block the exchange it waits for. The loop looks again about every 10 ms, so the
    // bound can be passed by about one such step.
    while (!result->has_value() && waited.elapsed() < waitMs)
        QTest::qWait(10);
    if (result->has_value())
        return **result;
    // Running out of time is reported as Canceled, the same kind a real cancellation gives. The
    // error text is what tells the two apart in a failure message.
    HttpResponse none;
    none.error = HttpErrorKind::Canceled;
    none.errorString = QStringLiteral("the test's wait ran out");
    return none;
}

// How one download ended, with every progress report on the way.
struct DownloadEnd
{
    // The response, the path and the reports are filled in by callbacks. The path is empty where a
    // download failed, and a report is a pair of bytes received and bytes expected.
    HttpResponse response;
    QString path;
    QList<QPair<qint64, qint64>> progress;
};

// Runs a download into the folder and waits for its end (bounded); cancelAfter > 0 cancels it once that
// many bytes were reported.
DownloadEnd download(HttpSession& session, const QUrl& url, const QString& folder, qint64 maximumSize,
                     qint64 cancelAfter = 0)
{
    // The three shared values outlive this function if the wait runs out, so a late callback
    // writes to memory that still exists. The caller gets a copy of the end state and does not see
    // such late changes.
    auto end = std::make_shared<DownloadEnd>();
    auto done = std::make_shared<bool>(false);
    // The progress callback has to be built before download() returns the id it needs for
    // cancelling. It therefore reads the id through this shared cell, which holds 0 until the
    // assignment below.
    auto id = std::make_shared<quint64>(0);
    HttpDownloadOptions options;
    options.folder = folder;
    options.maximumSize = maximumSize;
    options.progress = [&session, end, id, cancelAfter](qint64 received, qint64 expected) {
        end->progress.append({received, expected});
        // With cancelAfter 0 a download is never cancelled from here. With 1, the first report of
        // at least one byte cancels it, and a further report past the mark would ask for the
        // cancellation again.
        if (cancelAfter > 0 && received >= cancelAfter)
            session.cancelDownload(*id);
    };
    *id = session.download(HttpRequest::get(url), options,
                           [end, done](const HttpResponse& response, const QString& path) {
                               end->response = response;
                               end->path = path;
                               *done = true;
                           });
    // On a timeout just the text is set and the error kind keeps its earlier value, so a test
    // comparing kinds shows this text in its failure message through describe().
    if (!QTest::qWaitFor([done] { return *done; }, 20000))
        end->response.errorString = QStringLiteral("the test's wait ran out");
    return *end;
}

// The process's resident size in kB (0 where /proc does not tell it).
qint64 residentKb()
{
    // The figure is read from the line that starts with VmRSS. A line such as "VmRSS:   5120 kB"
    // loses its first six characters, is trimmed to "5120 kB" and split at the space, which gives
    // 5120.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

// Text for the second argument of QVERIFY2, so that a failed check shows why the exchange ended as
// it did and not just that two values differ.
QString describe(const HttpResponse& response)
{
    return QStringLiteral("kind %1, status %2: %3")
        .arg(int(response.error))
        .arg(response.status)
        .arg(response.errorString);
}

} // namespace

// Qt Test runs the private slots as tests in the order of their declaration, and takes the rows of
// a test from the slot of the same name with _data appended. The helpers stand outside the slots
// section so that they are not run as tests. Sessions are made inside the tests, so cookies,
// limits and trusted authorities do not carry over from one to the next, whereas peer routes stay
// until they are set again.
class TestHttpSession : public QObject
{
    Q_OBJECT

    zvtest::HttpsPeer peer_;
    // Used where a test needs a second origin or a certificate that the first peer's authority did
    // not sign. Its record is not emptied by init(), so a test that reads it clears it itself.
    zvtest::HttpsPeer otherPeer_; // its certificate comes from another authority

    // The session trusts the first peer's authority on top of its own settings. Its timeouts are
    // no longer than the 20 s wait in exchange(), and the idle one is half of that, so a stalled
    // exchange can end with the session's own error before the helper gives up.
    std::unique_ptr<HttpSession> trustingSession()
    {
        auto session = std::make_unique<HttpSession>();
        session->addCertificateAuthority(peer_.certificateAuthority());
        session->setIdleTimeoutMs(10000);
        session->setOverallTimeoutMs(20000);
        return session;
    }

    // Matches by prefix, so "/data" also finds "/data?x=1", and keeps the order of arrival. It
    // looks at the first peer's record alone.
    QList<zvtest::RecordedRequest> requestsTo(const QByteArray& pathStart)
    {
        QList<zvtest::RecordedRequest> found;
        for (const auto& request : peer_.requests()) {
            if (request.path.startsWith(pathStart))
                found << request;
        }
        return found;
    }

private slots:
    // Runs before any test and any _data slot, which is why redirects_data can already ask the
    // peer for its port. If a check fails here, Qt Test skips the tests.
    void initTestCase()
    {
        QVERIFY2(peer_.start(), qPrintable(peer_.errorString()));
        QVERIFY2(otherPeer_.start(), qPrintable(otherPeer_.errorString()));
        QVERIFY(otherPeer_.setRoutes(routes("[{'path': '/hello', 'body': 'hi'}]")));
    }

    // Runs before a test function, and again before each further row of its table, so the counts
    // of recorded requests in a test concern that row alone.
    void init() { QVERIFY(peer_.clearRequests()); }

    void cleanupTestCase()
    {
        peer_.stop();
        otherPeer_.stop();
        QVERIFY(!peer_.isRunning());
    }

    void getReturnsStatusHeadersAndBody()
    {
        // The route answers with 201 and not 200, so the test shows that the status is passed
        // through from the server. The repeated header and the non-ASCII body are there for the
        // checks below.
        QVERIFY(peer_.setRoutes(
            routes("[{'path': '/data', 'status': 201, 'body': 'Grüezi', 'headers': [['X-Answer', 'one'], "
                   "['X-Answer', 'two']], 'contentType': 'text/plain; charset=utf-8'}]")));
        auto session = trustingSession();
        HttpRequest request = HttpRequest::get(peer_.url(QStringLiteral("/data?x=1")));
        request.setHeader("Accept-Language", "de");
        const HttpResponse response = exchange(*session, request);
        QVERIFY2(response.ok(), qPrintable(describe(response)));
        QCOMPARE(response.status, 201);
        QCOMPARE(QString::fromUtf8(response.body), QStringLiteral("Grüezi"));
        QCOMPARE(response.header("content-type"), QByteArray("text/plain; charset=utf-8"));
        // join(',') inserts a comma without a space, so the space in "one, two" has to come from
        // headerValues itself. Both values must survive, in the order in which the server sent
        // them.
        QCOMPARE(response.headerValues("X-Answer").join(','), QByteArray("one, two"));
        QCOMPARE(response.url, peer_.url(QStringLiteral("/data?x=1")));
        // The record is searched without the query, but the path compared below includes it: the
        // query must reach the server as part of the request target.
        const auto sent = requestsTo("/data");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, QByteArray("GET"));
        QCOMPARE(sent.first().path, QByteArray("/data?x=1"));
        QCOMPARE(sent.first().header("accept-language"), QByteArray("de"));
    }

    void formValuesArriveIntact_data()
    {
        // The values hold characters that have a meaning in a form body or a query. Sent raw,
        // "a&b=c" would be read as a value "a" followed by a second field "b", and the plus in
        // "1+1 2" would be decoded as a space.
        QTest::addColumn<QString>("value");
        QTest::newRow("ampersand and equals") << QStringLiteral("a&b=c");
        QTest::newRow("plus") << QStringLiteral("1+1 2");
        QTest::newRow("slash, query, fragment") << QStringLiteral("x/y?z#w");
        QTest::newRow("percent") << QStringLiteral("100%25%");
        QTest::newRow("non-ASCII") << QStringLiteral("Zürich Genève €");
        // The field has to arrive with an empty value instead of being left out. QString() is
        // null, but it compares equal to an empty string, so the comparison of the fields holds.
        QTest::newRow("empty") << QString();
    }

    void formValuesArriveIntact()
    {
        QFETCH(QString, value);
        QVERIFY(peer_.setRoutes(routes("[{'path': '/form', 'method': 'POST', 'body': 'ok'}, {'path': "
                                       "'/query', 'method': 'GET', 'body': 'ok'}]")));
        auto session = trustingSession();
        // The first field's name contains reserved characters too, so names are checked for
        // escaping as well as values. The second field shows that the separator between the pairs
        // is still recognised after an awkward value.
        const HttpFields fields{{QStringLiteral("name &=+/?"), value},
                                {QStringLiteral("plain"), QStringLiteral("v")}};

        const HttpResponse posted =
            exchange(*session, HttpRequest::postForm(peer_.url(QStringLiteral("/form")), fields));
        QVERIFY2(posted.ok(), qPrintable(describe(posted)));
        const HttpResponse queried = exchange(*session, HttpRequest::get(HttpRequest::urlWithQuery(
                                                            peer_.url(QStringLiteral("/query")), fields)));
        QVERIFY2(queried.ok(), qPrintable(describe(queried)));

        const auto sent = peer_.requests();
        // The order matters for the indexes below: the POST was finished before the GET was
        // started, so it comes first in the record.
        QCOMPARE(sent.size(), 2);
        const zvtest::RecordedRequest& post = sent.at(0);
        QCOMPARE(post.header("content-type"), QByteArray("application/x-www-form-urlencoded; charset=UTF-8"));
        // Only unreserved characters, percent escapes and the separators of the pairs go over the wire.
        static const QRegularExpression wire(QStringLiteral("^[A-Za-z0-9._~%-]*=[A-Za-z0-9._~%-]*&plain=v$"));
        // The pattern leaves out the plus sign, so a space has to be sent as %20 and a plus as
        // %2B: "1+1 2" travels as 1%2B1%202. Reading the bytes as Latin-1 turns an unescaped UTF-8
        // byte into a character the pattern rejects.
        QVERIFY2(wire.match(QString::fromLatin1(post.body)).hasMatch(), post.body.constData());
        QCOMPARE(post.formFields(), fields);

        // The recorded request is copied and its query put in the place of the body, so that
        // formFields() decodes the query in the same way as it decoded the form above.
        zvtest::RecordedRequest get = sent.at(1);
        const qsizetype question = get.path.indexOf('?');
        QVERIFY(question > 0);
        get.body = get.path.mid(question + 1);
        QCOMPARE(get.formFields(), fields);
    }

    void pathSegmentsCannotChangeTheAddress_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QByteArray>("expectedPath"); // null: no address can be made
        QTest::newRow("plain") << QStringLiteral("1234") << QByteArray("/base/iban/1234/762");
        // The slashes, question mark, equals sign and hash of the account are escaped, so the text
        // stays one segment between "iban" and "762". The dots can stay as they are because
        // "12/.." is not a dot segment once its slash is escaped.
        QTest::newRow("slash and query")
            << QStringLiteral("12/../34?x=1#f") << QByteArray("/base/iban/12%2F..%2F34%3Fx%3D1%23f/762");
        QTest::newRow("space and non-ASCII")
            << QStringLiteral("CH93 ü") << QByteArray("/base/iban/CH93%20%C3%BC/762");
        // An empty segment keeps its place as two slashes in a row; dropping it would move "762"
        // into the position of the account.
        QTest::newRow("empty") << QString() << QByteArray("/base/iban//762");
        // Escaping cannot help with a segment made up of one or two dots: the dot is an unreserved
        // character, so %2E%2E means the same as "..", and a client or server may resolve it and
        // climb out of the base path. The address must therefore be invalid.
        QTest::newRow("dot-dot segment") << QStringLiteral("..") << QByteArray();
        QTest::newRow("dot segment") << QStringLiteral(".") << QByteArray();
    }

    void pathSegmentsCannotChangeTheAddress()
    {
        QFETCH(QString, account);
        QFETCH(QByteArray, expectedPath);
        // No routes are needed, since the peer records a request whether or not a route matches.
        // The test looks at the address that arrived and not at the answer.
        QVERIFY(peer_.setRoutes(QJsonArray()));
        const QUrl url = HttpRequest::urlWithPathSegments(peer_.url(QStringLiteral("/base/iban")),
                                                          {account, QStringLiteral("762")});
        // isNull() and not isEmpty() carries the meaning here: a default-constructed QByteArray is
        // null, which marks the rows where no address may be made.
        QCOMPARE(url.isValid(), !expectedPath.isNull());
        auto session = trustingSession();
        // The result is left unchecked because it differs by row. With an invalid address the
        // exchange must still leave the peer's record empty, which the count below shows.
        exchange(*session, HttpRequest::get(url));
        const auto sent = peer_.requests();
        QCOMPARE(sent.size(), expectedPath.isNull() ? 0 : 1);
        if (!expectedPath.isNull())
            QCOMPARE(sent.first().path, expectedPath);
    }

    void httpErrorStatusKeepsTheAnswer_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("not found") << 404;
        QTest::newRow("unauthorized") << 401;
        QTest::newRow("server error") << 500;
    }

    // An error status is reported as a failure, yet the status and the server's text stay
    // available to the caller. The error text names the status number as well.
    void httpErrorStatusKeepsTheAnswer()
    {
        QFETCH(int, status);
        QVERIFY(peer_.setRoutes(routes(
            QStringLiteral("[{'path': '/fail', 'status': %1, 'body': 'reason'}]").arg(status).toUtf8())));
        auto session = trustingSession();
        const HttpResponse response =
            exchange(*session, HttpRequest::get(peer_.url(QStringLiteral("/fail"))));
        QCOMPARE(response.error, HttpErrorKind::HttpStatus);
        QCOMPARE(response.status, status);
        QCOMPARE(response.body, QByteArray("reason"));
        QVERIFY(response.errorString.contains(QString::number(status)));
    }

    void cookiesStayInTheirSession()
    {
        // The account route demands the cookie that the login route sets, so its answer shows
        // whether the session sent it: "balance" with the cookie, 401 without it.
        QVERIFY(peer_.setRoutes(
            routes("[ {'path': '/login', 'setCookies': ['sid=s3cret; Path=/; Secure; HttpOnly', 'lang=de; "
                   "Path=/'], 'body': "
                   "'in'}, {'path': '/account', 'requireCookies': {'sid': 's3cret'}, 'body': 'balance'}]")));
        auto first = trustingSession();
        auto second = trustingSession();
        const HttpResponse login = exchange(*first, HttpRequest::get(peer_.url(QStringLiteral("/login"))));
        QVERIFY2(login.ok(), qPrintable(describe(login)));
        // The two Set-Cookie headers have to come back as separate values. Joining them with
        // commas would be ambiguous, since a cookie's expiry date may itself contain a comma.
        QCOMPARE(login.headerValues("Set-Cookie").size(), 2);

        const HttpResponse kept = exchange(*first, HttpRequest::get(peer_.url(QStringLiteral("/account"))));
        QVERIFY2(kept.ok(), qPrintable(describe(kept)));
        QCOMPARE(kept.body, QByteArray("balance"));
        QCOMPARE(first->cookiesForUrl(peer_.url(QStringLiteral("/"))).size(), 2);

        // The second session exists at the same time and asks the same address, but did not log
        // in. A cookie store shared between sessions would make this request succeed.
        const HttpResponse other = exchange(*second, HttpRequest::get(peer_.url(QStringLiteral("/account"))));
        QCOMPARE(other.error, HttpErrorKind::HttpStatus);
        QCOMPARE(other.status, 401);
        const auto sent = requestsTo("/account");
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).cookies().value("sid"), QByteArray("s3cret"));
        // A null value means that there was no Cookie header at all, which is stricter than
        // finding that the one cookie is absent.
        QVERIFY(sent.at(1).header("cookie").isNull());

        // Deleting by domain has to take effect at once: the session that was let in a moment ago
        // gets 401 again on its next request.
        first->deleteCookiesForDomains({QStringLiteral("127.0.0.1")});
        QCOMPARE(exchange(*first, HttpRequest::get(peer_.url(QStringLiteral("/account")))).status, 401);
    }

    void redirects_data()
    {
        // The location is what the server answers for /start. The allowed hosts are those the
        // session may be redirected to in addition to the host first asked.
        QTest::addColumn<QString>("location");
        QTest::addColumn<QStringList>("allowedHosts");
        QTest::addColumn<HttpErrorKind>("expected");
        const QString port = QString::number(peer_.port());
        QTest::newRow("https, same host")
            << QStringLiteral("https://127.0.0.1:%1/final").arg(port) << QStringList() << HttpErrorKind::None;
        QTest::newRow("relative") << QStringLiteral("/final") << QStringList() << HttpErrorKind::None;
        // The list entry is in capitals while the address is in small letters, so this row also
        // requires host names to be compared without regard to case.
        QTest::newRow("allowed host") << QStringLiteral("https://localhost:%1/final").arg(port)
                                      << QStringList{QStringLiteral("LOCALHOST")} << HttpErrorKind::None;
        // The host is the one first asked, so the change from https to http is the sole reason for
        // the refusal.
        QTest::newRow("plain http, same host") << QStringLiteral("http://127.0.0.1:%1/final").arg(port)
                                               << QStringList() << HttpErrorKind::RedirectRefused;
        QTest::newRow("host not allowed") << QStringLiteral("https://localhost:%1/final").arg(port)
                                          << QStringList() << HttpErrorKind::RedirectRefused;
        // The allowed pattern covers other names than the target's. The .invalid domain is
        // reserved and does not resolve, so a session that tried to follow would end with another
        // kind of error than the one expected.
        QTest::newRow("outside host")
            << QStringLiteral("https://elsewhere.invalid/final")
            << QStringList{QStringLiteral("*.example.ch")} << HttpErrorKind::RedirectRefused;
        // /start leads to /loop and /loop back to /start, so the chain ends only if the session
        // limits it. Running into that limit counts as a refused redirect and not as a timeout.
        QTest::newRow("endless loop")
            << QStringLiteral("/loop") << QStringList() << HttpErrorKind::RedirectRefused;
    }

    void redirects()
    {
        QFETCH(QString, location);
        QFETCH(QStringList, allowedHosts);
        QFETCH(HttpErrorKind, expected);
        QJsonArray script{QJsonObject{{QStringLiteral("path"), QStringLiteral("/start")},
                                      {QStringLiteral("redirect"), location}},
                          QJsonObject{{QStringLiteral("path"), QStringLiteral("/final")},
                                      {QStringLiteral("body"), QStringLiteral("arrived")}},
                          QJsonObject{{QStringLiteral("path"), QStringLiteral("/loop")},
                                      {QStringLiteral("redirect"), QStringLiteral("/start")}}};
        QVERIFY(peer_.setRoutes(script));
        auto session = trustingSession();
        session->setAllowedRedirectHosts(allowedHosts);
        const HttpResponse response =
            exchange(*session, HttpRequest::get(peer_.url(QStringLiteral("/start"))));
        QVERIFY2(response.error == expected, qPrintable(describe(response)));
        const bool followed = expected == HttpErrorKind::None;
        // Counts what reached the target: a refused redirect must not be requested first and
        // rejected afterwards. In the rows with localhost the target is the same peer, so a
        // request sent by mistake would show up here.
        QCOMPARE(requestsTo("/final").size(), followed ? 1 : 0);
        if (followed) {
            QCOMPARE(response.body, QByteArray("arrived"));
            // The response carries the address where the chain ended and not the one first asked,
            // so a caller can tell where the body came from.
            QCOMPARE(response.url.path(), QStringLiteral("/final"));
        } else {
            // A refusal hands over no body, so the redirecting page cannot be mistaken for the
            // answer that was wanted.
            QVERIFY(response.body.isEmpty());
            QVERIFY(!response.errorString.isEmpty());
        }
    }

    void redirectAfterAPost_data()
    {
        // The table follows the usual meaning of the codes: 302 and 303 turn a POST into a GET
        // without a body, while 307 and 308 repeat the method and the body unchanged.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QByteArray>("method");
        QTest::newRow("302 continues as GET") << 302 << QStringLiteral("127.0.0.1") << QByteArray("GET");
        QTest::newRow("303 continues as GET") << 303 << QStringLiteral("127.0.0.1") << QByteArray("GET");
        QTest::newRow("307 repeats the POST") << 307 << QStringLiteral("127.0.0.1") << QByteArray("POST");
        QTest::newRow("307 to an allowed host") << 307 << QStringLiteral("localhost") << QByteArray("POST");
        QTest::newRow("308 repeats the POST") << 308 << QStringLiteral("127.0.0.1") << QByteArray("POST");
    }

    // A login form answered by a redirect that sets the session cookie: the next hop carries it.
    void redirectAfterAPost()
    {
        QFETCH(int, status);
        QFETCH(QString, host);
        QFETCH(QByteArray, method);
        const QJsonArray script{
            QJsonObject{{QStringLiteral("path"), QStringLiteral("/login")},
                        {QStringLiteral("status"), status},
                        {QStringLiteral("redirect"), peer_.url(QStringLiteral("/home"), host).toString()},
                        {QStringLiteral("setCookies"), QJsonArray{QStringLiteral("sid=abc; Path=/")}}},
            QJsonObject{{QStringLiteral("path"), QStringLiteral("/home")},
                        {QStringLiteral("body"), QStringLiteral("home")}}};
        QVERIFY(peer_.setRoutes(script));
        auto session = trustingSession();
        // Allowed in every row, although one row needs it, so that the rows differ in the status
        // and the target host but not in the session's settings.
        session->setAllowedRedirectHosts({QStringLiteral("localhost")});
        HttpRequest request = HttpRequest::postForm(peer_.url(QStringLiteral("/login")),
                                                    {{QStringLiteral("user"), QStringLiteral("u")}});
        request.setHeader("Authorization", "Bearer t0ken");
        const HttpResponse response = exchange(*session, request);
        QVERIFY2(response.ok(), qPrintable(describe(response)));
        QCOMPARE(response.body, QByteArray("home"));
        QCOMPARE(response.url, peer_.url(QStringLiteral("/home"), host));

        const auto hops = requestsTo("/home");
        // The checks below read the first hop, so the count comes first: QCOMPARE leaves the test
        // on a mismatch, and first() is not called on an empty list.
        QCOMPARE(hops.size(), 1);
        const zvtest::RecordedRequest& next = hops.first();
        QCOMPARE(next.method, method);
        // With 307 or 308 the body "user=u" arrives a second time. After the change to GET it has
        // to be gone, since the form data belongs to the login address alone.
        QCOMPARE(next.body, method == "POST" ? QByteArray("user=u") : QByteArray());
        const bool sameHost = host == QLatin1String("127.0.0.1");
        QCOMPARE(next.cookies().value("sid"), sameHost ? QByteArray("abc") : QByteArray());
        QCOMPARE(next.header("authorization"), sameHost ? QByteArray("Bearer t0ken") : QByteArray());
    }

    void credentialsStayWithTheirOrigin_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("kept");
        QTest::newRow("same origin") << QStringLiteral("same") << true;
        QTest::newRow("same host, another port") << QStringLiteral("port") << false;
        QTest::newRow("another host, same port") << QStringLiteral("host") << false;
    }

    // Authorization and Cookie headers set by the caller are given for one origin: a redirect to another
    // port of the same host reaches another service and must not receive them.
    void credentialsStayWithTheirOrigin()
    {
        QFETCH(QString, target);
        QFETCH(bool, kept);
        // The target is the second peer for "port", the first peer under the name localhost for
        // "host", and the first peer under the address already asked for "same". So one part of
        // the origin changes at a time.
        const QUrl next = target == QLatin1String("port")
                              ? otherPeer_.url(QStringLiteral("/next"))
                              : peer_.url(QStringLiteral("/next"), target == QLatin1String("host")
                                                                       ? QStringLiteral("localhost")
                                                                       : QStringLiteral("127.0.0.1"));
        QVERIFY(peer_.setRoutes(QJsonArray{QJsonObject{{QStringLiteral("path"), QStringLiteral("/start")},
                                                       {QStringLiteral("status"), 307},
                                                       {QStringLiteral("redirect"), next.toString()}},
                                           QJsonObject{{QStringLiteral("path"), QStringLiteral("/next")},
                                                       {QStringLiteral("body"), QStringLiteral("next")}}}));
        // The script repeats the /hello route from initTestCase, so that this peer still has it
        // for tests that run later.
        QVERIFY(otherPeer_.setRoutes(
            routes("[{'path': '/next', 'body': 'next'}, {'path': '/hello', 'body': 'hi'}]")));
        // init() empties the first peer's record alone, so a request left by an earlier row would
        // otherwise be counted here.
        QVERIFY(otherPeer_.clearRequests());
        auto session = trustingSession();
        // Without this authority the hop to the second peer would fail at the TLS handshake, and
        // the test would show nothing about the headers.
        session->addCertificateAuthority(otherPeer_.certificateAuthority());
        session->setAllowedRedirectHosts({QStringLiteral("localhost")});
        HttpRequest request = HttpRequest::get(peer_.url(QStringLiteral("/start")));
        request.setHeader("Authorization", "Bearer t0ken");
        // This cookie is a header given by the caller and not one from the session's store, so the
        // store's own domain matching does not protect it. The session has to drop the header
        // itself on leaving the origin.
        request.setHeader("Cookie", "sid=abc");
        const HttpResponse response = exchange(*session, request);
        QVERIFY2(response.ok(), qPrintable(describe(response)));
        QCOMPARE(response.body, QByteArray("next"));

        QList<zvtest::RecordedRequest> arrived;
        // Reads the record of the peer the redirect pointed to. The first peer's record also holds
        // the request for /start, which carries the credentials rightly, so the loop picks out
        // /next.
        for (const auto& recorded : (target == QLatin1String("port") ? otherPeer_ : peer_).requests()) {
            if (recorded.path == "/next")
                arrived << recorded;
        }
        QCOMPARE(arrived.size(), 1);
        QCOMPARE(arrived.first().header("authorization"), kept ? QByteArray("Bearer t0ken") : QByteArray());
        QCOMPARE(arrived.first().cookies().value("sid"), kept ? QByteArray("abc") : QByteArray());
    }

    // The defaults the header promises are the ones a session starts with and returns to.
    void timeoutDefaults()
    {
        HttpSession session;
        QCOMPARE(session.idleTimeoutMs(), HttpSession::defaultIdleTimeoutMs);
        QCOMPARE(session.overallTimeoutMs(), HttpSession::defaultOverallTimeoutMs);
        session.setOverallTimeoutMs(5000);
        // Zero does not mean "no limit" or "at once" but restores the default. The 5000 set before
        // it makes sure there is a changed value to return from.
        session.setOverallTimeoutMs(0);
        QCOMPARE(session.overallTimeoutMs(), HttpSession::defaultOverallTimeoutMs);
    }

    void redirectHandedBackWhenNotFollowed()
    {
        QVERIFY(peer_.setRoutes(routes("[{'path': '/start', 'redirect': 'https://elsewhere.invalid/x'}]")));
        auto session = trustingSession();
        HttpRequest request = HttpRequest::get(peer_.url(QStringLiteral("/start")));
        // With following switched off, the redirect is the result and not a refusal: ok() holds,
        // the status is the peer's 302, and the Location header is left for the caller to read,
        // even though it points to a foreign host.
        request.followRedirects = false;
        const HttpResponse response = exchange(*session, request);
        QVERIFY2(response.ok(), qPrintable(describe(response)));
        QCOMPARE(response.status, 302);
        QCOMPARE(response.header("Location"), QByteArray("https://elsewhere.invalid/x"));
    }

    void plainHttpIsNeverSent()
    {
        auto session = trustingSession();
        QUrl url = peer_.url(QStringLiteral("/data"));
        // Only the scheme changes, while host and port stay those of the running peer. The kind
        // InvalidRequest shows that the session turned the address down itself and did not just
        // fail to get an answer.
        url.setScheme(QStringLiteral("http"));
        const HttpResponse response = exchange(*session, HttpRequest::get(url));
        QCOMPARE(response.error, HttpErrorKind::InvalidRequest);
        QVERIFY(peer_.requests().isEmpty());
    }

    void timeouts_data()
    {
        QTest::addColumn<int>("idleMs");
        QTest::addColumn<int>("overallMs");
        QTest::addColumn<int>("requestIdleMs");
        // In each row one timeout is 300 ms and the others are at least 10 s. A request value of 0
        // leaves the session's idle timeout in force, while the 300 in the second row has to win
        // over the session's 10000.
        QTest::newRow("idle, session's") << 300 << 20000 << 0;
        QTest::newRow("idle, request's") << 10000 << 20000 << 300;
        QTest::newRow("overall") << 10000 << 300 << 0;
    }

    void timeouts()
    {
        QFETCH(int, idleMs);
        QFETCH(int, overallMs);
        QFETCH(int, requestIdleMs);
        QVERIFY(peer_.setRoutes(routes("[{'path': '/slow', 'delay': 4, 'body': 'late'}]")));
        auto session = trustingSession();
        session->setIdleTimeoutMs(idleMs);
        session->setOverallTimeoutMs(overallMs);
        HttpRequest request = HttpRequest::get(peer_.url(QStringLiteral("/slow")));
        request.idleTimeoutMs = requestIdleMs;
        QElapsedTimer elapsed;
        elapsed.start();
        const HttpResponse response = exchange(*session, request);
        QVERIFY2(response.error == HttpErrorKind::Timeout, qPrintable(describe(response)));
        // The bound lies far above 300 ms and far below 10000 ms, so it tells the short timeout
        // from the longer ones and still leaves room for a slow machine.
        QVERIFY2(elapsed.elapsed() < 3000, qPrintable(QString::number(elapsed.elapsed())));
        QVERIFY(response.body.isEmpty());
    }

    void droppedConnectionIsANetworkFailure_data()
    {
        QTest::addColumn<QByteArray>("route");
        QTest::newRow("before the answer") << QByteArray("{'path': '/drop', 'drop': true}");
        // 5000 bytes are to come and the connection ends after 100, so the session can notice that
        // the body is incomplete.
        QTest::newRow("in the body") << QByteArray(
            "{'path': '/drop', 'bodySize': 5000, 'truncateAfter': 100}");
        // The status 500 has already arrived when the connection breaks, yet the result must be
        // Network and not HttpStatus, because the server's explanation is incomplete.
        QTest::newRow("in the body of an error")
            << QByteArray("{'path': '/drop', 'status': 500, 'bodySize': 5000, 'truncateAfter': 100}");
    }

    void droppedConnectionIsANetworkFailure()
    {
        QFETCH(QByteArray, route);
        QVERIFY(peer_.setRoutes(routes('[' + route + ']')));
        auto session = trustingSession();
        const HttpResponse response =
            exchange(*session, HttpRequest::get(peer_.url(QStringLiteral("/drop"))));
        QVERIFY2(response.error == HttpErrorKind::Network, qPrintable(describe(response)));
        // The bytes that did arrive are dropped: a caller gets a whole body or none, so a fragment
        // cannot pass for an answer.
        QVERIFY(response.body.isEmpty());
    }

    // A connection closed before any answer after a POST: the server may have taken the body (a payments
    // file), so it goes out once, never again on a new connection.
    void droppedPostIsSentOnce_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::newRow("POST") << QByteArray("POST");
        QTest::newRow("PATCH") << QByteArray("PATCH");
    }
    void droppedPostIsSentOnce()
    {
        QFETCH(QByteArray, method);
        QVERIFY(peer_.setRoutes(routes("[{'path': '/pay', 'drop': true}]")));
        QVERIFY(peer_.clearRequests());
        auto session = trustingSession();
        // Built as a GET and then given another method and a body by hand, which lets the two rows
        // share the code and keeps form encoding out of the test.
        HttpRequest request = HttpRequest::get(peer_.url(QStringLiteral("/pay")));
        request.method = method;
        request.body = QByteArray(70000, 'p');
        const HttpResponse response = exchange(*session, request);
        QVERIFY2(response.error == HttpErrorKind::Network, qPrintable(describe(response)));
        const QList<zvtest::RecordedRequest> received = peer_.requests();
        QVERIFY(!received.isEmpty());
        // The full 70000 bytes reached the peer before it closed the connection. This is the case
        // in which sending again could carry out the same order twice, so the count below has to
        // be exactly one.
        QCOMPARE(received.first().body.size(), 70000);
        QCOMPARE(received.size(), 1);
    }

    void refusedConnectionIsANetworkFailure()
    {
        // A port that was just free: nothing listens there.
        QTcpServer probe;
        // Without a port argument the system picks a free one. Closing the socket gives it back,
        // so the connection that follows is refused.
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        auto session = trustingSession();
        const HttpResponse response =
            exchange(*session, HttpRequest::get(QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(port))));
        QVERIFY2(response.error == HttpErrorKind::Network, qPrintable(describe(response)));
    }

    void bodySizeIsLimited_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<HttpErrorKind>("expected");
        // The limit itself is still allowed: with a maximum of 4096, a body of 4096 bytes passes
        // and one of 4097 fails.
        QTest::newRow("at the limit") << 4096 << HttpErrorKind::None;
        QTest::newRow("past the limit") << 4097 << HttpErrorKind::TooLarge;
        QTest::newRow("far past the limit") << 3000000 << HttpErrorKind::TooLarge;
    }

    void bodySizeIsLimited()
    {
        QFETCH(int, size);
        QFETCH(HttpErrorKind, expected);
        QVERIFY(
            peer_.setRoutes(routes(QStringLiteral("[{'path': '/big', 'bodySize': %1}]").arg(size).toUtf8())));
        auto session = trustingSession();
        session->setMaximumBodySize(4096);
        const HttpResponse response = exchange(*session, HttpRequest::get(peer_.url(QStringLiteral("/big"))));
        QVERIFY2(response.error == expected, qPrintable(describe(response)));
        // A body over the limit is not cut to 4096 bytes but left out altogether, so the expected
        // size is 0 in the failing rows.
        QCOMPARE(response.body.size(), expected == HttpErrorKind::None ? size : 0);
    }

    void tlsIsAlwaysVerified_data()
    {
        QTest::addColumn<bool>("trustTestAuthority");
        QTest::addColumn<bool>("askOtherPeer");
        QTest::addColumn<HttpErrorKind>("expected");
        // The three rows separate the causes: a trusted authority, no added authority, and an
        // added authority that did not sign the certificate presented. The last one shows that
        // adding an authority does not switch the verification off.
        QTest::newRow("test authority trusted") << true << false << HttpErrorKind::None;
        QTest::newRow("only the system's authorities") << false << false << HttpErrorKind::Tls;
        QTest::newRow("certificate from another authority") << true << true << HttpErrorKind::Tls;
    }

    void tlsIsAlwaysVerified()
    {
        QFETCH(bool, trustTestAuthority);
        QFETCH(bool, askOtherPeer);
        QFETCH(HttpErrorKind, expected);
        QVERIFY(peer_.setRoutes(routes("[{'path': '/hello', 'body': 'hi'}]")));
        // Built by hand and not by trustingSession(), since one of the rows needs a session that
        // was not given the test authority.
        HttpSession session;
        session.setIdleTimeoutMs(10000);
        if (trustTestAuthority)
            session.addCertificateAuthority(peer_.certificateAuthority());
        const QUrl url = (askOtherPeer ? otherPeer_ : peer_).url(QStringLiteral("/hello"));
        const HttpResponse response = exchange(session, HttpRequest::get(url));
        QVERIFY2(response.error == expected, qPrintable(describe(response)));
        QCOMPARE(response.body, expected == HttpErrorKind::None ? QByteArray("hi") : QByteArray());
        // With a failed verification the first peer's record has to stay empty: the certificate is
        // judged before the request, with its address and headers, is sent.
        if (expected == HttpErrorKind::None)
            QCOMPARE(requestsTo("/hello").size(), 1);
        else
            QVERIFY(requestsTo("/hello").isEmpty());
    }

    void blockingExchangeOnAWorker_data()
    {
        QTest::addColumn<bool>("sessionOnWorker");
        QTest::newRow("session of the main thread") << false;
        QTest::newRow("session made on the worker") << true;
    }

    void blockingExchangeOnAWorker()
    {
        QFETCH(bool, sessionOnWorker);
        QVERIFY(peer_.setRoutes(
            routes("[ {'path': '/login', 'setCookies': ['sid=w0rker; Path=/; Secure'], 'body': 'in'}, "
                   "{'path': '/account', 'requireCookies': {'sid': 'w0rker'}, 'body': 'balance'}]")));
        // Made in both rows, also where the worker uses its own session, because the last check
        // looks at this session's cookies to see where the worker's cookie went.
        auto mainSession = trustingSession();
        const QUrl login = peer_.url(QStringLiteral("/login"));
        const QUrl account = peer_.url(QStringLiteral("/account"));
        const QSslCertificate authority = peer_.certificateAuthority();

        QFuture<QList<HttpResponse>> future = QtConcurrent::run([&, sessionOnWorker] {
            // Declared inside the lambda, so that a session made on the worker is also destroyed
            // there, before the task ends.
            std::unique_ptr<HttpSession> own;
            HttpSession* session = mainSession.get();
            if (sessionOnWorker) {
                own = std::make_unique<HttpSession>();
                own->addCertificateAuthority(authority);
                session = own.get();
            }
            // Guards the test's own premise. If the task ran on the main thread it would return an
            // empty list, and the size check below would fail instead of the test passing without
            // having tested a worker.
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                return QList<HttpResponse>();
            // The elements of a braced list are evaluated from left to right, so the login is
            // finished and its cookie stored before the account is asked for. The same calls as
            // function arguments would have no fixed order.
            return QList<HttpResponse>{session->sendBlocking(HttpRequest::get(login)),
                                       session->sendBlocking(HttpRequest::get(account))};
        });
        // Waits by running the event loop and not with waitForFinished(), which would block this
        // thread. The main session lives here and needs its events while the worker is waiting for
        // it.
        QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 20000);
        const QList<HttpResponse> responses = future.result();
        QCOMPARE(responses.size(), 2);
        QVERIFY2(responses.at(0).ok(), qPrintable(describe(responses.at(0))));
        QVERIFY2(responses.at(1).ok(), qPrintable(describe(responses.at(1))));
        QCOMPARE(responses.at(1).body, QByteArray("balance"));
        // The cookie a worker received belongs to the session it used.
        QCOMPARE(mainSession->cookiesForUrl(account).size(), sessionOnWorker ? 0 : 1);
    }

    void blockingTimeoutIsBounded()
    {
        QVERIFY(peer_.setRoutes(routes("[{'path': '/slow', 'delay': 4, 'body': 'late'}]")));
        auto session = trustingSession();
        session->setIdleTimeoutMs(300);
        const QUrl url = peer_.url(QStringLiteral("/slow"));
        QElapsedTimer elapsed;
        elapsed.start();
        // The worker uses the session of the main thread, so the 300 ms timeout set here has to
        // end a call that blocks another thread. The result must be Timeout within the same 3 s
        // bound as in the asynchronous case.
        QFuture<HttpResponse> future =
            QtConcurrent::run([&] { return session->sendBlocking(HttpRequest::get(url)); });
        QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 20000);
        QCOMPARE(future.result().error, HttpErrorKind::Timeout);
        QVERIFY(elapsed.elapsed() < 3000);
    }

    void blockingCallOnTheMainThreadIsRefused()
    {
#ifdef QT_NO_DEBUG
        // Checked only where QT_NO_DEBUG is defined. The call has to return at once with
        // InvalidRequest and send nothing, because blocking the thread that runs the event loop
        // would leave nobody to finish the exchange.
        auto session = trustingSession();
        const HttpResponse response =
            session->sendBlocking(HttpRequest::get(peer_.url(QStringLiteral("/hello"))));
        QCOMPARE(response.error, HttpErrorKind::InvalidRequest);
        QVERIFY(peer_.requests().isEmpty());
#else
        QSKIP("a debug build stops at the assertion instead");
#endif
    }

    void cancelAllEndsRunningExchanges()
    {
        QVERIFY(peer_.setRoutes(routes("[{'path': '/slow', 'delay': 4, 'body': 'late'}]")));
        auto session = trustingSession();
        auto result = std::make_shared<std::optional<HttpResponse>>();
        session->send(HttpRequest::get(peer_.url(QStringLiteral("/slow"))),
                      [result](const HttpResponse& response) { *result = response; });
        // Gives the request time to get under way, so that a running exchange is cancelled and not
        // one that has yet to start.
        QTest::qWait(200);
        session->cancelAll();
        // The callback is still owed after a cancellation, and the result may arrive through the
        // event loop later than cancelAll() returns. Compare deletedSessionCallsNothing, where
        // deletion ends the exchange with no call.
        QTRY_VERIFY_WITH_TIMEOUT(result->has_value(), 3000);
        QCOMPARE((*result)->error, HttpErrorKind::Canceled);
    }

    void deletedSessionCallsNothing()
    {
        QVERIFY(peer_.setRoutes(routes("[{'path': '/slow', 'delay': 1, 'body': 'late'}]")));
        auto session = trustingSession();
        // Captured by reference, which works because the test stays in this function until the
        // time for a late answer has passed.
        int calls = 0;
        session->send(HttpRequest::get(peer_.url(QStringLiteral("/slow"))),
                      [&](const HttpResponse&) { ++calls; });
        QTest::qWait(300);
        // Destroys the session while its exchange is still open. The longer wait that follows
        // gives a forgotten callback the chance to run and be counted.
        session.reset();
        QTest::qWait(1200);
        QCOMPARE(calls, 0);
    }

    // The body goes to a private partial file as it arrives; the caller gets it only whole, and every
    // failure leaves the folder as it was. An error status's answer is the server's text of the failure:
    // it stays in the response, nothing of it on disk.
    void downloadStreamsIntoAPartialFile_data()
    {
        QTest::addColumn<QByteArray>("route");
        QTest::addColumn<qint64>("maximumSize");
        QTest::addColumn<HttpErrorKind>("error");
        // The length the last progress report has to name, -1 if the server announced none. The
        // failing rows hold 0, which is not looked at because the test returns before that check.
        QTest::addColumn<qint64>("expectedLength");

        QTest::newRow("whole") << QByteArray("{'path': '/pkg', 'bodySize': 300000}") << qint64(0)
                               << HttpErrorKind::None << qint64(300000);
        // The bound includes its own value: 300000 bytes pass with a maximum of 300000, and 300001
        // do not. A maximum of 0, as in the row above, sets no bound.
        QTest::newRow("exactly at the bound") << QByteArray("{'path': '/pkg', 'bodySize': 300000}")
                                              << qint64(300000) << HttpErrorKind::None << qint64(300000);
        QTest::newRow("no announced length")
            << QByteArray("{'path': '/pkg', 'bodySize': 300000, 'noLength': true}") << qint64(0)
            << HttpErrorKind::None << qint64(-1);
        // Here the announced length already gives the excess away. In the next row no length is
        // announced, so the session has to count the bytes as they arrive.
        QTest::newRow("announced over the bound") << QByteArray("{'path': '/pkg', 'bodySize': 300001}")
                                                  << qint64(300000) << HttpErrorKind::TooLarge << qint64(0);
        QTest::newRow("unannounced, over the bound")
            << QByteArray("{'path': '/pkg', 'bodySize': 300001, 'noLength': true}") << qint64(300000)
            << HttpErrorKind::TooLarge << qint64(0);
        QTest::newRow("cut short") << QByteArray(
                                          "{'path': '/pkg', 'bodySize': 300000, 'truncateAfter': 1000}")
                                   << qint64(0) << HttpErrorKind::Network << qint64(0);
        QTest::newRow("error status") << QByteArray("{'path': '/pkg', 'status': 404, 'body': 'gone'}")
                                      << qint64(0) << HttpErrorKind::HttpStatus << qint64(0);
        // The redirect has a body of its own. Nothing of "moved" may end up in the file, which the
        // comparison with 300000 times the letter x would reveal.
        QTest::newRow("redirect, then the body")
            << QByteArray("{'path': '/pkg', 'redirect': '/real', 'body': 'moved'}, "
                          "{'path': '/real', 'bodySize': 300000}")
            << qint64(0) << HttpErrorKind::None << qint64(300000);
        QTest::newRow("redirect away refused")
            << QByteArray("{'path': '/pkg', 'redirect': 'https://elsewhere.example/pkg'}") << qint64(0)
            << HttpErrorKind::RedirectRefused << qint64(0);
    }

    void downloadStreamsIntoAPartialFile()
    {
        QFETCH(QByteArray, route);
        QFETCH(qint64, maximumSize);
        QFETCH(HttpErrorKind, error);
        QFETCH(qint64, expectedLength);
        QVERIFY(peer_.setRoutes(routes("[" + route + "]")));
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        auto session = trustingSession();
        const DownloadEnd end =
            download(*session, peer_.url(QStringLiteral("/pkg")), folder.path(), maximumSize);
        QVERIFY2(end.response.error == error, qPrintable(describe(end.response)));
        QCOMPARE(end.response.body, error == HttpErrorKind::HttpStatus ? QByteArray("gone") : QByteArray());
        // Hidden files are listed too, so that a partial file whose name starts with a dot would
        // not be overlooked.
        const QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        // A failure gives the caller no path, so nobody would know of a file left behind. The
        // session has to have removed it by the time it reports the end.
        if (error != HttpErrorKind::None) {
            QVERIFY(end.path.isEmpty());
            QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
            return;
        }
        QCOMPARE(left.size(), 1);
        QCOMPARE(QFileInfo(end.path).absolutePath(), QFileInfo(folder.path()).absoluteFilePath());
        QVERIFY(end.path.endsWith(QLatin1String(".part")));
        // The mask 0x0077 covers the read, write and execute bits of group and others in Qt's
        // permission flags. They must all be clear, so that other users of the machine cannot read
        // or change the file.
        QCOMPARE(QFileInfo(end.path).permissions() & 0x0077, QFileDevice::Permissions());
        QFile file(end.path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray(300000, 'x'));
        QVERIFY(!end.progress.isEmpty());
        // The last report has to give the full size, so a progress display ends at 300000 and not
        // somewhere short of it.
        QCOMPARE(end.progress.last(), (QPair<qint64, qint64>(300000, expectedLength)));
        // The received counts rise strictly: a repeated value would fail here as well as a falling
        // one.
        for (qsizetype i = 1; i < end.progress.size(); ++i)
            QVERIFY(end.progress[i].first > end.progress[i - 1].first);
    }

    void cancelledDownloadLeavesNothing()
    {
        QVERIFY(peer_.setRoutes(routes("[{'path': '/big', 'bodySize': 8000000}]")));
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        auto session = trustingSession();
        const DownloadEnd end =
            download(*session, peer_.url(QStringLiteral("/big")), folder.path(), 0, qint64(1));
        QVERIFY2(end.response.error == HttpErrorKind::Canceled, qPrintable(describe(end.response)));
        QVERIFY(end.path.isEmpty());
        // The Canceled result checked above comes from a progress report, so the list is not empty
        // here. The first report must be below the full 8000000 bytes, which shows that the file
        // was still arriving when it was cancelled.
        QVERIFY(end.progress.first().first < 8000000);
        QVERIFY(QDir(folder.path()).isEmpty(QDir::Files | QDir::Hidden));
    }

    // The session's thread held up (a long redraw, a save) while a large package arrives: what the server
    // sends meanwhile waits for it there, not in memory, and the package still arrives whole.
    void downloadWaitsForABusyThread()
    {
        constexpr qint64 size = 48 * 1024 * 1024;
        QVERIFY(
            peer_.setRoutes(routes("[{'path': '/large', 'bodySize': " + QByteArray::number(size) + "}]")));
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        auto session = trustingSession();
        // Measured once the session exists and before the download starts, so the growth leaves
        // out what the program already used.
        const qint64 startKb = residentKb();
        qint64 grownKb = -1;
        HttpDownloadOptions options;
        options.folder = folder.path();
        options.progress = [&](qint64, qint64) {
            // A value of -1 means "not measured yet". The first report blocks the thread for two
            // seconds and then measures, and the later ones return at once so that the download
            // can go on.
            if (grownKb >= 0)
                return;
            // A real sleep and not qWait: the event loop has to stand still, as it would during a
            // long redraw. What arrives in this time can pile up in memory if the session sets no
            // limit on it.
            QThread::msleep(2000);
            grownKb = residentKb() - startKb;
        };
        bool done = false;
        HttpResponse response;
        QString path;
        session->download(HttpRequest::get(peer_.url(QStringLiteral("/large"))), options,
                          [&](const HttpResponse& end, const QString& file) {
                              response = end;
                              path = file;
                              done = true;
                          });
        QVERIFY(QTest::qWaitFor([&done] { return done; }, 30000));
        QVERIFY2(response.ok(), qPrintable(describe(response)));
        // The pause must not cost any data: once the thread runs again, the rest is fetched and
        // the file has its full 48 MiB.
        QCOMPARE(QFileInfo(path).size(), size);
        // Without a figure from /proc startKb would be 0, and the growth computed from it would
        // mean nothing, so such a run fails here instead of passing unmeasured.
        QVERIFY(startKb > 0 && grownKb >= 0);
        // The limit is 16 MiB, a third of the package. A session that took in the whole package
        // during the pause would exceed it by far, while ordinary buffers fit below.
        QVERIFY2(grownKb < 16 * 1024,
                 qPrintable(QStringLiteral("%1 kB held while the thread was busy").arg(grownKb)));
    }

    void downloadWithoutItsFolderFails()
    {
        QVERIFY(peer_.setRoutes(routes("[{'path': '/pkg', 'body': 'x'}]")));
        QTemporaryDir folder;
        auto session = trustingSession();
        // The folder is a path inside an existing temporary directory that nobody created. The
        // download has to fail with LocalFile before a request goes out, so nothing is fetched
        // that could not be stored.
        const DownloadEnd end = download(*session, peer_.url(QStringLiteral("/pkg")),
                                         folder.filePath(QStringLiteral("missing")), 0);
        QVERIFY2(end.response.error == HttpErrorKind::LocalFile, qPrintable(describe(end.response)));
        QVERIFY(end.path.isEmpty());
        QVERIFY(peer_.requests().isEmpty());
    }
};

// The class is declared in a .cpp file, so the code that moc generates for Q_OBJECT has to be
// included after it, as is done below.
ZV_TEST_CLASS(TestHttpSession)
#include "tst_HttpSession.moc"
