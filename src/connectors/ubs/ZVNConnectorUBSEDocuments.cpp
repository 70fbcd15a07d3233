// The two further downloads of the UBS OFX service: statements as camt.053 files and e-documents (PDF).
// Both are switched off by the connector's settings (wantsCamt053Downloads(), wantsEDocuments()), so no
// connection takes them today; they are kept working for the day the bank's service is used for them.
//
// camt.053: a file list for the connection's own account, one download per listed account, the zip of
// the files handed to the ISO manager, which files each statement in its own account's folder. E-documents:
// a list per account of the contract, one download per new document, each filed in the e-documents store
// under its own account. The bank's names and account numbers never become paths: a document of no own
// account is not filed, and file names are made plain before use.
#include "connectors/ubs/ZVNConnectorUBS.h"

#include "connection/ZVNConnectorSheet.h"
#include "connection/ZVNDatesForRequests2.h"
#include "connection/ZVNEDocumentRules.h"
#include "connectors/ubs/ZVNXMLParserUBS.h"
#include "database/ZVNEDocument.h"
#include "database/ZVNEDocumentsManager.h"
#include "foundation/Localization.h"
#include "foundation/StringExtensions.h"
#include "foundation/ZVNError.h"
#include "platform/HttpSession.h"
#include "platform/XmlElement.h"
#include "statements/iso20022/ZVNISOManager.h"

namespace {

constexpr qint64 ubse_logFailed = 4;
constexpr qint64 ubse_logBankStatus = 17;
constexpr qint64 ubse_logEDocumentFailed = 18;

// Stands in the failures list where a file path or an IBAN would, when no account or file can be
// named, and also opens the camt.053 log message.
const QString ubse_connectionError = QStringLiteral("Connection error");

// A missing key gives an empty string, so callers test for emptiness and need no separate check
// that the key exists.
QString ubse_text(const QVariantMap& record, const char* key)
{
    return record.value(QLatin1String(key)).toString();
}

// Brings IBANs to one form before they are compared: "ch93 0076 2011" becomes "CH9300762011". The
// argument is copied first, because remove() changes the string it is called on.
QString ubse_compact(const QString& text)
{
    return QString(text).remove(QLatin1Char(' ')).toUpper();
}

// The camt.053 answer's failure (that of its exchange, else of its content) recorded (an error status kept
// for inspection as "xml"); true when the answer may be read.
bool ubse_camtAnswerIsReadable(ZVNConnectorUBS& connector, const QString& failure,
                               const HttpResponse& response, const ZVNXMLParserUBS& parser)
{
    // The test is for null, not empty: exchangeFailureText() answers null when there is something
    // to read, so a failure with an empty text still stops here. It comes first because without a
    // proper exchange the body says nothing about the bank's status.
    if (!failure.isNull()) {
        connector.toMT940DowloadsSuccessesAndFailuresAddPath(ubse_connectionError, false);
        connector.logBankMessageOfType(ubse_connectionError + QStringLiteral(": ") + failure, ubse_logFailed);
        return false;
    }
    QString message;
    // A status of 0 is not enough: a page that is no OFX document must not pass either. In that
    // case the message may be empty, and the general "unreadable" text takes its place.
    if (parser.ofxStatusCodeGetMessage(&message) != 0 || parser.rootName() != QLatin1String("OFX")) {
        connector.quarantineAnswer(
            response.body, QStringLiteral("xml"),
            message.isEmpty() ? localizedMiscString(QStringLiteral("ubsStatementAnswerUnreadableMessage"))
                              : message);
        return false;
    }
    return true;
}

// The e-document answer's failure written to the bank log; true when the answer may be read.
bool ubse_eDocumentsAnswerIsReadable(ZVNConnectorUBS& connector, const QString& failure,
                                     const ZVNXMLParserUBS& parser)
{
    if (!failure.isNull()) {
        connector.logBankMessageOfType(QStringLiteral("UBS connection error:%1").arg(failure),
                                       ubse_logEDocumentFailed);
        return false;
    }
    // The root is checked before the status, so an answer that is no OFX document is reported by
    // the parser's error or, when it parsed well, by the name of its root element.
    if (parser.rootName() != QLatin1String("OFX")) {
        connector.logBankMessageOfType(
            localizedMiscString(QStringLiteral("errorDownloadingMessages"))
                .arg(parser.xmlParserError().isEmpty() ? parser.rootName() : parser.xmlParserError()),
            ubse_logEDocumentFailed);
        return false;
    }
    QString message;
    // Logged under the bank status type with the bank's own message, unlike the two failures
    // above. The caller goes on with the next list or document in all three cases.
    if (parser.ofxStatusCodeGetMessage(&message) != 0) {
        connector.logBankMessageOfType(message, ubse_logBankStatus);
        return false;
    }
    return true;
}

} // namespace

