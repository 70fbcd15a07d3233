/*
 * Builds and sends the requests of an online-banking connection that posts XML inside one form
 * field. The request builders fill an element, requestDocumentWithTransaction wraps it with
 * header, time stamp and transaction id, and formBodyWithRequestDocument encodes the document as
 * the body. sendCSRequest first registers the login values for masking, then posts the body and
 * hands the answer to a member function of the connector. A null body is the failure signal along
 * this chain: it is not sent, and the same handler receives a refusal instead.
 */
#include "connectors/credit_suisse/ZVNConnectorCS.h"

#include "connection/ZVNConnectionClock.h"
#include "connection/ZVNConnectorSheet.h"
#include "connection/ZVNHttpStatusTexts.h"
#include "connection/ZVNServiceAddress.h"
#include "foundation/ApplicationIdentity.h"
#include "foundation/Localization.h"
#include "platform/DateFormat.h"
#include "platform/HttpSession.h"
#include "platform/NotificationCenter.h"
#include "platform/XmlElement.h"

#include <QPointer>
#include <QRegularExpression>
#include <QUrl>
#include <atomic>

namespace {

// One counter for the whole process: two connectors never send one identifier twice.
std::atomic<quint64> transactionCounter{0};

// Placeholder of DtaContent while the document is written; replaced by the CDATA sections afterwards.
const QString& cdataPlaceholder()
{
    // Holds letters, digits and hyphens only, so XML escaping leaves it unchanged and the byte
    // search in requestDocumentWithTransaction can find it.
    static const QString text = QStringLiteral("ZVN-CS-CDATA-PAYLOAD-7f3a9c");
    return text;
}

} // namespace

ZVNConnectorCS::ZVNConnectorCS(QObject* parent) : ZVNConnector(parent)
{
    // The bank's login id travels as IdentID: masked in every log like a password.
    addSensitiveFieldName(QStringLiteral("IdentID"));
    addSensitiveFieldName(QStringLiteral("Password"));
    addSensitiveFieldName(QStringLiteral("Secret"));
    // The QPointer turns null once the connector is destroyed, so a notification arriving late
    // does nothing.
    QPointer<ZVNConnectorCS> self(this);
    logoffObservation_ = NotificationCenter::defaultCenter().addObserver(
        shouldLogoffNotificationName(), nullptr, this, [self](const Notification& notification) {
            if (self)
                self->logoff(notification);
        });
}

ZVNConnectorCS::~ZVNConnectorCS()
{
    // Ends the registration made in the constructor; the handle kept there is the only way this
    // class has to name it.
    NotificationCenter::defaultCenter().removeObserver(logoffObservation_);
}

QString ZVNConnectorCS::shouldLogoffNotificationName()
{
    return QStringLiteral("ZVNShouldLogoffFromCSConnexionNotification");
}

QString ZVNConnectorCS::bank() const
{
    return QStringLiteral("CS");
}

QString ZVNConnectorCS::bankLong() const
{
    return QStringLiteral("Credit Suisse");
}

QString ZVNConnectorCS::loginLabel() const
{
    return localizedMiscString(QStringLiteral("loginLabel-CS"));
}

QString ZVNConnectorCS::passwordLabel() const
{
    return localizedMiscString(QStringLiteral("passwordLabel-CS"));
}

QString ZVNConnectorCS::executionType() const
{
    // The qualified call reaches the base class; without the qualifier the method would call
    // itself endlessly. Only "HIGH" becomes "express", and every other value, an empty one
    // included, becomes "normal".
    return ZVNConnector::executionType() == QLatin1String("HIGH") ? QStringLiteral("express")
                                                                  : QStringLiteral("normal");
}

QString ZVNConnectorCS::defaultHost()
{
    return QStringLiteral("cs.directnet.invalid");
}

QString ZVNConnectorCS::baseURLString() const
{
    // Only the configured host and port count: the service's paths are fixed.
    return ZVNServiceAddress::urlStringWithPath(
        QUrl(configuredBaseURLString(bank(), QStringLiteral("https://") + defaultHost())),
        QStringLiteral("/dn/c/"));
}

