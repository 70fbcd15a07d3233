// The UBS account list and the statements of a connection, stored one OFX file per account.
#include "connectors/ubs/ZVNConnectorUBS.h"

#include "connection/ZVNDatesForRequests2.h"
#include "connectors/ubs/ZVNXMLParserUBS.h"
#include "platform/HttpSession.h"

void ZVNConnectorUBS::setupWithMyAccount(const std::shared_ptr<MyAccount>& account, bool isDownloadOnly)
{
    ZVNConnector::setupWithMyAccount(account, isDownloadOnly);
}

void ZVNConnectorUBS::getAccountListRequest() {}

void ZVNConnectorUBS::dealGetAccountListRequestResponse(const HttpResponse& response)
{
    (void)response;
}

void ZVNConnectorUBS::multipleAbstractsDownloadFileRequestsForCurrentContract() {}

void ZVNConnectorUBS::ofxAbstractsDownloadFileRequestForAccounts(const QVariantList& accounts)
{
    (void)accounts;
}

QByteArray ZVNConnectorUBS::downloadFileRequestPostDataForAccounts(const QVariantList& accounts)
{
    (void)accounts;
    return QByteArray();
}

void ZVNConnectorUBS::dealMT940DownloadFileResponsePacked(const HttpResponse& response)
{
    (void)response;
}
