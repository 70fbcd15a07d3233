// The CLX e-documents: in a download-only connection the bank's messages the store does not know yet are
// fetched after the login and filed as e-documents after the logout.
#include "connectors/clx/ZVNConnectorCLX.h"

#include "connectors/clx/ZVNXMLParserCLX.h"
#include "platform/HttpSession.h"

void ZVNConnectorCLX::downloadEDocumentsWithoutDataRequest()
{
    logEmptyImplementationIn("downloadEDocumentsWithoutDataRequest");
}

void ZVNConnectorCLX::dealEDocumentsWithoutDataDownloadResponse(const HttpResponse&)
{
    logEmptyImplementationIn("dealEDocumentsWithoutDataDownloadResponse");
}

void ZVNConnectorCLX::downloadEDocuments()
{
    logEmptyImplementationIn("downloadEDocuments");
}

void ZVNConnectorCLX::downloadEDocumentRequestWithDocumentID(const QString&)
{
    logEmptyImplementationIn("downloadEDocumentRequestWithDocumentID");
}

void ZVNConnectorCLX::dealEDocumentDownloadResponse(const HttpResponse&)
{
    logEmptyImplementationIn("dealEDocumentDownloadResponse");
}

void ZVNConnectorCLX::finalizeEDocuments()
{
    ZVNConnector::finalizeEDocuments();
}

QString ZVNConnectorCLX::ibanInEDocumentWithAccountFileNamePdfDocument(const QString&, const QString&,
                                                                       const QByteArray&) const
{
    logEmptyImplementationIn("ibanInEDocumentWithAccountFileNamePdfDocument");
    return {};
}

QString ZVNConnectorCLX::ibanLabelInEDocumentsPdf()
{
    return QStringLiteral("IBAN");
}

QList<QPair<QString, QString>> ZVNConnectorCLX::accountsLabelsInEDocumentsPdf()
{
    return {};
}
