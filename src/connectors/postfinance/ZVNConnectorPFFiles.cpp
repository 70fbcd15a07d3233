// The file list and downloads of the PostFinance connector: the list of files the bank keeps ready for the
// contract, those of the contract's accounts not stored yet, fetched one at a time and filed: camt.053
// statements into their account's download folder (named by the message's creation day and the bank's
// name), pain.002 status reports applied to the sent payments, PDF documents into the e-documents store,
// packages of the bank's XML files unpacked in the connection's private folder. At the end the sheet gets
// the outcome, from which it reads the balances.
//
// The bank names its files; a name is only ever used as one plain file name inside our own folders, and a
// name that would climb out of a folder or hides control characters is refused before anything is fetched.
#include "connectors/postfinance/ZVNConnectorPF.h"

#include "connection/ZVNConnectorSheet.h"
#include "connection/ZVNEDocumentRules.h"
#include "connectors/postfinance/PFResponseParser.h"
#include "connectors/postfinance/ZVNXML2PDF.h"
#include "database/ZVNEDocument.h"
#include "database/ZVNEDocumentsManager.h"
#include "database/ZVNSharedBankEntries.h"
#include "database/ZVNSharedMyAccountsManager.h"
#include "foundation/DataTreePaths.h"
#include "foundation/DateHelpers.h"
#include "foundation/Localization.h"
#include "foundation/ZVNError.h"
#include "platform/Archive.h"
#include "platform/AtomicFile.h"
#include "platform/HttpSession.h"
#include "platform/XmlDocument.h"
#include "rules/AccountRules.h"
#include "statements/iso20022/ZVNISO20022Parser.h"
#include "statements/iso20022/ZVNISOManager.h"
#include "statements/postfinance/MT940SwiftFileParserPF.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <dirent.h>
#include <functional>
#include <sys/stat.h>
#include <vector>

namespace {

// Bank-log type of a file not fetched or not filed (a filed statement is logged with type 3 by the base).
constexpr qint64 pff_logFailed = 4;

// FILE_FORMAT values.
enum : int {
    pff_formatPdf = 3,
    pff_formatPackage = 4,
    pff_formatIso = 7,
    pff_formatCamt053 = 8,
};

const QString pff_fileName = QStringLiteral("FILE_NAME");
const QString pff_fileType = QStringLiteral("FILETYP");
const QString pff_fileFormat = QStringLiteral("FILE_FORMAT");
const QString pff_orderNumber = QStringLiteral("AUNR");
const QString pff_creationDate = QStringLiteral("ERSTELLDATUM");
const QString pff_missingMessage = QStringLiteral("Error message is missing");
const QString pff_signatureName = QStringLiteral("digitalsignature.xml");

int pff_number(const QVariantMap& file, const QString& key)
{
    return file.value(key).toString().trimmed().toInt();
}

QString pff_text(const QVariantMap& file, const QString& key)
{
    return file.value(key).toString();
}

QString pff_compactIBAN(const QString& text)
{
    return QString(text).remove(QLatin1Char(' ')).toUpper();
}

// The name as the stores write it (trimmed, without folder separators or a leading dot): what a stored
// file is compared by. The bank's own name stays the file's identifier in requests and in the store.
QString pff_plainName(const QString& name)
{
    const QString plain = ZVNISOManager::fileNameFromOutside(name);
    return plain.isNull() ? name : plain;
}

// A stored statement's name loses the creation day and hyphen put in front of it ("20240131-").
QString pff_withoutDatePrefix(const QString& name)
{
    if (name.size() <= 10)
        return name;
    bool isNumber = false;
    const qint64 number = name.left(8).toLongLong(&isNumber);
    return isNumber && number > 2000 ? name.mid(9) : name;
}

// What the downloads say about a failure: the bank's message or the fixed text for none.
QString pff_bankMessage(const PFResponseParser& parser)
{
    const QString message = parser.errorMessage();
    return message.isEmpty() ? pff_missingMessage : message;
}

// An exchange or a bank's refusal stops the downloads: the message, then the login pane (the sheet decides
// there about the session).
void pff_stopDownloads(ZVNConnectorPF& connector, const QString& message)
{
    connector.displayMessageForInfo({{QStringLiteral("type"), QStringLiteral("ZVNFileDownloadError")},
                                     {QStringLiteral("message"), message}});
    if (ZVNConnectorSheet* sheet = connector.connectorDelegatesManager())
        sheet->goPaneLoginAndPassword();
}

// A text for the bank log that shows a name from outside without its control characters.
QString pff_printable(const QString& text)
{
    QString shown = text;
    for (QChar& c : shown) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = QLatin1Char('?');
    }
    return shown;
}

