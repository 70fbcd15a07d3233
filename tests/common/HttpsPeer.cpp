#include "HttpsPeer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

namespace zvtest {

namespace {

constexpr int openSslTimeoutMs = 30000;
constexpr int commandTimeoutMs = 15000;

QByteArray subjectAltNames(const QStringList& names)
{
    QByteArray line = "subjectAltName=IP:127.0.0.1,DNS:localhost";
    for (const QString& name : names)
        line += ",DNS:" + name.toLatin1();
    return line;
}

QByteArray percentDecoded(const QByteArray& text)
{
    return QByteArray::fromPercentEncoding(text);
}

} // namespace

QByteArray RecordedRequest::header(const QByteArray& name) const
{
    for (const auto& entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return entry.second;
    }
    return {};
}

QMap<QByteArray, QByteArray> RecordedRequest::cookies() const
{
    QMap<QByteArray, QByteArray> result;
    for (const auto& entry : headers) {
        if (entry.first.compare("cookie", Qt::CaseInsensitive) != 0)
            continue;
        for (const QByteArray& part : entry.second.split(';')) {
            const qsizetype equals = part.indexOf('=');
            if (equals > 0)
                result.insert(part.left(equals).trimmed(), part.mid(equals + 1).trimmed());
        }
    }
    return result;
}

QList<QPair<QString, QString>> RecordedRequest::formFields() const
{
    QList<QPair<QString, QString>> fields;
    if (body.isEmpty())
        return fields;
    for (const QByteArray& pair : body.split('&')) {
        const qsizetype equals = pair.indexOf('=');
        const QByteArray name = equals < 0 ? pair : pair.left(equals);
        const QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
        fields.append({QString::fromUtf8(percentDecoded(name)), QString::fromUtf8(percentDecoded(value))});
    }
    return fields;
}

HttpsPeer::~HttpsPeer()
{
    stop();
}

bool HttpsPeer::runOpenssl(const QStringList& arguments)
{
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), arguments);
    if (!openssl.waitForFinished(openSslTimeoutMs) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0) {
        if (openssl.state() != QProcess::NotRunning) {
            openssl.kill();
            openssl.waitForFinished(1000);
        }
        error_ =
            QStringLiteral("openssl %1 failed: %2 %3")
                .arg(arguments.value(0), openssl.errorString(), QString::fromLocal8Bit(openssl.readAll()));
        return false;
    }
    return true;
}

bool HttpsPeer::makeCertificates(const QString& folder)
{
    const QString ca = folder + QStringLiteral("/authority.pem");
    const QString caKey = folder + QStringLiteral("/authority.key");
    const QString csr = folder + QStringLiteral("/server.csr");
    const QString extensions = folder + QStringLiteral("/server.ext");
    // A distinct name per authority, so that two peers' authorities are never mistaken for each other.
    const QString tag = QString::number(QRandomGenerator::global()->generate64(), 16);
    const QStringList key{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                          QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    if (!runOpenssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + key +
                    QStringList{QStringLiteral("-keyout"), caKey, QStringLiteral("-out"), ca,
                                QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                                QStringLiteral("/CN=Test authority %1").arg(tag), QStringLiteral("-addext"),
                                QStringLiteral("basicConstraints=critical,CA:TRUE"),
                                QStringLiteral("-addext"),
                                QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")}))
        return false;
    if (!runOpenssl(QStringList{QStringLiteral("req"), QStringLiteral("-new")} + key +
                    QStringList{QStringLiteral("-keyout"), folder + QStringLiteral("/server.key"),
                                QStringLiteral("-out"), csr, QStringLiteral("-subj"),
                                QStringLiteral("/CN=127.0.0.1")}))
        return false;
    QFile ext(extensions);
    if (!ext.open(QIODevice::WriteOnly) ||
        ext.write(subjectAltNames(hostNames_) + "\nbasicConstraints=CA:FALSE\nkeyUsage=critical,"
                                                "digitalSignature\nextendedKeyUsage=serverAuth\n") < 0) {
        error_ = QStringLiteral("cannot write %1").arg(extensions);
        return false;
    }
    ext.close();
    if (!runOpenssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), csr,
                     QStringLiteral("-CA"), ca, QStringLiteral("-CAkey"), caKey,
                     QStringLiteral("-set_serial"),
                     QString::number(QRandomGenerator::global()->bounded(1, 1 << 30)),
                     QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"), extensions,
                     QStringLiteral("-out"), folder + QStringLiteral("/server.pem")}))
        return false;
    const QList<QSslCertificate> authorities = QSslCertificate::fromPath(ca);
    if (authorities.size() != 1) {
        error_ = QStringLiteral("cannot read the test authority %1").arg(ca);
        return false;
    }
    authority_ = authorities.first();
    return true;
}