QString ZVNConnectorCS::domain() const
{
    // Gives the bare host name: QUrl::host leaves out scheme, port and path, so a configured port
    // does not show up here.
    return QUrl(baseURLString()).host();
}

QString ZVNConnectorCS::loginBaseString() const
{
    // The base address ends in a slash, so the paths appended here and in the two methods below
    // start without one.
    return baseURLString() + QStringLiteral("cls/dxi21/xmlauth");
}

QString ZVNConnectorCS::MT940URLString() const
{
    return baseURLString() + QStringLiteral("d/dxi20/serviceinterface.do");
}

QString ZVNConnectorCS::logoutURLString() const
{
    return baseURLString() + QStringLiteral("d/logout.do");
}

QString ZVNConnectorCS::vendorAppVersion()
{
    return applicationVersion();
}

// The atomic increment gives each caller its own number, even when several threads ask at once, so
// identifiers made within the same second still differ.
QString ZVNConnectorCS::transactionIDAtTime(const QDateTime& localTime)
{
    // The 24-hour clock: with the 12-hour one, 03:04 and 15:04 of a day gave the same identifiers.
    const quint64 count = ++transactionCounter;
    // With count 7, the afternoon time 15:04:05 on 14 July 2031 gives "20310714150405" followed by
    // "7". The time part has a fixed width, so the count needs no separator.
    return DateFormat::format(localTime, QStringLiteral("yyyyMMddHHmmss")) + QString::number(count);
}

QString ZVNConnectorCS::transactionID()
{
    return transactionIDAtTime(ZVNConnectionClock::now());
}

QString ZVNConnectorCS::encodedPassword() const
{
    // Base64 consists of ASCII characters, so fromLatin1 loses nothing. The result is as secret as
    // the password itself, which is why addLoginSecretsToMasker registers both forms.
    return QString::fromLatin1(password().toUtf8().toBase64());
}

QString ZVNConnectorCS::cdataSections(const QString& text)
{
    // "]]>" would end the section early: "]]" closes one section and ">" opens the next.
    QString inner = text;
    // An XML reader joins neighbouring sections, so the receiver gets the original text back
    // although it was split.
    inner.replace(QStringLiteral("]]>"), QStringLiteral("]]]]><![CDATA[>"));
    return QStringLiteral("<![CDATA[") + inner + QStringLiteral("]]>");
}

// Pass a payload that is not null whenever the request contains the placeholder; with a null
// payload the document is returned as written, placeholder included.
QByteArray ZVNConnectorCS::requestDocumentWithTransaction(const QString& transaction,
                                                          const XmlElement& request,
                                                          const QString& cdataPayload) const
{
    XmlElement root(QStringLiteral("DxiRequest"));
    XmlElement& header = root.addElement(QStringLiteral("Header"));
    header.add(QStringLiteral("VendorApp"), vendorApp());
    header.add(QStringLiteral("VendorAppVersion"), vendorAppVersion());
    header.add(QStringLiteral("Language"), language());
    XmlElement& content = root.addElement(QStringLiteral("RequestContent"));
    content.add(QStringLiteral("ClientTimestamp"), timeStamp());
    // Drawn anew for each document, so building the same request twice gives two different
    // identifiers.
    content.add(QStringLiteral("TransactionID"), transactionID());
    content.add(QStringLiteral("Transaction"), transaction);
    content.append(request);
    QString error;
    // The error text is not evaluated here; the test for an empty document below decides whether
    // writing succeeded.
    QByteArray document = root.toXml(XmlElement::Output::Document, &error);
    // One line, as the service has always received it: the writer's indentation between elements goes
    // (escaped values hold no "<", so only the space between two tags matches).
    static const QRegularExpression indentation(QStringLiteral(">\\s*\n\\s*<"));
    // Must run before the payload goes in: a payments file is XML too, and this replacement would
    // strip the line breaks between its own tags.
    document = QString::fromUtf8(document).replace(indentation, QStringLiteral("><")).trimmed().toUtf8();
    if (document.isEmpty() || cdataPayload.isNull())
        return document;
    const QByteArray placeholder = cdataPlaceholder().toUtf8();
    const QByteArray element = "<DtaContent>" + placeholder + "</DtaContent>";
    // Searches for the whole element and not just the marker, so a field elsewhere that happened
    // to hold the marker text would not be replaced.
    const qsizetype at = document.indexOf(element);
    // Without the element the payload has no place to go, so the result is null and the request is
    // refused instead of being sent without its file.
    if (at < 0)
        return QByteArray();
    // The payload is inserted as bytes after the XML was written, so its angle brackets and
    // ampersands are not escaped; the section marks protect them.
    document.replace(at, element.size(),
                     "<DtaContent>" + cdataSections(cdataPayload).toUtf8() + "</DtaContent>");
    return document;
}

