// The readers of the ZKB service's answers: every reader over its own answers and over what goes wrong
// (an empty body, which three readers take as success; a body that is no XML or no SOAP envelope; SOAP
// faults whatever prefix or default namespace the answer gives the envelope; the bank's failure; both;
// answers cut short or larger than the limit), each compared field by field; the statement download's
// code 1160; the photoTAN image of a device choice present, missing or broken; and the e-documents list,
// which never fails but tells the connection's bank log what it could not read.
#include "ConnectorsPeerRun.h"
#include "TestMain.h"
#include "connectors/zkb/ZKBZahlungsdateiInfo.h"
#include "connectors/zkb/ZVNConnectorZKB.h"
#include "connectors/zkb/ZVNResponseParserZKB.h"
#include "foundation/Localization.h"

#include <QBuffer>
#include <QImage>
#include <QTest>
#include <memory>

namespace {

// The namespace that zkbr_answer() binds to ns2. It covers the answer element alone: the children
// are written without a prefix, so they belong to no namespace.
const QByteArray zkbr_schema = "http://zkb.elink.invalid/v3_0/xsd";

// An answer envelope with `content` in its Body (prefix "soapenv").
QByteArray zkbr_envelope(const QByteArray& content, const QByteArray& prefix = "soapenv")
{
    // The prefix is declared on the Envelope, so an element inside `content` may use it only when
    // the caller passes the same one here; any other prefix has to bring its own xmlns or the
    // answer is not well-formed.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + prefix + ":Envelope xmlns:" + prefix +
           "=\"http://schemas.xmlsoap.org/soap/envelope/\"><" + prefix + ":Header/><" + prefix + ":Body>" +
           content + "</" + prefix + ":Body></" + prefix + ":Envelope>";
}

// The answer element of the schema holding `content`.
QByteArray zkbr_answer(const QByteArray& name, const QByteArray& content)
{
    return zkbr_envelope("<ns2:" + name + " xmlns:ns2=\"" + zkbr_schema + "\">" + content + "</ns2:" + name +
                         ">");
}

// A SOAP fault for use inside zkbr_envelope(), which has to get the same prefix. An empty prefix
// gives a bare Fault that is in no namespace until the caller adds one.
QByteArray zkbr_fault(const QByteArray& prefix)
{
    // "soap" gives soap:Fault and an empty prefix gives Fault; joined without this case, the empty
    // prefix would leave a tag that starts with a colon.
    const QByteArray tag = prefix.isEmpty() ? QByteArray("Fault") : prefix + ":Fault";
    // The escaped ampersand and the element nested in detail are deliberate input: the expected
    // text shows "Dienst & Co." and "Detail: kaputt", so the reader must decode entities and
    // collect the text below detail.
    return "<" + tag +
           "><faultcode>Server</faultcode><faultstring>Dienst &amp; Co.</faultstring><detail>"
           "<x>kaputt</x></detail></" +
           tag + ">";
}

// The bank's own error as it stands in an answer. Rows that use it expect "ZKB Fehler", then
// "Code: 12", then "Text: Vertrag gesperrt", each on a line of its own.
const QByteArray zkbr_failure = "<failure><code>12</code><inhalt>Vertrag gesperrt</inhalt></failure>";

// A small PNG as Base64 text with line breaks, as the bank writes it.
QByteArray zkbr_imageBase64()
{
    // Width and height differ so that a mix-up of the two shows in the "image=6x4" field.
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    QByteArray text = png.toBase64();
    // Each insertion makes the text two characters longer, so the size is read again on every
    // round. The breaks land at 20, 41, 62 and so on: the first line has 20 characters and the
    // following full ones 19.
    for (qsizetype at = 20; at < text.size(); at += 21)
        text.insert(at, "\r\n");
    return text;
}

QString zkbr_flag(bool value)
{
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

// The reader of that name over the body: whether it parsed, its failure text when not, and its fields.
QStringList zkbr_read(const QString& reader, const QByteArray& body, bool* parsed, QString* text,
                      const XmlParseLimits* limits = nullptr)
{
    QStringList fields;
    std::unique_ptr<ZVNResponseParserZKB> parser;
    // The parser pointer owns the reader through its base class, while `typed` stays a plain
    // pointer for the accessors of the concrete class. It is valid until the function returns, so
    // nothing may delete it or keep it longer.
    const auto make = [&](auto* typed) { parser.reset(typed); };
    if (reader == QLatin1String("LogonTan1")) {
        // This is the one branch that hands on `limits`; with another reader name the argument has
        // no effect.
        auto* typed = limits ? new ZVNResponseParserZKBLogonTan1(body, *limits)
                             : new ZVNResponseParserZKBLogonTan1(body);
        make(typed);
        *parsed = typed->parse();
        // Devices are flattened to id/name/kind and joined with semicolons, so their order is
        // compared too. A device without a kind keeps its last slash, as in "LM3/Foto/".
        QStringList devices;
        for (const ZKBLegitimationsmittel& device : typed->legitimationsmittel())
            devices << device.lm_id() + QLatin1Char('/') + device.bezeichnung() + QLatin1Char('/') +
                           device.art();
        // The order of these entries is relied on elsewhere: readers_data() overwrites index 5,
        // the activatable flag, and oversizedAnswer() takes the first entry as the session.
        fields << "session=" + typed->sessionId() << "kind=" + typed->verfuegbareLegitimationArt()
               << "lastTan=" + typed->letzterTan()
               << "position=" + QString::number(typed->aktuelleTanPosition())
               << "devices=" + devices.join(QLatin1Char(';'))
               << "activatable=" + zkbr_flag(typed->aktivierbareLegitimationsmittelVorhanden())
               << "hint=" + typed->logonHinweis();
    } else if (reader == QLatin1String("ResendSMS")) {
        // This reader has no fields of its own to compare, so it goes straight into the base
        // pointer and the returned list stays empty.
        make(new ZVNResponseParserZKBResendSMS(body));
        *parsed = parser->parse();
    } else if (reader == QLatin1String("LogonTan2")) {
        auto* typed = new ZVNResponseParserZKBLogonTan2(body);
        make(typed);
        *parsed = typed->parse();
        fields << "session=" + typed->sessionId()
               << "newPassword=" + zkbr_flag(typed->passwortaenderungNotwendig());
    } else if (reader == QLatin1String("NotifySecureChoice")) {
        auto* typed = new ZVNResponseParserZKBNotifySecureChoice(body);
        make(typed);
        *parsed = typed->parse();
        // The image is fetched before error() is read, so a message that the fetch leaves behind
        // is in the same list. A missing or broken image does not make parse() false; error() is
        // the place where it shows.
        const QImage image = typed->photoTanImage();
        fields << "hint=" + typed->logonHinweis() << "info=" + zkbr_flag(!typed->legitimationInfo().isNull())
               << "image=" + (image.isNull() ? QStringLiteral("none")
                                             : QStringLiteral("%1x%2").arg(image.width()).arg(image.height()))
               << "error=" + typed->error();
    } else if (reader == QLatin1String("ResetInitialPassword")) {
        make(new ZVNResponseParserZKBResetInitialPassword(body));
        *parsed = parser->parse();
    } else if (reader == QLatin1String("GetAuftragId")) {
        auto* typed = new ZVNResponseParserZKBGetAuftragId(body);
        make(typed);
        *parsed = typed->parse();
        fields << "auftragId=" + typed->auftragId();
    } else if (reader == QLatin1String("DownloadAbstracts")) {
        auto* typed = new ZVNResponseParserZKBDownloadAbstracts(body);
        make(typed);
        *parsed = typed->parse();
        // failure() is a pointer that is null when the bank reported nothing. Its code is listed
        // whatever parse() returned, because code 1160 comes along with a successful parse.
        fields << "file=" + typed->fileString() << "name=" + typed->name()
               << "length=" + QString::number(typed->length())
               << "failure=" +
                      (typed->failure() ? QString::number(typed->failure()->code()) : QStringLiteral("none"));
    } else if (reader == QLatin1String("UploadZahlungen")) {
        auto* typed = new ZVNResponseParserZKBUploadZahlungen(body);
        make(typed);
        *parsed = typed->parse();
        fields << "status=" + zkbr_flag(typed->hasZahlungsdateiInfo());
    } else if (reader == QLatin1String("BestaetigeZahlungen")) {
        make(new ZVNResponseParserZKBBestaetigeZahlungen(body));
        *parsed = parser->parse();
    } else if (reader == QLatin1String("GetMitteilungen")) {
        auto* typed = new ZVNResponseParserZKBGetMitteilungen(body);
        make(typed);
        *parsed = typed->parse();
        // A key that the message lacks gives an invalid QVariant and so an empty string: a message
        // with just an id becomes "M2||". The parserError entry follows after the messages.
        for (const QVariantMap& message : typed->mitteilungen())
            fields << message.value("mitteilungId").toString() + QLatin1Char('|') +
                          message.value("betreff").toString() + QLatin1Char('|') +
                          message.value("inhalt").toString();
        fields << "parserError=" + zkbr_flag(!typed->parserError().isEmpty());
    } else if (reader == QLatin1String("DownloadEDocument")) {
        auto* typed = new ZVNResponseParserZKBDownloadEDocument(body);
        make(typed);
        *parsed = typed->parse();
        fields << "id=" + typed->documentID() << "title=" + typed->title() << "pdf=" + typed->pdfData();
    } else {
        // Returns before the shared use of `parser`, which is still null here, and leaves the
        // caller's `parsed` and `text` untouched. The entry matches no expected list, so a
        // mistyped reader name fails the row and is named in the message.
        return {QStringLiteral("unknown reader ") + reader};
    }
    *text = parser->errorFaultFailureString();
    return fields;
}

} // namespace

// The slots share one ConnectorsPeerRun. Its log is started and ended around each data row, and
// eDocumentsList() reads it to see what the connection reported.
class TestZKBReaders : public QObject
{
    Q_OBJECT

