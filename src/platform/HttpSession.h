// HTTPS exchanges with outside services (banks, rate feeds, look-up services). One session per user of it:
// each has its own cookie jar, so two connectors never see each other's logins.
//
// What every session guarantees:
// - Only https: a request to another scheme fails before anything is sent, and redirects are followed
//   only to https on the request's own host or on a host of the session's allow-list; any other redirect
//   ends the exchange with RedirectRefused (nothing is sent to the refused address). At most 10 hops;
//   303, and 301/302 after a POST, continue as GET without the body, 307/308 repeat the request; headers
//   "Authorization" and "Cookie" set by the caller never travel to another origin (scheme, host or port).
// - TLS is always verified against the system's authorities. A test may add its own authority with
//   addCertificateAuthority(); that widens the trusted set, it never turns verification off, and no
//   switch here does.
// - Every exchange is bounded: an idle time-out (no bytes moving) and an overall time-out (the whole
//   exchange, redirects included), and a size limit on the answer's body.
//
// Threads. A session belongs to the thread that made it (the main thread in practice). send() is called
// on that thread and delivers its callback there, from the event loop (never inside send() itself).
// sendBlocking() is for worker threads only: it runs the exchange on the calling thread with its own
// network manager and a local event loop, sharing this session's cookie jar (which is locked for that),
// and returns when the exchange ends; the session's own thread need not be free meanwhile. Calling it
// on the main thread is a programming error: it asserts, and in a release build it fails at once with
// InvalidRequest rather than freeze the interface. The session must outlive its blocking calls. The
// settings (time-outs, hosts, authorities, limits) may be changed from any thread; each exchange keeps the
// settings it started with.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QNetworkCookie>
#include <QNetworkProxy>
#include <QObject>
#include <QPair>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class HttpCookieJar;

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;
using HttpFields = QList<QPair<QString, QString>>;

// One request. Headers are sent as given (a later header of the same name replaces an earlier one).
struct HttpRequest
{
    QByteArray method = QByteArrayLiteral("GET");
    QUrl url;
    HttpHeaders headers;
    QByteArray body;
    // Milliseconds without any byte moving before the exchange fails; 0 takes the session's value.
    int idleTimeoutMs = 0;
    // When false, a 3xx answer is handed back as it is (status, Location) instead of being followed.
    bool followRedirects = true;

    static HttpRequest get(const QUrl& url);
    // A POST of the fields as "application/x-www-form-urlencoded; charset=UTF-8".
    static HttpRequest postForm(const QUrl& url, const HttpFields& fields);

    void setHeader(const QByteArray& name, const QByteArray& value);

    // The fields as a form body: every name and value in UTF-8, every byte outside the unreserved
    // characters of RFC 3986 (letters, digits, "-", ".", "_", "~") percent-encoded, a space as %20.
    static QByteArray formBody(const HttpFields& fields);
    // The same for names and values already in the byte encoding the server expects.
    static QByteArray formBody(const QList<QPair<QByteArray, QByteArray>>& fields);
    // The base address with the segments appended to its path, each fully percent-encoded, so that a
    // "/", "?", "#" or "%" in a value stays data and cannot change the address. An invalid base, one
    // with a query or fragment, or a segment "." or ".." gives an invalid URL.
    static QUrl urlWithPathSegments(const QUrl& base, const QStringList& segments);
    // The address with the query replaced by the fields, each fully percent-encoded.
    static QUrl urlWithQuery(const QUrl& url, const HttpFields& fields);
};

// How an exchange ended.
enum class HttpErrorKind {
    None,            // an answer with a status below 400 arrived complete
    Network,         // no answer: connection refused or dropped, unknown host, protocol failure
    Tls,             // the server's certificate or the TLS handshake was refused
    Timeout,         // the idle or the overall time-out ran out
    HttpStatus,      // an answer arrived with a status of 400 or more (status, headers and body are kept)
    RedirectRefused, // a redirect led away from https or to a host not allowed
    TooLarge,        // the answer's body passed the session's size limit
    Canceled,        // the session canceled the exchange
    InvalidRequest,  // nothing was sent: not an https address, or a blocking call on the main thread
    LocalFile,       // a download's file could not be made or written
};

struct HttpResponse
{
    HttpErrorKind error = HttpErrorKind::None;
    QString errorString; // for logs and messages; never holds the body, cookies or a query
    int status = 0;      // 0 when no answer arrived
    QByteArray reasonPhrase;
    HttpHeaders headers; // as received, in order
    QByteArray body;
    QUrl url; // the address that gave the answer, after redirects

