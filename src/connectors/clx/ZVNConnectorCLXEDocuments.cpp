// The CLX e-documents: in a download-only connection the bank's messages the store does not know yet are
// fetched after the login and filed as e-documents after the logout.
#include "connectors/clx/ZVNConnectorCLX.h"

#include "bills/ZVNBankAdviceAsPDF.h"
#include "binder/ZVNData.h"
#include "connection/ZVNConnectorSheet.h"
#include "connection/ZVNDownloadedFiles.h"
#include "connection/ZVNHttpStatusTexts.h"
#include "connection/ZVNSAXParser.h"
#include "connectors/clx/ZVNEDocumentRulesCLX.h"
#include "connectors/clx/ZVNXMLParserCLX.h"
#include "database/ZVNEDocumentsManager.h"
#include "foundation/Localization.h"
#include "platform/DateFormat.h"
#include "platform/HttpSession.h"
#include "rules/AccountRules.h"

#include <optional>

namespace {

// Bank-log types of the message list and of the fetched messages.
enum : qint64 {
    // Lists and single messages have separate types for the same outcome: a refusal is 36 for the
    // list and 14 for a message.
    docs_logLoginDone = 1,
    docs_logMessageNone = 13,
    docs_logMessageRefused = 14,
    docs_logMessageUnreadable = 15,
    docs_logFiled = 16,
    docs_logListNone = 35,
    docs_logListRefused = 36,
    docs_logListFailed = 37,
};

// The list's and the messages' answer codes besides 0.
constexpr qint64 docs_codeRefused = -1;
constexpr qint64 docs_codeNoMessages = 5000;

// Key of the maps queued in eDocumentsToParse(). Each map holds the id and either the data or the
// failure, which finalizeEDocuments() tells apart by the key present.
const QString& docs_idKey()
{
    static const QString key = QStringLiteral("id");
    return key;
}

const QString& docs_dataKey()
{
    static const QString key = QStringLiteral("data");
    return key;
}

const QString& docs_failureKey()
{
    static const QString key = QStringLiteral("failure");
    return key;
}

QString docs_misc(const char* key)
{
    return localizedMiscString(QString::fromLatin1(key));
}

// The list request and a message request share their fields; a message request names its id and asks
// for the contents.
HttpFields docs_messageQuery(const std::optional<QString>& documentID)
{
    HttpFields fields{{QStringLiteral("MsgType"), QStringLiteral("all")},
                      {QStringLiteral("MsgStatus"), QStringLiteral("all")},
                      {QStringLiteral("Download"), QStringLiteral("Abholen")},
                      {QStringLiteral("output"), QStringLiteral("xml")}};
    if (documentID)
        fields.append({QStringLiteral("PemeId"), *documentID});
    // "1" asks for the list without contents, "0" for the contents of the one message named above.
    fields.append({QStringLiteral("NoData"), documentID ? QStringLiteral("0") : QStringLiteral("1")});
    return fields;
}

// Known to the store: filed, or marked not to download. An id is not recorded as known before its message
// is filed, so one whose download or filing fails is fetched again by the next connection.
bool docs_isKnown(const ZVNEDocumentsManager& store, const QString& id)
{
    return store.isUniqueIDKnown(id) || store.allEDocumentsNotToDownload().contains(id);
}

// The failure text of an answer that did not arrive or arrived empty.
QString docs_transportFailure(const HttpResponse& response)
{
    // Callers come here when the request failed or the body is empty. A response that is ok
    // therefore has an empty body, and its status is all there is to report.
    if (!response.ok())
        return response.errorString;
    return ZVNHttpStatusTexts::localizedStringForStatusCode(response.status);
}

// The answer's code read by the list's records ("ErrorCode" of the last "MESSAGEDOWNLOAD_RESPONSE"); null
// when the answer cannot be read or names no code.
std::optional<qint64> docs_listCode(const QByteArray& data)
{
    ZVNSAXParser parser(data, QStringLiteral("MESSAGEDOWNLOAD_RESPONSE"), {QStringLiteral("ErrorCode")});
    if (!parser.parse() || parser.result().isEmpty())
        return std::nullopt;
    const QVariant code = parser.result().last().value(QStringLiteral("ErrorCode"));
    if (!code.isValid())
        return std::nullopt;
    bool ok = false;
    // Text that is no number gives null rather than 0, since 0 means success: " 5000 " reads as
    // 5000, "abc" as null.
    const qint64 value = code.toString().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// The ids of the list's records, trimmed, in order, each once.
QStringList docs_listIDs(const QByteArray& data)
{
    ZVNSAXParser parser(data, QStringLiteral("record"),
                        {QStringLiteral("PEME_ID"), QStringLiteral("SHME_SOURCE_TYPE"),
                         QStringLiteral("SHME_ACCOUNT_NO"), QStringLiteral("SHME_CUSTODY_ACCOUNT_NO"),
                         QStringLiteral("SHME_PORTFOLIO_NO")});
    QStringList ids;
    // An unreadable list gives no ids, the same as a list without records. The caller has already
    // read the error code from the same bytes.
    if (!parser.parse())
        return ids;
    for (const QVariantMap& record : parser.result()) {
        // Records with the ids " 17 ", "17" and "" give the single id "17", so one message is not
        // fetched twice in a connection.
        const QString id = record.value(QStringLiteral("PEME_ID")).toString().trimmed();
        if (!id.isEmpty() && !ids.contains(id))
            ids.append(id);
    }
    return ids;
}

// A name the store takes for a PDF: one plain name (no folder, no control character), ending ".pdf".
QString docs_pdfFileName(const QString& proposed, const QString& id)
{
    QString name = ZVNDownloadedFiles::plainDownloadName(
        proposed, ZVNDownloadedFiles::plainDownloadName(id, QStringLiteral("message")));
    // The ending is tested without regard to case: "Report.PDF" stays as it is, "report.txt"
    // becomes "report.txt.pdf".
    if (!name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        name += QStringLiteral(".pdf");
    return name;
}

// A subject is one part of a name: its folder separators become dashes rather than cut it short.
QString docs_withoutSeparators(const QString& text)
{
    // replace() changes the string in place, hence the copy. "A/B" becomes "A-B".
    return QString(text)
        .replace(QLatin1Char('/'), QLatin1Char('-'))
        .replace(QLatin1Char('\\'), QLatin1Char('-'));
}

QString docs_ibanWithoutBlanks(const QString& text)
{
    // Gives both sides of an IBAN comparison the same form: "ch12 3456" becomes "CH123456". A null
    // text stays null, which matters to callers that take null for not found.
    return QString(text).remove(QLatin1Char(' ')).toUpper();
}

// What became of one fetched message: filed, or the reason it was not.
struct DocsFiling
{
    QString name;   // what the user knows it by
    QString reason; // null when filed
};

} // namespace

QString ZVNConnectorCLX::ibanLabelInEDocumentsPdf()
{
    return ZVNEDocumentRulesCLX::rules().ibanLabelInEDocumentsPdf();
}

QList<QPair<QString, QString>> ZVNConnectorCLX::accountsLabelsInEDocumentsPdf()
{
    return ZVNEDocumentRulesCLX::rules().accountsLabelsInEDocumentsPdf();
}

QUrl ZVNConnectorCLX::eDocumentsListURL() const
{
    // The fields travel in the address's query. The list and the single message share one address
    // and differ only in that query.
    return HttpRequest::urlWithQuery(QUrl(dataTransferURLString(QStringLiteral("messagedownload"))),
                                     docs_messageQuery(std::nullopt));
}

QUrl ZVNConnectorCLX::eDocumentURLWithDocumentID(const QString& documentID) const
{
    return HttpRequest::urlWithQuery(QUrl(dataTransferURLString(QStringLiteral("messagedownload"))),
                                     docs_messageQuery(documentID));
}

// --- Fetching

void ZVNConnectorCLX::downloadEDocumentsWithoutDataRequest()
{
    // Starts a chain in which each answer triggers the next request: the list, then the messages
    // one by one, then dataRequestsAfterLogin(). Every answer has to lead on to
    // downloadEDocuments(), or the connection stops there.
    HttpRequest request = requestWithURL(eDocumentsListURL());
    request.setHeader("Content-Type", "application/x-www-form-urlencoded; charset=UTF-8");
    if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
        sheet->updateGetBalancesInProgressWithMessage(docs_misc("getEDocumentsInProgressMessage"));
    sendRequest(request, QStringLiteral("eDocumentsList"), [this](const HttpResponse& response) {
        dealEDocumentsWithoutDataDownloadResponse(response);
    });
}

void ZVNConnectorCLX::dealEDocumentsWithoutDataDownloadResponse(const HttpResponse& response)
{
    // The queue and both counters start afresh with each list, so nothing left from an earlier
    // connection is fetched or counted.
    eDocumentsToDownload().clear();
    initialEDocumentsToDownloadCount = 0;
    eDocumentsDownloaded = 0;
    // The checks go from the transport to the content: no answer, no readable code, a refusal, no
    // messages, another error, and last the list itself. The code is tested for null before the
    // later branches dereference it.
    if (!response.ok() || response.body.isEmpty()) {
        logBankMessageOfType(docs_transportFailure(response), docs_logListFailed);
    } else if (const std::optional<qint64> code = docs_listCode(response.body); !code) {
        logBankMessageOfType(QString(), docs_logListFailed);
    } else if (*code == docs_codeRefused) {
        logBankMessageOfType(QString(), docs_logListRefused);
    } else if (*code == docs_codeNoMessages) {
        logBankMessageOfType(QString(), docs_logListNone);
    } else if (*code != 0) {
        logBankMessageOfType(QStringLiteral("Error: %1\n%2").arg(*code).arg(messageForUnknownError(*code)),
                             docs_logListFailed);
    } else {
        const ZVNEDocumentsManager& store = ZVNEDocumentsManager::sharedEDocumentsManager();
        for (const QString& id : docs_listIDs(response.body)) {
            if (!docs_isKnown(store, id))
                eDocumentsToDownload().append(id);
        }
        // Fixed here because the queue shrinks while messages are fetched; it is the total in the
        // progress text, as in 1 of 3.
        initialEDocumentsToDownloadCount = eDocumentsToDownload().size();
    }
    // Reached after failures too. The queue is then empty, so the connection goes straight on to
    // its remaining work, and a failed list does not block it.
    downloadEDocuments();
}

void ZVNConnectorCLX::downloadEDocuments()
{
    // One step of a loop that runs through the answers: dealEDocumentDownloadResponse() calls this
    // method again until the queue is empty. Only one message is requested at a time.
    if (eDocumentsToDownload().isEmpty()) {
        dataRequestsAfterLogin();
        return;
    }
    // Taken off the queue before the request is sent, so a message that fails is not asked for
    // again in this connection and the loop is sure to end.
    const QString id = eDocumentsToDownload().takeFirst().toString();
    // Raised before the text is built, so the first message shows as number 1.
    ++eDocumentsDownloaded;
    if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
        sheet->updateGetBalancesInProgressWithMessage(docs_misc("getEDocumentsInProgressCountedMessage")
                                                          .arg(eDocumentsDownloaded)
                                                          .arg(initialEDocumentsToDownloadCount));
    downloadEDocumentRequestWithDocumentID(id);
}

void ZVNConnectorCLX::dataRequestsAfterLogin()
{
    logBankMessageOfType(QString(), docs_logLoginDone);
    ZVNConnectorSheet* sheet = connectorDelegatesManager();
    if (!sheet)
        return;
    // Balances take precedence: when the sheet wants both, only the balances are started here.
    // When it wants neither, or there is no sheet, no further request starts from this method.
    if (sheet->wantsAccountsBalances())
        setupAbstractsDownloads();
    else if (sheet->wantsPaymentsDataUpload())
        uploadPaymentsFileImmediately();
}

void ZVNConnectorCLX::downloadEDocumentRequestWithDocumentID(const QString& documentID)
{
    HttpRequest request = requestWithURL(eDocumentURLWithDocumentID(documentID));
    request.setHeader("Content-Type", "application/x-www-form-urlencoded; charset=UTF-8");
    // The id is captured by value, so the answer stays tied to the message asked for even when its
    // content cannot be read.
    sendRequest(request, QStringLiteral("eDocument"), [this, documentID](const HttpResponse& response) {
        dealEDocumentDownloadResponse(response, documentID);
    });
}

void ZVNConnectorCLX::dealEDocumentDownloadResponse(const HttpResponse& response, const QString& documentID)
{
    QVariantMap entry{{docs_idKey(), documentID}};
    if (!response.ok() || response.body.isEmpty()) {
        // The technical cause goes to the file log; the entry carries a localized reason that
        // finalizeEDocuments() later shows to the user.
        addToFileLogWithTitle(docs_transportFailure(response), QStringLiteral("eDocument-failed"));
        entry.insert(docs_failureKey(), docs_misc("eDocumentsNotFiledNotDelivered"));
    } else {
        entry.insert(docs_dataKey(), response.body);
    }
    // Failures are queued as well, so that the final report accounts for each message requested.
    // The body is kept raw here and parsed only in finalizeEDocuments().
    eDocumentsToParse().append(entry);
    downloadEDocuments();
}

// --- Filing

QString ZVNConnectorCLX::ibanInEDocumentWithAccountFileNamePdfDocument(const QString& account,
                                                                       const QString& fileName,
                                                                       const QByteArray& pdf) const
{
    // Looks for the IBAN in four places and stops at the first hit: the account itself, the file
    // name, the PDF's contents, and the own account's folder. Null means none was found, and
    // docs_store() then declines to file. An account that is already a Swiss IBAN is taken without
    // comparing it with the user's own.
    const QString accountIBAN = docs_ibanWithoutBlanks(account);
    if (isSwissIBAN(accountIBAN))
        return accountIBAN;
    const ZVNData* data = ZVNEDocumentsManager::currentData();
    QStringList mine;
    // Without data the list stays empty, so neither the file name nor the PDF can match, and only
    // an account that is itself a Swiss IBAN gives a result.
    if (data) {
        for (const QString& iban : data->allMyIBANsForBank(bank()))
            mine.append(docs_ibanWithoutBlanks(iban));
    }
    const ZVNEDocumentRulesCLX& rules = ZVNEDocumentRulesCLX::rules();
    // An IBAN in a file name or a PDF may belong to someone else, such as a payee, so it counts
    // only when it is among the user's own at this bank.
    const QString inName = docs_ibanWithoutBlanks(rules.ibanInEDocumentsFileName(fileName));
    if (!inName.isEmpty() && mine.contains(inName))
        return inName;
    // The PDF is searched only after the file name gave no match.
    if (!pdf.isEmpty()) {
        const QString inPdf = docs_ibanWithoutBlanks(rules.ibanInEDocumentsPdfData(pdf));
        if (!inPdf.isEmpty() && mine.contains(inPdf))
            return inPdf;
    }
    if (account.isEmpty() || !data)
        return QString();
    // The own account's folder, its IBAN: the store and the E-Documents tab find an account's documents
    // there (a bank-side account number would name a folder no one looks into).
    const QString folder =
        docs_ibanWithoutBlanks(data->myAccountAsDirectoryForAccountWithAnyRepresentation(account));
    // A folder that is no Swiss IBAN becomes null, so the message is reported as having no
    // account.
    return isSwissIBAN(folder) ? folder : QString();
}

namespace {

// Hands one message to the store; the reason when it was not filed.
QString docs_store(const QString& bank, const QString& iban, const QString& title, const QString& file,
                   const QDateTime& date, int type, const QString& id, const QByteArray& pdf)
{
    // The first thing missing is the reason reported. The PDF has to be tested before the IBAN:
    // finalizeEDocuments() passes a null IBAN for a document without an attachment, which would
    // otherwise be reported as a missing account.
    if (pdf.isEmpty())
        return docs_misc("eDocumentsNotFiledNoPDF");
    if (iban.isNull())
        return docs_misc("eDocumentsNotFiledNoAccount");
    if (!date.isValid())
        return docs_misc("eDocumentsNotFiledNoDate");
    auto record = std::make_shared<ZVNEDocument>();
    record->setBank(bank);
    record->setAccountForBankConnectionAsDirectory(iban);
    record->setTitle(title);
    record->setFile(file);
    record->setDate(date);
    record->setType(type);
    record->setUniqueIDFromBank(id);
    if (!ZVNEDocumentsManager::sharedEDocumentsManager().addEDocumentPdfData(record, pdf))
        return docs_misc("eDocumentsNotFiledStore");
    // Null stands for filed; finalizeEDocuments() counts by it, so each failure above has to
    // return a text.
    return QString();
}

QString docs_nameOr(const QString& name, const QString& id)
{
    // A name of blanks only counts as missing, and the user then sees a text built from the id.
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? docs_misc("eDocumentsMessageWithID").arg(id) : trimmed;
}

} // namespace

void ZVNConnectorCLX::finalizeEDocuments()
{
    // A copy, so the loop and the total below do not depend on the member list, which is cleared
    // at the end.
    const QVariantList entries = eDocumentsToParse();
    if (entries.isEmpty()) {
        // With nothing fetched there is no result to show or log; the base class still has to
        // finish its part.
        ZVNConnector::finalizeEDocuments();
        return;
    }
    QList<DocsFiling> outcomes;
    for (const QVariant& value : entries) {
        const QVariantMap entry = value.toMap();
        const QString requested = entry.value(docs_idKey()).toString();
        // Named after the requested id at first, so that a message that cannot be read still has a
        // name in the report. The branches that read a message replace it.
        DocsFiling outcome{docs_nameOr(QString(), requested), QString()};
        // Null for a message that did not arrive; the branch for failures comes first and does not
        // touch the parser.
        const std::unique_ptr<ZVNXMLParserCLX> parser =
            entry.contains(docs_dataKey()) ? xmlParserWithData(entry.value(docs_dataKey()).toByteArray())
                                           : nullptr;
        if (entry.contains(docs_failureKey())) {
            outcome.reason = entry.value(docs_failureKey()).toString();
        } else if (!parser || !parser->parse()) {
            logBankMessageOfType(QString(), docs_logMessageUnreadable);
            outcome.reason = docs_misc("eDocumentsNotFiledUnreadable");
        } else if (const qint64 code = parser->errorCode(); code != 0) {
            if (code == docs_codeRefused)
                logBankMessageOfType(QString(), docs_logMessageRefused);
            else if (code == docs_codeNoMessages)
                logBankMessageOfType(QString(), docs_logMessageNone);
            else
                logBankMessageOfType(
                    QStringLiteral("Error: %1\n%2").arg(code).arg(messageForUnknownError(code)),
                    docs_logMessageUnreadable);
            outcome.reason = docs_misc("eDocumentsNotFiledBankError").arg(code);
        } else {
            // The answer's own id; the one asked for when the answer names none.
            const QString answered = parser->peme_id();
            const QString id = answered.isEmpty() ? requested : answered;
            // Compared without blanks and case, so " b " counts as "B".
            const QString kind = parser->shme_message_type().trimmed().toUpper();
            if (kind == QLatin1String("B")) {
                // A document: its attachment, filed under the account the message names.
                const QString offered = parser->content_file_name();
                const QByteArray pdf = parser->content_data();
                outcome.name = docs_nameOr(parser->shme_text(), id);
                // Without an attachment there is nothing to search; docs_store() then reports the
                // missing PDF.
                const QString iban = pdf.isEmpty() ? QString()
                                                   : ibanInEDocumentWithAccountFileNamePdfDocument(
                                                         parser->shme_account_no(), offered, pdf);
                outcome.reason = docs_store(bank(), iban, parser->shme_text(), docs_pdfFileName(offered, id),
                                            parser->shme_sent_at(), parser->eDocumentType(), id, pdf);
            } else if (kind == QLatin1String("M")) {
                // A message: its attachment, else its text rendered as a PDF, under the connection's account.
                const QString subject = parser->shme_subject();
                const QDateTime date = parser->peme_read_at();
                // The arguments are given to one arg() call so that a "%2" inside a subject is not
                // taken for a placeholder. With the subject "A/B", the id "17" and no valid date,
                // the text is "A-B-17-.pdf"; docs_store() then refuses the message for its date.
                const QString file = docs_pdfFileName(
                    QStringLiteral("%1-%2-%3.pdf")
                        .arg(docs_withoutSeparators(subject), id,
                             date.isValid() ? DateFormat::format(date, QStringLiteral("yyyMMdd"))
                                            : QString()),
                    id);
                QByteArray pdf = parser->content_data();
                QString iban = ibanInEDocumentWithAccountFileNamePdfDocument(account(), file, pdf);
                // The text is rendered when there is no attachment, and also when no IBAN was
                // found with the attachment. In the second case the rendered PDF takes the
                // attachment's place and is searched in turn.
                if (iban.isNull() || pdf.isEmpty()) {
                    pdf = ZVNBankAdviceAsPDF(subject, parser->shme_text()).pdfData();
                    // An IBAN found the first time is kept; only a failed search is repeated, now
                    // with the rendered text.
                    if (iban.isNull())
                        iban = ibanInEDocumentWithAccountFileNamePdfDocument(account(), file, pdf);
                }
                outcome.name = docs_nameOr(subject, id);
                outcome.reason =
                    docs_store(bank(), iban, subject, file, date, ZVNEDocumentRules::Other, id, pdf);
            } else {
                // Other kinds are not filed, but they still appear in the report under their id.
                outcome.name = docs_nameOr(QString(), id);
                outcome.reason = docs_misc("eDocumentsNotFiledKind");
            }
        }
        // Every entry adds one outcome, so the filed ones and the lines listed below add up to the
        // total.
        outcomes.append(outcome);
    }

    qint64 filed = 0;
    QStringList others;
    for (const DocsFiling& outcome : outcomes) {
        // Tested for null, not for empty, as docs_store() and the struct define it.
        if (outcome.reason.isNull())
            ++filed;
        else
            others.append(docs_misc("eDocumentsNotFiledLine").arg(outcome.name, outcome.reason));
    }
    // The total includes the messages that were not filed: with three fetched and one unreadable,
    // the text gets 2 and 3, followed by one line for the third.
    QString text = docs_misc(entries.size() < 2 ? "eDocumentsDownloadResultMessage"
                                                : "eDocumentsDownloadResultMessageSeveral")
                       .arg(filed)
                       .arg(entries.size());
    if (!others.isEmpty())
        text += QStringLiteral("\n\n") + docs_misc("eDocumentsNotFiledList") + QLatin1Char('\n') +
                others.join(QLatin1Char('\n'));
    logBankMessageOfType(text, docs_logFiled);
    // The result is logged in any case, but shown only when a sheet is attached.
    if (ZVNConnectorSheet* sheet = connectorDelegatesManager()) {
        sheet->displayEDocumentsDownloadResultMessage(text);
        sheet->enablePaneBalanceResultOKButton();
    }
    // Cleared once the outcomes are reported, so a further call takes the short way at the top and
    // files nothing twice.
    eDocumentsToParse().clear();
    ZVNConnector::finalizeEDocuments();
}
