// The FINNOVA payments upload: the pain.001 file sent as a multipart form (its bytes as the writer made
// them), and the bank's verdict on the upload pane and in the bank log. Only a clear acceptance finalises
// the orders: I0000 whose pain.002 report does not reject the file, or I1002. A file that needs a
// signature (I0001) is signed with DTASIGN and counts only when the bank answers that with I0000. Where the
// answer cannot say whether the bank holds the file (a status we do not know, an answer lost after
// sending), the text tells the user to look in the bank's e-banking before sending it again. The pain.002
// report an answer carries is filed in the account's Downloads folder, where the status reader finds the
// payments it refused.
#include "connectors/finnova/ZVNConnectorFINNOVA.h"

#include "connection/ZVNConnectorSheet.h"
#include "connectors/finnova/ZVNXMLParserFINNOVA.h"
#include "foundation/Localization.h"
#include "paymentfiles/ZVNOrdersListSource.h"
#include "platform/HttpSession.h"
#include "platform/TextEncoding.h"
#include "statements/iso20022/ZVNISOManager.h"

#include <QFileInfo>
#include <QUrl>

namespace {

QString finupload_misc(const char* key)
{
    return localizedMiscString(QString::fromLatin1(key));
}

// What the bank's answer means for the file.
enum class FinuploadVerdict {
    Accepted,     // the bank took the file: the orders are finalised
    Refused,      // the bank said no: the orders stay current
    Unknown,      // the answer does not say: the orders stay current, look in e-banking first
};

// One result on the upload pane: a bold title over the detail; every text of the bank escaped.
struct FinuploadResult
{
    QString title;
    QString detail;
    FinuploadVerdict verdict = FinuploadVerdict::Refused;
    qint64 logType = 5;

    QString plain() const
    {
        return detail.trimmed().isEmpty() ? title : title + QStringLiteral("\n\n") + detail.trimmed();
    }
    QString rich() const
    {
        const auto paragraph = [](const QString& text) {
            return text.trimmed().toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        };
        QString html = QStringLiteral("<p><b>") + paragraph(title) + QStringLiteral("</b></p>");
        if (!detail.isEmpty())
            html += QStringLiteral("<p>") + paragraph(detail) + QStringLiteral("</p>");
        return html;
    }
};

// The bank-log type of an upload's status: refused with E0001 (6), with E0003 to E0005 (8), else 5.
qint64 finupload_logTypeForStatus(const QString& status)
{
    if (status == QLatin1String("E0001"))
        return 6;
    if (status == QLatin1String("E0003") || status == QLatin1String("E0004") || status == QLatin1String("E0005"))
        return 8;
    return 5;
}

// The bank's verdict on an answer that carries a status (the SENDPAIN001 answer or the DTASIGN answer).
FinuploadResult finupload_resultOfAnswer(const ZVNXMLParserFINNOVA& parser)
{
    const QString status = parser.status();
    const QString text = ZVNConnectorFINNOVA::messageWithErrorMessageInfoMessagePaymentsWithErrors(
        parser.errorMessage(), parser.infoMessage(), parser.paymentsWithErrors());
    const bool bankSaidSomething = !parser.errorMessage().isEmpty() || !parser.infoMessage().isEmpty() ||
                                   !parser.paymentsWithErrors().isEmpty();
    FinuploadResult result;
    result.logType = finupload_logTypeForStatus(status);
    if (status == QLatin1String("I0000")) {
        // The pain.002 report decides: a file it rejects as a whole was not taken, whatever the status.
        const bool rejected = parser.lastGroupStatusInPAIN002() == QLatin1String("RJCT");
        const QString sentence = parser.displayMessageForPAIN002();
        result.verdict = rejected ? FinuploadVerdict::Refused : FinuploadVerdict::Accepted;
        if (!sentence.isEmpty()) {
            result.title = sentence;
            result.detail = bankSaidSomething ? text : QString();
        } else {
            result.title = finupload_misc(rejected ? "unsuccessfullPain001UploadTitle" : "successfullPain001UploadTitle");
            result.detail = text;
        }
    } else if (status == QLatin1String("I1002")) {
        result.verdict = FinuploadVerdict::Accepted;
        result.title = finupload_misc("successfullPain001UploadTitle");
        result.detail = text;
    } else if (status == QLatin1String("E0001") || status == QLatin1String("E0003") ||
               status == QLatin1String("E0004") || status == QLatin1String("E0005")) {
        result.verdict = FinuploadVerdict::Refused;
        result.title = finupload_misc("unsuccessfullPain001UploadTitle");
        result.detail = text;
    } else {
        // A status this connector does not know (or none: an error page) says nothing about the file.
        result.verdict = FinuploadVerdict::Unknown;
        result.title = status.isEmpty() ? finupload_misc("unsuccessfullPain001UploadParsingError")
                                        : finupload_misc("FINNOVAPain001UploadUnknownStatus").arg(status);
        result.detail = (bankSaidSomething ? text + QStringLiteral("\n\n") : QString()) +
                        finupload_misc("clxPain001UploadCheckEBankingFirst");
    }
    return result;
}

// The verdict on an exchange that gave no answer to read.
FinuploadResult finupload_resultOfFailure(const HttpResponse& response, const QString& failure)
{
    FinuploadResult result;
    result.verdict = FinuploadVerdict::Unknown;
    result.title = finupload_misc("unsuccessfullPain001UploadUnknownPayments");
    result.detail = failure;
    if (response.mayHaveReachedServer())
        result.detail += QStringLiteral("\n\n") + finupload_misc("clxPain001UploadCheckEBankingFirst");
    return result;
}

} // namespace

