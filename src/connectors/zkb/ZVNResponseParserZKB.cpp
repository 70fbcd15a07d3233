/*
 * Turns the bank's XML answers into values the connector can use. The constructor already reads
 * the bytes and leaves behind either a document or an error text. The later call of parse() looks
 * in that document for the bank's fault or failure, and the derived readers then copy out their
 * own fields, so getters mean something only after parse() has run. Fields are found by searching
 * the whole document and taking the last match. When parse() returns false,
 * errorFaultFailureString() gives the text for the user, while fault() and failure() tell a
 * refusal by the bank from an answer that could not be read.
 */
#include "connectors/zkb/ZVNResponseParserZKB.h"

#include "connection/ZVNConnector.h"
#include "connection/ZVNSAXParser.h"
#include "connectors/zkb/ZKBZahlungsdateiInfo.h"
#include "foundation/Localization.h"

namespace {

XmlParseLimits zkbparser_answerLimits()
{
    XmlParseLimits limits;
    limits.maxBytes = ZVNResponseParserZKB::maximumAnswerSize;
    return limits;
}

// Whether a document the XML reader had to mend was cut short: its root element is never closed. A mended
// stray "&" or a bad character is still read; an answer missing its end is not, since what was cut could
// be the part that says the bank refused.
bool zkbparser_rootElementIsClosed(const QByteArray& data, const XmlNode& root)
{
    // The name keeps its prefix, so the search is for "</soapenv:Envelope" if the root was written
    // that way. What follows must be a lone ">" once blanks are trimmed: "</soapenv:Envelope >"
    // passes, while an answer cut right after the name leaves an empty rest and fails.
    const QByteArray end = "</" + root.name().toUtf8();
    const qsizetype at = data.lastIndexOf(end);
    if (at < 0)
        return false;
    const QByteArray rest = data.mid(at + end.size()).trimmed();
    return rest == ">";
}

QList<QVariantMap> zkbparser_trimmedRecords(const QList<QVariantMap>& records)
{
    QList<QVariantMap> trimmed;
    trimmed.reserve(records.size());
    for (const QVariantMap& record : records) {
        QVariantMap clean;
        for (auto it = record.cbegin(); it != record.cend(); ++it)
            clean.insert(it.key(), it.value().toString().trimmed());
        trimmed.append(clean);
    }
    return trimmed;
}

} // namespace

ZVNResponseParserZKB::ZVNResponseParserZKB(const QByteArray& xmlData) : xmlData_(xmlData)
{
    read(zkbparser_answerLimits());
}

ZVNResponseParserZKB::ZVNResponseParserZKB(const QByteArray& xmlData, const XmlParseLimits& limits)
    : xmlData_(xmlData)
{
    read(limits);
}

// An accepted empty body leaves neither a document nor an error, and the base parse() would return
// false for it. Readers that pass EmptyBody::Accept therefore ask isEmptyBody() first. A body of
// blanks alone is not empty here and goes through read().
ZVNResponseParserZKB::ZVNResponseParserZKB(const QByteArray& xmlData, EmptyBody emptyBody) : xmlData_(xmlData)
{
    if (emptyBody == EmptyBody::Accept && xmlData_.isEmpty())
        return;
    read(zkbparser_answerLimits());
}

ZVNResponseParserZKB::~ZVNResponseParserZKB() = default;

QString ZVNResponseParserZKB::soapEnvelopeNamespace()
{
    return QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
}

// Sets error_ or xmlDocument_, never both. The document is stored last, after all checks, so the
// search helpers find nothing in an answer that was turned down.
void ZVNResponseParserZKB::read(const XmlParseLimits& limits)
{
    QString readingError;
    std::optional<XmlDocument> document = XmlDocument::parse(xmlData_, &readingError, limits);
    if (!document) {
        error_ = readingError;
        return;
    }
    const XmlNode root = document->rootElement();
    // A document that needed no mending skips this test, since well-formed XML has its root
    // closed.
    if (document->wasRepaired() && !zkbparser_rootElementIsClosed(xmlData_, root)) {
        error_ = QStringLiteral("The answer ends before its XML document does (%1 bytes received).")
                     .arg(xmlData_.size());
        return;
    }
    // Every answer of the service is a SOAP envelope: a page of some other server (a proxy's error page)
    // is no answer, even when it reads as XML.
    if (root.localName() != QLatin1String("Envelope") || root.namespaceUri() != soapEnvelopeNamespace()) {
        error_ = QStringLiteral("The answer is no SOAP 1.1 envelope (root element \"%1\").").arg(root.name());
        return;
    }
    xmlDocument_ = std::move(document);
}

