// E-documents of the ZKB connector, in a download-only connection right after the login: the overview of
// the bank's documents, those of the user's own accounts that the e-documents store does not know yet
// downloaded one by one, then each filed in the store with what the "Keywords" of its PDF say (date, kind,
// account). Nothing here stops the connection: a failed overview or download is written to the bank log
// and the connection goes on with the next document or with the statements.
//
// Nothing the bank sends is trusted as a name, an account or a PDF: a title becomes one bounded plain
// name component, an account counts only when it is one of the user's own, and data that are no PDF are
// not filed. The result line counts the documents filed.
#include "connectors/zkb/ZVNConnectorZKB.h"

#include "binder/ZVNData.h"
#include "connection/ZVNConnectionClock.h"
#include "connection/ZVNConnectorSheet.h"
#include "connection/ZVNDownloadedFiles.h"
#include "connection/ZVNEDocumentRules.h"
#include "connectors/zkb/ZVNResponseParserZKB.h"
#include "database/ZVNEDocument.h"
#include "database/ZVNEDocumentsManager.h"
#include "foundation/Localization.h"
#include "foundation/ZVNErrorsReporting.h"
#include "platform/HttpSession.h"
#include "platform/PdfDocument.h"
#include "rules/AccountRules.h"

#include <QPointer>
#include <QTimer>

namespace {

// Bank-log types of the e-documents: the result line, a failed overview, a failed document.
constexpr qint64 zkbed_logResult = 16;
constexpr qint64 zkbed_logOverview = 17;
constexpr qint64 zkbed_logDocument = 18;

const QString zkbed_dokumentId = QStringLiteral("dokumentId");
const QString zkbed_betreff = QStringLiteral("betreff");
const QString zkbed_documentID = QStringLiteral("documentID");
const QString zkbed_title = QStringLiteral("title");
const QString zkbed_pdfData = QStringLiteral("pdfData");

// The longest title and document id that go into a stored name: the whole name stays within what every
// file system takes (ZVNDownloadedFiles::maximumNameBytes).
constexpr qsizetype zkbed_maximumTitleBytes = 120;
constexpr qsizetype zkbed_maximumIDBytes = 48;

QString zkbed_misc(const char* key)
{
    return localizedMiscString(QString::fromLatin1(key));
}

// The bank's text as one plain name part: no folder separators, no control characters, at most `bytes`
// bytes of UTF-8 (cut at a character).
QString zkbed_namePart(const QString& text, qsizetype bytes)
{
    QString part = text.simplified();
    part.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char('\\'), QLatin1Char('-'));
    part = ZVNDownloadedFiles::plainDownloadName(part, QString());
    while (part.toUtf8().size() > bytes)
        part.chop(part.size() > 1 && part.at(part.size() - 1).isLowSurrogate() ? 2 : 1);
    return part;
}

} // namespace

// --- Rules of ZKB PDFs (also for files the user drops) -----------------------------------------------------

QString ZVNConnectorZKB::uniqueIDFromBankInEDocumentsFileName(const QString& fileName)
{
    return ZVNEDocumentRulesZKB::rules().uniqueIDFromBankInEDocumentsFileName(fileName);
}

QString ZVNConnectorZKB::eDocumentsTitleInEDocumentsFileName(const QString& fileName)
{
    return ZVNEDocumentRulesZKB::rules().eDocumentsTitleInEDocumentsFileName(fileName);
}

QString ZVNConnectorZKB::genericEDocumentTitleForFileName(const QString& fileName)
{
    return ZVNEDocumentRulesZKB::genericTitleForFileName(fileName);
}

qint32 ZVNConnectorZKB::typeWithZKBTypeLabel(const QString& category, const QString& title)
{
    return ZVNEDocumentRulesZKB::typeWithCategoryTitle(category, title);
}

QDateTime ZVNConnectorZKB::dateWithMetadataDateString(const QString& text)
{
    return ZVNEDocumentRulesZKB::dateInKeywordsValue(text);
}

QStringList ZVNConnectorZKB::zkbDebitLabels()
{
    return {QStringLiteral("belastungsanzeige"), QStringLiteral("belastung")};
}

