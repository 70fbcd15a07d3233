// The connector's HTTP layer, downloaded files and debug log (the rest of ZVNConnector is in
// ZVNConnector.cpp).
#include "connection/ZVNConnectionClock.h"
#include "connection/ZVNConnector.h"
#include "connection/ZVNConnectorMessages.h"
#include "connection/ZVNContentDisposition.h"
#include "connection/ZVNDownloadedFiles.h"
#include "connection/ZVNHttpStatusTexts.h"
#include "foundation/Compression.h"
#include "foundation/DataTreeLinks.h"
#include "foundation/DataTreePaths.h"
#include "foundation/DateHelpers.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "foundation/StringEncodingExtensions.h"
#include "foundation/ZVNDebugLogManager.h"
#include "foundation/ZVNErrorsReporting.h"
#include "platform/AtomicFile.h"
#include "platform/DateFormat.h"
#include "platform/HttpSession.h"
#include "platform/TextEncoding.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <cerrno>
#include <limits>
#include <utility>
#include <signal.h>
#include <sys/types.h>

namespace {

// Sessions a connector let go, waiting for their canceled exchanges' completions. One still waiting when
// the application ends goes before the application does: its network thread must never outlive it.
QList<QPointer<HttpSession>>& releasedUrlSessions()
{
    // A function-local static is built on first use, so the list needs no order of initialization
    // with other globals. It holds QPointers, so a session that deleted itself through deleteLater
    // shows up here as null rather than as a dangling pointer.
    static QList<QPointer<HttpSession>> sessions;
    return sessions;
}

void deleteReleasedUrlSessions()
{
    // The list is emptied before the deletes begin, so nothing that runs while a session is being
    // destroyed can change the list this loop walks.
    const QList<QPointer<HttpSession>> sessions = std::exchange(releasedUrlSessions(), {});
    // Sessions that already went read as null here, and deleting null does nothing.
    for (const QPointer<HttpSession>& session : sessions)
        delete session.data();
}

// Registers a session its connector has given up and hands the same pointer back, so the call can
// wrap urlSession_.release(). The caller must still arrange for deletion: this list is only the
// fallback for the end of the application.
HttpSession* releasedUntilApplicationEnds(HttpSession* session)
{
    // The static initializer runs once, so the post routine is registered a single time however
    // many sessions are released. Qt calls it while the application object is being destroyed.
    static const bool cleanedUpAtExit = (qAddPostRoutine(deleteReleasedUrlSessions), true);
    (void)cleanedUpAtExit;
    // Entries whose session is already deleted are dropped at each release, which keeps the list
    // from growing over many connections.
    releasedUrlSessions().removeAll(nullptr);
    releasedUrlSessions().append(session);
    return session;
}

// Reduces the header to the bare type in lower case, the form the table below is written in:
// "Text/HTML; charset=utf-8" becomes "text/html". A missing header gives an empty string, which
// matches no row.
QString connectorHttpTrimmedType(const HttpResponse& response)
{
    QByteArray type = response.header("Content-Type");
    const qsizetype semicolon = type.indexOf(';');
    if (semicolon >= 0)
        type.truncate(semicolon);
    return QString::fromLatin1(type).trimmed().toLower();
}

// One known content type: the code that contentTypeInURLResponse returns and the file extension
// that pathExtensionInURLResponse returns for it.
struct HttpContentTypeRow
{
    const char* mime;
    int code;
    const char* extension;
    // True for a type that is known well enough to have an extension but is still reported as
    // unknown when its code is asked for.
    bool reported;
};

// Code 0 is also the answer for a type that has no row, so the rows with code 0 are the ones
// marked as reported. Keep the two in step when adding a row, and write the type in lower case,
// since the lookup compares it exactly.
const HttpContentTypeRow httpContentTypeRows[] = {
    {"application/vnd.api+json", 2, "json", false},
    {"application/json", 2, "json", false},
    {"application/zip", 1, "zip", false},
    {"text/html", 5, "html", false},
    {"image/png", 6, "png", false},
    {"image/tiff", 6, "tiff", false},
    {"image/jpeg", 0, "jpeg", true},
    {"image/gif", 0, "gif", true},
    {"application/pdf", 3, "pdf", false},
    {"application/xml", 7, "xml", false},
    {"text/xml", 7, "xml", false},
    {"application/xhtml+xml", 7, "xml", false},
    {"application/octet-stream", 8, "data", false},
    {"text/plain", 0, "txt", true},
};

// The returned pointer refers to the static table, so it stays valid and must not be deleted; null
// means the type has no row.
const HttpContentTypeRow* httpContentTypeRow(const HttpResponse& response)
{
    const QString type = connectorHttpTrimmedType(response);
    for (const HttpContentTypeRow& row : httpContentTypeRows) {
        if (type == QLatin1String(row.mime))
            return &row;
    }
    return nullptr;
}

void httpReportContentType(const HttpResponse& response, const char* context)
{
    ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
        QStringLiteral("Zolvan: unknown content type in URLResponse: %1")
            .arg(connectorHttpTrimmedType(response)),
        context);
}

// Replaces the first %li and the first %@ of a localized template, whose placeholders QString::arg
// does not understand. "Error %li: %@" with 404 and "not found" gives "Error 404: not found". The
// number goes in first, so a "%li" inside the value stays as it is. A placeholder the template
// lacks is skipped.
QString httpFillTemplate(QString text, qint64 number, const QString& value)
{
    const qsizetype at = text.indexOf(QStringLiteral("%li"));
    if (at >= 0)
        text.replace(at, 3, QString::number(number));
    const qsizetype object = text.indexOf(QStringLiteral("%@"));
    if (object >= 0)
        text.replace(object, 2, value);
    return text;
}

