#include "connectors/zkb/ZVNConnectorZKB.h"

#include "connection/ZVNDatesForRequests.h"
#include "connection/ZVNHttpStatusTexts.h"
#include "connection/ZVNServiceAddress.h"
#include "connectors/zkb/ZKBZahlungsdateiInfo.h"
#include "connectors/zkb/ZVNResponseParserZKB.h"
#include "foundation/Localization.h"
#include "platform/HttpSession.h"

#include <QPointer>
#include <QUrl>

ZVNConnectorZKB::ZVNConnectorZKB(QObject* parent)
    : ZVNConnector(parent), soap_(ZVNSoapZKB::schemaNamespaceForServiceAddress(baseURLString()))
{
    // The contract number is the login and the new initial password a password: masked like them. The
    // base already masks "passwort", "tan" and "sessionId" by name.
    addSensitiveFieldName(QStringLiteral("vertragnummer"));
    addSensitiveFieldName(QStringLiteral("aendernInitialPasswort"));
}

ZVNConnectorZKB::~ZVNConnectorZKB() = default;

QString ZVNConnectorZKB::bank() const
{
    return QStringLiteral("ZKB");
}

QString ZVNConnectorZKB::bankLong() const
{
    return QStringLiteral("Zürcher Kantonalbank");
}

QString ZVNConnectorZKB::defaultHost()
{
    return QStringLiteral("zkb.elink.invalid");
}

QString ZVNConnectorZKB::baseURLString() const
{
    // Only the configured host and port count: the scheme and the service's path are fixed.
    return ZVNServiceAddress::urlStringWithPath(
        QUrl(configuredBaseURLString(bank(), QStringLiteral("https://") + defaultHost())), servicePath());
}

QString ZVNConnectorZKB::domain() const
{
    return QUrl(baseURLString()).host();
}

QString ZVNConnectorZKB::donglePath() const
{
    return QStringLiteral("/Volumes/IDENTYKEY/mac.app");
}

QString ZVNConnectorZKB::loginLabel() const
{
    return localizedMiscString(QStringLiteral("loginLabel-ZKB"));
}

QString ZVNConnectorZKB::passwordLabel() const
{
    return localizedMiscString(QStringLiteral("passwordLabel-ZKB"));
}

void ZVNConnectorZKB::setSessionID(const QString& sessionID)
{
    sessionID_ = sessionID;
    if (!sessionID.isEmpty())
        addSessionSecret(sessionID);
}

HttpRequest ZVNConnectorZKB::soapRequest(const QString& soapAction, const QByteArray& body) const
{
    HttpRequest request = requestWithURL(QUrl(baseURLString()));
    request.method = "POST";
    // The bank's service reads the two values joined by a comma, as it has always received them.
    request.setHeader("Content-Type", "text/xml,charset=utf-8");
    request.setHeader("SOAPAction", soapAction.toUtf8());
    request.setHeader("Connection", "Keep-Alive");
    // No Accept-Encoding of our own: the network layer asks for gzip itself and then unpacks the answer.
    request.body = body;
    return request;
}

void ZVNConnectorZKB::sendSoapRequest(const QString& soapAction, const QByteArray& body, const QString& title,
                                      std::function<void(const HttpResponse&)> done,
                                      const QByteArray* loggedBody)
{
    const HttpRequest request = soapRequest(soapAction, body);
    if (loggedBody) {
        HttpRequest logged = request;
        logged.body = *loggedBody;
        addSensitiveUrlRequestToFileLogNotStrippedStrippedWithTitle(request, logged, title);
    }
    sendRequest(request, title, std::move(done));
}

QString ZVNConnectorZKB::statusCodeText(const HttpResponse& response)
{
    if (response.status <= 0)
        return QString();
    return ZVNHttpStatusTexts::localizedStringForStatusCode(response.status);
}

bool ZVNConnectorZKB::isTransportFailure(const HttpResponse& response)
{
    return !response.ok() && response.error != HttpErrorKind::HttpStatus;
}

QString ZVNConnectorZKB::exchangeFailureText(const HttpResponse& response)
{
    if (isTransportFailure(response))
        return response.errorString.isEmpty() ? statusCodeText(response) : response.errorString;
    // Every answer that arrived goes to its reader (a SOAP fault comes with status 500, an empty body is
    // the reader's to judge), but an error status that brought nothing at all.
    if (response.ok() || !response.body.isEmpty())
        return QString();
    return statusCodeText(response);
}

QVariantMap ZVNConnectorZKB::auftragIdInfoWithResponse(const HttpResponse& response, const QVariantMap& given)
{
    QVariantMap info = given;
    const auto fail = [&info, &response](const QString& message, bool withError) {
        QVariantMap errorDictionary{{QStringLiteral("type"), QStringLiteral("GenericError")},
                                    {QStringLiteral("message"), message}};
        if (withError)
            errorDictionary.insert(QStringLiteral("error"), response.errorString);
        // A silent bank, told apart from a refusal: the statements loop ends on it rather than ask again.
        if (response.error == HttpErrorKind::Timeout)
            errorDictionary.insert(QStringLiteral("timedOut"), true);
        info.insert(QStringLiteral("errorDictionary"), errorDictionary);
    };
    const QString failure = exchangeFailureText(response);
    if (isTransportFailure(response)) {
        fail(failure.isEmpty() ? QStringLiteral("?") : failure, true);
    } else if (!failure.isNull()) {
        fail(failure.isEmpty() ? QStringLiteral("?") : failure, false);
    } else {
        ZVNResponseParserZKBGetAuftragId parser(response.body);
        if (!parser.parse())
            fail(parser.errorFaultFailureString(), false);
        else if (parser.auftragId().isEmpty())
            fail(QStringLiteral("Unerwarteter Fehler: Auftrag ID ist NULL"), false);
        else
            info.insert(QStringLiteral("auftragId"), parser.auftragId());
    }
    return info;
}

void ZVNConnectorZKB::afterGettingAuftragIdPerformSelectorWithInfo(InfoContinuation selector,
                                                                   const QVariantMap& info)
{
    QPointer<ZVNConnectorZKB> self(this);
    sendSoapRequest(QStringLiteral("getAuftragId"), soap_.getAuftragIdRequestDataWithSessionId(sessionID_),
                    QStringLiteral("ZKB-getAuftragId"),
                    [self, selector = std::move(selector), info](const HttpResponse& response) {
                        if (self && selector)
                            selector(auftragIdInfoWithResponse(response, info));
                    });
}
