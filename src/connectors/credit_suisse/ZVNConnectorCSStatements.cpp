// The statements of a Credit Suisse connection: the list of the contract's MT940 files, each file not at
// hand fetched in turn (a statement text, or a zip archive of statements and camt.053 files), stored in the
// account folders of the download tree and handed to the sheet, which reads them into balances.
//
// Storing never loses what is stored: a file goes in under a name of its own through the framework's
// account store, a file served again with the same bytes stays as it is, other bytes under a stored name
// get a numbered name, and a failed write is a failure. Each archive is unpacked, checked, in a folder of
// its own inside the connection's private folder, never in the shared temporary folder.
#include "connectors/credit_suisse/ZVNConnectorCS.h"

#include "connection/ZVNConnectorSheet.h"
#include "connection/ZVNDownloadedFiles.h"
#include "connection/ZVNHttpStatusTexts.h"
#include "connectors/credit_suisse/ZVNXMLParserCS.h"
#include "database/ZVNSharedBankEntries.h"
#include "database/ZVNSharedMyAccountsManager.h"
#include "foundation/DataTreePaths.h"
#include "foundation/DateHelpers.h"
#include "foundation/Localization.h"
#include "platform/Archive.h"
#include "platform/AtomicFile.h"
#include "platform/HttpSession.h"
#include "platform/TextEncoding.h"
#include "statements/iso20022/ZVNCamt053Parser.h"
#include "statements/mt940/MT940SwiftFileParserCS.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

namespace {

const QString csst_fileName = QStringLiteral("fileName");
const QString csst_date = QStringLiteral("date");
const QString csst_accountNumber = QStringLiteral("accountNumber");
const QString csst_fileStatus = QStringLiteral("fileStatus");
const QString csst_localName = QStringLiteral("ZolvanFileName");
const QString csst_listFailedText = QStringLiteral("Zolvan error:\nin MT940GetFileListResponseParser");

QString csst_misc(const char* key)
{
    return localizedMiscString(QString::fromLatin1(key));
}

QString csst_extension(const QString& name)
{
    return QFileInfo(name).suffix().toLower();
}

} // namespace

// --- Statement list -------------------------------------------------------------------------------------

void ZVNConnectorCS::dealGetFileListRequestAfterContractsChoice()
{
    ZVNConnectorSheet* sheet = connectorDelegatesManager();
    if (sheet && sheet->wantsAccountsBalances())
        mt940GetFileListRequest();
    else
        uploadPaymentsFileImmediately();
}

void ZVNConnectorCS::mt940GetFileListRequest()
{
    if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
        sheet->updateGetBalancesInProgressWithMessage(csst_misc("getAccountsInfosInProgressMessage"));
    sendCSRequest(MT940URLString(), xmlDataMT940GetFileList(), QStringLiteral("MT940GetFilelistRequest"),
                  &ZVNConnectorCS::dealMT940GetFilesListResponse);
}

void ZVNConnectorCS::dealMT940GetFilesListResponse(const HttpResponse& response)
{
    if (!exchangeFailureText(response).isNull()) {
        dealMT940GetFilesListError(response);
        return;
    }
    ZVNXMLParserCS parser(response.body);
    // A page that reads as XML but carries no result (a maintenance page, a proxy's notice) is no list.
    if (!parser.parse() || parser.resultCode().isNull()) {
        dealMT940GetFilesListErrorsInParser(parser);
        return;
    }
    // A list the bank refused is no empty list: the user learns why the balances are missing, and the
    // connection goes on to what else it has to do.
    const QString code = parser.resultCode();
    if (!code.isEmpty() && code != QLatin1String("0")) {
        toMT940DowloadsSuccessesAndFailuresAddPath(csErrorText(code, parser.resultDescription()), false);
        logBankMessageOfType(csErrorText(code, parser.resultDescription()), 2);
    }
    const QVariantList infos = parser.fileInfos();
    dealCachedFilesWithInfos(infos);
    filesToDownload() = filesToDownloadFromFiles(infos);
    addAccountsForBankInterfaceMatchIfNeeded(accountsForBankConnectionInResponse(infos));
    downloadMT940Files();
}