// Goes by the first bytes, not by the declared content type or file name. The second signature is
// that of an archive with no members, which has no local file header to start with.
bool httpLooksLikeZip(const QByteArray& body)
{
    return body.startsWith("PK\x03\x04") || body.startsWith("PK\x05\x06");
}

bool httpLooksLikeGzip(const QByteArray& body)
{
    // The casts matter: where char is signed, byte 0x8b is a negative number and would never equal
    // 0x8b. The size test comes first because both bytes are indexed.
    return body.size() >= 2 && uchar(body[0]) == 0x1f && uchar(body[1]) == 0x8b;
}

} // namespace

// --- Sessions ----------------------------------------------------------------------------------------------

HttpSession& ZVNConnector::urlSession()
{
    // The session is made on first use and again after killUrlSession or letEndingUrlSessionFinish
    // has let the old one go, so a new one starts with an empty cookie store. Time limits,
    // redirect hosts and the test network are read only here; changing them later does not reach a
    // session that already exists.
    if (!urlSession_) {
        urlSession_ = std::make_unique<HttpSession>();
        // The connector gives its intervals in seconds and the session takes milliseconds: 60
        // becomes 60000.
        urlSession_->setIdleTimeoutMs(int(timeoutInterval() * 1000));
        urlSession_->setOverallTimeoutMs(int(overallTimeoutInterval() * 1000));
        urlSession_->setAllowedRedirectHosts(redirectAllowList());
        const ZVNConnectorTestNetwork network = testNetwork();
        if (network.active) {
            urlSession_->addCertificateAuthority(network.authority);
            urlSession_->setProxy(network.proxy);
        }
    }
    return *urlSession_;
}

// Ends everything at once: pending answers, the logoff bookkeeping and the session with its
// cookies. It may be called at any time, also with no session, and the next urlSession() call
// builds a new one.
void ZVNConnector::killUrlSession()
{
    // Raising the generation makes every ticket handed out so far stale, so deliverAnswer drops
    // answers that are still queued. This happens even when there is no session to cancel.
    ++urlGeneration_;
    endingDeadlineMs_ = 0;
    endingExchanges_ = 0;
    endingOpen_ = false;
    // The timer is created by the first endUrlSession, so it can still be null here. It is stopped
    // rather than deleted, and reused for the next logoff.
    if (endingTimer_)
        endingTimer_->stop();
    if (!urlSession_)
        return;
    urlSession_->cancelAll();
    urlSession_->clearCookies();
    // Completions of canceled exchanges are queued on the session; it goes once they are delivered, or
    // with the application when it ends first.
    HttpSession* session = releasedUntilApplicationEnds(urlSession_.release());
    session->deleteLater();
}

// Hands the session over to a timer of its own, so running exchanges can finish without the
// connector holding the session. After this call urlSession_ is null.
void ZVNConnector::letEndingUrlSessionFinish()
{
    if (!urlSession_)
        return;
    HttpSession* session = releasedUntilApplicationEnds(urlSession_.release());
    // The deadline is copied because the lambda must not touch the connector, which may be gone
    // when the timer fires. With no logoff under way it is 0, and the first tick then cancels
    // whatever still runs.
    const qint64 deadline = endingDeadlineMs_;
    // The timer is a child of the session and is deleted with it, so it needs no cleanup of its
    // own.
    auto* watch = new QTimer(session);
    watch->setInterval(100);
    QObject::connect(watch, &QTimer::timeout, session, [session, watch, deadline] {
        if (session->runningExchangeCount() > 0 && ZVNConnectionClock::now().toMSecsSinceEpoch() < deadline)
            return;
        // Reached when no exchange runs any more or the deadline has passed. Stopping the timer
        // first keeps a further tick from repeating this before deleteLater takes effect.
        watch->stop();
        session->cancelAll();
        session->deleteLater();
    });
    watch->start();
}

// Starts the logoff phase: the connection's exchanges are canceled, but the session and its
// cookies stay for the logoff requests. The phase ends in killUrlSession by one of several ways:
// the last logoff answer, the deadline, no logoff being sent, or a new connection starting.
// Returns false when there is no session or the phase is already running.
bool ZVNConnector::endUrlSession()
{
    if (!urlSession_ || endingDeadlineMs_ != 0)
        return false;
    // The bank still needs the session's cookies to end it: only the connection's exchanges go now.
    ++urlGeneration_;
    urlSession_->cancelAll();
    endingExchanges_ = 0;
    // While this is true, beginExchange counts new exchanges as part of the logoff; once it is
    // false, a new exchange means a new connection and kills this session.
    endingOpen_ = true;
    // A nonzero deadline is also the flag for a logoff in progress that the other methods test, so
    // it must go back to 0 when the phase ends.
    endingDeadlineMs_ = ZVNConnectionClock::now().toMSecsSinceEpoch() + qint64(logoffBoundSeconds) * 1000;
    if (!endingTimer_) {
        endingTimer_ = new QTimer(this);
        endingTimer_->setInterval(250);
        // The timer checks every 250 ms, so a bank that does not answer holds the session for at
        // most about a quarter of a second beyond the bound, as long as the event loop runs.
        connect(endingTimer_, &QTimer::timeout, this, [this] {
            if (endingDeadlineMs_ != 0 && ZVNConnectionClock::now().toMSecsSinceEpoch() >= endingDeadlineMs_)
                killUrlSession();
        });
    }
    endingTimer_->start();
    // The logoff is sent right after the connection ends, in the same turn of the event loop; a session
    // nobody logs off goes at once.
    const quint64 generation = urlGeneration_;
    QTimer::singleShot(0, this, [this, generation] {
        // If the session was killed, or killed and ended again, before this ran, the generation
        // has moved on and the state belongs to a later phase that this callback must leave alone.
        if (generation != urlGeneration_)
            return;
        // From the next turn of the event loop on, only the handler of a logoff answer can add
        // further logoff exchanges; deliverAnswer opens the phase again while it runs.
        endingOpen_ = false;
        if (endingDeadlineMs_ != 0 && endingExchanges_ == 0)
            killUrlSession();
    });
    return true;
}

