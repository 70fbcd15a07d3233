// The AVALOQ data phase: after the login, the e-documents (download-only connections), then the camt.053
// statements of every account of the contract, last account first, one request at a time; then the filing
// and the balances. A 422 answer whose first notification has the code 10547 means "nothing in the period"
// and the chain goes on; any other failure ends it with nothing filed and the login pane.
//
// The filing runs on a worker in three passes (each answer into the connection's temporary folder; archives
// unpacked into private folders and their statements named after the request's dates, "-2", "-3" for more
// of one archive; each statement through the ISO manager, which files it in its account's folder), and the
// e-documents' PDFs go into the e-documents store back on the main thread. What was filed is named by the
// path the ISO manager wrote; whatever could not be filed is named under "failure" and in the bank log.
#include "connectors/avaloq/ZVNConnectorAVALOQ.h"

#include "connection/ZVNConnectorSheet.h"
#include "connection/ZVNDatesForRequests.h"
#include "connection/ZVNDownloadedFiles.h"
#include "connection/ZVNEDocumentRules.h"
#include "connection/ZVNEDocumentsImport.h"
#include "connection/ZVNHttpStatusTexts.h"
#include "database/ZVNEDocumentsManager.h"
#include "foundation/DataTreePaths.h"
#include "foundation/Localization.h"
#include "foundation/ZVNErrorsReporting.h"
#include "model/MyAccount.h"
#include "platform/Archive.h"
#include "platform/AtomicFile.h"
#include "platform/FileReading.h"
#include "platform/HttpSession.h"
#include "statements/iso20022/ZVNISOManager.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <algorithm>

namespace {

// Bank-log types of the data phase.
enum : qint64 {
    avqdata_logFiled = 3,
    avqdata_logRefused = 4,
    avqdata_logNoData = 9,
    avqdata_logNotStored = 42,
    avqdata_logNotUnpacked = 44,
};

// The answer kinds of contentTypeInURLResponse that the filing tells apart.
enum : int { avqdata_kindZip = 1, avqdata_kindPdf = 3, avqdata_kindXml = 7, avqdata_kindOctets = 8 };

constexpr qint64 avqdata_noDataCode = 10547;
// A statement file larger than this is no statement the readers take.
constexpr qint64 avqdata_maximumStatementBytes = qint64(512) << 20;

const QString avqdata_type = QStringLiteral("type");
const QString avqdata_camt053 = QStringLiteral("CAMT053");
const QString avqdata_eDocument = QStringLiteral("EDOCUMENT");
const QString avqdata_iban = QStringLiteral("iban");
const QString avqdata_fromDate = QStringLiteral("fromDate");
const QString avqdata_toDate = QStringLiteral("toDate");
const QString avqdata_fileName = QStringLiteral("fileName");
// The answer's body, as the file it was streamed into (in the connection's private folder).
const QString avqdata_downloadPath = QStringLiteral("downloadPath");
const QString avqdata_contentType = QStringLiteral("contentType");

// One statement file ready for the ISO manager.
struct AvqdataStatementFile
{
    QString path;
    QString name; // the name it is handed over with
};

// What the filing on the worker did; applied on the main thread.
struct AvqdataFiling
{
    // In: the downloads and the folders they go to, worked out on the main thread.
    QVariantList statements;
    QVariantList eDocuments;
    QHash<QString, QString> statementFolders; // IBAN -> the connection's temporary statements folder
    QString eDocumentsFolder;                 // the connection's temporary e-documents folder
    std::shared_ptr<ZVNISOManager> isoManager;

    // Out.
    QStringList filed;    // the statement files the ISO manager wrote, where they lie
    QStringList failures; // names
    QList<QPair<qint64, QString>> log;
    QStringList pdfs; // e-documents to hand to the store
    bool statementsReachedManager = false;