void ZVNConnectorCS::dealMT940GetFilesListError(const HttpResponse& response)
{
    QVariantMap info{{QStringLiteral("type"), QStringLiteral("ZVNFileDownloadError")}};
    const QString text = exchangeFailureText(response);
    if (!text.isEmpty())
        info.insert(QStringLiteral("message"), text);
    if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
        sheet->handleLoginRequestFailureWithInfo(info);
    logoffWithObjectAndType(csst_listFailedText, QStringLiteral("dealMT940GetFilesListErrors7Logoff"));
}

void ZVNConnectorCS::dealMT940GetFilesListErrorsInParser(const ZVNXMLParserCS& parser)
{
    QString reason = parser.parseFailureReason();
    if (reason.isEmpty() && parser.xmlDocument())
        reason = QStringLiteral("the answer holds no ResultCode");
    if (reason.isEmpty()) {
        logoffWithObjectAndType(csst_listFailedText, QStringLiteral("dealMT940GetFilesListErrors7Logoff"));
        logBankMessageOfType(QString(), 2);
        return;
    }
    const QString text = QStringLiteral("NSXML error:\n%1").arg(reason);
    logoffWithObjectAndType(text, QStringLiteral("dealMT940GetFilesListErrors6Logoff"));
    logBankMessageOfType(text, 2);
}

QString ZVNConnectorCS::dateStampWithCSFileListDateString(const QString& date)
{
    if (date.size() < 10)
        return QString();
    return date.mid(0, 4) + date.mid(5, 2) + date.mid(8, 2);
}

QDateTime ZVNConnectorCS::dateWithCSFileListDateString(const QString& date)
{
    if (date.size() < 10)
        return QDateTime();
    return dateFromYearMonthDayStrings(date.mid(0, 4), date.mid(5, 2), date.mid(8, 2));
}

QString ZVNConnectorCS::localFileNameForFileInfo(const QVariantMap& info)
{
    const QString name = info.value(csst_fileName).toString();
    const QString stamp = dateStampWithCSFileListDateString(info.value(csst_date).toString());
    // An entry without a full date is filed under the bank's name alone, never under "-name".
    const QString local = stamp.isNull() ? name : QStringLiteral("%1-%2").arg(stamp, name);
    return ZVNDownloadedFiles::plainDownloadName(local, QString());
}

QString ZVNConnectorCS::accountFolderForAccountNumber(const QString& accountNumber) const
{
    const QString iban = ownIBANForAccount(accountNumber);
    return iban.isNull() ? QString() : accountDownloadsFolderPath(bank(), iban);
}

QVariantList ZVNConnectorCS::filesToDownloadFromFiles(const QVariantList& infos) const
{
    QVariantList queued;
    for (const QVariant& value : infos) {
        QVariantMap info = value.toMap();
        const QString folder = accountFolderForAccountNumber(info.value(csst_accountNumber).toString());
        const QString local = localFileNameForFileInfo(info);
        if (folder.isNull() || local.isNull())
            continue;
        // A new file is fetched again whatever is stored (the store keeps it when the bytes are the same);
        // another one only when its name is free.
        if (info.value(csst_fileStatus).toString() != QLatin1String("new") &&
            QFileInfo::exists(folder + QLatin1Char('/') + local))
            continue;
        info.insert(csst_localName, local);
        queued.append(info);
    }
    return queued;
}

QStringList ZVNConnectorCS::accountsForBankConnectionInResponse(const QVariantList& infos)
{
    QStringList accounts;
    for (const QVariant& value : infos) {
        const QString account = value.toMap().value(csst_accountNumber).toString();
        if (!account.isEmpty() && !accounts.contains(account))
            accounts.append(account);
    }
    return accounts;
}

