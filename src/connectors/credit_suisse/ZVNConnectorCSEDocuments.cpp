// The e-documents of a download-only Credit Suisse connection: the list, the documents not known yet of
// the user's own accounts one by one, then filing them in the e-documents store. Every path ends in
// dealGetFileListRequestAfterContractsChoice(): the connection always goes on to the statements or the
// upload.
#include "connectors/credit_suisse/ZVNConnectorCS.h"

#include "binder/ZVNData.h"
#include "connection/ZVNConnectorSheet.h"
#include "connection/ZVNDownloadedFiles.h"
#include "connection/ZVNSAXParser.h"
#include "connectors/credit_suisse/ZVNXMLParserCS.h"
#include "database/ZVNEDocument.h"
#include "database/ZVNEDocumentsManager.h"
#include "foundation/Localization.h"
#include "platform/HttpSession.h"

#include <QPointer>
#include <QTimer>
#include <QXmlStreamReader>

namespace {

// Every e-document entry of the bank log has this type.
constexpr qint64 edocs_logType = 16;

QString edocs_misc(const char* key)
{
    return localizedMiscString(QString::fromLatin1(key));
}

// The child elements ZVNSAXParser is told to read for each list entry; the lookups further down
// use the same spelling. A field needed later has to be named here as well.
const QStringList& edocs_listChildren()
{
    static const QStringList tags{
        QStringLiteral("AccountNumber"),  QStringLiteral("DocumentID"), QStringLiteral("OwnerCif"),
        QStringLiteral("RecipientCif"),   QStringLiteral("Importance"), QStringLiteral("DocumentType"),
        QStringLiteral("DocumentStatus"), QStringLiteral("Filename"),   QStringLiteral("DateofIssue"),
        QStringLiteral("Currency"),       QStringLiteral("Amount"),     QStringLiteral("DocIdChar"),
        QStringLiteral("ModifyTicket")};
    return tags;
}

// A key the entry lacks gives an empty string, not an error, so callers test for emptiness where a
// field is indispensable.
QString edocs_value(const QVariantMap& entry, const char* key)
{
    return entry.value(QString::fromLatin1(key)).toString();
}

// A bank's file name as one plain name component: its last path component, no control characters,
// bounded.
QString edocs_plainName(const QString& text, const QString& fallback)
{
    return ZVNDownloadedFiles::plainDownloadName(text.simplified(), fallback);
}

// A bank's title the same way, its folder separators kept as dashes rather than cutting it short.
QString edocs_plainTitle(const QString& text)
{
    // "Advice 03/2024" becomes "Advice 03-2024"; with the slash left in, the plain-name step would
    // keep only "2024". A title with nothing usable falls back to an empty string.
    QString title = text;
    title.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char('\\'), QLatin1Char('-'));
    return edocs_plainName(title, QString());
}

} // namespace

// Starts a run from a clean state: the queues, the entry in flight and both counters belong to one
// connection, and leftovers would be fetched or filed again under the new one.
void ZVNConnectorCS::getInitialEDocumentsRequest()
{
    if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
        sheet->updateGetBalancesInProgressWithMessage(edocs_misc("getEDocumentsListInProgressMessage"));
    accountsForEDocuments_.clear();
    // Without current data the account list stays empty, and getEDocumentsRequest() then goes
    // straight on to the statements without asking the bank for a list.
    if (const ZVNData* data = ZVNEDocumentsManager::currentData()) {
        for (const QString& account :
             data->myAccountsForBankConnectionForBankContract(bank(), currentLoginContract()))
            accountsForEDocuments_.append(account);
    }
    eDocumentsToDownload().clear();
    eDocumentsMappings().clear();
    eDocumentsToParse().clear();
    eDocumentInFlight_.clear();
    initialEDocumentsToDownloadCount = 0;
    eDocumentsDownloaded = 0;
    getEDocumentsRequest();
}

void ZVNConnectorCS::getEDocumentsRequest()
{
    // The accounts only decide whether the list is requested at all; which entries are fetched is
    // settled per entry by ibanForCSRepresentation().
    if (accountsForEDocuments_.isEmpty())
        dealGetFileListRequestAfterContractsChoice();
    else
        eDocsGetFileListRequest();
}

