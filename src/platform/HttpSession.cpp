#include "platform/HttpSession.h"

#include "platform/MainThread.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QIODevice>
#include <QMetaObject>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRecursiveMutex>
#include <QSslConfiguration>
#include <QSslError>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <optional>

#include <unistd.h>

namespace {

constexpr qint64 defaultMaximumBodySize = qint64(256) * 1024 * 1024;
constexpr int maximumRedirects = 10;
// What a download's reply may hold before it is written out. Unbounded, the network thread goes on reading
// while the session's thread is busy elsewhere (a long redraw, a save), and what it read waits in memory:
// with a fast line, most of a large package. Bounded, reading pauses and the server waits.
constexpr qint64 downloadReadBufferSize = qint64(1) * 1024 * 1024;

// A request body that cannot be sent twice blindly. Qt's HTTP/1 channel sends a request again, from the
// start of its body, when the connection closes before any answer came (it takes the connection for a
// stale keep-alive one). For a POST the server may have taken the first copy already: a payments file sent
// twice is two orders. Refusing to rewind then makes Qt end the exchange with an error instead, which the
// caller reports as a file that may have arrived. Once the server has answered (a redirect, a request for
// credentials) the server has said what it did with it, and rewinding is allowed.
class OneShotBody : public QIODevice
{
public:
    explicit OneShotBody(QByteArray body) : body_(std::move(body)) { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return body_.size() - position_; }
    bool reset() override
    {
        if (position_ != 0 && !answered_)
            return false;
        position_ = 0;
        return true;
    }
    void setAnswered() { answered_ = true; }

protected:
    qint64 readData(char* data, qint64 maximum) override
    {
        const qint64 count = std::min(maximum, qint64(body_.size()) - position_);
        if (count <= 0)
            return -1;
        std::copy_n(body_.constData() + position_, count, data);
        position_ += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const QByteArray body_;
    qint64 position_ = 0;
    bool answered_ = false;
};

// Methods whose repetition is no harm: Qt may send them again, every other one goes out once.
bool isIdempotent(const QByteArray& method)
{
    return method == "GET" || method == "HEAD" || method == "PUT" || method == "DELETE" || method == "OPTIONS" ||
           method == "TRACE";
}

// The address without user, path, query and fragment: enough to say where, never a token.
QString redacted(const QUrl& url)
{
    return url.toString(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

bool isHttpsWithHost(const QUrl& url)
{
    return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
           !url.host().isEmpty();
}

// The system's authorities, read once per run: reading them is slow, and they do not change under a
// running program in practice.
const QList<QSslCertificate>& systemAuthorities()
{
    static const QList<QSslCertificate> authorities = QSslConfiguration::systemCaCertificates();
    return authorities;
}

// Scheme, host and port: what a browser calls the origin, the unit credentials are given for.
bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(443) == b.port(443);
}

bool hostMatches(const QString& host, const QString& pattern)
{
    if (pattern.startsWith(QLatin1String("*."))) {
        const QString suffix = pattern.mid(1); // ".example.ch"
        return host.size() > suffix.size() && host.endsWith(suffix, Qt::CaseInsensitive);
    }
    return host.compare(pattern, Qt::CaseInsensitive) == 0;
}

} // namespace

// The session's cookies. Locked, because a blocking exchange on a worker thread uses the same jar
// through its own network manager.
class HttpCookieJar : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;

    QList<QNetworkCookie> cookiesForUrl(const QUrl& url) const override
    {
        QMutexLocker lock(&mutex_);
        return QNetworkCookieJar::cookiesForUrl(url);
    }
    bool setCookiesFromUrl(const QList<QNetworkCookie>& cookies, const QUrl& url) override
    {
        QMutexLocker lock(&mutex_);
        return QNetworkCookieJar::setCookiesFromUrl(cookies, url);
    }
    bool insertCookie(const QNetworkCookie& cookie) override
    {
        QMutexLocker lock(&mutex_);
        return QNetworkCookieJar::insertCookie(cookie);
    }
    bool updateCookie(const QNetworkCookie& cookie) override
    {
        QMutexLocker lock(&mutex_);
        return QNetworkCookieJar::updateCookie(cookie);
    }
    bool deleteCookie(const QNetworkCookie& cookie) override
    {
        QMutexLocker lock(&mutex_);
        return QNetworkCookieJar::deleteCookie(cookie);
    }

