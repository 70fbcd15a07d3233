// The payments upload of a CLX connection: the pain.001 file chosen on the sheet sent as a multipart form
// post, and the bank's counts turned into the result text of the sheet's upload pane. Only a file the bank
// accepted (ErrorCode 0, FileStatus 0) finalises its orders; when the bank may hold the file although its
// answer did not say so (an unreadable answer, a connection lost after sending), the text tells the user to
// look in the bank's e-banking before sending it again.
#include "connection/ZVNConnectorSheet.h"
#include "connection/ZVNHttpStatusTexts.h"
#include "connectors/clx/ZVNConnectorCLX.h"
#include "connectors/clx/ZVNXMLParserCLX.h"
#include "foundation/Localization.h"
#include "paymentfiles/ZVNOrdersListSource.h"
#include "platform/HttpSession.h"

#include <QUrl>

namespace {

// One result: a title and a detail, each a text of the program or of the bank, never markup.
struct UploadResultText
{
    QString title;
    QString detail;

    // The text of the bank log: "%@\n\n%@", or the title alone.
    QString plain() const { return detail.isEmpty() ? title : title + QStringLiteral("\n\n") + detail; }
    // The text of the upload pane: the title bold, the detail below it; every text escaped.
    QString rich() const
    {
        const auto paragraph = [](const QString& text) {
            return text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        };
        QString html = QStringLiteral("<p><b>") + paragraph(title) + QStringLiteral("</b></p>");
        if (!detail.isEmpty())
            html += QStringLiteral("<p>") + paragraph(detail) + QStringLiteral("</p>");
        return html;
    }
};

QString upload_misc(const char* key)
{
    return localizedMiscString(QString::fromLatin1(key));
}

// The warning that the bank may hold the file: shown where its answer could not say whether it does.
QString upload_checkEBankingFirst()
{
    return upload_misc("clxPain001UploadCheckEBankingFirst");
}

void upload_show(ZVNConnectorCLX& connector, const UploadResultText& text, bool success, qint64 logType,
                 bool log = true)
{
    if (ZVNConnectorSheet* sheet = connector.connectorDelegatesManager())
        sheet->displayPaymentsUploadResultRichMessageSuccess(text.rich(), success);
    if (log)
        connector.logBankMessageOfType(text.plain(), logType);
}

// "Error: <code>" and the text of the code.
QString upload_unknownError(qint64 code)
{
    return QStringLiteral("Error: %1\n%2").arg(code).arg(ZVNConnectorCLX::messageForUnknownError(code));
}

} // namespace

QString ZVNConnectorCLX::painUploadURLString() const
{
    return dataTransferURLString(QStringLiteral("iso20022pain001upload"));
}