void ZVNConnectorCS::eDocsGetFileListRequest()
{
    sendCSRequest(MT940URLString(), xmlDataEDocsGetFileListRequest(),
                  QStringLiteral("EDocsGetFilelistRequest"),
                  &ZVNConnectorCS::dealEDocumentsListDownloadResponse);
}

// Turns the list answer into the download queue. A failed or unreadable answer is logged and
// leaves the queue empty, and downloadEdocuments() is called in each case, so the connection moves
// on whatever the bank sent.
void ZVNConnectorCS::dealEDocumentsListDownloadResponse(const HttpResponse& response)
{
    const QString failure = exchangeFailureText(response);
    if (!failure.isNull()) {
        logBankMessageOfType(QStringLiteral("%1\n%2").arg(edocs_misc("eDocumentParsingError"), failure),
                             edocs_logType);
    } else {
        // The event-driven reader mends what it can (an HTML page reads as a list without entries): an
        // answer that is not well-formed is written to the bank log, whatever could be read of it.
        QXmlStreamReader strict(response.body);
        // Reads to the end only to learn whether an error occurs; the tokens are dropped. On
        // malformed input the reader reports atEnd() after the error, so the loop ends there too.
        while (!strict.atEnd())
            strict.readNext();
        const bool wellFormed = !strict.hasError();
        if (!wellFormed)
            logBankMessageOfType(
                QStringLiteral("%1\n%2").arg(edocs_misc("eDocumentParsingError"), strict.errorString()),
                edocs_logType);
        ZVNSAXParser parser(response.body, QStringLiteral("EDocsFileListEntry"), edocs_listChildren());
        // Tried even after the strict reader found an error: entries that can still be read are
        // queued although the bank log already holds a message.
        if (parser.parse()) {
            ZVNEDocumentsManager& store = ZVNEDocumentsManager::sharedEDocumentsManager();
            for (const QVariantMap& entry : parser.result()) {
                const QString id = edocs_value(entry, "DocumentID");
                // Without an id the store could not keep the document: it is not asked for.
                if (id.isEmpty())
                    continue;
                const QString folder = ibanForCSRepresentation(edocs_value(entry, "AccountNumber"));
                // Asked for every entry: the store remembers the id for this run also when it is not fetched.
                const bool known = store.doesEDocumentExistForBankID(id);
                if (known || folder.isNull())
                    continue;
                // The queued copy carries the account's folder name in place of the bank's account
                // text. From here on "AccountNumber" must not have its first four characters cut
                // again; fileEDocument() looks it up as it stands.
                QVariantMap queued = entry;
                queued.insert(QStringLiteral("AccountNumber"), folder);
                eDocumentsToDownload().append(queued);
            }
            // Fixed once as the total of the progress text, because the queue itself shrinks with
            // each document taken.
            initialEDocumentsToDownloadCount = eDocumentsToDownload().size();
            eDocumentsDownloaded = 0;
        } else if (wellFormed) {
            // Reached only for a well-formed answer, since a malformed one was logged above and
            // would otherwise appear twice.
            logBankMessageOfType(
                QStringLiteral("%1\n%2").arg(edocs_misc("eDocumentParsingError"), parser.parserError()),
                edocs_logType);
        }
    }
    downloadEdocuments();
}

QString ZVNConnectorCS::ibanForCSRepresentation(const QString& representation) const
{
    // With fewer than five characters nothing would be left after dropping four: "1234" has no
    // remainder, while "1234A" is looked up as "A".
    if (representation.size() < 5)
        return QString();
    const ZVNData* data = ZVNEDocumentsManager::currentData();
    if (!data)
        return QString();
    const QString folder = data->myAccountAsDirectoryForAccountWithAnyRepresentation(representation.mid(4));
    // An empty folder is turned into a null string because the list handler recognises a foreign
    // account with isNull().
    return folder.isEmpty() ? QString() : folder;
}

