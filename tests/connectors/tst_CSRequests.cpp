// The Credit Suisse request documents and their transport: every builder's DxiRequest in its element order,
// read back from the form body the way a bank's form decoder reads it (a "+" not escaped would become a
// space, an "&" would cut the field); the pain.001 text as CDATA, a "]]>" in it split across two sections;
// the TransactionID on the 24-hour clock with its process-wide counter; and the login at the peer, whose
// form decoder gets the password back from its Base64.
#include "CSTestBank.h"
#include "ConnectionClock.h"
#include "ConnectorSheetRecorder.h"
#include "ConnectorsPeerRun.h"
#include "HttpsPeer.h"
#include "PaymentsUploadFixture.h"
#include "TestMain.h"
#include "foundation/ApplicationIdentity.h"
#include "foundation/Localization.h"
#include "foundation/ServiceHosts.h"
#include "platform/XmlDocument.h"
#include "platform/XmlElement.h"

#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>

namespace {

// The fields of a form body as Python's urllib.parse.parse_qs reads them: split at "&" and "=", "+" a
// space, then the percent escapes; the last value of a name wins.
QMap<QString, QString> csrq_formFields(const QByteArray& body)
{
    QMap<QString, QString> fields;
    // The body is cut at "&" before anything is decoded, so an escaped "%26" stays inside its
    // value. Decoding first would turn it into a separator.
    for (const QByteArray& pair : body.split('&')) {
        // Only the first "=" parts name and value; a later one, such as Base64 padding, stays in
        // the value.
        const qsizetype equal = pair.indexOf('=');
        // The "+" has to go before the percent escapes: "a%2Bb+c" becomes "a%2Bb c" and then "a+b
        // c". The other way round the escaped plus would end as a space too. The part is taken by
        // value because replace() changes it in place.
        const auto decode = [](QByteArray part) {
            return QString::fromUtf8(QByteArray::fromPercentEncoding(part.replace('+', ' ')));
        };
        fields.insert(decode(pair.left(equal)), equal < 0 ? QString() : decode(pair.mid(equal + 1)));
    }
    return fields;
}

// Every element of the document in order: "Path/Of/Leaf=text" for elements without children, "Path/Of"
// for the others.
void csrq_walk(const XmlNode& node, const QString& path, QStringList* out)
{
    // The caller passes an empty path for the root, so that paths start with "DxiRequest" and not
    // with a slash.
    const QString here = path.isEmpty() ? node.name() : path + QLatin1Char('/') + node.name();
    const QList<XmlNode> children = node.children();
    // An element without children gets its "=" even when it has no text, so an empty element reads
    // "Path/Filename=". The expected lists rely on this to tell an empty element from an absent
    // one.
    if (children.isEmpty()) {
        out->append(here + QLatin1Char('=') + node.text());
        return;
    }
    // A parent is written before its children, so comparing two lists checks nesting and order as
    // well as values. Text standing beside child elements is not recorded.
    out->append(here);
    for (const XmlNode& child : children)
        csrq_walk(child, here, out);
}

// The document of "requestXML" in a body, element by element; the TransactionID's value is checked by
// the caller and shown here as "<id>".
QStringList csrq_elements(const QByteArray& body, QString* transactionID = nullptr,
                          QString* dtaContent = nullptr)
{
    const QMap<QString, QString> fields = csrq_formFields(body);
    // A failure comes back as a list of one describing line, so the caller's comparison fails and
    // prints the reason. The two output strings are then left as the caller set them.
    if (fields.size() != 1 || !fields.contains(QStringLiteral("requestXML")))
        return {QStringLiteral("fields: ") + QStringList(fields.keys()).join(QLatin1Char(','))};
    QString error;
    const std::optional<XmlDocument> document =
        XmlDocument::parse(fields.value(QStringLiteral("requestXML")).toUtf8(), &error);
    // A document the parser had to repair counts as broken; otherwise a builder writing malformed
    // XML could still pass on the repaired tree.
    if (!document || document->wasRepaired())
        return {QStringLiteral("not XML: ") + error};
    QStringList elements;
    csrq_walk(document->rootElement(), QString(), &elements);
    // The elements are rewritten in place, by reference, so that the varying identifier and the
    // long file text become fixed marks that a data row can name.
    for (QString& element : elements) {
        // The prefixes end in "=", so they match the leaf alone, and their length is where the
        // value starts.
        static const QString id = QStringLiteral("DxiRequest/RequestContent/TransactionID=");
        static const QString dta =
            QStringLiteral("DxiRequest/RequestContent/DtaUploadFileRequest/DtaContent=");
        if (element.startsWith(id)) {
            if (transactionID)
                *transactionID = element.mid(id.size());
            element = id + QStringLiteral("<id>");
        } else if (element.startsWith(dta)) {
            // The file text is handed out whole before its line is replaced; the tests compare it
            // separately.
            if (dtaContent)
                *dtaContent = element.mid(dta.size());
            element = dta + QStringLiteral("<file>");
        }
    }
    return elements;
}

// The payment orders that the recorder sheet offers to the bank. A test sets the inherited bytes
// as the pain.001 text and may change the two members here before it has the upload document
// built.
class csrq_Orders : public zvtest::UploadOrders
{
public:
    // False gives DtaExecutionType "normal", true gives "express"; the upload row of
    // requestDocuments sets it, uploadContentRoundTrip leaves it.
    bool express = false;
    // The umlaut and the "&" take the Alias through UTF-8, XML escaping and form escaping in one
    // value.
    QString name = QStringLiteral("Löhne & Spesen.xml");
    QString selectedPain001FileName() const override { return name; }
    bool selectedWantsPain001ExpressHandling() const override { return express; }
};

// The step after the e-documents, counted instead of sent.
class csrq_Bank : public zvtest::CSTestBank
{
public:
    // Overriding the step keeps it from sending requests of its own, so nullBodySendsNothing can
    // demand both one call here and an empty request list at the peer.
    int phaseEnds = 0;
    void dealGetFileListRequestAfterContractsChoice() override { ++phaseEnds; }
};

} // namespace

