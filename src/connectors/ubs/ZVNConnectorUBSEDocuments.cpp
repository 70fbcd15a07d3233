// The UBS camt.053 and e-document requests (switched off by the connector's settings).
#include "connectors/ubs/ZVNConnectorUBS.h"

#include "connectors/ubs/ZVNXMLParserUBS.h"
#include "platform/HttpSession.h"

void ZVNConnectorUBS::camt053AbstractsDownloadFileListsRequestForAccounts(const QVariantList& accounts)
{
    (void)accounts;
}

void ZVNConnectorUBS::camt053AbstractDownloadFileListRequestForOneAccount(const QVariantMap& account)
{
    (void)account;
}

QByteArray ZVNConnectorUBS::downloadCamtFileListRequestPostDataForAccount(const QVariantMap& account) const
{
    (void)account;
    return QByteArray();
}

void ZVNConnectorUBS::dealCamt053AbstractDownloadFileListResponse(const HttpResponse& response)
{
    (void)response;
}

void ZVNConnectorUBS::downloadCamt053FilesWithInfos(const QVariantList& infos)
{
    (void)infos;
}

void ZVNConnectorUBS::downloadCamt053FileRequestForInfo(const QVariantMap& info)
{
    (void)info;
}

QByteArray ZVNConnectorUBS::downloadCamt053FileRequestPostDataForInfo(const QVariantMap& info) const
{
    (void)info;
    return QByteArray();
}

void ZVNConnectorUBS::dealCamt053AbstractDownloadFileResponseInfoInRequest(const HttpResponse& response,
                                                                           const QVariantMap& info)
{
    (void)response;
    (void)info;
}

void ZVNConnectorUBS::finalizeCAMT053Downloads() {}

void ZVNConnectorUBS::displayAccountsBalances() {}

QString ZVNConnectorUBS::dateStringForFileFromDateStringForRequest(const QString& date)
{
    return date.left(8);
}

void ZVNConnectorUBS::getInitialEDocumentsRequest() {}

void ZVNConnectorUBS::getEDocumentsLists() {}

void ZVNConnectorUBS::getEDocumentsListRequestForAccount(const QVariantMap& account)
{
    (void)account;
}

QByteArray ZVNConnectorUBS::getEDocumentsListRequestPostDataForAccount(const QVariantMap& account) const
{
    (void)account;
    return QByteArray();
}

void ZVNConnectorUBS::dealEDocumentsListDownloadResponse(const HttpResponse& response)
{
    (void)response;
}

void ZVNConnectorUBS::downloadEDocuments() {}

void ZVNConnectorUBS::getEDocumentsRequestWithDocumentID(const QString& documentID)
{
    (void)documentID;
}

QByteArray ZVNConnectorUBS::getEDocumentsRequestPostDataWithDocumentID(const QString& documentID) const
{
    (void)documentID;
    return QByteArray();
}

void ZVNConnectorUBS::dealEDocumentDownloadResponse(const HttpResponse& response)
{
    (void)response;
}

void ZVNConnectorUBS::finalizeEDocuments()
{
    ZVNConnector::finalizeEDocuments();
}

QString ZVNConnectorUBS::eDocObjectWithAccountClearing(const QString& account, const QString& clearing)
{
    (void)account;
    (void)clearing;
    return QString();
}