// --- camt.053
// ------------------------------------------------------------------------------------------------

void ZVNConnectorUBS::camt053AbstractsDownloadFileListsRequestForAccounts(const QVariantList& accounts)
{
    // Without an IBAN on the connection no record can match, and the loop falls through to the
    // finalizing call below.
    const QString own = ubse_compact(iban());
    for (const QVariant& value : accounts) {
        const QVariantMap record = value.toMap();
        QString accountIBAN = ubse_compact(ubse_text(record, "iban"));
        if (accountIBAN.isEmpty())
            accountIBAN = ownIBANForAccount(ubse_text(record, "account"));
        if (!own.isEmpty() && accountIBAN == own) {
            // Remembered for finalizeCAMT053Downloads(), which names this account when a zip
            // cannot be filed. The return after the request keeps it to one account per
            // connection, even if the bank lists the account twice.
            camtAccountIBAN_ = own;
            camt053AbstractDownloadFileListRequestForOneAccount(record);
            return;
        }
    }
    // None is the connection's own: nothing to ask, and the sheet is not left waiting.
    finalizeCAMT053Downloads();
}

// Asks which camt.053 files the bank holds for one account. The account record must carry
// "clearing", "account", "type" and "date"; a missing one goes out as an empty value.
QByteArray ZVNConnectorUBS::downloadCamtFileListRequestPostDataForAccount(const QVariantMap& account) const
{
    XmlElement camtSet(QStringLiteral("UBS.CAMTMSGSRQV1"));
    XmlElement& transaction = camtSet.addElement(QStringLiteral("UBS.CAMTLISTTRNRQ"));
    // A fresh TRNUID per request: uniqueID() joins the time to a process-wide counter, so two
    // requests built within the same millisecond still differ.
    transaction.add(QStringLiteral("TRNUID"), uniqueID());
    XmlElement& request = transaction.addElement(QStringLiteral("UBS.CAMTLISTRQ"));
    addBankAccountFrom(request, ubse_text(account, "clearing"), ubse_text(account, "account"),
                       ubse_text(account, "type"));
    request.add(QStringLiteral("UBS.CAMTORDERTYPE"), QStringLiteral("Z53"));
    // The period starts at the account's own "date" and ends at the date the connection's date
    // manager gives; without a manager the end is sent empty.
    request.addElement(QStringLiteral("UBS.CAMTDATE"))
        .add(QStringLiteral("UBS.CAMTUP"), ubse_text(account, "date"))
        .add(QStringLiteral("UBS.CAMTTO"),
             datesForRequestsManager_ ? datesForRequestsManager_->toDateForRequest() : QString());
    // Files already marked as read are asked for along with the unread ones, so a file fetched
    // once before can be listed again.
    request.add(QStringLiteral("UBS.INCLUDEUNREAD"), QStringLiteral("Y"))
        .add(QStringLiteral("UBS.INCLUDEREAD"), QStringLiteral("Y"));
    return ofxRequestData(camtSet);
}

void ZVNConnectorUBS::camt053AbstractDownloadFileListRequestForOneAccount(const QVariantMap& account)
{
    if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
        sheet->updateGetBalancesInProgressWithMessage(
            localizedMiscString(QStringLiteral("getAccountDataInProgressMessagePacked")));
    postOFXRequest(downloadCamtFileListRequestPostDataForAccount(account), ofxAPIHeaders(true),
                   QStringLiteral("camt.053 list"), [this](const HttpResponse& response) {
                       dealCamt053AbstractDownloadFileListResponse(response);
                   });
}

