// A local HTTPS server for tests (tests/peers/https_peer.py), with its own certificate authority.
//
// start() makes, in a temporary folder, a fresh authority and a server certificate for 127.0.0.1 and
// "localhost" signed by it (with the openssl command), then starts the peer with python3 on a free port of
// 127.0.0.1 and waits for it to be ready. The test scripts the answers with setRoutes() (see the route keys
// in https_peer.py), trusts certificateAuthority() in the session under test, and reads what arrived with
// requests(). The peer stops when this object goes away; it also stops by itself after a bounded time.
//
// Used on the test's main thread only (the commands block briefly while the peer answers them).
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QProcess>
#include <QSslCertificate>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

namespace zvtest {

struct RecordedRequest
{
    QByteArray method;
    QByteArray path; // with the query, as sent
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // The parts of a multipart upload as the peer decoded them (Python's email parser).
    struct Part
    {
        QString name;
        QString fileName;
        QString contentType;
        QByteArray content;
    };
    QList<Part> parts;

    // The first header of that name (case-insensitive), or a null array.
    QByteArray header(const QByteArray& name) const;
    // The cookies of the Cookie header, name -> value.
    QMap<QByteArray, QByteArray> cookies() const;
    // The body as a form, each name and value percent-decoded ("+" stays a plus: our sender encodes
    // spaces as %20).
    QList<QPair<QString, QString>> formFields() const;
};

class HttpsPeer
{
public:
    HttpsPeer() = default;
    ~HttpsPeer();
    HttpsPeer(const HttpsPeer&) = delete;
    HttpsPeer& operator=(const HttpsPeer&) = delete;

    // Makes the certificates and starts the peer; false with errorString() when anything failed.
    // lifetimeSeconds bounds how long the peer runs even if this object never stops it.
    bool start(int lifetimeSeconds = 180);
    // Host names the peer's certificate carries besides 127.0.0.1 and "localhost" (set before start()),
    // which its CONNECT relay admits; clients reach the peer under them through relayProxyPort().
    void setHostNames(const QStringList& names) { hostNames_ = names; }
    // The port of the CONNECT relay on 127.0.0.1 (0 when not running).
    quint16 relayProxyPort();
    void stop();
    bool isRunning() const;
    QString errorString() const { return error_; }

    quint16 port() const { return port_; }
    // https://127.0.0.1:<port><path>, path starting with "/".
    QUrl url(const QString& path, const QString& host = QStringLiteral("127.0.0.1")) const;
    // The authority that signed the peer's certificate.
    QSslCertificate certificateAuthority() const { return authority_; }

    // Replaces the scripted routes; false when the peer refused them.
    bool setRoutes(const QJsonArray& routes);
    // Every request received since the start or the last clearRequests(), in order.
    QList<RecordedRequest> requests();
    bool clearRequests();

private:
    bool makeCertificates(const QString& folder);
    bool runOpenssl(const QStringList& arguments);
    // Sends one command line and returns the peer's one-line answer (null on failure).
    QByteArray command(const QByteArray& line);
    QByteArray readLine(int timeoutMs);

    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<QProcess> process_;
    QSslCertificate authority_;
    quint16 port_ = 0;
    quint16 relayPort_ = 0;
    QStringList hostNames_;
    QString error_;
};

} // namespace zvtest