    void deleteForDomains(const QStringList& domains)
    {
        QMutexLocker lock(&mutex_);
        QList<QNetworkCookie> kept;
        for (const QNetworkCookie& cookie : allCookies()) {
            const QString domain =
                cookie.domain().startsWith(QLatin1Char('.')) ? cookie.domain().mid(1) : cookie.domain();
            bool listed = false;
            for (const QString& wanted : domains) {
                const QString bare = wanted.startsWith(QLatin1Char('.')) ? wanted.mid(1) : wanted;
                listed = listed || domain.compare(bare, Qt::CaseInsensitive) == 0;
            }
            if (!listed)
                kept << cookie;
        }
        setAllCookies(kept);
    }

    void clear()
    {
        QMutexLocker lock(&mutex_);
        setAllCookies({});
    }

    void deleteNamedForHost(const QByteArray& name, const QString& host)
    {
        QMutexLocker lock(&mutex_);
        QList<QNetworkCookie> kept;
        for (const QNetworkCookie& cookie : allCookies()) {
            const bool domainCookie = cookie.domain().startsWith(QLatin1Char('.'));
            const QString bare = domainCookie ? cookie.domain().mid(1) : cookie.domain();
            const bool sentToHost =
                host.compare(bare, Qt::CaseInsensitive) == 0 ||
                (domainCookie && host.endsWith(QLatin1Char('.') + bare, Qt::CaseInsensitive));
            if (!(sentToHost && cookie.name() == name))
                kept << cookie;
        }
        setAllCookies(kept);
    }

private:
    mutable QRecursiveMutex mutex_;
};

struct HttpSession::Settings
{
    int idleTimeoutMs = defaultIdleTimeoutMs;
    int overallTimeoutMs = defaultOverallTimeoutMs;
    qint64 maximumBodySize = defaultMaximumBodySize;
    QStringList allowedRedirectHosts;
    QList<QSslCertificate> extraAuthorities;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    std::optional<QNetworkProxy> proxy;
};

// One running exchange: the replies of the request and of the redirects it follows, the time-outs, the
// body read so far and the checks on redirects and size. Redirects are followed here rather than by Qt,
// so that each hop is checked before anything is sent to it. It ends exactly once and then calls its end
// handler.
class HttpSession::Exchange : public QObject
{
public:
    using DownloadCompletion = HttpSession::DownloadCompletion;

    Exchange(QNetworkAccessManager* manager, const Settings& settings, const HttpRequest& request,
             std::function<void(Exchange*)> onEnd, QObject* parent = nullptr)
        : QObject(parent), manager_(manager), settings_(settings), request_(request), onEnd_(std::move(onEnd))
    {}

    ~Exchange() override { discard(); }

    HttpResponse response;
    Completion completion;
    bool hasEnded() const { return ended_; }

    // A download: set before start(). The final answer's body goes into the file (bounded by the limit
    // when it is lower than the session's), which is removed unless the answer arrived whole.
    quint64 downloadId = 0;
    DownloadCompletion downloadCompletion;
    void setSink(std::unique_ptr<QFile> file, qint64 limit, std::function<void(qint64, qint64)> progress)
    {
        sink_ = std::move(file);
        if (limit > 0)
            sinkLimit_ = limit;
        progress_ = std::move(progress);
    }
    // The file holding the whole body after a successful download (empty otherwise).
    QString downloadedPath() const { return sink_ && response.ok() ? sink_->fileName() : QString(); }

