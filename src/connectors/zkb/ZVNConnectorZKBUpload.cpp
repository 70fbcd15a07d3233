// Payment upload of the ZKB connector: the order number, the pain.001 file gzip-compressed in memory and
// sent as Base64, the bank's status of the file and its confirmation by SMS code, photoTAN or IDENTYKEY.
//
// The orders of a file are finalised only once the bank said it took the payments: an accepted file that
// needs no confirmation, an accepted code (bestaetigeZahlungen answered without fault or failure) or an
// IDENTYKEY confirmation whose file status reads AKZEPTIERT. Every device the bank names for a
// confirmation needs one; a kind this program cannot use ends the upload as a failure naming the device.
// Where a request may have reached the bank but its answer was lost or cannot be read, the result says so
// and the orders stay current: the user looks in e-banking before sending the file again. The result pane
// shows plain text only, so the bank's texts can carry no markup.
#include "connectors/zkb/ZVNConnectorZKB.h"

#include "connection/ZVNConnectorSheet.h"
#include "connectors/zkb/ZKBZahlungsdateiInfo.h"
#include "connectors/zkb/ZVNResponseParserZKB.h"
#include "foundation/ErrorFactory.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "paymentfiles/ZVNOrdersListSource.h"
#include "platform/Archive.h"
#include "platform/HttpSession.h"
#include "platform/XmlDocument.h"

namespace {

const char* const zkbupload_noAuftragId = "ZKB Fehler: Zolvan konnte keinen Auftrag ID eruiren";
const char* const zkbupload_confirmationFailed = "Die Bestätigung ist fehlgeschlagen\n";
const char* const zkbupload_notConfirmed =
    "Die Zahlungen wurden nicht bestätigt, und somit nicht ausgefürt\n\n";
// The name the file has at the bank when the sheet names none that is plain.
const char* const zkbupload_fallbackFileName = "pain001.xml";

QString zkbupload_misc(const char* key)
{
    return localizedMiscString(QString::fromLatin1(key));
}

// The note added where the bank may hold the payments although no verdict arrived.
QString zkbupload_checkEBankingFirst()
{
    return QStringLiteral("\n\n") + zkbupload_misc("clxPain001UploadCheckEBankingFirst");
}

// A request went out and its answer is lost or unreadable: the bank may have acted on it.
bool zkbupload_outcomeUnknown(const HttpResponse& response)
{
    return ZVNConnectorZKB::isTransportFailure(response) && response.mayHaveReachedServer();
}

// A reader that failed on what it read rather than on the bank's own word (a fault or a failure): a cut,
// garbled or unexpected answer, which says nothing of what became of the request.
bool zkbupload_unreadable(const ZVNResponseParserZKB& parser)
{
    return !parser.fault() && !parser.failure();
}

// The file status table of the IDENTYKEY confirmation: the error code of each status but AKZEPTIERT.
qint64 zkbupload_errorCodeForDateiStatus(const QString& status)
{
    static const QList<QPair<QString, qint64>> codes{{QStringLiteral("ABGEWIESEN"), 130},
                                                     {QStringLiteral("GELOESCHT"), 131},
                                                     {QStringLiteral("NICHT_VORHANDEN"), 132},
                                                     {QStringLiteral("EINGELIEFERT"), 133}};
    for (const auto& [name, code] : codes) {
        if (status == name)
            return code;
    }
    return 134;
}

// A bank that did not answer in time is also told by its alert, which says to look in e-banking first.
void zkbupload_alertTimeout(ZVNConnectorZKB& connector, const HttpResponse& response)
{
    if (response.error == HttpErrorKind::Timeout)
        connector.displayMessageForInfo({{QStringLiteral("type"), QStringLiteral("ZVNTimoutFiredForDTA")}});
}

// The end of a confirmation whose verdict never arrived: the payments may be confirmed at the bank, so
// they are not told as unconfirmed and their orders stay current.
void zkbupload_endConfirmationOutcomeUnknown(ZVNConnectorZKB& connector, const QString& reason)
{
    const QString text =
        QString::fromUtf8(zkbupload_confirmationFailed) + reason + zkbupload_checkEBankingFirst();
    if (ZVNConnectorSheet* sheet = connector.connectorDelegatesManager())
        sheet->displayPaymentsUploadResultMessageSuccess(text, false);
    connector.logBankMessageOfType(text, 6);
    connector.logoff();
    connector.finalizeExport();
}

// The end of an upload the bank judged: its file status decides what the user reads, and only a file
// taken in has its orders finalised. For a confirmation the bank accepted, the status kept from the upload.
void zkbupload_endWithFileStatus(ZVNConnectorZKB& connector,
                                 const std::shared_ptr<ZKBZahlungsdateiInfo>& info)
{
    QString statusMessage, finalMessage;
    const bool success =
        info && info->uploadSuccededForFileGetStatusMessagesGetFinalMessage(&statusMessage, &finalMessage);
    const QString text = success ? finalMessage : statusMessage;
    if (ZVNConnectorSheet* sheet = connector.connectorDelegatesManager())
        sheet->displayPaymentsUploadResultMessageSuccess(text, success);
    connector.logBankMessageOfType(text, success ? 5 : 6);
    if (success)
        connector.finalizeUploadedOrders();
    connector.logoff();
    connector.finalizeExport();
    connector.setPaymentsUploadSucceeded(success);
}

} // namespace

