// The UBS answer reader: login screens (target, hidden fields, error code and label, challenge), OFX status
// lines and their texts, the CHECKING accounts of an account list (also of the public OFX samples), exact
// balances, upload counts of either form, camt.053 lists and files, e-document lists and contents, and
// answers that are broken, truncated, of another root or too large. Beside it the connector's settings and
// request conventions (language, hosts, the OFX request document, the masked field names, no request to an
// address off the bank's hosts) and the bank's e-document file names.
#include "TestMain.h"
#include "UBSTestBank.h"
#include "connection/ZVNEDocumentRules.h"
#include "connectors/ubs/ZVNXMLParserUBS.h"
#include "foundation/Localization.h"
#include "foundation/ServiceHosts.h"
#include "foundation/ZVNErrorsReporting.h"
#include "platform/DateFormat.h"
#include "platform/HttpSession.h"
#include "platform/XmlElement.h"

#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

namespace {

// An OFX answer around the given message sets.
QByteArray ubsrt_ofx(const char* body)
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><OFX>") + QByteArray(body) +
           QByteArrayLiteral("</OFX>");
}

QByteArray ubsrt_gui(const char* body, const char* attributes = "")
{
    return QByteArrayLiteral("<?xml version=\"1.0\"?><Gui") + QByteArray(attributes) + '>' +
           QByteArray(body) + QByteArrayLiteral("</Gui>");
}

// One ACCTINFO of an account list.
QByteArray ubsrt_accountInfo(const char* id, const char* type, const char* extra = "")
{
    return QByteArrayLiteral("<ACCTINFO>") + QByteArray(extra) +
           QByteArrayLiteral("<BANKACCTINFO><BANKACCTFROM><BANKID>230</BANKID><ACCTID>") + id +
           QByteArrayLiteral("</ACCTID><ACCTTYPE>") + type +
           QByteArrayLiteral("</ACCTTYPE></BANKACCTFROM></BANKACCTINFO></ACCTINFO>");
}

QByteArray ubsrt_accountList(const QByteArray& infos)
{
    return ubsrt_ofx("<SIGNUPMSGSRSV1><ACCTINFOTRNRS><ACCTINFORS>" + infos +
                     "</ACCTINFORS></ACCTINFOTRNRS></SIGNUPMSGSRSV1>");
}

// A value list as compact JSON, for comparing records in one line.
QString ubsrt_json(const QVariant& value)
{
    return QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
}

// The public samples are OFX 1 (SGML: leaf elements are not closed) behind a header of "NAME:VALUE" lines;
// the bank's service speaks OFX 2 (XML). Closes every leaf element and drops the header.
QByteArray ubsrt_sgmlAsXml(const QByteArray& sgml)
{
    QString text = QString::fromLatin1(sgml.mid(qMax<qsizetype>(0, sgml.indexOf("<OFX>"))));
    static const QRegularExpression leaf(QStringLiteral("<([A-Za-z0-9.]+)>([^<]*[^<\\s])\\s*(?=<(?!/\\1>))"));
    text.replace(leaf, QStringLiteral("<\\1>\\2</\\1>"));
    return text.toUtf8();
}

QByteArray ubsrt_sharedSample(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const char* const ubsrt_painInfo = "<UBS.PAINMSGSRSV1><UBS.PAINULTRNRS><UBS.PAINULRS><UBS.PAININFO>%1"
                                   "</UBS.PAININFO></UBS.PAINULRS></UBS.PAINULTRNRS></UBS.PAINMSGSRSV1>";
const char* const ubsrt_dtaInfo = "<UBS.DTAMSGSRSV1><UBS.DTAULTRNRS><UBS.DTAULRS><UBS.DTAINFO>%1"
                                  "</UBS.DTAINFO></UBS.DTAULRS></UBS.DTAULTRNRS></UBS.DTAMSGSRSV1>";

QByteArray ubsrt_upload(const char* frame, const char* info)
{
    return ubsrt_ofx(QString::fromLatin1(frame).arg(QLatin1String(info)).toLatin1().constData());
}

QByteArray ubsrt_camtList(const char* account, const char* files)
{
    return ubsrt_ofx(QByteArray("<UBS.CAMTMSGSRSV1><UBS.CAMTLISTTRNRS><UBS.CAMTLISTRS><BANKACCTFROM>") +
                     account + "</BANKACCTFROM>" + files +
                     "</UBS.CAMTLISTRS></UBS.CAMTLISTTRNRS></UBS.CAMTMSGSRSV1>");
}

QByteArray ubsrt_camtFile(const char* body)
{
    return ubsrt_ofx(QByteArray("<UBS.CAMTMSGSRSV1><UBS.CAMTDLTRNRS><UBS.CAMTDLRS>") + body +
                     "</UBS.CAMTDLRS></UBS.CAMTDLTRNRS></UBS.CAMTMSGSRSV1>");
}

QByteArray ubsrt_eDocList(const char* records)
{
    return ubsrt_ofx(QByteArray("<UBS.EDOCMSGSRSV1><UBS.EDOCLISTTRNRS><UBS.EDOCLISTRS>") + records +
                     "</UBS.EDOCLISTRS></UBS.EDOCLISTTRNRS></UBS.EDOCMSGSRSV1>");
}

QByteArray ubsrt_eDocContents(const char* documents)
{
    return ubsrt_ofx(QByteArray("<UBS.EDOCMSGSRSV1><UBS.EDOCDLTRNRS><UBS.EDOCDLRS>") + documents +
                     "</UBS.EDOCDLRS></UBS.EDOCDLTRNRS></UBS.EDOCMSGSRSV1>");
}

} // namespace

class TestUBSReader : public QObject
{
    Q_OBJECT

private slots:
    // --- Login screens

    void guiScreens_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<QString>("errorCode");
        QTest::addColumn<QString>("errorLabel");
        QTest::addColumn<QString>("errorText");
        QTest::addColumn<QStringList>("challenge");

