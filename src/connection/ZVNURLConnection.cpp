#include "connection/ZVNURLConnection.h"

#include "connection/ZVNConnector.h"
#include "foundation/ErrorFactory.h"
#include "foundation/ZVNError.h"
#include "platform/HttpSession.h"

ZVNURLConnection::ZVNURLConnection() : session_(std::make_unique<HttpSession>())
{
    setTimeouts(defaultIdleTimeoutMs, defaultOverallTimeoutMs);
    const ZVNConnectorTestNetwork network = ZVNConnector::testNetwork();
    if (network.active) {
        session_->addCertificateAuthority(network.authority);
        session_->setProxy(network.proxy);
    }
}

ZVNURLConnection::~ZVNURLConnection()
{
    if (&SynchronousRequestSender::current() == this)
        SynchronousRequestSender::install(nullptr);
}

void ZVNURLConnection::setTimeouts(int idleMs, int overallMs)
{
    session_->setIdleTimeoutMs(idleMs);
    session_->setOverallTimeoutMs(overallMs);
}

std::optional<QByteArray> ZVNURLConnection::sendSynchronousRequest(const SynchronousRequest& request,
                                                                   SynchronousResponse* response,
                                                                   ZVNError* error) const
{
    HttpRequest http;
    http.method = request.method.isEmpty() ? QByteArrayLiteral("GET") : request.method.toUpper();
    http.url = request.request.url();
    http.body = request.body;
    for (const QByteArray& name : request.request.rawHeaderList())
        http.headers.append({name, request.request.rawHeader(name)});
    const QVariant contentType = request.request.header(QNetworkRequest::ContentTypeHeader);
    if (contentType.isValid() && !request.request.hasRawHeader("Content-Type"))
        http.headers.append({QByteArrayLiteral("Content-Type"), contentType.toByteArray()});
    const int timeout = request.request.transferTimeout();
    if (timeout > 0)
        http.idleTimeoutMs = timeout;

    const HttpResponse answer = session_->sendBlocking(http);
    if (response) {
        response->url = answer.url;
        response->statusCode = answer.status;
        response->headers.clear();
        for (const auto& header : answer.headers)
            response->headers.append({header.first, header.second});
    }
    if (answer.ok() || answer.error == HttpErrorKind::HttpStatus)
        return answer.body;
    setErrorWithCodeAndDescription(error, answer.error == HttpErrorKind::Timeout ? -1001 : -1,
                                   answer.errorString);
    return std::nullopt;
}
