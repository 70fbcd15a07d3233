// The records read from the ZKB service's answers: the text conversions (dates, exact amounts, truth
// values), both status tables in both directions with the error-log entry of an unknown file status, the
// bank's messages and SOAP faults as the user reads them, the device record for the sheet, the photoTAN
// image, the field look-up (inside the record, outside nested records, the last one counts) and the
// payment-file status with every text the upload shows, on small files and on a realistic answer.
#include "TestMain.h"
#include "connectors/zkb/ZKBRecords.h"
#include "connectors/zkb/ZKBZahlungsdateiInfo.h"
#include "foundation/AmountHelpers.h"
#include "foundation/ZVNErrorsReporting.h"
#include "platform/XmlDocument.h"

#include <QBuffer>
#include <QTest>

namespace {

// The root element of an XML text (the node keeps its document alive).
XmlNode zkbrec_element(const QString& xml)
{
    // Text that does not parse gives a null node, not an abort. A typing slip in a test's XML
    // therefore shows up at the caller: userTexts() checks isNull() for that reason, the record
    // tests check the result of parse().
    const std::optional<XmlDocument> document = XmlDocument::parseText(xml);
    return document ? document->rootElement() : XmlNode();
}

// The last element of that name in an XML text.
XmlNode zkbrec_lastElement(const QString& xml, const QString& name)
{
    // The "//" makes this a search at any depth, needed where the record lies below the envelope,
    // its body and the response element. Callers pass the bare name although the realistic answer
    // writes the element with the prefix ns2, so the look-up has to match it without the prefix.
    const std::optional<XmlDocument> document = XmlDocument::parseText(xml);
    return document ? document->lastNode(QStringLiteral("//") + name) : XmlNode();
}

// Builds a file record from the inner XML alone. The record comes back unparsed: each test calls
// parse() itself, because its return value is part of what is checked, and reads the fields only
// afterwards.
ZKBZahlungsdateiInfo zkbrec_info(const QString& body)
{
    // The body is pasted in as markup, so its elements become direct children of the record and
    // any "&" in a text has to be written as "&amp;", as the blocked payment "Gesperrt &amp; Co"
    // does.
    ZKBZahlungsdateiInfo info(zkbrec_element(QStringLiteral("<zahlungsdateiInfo>") + body +
                                             QStringLiteral("</zahlungsdateiInfo>")));
    return info;
}

// A small PNG as Base64 text broken into lines with CR LF, as the bank sends it.
QString zkbrec_photoTanBase64(QSize size = QSize(24, 16))
{
    // A new QImage has uninitialised pixels, so the fill below is what gives the picture a defined
    // content.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QBuffer buffer;
    // The buffer must be open for writing before the image is saved into it. The format is named
    // in the save call because a device, unlike a file name, has no suffix from which Qt could
    // choose one.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QString text = QString::fromLatin1(buffer.data().toBase64());
    QString lines;
    // Cuts the text into pieces of 20 characters, each followed by CR LF, the last one included. A
    // text of 52 characters gives pieces of 20, 20 and 12, since mid() stops at the end of the
    // text. As 20 is a multiple of 4, no Base64 group is split by a line break.
    for (qsizetype at = 0; at < text.size(); at += 20)
        lines += text.mid(at, 20) + QStringLiteral("\r\n");
    return lines;
}

// Counts how often a text occurs, for tests that must tell one log entry from two; contains()
// would accept both.
int zkbrec_occurrences(const QString& text, const QString& part)
{
    // The cast is there for QCOMPARE, which wants the same type on both sides: the expected counts
    // are int literals, while count() returns Qt's own size type.
    return int(text.count(part));
}

// An upload answer as the bank writes it: namespaced, with umlauts and "&" in the texts, two groups (one
// faulty), three payments, a total record and an SMS confirmation.
const char* const zkbrec_realisticAnswer =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">\n"
    " <soapenv:Header/>\n"
    " <soapenv:Body>\n"
    "  <ns2:UploadZahlungenResponse xmlns:ns2=\"http://zkb.elink.invalid/xsd\">\n"
    "   <ns2:zahlungsdateiInfo>\n"
    "    <ns2:dateiId>20240305-000471</ns2:dateiId>\n"
    "    <ns2:dateiStatus>EINGELIEFERT</ns2:dateiStatus>\n"
    "    <ns2:einlieferdatum>2024-03-05T14:02:11.000+01:00</ns2:einlieferdatum>\n"
    "    <ns2:dateiname>Löhne März &amp; Spesen.xml</ns2:dateiname>\n"
    "    <ns2:totalbetrag>12500.75</ns2:totalbetrag>\n"
    "    <ns2:anzahlZahlungen>3</ns2:anzahlZahlungen>\n"
    "    <ns2:transaktionId>TX-5521-8842</ns2:transaktionId>\n"
    "    <ns2:bestaetigungNotwendig>\n"
    "     <ns2:Legitimationsmittel>\n"
    "      <ns2:id>LM-77</ns2:id>\n"
    "      <ns2:bezeichnung>Natel +41 79 *** ** 12</ns2:bezeichnung>\n"
    "      <ns2:art>MTAN</ns2:art>\n"
    "     </ns2:Legitimationsmittel>\n"
    "    </ns2:bestaetigungNotwendig>\n"
    "    <ns2:zahlungsgruppen>\n"
    "     <ns2:anzahlZahlungen>2</ns2:anzahlZahlungen>\n"
    "     <ns2:zahlungStatus>ERFASST</ns2:zahlungStatus>\n"
    "     <ns2:totalbetrag>2500.00</ns2:totalbetrag>\n"
    "     <ns2:waehrungCode>CHF</ns2:waehrungCode>\n"
    "    </ns2:zahlungsgruppen>\n"
    "    <ns2:zahlungsgruppen>\n"
    "     <ns2:anzahlZahlungen>1</ns2:anzahlZahlungen>\n"
    "     <ns2:zahlungStatus>FEHLERHAFT</ns2:zahlungStatus>\n"
    "     <ns2:totalbetrag>10000.75</ns2:totalbetrag>\n"
    "     <ns2:waehrungCode>CHF</ns2:waehrungCode>\n"
    "    </ns2:zahlungsgruppen>\n"
    "    <ns2:zahlungen>\n"
    "     <ns2:zahlungStatus>ERFASST</ns2:zahlungStatus>\n"
    "     <ns2:zahlungId>9001</ns2:zahlungId>\n"
    "     <ns2:betrag>1250.00</ns2:betrag>\n"
    "     <ns2:auftraggeberId>NOT-THE-FILE'S</ns2:auftraggeberId>\n"
    "    </ns2:zahlungen>\n"
    "    <ns2:zahlungen>\n"
    "     <ns2:zahlungStatus>ERFASST</ns2:zahlungStatus>\n"
    "     <ns2:zahlungId>9002</ns2:zahlungId>\n"
    "     <ns2:betrag>1250.00</ns2:betrag>\n"
    "    </ns2:zahlungen>\n"
    "    <ns2:zahlungen>\n"
    "     <ns2:zahlungStatus>FEHLERHAFT</ns2:zahlungStatus>\n"
    "     <ns2:zahlungId>9003</ns2:zahlungId>\n"
    "     <ns2:kundenId>K-0815</ns2:kundenId>\n"
    "     <ns2:sequenzId>3</ns2:sequenzId>\n"
    "     <ns2:referenznummer>210000000003139471430009017</ns2:referenznummer>\n"
    "     <ns2:beguenstigter1>Müller &amp; Söhne AG</ns2:beguenstigter1>\n"
    "     <ns2:beguenstigter2>Bahnhofstrasse 1</ns2:beguenstigter2>\n"
    "     <ns2:beguenstigter4>8001 Zürich</ns2:beguenstigter4>\n"
    "     <ns2:betrag>10000.75</ns2:betrag>\n"
    "     <ns2:waehrungCode>CHF</ns2:waehrungCode>\n"
    "     <ns2:ausfuehrungsdatum>2024-03-08</ns2:ausfuehrungsdatum>\n"
    "     <ns2:belastungskontoNummer>CH93 0070 0110 0012 3456 7</ns2:belastungskontoNummer>\n"
    "     <ns2:fehler><ns2:code>4021</ns2:code><ns2:inhalt>IBAN des Begünstigten "
    "ungültig</ns2:inhalt></ns2:fehler>\n"
    "     <ns2:fehler><ns2:code>4022</ns2:code><ns2:inhalt>Konto &amp; Name stimmen nicht "
    "überein</ns2:inhalt></ns2:fehler>\n"
    "     <ns2:warnungen><ns2:code>310</ns2:code><ns2:inhalt>Ausführungsdatum auf Werktag "
    "verschoben</ns2:inhalt></ns2:warnungen>\n"
    "     <ns2:auftraggeberId>A-1</ns2:auftraggeberId>\n"
    "    </ns2:zahlungen>\n"
    "    <ns2:totalrekordInfo>\n"
    "     <ns2:sequenzId>4</ns2:sequenzId>\n"
    "     <ns2:warnungen><ns2:code>77</ns2:code><ns2:inhalt>Sammelbuchung nicht "
    "möglich</ns2:inhalt></ns2:warnungen>\n"
    "     <ns2:korrekturen><ns2:code>78</ns2:code><ns2:inhalt>Zeichensatz angepasst: &amp; → "
    "+</ns2:inhalt></ns2:korrekturen>\n"
    "    </ns2:totalrekordInfo>\n"
    "    <ns2:auftraggeberId>AG-4711</ns2:auftraggeberId>\n"
    "    <ns2:absenderId>ABS-12</ns2:absenderId>\n"
    "   </ns2:zahlungsdateiInfo>\n"
    "  </ns2:UploadZahlungenResponse>\n"
    " </soapenv:Body>\n"
    "</soapenv:Envelope>";

} // namespace

