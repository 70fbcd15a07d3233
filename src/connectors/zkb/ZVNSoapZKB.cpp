/*
 * Turns the arguments of each bank operation into a finished SOAP request body and finds the
 * SOAPAction that goes with it. A public builder picks a request element name and an ordered list
 * of name and value pairs; envelope() does all the XML work, and the statement downloads pass
 * through downloadDateienRequest() first. The element name ties the parts together: the builders
 * write it, requestElementOfBody() reads it back from a body, and soapActionForRequestElement()
 * looks it up in a table. The builders are const and share just the schema namespace, so they can
 * be called in any order. What the bank handed out earlier, such as the session id, has to be
 * passed in by the caller.
 */
#include "connectors/zkb/ZVNSoapZKB.h"

#include "connection/ZVNServiceAddress.h"
#include "connectors/zkb/ZKBRecords.h"
#include "platform/DateFormat.h"
#include "platform/XmlDocument.h"
#include "platform/XmlElement.h"

#include <QUrl>

namespace {

using ZkbSoapChildren = QList<QPair<QString, QString>>;

// Request element -> SOAPAction, for every request the connector sends.
struct ZkbSoapActionRow
{
    // Both texts are compared and converted as Latin-1, so they must stay within that character
    // set.
    const char* requestElement;
    const char* soapAction;
};

// The action cannot be derived from the element name by a rule. Dropping "Request" and lowering
// the first letter works for "LogoutRequest" -> "logout", but AendernInitialPasswortDataRequest
// would give "aendernInitialPasswortData" where the row says "aendernInitialPasswort". The element
// names must match exactly, case included, what the builders hand to envelope().
constexpr ZkbSoapActionRow zkbsoap_actions[] = {
    {"Logon1TanRequest", "logon1Tan"},
    {"Logon2TanRequest", "logon2Tan"},
    {"AnfordernMtanNeuversandLogonRequest", "anfordernMtanNeuversandLogon"},
    {"AendernInitialPasswortDataRequest", "aendernInitialPasswort"},
    {"LogoutRequest", "logout"},
    {"AuswaehlenLegitimationsmittelRequest", "auswaehlenLegitimationsmittel"},
    {"DownloadDateienRequest", "downloadDateien"},
    {"GetAuftragIdRequest", "getAuftragId"},
    {"UploadZahlungenRequest", "uploadZahlungen"},
    {"GetZahlungsdateiInfoRequest", "getZahlungsdateiInfo"},
    {"BestaetigeZahlungenRequest", "bestaetigeZahlungen"},
    {"GetDokumentUebersichtRequest", "getDokumentUebersicht"},
    {"DownloadDokumentRequest", "downloadDokument"},
};

// XML Schema spells its booleans in lower case, so "True" or "TRUE" would not do here.
QString zkbsoap_flag(bool flag)
{
    return flag ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

QString ZVNSoapZKB::schemaNamespaceForServiceAddress(const QString& serviceAddress)
{
    return ZVNServiceAddress::urlStringWithPath(QUrl(serviceAddress), QStringLiteral("/v3_0/xsd"));
}

// The namespace is taken as given, without a check, and goes into every envelope as the meaning of
// the xsd prefix. schemaNamespaceForServiceAddress() makes such a value from a service address.
ZVNSoapZKB::ZVNSoapZKB(const QString& schemaNamespace) : schemaNamespace_(schemaNamespace) {}

// envelope() writes these prefixes literally into its element names, so a prefix renamed here must
// be renamed there too, or the elements would use an undeclared prefix.
QList<QPair<QString, QString>> ZVNSoapZKB::namespaces() const
{
    return {{QStringLiteral("soapenv"), soapEnvelopeNamespace()}, {QStringLiteral("xsd"), schemaNamespace_}};
}

QString ZVNSoapZKB::soapActionForRequestElement(const QString& requestElement)
{
    // A linear search is enough for a table this short. A request element without a row falls
    // through to the null string, so a newly sent request needs its own row.
    for (const ZkbSoapActionRow& row : zkbsoap_actions) {
        if (requestElement == QLatin1String(row.requestElement))
            return QString::fromLatin1(row.soapAction);
    }
    return QString();
}

// Goes the opposite way to envelope(): parses the body, checks the root and takes the name of the
// element inside Body. The result has no prefix and so fits soapActionForRequestElement()
// directly: a body from the first logon builder gives "Logon1TanRequest", which leads to
// "logon1Tan".
QString ZVNSoapZKB::requestElementOfBody(const QByteArray& body)
{
    const std::optional<XmlDocument> document = XmlDocument::parse(body);
    if (!document)
        return QString();
    const XmlNode root = document->rootElement();
    // The namespace is compared and not the prefix, because a prefix is merely a local shorthand
    // for it in XML.
    if (root.localName() != QLatin1String("Envelope") || root.namespaceUri() != soapEnvelopeNamespace())
        return QString();
    const XmlNode soapBody = root.firstChild(QStringLiteral("Body"));
    const QList<XmlNode> requests = soapBody.children();
    // Exactly one request is expected in Body; with none or several there is no single name to
    // report, so the result is null.
    return requests.size() == 1 ? requests.first().localName() : QString();
}

// Children are appended in list order, which makes the order in each builder's list part of the
// request format. Names are written as given, without a prefix, while the request element itself
// gets "xsd:".
QByteArray ZVNSoapZKB::envelope(const QString& requestElement, const ZkbSoapChildren& children) const
{
    XmlElement root(QStringLiteral("soapenv:Envelope"));
    for (const auto& [prefix, uri] : namespaces())
        root.declareNamespace(prefix, uri);
    root.append(XmlElement(QStringLiteral("soapenv:Header")));
    XmlElement request(QStringLiteral("xsd:") + requestElement);
    for (const auto& [name, value] : children)
        request.append(XmlElement(name, value));
    // The request is moved into Body here, so its children must all have been appended before this
    // line.
    root.append(XmlElement(QStringLiteral("soapenv:Body")).append(std::move(request)));
    // One line, without white space between the elements: the request as the service always received it.
    const QByteArray element = root.toXml(XmlElement::Output::CompactFragment);
    // Without this test an empty serialisation would come out as a lone XML declaration, which a
    // caller could not tell from a real body by asking isEmpty().
    if (element.isEmpty())
        return QByteArray();
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + element;
}

// This is the one builder that takes no session id: the session starts with this request, and
// ZVNResponseParserZKBLogonTan1 reads its id from the answer.
QByteArray ZVNSoapZKB::logon1TanRequestDataWithSprachCodeVertragnummerPasswortSoftwareVersion(
    const QString& sprachCode, const QString& vertragnummer, const QString& passwort, const QString& software,
    const QString& version) const
{
    return envelope(QStringLiteral("Logon1TanRequest"), {{QStringLiteral("sprachCode"), sprachCode},
                                                         {QStringLiteral("vertragnummer"), vertragnummer},
                                                         {QStringLiteral("passwort"), passwort},
                                                         {QStringLiteral("software"), software},
                                                         {QStringLiteral("version"), version}});
}

QByteArray ZVNSoapZKB::logon2TanRequestDataWithSessionIdTan(const QString& sessionId,
                                                            const QString& tan) const
{
    return envelope(QStringLiteral("Logon2TanRequest"),
                    {{QStringLiteral("sessionId"), sessionId}, {QStringLiteral("tan"), tan}});
}

QByteArray ZVNSoapZKB::anfordernMtanNeuversandLogonRequestDataWithSessionID(const QString& sessionId) const
{
    return envelope(QStringLiteral("AnfordernMtanNeuversandLogonRequest"),
                    {{QStringLiteral("sessionId"), sessionId}});
}

QByteArray ZVNSoapZKB::aendernInitialPasswortDataWithSessionIdPasswortNeu(const QString& sessionId,
                                                                          const QString& passwortNeu) const
{
    // The new password travels in a child named like the SOAPAction, "aendernInitialPasswort", and
    // not like the parameter.
    return envelope(
        QStringLiteral("AendernInitialPasswortDataRequest"),
        {{QStringLiteral("sessionId"), sessionId}, {QStringLiteral("aendernInitialPasswort"), passwortNeu}});
}

QByteArray ZVNSoapZKB::logoutRequestDataWithSessionID(const QString& sessionId) const
{
    return envelope(QStringLiteral("LogoutRequest"), {{QStringLiteral("sessionId"), sessionId}});
}

// The chosen device is named by both its id and its kind. The devices on offer come with the
// answer to the first logon request.
QByteArray ZVNSoapZKB::auswaehlenLegitimationsmittelDataWithSessionIdLegitimationsmittel(
    const QString& sessionId, const ZKBLegitimationsmittel& legitimationsmittel) const
{
    return envelope(QStringLiteral("AuswaehlenLegitimationsmittelRequest"),
                    {{QStringLiteral("sessionId"), sessionId},
                     {QStringLiteral("legitimationsmittelId"), legitimationsmittel.lm_id()},
                     {QStringLiteral("legitimationsmittelArt"), legitimationsmittel.art()}});
}

// Shared by the MT940 and CAMT_053 downloads, which differ in the format text alone. The list is
// built in steps because the dates belong in the middle: with the flag false there are eight
// children, with vonDatum and bisDatum fifth and sixth; with it true there are six, and
// nochNichtAbgeholte follows geschaeftNummer directly. The account number is sent as
// geschaeftNummer.
QByteArray ZVNSoapZKB::downloadDateienRequest(const QString& format, const QString& sessionId,
                                              const QString& auftragId, const QString& dateiname,
                                              const QString& kontonummer, const QString& vonDatum,
                                              const QString& bisDatum, bool nochNichtAbgeholte) const
{
    ZkbSoapChildren children{{QStringLiteral("sessionId"), sessionId},
                             {QStringLiteral("auftragId"), auftragId},
                             {QStringLiteral("downloadFormat"), format},
                             {QStringLiteral("geschaeftNummer"), kontonummer}};
    // The files of a period carry the period; the files not fetched yet are asked for whatever their date.
    if (!nochNichtAbgeholte)
        children << QPair<QString, QString>{QStringLiteral("vonDatum"), vonDatum}
                 << QPair<QString, QString>{QStringLiteral("bisDatum"), bisDatum};
    children << QPair<QString, QString>{QStringLiteral("nochNichtAbgeholte"),
                                        zkbsoap_flag(nochNichtAbgeholte)}
             << QPair<QString, QString>{QStringLiteral("dateiname"), dateiname};
    return envelope(QStringLiteral("DownloadDateienRequest"), children);
}

QByteArray ZVNSoapZKB::
    downloadMt940RequestDataWithSessionIdAuftragIdDateinameKontonummerVonDatumBisDatumNochNichtAbgeholte(
        const QString& sessionId, const QString& auftragId, const QString& dateiname,
        const QString& kontonummer, const QString& vonDatum, const QString& bisDatum,
        bool nochNichtAbgeholte) const
{
    return downloadDateienRequest(QStringLiteral("MT940"), sessionId, auftragId, dateiname, kontonummer,
                                  vonDatum, bisDatum, nochNichtAbgeholte);
}

QByteArray
ZVNSoapZKB::downloadNotRetrievedMt940RequestDataWithSessionIdAuftragIdDateinameKontonummerVonDatumBisDatum(
    const QString& sessionId, const QString& auftragId, const QString& dateiname, const QString& kontonummer,
    const QString& vonDatum, const QString& bisDatum) const
{
    // The false makes downloadDateienRequest() write both dates, so they must be filled in by the
    // caller.
    return downloadMt940RequestDataWithSessionIdAuftragIdDateinameKontonummerVonDatumBisDatumNochNichtAbgeholte(
        sessionId, auftragId, dateiname, kontonummer, vonDatum, bisDatum, false);
}

QByteArray ZVNSoapZKB::downloadRetrievedMt940RequestDataWithSessionIdAuftragIdDateinameKontonummer(
    const QString& sessionId, const QString& auftragId, const QString& dateiname,
    const QString& kontonummer) const
{
    // The null dates never reach the request, since the true flag leaves both date elements out.
    return downloadMt940RequestDataWithSessionIdAuftragIdDateinameKontonummerVonDatumBisDatumNochNichtAbgeholte(
        sessionId, auftragId, dateiname, kontonummer, QString(), QString(), true);
}

// The order number in the answer, read by ZVNResponseParserZKBGetAuftragId, is what other builders
// take as auftragId.
QByteArray ZVNSoapZKB::getAuftragIdRequestDataWithSessionId(const QString& sessionId) const
{
    return envelope(QStringLiteral("GetAuftragIdRequest"), {{QStringLiteral("sessionId"), sessionId}});
}

QByteArray ZVNSoapZKB::
    downloadCamt053RequestDataWithSessionIdAuftragIdDateinameKontonummerVonDatumBisDatumNochNichtAbgeholte(
        const QString& sessionId, const QString& auftragId, const QString& dateiname,
        const QString& kontonummer, const QString& vonDatum, const QString& bisDatum,
        bool nochNichtAbgeholte) const
{
    return downloadDateienRequest(QStringLiteral("CAMT_053"), sessionId, auftragId, dateiname, kontonummer,
                                  vonDatum, bisDatum, nochNichtAbgeholte);
}

QByteArray ZVNSoapZKB::uploadZahlungenRequestDataWithSessionIdAuftragIdFileNamePain001DataBatchbooking(
    const QString& sessionId, const QString& auftragId, const QString& fileName, const QString& pain001Data,
    const QString& batchbooking) const
{
    (void)batchbooking;
    // The payment file goes into `datei` as the text it was passed as; no encoding is applied
    // here, so the caller must supply it in the form the service takes. The last three children
    // are fixed choices that callers cannot influence.
    return envelope(QStringLiteral("UploadZahlungenRequest"),
                    {{QStringLiteral("sessionId"), sessionId},
                     {QStringLiteral("auftragId"), auftragId},
                     {QStringLiteral("dateiname"), fileName},
                     {QStringLiteral("datei"), pain001Data},
                     {QStringLiteral("doppeleinlieferungskontrolleArt"), QStringLiteral("JA_DATEI")},
                     {QStringLiteral("belastungsanzeigeArt"), QStringLiteral("FILEINSTRUKTION")},
                     {QStringLiteral("detaillierungGrad"), QStringLiteral("ALLE_MIT_DETAILS")}});
}

QByteArray ZVNSoapZKB::getZahlungsdateiInfoDataWithSessionIdAuftragId(const QString& sessionId,
                                                                      const QString& auftragId) const
{
    // Asks for the same detaillierungGrad as the upload does.
    return envelope(QStringLiteral("GetZahlungsdateiInfoRequest"),
                    {{QStringLiteral("sessionId"), sessionId},
                     {QStringLiteral("auftragId"), auftragId},
                     {QStringLiteral("detaillierungGrad"), QStringLiteral("ALLE_MIT_DETAILS")}});
}

QByteArray ZVNSoapZKB::bestaetigeZahlungenRequestDataWithSessionIdTransaktionIdTan(
    const QString& sessionId, const QString& transaktionId, const QString& tan) const
{
    return envelope(QStringLiteral("BestaetigeZahlungenRequest"),
                    {{QStringLiteral("sessionId"), sessionId},
                     {QStringLiteral("transaktionId"), transaktionId},
                     {QStringLiteral("tan"), tan}});
}

// The three overview builders share one request element and therefore one SOAPAction; they differ
// in whether a second child follows the session id, and which one.
QByteArray ZVNSoapZKB::getDokumentUebersichtDataWithSessionId(const QString& sessionId) const
{
    return envelope(QStringLiteral("GetDokumentUebersichtRequest"),
                    {{QStringLiteral("sessionId"), sessionId}});
}

// GetMitteilungenRequest has no row in zkbsoap_actions, so soapActionForRequestElement() returns
// null for this body. Sending it would first need a row there.
QByteArray ZVNSoapZKB::getMitteilungenDataWithSessionId(const QString& sessionId) const
{
    return envelope(QStringLiteral("GetMitteilungenRequest"),
                    {{QStringLiteral("sessionId"), sessionId},
                     {QStringLiteral("nochNichtGelesene"), QStringLiteral("")}});
}

QByteArray ZVNSoapZKB::getDokumentUebersichtDataWithSessionIdAlreadyDowloaded(const QString& sessionId,
                                                                              bool alreadyDowloaded) const
{
    return envelope(QStringLiteral("GetDokumentUebersichtRequest"),
                    {{QStringLiteral("sessionId"), sessionId},
                     {QStringLiteral("nochNichtAbgeholte"), zkbsoap_flag(alreadyDowloaded)}});
}

QByteArray ZVNSoapZKB::getDokumentUebersichtDataWithSessionIdDocumentID(const QString& sessionId,
                                                                        const QString& documentID) const
{
    return envelope(QStringLiteral("GetDokumentUebersichtRequest"),
                    {{QStringLiteral("sessionId"), sessionId}, {QStringLiteral("dokumentId"), documentID}});
}

// The id is the "dokumentId" of an entry in the document overview.
QByteArray ZVNSoapZKB::downloadDokumentDataWithSessionIDDokumentId(const QString& sessionId,
                                                                   const QString& dokumentId) const
{
    return envelope(QStringLiteral("DownloadDokumentRequest"),
                    {{QStringLiteral("sessionId"), sessionId}, {QStringLiteral("dokumentId"), dokumentId}});
}

QString ZVNSoapZKB::soapDateWithDate(const QDateTime& date)
{
    // An invalid date gives a null string, so the caller has to decide whether a request can go
    // out without it.
    if (!date.isValid())
        return QString();
    // The conversion to local time comes first because it can change the day: 22:30 UTC on 30 June
    // is 00:30 on 1 July at UTC+2, so the text ends in "07-01".
    return DateFormat::format(date.toLocalTime(), QStringLiteral("yyyy-MM-dd"));
}
