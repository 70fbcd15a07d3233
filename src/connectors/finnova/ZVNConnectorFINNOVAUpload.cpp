// The FINNOVA payments upload: the pain.001 file as a multipart form, the bank's verdict and its texts.
#include "connectors/finnova/ZVNConnectorFINNOVA.h"

#include "connection/ZVNConnectorSheet.h"
#include "connectors/finnova/ZVNXMLParserFINNOVA.h"
#include "platform/HttpSession.h"

void ZVNConnectorFINNOVA::paymentsUploadFileRequest()
{
    pain001UploadFileRequest();
}

void ZVNConnectorFINNOVA::pain001UploadFileRequest()
{
    logEmptyImplementationIn("pain001UploadFileRequest");
}

void ZVNConnectorFINNOVA::dealPain001UploadFileResponse(const HttpResponse& response)
{
    (void)response;
    logEmptyImplementationIn("dealPain001UploadFileResponse");
}

void ZVNConnectorFINNOVA::signPaymentsUploadFileRequestWithSignature(const QString& signature)
{
    (void)signature;
    logEmptyImplementationIn("signPaymentsUploadFileRequestWithSignature");
}

void ZVNConnectorFINNOVA::dealSignDTAFileResponse(const HttpResponse& response)
{
    (void)response;
    logEmptyImplementationIn("dealSignDTAFileResponse");
}

QString ZVNConnectorFINNOVA::messageWithErrorMessageInfoMessagePaymentsWithErrors(
    const QString& errorMessage, const QString& infoMessage, const QList<ZVNFINNOVARefusedPayment>& paymentsWithErrors)
{
    (void)errorMessage;
    (void)infoMessage;
    (void)paymentsWithErrors;
    return QString();
}

QString ZVNConnectorFINNOVA::messageWithPaymentsWithErrors(const QList<ZVNFINNOVARefusedPayment>& paymentsWithErrors)
{
    (void)paymentsWithErrors;
    return QString();
}
