// The ZKB request bodies and their transport: every envelope read back element by element (the two
// namespace declarations in order, the empty Header before the Body, one request element in the schema
// namespace, unprefixed children in the bank's order with their values escaped), the SOAPAction of each
// request element, the schema namespace taken from the configured address, and the requests as the peer's
// strict SOAP reader (tests/peers/zkb_common.py) receives them: headers, body, the order number of
// getAuftragId, and no secret in the debug log when logging is forced on.
#include "ConnectorsPeerRun.h"
#include "HttpsPeer.h"
#include "TestMain.h"
#include "ZKBTestBank.h"
#include "connection/ZVNHttpStatusTexts.h"
#include "connectors/zkb/ZKBRecords.h"
#include "connectors/zkb/ZVNConnectorZKB.h"
#include "connectors/zkb/ZVNSoapZKB.h"
#include "foundation/ServiceHosts.h"
#include "foundation/ZVNDebugLogManager.h"
#include "platform/XmlDocument.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The reserved .invalid host can never resolve, and nothing here connects to it: the string serves
// as a namespace name. The envelopes rows hand it to the writer, and the reader below expects it
// by default.
const QString zkbs_schema = QStringLiteral("https://zkb.test.invalid/v3_0/xsd");
// The SOAP 1.1 envelope namespace; the reader compares it as a string, so a SOAP 1.2 envelope
// would be refused.
const QString zkbs_soap = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");

// The envelope as the bank reads it; an empty list with the reason first when its frame is wrong.
// Each child of the request element as "name=text".
QStringList zkbs_requestChildren(const QByteArray& body, QString* requestElement,
                                 const QString& schema = zkbs_schema)
{
    // The out parameter is written only after the whole frame has passed, so a caller whose string
    // is still empty afterwards knows that the returned list holds a reason instead of children.
    QString error;
    const std::optional<XmlDocument> document = XmlDocument::parse(body, &error);
    // A document the parser had to mend counts as broken too; otherwise a badly formed body from
    // the writer could be read back as if it were right.
    if (!document || document->wasRepaired())
        return {QStringLiteral("not XML: ") + error};
    const XmlNode root = document->rootElement();
    // Both the literal prefixed name and the namespace behind it are compared, since the prefix
    // alone says nothing about what it is bound to.
    if (root.name() != QLatin1String("soapenv:Envelope") || root.namespaceUri() != zkbs_soap)
        return {QStringLiteral("root: ") + root.name()};
    // The list comparison is ordered and exact, so swapped declarations fail, and so does a third
    // one such as a default xmlns.
    const QStringList declarations{QStringLiteral("xmlns:soapenv=\"%1\"").arg(zkbs_soap),
                                   QStringLiteral("xmlns:xsd=\"%1\"").arg(schema)};
    if (root.namespaceDeclarations() != declarations)
        return {QStringLiteral("declarations: ") + root.namespaceDeclarations().join(QLatin1Char(' '))};
    const QList<XmlNode> parts = root.childNodes();
    // The size test comes first and short-circuits, which keeps parts[0] and parts[1] from being
    // read out of range.
    if (parts.size() != 2 || parts[0].name() != QLatin1String("soapenv:Header") ||
        parts[1].name() != QLatin1String("soapenv:Body"))
        return {QStringLiteral("envelope children wrong")};
    // The Header has to be there and have no child nodes; leaving it out already fails the test
    // for two envelope children.
    if (!parts[0].childNodes().isEmpty())
        return {QStringLiteral("Header not empty")};
    const QList<XmlNode> requests = parts[1].childNodes();
    // Again the count guards the index. The namespace is compared with the caller's schema, so a
    // body built for another address is refused even when its prefix is xsd.
    if (requests.size() != 1 || requests[0].prefix() != QLatin1String("xsd") ||
        requests[0].namespaceUri() != schema)
        return {QStringLiteral("Body content wrong")};
    *requestElement = requests[0].localName();
    QStringList children;
    for (const XmlNode& child : requests[0].childNodes()) {
        // With no default namespace on the root, an unprefixed child has neither prefix nor
        // namespace. A child that declares an xmlns of its own would be caught by its namespace,
        // and one with nested content by its children.
        if (child.kind() != XmlNode::Kind::Element || !child.prefix().isNull() ||
            !child.namespaceUri().isNull() || !child.children().isEmpty())
            return {QStringLiteral("child not a plain unprefixed element: ") + child.name()};
        // The text comes back with entities decoded: an element holding n&lt;e&amp;w yields n<e&w
        // here, so expected lists carry plain values. An empty element gives the name and a bare
        // equals sign, as in "passwort=".
        children << child.name() + QLatin1Char('=') + child.text();
    }
    return children;
}

} // namespace

