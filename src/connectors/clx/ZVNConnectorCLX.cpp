// The CLX connection: requests, the login with its second factor, the logout and the texts of failures.
#include "connectors/clx/ZVNConnectorCLX.h"

#include "connectors/clx/ZVNXMLParserCLX.h"
#include "platform/HttpSession.h"

ZVNConnectorCLX::ZVNConnectorCLX(QObject* parent) : ZVNConnector(parent) {}

ZVNConnectorCLX::~ZVNConnectorCLX() = default;

QString ZVNConnectorCLX::bank() const
{
    logEmptyImplementationIn("bank");
    return {};
}

QString ZVNConnectorCLX::bankLong() const
{
    logEmptyImplementationIn("bankLong");
    return {};
}

QString ZVNConnectorCLX::baseURLString() const
{
    return QStringLiteral("https://") + fqdn();
}

QString ZVNConnectorCLX::domain() const
{
    logEmptyImplementationIn("domain");
    return {};
}

QStringList ZVNConnectorCLX::redirectAllowList() const
{
    return {};
}

QString ZVNConnectorCLX::fqdnProduction() const
{
    return {};
}

QString ZVNConnectorCLX::authenticationpathProduction() const
{
    return {};
}

QString ZVNConnectorCLX::clientpathProduction() const
{
    return {};
}

std::unique_ptr<ZVNXMLParserCLX> ZVNConnectorCLX::xmlParserWithData(const QByteArray&) const
{
    logEmptyImplementationIn("xmlParserWithData");
    return nullptr;
}

QString ZVNConnectorCLX::language() const
{
    return ZVNConnector::language();
}

QString ZVNConnectorCLX::authrequestURLString() const
{
    return QStringLiteral("https://") + fqdn() + authenticationpath() + QStringLiteral("/offlinetool/");
}

QString ZVNConnectorCLX::logoutURLString() const
{
    return QStringLiteral("https://") + fqdn() + clientpath() + QStringLiteral("/root/extras/logout");
}

QString ZVNConnectorCLX::dataTransferURLString(const QString& path) const
{
    return QStringLiteral("https://") + fqdn() + clientpath() + QStringLiteral("/root/datatransfer/") + path;
}

ZVNConnectorCLX::FormFields ZVNConnectorCLX::authRequestPostData() const
{
    return {};
}

ZVNConnectorCLX::FormFields ZVNConnectorCLX::authRequestPostDataPasswordStrippedForLog() const
{
    return {};
}

ZVNConnectorCLX::FormFields ZVNConnectorCLX::challengeRequestPostData() const
{
    return {};
}

QString ZVNConnectorCLX::cidNumInContract(const QString&)
{
    return {};
}

QString ZVNConnectorCLX::cidClearInContract(const QString&)
{
    return {};
}

void ZVNConnectorCLX::authRequest()
{
    ZVNConnector::authRequest();
}

void ZVNConnectorCLX::authRequestWithAuthMethod(const QString&)
{
    logEmptyImplementationIn("authRequestWithAuthMethod");
}

void ZVNConnectorCLX::login()
{
    challengeRequest();
}

void ZVNConnectorCLX::challengeRequest()
{
    logEmptyImplementationIn("challengeRequest");
}

void ZVNConnectorCLX::cancelPaneSecure()
{
    logoff();
    deleteCookies();
}

void ZVNConnectorCLX::logoff()
{
    logEmptyImplementationIn("logoff");
}

void ZVNConnectorCLX::dealAuthRequestResponse(const HttpResponse&)
{
    logEmptyImplementationIn("dealAuthRequestResponse");
}

void ZVNConnectorCLX::dealChallengeRequestResponse(const HttpResponse&)
{
    logEmptyImplementationIn("dealChallengeRequestResponse");
}

void ZVNConnectorCLX::finalizeLogoff(const HttpResponse&)
{
    ZVNConnector::finalizeLogoff();
}

QString ZVNConnectorCLX::messageForUnknownError(qint64)
{
    return {};
}

bool ZVNConnectorCLX::serverDownWithURLResponse(const HttpResponse&, QString* errorMessage)
{
    if (errorMessage)
        *errorMessage = QString();
    return false;
}

void ZVNConnectorCLX::openBankInBrowserWithResponse(const QByteArray&) {}

QUrl ZVNConnectorCLX::bankAddressInResponse(const QByteArray&)
{
    return {};
}

bool ZVNConnectorCLX::isBankAddress(const QUrl&) const
{
    return false;
}

void ZVNConnectorCLX::postLoginForm(const FormFields&, const FormFields&, const QString&,
                                    void (ZVNConnectorCLX::*)(const HttpResponse&))
{
}

void ZVNConnectorCLX::failLoginStep(const QString&, const QString&, bool) {}
