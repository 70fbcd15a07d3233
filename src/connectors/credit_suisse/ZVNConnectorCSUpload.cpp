// The pain.001 upload of a Credit Suisse connection.
#include "connectors/credit_suisse/ZVNConnectorCS.h"

#include "connectors/credit_suisse/ZVNXMLParserCS.h"
#include "platform/HttpSession.h"

void ZVNConnectorCS::paymentsUploadFileRequest() {}

void ZVNConnectorCS::dealPain001UploadFileResponse(const HttpResponse& response)
{
    (void)response;
}