// Either starts the file downloads or finalizes at once. A new way out of this method must do one
// of the two, or the sheet gets no result and a download-only connection is not logged off.
void ZVNConnectorUBS::dealCamt053AbstractDownloadFileListResponse(const HttpResponse& response)
{
    const ZVNXMLParserUBS parser(response.body);
    if (!ubse_camtAnswerIsReadable(*this, exchangeFailureText(response), response, parser)) {
        finalizeCAMT053Downloads();
        return;
    }
    const std::optional<QVariantList> infos = parser.camt053FileListInfos();
    // A list that could not be read and a list without files are treated alike: a failure is
    // recorded, so the sheet has something to show instead of an empty result.
    if (!infos || infos->isEmpty()) {
        toMT940DowloadsSuccessesAndFailuresAddPath(ubse_connectionError, false);
        finalizeCAMT053Downloads();
        return;
    }
    downloadCamt053FilesWithInfos(*infos);
}

void ZVNConnectorUBS::downloadCamt053FilesWithInfos(const QVariantList& infos)
{
    // Set before the first request goes out, since each answer counts it down: with three infos it
    // runs 3, 2, 1, 0 and the last answer finalizes, whatever order they come in. The list must
    // not be empty, because without an answer nothing would finalize; the caller has checked that.
    camtFilesAwaited_ = infos.size();
    for (const QVariant& info : infos)
        downloadCamt053FileRequestForInfo(info.toMap());
}

QByteArray ZVNConnectorUBS::downloadCamt053FileRequestPostDataForInfo(const QVariantMap& info) const
{
    XmlElement camtSet(QStringLiteral("UBS.CAMTMSGSRQV1"));
    XmlElement& transaction = camtSet.addElement(QStringLiteral("UBS.CAMTDLTRNRQ"));
    transaction.add(QStringLiteral("TRNUID"), uniqueID());
    XmlElement& request = transaction.addElement(QStringLiteral("UBS.CAMTDLRQ"));
    // The keys differ from those of the list request: "bankid" and "acctid" come from the bank's
    // file list, "clearing" and "account" from the account record.
    addBankAccountFrom(request, ubse_text(info, "bankid"), ubse_text(info, "acctid"),
                       QStringLiteral("CHECKING"));
    request.add(QStringLiteral("UBS.CAMTORDERTYPE"), QStringLiteral("Z53"));
    // The file ids are the keys of this map; the values are not used here. One request names every
    // id of the info, so a single answer brings them together.
    const QVariantMap files = info.value(QStringLiteral("ubscamtids")).toMap();
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        request.add(QStringLiteral("UBS.CAMTID"), it.key());
    return ofxRequestData(camtSet);
}

void ZVNConnectorUBS::downloadCamt053FileRequestForInfo(const QVariantMap& info)
{
    // The info is captured by value, because the answer arrives when the map made in the caller's
    // loop is gone. It travels with the answer so that the content can be joined to the right
    // entry.
    postOFXRequest(downloadCamt053FileRequestPostDataForInfo(info), ofxAPIHeaders(true),
                   QStringLiteral("camt.053 file"), [this, info](const HttpResponse& response) {
                       dealCamt053AbstractDownloadFileResponseInfoInRequest(response, info);
                   });
}

