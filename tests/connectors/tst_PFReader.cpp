// The PostFinance answer reader: the line split with its composed lines, the flat values and their
// entities, the login and file lists, the file cut out of a download answer (bytes kept exactly, no file
// written, the error log told only the size and the missing marker), the upload verdict, the last login,
// answers that are not UTF-8, and every accessor's value when nothing was read. Beside it the connector's
// request conventions: its addresses from the configured hosts, the language number, and the form post
// as the bank reads it (Windows-1252, the password in UTF-8, nothing sent for a character the code page
// lacks), against the local peer.
#include "ConnectorSheetRecorder.h"
#include "ConnectorsPeerRun.h"
#include "HttpsPeer.h"
#include "PFTestBank.h"
#include "TestMain.h"
#include "TestTimeZone.h"
#include "connectors/postfinance/PFResponseParser.h"
#include "foundation/PathUtilities.h"
#include "foundation/ServiceHosts.h"
#include "foundation/ZVNErrorsReporting.h"
#include "model/MyAccount.h"
#include "platform/HttpSession.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <optional>

namespace {

// The lines of an answer written with "|" between them.
QByteArray pfrt_answer(const char* lines)
{
    return QByteArray(lines).replace('|', '\n');
}

PFResponseParser pfrt_read(const QByteArray& answer, const QString& type, bool* parsed = nullptr)
{
    PFResponseParser reader(answer, type);
    const bool ok = reader.parse();
    if (parsed)
        *parsed = ok;
    return reader;
}

// A file entry as "FILE_NAME/FILE_FORMAT/FILETYP/AUNR/ERSTELLDATUM".
QString pfrt_entryText(const QVariant& entry)
{
    const QVariantMap map = entry.toMap();
    QStringList parts;
    for (const char* key : {"FILE_NAME", "FILE_FORMAT", "FILETYP", "AUNR", "ERSTELLDATUM"})
        parts << map.value(QLatin1String(key)).toString();
    return parts.join(QLatin1Char('/'));
}

// Bytes that look like a small PDF: binary bytes, NULs, a CR LF, and texts that resemble the markers.
QByteArray pfrt_pdfBytes()
{
    static const char tail[] = "\xFF\xFE stream BEGIN_ END_FIL \x00\x01\n%%EOF";
    QByteArray pdf("%PDF-1.4\n%\xE2\xE3\xCF\xD3\r\n1 0 obj\n<< /Type /Catalog >>\nendobj\n");
    pdf.append('\0');
    pdf.append(tail, qsizetype(sizeof(tail) - 1));
    return pdf;
}

} // namespace

