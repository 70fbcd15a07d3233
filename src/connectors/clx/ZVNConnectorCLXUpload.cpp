// The CLX payments upload: the pain.001 file as a multipart form post, the bank's counts as the result.
#include "connectors/clx/ZVNConnectorCLX.h"

#include "connectors/clx/ZVNXMLParserCLX.h"
#include "platform/HttpSession.h"

void ZVNConnectorCLX::paymentsUploadFileRequest()
{
    logEmptyImplementationIn("paymentsUploadFileRequest");
}

QString ZVNConnectorCLX::painUploadURLString() const
{
    logEmptyImplementationIn("painUploadURLString");
    return {};
}

void ZVNConnectorCLX::setupHeaderInURLRequest(HttpRequest&) const
{
    logEmptyImplementationIn("setupHeaderInURLRequest");
}

QByteArray ZVNConnectorCLX::setupBodyInString() const
{
    logEmptyImplementationIn("setupBodyInString");
    return {};
}

void ZVNConnectorCLX::dealPain001UploadFileResponse(const HttpResponse&)
{
    logEmptyImplementationIn("dealPain001UploadFileResponse");
}

void ZVNConnectorCLX::dealSuccessfullDTAUploadWithDetailsInParser(const ZVNXMLParserCLX&)
{
    logEmptyImplementationIn("dealSuccessfullDTAUploadWithDetailsInParser");
}

void ZVNConnectorCLX::dealDTAUploadWithErrorsInParser(const ZVNXMLParserCLX&)
{
    logEmptyImplementationIn("dealDTAUploadWithErrorsInParser");
}

void ZVNConnectorCLX::dealDTAUploadWithRejectCodeInParser(const ZVNXMLParserCLX&)
{
    logEmptyImplementationIn("dealDTAUploadWithRejectCodeInParser");
}

void ZVNConnectorCLX::dealDTAUploadWithServerDownErrorInParser(const ZVNXMLParserCLX&)
{
    logEmptyImplementationIn("dealDTAUploadWithServerDownErrorInParser");
}

void ZVNConnectorCLX::dealDTAUploadWithParserError()
{
    logEmptyImplementationIn("dealDTAUploadWithParserError");
}