// Counts one logoff exchange as done and kills the session at the last one. The deadline is tested
// first, so outside a logoff the counter is not touched.
void ZVNConnector::endingExchangeAnswered()
{
    if (endingDeadlineMs_ != 0 && --endingExchanges_ <= 0)
        killUrlSession();
}

HttpRequest ZVNConnector::requestWithURL(const QUrl& url) const
{
    HttpRequest request = HttpRequest::get(url);
    request.idleTimeoutMs = int(timeoutInterval() * 1000);
    return request;
}

// Encodes names and values in the bank's character set before they are form-escaped; UTF-8 goes
// straight to the QString version. If a single name or value cannot be encoded, the whole body
// comes back empty, so a form is never built with a field missing or altered.
QByteArray ZVNConnector::formBody(const QList<QPair<QString, QString>>& fields,
                                  TextEncoding::Encoding encoding)
{
    if (encoding == TextEncoding::Encoding::UTF8)
        return HttpRequest::formBody(fields);
    const std::optional<TextEncoding::Encoding> chosen = encoding;
    QList<QPair<QByteArray, QByteArray>> encoded;
    for (const auto& [name, value] : fields) {
        const std::optional<QByteArray> n = TextEncoding::encode(name, *chosen);
        const std::optional<QByteArray> v = TextEncoding::encode(value, *chosen);
        if (!n || !v)
            return QByteArray();
        encoded.append({*n, *v});
    }
    return HttpRequest::formBody(encoded);
}

void ZVNConnector::sendFormRequest(const QUrl& url, const QByteArray& body, const QString& title,
                                   std::function<void(const HttpResponse&)> done, const QByteArray* loggedBody)
{
    HttpRequest request = requestWithURL(url);
    request.method = "POST";
    request.setHeader("Content-Type", "application/x-www-form-urlencoded");
    request.body = body;
    if (loggedBody) {
        HttpRequest logged = request;
        logged.body = *loggedBody;
        addSensitiveUrlRequestToFileLogNotStrippedStrippedWithTitle(request, logged, title);
    }
    sendRequest(request, title, std::move(done));
}

// Called right before a request is handed to the session. The ticket records which connection the
// exchange belongs to and whether it is part of a logoff, and deliverAnswer compares it with the
// state at the time of the answer.
ZVNConnector::ExchangeTicket ZVNConnector::beginExchange()
{
    // A new connection never travels on the session of the one that is ending, nor with its cookies.
    if (endingDeadlineMs_ != 0 && !endingOpen_)
        killUrlSession();
    ExchangeTicket ticket;
    // Read after the possible killUrlSession above, which raises the generation; a ticket filled
    // in before it would be stale from the start.
    ticket.generation = urlGeneration_;
    ticket.ending = endingDeadlineMs_ != 0;
    if (ticket.ending)
        ++endingExchanges_;
    return ticket;
}

// Common end of plain requests and downloads. Returns true when the handler was called, also if
// the handler then ended the connection or deleted the connector, and false when the answer was
// dropped. sendDownloadRequest uses this to decide whether the downloaded file must be removed.
bool ZVNConnector::deliverAnswer(const QPointer<ZVNConnector>& self, const ExchangeTicket& ticket,
                                 const HttpResponse& response, const QString& title,
                                 const std::function<void()>& handler)
{
    // A connection that ended (logoff, back to the login pane, cancel) has no one waiting for its answers,
    // not even for one that was already on its way when it ended.
    if (!self || ticket.generation != self->urlGeneration_ || response.error == HttpErrorKind::Canceled)
        return false;
    // Cookies are session secrets: whatever the bank set is masked from now on.
    if (self->urlSession_) {
        // Must come before the response is logged below, because the log prints the response
        // headers, and these can carry the same cookie values.
        for (const QNetworkCookie& cookie : self->urlSession_->cookiesForUrl(response.url))
            self->masker_.addSecretBytes(cookie.value());
    }
    self->setLastURLInResponse(response.url);
    self->addUrlResponseToFileLogWithTitle(response, title);
    // The session answers on its own thread, the connector's: the handler runs now.
    // A logoff in several steps sends the next one from its answer, on the same session.
    const bool wasOpen = self->endingOpen_;
    // An exchange the handler starts is then counted before this one is counted off. With one
    // logoff step running, the handler's next step raises the count from 1 to 2,
    // endingExchangeAnswered lowers it to 1, and the session lives on until the second answer.
    if (ticket.ending)
        self->endingOpen_ = true;
    handler();
    // The handler may have deleted the connector or killed the session. In either case the flag
    // and the counter no longer belong to this exchange, so they are not put back or lowered.
    if (!self || ticket.generation != self->urlGeneration_)
        return true;
    self->endingOpen_ = wasOpen;
    // The logoff has its answer: the session it needed goes now.
    if (ticket.ending)
        self->endingExchangeAnswered();
    return true;
}

