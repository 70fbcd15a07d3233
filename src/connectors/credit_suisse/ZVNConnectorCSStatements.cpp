// The statements of a Credit Suisse connection: the MT940 file list, the downloads one by one, storing
// statements and archives; the bank's logout and what the sheet shows after it.
#include "connectors/credit_suisse/ZVNConnectorCS.h"

#include "connectors/credit_suisse/ZVNXMLParserCS.h"
#include "foundation/DateHelpers.h"
#include "platform/HttpSession.h"
#include "platform/NotificationCenter.h"

// Cuts the dates of the bank's file list into stamps and date values, ends a logoff, and
// recognises the identifiers of failed downloads and uploads. Both date helpers read the same
// fixed positions, so they accept the same texts. The end of a logoff runs from
// finalizeLogoffWithObjectAndType() through its NoThread variant to finalizeLogoff().
void ZVNConnectorCS::dealGetFileListRequestAfterContractsChoice() {}

void ZVNConnectorCS::mt940GetFileListRequest() {}

void ZVNConnectorCS::dealMT940GetFilesListResponse(const HttpResponse& response)
{
    (void)response;
}

QVariantList ZVNConnectorCS::filesToDownloadFromFiles(const QVariantList& files) const
{
    (void)files;
    return {};
}

void ZVNConnectorCS::dealCachedFilesWithInfos(const QVariantList& files)
{
    (void)files;
}

QStringList ZVNConnectorCS::accountsForBankConnectionInResponse(const QVariantList& files)
{
    (void)files;
    return {};
}

// Takes year, month and day by position and skips the characters at 4 and 7 unchecked:
// "2024-03-15" gives "20240315", and a time after the tenth character is ignored.
QString ZVNConnectorCS::dateStampWithCSFileListDateString(const QString& date)
{
    // Without this bound mid() would return short pieces and a malformed stamp: "2024-3-5" would
    // become "20243-".
    if (date.size() < 10)
        return QString();
    return date.mid(0, 4) + date.mid(5, 2) + date.mid(8, 2);
}

QDateTime ZVNConnectorCS::dateWithCSFileListDateString(const QString& date)
{
    // An invalid QDateTime marks a text too short to hold a full date, as the null text does for
    // the stamp.
    if (date.size() < 10)
        return QDateTime();
    return dateFromYearMonthDayStrings(date.mid(0, 4), date.mid(5, 2), date.mid(8, 2));
}

void ZVNConnectorCS::downloadMT940Files() {}

void ZVNConnectorCS::mt940DownloadFileRequest(const QVariantMap& info)
{
    (void)info;
}

void ZVNConnectorCS::dealMT940DownloadFileResponse(const HttpResponse& response)
{
    (void)response;
}

void ZVNConnectorCS::dealMT940String(const QString& text)
{
    (void)text;
}

void ZVNConnectorCS::dealZipStringNamed(const QString& base64Text, const QString& name)
{
    (void)base64Text;
    (void)name;
}

void ZVNConnectorCS::dealMT940GetFilesListError(const HttpResponse& response)
{
    (void)response;
}

void ZVNConnectorCS::dealMT940GetFilesListErrorsInParser(const ZVNXMLParserCS& parser)
{
    (void)parser;
}

void ZVNConnectorCS::updateMT940FileStatusSuccess(const QString& fileName, bool success)
{
    (void)fileName;
    (void)success;
}

void ZVNConnectorCS::dealMT940StatusUpdateResponse()
{
    // The answer is not passed in, so its outcome cannot hold up the next step.
    downloadMT940Files();
}

void ZVNConnectorCS::logoff(const Notification& notification)
{
    (void)notification;
}

void ZVNConnectorCS::logoffCancellingLoginAndPassword() {}

void ZVNConnectorCS::logoffCancellingPaneSecureID() {}

void ZVNConnectorCS::logoffWithObjectAndType(const QVariant& object, const QString& type)
{
    (void)object;
    (void)type;
}

void ZVNConnectorCS::finalizeLogoffWithObjectAndType(const QVariant& object, const QString& type)
{
    finalizeLogoffNoThreadWithObjectAndType(object, type);
}

void ZVNConnectorCS::finalizeLogoffNoThreadWithObjectAndType(const QVariant& object, const QString& type)
{
    (void)object;
    (void)type;
    // Object and type do not influence this step: every logoff that gets here ends the same way.
    finalizeLogoff();
}

bool ZVNConnectorCS::isHandleErrorDownloadingFilesWithMessage(const QString& message)
{
    // The whole identifier must match, case included; a null or localized text gives false. No
    // identifier is also in the upload list, so a message never counts as both.
    return message == QLatin1String("dealMT940GetFilesListErrors5Logoff") ||
           message == QLatin1String("dealMT940GetFilesListErrors6Logoff") ||
           message == QLatin1String("dealMT940GetFilesListErrors7Logoff");
}

bool ZVNConnectorCS::isHandleErrorUploadingFilesWithMessage(const QString& message)
{
    return message == QLatin1String("dealDtaUploadFileResponse2Logoff") ||
           message == QLatin1String("dealDtaUploadFileResponse3Logoff");
}