bool ZVNResponseParserZKB::soapBOOLFromString(const QString& text)
{
    return text.toLower() == QLatin1String("true");
}

QList<XmlNode> ZVNResponseParserZKB::elements(const QString& name) const
{
    if (!xmlDocument_)
        return {};
    return xmlDocument_->nodes(QStringLiteral("//") + name);
}

// Takes a path as well as a name, such as "legitimationInfo/imageBase64". Without a document or a
// match the node is null, so callers test isNull().
XmlNode ZVNResponseParserZKB::lastElement(const QString& path) const
{
    if (!xmlDocument_)
        return XmlNode();
    return xmlDocument_->lastNode(QStringLiteral("//") + path);
}

QString ZVNResponseParserZKB::lastText(const QString& path) const
{
    const XmlNode element = lastElement(path);
    return element.isNull() ? QString() : element.text();
}

// Missing, empty or non-numeric text gives 0, which cannot be told from a real 0: " 1160 " reads
// as 1160, "abc" as 0.
qint64 ZVNResponseParserZKB::lastInteger(const QString& path) const
{
    return lastText(path).trimmed().toLongLong();
}

XmlNode ZVNResponseParserZKB::lastSoapFault() const
{
    // By namespace, not by prefix: soapenv:, soap:, SOAP-ENV: or a default namespace are all the same fault.
    const QList<XmlNode> faults = elements(QStringLiteral("Fault"));
    // Walks from the end so that the last SOAP fault wins. A "Fault" element of another namespace
    // is passed over and the search goes on before it.
    for (auto it = faults.crbegin(); it != faults.crend(); ++it) {
        if (it->namespaceUri() == soapEnvelopeNamespace())
            return *it;
    }
    return XmlNode();
}

bool ZVNResponseParserZKB::readFaultAndFailure()
{
    bool clean = true;
    const XmlNode faultNode = lastSoapFault();
    if (!faultNode.isNull()) {
        ZKBFault fault(faultNode);
        fault.parse();
        fault_ = fault;
        clean = false;
    }
    // Looked for even when a fault was found, so that errorFaultFailureString() can show both
    // texts.
    const XmlNode failureNode = lastElement(QStringLiteral("failure"));
    if (!failureNode.isNull()) {
        ZKBMeldung failure(failureNode);
        failure.parse();
        failure_ = failure;
        clean = false;
    }
    return clean;
}

// False has two meanings: no document could be read, or the bank reported a fault or failure. The
// upload code tells them apart by fault() and failure(), because only the first leaves open what
// became of the request.
bool ZVNResponseParserZKB::parse()
{
    if (!xmlDocument_)
        return false;
    return readFaultAndFailure();
}

QString ZVNResponseParserZKB::errorFaultFailureString() const
{
    QString text;
    if (!error_.isNull())
        text = QStringLiteral("ZKB Fehler:\n") + error_;
    if (fault_) {
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += fault_->zvnFaultMessage();
    }
    if (failure_) {
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += failure_->zvnMessage();
    }
    // Reached when parse() failed without leaving a text, or when nothing failed at all; the
    // result is thus never empty.
    if (text.isEmpty())
        text = QStringLiteral("Unerwarteter Fehler");
    return text;
}

bool ZVNResponseParserZKBLogonTan1::parse()
{
    if (!ZVNResponseParserZKB::parse())
        return false;
    sessionId_ = lastText(QStringLiteral("sessionId"));
    verfuegbareLegitimationArt_ = lastText(QStringLiteral("verfuegbareLegitimationArt"));
    letzterTan_ = lastText(QStringLiteral("letzterTan"));
    aktuelleTanPosition_ = lastInteger(QStringLiteral("aktuelleTanPosition"));
    // Emptied first so that a second parse() does not list the devices twice.
    legitimationsmittel_.clear();
    for (const XmlNode& device : elements(QStringLiteral("legitimationsmittel"))) {
        // Searches from the device node, not the whole document, so each device gets its own id,
        // bezeichnung and art. A field that is absent becomes a null string.
        const auto text = [&device](const QString& name) {
            const XmlNode field = device.lastNode(name);
            return field.isNull() ? QString() : field.text();
        };
        legitimationsmittel_.append(ZKBLegitimationsmittel(
            text(QStringLiteral("id")), text(QStringLiteral("bezeichnung")), text(QStringLiteral("art"))));
    }
    // Both spellings of an XML boolean count here; soapBOOLFromString() would take "1" as false.
    const QString activatable =
        lastText(QStringLiteral("aktivierbareLegitimationsmittelVorhanden")).toLower();
    aktivierbareLegitimationsmittelVorhanden_ =
        activatable == QLatin1String("1") || activatable == QLatin1String("true");
    logonHinweis_ = lastText(QStringLiteral("logonHinweis"));
    return true;
}