void ZVNConnectorFINNOVA::paymentsUploadFileRequest()
{
    pain001UploadFileRequest();
}

QByteArray ZVNConnectorFINNOVA::pain001UploadBody(QString* problem) const
{
    ZVNOrdersListSource* orders = ordersDatasourceController();
    if (!orders)
        return QByteArray();
    // The file goes as the writer made it: its UTF-8 bytes, nothing converted, nothing dropped.
    const QByteArray file = orders->selectedPain001FileData(problem);
    if (file.isEmpty())
        return QByteArray();
    QList<ZVNMultipartPart> parts;
    FormFields fields = commonFields(QStringLiteral("SENDPAIN001"));
    fields.append({QStringLiteral("CONTRACT"), contract()});
    for (const auto& [name, value] : fields) {
        // The plain fields in the bank's code page; a character it cannot hold refuses the upload.
        const std::optional<QByteArray> bytes =
            TextEncoding::encode(value, TextEncoding::Encoding::Windows1252, problem);
        if (!bytes)
            return QByteArray();
        parts.append({name, QString(), {}, *bytes});
    }
    parts.append({QStringLiteral("FILE"), selectedPain001FileName(), "application/octet-stream", file});
    return multipartBody(parts);
}

void ZVNConnectorFINNOVA::pain001UploadFileRequest()
{
    logBankMessageOfType(fileNameAndOrderName(), 30);
    QString problem;
    HttpRequest request = requestWithURL(QUrl(functionURLString(), QUrl::StrictMode));
    request.method = "POST";
    request.setHeader("Content-Type", multipartContentType());
    request.body = pain001UploadBody(&problem);
    if (request.body.isEmpty()) {
        // Nothing to send (no order chosen, no file, a field the code page lacks): said, nothing sent.
        finishUpload(finupload_misc("unsuccessfullPain001UploadTitle"), problem, false, 6);
        return;
    }
    sendRequest(request, QStringLiteral("Send pain.001"),
                [this](const HttpResponse& response) { dealPain001UploadFileResponse(response); });
}

void ZVNConnectorFINNOVA::dealPain001UploadFileResponse(const HttpResponse& response)
{
    const QString failure = transportFailureText(response);
    if (!failure.isNull()) {
        const FinuploadResult result = finupload_resultOfFailure(response, failure);
        finishUpload(result.title, result.detail, false, result.logType);
        return;
    }
    const std::unique_ptr<ZVNXMLParserFINNOVA> parser = xmlParserWithData(response.body);
    storePain002OfAnswer(*parser);
    if (parser->status() == QLatin1String("I0001")) {
        // The bank holds the file and wants it signed: the verdict comes with the signature's answer.
        signPaymentsUploadFileRequestWithSignature(QStringLiteral("?"));
        return;
    }
    const FinuploadResult result = finupload_resultOfAnswer(*parser);
    finishUpload(result.title, result.detail, result.verdict == FinuploadVerdict::Accepted, result.logType);
}