void ZVNConnectorUBS::dealCamt053AbstractDownloadFileResponseInfoInRequest(const HttpResponse& response,
                                                                           const QVariantMap& info)
{
    const ZVNXMLParserUBS parser(response.body);
    // An answer that fails here, or has no content, is still counted below. If a failed one left
    // early, the count would not reach 0 and the files already received would not be filed.
    // Answers are handled on the main thread, so the counter needs no lock.
    if (ubse_camtAnswerIsReadable(*this, exchangeFailureText(response), response, parser)) {
        const std::optional<QVariantMap> file = parser.camt053FileInfo();
        const QString content = file ? ubse_text(*file, "ubscamt") : QString();
        if (content.isEmpty()) {
            toMT940DowloadsSuccessesAndFailuresAddPath(ubse_connectionError, false);
        } else {
            // The content joins a copy of the list entry under "ubscamt", still as base64 text;
            // finalizeCAMT053Downloads() decodes it.
            QVariantMap completed = info;
            completed.insert(QStringLiteral("ubscamt"), content);
            downloadsToPostProcess() << completed;
        }
    }
    // The files are filed once every answer is in.
    if (--camtFilesAwaited_ <= 0)
        finalizeCAMT053Downloads();
}

// The common end of the camt.053 path, reached after the last file, after a failed list and when
// no account matched. In the last two cases nothing was collected in this path, and the steps
// after the loop still bring the sheet its result.
void ZVNConnectorUBS::finalizeCAMT053Downloads()
{
    // The button stays disabled while files are being filed; displayAccountsBalances() enables it
    // again.
    if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
        sheet->disablePaneBalanceResultOKButton();
    const std::shared_ptr<ZVNISOManager> manager = isoManager();
    for (const QVariant& value : std::as_const(downloadsToPostProcess())) {
        const QVariantMap info = value.toMap();
        // fromBase64() skips characters outside the base64 alphabet, such as line breaks in the
        // XML text. An empty content gives an empty array, which takes the failure branch below.
        const QByteArray zip = QByteArray::fromBase64(ubse_text(info, "ubscamt").toLatin1());
        // The ISO manager unpacks the zip with its archive limits and files each statement in the
        // folder of the account it names, under a plain name of its own.
        ZVNError error;
        if (manager && !zip.isEmpty() &&
            manager->addIsoDataNamedGetError(zip, QStringLiteral("UBS_CAMT053.zip"), &error)) {
            // One zip can hold several statements, so each path the manager filed is recorded as a
            // success of its own.
            for (const QString& path : manager->filedPaths())
                toMT940DowloadsSuccessesAndFailuresAddPath(path, true);
        } else {
            // There is no path to show for a zip that was not filed, so the account's IBAN stands
            // in for it.
            toMT940DowloadsSuccessesAndFailuresAddPath(
                camtAccountIBAN_.isEmpty() ? ubse_connectionError : camtAccountIBAN_, false);
            // The error's description is preferred; the manager's own account of the failure is
            // the fallback when the error is null or has no text.
            QString reason = error.isNull() ? QString() : error.localizedDescription();
            if (reason.isEmpty() && manager)
                reason = manager->filingFailure();
            logBankMessageOfType(reason, ubse_logFailed);
        }
    }
    // Emptied before the result is shown, so that a later run on this connection does not file the
    // same zips a second time.
    downloadsToPostProcess().clear();
    displayAccountsBalances();
    // A download-only connection has nothing more to send. Otherwise the session stays open for
    // what the user does next, such as the payment upload.
    if (isDownloadOnly())
        logoff();
}

void ZVNConnectorUBS::displayAccountsBalances()
{
    // Shows failures as well as successes, and the button is enabled in both cases, so the user
    // can leave the pane after a failed download.
    if (ZVNConnectorSheet* sheet = connectorDelegatesManager()) {
        sheet->enablePaneBalanceResultOKButton();
        sheet->displayAccountsBalances(mt940Successes(), mt940Failures());
    }
}

QString ZVNConnectorUBS::dateStringForFileFromDateStringForRequest(const QString& date)
{
    // Keeps the day and drops the time: "20240131093000" becomes "20240131". A text of eight
    // characters or fewer comes back unchanged.
    return date.left(8);
}

// --- E-documents
// ---------------------------------------------------------------------------------------------

void ZVNConnectorUBS::getInitialEDocumentsRequest()
{
    if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
        sheet->updateGetBalancesInProgressWithMessage(
            localizedMiscString(QStringLiteral("getEDocumentsListInProgressMessage")));
    getEDocumentsLists();
}

