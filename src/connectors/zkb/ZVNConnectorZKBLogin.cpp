// Login and session of the ZKB connector: logon1Tan, the device choice, logon2Tan, the new initial
// password, a new SMS code, the logout and the order of a connection.
#include "connectors/zkb/ZVNConnectorZKB.h"

#include "connection/ZVNDatesForRequests.h"
#include "platform/HttpSession.h"

void ZVNConnectorZKB::setupWithMyAccount(const std::shared_ptr<MyAccount>& account, bool isDownloadOnly)
{
    ZVNConnector::setupWithMyAccount(account, isDownloadOnly);
}

void ZVNConnectorZKB::authRequest()
{
    ZVNConnector::authRequest();
}

void ZVNConnectorZKB::notifySecureChoiceRequest(const QVariantMap& device)
{
    notifySecureChoiceRequestWithLegitimationsmittel(ZKBLegitimationsmittel::fromVariantMap(device));
}

void ZVNConnectorZKB::notifySecureChoiceRequestWithLegitimationsmittel(const ZKBLegitimationsmittel& device)
{
    legitimationsmittel_ = device;
}

void ZVNConnectorZKB::login() {}

void ZVNConnectorZKB::loginStepTwoWithSecureTan(const QString& secure, const QString& tan)
{
    (void)secure;
    (void)tan;
}

void ZVNConnectorZKB::changePasswordRequestWithPassword(const QString& password)
{
    (void)password;
}

void ZVNConnectorZKB::resendSMSRequest()
{
    resendSMSRequestConfirmUpload(false);
}

void ZVNConnectorZKB::resendSMSRequestConfirmUpload(bool confirmUpload)
{
    (void)confirmUpload;
}

void ZVNConnectorZKB::logoff() {}

void ZVNConnectorZKB::dealAuthRequestResponse(const HttpResponse& response)
{
    (void)response;
}

void ZVNConnectorZKB::dealNotifySecureChoiceRequestResponse(const HttpResponse& response)
{
    (void)response;
}

void ZVNConnectorZKB::dealLoginRequestResponse(const HttpResponse& response)
{
    (void)response;
}

void ZVNConnectorZKB::dealResendSMSRequestResponseConfirmUpload(const HttpResponse& response,
                                                                bool confirmUpload)
{
    (void)response;
    (void)confirmUpload;
}

void ZVNConnectorZKB::dealLogoffResponse(const HttpResponse& response)
{
    (void)response;
}

void ZVNConnectorZKB::dealLoginRequestResponseOK() {}

void ZVNConnectorZKB::continueAfterFinalizingEDocuments() {}

void ZVNConnectorZKB::failLoginWithMessage(const QString& message)
{
    (void)message;
}

void ZVNConnectorZKB::setDatesForRequestsManager(std::unique_ptr<ZVNDatesForRequests> manager)
{
    datesForRequestsManager_ = std::move(manager);
}