// Logs the request and sends it on the current session. The callback runs only if the connection
// that sent the request still stands when the answer arrives; otherwise it is dropped without
// notice, so callers must not rely on it for cleanup.
void ZVNConnector::sendRequest(const HttpRequest& request, const QString& title,
                               std::function<void(const HttpResponse&)> done)
{
    addUrlRequestToFileLogWithTitle(request, title);
    // The answer can arrive after the connector is gone; the QPointer then reads as null and
    // deliverAnswer stops there.
    QPointer<ZVNConnector> self(this);
    // Must stay ahead of urlSession() below: beginExchange may kill an ending session, and
    // urlSession() then builds the new one this request travels on.
    const ExchangeTicket ticket = beginExchange();
    urlSession().send(request, [self, title, ticket, done = std::move(done)](const HttpResponse& response) {
        deliverAnswer(self, ticket, response, title, [&done, &response] { done(response); });
    });
}

void ZVNConnector::sendDownloadRequest(const HttpRequest& request, const QString& title, qint64 maximumSize,
                                       std::function<void(qint64, qint64)> progress,
                                       std::function<void(const HttpResponse&, const QString&)> done)
{
    addUrlRequestToFileLogWithTitle(request, title);
    QPointer<ZVNConnector> self(this);
    HttpDownloadOptions options;
    options.folder = privateTemporaryDirectoryPath(); // none: the download fails before sending
    options.maximumSize = maximumSize;
    const ExchangeTicket ticket = beginExchange();
    // Progress is passed on only while the connector exists and the connection is the one that
    // started the download, the same test that deliverAnswer applies to the answer.
    options.progress = [self, ticket, progress = std::move(progress)](qint64 received, qint64 expected) {
        if (progress && self && ticket.generation == self->urlGeneration_)
            progress(received, expected);
    };
    // The id is known only once download() returns, yet the completion handler, built before that,
    // needs it. The shared number lets the handler read the value that is filled in afterwards.
    auto id = std::make_shared<quint64>(0);
    *id = urlSession().download(
        request, options,
        [self, title, ticket, id, done = std::move(done)](const HttpResponse& response, const QString& path) {
            // The id is taken off the list whether or not the answer is delivered, so a canceled
            // or outdated download does not stay listed.
            if (self)
                self->downloadIds_.removeOne(*id);
            const bool delivered = deliverAnswer(self, ticket, response, title,
                                                 [&done, &response, &path] { done(response, path); });
            // A whole body nobody takes is not kept.
            if (!delivered && !path.isEmpty())
                QFile::remove(path);
        });
    downloadIds_ << *id;
}

// The header and multipartBody must be made with the same boundary() value, or the receiver cannot
// find the parts.
QByteArray ZVNConnector::multipartContentType()
{
    return "multipart/form-data; boundary=" + boundary().toLatin1();
}

// Builds the body in memory from the parts, in the order given. Part data is copied in as it is
// and not searched for the boundary, so the boundary must not occur in it.
QByteArray ZVNConnector::multipartBody(const QList<ZVNMultipartPart>& parts)
{
    // A quote or line break in a name would end the quoted value or the header line early, so
    // these are percent-escaped: a"b.pdf becomes a%22b.pdf. Other characters go out as UTF-8.
    const auto quoted = [](const QString& text) {
        QByteArray bytes = text.toUtf8();
        bytes.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
        return '"' + bytes + '"';
    };
    const QByteArray delimiter = "--" + boundary().toLatin1();
    QByteArray body;
    for (const ZVNMultipartPart& part : parts) {
        body += delimiter + "\r\nContent-Disposition: form-data; name=" + quoted(part.name);
        // Null and empty differ here: a null file name marks a plain form field, while an empty
        // one still writes filename="".
        if (!part.fileName.isNull())
            body += "; filename=" + quoted(part.fileName);
        body += "\r\n";
        if (!part.contentType.isEmpty())
            body += "Content-Type: " + part.contentType + "\r\n";
        body += "\r\n" + part.data + "\r\n";
    }
    // The two extra dashes mark the end of the whole body; with no parts at all, this line is the
    // entire body.
    body += delimiter + "--\r\n";
    return body;
}

// Lists only the values, one per line and without their names, of the cookies that would go to the
// base URL. Without a session the result is empty; the method does not create one just to look.
QString ZVNConnector::cookies() const
{
    if (!urlSession_)
        return QStringLiteral("");
    QStringList values;
    for (const QNetworkCookie& cookie : urlSession_->cookiesForUrl(QUrl(baseURLString()))) {
        if (!cookie.value().isEmpty())
            values << QString::fromLatin1(cookie.value());
    }
    return values.join(QLatin1Char('\n'));
}

void ZVNConnector::deleteCookies()
{
    if (urlSession_)
        urlSession_->deleteCookiesForDomains(cookiesDomains());
}

// True means that no HTTP error status was found, not that the exchange worked: a missing response
// and status 0 count as OK, as do redirects up to 399. Callers must check for transport errors
// separately. The message is written only on false, and only when a place for it was passed.
bool ZVNConnector::httpStatusCodeIsOkInURLResponse(const HttpResponse* response, QString* errorMessage)
{
    if (!response || response->status == 0 || response->status <= 399)
        return true;
    if (errorMessage)
        *errorMessage = httpFillTemplate(localizedStringFromTable(QStringLiteral("LocalizedErrorStrings"),
                                                                  QStringLiteral("httpErrorTemplate")),
                                         response->status,
                                         ZVNHttpStatusTexts::localizedStringForStatusCode(response->status));
    return false;
}

int ZVNConnector::contentTypeInURLResponse(const HttpResponse& response)
{
    const HttpContentTypeRow* row = httpContentTypeRow(response);
    // A reported type still returns its row's code; reporting does not change the result.
    if (!row || row->reported)
        httpReportContentType(response, "-[ZVNConnector contentTypeInURLResponse:]");
    return row ? row->code : 0;
}