// One step of a loop driven by the answers: each call sends at most one request and returns, and
// dealEDocumentDownloadResponse() calls it again. With three entries the calls show 1, 2 and 3 of
// 3; the fourth finds the queue empty and goes on to filing.
void ZVNConnectorCS::downloadEdocuments()
{
    if (!eDocumentsToDownload().isEmpty()) {
        // The entry leaves the queue before its request is sent, so a document that fails is not
        // asked for again and the loop is sure to end.
        const QVariantMap entry = eDocumentsToDownload().takeFirst().toMap();
        ++eDocumentsDownloaded;
        if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
            sheet->updateGetBalancesInProgressWithMessage(edocs_misc("getEDocumentsInProgressCountedMessage")
                                                              .arg(eDocumentsDownloaded)
                                                              .arg(initialEDocumentsToDownloadCount));
        eDocumentsMappings().insert(edocs_value(entry, "Filename").toLower(), entry);
        // The answer is filed under the entry it was asked for, whatever names its files carry.
        eDocumentInFlight_ = entry;
        // All four arguments are strings, so a swapped pair would compile. The order is recipient,
        // "DocumentID", "DocIdChar", then "ModifyTicket" as the last-modified stamp.
        eDocsDownloadFileRequestWithRecipientCifUudiDocumentIDDetailTimeStampLastModified(
            edocs_value(entry, "RecipientCif"), edocs_value(entry, "DocumentID"),
            edocs_value(entry, "DocIdChar"), edocs_value(entry, "ModifyTicket"));
        return;
    }
    // With files collected, the override files them and continues the connection itself, hence the
    // return; falling through would start the next step twice.
    if (!eDocumentsToParse().isEmpty()) {
        finalizeEDocuments();
        return;
    }
    // Nothing fetched: the framework's end puts back a rebuild's cached documents.
    ZVNConnector::finalizeEDocuments();
    dealGetFileListRequestAfterContractsChoice();
}

void ZVNConnectorCS::eDocsDownloadFileRequestWithRecipientCifUudiDocumentIDDetailTimeStampLastModified(
    const QString& recipientCif, const QString& uudi, const QString& documentIDDetail,
    const QString& timeStampLastModified)
{
    sendCSRequest(MT940URLString(),
                  xmlDataEDocsDownloadFileRequestWithRecipientCifUudiDocumentIDDetailTimeStampLastModified(
                      recipientCif, uudi, documentIDDetail, timeStampLastModified),
                  QStringLiteral("EDocsDownloadFileRequest"), &ZVNConnectorCS::dealEDocumentDownloadResponse);
}

// Collects the files of one document and asks for the next. A failure is logged and costs that
// document only; the rest of the queue is still fetched.
void ZVNConnectorCS::dealEDocumentDownloadResponse(const HttpResponse& response)
{
    // Copied and cleared first, because downloadEdocuments() at the end sets the member to the
    // next document's entry.
    const QVariantMap entry = eDocumentInFlight_;
    eDocumentInFlight_.clear();
    const QString failure = exchangeFailureText(response);
    if (!failure.isNull()) {
        logBankMessageOfType(QStringLiteral("%1\n\n%2").arg(edocs_misc("eDocumentParsingError"), failure),
                             edocs_logType);
    } else {
        ZVNXMLParserCS parser(response.body);
        if (parser.parse()) {
            const QVariantList files = parser.eDocumentsInfos();
            // The bank's refusal (no such document, no right to it) would otherwise leave no trace.
            if (files.isEmpty())
                logBankMessageOfType(QStringLiteral("%1\n\nCS error (%2 | %3)")
                                         .arg(edocs_misc("eDocumentParsingError"), parser.resultCode(),
                                              parser.resultDescription()),
                                     edocs_logType);
            // An answer may hold several files; each gets its own copy of the same entry, so the
            // filing needs nothing but the file's map.
            for (const QVariant& value : files) {
                QVariantMap file = value.toMap();
                file.insert(QStringLiteral("entry"), entry);
                eDocumentsToParse().append(file);
            }
        } else {
            logBankMessageOfType(edocs_misc("eDocumentParsingError"), edocs_logType);
        }
    }
    downloadEdocuments();
}

// The tests run in order and the first match wins: "a_maestro_annual_fee_payment_1.pdf" also
// contains "_payment_" but yields 1, as the debit pieces are tried before the credit ones. A name
// matching nothing yields 0.
int ZVNConnectorCS::eDocumentTypeWithTitleFilename(const QString& title, const QString& fileName)
{
    if (title == QLatin1String("Client information"))
        return 0;
    // The comparison is case-sensitive, so a piece has to be written exactly as it occurs in the
    // file names.
    const auto contains = [&fileName](std::initializer_list<const char*> parts) {
        for (const char* part : parts) {
            if (fileName.contains(QLatin1String(part)))
                return true;
        }
        return false;
    };
    if (contains({"_specialised_banking_record_"}))
        return 0;
    if (contains({"_expenses_for_money_transfer_", "_expenses_claim_", "_electronic_banking_dn",
                  "_maestro_annual_fee"}))
        return 1;
    if (contains({"_credit_details_", "_payment_", "_payment_reversal_", "_postal_remittance_", "_besr_easy_",
                  "_Credit_advice_"}))
        return 2;
    if (contains({"_statement_of_account_", "_statement_of_interest_", "_extract_of_account_",
                  "_closing_statement_"}))
        return 3;
    return 0;
}

