// The AVALOQ upload: one pain.001 file as a multipart post, and the platform's payment counts.
#include "connectors/avaloq/ZVNConnectorAVALOQ.h"

#include "platform/HttpSession.h"

void ZVNConnectorAVALOQ::paymentsUploadFileRequest()
{
    logEmptyImplementationIn("paymentsUploadFileRequest");
}

QByteArray ZVNConnectorAVALOQ::pain001UploadFileRequestMultipartFormData() const
{
    return QByteArray();
}

void ZVNConnectorAVALOQ::dealPain001UploadFileResponse(const HttpResponse&)
{
    logEmptyImplementationIn("dealPain001UploadFileResponse");
}