// Most tests here come as a pair: the _data function fills a table and QTest runs the function of
// the same name once for each row. The tests that talk to the peer set its routes first, because
// one peer serves the whole class.
class TestZKBSoap : public QObject
{
    Q_OBJECT

    zvtest::HttpsPeer peer_;
    zvtest::ConnectorsPeerRun run_;

private slots:
    void initTestCase() { zvtest::ConnectorsPeerRun::startPeer(peer_, zvtest::ZKBTestBank::hostNames()); }
    void cleanupTestCase() { zvtest::ConnectorsPeerRun::leaveNetwork(); }
    // QTest calls init and cleanup around each data row, not just around each function, so the log
    // is started and ended once per row, under the same function name.
    void init() { run_.startLog(QString::fromLatin1(QTest::currentTestFunction())); }
    void cleanup() { run_.endLog(); }

    // Every request the writer makes: its frame, its request element and SOAPAction, and its children in
    // order with their values, markup characters escaped rather than written raw.
    void envelopes_data()
    {
        // QTest stores a string literal as a QString, which suits the three text columns. The body
        // column needs a real QByteArray, which the writer's methods deliver, because QFETCH
        // insists on the declared type.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("children");
        // The bodies are built while the table is filled, from a writer that knows nothing but the
        // schema namespace; neither the peer nor a session takes part.
        const ZVNSoapZKB soap(zkbs_schema);
        const QString s = QStringLiteral("S-1");
        // The password holds the five characters XML reserves: ampersand, both angle brackets,
        // double quote and apostrophe. The expected child shows them plain because the reader
        // decodes them.
        QTest::newRow("logon1Tan")
            << soap.logon1TanRequestDataWithSprachCodeVertragnummerPasswortSoftwareVersion(
                   "DE", "1234-5678", "P&ss<w>rd\"'", "Zolvan", "4.2")
            << "Logon1TanRequest"
            << "logon1Tan"
            << QStringList{"sprachCode=DE", "vertragnummer=1234-5678", "passwort=P&ss<w>rd\"'",
                           "software=Zolvan", "version=4.2"};
        // A null password still has to produce its element, empty and in its place, instead of
        // shortening the list to four children.
        QTest::newRow("logon1Tan, empty password")
            << soap.logon1TanRequestDataWithSprachCodeVertragnummerPasswortSoftwareVersion(
                   "DE", "1", QString(), "Zolvan", "4.2")
            << "Logon1TanRequest"
            << "logon1Tan"
            << QStringList{"sprachCode=DE", "vertragnummer=1", "passwort=", "software=Zolvan", "version=4.2"};
        QTest::newRow("logon2Tan") << soap.logon2TanRequestDataWithSessionIdTan(s, "12 34")
                                   << "Logon2TanRequest"
                                   << "logon2Tan" << QStringList{"sessionId=S-1", "tan=12 34"};
        QTest::newRow("SMS again") << soap.anfordernMtanNeuversandLogonRequestDataWithSessionID(s)
                                   << "AnfordernMtanNeuversandLogonRequest"
                                   << "anfordernMtanNeuversandLogon" << QStringList{"sessionId=S-1"};
        // The action cannot be had by just cutting "Request" off the element: that would leave
        // "Data" at the end of the name. The value's element is called aendernInitialPasswort, the
        // same as the action.
        QTest::newRow("initial password")
            << soap.aendernInitialPasswortDataWithSessionIdPasswortNeu(s, "n<e&w")
            << "AendernInitialPasswortDataRequest"
            << "aendernInitialPasswort" << QStringList{"sessionId=S-1", "aendernInitialPasswort=n<e&w"};
        QTest::newRow("logout") << soap.logoutRequestDataWithSessionID(s) << "LogoutRequest"
                                << "logout" << QStringList{"sessionId=S-1"};
        // Of the record's three values the first and the third are sent; the middle one, "Handy &
        // Co", must not appear among the children.
        QTest::newRow("device") << soap.auswaehlenLegitimationsmittelDataWithSessionIdLegitimationsmittel(
                                       s, ZKBLegitimationsmittel("LM 7", "Handy & Co", "PHOTOTAN"))
                                << "AuswaehlenLegitimationsmittelRequest"
                                << "auswaehlenLegitimationsmittel"
                                << QStringList{"sessionId=S-1", "legitimationsmittelId=LM 7",
                                               "legitimationsmittelArt=PHOTOTAN"};
        // The children follow the bank's order, not that of the arguments: the file name is the
        // third argument of the download methods but the last child.
        const QStringList period{"sessionId=S-1",
                                 "auftragId=A1",
                                 "downloadFormat=MT940",
                                 "geschaeftNummer=CH9300762011623852957",
                                 "vonDatum=2024-01-01T00:00:00",
                                 "bisDatum=2024-03-04T00:00:00",
                                 "nochNichtAbgeholte=false",
                                 "dateiname=S1A.STA"};
        // The same request for what has not been fetched yet: the two date elements are gone
        // altogether, not empty, and the flag is true.
        const QStringList notFetched{"sessionId=S-1",           "auftragId=A1",
                                     "downloadFormat=MT940",    "geschaeftNummer=CH9300762011623852957",
                                     "nochNichtAbgeholte=true", "dateiname=S1A.STA"};
        QTest::newRow("MT940 of a period")
            << soap.downloadMt940RequestDataWithSessionIdAuftragIdDateinameKontonummerVonDatumBisDatumNochNichtAbgeholte(
                   s, "A1", "S1A.STA", "CH9300762011623852957", "2024-01-01T00:00:00", "2024-03-04T00:00:00",
                   false)
            << "DownloadDateienRequest"
            << "downloadDateien" << period;
        // Dates are passed on purpose; the true flag alone has to make the writer leave them out.
        QTest::newRow("MT940 not fetched yet: no dates")
            << soap.downloadMt940RequestDataWithSessionIdAuftragIdDateinameKontonummerVonDatumBisDatumNochNichtAbgeholte(
                   s, "A1", "S1A.STA", "CH9300762011623852957", "2024-01-01T00:00:00", "2024-03-04T00:00:00",
                   true)
            << "DownloadDateienRequest"
            << "downloadDateien" << notFetched;
        // Go by the body and not by the method's name: this form gives exactly the period request,
        // with both dates and nochNichtAbgeholte=false.
        QTest::newRow("MT940 short form of a period")
            << soap.downloadNotRetrievedMt940RequestDataWithSessionIdAuftragIdDateinameKontonummerVonDatumBisDatum(
                   s, "A1", "S1A.STA", "CH9300762011623852957", "2024-01-01T00:00:00", "2024-03-04T00:00:00")
            << "DownloadDateienRequest"
            << "downloadDateien" << period;
        // The counterpart, again to be read by its body: no dates are taken, and the flag goes out
        // as true.
        QTest::newRow("MT940 short form not fetched")
            << soap.downloadRetrievedMt940RequestDataWithSessionIdAuftragIdDateinameKontonummer(
                   s, "A1", "S1A.STA", "CH9300762011623852957")
            << "DownloadDateienRequest"
            << "downloadDateien" << notFetched;
        // A copy of the period list, which itself stays unchanged; index 2 is the format, the one
        // child in which the camt.053 request differs from MT940.
        QStringList camt = period;
        camt[2] = QStringLiteral("downloadFormat=CAMT_053");
        QTest::newRow("camt.053")
            << soap.downloadCamt053RequestDataWithSessionIdAuftragIdDateinameKontonummerVonDatumBisDatumNochNichtAbgeholte(
                   s, "A1", "S1A.STA", "CH9300762011623852957", "2024-01-01T00:00:00", "2024-03-04T00:00:00",
                   false)
            << "DownloadDateienRequest"
            << "downloadDateien" << camt;
        QTest::newRow("order number") << soap.getAuftragIdRequestDataWithSessionId(s) << "GetAuftragIdRequest"
                                      << "getAuftragId" << QStringList{"sessionId=S-1"};
        // The last argument, "true" for batch booking, has no element in the expected list. The
        // three children after datei are fixed by the writer, as no argument supplies them.
        QTest::newRow("upload, batch booking not written")
            << soap.uploadZahlungenRequestDataWithSessionIdAuftragIdFileNamePain001DataBatchbooking(
                   s, "A2", "pain & co.xml", "H4sI+/=", "true")
            << "UploadZahlungenRequest"
            << "uploadZahlungen"
            << QStringList{"sessionId=S-1",
                           "auftragId=A2",
                           "dateiname=pain & co.xml",
                           "datei=H4sI+/=",
                           "doppeleinlieferungskontrolleArt=JA_DATEI",
                           "belastungsanzeigeArt=FILEINSTRUKTION",
                           "detaillierungGrad=ALLE_MIT_DETAILS"};
        // The level of detail is again the writer's own constant, equal to the one in the upload
        // request.
        QTest::newRow("file status") << soap.getZahlungsdateiInfoDataWithSessionIdAuftragId(s, "A2")
                                     << "GetZahlungsdateiInfoRequest"
                                     << "getZahlungsdateiInfo"
                                     << QStringList{"sessionId=S-1", "auftragId=A2",
                                                    "detaillierungGrad=ALLE_MIT_DETAILS"};
        QTest::newRow("confirmation")
            << soap.bestaetigeZahlungenRequestDataWithSessionIdTransaktionIdTan(s, "T9", "4711")
            << "BestaetigeZahlungenRequest"
            << "bestaetigeZahlungen" << QStringList{"sessionId=S-1", "transaktionId=T9", "tan=4711"};
        QTest::newRow("documents, session only")
            << soap.getDokumentUebersichtDataWithSessionId(s) << "GetDokumentUebersichtRequest"
            << "getDokumentUebersicht" << QStringList{"sessionId=S-1"};
        // No SOAPAction is known for this request element, so the lookup has to give an empty
        // string; QCOMPARE treats a null and an empty QString as equal. The flag element is
        // present but has no text.
        QTest::newRow("messages: empty nochNichtGelesene")
            << soap.getMitteilungenDataWithSessionId(s) << "GetMitteilungenRequest" << QString()
            << QStringList{"sessionId=S-1", "nochNichtGelesene="};
        // The flag is passed through as it stands: true becomes nochNichtAbgeholte=true, whatever
        // the method's name suggests. The next row does the same with false.
        QTest::newRow("documents not fetched yet")
            << soap.getDokumentUebersichtDataWithSessionIdAlreadyDowloaded(s, true)
            << "GetDokumentUebersichtRequest"
            << "getDokumentUebersicht" << QStringList{"sessionId=S-1", "nochNichtAbgeholte=true"};
        QTest::newRow("all documents")
            << soap.getDokumentUebersichtDataWithSessionIdAlreadyDowloaded(s, false)
            << "GetDokumentUebersichtRequest"
            << "getDokumentUebersicht" << QStringList{"sessionId=S-1", "nochNichtAbgeholte=false"};
        // The id contains angle brackets so that this overload's escaping is tested as well.
        QTest::newRow("one document's header")
            << soap.getDokumentUebersichtDataWithSessionIdDocumentID(s, "D<1>")
            << "GetDokumentUebersichtRequest"
            << "getDokumentUebersicht" << QStringList{"sessionId=S-1", "dokumentId=D<1>"};
        QTest::newRow("document") << soap.downloadDokumentDataWithSessionIDDokumentId(s, "4711")
                                  << "DownloadDokumentRequest"
                                  << "downloadDokument" << QStringList{"sessionId=S-1", "dokumentId=4711"};
    }
    void envelopes()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, element);
        QFETCH(QString, action);
        QFETCH(QStringList, children);
        QString requestElement;
        // The children are compared first because a wrong frame shows up here: the failure message
        // then prints the reader's reason in place of the list.
        QCOMPARE(zkbs_requestChildren(body, &requestElement), children);
        QCOMPARE(requestElement, element);
        // The chain the connector's requests depend on: the element is found in the raw body, and
        // the action is then looked up from that element.
        QCOMPARE(ZVNSoapZKB::requestElementOfBody(body), element);
        QCOMPARE(ZVNSoapZKB::soapActionForRequestElement(element), action);
        // Values reach the body escaped, never as markup of their own.
        const QByteArray raw = body.mid(body.indexOf("<xsd:"));
        // These are the unescaped pieces of the values in the table. Written correctly, "P&ss"
        // appears as "P&amp;ss" and "<w>" starts with "&lt;", so none of them can match. The raw
        // bytes have to be searched, since the decoded children look alike either way.
        for (const char* markup : {"P&ss", "<w>", "n<e&", "& Co", "& co", "D<1>"})
            QVERIFY2(!raw.contains(markup), markup);
        // The XML declaration is optional to a parser, so the reader above would accept a body
        // without it; hence this separate test on the first bytes.
        QVERIFY(body.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    }

    // The schema namespace follows the configured service address: its scheme, host and port, then the
    // interface's "/v3_0/xsd"; the connector's address keeps the service path whatever path is configured.
    void addresses_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("schema");
        // The null address means that nothing is configured, and the test then skips setAddress so
        // that the built-in host is used.
        QTest::newRow("default") << QString() << "https://zkb.elink.invalid/services/elink_v3_0"
                                 << "https://zkb.elink.invalid/v3_0/xsd";
        // Port 8443 has to survive in both results, while /other/path is dropped: the base ends in
        // the service path and the schema in /v3_0/xsd.
        QTest::newRow("configured with port and path") << "https://elink.zkb-test.ch:8443/other/path"
                                                       << "https://elink.zkb-test.ch:8443/services/elink_v3_0"
                                                       << "https://elink.zkb-test.ch:8443/v3_0/xsd";
    }
    void addresses()
    {
        QFETCH(QString, configured);
        QFETCH(QString, base);
        QFETCH(QString, schema);
        ServiceHosts hosts;
        QString error;
        if (!configured.isNull())
            QVERIFY2(hosts.setAddress(ZVNConnector::serviceHostsKeyForBank(QStringLiteral("ZKB")),
                                      QUrl(configured), &error),
                     qPrintable(error));
        // The configuration goes through the file, so it has to be saved before the bank is
        // created and asked for its address.
        QVERIFY2(hosts.save(&error), qPrintable(error));
        const ZVNConnectorZKB bank;
        // The three values are collected while the file still exists. It is removed before they
        // are compared because a failing QCOMPARE leaves the function at once, and the file would
        // then stay behind for later tests.
        const QStringList seen{bank.baseURLString(), bank.soap().schemaNamespace(), bank.domain()};
        QFile::remove(ServiceHosts::filePath());
        // The domain is the bare host without the port, elink.zkb-test.ch in the second row. The
        // parentheses keep the commas in the braces from splitting the macro's arguments.
        QCOMPARE(seen, (QStringList{base, schema, QUrl(base).host()}));
        // Without an address the namespace has to be null, not a bare "/v3_0/xsd" with no host
        // before it.
        QVERIFY(ZVNSoapZKB::schemaNamespaceForServiceAddress(QString()).isNull());
    }

    void soapDates()
    {
        // One second before midnight: the time is cut off, with no rounding to the next day.
        QCOMPARE(ZVNSoapZKB::soapDateWithDate(QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59))),
                 QStringLiteral("2024-03-05"));
        // An invalid date gives a null string, which a caller can tell from a real date.
        QVERIFY(ZVNSoapZKB::soapDateWithDate(QDateTime()).isNull());
    }

    // The requests as the bank's server receives them: POST to the one path, the two Content-Type values
    // joined by a comma, the SOAPAction of the body's request element, Keep-Alive, the real password in
    // the body (the peer checks frame, namespace, child order and action, and refuses with a fault
    // otherwise), and no Accept-Encoding of our own. With logging forced on, the debug log has the
    // exchanges but no password, contract number, code or session id.
    void requestsAtThePeer()
    {
        class LoggingBank : public zvtest::ZKBTestBank
        {
        public:
            // This override is what forces logging on; the test bank is otherwise left as it is.
            bool mayLog() const override { return true; }
        };
        // The password mixes umlauts with markup characters, so the login can match only if both
        // the UTF-8 encoding and the escaping are right.
        QVERIFY(peer_.setRoutes(QJsonArray{zvtest::ZKBTestBank::serviceRoute(
            {{"vertragnummer", "1234-5678"}, {"passwort", QStringLiteral("Pässwörd&<1")}})}));
        // The peer is shared with the other functions; without this, their requests would be
        // counted among the three expected below.
        QVERIFY(peer_.clearRequests());
        QTemporaryDir folder;
        const QString debugFile = folder.filePath(QStringLiteral("debug.log"));
        // The variable's value is the path of the log file. It has to be set before the bank is
        // created and makes its first request, or the early exchanges would be lost to the checks
        // at the end.
        qputenv(ZVNDebugLogManager::switchVariable(), QFile::encodeName(debugFile));
        LoggingBank bank;
        bank.ZVNConnector::authRequest(); // the base's part only: an empty debug log, the session's secrets known
        QVERIFY(bank.loginAgainstPeer());

        // The logon1Tan request once more with the copy the log shows in place of the body.
        const QByteArray body =
            bank.soap().logon1TanRequestDataWithSprachCodeVertragnummerPasswortSoftwareVersion(
                "DE", "1234-5678", QStringLiteral("Pässwörd&<1"), "Zolvan", "1");
        // The same request with a placeholder for the password. It is passed along as the last
        // argument, so the peer gets the real body while the log gets this one.
        const QByteArray logged =
            bank.soap().logon1TanRequestDataWithSprachCodeVertragnummerPasswortSoftwareVersion(
                "DE", "1234-5678", "***password***", "Zolvan", "1");
        // Kept apart from the session id so that an answer that cannot be parsed still ends the
        // wait and then fails on the empty id, instead of looking like a time-out.
        bool answered = false;
        QString sessionId;
        bank.sendSoapRequest(
            QStringLiteral("logon1Tan"), body, QStringLiteral("ZKB-authRequest"),
            [&](const HttpResponse& response) {
                ZVNResponseParserZKBLogonTan1 parser(response.body);
                if (parser.parse())
                    sessionId = parser.sessionId();
                answered = true;
            },
            &logged);
        // This runs the event loop until the callback has fired. The callback writes to locals by
        // reference, so the function must not go on before it.
        QTRY_VERIFY(answered);
        QVERIFY(!sessionId.isEmpty());
        bank.setSessionID(sessionId);
        const auto requests = peer_.requests();
        // Two requests come from the login and one from the call above; the list of actions gives
        // their order.
        QCOMPARE(requests.size(), 3);
        const QList<QByteArray> actions{"logon1Tan", "logon2Tan", "logon1Tan"};
        for (int i = 0; i < requests.size(); ++i) {
            const auto& request = requests[i];
            QCOMPARE(request.method, QByteArray("POST"));
            QCOMPARE(request.path, QByteArray("/services/elink_v3_0"));
            QCOMPARE(request.header("Content-Type"), QByteArray("text/xml,charset=utf-8"));
            QCOMPARE(request.header("SOAPAction"), actions[i]);
            QCOMPARE(request.header("Connection").toLower(), QByteArray("keep-alive"));
            QString element;
            const QStringList children =
                zkbs_requestChildren(request.body, &element, bank.soap().schemaNamespace());
            // An empty element means that the frame was refused, and the children then hold the
            // reason, which becomes the failure message. The string is declared inside the loop so
            // that no earlier request's element can hide this.
            QVERIFY2(!element.isEmpty(), qPrintable(children.join(QLatin1Char('|'))));
            QCOMPARE(ZVNSoapZKB::soapActionForRequestElement(element).toUtf8(), actions[i]);
        }
        // Looks at the raw bytes, because the reader's decoding would hide how the value was
        // written: umlauts as plain UTF-8 characters, and "&<" as two entities.
        QVERIFY(QString::fromUtf8(requests.first().body)
                    .contains(QStringLiteral("<passwort>Pässwörd&amp;&lt;1</passwort>")));
        // The headers are taken from a request that is built but not sent. What the peer receives
        // could also contain headers added by the network layer.
        for (const auto& [name, value] : bank.soapRequest(QStringLiteral("logout"), QByteArray()).headers)
            QVERIFY2(name.toLower() != "accept-encoding", value.constData());

        // The environment belongs to the whole process, so the switch is taken back before the
        // tests that follow.
        qunsetenv(ZVNDebugLogManager::switchVariable());
        QFile file(debugFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString log = QString::fromUtf8(file.readAll());
        // These three checks have to come before the search for secrets: an empty log would
        // contain none and prove nothing. They show that the login, the named request and the
        // masked password were really written.
        QVERIFY2(log.contains(QStringLiteral("logon2Tan")), qPrintable(log.left(400)));
        QVERIFY(log.contains(QStringLiteral("ZKB-authRequest")));
        QVERIFY(log.contains(QStringLiteral("<passwort>***")));
        // The part of the password before its first markup character is enough: it would be found
        // in the raw form as well as in the escaped one, "Pässwörd&amp;&lt;1".
        for (const QString& secret :
             {QStringLiteral("Pässwörd"), QStringLiteral("1234-5678"), QStringLiteral("123456"), sessionId})
            QVERIFY2(!log.contains(secret), qPrintable(secret));
        // The id checked above belongs to the third request. The pattern, S- and sixteen hex
        // digits, also covers the id of the login, which this test never gets to see.
        QVERIFY2(!log.contains(QRegularExpression(QStringLiteral("S-[0-9a-f]{16}"))),
                 "a session id in the log");
    }

    // The order-number step: the order number in a copy of the given info; every failure an
    // "errorDictionary" with the Part's texts, and the continuation performed once in every case.
    void orderNumberThroughThePeer()
    {
        QVERIFY(peer_.setRoutes(QJsonArray{zvtest::ZKBTestBank::serviceRoute()}));
        zvtest::ZKBTestBank bank;
        QVERIFY(bank.loginAgainstPeer());
        QList<QVariantMap> infos;
        // The answer arrives later through the event loop, so the results are collected in a list:
        // its size shows how often the continuation has run.
        bank.afterGettingAuftragIdPerformSelectorWithInfo(
            [&infos](const QVariantMap& info) { infos << info; },
            {{QStringLiteral("account"), QStringLiteral("CH93")}});
        QTRY_COMPARE(infos.size(), 1);
        // Comparing the whole map proves that the given entry is kept, the order number added and
        // no errorDictionary left in it.
        QCOMPARE(infos.first(), (QVariantMap{{QStringLiteral("account"), QStringLiteral("CH93")},
                                             {QStringLiteral("auftragId"), QStringLiteral("A1")}}));
        // Refused by the bank: its failure text, no order number.
        QVERIFY(peer_.setRoutes(QJsonArray{zvtest::ZKBTestBank::serviceRoute(
            {{"failure",
              QJsonObject{{"getAuftragId", QJsonObject{{"code", 42}, {"text", "Kein Auftrag"}}}}}})}));
        // The same bank and session go on under the new routes; this time no info is given, so
        // what comes back is the step's own.
        bank.afterGettingAuftragIdPerformSelectorWithInfo(
            [&infos](const QVariantMap& info) { infos << info; });
        QTRY_COMPARE(infos.size(), 2);
        QVERIFY(!infos.last().contains(QStringLiteral("auftragId")));
        // An exact comparison again: a refusal by the bank has a type and a message but no "error"
        // entry, which is kept for transport failures.
        QCOMPARE(infos.last().value(QStringLiteral("errorDictionary")).toMap(),
                 (QVariantMap{{QStringLiteral("type"), QStringLiteral("GenericError")},
                              {QStringLiteral("message"),
                               QStringLiteral("ZKB Fehler\nCode: 42\nText: Kein Auftrag")}}));
    }

    // A bank that does not answer: the request's time-out ends the step with the transport's error, and
    // the continuation still runs once.
    void orderNumberOfASilentBank()
    {
        // The peer holds its answer back for 1.5 seconds against a time-out of 0.3, a margin wide
        // enough for the time-out to come first.
        QVERIFY(peer_.setRoutes(QJsonArray{zvtest::ZKBTestBank::serviceRoute(
            {{"withhold", QJsonArray{"getAuftragId"}}, {"withholdSeconds", 1.5}})}));
        zvtest::ZKBTestBank bank;
        QVERIFY(bank.loginAgainstPeer());
        // Set only after the login, so that the short limit applies to the order-number request
        // and cannot make the login fail on a slow machine.
        bank.timeout = 0.3;
        QList<QVariantMap> infos;
        bank.afterGettingAuftragIdPerformSelectorWithInfo(
            [&infos](const QVariantMap& info) { infos << info; });
        QTRY_COMPARE(infos.size(), 1);
        const QVariantMap error = infos.first().value(QStringLiteral("errorDictionary")).toMap();
        QVERIFY(!infos.first().contains(QStringLiteral("auftragId")));
        // The "error" entry marks a failure of the transport; the refusal in the previous test has
        // none.
        QVERIFY(error.contains(QStringLiteral("error")));
        QVERIFY(!error.value(QStringLiteral("message")).toString().isEmpty());
        // The peer's answer after the wait reaches nobody; let it pass before the next function.
        QTest::qWait(1500);
        // Still one after the late answer has had time to arrive: a request that timed out must
        // not run the continuation again.
        QCOMPARE(infos.size(), 1);
    }

    // What the peer's shared settings do to an answer, as the order-number step reads it: the other test
    // classes rely on them to make the bank go wrong on one request.
    void peerSettings_data()
    {
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<QString>("auftragId");
        QTest::addColumn<QString>("message");
        const QJsonObject order{{"getAuftragId", 150}};
        // A null message stands for success: the order number is there and no error text is
        // allowed.
        QTest::newRow("none") << QJsonObject() << "A1" << QString();
        // An answer made much larger still has to be read to its order number.
        QTest::newRow("oversize") << QJsonObject{{"oversize", QJsonObject{{"getAuftragId", 100000}}}} << "A1"
                                  << QString();
        QTest::newRow("truncate") << QJsonObject{{"truncate", order}} << QString()
                                  << "ZKB Fehler:\nThe answer ends before";
        // The envelope prefix is empty in this answer and SOAP-ENV in the next, yet both must be
        // recognised as faults: the reader may not depend on one fixed prefix. The code's text
        // stays soapenv:Server in both.
        QTest::newRow("fault, default namespace")
            << QJsonObject{{"fault",
                            QJsonObject{{"getAuftragId", QJsonObject{{"prefix", ""}, {"string", "weg"}}}}}}
            << QString() << "SOAP Fehler\nCode: soapenv:Server\nText: weg";
        QTest::newRow("fault, prefix SOAP-ENV")
            << QJsonObject{{"fault", QJsonObject{{"getAuftragId", QJsonObject{{"prefix", "SOAP-ENV"}}}}}}
            << QString() << "SOAP Fehler\nCode: soapenv:Server\nText: Fehler";
        // The expected text is fetched from the same table the connector's message has to match,
        // so the wording is not repeated here.
        QTest::newRow("status") << QJsonObject{{"status", QJsonObject{{"getAuftragId", 503}}}} << QString()
                                << ZVNHttpStatusTexts::localizedStringForStatusCode(503);
        // The message ends after the heading because the parser's own words follow it; the test
        // compares just the beginning.
        QTest::newRow("garbage") << QJsonObject{{"garbage", QJsonArray{"*"}}} << QString() << "ZKB Fehler:\n";
        QTest::newRow("empty") << QJsonObject{{"empty", QJsonArray{"getAuftragId"}}} << QString()
                               << "ZKB Fehler:\n";
    }
    void peerSettings()
    {
        QFETCH(QJsonObject, settings);
        QFETCH(QString, auftragId);
        QFETCH(QString, message);
        QVERIFY(peer_.setRoutes(QJsonArray{zvtest::ZKBTestBank::serviceRoute(settings)}));
        zvtest::ZKBTestBank bank;
        // "garbage" for every action spoils the login too: the session is the bank's own then.
        if (!settings.contains(QStringLiteral("garbage")))
            QVERIFY(bank.loginAgainstPeer());
        QList<QVariantMap> infos;
        bank.afterGettingAuftragIdPerformSelectorWithInfo(
            [&infos](const QVariantMap& info) { infos << info; });
        QTRY_COMPARE(infos.size(), 1);
        const QVariantMap info = infos.first();
        // A missing key reads as an empty string, which equals the null string of the failure
        // rows, so this line also checks that no order number came with an error.
        QCOMPARE(info.value(QStringLiteral("auftragId")).toString(), auftragId);
        const QString text =
            info.value(QStringLiteral("errorDictionary")).toMap().value(QStringLiteral("message")).toString();
        // The null case needs its own branch: every text starts with an empty string, so
        // startsWith alone would let an unexpected error pass.
        QVERIFY2(message.isNull() ? text.isEmpty() : text.startsWith(message), qPrintable(text));
    }

    void orderNumberAnswers_data()
    {
        // The error kind travels through the table as an int and is cast back to the enum in the
        // test.
        QTest::addColumn<int>("errorKind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("auftragId");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("withError");
        // Uses the prefix s, unlike the soapenv of our own requests, so the rows also show that
        // answers are read whatever prefix the bank picks.
        const auto envelope = [](const QByteArray& content) {
            return "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>" + content +
                   "</s:Body></s:Envelope>";
        };
        const int none = int(HttpErrorKind::None);
        QTest::newRow("order number")
            << none << 200 << envelope("<r><auftragId>A7</auftragId></r>") << "A7" << QString() << false;
        // A well-formed answer with status 200 can still lack the number; it gets a message of its
        // own instead of an empty auftragId.
        QTest::newRow("none in the answer") << none << 200 << envelope("<r/>") << QString()
                                            << "Unerwarteter Fehler: Auftrag ID ist NULL" << false;
        // The fault in the body wins over the status: the message has to be the bank's text, not
        // the one for 500.
        QTest::newRow("fault with status 500")
            << int(HttpErrorKind::HttpStatus) << 500
            << envelope("<s:Fault><faultcode>s:Server</faultcode><faultstring>kaputt</faultstring></s:Fault>")
            << QString() << "SOAP Fehler\nCode: s:Server\nText: kaputt" << false;
        QTest::newRow("empty answer") << none << 200 << QByteArray() << QString() << "ZKB Fehler:\n" << false;
        // With the same kind of error but no body there is no fault to quote, so the status text
        // is used instead.
        QTest::newRow("error status, nothing else")
            << int(HttpErrorKind::HttpStatus) << 503 << QByteArray() << QString()
            << ZVNHttpStatusTexts::localizedStringForStatusCode(503) << false;
        // No answer came at all, hence status 0; here the transport's own words become the
        // message, and this is the one row that expects an "error" entry.
        QTest::newRow("time-out") << int(HttpErrorKind::Timeout) << 0 << QByteArray() << QString()
                                  << "silence" << true;
    }
    void orderNumberAnswers()
    {
        QFETCH(int, errorKind);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, auftragId);
        QFETCH(QString, message);
        QFETCH(bool, withError);
        HttpResponse response;
        response.error = HttpErrorKind(errorKind);
        response.status = status;
        response.body = body;
        // The text is set for the HTTP status rows too, although they expect other messages; if
        // the transport's words were preferred there, "silence" would show up and fail them.
        if (response.error != HttpErrorKind::None)
            response.errorString = QStringLiteral("silence");
        // Called directly with a made-up response, without peer or event loop. The "kept" entry
        // stands for the caller's info and has to come through in success and failure alike.
        const QVariantMap info = ZVNConnectorZKB::auftragIdInfoWithResponse(response, {{"kept", 1}});
        QCOMPARE(info.value(QStringLiteral("kept")).toInt(), 1);
        QCOMPARE(info.value(QStringLiteral("auftragId")).toString(), auftragId);
        const QVariantMap error = info.value(QStringLiteral("errorDictionary")).toMap();
        // Ties the two together: there is an error dictionary exactly when the row names a
        // message. The rows for success must therefore use a null string, not an empty literal.
        QCOMPARE(error.isEmpty(), message.isNull());
        if (error.isEmpty())
            return;
        QCOMPARE(error.value(QStringLiteral("type")).toString(), QStringLiteral("GenericError"));
        QVERIFY2(error.value(QStringLiteral("message")).toString().startsWith(message),
                 qPrintable(error.value(QStringLiteral("message")).toString()));
        QCOMPARE(error.contains(QStringLiteral("error")), withError);
    }
};

// The moc output is included after this because the Q_OBJECT class is defined in a .cpp file, and
// the generated code has to see that definition.
ZV_TEST_CLASS(TestZKBSoap)
#include "tst_ZKBSoap.moc"
