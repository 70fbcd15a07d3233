// The CLX statement downloads: one request per own account for the period since its newest stored
// statement, the statements cut out of each answer and stored in the account's Downloads folder.
#include "connectors/clx/ZVNConnectorCLX.h"

#include "connectors/clx/ZVNXMLParserCLX.h"
#include "platform/HttpSession.h"

void ZVNConnectorCLX::setupAbstractsDownloads()
{
    logEmptyImplementationIn("setupAbstractsDownloads");
}

QVariantList ZVNConnectorCLX::setupFromDatesForGetRequest()
{
    logEmptyImplementationIn("setupFromDatesForGetRequest");
    return {};
}

QStringList ZVNConnectorCLX::myIbansWantingDownload() const
{
    logEmptyImplementationIn("myIbansWantingDownload");
    return {};
}

QString ZVNConnectorCLX::accountRepresentationForMT940RequestWithAccount(const QString& account) const
{
    logEmptyImplementationIn("accountRepresentationForMT940RequestWithAccount");
    return account;
}

void ZVNConnectorCLX::dealMultipleAbstractsDownloadFileRequests(const QVariantList&)
{
    logEmptyImplementationIn("dealMultipleAbstractsDownloadFileRequests");
}

void ZVNConnectorCLX::abstractsDownloadFileRequestForAccountDateAbstractsTypeDatesForRequests(
    const QString&, const QString&, const QString&, const QVariantList&)
{
    logEmptyImplementationIn("abstractsDownloadFileRequestForAccountDateAbstractsTypeDatesForRequests");
}

QString ZVNConnectorCLX::abstractsURLStringForAccountDateAbstractsDataType(const QString&, const QString&,
                                                                           const QString&)
{
    logEmptyImplementationIn("abstractsURLStringForAccountDateAbstractsDataType");
    return {};
}

QString ZVNConnectorCLX::mt940DownloadURLStringForAccountDateMt940DataType(const QString&, const QString&,
                                                                           const QString&)
{
    logEmptyImplementationIn("mt940DownloadURLStringForAccountDateMt940DataType");
    return {};
}

QString ZVNConnectorCLX::camt053DownloadURLStringForAccountDateCamt053DataType(const QString&, const QString&,
                                                                               const QString&)
{
    logEmptyImplementationIn("camt053DownloadURLStringForAccountDateCamt053DataType");
    return {};
}

void ZVNConnectorCLX::dealMT940DownloadAllFileResponse(const HttpResponse&, const QString&, const QVariantList&)
{
    logEmptyImplementationIn("dealMT940DownloadAllFileResponse");
}

void ZVNConnectorCLX::dealMT940DownloadFileResponse(const HttpResponse&, const QString&, const QString&,
                                                    const QVariantList&)
{
    logEmptyImplementationIn("dealMT940DownloadFileResponse");
}

void ZVNConnectorCLX::dealCamt053DownloadFileResponse(const HttpResponse&, const QVariantList&)
{
    logEmptyImplementationIn("dealCamt053DownloadFileResponse");
}

QString ZVNConnectorCLX::rawAbstractsStringInResponse(const QByteArray&) const
{
    logEmptyImplementationIn("rawAbstractsStringInResponse");
    return {};
}

void ZVNConnectorCLX::extractMT940Files(const QByteArray&)
{
    logEmptyImplementationIn("extractMT940Files");
}

QDateTime ZVNConnectorCLX::initialDateForGetRequest() const
{
    logEmptyImplementationIn("initialDateForGetRequest");
    return {};
}

QDateTime ZVNConnectorCLX::toDate() const
{
    logEmptyImplementationIn("toDate");
    return {};
}

QString ZVNConnectorCLX::toDateForGetRequest() const
{
    logEmptyImplementationIn("toDateForGetRequest");
    return {};
}

bool ZVNConnectorCLX::isDatePossible(const QDateTime&) const
{
    logEmptyImplementationIn("isDatePossible");
    return false;
}

QDateTime ZVNConnectorCLX::fromDateFromFileName(const QString&) const
{
    logEmptyImplementationIn("fromDateFromFileName");
    return {};
}

QString ZVNConnectorCLX::filenameWithFromDateForGetRequestToDateForGetRequestFileExtension(const QString&,
                                                                                           const QString&,
                                                                                           const QString&) const
{
    logEmptyImplementationIn("filenameWithFromDateForGetRequestToDateForGetRequestFileExtension");
    return {};
}

QString ZVNConnectorCLX::dateWithFileRepresentationFromDateWithRequestRepresentation(const QString&)
{
    return {};
}