// One peer serves the whole class, while the log is started and ended around each test. Routes and
// recorded requests outlast a test, so the tests that look at the peer set their routes and clear
// the requests first. The others build request bodies or addresses and read them back without
// sending.
class TestCSRequests : public QObject
{
    Q_OBJECT

    zvtest::HttpsPeer peer_;
    // Besides framing each test's log, this gives access to its text, which nullBodySendsNothing
    // waits on.
    zvtest::ConnectorsPeerRun run_;

private slots:
    void initTestCase()
    {
        zvtest::ConnectorsPeerRun::startPeer(peer_, zvtest::CSTestBank::hostNames());
    }

    void cleanupTestCase() { zvtest::ConnectorsPeerRun::leaveNetwork(); }

    void init() { run_.startLog(QString::fromLatin1(QTest::currentTestFunction())); }
    void cleanup() { run_.endLog(); }

    // The addresses: the configured host (and port) with the service's fixed paths, whatever path the
    // configuration names.
    void addresses_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("base");
        // The null string in the first column means that no address is configured; the test asks
        // isNull(), so an empty literal would not do.
        QTest::newRow("default") << QString() << QStringLiteral("https://cs.directnet.invalid/dn/c/");
        QTest::newRow("configured with port and path") << QStringLiteral("https://dn.cs-test.ch:8443/other/")
                                                       << QStringLiteral("https://dn.cs-test.ch:8443/dn/c/");
    }

    void addresses()
    {
        QFETCH(QString, configured);
        QFETCH(QString, base);
        ServiceHosts hosts;
        QString error;
        if (!configured.isNull())
            QVERIFY2(hosts.setAddress(ZVNConnector::serviceHostsKeyForBank(QStringLiteral("CS")),
                                      QUrl(configured), &error),
                     qPrintable(error));
        QVERIFY2(hosts.save(&error), qPrintable(error));
        // The bank is made and asked after the save, so that it meets the configured address.
        const zvtest::CSTestBank bank;
        const QStringList addresses{bank.baseURLString(), bank.loginBaseString(), bank.MT940URLString(),
                                    bank.logoutURLString(), bank.domain()};
        // The hosts file goes before the comparison, because a failing QCOMPARE leaves the
        // function at once and would leave the configured address behind for later tests.
        QFile::remove(ServiceHosts::filePath());
        // In the configured row "/other/" gives way to "/dn/c/" while port 8443 stays in the URLs.
        // The domain is the bare host, "dn.cs-test.ch", without scheme or port.
        QCOMPARE(addresses, (QStringList{base, base + QStringLiteral("cls/dxi21/xmlauth"),
                                         base + QStringLiteral("d/dxi20/serviceinterface.do"),
                                         base + QStringLiteral("d/logout.do"), QUrl(base).host()}));
    }

    // Each builder's document: the header, then the request element with its children in order (empty
    // values as empty elements); the password as the Base64 of its UTF-8 bytes, its "+" and "=" intact.
    void requestDocuments_data()
    {
        QTest::addColumn<QString>("builder");
        QTest::addColumn<QString>("transaction");
        QTest::addColumn<QStringList>("request");
        // Puts the request element's path first and prefixes it to each leaf: rows("A/B", {"X=1"})
        // gives "A/B", "A/B/X=1". It handles one level; the two status updates, which nest a file
        // element, add their deeper leaves by hand.
        const auto rows = [](const char* prefix, QStringList leaves) {
            for (QString& leaf : leaves)
                leaf.prepend(QString::fromLatin1(prefix) + QLatin1Char('/'));
            leaves.prepend(QString::fromLatin1(prefix));
            return leaves;
        };
        const QString base = QStringLiteral("DxiRequest/RequestContent/");
        // The password "Grüezi>>?" is ten bytes in UTF-8. The third group of three, "i>>", encodes
        // as "aT4+", and the one byte left over, "?", as "Pw==". So this one value holds both
        // characters that a form body can damage.
        QTest::newRow("DxiLogin") << "auth"
                                  << "DxiLogin"
                                  << rows("DxiRequest/RequestContent/DxiLoginRequest",
                                          {"IdentID=anna", "Pachzkzf=O2OLxZC1gL8+Ha=="});
        // The log's variant has to keep the structure of the real login, with fixed marks in place
        // of both values.
        QTest::newRow("DxiLogin for the log")
            << "authForLog"
            << "DxiLogin"
            << rows("DxiRequest/RequestContent/DxiLoginRequest", {"IdentID=*login*", "Password=*password*"});
        QTest::newRow("token") << "token"
                               << "DxiLoginTokenSelection"
                               << rows("DxiRequest/RequestContent/DxiLoginTokenSelectionRequest",
                                       {"TokenIndex=2"});
        // The answer holds a "+", a space and an "&", the characters that come back changed or cut
        // if the form escaping is left out.
        QTest::newRow("challenge") << "challenge"
                                   << "DxiLoginChallenge"
                                   << rows("DxiRequest/RequestContent/DxiLoginChallengeRequest",
                                           {"Secret=98+76 &5"});
        QTest::newRow("collection")
            << "collection"
            << "DxiLoginContractCollectionSelection"
            << rows("DxiRequest/RequestContent/DxiLoginContractCollectionSelectionRequest",
                    {"ContractCollectionIndex=1"});
        QTest::newRow("file list") << "fileList"
                                   << "mt940"
                                   << rows("DxiRequest/RequestContent/MT940GetFilelistRequest",
                                           {"AccountNumber=", "FileStatus="});
        QTest::newRow("file") << "file"
                              << "mt940"
                              << rows("DxiRequest/RequestContent/MT940DownloadFileRequest",
                                      {"DownloadOption=singleFile", "AccountNumber=0835-1",
                                       "Filename=A&B.sta", "FileStatus="});
        // "MT940File" has no "=" because it has children; its two leaves follow in the order they
        // stand in the document.
        QStringList status = rows("DxiRequest/RequestContent/MT940StatusUpdateRequest", {"MT940File"});
        status << base + "MT940StatusUpdateRequest/MT940File/Filename=A&B.sta"
               << base + "MT940StatusUpdateRequest/MT940File/DownloadStatus=successfull";
        QTest::newRow("status update") << "status"
                                       << "mt940" << status;
        // The Alias is the file name from the orders and "express" their flag, while Filename
        // stays an empty element. The content is compared apart from this list.
        QTest::newRow("upload") << "upload"
                                << "dta"
                                << rows("DxiRequest/RequestContent/DtaUploadFileRequest",
                                        {"Alias=Löhne & Spesen.xml", "DtaContent=<file>",
                                         "DtaAdviceType=asInstructedInFile", "DtaExecutionType=express",
                                         "Filename="});
        QTest::newRow("e-document list") << "eDocsList"
                                         << "edocs"
                                         << rows("DxiRequest/RequestContent/EDocsGetFilelistRequest",
                                                 {"DocumentStatus=0", "AccountNumber="});
        // Each argument has a value of its own, so two of them swapped in the builder would show.
        QTest::newRow("e-document") << "eDoc"
                                    << "edocs"
                                    << rows("DxiRequest/RequestContent/EDocsDownloadFileRequest",
                                            {"DocumentRecipient=CIF 1", "DocumentID=D+1", "DocIdChar=C&1",
                                             "ModifyTicket=T=1"});
        QStringList eDocStatus = rows("DxiRequest/RequestContent/EDocsStatusUpdateRequest", {"EDocsFile"});
        // These leaves lie one level deeper than rows() reaches, under EDocsFile.
        for (const char* leaf :
             {"DocumentRecipient=CIF 1", "DocumentID=D+1", "DownloadStatus=done", "ModifyTicket=T=1"})
            eDocStatus << base + "EDocsStatusUpdateRequest/EDocsFile/" + QString::fromLatin1(leaf);
        QTest::newRow("e-document status") << "eDocStatus"
                                           << "edocs" << eDocStatus;
    }

    void requestDocuments()
    {
        QFETCH(QString, builder);
        QFETCH(QString, transaction);
        QFETCH(QStringList, request);
        // Holds the connection's time still while the body is built, so that ClientTimestamp and
        // the start of the TransactionID are known. An afternoon hour is used because a 12-hour
        // format would show 03 instead of 15.
        zvtest::ConnectionClock clock(QDateTime(QDate(2025, 3, 14), QTime(15, 4, 5)));
        // The sheet and the orders are declared before the bank, which is given a pointer to the
        // sheet; locals are destroyed in reverse order, so both outlive it.
        zvtest::ConnectorSheetRecorder sheet;
        csrq_Orders orders;
        orders.express = true;
        // The "&amp;" has to arrive as these five characters. Escaping the text once more, or
        // resolving the entity on the way, would change it.
        orders.bytes = "<Document>A &amp; B</Document>";
        sheet.orders = &orders;
        zvtest::CSTestBank bank;
        bank.setConnectorDelegatesManager(&sheet);
        bank.setLoginID(QStringLiteral("anna"));
        bank.setPassword(QStringLiteral("Grüezi>>?"));
        bank.setSecure(QStringLiteral("98+76 &5"));
        const QVariantMap info{{QStringLiteral("accountNumber"), QStringLiteral("0835-1")},
                               {QStringLiteral("fileName"), QStringLiteral("A&B.sta")}};
        // The builders are only stored here. The row's own one is run below, so side effects such
        // as the current file name come from that call alone.
        const QMap<QString, std::function<QByteArray()>> builders{
            {QStringLiteral("auth"), [&] { return bank.xmlDataAuthRequest(); }},
            {QStringLiteral("authForLog"), [&] { return bank.xmlDataAuthRequestPasswordStrippedForLog(); }},
            {QStringLiteral("token"), [&] { return bank.xmlDataTokenSelection(QStringLiteral("2")); }},
            {QStringLiteral("challenge"), [&] { return bank.xmlDataLogin(); }},
            {QStringLiteral("collection"),
             [&] { return bank.xmlDataContractCollectionSelectionWithIndex(QStringLiteral("1")); }},
            {QStringLiteral("fileList"), [&] { return bank.xmlDataMT940GetFileList(); }},
            {QStringLiteral("file"), [&] { return bank.xmlDataMT940DownloadFileWithInfo(info); }},
            {QStringLiteral("status"),
             [&] { return bank.xmlDataMT940StatusUpdate(QStringLiteral("A&B.sta"), true); }},
            {QStringLiteral("upload"), [&] { return bank.xmlDataPaymentsUploadFileRequest(); }},
            {QStringLiteral("eDocsList"), [&] { return bank.xmlDataEDocsGetFileListRequest(); }},
            {QStringLiteral("eDoc"),
             [&] {
                 return bank
                     .xmlDataEDocsDownloadFileRequestWithRecipientCifUudiDocumentIDDetailTimeStampLastModified(
                         QStringLiteral("CIF 1"), QStringLiteral("D+1"), QStringLiteral("C&1"),
                         QStringLiteral("T=1"));
             }},
            {QStringLiteral("eDocStatus"), [&] {
                 return bank
                     .xmlDataEDocsStatusUpdateRequestWithRecipientCifUudiDownloadStatusTimeStampLastModified(
                         QStringLiteral("CIF 1"), QStringLiteral("D+1"), QStringLiteral("done"),
                         QStringLiteral("T=1"));
             }}};
        // A name missing from the map yields an empty std::function, and calling that throws
        // std::bad_function_call; every builder named in the data table needs an entry above.
        const QByteArray body = builders.value(builder)();
        QVERIFY(body.startsWith("requestXML="));
        // One line, the declaration first.
        const QString document = csrq_formFields(body).value(QStringLiteral("requestXML"));
        QVERIFY2(document.startsWith(
                     QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><DxiRequest><Header>")),
                 qPrintable(document));
        QVERIFY(!document.contains(QLatin1Char('\n')));
        QString id;
        QString dta;
        // The version and the language are asked from the program, so a new release or another
        // language does not break the comparison.
        QStringList expected{QStringLiteral("DxiRequest"),
                             QStringLiteral("DxiRequest/Header"),
                             QStringLiteral("DxiRequest/Header/VendorApp=rO0ABXQABlpvbHZhbg=="),
                             QStringLiteral("DxiRequest/Header/VendorAppVersion=") + applicationVersion(),
                             QStringLiteral("DxiRequest/Header/Language=") + bank.language(),
                             QStringLiteral("DxiRequest/RequestContent"),
                             QStringLiteral("DxiRequest/RequestContent/ClientTimestamp=2025.03.14 15:04:05"),
                             QStringLiteral("DxiRequest/RequestContent/TransactionID=<id>"),
                             QStringLiteral("DxiRequest/RequestContent/Transaction=") + transaction};
        expected << request;
        QCOMPARE(csrq_elements(body, &id, &dta), expected);
        // Fourteen clock digits, then a counter that starts at 1 and has no leading zeros:
        // "202503141504057" is 15:04:05 with counter 7. The counter's value depends on what was
        // built before, so it is not fixed here.
        QVERIFY2(QRegularExpression(QStringLiteral("^20250314150405[1-9][0-9]*$")).match(id).hasMatch(),
                 qPrintable(id));
        // A parser gives the same text for CDATA and for escaped characters, so the raw document
        // is searched as well to see that the section is really there.
        if (builder == QLatin1String("upload")) {
            QCOMPARE(dta, QStringLiteral("<Document>A &amp; B</Document>"));
            QVERIFY(csrq_formFields(body)
                        .value(QStringLiteral("requestXML"))
                        .contains(QStringLiteral(
                            "<DtaContent><![CDATA[<Document>A &amp; B</Document>]]></DtaContent>")));
        }
        // Building this request also has effects: the connector remembers the file's name and the
        // sheet is told about the progress.
        if (builder == QLatin1String("file")) {
            QCOMPARE(bank.currentMT940FileName(), QStringLiteral("A&B.sta"));
            QVERIFY(sheet.called(QStringLiteral("updateGetBalancesInProgressWithMessage")));
        }
    }

    // The pain.001 text reaches the bank as it stands, whatever it holds: "&", "<", "+", umlauts, and a
    // "]]>" that would end one CDATA section early.
    void uploadContentRoundTrip_data()
    {
        QTest::addColumn<QString>("content");
        QTest::newRow("plain") << QStringLiteral(
            "<Document><Nm>Müller & Söhne + Co &lt;x&gt;</Nm></Document>");
        QTest::newRow("CDATA end inside") << QStringLiteral("<Ustrd>a]]>b</Ustrd>");
        // The end mark occurs at the start and again inside the run of brackets, and the text
        // closes with "]]" right before the section's own end. A split that handled one occurrence
        // only would fail here.
        QTest::newRow("CDATA ends repeated") << QStringLiteral("]]>]]]]>>]]");
        QTest::newRow("empty") << QString();
    }

    void uploadContentRoundTrip()
    {
        QFETCH(QString, content);
        zvtest::ConnectorSheetRecorder sheet;
        csrq_Orders orders;
        orders.bytes = content.toUtf8();
        sheet.orders = &orders;
        zvtest::CSTestBank bank;
        bank.setConnectorDelegatesManager(&sheet);
        const QByteArray body = bank.xmlDataPaymentsUploadFileRequest();
        // The preset tells an absent DtaContent from an empty one: without the element the string
        // stays "missing", and the empty row fails.
        QString dta = QStringLiteral("missing");
        const QStringList elements = csrq_elements(body, nullptr, &dta);
        QVERIFY2(elements.contains(QStringLiteral(
                     "DxiRequest/RequestContent/DtaUploadFileRequest/DtaExecutionType=normal")),
                 qPrintable(elements.join(QLatin1Char('\n'))));
        QCOMPARE(dta, content.isNull() ? QStringLiteral("") : content);
        // The cut falls between "]]" and ">": the first section holds "a]]", the second ">b", and
        // neither contains a full end mark.
        QCOMPARE(ZVNConnectorCS::cdataSections(QStringLiteral("a]]>b")),
                 QStringLiteral("<![CDATA[a]]]]><![CDATA[>b]]>"));
    }

    // The identifier: the 24-hour clock (15:04 reads 15, 03:04 reads 03), then the counter, advanced for
    // each identifier of any connector: two within one second differ.
    void transactionIDs()
    {
        // Two separate statements fix the order of the calls, and with it which identifier takes
        // the lower counter.
        const QString afternoon =
            ZVNConnectorCS::transactionIDAtTime(QDateTime(QDate(2025, 3, 14), QTime(15, 4, 5)));
        const QString morning =
            ZVNConnectorCS::transactionIDAtTime(QDateTime(QDate(2025, 3, 14), QTime(3, 4, 5)));
        QVERIFY2(afternoon.startsWith(QStringLiteral("20250314150405")), qPrintable(afternoon));
        QVERIFY2(morning.startsWith(QStringLiteral("20250314030405")), qPrintable(morning));
        // The date and time fill 14 digits, so the counter begins at index 14.
        const qint64 first = afternoon.mid(14).toLongLong();
        QVERIFY(first >= 1);
        // The second identifier has the earlier time and still the higher counter: the counter
        // does not follow the clock.
        QCOMPARE(morning.mid(14).toLongLong(), first + 1);
        // With the time held, both connectors write the same 14 digits, and the counter alone
        // keeps their identifiers apart.
        zvtest::ConnectionClock clock(QDateTime(QDate(2025, 3, 14), QTime(15, 4, 5)));
        zvtest::CSTestBank one;
        zvtest::CSTestBank two;
        QString idOne;
        QString idTwo;
        // Each document built takes one identifier. Building anything else between these two calls
        // would break the "+ 1" below.
        csrq_elements(one.xmlDataMT940GetFileList(), &idOne);
        csrq_elements(two.xmlDataMT940GetFileList(), &idTwo);
        QVERIFY(idOne.startsWith(QStringLiteral("20250314150405")));
        QVERIFY(idOne != idTwo);
        QCOMPARE(idTwo.mid(14).toLongLong(), idOne.mid(14).toLongLong() + 1);
    }

    // The login at the peer, whose parse_qs reads the form: the password comes back from its Base64 with
    // its "+" and "&", the session cookie is sent again. A password the peer does not take is refused.
    void loginAtPeer_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("right") << QStringLiteral("Grüezi>>?+&") << true;
        // This is the right password with a space in place of its "+", so a peer or connector that
        // confused the two would accept it.
        QTest::newRow("wrong") << QStringLiteral("Grüezi>>? &") << false;
    }

    void loginAtPeer()
    {
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        QVERIFY(peer_.setRoutes(QJsonArray{
            zvtest::CSTestBank::loginRoute({{QStringLiteral("password"), QStringLiteral("Grüezi>>?+&")}})}));
        QVERIFY(peer_.clearRequests());
        zvtest::CSTestBank bank;
        QCOMPARE(bank.loginAtPeer(QStringLiteral("anna"), password), accepted);
        const QList<zvtest::RecordedRequest> requests = peer_.requests();
        // A refused login must stop after its one request; an accepted one goes on to three.
        QCOMPARE(requests.size(), accepted ? 3 : 1);
        QCOMPARE(requests.first().header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        if (accepted)
            QVERIFY(requests.last().cookies().contains("DNSESSION"));
    }

    // What the logs would show of the login's and the challenge's bodies once sent: no login id, password
    // (in any form the body carries it) or challenge answer.
    void bodiesMasked()
    {
        zvtest::CSTestBank bank;
        bank.setLoginID(QStringLiteral("anna4711"));
        bank.setPassword(QStringLiteral("Grüezi>>?"));
        bank.setSecure(QStringLiteral("987654"));
        const QString encoded = bank.encodedPassword();
        // The call takes no arguments, so the login values have to be set on the bank before it.
        bank.addLoginSecretsToMasker();
        for (const QByteArray& body : {bank.xmlDataAuthRequest(), bank.xmlDataLogin()}) {
            const QByteArray masked = bank.masker().masked(body);
            // The masked body is searched as it stands and again decoded, so a secret left in
            // percent escapes is found too.
            const QByteArray decoded = QByteArray::fromPercentEncoding(masked);
            // "Grüezi" is just the start of the password, so a masking that leaves part of it also
            // fails.
            for (const QString& secret :
                 {QStringLiteral("anna4711"), QStringLiteral("Grüezi"), encoded, QStringLiteral("987654")}) {
                QVERIFY2(!masked.contains(secret.toUtf8()) && !decoded.contains(secret.toUtf8()),
                         qPrintable(QString::fromUtf8(masked)));
                // Looks for the escaped spelling itself, in which "ü" is "%C3%BC".
                QVERIFY2(!masked.contains(QUrl::toPercentEncoding(secret)),
                         qPrintable(QString::fromUtf8(masked)));
            }
        }
    }

    // A body that cannot be made sends nothing: the answer's handler gets a failure saying so.
    void nullBodySendsNothing()
    {
        // A route is in place so that the empty request list at the end is not due to a peer
        // without one.
        QVERIFY(peer_.setRoutes(QJsonArray{zvtest::CSTestBank::loginRoute()}));
        QVERIFY(peer_.clearRequests());
        zvtest::ConnectorSheetRecorder sheet;
        csrq_Bank bank;
        bank.setConnectorDelegatesManager(&sheet);
        // An empty document gives a null body, the same kind of value that is handed to
        // sendCSRequest below.
        QVERIFY(ZVNConnectorCS::formBodyWithRequestDocument(QByteArray()).isNull());
        bank.sendCSRequest(bank.MT940URLString(), QByteArray(), QStringLiteral("refused"),
                           &ZVNConnectorCS::dealEDocumentDownloadResponse);
        // The wait lets the event loop run until the message is in the log; the counter and the
        // peer are looked at after that. The text is fetched through the localization, so the test
        // holds in any language.
        QTRY_VERIFY(run_.logText().contains(localizedMiscString(QStringLiteral("csRequestNotWritten"))));
        // Exactly one call shows that the failure reached the handler and that the handler went on
        // to the next step once.
        QCOMPARE(bank.phaseEnds, 1);
        QVERIFY(peer_.requests().isEmpty());
    }
};

ZV_TEST_CLASS(TestCSRequests)
#include "tst_CSRequests.moc"
