// The FINNOVA downloads after the login: the e-documents of the contract's accounts (download-only
// connection), filed at logoff, and the MT940 statements of the accounts whose statements are due. One
// request at a time, each from the answer of the one before; a failed request is written to the bank log
// and the next account follows.
#include "connectors/finnova/ZVNConnectorFINNOVA.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "connection/ZVNConnectorSheet.h"
#include "connection/ZVNDatesForRequests.h"
#include "connection/ZVNDownloadedFiles.h"
#include "connection/ZVNEDocumentRules.h"
#include "connectors/finnova/ZVNXMLParserFINNOVA.h"
#include "database/ZVNDatesForRequestsForEDocuments.h"
#include "database/ZVNDocumentsManager.h"
#include "database/ZVNEDocumentsManager.h"
#include "foundation/DataTreePaths.h"
#include "foundation/Localization.h"
#include "platform/Archive.h"
#include "platform/HttpSession.h"
#include "platform/PdfDocument.h"
#include "statements/iso20022/ZVNCamt053Parser.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Bank-log types of the downloads.
enum : qint64 {
    findocs_logNoStatement = 9,
    findocs_logStatementFailed = 4,
    // The three e-document types split by stage: findocs_logEDocumentsRequest for a request and
    // its answer, findocs_logEDocumentsFile for trouble while unpacking or filing,
    // findocs_logEDocumentsResult for the closing count.
    findocs_logEDocumentsResult = 16,
    findocs_logEDocumentsRequest = 17,
    findocs_logEDocumentsFile = 18,
};

// Keys of an entry in eDocumentsToParse(): dealEDocumentDownloadResponse writes them and
// finalizeEDocumentsNoThread reads them at the end. The file and its name are non-empty in every
// entry; account and last day are left out when neither the answer nor the request gave one.
const QString findocs_fileKey = QStringLiteral("file");
const QString findocs_fileNameKey = QStringLiteral("fileName");
const QString findocs_accountKey = QStringLiteral("account");
const QString findocs_toDateKey = QStringLiteral("toDate");

// Where the document id stands on the first page: origin (253.58, 6.03) from the lower left corner, 99.2
// by 12 points.
constexpr double findocs_idLeft = 253.58;
constexpr double findocs_idBottom = 6.03;
constexpr double findocs_idWidth = 99.2;
constexpr double findocs_idHeight = 12.0;

QString findocs_misc(const char* key)
{
    return localizedMiscString(QString::fromLatin1(key));
}

ZVNData* findocs_binder()
{
    // The pointer is borrowed from the open document, so it is used at once and not kept. Null
    // means no document is open, and callers have to test for it.
    ZVNDocument* document = ZVNDocumentsManager::sharedDocumentsManager().currentDocument();
    return document ? &document->zvnData() : nullptr;
}

// What an archive may hold: documents, each no larger than a PDF that is read at all, a few hundred of them.
Archive::Limits findocs_archiveLimits()
{
    Archive::Limits limits;
    limits.maxMemberSize = PdfDocument::maximumFileSize();
    // 512 shifted by 20 bits is 536,870,912 bytes, or 512 MiB. The widening to qint64 comes before
    // the shift, so that raising the number to 2048 or more would not overflow an int.
    limits.maxTotalSize = qint64(512) << 20;
    limits.maxMembers = 1000;
    limits.maxDepth = 8;
    return limits;
}

} // namespace

// --- E-documents

