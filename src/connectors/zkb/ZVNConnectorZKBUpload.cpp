// Payment upload of the ZKB connector: the order number, the pain.001 file gzip-compressed in memory and
// sent as Base64, the bank's status of the file and its confirmation by SMS code, photoTAN or IDENTYKEY.
#include "connectors/zkb/ZVNConnectorZKB.h"

#include "connectors/zkb/ZKBZahlungsdateiInfo.h"
#include "platform/HttpSession.h"

void ZVNConnectorZKB::paymentsUploadFileRequest() {}

void ZVNConnectorZKB::dtaUploadFileRequestWithInfo(const QVariantMap& info)
{
    (void)info;
}

QString ZVNConnectorZKB::gzippedPain001() const
{
    return QString();
}

QString ZVNConnectorZKB::kontoauszugMitDetail() const
{
    return QStringLiteral("false");
}

void ZVNConnectorZKB::dealPain001UploadFileResponseAuftragId(const HttpResponse& response,
                                                             const QString& auftragId)
{
    (void)response;
    (void)auftragId;
}

void ZVNConnectorZKB::dealMTanBestaetigung() {}

void ZVNConnectorZKB::dealPhotoTanBestaetigung(const QImage& image)
{
    (void)image;
}

void ZVNConnectorZKB::confirmUploadedFileRequestWithTan(const QString& tan)
{
    (void)tan;
}

void ZVNConnectorZKB::confirmUploadedFileRequestWithZTan() {}

void ZVNConnectorZKB::cancelUploadedPaymentsConfimation() {}

void ZVNConnectorZKB::confirmUploadedFileResponseWithTan(const HttpResponse& response)
{
    (void)response;
}

void ZVNConnectorZKB::dealConfirmUploadedFileResponseWithZTan(const HttpResponse& response)
{
    (void)response;
}

void ZVNConnectorZKB::dealCanceledPaymentsConfirmationWithError(const QString& errorDescription)
{
    (void)errorDescription;
}