// Most tests come in pairs: the slot ending in _data fills a table and Qt Test runs the slot of
// the same name once per row, so one failing row does not hide the others. Records are built from
// a node, parsed, then read. The error log is the one object shared between tests; those that
// check its entries clear it first, so they do not depend on the order of execution.
class TestZKBRecords : public QObject
{
    Q_OBJECT

private slots:
    // Dates: year, month and day at their fixed places of the first ten characters; shorter texts give
    // none.
    void soapDates_data()
    {
        // Column names and types are the contract with the test slot: QFETCH looks a column up by
        // its exact name and type, so a change here has to be repeated there.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("day");
        QTest::newRow("midnight") << QStringLiteral("2024-03-05T00:00:00") << QDate(2024, 3, 5);
        // The zone follows the date directly and is not applied. Midnight at +01:00 is still 4
        // March in UTC, yet the expected day is the 5th as written.
        QTest::newRow("with zone") << QStringLiteral("2024-03-05+01:00") << QDate(2024, 3, 5);
        QTest::newRow("date only") << QStringLiteral("2023-12-31") << QDate(2023, 12, 31);
        // A person could read this as a date, but with 8 characters it is shorter than the ten the
        // fixed places need, so the expected result is an invalid date, not a guess.
        QTest::newRow("short") << QStringLiteral("2024-3-5") << QDate();
        QTest::newRow("empty") << QString() << QDate();
    }
    void soapDates()
    {
        QFETCH(QString, text);
        QFETCH(QDate, day);
        // Only the day is compared, not the time of day. The validity check comes first so that a
        // row without a date passes just when the conversion also reports none.
        const QDateTime date = ZKBDatatype::dateWithSoapString(text);
        QCOMPARE(date.isValid(), day.isValid());
        if (day.isValid())
            QCOMPARE(date.date(), day);
    }

    // Amounts are exact decimals with "." whatever the locale; a malformed amount is no amount (not its
    // leading digits), and digits beyond what a double holds survive.
    void soapDecimals_data()
    {
        QTest::addColumn<QString>("text");
        // The null string is the marker for "no amount", which lets one column carry both the
        // expected text and the expected absence.
        QTest::addColumn<QString>("formatted"); // null: no amount
        QTest::newRow("two decimals") << QStringLiteral("1234.50") << QStringLiteral("1'234.50");
        QTest::newRow("one decimal") << QStringLiteral("1234.5") << QStringLiteral("1'234.50");
        QTest::newRow("negative") << QStringLiteral("-0.05") << QStringLiteral("-0.05");
        // At this size neighbouring double values are 2 apart, so a detour through double would
        // give 12345678901234568 and lose the .89. The row fails as soon as any step on the way
        // stops being decimal.
        QTest::newRow("beyond a double")
            << QStringLiteral("12345678901234567.89") << QStringLiteral("12'345'678'901'234'567.89");
        // White space around the number is accepted, as it appears when an element's text is laid
        // out over several lines. The rows below show that nothing else around or inside the
        // digits is.
        QTest::newRow("line breaks around") << QStringLiteral("\n  80.10\n") << QStringLiteral("80.10");
        QTest::newRow("letters") << QStringLiteral("abc") << QString();
        QTest::newRow("leading digits only") << QStringLiteral("12abc") << QString();
        // A comma and an apostrophe are marks people use when writing amounts. Both must be
        // rejected: reading "12,50" as 12 or 1250 would turn a format error into a wrong sum.
        QTest::newRow("comma") << QStringLiteral("12,50") << QString();
        QTest::newRow("thousands mark") << QStringLiteral("1'234.50") << QString();
        QTest::newRow("empty") << QStringLiteral("") << QString();
        QTest::newRow("missing") << QString() << QString();
    }
    void soapDecimals()
    {
        QFETCH(QString, text);
        QFETCH(QString, formatted);
        const std::optional<Decimal> amount = ZKBDatatype::decimalNumberWithSoapString(text);
        // isNull() is used, not isEmpty(), because the null string is the table's marker. The
        // amount is then compared in its formatted form, which also fixes two decimals and the
        // apostrophe between thousands: 1234.5 becomes 1'234.50.
        QCOMPARE(amount.has_value(), !formatted.isNull());
        if (amount)
            QCOMPARE(formattedAmountString(*amount), formatted);
    }