        QTest::newRow("first screen")
            << ubsrt_gui("<GuiElem type=\"hidden\" name=\"step\" value=\"1\"/>"
                         "<GuiElem type=\"text\" name=\"visible\" value=\"no\"/>"
                         "<GuiElem type=\"hidden\" name=\"tok en\" value=\"a&amp;b=c\"/>",
                         " name=\"Auth\" target=\"https://ofx.bank.example/login?x=1&amp;y=2\"")
            << "https://ofx.bank.example/login?x=1&y=2" << QStringList{"step=1", "tok en=a&b=c"} << QString()
            << QString() << QString() << QStringList{QString(), QString(), QString()};
        QTest::newRow("challenge screen")
            << ubsrt_gui(
                   "<GuiElem type=\"hidden\" name=\"s\" value=\"9\"/>"
                   "<GuiElem name=\"challenge1\" value=\"12\"/><GuiElem name=\"challenge2\" value=\"34\"/>"
                   "<GuiElem name=\"challenge3\" value=\"56\"/>",
                   " target=\"https://ofx.bank.example/s\"")
            << "https://ofx.bank.example/s" << QStringList{"s=9"} << QString() << QString() << QString()
            << QStringList{"12", "34", "56"};
        // Two error elements: the last one counts; its text has its HTML entities decoded.
        QTest::newRow("two error codes")
            << ubsrt_gui("<GuiElem name=\"errorcode\" value=\"1\" label=\"first\">x</GuiElem>"
                         "<GuiElem name=\"errorcode\" value=\"204\" label=\"Vertrag &lt;gesperrt&gt;\">"
                         "Vertrag ung&amp;uuml;ltig</GuiElem>")
            << QString() << QStringList() << "204"
            << "Vertrag <gesperrt>" << QString::fromUtf8("Vertrag ungültig")
            << QStringList{QString(), QString(), QString()};
        // An error element without a value is still an error (the empty code), never a success.
        QTest::newRow("error without value") << ubsrt_gui("<GuiElem name=\"errorcode\" label=\"Blocked\"/>")
                                             << QString() << QStringList() << ""
                                             << "Blocked"
                                             << "" << QStringList{QString(), QString(), QString()};
        QTest::newRow("one challenge value missing")
            << ubsrt_gui(
                   "<GuiElem name=\"challenge1\" value=\"1\"/><GuiElem name=\"challenge3\" value=\"3\"/>",
                   " target=\"https://ofx.bank.example/s\"")
            << "https://ofx.bank.example/s" << QStringList() << QString() << QString() << QString()
            << QStringList{"1", QString(), "3"};
        QTest::newRow("html page")
            << QByteArray("<html><body><form action=\"https://evil.example/\">"
                          "<input type=\"hidden\" name=\"a\" value=\"b\"/></form></body></html>")
            << QString() << QStringList() << QString() << QString() << QString()
            << QStringList{QString(), QString(), QString()};
        QTest::newRow("empty answer") << QByteArray() << QString() << QStringList() << QString() << QString()
                                      << QString() << QStringList{QString(), QString(), QString()};
    }
    void guiScreens()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, target);
        QFETCH(QStringList, hidden);
        QFETCH(QString, errorCode);
        QFETCH(QString, errorLabel);
        QFETCH(QString, errorText);
        QFETCH(QStringList, challenge);
        const ZVNXMLParserUBS reader(answer);
        QCOMPARE(reader.target(), target);
        QStringList fields;
        for (const XmlNode& element : reader.hiddenGuiElem())
            fields << element.attribute(QStringLiteral("name")) + QLatin1Char('=') +
                          element.attribute(QStringLiteral("value"));
        QCOMPARE(fields, hidden);
        QString label = QStringLiteral("untouched");
        QCOMPARE(reader.loginErrorCodeGetMessage(&label), errorCode);
        QCOMPARE(label, errorCode.isNull() ? QStringLiteral("untouched") : errorLabel);
        QCOMPARE(reader.errorMessage(), errorText);
        QCOMPARE((QStringList{reader.challenge1(), reader.challenge2(), reader.challenge3()}), challenge);
    }

    // --- OFX status

    void statusLines_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("message");
        const QString unknown = localizedMiscString(QStringLiteral("UBS_Error_Unknown"));
        QTest::newRow("info, then an error without message")
            << ubsrt_ofx("<STATUS><CODE>0</CODE><SEVERITY>INFO</SEVERITY></STATUS>"
                         "<STATUS><CODE>2000</CODE><SEVERITY>INFO</SEVERITY><MESSAGE>m</MESSAGE></STATUS>"
                         "<STATUS><CODE>2020</CODE><SEVERITY>ERROR</SEVERITY></STATUS>")
            << qint64(2020) << QStringLiteral("OFX error 2020 (%1)").arg(unknown);
        QTest::newRow("two errors, the first code wins, both lines")
            << ubsrt_ofx(
                   "<STATUS><CODE>11105</CODE><SEVERITY>ERROR</SEVERITY><MESSAGE>Datei</MESSAGE></STATUS>"
                   "<STATUS><CODE>15500</CODE><SEVERITY>ERROR</SEVERITY><MESSAGE>Zugang</MESSAGE></STATUS>")
            << qint64(11105)
            << QStringLiteral(
                   "OFX error 11105 (%1) with message: Datei\nOFX error 15500 (%2) with message: Zugang")
                   .arg(localizedMiscString(QStringLiteral("UBS_DTAError_11105")), unknown);
        QTest::newRow("a warning severity is no error")
            << ubsrt_ofx("<STATUS><CODE>12150</CODE><SEVERITY>WARN</SEVERITY></STATUS>") << qint64(0)
            << QStringLiteral("untouched");
        QTest::newRow("a code that is no number is no error")
            << ubsrt_ofx("<STATUS><CODE>12a</CODE><SEVERITY>ERROR</SEVERITY></STATUS>") << qint64(0)
            << QStringLiteral("untouched");
        QTest::newRow("no status") << ubsrt_ofx("<SIGNONMSGSRSV1/>") << qint64(0)
                                   << QStringLiteral("untouched");
        QTest::newRow("not XML") << QByteArray("Service unavailable") << qint64(0)
                                 << QStringLiteral("untouched");
    }
    void statusLines()
    {
        QFETCH(QByteArray, answer);
        QFETCH(qint64, code);
        QFETCH(QString, message);
        QString lines = QStringLiteral("untouched");
        QCOMPARE(ZVNXMLParserUBS(answer).ofxStatusCodeGetMessage(&lines), code);
        QCOMPARE(lines, message);
    }

    void statusTexts_data()
    {
        QTest::addColumn<qint64>("code");
        QTest::addColumn<bool>("iso");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("warning");
        QTest::newRow("ok") << qint64(0) << false << QString() << false;
        QTest::newRow("pain.001") << qint64(11105) << true << "UBS_painError_11105" << false;
        QTest::newRow("DTA") << qint64(11105) << false << "UBS_DTAError_11105" << false;
        QTest::newRow("first of range") << qint64(11100) << true << "UBS_painError_11100" << false;
        QTest::newRow("past the range") << qint64(11109) << true << "UBS_Error_Unknown" << false;
        QTest::newRow("camt warning 12150") << qint64(12150) << true << "UBS_camtError_12150" << true;
        QTest::newRow("camt warning 12005") << qint64(12005) << false << "UBS_camtError_12005" << true;
        QTest::newRow("camt error") << qint64(12101) << false << "UBS_camtError_12101" << false;
        QTest::newRow("between camt ranges") << qint64(12007) << false << "UBS_Error_Unknown" << false;
    }
    void statusTexts()
    {
        QFETCH(qint64, code);
        QFETCH(bool, iso);
        QFETCH(QString, key);
        QFETCH(bool, warning);
        bool isWarning = !warning;
        const QString text = ZVNXMLParserUBS(QByteArray(), iso).statusMessageForCode(code, &isWarning);
        QCOMPARE(text, key.isNull() ? QStringLiteral("Status OK") : localizedMiscString(key));
        // Every text of the bank's codes is written in the tables, in each language.
        QVERIFY2(key.isNull() || text != key, qPrintable(key));
        QCOMPARE(isWarning, warning);
    }

    void sharedSampleStatusLines_data()
    {
        QTest::addColumn<QString>("sample");
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("server error")
            << "ofxparse_error_message.ofx" << qint64(2000) << "General Server Error";
        QTest::newRow("sign-on failed")
            << "ofxparse_signon_fail.ofx" << qint64(15500)
            << "Your request could not be processed because you supplied an invalid "
               "identification code or your password was incorrect";
        QTest::newRow("success") << "ofxparse_signon_success.ofx" << qint64(0) << QString();
    }
    void sharedSampleStatusLines()
    {
        QFETCH(QString, sample);
        QFETCH(qint64, code);
        QFETCH(QString, message);
        ZV_REQUIRE_SHARED(path, QStringLiteral("data/samples/ofx/") + sample);
        const ZVNXMLParserUBS reader(ubsrt_sgmlAsXml(ubsrt_sharedSample(path)));
        QString lines;
        QCOMPARE(reader.ofxStatusCodeGetMessage(&lines), code);
        if (code != 0)
            QCOMPARE(lines, QStringLiteral("OFX error %1 (%2) with message: %3")
                                .arg(QString::number(code),
                                     localizedMiscString(QStringLiteral("UBS_Error_Unknown")), message));
    }

    // --- Accounts and balances

    void accounts_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("records");
        QTest::newRow("every field, IBAN in groups")
            << ubsrt_accountList(ubsrt_accountInfo(
                   "0230-12345678.01", "CHECKING",
                   "<DESC>Privatkonto</DESC><UBS.IBAN>CH93 0076 2011 6238 5295 7</UBS.IBAN>"
                   "<UBS.HOLDER>Anna M&#252;ller &amp; Co</UBS.HOLDER><UBS.CURRENCY>CHF</UBS.CURRENCY>"))
            << QString::fromUtf8(
                   R"([{"accName":"Privatkonto","account":"0230-12345678.01","clearing":"230",)"
                   R"("currency":"CHF","holderName":"Anna Müller & Co","iban":"CH9300762011623852957",)"
                   R"("type":"CHECKING"}])");
        QTest::newRow("no holder, other types dropped, order kept")
            << ubsrt_accountList(ubsrt_accountInfo("1", "SAVINGS") + ubsrt_accountInfo("2", "CHECKING") +
                                 ubsrt_accountInfo("3", "CREDITLINE") + ubsrt_accountInfo("4", "CHECKING"))
            << R"([{"account":"2","clearing":"230","type":"CHECKING"},)"
               R"({"account":"4","clearing":"230","type":"CHECKING"}])";
        QTest::newRow("type in lower case") << ubsrt_accountList(ubsrt_accountInfo("5", "checking")) << "[]";
        QTest::newRow("accounts outside the account list")
            << ubsrt_ofx("<BANKMSGSRSV1>" + ubsrt_accountInfo("6", "CHECKING") + "</BANKMSGSRSV1>") << "[]";
        QTest::newRow("truncated inside the second account") << [] {
            const QByteArray whole =
                ubsrt_accountList(ubsrt_accountInfo("7", "CHECKING") + ubsrt_accountInfo("8", "CHECKING"));
            return whole.left(whole.indexOf("<ACCTID>8") + 12);
        }() << R"([{"account":"7","clearing":"230","type":"CHECKING"}])";
    }
    void accounts()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, records);
        const ZVNXMLParserUBS reader(answer);
        const QVariantList list = reader.accountsInfosList();
        QCOMPARE(ubsrt_json(list), records);
        const QList<XmlNode> elements = reader.accountsList();
        QCOMPARE(elements.size(), list.size());
        for (qsizetype i = 0; i < elements.size(); ++i) {
            QCOMPARE(elements.at(i).localName(), QStringLiteral("ACCTINFO"));
            QCOMPARE(elements.at(i).lastText(QStringLiteral("BANKACCTINFO/BANKACCTFROM/ACCTID")),
                     list.at(i).toMap().value(QStringLiteral("account")).toString());
        }
    }

    // The public account listing: savings, credit line and card accounts go, the checking account stays.
    void sharedSampleAccountListing()
    {
        ZV_REQUIRE_SHARED(path, QStringLiteral("data/samples/ofx/ofxparse_account_listing_aggregation.ofx"));
        const ZVNXMLParserUBS reader(ubsrt_sgmlAsXml(ubsrt_sharedSample(path)));
        QCOMPARE(ubsrt_json(reader.accountsInfosList()),
                 QStringLiteral(
                     R"([{"accName":"FOUR STAR CHECKING","account":"0000000002","clearing":"314074269",)"
                     R"("type":"CHECKING"}])"));
        QCOMPARE(reader.ofxStatusCodeGetMessage(nullptr), qint64(0));
    }

    void balances_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("balance");
        QTest::newRow("cents kept exactly")
            << ubsrt_ofx("<LEDGERBAL><BALAMT>1234.50</BALAMT></LEDGERBAL>") << "1234.50";
        QTest::newRow("negative, blanks around")
            << ubsrt_ofx("<LEDGERBAL><BALAMT> -0.10 </BALAMT></LEDGERBAL>") << "-0.10";
        QTest::newRow("more digits than a double holds")
            << ubsrt_ofx("<LEDGERBAL><BALAMT>12345678901234567.89</BALAMT></LEDGERBAL>")
            << "12345678901234567.89";
        QTest::newRow("the last of two") << ubsrt_ofx("<LEDGERBAL><BALAMT>1</BALAMT></LEDGERBAL>"
                                                      "<LEDGERBAL><BALAMT>2.5</BALAMT></LEDGERBAL>")
                                         << "2.5";
        QTest::newRow("no ledger balance") << ubsrt_ofx("<AVAILBAL><BALAMT>5</BALAMT></AVAILBAL>") << "0";
        // Never a number made of the digits a text happens to hold.
        QTest::newRow("thousands separator")
            << ubsrt_ofx("<LEDGERBAL><BALAMT>1,234.50</BALAMT></LEDGERBAL>") << "NaN";
        QTest::newRow("letters") << ubsrt_ofx("<LEDGERBAL><BALAMT>12CHF</BALAMT></LEDGERBAL>") << "NaN";
    }
    void balances()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, balance);
        QCOMPARE(ZVNXMLParserUBS(answer).finalBalance().toString(), balance);
    }

    // --- Upload answers

    void uploadResults_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("iso");
        // total, ok, bad, to sign, to confirm, changed dates
        QTest::addColumn<QList<qint64>>("counts");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QDate>("posted");
        QTest::addColumn<QString>("total");
        const char* pain =
            "<UBS.PAINFILENAME>pain_1.xml</UBS.PAINFILENAME><UBS.DTAFILENAME>old.dta</UBS.DTAFILENAME>"
            "<DTPOSTED>20240131153000.000[+1:CET]</DTPOSTED><UBS.CHKAMTSUM>1234.05</UBS.CHKAMTSUM>"
            "<UBS.NINSTS_TOTAL>5</UBS.NINSTS_TOTAL><UBS.NINSTS_OK>4</UBS.NINSTS_OK>"
            "<UBS.NINSTS_BAD>0</UBS.NINSTS_BAD><UBS.NINSTS_UNAPPROVED>1</UBS.NINSTS_UNAPPROVED>"
            "<UBS.NINSTS_UNSIGNED>0</UBS.NINSTS_UNSIGNED>";
        QTest::newRow("pain.001 read as pain.001")
            << ubsrt_upload(ubsrt_painInfo, pain) << true << QList<qint64>{5, 4, 0, 1, 0, -1} << "pain_1.xml"
            << QDate(2024, 1, 31) << "1234.05";
        QTest::newRow("pain.001 read as DTA")
            << ubsrt_upload(ubsrt_painInfo, pain) << false << QList<qint64>{-1, -1, -1, -1, -1, -1}
            << QString() << QDate() << QString();
        QTest::newRow("DTA read as DTA")
            << ubsrt_upload(ubsrt_dtaInfo,
                            "<UBS.DTAFILENAME>d.dta</UBS.DTAFILENAME><UBS.NINSTS_BAD>2</UBS.NINSTS_BAD>"
                            "<UBS.NINSTS_CHANGED>3</UBS.NINSTS_CHANGED><DTPOSTED>2024013</DTPOSTED>")
            << false << QList<qint64>{-1, -1, 2, -1, -1, 3} << "d.dta" << QDate() << QString();
        // A count the bank wrote badly is missing, never 0: 0 refused would pass for a clean upload.
        QTest::newRow("counts that are no numbers")
            << ubsrt_upload(ubsrt_painInfo,
                            "<UBS.NINSTS_BAD>2x</UBS.NINSTS_BAD><UBS.NINSTS_OK></UBS.NINSTS_OK>"
                            "<DTPOSTED>20240230</DTPOSTED><UBS.CHKAMTSUM>1'234.05</UBS.CHKAMTSUM>")
            << true << QList<qint64>{-1, -1, -1, -1, -1, -1} << QString() << QDate() << QString();
        QTest::newRow("html page") << QByteArray("<html><body>Wartungsarbeiten</body></html>") << true
                                   << QList<qint64>{-1, -1, -1, -1, -1, -1} << QString() << QDate()
                                   << QString();
    }
    void uploadResults()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, iso);
        QFETCH(QList<qint64>, counts);
        QFETCH(QString, fileName);
        QFETCH(QDate, posted);
        QFETCH(QString, total);
        const ZVNXMLParserUBS reader(answer, iso);
        QCOMPARE((QList<qint64>{reader.dtaTransmittedPaymentsCount(), reader.dtaOkPaymentsCount(),
                                reader.dtaBadPaymentsCount(), reader.dtaToSignPaymentsCount(),
                                reader.dtaBeneficiariesToConfirmCount(),
                                reader.dtaPaymentsWithModifiedDatesCount()}),
                 counts);
        QCOMPARE(reader.fileName(), fileName);
        QCOMPARE(reader.dtaDatePosted().date(), posted);
        const std::optional<Decimal> sum = reader.dtaTotal();
        QCOMPARE(sum ? sum->toString() : QString(), total);
    }

    // --- camt.053

    void camtLists_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("records"); // null: not a list
        const char* checking = "<BANKID>230</BANKID><ACCTID>0230-1.01</ACCTID><ACCTTYPE>CHECKING</ACCTTYPE>";
        QTest::newRow("two files of one account")
            << ubsrt_camtList(
                   checking,
                   "<UBS.CAMTINFO><UBS.CAMTORDERTYPE>Z53</UBS.CAMTORDERTYPE><UBS.CAMTID>A1</UBS.CAMTID>"
                   "<UBS.FILENAME>f1.xml</UBS.FILENAME><DTSTART>20240101</DTSTART><DTEND>20240131</DTEND>"
                   "<TOTALAMT>10.00</TOTALAMT></UBS.CAMTINFO>"
                   "<UBS.CAMTINFO><UBS.CAMTORDERTYPE>Z53</UBS.CAMTORDERTYPE><UBS.CAMTID>A2</UBS.CAMTID>"
                   "<UBS.FILENAME>f2.xml</UBS.FILENAME></UBS.CAMTINFO>")
            << R"([{"acctid":"0230-1.01","bankid":"230","ubscamtids":{)"
               R"("A1":{"dtend":"20240131","dtstart":"20240101","totalamt":"10.00","ubscamtid":"A1","ubsfilename":"f1.xml"},)"
               R"("A2":{"ubscamtid":"A2","ubsfilename":"f2.xml"}},"ubsfilenames":{)"
               R"("f1.xml":{"dtend":"20240131","dtstart":"20240101","totalamt":"10.00","ubscamtid":"A1","ubsfilename":"f1.xml"},)"
               R"("f2.xml":{"ubscamtid":"A2","ubsfilename":"f2.xml"}}}])";
        QTest::newRow("other order type")
            << ubsrt_camtList(checking, "<UBS.CAMTINFO><UBS.CAMTORDERTYPE>Z54</UBS.CAMTORDERTYPE>"
                                        "<UBS.CAMTID>B</UBS.CAMTID></UBS.CAMTINFO>")
            << "[]";
        QTest::newRow("other account type")
            << ubsrt_camtList("<BANKID>230</BANKID><ACCTID>9</ACCTID><ACCTTYPE>SAVINGS</ACCTTYPE>",
                              "<UBS.CAMTINFO><UBS.CAMTORDERTYPE>Z53</UBS.CAMTORDERTYPE></UBS.CAMTINFO>")
            << "[]";
        QTest::newRow("no account id")
            << ubsrt_camtList("<BANKID>230</BANKID><ACCTTYPE>CHECKING</ACCTTYPE>",
                              "<UBS.CAMTINFO><UBS.CAMTORDERTYPE>Z53</UBS.CAMTORDERTYPE>"
                              "<UBS.FILENAME>n.xml</UBS.FILENAME></UBS.CAMTINFO>")
            << R"([{"bankid":"230","ubscamtids":{},"ubsfilenames":{"n.xml":{"ubsfilename":"n.xml"}}}])";
        QTest::newRow("no files") << ubsrt_camtList(checking, "") << "[]";
        QTest::newRow("not XML") << QByteArray("<<<") << QString();
        QTest::newRow("empty") << QByteArray() << QString();
    }
    void camtLists()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, records);
        const std::optional<QVariantList> list = ZVNXMLParserUBS(answer).camt053FileListInfos();
        QCOMPARE(list ? ubsrt_json(*list) : QString(), records);
    }

    void camtFiles_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("info"); // null: not a file answer
        const QByteArray account = "<BANKACCTFROM><BANKID>230</BANKID><ACCTID>7</ACCTID>"
                                   "<ACCTTYPE>CHECKING</ACCTTYPE></BANKACCTFROM>";
        QTest::newRow("two ids")
            << ubsrt_camtFile(account +
                              "<UBS.CAMTORDERTYPE>Z53</UBS.CAMTORDERTYPE><UBS.CAMT>UEsDBA==</UBS.CAMT>"
                              "<UBS.CAMTID>X</UBS.CAMTID><UBS.CAMTID>Y</UBS.CAMTID>")
            << R"({"acctid":"7","bankid":"230","ubscamt":"UEsDBA==","ubscamtids":["X","Y"]})";
        QTest::newRow("other order type")
            << ubsrt_camtFile(account + "<UBS.CAMTORDERTYPE>Z54</UBS.CAMTORDERTYPE>") << "{}";
        QTest::newRow("other account type")
            << ubsrt_camtFile("<BANKACCTFROM><ACCTTYPE>SAVINGS</ACCTTYPE></BANKACCTFROM>") << "{}";
        QTest::newRow("no content")
            << ubsrt_camtFile(account +
                              "<UBS.CAMTORDERTYPE>Z53</UBS.CAMTORDERTYPE><UBS.CAMTID>X</UBS.CAMTID>")
            << QString();
        QTest::newRow("no id")
            << ubsrt_camtFile(account + "<UBS.CAMTORDERTYPE>Z53</UBS.CAMTORDERTYPE><UBS.CAMT>A</UBS.CAMT>")
            << QString();
        QTest::newRow("no order type") << ubsrt_camtFile(account) << QString();
        QTest::newRow("no account") << ubsrt_camtFile("") << QString();
    }
    void camtFiles()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, info);
        const std::optional<QVariantMap> file = ZVNXMLParserUBS(answer).camt053FileInfo();
        QCOMPARE(file ? ubsrt_json(*file) : QString(), info);
    }

    // --- E-documents

    void eDocuments_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("contents"); // the content reader, else the list reader
        QTest::addColumn<QString>("entries");
        QTest::addColumn<QString>("errorType"); // null: no error record
        QTest::addColumn<int>("errorsCount");
        QTest::newRow("two of three records without id")
            << ubsrt_eDocList(
                   "<UBS.EDOCREC><UBS.EDOCNAME>a</UBS.EDOCNAME></UBS.EDOCREC>"
                   "<UBS.EDOCREC><UBS.EDOCRETAINEDID>R1</UBS.EDOCRETAINEDID><UBS.EDOCNAME>Auszug</"
                   "UBS.EDOCNAME>"
                   "<DTINSERT>20240201</DTINSERT><ACCTID>0230-1.01</ACCTID><UBS.HOLDER>A</UBS.HOLDER>"
                   "<UBS.EDOCSIZE>1200</UBS.EDOCSIZE></UBS.EDOCREC>"
                   "<UBS.EDOCREC><UBS.EDOCSTATUS>NEW</UBS.EDOCSTATUS></UBS.EDOCREC>")
            << false
            << R"({"R1":{"ACCTID":"0230-1.01","DTINSERT":"20240201","UBSEDOCNAME":"Auszug","UBSEDOCRETAINEDID":"R1",)"
               R"("UBSEDOCSIZE":"1200","UBSHOLDER":"A"}})"
            << "multiple errors" << 2;
        QTest::newRow("the later of one id")
            << ubsrt_eDocList(
                   "<UBS.EDOCREC><UBS.EDOCRETAINEDID>R</UBS.EDOCRETAINEDID><ROOTID>1</ROOTID></UBS.EDOCREC>"
                   "<UBS.EDOCREC><UBS.EDOCRETAINEDID>R</UBS.EDOCRETAINEDID><ROOTID>2</ROOTID></UBS.EDOCREC>")
            << false << R"({"R":{"ROOTID":"2","UBSEDOCRETAINEDID":"R"}})" << QString() << 0;
        QTest::newRow("empty list") << ubsrt_eDocList("") << false << "{}" << QString() << 0;
        QTest::newRow("unreadable list") << QByteArray("\x01\x02") << false << "{}"
                                         << "global error" << 0;
        QTest::newRow("contents") << ubsrt_eDocContents(
                                         "<UBS.EDOC><UBS.EDOCRETAINEDID>R1</UBS.EDOCRETAINEDID>"
                                         "<UBS.EDOCCONTENT>JVBERi0=</UBS.EDOCCONTENT></UBS.EDOC>"
                                         "<UBS.EDOC><UBS.EDOCRETAINEDID>R2</UBS.EDOCRETAINEDID></UBS.EDOC>"
                                         "<UBS.EDOC><UBS.EDOCCONTENT>x</UBS.EDOCCONTENT></UBS.EDOC>")
                                  << true << R"({"R1":"JVBERi0="})"
                                  << "multiple errors" << 1;
        QTest::newRow("unreadable contents") << QByteArray() << true << "{}"
                                             << "global error" << 0;
    }
    void eDocuments()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, contents);
        QFETCH(QString, entries);
        QFETCH(QString, errorType);
        QFETCH(int, errorsCount);
        const ZVNXMLParserUBS reader(answer);
        QVariantMap error;
        const QVariantMap found = contents ? reader.eDocumentsGetErrorDictionary(&error)
                                           : reader.eDocumentsInfosGetErrorDictionary(&error);
        QCOMPARE(ubsrt_json(found), entries);
        QCOMPARE(error.value(QStringLiteral("type")).toString(), errorType.isNull() ? QString() : errorType);
        if (!errorType.isNull())
            QCOMPARE(error.value(QStringLiteral("title")).toString(),
                     localizedMiscString(QStringLiteral("eDocumentParsingError")));
        QCOMPARE(error.value(QStringLiteral("errorsCount")).toInt(), errorsCount);
    }

    // --- Answers that are not what was asked for

    void brokenAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("hasDocument");
        QTest::addColumn<QString>("root");
        QTest::newRow("html page") << QByteArray("<!DOCTYPE html><html><head><title>Login</title></head>"
                                                 "<body><p>Bitte melden Sie sich an</p></body></html>")
                                   << true << "html";
        QTest::newRow("another root")
            << QByteArray("<?xml version=\"1.0\"?><Document><STATUS><CODE>1</CODE></STATUS></Document>")
            << true << "Document";
        QTest::newRow("truncated OFX")
            << ubsrt_ofx("<SIGNONMSGSRSV1><SONRS><STATUS><CODE>0</CODE>").left(70) << true << "OFX";
        // No entity is expanded and nothing outside the answer is read.
        QTest::newRow("external entity")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE Gui [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                          "<Gui target=\"https://a.example/\"><GuiElem name=\"errorcode\" "
                          "value=\"1\">&x;</GuiElem></Gui>")
            << true << "Gui";
        QTest::newRow("entity bomb")
            << QByteArray(
                   "<?xml version=\"1.0\"?><!DOCTYPE Gui [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;"
                   "&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
                   "<Gui><GuiElem name=\"errorcode\" value=\"1\">&c;&c;&c;&c;&c;&c;</GuiElem></Gui>")
            << true << "Gui";
        QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << false << QString();
        QByteArray oversize = ubsrt_ofx("<STATUS><CODE>1</CODE><SEVERITY>ERROR</SEVERITY></STATUS>");
        oversize.append(QByteArray(ZVNXMLParserUBS::maximumAnswerSize, ' '));
        QTest::newRow("oversize") << oversize << false << QString();
    }
    void brokenAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, hasDocument);
        QFETCH(QString, root);
        ZVNErrorsReporting::sharedErrorsReporting().clear();
        const ZVNXMLParserUBS reader(answer);
        QCOMPARE(reader.xmlDocument().has_value(), hasDocument);
        QCOMPARE(reader.rootName(), root);
        if (!hasDocument) {
            // The reason is kept and logged, without the answer's bytes.
            QVERIFY(!reader.xmlParserError().isEmpty());
            const QString logged = ZVNErrorsReporting::sharedErrorsReporting().allReportsForHelpDesk();
            QVERIFY2(logged.contains(QLatin1String("ZVNXMLParser error")), qPrintable(logged.left(400)));
            QVERIFY(!logged.contains(QLatin1String("IHDR")));
        }
        QCOMPARE(reader.ofxStatusCodeGetMessage(nullptr), qint64(0));
        QVERIFY(reader.accountsInfosList().isEmpty());
        QVERIFY(reader.target().isNull() || root == QLatin1String("Gui"));
        QCOMPARE(reader.dtaBadPaymentsCount(), qint64(-1));
        QCOMPARE(reader.finalBalance().toString(), QStringLiteral("0"));
        const QString text = reader.errorMessage();
        QVERIFY2(!text.contains(QLatin1String("root:")), qPrintable(text));
        QVERIFY2(text.size() < 1000, qPrintable(QString::number(text.size())));
        QVariantMap error;
        QVERIFY(reader.eDocumentsInfosGetErrorDictionary(&error).isEmpty());
        QCOMPARE(error.isEmpty(), hasDocument);
    }

    // --- The connector's settings and request conventions

    void language_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::newRow("french") << "french"
                                << "FRE";
        QTest::newRow("german") << "german"
                                << "GER";
        QTest::newRow("italian") << "italian"
                                 << "ITA";
        QTest::newRow("english") << "english"
                                 << "ENG";
        QTest::newRow("other") << "romansh"
                               << "GER";
        QTest::newRow("capitalised") << "French"
                                     << "GER";
    }
    void language()
    {
        QFETCH(QString, name);
        QFETCH(QString, code);
        QCOMPARE(ZVNConnectorUBS::languageForInterfaceLanguageName(name), code);
    }

    void settings()
    {
        const ZVNConnectorUBS connector;
        QCOMPARE(connector.bank(), QStringLiteral("UBS"));
        QCOMPARE(connector.bankLong(), QStringLiteral("UBS"));
        QCOMPARE(connector.timeoutInterval(), 120.0);
        QCOMPARE(connector.zolVanName(), QStringLiteral("ZOLVAN"));
        QCOMPARE(connector.zolVanVersion(), QStringLiteral("460"));
        QVERIFY(!connector.hasDongle());
        QVERIFY(!connector.wantsDongle());
        QVERIFY(!connector.needsPasswordField());
        QVERIFY(!connector.wantsCamt053Downloads());
        QVERIFY(!connector.wantsEDocuments());
        QVERIFY(!connector.mayLog());
        QVERIFY(connector.isPasswordValid(QString()));
        QCOMPARE(ZVNConnectorUBS::ofxISOStringEncoding(), QStringLiteral("UTF-8"));
        QCOMPARE(ZVNConnectorUBS::ofxISOStringEncodingForEncoding(TextEncoding::Encoding::Windows1250),
                 QStringLiteral("windows-1250"));
        QCOMPARE(ZVNConnectorUBS::ofxISOStringEncodingForEncoding(TextEncoding::Encoding::MacRoman),
                 QStringLiteral("UTF-8"));
        for (const char* key : {"loginLabel-UBS", "passwordLabel-UBS"})
            QVERIFY2(connector.loginLabel() != QLatin1String(key) &&
                         connector.passwordLabel() != QLatin1String(key),
                     key);
    }

    // The hosts come from configuration; a login target is followed only to them, over https.
    void hosts_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("service host") << "https://ofx.ubs-test.ch:8443/ofx/session" << true;
        QTest::newRow("service host, upper case") << "https://OFX.ubs-test.ch:8443/x" << true;
        QTest::newRow("second host") << "https://ofx2.ubs-test.ch/ofx/session" << true;
        QTest::newRow("plain http") << "http://ofx.ubs-test.ch:8443/ofx/session" << false;
        QTest::newRow("other port") << "https://ofx.ubs-test.ch/ofx/session" << false;
        QTest::newRow("other host") << "https://ofx.ubs-test.ch.evil.example:8443/" << false;
        QTest::newRow("user info") << "https://me@ofx.ubs-test.ch:8443/" << false;
        QTest::newRow("relative") << "/ofx/session" << false;
        QTest::newRow("empty") << "" << false;
    }
    void hosts()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        ServiceHosts configured;
        QString error;
        QVERIFY2(configured.setAddress(ZVNConnector::serviceHostsKeyForBank(QStringLiteral("UBS")),
                                       QUrl(QStringLiteral("https://ofx.ubs-test.ch:8443/other/")), &error),
                 qPrintable(error));
        QVERIFY2(
            configured.setAddress(ZVNConnector::serviceHostsKeyForBank(ZVNConnectorUBS::secondHostKeyCode()),
                                  QUrl(QStringLiteral("https://ofx2.ubs-test.ch")), &error),
            qPrintable(error));
        QVERIFY2(configured.save(&error), qPrintable(error));
        const ZVNConnectorUBS connector;
        const QString base = connector.baseURLString();
        const bool isAllowed = connector.isUBSServiceURL(QUrl(url));
        const QStringList cookies = connector.cookiesDomains();
        const QStringList redirects = connector.redirectAllowList();
        QFile::remove(ServiceHosts::filePath());
        QCOMPARE(base, QStringLiteral("https://ofx.ubs-test.ch:8443/ofx/2_1_1/"));
        QCOMPARE(isAllowed, allowed);
        QCOMPARE(cookies, (QStringList{"ofx.ubs-test.ch", "ofx2.ubs-test.ch"}));
        QCOMPARE(redirects, QStringList{"ofx2.ubs-test.ch"});
        QCOMPARE(ZVNConnectorUBS().baseURLString(), QStringLiteral("https://ubs.ofx.invalid/ofx/2_1_1/"));
    }

    // The request document: declaration, sign-on in the bank's order, then the message set; texts escaped.
    void ofxRequestDocument()
    {
        ZVNConnectorUBS connector;
        connector.setLoginID(QStringLiteral("4711 <&> \"x\""));
        XmlElement messageSet(QStringLiteral("SIGNUPMSGSRQV1"));
        messageSet.addElement(QStringLiteral("ACCTINFOTRNRQ"))
            .add(QStringLiteral("TRNUID"), QStringLiteral("T1"));
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        const QByteArray data = connector.ofxRequestData(messageSet);
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);
        QVERIFY2(
            data.startsWith(
                "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?><OFX><SIGNONMSGSRQV1><SONRQ>"
                "<DTCLIENT>"),
            data.constData());
        QVERIFY2(data.endsWith("<APPVER>460</APPVER></SONRQ></SIGNONMSGSRQV1><SIGNUPMSGSRQV1><ACCTINFOTRNRQ>"
                               "<TRNUID>T1</TRNUID></ACCTINFOTRNRQ></SIGNUPMSGSRQV1></OFX>"),
                 data.constData());
        QString error;
        const std::optional<XmlDocument> document = XmlDocument::parse(data, &error);
        QVERIFY2(document, qPrintable(error));
        QCOMPARE(document->rootElement().localName(), QStringLiteral("OFX"));
        QStringList order;
        for (const XmlNode& child : document->rootElement().children())
            order << child.localName();
        QCOMPARE(order, (QStringList{"SIGNONMSGSRQV1", "SIGNUPMSGSRQV1"}));
        order.clear();
        for (const XmlNode& child :
             document->firstNode(QStringLiteral("/OFX/SIGNONMSGSRQV1/SONRQ")).children())
            order << child.localName() + QLatin1Char('=') + child.text();
        QCOMPARE(order.size(), 5);
        QCOMPARE(order.mid(1),
                 (QStringList{QStringLiteral("USERID=4711 <&> \"x\""), "LANGUAGE=" + connector.language(),
                              "APPID=ZOLVAN", "APPVER=460"}));
        // The client's time on the 24-hour clock.
        QVERIFY(order.first().startsWith(QLatin1String("DTCLIENT=")));
        const QDateTime stamp = DateFormat::parse(order.first().mid(9), QStringLiteral("yyyyMMddHHmmss"));
        QVERIFY2(stamp >= before.addMSecs(-before.time().msec()) && stamp <= after,
                 qPrintable(order.first()));
        QCOMPARE(document->lastText(QStringLiteral("/OFX/SIGNUPMSGSRQV1/ACCTINFOTRNRQ/TRNUID")),
                 QStringLiteral("T1"));
    }

    // The contract number and the challenge answers never reach a log in clear.
    void maskedFields_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("secret");
        QTest::newRow("challenge answer form") << "s=1&response1=12&response2=34&response3=56&response4=78"
                                               << "12|34|56|78";
        QTest::newRow("contract form") << "step=1&isiwebuserid=87654321"
                                       << "87654321";
        QTest::newRow("sign-on") << "<SONRQ><DTCLIENT>1</DTCLIENT><USERID>87654321</USERID></SONRQ>"
                                 << "87654321";
    }
    void maskedFields()
    {
        QFETCH(QString, text);
        QFETCH(QString, secret);
        const ZVNConnectorUBS connector;
        const QString masked = connector.masker().masked(text);
        for (const QString& part : secret.split(QLatin1Char('|')))
            QVERIFY2(!masked.contains(QLatin1Char('=') + part) && !masked.contains(QLatin1Char('>') + part),
                     qPrintable(masked));
        QVERIFY2(masked.contains(ZVNSecretMasker::mask()), qPrintable(masked));
    }

    // Without a challenge screen's target on the bank's hosts no OFX request leaves: the caller hears of a
    // request that could not be sent, after the call returned.
    void noRequestOffTheBankHosts()
    {
        zvtest::UBSTestBank connector;
        int answers = 0;
        HttpResponse answer;
        connector.postOFXRequest(QByteArrayLiteral("<OFX/>"), ZVNConnectorUBS::ofxAPIHeaders(true),
                                 QStringLiteral("test"), [&](const HttpResponse& response) {
                                     ++answers;
                                     answer = response;
                                 });
        QCOMPARE(answers, 0);
        QTRY_COMPARE(answers, 1);
        QCOMPARE(answer.error, HttpErrorKind::InvalidRequest);
        QCOMPARE(answer.errorString, localizedMiscString(QStringLiteral("UBSRequestOffServiceHosts")));
        QVERIFY(answer.errorString != QLatin1String("UBSRequestOffServiceHosts"));
        QVERIFY(!answer.mayHaveReachedServer());
        QVERIFY(!connector.hasUrlSession());
    }

    // --- E-document file names

    void eDocumentFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("ibans");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("iban");
        const QStringList ibans{"CH93 0076 2011 6238 5295 7", "CH56 0483 5012 3456 7800 9"};
        QTest::newRow("date and account before the key")
            << "Konto_623852957_releve_20240131ABCDEFGHIJKL.pdf" << ibans << QDate(2024, 1, 31)
            << "CH9300762011623852957";
        QTest::newRow("account tail only inside the key")
            << "releve_mensuel_20240131623852957XYZ.pdf" << ibans << QDate(2024, 1, 31) << QString();
        QTest::newRow("two accounts, the first in order wins")
            << "x_623852957_345678009_20240131ABCDEFGHIJKL.pdf" << QStringList{ibans.at(1), ibans.at(0)}
            << QDate(2024, 1, 31) << "CH5604835012345678009";
        QTest::newRow("no day 30 February")
            << "a_b_20240230ABCDEFGHIJKL.pdf" << ibans << QDate() << QString();
        QTest::newRow("year not completed")
            << "a_b_00240131ABCDEFGHIJKL.pdf" << ibans << QDate() << QString();
        QTest::newRow("digits of another script")
            << QString::fromUtf8("a_b_٢٠٢٤٠١٣١ABCDEFGHIJKL.pdf") << ibans << QDate() << QString();
        QTest::newRow("key of 19 characters")
            << "a_b_20240131ABCDEFGHIJK.pdf" << ibans << QDate() << QString();
        QTest::newRow("one part is all key")
            << "20240131623852957XYZ.pdf" << ibans << QDate(2024, 1, 31) << QString();
    }
    void eDocumentFileNames()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, ibans);
        QFETCH(QDate, date);
        QFETCH(QString, iban);
        const ZVNEDocumentRulesUBS& rules = ZVNEDocumentRulesUBS::rules();
        QCOMPARE(rules.dateInEDocumentsFileName(name).date(), date);
        QCOMPARE(ZVNEDocumentRulesUBS::ibanInFileNameAmong(name, ibans), iban);
    }
};

ZV_TEST_CLASS(TestUBSReader)
#include "tst_UBSReader.moc"