void ZVNConnectorCS::dealCachedFilesWithInfos(const QVariantList& infos)
{
    const QString own = iban().remove(QLatin1Char(' ')).toUpper();
    if (own.isEmpty() || !ZVNSharedBankEntries::areAbstractsCachedForAccount(own))
        return;
    ZVNSharedMyAccountsManager& accounts = ZVNSharedMyAccountsManager::sharedMyAccountsManager();
    QStringList names;
    for (const QVariant& value : infos) {
        const QVariantMap info = value.toMap();
        QString named =
            accounts.myIBANForAccountWithAnyRepresentation(info.value(csst_accountNumber).toString());
        const QString local = localFileNameForFileInfo(info);
        if (!local.isNull() && named.remove(QLatin1Char(' ')).toUpper() == own)
            names.append(local);
    }
    ZVNSharedBankEntries::dealCachedFilesWithFilesForAccount(names, own);
    ZVNSharedBankEntries& entries = ZVNSharedBankEntries::sharedBankEntries();
    entries.restoreCachedAbstractsForAccount(own);
    entries.reloadAbstractsFilesForIBAN(own);
}

// --- Download loop --------------------------------------------------------------------------------------

void ZVNConnectorCS::downloadMT940Files()
{
    if (!filesToDownload().isEmpty()) {
        const QVariantMap info = filesToDownload().takeFirst().toMap();
        mt940DownloadFileRequest(info);
        return;
    }
    const qsizetype successes = mt940Successes().size();
    const qsizetype failures = mt940Failures().size();
    if (successes + failures > 0)
        logBankMessageOfType(QString(), failures == 0 ? 3 : (successes == 0 ? 4 : 34));
    ZVNConnectorSheet* sheet = connectorDelegatesManager();
    if (sheet)
        sheet->displayAccountsBalances(mt940Successes(), mt940Failures());
    if (!sheet || !sheet->wantsPaymentsDataUpload())
        logoffWithObjectAndType(mt940DownloadsSuccessesAndFailures(),
                                QStringLiteral("downloadMT940FilesLogoff"));
}

void ZVNConnectorCS::mt940DownloadFileRequest(const QVariantMap& info)
{
    const QByteArray body = xmlDataMT940DownloadFileWithInfo(info);
    setCurrentMT940FileName(info.value(csst_localName).toString());
    sendCSRequest(MT940URLString(), body, QStringLiteral("MT940DownloadFileRequest"),
                  &ZVNConnectorCS::dealMT940DownloadFileResponse);
}

void ZVNConnectorCS::dealMT940DownloadFileResponse(const HttpResponse& response)
{
    const bool transportFailed = !response.ok() && response.error != HttpErrorKind::HttpStatus;
    const QString noAnswer = exchangeFailureText(response);
    if (transportFailed) {
        toMT940DowloadsSuccessesAndFailuresAddPath(QStringLiteral("No file path found"), false);
    } else if (!noAnswer.isNull()) {
        toMT940DowloadsSuccessesAndFailuresAddPath(noAnswer, false);
    } else {
        ZVNXMLParserCS parser(response.body);
        // An answer without a file (a page that reads as XML) is as unreadable as broken XML.
        if (!parser.parse() || parser.fileName().isEmpty() || parser.mt940FileString().isNull()) {
            toMT940DowloadsSuccessesAndFailuresAddPath(QStringLiteral("No file path found"), false);
        } else {
            const QString text = parser.mt940FileString();
            const QString name = parser.fileName();
            const QString extension = csst_extension(name);
            if (extension == QLatin1String("sta"))
                dealMT940String(text);
            else if (extension == QLatin1String("zip"))
                dealZipStringNamed(text, name);
        }
    }
    downloadMT940Files();
}

// --- Storing --------------------------------------------------------------------------------------------

void ZVNConnectorCS::dealMT940String(const QString& text)
{
    storeStatementTextNamed(text, currentMT940FileName());
}

void ZVNConnectorCS::storeStatementTextNamed(const QString& text, const QString& name)
{
    const QString account = MT940SwiftFileParserCS::accountInMT940(text);
    if (account.isNull()) {
        toMT940DowloadsSuccessesAndFailuresAddPath(QStringLiteral("No account found in MT940"), false);
        return;
    }
    if (name.isEmpty()) {
        toMT940DowloadsSuccessesAndFailuresAddPath(QStringLiteral("No file path found"), false);
        return;
    }
    storeDownloadedStatementForAccount(text.toUtf8(), account, name, true);
}