    void fail(const QString& name, qint64 type, const QString& reason)
    {
        failures << name;
        log << qMakePair(type, reason);
    }
};

QString avqdata_misc(const char* key)
{
    return localizedMiscString(QString::fromLatin1(key));
}

// The download's name as the failures name it.
QString avqdata_plainName(const QVariantMap& record)
{
    return ZVNDownloadedFiles::plainDownloadName(record.value(avqdata_fileName).toString(),
                                                 QStringLiteral("download"));
}

// A download's file moved into the folder under the plain form of its name ("-2", "-3" before the
// extension when that is taken); the new path, or a null text with the reason.
QString avqdata_store(const QVariantMap& record, const QString& folder, QString* reason)
{
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        *reason = QStringLiteral("no temporary folder for the download");
        return QString();
    }
    const QString name = avqdata_plainName(record);
    const QFileInfo plain(name);
    const QString extension = plain.suffix().isEmpty() ? QString() : QLatin1Char('.') + plain.suffix();
    for (int number = 1; number <= 1000; ++number) {
        const QString candidate = QDir(folder).filePath(
            number == 1 ? name : QStringLiteral("%1-%2%3").arg(plain.completeBaseName()).arg(number).arg(extension));
        if (QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink())
            continue;
        if (QFile::rename(record.value(avqdata_downloadPath).toString(), candidate))
            return candidate;
        *reason = QStringLiteral("%1 could not be stored in the temporary folder").arg(name);
        return QString();
    }
    *reason = QStringLiteral("no free name for %1").arg(name);
    return QString();
}

// Every plain file below the folder (links and hidden names left out), in a repeatable order.
QStringList avqdata_filesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator walk(folder, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        if (!QFileInfo(path).fileName().startsWith(QLatin1Char('.')))
            files << path;
    }
    std::sort(files.begin(), files.end());
    return files;
}

// A new private folder inside the parent for the files of one download, kept until the temporary
// folder goes.
QString avqdata_newFolder(const QString& parent, const QString& prefix)
{
    QTemporaryDir folder(QDir(parent).filePath(prefix + QStringLiteral("-XXXXXX")));
    if (!folder.isValid())
        return QString();
    folder.setAutoRemove(false);
    return folder.path();
}

// "stem.xml", then "stem-2.xml", "stem-3.xml" for the further files of one download.
QString avqdata_numberedName(const QString& stem, int number)
{
    return number <= 1 ? stem + QStringLiteral(".xml") : QStringLiteral("%1-%2.xml").arg(stem).arg(number);
}

// Pass 2 for one statement download: the files to hand to the ISO manager, each under the name made of
// the request's dates. An archive is unpacked into a private folder; a plain XML file is filed the same
// way, under the stem alone.
QList<AvqdataStatementFile> avqdata_unpackStatement(AvqdataFiling& filing, const QVariantMap& record,
                                                    const QString& stored, int kind)
{
    QList<AvqdataStatementFile> files;
    const QString storedName = QFileInfo(stored).fileName();
    QString stem = ZVNConnector::fileNameComponentWithFromDate(record.value(avqdata_fromDate).toString(),
                                                               record.value(avqdata_toDate).toString());
    if (stem.isNull())
        stem = QFileInfo(storedName).completeBaseName();
    const QString parent = QFileInfo(stored).absolutePath();
    QStringList members;
    QString reason;
    if (kind == avqdata_kindXml) {
        members << stored;
    } else {
        const std::optional<QString> extracted = Archive::extractToNewFolder(stored, parent, &reason);
        if (!extracted) {
            filing.fail(storedName, avqdata_logNotUnpacked, reason);
            return files;
        }
        members = avqdata_filesBelow(*extracted);
    }
    const QString target = avqdata_newFolder(parent, QStringLiteral("unzipped"));
    if (target.isNull()) {
        filing.fail(storedName, avqdata_logNotUnpacked, QStringLiteral("no private folder for the statements"));
        return files;
    }
    int number = 0;
    for (const QString& member : members) {
        const QString name = avqdata_numberedName(stem, ++number);
        const QString path = QDir(target).filePath(name);
        if (!QFile::rename(member, path)) {
            filing.fail(name, avqdata_logNotUnpacked,
                        QStringLiteral("%1 could not be moved to %2").arg(QFileInfo(member).fileName(), name));
            continue;
        }
        files << AvqdataStatementFile{path, name};
    }
    return files;
}