    void start()
    {
        response.url = request_.url;
        if (!isHttpsWithHost(request_.url)) {
            endWithoutReply(HttpErrorKind::InvalidRequest,
                            QStringLiteral("only https addresses with a host are allowed (%1)")
                                .arg(request_.url.scheme().isEmpty() ? QStringLiteral("no scheme")
                                                                     : request_.url.scheme()));
            return;
        }
        idleTimer_.setSingleShot(true);
        idleTimer_.setInterval(request_.idleTimeoutMs > 0 ? request_.idleTimeoutMs : settings_.idleTimeoutMs);
        connect(&idleTimer_, &QTimer::timeout, this, [this] {
            abortWith(HttpErrorKind::Timeout, QStringLiteral("no data for %1 ms").arg(idleTimer_.interval()));
        });
        overallTimer_.setSingleShot(true);
        overallTimer_.setInterval(settings_.overallTimeoutMs);
        connect(&overallTimer_, &QTimer::timeout, this, [this] {
            abortWith(HttpErrorKind::Timeout,
                      QStringLiteral("exchange not complete after %1 ms").arg(overallTimer_.interval()));
        });
        overallTimer_.start();
        hop_ = {request_.url, request_.method.toUpper(), request_.body, request_.headers};
        sendHop();
    }

    // Ends an exchange that could not begin (its end handler runs now).
    void failBeforeStart(HttpErrorKind kind, const QString& message)
    {
        response.url = request_.url;
        endWithoutReply(kind, message);
    }

    // Ends the exchange with this outcome (the reply's finished() then completes it).
    void abortWith(HttpErrorKind kind, const QString& message)
    {
        if (ended_ || !reply_ || abortKind_ != HttpErrorKind::None)
            return;
        abortKind_ = kind;
        abortMessage_ = message;
        reply_->abort();
    }

    // Stops without an outcome: used when the session goes away.
    void discard()
    {
        const bool delivered = ended_;
        ended_ = true;
        idleTimer_.stop();
        overallTimer_.stop();
        dropReply(true);
        if (!delivered)
            removeSink();
    }

private:
    // What goes to one address of the chain.
    struct Hop
    {
        QUrl url;
        QByteArray method;
        QByteArray body;
        HttpHeaders headers;
    };

    void sendHop()
    {
        body_.clear();
        received_ = 0;
        expected_ = -1;
        finalAnswer_ = false;
        if (sink_) {
            sink_->resize(0);
            sink_->seek(0);
        }
        sslErrors_.clear();
        reply_ = sendRequest(networkRequest());
        if (sink_)
            reply_->setReadBufferSize(downloadReadBufferSize);
        connect(reply_, &QNetworkReply::sslErrors, this, [this](const QList<QSslError>& errors) {
            for (const QSslError& error : errors)
                sslErrors_ << error.errorString();
        });
        connect(reply_, &QNetworkReply::metaDataChanged, this, [this] { onMetaData(); });
        connect(reply_, &QNetworkReply::readyRead, this, [this] { onReadyRead(); });
        connect(reply_, &QNetworkReply::downloadProgress, this, [this] { idleTimer_.start(); });
        connect(reply_, &QNetworkReply::uploadProgress, this, [this] { idleTimer_.start(); });
        connect(reply_, &QNetworkReply::finished, this, [this] { onFinished(); });
        idleTimer_.start();
    }

    void dropReply(bool abort)
    {
        if (!reply_)
            return;
        reply_->disconnect(this);
        if (abort)
            reply_->abort();
        reply_->deleteLater();
        reply_ = nullptr;
    }