void ZVNConnectorFINNOVA::downloadsAfterLogin()
{
    // The e-documents come first and the statements second. Both ways out of this phase, nothing
    // due or the last account answered, lead to dealNoEDocumentsToDownload, which starts the
    // second phase.
    if (wantsEDocuments()) {
        eDocumentsToParse().clear();
        accountsForEDocuments_.clear();
        // The store keeps its request dates per account folder (IBAN); the request names the account as
        // the bank knows it.
        QStringList accounts;
        // The two lists run in parallel: accounts.at(i) belongs to folders.at(i), so both are
        // appended to together or not at all. Of two accounts that lead to the same folder, the
        // first one stands for both.
        QStringList folders;
        if (const ZVNData* data = findocs_binder()) {
            for (const QString& account :
                 data->myAccountsForBankConnectionForBankContract(bank(), currentLoginContract())) {
                const QString folder = ownIBANForAccount(account);
                if (account.isEmpty() || account == QLatin1String("ZVN_NOT_FOUND") || folder.isNull() ||
                    folders.contains(folder))
                    continue;
                accounts << account;
                folders << folder;
            }
        }
        const QStringList due =
            ZVNEDocumentsManager::sharedEDocumentsManager().accountsToDownloadForBankAccounts(bank(),
                                                                                              folders);
        for (qsizetype i = 0; i < accounts.size(); ++i) {
            // The store answers in folders while the request needs the bank's account, so the
            // index translates back. With folders A, B, C and B alone due, i = 1 matches and the
            // second account is queued.
            if (due.contains(folders.at(i)))
                accountsForEDocuments_ << accounts.at(i);
        }
        // Once a request is under way the function must return: the answer's handler carries on
        // from there. Falling through would start the statements while an e-document request is
        // still open.
        if (!accountsForEDocuments_.isEmpty()) {
            eDocumentsFileRequestForAllAccounts();
            return;
        }
    }
    dealNoEDocumentsToDownload();
}

// One step of a loop that runs through the answers: downloadsAfterLogin starts it and
// dealEDocumentDownloadResponse calls it again after each answer. The state between two steps is
// accountsForEDocuments_. An account is taken off before its request is sent, so a failing one is
// not tried again in this round and the queue is sure to run empty.
void ZVNConnectorFINNOVA::eDocumentsFileRequestForAllAccounts()
{
    // An account whose request cannot be sent is passed over: the next one follows.
    while (!accountsForEDocuments_.isEmpty()) {
        const QString account = accountsForEDocuments_.takeFirst();
        const QString from = ZVNEDocumentsManager::sharedEDocumentsManager().latestToDateForBankAccount(
            bank(), ownIBANForAccount(account));
        if (eDocumentsFileRequestForAccountDate(account, from))
            return;
    }
    dealNoEDocumentsToDownload();
}

// Asks for the documents from the given date up to yesterday. True means that an answer is awaited
// and the caller must stop; false means that nothing went out and the bank log already says so, so
// the caller just takes the next account. The start is the store's latest date with no day added:
// what is delivered twice is dropped by its id when the archives are filed.
bool ZVNConnectorFINNOVA::eDocumentsFileRequestForAccountDate(const QString& account, const QString& date)
{
    const QString to = ZVNEDocumentsManager::sharedEDocumentsManager().yesterday();
    FormFields fields = commonFields(QStringLiteral("EDOCGET"));
    fields << FormFields{{QStringLiteral("VON_DAT"), date},
                         {QStringLiteral("BIS_DAT"), to},
                         {QStringLiteral("KONTO"), account},
                         {QStringLiteral("WITH_OLD"), QStringLiteral("1")}};
    // Account and last day are remembered before the form goes out, because an answer may name
    // neither and the handler then falls back on these. A single pair is enough as long as one
    // request is open at a time.
    setCurrentAccountForEDocuments(account);
    setCurrentToDateForEDocuments(to);
    if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
        sheet->updateGetBalancesInProgressWithMessage(findocs_misc("getEDocumentsInProgressMessage"));
    flagExportedOnceAccount(account);
    const bool sent =
        postForm(functionURLString(), fields, QStringLiteral("Get E-Documents"),
                 [this](const HttpResponse& response) { dealEDocumentDownloadResponse(response); });
    if (!sent)
        logBankMessageOfType(findocs_misc("errorDownloadingEDocuments"), findocs_logEDocumentsRequest);
    return sent;
}