bool HttpsPeer::start(int lifetimeSeconds)
{
    stop();
    error_.clear();
    folder_ = std::make_unique<QTemporaryDir>();
    if (!folder_->isValid()) {
        error_ = QStringLiteral("cannot make a temporary folder");
        return false;
    }
    if (!makeCertificates(folder_->path()))
        return false;

    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->start(QStringLiteral("python3"),
                    {QStringLiteral(ZV_SOURCE_DIR "/tests/peers/https_peer.py"), QStringLiteral("--cert"),
                     folder_->filePath(QStringLiteral("server.pem")), QStringLiteral("--key"),
                     folder_->filePath(QStringLiteral("server.key")), QStringLiteral("--lifetime"),
                     QString::number(lifetimeSeconds)});
    if (!process_->waitForStarted(commandTimeoutMs)) {
        error_ = QStringLiteral("python3 did not start: %1").arg(process_->errorString());
        stop();
        return false;
    }
    const QByteArray ready = readLine(commandTimeoutMs);
    bool numeric = false;
    const uint port = ready.startsWith("ready ") ? ready.mid(6).toUInt(&numeric) : 0;
    if (!numeric || port == 0 || port > 65535) {
        error_ = QStringLiteral("the peer did not become ready (%1)").arg(QString::fromUtf8(ready));
        stop();
        return false;
    }
    port_ = quint16(port);
    if (!hostNames_.isEmpty()) {
        QJsonArray names;
        for (const QString& name : hostNames_)
            names.append(name);
        if (command("names " + QJsonDocument(names).toJson(QJsonDocument::Compact)) != "ok") {
            error_ = QStringLiteral("the peer refused the host names");
            stop();
            return false;
        }
    }
    return true;
}

quint16 HttpsPeer::relayProxyPort()
{
    if (relayPort_ == 0 && isRunning()) {
        const QByteArray answer = command("relay");
        if (answer.startsWith("relay "))
            relayPort_ = quint16(answer.mid(6).toUInt());
    }
    return relayPort_;
}

void HttpsPeer::stop()
{
    if (process_) {
        if (process_->state() == QProcess::Running) {
            process_->write("quit\n");
            process_->closeWriteChannel();
            if (!process_->waitForFinished(5000)) {
                process_->kill();
                process_->waitForFinished(5000);
            }
        } else if (process_->state() == QProcess::Starting) {
            process_->kill();
            process_->waitForFinished(5000);
        }
        process_.reset();
    }
    port_ = 0;
    relayPort_ = 0;
}

bool HttpsPeer::isRunning() const
{
    return process_ && process_->state() == QProcess::Running;
}

QUrl HttpsPeer::url(const QString& path, const QString& host) const
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host);
    url.setPort(port_);
    return url.resolved(QUrl(path));
}

QByteArray HttpsPeer::readLine(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!process_->canReadLine()) {
        if (process_->state() != QProcess::Running || deadline.hasExpired())
            return {};
        process_->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    return process_->readLine().trimmed();
}

QByteArray HttpsPeer::command(const QByteArray& line)
{
    if (!isRunning()) {
        error_ = QStringLiteral("the peer is not running");
        return {};
    }
    process_->write(line + '\n');
    const QByteArray answer = readLine(commandTimeoutMs);
    if (answer.isNull())
        error_ = QStringLiteral("the peer did not answer %1").arg(QString::fromUtf8(line.left(20)));
    return answer;
}

bool HttpsPeer::setRoutes(const QJsonArray& routes)
{
    const QByteArray answer = command("routes " + QJsonDocument(routes).toJson(QJsonDocument::Compact));
    if (answer != "ok") {
        error_ = QStringLiteral("the peer refused the routes: %1").arg(QString::fromUtf8(answer));
        return false;
    }
    return true;
}

QList<RecordedRequest> HttpsPeer::requests()
{
    QList<RecordedRequest> result;
    const QByteArray answer = command("log");
    if (!answer.startsWith("log "))
        return result;
    const QJsonArray entries = QJsonDocument::fromJson(answer.mid(4)).array();
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        RecordedRequest request;
        request.method = entry.value(QLatin1String("method")).toString().toLatin1();
        request.path = entry.value(QLatin1String("path")).toString().toLatin1();
        for (const QJsonValue& header : entry.value(QLatin1String("headers")).toArray()) {
            const QJsonArray pair = header.toArray();
            request.headers.append({pair.at(0).toString().toLatin1(), pair.at(1).toString().toLatin1()});
        }
        request.body = QByteArray::fromBase64(entry.value(QLatin1String("bodyBase64")).toString().toLatin1());
        for (const QJsonValue& partValue : entry.value(QLatin1String("parts")).toArray()) {
            const QJsonObject part = partValue.toObject();
            request.parts.append(
                {part.value(QLatin1String("name")).toString(),
                 part.value(QLatin1String("filename")).toString(),
                 part.value(QLatin1String("contentType")).toString(),
                 QByteArray::fromBase64(part.value(QLatin1String("contentBase64")).toString().toLatin1())});
        }
        result << request;
    }
    return result;
}

bool HttpsPeer::clearRequests()
{
    return command("clear") == "ok";
}

} // namespace zvtest