QVariantMap ZVNConnectorZKB::infosInMetaDataOfPDFDocument(const PdfDocument& document)
{
    return ZVNEDocumentRulesZKB::infosInKeywords(document.metadata().keywords);
}

QVariantMap ZVNConnectorZKB::infosInMetaDataOfPDFData(const QByteArray& data)
{
    const std::unique_ptr<PdfDocument> document = PdfDocument::fromData(data);
    return document ? infosInMetaDataOfPDFDocument(*document) : QVariantMap();
}

bool ZVNConnectorZKB::inPDFDataGetIBANGetDateGetZKBIDGetType(const QByteArray& data, QString* iban,
                                                             QDateTime* date, qint64* zkbID, qint32* type)
{
    const QVariantMap info = data.isEmpty() ? QVariantMap() : infosInMetaDataOfPDFData(data);
    if (iban)
        *iban = info.value(QStringLiteral("iban")).toString();
    if (date)
        *date = info.value(QStringLiteral("date")).toDateTime();
    if (zkbID)
        *zkbID = 0;
    if (type)
        *type = info.value(QStringLiteral("type"), 0).toInt();
    return !data.isEmpty();
}

// --- Overview ---------------------------------------------------------------------------------------------

void ZVNConnectorZKB::getDokumentUebersichtRequestAlreadyDownloaded(bool alreadyDownloaded)
{
    if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
        sheet->updateGetBalancesInProgressWithMessage(zkbed_misc("getEDocumentsListInProgressMessage"));
    QPointer<ZVNConnectorZKB> self(this);
    sendSoapRequest(QStringLiteral("getDokumentUebersicht"),
                    soap_.getDokumentUebersichtDataWithSessionIdAlreadyDowloaded(sessionID_, alreadyDownloaded),
                    QStringLiteral("ZKB-getDokumentUebersicht"),
                    [self, alreadyDownloaded](const HttpResponse& response) {
                        if (self)
                            self->dealGetDokumentUebersichtResponseAlreadyDownloaded(alreadyDownloaded,
                                                                                    response);
                    });
}

void ZVNConnectorZKB::dealGetDokumentUebersichtResponseAlreadyDownloaded(bool alreadyDownloaded,
                                                                         const HttpResponse& response)
{
    (void)alreadyDownloaded;
    const QString failure = exchangeFailureText(response);
    if (!failure.isNull()) {
        logBankMessageOfType(QStringLiteral("%1\n\n%2").arg(zkbed_misc("errorDownloadingEDocuments"), failure),
                             zkbed_logOverview);
        dealLoginRequestResponseOKAfterEDocuments();
        return;
    }
    if (!dealEDocumentsListDownloadInResponse(response.body)) {
        logBankMessageOfType(zkbed_misc("errorDownloadingEDocuments"), zkbed_logOverview);
        dealLoginRequestResponseOKAfterEDocuments();
        return;
    }
    alreadyDowloadedFlag_ = false;
    initialEDocumentsToDownloadCount = eDocumentsToDownload().size();
    eDocumentsDownloaded = 0;
    downloadEDocuments();
}

bool ZVNConnectorZKB::dealEDocumentsListDownloadInResponse(const QByteArray& data)
{
    ZVNResponseParserZKBGetEDocumentsList parser(data);
    parser.setDelegate(this);
    if (!parser.parse())
        return false;
    ZVNEDocumentsManager& store = ZVNEDocumentsManager::sharedEDocumentsManager();
    for (const QVariantMap& header : parser.eDocumentsHeaders()) {
        const QString id = header.value(zkbed_dokumentId).toString();
        // Without an id the store could not keep the document; a document of no own account is never
        // fetched. The store is asked only about the others: it remembers every id it is asked about.
        if (id.isEmpty() || accountInBetreff(header.value(zkbed_betreff).toString()).isNull())
            continue;
        if (!store.doesEDocumentExistForBankID(id))
            eDocumentsToDownload().append(header);
    }
    return true;
}

