// The AVALOQ requests and login, and the KBTG bank's constants.
#include "connectors/avaloq/ZVNConnectorAVALOQ.h"

#include "connection/ZVNDatesForRequests.h"
#include "connection/ZVNEDocumentRules.h"
#include "model/MyAccount.h"
#include "platform/HttpSession.h"

ZVNConnectorAVALOQ::ZVNConnectorAVALOQ(QObject* parent) : ZVNConnector(parent) {}

ZVNConnectorAVALOQ::~ZVNConnectorAVALOQ() = default;

void ZVNConnectorAVALOQ::setupWithMyAccount(const std::shared_ptr<MyAccount>& account, bool isDownloadOnly)
{
    ZVNConnector::setupWithMyAccount(account, isDownloadOnly);
}

QString ZVNConnectorAVALOQ::language() const
{
    return ZVNConnector::language();
}
QString ZVNConnectorAVALOQ::host() const
{
    return QString();
}
QString ZVNConnectorAVALOQ::port() const
{
    return QString();
}
QString ZVNConnectorAVALOQ::applicationId() const
{
    return QString();
}
QString ZVNConnectorAVALOQ::contextPathAuth() const
{
    return QString();
}
QString ZVNConnectorAVALOQ::contextPathRest() const
{
    return QString();
}
QString ZVNConnectorAVALOQ::domain() const
{
    return host();
}
QString ZVNConnectorAVALOQ::baseURLString() const
{
    return QStringLiteral("https://") + host();
}
QUrl ZVNConnectorAVALOQ::authURL() const
{
    return QUrl();
}
QUrl ZVNConnectorAVALOQ::loginURL() const
{
    return QUrl();
}
QUrl ZVNConnectorAVALOQ::crontoImageRequestURL() const
{
    return QUrl();
}
QUrl ZVNConnectorAVALOQ::loginCrontoURL() const
{
    return QUrl();
}
QUrl ZVNConnectorAVALOQ::loginMtanURL() const
{
    return QUrl();
}
QUrl ZVNConnectorAVALOQ::logoutURL() const
{
    return QUrl();
}
QString ZVNConnectorAVALOQ::restBaseURLString() const
{
    return QString();
}
HttpRequest ZVNConnectorAVALOQ::avaloqRequestWithURL(const QUrl& url) const
{
    return requestWithURL(url);
}
QByteArray ZVNConnectorAVALOQ::login2PostDataGetError(QString*) const
{
    return QByteArray();
}
QByteArray ZVNConnectorAVALOQ::loginPostData() const
{
    return QByteArray();
}
QVariant ZVNConnectorAVALOQ::jsonObjectWithResponseDataGetError(const QByteArray&, QString*)
{
    return QVariant();
}
QString ZVNConnectorAVALOQ::localizedErrorMessageForCode(const QString& code)
{
    return code;
}
QString ZVNConnectorAVALOQ::errorMessageWithErrors(const QVariantList&)
{
    return QString();
}
QString ZVNConnectorAVALOQ::errorMessageWithMeta(const QVariantMap&)
{
    return QString();
}
QImage ZVNConnectorAVALOQ::crontoImageWithCrontoString(const QString&)
{
    return QImage();
}
QString ZVNConnectorAVALOQ::xsrfToken() const
{
    return QString();
}
QString ZVNConnectorAVALOQ::xsrfTokenForURL(const QUrl&) const
{
    return QString();
}
bool ZVNConnectorAVALOQ::wantsEDocuments() const
{
    return false;
}
void ZVNConnectorAVALOQ::authRequest()
{
    logEmptyImplementationIn("authRequest");
}
void ZVNConnectorAVALOQ::loginRequest()
{
    logEmptyImplementationIn("loginRequest");
}
void ZVNConnectorAVALOQ::crontoImageRequest()
{
    logEmptyImplementationIn("crontoImageRequest");
}
void ZVNConnectorAVALOQ::login()
{
    logEmptyImplementationIn("login");
}
void ZVNConnectorAVALOQ::logoff()
{
    logEmptyImplementationIn("logoff");
}
void ZVNConnectorAVALOQ::logoffIfNeededAfterGoingPaneLoginAndPassword()
{
    logoff();
}
void ZVNConnectorAVALOQ::dealAuthRequestResponse(const HttpResponse&) {}
void ZVNConnectorAVALOQ::dealLoginRequestResponse(const HttpResponse&) {}
void ZVNConnectorAVALOQ::dealCrontoImageRequestResponse(const HttpResponse&) {}
void ZVNConnectorAVALOQ::dealLoginWithOtpRequestResponse(const HttpResponse&) {}
void ZVNConnectorAVALOQ::failLoginStep(const QString&, const QString&) {}

// --- KBTG

ZVNConnectorKBTG::ZVNConnectorKBTG(QObject* parent) : ZVNConnectorAVALOQ(parent) {}

QString ZVNConnectorKBTG::bank() const
{
    return QStringLiteral("KBTG");
}
QString ZVNConnectorKBTG::bankLong() const
{
    return QStringLiteral("Thurgauer Kantonalbank");
}
QString ZVNConnectorKBTG::applicationId() const
{
    return QStringLiteral("tkb-offline-tool");
}
QString ZVNConnectorKBTG::contextPathAuth() const
{
    return QStringLiteral("auth/rest");
}
QString ZVNConnectorKBTG::contextPathRest() const
{
    return QStringLiteral("app-afp");
}
QString ZVNConnectorKBTG::port() const
{
    return QStringLiteral("443");
}
QString ZVNConnectorKBTG::language() const
{
    return QStringLiteral("de");
}
QString ZVNConnectorKBTG::host() const
{
    return QString();
}
const ZVNEDocumentRules& ZVNConnectorKBTG::eDocumentRules()
{
    return ZVNEDocumentRulesKBTG::rules();
}