void ZVNConnectorZKB::paymentsUploadFileRequest()
{
    setPaymentsUploadSucceeded(false);
    afterGettingAuftragIdPerformSelectorWithInfo(
        [this](const QVariantMap& info) { dtaUploadFileRequestWithInfo(info); });
}

void ZVNConnectorZKB::dtaUploadFileRequestWithInfo(const QVariantMap& info)
{
    const QString auftragId = info.value(QStringLiteral("auftragId")).toString();
    auftragIdUploadPayments_ = auftragId;
    ZVNConnectorSheet* sheet = connectorDelegatesManager();
    const auto failBeforeSending = [this, sheet](const QString& text) {
        // Nothing went to the bank; the sheet logs off when the user closes the result.
        setPaymentsUploadSucceeded(false);
        if (sheet)
            sheet->displayPaymentsUploadResultMessageSuccess(text, false);
        logBankMessageOfType(text, 6);
    };
    if (auftragId.isEmpty()) {
        const QVariantMap errorDictionary = info.value(QStringLiteral("errorDictionary")).toMap();
        QStringList lines{QString::fromUtf8(zkbupload_noAuftragId)};
        for (const char* key : {"message", "error"}) {
            // A lost exchange gives its one description as message and as error: said once.
            const QString line = errorDictionary.value(QString::fromLatin1(key)).toString();
            if (!line.isEmpty() && !lines.contains(line))
                lines << line;
        }
        failBeforeSending(lines.join(QLatin1Char('\n')));
        return;
    }
    const QString file = gzippedPain001();
    if (file.isEmpty()) {
        // An empty or stale file must never reach the bank in place of the chosen one.
        failBeforeSending(zkbupload_misc("zkbPain001NotSentMessage"));
        return;
    }
    // The bank sees the file's name, never a path of this computer.
    QString fileName = plainLastPathComponent(selectedPain001FileName());
    if (fileName.isEmpty())
        fileName = QLatin1String(zkbupload_fallbackFileName);
    const QByteArray body =
        soap_.uploadZahlungenRequestDataWithSessionIdAuftragIdFileNamePain001DataBatchbooking(
            sessionID_, auftragId, fileName, file, kontoauszugMitDetail());
    logBankMessageOfType(fileNameAndOrderName(), 30);
    // The base hands an answer over only while the connector lives.
    sendSoapRequest(QStringLiteral("uploadZahlungen"), body, QStringLiteral("ZKB-uploadZahlungen"),
                    [this, auftragId](const HttpResponse& response) {
                        dealPain001UploadFileResponseAuftragId(response, auftragId);
                    });
}

QString ZVNConnectorZKB::gzippedPain001() const
{
    // The file as the writer made it, in UTF-8; compressed in memory, so no copy of it lies in a shared
    // folder and no earlier upload's copy can be sent in its place.
    const QByteArray file = selectedPain001FileString().toUtf8();
    if (file.isEmpty())
        return QString();
    const std::optional<QByteArray> packed = Archive::gzipData(file);
    if (!packed)
        return QString();
    return QString::fromLatin1(packed->toBase64());
}

QString ZVNConnectorZKB::kontoauszugMitDetail() const
{
    const ZVNOrdersListSource* orders = ordersDatasourceController();
    return orders && orders->selectedWantsPain001BatchBooking() ? QStringLiteral("true")
                                                                : QStringLiteral("false");
}