// One step of a loop driven by the answers: it takes an account off the list and asks for its
// documents, and dealEDocumentsListDownloadResponse() calls it again. Once the list is empty the
// downloads begin. The accounts are used up on the way, so another run needs the list filled
// again.
void ZVNConnectorUBS::getEDocumentsLists()
{
    if (accountsForEDocuments_.isEmpty()) {
        eDocumentsDownloaded = 0;
        // The total is fixed here, after the last list and before the first download, because
        // downloadEDocuments() shortens the queue as it goes.
        initialEDocumentsToDownloadCount = eDocumentsToDownload().size();
        downloadEDocuments();
        return;
    }
    // Kept in a member because the answer handler needs to know whose list it reads. This holds as
    // long as one list request is under way at a time.
    eDocumentsAccount_ = accountsForEDocuments_.takeFirst().toMap();
    getEDocumentsListRequestForAccount(eDocumentsAccount_);
}

QByteArray ZVNConnectorUBS::getEDocumentsListRequestPostDataForAccount(const QVariantMap& account) const
{
    XmlElement documentsSet(QStringLiteral("UBS.EDOCMSGSRQV1"));
    XmlElement& transaction = documentsSet.addElement(QStringLiteral("UBS.EDOCLISTTRNRQ"));
    transaction.add(QStringLiteral("TRNUID"), uniqueID());
    transaction.addElement(QStringLiteral("UBS.EDOCLISTRQ"))
        .add(QStringLiteral("UBS.EDOCSTATUS"), QStringLiteral("DOCUMENT_STATUS_ALL"))
        .add(QStringLiteral("DTUP"), QString(""))
        .add(QStringLiteral("DTTO"), QString(""))
        .add(QStringLiteral("UBS.EDOCGROUP"), QString(""))
        .add(QStringLiteral("UBS.EDOCTYPE"), QString(""))
        .add(QStringLiteral("UBS.EDOCOBJECT"),
             eDocObjectWithAccountClearing(ubse_text(account, "account"), ubse_text(account, "clearing")));
    return ofxRequestData(documentsSet);
}

void ZVNConnectorUBS::getEDocumentsListRequestForAccount(const QVariantMap& account)
{
    postOFXRequest(getEDocumentsListRequestPostDataForAccount(account), ofxAPIHeaders(false),
                   QStringLiteral("E-documents list"),
                   [this](const HttpResponse& response) { dealEDocumentsListDownloadResponse(response); });
}

void ZVNConnectorUBS::dealEDocumentsListDownloadResponse(const HttpResponse& response)
{
    const ZVNXMLParserUBS parser(response.body);
    if (ubse_eDocumentsAnswerIsReadable(*this, exchangeFailureText(response), parser)) {
        // An error does not stop the reading: it is logged, and the entries that came with it are
        // still queued.
        QVariantMap error;
        const QVariantMap entries = parser.eDocumentsInfosGetErrorDictionary(&error);
        if (!error.isEmpty())
            logBankMessageOfType(localizedMiscString(QStringLiteral("errorDownloadingMessages"))
                                     .arg(ubse_text(error, "title")),
                                 ubse_logEDocumentFailed);
        // Documents are filed under the account's own folder: one of no own account is not fetched.
        const QString folder = ownIBANForUBSAccount(ubse_text(eDocumentsAccount_, "account"));
        ZVNEDocumentsManager& store = ZVNEDocumentsManager::sharedEDocumentsManager();
        for (auto it = entries.cbegin(); it != entries.cend() && !folder.isNull(); ++it) {
            // Skips what is already in the store and what an earlier list of this connection has
            // queued. A document listed under two accounts is therefore fetched once and belongs
            // to the account whose list came first.
            if (store.doesEDocumentExistForBankID(it.key()) || eDocumentsMappings().contains(it.key()))
                continue;
            QVariantMap mapped = it.value().toMap();
            // Replaces an account number the entry may carry with the own account's IBAN, which
            // finalizeEDocuments() later uses as the directory.
            mapped.insert(QStringLiteral("ACCTID"), folder);
            // The mapping outlives the queue: the id leaves eDocumentsToDownload() when it is
            // requested, while the entry is needed again when the content arrives.
            eDocumentsMappings().insert(it.key(), mapped);
            eDocumentsToDownload() << it.key();
        }
    }
    // A list that failed leaves the other accounts' lists to come.
    getEDocumentsLists();
}

