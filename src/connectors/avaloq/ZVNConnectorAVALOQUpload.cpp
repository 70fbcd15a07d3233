// The AVALOQ upload: the pain.001 file chosen on the sheet sent as a multipart post (its bytes as the writer
// made them), and the platform's answer on the upload pane: its notifications one after the other, or its
// payment counts. The orders are finalised only when the platform counted at least one payment and fewer in
// error than counted; an answer without a count, or with every payment in error, leaves them current and
// says why. Where the platform may hold the file although its answer did not say so (a time-out or a
// broken answer after sending), the text tells the user to look in e-banking before sending it again.
#include "connectors/avaloq/ZVNConnectorAVALOQ.h"

#include "connection/ZVNConnectorSheet.h"
#include "connection/ZVNContentDisposition.h"
#include "connection/ZVNHttpStatusTexts.h"
#include "foundation/Localization.h"
#include "paymentfiles/ZVNOrdersListSource.h"
#include "platform/HttpSession.h"

#include <QUrl>
#include <optional>

namespace {

constexpr qint64 avqupload_logResult = 5;
constexpr qint64 avqupload_logFileSent = 30;

// The counts the platform may give besides "paymentsCount", in the order they are shown, with their labels.
struct AvquploadCount
{
    const char* key;
    const char* label;
};
const AvquploadCount avqupload_counts[] = {
    {"approvedPaymentsCount", "AVALOQ_approvedPaymentsCount"},
    {"partiallyApprovedPaymentsCount", "AVALOQ_partiallyApprovedPaymentsCount"},
    {"signMtanPaymentsCount", "AVALOQ_signMtanPaymentsCount"},
    {"errorPaymentsCount", "AVALOQ_errorPaymentsCount"},
    {"warningPaymentsCount", "AVALOQ_warningPaymentsCount"},
    {"infoPaymentsCount", "AVALOQ_infoPaymentsCount"},
};

QString avqupload_misc(const char* key)
{
    return localizedMiscString(QString::fromLatin1(key));
}

// A count as shown: a text as it stands, a number as its decimal text.
QString avqupload_valueText(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    const double number = value.toDouble();
    if (number == double(qint64(number)))
        return QString::number(qint64(number));
    return QString::number(number);
}

// A count as a whole number (a number, or a text of digits); none otherwise.
std::optional<qint64> avqupload_count(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const qint64 number = value.toString().trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(number) : std::nullopt;
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || number != double(qint64(number)))
        return std::nullopt;
    return qint64(number);
}

// The text of the upload pane: the title (when there is one) bold, the detail below it; every text
// escaped, its lines kept.
QString avqupload_html(const QString& title, const QString& detail)
{
    const auto paragraph = [](const QString& text) {
        return text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    };
    QString html;
    if (!title.isEmpty())
        html += QStringLiteral("<p><b>") + paragraph(title) + QStringLiteral("</b></p>");
    if (!detail.isEmpty())
        html += QStringLiteral("<p>") + paragraph(detail) + QStringLiteral("</p>");
    return html;
}

} // namespace

QByteArray ZVNConnectorAVALOQ::pain001UploadFileRequestMultipartFormData() const
{
    ZVNOrdersListSource* orders = ordersDatasourceController();
    // The file goes as the writer made it: its UTF-8 bytes, nothing converted.
    const QByteArray file = orders ? orders->selectedPain001FileData() : QByteArray();
    if (file.isEmpty())
        return QByteArray();
    const QString name = selectedPain001FileName();
    const QString none;
    return multipartBody({{QStringLiteral("data"), name, "application/octet-stream", file},
                          {QStringLiteral("adviceOption"), none, {}, "FILE_SPECIFIED"},
                          {QStringLiteral("filename"), none, {}, name.toUtf8()},
                          {QStringLiteral("fileUploadSubTypeId"), none, {}, "pain001_ch"}});
}

void ZVNConnectorAVALOQ::paymentsUploadFileRequest()
{
    logBankMessageOfType(fileNameAndOrderName(), avqupload_logFileSent);
    const QUrl url(restBaseURLString() + uploadUrlString());
    HttpRequest request = avaloqRequestWithURL(url);
    request.method = "POST";
    request.body = pain001UploadFileRequestMultipartFormData();
    if (request.body.isEmpty()) {
        // Nothing to send (no order chosen, or its file could not be made): said, nothing sent.
        QString reason;
        if (ZVNOrdersListSource* orders = ordersDatasourceController())
            orders->selectedPain001FileData(&reason);
        showUploadResult(avqupload_misc("unsuccessfullPain001UploadTitle"), reason, false);
        return;
    }
    request.setHeader("Content-Type", multipartContentType());
    setXsrfHeaderInRequest(request);
    addSensitiveDataToFileLogWithTitle(QString::fromUtf8(request.body), QStringLiteral("Upload payments body"));
    sendRequest(request, QStringLiteral("Upload payments request"),
                [this](const HttpResponse& response) { dealPain001UploadFileResponse(response); });
}