// The statements: stored, unpacked and handed to the ISO manager, which files each in its account's
// folder.
void avqdata_fileStatements(AvqdataFiling& filing)
{
    QList<AvqdataStatementFile> toFile;
    for (const QVariant& item : std::as_const(filing.statements)) {
        const QVariantMap record = item.toMap();
        const int kind = record.value(avqdata_contentType).toInt();
        QString reason;
        const QString stored =
            avqdata_store(record, filing.statementFolders.value(record.value(avqdata_iban).toString()), &reason);
        if (stored.isNull()) {
            filing.fail(avqdata_plainName(record), avqdata_logNotStored, reason);
            continue;
        }
        if (kind != avqdata_kindZip && kind != avqdata_kindOctets && kind != avqdata_kindXml)
            continue;
        toFile += avqdata_unpackStatement(filing, record, stored, kind);
    }
    filing.statementsReachedManager = !toFile.isEmpty();
    for (const AvqdataStatementFile& file : std::as_const(toFile)) {
        // A connection that is gone takes no results: the rest is not filed.
        if (ZVNConnector::workAbandoned())
            return;
        QByteArray bytes;
        QString reason;
        if (FileReading::readAtMost(file.path, avqdata_maximumStatementBytes, &bytes, &reason) !=
            FileReading::Outcome::Read) {
            filing.fail(file.name, avqdata_logRefused, reason);
            continue;
        }
        ZVNError error;
        if (!filing.isoManager || !filing.isoManager->addIsoDataNamedGetError(bytes, file.name, &error)) {
            filing.fail(file.name, avqdata_logRefused, error.isNull() ? QString() : error.localizedDescription());
            continue;
        }
        // Where the statements really lie: the folder of their own account, under the free name each got.
        filing.filed += filing.isoManager->filedPaths();
    }
}

// Whether the file is a PDF: its header in the first kilobyte, as readers look for it.
bool avqdata_isPdf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(1024).contains("%PDF-");
}

// The e-documents: stored, archives unpacked; every PDF is handed to the store on the main thread, any
// other file named as a failure.
void avqdata_prepareEDocuments(AvqdataFiling& filing)
{
    for (const QVariant& item : std::as_const(filing.eDocuments)) {
        const QVariantMap record = item.toMap();
        const int kind = record.value(avqdata_contentType).toInt();
        QString reason;
        const QString stored = avqdata_store(record, filing.eDocumentsFolder, &reason);
        if (stored.isNull()) {
            filing.fail(avqdata_plainName(record), avqdata_logNotStored, reason);
            continue;
        }
        QStringList candidates;
        if (kind == avqdata_kindPdf) {
            candidates << stored;
        } else if (kind == avqdata_kindZip || kind == avqdata_kindOctets) {
            const std::optional<QString> extracted =
                Archive::extractToNewFolder(stored, QFileInfo(stored).absolutePath(), &reason);
            if (!extracted) {
                filing.fail(QFileInfo(stored).fileName(), avqdata_logNotStored, QString());
                continue;
            }
            candidates = avqdata_filesBelow(*extracted);
        }
        for (const QString& path : std::as_const(candidates)) {
            if (avqdata_isPdf(path))
                filing.pdfs << path;
            else
                filing.fail(QFileInfo(path).fileName(), avqdata_logNotStored,
                            QStringLiteral("%1 is no PDF").arg(QFileInfo(path).fileName()));
        }
    }
}

// The first notification of a 422 answer when its code is the no-data code: its message; null otherwise.
QString avqdata_noDataMessage(const HttpResponse& response)
{
    if (response.status != 422)
        return QString();
    QString error;
    const QVariantList notifications =
        ZVNConnectorAVALOQ::jsonObjectWithResponseDataGetError(response.body, &error)
            .toMap()
            .value(QStringLiteral("notifications"))
            .toList();
    if (notifications.isEmpty())
        return QString();
    const QVariantMap first = notifications.first().toMap();
    bool isNumber = false;
    const qint64 code = first.value(QStringLiteral("code")).toString().trimmed().toLongLong(&isNumber);
    if (!isNumber || code != avqdata_noDataCode)
        return QString();
    const QString message = first.value(QStringLiteral("message")).toString();
    return message.isNull() ? QStringLiteral("") : message;
}