void ZVNConnectorCLX::setupHeaderInURLRequest(HttpRequest& request) const
{
    request.method = "POST";
    request.setHeader("Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    request.setHeader("Accept-Language", "fr,fr-fr;q=0.8,en-us;q=0.5,en;q=0.3");
    request.setHeader("Accept-Charset", "ISO-8859-1,utf-8;q=0.7,*;q=0.7");
    request.setHeader("Connection", "keep-alive");
    request.setHeader("Keep-Alive", "300");
    request.setHeader("Content-Type", multipartContentType());
}

QByteArray ZVNConnectorCLX::setupBodyInString() const
{
    ZVNOrdersListSource* orders = ordersDatasourceController();
    if (!orders)
        return QByteArray();
    // The file goes as the writer made it: its UTF-8 bytes, nothing converted.
    const QByteArray file = orders->selectedPain001FileData();
    if (file.isEmpty())
        return QByteArray();
    const QString none;
    return multipartBody({{QStringLiteral("PaymentFileName"), selectedPain001FileName(),
                           "application/octet-stream", file},
                          {QStringLiteral("Upload"), none, {}, "Senden"},
                          {QStringLiteral("Output"), none, {}, "xml"},
                          {QStringLiteral("Mode"), none, {}, "sync"},
                          {QStringLiteral("PaymentUploadFileType"), none, {}, "ISO_20022"}});
}

void ZVNConnectorCLX::paymentsUploadFileRequest()
{
    logBankMessageOfType(fileNameAndOrderName(), 30);
    HttpRequest request = requestWithURL(QUrl(painUploadURLString(), QUrl::StrictMode));
    setupHeaderInURLRequest(request);
    request.body = setupBodyInString();
    if (request.body.isEmpty()) {
        // Nothing to send (no order chosen, or its file could not be made): said, nothing sent.
        QString reason;
        if (ZVNOrdersListSource* orders = ordersDatasourceController())
            orders->selectedPain001FileData(&reason);
        setPaymentsUploadSucceeded(false);
        upload_show(*this, {upload_misc("unsuccessfullPain001UploadTitle"), reason}, false, 6);
        return;
    }
    addSensitiveDataToFileLogWithTitle(QString::fromUtf8(request.body),
                                       QStringLiteral("pain001UploadFile-body data"));
    sendRequest(request, QStringLiteral("pain001UploadFile-URLRequest"),
                [this](const HttpResponse& response) { dealPain001UploadFileResponse(response); });
}

void ZVNConnectorCLX::dealPain001UploadFileResponse(const HttpResponse& response)
{
    const bool failed = !response.ok() && response.error != HttpErrorKind::HttpStatus;
    if (failed || response.body.isEmpty()) {
        // No answer to read: the orders stay current, the sheet logs off when its pane is closed.
        UploadResultText text{upload_misc("unsuccessfullPain001UploadUnknownPayments"),
                              failed ? response.errorString
                                     : ZVNHttpStatusTexts::localizedStringForStatusCode(response.status)};
        if (!failed || response.mayHaveReachedServer())
            text.detail += QStringLiteral("\n\n") + upload_checkEBankingFirst();
        setPaymentsUploadSucceeded(false);
        upload_show(*this, text, false, 5);
        return;
    }
    const std::unique_ptr<ZVNXMLParserCLX> parser = xmlParserWithData(response.body);
    bool accepted = false;
    // An answer without ErrorCode (an error page of the server) is no answer of the platform.
    if (!parser || !parser->parse() || parser->resultCode().isNull()) {
        dealDTAUploadWithParserError();
    } else if (parser->errorCode() != 0) {
        dealDTAUploadWithServerDownErrorInParser(*parser);
    } else if (parser->fileStatus() == 0) {
        dealSuccessfullDTAUploadWithDetailsInParser(*parser);
        accepted = true;
    } else if (parser->fileStatus() == 2) {
        dealDTAUploadWithErrorsInParser(*parser);
    } else {
        dealDTAUploadWithRejectCodeInParser(*parser);
    }
    setPaymentsUploadSucceeded(accepted);
    logoff();
    // Only orders the bank took are finalised; the others stay current to be sent again.
    if (accepted)
        finalizeUploadedOrders();
}

void ZVNConnectorCLX::dealSuccessfullDTAUploadWithDetailsInParser(const ZVNXMLParserCLX& parser)
{
    const qint64 total = parser.dta_payments_count();
    const qint64 valid = parser.dta_valid_payments_count();
    const qint64 sign = parser.dta_sign_mtan_payments_count();
    const QString title = upload_misc("successfullPain001UploadTitle");
    const auto two = [&](const char* key) { return upload_misc(key).arg(valid).arg(total); };
    const auto four = [&](const char* key) { return upload_misc(key).arg(valid).arg(total).arg(sign).arg(total); };
    QString detail;
    bool log = true;
    if (total <= 0)
        detail = QString();
    else if (sign <= 0)
        detail = two(valid >= 2 ? "successfullPain001UploadSeveralPayments" : "successfullPain001Upload1Payment");
    else if (valid == sign && valid >= 2)
        detail = two("signSeveralPayments");
    else if (valid == sign && valid == 1)
        detail = two("sign1Payment");
    else if (sign >= 2 && valid >= 2)
        detail = four("successfullPain001UploadSeveralPayments&signSeveralPayments");
    else if (sign >= 2 && valid == 1)
        detail = four("successfullPain001UploadSeveralPayments&sign1Payment");
    else if (sign == 1 && valid >= 2)
        detail = four("successfullPain001Upload1Payment&signSeveralPayments");
    else
        log = false;
    upload_show(*this, {title, detail}, true, 5, log);
}

void ZVNConnectorCLX::dealDTAUploadWithErrorsInParser(const ZVNXMLParserCLX& parser)
{
    const qint64 total = parser.dta_payments_count();
    const qint64 faulty = parser.dta_error_payments_count();
    QString detail;
    if (total <= 0)
        detail = QString();
    else if (faulty == 1)
        detail = upload_misc("unsuccessfullPain001Upload1Payment").arg(1).arg(total);
    else if (faulty >= 2)
        detail = upload_misc("unsuccessfullPain001UploadSeveralPayments").arg(faulty).arg(total);
    else
        detail = upload_misc("unsuccessfullPain001UploadUnknownPayments");
    upload_show(*this, {upload_misc("unsuccessfullPain001UploadTitle"), detail}, false, 6);
}

void ZVNConnectorCLX::dealDTAUploadWithRejectCodeInParser(const ZVNXMLParserCLX& parser)
{
    const qint64 code = parser.rejectCode();
    const QString key = QStringLiteral("rejectCode%1").arg(code);
    QString detail = localizedMiscString(key);
    // A code the tables have no text for is named with the generic text, never as its key.
    if (code == ZVNXMLParserCLX::missingRejectCode || detail.isEmpty() || detail == key)
        detail = upload_unknownError(code);
    upload_show(*this, {upload_misc("unsuccessfullPain001UploadTitle"), detail}, false, 6);
}

void ZVNConnectorCLX::dealDTAUploadWithServerDownErrorInParser(const ZVNXMLParserCLX& parser)
{
    QString detail = parser.errorDescription();
    if (detail.isEmpty())
        detail = upload_unknownError(parser.errorCode());
    upload_show(*this, {upload_misc("unsuccessfullPain001UploadTitle"), detail}, false, 6);
}

void ZVNConnectorCLX::dealDTAUploadWithParserError()
{
    upload_show(*this,
                {upload_misc("unsuccessfullPain001UploadParsingError"), upload_checkEBankingFirst()}, false,
                6);
}