void ZVNConnectorCS::dealZipStringNamed(const QString& text, const QString& name)
{
    QByteArray base64 = text.toLatin1();
    base64 = base64.simplified().replace(' ', QByteArray());
    const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty()) {
        toMT940DowloadsSuccessesAndFailuresAddPath(QStringLiteral("Data withBase64Data was nil"), false);
        return;
    }
    // Each archive in a folder of its own inside the connection's private folder: nothing of another
    // archive, connection or program is touched, and the folder goes when the archive is filed.
    const QString privateFolder = privateTemporaryDirectoryPath();
    QTemporaryDir scratch(privateFolder.isEmpty() ? QString()
                                                  : privateFolder + QStringLiteral("/archive-XXXXXX"));
    if (privateFolder.isEmpty() || !scratch.isValid()) {
        toMT940DowloadsSuccessesAndFailuresAddPath(
            QStringLiteral("Data could not be written to the temporary directory"), false);
        return;
    }
    const QString archivePath = scratch.filePath(QStringLiteral("archive.zip"));
    AtomicFile archive(archivePath);
    if (!archive.open(QIODevice::WriteOnly) || archive.write(decoded.decoded) != decoded.decoded.size() ||
        !archive.commit()) {
        toMT940DowloadsSuccessesAndFailuresAddPath(
            QStringLiteral("Data could not be written to the temporary directory"), false);
        return;
    }
    QString reason;
    const std::optional<QString> unpacked = Archive::extractToNewFolder(archivePath, scratch.path(), &reason);
    if (!unpacked) {
        toMT940DowloadsSuccessesAndFailuresAddPath(QStringLiteral("File could not be unzipped"), false);
        logBankMessageOfType(QStringLiteral("%1: %2").arg(name, reason), 4);
        return;
    }
    QStringList members;
    QDirIterator it(*unpacked, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        members << it.next();
    members.sort();
    // A statement of the archive goes under the archive's local name with its own extension; a second
    // statement with other bytes gets a numbered name, never the first one's.
    const QString local = currentMT940FileName();
    const QString statementStem = local.isEmpty() ? name : QFileInfo(local).completeBaseName();
    for (const QString& member : members) {
        const QFileInfo memberInfo(member);
        const QString extension = memberInfo.suffix().toLower();
        if (extension == QLatin1String("sta")) {
            QFile file(member);
            const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            if (bytes.isEmpty()) {
                toMT940DowloadsSuccessesAndFailuresAddPath(memberInfo.fileName(), false);
                continue;
            }
            // Statements are kept in UTF-8, the form the statement reader reads; a bank's Windows-1252
            // file is converted, a UTF-8 one stays byte for byte.
            const std::optional<QString> utf8 = TextEncoding::decode(bytes, TextEncoding::Encoding::UTF8);
            const QString text =
                utf8 ? *utf8
                     : TextEncoding::decode(bytes, TextEncoding::Encoding::Windows1252).value_or(QString());
            storeStatementTextNamed(text, statementStem + QLatin1Char('.') + memberInfo.suffix());
        } else if (extension == QLatin1String("xml")) {
            const QString iban = ZVNCamt053Parser::ibanInCamt053AtPath(member);
            QFile file(member);
            if (iban.isEmpty() || !file.open(QIODevice::ReadOnly)) {
                toMT940DowloadsSuccessesAndFailuresAddPath(memberInfo.fileName(), false);
                continue;
            }
            storeDownloadedStatementForAccount(file.readAll(), iban, memberInfo.fileName(), true);
        }
    }
}

void ZVNConnectorCS::updateMT940FileStatusSuccess(const QString& fileName, bool success)
{
    // The bank's status of a file; nothing reads its answer.
    const QByteArray body = xmlDataMT940StatusUpdate(fileName, success);
    if (!body.isNull())
        sendFormRequest(QUrl(MT940URLString()), body, QStringLiteral("MT940StatusUpdateRequest"),
                        [](const HttpResponse&) {});
}

void ZVNConnectorCS::dealMT940StatusUpdateResponse()
{
    downloadMT940Files();
}