QString ZVNConnector::pathExtensionInURLResponse(const HttpResponse& response)
{
    const HttpContentTypeRow* row = httpContentTypeRow(response);
    if (!row) {
        httpReportContentType(response, "-[ZVNConnector pathExtensionInURLResponse:]");
        return QString();
    }
    return QString::fromLatin1(row->extension);
}

// The name the server suggests wins. Failing that, the current time and the extension for the
// content type make a name, and a type with no row gives an empty string, which callers must
// handle.
QString ZVNConnector::fileNameInURLResponse(const HttpResponse& response)
{
    const QString suggested = ZVNContentDisposition::fileName(response.header("Content-Disposition"));
    if (!suggested.isEmpty())
        return suggested;
    const QString extension = pathExtensionInURLResponse(response);
    if (extension.isNull())
        return QStringLiteral("");
    return compactTimestampString(ZVNConnectionClock::now()) + QLatin1Char('.') + extension;
}

// --- Downloaded files ------------------------------------------------------------------------------------

namespace {

// The sweep's pattern below spells out this same prefix; change both together, or leftover folders
// are no longer recognized.
const QLatin1String connectorPrivateFolderPrefix("connection-");

// <folder>/<account>/<kind>, created; null when it cannot be.
QString connectorAccountSubfolder(const QString& folder, const QString& account, const QString& kind)
{
    const QString name = plainLastPathComponent(account);
    if (folder.isNull() || name.isNull())
        return QString();
    const QString path = folder + QLatin1Char('/') + name + QLatin1Char('/') + kind;
    return QDir().mkpath(path) ? path : QString();
}

} // namespace

// Creates the connection's private folder on first use and remembers it in privateFolder_. The
// folder is checked on each call, so one that was deleted meanwhile is replaced by a new one with
// a different name. Null means that none could be made, and failure is not remembered: the next
// call tries again.
QString ZVNConnector::privateTemporaryDirectoryPath() const
{
    if (!privateFolder_.isEmpty() && QFileInfo(privateFolder_).isDir())
        return privateFolder_;
    const QString root = temporaryDownloadsFolderPath();
    if (root.isNull())
        return QString();
    // mkdtemp: a new folder of mode 0700 under a name nobody can take first.
    QTemporaryDir folder(
        QStringLiteral("%1/%2%3-XXXXXX")
            .arg(root, connectorPrivateFolderPrefix, QString::number(QCoreApplication::applicationPid())));
    if (!folder.isValid()) {
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            QStringLiteral("No private folder for the connection in %1: %2").arg(root, folder.errorString()),
            "-[ZVNConnector privateTemporaryDirectoryPath]");
        return QString();
    }
    // Otherwise the QTemporaryDir would delete the folder when it goes out of scope at the end of
    // this method.
    folder.setAutoRemove(false);
    privateFolder_ = folder.path();
    return privateFolder_;
}

// Removes private folders left by processes that no longer run, for example after a crash. The
// process id is read from the folder name; this process's own folders and entries with other names
// are left alone.
void ZVNConnector::sweepLeftoverPrivateTemporaryDirectories()
{
    const QString root = temporaryDownloadsFolderPath();
    if (root.isNull())
        return;
    static const QRegularExpression named(QStringLiteral("^connection-([0-9]{1,10})-[^/]+$"));
    // Files, hidden and system entries are listed too, so that a plain file or a broken link under
    // such a name is cleared away as well as a folder.
    const QFileInfoList entries = QDir(root).entryInfoList(QDir::Dirs | QDir::Files | QDir::Hidden |
                                                           QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QRegularExpressionMatch match = named.match(entry.fileName());
        if (!match.hasMatch())
            continue;
        bool valid = false;
        const qint64 pid = match.captured(1).toLongLong(&valid);
        // Ten digits can exceed what pid_t holds: 9999999999 would become another number in the
        // cast and test the wrong process. Zero is excluded because kill would take it as the
        // caller's own process group.
        if (!valid || pid <= 0 || pid > std::numeric_limits<pid_t>::max() ||
            pid == QCoreApplication::applicationPid())
            continue;
        // A process that runs (or that we may not signal, but that exists) may still use its folder.
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        // A link is removed itself and not followed, so the folder it points to keeps its
        // contents.
        if (entry.isSymLink() || !entry.isDir())
            QFile::remove(entry.filePath());
        else
            QDir(entry.filePath()).removeRecursively();
    }
}

QString ZVNConnector::temporaryEDocumentsDownloadDirectoryPathForAccount(const QString& account) const
{
    return connectorAccountSubfolder(privateTemporaryDirectoryPath(), account, QStringLiteral("EDocuments"));
}

QString ZVNConnector::temporaryCAMT053DownloadDirectoryPathForAccount(const QString& account) const
{
    return connectorAccountSubfolder(privateTemporaryDirectoryPath(), account, QStringLiteral("CAMT053"));
}

// Uses privateFolder_ directly instead of privateTemporaryDirectoryPath(), so clearing does not
// create a folder when the connection has none. An account without a usable name is skipped, since
// the path would otherwise not be that of one account.
void ZVNConnector::clearTemporaryCAMT053DownloadDirectoryPathForAccount(const QString& account) const
{
    const QString name = plainLastPathComponent(account);
    if (!privateFolder_.isEmpty() && !name.isNull())
        QDir(privateFolder_ + QLatin1Char('/') + name + QStringLiteral("/CAMT053")).removeRecursively();
}