// Works through the queue one document at a time, called again by dealEDocumentDownloadResponse()
// after each answer. When the queue is empty it hands the connection on to its next task.
void ZVNConnectorUBS::downloadEDocuments()
{
    if (!eDocumentsToDownload().isEmpty()) {
        const QString id = eDocumentsToDownload().takeFirst().toString();
        // Counted before the message is built, so with three documents the first reads 1 of 3.
        ++eDocumentsDownloaded;
        if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
            sheet->updateGetBalancesInProgressWithMessage(
                localizedMiscString(QStringLiteral("getEDocumentsInProgressCountedMessage"))
                    .arg(eDocumentsDownloaded)
                    .arg(initialEDocumentsToDownloadCount));
        getEDocumentsRequestWithDocumentID(id);
        return;
    }
    // The order matters: a wish for balances goes before a payment upload, and the session is
    // logged off when neither is wanted or there is no sheet to ask. The contents fetched so far
    // are not filed here; they wait in eDocumentsToParse() for finalizeEDocuments().
    ZVNConnectorSheet* sheet = connectorDelegatesManager();
    if (sheet && sheet->wantsAccountsBalances())
        multipleAbstractsDownloadFileRequestsForCurrentContract();
    else if (sheet && sheet->wantsPaymentsDataUpload())
        uploadPaymentsFileImmediately();
    else
        logoff();
}

QByteArray ZVNConnectorUBS::getEDocumentsRequestPostDataWithDocumentID(const QString& documentID) const
{
    XmlElement documentsSet(QStringLiteral("UBS.EDOCMSGSRQV1"));
    XmlElement& transaction = documentsSet.addElement(QStringLiteral("UBS.EDOCDLTRNRQ"));
    transaction.add(QStringLiteral("TRNUID"), uniqueID());
    // One id per request, so a failed answer costs one document and not the whole batch.
    transaction.addElement(QStringLiteral("UBS.EDOCDLRQ/UBS.EDOCLIST"))
        .add(QStringLiteral("UBS.EDOCRETAINEDID"), documentID);
    return ofxRequestData(documentsSet);
}

void ZVNConnectorUBS::getEDocumentsRequestWithDocumentID(const QString& documentID)
{
    postOFXRequest(getEDocumentsRequestPostDataWithDocumentID(documentID), ofxAPIHeaders(false),
                   QStringLiteral("E-document"),
                   [this](const HttpResponse& response) { dealEDocumentDownloadResponse(response); });
    if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
        sheet->updateGetBalancesInProgressWithMessage(
            localizedMiscString(QStringLiteral("getEDocumentsInProgressMessage")));
}

void ZVNConnectorUBS::dealEDocumentDownloadResponse(const HttpResponse& response)
{
    const ZVNXMLParserUBS parser(response.body);
    if (ubse_eDocumentsAnswerIsReadable(*this, exchangeFailureText(response), parser)) {
        QVariantMap error;
        const QVariantMap contents = parser.eDocumentsGetErrorDictionary(&error);
        if (!error.isEmpty())
            logBankMessageOfType(localizedMiscString(QStringLiteral("errorDownloadingMessages"))
                                     .arg(ubse_text(error, "title")),
                                 ubse_logEDocumentFailed);
        for (auto it = contents.cbegin(); it != contents.cend(); ++it) {
            // Content is taken for listed ids alone: without a mapping there is no own account to
            // file it under.
            if (!eDocumentsMappings().contains(it.key()))
                continue;
            // Joins the list entry (name, date, own account) and the content, still in base64,
            // into the one record that finalizeEDocuments() needs.
            QVariantMap record = eDocumentsMappings().value(it.key()).toMap();
            record.insert(QStringLiteral("UBS.EDOCCONTENT"), it.value());
            eDocumentsToParse() << record;
        }
    }
    // Goes on after a failure too. The id was taken off the queue before its request, so a
    // document that fails is not asked for again and the loop comes to an end.
    downloadEDocuments();
}