// Copies a folder (files and sub-folders; an archive we unpacked holds no links) into a new folder.
bool pff_copyFolder(const QString& source, const QString& target, QString* error)
{
    if (!QDir().mkpath(target)) {
        *error = QStringLiteral("The folder %1 cannot be made").arg(QFileInfo(target).fileName());
        return false;
    }
    const QDir from(source);
    const QFileInfoList items =
        from.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& item : items) {
        const QString into = target + QLatin1Char('/') + item.fileName();
        if (item.isSymLink()) {
            *error = QStringLiteral("%1 is a link").arg(item.fileName());
            return false;
        }
        if (item.isDir()) {
            if (!pff_copyFolder(item.filePath(), into, error))
                return false;
        } else if (!QFile::copy(item.filePath(), into)) {
            *error = QStringLiteral("%1 cannot be copied").arg(item.fileName());
            return false;
        }
    }
    return true;
}

// Every file below the folder (links not followed, nothing hidden at the top), handed over with the name of
// the folder that holds it. The stored-names walk runs once per list over thousands of files: the folder is
// read by the system's own listing, with a status asked only where the listing does not tell the kind.
void pff_walkFiles(const QString& root, const std::function<void(const QString&, const QString&)>& found)
{
    std::vector<QByteArray> folders{QFile::encodeName(root)};
    while (!folders.empty()) {
        const QByteArray folder = folders.back();
        folders.pop_back();
        DIR* dir = ::opendir(folder.constData());
        if (!dir)
            continue;
        const bool top = folder.size() == QFile::encodeName(root).size();
        const QString folderName = QFile::decodeName(folder.mid(folder.lastIndexOf('/') + 1));
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name == "." || name == ".." || (top && name.startsWith('.')))
                continue;
            const QByteArray path = folder + '/' + name;
            unsigned char kind = entry->d_type;
            if (kind == DT_UNKNOWN) {
                struct stat status = {};
                if (::lstat(path.constData(), &status) != 0)
                    continue;
                kind = S_ISDIR(status.st_mode) ? DT_DIR : S_ISREG(status.st_mode) ? DT_REG : DT_LNK;
            }
            if (kind == DT_DIR)
                folders.push_back(path);
            else if (kind == DT_REG)
                found(folderName, QFile::decodeName(name));
        }
        ::closedir(dir);
    }
}

// The XML files below a folder, by path, that are not hidden and not the signature at the top.
QStringList pff_xmlFilesBelow(const QString& folder)
{
    QStringList found;
    const QDir root(folder);
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = root.relativeFilePath(path);
        if (relative.startsWith(QLatin1Char('.')) ||
            QFileInfo(path).suffix().compare(QLatin1String("xml"), Qt::CaseInsensitive) != 0 ||
            relative.compare(pff_signatureName, Qt::CaseInsensitive) == 0)
            continue;
        found << path;
    }
    found.sort();
    return found;
}

} // namespace

// --- Names the bank gives -------------------------------------------------------------------------------

// A name from the bank becomes a file name only when it is one plain name: no folder separator, no "..",
// no control character, not empty.
static bool pff_isSafeBankFileName(const QString& name)
{
    if (name.trimmed().isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format || c.isNull())
            return false;
    }
    return true;
}

// --- File list ------------------------------------------------------------------------------------------

QString ZVNConnectorPF::fileTypesToDownload() const
{
    const QString eDocuments = wantsEDocuments() ? QStringLiteral("1") : QStringLiteral("0");
    return QStringLiteral("0011") + eDocuments + eDocuments + QStringLiteral("0000");
}