    zvtest::ConnectorsPeerRun run_;

private slots:
    // Qt Test calls this before each data row, not once per function, so the rows of one function
    // start their logs under the same name.
    void init() { run_.startLog(QString::fromLatin1(QTest::currentTestFunction())); }
    void cleanup() { run_.endLog(); }

    // Each reader over its answers. `text` is what a false parse() shows (its start for the XML reader's
    // own messages, which end "..."); `fields` the reader's fields whatever parse() said.
    void readers_data()
    {
        // The order and types of the columns must match the values streamed into each row and the
        // QFETCH lines in readers(). Qt Test stores a plain string literal as a QString, which is
        // why bodies are wrapped in QByteArray and byte array texts are converted with fromUtf8().
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("parsed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("fields");

        // The answer packs several cases into one: a repeated sessionId of which the last counts,
        // escaped characters in a device name and in the hint, a third device without a kind, and
        // the flag in capitals.
        const QByteArray logon =
            "<sessionId>S-old</sessionId><sessionId>S-1</sessionId>"
            "<verfuegbareLegitimationArt>MTAN</verfuegbareLegitimationArt>"
            "<letzterTan>0815</letzterTan><aktuelleTanPosition>37</aktuelleTanPosition>"
            "<legitimationsmittel><id>LM1</id><bezeichnung>Handy</bezeichnung><art>MTAN</art>"
            "</legitimationsmittel><legitimationsmittel><id>LM2</id><bezeichnung>Key &amp; Co"
            "</bezeichnung><art>ZTAN</art></legitimationsmittel><legitimationsmittel><id>LM3"
            "</id><bezeichnung>Foto</bezeichnung></legitimationsmittel>"
            "<aktivierbareLegitimationsmittelVorhanden>TRUE</aktivierbareLegitimationsmittelVorhanden>"
            "<logonHinweis>Bitte &lt;b&gt;jetzt&lt;/b&gt;</logonHinweis>";
        // What `logon` must give. The rows for the activatable flag copy this list and change
        // index 5, so a new entry before it would shift their target.
        const QStringList logonFields{"session=S-1",
                                      "kind=MTAN",
                                      "lastTan=0815",
                                      "position=37",
                                      "devices=LM1/Handy/MTAN;LM2/Key & Co/ZTAN;LM3/Foto/",
                                      "activatable=yes",
                                      "hint=Bitte <b>jetzt</b>"};
        // What a failed logon reading must leave: empty texts, position 0 and no devices, even
        // when the body held readable values before the point of failure.
        const QStringList emptyLogon{"session=", "kind=",          "lastTan=", "position=0",
                                     "devices=", "activatable=no", "hint="};
        QTest::newRow("logon: three devices in order, the last session")
            << "LogonTan1" << zkbr_answer("Logon1TanResponse", logon) << true << QString() << logonFields;
        // "1" and "true" switch the flag on, as does the TRUE of the basic answer, whereas "yes"
        // and "0" leave it off. The second logon step is stricter and does not take "1".
        for (const auto& [flag, expected] :
             {std::pair{"1", "yes"}, {"true", "yes"}, {"yes", "no"}, {"0", "no"}}) {
            // A fresh copy per flag, since the replacement looks for the original TRUE. The search
            // text includes the opening tag, so nothing else in the answer can be hit.
            QByteArray body = zkbr_answer("Logon1TanResponse", logon);
            body.replace("<aktivierbareLegitimationsmittelVorhanden>TRUE<",
                         QByteArray("<aktivierbareLegitimationsmittelVorhanden>") + flag + "<");
            QStringList fields = logonFields;
            fields[5] = QStringLiteral("activatable=") + QLatin1String(expected);
            QTest::addRow("logon: activatable %s", flag)
                << "LogonTan1" << body << true << QString() << fields;
        }
        // The expected text ends with a line break, which tells readers() to compare just the
        // start and to require that some message follows it.
        QTest::newRow("logon: empty body") << "LogonTan1" << QByteArray() << false << "ZKB Fehler:\n"
                                           << emptyLogon;
        QTest::newRow("logon: no XML")
            << "LogonTan1" << QByteArray("Wartung bis 06:00 Uhr") << false << "ZKB Fehler:\n"
            << emptyLogon;
        // This body is well-formed XML and even holds a sessionId. It must still be refused for
        // its root element, and S-9 must not reach the session field.
        QTest::newRow("logon: a page of another server")
            << "LogonTan1" << QByteArray("<html><body><sessionId>S-9</sessionId></body></html>") << false
            << "ZKB Fehler:\nThe answer is no SOAP 1.1 envelope" << emptyLogon;
        QByteArray cut = zkbr_answer("Logon1TanResponse", logon);
        // The opening tag is 21 characters long, so 30 keeps nine more, up to "<id>LM1</". The
        // answer thus ends inside a closing tag, after session, kind and position were complete,
        // and the row expects none of them to survive.
        cut.truncate(cut.indexOf("<legitimationsmittel>") + 30);
        QTest::newRow("logon: cut short")
            << "LogonTan1" << cut << false << "ZKB Fehler:\nThe answer ends before" << emptyLogon;
        // The text for zkbr_fault(): code, text and detail on their own lines under the heading.
        // It is a byte array, so the rows convert it to the QString their column needs.
        const QByteArray faultText = "SOAP Fehler\nCode: Server\nText: Dienst & Co.\nDetail: kaputt";
        // The prefix goes to both the fault and the envelope, which keeps it declared. The
        // expected text is the same each time, so a reader that looked for one fixed prefix would
        // fail here.
        for (const char* prefix : {"soapenv", "soap", "SOAP-ENV", "e"}) {
            QTest::addRow("logon: fault with prefix %s", prefix)
                << "LogonTan1" << zkbr_envelope(zkbr_fault(prefix), prefix) << false
                << QString::fromUtf8(faultText) << emptyLogon;
        }
        QByteArray defaultNamespace = zkbr_envelope(zkbr_fault(""), "soapenv");
        // Gives the bare Fault the SOAP namespace through a default declaration; the closing tag
        // does not match the search text. Here faultcode, faultstring and detail inherit that
        // namespace, while in the prefixed rows they have none, and the result must be the same.
        defaultNamespace.replace("<Fault>", "<Fault xmlns=\"http://schemas.xmlsoap.org/soap/envelope/\">");
        QTest::newRow("logon: fault in the default namespace")
            << "LogonTan1" << defaultNamespace << false << QString::fromUtf8(faultText) << emptyLogon;
        // The local name is Fault but the namespace is not SOAP's, so the complete logon answer
        // before it must be read as a success.
        QByteArray otherFault =
            zkbr_answer("Logon1TanResponse", logon + "<x:Fault xmlns:x=\"urn:not-soap\"/>");
        QTest::newRow("logon: a Fault of another namespace is no fault")
            << "LogonTan1" << otherFault << true << QString() << logonFields;
        QTest::newRow("logon: the bank's failure")
            << "LogonTan1" << zkbr_answer("Logon1TanResponse", zkbr_failure) << false
            << "ZKB Fehler\nCode: 12\nText: Vertrag gesperrt" << emptyLogon;
        // Both elements stand directly in the Body, without an answer element around the failure.
        // The two texts are joined by one line break, the fault's first.
        QTest::newRow("logon: fault and failure, fault first")
            << "LogonTan1" << zkbr_envelope(zkbr_fault("soapenv") + zkbr_failure) << false
            << QString::fromUtf8(faultText) + "\nZKB Fehler\nCode: 12\nText: Vertrag gesperrt" << emptyLogon;
        // Without code, text or detail a fixed sentence takes their place, so the user does not
        // get labels with nothing behind them.
        QTest::newRow("logon: an empty fault") << "LogonTan1" << zkbr_envelope("<soapenv:Fault/>") << false
                                               << "SOAP Fehler\nUnerwarteter Fehler" << emptyLogon;

        // These readers have no result fields, and an empty body counts as success for them,
        // unlike for the logon readers. A body that is present but unreadable still fails.
        for (const char* reader : {"ResendSMS", "ResetInitialPassword", "BestaetigeZahlungen"}) {
            QTest::addRow("%s: empty body", reader)
                << reader << QByteArray() << true << QString() << QStringList();
            // The answer element is simply called R here: the failure has to be found without a
            // particular name around it.
            QTest::addRow("%s: failure", reader)
                << reader << zkbr_answer("R", zkbr_failure) << false
                << "ZKB Fehler\nCode: 12\nText: Vertrag gesperrt" << QStringList();
            QTest::addRow("%s: no XML", reader) << reader << QByteArray("<<") << false << "ZKB Fehler:\n"
                                                << QStringList();
        }

        QTest::newRow("logon2: new password")
            << "LogonTan2"
            << zkbr_answer("Logon2TanResponse", "<sessionId>S-2</sessionId><passwortaenderungNotwendig>TRUE"
                                                "</passwortaenderungNotwendig>")
            << true << QString() << QStringList{"session=S-2", "newPassword=yes"};
        // The same value that switches on the activatable flag of the first logon step does not
        // count here.
        QTest::newRow("logon2: 1 is no true")
            << "LogonTan2"
            << zkbr_answer("Logon2TanResponse", "<sessionId>S-2</sessionId><passwortaenderungNotwendig>1"
                                                "</passwortaenderungNotwendig>")
            << true << QString() << QStringList{"session=S-2", "newPassword=no"};
        QTest::newRow("logon2: empty body") << "LogonTan2" << QByteArray() << false << "ZKB Fehler:\n"
                                            << QStringList{"session=", "newPassword=no"};

        // The text contains line breaks, so the row with the full image also checks that they do
        // not disturb the decoding.
        const QByteArray image = zkbr_imageBase64();
        QTest::newRow("device: photoTAN image")
            << "NotifySecureChoice"
            << zkbr_answer("AuswaehlenLegitimationsmittelResponse",
                           "<logonHinweis>Scan</logonHinweis><legitimationInfo><imageBase64>" + image +
                               "</imageBase64></legitimationInfo>")
            << true << QString() << QStringList{"hint=Scan", "info=yes", "image=6x4", "error="};
        // legitimationInfo is present but has no imageBase64. The answer itself is valid, so
        // parse() stays true and the complaint is found in error().
        QTest::newRow("device: photoTAN image missing")
            << "NotifySecureChoice"
            << zkbr_answer("AuswaehlenLegitimationsmittelResponse",
                           "<legitimationInfo><art>PHOTOTAN</art></legitimationInfo>")
            << true << QString()
            << QStringList{"hint=", "info=yes", "image=none",
                           "error=ZKB Fehler: Die Antwort der Bank enthält kein photoTAN-Bild."};
        // The first 40 characters include the break at 20, which leaves 38 of Base64, or 28 whole
        // bytes. After the 8-byte PNG signature and 8 bytes of chunk header, 12 of the 13 header
        // data bytes remain, so there is no image to decode.
        QTest::newRow("device: photoTAN image broken")
            << "NotifySecureChoice"
            << zkbr_answer("AuswaehlenLegitimationsmittelResponse", "<legitimationInfo><imageBase64>" +
                                                                        image.left(40) +
                                                                        "</imageBase64></legitimationInfo>")
            << true << QString()
            << QStringList{"hint=", "info=yes", "image=none",
                           "error=ZKB Fehler: Das photoTAN-Bild der Bank kann nicht gelesen werden."};
        // Without any legitimationInfo the error text is the same as for a missing image; the info
        // field is what tells the two apart.
        QTest::newRow("device: SMS, no image asked for")
            << "NotifySecureChoice" << zkbr_answer("AuswaehlenLegitimationsmittelResponse", "<logonHinweis/>")
            << true << QString()
            << QStringList{"hint=", "info=no", "image=none",
                           "error=ZKB Fehler: Die Antwort der Bank enthält kein photoTAN-Bild."};

        // The spaces around the number are kept as sent, unlike those of the e-document ids, which
        // are trimmed.
        QTest::newRow("order number")
            << "GetAuftragId" << zkbr_answer("GetAuftragIdResponse", "<auftragId> A-17 </auftragId>") << true
            << QString() << QStringList{"auftragId= A-17 "};

        // The content stays Base64 in the expected file field; the reader hands it on undecoded.
        // The length is the stated groesse, 1234, and not the size of the text.
        const QByteArray file =
            "<datei><name>S1A.STA</name><groesse>1234</groesse><inhalt>UEsDBA==</inhalt></datei>";
        QTest::newRow("statements: a file")
            << "DownloadAbstracts" << zkbr_answer("DownloadDateienResponse", file) << true << QString()
            << QStringList{"file=UEsDBA==", "name=S1A.STA", "length=1234", "failure=none"};
        // Although the answer carries a failure element, parse() is true and the file is read. The
        // code remains available through failure(), so a caller can still see it.
        QTest::newRow("statements: code 1160 passes with its file")
            << "DownloadAbstracts"
            << zkbr_answer("DownloadDateienResponse",
                           "<failure><code>1160</code><inhalt>Hinweis</inhalt></failure>"
                           "<fehlermeldungen><code>1160</code></fehlermeldungen>" +
                               file)
            << true << QString()
            << QStringList{"file=UEsDBA==", "name=S1A.STA", "length=1234", "failure=1160"};
        // The same answer with a code one higher: now parse() is false and the file fields stay
        // empty although the file is in the body. Together the two rows pin the exception to 1160.
        QTest::newRow("statements: code 1161 fails")
            << "DownloadAbstracts"
            << zkbr_answer("DownloadDateienResponse",
                           "<failure><code>1161</code><inhalt>Kein Konto</inhalt></failure>"
                           "<fehlermeldungen><code>1161</code></fehlermeldungen>" +
                               file)
            << false << "ZKB Fehler\nCode: 1161\nText: Kein Konto"
            << QStringList{"file=", "name=", "length=0", "failure=1161"};
        // An answer without a file is a success too, so a true parse() alone does not mean that
        // there is a file.
        QTest::newRow("statements: no file")
            << "DownloadAbstracts" << zkbr_answer("DownloadDateienResponse", "") << true << QString()
            << QStringList{"file=", "name=", "length=0", "failure=none"};

        QTest::newRow("upload: SOAP fault")
            << "UploadZahlungen" << zkbr_envelope(zkbr_fault("soap"), "soap") << false
            << QString::fromUtf8(faultText) << QStringList{"status=no"};
        // A lower-case fault without the SOAP namespace, inside the answer element, must be
        // reported as a SOAP fault as well. It has no detail, so the text ends after its second
        // line.
        QTest::newRow("upload: plain fault element")
            << "UploadZahlungen"
            << zkbr_answer("UploadZahlungenResponse",
                           "<fault><faultcode>C</faultcode><faultstring>Datei ungültig"
                           "</faultstring></fault>")
            << false << "SOAP Fehler\nCode: C\nText: Datei ungültig" << QStringList{"status=no"};
        QTest::newRow("upload: the bank's failure")
            << "UploadZahlungen" << zkbr_answer("UploadZahlungenResponse", zkbr_failure) << false
            << "ZKB Fehler\nCode: 12\nText: Vertrag gesperrt" << QStringList{"status=no"};
        // A missing file status does not fail the reading; hasZahlungsdateiInfo() has to be asked
        // before the status is used.
        QTest::newRow("upload: no file status")
            << "UploadZahlungen" << zkbr_answer("UploadZahlungenResponse", "") << true << QString()
            << QStringList{"status=no"};
        QTest::newRow("upload: empty body") << "UploadZahlungen" << QByteArray() << false << "ZKB Fehler:\n"
                                            << QStringList{"status=no"};

        // The second message lacks subject and content. It must stay in the list with empty fields
        // instead of being dropped.
        QTest::newRow("messages")
            << "GetMitteilungen"
            << zkbr_answer(
                   "GetMitteilungenResponse",
                   "<mitteilungen><mitteilungId>M1</mitteilungId><betreff>Zins</betreff><inhalt>Neu &amp; "
                   "besser</inhalt></mitteilungen><mitteilungen><mitteilungId>M2</mitteilungId></"
                   "mitteilungen>")
            << true << QString() << QStringList{"M1|Zins|Neu & besser", "M2||", "parserError=no"};
        QTest::newRow("messages: unreadable")
            << "GetMitteilungen" << QByteArray("no xml") << false << "ZKB Fehler:\n"
            << QStringList{"parserError=yes"};

        // The PDF is expected as the Base64 text of the answer, not decoded.
        QTest::newRow("document") << "DownloadEDocument"
                                  << zkbr_answer(
                                         "DownloadDokumentResponse",
                                         "<dokumentId>4711</dokumentId><betreff>Auszug CH93</betreff><inhalt>"
                                         "JVBERi0=</inhalt>")
                                  << true << QString()
                                  << QStringList{"id=4711", "title=Auszug CH93", "pdf=JVBERi0="};
        QTest::newRow("document: failure")
            << "DownloadEDocument" << zkbr_answer("R", zkbr_failure) << false
            << "ZKB Fehler\nCode: 12\nText: Vertrag gesperrt" << QStringList{"id=", "title=", "pdf="};
    }
    void readers()
    {
        QFETCH(QString, reader);
        QFETCH(QByteArray, body);
        QFETCH(bool, parsed);
        QFETCH(QString, text);
        QFETCH(QStringList, fields);
        bool wasParsed = false;
        QString failureText;
        // The reading happens inside this comparison, which also fills `wasParsed` and
        // `failureText`. It comes first because a failing QCOMPARE leaves the function: a wrong
        // reader name is then reported by its entry and not by a misleading parse result.
        QCOMPARE(zkbr_read(reader, body, &wasParsed, &failureText), fields);
        QCOMPARE(wasParsed, parsed);
        // For a successful parse the failure text is not compared.
        if (parsed)
            return;
        // The XML reader's own messages and the lengths vary: those rows give the start.
        if (text.endsWith(QLatin1Char('\n')) || text.startsWith(QLatin1String("ZKB Fehler:\nThe answer")))
            QVERIFY2(failureText.startsWith(text) && failureText.size() > text.size(),
                     qPrintable(failureText));
        else
            QCOMPARE(failureText, text);
    }

    // An answer over the reader's limit is not read at all.
    void oversizedAnswer()
    {
        // The padding of 4096 bytes puts the body well over the limit of 1024, while the sessionId
        // lies near its start, where a reader that merely stopped at the limit would already have
        // found it.
        const QByteArray body = zkbr_answer("Logon1TanResponse", "<sessionId>S-1</sessionId><pad>" +
                                                                     QByteArray(4096, 'x') + "</pad>");
        XmlParseLimits limits;
        limits.maxBytes = 1024;
        // Starts as true so that the check below fails unless the reader really reports the
        // refusal.
        bool parsed = true;
        QString text;
        const QStringList fields = zkbr_read(QStringLiteral("LogonTan1"), body, &parsed, &text, &limits);
        QVERIFY(!parsed);
        QCOMPARE(fields.first(), QStringLiteral("session="));
        // "ZKB Fehler:" with its line break is 12 characters long, so a longer text means that a
        // reason follows the heading.
        QVERIFY2(text.startsWith(QLatin1String("ZKB Fehler:\n")) && text.size() > 12, qPrintable(text));
        // A body of exactly maxBytes is still accepted: the limit is the largest allowed size, not
        // the first forbidden one.
        limits.maxBytes = body.size();
        QVERIFY(ZVNResponseParserZKBLogonTan1(body, limits).parse());
    }

    // The e-documents list never fails: headers in order with their texts trimmed; an unreadable list, a
    // fault or a failure is an empty list and one bank-log entry (type 17) with the reason.
    void eDocumentsList_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("headers");
        // `logged` is the start of the reason expected in the bank log; a null QString means that
        // no such entry may appear.
        QTest::addColumn<QString>("logged");
        // The second header has a line break and spaces around its id, which must come out as D2,
        // and no status, which leaves an empty field between the bars.
        QTest::newRow("two headers")
            << zkbr_answer("GetDokumentUebersichtResponse",
                           "<dokumentHeaders><dokumentId>D1</dokumentId><status>NEU</status><betreff>Auszug "
                           "CH93 0076 "
                           "2011 6238 5295 7</betreff></dokumentHeaders><dokumentHeaders><dokumentId>\n D2 "
                           "</dokumentId><betreff>Gutschrift</betreff></dokumentHeaders>")
            << QStringList{"D1|NEU|Auszug CH93 0076 2011 6238 5295 7", "D2||Gutschrift"} << QString();
        QTest::newRow("none") << zkbr_answer("GetDokumentUebersichtResponse", "") << QStringList()
                              << QString();
        QTest::newRow("no XML") << QByteArray("Wartung") << QStringList() << "ZKB Fehler:\n";
        QTest::newRow("fault") << zkbr_envelope(zkbr_fault("soapenv")) << QStringList()
                               << "SOAP Fehler\nCode: Server";
        QTest::newRow("failure") << zkbr_answer("GetDokumentUebersichtResponse", zkbr_failure)
                                 << QStringList() << "ZKB Fehler\nCode: 12";
    }
    void eDocumentsList()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, headers);
        QFETCH(QString, logged);
        // Declared before the reader so that it is destroyed after it; the reader works with a
        // pointer to this connector.
        ZVNConnectorZKB connector;
        ZVNResponseParserZKBGetEDocumentsList reader(body);
        // Must come before parse(), since the connector is the way to the bank log and parse()
        // itself returns true even for an unreadable list.
        reader.setDelegate(&connector);
        QVERIFY(reader.parse());
        QStringList seen;
        for (const QVariantMap& header : reader.eDocumentsHeaders())
            seen << header.value("dokumentId").toString() + QLatin1Char('|') +
                        header.value("status").toString() + QLatin1Char('|') +
                        header.value("betreff").toString();
        QCOMPARE(seen, headers);
        // The log entry is the localized heading, an empty line and then the reason. As `logged`
        // holds just the beginning of the reason, the check is whether the log contains this text.
        const QString entry = localizedMiscString(QStringLiteral("errorDownloadingEDocuments")) +
                              QStringLiteral("\n\n") + logged;
        // Tests for null and not for empty: the rows without a log entry pass a default QString,
        // which is null.
        if (logged.isNull()) {
            // Proving that nothing was logged needs some time for a late entry to arrive, so
            // events are processed for 50 ms before the log is searched for the heading.
            QTest::qWait(50);
            QVERIFY2(
                !run_.logText().contains(localizedMiscString(QStringLiteral("errorDownloadingEDocuments"))),
                qPrintable(run_.logText()));
        } else {
            // Checks repeatedly while events are processed, so the entry may arrive after parse()
            // has returned; the row fails when it has not appeared by the timeout.
            QTRY_VERIFY2(run_.logText().contains(entry), qPrintable(run_.logText()));
        }
    }
};

ZV_TEST_CLASS(TestZKBReaders)
#include "tst_ZKBReaders.moc"
