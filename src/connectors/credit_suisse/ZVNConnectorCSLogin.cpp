// The login of a Credit Suisse connection: id and password, the token, its challenge, the contract
// collection.
#include "connectors/credit_suisse/ZVNConnectorCS.h"

#include "connectors/credit_suisse/ZVNXMLParserCS.h"
#include "platform/HttpSession.h"

bool ZVNConnectorCS::isUserIDValid(const QString& userID, QVariantMap* errorMessage) const
{
    return ZVNConnector::isUserIDValid(userID, errorMessage);
}

void ZVNConnectorCS::authRequest()
{
    ZVNConnector::authRequest();
}

void ZVNConnectorCS::tokenSelectionRequest(const QVariantMap& token)
{
    (void)token;
}

void ZVNConnectorCS::login()
{
    loginRequest();
}

void ZVNConnectorCS::loginRequest() {}

void ZVNConnectorCS::contractCollectionSelectionRequestWithIndex(const QString& index)
{
    (void)index;
}

QString ZVNConnectorCS::indexOfContractInList(const QString& contract, const QVariantList& list)
{
    (void)contract;
    (void)list;
    return QString();
}

void ZVNConnectorCS::dealEDocumentsAfterContractChoice()
{
    getInitialEDocumentsRequest();
}

void ZVNConnectorCS::dealTokenRequestResponse(const HttpResponse& response)
{
    (void)response;
}

void ZVNConnectorCS::dealTokenSelectionRequestResponse(const HttpResponse& response)
{
    (void)response;
}

void ZVNConnectorCS::dealLoginRequestResponse(const HttpResponse& response)
{
    (void)response;
}

void ZVNConnectorCS::dealContractCollectionSelectionRequestResponse(const HttpResponse& response)
{
    (void)response;
}