class TestPFReader : public QObject
{
    Q_OBJECT

private slots:
    // The text is cut at every line-break character; a line holding a marker not at its start, or a
    // marker with an unknown tag, is cut in two at the first full tag of the table; the rest after a
    // marker further in is dropped.
    void linesInString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("plain block") << QStringLiteral("BEGIN_SESS_ID\n4711\nEND_SESS_ID")
                                     << QStringList{"BEGIN_SESS_ID", "4711", "END_SESS_ID"};
        QTest::newRow("CR LF leaves an empty line") << QStringLiteral("a\r\nb") << QStringList{"a", "", "b"};
        QTest::newRow("other line breaks")
            << QStringLiteral("a\u2028b\u0085c\fd") << QStringList{"a", "b", "c", "d"};
        QTest::newRow("value then closing")
            << QStringLiteral("123END_NBR_OF_FILES") << QStringList{"123", "END_NBR_OF_FILES"};
        QTest::newRow("opening then value")
            << QStringLiteral("BEGIN_FILEabc") << QStringList{"BEGIN_FILE", "abc"};
        QTest::newRow("text after marker dropped")
            << QStringLiteral("xyzEND_FILEabc") << QStringList{"xyz", "END_FILE"};
        QTest::newRow("shorter tag wins")
            << QStringLiteral("xyzEND_FILE_NAME") << QStringList{"xyz", "END_FILE"};
        QTest::newRow("split part not examined again")
            << QStringLiteral("BEGIN_FILEEND_SESS_IDx") << QStringList{"BEGIN_FILE", "END_SESS_IDx"};
        QTest::newRow("unknown tag stays")
            << QStringLiteral("BEGIN_NOTHING\nEND_NOTHING") << QStringList{"BEGIN_NOTHING", "END_NOTHING"};
        QTest::newRow("empty text") << QStringLiteral("") << QStringList{""};
    }
    void linesInString()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(PFResponseParser::linesInString(text), lines);
    }

    // The flat values of every answer: the lines between the markers, joined and trimmed; the entities of
    // the bank's messages decoded; a later block replaces an earlier one.
    void standardValues_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<qint64>("errorCode");
        QTest::addColumn<QString>("errorMessage");
        QTest::addColumn<QString>("sessionID");
        QTest::newRow("empty") << QByteArray() << qint64(-1) << QString() << QString();
        QTest::newRow("session id") << pfrt_answer("BEGIN_SESS_ID|4711|END_SESS_ID") << qint64(-1)
                                    << QString() << QStringLiteral("4711");
        QTest::newRow("two lines joined, trimmed")
            << pfrt_answer("BEGIN_ERROR_NUMB|7|END_ERROR_NUMB|BEGIN_ERROR_MSG|  first|second  |END_ERROR_MSG")
            << qint64(7) << QStringLiteral("first\nsecond") << QString();
        QTest::newRow("empty error number is 0")
            << pfrt_answer("BEGIN_ERROR_NUMB|END_ERROR_NUMB") << qint64(0) << QString() << QString();
        QTest::newRow("text error number is 0")
            << pfrt_answer("BEGIN_ERROR_NUMB|none|END_ERROR_NUMB") << qint64(0) << QString() << QString();
        QTest::newRow("entities in the message")
            << pfrt_answer("BEGIN_ERROR_NUMB|12|END_ERROR_NUMB|BEGIN_ERROR_MSG|Konto &amp; Vertrag "
                           "ung&uuml;ltig: &amp;lt;x&gt;|END_ERROR_MSG")
            << qint64(12) << QStringLiteral("Konto & Vertrag ungültig: &lt;x>") << QString();
        QTest::newRow("composed closing line") << pfrt_answer("BEGIN_SESS_ID|4711END_SESS_ID") << qint64(-1)
                                               << QString() << QStringLiteral("4711");
        QTest::newRow("later block replaces")
            << pfrt_answer("BEGIN_SESS_ID|1|END_SESS_ID|BEGIN_SESS_ID|2|END_SESS_ID") << qint64(-1)
            << QString() << QStringLiteral("2");
        QTest::newRow("value holding END_ is taken for a closing line")
            << pfrt_answer("BEGIN_ERROR_NUMB|3|END_ERROR_NUMB|BEGIN_ERROR_MSG|SEND_NOW|END_ERROR_MSG")
            << qint64(3) << QStringLiteral("") << QString();
        QTest::newRow("not UTF-8 gives nothing")
            << QByteArray("BEGIN_ERROR_NUMB\n5\nEND_ERROR_NUMB\nBEGIN_SESS_ID\n\xFF\xFE\nEND_SESS_ID")
            << qint64(-1) << QString() << QString();
        QTest::newRow("CR LF answer") << QByteArray("BEGIN_SESS_ID\r\n4711\r\nEND_SESS_ID\r\n") << qint64(-1)
                                      << QString() << QStringLiteral("4711");
    }
    void standardValues()
    {
        QFETCH(QByteArray, answer);
        QFETCH(qint64, errorCode);
        QFETCH(QString, errorMessage);
        QFETCH(QString, sessionID);
        bool parsed = false;
        const PFResponseParser reader = pfrt_read(answer, PFResponseParser::authRequestResponse(), &parsed);
        QVERIFY(parsed);
        QCOMPARE(reader.errorCode(), errorCode);
        QCOMPARE(reader.errorMessage(), errorMessage);
        QCOMPARE(reader.errorMessage().isNull(), errorMessage.isNull());
        QCOMPARE(reader.sessionID(), sessionID);
    }

    // Nothing read: each accessor's default, whatever the answer type; an unknown type does not parse.
    void defaultsOfEveryType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("parses");
        QTest::newRow("auth") << PFResponseParser::authRequestResponse() << true;
        QTest::newRow("receipt") << PFResponseParser::currentFileDownloadReceiptResponse() << true;
        QTest::newRow("login") << PFResponseParser::loginRequestResponse() << true;
        QTest::newRow("list") << PFResponseParser::mt940GetFilesListResponse() << true;
        QTest::newRow("download") << PFResponseParser::mt940DownloadFileResponse() << false;
        QTest::newRow("upload") << PFResponseParser::dtaUploadFileResponse() << false;
        QTest::newRow("e-bill list") << PFResponseParser::eBillGetFileListResponse() << true;
        QTest::newRow("e-bill file") << PFResponseParser::eBillDownloadFileResponse() << true;
        QTest::newRow("unknown") << QStringLiteral("somethingElse") << false;
    }
    void defaultsOfEveryType()
    {
        QFETCH(QString, type);
        QFETCH(bool, parses);
        for (const QByteArray& answer : {QByteArray(), QByteArray("just text\n")}) {
            PFResponseParser reader(answer, type);
            QCOMPARE(reader.parse(), parses);
            QCOMPARE(reader.responseType(), type);
            QCOMPARE(reader.errorCode(), qint64(-1));
            QVERIFY(reader.errorMessage().isNull());
            QVERIFY(reader.challenge().isNull());
            QVERIFY(reader.temporarySessionID().isNull());
            QVERIFY(reader.sessionID().isNull());
            QVERIFY(reader.fidoKey().isNull());
            QVERIFY(!reader.lastLogin().isValid());
            QVERIFY(reader.filesToDownload().isEmpty());
            QVERIFY(reader.fileData().isNull());
            QVERIFY(!reader.dtaFileUploadedOK());
            QCOMPARE(reader.numberOfFiles(), qint64(0));
            QVERIFY(reader.eBillAccounts().isEmpty());
            QVERIFY(reader.billers().isEmpty());
            QVERIFY(reader.eBillsInfos().isEmpty());
            QVERIFY(reader.eBillAsDictionary().isEmpty());
        }
    }

    // The first login step's answer and the polls: the flat values, and the e-bill accounts and billers
    // as records closed by their closing lines.
    void loginAnswer()
    {
        const QByteArray answer = pfrt_answer(
            "BEGIN_HEADER|BEGIN_ERROR_NUMB|0|END_ERROR_NUMB|END_HEADER|BEGIN_DATA|BEGIN_SESS_TEMP_ID|T-77|"
            "END_SESS_TEMP_ID|BEGIN_CHALLENGE|12 34 56|END_CHALLENGE|BEGIN_FIDO_KEY| AB-CD |END_FIDO_KEY|"
            "BEGIN_LAST_LOGIN|20240305141500|END_LAST_LOGIN|BEGIN_EBILL_ACCOUNT|BEGIN_EBILL_ACCOUNT_ID|E1|"
            "END_EBILL_ACCOUNT_ID|BEGIN_EBILL_ACCOUNT_NAME|Privat|END_EBILL_ACCOUNT_NAME|END_EBILL_ACCOUNT|"
            "BEGIN_BILLER|BEGIN_BILLER_ID|B9|END_BILLER_ID|END_BILLER|END_DATA");
        bool parsed = false;
        const PFResponseParser reader = pfrt_read(answer, PFResponseParser::loginRequestResponse(), &parsed);
        QVERIFY(parsed);
        QCOMPARE(reader.errorCode(), qint64(0));
        QCOMPARE(reader.temporarySessionID(), QStringLiteral("T-77"));
        QCOMPARE(reader.challenge(), QStringLiteral("12 34 56"));
        QCOMPARE(reader.fidoKey(), QStringLiteral("AB-CD"));
        QVERIFY(reader.sessionID().isNull());
        const QVariantList accounts = reader.eBillAccounts();
        QCOMPARE(accounts.size(), 1);
        QCOMPARE(accounts.first().toMap(),
                 (QVariantMap{{"EBILL_ACCOUNT_ID", "E1"}, {"EBILL_ACCOUNT_NAME", "Privat"}}));
        QCOMPARE(reader.billers().size(), 1);
        QCOMPARE(reader.billers().first().toMap(), (QVariantMap{{"BILLER_ID", "B9"}}));
    }

    // LAST_LOGIN "yyyyMMddHHmmss" to the minute in the local zone (14:15 stays 14:15); any other length,
    // or a character that is no digit, gives no date.
    void lastLogin_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("local");
        QTest::newRow("afternoon") << QStringLiteral("20240305141559")
                                   << QStringLiteral("2024-03-05 14:15:00");
        QTest::newRow("morning") << QStringLiteral("20231231020700") << QStringLiteral("2023-12-31 02:07:00");
        QTest::newRow("12 digits") << QStringLiteral("202403051415") << QString();
        QTest::newRow("15 digits") << QStringLiteral("202403051415000") << QString();
        QTest::newRow("letters") << QStringLiteral("2024-03-05T14:") << QString();
        QTest::newRow("absent") << QString() << QString();
    }
    void lastLogin()
    {
        QFETCH(QString, value);
        QFETCH(QString, local);
        const zvtest::TimeZoneScope zone("America/New_York");
        QByteArray answer = "BEGIN_ERROR_NUMB\n0\nEND_ERROR_NUMB\n";
        if (!value.isNull())
            answer += "BEGIN_LAST_LOGIN\n" + value.toLatin1() + "\nEND_LAST_LOGIN\n";
        const PFResponseParser reader = pfrt_read(answer, PFResponseParser::authRequestResponse());
        const QDateTime date = reader.lastLogin();
        if (local.isNull()) {
            QVERIFY(!date.isValid());
            return;
        }
        QVERIFY(date.isValid());
        QCOMPARE(date.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), local);
    }

    // The file list: one entry per BEGIN_FILE ... END_FILE, each field the line after its opening line as
    // it stands (untrimmed, whatever it holds); unknown fields ignored.
    void fileList_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<qint64>("numberOfFiles");
        QTest::newRow("two files")
            << pfrt_answer(
                   "BEGIN_ERROR_NUMB|0|END_ERROR_NUMB|BEGIN_NBR_OF_FILES|2|END_NBR_OF_FILES|"
                   "BEGIN_FILE|BEGIN_FILE_NAME|camt053_CH9300762011623852957.xml|END_FILE_NAME|"
                   "BEGIN_FILE_FORMAT|8|END_FILE_FORMAT|BEGIN_FILETYP|2|END_FILETYP|BEGIN_AUNR|991|END_AUNR|"
                   "BEGIN_ERSTELLDATUM|05.03.2024 10:11:12|END_ERSTELLDATUM|BEGIN_SESS_EXIT|x|END_SESS_EXIT|"
                   "END_FILE|BEGIN_FILE|BEGIN_FILE_NAME|rep_20240305_x.pdf|END_FILE_NAME|"
                   "BEGIN_FILE_FORMAT|3|END_FILE_FORMAT|END_FILE")
            << QStringList{"camt053_CH9300762011623852957.xml/8/2/991/05.03.2024 10:11:12",
                           "rep_20240305_x.pdf/3///"}
            << qint64(2);
        QTest::newRow("value kept as it stands")
            << pfrt_answer("BEGIN_FILE|BEGIN_FILE_NAME| a b.pdf |END_FILE_NAME|END_FILE")
            << QStringList{" a b.pdf ////"} << qint64(0);
        QTest::newRow("missing value takes the closing line")
            << pfrt_answer("BEGIN_FILE|BEGIN_FILE_NAME|END_FILE_NAME|BEGIN_AUNR|7|END_AUNR|END_FILE")
            << QStringList{"END_FILE_NAME///7/"} << qint64(0);
        QTest::newRow("no files")
            << pfrt_answer("BEGIN_ERROR_NUMB|0|END_ERROR_NUMB|BEGIN_NBR_OF_FILES|0|END_NBR_OF_FILES")
            << QStringList{} << qint64(0);
        // The bank ends its lines with LF: after a CR LF the field takes the empty line between.
        QTest::newRow("CR LF")
            << QByteArray("BEGIN_FILE\r\nBEGIN_FILE_NAME\r\na.xml\r\nEND_FILE_NAME\r\nEND_FILE\r\n")
            << QStringList{"////"} << qint64(0);
    }
    void fileList()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, entries);
        QFETCH(qint64, numberOfFiles);
        bool parsed = false;
        const PFResponseParser reader =
            pfrt_read(answer, PFResponseParser::mt940GetFilesListResponse(), &parsed);
        QVERIFY(parsed);
        QStringList texts;
        for (const QVariant& entry : reader.filesToDownload())
            texts << pfrt_entryText(entry);
        QCOMPARE(texts, entries);
        QCOMPARE(reader.numberOfFiles(), numberOfFiles);
    }

    // The file is cut out of the download's bytes: from after the line break that follows the first
    // BEGIN_FILE up to the last END_FILE (the line break before it stays in the file); the text around it
    // gives the flat values. Without both markers in that order there is no file, and the whole answer is
    // read for its values.
    void download_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<qint64>("errorCode");
        const QByteArray pdf = pfrt_pdfBytes();
        const QByteArray head = "BEGIN_ERROR_NUMB\n0\nEND_ERROR_NUMB\n";
        QTest::newRow("PDF with trailing line break") << head + "BEGIN_FILE\n" + pdf + "\nEND_FILE\n"
                                                      << true << pdf + "\n"
                                                      << qint64(0);
        QTest::newRow("values after the file")
            << "BEGIN_FILE\n" + pdf + "\nEND_FILE\nBEGIN_ERROR_NUMB\n0\nEND_ERROR_NUMB" << true << pdf + "\n"
            << qint64(0);
        QTest::newRow("CR LF: the LF opens the file") << head + "BEGIN_FILE\r\nabc\r\nEND_FILE\r\n"
                                                      << true << QByteArray("\nabc\r\n") << qint64(0);
        QTest::newRow("last END_FILE counts")
            << head + "BEGIN_FILE\nxEND_FILEy\nEND_FILE" << true << QByteArray("xEND_FILEy\n") << qint64(0);
        QTest::newRow("missing END_FILE")
            << QByteArray("BEGIN_ERROR_NUMB\n4\nEND_ERROR_NUMB\nBEGIN_FILE\n%PDF-1.4 plain") << false
            << QByteArray() << qint64(4);
        QTest::newRow("missing END_FILE, binary bytes: no values")
            << "BEGIN_ERROR_NUMB\n4\nEND_ERROR_NUMB\nBEGIN_FILE\n" + pdf << false << QByteArray()
            << qint64(-1);
        QTest::newRow("missing BEGIN_FILE")
            << QByteArray(
                   "BEGIN_ERROR_NUMB\n9\nEND_ERROR_NUMB\nBEGIN_ERROR_MSG\nNo file\nEND_ERROR_MSG\nEND_FILE")
            << false << QByteArray() << qint64(9);
        QTest::newRow("END_FILE before BEGIN_FILE")
            << QByteArray("END_FILE\nBEGIN_ERROR_NUMB\n0\nEND_ERROR_NUMB\nBEGIN_FILE\n") << false
            << QByteArray() << qint64(0);
        QTest::newRow("empty file") << head + "BEGIN_FILE\nEND_FILE\n" << false << QByteArray() << qint64(0);
        QTest::newRow("marker at the very end") << head + "BEGIN_FILE" << false << QByteArray() << qint64(0);
        QTest::newRow("text around not UTF-8")
            << "BEGIN_ERROR_NUMB\n0\xFF\nEND_ERROR_NUMB\nBEGIN_FILE\n" + pdf + "\nEND_FILE" << true
            << pdf + "\n"
            << qint64(-1);
        QTest::newRow("error answer without file")
            << QByteArray("BEGIN_ERROR_NUMB\n17\nEND_ERROR_NUMB\nBEGIN_ERROR_MSG\nkein File\nEND_ERROR_MSG\n")
            << false << QByteArray() << qint64(17);
    }
    void download()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, parses);
        QFETCH(QByteArray, file);
        QFETCH(qint64, errorCode);
        PFResponseParser reader(answer, PFResponseParser::mt940DownloadFileResponse());
        QCOMPARE(reader.parse(), parses);
        QCOMPARE(reader.fileData(), file);
        QCOMPARE(reader.fileData().isNull(), !parses);
        QCOMPARE(reader.errorCode(), errorCode);
        // Read again: the same values.
        QCOMPARE(reader.parse(), parses);
        QCOMPARE(reader.fileData(), file);
        QCOMPARE(reader.errorCode(), errorCode);
    }

    // The file shares the answer's bytes: it stays whole when the reader and the answer are gone, and a
    // change to it leaves the answer as it was (and the other way round).
    void downloadedFileIsIndependent()
    {
        const QByteArray pdf = pfrt_pdfBytes();
        QByteArray file;
        QByteArray answer = "BEGIN_ERROR_NUMB\n0\nEND_ERROR_NUMB\nBEGIN_FILE\n" + pdf + "END_FILE\n";
        const QByteArray original(answer.constData(), answer.size());
        {
            PFResponseParser reader(answer, PFResponseParser::mt940DownloadFileResponse());
            QVERIFY(reader.parse());
            file = reader.fileData();
        }
        QByteArray kept = file;
        kept[0] = 'X';
        kept.append("tail");
        QCOMPARE(answer, original);
        QCOMPARE(file, pdf);
        answer[answer.indexOf("%PDF")] = 'Y';
        answer.append("more");
        answer = QByteArray();
        QCOMPARE(file, pdf);
        QCOMPARE(kept, "X" + pdf.mid(1) + "tail");
        file.append('!');
        QCOMPARE(file, pdf + "!");
    }

    // An unreadable download answer leaves no file anywhere; the error log gets the answer's size and the
    // marker that was missing, never the answer's text (it carries the session).
    void unreadableDownloadIsLoggedWithoutItsText_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("marker");
        const QByteArray session = "BEGIN_SESS_ID\nS3CRET-SESSION\nEND_SESS_ID\n";
        QTest::newRow("no END_FILE") << session + "BEGIN_FILE\n%PDF secret bytes"
                                     << QStringLiteral("END_FILE");
        QTest::newRow("no BEGIN_FILE")
            << session + "%PDF secret bytes\nEND_FILE" << QStringLiteral("BEGIN_FILE");
        QTest::newRow("not UTF-8") << session + "\xFF\xFE%PDF secret bytes" << QStringLiteral("UTF-8");
    }
    void unreadableDownloadIsLoggedWithoutItsText()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, marker);
        const QStringList dumps = {desktopPathForFileName(QStringLiteral("Zolvan+(err 1).data")),
                                   desktopPathForFileName(QStringLiteral("Zolvan+(err 2).data"))};
        for (const QString& dump : dumps)
            QFile::remove(dump);
        auto& log = ZVNErrorsReporting::sharedErrorsReporting();
        log.clear();
        PFResponseParser reader(answer, PFResponseParser::mt940DownloadFileResponse());
        QVERIFY(!reader.parse());
        for (const QString& dump : dumps)
            QVERIFY2(!QFile::exists(dump), qPrintable(dump));
        const QString logged = log.allReportsForHelpDesk();
        QVERIFY2(logged.contains(QString::number(answer.size()) + QLatin1String(" bytes")),
                 qPrintable(logged));
        QVERIFY2(logged.contains(marker), qPrintable(logged));
        QVERIFY(!logged.contains(QLatin1String("S3CRET")));
        QVERIFY(!logged.contains(QLatin1String("secret bytes")));
    }

    // The upload verdict: the line after the first BEGIN_DATA, trimmed, is "FILE_ACCEPTED" or not; an
    // answer without such a line does not parse, whatever error it carries.
    void uploadVerdict_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<qint64>("errorCode");
        QTest::newRow("accepted between blanks")
            << pfrt_answer("BEGIN_ERROR_NUMB|0|END_ERROR_NUMB|BEGIN_DATA|  FILE_ACCEPTED \t|END_DATA") << true
            << true << qint64(0);
        QTest::newRow("refused") << pfrt_answer(
                                        "BEGIN_ERROR_NUMB|0|END_ERROR_NUMB|BEGIN_DATA|FILE_REJECTED|END_DATA")
                                 << true << false << qint64(0);
        QTest::newRow("first DATA counts")
            << pfrt_answer("BEGIN_DATA|nope|END_DATA|BEGIN_DATA|FILE_ACCEPTED|END_DATA") << true << false
            << qint64(-1);
        QTest::newRow("accepted lower case")
            << pfrt_answer("BEGIN_DATA|file_accepted|END_DATA") << true << false << qint64(-1);
        QTest::newRow("no DATA with an error")
            << pfrt_answer(
                   "BEGIN_ERROR_NUMB|3|END_ERROR_NUMB|BEGIN_ERROR_MSG|Datei &amp; Format|END_ERROR_MSG")
            << false << false << qint64(3);
        QTest::newRow("DATA as last line")
            << pfrt_answer("BEGIN_ERROR_NUMB|0|END_ERROR_NUMB|BEGIN_DATA") << false << false << qint64(0);
        QTest::newRow("empty answer") << QByteArray() << false << false << qint64(-1);
    }
    void uploadVerdict()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, parses);
        QFETCH(bool, accepted);
        QFETCH(qint64, errorCode);
        PFResponseParser reader(answer, PFResponseParser::dtaUploadFileResponse());
        QCOMPARE(reader.parse(), parses);
        QCOMPARE(reader.dtaFileUploadedOK(), accepted);
        QCOMPARE(reader.parsedDictionary().contains(QStringLiteral("dtaFileUploadedOK")), parses);
        QCOMPARE(reader.errorCode(), errorCode);
    }

    // The e-bill answers: the list's records closed by END_FILE (NBR_OF_FILES lands in the first), and
    // the e-bill document on the line before END_FILE even when the server ran the two together.
    void eBillAnswers()
    {
        const PFResponseParser list = pfrt_read(
            pfrt_answer("BEGIN_NBR_OF_FILES|2|END_NBR_OF_FILES|BEGIN_FILE|BEGIN_BILLER_ID|B1|END_BILLER_ID|"
                        "BEGIN_TRANSACTION_ID|T1|END_TRANSACTION_ID|END_FILE|BEGIN_FILE|BEGIN_BILLER_ID|B2|"
                        "END_BILLER_ID|END_FILE"),
            PFResponseParser::eBillGetFileListResponse());
        QCOMPARE(list.eBillsInfos().size(), 2);
        QCOMPARE(list.eBillsInfos().at(0).toMap(),
                 (QVariantMap{{"NBR_OF_FILES", "2"}, {"BILLER_ID", "B1"}, {"TRANSACTION_ID", "T1"}}));
        QCOMPARE(list.eBillsInfos().at(1).toMap(), (QVariantMap{{"BILLER_ID", "B2"}}));
        QCOMPARE(list.numberOfFiles(), qint64(2));

        const PFResponseParser file =
            pfrt_read(pfrt_answer("BEGIN_FILE_NAME|bill.xml|END_FILE_NAME|BEGIN_VAT_READY|1|END_VAT_READY|"
                                  "BEGIN_FILE|<Envelope><Body>x</Body></Envelope>END_FILE"),
                      PFResponseParser::eBillDownloadFileResponse());
        QCOMPARE(file.eBillAsDictionary(), (QVariantMap{{"FILE_NAME", "bill.xml"},
                                                        {"VAT_READY", "1"},
                                                        {"FILE", "<Envelope><Body>x</Body></Envelope>"}}));
    }

    // The local zone's offset: sign, hours and minutes of two digits each.
    void timeZone_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("offset");
        QTest::newRow("UTC") << QByteArray("UTC") << QStringLiteral("+0000");
        QTest::newRow("east, half hour") << QByteArray("Asia/Kolkata") << QStringLiteral("+0530");
        QTest::newRow("west") << QByteArray("America/Bogota") << QStringLiteral("-0500");
    }
    void timeZone()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, offset);
        const zvtest::TimeZoneScope scope(zone);
        QCOMPARE(PFResponseParser::timeZone(), offset);
    }

    // The addresses: "https://", the configured e-banking host with its port, "/ap/ba/ef/fsw/" and the
    // procedure; the e-finance host apart; the placeholders when nothing is configured.
    void addresses_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("configuredEFinance");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("eFinanceHost");
        QTest::newRow("defaults") << QString() << QString()
                                  << QStringLiteral("https://pf.ebanking.invalid/ap/ba/ef/fsw/")
                                  << QStringLiteral("pf.efinance.invalid");
        QTest::newRow("configured with port and path")
            << QStringLiteral("https://ebanking.pf-test.ch:8443/other/")
            << QStringLiteral("https://ef.pf-test.ch")
            << QStringLiteral("https://ebanking.pf-test.ch:8443/ap/ba/ef/fsw/")
            << QStringLiteral("ef.pf-test.ch");
    }
    void addresses()
    {
        QFETCH(QString, configured);
        QFETCH(QString, configuredEFinance);
        QFETCH(QString, base);
        QFETCH(QString, eFinanceHost);
        ServiceHosts hosts;
        QString error;
        if (!configured.isNull())
            QVERIFY2(hosts.setAddress(ZVNConnector::serviceHostsKeyForBank(QStringLiteral("PF")),
                                      QUrl(configured), &error),
                     qPrintable(error));
        if (!configuredEFinance.isNull())
            QVERIFY2(
                hosts.setAddress(ZVNConnector::serviceHostsKeyForBank(ZVNConnectorPF::eFinanceHostKeyCode()),
                                 QUrl(configuredEFinance), &error),
                qPrintable(error));
        QVERIFY2(hosts.save(&error), qPrintable(error));
        const ZVNConnectorPF bank;
        const QStringList addresses = {
            bank.baseURLString(),        bank.loginAURLString(),           bank.loginBURLString(),
            bank.logoffURLString(),      bank.downloadFileListURLString(), bank.downloadFileURLString(),
            bank.fileReceiptURLString(), bank.dtaUploadURLString()};
        const QString efinance = ZVNConnectorPF::eFinanceHost();
        QFile::remove(ServiceHosts::filePath());
        QCOMPARE(addresses, (QStringList{base, base + "onl_kdl_sess.sw_login_a",
                                         base + "onl_kdl_sess.sw_login_b", base + "onl_kdl_sess.sw_sess_exit",
                                         base + "onl_kdl_file.sw_file_list_get", base + "appl/download/file",
                                         base + "onl_kdl_file.sw_file_ok", base + "appl/upload/xmlfile"}));
        QCOMPARE(efinance, eFinanceHost);
    }

    // The interface language as the bank numbers it.
    void language_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("number");
        QTest::newRow("german") << QStringLiteral("german") << QStringLiteral("1");
        QTest::newRow("french") << QStringLiteral("french") << QStringLiteral("2");
        QTest::newRow("italian") << QStringLiteral("italian") << QStringLiteral("3");
        QTest::newRow("english") << QStringLiteral("english") << QStringLiteral("4");
        QTest::newRow("other") << QStringLiteral("spanish") << QStringLiteral("1");
        QTest::newRow("none") << QString() << QStringLiteral("1");
    }
    void language()
    {
        QFETCH(QString, name);
        QFETCH(QString, number);
        QCOMPARE(ZVNConnectorPF::languageForInterfaceLanguageName(name), number);
    }

    // A form post the PF way, as the bank receives it: POST, the form content type, every value escaped
    // over its Windows-1252 bytes ("&" and "=" cannot split the form), the password over its UTF-8 bytes;
    // the answer reaches the completion. A value outside Windows-1252 sends nothing and tells the user.
    void formPostAsTheBankReadsIt()
    {
        zvtest::HttpsPeer peer;
        peer.setHostNames(zvtest::PFTestBank::hostNames());
        QVERIFY2(peer.start(), qPrintable(peer.errorString()));
        zvtest::ConnectorsPeerRun::useNetworkOf(peer);
        const QString path = zvtest::PFTestBank::routePath(QStringLiteral("onl_kdl_sess.sw_login_a"));
        QVERIFY(peer.setRoutes(QJsonArray{QJsonObject{{"path", path},
                                                      {"method", "POST"},
                                                      {"contentType", "text/plain; charset=utf-8"},
                                                      {"body", "BEGIN_ERROR_NUMB\n0\nEND_ERROR_NUMB\n"}}}));
        zvtest::ConnectorSheetRecorder sheet;
        zvtest::PFTestBank bank;
        bank.timeout = 20;
        bank.setConnectorDelegatesManager(&sheet);
        auto account = std::make_shared<MyAccount>();
        account->setMyIBAN(QStringLiteral("CH9300762011623852957"));
        bank.setupWithMyAccount(account, false);

        const ZVNConnectorPF::FormFields fields = {{"p_etn_nr", "12345"},
                                                   {"p_userid", QStringLiteral("A&B=\u00e9\u20ac x")},
                                                   {"p_passw", QStringLiteral("p\u00e4&=\u00df")},
                                                   {"p_spr_cd", "1"}};
        std::optional<HttpResponse> answer;
        QVERIFY(bank.postFormPF(
            bank.loginAURLString(), fields, QStringLiteral("Login A"),
            [&answer](const HttpResponse& response) { answer = response; }, QStringLiteral("p_passw")));
        QVERIFY(QTest::qWaitFor([&answer] { return answer.has_value(); }, 20000));
        QVERIFY2(answer->ok(), qPrintable(answer->errorString));
        PFResponseParser reader(answer->body, PFResponseParser::authRequestResponse());
        QVERIFY(reader.parse());
        QCOMPARE(reader.errorCode(), qint64(0));
        const QList<zvtest::RecordedRequest> requests = peer.requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().method, QByteArray("POST"));
        QCOMPARE(requests.first().path, path.toLatin1());
        QCOMPARE(requests.first().header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(
            requests.first().body,
            QByteArray("p_etn_nr=12345&p_userid=A%26B%3D%E9%80%20x&p_passw=p%C3%A4%26%3D%C3%9F&p_spr_cd=1"));

        // "\u0141" has no place in Windows-1252.
        peer.clearRequests();
        QVERIFY(!bank.postFormPF(
            bank.loginAURLString(), {{"p_userid", QStringLiteral("\u0141ukasz")}}, QStringLiteral("Login A"),
            [](const HttpResponse&) { QFAIL("sent"); }, QStringLiteral("p_passw")));
        QVERIFY(QTest::qWaitFor([&sheet] { return !sheet.alerts.isEmpty(); }, 5000));
        QString title;
        QString message;
        qint64 type = 0;
        bool shouldLog = false;
        ZVNConnector::forIdentifierWithMessage(QStringLiteral("ZVNMisFormedPasswordErrorPF"), QString(),
                                               &title, &message, &type, &shouldLog);
        QCOMPARE(sheet.alerts.first().title, title);
        QTest::qWait(200);
        QVERIFY(peer.requests().isEmpty());
        QVERIFY(ZVNConnectorPF::formDataPF({{"p_userid", QStringLiteral("\u0141")}}).isNull());
        // The password alone may hold any character.
        QCOMPARE(
            ZVNConnectorPF::formDataPF({{"p_passw", QStringLiteral("\u0141")}}, QStringLiteral("p_passw")),
            QByteArray("p_passw=%C5%81"));
        zvtest::ConnectorsPeerRun::leaveNetwork();
    }
};

ZV_TEST_CLASS(TestPFReader)
#include "tst_PFReader.moc"
