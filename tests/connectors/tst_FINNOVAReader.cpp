// The FINNOVA answer reader: the values cut out of an answer, its code page, the refused payments of an
// upload, the picture of an optical challenge and the verdict of an embedded pain.002 report.
#include "CLXPictures.h"
#include "TestMain.h"
#include "connectors/finnova/ZVNXMLParserFINNOVA.h"
#include "foundation/Localization.h"

#include <QFile>
#include <QImage>
#include <QTest>

namespace {

using fincore_Accessor = QString (ZVNXMLParserFINNOVA::*)() const;

// Every tag with the accessor that answers it (STLPOS has two).
const QList<QPair<QString, fincore_Accessor>>& fincore_accessors()
{
    static const QList<QPair<QString, fincore_Accessor>> list = {
        {"STLPOS", &ZVNXMLParserFINNOVA::stlPosition},
        {"STLPOS", &ZVNXMLParserFINNOVA::positionLastGridCodeUsed},
        {"BANK", &ZVNXMLParserFINNOVA::bank},
        {"FUNCTION", &ZVNXMLParserFINNOVA::function},
        {"LANGUAGE", &ZVNXMLParserFINNOVA::language},
        {"STATUS", &ZVNXMLParserFINNOVA::status},
        {"ERR_MSG", &ZVNXMLParserFINNOVA::errorMessage},
        {"INFO_MSG", &ZVNXMLParserFINNOVA::infoMessage},
        {"SID", &ZVNXMLParserFINNOVA::sessionId},
        {"PRELOGINTEXT", &ZVNXMLParserFINNOVA::preloginText},
        {"PRELOGINNUMBER", &ZVNXMLParserFINNOVA::preloginNumber},
        {"TOKENTYPE", &ZVNXMLParserFINNOVA::tokenType},
        {"FILE", &ZVNXMLParserFINNOVA::file},
        {"FILENAME", &ZVNXMLParserFINNOVA::fileName},
        {"BIS_DATUM", &ZVNXMLParserFINNOVA::toDate},
        {"KONTONUMMER", &ZVNXMLParserFINNOVA::accountNumber},
        {"VERSION", &ZVNXMLParserFINNOVA::version},
        {"INHABER", &ZVNXMLParserFINNOVA::owner},
        {"VERTRAG", &ZVNXMLParserFINNOVA::contract},
        {"LOGIN_DT", &ZVNXMLParserFINNOVA::lastLoginDate},
        {"STLLAST", &ZVNXMLParserFINNOVA::lastGridCodeUsed},
        {"STLDATE", &ZVNXMLParserFINNOVA::dateLastGridCodeUsed},
        {"CHALLENGE", &ZVNXMLParserFINNOVA::challenge},
        {"ERRZLGLIST", &ZVNXMLParserFINNOVA::errorPaymentsList},
        {"AUF_LNR", &ZVNXMLParserFINNOVA::contractNumber},
    };
    return list;
}

// An upload answer whose FILE is the report.
QByteArray fincore_answerWithReport(const QByteArray& report)
{
    return "<STATUS>I0000</STATUS>\n<FILE>" + report + "</FILE>\n<FILENAME>pain002.xml</FILENAME>";
}

QString fincore_recordsText(const QList<ZVNFINNOVARefusedPayment>& records)
{
    QStringList texts;
    for (const ZVNFINNOVARefusedPayment& record : records)
        texts << record.number + QLatin1Char('|') + record.text;
    return texts.join(QLatin1Char('/'));
}

} // namespace

class TestFINNOVAReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() {}

    // Each tag of the list reaches its own accessor, and nothing else does.
    void everyTagHasItsAccessor()
    {
        QByteArray answer = "<DUMMY>x</DUMMY>";
        QStringList tags = ZVNXMLParserFINNOVA::tags();
        QCOMPARE(tags.size(), 26);
        tags.removeDuplicates();
        QCOMPARE(tags.size(), 25);
        for (const QString& tag : tags)
            answer += "<" + tag.toLatin1() + ">v-" + tag.toLatin1() + "</" + tag.toLatin1() + ">\n";
        const ZVNXMLParserFINNOVA reader(answer);
        QCOMPARE(reader.parsed().size(), 25);
        QVERIFY(!reader.parsed().contains(QStringLiteral("DUMMY")));
        for (const auto& [tag, accessor] : fincore_accessors())
            QCOMPARE((reader.*accessor)(), QStringLiteral("v-") + tag);
    }

    // How a value is cut out of the text: first occurrence, up to the next closing tag or the end, kept as
    // it stands; Windows-1252 whatever the answer declares.
    void cutting_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("value");
        QTest::newRow("inside other markup") << QByteArray("<html><body><p><STATUS>I0000</STATUS></p></body></html>")
                                             << "STATUS" << "I0000";
        QTest::newRow("after line breaks") << QByteArray("\r\n\r\n  <STATUS>I0000</STATUS>\n") << "STATUS" << "I0000";
        QTest::newRow("empty element gives none") << QByteArray("<STATUS></STATUS><ERR_MSG>x</ERR_MSG>") << "STATUS"
                                                  << QString();
        QTest::newRow("first of two counts") << QByteArray("<STATUS>E0001</STATUS><STATUS>I0000</STATUS>") << "STATUS"
                                             << "E0001";
        QTest::newRow("empty first of two gives none") << QByteArray("<STATUS></STATUS><STATUS>I0000</STATUS>")
                                                       << "STATUS" << QString();
        QTest::newRow("open FILE runs to the end")
            << QByteArray("<STATUS>I0000</STATUS><FILE>:20:STMT\r\n:25:CH93 0076 2011 6238 5295 7\r\n")
            << "FILE" << ":20:STMT\r\n:25:CH93 0076 2011 6238 5295 7\r\n";
        QTest::newRow("spaces and line ends kept") << QByteArray("<ERR_MSG>  Konto\r\n gesperrt \n</ERR_MSG>")
                                                   << "ERR_MSG" << "  Konto\r\n gesperrt \n";
        QTest::newRow("markup in a value kept")
            << QByteArray("<FILE><?xml version=\"1.0\"?><Doc><GrpSts>ACCP</GrpSts></Doc></FILE>") << "FILE"
            << "<?xml version=\"1.0\"?><Doc><GrpSts>ACCP</GrpSts></Doc>";
        QTest::newRow("entities not read") << QByteArray("<INFO_MSG>A &amp; B</INFO_MSG>") << "INFO_MSG"
                                           << "A &amp; B";
        QTest::newRow("attributes make another tag") << QByteArray("<STATUS id=\"1\">I0000</STATUS>") << "STATUS"
                                                     << QString();
        QTest::newRow("names are case-sensitive") << QByteArray("<status>I0000</status>") << "STATUS" << QString();
        QTest::newRow("Windows-1252 umlaut") << QByteArray("<ERR_MSG>Konto gel\xf6scht, Geb\xfchr \x80 5</ERR_MSG>")
                                             << "ERR_MSG" << QString::fromUtf8("Konto gelöscht, Gebühr € 5");
        QTest::newRow("0xE4 also when the answer says UTF-8")
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><INFO_MSG>M\xe4rz</INFO_MSG>") << "INFO_MSG"
            << QString::fromUtf8("März");
        QTest::newRow("UTF-8 bytes read as Windows-1252") << QByteArray("<INFO_MSG>M\xc3\xa4rz</INFO_MSG>")
                                                          << "INFO_MSG" << QString::fromUtf8("MÃ¤rz");
        QTest::newRow("undefined byte kept") << QByteArray("<INFO_MSG>a\x81z</INFO_MSG>") << "INFO_MSG"
                                             << QStringLiteral("a\u0081z");
        QTest::newRow("tag not in the list") << QByteArray("<SECRET>x</SECRET>") << "SECRET" << QString();
        QTest::newRow("no text") << QByteArray() << "STATUS" << QString();
    }
    void cutting()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, tag);
        QFETCH(QString, value);
        const ZVNXMLParserFINNOVA reader(answer);
        QCOMPARE(reader.parsed().value(tag), value);
        QCOMPARE(reader.parsed().contains(tag), !value.isNull());
    }

    void passwordNeeded_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("needed");
        QTest::newRow("1") << QByteArray("<PWD_NEEDED>1</PWD_NEEDED>") << true;
        QTest::newRow("true") << QByteArray("<PWD_NEEDED>true</PWD_NEEDED>") << false;
        QTest::newRow("01") << QByteArray("<PWD_NEEDED>01</PWD_NEEDED>") << false;
        QTest::newRow("1 with a line end") << QByteArray("<PWD_NEEDED>1\n</PWD_NEEDED>") << false;
        QTest::newRow("0") << QByteArray("<PWD_NEEDED>0</PWD_NEEDED>") << false;
        QTest::newRow("absent") << QByteArray("<STATUS>I0000</STATUS>") << false;
    }
    void passwordNeeded()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, needed);
        QCOMPARE(ZVNXMLParserFINNOVA(answer).isPasswordNeeded(), needed);
    }

    void refusedPayments_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("records");
        QTest::newRow("four lines, two records")
            << QByteArray("<ERRZLGLIST>3;IBAN ung\xfcltig\n\nohne Trennzeichen\n7;Betrag zu hoch</ERRZLGLIST>")
            << QString::fromUtf8("3|IBAN ungültig/7|Betrag zu hoch");
        QTest::newRow("two semicolons give none") << QByteArray("<ERRZLGLIST>1;a;b\n2;ok</ERRZLGLIST>") << "2|ok";
        QTest::newRow("CR LF line ends") << QByteArray("<ERRZLGLIST>1;eins\r\n2;zwei\r\n</ERRZLGLIST>")
                                         << "1|eins/2|zwei";
        QTest::newRow("empty parts kept") << QByteArray("<ERRZLGLIST>;kein Nummer\n4;</ERRZLGLIST>")
                                          << "|kein Nummer/4|";
        QTest::newRow("no list") << QByteArray("<STATUS>E0004</STATUS>") << "";
    }
    void refusedPayments()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, records);
        QCOMPARE(fincore_recordsText(ZVNXMLParserFINNOVA(answer).paymentsWithErrors()), records);
    }

    void refusedPaymentsOfNoText()
    {
        QVERIFY(ZVNXMLParserFINNOVA::paymentsInString(QString()).isEmpty());
        QVERIFY(ZVNXMLParserFINNOVA::paymentsInString(QStringLiteral("")).isEmpty());
        QCOMPARE(ZVNXMLParserFINNOVA::normalisedLinesInArray({QStringLiteral("9;x"), QStringLiteral("y")}).size(), 1);
    }

    // The optical challenge: Base64 of a picture (line breaks allowed) gives the picture; anything else none.
    void opticalChallenge_data()
    {
        QTest::addColumn<QByteArray>("challenge");
        QTest::addColumn<QSize>("size");
        const QByteArray png = clxtest::pngBytes(QSize(20, 14), Qt::darkGreen).toBase64();
        QTest::newRow("one line") << png << QSize(20, 14);
        QTest::newRow("broken over lines") << (png.left(16) + "\r\n" + png.mid(16)) << QSize(20, 14);
        QTest::newRow("not Base64") << QByteArray("12 34 56 78") << QSize();
        QTest::newRow("Base64 of no picture") << QByteArray("SGFsbG8gV2VsdA==") << QSize();
        QTest::newRow("absent") << QByteArray() << QSize();
    }
    void opticalChallenge()
    {
        QFETCH(QByteArray, challenge);
        QFETCH(QSize, size);
        const QByteArray answer = challenge.isNull()
                                      ? QByteArray("<TOKENTYPE>OPTICAL_CHALLENGE</TOKENTYPE>")
                                      : "<TOKENTYPE>OPTICAL_CHALLENGE</TOKENTYPE><CHALLENGE>" + challenge + "</CHALLENGE>";
        const QImage image = ZVNXMLParserFINNOVA(answer).qrCode();
        QCOMPARE(image.isNull(), !size.isValid());
        if (size.isValid()) {
            QCOMPARE(image.size(), size);
            QCOMPARE(QColor(image.pixel(3, 3)), QColor(Qt::darkGreen));
        }
    }

    // The verdict of a pain.002 report in FILE: its last GrpSts, also in badly formed markup.
    void pain002Verdict_data()
    {
        QTest::addColumn<QByteArray>("report");
        QTest::addColumn<QString>("key");
        const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain.002.001.03\"><CstmrPmtStsRpt>";
        const QByteArray tail = "</CstmrPmtStsRpt></Document>";
        const auto group = [](const char* status) {
            return QByteArray("<OrgnlGrpInfAndSts><OrgnlMsgId>M1</OrgnlMsgId><GrpSts>") + status +
                   "</GrpSts></OrgnlGrpInfAndSts>";
        };
        QTest::newRow("ACTC") << head + group("ACTC") + tail << "FINNOVAPain001TechnicallyAcceptedAndBeingProcessed";
        QTest::newRow("ACCP") << head + group("ACCP") + tail << "FINNOVAPain001TechnicallyAcceptedAndBeingProcessed";
        QTest::newRow("ACWC") << head + group("ACWC") + tail << "FINNOVAPain001PartiallyAcceptedAndBeingProcessed";
        QTest::newRow("PART after ACCP") << head + group("ACCP") + group("PART") + tail
                                         << "FINNOVAPain001PartiallyAcceptedAndBeingProcessed";
        QTest::newRow("RJCT") << head + group("RJCT") + tail << "FINNOVAPain001RejectedAndBeingProcessed";
        QTest::newRow("ACCP after RJCT") << head + group("RJCT") + group("ACCP") + tail
                                         << "FINNOVAPain001TechnicallyAcceptedAndBeingProcessed";
        QTest::newRow("truncated after the status") << head + group("RJCT") + "<OrgnlPmtInfAndSts><OrgnlPm"
                                                    << "FINNOVAPain001RejectedAndBeingProcessed";
        QTest::newRow("unknown status") << head + group("PDNG") + tail << QString();
        QTest::newRow("lower case status") << head + group("rjct") + tail << QString();
        QTest::newRow("no GrpSts") << head + tail << QString();
        QTest::newRow("not XML") << QByteArray(":20:STMT\r\n:25:CH9300762011623852957") << QString();
        QTest::newRow("no FILE") << QByteArray() << QString();
    }
    void pain002Verdict()
    {
        QFETCH(QByteArray, report);
        QFETCH(QString, key);
        const ZVNXMLParserFINNOVA reader(report.isNull() ? QByteArray("<STATUS>I0000</STATUS>")
                                                         : fincore_answerWithReport(report));
        QCOMPARE(ZVNXMLParserFINNOVA::pain002SentenceKeyForGroupStatus(reader.lastGroupStatusInPAIN002()), key);
        if (key.isNull()) {
            QVERIFY(reader.displayMessageForPAIN002().isNull());
            return;
        }
        const QString sentence = reader.displayMessageForPAIN002();
        QCOMPARE(sentence, localizedMiscString(key));
        QVERIFY2(sentence != key, qPrintable(key)); // a text of the tables, not the bare key
    }

    // A bank's real report and copies whose last group status is a rejection or a partial acceptance.
    void pain002SampleVerdicts()
    {
        ZV_REQUIRE_SHARED(path, QStringLiteral("data/samples/pain002/sepa_file_parser/valid_example_001.03.xml"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray report = file.readAll();
        QVERIFY(report.contains("<GrpSts>ACTC</GrpSts>"));
        QByteArray rejected = report;
        rejected.replace("<GrpSts>ACTC</GrpSts>", "<GrpSts>RJCT</GrpSts>");
        // A second group block after the first: the last one decides.
        QByteArray partial = report;
        partial.replace("</OrgnlGrpInfAndSts>",
                        "</OrgnlGrpInfAndSts>\n<OrgnlGrpInfAndSts><OrgnlMsgId>X</OrgnlMsgId>"
                        "<GrpSts>PART</GrpSts></OrgnlGrpInfAndSts>");
        const QList<QPair<QByteArray, QString>> cases = {
            {report, QStringLiteral("ACTC")}, {rejected, QStringLiteral("RJCT")}, {partial, QStringLiteral("PART")}};
        for (const auto& [bytes, status] : cases) {
            const ZVNXMLParserFINNOVA reader(fincore_answerWithReport(bytes));
            QCOMPARE(reader.status(), QStringLiteral("I0000"));
            QCOMPARE(reader.lastGroupStatusInPAIN002(), status);
            QCOMPARE(reader.displayMessageForPAIN002(),
                     localizedMiscString(ZVNXMLParserFINNOVA::pain002SentenceKeyForGroupStatus(status)));
        }
    }
};

ZV_TEST_CLASS(TestFINNOVAReader)
#include "tst_FINNOVAReader.moc"