void ZVNConnectorPF::mt940GetFileListRequest()
{
    if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
        sheet->updateGetBalancesInProgressWithMessage(
            localizedMiscString(QStringLiteral("getAccountsInfosInProgressMessage")));
    const FormFields fields{{QStringLiteral("p_sess_id"), sessionID()},
                            {QStringLiteral("p_file_type"), fileTypesToDownload()},
                            {QStringLiteral("p_file_status"), QStringLiteral("0")}};
    if (!postFormPF(downloadFileListURLString(), fields, QStringLiteral("FileList"),
                    answerHandler(&ZVNConnectorPF::dealMT940GetFilesListResponse))) {
        if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
            sheet->goPaneLoginAndPassword();
    }
}

void ZVNConnectorPF::dealMT940GetFilesListResponse(const HttpResponse& response)
{
    if (const QString failure = exchangeFailureText(response); !failure.isNull()) {
        pff_stopDownloads(*this, failure);
        return;
    }
    PFResponseParser parser(response.body, PFResponseParser::mt940GetFilesListResponse());
    parser.parse();
    if (parser.errorCode() != 0) {
        pff_stopDownloads(*this, pff_bankMessage(parser));
        return;
    }

    QVariantList listed;
    for (const QVariant& entry : parser.filesToDownload()) {
        const QString name = pff_text(entry.toMap(), pff_fileName);
        if (pff_isSafeBankFileName(name)) {
            listed << entry;
            continue;
        }
        logBankMessageOfType(
            localizedMiscString(QStringLiteral("pfFileNameRefusedMessage")).arg(pff_printable(name)),
            pff_logFailed);
    }
    const QVariantList candidates = notDownloadedFilesInList(listed);
    dealCachedFilesWithInfos(candidates);
    const QVariantList selected =
        candidates.isEmpty() ? QVariantList() : toDownloadForAccountsDefinedInZolvan(candidates);
    if (selected.isEmpty()) {
        endFilesDownload();
        return;
    }
    initialEDocumentsToDownloadCount = selected.size();
    filesToDownload() = selected;
    downloadFiles();
}

QVariantList ZVNConnectorPF::notDownloadedFilesInList(const QVariantList& files) const
{
    QSet<QString> stored;
    for (const QString& name : alreadyDownloadedFiles())
        stored.insert(name);
    for (const QString& id : ZVNEDocumentsManager::sharedEDocumentsManager().allEDocumentsNotToDownload())
        stored.insert(id);

    QVariantList candidates;
    for (const QVariant& value : files) {
        const QVariantMap file = value.toMap();
        const int format = pff_number(file, pff_fileFormat);
        const int type = pff_number(file, pff_fileType);
        bool wanted = false;
        if (format == pff_formatIso || format == pff_formatCamt053)
            wanted = type == 2;
        else if (format == pff_formatPdf)
            wanted = type >= 2 && type <= 5;
        const QString name = pff_text(file, pff_fileName);
        if (!wanted || !pff_isSafeBankFileName(name))
            continue;
        if (stored.contains(name) || stored.contains(pff_plainName(name)))
            continue;
        candidates << file;
    }
    return candidates;
}