void ZVNConnector::clearTemporaryEDocumentsDownloadDirectoryPathForAccount(const QString& account) const
{
    const QString name = plainLastPathComponent(account);
    if (!privateFolder_.isEmpty() && !name.isNull())
        QDir(privateFolder_ + QLatin1Char('/') + name + QStringLiteral("/EDocuments")).removeRecursively();
}

// Joins the digits of both dates with the end date in front: from 2024-02-01 to 2024-02-29 gives
// "2024022920240201". Only the number of parts is checked, not that they form a date; anything
// other than three parts gives null.
QString ZVNConnector::fileNameComponentWithFromDate(const QString& fromDate, const QString& toDate)
{
    const QStringList from = fromDate.split(QLatin1Char('-'));
    const QStringList to = toDate.split(QLatin1Char('-'));
    if (from.size() != 3 || to.size() != 3)
        return QString();
    return to.join(QString()) + from.join(QString());
}

bool ZVNConnector::unzipFileAtPath(const QString& path) const
{
    return unzipFileInPlace(path);
}

bool ZVNConnector::ungzipFileAtPath(const QString& path) const
{
    return gunzipFileAtPath(path);
}

// The IBAN names the folder when there is one, otherwise the account used for the bank connection
// does. Null is returned before any path is built when the bank code or the account is missing.
QString ZVNConnector::accountDownloadsFolder() const
{
    const QString code = bank();
    const QString account = iban().isEmpty() ? accountForBankConnection() : iban();
    if (code.isEmpty() || account.isEmpty())
        return QString();
    return accountDownloadsFolderPath(code, accountFolderNameForAccount(account));
}

namespace {

// A bank's file stored in the folder: unpacked when it is a zip (every member or none) or gzip archive.
// With `keptSame` set, a plain or gzip body whose name holds the same bytes already is not stored again:
// its path goes to *keptSame instead of the result.
QStringList httpStoreBody(const QByteArray& body, const QString& folder, const QString& name, QString* reason,
                          QStringList* keptSame = nullptr)
{
    // Passing keptSame is what allows an existing file with the same bytes to be accepted; without
    // it a name in use gets a numbered variant.
    const auto inUse = keptSame ? ZVNDownloadedFiles::NameInUse::KeepSameBytes
                                : ZVNDownloadedFiles::NameInUse::Numbered;
    QStringList stored;
    bool kept = false;
    QString path;
    // Zip members bring their own names, so `name` and keptSame play no part for an archive: its
    // members are stored again even when the caller asked to keep equal files.
    if (httpLooksLikeZip(body))
        return ZVNDownloadedFiles::storeZipMembers(body, folder, reason);
    if (httpLooksLikeGzip(body)) {
        path = ZVNDownloadedFiles::storeGunzipped(body, folder, name, reason, inUse, &kept);
    } else if (body.isEmpty()) {
        *reason = QStringLiteral("the answer is empty");
        return stored;
    } else {
        path = ZVNDownloadedFiles::store(body, folder, name, reason, inUse, &kept);
    }
    // A null path means that storing failed and the result stays empty, with the cause in *reason.
    // Without keptSame, `kept` must remain false, or this line would dereference null.
    if (!path.isNull())
        (kept ? *keptSame : stored) << path;
    return stored;
}

} // namespace

// Stores a statement in the folder of the connection's own account and records the outcome. An
// empty result means failure, and the user has then already been shown an error. The reason is
// decided in order: no folder, then a failed response, then a failure while storing.
QStringList ZVNConnector::storeDownloadedStatement(const HttpResponse& response, const QString& proposedName)
{
    const QString folder = accountDownloadsFolder();
    const QString name = proposedName.isEmpty() ? fileNameInURLResponse(response) : proposedName;
    QString reason;
    QStringList stored;
    if (folder.isNull())
        reason = QStringLiteral("no download folder for the account");
    else if (!response.ok())
        reason = response.errorString;
    else
        stored = httpStoreBody(response.body, folder, name, &reason);
    if (stored.isEmpty()) {
        // Nothing was stored, so there is no path to record; the plain form of the intended name
        // stands in for it, with "?" as the fallback.
        const QString plain = ZVNDownloadedFiles::plainDownloadName(name, QStringLiteral("?"));
        toMT940DowloadsSuccessesAndFailuresAddPath(plain, false);
        displayErrorMessageForIdentifierMessage(QStringLiteral("ZVNFileDownloadError"),
                                                QStringLiteral("%1: %2").arg(plain, reason));
        return stored;
    }
    // A zip can yield several files, and each is recorded as a success of its own.
    for (const QString& path : stored)
        toMT940DowloadsSuccessesAndFailuresAddPath(path, true);
    return stored;
}

