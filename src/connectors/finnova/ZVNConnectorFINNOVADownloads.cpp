// The FINNOVA downloads after the login: the e-documents of the contract's accounts (download-only
// connection), filed at logoff, and the MT940 statements of the accounts whose statements are due.
#include "connectors/finnova/ZVNConnectorFINNOVA.h"

#include "connection/ZVNConnectorSheet.h"
#include "connectors/finnova/ZVNXMLParserFINNOVA.h"
#include "platform/HttpSession.h"

// --- E-documents

void ZVNConnectorFINNOVA::downloadsAfterLogin()
{
    logEmptyImplementationIn("downloadsAfterLogin");
}

void ZVNConnectorFINNOVA::eDocumentsFileRequestForAllAccounts()
{
    logEmptyImplementationIn("eDocumentsFileRequestForAllAccounts");
}

void ZVNConnectorFINNOVA::eDocumentsFileRequestForAccountDate(const QString& account, const QString& date)
{
    (void)account;
    (void)date;
    logEmptyImplementationIn("eDocumentsFileRequestForAccountDate");
}

void ZVNConnectorFINNOVA::dealEDocumentDownloadResponse(const HttpResponse& response)
{
    (void)response;
    logEmptyImplementationIn("dealEDocumentDownloadResponse");
}

void ZVNConnectorFINNOVA::dealNoEDocumentsToDownload()
{
    logEmptyImplementationIn("dealNoEDocumentsToDownload");
}

void ZVNConnectorFINNOVA::finalizeEDocuments()
{
    ZVNConnector::finalizeEDocuments();
}

void ZVNConnectorFINNOVA::finalizeEDocumentsNoThread()
{
    logEmptyImplementationIn("finalizeEDocumentsNoThread");
}

QString ZVNConnectorFINNOVA::eDocumentsUniqueIdInPdfData(const QByteArray& pdf)
{
    (void)pdf;
    return QString();
}

QDateTime ZVNConnectorFINNOVA::dateWithFileName(const QString& fileName)
{
    (void)fileName;
    return QDateTime();
}

QString ZVNConnectorFINNOVA::titleWithFileName(const QString& fileName) const
{
    (void)fileName;
    logEmptyImplementationIn("titleWithFileName");
    return QString();
}

int ZVNConnectorFINNOVA::eDocumentTypeWithFileName(const QString& fileName)
{
    (void)fileName;
    return 0;
}

ZVNDatesForRequestsForEDocuments* ZVNConnectorFINNOVA::datesForEDocumentsRequestManager()
{
    return nullptr;
}

// --- Statements

void ZVNConnectorFINNOVA::dealMultipleAbstractDownloadFileRequestsForCurrentContract()
{
    logEmptyImplementationIn("dealMultipleAbstractDownloadFileRequestsForCurrentContract");
}

void ZVNConnectorFINNOVA::dealMultipleAbstractDownloadFileRequestsForCurrentContractNoThread()
{
    logEmptyImplementationIn("dealMultipleAbstractDownloadFileRequestsForCurrentContractNoThread");
}

void ZVNConnectorFINNOVA::mt940DownloadFileRequestForAccountDate(const QString& account, const QString& date)
{
    (void)account;
    (void)date;
    logEmptyImplementationIn("mt940DownloadFileRequestForAccountDate");
}

void ZVNConnectorFINNOVA::camt053DownloadFileRequestForAccountDate(const QString& account, const QString& date)
{
    (void)account;
    (void)date;
    logEmptyImplementationIn("camt053DownloadFileRequestForAccountDate");
}

void ZVNConnectorFINNOVA::dealMT940DownloadFileResponse(const HttpResponse& response)
{
    (void)response;
    logEmptyImplementationIn("dealMT940DownloadFileResponse");
}

void ZVNConnectorFINNOVA::dealCamt053DownloadFileResponse(const HttpResponse& response)
{
    (void)response;
    logEmptyImplementationIn("dealCamt053DownloadFileResponse");
}

void ZVNConnectorFINNOVA::confirmCamt053Request()
{
    logEmptyImplementationIn("confirmCamt053Request");
}

QString ZVNConnectorFINNOVA::abstractsStringInParsedResponse(const ZVNXMLParserFINNOVA& parser)
{
    (void)parser;
    return QString();
}

QString ZVNConnectorFINNOVA::pathForFileName(const QString& fileName) const
{
    (void)fileName;
    logEmptyImplementationIn("pathForFileName");
    return QString();
}

void ZVNConnectorFINNOVA::displayAccountsBalances()
{
    logEmptyImplementationIn("displayAccountsBalances");
}