QStringList ZVNConnectorPF::alreadyDownloadedFiles() const
{
    QStringList names;
    pff_walkFiles(downloadsFolderPath() + QStringLiteral("/PF"),
                  [&names](const QString& folder, const QString& name) {
                      if (!name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
                          return;
                      names << pff_withoutDatePrefix(name);
                      // A package's statement lies in a folder named by its day and the package's name.
                      if (name.compare(pff_signatureName, Qt::CaseInsensitive) != 0 && folder.size() >= 10)
                          names << folder.mid(9) + QStringLiteral(".tar.gz");
                  });
    const QString eDocuments = eDocumentsFolderPath();
    if (!eDocuments.isNull()) {
        pff_walkFiles(eDocuments + QStringLiteral("/PF"), [&names](const QString&, const QString& name) {
            if (name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
                names << name;
        });
    }
    return names;
}

QVariantList ZVNConnectorPF::toDownloadForAccountsDefinedInZolvan(const QVariantList& files) const
{
    QSet<QString> ibans;
    for (const QString& iban :
         ZVNSharedMyAccountsManager::sharedMyAccountsManager().allIBANsInAllBindersForContract(
             currentLoginContract()))
        ibans.insert(pff_compactIBAN(iban));

    QVariantList selected;
    for (const QVariant& value : files) {
        const QVariantMap file = value.toMap();
        const QString name = pff_text(file, pff_fileName);
        const int format = pff_number(file, pff_fileFormat);
        if (format == pff_formatIso || format == pff_formatCamt053) {
            const QString compact = pff_compactIBAN(name);
            for (const QString& iban : std::as_const(ibans)) {
                if (compact.contains(iban)) {
                    selected << file;
                    break;
                }
            }
        } else if (format == pff_formatPdf) {
            QString account = ibanInEDocumentsFileName(name);
            if (account.isEmpty()) {
                const QStringList postal = postalAccountsInString(QFileInfo(name).completeBaseName());
                if (!postal.isEmpty())
                    account = pff_compactIBAN(ibanForPostalAccount(postal.first()));
            }
            if (account.isEmpty() || ibans.contains(account))
                selected << file;
        }
    }
    return selected;
}

void ZVNConnectorPF::dealCachedFilesWithInfos(const QVariantList& files)
{
    const QString own = pff_compactIBAN(iban());
    if (own.isEmpty() || !ZVNSharedBankEntries::areAbstractsCachedForAccount(own))
        return;
    ZVNSharedMyAccountsManager& accounts = ZVNSharedMyAccountsManager::sharedMyAccountsManager();
    QSet<QString> fetchedAgain;
    for (const QVariant& value : files) {
        const QString name = pff_text(value.toMap(), pff_fileName);
        const QString named = ibanInEDocumentsFileName(name);
        if (!named.isEmpty() && pff_compactIBAN(accounts.myIBANForAccountWithAnyRepresentation(named)) == own)
            fetchedAgain.insert(pff_plainName(name));
    }
    // The cache keeps the statements as they were stored, with the day in front of the bank's name: those
    // fetched again leave the cache, so that restoring it brings back only what the bank no longer has.
    QStringList cachedNames;
    const QDir cache(downloadsCachePath() + QStringLiteral("/PF/") + own);
    for (const QString& stored : cache.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (fetchedAgain.contains(stored) || fetchedAgain.contains(pff_withoutDatePrefix(stored)))
            cachedNames << stored;
    }
    ZVNSharedBankEntries::dealCachedFilesWithFilesForAccount(cachedNames, own);
    ZVNSharedBankEntries::sharedBankEntries().restoreCachedAbstractsForAccount(own);
}

// --- Download loop --------------------------------------------------------------------------------------

void ZVNConnectorPF::downloadMT940Files()
{
    downloadFiles();
}

void ZVNConnectorPF::downloadFiles()
{
    if (filesToDownload().isEmpty()) {
        endFilesDownload();
        return;
    }
    currentFileDownload_ = filesToDownload().takeFirst().toMap();
    ++eDocumentsDownloaded;
    if (ZVNConnectorSheet* sheet = connectorDelegatesManager()) {
        sheet->updateGetBalancesInProgressWithMessage(
            localizedMiscString(QStringLiteral("getFileDataInProgressMessage"))
                .arg(pff_text(currentFileDownload_, pff_fileName)) +
            QLatin1Char('\n') +
            localizedMiscString(QStringLiteral("documentsInProgressCountedMessage"))
                .arg(eDocumentsDownloaded)
                .arg(initialEDocumentsToDownloadCount));
    }
    downloadFileData();
}

void ZVNConnectorPF::downloadFileData()
{
    const FormFields fields{{QStringLiteral("p_sess_id"), sessionID()},
                            {QStringLiteral("p_filename"), pff_text(currentFileDownload_, pff_fileName)},
                            {QStringLiteral("p_aunr"), pff_text(currentFileDownload_, pff_orderNumber)},
                            {QStringLiteral("p_file_typ"), pff_text(currentFileDownload_, pff_fileType)}};
    if (!postFormPF(downloadFileURLString(), fields, QStringLiteral("DownloadFile"),
                    answerHandler(&ZVNConnectorPF::dealMT940DownloadFileResponse))) {
        if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
            sheet->goPaneLoginAndPassword();
    }
}

void ZVNConnectorPF::dealMT940DownloadFileResponse(const HttpResponse& response)
{
    if (const QString failure = exchangeFailureText(response); !failure.isNull()) {
        pff_stopDownloads(*this, failure);
        return;
    }
    const QVariantMap file = currentFileDownload_;
    PFResponseParser parser(response.body, PFResponseParser::mt940DownloadFileResponse());
    if (!parser.parse()) {
        // What the bank said instead of the file is kept where the user can read it later.
        if (!parser.errorMessage().isEmpty() || parser.errorCode() > 0)
            logBankMessageOfType(
                QStringLiteral("%1\n%2 (%3)")
                    .arg(pff_printable(pff_text(file, pff_fileName)), pff_bankMessage(parser))
                    .arg(parser.errorCode()),
                pff_logFailed);
        notifyFailureForPath(QStringLiteral("No file path found"));
        return;
    }
    if (parser.errorCode() != 0) {
        pff_stopDownloads(*this, pff_bankMessage(parser));
        return;
    }
    switch (pff_number(file, pff_fileFormat)) {
    case pff_formatPackage:
        dealMT940DownloadFileResponseWithParserFileDictionary(parser, file);
        return;
    case pff_formatPdf:
        dealEDocumentDownloadFileResponseWithParserFileDictionary(parser, file);
        return;
    case pff_formatIso:
        switch (ZVNISOManager::isoTypeInXMLData(parser.fileData())) {
        case ZVNISOManager::Pain002:
            dealPAIN002DownloadFileResponseWithParserFileDictionary(parser, file);
            return;
        case ZVNISOManager::Camt053:
            dealCAMT053DownloadFileResponseWithParserFileDictionary(parser, file);
            return;
        default:
            downloadFiles();
            return;
        }
    case pff_formatCamt053:
        dealCAMT053DownloadFileResponseWithParserFileDictionary(parser, file);
        return;
    default:
        downloadFiles();
        return;
    }
}

// --- Statements and status reports ----------------------------------------------------------------------

QString ZVNConnectorPF::renamedCAMTFileForDocumentData(const QString& fileName, const QByteArray& data)
{
    const std::optional<XmlDocument> document = XmlDocument::parse(data);
    if (!document)
        return fileName;
    const QDateTime created =
        ZVNISO20022Parser::dateWithISOString(document->firstText(QStringLiteral("//GrpHdr/CreDtTm")));
    if (!created.isValid())
        return fileName;
    // The day as the message writes it, whatever the local zone.
    return compactDateString(QDateTime(created.date(), QTime(12, 0))) + QLatin1Char('-') + fileName;
}

void ZVNConnectorPF::dealCAMT053DownloadFileResponseWithParserFileDictionary(const PFResponseParser& parser,
                                                                             const QVariantMap& file)
{
    const QString name = renamedCAMTFileForDocumentData(pff_text(file, pff_fileName), parser.fileData());
    ZVNError error;
    QString written;
    const std::shared_ptr<ZVNISOManager> manager = isoManager();
    if (manager && manager->addIsoDataNamedGetError(parser.fileData(), name, &error, &written) &&
        !written.isNull()) {
        toMT940DowloadsSuccessesAndFailuresAddPath(written, true);
    } else {
        QString reason = error.isNull() ? QString() : error.localizedDescription();
        if (reason.isEmpty() && manager)
            reason = manager->filingFailure();
        toMT940DowloadsSuccessesAndFailuresAddPath(name, false);
        if (!reason.isEmpty())
            logBankMessageOfType(name + QLatin1Char('\n') + reason, pff_logFailed);
    }
    downloadFiles();
}

void ZVNConnectorPF::dealPAIN002DownloadFileResponseWithParserFileDictionary(const PFResponseParser& parser,
                                                                             const QVariantMap& file)
{
    const QString name = pff_text(file, pff_fileName);
    ZVNError error;
    const std::shared_ptr<ZVNISOManager> manager = isoManager();
    if (!manager || !manager->addIsoDataNamedGetError(parser.fileData(), name, &error)) {
        // A report that could not be applied leaves the payments as they were: the user learns why.
        logBankMessageOfType(name + QLatin1Char('\n') +
                                 (error.isNull() ? QString() : error.localizedDescription()),
                             pff_logFailed);
    }
    downloadFiles();
}

// --- Documents -------------------------------------------------------------------------------------------

int ZVNConnectorPF::eDocumentTypeForFileType(const QString& fileType)
{
    bool isNumber = false;
    const int type = fileType.trimmed().toInt(&isNumber);
    if (!isNumber)
        return ZVNEDocumentRules::Other;
    switch (type) {
    case 1:
    case 3:
        return ZVNEDocumentRules::DebitAdvice;
    case 2:
    case 5:
        return ZVNEDocumentRules::Statement;
    case 4:
        return ZVNEDocumentRules::CreditAdvice;
    default:
        return ZVNEDocumentRules::Other;
    }
}

QDateTime ZVNConnectorPF::eDocumentDateWithString(const QString& text)
{
    if (text.size() != 19)
        return QDateTime();
    return dateFromYearMonthDayStrings(text.mid(6, 4), text.mid(3, 2), text.left(2));
}

void ZVNConnectorPF::dealEDocumentDownloadFileResponseWithParserFileDictionary(const PFResponseParser& parser,
                                                                               const QVariantMap& file)
{
    const QString name = pff_text(file, pff_fileName);
    const QByteArray pdf = parser.fileData();
    QString account = ibanInEDocumentsFileName(name);
    if (account.isEmpty()) {
        // The PDF is read from the connection's private folder: the bank's document never lies elsewhere.
        QTemporaryFile copy(privateTemporaryDirectoryPath() + QStringLiteral("/document-XXXXXX.pdf"));
        if (!privateTemporaryDirectoryPath().isNull() && copy.open() && copy.write(pdf) == pdf.size() &&
            copy.flush())
            account = pff_compactIBAN(ZVNEDocumentRulesPF::rules().ibanInEDocumentsPdfAtPath(
                copy.fileName(),
                "-[ZVNConnectorPF dealEDocumentDownloadFileResponseWithParser:fileDictionary:]"));
    }
    ZVNEDocumentsManager& store = ZVNEDocumentsManager::sharedEDocumentsManager();
    if (!account.isEmpty() && !eDocumentsAccountFolderPath(bank(), account).isNull() &&
        !store.doesEDocumentExistForBankID(name)) {
        if (ZVNSharedMyAccountsManager::sharedMyAccountsManager().isIBANActiveSomeWhere(account)) {
            auto document = std::make_shared<ZVNEDocument>();
            document->setBank(bank());
            document->setAccountForBankConnectionAsDirectory(account);
            document->setFile(pff_plainName(name));
            document->setType(eDocumentTypeForFileType(pff_text(file, pff_fileType)));
            document->setUniqueIDFromBank(name);
            document->setDate(eDocumentDateWithString(pff_text(file, pff_creationDate)));
            if (!store.addEDocumentPdfData(document, pdf))
                logBankMessageOfType(
                    localizedMiscString(QStringLiteral("pfDocumentNotFiledMessage")).arg(name),
                    pff_logFailed);
        } else {
            store.toEDocumentsNotToDownloadAddIBANForBankID(account, name);
        }
    }
    downloadFiles();
}

// --- Packages ---------------------------------------------------------------------------------------------

QString ZVNConnectorPF::pathByRemovingPathExtensions(const QString& path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'), 1);
    if (dot < 0)
        return path;
    const QString folder = path.left(path.size() - name.size());
    return folder + name.left(dot);
}

QString ZVNConnectorPF::accountInXMLDataAtPath(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return MT940SwiftFileParserPF::accountInMT940(file.readAll());
}

bool ZVNConnectorPF::deleteAllXmlsInDirectoryButFile(const QString& directory, const QString& keptPath)
{
    bool deleted = true;
    const QString kept = QFileInfo(keptPath).absoluteFilePath();
    QDirIterator it(directory, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.suffix().compare(QLatin1String("xml"), Qt::CaseInsensitive) != 0 ||
            info.absoluteFilePath() == kept || info.fileName().toLower() == pff_signatureName)
            continue;
        deleted = QFile::remove(info.absoluteFilePath()) && deleted;
    }
    return deleted;
}

bool ZVNConnectorPF::unTarFileGetXMLPaths(const QString& path, QStringList* xmlPaths)
{
    // Unpacked in the folder that holds the package, by our own archive reader with the limits of a bank's
    // delivery: members that climb out, links and oversized members refuse the whole package.
    const QString unpackFolder = pathByRemovingPathExtensions(path);
    QString error;
    const std::optional<QString> extracted = Archive::extractToNewFolder(
        path, QFileInfo(path).absolutePath(), &error, ZVNISOManager::defaultArchiveLimits());
    const bool removed = QFile::remove(path);
    if (!extracted) {
        logBankMessageOfType(QFileInfo(path).fileName() + QLatin1Char('\n') + error, pff_logFailed);
        return false;
    }
    if (QFileInfo::exists(unpackFolder))
        QDir(unpackFolder).removeRecursively();
    if (!removed || !QDir().rename(*extracted, unpackFolder)) {
        QDir(*extracted).removeRecursively();
        return false;
    }
    const QStringList found = pff_xmlFilesBelow(unpackFolder);
    if (xmlPaths)
        *xmlPaths = found;
    return !found.isEmpty();
}

void ZVNConnectorPF::dealMT940DownloadFileResponseWithParserFileDictionary(const PFResponseParser& parser,
                                                                           const QVariantMap& file)
{
    const QString name = pff_text(file, pff_fileName);
    // Everything of the package stays in a folder of the connection's own, removed when the handler ends.
    const QString privateFolder = privateTemporaryDirectoryPath();
    std::unique_ptr<QTemporaryDir> work;
    if (!privateFolder.isNull())
        work = std::make_unique<QTemporaryDir>(privateFolder + QStringLiteral("/package-XXXXXX"));
    if (!work || !work->isValid() || !pff_isSafeBankFileName(name)) {
        notifyFailureForPath(name);
        return;
    }
    const QString packagePath = work->filePath(name);
    AtomicFile package(packagePath);
    const QByteArray bytes = parser.fileData();
    if (!package.open(QIODevice::WriteOnly) || package.write(bytes) != bytes.size() || !package.commit()) {
        notifyFailureForPath(name);
        return;
    }
    QStringList xmlPaths;
    if (!unTarFileGetXMLPaths(packagePath, &xmlPaths)) {
        notifyFailureForPath(name);
        return;
    }
    const QString unpackFolder = pathByRemovingPathExtensions(packagePath);
    ZVNEDocumentsManager& store = ZVNEDocumentsManager::sharedEDocumentsManager();
    int copies = 0;
    for (const QString& xmlPath : std::as_const(xmlPaths)) {
        const QString account = accountInXMLDataAtPath(xmlPath);
        const QFileInfo xmlInfo(xmlPath);
        if (!account.isEmpty()) {
            const QString accountFolder = accountDownloadsFolderPath(bank(), account);
            if (accountFolder.isNull())
                continue;
            const QString holder = xmlInfo.dir().dirName();
            const QString target = accountFolder + QLatin1Char('/') +
                                   MT940SwiftFileParserPF::dateOfExtractAtPath(xmlPath) + QLatin1Char('-') +
                                   holder;
            if (QFileInfo::exists(target))
                continue;
            // The statement's folder is made whole aside, then moved in at once: no half-copied statement
            // is ever seen in the downloads.
            const QString copy = work->filePath(QStringLiteral("copy-%1").arg(++copies));
            QString reason;
            const QString copiedXml =
                target + QLatin1Char('/') + QDir(xmlInfo.absolutePath()).relativeFilePath(xmlPath);
            const bool copied =
                pff_copyFolder(xmlInfo.absolutePath(), copy, &reason) &&
                deleteAllXmlsInDirectoryButFile(
                    copy, copy + QLatin1Char('/') + QDir(xmlInfo.absolutePath()).relativeFilePath(xmlPath)) &&
                QDir().rename(copy, target);
            if (!copied) {
                QDir(copy).removeRecursively();
                logBankMessageOfType(name + QLatin1Char('\n') + reason, pff_logFailed);
                QDir(unpackFolder).removeRecursively();
                notifyFailureForPath(name);
                return;
            }
            toMT940DowloadsSuccessesAndFailuresAddPath(copiedXml, true);
            flagExportedOnceAccount(account);
            continue;
        }
        // A notice: filed as an e-document with its PDF rendered in memory; one that cannot be read or
        // rendered is a failure of the package.
        MT940SwiftFileParserPF notice(xmlPath);
        QString reason;
        QByteArray pdf;
        const bool isNotice = notice.parse() && notice.isAVIS();
        if (isNotice)
            pdf = ZVNXML2PDF::pdfDataFromXMLPath(xmlPath, &reason);
        const QString id = isNotice ? notice.identifierInAVIS() : QString();
        bool filed = isNotice && !pdf.isEmpty();
        if (filed && !store.doesEDocumentExistForBankID(id)) {
            auto document = std::make_shared<ZVNEDocument>();
            document->setAccountForBankConnectionAsDirectory(pff_compactIBAN(notice.ibanInAVIS()));
            document->setBank(bank());
            document->setTitle(notice.titleInAVIS());
            document->setUniqueIDFromBank(id);
            document->setDate(dateFromYYYYMMDDString(notice.dateInAVIS()));
            document->setFile(xmlInfo.completeBaseName() + QStringLiteral(".pdf"));
            filed = store.addEDocumentPdfData(document, pdf);
        }
        if (!filed) {
            if (!reason.isEmpty())
                logBankMessageOfType(xmlInfo.fileName() + QLatin1Char('\n') + reason, pff_logFailed);
            QDir(unpackFolder).removeRecursively();
            notifyFailureForPath(name + QLatin1Char('/') + xmlInfo.fileName());
            return;
        }
    }
    QDir(unpackFolder).removeRecursively();
    downloadFiles();
}

// --- End ---------------------------------------------------------------------------------------------------

void ZVNConnectorPF::notifyFailureForPath(const QString& path)
{
    if (!path.isEmpty()) {
        toMT940DowloadsSuccessesAndFailuresAddPath(path, false);
        displayMessageForInfo({{QStringLiteral("type"), QStringLiteral("ZVNFileDownloadError")},
                               {QStringLiteral("message"),
                                localizedMiscString(QStringLiteral("mt940FilePostprocessingError"))}});
    }
    logoff();
    if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
        sheet->goPaneLoginAndPassword();
}

void ZVNConnectorPF::endFilesDownload()
{
    // Restores what a rebuild set aside and tells the e-documents list (with the account) that it changed;
    // at once, so that the list learns it even when the sheet lets the connector go right after.
    finalizeEDocumentsNoThreadGeneric();
    ZVNConnectorSheet* sheet = connectorDelegatesManager();
    if (sheet)
        sheet->displayAccountsBalances(mt940Successes(), mt940Failures());
    if (!sheet || !sheet->wantsPaymentsDataUpload())
        logoff();
}

// --- E-document file names
// ----------------------------------------------------------------------------------

QString ZVNConnectorPF::ibanInEDocumentsFileName(const QString& fileName)
{
    return ZVNEDocumentRulesPF::rules().ibanInEDocumentsFileName(fileName);
}

QDateTime ZVNConnectorPF::dateInEDocumentsFileName(const QString& fileName)
{
    return ZVNEDocumentRulesPF::rules().dateInEDocumentsFileName(fileName);
}

QDateTime ZVNConnectorPF::dateInString(const QString& text)
{
    if (text.size() < 8)
        return QDateTime();
    bool yearOk = false, monthOk = false, dayOk = false;
    const int year = text.left(4).toInt(&yearOk);
    const int month = text.mid(4, 2).toInt(&monthOk);
    const int day = text.mid(6, 2).toInt(&dayOk);
    if (!yearOk || !monthOk || !dayOk)
        return QDateTime();
    return ZVNEDocumentRules::calendarDateInName(year, month, day);
}

int ZVNConnectorPF::eDocumentsTypeInFileName(const QString& fileName)
{
    return fileName.size() < 4 ? int(ZVNEDocumentRules::Other)
                               : ZVNEDocumentRulesPF::typeInFileName(fileName);
}

QString ZVNConnectorPF::uniqueIDFromBankInEDocumentsFileName(const QString& fileName)
{
    const QString id = ZVNEDocumentRulesPF::rules().uniqueIDFromBankInEDocumentsFileName(fileName);
    return QFileInfo(fileName).suffix().isEmpty() ? QStringLiteral("???") : id;
}

QList<std::pair<QString, QString>> ZVNConnectorPF::accountsLabelsInEDocumentsPdf()
{
    return ZVNEDocumentRulesPF::rules().accountsLabelsInEDocumentsPdf();
}