// Like storeDownloadedStatement, but for a named account and for bytes already at hand. An empty
// result has two meanings: with *keptSame true the same file was there already, with false it
// failed. A caller that passes keepSameBytes should therefore also pass keptSame.
QStringList ZVNConnector::storeDownloadedStatementForAccount(const QByteArray& data, const QString& account,
                                                             const QString& proposedName, bool keepSameBytes,
                                                             bool* keptSame)
{
    QStringList kept;
    if (keptSame)
        *keptSame = false;
    const QString code = bank();
    const QString iban = ownIBANForAccount(account);
    const QString name = ZVNDownloadedFiles::plainDownloadName(proposedName, QStringLiteral("statement"));
    QString reason;
    QStringList stored;
    if (iban.isNull()) {
        // A statement of someone else's account is no statement of the user's.
        reason = QStringLiteral("%1 is no own account").arg(account.trimmed());
    } else {
        // Without a bank code no folder is asked for, and the null string leads to the same
        // message as a folder that could not be had.
        const QString folder = code.isEmpty() ? QString() : accountDownloadsFolderPath(code, iban);
        if (folder.isNull())
            reason = QStringLiteral("no download folder for the account %1").arg(iban);
        else
            stored = httpStoreBody(data, folder, name, &reason, keepSameBytes ? &kept : nullptr);
    }
    // Must be tested before the failure branch: here `stored` is empty too, and the statement
    // would otherwise be recorded as failed.
    if (!kept.isEmpty()) {
        // Stored in an earlier connection: neither new nor failed.
        if (keptSame)
            *keptSame = true;
        return stored;
    }
    if (stored.isEmpty()) {
        const QString named = account.trimmed().isEmpty() ? QStringLiteral("?") : account.trimmed();
        // The entry has the form account/name, with "?" for a blank account, so failures of
        // different accounts with equal file names stay apart. It is masked before it is kept.
        failures_.insert(masker_.masked(named + QLatin1Char('/') + name));
        logBankMessageOfType(QStringLiteral("%1: %2").arg(name, reason), 4);
        return stored;
    }
    for (const QString& path : stored)
        toMT940DowloadsSuccessesAndFailuresAddPath(path, true);
    return stored;
}

// Keeps an answer that could not be used, in a time-stamped folder below the bank's downloads, and
// records it as a failure. Returns the path of the kept file, or null when it could not be
// written; the failure is recorded and logged either way.
QString ZVNConnector::quarantineAnswer(const QByteArray& data, const QString& fileName, const QString& reason)
{
    const QString stamp =
        DateFormat::format(ZVNConnectionClock::now(), QStringLiteral("yyyy-MM-dd HH:mm:ss Z"));
    const QString bankFolder = bankDownloadsFolderPath(bank(), true);
    const QString kept = bankFolder.isNull()
                             ? QString()
                             : ensureDirectoryInDatabase(bankFolder + QLatin1Char('/') +
                                                         corruptedDownloadsFolderName());
    // Two answers kept within one second each get a folder: the first is never replaced.
    QString folder;
    // The second folder for the same stamp is named "<stamp> (2)", the third "<stamp> (3)". The
    // loop ends at the first folder created, without trying at all when the parent is null, and
    // gives up after 99 names, leaving the folder null.
    for (int n = 1; !kept.isNull() && folder.isNull() && n < 100; ++n) {
        const QString candidate =
            kept + QLatin1Char('/') + (n == 1 ? stamp : QStringLiteral("%1 (%2)").arg(stamp).arg(n));
        if (!QFileInfo::exists(candidate))
            folder = ensureDirectoryInDatabase(candidate);
    }
    QString path;
    QString failure = reason;
    if (!folder.isNull()) {
        AtomicFile file(folder + QLatin1Char('/') + fileName);
        // A short write counts as failure, and only a successful commit sets the path, so the
        // caller never gets the path of a partly written file. On failure the file error is added
        // below the original reason.
        if (file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit())
            path = file.fileName();
        else
            failure = QStringLiteral("%1\n%2").arg(reason, file.errorString());
    }
    // Without a file there is no path to show, so the time stamp identifies the failure.
    const QString recorded = path.isNull() ? stamp : path;
    failures_.insert(masker_.masked(recorded));
    logBankMessageOfType(failure.isEmpty() ? recorded : failure + QLatin1Char('\n') + recorded, 4);
    return path;
}

// --- Debug file log --------------------------------------------------------------------------------------

QString ZVNConnector::dateStampedTitle(const QString& title) const
{
    // A null title is replaced by a visible note, while an empty one is left empty. Both values go
    // into one arg() call, so a "%2" inside the title is not taken for a placeholder.
    return QStringLiteral("%1 (%2)").arg(title.isNull() ? QStringLiteral("Title is NULL") : title,
                                         timeStamp());
}

// Central way into the debug log: the request and response dumps end here too. Bytes are decoded,
// strings taken as they are, and a value that cannot be shown is replaced by a message saying why,
// so that an entry appears in any case.
void ZVNConnector::addToFileLogWithTitle(const QVariant& value, const QString& title)
{
    if (!mayLog())
        return;
    const QString stamped = dateStampedTitle(title);
    QString text;
    if (!value.isValid() || value.isNull()) {
        text =
            QStringLiteral("\nZolvan error in: [%1 %2]\nMessage: Zolvan cannot log, because the value is nil")
                .arg(connectorClassName(), QStringLiteral("addToFileLog:withTitle:"));
    } else if (value.typeId() == QMetaType::QByteArray) {
        const QByteArray data = value.toByteArray();
        // Bytes that cannot be decoded are described by their length alone; their content is not
        // written out.
        const QString decoded = stringTryingEncodingsWithData(data);
        text =
            !decoded.isNull()
                ? decoded
                : QStringLiteral("\nZolvan error in: [%1 %2]\nMessage: Zolvan cannot log, because the NSData "
                                 "value could not be read. The value:\n%3")
                      .arg(connectorClassName(), QStringLiteral("addToFileLog:withTitle:"),
                           QStringLiteral("{length = %1}").arg(data.size()));
    } else if (value.canConvert<QString>()) {
        text = value.toString();
    } else {
        text = QStringLiteral("\nZolvan error in: [%1 %2]\nMessage: Zolvan cannot log, because the value is "
                              "neither a NSData nor a NSString but %3")
                   .arg(connectorClassName(), QStringLiteral("addToFileLog:withTitle:"),
                        QString::fromLatin1(value.typeName()));
    }
    // Title and text are masked here, on the calling thread, so the entry handed to the main
    // thread holds no unmasked text and reflects the secrets known at the time of the call. The
    // single arg() call also keeps percent signs in the bank's text from being read as
    // placeholders.
    const QString entry =
        QStringLiteral("\n%1\n\n%2\n\n%3")
            .arg(QString(90, QLatin1Char('*')), masker().masked(stamped), masker().masked(text.trimmed()));
    hopToMainThread([this, entry] { ZVNDebugLogManager::sharedDebugLogManager().addToFileLog(entry, this); });
}

