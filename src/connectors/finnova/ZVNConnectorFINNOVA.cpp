// The FINNOVA connection: the request frame, the texts of statuses, the pre-login notice, the login with
// its second factor, the change of password, the new SMS and the logoff.
#include "connectors/finnova/ZVNConnectorFINNOVA.h"

#include "connection/ZVNConnectorSheet.h"
#include "connectors/finnova/ZVNXMLParserFINNOVA.h"
#include "platform/HttpSession.h"

QStringList ZVNConnectorFINNOVA::generalCodes()
{
    return {QStringLiteral("E0000"), QStringLiteral("E9989"), QStringLiteral("E9995"),
            QStringLiteral("E9996"), QStringLiteral("E9997"), QStringLiteral("E9998")};
}

QString ZVNConnectorFINNOVA::language() const
{
    logEmptyImplementationIn("language");
    return QString();
}

QString ZVNConnectorFINNOVA::loginURLString() const
{
    logEmptyImplementationIn("loginURLString");
    return QString();
}

QString ZVNConnectorFINNOVA::functionURLString() const
{
    logEmptyImplementationIn("functionURLString");
    return QString();
}

ZVNConnectorFINNOVA::FormFields ZVNConnectorFINNOVA::commonFields(const QString& function) const
{
    (void)function;
    logEmptyImplementationIn("commonFields");
    return {};
}

bool ZVNConnectorFINNOVA::postForm(const QString& urlString, const FormFields& fields, const QString& title,
                                   std::function<void(const HttpResponse&)> done, const FormFields* loggedFields)
{
    (void)urlString;
    (void)fields;
    (void)title;
    (void)done;
    (void)loggedFields;
    logEmptyImplementationIn("postForm");
    return false;
}

QString ZVNConnectorFINNOVA::transportFailureText(const HttpResponse& response)
{
    (void)response;
    return QString();
}

QString ZVNConnectorFINNOVA::localizedMessageForCodeContextXmlParser(const QString& code, qint64 context,
                                                                     const ZVNXMLParserFINNOVA& parser) const
{
    (void)code;
    (void)context;
    (void)parser;
    logEmptyImplementationIn("localizedMessageForCodeContextXmlParser");
    return QString();
}

QSet<qint64> ZVNConnectorFINNOVA::previousInfoNumbers() const
{
    logEmptyImplementationIn("previousInfoNumbers");
    return {};
}

void ZVNConnectorFINNOVA::savePreviousInfoNumberToPrefs(const QString& number)
{
    (void)number;
    logEmptyImplementationIn("savePreviousInfoNumberToPrefs");
}

QString ZVNConnectorFINNOVA::formattedChallenge(const QString& challenge)
{
    (void)challenge;
    return QString();
}

void ZVNConnectorFINNOVA::setupWithMyAccount(const std::shared_ptr<MyAccount>& account, bool isDownloadOnly)
{
    ZVNConnector::setupWithMyAccount(account, isDownloadOnly);
    logEmptyImplementationIn("setupWithMyAccount");
}

bool ZVNConnectorFINNOVA::isPasswordValid(const QString& password, QVariantMap* errorMessage) const
{
    return ZVNConnector::isPasswordValid(password, errorMessage);
}

void ZVNConnectorFINNOVA::authRequest()
{
    ZVNConnector::authRequest();
    logEmptyImplementationIn("authRequest");
}

void ZVNConnectorFINNOVA::login()
{
    logEmptyImplementationIn("login");
}

void ZVNConnectorFINNOVA::changePasswordRequestWithPassword(const QString& password)
{
    (void)password;
    logEmptyImplementationIn("changePasswordRequestWithPassword");
}

void ZVNConnectorFINNOVA::resendSMSRequest()
{
    logEmptyImplementationIn("resendSMSRequest");
}

void ZVNConnectorFINNOVA::logoff()
{
    logEmptyImplementationIn("logoff");
}

void ZVNConnectorFINNOVA::finalizeLogoff()
{
    ZVNConnector::finalizeLogoff();
}

void ZVNConnectorFINNOVA::infoRequest()
{
    logEmptyImplementationIn("infoRequest");
}

void ZVNConnectorFINNOVA::dealInfoRequestResponse(const HttpResponse& response)
{
    (void)response;
    logEmptyImplementationIn("dealInfoRequestResponse");
}

void ZVNConnectorFINNOVA::loginStepOneRequestWithoutPassword()
{
    logEmptyImplementationIn("loginStepOneRequestWithoutPassword");
}

void ZVNConnectorFINNOVA::dealAuthRequestResponseFINNOVAWithoutPassword(const HttpResponse& response)
{
    (void)response;
    logEmptyImplementationIn("dealAuthRequestResponseFINNOVAWithoutPassword");
}

void ZVNConnectorFINNOVA::loginStepOneRequestWithPassword()
{
    logEmptyImplementationIn("loginStepOneRequestWithPassword");
}

void ZVNConnectorFINNOVA::dealAuthRequestResponse(const HttpResponse& response)
{
    (void)response;
    logEmptyImplementationIn("dealAuthRequestResponse");
}

void ZVNConnectorFINNOVA::loginStepTwoWithoutPassword()
{
    logEmptyImplementationIn("loginStepTwoWithoutPassword");
}

void ZVNConnectorFINNOVA::loginStepTwoWithSecure(const QString& secureCode)
{
    (void)secureCode;
    logEmptyImplementationIn("loginStepTwoWithSecure");
}

void ZVNConnectorFINNOVA::dealLoginRequestResponse(const HttpResponse& response)
{
    (void)response;
    logEmptyImplementationIn("dealLoginRequestResponse");
}

void ZVNConnectorFINNOVA::dealChangePasswordRequestResponse(const HttpResponse& response)
{
    (void)response;
    logEmptyImplementationIn("dealChangePasswordRequestResponse");
}

void ZVNConnectorFINNOVA::dealTokenTypeWithParser(const ZVNXMLParserFINNOVA& parser)
{
    (void)parser;
    logEmptyImplementationIn("dealTokenTypeWithParser");
}

void ZVNConnectorFINNOVA::dealTokenTypeWithParserNoThread(const ZVNXMLParserFINNOVA& parser)
{
    (void)parser;
    logEmptyImplementationIn("dealTokenTypeWithParserNoThread");
}