QString ZVNConnectorZKB::accountInBetreff(const QString& betreff) const
{
    if (betreff.isNull())
        return QString();
    QString text;
    text.reserve(betreff.size());
    for (const QChar c : betreff) {
        if (!c.isSpace())
            text.append(c.toUpper());
    }
    if (text.size() <= 20)
        return QString();
    const QString iban = text.right(21);
    if (!isSwissIBAN(iban))
        return QString();
    const ZVNData* data = ZVNEDocumentsManager::currentData();
    const QString folder = data ? data->myAccountAsDirectoryForAccountWithAnyRepresentation(iban) : QString();
    return folder.isEmpty() ? QString() : folder;
}

// --- Downloads -------------------------------------------------------------------------------------------

void ZVNConnectorZKB::downloadEDocuments()
{
    if (eDocumentsToDownload().isEmpty()) {
        dealLoginRequestResponseOKAfterEDocuments();
        return;
    }
    const QVariantMap header = eDocumentsToDownload().takeFirst().toMap();
    const QString betreff = header.value(zkbed_betreff).toString();
    if (accountInBetreff(betreff).isNull())
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            QStringLiteral("ZKB BAN could not be created with account %1").arg(betreff),
            "-[ZVNConnectorZKB downloadEDocuments]");
    ++eDocumentsDownloaded;
    if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
        sheet->updateGetBalancesInProgressWithMessage(zkbed_misc("getEDocumentsInProgressCountedMessage")
                                                          .arg(eDocumentsDownloaded)
                                                          .arg(initialEDocumentsToDownloadCount));
    eDocumentInFlight_ = header;
    downloadEDocumentRequestWithDocumentID(header.value(zkbed_dokumentId).toString());
}

void ZVNConnectorZKB::downloadEDocumentRequestWithDocumentID(const QString& documentID)
{
    QPointer<ZVNConnectorZKB> self(this);
    sendSoapRequest(QStringLiteral("downloadDokument"),
                    soap_.downloadDokumentDataWithSessionIDDokumentId(sessionID_, documentID),
                    QStringLiteral("ZKB-downloadDokument"), [self](const HttpResponse& response) {
                        if (self)
                            self->dealEDocumentDownloadResponse(response);
                    });
}

void ZVNConnectorZKB::dealEDocumentDownloadResponse(const HttpResponse& response)
{
    const QVariantMap header = eDocumentInFlight_;
    eDocumentInFlight_.clear();
    const QString failure = exchangeFailureText(response);
    if (response.error == HttpErrorKind::Timeout) {
        // A silent bank would keep every further document waiting as long: the user learns of the
        // time-out, and what was fetched is filed.
        logBankMessageOfType(QStringLiteral("%1\n\n%2").arg(zkbed_misc("errorDownloadingEDocuments"), failure),
                             zkbed_logDocument);
        displayMessageForInfo({{QStringLiteral("type"), QStringLiteral("ZVNTimoutFired")}});
        eDocumentsToDownload().clear();
    } else if (!failure.isNull()) {
        logBankMessageOfType(QStringLiteral("%1\n\n%2").arg(zkbed_misc("errorDownloadingEDocuments"), failure),
                             zkbed_logDocument);
    } else {
        ZVNResponseParserZKBDownloadEDocument parser(response.body);
        if (parser.parse()) {
            // The document is the one asked for: its id and subject line from the overview when the
            // answer leaves them out.
            const QString id = parser.documentID().isEmpty() ? header.value(zkbed_dokumentId).toString()
                                                              : parser.documentID();
            const QString title =
                parser.title().isEmpty() ? header.value(zkbed_betreff).toString() : parser.title();
            eDocumentsToParse().append(
                QVariantMap{{zkbed_documentID, id}, {zkbed_title, title}, {zkbed_pdfData, parser.pdfData()}});
        } else {
            logBankMessageOfType(QStringLiteral("%1\n\n%2").arg(zkbed_misc("errorDownloadingEDocuments"),
                                                                parser.errorFaultFailureString()),
                                 zkbed_logDocument);
        }
    }
    downloadEDocuments();
}