// The downloaded files of the records that are still where the download left them.
void avqdata_removeDownloads(const QVariantList& records)
{
    for (const QVariant& record : records)
        QFile::remove(record.toMap().value(avqdata_downloadPath).toString());
}

// Whether a download brought a file with something in it (an empty one is removed).
bool avqdata_hasFile(const HttpResponse& response, const QString& filePath)
{
    if (!response.ok() || filePath.isEmpty())
        return false;
    if (QFileInfo(filePath).size() > 0)
        return true;
    QFile::remove(filePath);
    return false;
}

} // namespace

struct ZVNConnectorAVALOQ::DataFiling : AvqdataFiling
{
};

// --- Requests ----------------------------------------------------------------------------------------------

namespace {

// A download request of the REST service: the path's query fields each percent-encoded, the platform's
// headers, and the session's XSRF token for that address when there is one.
HttpRequest avqdata_downloadRequest(ZVNConnectorAVALOQ& connector, const QString& path,
                                    const HttpFields& fields)
{
    const QUrl url = HttpRequest::urlWithQuery(QUrl(connector.restBaseURLString() + path), fields);
    HttpRequest request = connector.avaloqRequestWithURL(url);
    connector.setXsrfHeaderInRequest(request);
    return request;
}

} // namespace

void ZVNConnectorAVALOQ::downloadEDocuments()
{
    eDocumentsDownloadRequestForAccount(iban());
}

void ZVNConnectorAVALOQ::eDocumentsDownloadRequestForAccount(const QString& iban)
{
    ZVNDatesForRequests* dates = datesForRequestsManager();
    const QString from = dates ? dates->eDocumentsFromDateForAVALOQRequestForAccount(iban) : QString();
    if (from.isEmpty()) {
        downloadAbstracts();
        return;
    }
    const QString to = dates->toDateForAVALOQRequest();
    const HttpRequest request = avqdata_downloadRequest(
        *this, edocUrlString(),
        {{QStringLiteral("dateFrom"), from}, {QStringLiteral("dateTo"), to}, {QStringLiteral("afp-lang"), language()}});
    sendDownloadRequest(request, QStringLiteral("E-documents download request"), 0, nullptr,
                        [this, from, to](const HttpResponse& response, const QString& filePath) {
                            dealEDocumentsDownloadResponse(response, filePath, from, to);
                        });
}

void ZVNConnectorAVALOQ::dealEDocumentsDownloadResponse(const HttpResponse& response, const QString& filePath,
                                                        const QString& fromDate, const QString& toDate)
{
    if (!avqdata_hasFile(response, filePath)) {
        if (dealDownloadWithoutFile(response))
            downloadAbstracts();
        return;
    }
    const int kind = contentTypeInURLResponse(response);
    // Answers of other kinds (a JSON or HTML page) hold no document.
    if (kind == avqdata_kindZip || kind == avqdata_kindPdf || kind == avqdata_kindOctets)
        downloadsToPostProcess().append(QVariantMap{{avqdata_fromDate, fromDate},
                                                    {avqdata_toDate, toDate},
                                                    {avqdata_fileName, fileNameInURLResponse(response)},
                                                    {avqdata_downloadPath, filePath},
                                                    {avqdata_contentType, kind},
                                                    {avqdata_type, avqdata_eDocument}});
    else
        QFile::remove(filePath);
    downloadAbstracts();
}