QByteArray ZVNConnectorCS::formBodyWithRequestDocument(const QByteArray& document)
{
    // Returns null and not merely empty, because sendCSRequest tests isNull to recognise a
    // document that could not be written.
    if (document.isEmpty())
        return QByteArray();
    // Percent-encoded: a Base64 "+" would reach the bank as a space and a "&" would cut the field.
    return formBody({{QStringLiteral("requestXML"), QString::fromUtf8(document)}});
}

namespace {

// Children are added in list order, which is the order the service sees; a sorted map in place of
// the list would rearrange them.
XmlElement requestElement(const QString& name, const QList<QPair<QString, QString>>& children)
{
    XmlElement element(name);
    for (const auto& [child, text] : children)
        element.add(child, text);
    return element;
}

} // namespace

QByteArray ZVNConnectorCS::xmlDataAuthRequest() const
{
    return formBodyWithRequestDocument(requestDocumentWithTransaction(
        QStringLiteral("DxiLogin"), requestElement(QStringLiteral("DxiLoginRequest"),
                                                   {{QStringLiteral("IdentID"), loginID()},
                                                    {QStringLiteral("Password"), encodedPassword()}})));
}

// Same structure as xmlDataAuthRequest, with fixed words for both login values. It is built
// separately, so its time stamp and transaction id are its own and need not match those of the
// request that was sent.
QByteArray ZVNConnectorCS::xmlDataAuthRequestPasswordStrippedForLog() const
{
    return formBodyWithRequestDocument(requestDocumentWithTransaction(
        QStringLiteral("DxiLogin"),
        requestElement(QStringLiteral("DxiLoginRequest"),
                       {{QStringLiteral("IdentID"), QStringLiteral("*login*")},
                        {QStringLiteral("Password"), QStringLiteral("*password*")}})));
}

QByteArray ZVNConnectorCS::xmlDataTokenSelection(const QString& tokenIndex) const
{
    return formBodyWithRequestDocument(
        requestDocumentWithTransaction(QStringLiteral("DxiLoginTokenSelection"),
                                       requestElement(QStringLiteral("DxiLoginTokenSelectionRequest"),
                                                      {{QStringLiteral("TokenIndex"), tokenIndex}})));
}

QByteArray ZVNConnectorCS::xmlDataLogin() const
{
    // The value of secure() is read when the body is built, so it has to be set before this call.
    return formBodyWithRequestDocument(requestDocumentWithTransaction(
        QStringLiteral("DxiLoginChallenge"),
        requestElement(QStringLiteral("DxiLoginChallengeRequest"), {{QStringLiteral("Secret"), secure()}})));
}

QByteArray ZVNConnectorCS::xmlDataContractCollectionSelectionWithIndex(const QString& index) const
{
    return formBodyWithRequestDocument(requestDocumentWithTransaction(
        QStringLiteral("DxiLoginContractCollectionSelection"),
        requestElement(QStringLiteral("DxiLoginContractCollectionSelectionRequest"),
                       {{QStringLiteral("ContractCollectionIndex"), index}})));
}

QByteArray ZVNConnectorCS::xmlDataMT940GetFileList() const
{
    return formBodyWithRequestDocument(requestDocumentWithTransaction(
        QStringLiteral("mt940"), requestElement(QStringLiteral("MT940GetFilelistRequest"),
                                                {{QStringLiteral("AccountNumber"), QString()},
                                                 {QStringLiteral("FileStatus"), QString()}})));
}