// --- Filing ------------------------------------------------------------------------------------------------

void ZVNConnectorZKB::dealLoginRequestResponseOKAfterEDocuments()
{
    finalizeEDocuments();
}

void ZVNConnectorZKB::finalizeEDocuments()
{
    // After the answer's handler has returned, on the main thread.
    QPointer<ZVNConnectorZKB> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->finalizeEDocumentsNoThread();
    });
}

void ZVNConnectorZKB::finalizeEDocumentsNoThread()
{
    const QVariantList entries = eDocumentsToParse();
    eDocumentsToParse().clear();
    if (!entries.isEmpty()) {
        ZVNConnectorSheet* sheet = connectorDelegatesManager();
        if (sheet)
            sheet->disablePaneBalanceResultOKButton();
        qint64 filed = 0;
        for (const QVariant& entry : entries)
            filed += fileEDocumentWithEntry(entry.toMap()) ? 1 : 0;
        const QString message = eDocumentsFiledText(filed, entries.size());
        logBankMessageOfType(message, zkbed_logResult);
        if (sheet)
            sheet->displayEDocumentsDownloadResultMessage(message);
    }
    finalizeEDocumentsNoThreadGeneric();
    continueAfterFinalizingEDocuments();
}

bool ZVNConnectorZKB::fileEDocumentWithEntry(const QVariantMap& entry)
{
    const QString id = entry.value(zkbed_documentID).toString();
    const QString title = entry.value(zkbed_title).toString();
    const QString shown = zkbed_namePart(title, zkbed_maximumTitleBytes);
    const QByteArray pdf = bytesOfBase64Text(entry.value(zkbed_pdfData).toString());
    // What the bank sent must be a PDF: a cut or garbled answer, or a page of another kind, is not filed.
    if (!pdf.startsWith("%PDF-")) {
        logBankMessageOfType(zkbed_misc("eDocumentNotPDFZKB").arg(shown.isEmpty() ? id : shown), zkbed_logDocument);
        return false;
    }
    QString iban;
    QDateTime date;
    qint32 type = 0;
    inPDFDataGetIBANGetDateGetZKBIDGetType(pdf, &iban, &date, nullptr, &type);
    // The document's account only when it is one of the user's own: the metadata's, else the subject line's.
    const ZVNData* data = ZVNEDocumentsManager::currentData();
    QString folder = data && !iban.isEmpty() ? data->myAccountAsDirectoryForAccountWithAnyRepresentation(iban)
                                             : QString();
    if (folder.isEmpty())
        folder = accountInBetreff(title);
    if (folder.isEmpty() || id.isEmpty()) {
        logBankMessageOfType(zkbed_misc("eDocumentNoAccountZKB").arg(shown.isEmpty() ? id : shown),
                             zkbed_logDocument);
        return false;
    }
    if (!date.isValid())
        date = ZVNConnectionClock::now();
    auto document = std::make_shared<ZVNEDocument>();
    document->setBank(bank());
    document->setDate(date);
    document->setFile(fileNameWithTitleDocumentIdDate(title, id, date));
    document->setTitle(shown);
    document->setType(type);
    document->setAccountForBankConnectionAsDirectory(folder);
    document->setUniqueIDFromBank(id);
    return ZVNEDocumentsManager::sharedEDocumentsManager().addEDocumentPdfData(document, pdf);
}

QString ZVNConnectorZKB::fileNameWithTitleDocumentIdDate(const QString& title, const QString& documentID,
                                                         const QDateTime& date)
{
    const QDateTime when = date.isValid() ? date : ZVNConnectionClock::now();
    const QString stamp = QString::asprintf("%04d%02d%02d", when.date().year(), when.date().month(),
                                            when.date().day());
    const QString name = zkbed_namePart(title, zkbed_maximumTitleBytes) + QLatin1Char('-') + stamp +
                         QLatin1Char('-') + zkbed_namePart(documentID, zkbed_maximumIDBytes) +
                         QStringLiteral(".pdf");
    return ZVNDownloadedFiles::plainDownloadName(name, QStringLiteral("e-document.pdf"));
}
