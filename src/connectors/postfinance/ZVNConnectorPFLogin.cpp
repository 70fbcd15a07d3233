// The login and session of the PostFinance connector.
#include "connectors/postfinance/ZVNConnectorPF.h"

#include "connectors/postfinance/PFResponseParser.h"
#include "platform/HttpSession.h"

bool ZVNConnectorPF::wantsMobileID() const
{
    return false;
}

bool ZVNConnectorPF::wantsAuthentificationApp() const
{
    return false;
}

void ZVNConnectorPF::storeWantsMobileID(bool wants)
{
    Q_UNUSED(wants);
}

void ZVNConnectorPF::storeWantsAuthentificationApp(bool wants)
{
    Q_UNUSED(wants);
}

void ZVNConnectorPF::authRequest() {}

void ZVNConnectorPF::login() {}

void ZVNConnectorPF::logoff() {}

void ZVNConnectorPF::killAllTimers() {}

void ZVNConnectorPF::setCanceledMobileID(bool canceled)
{
    canceledMobileID_ = canceled;
}

void ZVNConnectorPF::setCanceledAuthentificationApp(bool canceled)
{
    canceledAuthentificationApp_ = canceled;
}

ZVNConnectorPF::FormFields ZVNConnectorPF::login1Data() const
{
    return {};
}

ZVNConnectorPF::FormFields ZVNConnectorPF::login1DataPasswordStrippedForLog() const
{
    return {};
}

ZVNConnectorPF::FormFields ZVNConnectorPF::pollData() const
{
    return {};
}

ZVNConnectorPF::FormFields ZVNConnectorPF::login2Data() const
{
    return {};
}

ZVNConnectorPF::FormFields ZVNConnectorPF::pfLogoffData() const
{
    return {};
}

void ZVNConnectorPF::deleteSecurityTokenCookie() {}

void ZVNConnectorPF::dealAuthRequestResponse(const HttpResponse& response)
{
    Q_UNUSED(response);
}

void ZVNConnectorPF::dealLoginRequestResponse(const HttpResponse& response)
{
    Q_UNUSED(response);
}

void ZVNConnectorPF::dealPollRequestResponse(const HttpResponse& response)
{
    Q_UNUSED(response);
}

void ZVNConnectorPF::pollMobileID(bool fromTimer)
{
    Q_UNUSED(fromTimer);
}

void ZVNConnectorPF::pollAuthentificationApp(bool fromTimer)
{
    Q_UNUSED(fromTimer);
}

void ZVNConnectorPF::pollRequest() {}

void ZVNConnectorPF::goPaneResultAfterMobileIdOrAuthentificationApp() {}

void ZVNConnectorPF::dealPollMobileIdErrorWithMessageTitle(const QString& message, const QString& title)
{
    Q_UNUSED(message);
    Q_UNUSED(title);
}

void ZVNConnectorPF::dealPollAuthentificationAppErrorWithMessageTitle(const QString& message, const QString& title)
{
    Q_UNUSED(message);
    Q_UNUSED(title);
}

QString ZVNConnectorPF::lastLoginText(const QDateTime& lastLogin)
{
    Q_UNUSED(lastLogin);
    return QString();
}