ZVNResponseParserZKBResendSMS::ZVNResponseParserZKBResendSMS(const QByteArray& xmlData)
    : ZVNResponseParserZKB(xmlData, EmptyBody::Accept)
{}

bool ZVNResponseParserZKBResendSMS::parse()
{
    return isEmptyBody() || ZVNResponseParserZKB::parse();
}

bool ZVNResponseParserZKBLogonTan2::parse()
{
    if (!ZVNResponseParserZKB::parse())
        return false;
    sessionId_ = lastText(QStringLiteral("sessionId"));
    passwortaenderungNotwendig_ = soapBOOLFromString(lastText(QStringLiteral("passwortaenderungNotwendig")));
    return true;
}

// True does not mean that there is a picture: error() may be set all the same, and a caller that
// needs the photoTAN has to look at it.
bool ZVNResponseParserZKBNotifySecureChoice::parse()
{
    if (!ZVNResponseParserZKB::parse())
        return false;
    logonHinweis_ = lastText(QStringLiteral("logonHinweis"));
    legitimationInfo_ = lastElement(QStringLiteral("legitimationInfo"));
    if (!legitimationInfo_.isNull()) {
        ZKBPhotoTanImage image(legitimationInfo_);
        if (image.parse())
            photoTanImage_ = image.photoTanImage();
        else if (!image.error().isNull())
            setError(image.error());
    }
    // The choice stands without a picture; what the connector shows for a photoTAN device then is why.
    if (photoTanImage_.isNull() && error().isNull()) {
        // Reached only if the image reader gave no reason of its own. A missing legitimationInfo
        // or imageBase64 is told as no picture; an imageBase64 that is there but yielded no image
        // is told as unreadable.
        setError(legitimationInfo_.isNull() ||
                         lastElement(QStringLiteral("legitimationInfo/imageBase64")).isNull()
                     ? QStringLiteral("ZKB Fehler: Die Antwort der Bank enthält kein photoTAN-Bild.")
                     : QStringLiteral("ZKB Fehler: Das photoTAN-Bild der Bank kann nicht gelesen werden."));
    }
    return true;
}

ZVNResponseParserZKBResetInitialPassword::ZVNResponseParserZKBResetInitialPassword(const QByteArray& xmlData)
    : ZVNResponseParserZKB(xmlData, EmptyBody::Accept)
{}

bool ZVNResponseParserZKBResetInitialPassword::parse()
{
    return isEmptyBody() || ZVNResponseParserZKB::parse();
}

// Returns true even if the answer holds no auftragId. The id is then empty, which
// dtaUploadFileRequestWithInfo() tests before it sends anything.
bool ZVNResponseParserZKBGetAuftragId::parse()
{
    if (!ZVNResponseParserZKB::parse())
        return false;
    auftragId_ = lastText(QStringLiteral("auftragId"));
    return true;
}

// May return true while failure() is set, so callers wanting to know of the passing code must ask
// for it. An answer without a document still fails, because its code reads as 0.
bool ZVNResponseParserZKBDownloadAbstracts::parse()
{
    // The bank's code 1160 comes as a failure but with the file: it is read, the failure kept for the caller.
    if (!ZVNResponseParserZKB::parse() &&
        lastInteger(QStringLiteral("fehlermeldungen/code")) != passingFailureCode)
        return false;
    fileString_ = lastText(QStringLiteral("datei/inhalt"));
    name_ = lastText(QStringLiteral("datei/name"));
    length_ = lastInteger(QStringLiteral("datei/groesse"));
    return true;
}