void ZVNConnectorFINNOVA::signPaymentsUploadFileRequestWithSignature(const QString& signature)
{
    FormFields fields = commonFields(QStringLiteral("DTASIGN"));
    fields.append({QStringLiteral("SIGNATUR"), signature.isNull() ? QStringLiteral("") : signature});
    if (!postForm(functionURLString(), fields, QStringLiteral("Sign payments request"),
                  [this](const HttpResponse& response) { dealSignDTAFileResponse(response); })) {
        // Not sent (the frame said why): the file waits unsigned at the bank.
        finishUpload(finupload_misc("FINNOVAPain001AwaitingSignature"), QString(), false, 5);
    }
}

void ZVNConnectorFINNOVA::dealSignDTAFileResponse(const HttpResponse& response)
{
    const QString failure = transportFailureText(response);
    if (!failure.isNull()) {
        finishUpload(finupload_misc("FINNOVAPain001AwaitingSignature"), failure, false, 5);
        return;
    }
    const std::unique_ptr<ZVNXMLParserFINNOVA> parser = xmlParserWithData(response.body);
    storePain002OfAnswer(*parser);
    if (parser->status() == QLatin1String("I0000")) {
        const FinuploadResult result = finupload_resultOfAnswer(*parser);
        finishUpload(result.title, result.detail, result.verdict == FinuploadVerdict::Accepted, result.logType);
        return;
    }
    // Anything else leaves the file unsigned at the bank: the bank's texts below the note that the payments
    // await a signature in its e-banking.
    finishUpload(finupload_misc("FINNOVAPain001AwaitingSignature"),
                 messageWithErrorMessageInfoMessagePaymentsWithErrors(parser->errorMessage(), parser->infoMessage(),
                                                                      parser->paymentsWithErrors()),
                 false, finupload_logTypeForStatus(parser->status()));
}

void ZVNConnectorFINNOVA::storePain002OfAnswer(const ZVNXMLParserFINNOVA& parser)
{
    const QByteArray report = parser.file().toUtf8();
    if (report.isEmpty() || ZVNISOManager::isoTypeInXMLData(report) != ZVNISOManager::Pain002)
        return;
    QString name = parser.fileName();
    if (name.isEmpty()) {
        const QString sent = QFileInfo(selectedPain001FileName()).completeBaseName();
        name = (sent.isEmpty() ? QStringLiteral("pain002") : sent + QStringLiteral("-pain002")) +
               QStringLiteral(".xml");
    }
    storeDownloadedStatementForAccount(report, iban(), name);
}

void ZVNConnectorFINNOVA::finishUpload(const QString& title, const QString& detail, bool accepted, qint64 logType)
{
    const FinuploadResult result{title, detail, accepted ? FinuploadVerdict::Accepted : FinuploadVerdict::Refused,
                                 logType};
    setPaymentsUploadSucceeded(accepted);
    logBankMessageOfType(result.plain(), logType);
    logoff();
    if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
        sheet->displayPaymentsUploadResultRichMessageSuccess(result.rich(), accepted);
    // Only a file the bank took finalises its orders; the others stay current to be sent again.
    if (accepted)
        finalizeUploadedOrders();
}

QString ZVNConnectorFINNOVA::messageWithErrorMessageInfoMessagePaymentsWithErrors(
    const QString& errorMessage, const QString& infoMessage, const QList<ZVNFINNOVARefusedPayment>& paymentsWithErrors)
{
    QString text;
    const auto block = [&text](const char* titleKey, const QString& body) {
        if (body.isEmpty())
            return;
        if (!text.isEmpty())
            text += QStringLiteral("\n\n");
        text += finupload_misc(titleKey) + QLatin1Char('\n') + body;
    };
    block("FINNOVADtaResultTitleError", errorMessage);
    block("FINNOVADtaResultTitleInfo", infoMessage);
    block("FINNOVADtaResultTitleStatus", messageWithPaymentsWithErrors(paymentsWithErrors));
    return text.isEmpty() ? finupload_misc("FINNOVADtaResultTitleNoMessage") : text;
}

QString ZVNConnectorFINNOVA::messageWithPaymentsWithErrors(const QList<ZVNFINNOVARefusedPayment>& paymentsWithErrors)
{
    QString text;
    for (const ZVNFINNOVARefusedPayment& payment : paymentsWithErrors)
        text += payment.number + QStringLiteral(": ") + payment.text + QLatin1Char('\n');
    return text;
}