// Puts the request into readable form, including the cookie values and the full body. The result
// is not masked yet; it must go through addToFileLogWithTitle, which does that, before it is
// written anywhere.
QString ZVNConnector::requestDump(const HttpRequest& request) const
{
    QString dump =
        QStringLiteral("URL: ") + request.url.toString(QUrl::FullyEncoded) + QStringLiteral("\n\n");
    dump += QStringLiteral("Method: ") + QString::fromLatin1(request.method) + QStringLiteral("\n\n");
    dump += QStringLiteral("Handles cookies: YES\n") + cookies();
    dump += QStringLiteral("\n\nHTTP headers:\n\n");
    for (const auto& [name, value] : request.headers)
        dump +=
            QString::fromLatin1(name) + QStringLiteral(": ") + QString::fromLatin1(value) + QLatin1Char('\n');
    const QString body = QString::fromUtf8(request.body);
    // The body is printed only if turning it back into UTF-8 gives the same bytes. A binary upload
    // or a form in another encoding fails that test and shows as empty instead of as replacement
    // characters.
    dump += QStringLiteral("\nHTTP body:\n\n") + (body.toUtf8() == request.body ? body : QString());
    return dump;
}

void ZVNConnector::addUrlRequestToFileLogWithTitle(const HttpRequest& request, const QString& title)
{
    // Also tested in addToFileLogWithTitle; asking here first saves building the dump when logging
    // is off.
    if (!mayLog())
        return;
    addToFileLogWithTitle(requestDump(request), title);
}

void ZVNConnector::addUrlResponseToFileLogWithTitle(const HttpResponse& response, const QString& title)
{
    if (!mayLog())
        return;
    // Covers the address, the status and the headers; the body is not part of this entry. Status
    // 0, where no HTTP answer came, is written as NULL.
    QString dump =
        QStringLiteral("URL: ") +
        (response.url.isValid() ? response.url.toString(QUrl::FullyEncoded) : QStringLiteral("NULL")) +
        QLatin1Char('\n');
    dump += QStringLiteral("Status code: ") +
            (response.status ? QString::number(response.status) : QStringLiteral("NULL")) + QLatin1Char('\n');
    dump += QStringLiteral("Status: ") +
            (response.status ? ZVNHttpStatusTexts::localizedStringForStatusCode(response.status)
                             : QStringLiteral("NULL")) +
            QStringLiteral("\n\n");
    dump += QStringLiteral("HTTP headers:\n\n");
    for (const auto& [name, value] : response.headers)
        dump +=
            QString::fromLatin1(name) + QStringLiteral(": ") + QString::fromLatin1(value) + QLatin1Char('\n');
    addToFileLogWithTitle(dump, title);
}

// The caller supplies both versions and the setting picks one. Whichever is chosen is still masked
// on its way into the log.
void ZVNConnector::addSensitiveDataToFileLogNotStrippedStrippedWithTitle(const QVariant& full,
                                                                         const QVariant& stripped,
                                                                         const QString& title)
{
    if (!mayLog())
        return;
    addToFileLogWithTitle(stripSensitiveDataInFileLog() ? stripped : full, title);
}

void ZVNConnector::addSensitiveUrlRequestToFileLogNotStrippedStrippedWithTitle(const HttpRequest& full,
                                                                               const HttpRequest& stripped,
                                                                               const QString& title)
{
    if (!mayLog())
        return;
    addUrlRequestToFileLogWithTitle(stripSensitiveDataInFileLog() ? stripped : full, title);
}

// For values with no stripped version: when stripping is on, the entry keeps its title but a fixed
// sentence takes the place of the value, so the log still shows that something was exchanged.
void ZVNConnector::addSensitiveDataToFileLogWithTitle(const QVariant& value, const QString& title)
{
    if (!mayLog())
        return;
    if (!stripSensitiveDataInFileLog()) {
        addToFileLogWithTitle(value, title);
        return;
    }
    // The title is masked as well, since it can contain account data even where the value is left
    // out. Unlike ordinary entries, this one carries no time stamp in its title.
    const QString entry = QStringLiteral("\n%1\n\n%2\n\n%3")
                              .arg(QString(90, QLatin1Char('*')), masker().masked(title),
                                   QStringLiteral("Sensitive data is stripped"));
    hopToMainThread([this, entry] { ZVNDebugLogManager::sharedDebugLogManager().addToFileLog(entry, this); });
}

// The counterpart for whole requests: with stripping on, address, headers, cookies and body are
// all left out, because requestDump is never called on that path.
void ZVNConnector::addSensitiveUrlRequestToFileLogWithTitle(const HttpRequest& request, const QString& title)
{
    if (!mayLog())
        return;
    if (!stripSensitiveDataInFileLog()) {
        addUrlRequestToFileLogWithTitle(request, title);
        return;
    }
    const QString entry = QStringLiteral("\n%1\n\n%2\n\n%3")
                              .arg(QString(90, QLatin1Char('*')), masker().masked(title),
                                   QStringLiteral("Sensitive data is stripped"));
    ZVNDebugLogManager::sharedDebugLogManager().addToFileLog(entry, this);
}