void ZVNConnectorZKB::dealPain001UploadFileResponseAuftragId(const HttpResponse& response,
                                                             const QString& auftragId)
{
    (void)auftragId; // kept in auftragIdUploadPayments() for the IDENTYKEY confirmation
    setPaymentsUploadSucceeded(false);
    ZVNConnectorSheet* sheet = connectorDelegatesManager();
    const auto endWithFailure = [this, sheet](const QString& text, bool exported) {
        if (sheet)
            sheet->displayPaymentsUploadResultMessageSuccess(text, false);
        logBankMessageOfType(text, 6);
        logoff();
        if (exported)
            finalizeExport();
    };

    const QString noAnswer = exchangeFailureText(response);
    if (!noAnswer.isNull()) {
        QString text = noAnswer;
        if (zkbupload_outcomeUnknown(response))
            text += zkbupload_checkEBankingFirst();
        endWithFailure(text, false);
        zkbupload_alertTimeout(*this, response);
        return;
    }
    ZVNResponseParserZKBUploadZahlungen parser(response.body);
    if (!parser.parse()) {
        QString text = parser.errorFaultFailureString();
        if (zkbupload_unreadable(parser))
            text += zkbupload_checkEBankingFirst();
        endWithFailure(text, false);
        return;
    }
    const std::shared_ptr<ZKBZahlungsdateiInfo> info = parser.zahlungsdateiInfo();
    if (!info) {
        endWithFailure(ZVNResponseParserZKBUploadZahlungen::missingFileStatusText() + QStringLiteral("\n\n") +
                           zkbupload_misc("zkbNoFileStatusMessage") + zkbupload_checkEBankingFirst(),
                       false);
        return;
    }
    QString finalMessage;
    const bool accepted = info->uploadSuccededForFileGetStatusMessagesGetFinalMessage(nullptr, &finalMessage);
    const std::optional<ZKBLegitimationsmittel>& device = info->bestaetigungNotwendigLegitimationsmittel();
    if (!accepted || (!device && !info->bestaetigungNotwendig())) {
        zkbupload_endWithFileStatus(*this, info);
        return;
    }
    // A confirmation is due: the payments wait at the bank until the user confirms them.
    lastZahlungsDateiInfos_ = info;
    setFinalPaymentsUploadMessage(finalMessage);
    if (info->photoTanBestaetigungNotwendig()) {
        dealPhotoTanBestaetigung(info->photoTanImage());
    } else if (info->mTanBestaetingungNotwendig()) {
        dealMTanBestaetigung();
    } else if (info->zTanBestaetingungNotwendig()) {
        if (sheet)
            sheet->goPaneConfirmPaymentsWithIdentykey();
    } else {
        // A device of a kind this program cannot use: the payments cannot be confirmed from here.
        const QString text =
            zkbupload_misc("zkbUnknownConfirmationDeviceMessage")
                .arg(device ? device->bezeichnung() : QString(), device ? device->art() : QString());
        endWithFailure(text, true);
        return;
    }
    finalizeExport();
}

void ZVNConnectorZKB::dealMTanBestaetigung()
{
    if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
        sheet->goPaneConfirmPaymentsWithSMS();
}

void ZVNConnectorZKB::dealPhotoTanBestaetigung(const QImage& image)
{
    if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
        sheet->goPaneConfirmPaymentsWithPhototan(image);
}

void ZVNConnectorZKB::confirmUploadedFileRequestWithTan(const QString& tan)
{
    if (!lastZahlungsDateiInfos_) {
        // No upload waits for a code: nothing to confirm.
        dealCanceledPaymentsConfirmationWithError(QString());
        return;
    }
    addSessionSecret(tan);
    const QByteArray body = soap_.bestaetigeZahlungenRequestDataWithSessionIdTransaktionIdTan(
        sessionID_, lastZahlungsDateiInfos_->transaktionId(), tan);
    // The result waits for the bank's answer: a refused code must not have shown success, nor finalised
    // the orders.
    sendSoapRequest(QStringLiteral("bestaetigeZahlungen"), body, QStringLiteral("ZKB-bestaetigeZahlungen"),
                    [this](const HttpResponse& response) { confirmUploadedFileResponseWithTan(response); });
}

