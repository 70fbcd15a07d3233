// The pain.001 upload of a UBS connection: the file chosen on the sheet, zipped in memory and sent in Base64
// inside an OFX upload request, and the bank's counts of accepted, refused, to-sign and to-confirm payments
// turned into the report of the upload pane.
//
// The orders of the file are finalised only when the bank's answer says what became of the payments: an
// OFX document, complete, with a status that is no error and the upload's info block. Then they are
// finalised even when some payments were refused, since the bank carries out the others and a resend would
// pay them twice; the report shows the refusal in red and says what to do. An error status leaves the
// orders current. Where the bank may hold the file but its answer says nothing readable (no answer, a time-
// out, a web page, a broken document), the orders stay current and the user is told to look in e-banking
// before sending the file again. Every text of the bank reaches the pane escaped, as plain text.
#include "connectors/ubs/ZVNConnectorUBS.h"

#include "connection/ZVNConnectorSheet.h"
#include "connection/ZVNHttpStatusTexts.h"
#include "connectors/ubs/ZVNXMLParserUBS.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "paymentfiles/ZVNOrdersListSource.h"
#include "platform/Archive.h"
#include "platform/HttpSession.h"
#include "platform/XmlDocument.h"
#include "platform/XmlElement.h"

namespace {

QString ubsupload_misc(const char* key)
{
    return localizedMiscString(QString::fromLatin1(key));
}

// The name the file has at the bank and inside the archive when the sheet names none that is plain.
const char* const ubsupload_fallbackFileName = "pain001.xml";

// The report's paragraph: 5 points in from the left on every line (about 7 pixels on the pane); the tab
// between a count and its words is kept as written.
constexpr const char* ubsupload_paragraphStyle = "margin-top:0px; margin-bottom:0px; margin-left:7px; "
                                                 "text-indent:0px; white-space:pre-wrap;";

enum class ubsupload_Look { Regular, Bold, Red };

// One line of a result: its text (the program's or the bank's, never markup) and how it looks.
struct ubsupload_Line
{
    QString text;
    ubsupload_Look look = ubsupload_Look::Regular;
};

QString ubsupload_html(const QList<ubsupload_Line>& lines)
{
    QString html;
    for (const ubsupload_Line& line : lines) {
        QString text = line.text.toHtmlEscaped();
        if (line.look == ubsupload_Look::Bold)
            text = QStringLiteral("<b>") + text + QStringLiteral("</b>");
        else if (line.look == ubsupload_Look::Red)
            text = QStringLiteral("<span style=\"color:#d70015;\">") + text + QStringLiteral("</span>");
        html += QStringLiteral("<p style=\"") + QLatin1String(ubsupload_paragraphStyle) +
                QStringLiteral("\">") + text + QStringLiteral("</p>");
    }
    return html;
}

QString ubsupload_plain(const QList<ubsupload_Line>& lines)
{
    QStringList texts;
    for (const ubsupload_Line& line : lines)
        texts << line.text;
    return texts.join(QLatin1Char('\n'));
}

// The lines of a result text: its title in bold, then the other paragraphs (blank lines dropped).
QList<ubsupload_Line> ubsupload_titled(const QString& title, const QString& detail)
{
    QList<ubsupload_Line> lines{{title, ubsupload_Look::Bold}};
    for (const QString& paragraph : detail.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        lines.append({paragraph, ubsupload_Look::Regular});
    return lines;
}

// The report's lines: the header, then one line per count ("a" key below two, "b" key from two on; a
// missing count, -1, shows as 0), red where the user has something left to do.
QList<ubsupload_Line> ubsupload_reportLines(qint64 good, qint64 bad, qint64 toSign, qint64 toConfirm,
                                            qint64 modifiedDates)
{
    struct Count
    {
        qint64 value;
        const char* key;
        bool redWhenAny;
    };
    const Count counts[] = {
        {good, "ubsDtaMessage3", false},          {bad, "ubsDtaMessage4", true},
        {toSign, "ubsDtaMessage5", true},         {toConfirm, "ubsDtaMessage6", true},
        {modifiedDates, "ubsDtaMessage7", false},
    };
    QList<ubsupload_Line> lines{{ubsupload_misc("ubsDtaMessageHeader"), ubsupload_Look::Bold}};
    for (const Count& count : counts) {
        const qint64 shown = std::max<qint64>(count.value, 0);
        const QString key = QLatin1String(count.key) + (shown < 2 ? QLatin1Char('a') : QLatin1Char('b'));
        lines.append({localizedMiscString(key).arg(shown),
                      count.redWhenAny && shown > 0 ? ubsupload_Look::Red : ubsupload_Look::Regular});
    }
    return lines;
}

// The bank's answer says what became of the file: a whole OFX document (nothing had to be mended: a cut
// answer may lack the counts that matter) holding the upload's info block.
bool ubsupload_answerHoldsVerdict(const ZVNXMLParserUBS& parser)
{
    const std::optional<XmlDocument>& document = parser.xmlDocument();
    if (!document || document->wasRepaired() || parser.rootName() != QLatin1String("OFX"))
        return false;
    QString infoPath = parser.infoXPathForInfoTag(QString());
    if (infoPath.endsWith(QLatin1Char('/')))
        infoPath.chop(1);
    QString error;
    return !document->nodes(infoPath, &error).isEmpty() && error.isEmpty();
}

} // namespace

QByteArray ZVNConnectorUBS::painUploadFileRequestPostData()
{
    logBankMessageOfType(fileNameAndOrderName(), 30);
    // The file goes as the writer made it: its text in UTF-8, nothing converted.
    const QByteArray file = selectedPain001FileString().toUtf8();
    if (file.isEmpty())
        return QByteArray();
    // The bank sees the file's name, never a path of this computer (it would carry the user's name).
    QString fileName = plainLastPathComponent(selectedPain001FileName());
    if (fileName.isEmpty())
        fileName = QLatin1String(ubsupload_fallbackFileName);
    const std::optional<QByteArray> zipped = Archive::zipData(file, fileName);
    if (!zipped)
        return QByteArray();
    XmlElement messages(QStringLiteral("UBS.PAINMSGSRQV1"));
    XmlElement& transaction = messages.addElement(QStringLiteral("UBS.PAINULTRNRQ"));
    transaction.add(QStringLiteral("TRNUID"), uniqueID());
    transaction.addElement(QStringLiteral("UBS.PAINULRQ"))
        .add(QStringLiteral("UBS.PAINFILENAME"), fileName)
        .add(QStringLiteral("UBS.PAINORDERTYPE"), QStringLiteral("XE2"))
        .add(QStringLiteral("UBS.PAIN001"), QString::fromLatin1(zipped->toBase64()));
    // Unlike the other requests this one declares no encoding: two line ends, the document, one line end.
    const QByteArray xml = ofxRequestElement(&messages).toXml(XmlElement::Output::Fragment).trimmed();
    if (xml.isEmpty())
        return QByteArray();
    return QByteArrayLiteral("\n\n") + xml + QByteArrayLiteral("\n");
}

void ZVNConnectorUBS::paymentsUploadFileRequest()
{
    const QByteArray body = painUploadFileRequestPostData();
    if (body.isEmpty()) {
        // Nothing to send (no order chosen, or its file could not be made): said, nothing sent.
        QString reason;
        if (ZVNOrdersListSource* orders = ordersDatasourceController())
            orders->selectedPain001FileData(&reason);
        const QList<ubsupload_Line> lines =
            ubsupload_titled(ubsupload_misc("unsuccessfullPain001UploadTitle"), reason);
        setPaymentsUploadSucceeded(false);
        logBankMessageOfType(ubsupload_plain(lines), 6);
        if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
            sheet->displayPaymentsUploadResultRichMessageSuccess(ubsupload_html(lines), false);
        return;
    }
    postOFXRequest(body, {}, QStringLiteral("pain001UploadFile-URLRequest"),
                   [this](const HttpResponse& response) { dealPaymentsUploadFileResponse(response); });
}

void ZVNConnectorUBS::dealPaymentsUploadFileResponse(const HttpResponse& response)
{
    setPaymentsUploadSucceeded(false);
    ZVNConnectorSheet* sheet = connectorDelegatesManager();
    const auto failed = [&](const QString& alert, const QList<ubsupload_Line>& pane) {
        // The alert's row writes the bank-log entry (type 6).
        displayMessageForInfo({{QStringLiteral("type"), QStringLiteral("ZVNDtaUploadError")},
                               {QStringLiteral("message"), alert}});
        if (sheet)
            sheet->displayPaymentsUploadResultRichMessageSuccess(ubsupload_html(pane), false);
    };
    const QString checkEBankingFirst = ubsupload_misc("clxPain001UploadCheckEBankingFirst");

    const bool transportFailed = !response.ok() && response.error != HttpErrorKind::HttpStatus;
    if (transportFailed || response.body.isEmpty()) {
        // No answer to read: what became of the file is unknown unless it never left. The connection stays
        // open; the sheet logs off when the user closes the pane.
        QString text = transportFailed ? response.errorString
                                       : ZVNHttpStatusTexts::localizedStringForStatusCode(response.status);
        if (!transportFailed || response.mayHaveReachedServer())
            text += QStringLiteral("\n\n") + checkEBankingFirst;
        failed(text, ubsupload_titled(ubsupload_misc("unsuccessfullPain001UploadUnknownPayments"), text));
        return;
    }

    // Every upload is a pain.001 file: its answer comes in the pain.001 form whatever the account's setting.
    const ZVNXMLParserUBS parser(response.body, true);
    QString statusLines;
    const qint64 status = parser.ofxStatusCodeGetMessage(&statusLines);
    if (status != 0) {
        // The bank refused the file: its orders stay current to be corrected and sent again.
        const QString message = statusLines.isEmpty() ? QStringLiteral("UBS: DTA upload error") : statusLines;
        failed(message, ubsupload_titled(ubsupload_misc("uploadFailedMessage"), message));
    } else if (!ubsupload_answerHoldsVerdict(parser)) {
        const QString text =
            ubsupload_misc("ubsUploadAnswerUnreadableMessage") + QStringLiteral("\n\n") + checkEBankingFirst;
        failed(text, ubsupload_titled(ubsupload_misc("unsuccessfullPain001UploadParsingError"),
                                      checkEBankingFirst));
    } else {
        const qint64 bad = parser.dtaBadPaymentsCount();
        const bool success = bad <= 0;
        QList<ubsupload_Line> lines = ubsupload_reportLines(
            parser.dtaOkPaymentsCount(), bad, parser.dtaToSignPaymentsCount(),
            parser.dtaBeneficiariesToConfirmCount(), parser.dtaPaymentsWithModifiedDatesCount());
        if (!success)
            lines.append({ubsupload_misc("ubsDtaRefusedPaymentsNote"), ubsupload_Look::Regular});
        logBankMessageOfType(ubsupload_plain(lines), success ? 5 : 6);
        if (sheet)
            sheet->displayPaymentsUploadResultRichMessageSuccess(ubsupload_html(lines), success);
        if (!success)
            displayMessageForInfo({{QStringLiteral("type"), QStringLiteral("ZVNDtaUploadErrorUBS")}});
        setPaymentsUploadSucceeded(success);
        logoff();
        // The bank took the file: a resend would pay the accepted payments a second time.
        finalizeUploadedOrders();
        return;
    }
    logoff();
}

QString ZVNConnectorUBS::
    messageWithNumberOfGoodPaymentsNumberOfBadPaymentsNumberOfPaymentsToSignNumberOfPaymentsToConfirmNumberOfPaymentsWithModifiedDates(
        qint64 good, qint64 bad, qint64 toSign, qint64 toConfirm, qint64 modifiedDates)
{
    return ubsupload_html(ubsupload_reportLines(good, bad, toSign, toConfirm, modifiedDates));
}
