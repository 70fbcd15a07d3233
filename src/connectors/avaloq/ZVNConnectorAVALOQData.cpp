// The AVALOQ data phase: e-documents and camt.053 statements downloaded after the login, then filed
// (statements through the ISO manager, e-documents into the e-documents store) and the balances shown.
#include "connectors/avaloq/ZVNConnectorAVALOQ.h"

#include "platform/HttpSession.h"

void ZVNConnectorAVALOQ::downloadEDocuments()
{
    logEmptyImplementationIn("downloadEDocuments");
}

void ZVNConnectorAVALOQ::eDocumentsDownloadRequestForAccount(const QString&)
{
    logEmptyImplementationIn("eDocumentsDownloadRequestForAccount");
}

void ZVNConnectorAVALOQ::dealEDocumentsDownloadResponse(const HttpResponse&, const QString&, const QString&)
{
    logEmptyImplementationIn("dealEDocumentsDownloadResponse");
}

void ZVNConnectorAVALOQ::downloadAbstracts()
{
    logEmptyImplementationIn("downloadAbstracts");
}

void ZVNConnectorAVALOQ::camt053FilesDownloadRequestForAccount(const QString&)
{
    logEmptyImplementationIn("camt053FilesDownloadRequestForAccount");
}

void ZVNConnectorAVALOQ::dealCamt053FilesDownloadResponse(const HttpResponse&, const QString&, const QString&,
                                                          const QString&)
{
    logEmptyImplementationIn("dealCamt053FilesDownloadResponse");
}

void ZVNConnectorAVALOQ::finalizeDownloads()
{
    logEmptyImplementationIn("finalizeDownloads");
}

void ZVNConnectorAVALOQ::finalizeCAMT053Downloads(const QVariantList&)
{
    logEmptyImplementationIn("finalizeCAMT053Downloads");
}

void ZVNConnectorAVALOQ::finalizeEDocumentsDownloads(const QVariantList&)
{
    logEmptyImplementationIn("finalizeEDocumentsDownloads");
}

void ZVNConnectorAVALOQ::clearTemporaryDownloadsDirectory()
{
    logEmptyImplementationIn("clearTemporaryDownloadsDirectory");
}