    QNetworkRequest networkRequest() const
    {
        QNetworkRequest request(hop_.url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        request.setSslConfiguration(settings_.tls);
        for (const auto& header : hop_.headers)
            request.setRawHeader(header.first, header.second);
        return request;
    }

    QNetworkReply* sendRequest(QNetworkRequest request)
    {
        if (!isIdempotent(hop_.method)) {
            // Streamed from a body read once (with its length, or Qt would buffer it and rewind the copy).
            request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
            request.setHeader(QNetworkRequest::ContentLengthHeader, hop_.body.size());
            auto* body = new OneShotBody(hop_.body);
            QNetworkReply* reply = hop_.method == "POST" ? manager_->post(request, body)
                                                         : manager_->sendCustomRequest(request, hop_.method, body);
            body->setParent(reply);
            // Qt asks for the rewind on the session's thread after it delivered the answer's header here.
            connect(reply, &QNetworkReply::metaDataChanged, body, [body] { body->setAnswered(); });
            return reply;
        }
        if (hop_.method == "GET")
            return manager_->get(request);
        if (hop_.method == "HEAD")
            return manager_->head(request);
        if (hop_.method == "PUT")
            return manager_->put(request, hop_.body);
        if (hop_.method == "DELETE" && hop_.body.isEmpty())
            return manager_->deleteResource(request);
        return manager_->sendCustomRequest(request, hop_.method, hop_.body);
    }

    bool redirectAllowed(const QUrl& target) const
    {
        if (!isHttpsWithHost(target))
            return false;
        if (hostMatches(target.host(), request_.url.host()))
            return true;
        for (const QString& pattern : settings_.allowedRedirectHosts) {
            if (hostMatches(target.host(), pattern))
                return true;
        }
        return false;
    }

    static bool isRedirect(int status)
    {
        return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    }

    // Follows the answer's redirect when there is one to follow; true when a new hop went out (or the
    // exchange ended refusing it).
    bool followedRedirect(int status)
    {
        if (!request_.followRedirects || !isRedirect(status) || !reply_->hasRawHeader("Location"))
            return false;
        const QUrl target =
            hop_.url.resolved(QUrl::fromEncoded(reply_->rawHeader("Location").trimmed(), QUrl::StrictMode));
        response.url = hop_.url;
        if (++redirects_ > maximumRedirects) {
            refuseRedirect(QStringLiteral("more than %1 redirects, the last to %2")
                               .arg(maximumRedirects)
                               .arg(redacted(target)));
            return true;
        }
        if (!target.isValid() || !redirectAllowed(target)) {
            refuseRedirect(
                QStringLiteral("redirect to %1 refused: only https on allowed hosts is followed")
                    .arg(target.isValid() ? redacted(target) : QStringLiteral("an invalid address")));
            return true;
        }
        // As browsers do: 303, and 301/302 after a POST, continue as a GET without the body; 307 and 308
        // repeat the request as it was.
        Hop next = hop_;
        next.url = target;
        if (status == 303 || ((status == 301 || status == 302) && hop_.method == "POST")) {
            next.method = hop_.method == "HEAD" ? QByteArrayLiteral("HEAD") : QByteArrayLiteral("GET");
            next.body.clear();
            next.headers.removeIf([](const auto& header) {
                return header.first.compare("content-type", Qt::CaseInsensitive) == 0;
            });
        }
        // Credentials the caller set for one origin never travel to another, not even to another port of
        // the same host (another service may listen there).
        if (!sameOrigin(target, hop_.url)) {
            next.headers.removeIf([](const auto& header) {
                return header.first.compare("authorization", Qt::CaseInsensitive) == 0 ||
                       header.first.compare("cookie", Qt::CaseInsensitive) == 0;
            });
        }
        dropReply(false);
        hop_ = next;
        sendHop();
        return true;
    }

    void refuseRedirect(const QString& message)
    {
        response.status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        response.headers = reply_->rawHeaderPairs();
        dropReply(false);
        endWithoutReply(HttpErrorKind::RedirectRefused,
                        message + QStringLiteral(" (from %1)").arg(redacted(hop_.url)));
    }

    qint64 bodyLimit() const { return std::min(settings_.maximumBodySize, sinkLimit_); }

    void onMetaData()
    {
        const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
        finalAnswer_ = !isRedirect(status) || !request_.followRedirects;
        if (finalAnswer_)
            expected_ = length.isValid() ? length.toLongLong() : -1;
        if (!isRedirect(status) && length.isValid() && length.toLongLong() > bodyLimit())
            abortWith(HttpErrorKind::TooLarge, tooLargeMessage());
    }

    void onReadyRead()
    {
        const QByteArray chunk = reply_->readAll();
        if (received_ + chunk.size() > bodyLimit()) {
            body_.clear();
            abortWith(HttpErrorKind::TooLarge, tooLargeMessage());
            return;
        }
        received_ += chunk.size();
        const int answerStatus = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // An answer of status 400 or more is the server's word on the failure, not the file: it stays in
        // the response, and nothing of it goes to disk.
        if (!sink_ || answerStatus >= 400) {
            body_ += chunk;
            return;
        }
        if (sink_->write(chunk) != chunk.size()) {
            abortWith(HttpErrorKind::LocalFile,
                      QStringLiteral("could not write the download's file: %1").arg(sink_->errorString()));
            return;
        }
        const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (progress_ && finalAnswer_ && status < 400)
            progress_(received_, expected_);
    }

    QString tooLargeMessage() const
    {
        return QStringLiteral("the answer is larger than %1 bytes").arg(bodyLimit());
    }

    // A download's file, whole on disk before anyone is told it is there; or removed on any failure.
    void closeSink()
    {
        if (!sink_)
            return;
        if (response.error != HttpErrorKind::HttpStatus)
            response.body.clear();
        if (response.ok() && (!sink_->flush() || ::fsync(sink_->handle()) != 0)) {
            setError(HttpErrorKind::LocalFile,
                     QStringLiteral("could not write the download's file: %1").arg(sink_->errorString()));
        }
        sink_->close();
        if (!response.ok())
            removeSink();
    }

    void removeSink()
    {
        if (sink_ && !sink_->fileName().isEmpty())
            sink_->remove();
    }

    void onFinished()
    {
        if (ended_)
            return;
        const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (abortKind_ == HttpErrorKind::None && reply_->error() == QNetworkReply::NoError &&
            followedRedirect(status))
            return;
        if (abortKind_ == HttpErrorKind::None && reply_->bytesAvailable() > 0)
            onReadyRead();
        response.url = reply_->url();
        response.status = status;
        response.reasonPhrase = reply_->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
        response.headers = reply_->rawHeaderPairs();
        response.body = body_;
        classify(reply_->error());
        if (response.error != HttpErrorKind::None && response.error != HttpErrorKind::HttpStatus)
            response.body.clear(); // a partial answer is no answer
        closeSink();
        end();
    }

    void classify(QNetworkReply::NetworkError error)
    {
        const QString where = redacted(response.url);
        if (abortKind_ != HttpErrorKind::None) {
            setError(abortKind_, abortMessage_ + QStringLiteral(" (%1)").arg(where));
        } else if (response.status >= 400 && !isTransportFailure(error)) {
            setError(HttpErrorKind::HttpStatus, QStringLiteral("HTTP status %1 %2 from %3")
                                                    .arg(response.status)
                                                    .arg(QString::fromLatin1(response.reasonPhrase), where));
        } else if (error == QNetworkReply::NoError && response.status < 200) {
            setError(HttpErrorKind::Network, QStringLiteral("no final answer from %1").arg(where));
        } else if (error == QNetworkReply::NoError) {
            response.error = HttpErrorKind::None;
        } else if (error == QNetworkReply::SslHandshakeFailedError || !sslErrors_.isEmpty()) {
            const QString detail =
                sslErrors_.isEmpty() ? plainErrorText() : sslErrors_.join(QStringLiteral("; "));
            setError(HttpErrorKind::Tls,
                     QStringLiteral("TLS verification failed for %1: %2").arg(where, detail));
        } else if (error == QNetworkReply::TooManyRedirectsError ||
                   error == QNetworkReply::InsecureRedirectError) {
            setError(HttpErrorKind::RedirectRefused,
                     QStringLiteral("redirects refused: %1").arg(plainErrorText()));
        } else if (error == QNetworkReply::TimeoutError) {
            setError(HttpErrorKind::Timeout, QStringLiteral("time-out at %1").arg(where));
        } else if (error == QNetworkReply::OperationCanceledError) {
            setError(HttpErrorKind::Canceled, QStringLiteral("canceled (%1)").arg(where));
        } else {
            setError(HttpErrorKind::Network,
                     QStringLiteral("network failure at %1: %2").arg(where, plainErrorText()));
        }
    }

    // A failure of the connection itself (as opposed to one that stands for the answer's status): the
    // answer, whatever its status, did not arrive whole.
    static bool isTransportFailure(QNetworkReply::NetworkError error)
    {
        return (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) ||
               error == QNetworkReply::ProtocolFailure;
    }

    // Qt's text for the failure, without the full address (its path or query may carry a token).
    QString plainErrorText() const
    {
        QString text = reply_->errorString();
        text.replace(reply_->url().toString(), redacted(reply_->url()));
        text.replace(request_.url.toString(), redacted(request_.url));
        return text;
    }

    void setError(HttpErrorKind kind, const QString& message)
    {
        response.error = kind;
        response.errorString = message;
    }

    void endWithoutReply(HttpErrorKind kind, const QString& message)
    {
        setError(kind, message);
        closeSink();
        end();
    }

    void end()
    {
        ended_ = true;
        idleTimer_.stop();
        overallTimer_.stop();
        dropReply(false);
        if (onEnd_)
            onEnd_(this);
    }

    QNetworkAccessManager* manager_;
    const Settings settings_;
    const HttpRequest request_;
    std::function<void(Exchange*)> onEnd_;
    QPointer<QNetworkReply> reply_;
    Hop hop_;
    QTimer idleTimer_;
    QTimer overallTimer_;
    QByteArray body_;
    qint64 received_ = 0;
    qint64 expected_ = -1;
    bool finalAnswer_ = false;
    std::unique_ptr<QFile> sink_;
    qint64 sinkLimit_ = std::numeric_limits<qint64>::max();
    std::function<void(qint64, qint64)> progress_;
    QStringList sslErrors_;
    HttpErrorKind abortKind_ = HttpErrorKind::None;
    QString abortMessage_;
    int redirects_ = 0;
    bool ended_ = false;
};

// ---------------------------------------------------------------------------------------------------------
// HttpRequest and HttpResponse

HttpRequest HttpRequest::get(const QUrl& url)
{
    HttpRequest request;
    request.url = url;
    return request;
}

HttpRequest HttpRequest::postForm(const QUrl& url, const HttpFields& fields)
{
    HttpRequest request;
    request.method = QByteArrayLiteral("POST");
    request.url = url;
    request.body = formBody(fields);
    request.setHeader(QByteArrayLiteral("Content-Type"),
                      QByteArrayLiteral("application/x-www-form-urlencoded; charset=UTF-8"));
    return request;
}

void HttpRequest::setHeader(const QByteArray& name, const QByteArray& value)
{
    headers.removeIf(
        [&](const auto& header) { return header.first.compare(name, Qt::CaseInsensitive) == 0; });
    headers.append({name, value});
}

QByteArray HttpRequest::formBody(const HttpFields& fields)
{
    QList<QPair<QByteArray, QByteArray>> encoded;
    encoded.reserve(fields.size());
    for (const auto& field : fields)
        encoded.append({field.first.toUtf8(), field.second.toUtf8()});
    return formBody(encoded);
}

QByteArray HttpRequest::formBody(const QList<QPair<QByteArray, QByteArray>>& fields)
{
    // toPercentEncoding() keeps exactly the unreserved characters of RFC 3986 and encodes every other byte.
    QByteArray body;
    for (const auto& field : fields) {
        if (!body.isEmpty())
            body += '&';
        body += field.first.toPercentEncoding() + '=' + field.second.toPercentEncoding();
    }
    return body;
}

QUrl HttpRequest::urlWithPathSegments(const QUrl& base, const QStringList& segments)
{
    if (!base.isValid() || base.hasQuery() || base.hasFragment())
        return {};
    QByteArray path = base.path(QUrl::FullyEncoded).toLatin1();
    for (const QString& segment : segments) {
        // A "." or ".." would climb the path however it is encoded (addresses decode %2E and drop dot
        // segments), so such a value cannot be sent as data at all.
        if (segment == QLatin1String(".") || segment == QLatin1String(".."))
            return {};
    }
    if (!path.endsWith('/'))
        path += '/';
    QByteArrayList encoded;
    for (const QString& segment : segments)
        encoded << segment.toUtf8().toPercentEncoding();
    path += encoded.join('/'); // an empty value stays an empty segment, so the others keep their places
    QUrl url = base;
    url.setPath(QString::fromLatin1(path), QUrl::StrictMode);
    return url;
}

QUrl HttpRequest::urlWithQuery(const QUrl& url, const HttpFields& fields)
{
    QUrl result = url;
    result.setQuery(QString::fromLatin1(formBody(fields)), QUrl::StrictMode);
    return result;
}

QByteArray HttpResponse::header(const QByteArray& name) const
{
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return {};
}

QList<QByteArray> HttpResponse::headerValues(const QByteArray& name) const
{
    // Qt joins repeated headers into one value; Set-Cookie with new lines, the others with ", ".
    QList<QByteArray> values;
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (name.compare("set-cookie", Qt::CaseInsensitive) == 0)
            values += header.second.split('\n');
        else
            values += header.second;
    }
    return values;
}

// ---------------------------------------------------------------------------------------------------------
// HttpSession

HttpSession::HttpSession(QObject* parent)
    : QObject(parent), settings_(std::make_unique<Settings>()), cookieJar_(new HttpCookieJar),
      manager_(new QNetworkAccessManager(this))
{
    manager_->setCookieJar(cookieJar_); // the manager, a child of this session, owns the jar
    manager_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

HttpSession::~HttpSession()
{
    const QList<Exchange*> running = running_;
    running_.clear();
    for (Exchange* exchange : running)
        delete exchange;
}

void HttpSession::setIdleTimeoutMs(int milliseconds)
{
    QMutexLocker lock(&settingsMutex_);
    settings_->idleTimeoutMs = milliseconds > 0 ? milliseconds : defaultIdleTimeoutMs;
}

int HttpSession::idleTimeoutMs() const
{
    QMutexLocker lock(&settingsMutex_);
    return settings_->idleTimeoutMs;
}

void HttpSession::setOverallTimeoutMs(int milliseconds)
{
    QMutexLocker lock(&settingsMutex_);
    settings_->overallTimeoutMs = milliseconds > 0 ? milliseconds : defaultOverallTimeoutMs;
}

int HttpSession::overallTimeoutMs() const
{
    QMutexLocker lock(&settingsMutex_);
    return settings_->overallTimeoutMs;
}

void HttpSession::setMaximumBodySize(qint64 bytes)
{
    QMutexLocker lock(&settingsMutex_);
    settings_->maximumBodySize = bytes > 0 ? bytes : defaultMaximumBodySize;
}

qint64 HttpSession::maximumBodySize() const
{
    QMutexLocker lock(&settingsMutex_);
    return settings_->maximumBodySize;
}

void HttpSession::setAllowedRedirectHosts(const QStringList& hosts)
{
    QMutexLocker lock(&settingsMutex_);
    settings_->allowedRedirectHosts = hosts;
}

QStringList HttpSession::allowedRedirectHosts() const
{
    QMutexLocker lock(&settingsMutex_);
    return settings_->allowedRedirectHosts;
}

void HttpSession::addCertificateAuthority(const QSslCertificate& authority)
{
    if (authority.isNull())
        return;
    QMutexLocker lock(&settingsMutex_);
    settings_->extraAuthorities << authority;
    // Setting the list stops Qt's loading of the system's authorities on demand, so they are listed
    // explicitly before the added one.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(systemAuthorities() + settings_->extraAuthorities);
    settings_->tls = tls;
}

void HttpSession::setProxy(const QNetworkProxy& proxy)
{
    {
        QMutexLocker lock(&settingsMutex_);
        settings_->proxy = proxy;
    }
    manager_->setProxy(proxy);
}

HttpSession::Settings HttpSession::settingsSnapshot() const
{
    QMutexLocker lock(&settingsMutex_);
    return *settings_;
}

void HttpSession::send(const HttpRequest& request, Completion completion)
{
    Q_ASSERT_X(QThread::currentThread() == thread(), "HttpSession::send", "called off the session's thread");
    auto* exchange = new Exchange(
        manager_, settingsSnapshot(), request, [this](Exchange* ended) { finishExchange(ended); }, this);
    exchange->completion = std::move(completion);
    running_ << exchange;
    exchange->start();
}

quint64 HttpSession::download(const HttpRequest& request, const HttpDownloadOptions& options,
                              DownloadCompletion completion)
{
    Q_ASSERT_X(QThread::currentThread() == thread(), "HttpSession::download",
               "called off the session's thread");
    auto* exchange = new Exchange(
        manager_, settingsSnapshot(), request, [this](Exchange* ended) { finishExchange(ended); }, this);
    exchange->downloadId = ++lastDownloadId_;
    exchange->downloadCompletion = std::move(completion);
    running_ << exchange;
    // QTemporaryFile makes the file with mode 0600 and a name nobody can guess or take first.
    auto file =
        std::make_unique<QTemporaryFile>(QDir(options.folder).filePath(QStringLiteral("XXXXXX.part")));
    file->setAutoRemove(false);
    if (options.folder.isEmpty() || !file->open()) {
        exchange->failBeforeStart(HttpErrorKind::LocalFile,
                                  QStringLiteral("could not make a file for the download in %1: %2")
                                      .arg(options.folder, file->errorString()));
        return exchange->downloadId;
    }
    exchange->setSink(std::move(file), options.maximumSize, options.progress);
    exchange->start();
    return exchange->downloadId;
}

void HttpSession::cancelDownload(quint64 downloadId)
{
    for (Exchange* exchange : std::as_const(running_)) {
        if (exchange->downloadId == downloadId)
            exchange->abortWith(HttpErrorKind::Canceled, QStringLiteral("download canceled"));
    }
}

void HttpSession::finishExchange(Exchange* exchange)
{
    running_.removeOne(exchange);
    if (exchange->downloadId != 0) {
        QMetaObject::invokeMethod(
            this,
            [completion = std::move(exchange->downloadCompletion), response = exchange->response,
             path = exchange->downloadedPath()] {
                if (completion)
                    completion(response, path);
            },
            Qt::QueuedConnection);
        exchange->deleteLater();
        return;
    }
    // Delivered from the event loop: the completion may delete this session, which must not happen
    // inside a reply's signal. A session gone by then drops the call with it.
    QMetaObject::invokeMethod(
        this,
        [completion = std::move(exchange->completion), response = exchange->response] {
            if (completion)
                completion(response);
        },
        Qt::QueuedConnection);
    exchange->deleteLater();
}

HttpResponse HttpSession::sendBlocking(const HttpRequest& request)
{
    const bool onMainThread = MainThread::isMainThread();
    Q_ASSERT_X(!onMainThread, "HttpSession::sendBlocking", "a blocking exchange on the main thread");
    if (onMainThread) {
        HttpResponse refused;
        refused.error = HttpErrorKind::InvalidRequest;
        refused.errorString = QStringLiteral("a blocking exchange may not run on the main thread");
        refused.url = request.url;
        return refused;
    }

    // A session made on this worker thread uses its own manager; otherwise a manager of this thread
    // serves the call, with the session's cookie jar (the jar stays with its owner: it lives in another
    // thread, so the manager does not take it over).
    std::unique_ptr<QNetworkAccessManager> localManager;
    QNetworkAccessManager* manager = manager_;
    if (QThread::currentThread() != thread()) {
        localManager = std::make_unique<QNetworkAccessManager>();
        localManager->setCookieJar(cookieJar_);
        manager = localManager.get();
    }
    const Settings settings = settingsSnapshot();
    if (settings.proxy)
        manager->setProxy(*settings.proxy);

    QEventLoop loop;
    Exchange exchange(manager, settings, request, [&loop](Exchange*) { loop.quit(); });
    exchange.start();
    if (!exchange.hasEnded())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return exchange.response;
}

void HttpSession::cancelAll()
{
    const QList<Exchange*> running = running_;
    for (Exchange* exchange : running)
        exchange->abortWith(HttpErrorKind::Canceled, QStringLiteral("canceled by the session"));
}

QList<QNetworkCookie> HttpSession::cookiesForUrl(const QUrl& url) const
{
    return cookieJar_->cookiesForUrl(url);
}

void HttpSession::deleteCookiesForDomains(const QStringList& domains)
{
    cookieJar_->deleteForDomains(domains);
}

void HttpSession::clearCookies()
{
    cookieJar_->clear();
}

void HttpSession::deleteCookiesNamedForHost(const QByteArray& name, const QString& host)
{
    cookieJar_->deleteNamedForHost(name, host);
}