void ZVNConnectorZKB::confirmUploadedFileResponseWithTan(const HttpResponse& response)
{
    setPaymentsUploadSucceeded(false);
    ZVNConnectorSheet* sheet = connectorDelegatesManager();
    const auto showFailure = [this, sheet](const QString& text) {
        if (sheet)
            sheet->displayPaymentsUploadResultMessageSuccess(text, false);
        logBankMessageOfType(text, 6);
    };
    const QString shortMessage =
        lastZahlungsDateiInfos_ ? lastZahlungsDateiInfos_->shortMessageInZahlungsDateiInfos() : QString();

    const QString noAnswer = exchangeFailureText(response);
    if (!noAnswer.isNull()) {
        if (zkbupload_outcomeUnknown(response)) {
            zkbupload_endConfirmationOutcomeUnknown(*this, noAnswer);
            zkbupload_alertTimeout(*this, response);
            return;
        }
        showFailure(QString::fromUtf8(zkbupload_confirmationFailed) + noAnswer);
        logoff();
        cancelUploadedPaymentsConfimation();
        finalizeExport();
        return;
    }
    ZVNResponseParserZKBBestaetigeZahlungen parser(response.body);
    if (!parser.parse()) {
        const QString reason = shortMessage + QLatin1Char('\n') + parser.errorFaultFailureString();
        if (zkbupload_unreadable(parser)) {
            zkbupload_endConfirmationOutcomeUnknown(*this, reason);
            return;
        }
        // The bank refused the code: the payments wait unconfirmed, their orders stay current.
        showFailure(QString::fromUtf8(zkbupload_confirmationFailed) + reason);
        logoff();
        finalizeExport();
        return;
    }
    zkbupload_endWithFileStatus(*this, lastZahlungsDateiInfos_);
}

void ZVNConnectorZKB::confirmUploadedFileRequestWithZTan()
{
    const QByteArray body =
        soap_.getZahlungsdateiInfoDataWithSessionIdAuftragId(sessionID_, auftragIdUploadPayments_);
    sendSoapRequest(
        QStringLiteral("getZahlungsdateiInfo"), body, QStringLiteral("ZKB-getZahlungsdateiInfo"),
        [this](const HttpResponse& response) { dealConfirmUploadedFileResponseWithZTan(response); });
}

void ZVNConnectorZKB::dealConfirmUploadedFileResponseWithZTan(const HttpResponse& response)
{
    setPaymentsUploadSucceeded(false);
    const auto fail = [this](const QString& description) {
        dealCanceledPaymentsConfirmationWithError(description);
        finalizeExport();
        setPaymentsUploadSucceeded(false);
    };
    if (isTransportFailure(response)) {
        // The payments may have been confirmed on the key; only their status is not known.
        zkbupload_endConfirmationOutcomeUnknown(*this, response.errorString);
        zkbupload_alertTimeout(*this, response);
        return;
    }
    if (response.body.isEmpty()) {
        fail(errorWithCodeAndDescription(140, statusCodeText(response)).localizedDescription());
        return;
    }
    QString xmlError;
    const std::optional<XmlDocument> document = XmlDocument::parse(response.body, &xmlError);
    if (!document) {
        fail(xmlError);
        return;
    }
    // Several file statuses: the last one is the file's.
    const QString status = document->lastText(QStringLiteral("//dateiStatus")).trimmed();
    if (status != QLatin1String("AKZEPTIERT")) {
        fail(localizedErrorWithCode(zkbupload_errorCodeForDateiStatus(status)).localizedDescription());
        return;
    }
    zkbupload_endWithFileStatus(*this, lastZahlungsDateiInfos_);
}

void ZVNConnectorZKB::dealCanceledPaymentsConfirmationWithError(const QString& errorDescription)
{
    const QString text = QString::fromUtf8(zkbupload_confirmationFailed) + errorDescription;
    if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
        sheet->displayPaymentsUploadResultMessageSuccess(text, false);
    logBankMessageOfType(text, 6);
    logoff();
    cancelUploadedPaymentsConfimation();
}

void ZVNConnectorZKB::cancelUploadedPaymentsConfimation()
{
    setPaymentsUploadSucceeded(false);
    const QString shortMessage =
        lastZahlungsDateiInfos_ ? lastZahlungsDateiInfos_->shortMessageInZahlungsDateiInfos() : QString();
    const QString text = QString::fromUtf8(zkbupload_notConfirmed) + shortMessage;
    if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
        sheet->displayPaymentsUploadResultMessageSuccess(text, false);
    logBankMessageOfType(text, 6);
}