    bool ok() const { return error == HttpErrorKind::None; }
    // Whether the request may have reached the server although the exchange failed: everything but a
    // refused TLS handshake, a refused redirect and a request never sent. An upload that failed so may
    // still have been taken.
    bool mayHaveReachedServer() const
    {
        return error != HttpErrorKind::Tls && error != HttpErrorKind::InvalidRequest &&
               error != HttpErrorKind::RedirectRefused;
    }
    // The first header of that name (case-insensitive), or a null array.
    QByteArray header(const QByteArray& name) const;
    // Every value of that header, in order (Set-Cookie may come several times).
    QList<QByteArray> headerValues(const QByteArray& name) const;
};

// A download of an answer's body straight into a file, as it arrives (for packages too large to hold in
// memory). The body goes into a new partial file (mode 0600, a random name ending ".part") in the folder;
// the caller gets that file's path only when the whole answer arrived, and renames or removes it. On any
// failure (status of 400 or more, refused redirect, time-out, size over the bound, cancel) the partial file
// is removed before the completion runs. Redirects are followed as for send(); only the final answer's
// body reaches the file.
struct HttpDownloadOptions
{
    QString folder;         // must exist; should be private to the user
    qint64 maximumSize = 0; // largest body accepted (0: the session's limit; never above it)
    // Bytes of the final answer written so far, and the length it announced (-1 when it announces none).
    std::function<void(qint64 received, qint64 expected)> progress;
};

class HttpSession : public QObject
{
    Q_OBJECT

public:
    using Completion = std::function<void(const HttpResponse&)>;

    explicit HttpSession(QObject* parent = nullptr);
    // Running exchanges are aborted; their callbacks are not called.
    ~HttpSession() override;

    // Idle time-out and overall time-out, in milliseconds; 0 or less restores the default. The overall
    // default leaves room for a statement download of the largest accepted size over a slow line.
    static constexpr int defaultIdleTimeoutMs = 60 * 1000;
    static constexpr int defaultOverallTimeoutMs = 30 * 60 * 1000;
    void setIdleTimeoutMs(int milliseconds);
    int idleTimeoutMs() const;
    void setOverallTimeoutMs(int milliseconds);
    int overallTimeoutMs() const;
    // Largest answer body accepted (default 256 MiB).
    void setMaximumBodySize(qint64 bytes);
    qint64 maximumBodySize() const;
    // Hosts besides the request's own that a redirect may lead to: exact names, or "*.example.ch" for
    // every name below example.ch. Compared without regard to case.
    void setAllowedRedirectHosts(const QStringList& hosts);
    QStringList allowedRedirectHosts() const;
    // Trusts one more authority besides the system's. Meant for tests that run their own authority.
    void addCertificateAuthority(const QSslCertificate& authority);
    // Sends every exchange through this proxy (an HTTP proxy tunnels https with CONNECT; TLS is still
    // verified against the requested host's name). Meant for tests that reach local peers under real host
    // names; without it the system's proxy settings apply. Call on the session's thread.
    void setProxy(const QNetworkProxy& proxy);

    // Starts the exchange; the completion runs later on this session's thread, unless the session goes
    // away first.
    void send(const HttpRequest& request, Completion completion);
    // Runs the exchange on the calling worker thread and returns its end (see the header comment).
    HttpResponse sendBlocking(const HttpRequest& request);
    // Aborts every running exchange of send() and download(); their completions receive Canceled.
    void cancelAll();
    // Exchanges of send() and download() that have not ended yet.
    qsizetype runningExchangeCount() const { return running_.size(); }

    // The response (its body empty, but for an answer of status 400 or more, whose body is the server's
    // text of the failure) and, on success only, the path of the partial file holding the body.
    using DownloadCompletion = std::function<void(const HttpResponse&, const QString& partialFilePath)>;
    // Starts a download (see HttpDownloadOptions); the completion runs later on this session's thread.
    // Returns an id for cancelDownload().
    quint64 download(const HttpRequest& request, const HttpDownloadOptions& options,
                     DownloadCompletion completion);
    // Ends that download with Canceled (nothing when it already ended).
    void cancelDownload(quint64 downloadId);

    // The cookies this session would send to that address.
    QList<QNetworkCookie> cookiesForUrl(const QUrl& url) const;
    // Removes the cookies whose domain is exactly one of these (a leading "." is ignored).
    void deleteCookiesForDomains(const QStringList& domains);
    void clearCookies();
    // Removes the cookies of that name that this session would send to the host (its own cookies and
    // those of a domain above it).
    void deleteCookiesNamedForHost(const QByteArray& name, const QString& host);

private:
    class Exchange;
    struct Settings;

    Settings settingsSnapshot() const;
    void finishExchange(Exchange* exchange);

    mutable QMutex settingsMutex_; // the settings are read by blocking exchanges on workers
    std::unique_ptr<Settings> settings_;
    HttpCookieJar* cookieJar_ = nullptr; // owned by this session (not by a manager), shared with workers
    QNetworkAccessManager* manager_ = nullptr;
    QList<Exchange*> running_;
    quint64 lastDownloadId_ = 0;
};