void ZVNConnectorAVALOQ::downloadAbstracts()
{
    ZVNDatesForRequests* dates = datesForRequestsManager();
    while (!accountsToDecrement().isEmpty()) {
        const std::shared_ptr<MyAccount> account = accountsToDecrement().takeLast();
        const QString iban = account ? account->myIBAN() : QString();
        bool needed = false;
        if (!iban.isEmpty() && dates && !dates->fromDateForAVALOQRequestForAccount(iban, &needed).isEmpty() &&
            needed) {
            camt053FilesDownloadRequestForAccount(iban);
            return;
        }
    }
    finalizeDownloads();
}

void ZVNConnectorAVALOQ::camt053FilesDownloadRequestForAccount(const QString& iban)
{
    ZVNDatesForRequests* dates = datesForRequestsManager();
    bool needed = false;
    const QString from = dates ? dates->fromDateForAVALOQRequestForAccount(iban, &needed) : QString();
    const QString to = dates ? dates->toDateForAVALOQRequest() : QString();
    if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
        sheet->updateGetBalancesInProgressWithMessage(
            avqdata_misc("getAccountDataInProgressMessage").arg(iban));
    const HttpRequest request = avqdata_downloadRequest(*this, camt053UrlString(),
                                                        {{QStringLiteral("dateFrom"), from},
                                                         {QStringLiteral("dateTo"), to},
                                                         {QStringLiteral("accountNumber"), iban},
                                                         {QStringLiteral("afp-lang"), language()}});
    sendDownloadRequest(request, QStringLiteral("CAMT053 download request"), 0, nullptr,
                        [this, from, to, iban](const HttpResponse& response, const QString& filePath) {
                            dealCamt053FilesDownloadResponse(response, filePath, from, to, iban);
                        });
}

void ZVNConnectorAVALOQ::dealCamt053FilesDownloadResponse(const HttpResponse& response, const QString& filePath,
                                                          const QString& fromDate, const QString& toDate,
                                                          const QString& iban)
{
    if (!avqdata_hasFile(response, filePath)) {
        if (dealDownloadWithoutFile(response))
            downloadAbstracts();
        return;
    }
    downloadsToPostProcess().append(QVariantMap{{avqdata_iban, iban},
                                                {avqdata_fromDate, fromDate},
                                                {avqdata_toDate, toDate},
                                                {avqdata_fileName, fileNameInURLResponse(response)},
                                                {avqdata_downloadPath, filePath},
                                                {avqdata_contentType, contentTypeInURLResponse(response)},
                                                {avqdata_type, avqdata_camt053}});
    downloadAbstracts();
}

bool ZVNConnectorAVALOQ::dealDownloadWithoutFile(const HttpResponse& response)
{
    const QString noData = avqdata_noDataMessage(response);
    if (!noData.isNull()) {
        logBankMessageOfType(avqdata_misc("AVALOQ_NO_DATA_ERROR_422").arg(avqdata_noDataCode).arg(noData),
                             avqdata_logNoData);
        return true;
    }
    // The transport's error; else the status's message, or the status's text.
    QString message;
    if (!response.ok() && response.error != HttpErrorKind::HttpStatus)
        message = response.errorString;
    else
        httpStatusCodeIsOkInURLResponse(&response, &message);
    if (message.isEmpty())
        message = ZVNHttpStatusTexts::localizedStringForStatusCode(response.status);
    // Nothing of this connection is filed: every store keeps what it had.
    avqdata_removeDownloads(downloadsToPostProcess());
    downloadsToPostProcess().clear();
    clearTemporaryDownloadsDirectory();
    displayMessageForInfo(
        {{QStringLiteral("type"), QStringLiteral("ZVNFileDownloadError")}, {QStringLiteral("message"), message}});
    if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
        sheet->goPaneLoginAndPassword();
    return false;
}

// --- Filing ------------------------------------------------------------------------------------------------