// Not const, because building this request also updates the progress message and records the file
// name. Build it only for the download that is about to start.
QByteArray ZVNConnectorCS::xmlDataMT940DownloadFileWithInfo(const QVariantMap& info)
{
    // A key absent from the map gives an empty text, which selects the general progress message
    // below, and the request is still built.
    const QString account = info.value(QStringLiteral("accountNumber")).toString();
    const QString message =
        account.isEmpty()
            ? localizedMiscString(QStringLiteral("getAccountDataInProgressMessagePacked"))
            : localizedMiscString(QStringLiteral("getAccountDataInProgressMessage")).arg(account);
    // There may be no sheet to show progress on; the request does not depend on it.
    if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
        sheet->updateGetBalancesInProgressWithMessage(message);
    const QString fileName = info.value(QStringLiteral("fileName")).toString();
    // Remembers one file at a time: building the next download request overwrites the name, so
    // requests prepared in advance would leave only the last one.
    setCurrentMT940FileName(fileName);
    return formBodyWithRequestDocument(requestDocumentWithTransaction(
        QStringLiteral("mt940"),
        requestElement(QStringLiteral("MT940DownloadFileRequest"),
                       {{QStringLiteral("DownloadOption"), QStringLiteral("singleFile")},
                        {QStringLiteral("AccountNumber"), account},
                        {QStringLiteral("Filename"), fileName},
                        {QStringLiteral("FileStatus"), QString()}})));
}

QByteArray ZVNConnectorCS::xmlDataMT940StatusUpdate(const QString& fileName, bool success) const
{
    XmlElement request(QStringLiteral("MT940StatusUpdateRequest"));
    XmlElement& file = request.addElement(QStringLiteral("MT940File"));
    file.add(QStringLiteral("Filename"), fileName);
    file.add(QStringLiteral("DownloadStatus"),
             success ? QStringLiteral("successfull") : QStringLiteral("failed"));
    return formBodyWithRequestDocument(requestDocumentWithTransaction(QStringLiteral("mt940"), request));
}

QByteArray ZVNConnectorCS::xmlDataPaymentsUploadFileRequest()
{
    logBankMessageOfType(fileNameAndOrderName(), 30);
    const QString content = selectedPain001FileString();
    // DtaContent holds just the marker here. The file text travels separately as the payload, so
    // neither escaping nor the removal of indentation alters it.
    const XmlElement request =
        requestElement(QStringLiteral("DtaUploadFileRequest"),
                       {{QStringLiteral("Alias"), selectedPain001FileName()},
                        {QStringLiteral("DtaContent"), cdataPlaceholder()},
                        {QStringLiteral("DtaAdviceType"), QStringLiteral("asInstructedInFile")},
                        {QStringLiteral("DtaExecutionType"), executionType()},
                        {QStringLiteral("Filename"), QString()}});
    // A null payload would write no section at all: the empty file is still sent as an empty section.
    return formBodyWithRequestDocument(requestDocumentWithTransaction(
        QStringLiteral("dta"), request, content.isNull() ? QStringLiteral("") : content));
}

QByteArray ZVNConnectorCS::xmlDataEDocsGetFileListRequest() const
{
    // DocumentStatus before AccountNumber, as the service expects them.
    return formBodyWithRequestDocument(requestDocumentWithTransaction(
        QStringLiteral("edocs"), requestElement(QStringLiteral("EDocsGetFilelistRequest"),
                                                {{QStringLiteral("DocumentStatus"), QStringLiteral("0")},
                                                 {QStringLiteral("AccountNumber"), QString()}})));
}