void ZVNConnectorAVALOQ::showUploadResult(const QString& title, const QString& detail, bool success)
{
    setPaymentsUploadSucceeded(success);
    if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
        sheet->displayPaymentsUploadResultRichMessageSuccess(avqupload_html(title, detail), success);
    logBankMessageOfType(detail.isEmpty() ? title : title + QStringLiteral("\n\n") + detail, avqupload_logResult);
}

void ZVNConnectorAVALOQ::dealPain001UploadFileResponse(const HttpResponse& response)
{
    const QString notSent = avqupload_misc("unsuccessfullPain001UploadTitle");
    const QString unknown = avqupload_misc("unsuccessfullPain001UploadUnknownPayments");
    const QString checkFirst = avqupload_misc("clxPain001UploadCheckEBankingFirst");
    if (!response.ok() && response.error != HttpErrorKind::HttpStatus) {
        // Lost after sending (a time-out, a broken answer): the platform may hold the file.
        showUploadResult(unknown,
                         response.mayHaveReachedServer()
                             ? response.errorString + QStringLiteral("\n\n") + checkFirst
                             : response.errorString,
                         false);
        return;
    }
    QString statusMessage;
    if (!httpStatusCodeIsOkInURLResponse(&response, &statusMessage)) {
        const QString body = QString::fromUtf8(response.body);
        showUploadResult(notSent, body.isEmpty() ? statusMessage : statusMessage + QLatin1Char('\n') + body,
                         false);
        return;
    }
    if (response.body.isEmpty()) {
        showUploadResult(unknown,
                         ZVNHttpStatusTexts::localizedStringForStatusCode(response.status) +
                             QStringLiteral("\n\n") + checkFirst,
                         false);
        return;
    }
    QString parseError;
    const QVariant json = jsonObjectWithResponseDataGetError(response.body, &parseError);
    if (json.isNull() || !json.isValid()) {
        showUploadResult(unknown, parseError + QStringLiteral("\n\n") + checkFirst, false);
        return;
    }
    const QVariantMap answer = json.toMap();
    const QVariantList notifications = answer.value(QStringLiteral("notifications")).toList();
    if (!notifications.isEmpty()) {
        // Each notification in turn on the pane (the last one stays), each message in the bank log.
        const QString suggested = ZVNContentDisposition::fileName(response.header("Content-Disposition"));
        for (const QVariant& item : notifications) {
            const QVariantMap notification = item.toMap();
            const auto field = [&notification](const char* key, const QString& missing) {
                const QVariant value = notification.value(QString::fromLatin1(key));
                return value.isValid() && !value.isNull() ? avqupload_valueText(value) : missing;
            };
            const QString message = field("message", QStringLiteral("?"));
            const QString text = QStringLiteral("File: %1\nSeverity: %2\nMessage: %3")
                                     .arg(field("path", suggested.isEmpty() ? QStringLiteral("?") : suggested),
                                          field("severity", QStringLiteral("?")), message);
            setPaymentsUploadSucceeded(false);
            if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
                sheet->displayPaymentsUploadResultRichMessageSuccess(avqupload_html(QString(), text), false);
            logBankMessageOfType(message, avqupload_logResult);
        }
        return;
    }
    // The counts stand under "payload" or, in answers without one, at the top.
    QVariantMap status =
        answer.value(QStringLiteral("payload")).toMap().value(QStringLiteral("paymentStatus")).toMap();
    if (status.isEmpty())
        status = answer.value(QStringLiteral("paymentStatus")).toMap();
    QStringList counts;
    const QVariant total = status.value(QStringLiteral("paymentsCount"));
    if (total.isValid() && !total.isNull())
        counts << avqupload_misc("AVALOQ_paymentsCount") + avqupload_valueText(total);
    for (const AvquploadCount& count : avqupload_counts) {
        const QVariant value = status.value(QString::fromLatin1(count.key));
        if (value.isValid() && !value.isNull())
            counts << avqupload_misc(count.label) + avqupload_valueText(value);
    }
    const QString countsText = counts.join(QLatin1Char('\n'));
    const std::optional<qint64> counted = avqupload_count(total);
    const qint64 inError = avqupload_count(status.value(QStringLiteral("errorPaymentsCount"))).value_or(0);
    // Only a count of the platform's tells that it took payments; without one, or with every payment in
    // error, the orders stay current to be looked at in e-banking.
    if (!counted || *counted < 1 || inError >= *counted) {
        const QString why = avqupload_misc(!counted || *counted < 1 ? "avaloqPain001UploadNoCount"
                                                                    : "avaloqPain001UploadAllInError");
        showUploadResult(avqupload_misc("avaloqPain001UploadUnconfirmedTitle"),
                         countsText.isEmpty() ? why : countsText + QStringLiteral("\n\n") + why, false);
        return;
    }
    showUploadResult(avqupload_misc("successfullPain001UploadTitle"), countsText, true);
    finalizeUploadedOrders();
}