// Collects the archive of one answer without unpacking it; that waits for
// finalizeEDocumentsNoThread. Both ways out end in eDocumentsFileRequestForAllAccounts, whatever
// the answer was. A further early return would need that call too, or the chain would stop and the
// statements would not be reached.
void ZVNConnectorFINNOVA::dealEDocumentDownloadResponse(const HttpResponse& response)
{
    // A null text stands for a transport that worked, hence the test with isNull. The body is not
    // parsed after a transport failure.
    const QString failure = transportFailureText(response);
    if (!failure.isNull()) {
        logBankMessageOfType(
            QStringLiteral("%1\n\n%2").arg(findocs_misc("errorDownloadingEDocuments"), failure),
            findocs_logEDocumentsRequest);
        eDocumentsFileRequestForAllAccounts();
        return;
    }
    const std::unique_ptr<ZVNXMLParserFINNOVA> parser = xmlParserWithData(response.body);
    const QString status = parser->status();
    // I0000 and I1001 are both handled as answers that carry an archive, and I1001 adds a log line
    // that the download is partial. The status alone is not enough: if the file or its name is
    // empty, nothing is queued and the answer is logged as an error.
    if (status == QLatin1String("I0000") || status == QLatin1String("I1001")) {
        const QString file = parser->file();
        const QString fileName = parser->fileName();
        if (!file.isEmpty() && !fileName.isEmpty()) {
            // What the answer says wins over what was asked for. The account decides the folder
            // the documents are filed in, and the date is later recorded as the end of the
            // delivered period.
            const QString account =
                parser->accountNumber().isEmpty() ? currentAccountForEDocuments() : parser->accountNumber();
            const QString toDate =
                parser->toDate().isEmpty() ? currentToDateForEDocuments() : parser->toDate().trimmed();
            QVariantMap entry{{findocs_fileKey, file}, {findocs_fileNameKey, fileName}};
            if (!account.isEmpty())
                entry.insert(findocs_accountKey, account.trimmed());
            if (!toDate.isEmpty())
                entry.insert(findocs_toDateKey, toDate);
            eDocumentsToParse().append(entry);
        } else {
            logBankMessageOfType(findocs_misc("errorDownloadingEDocuments"), findocs_logEDocumentsRequest);
        }
        if (status == QLatin1String("I1001"))
            logBankMessageOfType(findocs_misc("partialDownloadOfEDocuments"), findocs_logEDocumentsRequest);
    } else if (status == QLatin1String("I1002")) {
        logBankMessageOfType(findocs_misc("errorNoUnzippedFileFound"), findocs_logEDocumentsRequest);
    } else {
        const QString bankText = parser->errorMessage();
        logBankMessageOfType(
            bankText.isEmpty()
                ? findocs_misc("errorDownloadingEDocuments")
                : QStringLiteral("%1\n\n%2").arg(findocs_misc("errorDownloadingEDocuments"), bankText),
            findocs_logEDocumentsRequest);
    }
    eDocumentsFileRequestForAllAccounts();
}

// The way from the e-documents to the rest of the connection, taken also when e-documents were
// fetched. It works with the sheet, so it runs on the main thread. A sheet that wants both
// balances and an upload gets the balances first; displayAccountsBalances then leaves the session
// open for the upload.
void ZVNConnectorFINNOVA::dealNoEDocumentsToDownload()
{
    onMainThread([this] {
        setLoginID(currentLoginContract());
        ZVNConnectorSheet* sheet = connectorDelegatesManager();
        if (!sheet)
            return;
        if (sheet->wantsAccountsBalances()) {
            ZVNDatesForRequests* dates = datesForRequestsManager_.get();
            // The dates manager is set to statements before foundDatesCount is asked, since the
            // count decides whether a statement request is made at all.
            if (dates)
                dates->setupFromDatesForRequestIsForEDocuments(false);
            // Makes the next step build the account list anew instead of going on with one left
            // from an earlier round.
            accountsToDownloadMade_ = false;
            // Without an account due the balances pane comes at once, and a connection without upload ends.
            if (!dates || dates->foundDatesCount() == 0)
                displayAccountsBalances();
            else
                dealMultipleAbstractDownloadFileRequestsForCurrentContract();
        } else if (sheet->wantsPaymentsDataUpload()) {
            uploadPaymentsFileImmediately();
        }
    });
}

void ZVNConnectorFINNOVA::finalizeEDocuments()
{
    onMainThread([this] { finalizeEDocumentsNoThread(); });
}

