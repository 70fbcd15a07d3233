// The UBS pain.001 upload and its report.
#include "connectors/ubs/ZVNConnectorUBS.h"

#include "connectors/ubs/ZVNXMLParserUBS.h"
#include "platform/HttpSession.h"

void ZVNConnectorUBS::paymentsUploadFileRequest() {}

QByteArray ZVNConnectorUBS::painUploadFileRequestPostData()
{
    // A null array, so a caller can test it with isEmpty().
    return QByteArray();
}

void ZVNConnectorUBS::dealPaymentsUploadFileResponse(const HttpResponse& response)
{
    (void)response;
}

// All five counts have the same type, so the compiler does not notice swapped arguments: keep the
// order good, bad, to sign, to confirm, modified dates.
QString ZVNConnectorUBS::
    messageWithNumberOfGoodPaymentsNumberOfBadPaymentsNumberOfPaymentsToSignNumberOfPaymentsToConfirmNumberOfPaymentsWithModifiedDates(
        qint64 good, qint64 bad, qint64 toSign, qint64 toConfirm, qint64 modifiedDates)
{
    (void)good;
    (void)bad;
    (void)toSign;
    (void)toConfirm;
    (void)modifiedDates;
    return QString();
}
