// The payment upload of the PostFinance connector.
#include "connectors/postfinance/ZVNConnectorPF.h"

#include "connectors/postfinance/PFResponseParser.h"
#include "platform/HttpSession.h"

void ZVNConnectorPF::paymentsUploadFileRequest() {}

void ZVNConnectorPF::dealPaymentsUploadFileResponse(const HttpResponse& response)
{
    Q_UNUSED(response);
}

QString ZVNConnectorPF::userFriendlyFileName()
{
    return QString();
}

QString ZVNConnectorPF::pathForSavingPain001FileForFormDataNamed(const QByteArray& data, const QString& name)
{
    Q_UNUSED(data);
    Q_UNUSED(name);
    return QString();
}

QByteArray ZVNConnectorPF::pain001UploadFileRequestData()
{
    return QByteArray();
}