// Reads the id the bank prints at the foot of the first page. Empty data, data that is no readable
// PDF, a document without pages and an empty band all give a null string, and the caller then
// takes a hash of the content instead.
QString ZVNConnectorFINNOVA::eDocumentsUniqueIdInPdfData(const QByteArray& pdf)
{
    if (pdf.isEmpty())
        return QString();
    const std::unique_ptr<PdfDocument> document = PdfDocument::fromData(pdf);
    if (!document || document->pageCount() < 1)
        return QString();
    // The page is read with the origin at its top left corner: the band's top is counted from the top.
    const double height = document->pageSize(0).height();
    // On a page 842 points high the band starts 842 - 6.03 - 12 = 823.97 points below the top and
    // ends at 835.97. Using the real page height keeps it at the same distance from the lower edge
    // on other paper sizes.
    const QRectF band(findocs_idLeft, height - findocs_idBottom - findocs_idHeight, findocs_idWidth,
                      findocs_idHeight);
    const QString text = document->textInRect(0, band).simplified();
    return text.isEmpty() ? QString() : text;
}

// Reads year, month and day at fixed places: characters 1 to 4, 6 and 7, 9 and 10.
// "2023-04-17_01Auszug.pdf" gives 2023, 4 and 17. The characters between them are not looked at,
// so "2023_04_17" reads the same. A shorter name or a part that is no number gives an invalid
// date, which the caller has to replace.
QDateTime ZVNConnectorFINNOVA::dateWithFileName(const QString& fileName)
{
    if (fileName.size() < 10)
        return QDateTime();
    bool yearOk = false, monthOk = false, dayOk = false;
    const int year = fileName.mid(0, 4).toInt(&yearOk);
    const int month = fileName.mid(5, 2).toInt(&monthOk);
    const int day = fileName.mid(8, 2).toInt(&dayOk);
    if (!yearOk || !monthOk || !dayOk)
        return QDateTime();
    return ZVNEDocumentRules::calendarDateInName(year, month, day);
}

QString ZVNConnectorFINNOVA::titleWithFileName(const QString& fileName) const
{
    if (bank_.titleRule == ZVNFINNOVABank::TitleRule::Valais)
        return ZVNFINNOVABanks::valaisTitleWithFileName(fileName);
    // completeBaseName cuts at the last dot, so earlier dots stay in the title. From
    // "2023-04-17_01Auszug.pdf" the first 13 characters "2023-04-17_01" are dropped and "Auszug"
    // remains. A stem of 13 characters or fewer has nothing left and gives a null title.
    const QString stem = QFileInfo(fileName).completeBaseName();
    return stem.size() < 14 ? QString() : stem.mid(13);
}

int ZVNConnectorFINNOVA::eDocumentTypeWithFileName(const QString& fileName)
{
    (void)fileName;
    return ZVNEDocumentRules::Other;
}

ZVNDatesForRequestsForEDocuments* ZVNConnectorFINNOVA::datesForEDocumentsRequestManager()
{
    // The object belongs to the shared store: callers use it but must not delete it.
    return &ZVNEDocumentsManager::sharedEDocumentsManager().datesForEDocumentsRequestManager();
}