void ZVNConnectorCS::finalizeEDocuments()
{
    // After the answer's handler has returned, as the filing of the other banks.
    QPointer<ZVNConnectorCS> self(this);
    // The zero timer runs the filing on a later pass of the event loop, with the connector as its
    // context object, so nothing runs once the connector is destroyed.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        // The list is copied and the member emptied before the filing, so a second call finds
        // nothing and cannot file the same documents again.
        const QVariantList files = self->eDocumentsToParse();
        self->eDocumentsToParse().clear();
        if (!files.isEmpty()) {
            qint64 filed = 0;
            for (const QVariant& value : files)
                filed += self->fileEDocument(value.toMap()) ? 1 : 0;
            const QString message = eDocumentsFiledText(filed, files.size());
            self->logBankMessageOfType(message, edocs_logType);
            if (ZVNConnectorSheet* sheet = self->connectorDelegatesManager())
                sheet->displayEDocumentsDownloadResultMessage(message);
        }
        self->dealGetFileListRequestAfterContractsChoice();
        // The class name in front is essential: a plain call would reach this override again,
        // queue another round and start the statements step once more.
        self->ZVNConnector::finalizeEDocuments();
    });
}

// Checks the content, then builds the store's document from two sources: name and bytes come from
// the downloaded file, while id, title, date and account come from the list entry.
bool ZVNConnectorCS::fileEDocument(const QVariantMap& file)
{
    const QVariantMap entry = file.value(QStringLiteral("entry")).toMap();
    const QString id = edocs_value(entry, "DocumentID");
    const QString bankName = file.value(QStringLiteral("Filename")).toString();
    // Used in log messages only: the document's id when the bank gave no name, otherwise the name
    // on one line and cut to 120 characters.
    const QString shownName = bankName.isEmpty() ? id : bankName.simplified().left(120);
    const QByteArray pdf = file.value(QStringLiteral("pdfData")).toByteArray();
    // What the bank sent must be the PDF it announced: a cut or garbled answer is not filed as one.
    if (pdf.isEmpty()) {
        logBankMessageOfType(edocs_misc("eDocumentNotHexCS").arg(shownName), edocs_logType);
        return false;
    }
    if (!pdf.startsWith("%PDF-")) {
        logBankMessageOfType(edocs_misc("eDocumentNotPDFCS").arg(shownName), edocs_logType);
        return false;
    }
    const QString title = edocs_value(entry, "DocumentType");
    const ZVNData* data = ZVNEDocumentsManager::currentData();
    const QString folder =
        data ? data->myAccountAsDirectoryForAccountWithAnyRepresentation(edocs_value(entry, "AccountNumber"))
             : QString();
    // The fallbacks are nested: the bank's name, then the document id, then "e-document", so the
    // file has a name even when the bank sent none.
    QString name = edocs_plainName(bankName, edocs_plainName(id, QStringLiteral("e-document")));
    // "A.PDF" stays as it is, while "A" becomes "A.pdf".
    if (!name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        name += QStringLiteral(".pdf");
    auto document = std::make_shared<ZVNEDocument>();
    document->setBank(bank());
    document->setDate(dateWithCSFileListDateString(edocs_value(entry, "DateofIssue")));
    document->setFile(name);
    document->setTitle(edocs_plainTitle(title));
    // Takes the title and name as the bank sent them, not the cleaned forms, because the type
    // rules compare against the bank's own wording.
    document->setType(eDocumentTypeWithTitleFilename(title, bankName));
    document->setAccountForBankConnectionAsDirectory(folder);
    // The same id the list handler asks the store about, which is how a later connection can
    // recognise the document and skip it.
    document->setUniqueIDFromBank(id);
    // The store's answer decides whether the document counts as filed in the summary that
    // finalizeEDocuments() shows and logs.
    return ZVNEDocumentsManager::sharedEDocumentsManager().addEDocumentPdfData(document, pdf);
}