void ZVNConnectorUBS::finalizeEDocuments()
{
    // The documents fetched are filed in the store under their own account; then the lists learn of them.
    ZVNEDocumentsManager& store = ZVNEDocumentsManager::sharedEDocumentsManager();
    for (const QVariant& value : std::as_const(eDocumentsToParse())) {
        const QVariantMap record = value.toMap();
        // Fields of the list entry are read without a dot after "UBS", while the content key keeps
        // the dot because dealEDocumentDownloadResponse() inserted it that way. Changing one
        // spelling alone would leave the field empty.
        const QString id = ubse_text(record, "UBSEDOCRETAINEDID");
        // A PDF file begins with "%PDF", so the check below drops an error text or a damaged
        // content that decodes to something else.
        const QByteArray pdf = QByteArray::fromBase64(ubse_text(record, "UBS.EDOCCONTENT").toLatin1());
        // The list let only unknown documents through; one filed meanwhile is not filed twice.
        if (id.isEmpty() || !pdf.startsWith("%PDF") || store.eDocumentForUniqueID(id))
            continue;
        // The name given by the bank is tried first, then the document's id. The ending is
        // compared without regard to case: "Report.PDF" stays as it is, "Report" becomes
        // "Report.pdf".
        QString file = ZVNISOManager::fileNameFromOutside(ubse_text(record, "UBSEDOCNAME"));
        if (file.isEmpty())
            file = ZVNISOManager::fileNameFromOutside(id);
        if (!file.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
            file += QStringLiteral(".pdf");
        auto document = std::make_shared<ZVNEDocument>();
        document->setBank(bank());
        // The IBAN that the list handler put in place of the bank's number, so the directory does
        // not depend on text from the answer.
        document->setAccountForBankConnectionAsDirectory(ubse_text(record, "ACCTID"));
        // The title keeps the bank's wording unchanged; the file name is the one made plain.
        document->setTitle(ubse_text(record, "UBSEDOCNAME"));
        document->setFile(file);
        document->setType(ZVNEDocumentRules::Other);
        document->setUniqueIDFromBank(id);
        document->setDate(ZVNXMLParserUBS::dateWithString(ubse_text(record, "DTINSERT")));
        // A document that cannot be stored is logged by its file name, and the loop goes on with
        // the others.
        if (!store.addEDocumentPdfData(document, pdf))
            logBankMessageOfType(localizedMiscString(QStringLiteral("errorDownloadingMessages")).arg(file),
                                 ubse_logEDocumentFailed);
    }
    // Emptied whether or not a document was stored, so a second call does not work through the
    // same records again. The base's handler runs last, when the new documents are already in the
    // store.
    eDocumentsToParse().clear();
    ZVNConnector::finalizeEDocuments();
}

QString ZVNConnectorUBS::eDocObjectWithAccountClearing(const QString& account, const QString& clearing)
{
    // Split at the first dot: account "12345.67" with clearing "235" gives "0235-00012345.067". An
    // account without a dot gets the part "0", padded to "000": "12345678" gives
    // "0235-12345678.000".
    const qsizetype point = account.indexOf(QLatin1Char('.'));
    const QString number = point < 0 ? account : account.left(point);
    const QString suffix = point < 0 ? QStringLiteral("0") : account.mid(point + 1);
    // The three parts go into a single arg() call, which fills the places in one pass, so a
    // percent sign inside a value is not taken for a place to fill.
    return QStringLiteral("%1-%2.%3")
        .arg(stuffStringWithStringLengthAtBeginning(clearing, QStringLiteral("0"), 4, true),
             stuffStringWithStringLengthAtBeginning(number, QStringLiteral("0"), 8, true),
             stuffStringWithStringLengthAtBeginning(suffix, QStringLiteral("0"), 3, true));
}