QByteArray
ZVNConnectorCS::xmlDataEDocsDownloadFileRequestWithRecipientCifUudiDocumentIDDetailTimeStampLastModified(
    const QString& recipientCif, const QString& uudi, const QString& documentIDDetail,
    const QString& timeStampLastModified) const
{
    // All four arguments are plain texts, so the compiler does not notice a swap: uudi goes out as
    // DocumentID, documentIDDetail as DocIdChar and timeStampLastModified as ModifyTicket.
    return formBodyWithRequestDocument(requestDocumentWithTransaction(
        QStringLiteral("edocs"), requestElement(QStringLiteral("EDocsDownloadFileRequest"),
                                                {{QStringLiteral("DocumentRecipient"), recipientCif},
                                                 {QStringLiteral("DocumentID"), uudi},
                                                 {QStringLiteral("DocIdChar"), documentIDDetail},
                                                 {QStringLiteral("ModifyTicket"), timeStampLastModified}})));
}

QByteArray
ZVNConnectorCS::xmlDataEDocsStatusUpdateRequestWithRecipientCifUudiDownloadStatusTimeStampLastModified(
    const QString& recipientCif, const QString& uudi, const QString& downloadStatus,
    const QString& timeStampLastModified) const
{
    XmlElement request(QStringLiteral("EDocsStatusUpdateRequest"));
    XmlElement& file = request.addElement(QStringLiteral("EDocsFile"));
    file.add(QStringLiteral("DocumentRecipient"), recipientCif);
    file.add(QStringLiteral("DocumentID"), uudi);
    // The status is sent exactly as given, whereas xmlDataMT940StatusUpdate chooses its word from
    // a bool; the caller must supply the service's own wording.
    file.add(QStringLiteral("DownloadStatus"), downloadStatus);
    file.add(QStringLiteral("ModifyTicket"), timeStampLastModified);
    return formBodyWithRequestDocument(requestDocumentWithTransaction(QStringLiteral("edocs"), request));
}

// A null result means the exchange succeeded and there is a body to read. This judges the
// transport only; an error reported inside the XML is not seen here.
QString ZVNConnectorCS::exchangeFailureText(const HttpResponse& response)
{
    if (response.ok() && !response.body.isEmpty())
        return QString();
    // The transport's own words where it has some; an HTTP error or an empty answer by its status.
    if (!response.ok() && response.error != HttpErrorKind::HttpStatus && !response.errorString.isEmpty())
        return response.errorString;
    // Reached by an HTTP error, by a successful answer without a body and by a transport failure
    // that brought no text: status 503 gives the text for 503.
    return ZVNHttpStatusTexts::localizedStringForStatusCode(response.status);
}

void ZVNConnectorCS::addLoginSecretsToMasker()
{
    // The bodies carry these inside percent-encoded XML, where no field name is seen: their values are
    // masked wherever they stand.
    for (const QString& secret : {loginID(), password(), encodedPassword(), secure()}) {
        // Login steps may leave some of these values unset, and an empty text has nothing to mask.
        if (!secret.isEmpty())
            addSessionSecret(secret);
    }
}

void ZVNConnectorCS::sendCSRequest(const QString& urlString, const QByteArray& body, const QString& title,
                                   AnswerHandler handler, const QByteArray* loggedBody)
{
    // Comes before anything is sent or refused, and again with each request, so a value set since
    // the previous step is masked as well.
    addLoginSecretsToMasker();
    // The connector may be destroyed while the request is under way; both callbacks check this
    // pointer and then drop the answer, so the handler is not certain to run.
    QPointer<ZVNConnectorCS> self(this);
    if (body.isNull()) {
        // Nothing that cannot be written whole goes to the bank; the step ends as its failures do.
        HttpResponse refused;
        // A kind other than HttpStatus lets exchangeFailureText pick the text set below instead of
        // one for a status code.
        refused.error = HttpErrorKind::InvalidRequest;
        refused.errorString = localizedMiscString(QStringLiteral("csRequestNotWritten"));
        // The refusal reaches the handler as an ordinary response, so a step needs no second path
        // for requests that were never sent.
        onMainThread([self, handler, refused] {
            if (self)
                (self.data()->*handler)(refused);
        });
        return;
    }
    sendFormRequest(
        QUrl(urlString), body, title,
        [self, handler](const HttpResponse& response) {
            // The data() call is needed because the member-pointer operator works on a raw
            // pointer, which QPointer does not replace.
            if (self)
                (self.data()->*handler)(response);
        },
        loggedBody);
}