namespace {

// What became of the PDFs of the collected archives.
struct FindocsCount
{
    // Documents the store already has count in neither field, nor do archives that could not be
    // saved or unpacked. The total in the closing message is therefore the number of documents
    // that were to be filed anew.
    qint64 filed = 0;
    qint64 failed = 0;
};

// The archive of an entry: FILE as Base64 (line ends left out); empty when it is none.
QByteArray findocs_archiveBytes(const QString& file)
{
    QString text = file;
    // The decoder is told to abort on a character outside the Base64 alphabet, and a line end is
    // one. Without this step, text wrapped into lines would be rejected as a whole.
    text.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(text.trimmed().toUtf8(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}

// A document without an id where the bank prints it is known by its content: the same PDF delivered
// again is recognised, and no two different ones share an id.
QString findocs_contentID(const QByteArray& pdf)
{
    return QString::fromLatin1(QCryptographicHash::hash(pdf, QCryptographicHash::Sha256).toHex());
}

} // namespace

// Unpacks and files what the answers left in eDocumentsToParse(). An entry that fails is logged
// and the next one follows, and its period is not recorded as delivered. Both ways out call the
// base class's finalizeEDocuments, so the closing steps there run with or without documents.
void ZVNConnectorFINNOVA::finalizeEDocumentsNoThread()
{
    const QVariantList entries = eDocumentsToParse();
    if (entries.isEmpty()) {
        ZVNConnector::finalizeEDocuments();
        return;
    }
    ZVNConnectorSheet* sheet = connectorDelegatesManager();
    // The button stays off while files are being written and comes back after the result is shown.
    // A return added in between would leave the user with a disabled button.
    if (sheet)
        sheet->disablePaneBalanceResultOKButton();
    ZVNEDocumentsManager& store = ZVNEDocumentsManager::sharedEDocumentsManager();
    const QString code = bank();
    FindocsCount count;
    // Everything unpacked stays in a private folder of the temporary downloads and goes with it.
    QTemporaryDir scratch(temporaryDownloadsFolderPath() + QStringLiteral("/edocuments-XXXXXX"));
    for (const QVariant& value : entries) {
        const QVariantMap entry = value.toMap();
        // The name comes out of the bank's answer and becomes part of a path, so it is first
        // reduced to a plain file name. The same name is later stored with the delivered period.
        const QString archiveName = ZVNDownloadedFiles::plainDownloadName(
            entry.value(findocs_fileNameKey).toString(), QStringLiteral("edocuments.zip"));
        const QByteArray archive = findocs_archiveBytes(entry.value(findocs_fileKey).toString());
        const QString archivePath = scratch.isValid() ? scratch.filePath(archiveName) : QString();
        QFile archiveFile(archivePath);
        // The order of the tests matters: the file is opened only when there are bytes to write
        // and the scratch folder exists. QFile buffers its writes, so flush is checked too; a full
        // disk may show up only there.
        if (archive.isEmpty() || archivePath.isNull() || !archiveFile.open(QIODevice::WriteOnly) ||
            archiveFile.write(archive) != archive.size() || !archiveFile.flush()) {
            logBankMessageOfType(findocs_misc("errorSavingZipFile") + QStringLiteral(": ") + archiveName,
                                 findocs_logEDocumentsFile);
            continue;
        }
        archiveFile.close();
        QString reason;
        const std::optional<QString> unpacked =
            Archive::extractToNewFolder(archivePath, scratch.path(), &reason, findocs_archiveLimits());
        // The archive goes whether or not it could be unpacked, since the rest of the loop works
        // on the unpacked members.
        QFile::remove(archivePath);
        if (!unpacked) {
            logBankMessageOfType(QStringLiteral("%1:\n%2").arg(findocs_misc("errorUnzippingFile"), reason),
                                 findocs_logEDocumentsFile);
            continue;
        }
        QStringList members;
        QDirIterator it(*unpacked, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            members << it.next();
        // The directory iterator promises no order; sorting makes the order of filing and of the
        // log lines the same on each run.
        members.sort();
        if (members.isEmpty()) {
            logBankMessageOfType(findocs_misc("errorNoUnzippedFileFound"), findocs_logEDocumentsFile);
            QDir(*unpacked).removeRecursively();
            continue;
        }
        const QString account = entry.value(findocs_accountKey).toString();
        const QString folder = ownIBANForAccount(account);
        const QString toDate = entry.value(findocs_toDateKey).toString();
        // Turns false as soon as one document cannot be filed. Documents the store already has
        // leave it true, so a period that brings nothing new still counts as delivered.
        bool whole = true;
        for (const QString& member : members) {
            const QString name = ZVNDownloadedFiles::plainDownloadName(QFileInfo(member).fileName(),
                                                                       QStringLiteral("document.pdf"));
            QFile file(member);
            // A member that cannot be opened becomes empty data. It gets no printed id, is refused
            // by the test before storing and counts as failed.
            const QByteArray pdf = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            QString id = eDocumentsUniqueIdInPdfData(pdf);
            if (id.isEmpty())
                id = findocs_contentID(pdf);
            // The key is folder, hyphen and id, built exactly as in setUniqueIDFromBank below. If
            // the two forms drifted apart, known documents would no longer be recognised and would
            // be filed again with each overlapping period.
            if (!folder.isNull() && store.doesEDocumentExistForBankID(folder + QLatin1Char('-') + id))
                continue;
            // A name without a date is filed on the last day the request covered.
            QDateTime date = dateWithFileName(name);
            if (!date.isValid())
                date = ZVNDatesForRequestsForEDocuments::dateWithString(toDate);
            auto record = std::make_shared<ZVNEDocument>();
            record->setBank(code);
            record->setAccountForBankConnectionAsDirectory(folder);
            record->setTitle(titleWithFileName(name));
            record->setFile(name);
            // The last resort, when neither the name nor the request's last day gives a valid
            // date.
            record->setDate(date.isValid() ? date : QDateTime::currentDateTime());
            record->setType(eDocumentTypeWithFileName(name));
            record->setUniqueIDFromBank(folder + QLatin1Char('-') + id);
            // The store is asked to save only when the account has a folder and there is data;
            // anything else counts as failed without touching the store.
            if (!folder.isNull() && !pdf.isEmpty() && store.addEDocumentPdfData(record, pdf)) {
                ++count.filed;
            } else {
                ++count.failed;
                whole = false;
                logBankMessageOfType(findocs_misc("errorSavingEDocument") + QStringLiteral(": ") + name,
                                     findocs_logEDocumentsFile);
            }
        }
        // The period counts as delivered once every document of it is in the store; otherwise the next
        // connection asks for it again.
        if (whole && !folder.isNull())
            store.addToDateForBankAccountFile(toDate, code, folder, archiveName);
        if (!QDir(*unpacked).removeRecursively())
            logBankMessageOfType(findocs_misc("errorDeletingZipFile"), findocs_logEDocumentsFile);
    }
    // The folder's destructor would also remove it, but silently; the explicit call lets a failure
    // reach the bank log.
    if (scratch.isValid() && !scratch.remove())
        logBankMessageOfType(findocs_misc("errorDeletingZipFile") + QStringLiteral(":\n") + scratch.path(),
                             findocs_logEDocumentsFile);
    // Cleared once filed, so that a second call finds no entries and goes straight to the base
    // class.
    eDocumentsToParse().clear();

    const qint64 total = count.filed + count.failed;
    const QString text = eDocumentsFiledText(count.filed, total);
    logBankMessageOfType(text, findocs_logEDocumentsResult);
    if (sheet) {
        sheet->displayEDocumentsDownloadResultMessage(text);
        sheet->enablePaneBalanceResultOKButton();
    }
    ZVNConnector::finalizeEDocuments();
}

// --- Statements

namespace {

// Sends MT940GET or CAMT053GETD for the account from the date; false when it could not be sent (the
// account is then named as failed).
bool findocs_statementRequest(ZVNConnectorFINNOVA& connector, const QString& account, const QString& date,
                              bool camt053)
{
    // Used below without a test for null: the caller must have made sure that a dates manager
    // exists, as the loop over the accounts does.
    ZVNDatesForRequests* dates = connector.datesForRequestsManager();
    ZVNConnectorFINNOVA::FormFields fields =
        connector.commonFields(camt053 ? QStringLiteral("CAMT053GETD") : QStringLiteral("MT940GET"));
    fields << ZVNConnectorFINNOVA::FormFields{{QStringLiteral("VON_DAT"), date},
                                              {QStringLiteral("BIS_DAT"), dates->toDateForRequest()},
                                              {QStringLiteral("KONTO"), account},
                                              {QStringLiteral("WITH_OLD"), QStringLiteral("1")}};
    if (ZVNConnectorSheet* sheet = connector.connectorDelegatesManager())
        sheet->updateGetBalancesInProgressWithMessage(
            account.isEmpty() ? findocs_misc("getAccountDataInProgressMessagePacked")
                              : findocs_misc("getAccountDataInProgressMessage").arg(account));
    // The file name is made from the period first and read back after that; reversed, the
    // statement would carry the name of the request before.
    dates->storeFromToFileNameForFromDate(date, camt053);
    const QString name = dates->lastUsedFromToFileName();
    connector.flagExportedOnceAccount(account);
    // The callback runs after this function has returned, so it holds a pointer to the connector
    // and copies of account and name instead of references to locals. The connector has to be
    // alive when the answer comes.
    ZVNConnectorFINNOVA* target = &connector;
    const bool sent =
        connector.postForm(connector.functionURLString(), fields,
                           camt053 ? QStringLiteral("Get CAMT053") : QStringLiteral("Get MT940"),
                           [target, account, name, camt053](const HttpResponse& response) {
                               if (camt053)
                                   target->dealCamt053DownloadFileResponse(response, account, name);
                               else
                                   target->dealMT940DownloadFileResponse(response, account, name);
                           });
    if (!sent)
        connector.toMT940DowloadsSuccessesAndFailuresAddPath(account + QLatin1Char('/') + name, false);
    return sent;
}

// The reader of an answer that carries a statement; null after recording why there is none: no new
// statement (bank-log type 9), or a failure (type 4, the account asked for named as failed, so that the
// sheet shows that account's download as failed).
std::unique_ptr<ZVNXMLParserFINNOVA> findocs_statementAnswer(ZVNConnectorFINNOVA& connector,
                                                             const HttpResponse& response,
                                                             const QString& account, const QString& name)
{
    const QString failed = account + QLatin1Char('/') + name;
    const QString failure = ZVNConnectorFINNOVA::transportFailureText(response);
    if (!failure.isNull()) {
        connector.addToFileLogWithTitle(failure, QStringLiteral("Get statement response (error)"));
        connector.logBankMessageOfType(failure, findocs_logStatementFailed);
        connector.toMT940DowloadsSuccessesAndFailuresAddPath(failed, false);
        return nullptr;
    }
    std::unique_ptr<ZVNXMLParserFINNOVA> parser = connector.xmlParserWithData(response.body);
    const QString status = parser->status();
    // Two answers mean that there is nothing new: I1002, or I0000 with an empty file. This test
    // has to precede the general one for other codes, which would report I1002 as a failure. The
    // account is named neither as success nor as failure here.
    if (status == QLatin1String("I1002") || (status == QLatin1String("I0000") && parser->file().isEmpty())) {
        connector.logBankMessageOfType(QString(), findocs_logNoStatement);
        return nullptr;
    }
    if (status != QLatin1String("I0000")) {
        connector.logBankMessageOfType(connector.localizedMessageForCodeContextXmlParser(
                                           status, ZVNConnectorFINNOVA::contextStatements, *parser),
                                       findocs_logStatementFailed);
        connector.toMT940DowloadsSuccessesAndFailuresAddPath(failed, false);
        return nullptr;
    }
    return parser;
}

} // namespace

void ZVNConnectorFINNOVA::dealMultipleAbstractDownloadFileRequestsForCurrentContract()
{
    onMainThread([this] { dealMultipleAbstractDownloadFileRequestsForCurrentContractNoThread(); });
}

// One step of the statement loop, entered again after each answer. It sends at most one request
// and returns; when no account is left, or there is no dates manager, it shows the balances.
void ZVNConnectorFINNOVA::dealMultipleAbstractDownloadFileRequestsForCurrentContractNoThread()
{
    ZVNDatesForRequests* dates = datesForRequestsManager_.get();
    // The list is built once per round. Without the flag, each answer would build it anew instead
    // of going on with the accounts that remain.
    if (!accountsToDownloadMade_) {
        accountsToDownload_ = dates ? dates->accountsToDownloadAbstracts() : QStringList();
        accountsToDownloadMade_ = true;
    }
    // An account that needs no request, or whose request cannot be sent, is passed over.
    while (dates && !accountsToDownload_.isEmpty()) {
        const QString account = accountsToDownload_.takeFirst();
        if (!dates->isRequestNeededForAccount(account, false))
            continue;
        const QString from = dates->fromDateForRequestForAccount(account);
        if (from.isEmpty())
            continue;
        // The start date has to be read before it is removed here. It goes before the request is
        // sent, so it is taken away even if the sending then fails.
        dates->removeDateForAccount(account);
        const bool sent = wantsCamt053Downloads() ? camt053DownloadFileRequestForAccountDate(account, from)
                                                  : mt940DownloadFileRequestForAccountDate(account, from);
        if (sent)
            return;
    }
    displayAccountsBalances();
}

bool ZVNConnectorFINNOVA::mt940DownloadFileRequestForAccountDate(const QString& account, const QString& date)
{
    return findocs_statementRequest(*this, account, date, false);
}

bool ZVNConnectorFINNOVA::camt053DownloadFileRequestForAccountDate(const QString& account,
                                                                   const QString& date)
{
    return findocs_statementRequest(*this, account, date, true);
}

void ZVNConnectorFINNOVA::dealMT940DownloadFileResponse(const HttpResponse& response, const QString& account,
                                                        const QString& fileName)
{
    // A null parser means that the reason is already recorded, so nothing is added here and the
    // next account follows.
    if (const auto parser = findocs_statementAnswer(*this, response, account, fileName)) {
        const QString text = abstractsStringInParsedResponse(*parser);
        // The statement is filed under the account it names. A text that names none is no statement of the
        // user's: filing it would move the next request's period past statements never read.
        const QString named = accountInMT940(text).trimmed();
        if (named.isEmpty()) {
            logBankMessageOfType(
                QStringLiteral("%1: %2").arg(fileName, findocs_misc("FINNOVAStatementWithoutAccount")),
                findocs_logStatementFailed);
            toMT940DowloadsSuccessesAndFailuresAddPath(account + QLatin1Char('/') + fileName, false);
        } else {
            // The text is filed under the account it names, which may be written differently from
            // the one asked for; the account asked for serves only to name a failure.
            storeDownloadedStatementForAccount(text.toUtf8(), named, fileName);
            addAccountsForBankInterfaceMatchIfNeeded({named});
        }
    }
    dealMultipleAbstractDownloadFileRequestsForCurrentContract();
}

void ZVNConnectorFINNOVA::dealCamt053DownloadFileResponse(const HttpResponse& response,
                                                          const QString& account, const QString& fileName)
{
    if (const auto parser = findocs_statementAnswer(*this, response, account, fileName)) {
        const QString text = abstractsStringInParsedResponse(*parser);
        // The statement is the document itself, not an archive: it is stored as the XML it is.
        QString name = fileName;
        // "X.zip" loses its last four characters and becomes "X.xml"; a name with another ending
        // is kept as it is.
        if (name.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
            name = name.chopped(4) + QStringLiteral(".xml");
        storeDownloadedStatementForAccount(text.toUtf8(), ZVNCamt053Parser::ibanInCamt053(text), name);
    }
    // Here the chain goes on through the confirmation, not directly to the next account as with
    // MT940.
    confirmCamt053Request();
}

void ZVNConnectorFINNOVA::confirmCamt053Request()
{
    // The confirmation's answer is not read: the next account follows whatever it says.
    const bool sent = postForm(functionURLString(), commonFields(QStringLiteral("CAMT053CONFIRM")),
                               QStringLiteral("Confirm CAMT053"), [this](const HttpResponse&) {
                                   dealMultipleAbstractDownloadFileRequestsForCurrentContract();
                               });
    // Exactly one of the two calls may continue the chain: the callback when the form was sent,
    // this one when it was not. Both together would set two requests going at once.
    if (!sent)
        dealMultipleAbstractDownloadFileRequestsForCurrentContract();
}

QString ZVNConnectorFINNOVA::abstractsStringInParsedResponse(const ZVNXMLParserFINNOVA& parser)
{
    // The file element is taken as the statement's text just as it stands, whereas for e-documents
    // the same element is Base64 and has to be decoded.
    return parser.file();
}

// The end of the statement loop. The two lists also hold the failures of CAMT.053 requests, which
// are recorded through the same MT940 method.
void ZVNConnectorFINNOVA::displayAccountsBalances()
{
    ZVNConnectorSheet* sheet = connectorDelegatesManager();
    if (sheet)
        sheet->displayAccountsBalances(mt940Successes(), mt940Failures());
    // With an upload still to come the session must stay open, so logoff is left out; without a
    // sheet nobody could start one, and the connection ends here.
    if (!sheet || !sheet->wantsPaymentsDataUpload())
        logoff();
}
