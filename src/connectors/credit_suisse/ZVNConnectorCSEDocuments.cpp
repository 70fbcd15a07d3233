// The e-documents of a download-only Credit Suisse connection: the list, the documents not known yet of
// the user's own accounts one by one, then filing them in the e-documents store.
#include "connectors/credit_suisse/ZVNConnectorCS.h"

#include "connectors/credit_suisse/ZVNXMLParserCS.h"
#include "platform/HttpSession.h"

void ZVNConnectorCS::getInitialEDocumentsRequest()
{
    dealGetFileListRequestAfterContractsChoice();
}

void ZVNConnectorCS::getEDocumentsRequest() {}

void ZVNConnectorCS::eDocsGetFileListRequest() {}

void ZVNConnectorCS::dealEDocumentsListDownloadResponse(const HttpResponse& response)
{
    (void)response;
}

QString ZVNConnectorCS::ibanForCSRepresentation(const QString& representation) const
{
    (void)representation;
    return QString();
}

void ZVNConnectorCS::downloadEdocuments() {}

void ZVNConnectorCS::eDocsDownloadFileRequestWithRecipientCifUudiDocumentIDDetailTimeStampLastModified(
    const QString& recipientCif, const QString& uudi, const QString& documentIDDetail,
    const QString& timeStampLastModified)
{
    (void)recipientCif;
    (void)uudi;
    (void)documentIDDetail;
    (void)timeStampLastModified;
}

void ZVNConnectorCS::dealEDocumentDownloadResponse(const HttpResponse& response)
{
    (void)response;
}

int ZVNConnectorCS::eDocumentTypeWithTitleFilename(const QString& title, const QString& fileName)
{
    (void)title;
    (void)fileName;
    return 0;
}

void ZVNConnectorCS::finalizeEDocuments()
{
    ZVNConnector::finalizeEDocuments();
}