    // The word "true" in upper or lower case is the accepted spelling; the other texts in the
    // table count as false without an error. Unlike the amounts, the text is not trimmed, so "
    // true" with a leading blank is false.
    void soapBools_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("value");
        QTest::newRow("true") << QStringLiteral("true") << true;
        QTest::newRow("upper case") << QStringLiteral("TRUE") << true;
        QTest::newRow("one") << QStringLiteral("1") << false;
        QTest::newRow("yes") << QStringLiteral("yes") << false;
        QTest::newRow("padded") << QStringLiteral(" true") << false;
        QTest::newRow("missing") << QString() << false;
    }
    void soapBools()
    {
        QFETCH(QString, text);
        QFETCH(bool, value);
        QCOMPARE(ZKBDatatype::boolWithSoapString(text), value);
    }

    // The file status both ways; a text not in the table (case matters) is -1 with exactly one entry in
    // the error log.
    void dateiStatusTable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("1") << QStringLiteral("EINGELIEFERT") << 1;
        QTest::newRow("2") << QStringLiteral("AKZEPTIERT") << 2;
        QTest::newRow("3") << QStringLiteral("ABGEWIESEN") << 3;
        QTest::newRow("4") << QStringLiteral("NICHT_VORHANDEN") << 4;
        QTest::newRow("5") << QStringLiteral("GELOESCHT") << 5;
        // The lower-case row and the one after it guard against a tolerant match: the first
        // differs from a valid text only in case, the second is a valid status of a payment or
        // group but not of a file.
        QTest::newRow("lower case") << QStringLiteral("akzeptiert") << -1;
        QTest::newRow("item status") << QStringLiteral("VERARBEITET") << -1;
        QTest::newRow("empty") << QStringLiteral("") << -1;
    }
    void dateiStatusTable()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        auto& log = ZVNErrorsReporting::sharedErrorsReporting();
        // The log is one object for the whole process. Without clearing it, the entry of an
        // earlier row would still be there and the check for "wrong status" would fail for a valid
        // text.
        log.clear();
        QCOMPARE(ZKBDatatype().dateiStatusWithString(text), value);
        // The entry quotes the rejected text in brackets, so the empty row expects "wrong status
        // ()" and the entry still shows that a status was there but blank.
        const QString entry = QStringLiteral("Zolvan: ZKB error, wrong status (%1)").arg(text);
        const QString logged = log.allReportsForHelpDesk();
        // Table numbers start at 1, so a positive value means a known text. It must convert back
        // to the identical text and leave no entry behind; a -1 has no way back and is checked
        // through the log instead.
        if (value > 0) {
            QCOMPARE(ZKBDatatype::stringWithDateiStatus(value), text);
            QVERIFY2(!logged.contains(QLatin1String("wrong status")), qPrintable(logged));
        } else {
            // The count must be exactly 1: zero would lose the trace for the help desk, two would
            // mean that one bad answer is reported twice. The line below also requires the name of
            // the reporting method in the log.
            QCOMPARE(zkbrec_occurrences(logged, entry), 1);
            QVERIFY(logged.contains(QLatin1String("-[ZKBDatatype dateiStatusWithString:]")));
        }
    }
    // The numbers just outside the table, 0 and 6, and the error value -1 must give a text that
    // names the number. This text reaches the user: a file without any status has status 0 and is
    // shown with "unbekannter Status (0)".
    void dateiStatusOutsideTable()
    {
        QCOMPARE(ZKBDatatype::stringWithDateiStatus(0), QStringLiteral("unbekannter Status (0)"));
        QCOMPARE(ZKBDatatype::stringWithDateiStatus(6), QStringLiteral("unbekannter Status (6)"));
        QCOMPARE(ZKBDatatype::stringWithDateiStatus(-1), QStringLiteral("unbekannter Status (-1)"));
    }

    // The item status both ways with its fixed display text; unknown texts are -1 and not logged,
    // numbers outside the table give the empty answer text and "Unbekannter Status".
    void postenStatusTable_data()
    {
        // The display column is written out in full because it cannot be derived from the bank's
        // text by a rule: 11 reads "Geloescht Postenstatus", not just "Geloescht". The same word
        // GELOESCHT is 5 in the file table and 11 here, so numbers of the two tables must not be
        // mixed.
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("display");
        QTest::newRow("1") << 1 << QStringLiteral("VERARBEITET") << QStringLiteral("Verarbeitet");
        QTest::newRow("2") << 2 << QStringLiteral("FEHLERHAFT") << QStringLiteral("Fehlerhaft");
        QTest::newRow("3") << 3 << QStringLiteral("ERFASST") << QStringLiteral("Erfasst");
        QTest::newRow("4") << 4 << QStringLiteral("ERSTE_UNTERSCHRIFT_EIGEN")
                           << QStringLiteral("Erste Unterschrift eigen");
        QTest::newRow("5") << 5 << QStringLiteral("ERSTE_UNTERSCHRIFT_FREMD")
                           << QStringLiteral("Erste Unterschrift fremd");
        QTest::newRow("6") << 6 << QStringLiteral("ERSTE_LOESCHUNG_EIGEN")
                           << QStringLiteral("Erste Loeschung eigen");
        QTest::newRow("7") << 7 << QStringLiteral("ERSTE_LOESCHUNG_FREMD")
                           << QStringLiteral("Erste Loeschung fremd");
        QTest::newRow("8") << 8 << QStringLiteral("PENDENT") << QStringLiteral("Pendent");
        QTest::newRow("9") << 9 << QStringLiteral("NOTEINGELIEFERT") << QStringLiteral("Noteingeliefert");
        QTest::newRow("10") << 10 << QStringLiteral("WARTET_AUF_PAPIERFREIGABE")
                            << QStringLiteral("Wartet auf Papierfreigabe");
        QTest::newRow("11") << 11 << QStringLiteral("GELOESCHT") << QStringLiteral("Geloescht Postenstatus");
        QTest::newRow("12") << 12 << QStringLiteral("BLOCKIERT") << QStringLiteral("Blockiert");
        // The values 0 and 13 lie just below and just above the table. Status 0 occurs in
        // practice: a payment without a status element carries it.
        QTest::newRow("0") << 0 << QString() << QStringLiteral("Unbekannter Status");
        QTest::newRow("13") << 13 << QString() << QStringLiteral("Unbekannter Status");
    }
    void postenStatusTable()
    {
        QFETCH(int, value);
        QFETCH(QString, text);
        QFETCH(QString, display);
        QCOMPARE(ZKBDatatype::displayStringWithPostenStatus(value), display);
        if (text.isNull()) {
            // Empty but not null is a deliberate distinction here: code that appends or compares
            // the text sees nothing, yet a caller testing isNull() does not take it for a missing
            // field. There is no text to convert back, so the row ends here.
            QVERIFY(ZKBDatatype::stringWithPostenStatus(value).isEmpty());
            QVERIFY(!ZKBDatatype::stringWithPostenStatus(value).isNull());
            return;
        }
        QCOMPARE(ZKBDatatype::stringWithPostenStatus(value), text);
        // Together with the line above this checks the table in both directions, so two numbers
        // swapped in only one of them are noticed.
        QCOMPARE(ZKBDatatype().postenStatusWithString(text), value);
    }
    void unknownPostenStatusIsNotLogged()
    {
        auto& log = ZVNErrorsReporting::sharedErrorsReporting();
        log.clear();
        // "Blockiert" is the display text of status 12, not the bank's text BLOCKIERT. It must not
        // be accepted, which would happen if the look-up ignored case or searched the display
        // column.
        QCOMPARE(ZKBDatatype().postenStatusWithString(QStringLiteral("Blockiert")), -1);
        QCOMPARE(ZKBDatatype().postenStatusWithString(QStringLiteral("UNTERWEGS")), -1);
        // The log is searched for "ZKB error", the part that the entry of an unknown file status
        // would contain, so a shared logging path between the two conversions would be noticed
        // here.
        QVERIFY(!log.allReportsForHelpDesk().contains(QLatin1String("ZKB error")));
    }

    // The bank's message and the SOAP fault as the user reads them.
    void userTexts_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("text");
        QTest::newRow("message")
            << QStringLiteral("<failure><code>1052</code><inhalt>Vertrag gesperrt</inhalt></failure>")
            << QStringLiteral("ZKB Fehler\nCode: 1052\nText: Vertrag gesperrt");
        // An empty text drops the whole "Text:" line, label included, while the code line stays
        // even for 0. The next row shows that an absent code is also printed as 0, so the two
        // cases look the same to the user.
        QTest::newRow("message code 0, empty text")
            << QStringLiteral("<failure><code>0</code><inhalt/></failure>")
            << QStringLiteral("ZKB Fehler\nCode: 0");
        QTest::newRow("message without code")
            << QStringLiteral("<failure><inhalt>Zeit abgelaufen</inhalt></failure>")
            << QStringLiteral("ZKB Fehler\nCode: 0\nText: Zeit abgelaufen");
        // Of the two codes 1 and 2 the later one is shown, and "&amp;" arrives as a plain "&": the
        // message is plain text and must not be escaped again.
        QTest::newRow("message, last code counts")
            << QStringLiteral("<failure><code>1</code><code>2</code><inhalt>a &amp; b</inhalt></failure>")
            << QStringLiteral("ZKB Fehler\nCode: 2\nText: a & b");
        QTest::newRow("fault")
            << QStringLiteral(
                   "<Fault><faultcode>soap:Server</faultcode><faultstring>Interner Fehler</faultstring>"
                   "<detail>Dienst nicht verfügbar</detail></Fault>")
            << QStringLiteral(
                   "SOAP Fehler\nCode: soap:Server\nText: Interner Fehler\nDetail: Dienst nicht verfügbar");
        // For a fault, empty parts leave no line at all, the code included. The detail may hold
        // further elements: its text is collected from below, so "Wartung" inside the reason
        // element is still found.
        QTest::newRow("fault with only a detail")
            << QStringLiteral("<Fault><faultcode/><detail><reason>Wartung</reason></detail></Fault>")
            << QStringLiteral("SOAP Fehler\nDetail: Wartung");
        // With no part to show, a fixed sentence takes the place of the lines, so that the user is
        // not left with a heading alone. The fault still parses successfully.
        QTest::newRow("empty fault") << QStringLiteral("<Fault/>")
                                     << QStringLiteral("SOAP Fehler\nUnerwarteter Fehler");
    }
    void userTexts()
    {
        QFETCH(QString, xml);
        QFETCH(QString, text);
        const XmlNode node = zkbrec_element(xml);
        QVERIFY(!node.isNull());
        // One table serves both record types; the name of the root element selects which one is
        // built. parse() has to succeed in every row, so missing or empty parts are a matter of
        // the message text, not a reason to reject the record.
        if (node.localName() == QLatin1String("Fault")) {
            ZKBFault fault(node);
            QVERIFY(fault.parse());
            QCOMPARE(fault.zvnFaultMessage(), text);
        } else {
            ZKBMeldung meldung(node);
            QVERIFY(meldung.parse());
            QCOMPARE(meldung.zvnMessage(), text);
        }
    }

    // The device for the sheet: the three texts as a map and back, its name shown as text even when it
    // looks like markup.
    void legitimationsmittel()
    {
        // The name contains both a tag and a bare "&" so that the two uses can be told apart: the
        // map must carry it unchanged, the HTML for display must carry it escaped.
        const ZKBLegitimationsmittel device(QStringLiteral("LM-1"), QStringLiteral("<b>Natel</b> & Co"),
                                            QStringLiteral("MTAN"));
        const QVariantMap map = device.toVariantMap();
        QCOMPARE(map.value(QStringLiteral("lm_id")).toString(), QStringLiteral("LM-1"));
        QCOMPARE(map.value(QStringLiteral("bezeichnung")).toString(), QStringLiteral("<b>Natel</b> & Co"));
        QCOMPARE(map.value(QStringLiteral("art")).toString(), QStringLiteral("MTAN"));
        // The size check catches an added key, which the three look-ups above would not notice.
        // The comparison below then requires that a device rebuilt from the map equals the first
        // one.
        QCOMPARE(map.size(), 3);
        QCOMPARE(ZKBLegitimationsmittel::fromVariantMap(map), device);

        const QString selected = device.attributedBezeichnungSelected(true);
        const QString unselected = device.attributedBezeichnungSelected(false);
        // Both variants are checked because the selection may change only the look. The escaped
        // form must be present and the raw tag absent; testing just one of them would miss a name
        // that is inserted twice, once in each form.
        for (const QString& html : {selected, unselected}) {
            QVERIFY2(html.contains(QLatin1String("&lt;b&gt;Natel&lt;/b&gt; &amp; Co")), qPrintable(html));
            QVERIFY2(!html.contains(QLatin1String("<b>")), qPrintable(html));
        }
        // The colour is what distinguishes the two states: white for the selected row, dark grey
        // for the others.
        QVERIFY2(selected.contains(QLatin1String("#ffffff")), qPrintable(selected));
        QVERIFY2(unselected.contains(QLatin1String("#555555")), qPrintable(unselected));
    }

    // The photoTAN image of a device choice: Base64 with CR LF line breaks decodes; a missing element
    // fails the record; text that is no image leaves the image empty.
    void photoTanImage_data()
    {
        QTest::addColumn<QString>("imageElement");
        QTest::addColumn<bool>("parsed");
        QTest::addColumn<QSize>("size");
        // The expected size of 24 by 16 is the default of the helper that draws the picture; the
        // two have to be changed together.
        QTest::newRow("PNG in lines")
            << QStringLiteral("<imageBase64>") + zkbrec_photoTanBase64() + QStringLiteral("</imageBase64>")
            << true << QSize(24, 16);
        QTest::newRow("missing") << QString() << false << QSize();
        // In this row and the next the element is there, so parse() succeeds although no picture
        // results. Success of parse() alone therefore does not mean that there is something to
        // show; the image itself has to be tested with isNull().
        QTest::newRow("no image") << QStringLiteral("<imageBase64>bm8gaW1hZ2U=</imageBase64>") << true
                                  << QSize();
        QTest::newRow("broken Base64")
            << QStringLiteral("<imageBase64>iVBOR*w0K</imageBase64>") << true << QSize();
    }
    void photoTanImage()
    {
        QFETCH(QString, imageElement);
        QFETCH(bool, parsed);
        QFETCH(QSize, size);
        // With an empty imageElement the record consists of the kind alone, which is how the
        // "missing" row gets its element-free record.
        ZKBPhotoTanImage record(zkbrec_element(QStringLiteral("<legitimationInfo><art>PHOTOTAN</art>") +
                                               imageElement + QStringLiteral("</legitimationInfo>")));
        QCOMPARE(record.parse(), parsed);
        // A default QSize is invalid and serves as the marker for "no image". For the "missing"
        // row this also requires that a failed record holds a null image and not something half
        // read.
        QCOMPARE(record.photoTanImage().isNull(), !size.isValid());
        if (size.isValid())
            QCOMPARE(record.photoTanImage().size(), size);
    }

    // A field is the record's own: the elements of groups, payments, the total record and the file's
    // error message do not answer for the file, and of several elements the last one counts.
    void lookupStaysInsideTheRecord()
    {
        // The nested records repeat names that the file also uses, with different values, so each
        // wrong source would show. Some names, such as transaktionId, occur only in nested
        // records, where the file must report nothing.
        ZKBZahlungsdateiInfo info = zkbrec_info(QStringLiteral(
            "<dateiname>erster.xml</dateiname><dateiStatus>AKZEPTIERT</dateiStatus>"
            "<anzahlZahlungen>3</anzahlZahlungen><totalbetrag>1234.50</totalbetrag>"
            "<zahlungsgruppen><anzahlZahlungen>1</anzahlZahlungen><zahlungStatus>VERARBEITET</zahlungStatus>"
            "<totalbetrag>99.00</totalbetrag><dateiname>gruppe.xml</dateiname></zahlungsgruppen>"
            "<zahlungen><zahlungStatus>VERARBEITET</zahlungStatus><auftraggeberId>Z-1</auftraggeberId>"
            "<fehler><code>17</code><inhalt>Fehler der Zahlung</inhalt></fehler>"
            "<fehlermeldung><code>18</code><inhalt>nicht die der Datei</inhalt></fehlermeldung>"
            "<transaktionId>TX-ZAHLUNG</transaktionId></zahlungen>"
            "<totalrekordInfo><sequenzId>9</sequenzId><dateiId>T-1</dateiId></totalrekordInfo>"
            "<dateiname>pain.xml</dateiname>"));
        QVERIFY(info.parse());
        // There are three such elements: erster.xml, then gruppe.xml inside the group, then
        // pain.xml. Skipping the group and taking the last one gives pain.xml; taking the first
        // would give erster.xml.
        QCOMPARE(info.dateiname(), QStringLiteral("pain.xml"));
        // The group says 1 and stands later than the file's own 3. A search for the last element
        // at any depth would return 1 here and, on the next line, 99.00 instead of 1'234.50.
        QCOMPARE(info.anzahlZahlungen(), qint64(3));
        QCOMPARE(formattedAmountString(*info.totalbetrag()), QStringLiteral("1'234.50"));
        // The only error message of this kind belongs to the payment. If it were taken as the
        // file's, its text would be put before the upload result although the bank raised nothing
        // about the file.
        QVERIFY(!info.fehlermeldung().has_value());
        QCOMPARE(info.zvnFehlerMeldung(), QString());
        // Absent texts are null and not just empty, so a caller can tell a missing field from an
        // empty element.
        QVERIFY(info.transaktionId().isNull());
        QVERIFY(info.auftraggeberId().isNull());
        QVERIFY(info.dateiId().isNull());
        QCOMPARE(info.totalRecordInfo_sequenzId(), qint64(9));
        QCOMPARE(info.zahlungen().size(), 1);
        const ZKBZahlung& zahlung = info.zahlungen().first();
        QCOMPARE(zahlung.auftraggeberId(), QStringLiteral("Z-1"));
        QCOMPARE(zahlung.fehler().size(), 1);
        // Code 17 comes from the payment's list of errors; the 18 stands in a differently named
        // element and must not slip into that list, which is why the size is checked to be 1 as
        // well.
        QCOMPARE(zahlung.fehler().first().code(), qint64(17));
        QCOMPARE(info.zahlungsgruppen().size(), 1);
        QCOMPARE(info.zahlungsgruppen().first().anzahlZahlungen(), qint64(1));
    }

    // The result of an upload: success, status text and final text, as the bank's file status decides.
    void uploadResult_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("final");

        // The placeholders are the number of payments, the status and the total. All three are
        // passed in one arg() call, which replaces them in a single pass, so an inserted value is
        // not searched for further placeholders.
        const QString group = QStringLiteral("<zahlungsgruppen><anzahlZahlungen>%1</anzahlZahlungen>"
                                             "<zahlungStatus>%2</zahlungStatus><totalbetrag>%3</totalbetrag>"
                                             "<waehrungCode>CHF</waehrungCode></zahlungsgruppen>");
        const QString file =
            QStringLiteral("<dateiStatus>%1</dateiStatus><dateiname>pain.xml</dateiname>"
                           "<totalbetrag>%2</totalbetrag><anzahlZahlungen>%3</anzahlZahlungen>");
        // On success the final text is this sentence followed by the status text, so the rows
        // build it from the same constant.
        const QString done = QStringLiteral("Die Zahlungen wurden erfolgreich übermittelt\n\n");

        QTest::newRow("accepted, three payments")
            << file.arg(QStringLiteral("AKZEPTIERT"), QStringLiteral("1234.5"), QStringLiteral("3")) +
                   group.arg(QStringLiteral("3"), QStringLiteral("VERARBEITET"), QStringLiteral("1234.5"))
            << true << QStringLiteral("Datei: pain.xml\n3 Zahlungen für 1'234.50")
            << done + QStringLiteral("Datei: pain.xml\n3 Zahlungen für 1'234.50");
        // A count of 1 switches to the singular "Zahlung", and 80 is shown as 80.00. The row has
        // no group at all: an accepted file does not need one to count as sent.
        QTest::newRow("accepted, one payment")
            << file.arg(QStringLiteral("AKZEPTIERT"), QStringLiteral("80"), QStringLiteral("1")) << true
            << QStringLiteral("Datei: pain.xml\n1 Zahlung für 80.00")
            << done + QStringLiteral("Datei: pain.xml\n1 Zahlung für 80.00");
        // A message about the file does not by itself make the upload fail. It is put before the
        // summary, separated by an empty line, and appears in both texts.
        QTest::newRow("delivered with a message first")
            << file.arg(QStringLiteral("EINGELIEFERT"), QStringLiteral("3000"), QStringLiteral("2")) +
                   QStringLiteral("<fehlermeldung><code>4711</code><inhalt>Teilweise verarbeitet</inhalt>"
                                  "</fehlermeldung>")
            << true
            << QStringLiteral("ZKB Fehler\nCode: 4711\nText: Teilweise verarbeitet\n\nDatei: pain.xml\n"
                              "2 Zahlungen für 3'000.00")
            << done +
                   QStringLiteral("ZKB Fehler\nCode: 4711\nText: Teilweise verarbeitet\n\nDatei: pain.xml\n"
                                  "2 Zahlungen für 3'000.00");

        // Three payments, of which the middle one is processed and must not be listed. The last
        // one tests the gaps: parts that are absent get no line, and the error with code 14 has an
        // empty text and adds nothing below "Fehler:".
        const QString faulty = QStringLiteral(
            "<zahlungen><zahlungStatus>FEHLERHAFT</zahlungStatus><referenznummer>RF18539007547034</"
            "referenznummer>"
            "<beguenstigter1>Muster AG</beguenstigter1><betrag>100</betrag><waehrungCode>CHF</waehrungCode>"
            "<ausfuehrungsdatum>2024-03-08</ausfuehrungsdatum>"
            "<belastungskontoNummer>CH9300762011623852957</belastungskontoNummer>"
            "<fehler><code>12</code><inhalt>IBAN ungültig</inhalt></fehler></zahlungen>"
            "<zahlungen><zahlungStatus>VERARBEITET</zahlungStatus><beguenstigter1>Nicht "
            "gelistet</beguenstigter1>"
            "<betrag>1</betrag></zahlungen>"
            "<zahlungen><zahlungStatus>FEHLERHAFT</zahlungStatus><beguenstigter1>Hans Meier</beguenstigter1>"
            "<beguenstigter3>3000 Bern</beguenstigter3><betrag>20.5</betrag>"
            "<fehler><code>13</code><inhalt>Betrag zu "
            "hoch</inhalt></fehler><fehler><code>14</code><inhalt/></fehler>"
            "<warnungen><inhalt>Datum verschoben</inhalt></warnungen>"
            "<korrekturen><inhalt>Name gekürzt</inhalt></korrekturen></zahlungen>");
        // The bank took the file in, yet one group is faulty, and that outweighs the file status.
        // Only payments with that group's status are listed: 100 and 20.5, together the group's
        // 120.5. The final text is empty because there is no success to announce.
        QTest::newRow("faulty group lists its payments")
            << file.arg(QStringLiteral("EINGELIEFERT"), QStringLiteral("121.5"), QStringLiteral("3")) +
                   group.arg(QStringLiteral("2"), QStringLiteral("FEHLERHAFT"), QStringLiteral("120.5")) +
                   group.arg(QStringLiteral("1"), QStringLiteral("VERARBEITET"), QStringLiteral("1")) + faulty
            << false
            << QStringLiteral(
                   "Die Zahlungen werden nicht ausgefuehrt.\nFehler in der Datei pain.xml\n"
                   "Status: FEHLERHAFT\nReferenznummer: RF18539007547034\n"
                   "Begünstigter Zeile 1:Muster AG\nBetrag: 100.00\nWährung: CHF\n"
                   "Ausführungsdatum: 08.03.2024\nBelastungskonto: CH9300762011623852957\n"
                   "Fehler:\nIBAN ungültig\n\n\n"
                   "Status: FEHLERHAFT\nBegünstigter Zeile 1:Hans Meier\nBegünstigter Zeile 3:3000 Bern\n"
                   "Betrag: 20.50\nFehler:\nBetrag zu hoch\nWarnungen:\nDatum verschoben\n"
                   "Korrekturen:\nName gekürzt")
            << QString();

        const QString blocked =
            QStringLiteral("Die Zahlungen werden nicht ausgefuehrt.\nFehler in der Datei pain.xml\n"
                           "Status: BLOCKIERT\nBegünstigter Zeile 1:Gesperrt & Co\nBetrag: 5.00\n");
        // Each blocked group produces its own listing, and payments are chosen by status because
        // they do not name their group. The single payment therefore appears twice, even though
        // the second group counts 0 payments. Only the end of the whole text is trimmed, hence
        // trimmed() on the second part alone.
        QTest::newRow("two blocked groups list twice")
            << file.arg(QStringLiteral("AKZEPTIERT"), QStringLiteral("5"), QStringLiteral("1")) +
                   group.arg(QStringLiteral("1"), QStringLiteral("BLOCKIERT"), QStringLiteral("5")) +
                   group.arg(QStringLiteral("0"), QStringLiteral("BLOCKIERT"), QStringLiteral("0")) +
                   QStringLiteral(
                       "<zahlungen><zahlungStatus>BLOCKIERT</zahlungStatus>"
                       "<beguenstigter1>Gesperrt &amp; Co</beguenstigter1><betrag>5</betrag></zahlungen>")
            << false << blocked + QStringLiteral("\n\n\n") + blocked.trimmed() << QString();
        // The amount "5,00" is malformed and thus no amount, but the line is still printed, as
        // 0.00. The payment stays in the list; only its sum is unreadable. With FEHLERHAFT and
        // BLOCKIERT this is the third group status that stops a file in these tables.
        QTest::newRow("deleted group, payment without amount")
            << file.arg(QStringLiteral("EINGELIEFERT"), QStringLiteral("5"), QStringLiteral("1")) +
                   group.arg(QStringLiteral("1"), QStringLiteral("GELOESCHT"), QStringLiteral("5")) +
                   QStringLiteral("<zahlungen><zahlungStatus>GELOESCHT</zahlungStatus><betrag>5,00</betrag>"
                                  "</zahlungen>")
            << false
            << QStringLiteral("Die Zahlungen werden nicht ausgefuehrt.\nFehler in der Datei pain.xml\n"
                              "Status: GELOESCHT\nBetrag: 0.00")
            << QString();

        // A refused file fills both texts with the same words, unlike a faulty group, which leaves
        // the final text empty. A caller thus cannot take a non-empty final text as a sign of
        // success and has to use the returned value.
        QTest::newRow("refused")
            << file.arg(QStringLiteral("ABGEWIESEN"), QStringLiteral("10"), QStringLiteral("2")) << false
            << QStringLiteral(
                   "ZKB Fehler. Der Status ist: ABGEWIESEN\nDatei: pain.xml\n2 Zahlungen für 10.00")
            << QStringLiteral(
                   "ZKB Fehler. Der Status ist: ABGEWIESEN\nDatei: pain.xml\n2 Zahlungen für 10.00");
        QTest::newRow("refused, nothing to summarise")
            << QStringLiteral("<dateiStatus>ABGEWIESEN</dateiStatus>") << false
            << QStringLiteral("ZKB Fehler. Der Status ist: ABGEWIESEN")
            << QStringLiteral("ZKB Fehler. Der Status ist: ABGEWIESEN");
        // A missing status is not a parse error, in contrast to an unknown one: the status stays 0
        // and the upload counts as failed. Without count and total the summary ends after the file
        // name.
        QTest::newRow("no file status")
            << QStringLiteral("<dateiname>pain.xml</dateiname>") << false
            << QStringLiteral("ZKB Fehler. Der Status ist: unbekannter Status (0)\nDatei: pain.xml")
            << QStringLiteral("ZKB Fehler. Der Status ist: unbekannter Status (0)\nDatei: pain.xml");
    }
    void uploadResult()
    {
        QFETCH(QString, body);
        QFETCH(bool, success);
        QFETCH(QString, status);
        QFETCH(QString, final);
        ZKBZahlungsdateiInfo info = zkbrec_info(body);
        QVERIFY(info.parse());
        // Both texts start with a leftover value so that a path which forgets to set one is
        // noticed. In the faulty rows the final text must be emptied, not merely left alone.
        QString statusMessage = QStringLiteral("stale");
        QString finalMessage = QStringLiteral("stale");
        QCOMPARE(info.uploadSuccededForFileGetStatusMessagesGetFinalMessage(&statusMessage, &finalMessage),
                 success);
        QCOMPARE(statusMessage, status);
        QCOMPARE(finalMessage, final);
        // Both output pointers are optional, and leaving them out must not change the verdict.
        QCOMPARE(info.uploadSuccededForFileGetStatusMessagesGetFinalMessage(nullptr, nullptr), success);
    }

    // The confirmation the bank demands. A device of a kind the connector cannot serve still demands a
    // confirmation, so the file is never reported as sent; a photoTAN without a readable image makes the
    // whole status unreadable.
    void confirmation_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<bool>("parsed");
        // One letter per device flag keeps the table short and makes the rule visible: no row has
        // more than one letter, and a kind the connector does not know has none.
        QTest::addColumn<QString>("flags"); // "m", "z", "p": the flags set
        QTest::addColumn<bool>("demanded");
        QTest::addColumn<bool>("unknownKind");

        // The device is complete except for its kind, which each row fills in. Identifier and name
        // must stay readable even when the kind is of no use.
        const QString device = QStringLiteral("<bestaetigungNotwendig><Legitimationsmittel><id>LM-9</id>"
                                              "<bezeichnung>Gerät 9</bezeichnung>%1</Legitimationsmittel>"
                                              "</bestaetigungNotwendig>");
        QTest::newRow("none") << QString() << true << QString() << false << false;
        QTest::newRow("SMS") << device.arg(QStringLiteral("<art>MTAN</art>")) << true << QStringLiteral("m")
                             << true << false;
        QTest::newRow("login key") << device.arg(QStringLiteral("<art>ZTAN</art>")) << true
                                   << QStringLiteral("z") << true << false;
        // Here the picture lies inside the legitimationInfo element, with line breaks in the
        // Base64 text, so this row covers the whole way from the bank's form to a usable image.
        QTest::newRow("photoTAN") << device.arg(QStringLiteral("<art>PHOTOTAN</art>")) +
                                         QStringLiteral("<legitimationInfo><imageBase64>") +
                                         zkbrec_photoTanBase64() +
                                         QStringLiteral("</imageBase64></legitimationInfo>")
                                  << true << QStringLiteral("p") << true << false;
        QTest::newRow("photoTAN, empty image")
            << device.arg(QStringLiteral("<art>PHOTOTAN</art>")) + QStringLiteral("<imageBase64/>") << false
            << QString() << false << false;
        // For this kind of device the picture is what the user needs to confirm, so its absence
        // fails parse() for the whole file record. Compare ZKBPhotoTanImage alone, where an
        // unreadable picture still counts as parsed.
        QTest::newRow("photoTAN, no image")
            << device.arg(QStringLiteral("<art>PHOTOTAN</art>")) << false << QString() << false << false;
        QTest::newRow("photoTAN, broken image")
            << device.arg(QStringLiteral("<art>PHOTOTAN</art>")) +
                   QStringLiteral("<imageBase64>iVBORw0KGgoAAAANSUhEUgAA</imageBase64>")
            << false << QString() << false << false;
        QTest::newRow("other kind") << device.arg(QStringLiteral("<art>PUSHTAN</art>")) << true << QString()
                                    << true << true;
        // The kind is matched with case, like the status texts. "mtan" is therefore an unknown
        // kind and still demands a confirmation; the same holds for a device that names no kind.
        QTest::newRow("kind in lower case")
            << device.arg(QStringLiteral("<art>mtan</art>")) << true << QString() << true << true;
        QTest::newRow("no kind") << device.arg(QString()) << true << QString() << true << true;
    }
    void confirmation()
    {
        QFETCH(QString, device);
        QFETCH(bool, parsed);
        QFETCH(QString, flags);
        QFETCH(bool, demanded);
        QFETCH(bool, unknownKind);
        // The file status is an accepted one in every row, so the file looks fine apart from the
        // confirmation and the rows differ only in the device.
        ZKBZahlungsdateiInfo info = zkbrec_info(QStringLiteral("<dateiStatus>AKZEPTIERT</dateiStatus>"
                                                               "<transaktionId>TX-1</transaktionId>") +
                                                device);
        QCOMPARE(info.parse(), parsed);
        // A caller may ask for the upload result even after parse() has failed. It must then get
        // false and the error text, not a success based on the accepted status that was also in
        // the answer. The flags are not looked at for such a record.
        if (!parsed) {
            QCOMPARE(info.error(), ZKBZahlungsdateiInfo::photoTanImageUnreadableText());
            QString status;
            QVERIFY(!info.uploadSuccededForFileGetStatusMessagesGetFinalMessage(&status, nullptr));
            QCOMPARE(status, info.error());
            QVERIFY(!info.uploadSuccededForFile());
            return;
        }
        QCOMPARE(info.mTanBestaetingungNotwendig(), flags.contains(QLatin1Char('m')));
        QCOMPARE(info.zTanBestaetingungNotwendig(), flags.contains(QLatin1Char('z')));
        QCOMPARE(info.photoTanBestaetigungNotwendig(), flags.contains(QLatin1Char('p')));
        // The image is present exactly when the photoTAN flag is set, so code that has checked the
        // flag can show the picture without a further test.
        QCOMPARE(info.photoTanImage().isNull(), !flags.contains(QLatin1Char('p')));
        // Demanded and unknown are separate answers. For PUSHTAN both are true while all three
        // flags are false, so code that looks only at the flags would wrongly conclude that
        // nothing has to be confirmed.
        QCOMPARE(info.bestaetigungNotwendig(), demanded);
        QCOMPARE(info.bestaetigungsArtUnbekannt(), unknownKind);
        QCOMPARE(info.transaktionId(), QStringLiteral("TX-1"));
        // The device is held as an optional that is filled just when a confirmation is demanded,
        // unknown kinds included. This check protects the dereferences below.
        QCOMPARE(info.bestaetigungNotwendigLegitimationsmittel().has_value(), demanded);
        if (demanded) {
            QCOMPARE(info.legitimationsmittelId(), QStringLiteral("LM-9"));
            QCOMPARE(info.bestaetigungNotwendigLegitimationsmittel()->lm_id(), QStringLiteral("LM-9"));
            QCOMPARE(info.bestaetigungNotwendigLegitimationsmittel()->bezeichnung(),
                     QStringLiteral("Gerät 9"));
        }
    }

    // Unreadable parts: an unknown file status fails the record (logged once, with a text for the user);
    // a group or payment of unknown status is left out without failing the file.
    void unreadableParts()
    {
        auto& log = ZVNErrorsReporting::sharedErrorsReporting();
        log.clear();
        ZKBZahlungsdateiInfo unknown = zkbrec_info(QStringLiteral("<dateiStatus>VERSCHWUNDEN</dateiStatus>"));
        // The error text quotes the bank's word, so the user can pass it on. The log count of 1
        // shows that one parse leaves one entry, even though the text also goes into the error.
        QVERIFY(!unknown.parse());
        QCOMPARE(unknown.error(), QStringLiteral("Unbekannter Status der Zahlungsdatei: VERSCHWUNDEN"));
        QCOMPARE(zkbrec_occurrences(log.allReportsForHelpDesk(),
                                    QStringLiteral("Zolvan: ZKB error, wrong status (VERSCHWUNDEN)")),
                 1);

        // Two groups and two payments, one of each with the unknown status UNTERWEGS. The second
        // payment has no status element at all, which is a different case from an unknown one.
        ZKBZahlungsdateiInfo partly = zkbrec_info(QStringLiteral(
            "<dateiStatus>AKZEPTIERT</dateiStatus>"
            "<zahlungsgruppen><anzahlZahlungen>1</anzahlZahlungen><zahlungStatus>UNTERWEGS</zahlungStatus>"
            "</zahlungsgruppen>"
            "<zahlungsgruppen><anzahlZahlungen>2</anzahlZahlungen><zahlungStatus>BLOCKIERT</zahlungStatus>"
            "</zahlungsgruppen>"
            "<zahlungen><zahlungStatus>UNTERWEGS</zahlungStatus></zahlungen>"
            "<zahlungen><zahlungId>5</zahlungId></zahlungen>"));
        QVERIFY(partly.parse());
        // The unknown group is gone and the blocked one, status 12, remains. Of the payments the
        // one without a status is kept, with 0, while the one with an unreadable status is
        // dropped.
        QCOMPARE(partly.zahlungsgruppen().size(), 1);
        QCOMPARE(partly.zahlungsgruppen().first().zahlungStatus(), 12);
        QCOMPARE(partly.zahlungen().size(), 1);
        QCOMPARE(partly.zahlungen().first().zahlungId(), qint64(5));
        QCOMPARE(partly.zahlungen().first().zahlungStatus(), 0);
        // The remaining blocked group still decides: the file is accepted but does not count as
        // sent. Leaving out one unreadable group must not lose the verdict of the others.
        QVERIFY(!partly.uploadSuccededForFileGetStatusMessagesGetFinalMessage(nullptr, nullptr));
    }

    // A realistic answer: every field read, exact amounts, umlauts and "&" as text, the long summary and
    // the listing of the faulty payment.
    void realisticAnswer()
    {
        // The literal holds UTF-8 bytes with umlauts and an arrow, so it is converted explicitly.
        // The record is then searched by name, because here it is not the root as in the small
        // files.
        ZKBZahlungsdateiInfo info(zkbrec_lastElement(QString::fromUtf8(zkbrec_realisticAnswer),
                                                     QStringLiteral("zahlungsdateiInfo")));
        QVERIFY(info.parse());
        QCOMPARE(info.dateiId(), QStringLiteral("20240305-000471"));
        QCOMPARE(info.dateiStatus(), 1);
        QCOMPARE(info.einlieferdatum().date(), QDate(2024, 3, 5));
        QCOMPARE(info.dateiname(), QStringLiteral("Löhne März & Spesen.xml"));
        // This is the plain form of the amount, without the apostrophe that the messages put
        // between thousands.
        QCOMPARE(info.totalbetrag()->toString(), QStringLiteral("12500.75"));
        QCOMPARE(info.anzahlZahlungen(), qint64(3));
        QCOMPARE(info.transaktionId(), QStringLiteral("TX-5521-8842"));
        QVERIFY(info.mTanBestaetingungNotwendig());
        QVERIFY(info.bestaetigungNotwendig());
        QVERIFY(!info.bestaetigungsArtUnbekannt());
        QCOMPARE(info.legitimationsmittelId(), QStringLiteral("LM-77"));
        // Two payments carry this element too, with other values, and both stand before the file's
        // own. The expected value is the direct child of the file record.
        QCOMPARE(info.auftraggeberId(), QStringLiteral("AG-4711"));
        QCOMPARE(info.absenderId(), QStringLiteral("ABS-12"));
        QCOMPARE(info.zahlungsgruppen().size(), 2);
        QCOMPARE(info.zahlungen().size(), 3);
        const ZKBZahlung& faulty = info.zahlungen().last();
        QCOMPARE(faulty.zahlungId(), qint64(9003));
        QCOMPARE(faulty.sequenzId(), qint64(3));
        QCOMPARE(faulty.kundenId(), QStringLiteral("K-0815"));
        QCOMPARE(faulty.beguenstigter1(), QStringLiteral("Müller & Söhne AG"));
        QVERIFY(faulty.beguenstigter3().isNull());
        QCOMPARE(faulty.ausfuehrungsdatum().date(), QDate(2024, 3, 8));
        QCOMPARE(faulty.fehler().size(), 2);
        QCOMPARE(faulty.fehler().at(1).code(), qint64(4022));
        QCOMPARE(faulty.fehler().at(1).inhalt(), QStringLiteral("Konto & Name stimmen nicht überein"));
        QCOMPARE(faulty.warnungen().size(), 1);
        QVERIFY(faulty.korrekturen().isEmpty());
        QCOMPARE(info.totalRecordInfo_sequenzId(), qint64(4));
        // The total record's warnings and corrections come as finished message text with heading
        // and code, whereas a payment's are lists of messages whose texts alone are listed.
        QCOMPARE(info.totalRecordInfo_warnungen(),
                 QStringLiteral("ZKB Fehler\nCode: 77\nText: Sammelbuchung nicht möglich"));
        QCOMPARE(info.totalRecordInfo_korrecturen(),
                 QStringLiteral("ZKB Fehler\nCode: 78\nText: Zeichensatz angepasst: & → +"));

        // The listing is kept in its own constant because two methods produce it: the long summary
        // contains it with its trailing empty lines, the upload status shows it trimmed.
        const QString listing = QStringLiteral(
            "Die Zahlungen werden nicht ausgefuehrt.\nFehler in der Datei Löhne März & Spesen.xml\n"
            "Status: FEHLERHAFT\nReferenznummer: 210000000003139471430009017\n"
            "Begünstigter Zeile 1:Müller & Söhne AG\nBegünstigter Zeile 2:Bahnhofstrasse 1\n"
            "Begünstigter Zeile 4:8001 Zürich\nBetrag: 10'000.75\nWährung: CHF\nAusführungsdatum: "
            "08.03.2024\n"
            "Belastungskonto: CH93 0070 0110 0012 3456 7\n"
            "Fehler:\nIBAN des Begünstigten ungültig\nKonto & Name stimmen nicht überein\n"
            "Warnungen:\nAusführungsdatum auf Werktag verschoben\n\n\n");
        // The long summary breaks the total down by group: 2'500.00 for two payments and 10'000.75
        // for one make the 12'500.75 of the first line. The listing follows the faulty group only.
        QCOMPARE(info.messageInZahlungsDateiInfos(),
                 QStringLiteral("3 Zahlungen für 12'500.75 wurden übermittelt\n"
                                "Mit Status Erfasst: 2 Zahlungen für 2'500.00\n\n"
                                "Mit Status Fehlerhaft: 1 Zahlung für 10'000.75\n") +
                     listing + QStringLiteral("\n\n"));
        QString status;
        QString final = QStringLiteral("stale");
        // The file status is EINGELIEFERT and an SMS confirmation is demanded, yet the faulty
        // group makes the result false, with the listing as status and an emptied final text.
        QVERIFY(!info.uploadSuccededForFileGetStatusMessagesGetFinalMessage(&status, &final));
        QCOMPARE(status, listing.trimmed());
        QCOMPARE(final, QString());
        // The short form does not mention the faulty group and ends with a line break. It is a
        // summary of what was delivered and no statement about success.
        QCOMPARE(info.shortMessageInZahlungsDateiInfos(),
                 QStringLiteral("Datei: Löhne März & Spesen.xml\n3 Zahlungen für 12'500.75\n"));
    }
};

// The class has Q_OBJECT in a .cpp file, so the moc file has to be included after its definition,
// as is done below; without it the meta-object that makes the slots callable would be missing when
// linking.
ZV_TEST_CLASS(TestZKBRecords)
#include "tst_ZKBRecords.moc"
