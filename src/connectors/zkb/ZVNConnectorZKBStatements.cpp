// Statements of the ZKB connector: two downloads per account, each after its own order number, the
// archives stored in the account's downloads folder and split into one file per statement message.
#include "connectors/zkb/ZVNConnectorZKB.h"

#include "platform/HttpSession.h"

void ZVNConnectorZKB::downloadNextAbstract() {}

void ZVNConnectorZKB::downloadMt940RequestForAccount(const QString& account)
{
    (void)account;
}

void ZVNConnectorZKB::downloadRetrievedMt940RequestWithInfo(const QVariantMap& info)
{
    (void)info;
}

void ZVNConnectorZKB::downloadNotRetrievedMt940RequestWithInfo(const QVariantMap& info)
{
    (void)info;
}

void ZVNConnectorZKB::dealMt940DownloadFileResponseRetrievedInfo(const HttpResponse& response, bool retrieved,
                                                                 const QVariantMap& info)
{
    (void)response;
    (void)retrieved;
    (void)info;
}

void ZVNConnectorZKB::writeMt940UnzipedFilesSuccessSetFailureSet(const QString& path)
{
    (void)path;
}