void ZVNConnectorAVALOQ::finalizeDownloads()
{
    QVariantList statements;
    QVariantList eDocuments;
    for (const QVariant& item : std::as_const(downloadsToPostProcess())) {
        const QString type = item.toMap().value(avqdata_type).toString();
        (type == avqdata_camt053 ? statements : eDocuments) << item;
    }
    downloadsToPostProcess().clear();
    if (statements.isEmpty() && eDocuments.isEmpty()) {
        endDataPhase();
        return;
    }
    if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
        sheet->updateGetBalancesInProgressWithMessage(avqdata_misc("processDownloadedDataMessage"));
    auto filing = std::make_shared<DataFiling>();
    filing->statements = statements;
    filing->eDocuments = eDocuments;
    filing->isoManager = isoManager();
    for (const QVariant& item : std::as_const(statements)) {
        const QString account = item.toMap().value(avqdata_iban).toString();
        filing->statementFolders.insert(account, temporaryCAMT053DownloadDirectoryPathForAccount(account));
    }
    filing->eDocumentsFolder = temporaryEDocumentsDownloadDirectoryPathForAccount(iban());
    // The passes read and write files only; the connector is touched again on the main thread alone.
    QPointer<ZVNConnectorAVALOQ> self(this);
    runOnWorker([self, filing] {
        {
            // Each statement's rename made durable once per folder, before the files are reported.
            const AtomicFile::FolderSyncBatch folderSyncs;
            avqdata_fileStatements(*filing);
            avqdata_prepareEDocuments(*filing);
        }
        onMainThread([self, filing] {
            if (self)
                self->finishFiling(*filing);
        });
    });
}

void ZVNConnectorAVALOQ::finishFiling(const DataFiling& filing)
{
    for (const QString& path : filing.filed)
        toMT940DowloadsSuccessesAndFailuresAddPath(path, true);
    for (const QString& name : filing.failures)
        toMT940DowloadsSuccessesAndFailuresAddPath(name, false);
    for (const auto& [type, message] : filing.log)
        logBankMessageOfType(message, type);
    if (!filing.statements.isEmpty() && !filing.statementsReachedManager)
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            QStringLiteral("Unexpected: [filesToProcessIntoZolvan count] == 0"),
            "-[ZVNConnectorAVALOQ finalizeCAMT053Downloads:]");
    if (!filing.eDocuments.isEmpty()) {
        qint64 filed = 0;
        // A document the store holds from an earlier connection is neither new nor a failure: the result
        // line counts only the others.
        qint64 known = 0;
        ZVNEDocumentsImport store(ZVNEDocumentsManager::sharedEDocumentsManager());
        const ZVNEDocumentRules& rules = ZVNEDocumentRules::connectorBase();
        for (const QString& path : filing.pdfs) {
            // The document's own account, when the name or the text names one of the user's; else the
            // connection's.
            QString account = ownIBANForAccount(rules.ibanInEDocumentFileNameOrFileAtPath(path));
            if (account.isEmpty())
                account = iban();
            bool alreadyKnown = false;
            if (store.addEDocumentFromPDFDataAtPathIbanBank(path, account, bank(), &alreadyKnown))
                ++filed;
            else if (alreadyKnown)
                ++known;
        }
        finalizeEDocumentsNoThreadGeneric();
        if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
            sheet->displayEDocumentsDownloadResultMessage(eDocumentsFiledText(filed, filing.pdfs.size() - known));
    }
    avqdata_removeDownloads(filing.statements + filing.eDocuments);
    clearTemporaryDownloadsDirectory();
    endDataPhase();
}

void ZVNConnectorAVALOQ::endDataPhase()
{
    ZVNConnectorSheet* sheet = connectorDelegatesManager();
    if (sheet)
        sheet->displayAccountsBalances(mt940Successes(), mt940Failures());
    if (sheet && sheet->isGetBalancesOnly())
        logoff();
}

void ZVNConnectorAVALOQ::clearTemporaryDownloadsDirectory()
{
    QStringList ibans{iban()};
    for (const auto& account : accounts())
        if (account)
            ibans << account->myIBAN();
    ibans.removeDuplicates();
    for (const QString& account : std::as_const(ibans)) {
        if (account.isEmpty())
            continue;
        clearTemporaryCAMT053DownloadDirectoryPathForAccount(account);
        clearTemporaryEDocumentsDownloadDirectoryPathForAccount(account);
    }
}