bool ZVNResponseParserZKBUploadZahlungen::parse()
{
    // The result is kept rather than returned at once: an unprefixed fault must still be found
    // after the base parse() reported a failure. A SOAP fault already stored is not replaced by
    // it.
    bool clean = ZVNResponseParserZKB::parse();
    if (!xmlDocument())
        return false;
    // Besides the SOAP fault, the service may write its fault as an unprefixed "fault" element.
    const XmlNode plainFault = lastElement(QStringLiteral("fault"));
    if (!plainFault.isNull() && !fault()) {
        ZKBFault fault(plainFault);
        fault.parse();
        setFault(fault);
        clean = false;
    }
    if (!clean)
        return false;
    // A missing status is no parse failure: the result is true with a null zahlungsdateiInfo(),
    // and the caller must test for that.
    const XmlNode infoNode = lastElement(QStringLiteral("zahlungsdateiInfo"));
    if (infoNode.isNull())
        return true;
    auto info = std::make_shared<ZKBZahlungsdateiInfo>(infoNode);
    // Fails with neither fault nor failure set, so the upload treats the answer as unreadable and
    // tells the user to check e-banking first.
    if (!info->parse()) {
        if (!info->error().isNull())
            setError(info->error());
        return false;
    }
    zahlungsdateiInfo_ = std::move(info);
    return true;
}

QString ZVNResponseParserZKBUploadZahlungen::missingFileStatusText()
{
    return QStringLiteral("ZKB Fehler: Die Antwort der Bank enthält keinen Status der Datei.");
}

ZVNResponseParserZKBBestaetigeZahlungen::ZVNResponseParserZKBBestaetigeZahlungen(const QByteArray& xmlData)
    : ZVNResponseParserZKB(xmlData, EmptyBody::Accept)
{}

// An empty body counts as the bank's acceptance of the code. The connector finalises the orders on
// a true result, so anything let through here has that effect.
bool ZVNResponseParserZKBBestaetigeZahlungen::parse()
{
    return isEmptyBody() || ZVNResponseParserZKB::parse();
}

ZVNResponseParserZKBGetEDocumentsList::ZVNResponseParserZKBGetEDocumentsList(const QByteArray& xmlData)
    : ZVNResponseParserZKB(xmlData)
{}

bool ZVNResponseParserZKBGetEDocumentsList::parse()
{
    // The list never fails the connection: what cannot be read is an empty list and a bank-log entry.
    QString reason;
    if (!ZVNResponseParserZKB::parse()) {
        reason = errorFaultFailureString();
    } else {
        // The base parse() has checked the envelope and the bank's errors; the collector then goes
        // through the raw bytes again to gather one record per dokumentHeaders element.
        ZVNSAXParser collector(
            xmlData(), QStringLiteral("dokumentHeaders"),
            {QStringLiteral("dokumentId"), QStringLiteral("status"), QStringLiteral("betreff")});
        if (collector.parse())
            eDocumentsHeaders_.append(zkbparser_trimmedRecords(collector.result()));
        else
            reason = collector.parserError();
    }
    if (!reason.isNull() && delegate_) {
        delegate_->logBankMessageOfType(localizedMiscString(QStringLiteral("errorDownloadingEDocuments")) +
                                            QStringLiteral("\n\n") + reason,
                                        unreadableListLogType);
    }
    return true;
}

// The result rests on the collector alone. The base parse() is not called, so fault() and
// failure() stay unset and the reason for a false result is in parserError_.
bool ZVNResponseParserZKBGetMitteilungen::parse()
{
    ZVNSAXParser collector(
        xmlData(), QStringLiteral("mitteilungen"),
        {QStringLiteral("mitteilungId"), QStringLiteral("betreff"), QStringLiteral("inhalt")});
    if (!collector.parse()) {
        parserError_ = collector.parserError();
        return false;
    }
    mitteilungen_ = zkbparser_trimmedRecords(collector.result());
    parserError_.clear();
    return true;
}

bool ZVNResponseParserZKBDownloadEDocument::parse()
{
    if (!ZVNResponseParserZKB::parse())
        return false;
    documentID_ = lastText(QStringLiteral("dokumentId"));
    title_ = lastText(QStringLiteral("betreff"));
    // Kept as the text found in the answer; no decoding happens here.
    pdfData_ = lastText(QStringLiteral("inhalt"));
    return true;
}
