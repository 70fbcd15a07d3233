// The CLX answer reader: what it reads of each kind of answer, and what a missing or broken element gives.
#include "CLXPictures.h"
#include "PdfTestFiles.h"
#include "TestMain.h"
#include "connection/ZVNChallengeImage.h"
#include "connectors/clx/ZVNXMLParserCLX.h"
#include "platform/PdfDocument.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

namespace {

// Gives back a reader that has already parsed the bytes. The result of parse() is dropped here, so
// a test that cares whether parsing succeeds calls parse() itself, as the empty-input check in
// answerWithoutErrorCodeHasNoStatements does.
ZVNXMLParserCLX core_reader(const QByteArray& xml)
{
    ZVNXMLParserCLX reader(xml);
    reader.parse();
    return reader;
}

// A small PNG as Base64, broken over lines of `width` characters when width > 0.
QByteArray core_photoTANBase64(int width, QColor color = Qt::red)
{
    const QByteArray text = clxtest::pngBytes(QSize(24, 16), color).toBase64();
    if (width <= 0)
        return text;
    QByteArray broken;
    // mid() returns a shorter piece at the end, and each piece gets CR LF, the last one too.
    // Broken text therefore also ends in a line break, which the reader must drop like the inner
    // ones.
    for (qsizetype at = 0; at < text.size(); at += width)
        broken += text.mid(at, width) + "\r\n";
    return broken;
}

// The record is inserted unescaped, so callers pass a well-formed XML fragment. The second table
// with PEME_ID 999 is there to show which getters stop at the first record: peme_id() must not see
// it, peme_ids() must.
QByteArray core_messageAnswer(const QByteArray& record)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><MESSAGEDOWNLOAD_RESPONSE><ErrorCode>0</ErrorCode>"
           "<table><record>"
           + record + "</record></table><table><record><PEME_ID>999</PEME_ID></record></table>"
                      "</MESSAGEDOWNLOAD_RESPONSE>";
}

// A PDF whose pages carry the given words, one a page.
QByteArray core_pdfWithPages(const QStringList& words)
{
    QList<std::function<void(QPainter&)>> pages;
    for (const QString& word : words) {
        // Each closure holds its own copy of the word, so the list of pages does not depend on the
        // loop variable. The point given to drawText is the left end of the text's baseline, not
        // its top corner.
        pages.append([word](QPainter& painter) {
            QFont font = painter.font();
            font.setPointSize(24);
            painter.setFont(font);
            painter.drawText(QPointF(72, 144), word);
        });
    }
    return pdftest::drawnPdf(pages);
}

} // namespace

// The class has no fields: each test builds its own XML and reader, so tests can run alone or in
// any order. Qt Test pairs a slot with the one of the same name ending in _data and runs it once
// per row. QFETCH finds a column by the variable's name and type, so a column and its fetch must
// be changed together.
class TestCLXReader : public QObject
{
    Q_OBJECT
private slots:
    // Every integer reader: the element's value as written (blanks, sign, trailing text), or its fixed
    // value when the element is absent, and the text key of that value.
    void integerReaders_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<qint64>("missing");
        QTest::addColumn<QString>("key");
        // The fixed values run from -111 to -119 without repeats, which is what lets
        // keyForMissingElement map a value back to one element. The qint64 casts are needed
        // because a row's values must have exactly the column's type.
        QTest::newRow("ErrorCode") << "ErrorCode" << qint64(-111) << "clxErrorCodeNotFound";
        QTest::newRow("SWVersion") << "SWVersion" << qint64(-112) << "clxSoftwareVersionNotFound";
        QTest::newRow("FileStatus") << "FileStatus" << qint64(-113) << "clxFilestatusNotFound";
        QTest::newRow("AuthType") << "AuthType" << qint64(-114) << "clxAuthTypeNotFound";
        QTest::newRow("DTA_PAYMENTS_COUNT") << "DTA_PAYMENTS_COUNT" << qint64(-115) << "clxPaymentsCountNotFound";
        QTest::newRow("DTA_SIGN_MTAN_PAYMENTS_COUNT")
            << "DTA_SIGN_MTAN_PAYMENTS_COUNT" << qint64(-116) << "clxSignMTANPaymentsCountNotFound";
        QTest::newRow("DTA_VALID_PAYMENTS_COUNT")
            << "DTA_VALID_PAYMENTS_COUNT" << qint64(-117) << "clxValidPaymentsCountNotFound";
        QTest::newRow("DTA_ERROR_PAYMENTS_COUNT")
            << "DTA_ERROR_PAYMENTS_COUNT" << qint64(-118) << "clxWrongPaymentsCountNotFound";
        QTest::newRow("RejectCode") << "RejectCode" << qint64(-119) << "clxRejectCodeNotFound";
    }
    void integerReaders()
    {
        QFETCH(QString, tag);
        QFETCH(qint64, missing);
        QFETCH(QString, key);
        const auto value = [&tag](const ZVNXMLParserCLX& reader) -> qint64 {
            // Maps each tag to the getter under test. A tag without an entry would give a null
            // member pointer, and calling through it is undefined, so a new data row needs a new
            // entry here as well.
            static const QHash<QString, qint64 (ZVNXMLParserCLX::*)() const> readers = {
                {QStringLiteral("ErrorCode"), &ZVNXMLParserCLX::errorCode},
                {QStringLiteral("SWVersion"), &ZVNXMLParserCLX::swVersion},
                {QStringLiteral("FileStatus"), &ZVNXMLParserCLX::fileStatus},
                {QStringLiteral("AuthType"), &ZVNXMLParserCLX::authType},
                {QStringLiteral("DTA_PAYMENTS_COUNT"), &ZVNXMLParserCLX::dta_payments_count},
                {QStringLiteral("DTA_SIGN_MTAN_PAYMENTS_COUNT"), &ZVNXMLParserCLX::dta_sign_mtan_payments_count},
                {QStringLiteral("DTA_VALID_PAYMENTS_COUNT"), &ZVNXMLParserCLX::dta_valid_payments_count},
                {QStringLiteral("DTA_ERROR_PAYMENTS_COUNT"), &ZVNXMLParserCLX::dta_error_payments_count},
                {QStringLiteral("RejectCode"), &ZVNXMLParserCLX::rejectCode},
            };
            return (reader.*readers.value(tag))();
        };
        const QByteArray name = tag.toUtf8();
        QCOMPARE(value(core_reader("<Result><Other>3</Other></Result>")), missing);
        QCOMPARE(value(core_reader("<Result><" + name + ">12</" + name + "></Result>")), qint64(12));
        // The number is read from the front: the leading blank is skipped, the sign is kept and
        // reading stops at the first character that is no digit, so " -7 pieces" gives -7.
        QCOMPARE(value(core_reader("<Result><" + name + "> -7 pieces</" + name + "></Result>")), qint64(-7));
        // An element that is present but holds no number gives 0, not the fixed value for a
        // missing one. Callers can thus tell "absent" from "unreadable", but not "unreadable" from
        // a real 0.
        QCOMPARE(value(core_reader("<Result><" + name + ">none</" + name + "></Result>")), qint64(0));
        QCOMPARE(ZVNXMLParserCLX::keyForMissingElement(missing), key);
    }

    void answerWithoutErrorCodeHasNoStatements()
    {
        // Statement text is given only when ErrorCode is present and 0. Without the element
        // errorCode() is -111, so the data is withheld just as it is for the refusal with code 1,
        // although EXPORT_DATA is there in both cases.
        const ZVNXMLParserCLX noCode = core_reader("<Result><EXPORT_DATA>:20:STARTUMS</EXPORT_DATA></Result>");
        QCOMPARE(noCode.errorCode(), qint64(-111));
        QVERIFY(noCode.abstractsFileString().isNull());
        const ZVNXMLParserCLX refused =
            core_reader("<Result><ErrorCode>1</ErrorCode><EXPORT_DATA>x</EXPORT_DATA></Result>");
        QVERIFY(refused.abstractsFileString().isNull());
        const ZVNXMLParserCLX accepted =
            core_reader("<Result><ErrorCode>0</ErrorCode><EXPORT_DATA>:20:STARTUMS</EXPORT_DATA></Result>");
        QCOMPARE(accepted.abstractsFileString(), QStringLiteral(":20:STARTUMS"));
        QVERIFY(!ZVNXMLParserCLX(QByteArray()).parse());
    }

    // The login methods offered: AuthOption elements win over the nested AuthSelectionList ones, an
    // incomplete option is left out, the challenge is the answer's one element of that kind.
    void loginMethods_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QStringList>("expected"); // "method|type|info|challenge" ("-" for none)
        // The option type decides where the challenge comes from: type 1 takes ListNo, type 2
        // takes ChallengeNoNew, and type 4 has a challenge that is present but empty. ListNo stays
        // text, so the leading zero of 0815 survives.
        QTest::newRow("AuthOption only")
            << QByteArray("<R><ErrorCode>0</ErrorCode><ListNo>0815</ListNo><ChallengeNoNew>42</ChallengeNoNew>"
                          "<AuthOption><AuthOptionMethod>LIST</AuthOptionMethod><AuthOptionType>1</AuthOptionType>"
                          "<AuthOptionInfo>Liste</AuthOptionInfo></AuthOption>"
                          "<AuthOption><AuthOptionMethod>SMS</AuthOptionMethod><AuthOptionType>4</AuthOptionType>"
                          "<AuthOptionInfo>+41 79</AuthOptionInfo></AuthOption>"
                          "<AuthOption><AuthOptionMethod>CHAL</AuthOptionMethod><AuthOptionType>2</AuthOptionType>"
                          "<AuthOptionInfo>Karte</AuthOptionInfo></AuthOption></R>")
            << QStringList{"LIST|1|Liste|0815", "SMS|4|+41 79|", "CHAL|2|Karte|42"};
        QTest::newRow("both kinds: AuthOption wins")
            << QByteArray("<R><AuthOption><AuthOptionMethod>A</AuthOptionMethod><AuthOptionType>4</AuthOptionType>"
                          "<AuthOptionInfo>a</AuthOptionInfo></AuthOption>"
                          "<AuthSelectionList><AuthSelectionList><AuthOptionMethod>B</AuthOptionMethod>"
                          "<AuthOptionType>4</AuthOptionType><AuthOptionInfo>b</AuthOptionInfo>"
                          "</AuthSelectionList></AuthSelectionList></R>")
            << QStringList{"A|4|a|"};
        // The same tag name is used at two levels: the outer AuthSelectionList is only the
        // container, and the inner ones are the options. The outer element must not turn up as an
        // option of its own.
        QTest::newRow("nested selection list")
            << QByteArray("<R><AuthSelectionList><AuthSelectionList><AuthOptionMethod>B</AuthOptionMethod>"
                          "<AuthOptionType>4</AuthOptionType><AuthOptionInfo>b</AuthOptionInfo></AuthSelectionList>"
                          "<AuthSelectionList><AuthOptionMethod>C</AuthOptionMethod>"
                          "<AuthOptionType>7</AuthOptionType><AuthOptionInfo>c</AuthOptionInfo></AuthSelectionList>"
                          "</AuthSelectionList></R>")
            << QStringList{"B|4|b|", "C|7|c|"};
        // X lacks AuthOptionInfo and is skipped without ending the list, so C after it is still
        // found. C is of type 2, but the answer has no ChallengeNoNew, hence "-" for a missing
        // challenge.
        QTest::newRow("option without info left out")
            << QByteArray("<R><AuthOption><AuthOptionMethod>A</AuthOptionMethod><AuthOptionType>4</AuthOptionType>"
                          "<AuthOptionInfo>a</AuthOptionInfo></AuthOption>"
                          "<AuthOption><AuthOptionMethod>X</AuthOptionMethod><AuthOptionType>4</AuthOptionType>"
                          "</AuthOption>"
                          "<AuthOption><AuthOptionMethod>C</AuthOptionMethod><AuthOptionType>2</AuthOptionType>"
                          "<AuthOptionInfo>c</AuthOptionInfo></AuthOption></R>")
            << QStringList{"A|4|a|", "C|2|c|-"};
        QTest::newRow("photoTAN without picture has no challenge")
            << QByteArray("<R><AuthOption><AuthOptionMethod>PT</AuthOptionMethod>"
                          "<AuthOptionType>10000000</AuthOptionType><AuthOptionInfo>App</AuthOptionInfo></AuthOption>"
                          "<ChallengeFotoTAN>bm90IGFuIGltYWdl</ChallengeFotoTAN></R>")
            << QStringList{"PT|10000000|App|-"};
        // AuthType alone is not an offer of a method, so the list stays empty.
        QTest::newRow("none") << QByteArray("<R><ErrorCode>0</ErrorCode><AuthType>4</AuthType></R>")
                              << QStringList();
    }
    void loginMethods()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QStringList, expected);
        QStringList found;
        for (const QVariant& option : core_reader(xml).authentInfosAndChallenges()) {
            const QVariantMap map = option.toMap();
            // Flattens an option to one string so that a failure shows the whole option. The
            // contains() test keeps a missing challenge ("-") apart from an empty one, which
            // value().toString() alone would show as the same text.
            found << QStringList{map.value("AuthOptionMethod").toString(), map.value("AuthOptionType").toString(),
                                 map.value("AuthOptionInfo").toString(),
                                 map.contains("challenge") ? map.value("challenge").toString()
                                                           : QStringLiteral("-")}
                         .join(QLatin1Char('|'));
        }
        QCOMPARE(found, expected);
    }

    // The photoTAN picture: ChallengeFotoTAN before ChallengeFotoTan, Base64 over lines read as one line,
    // made into an image by the shared decoder; what is no picture gives none.
    void photoTAN()
    {
        const QByteArray red = core_photoTANBase64(20, Qt::red);
        const QByteArray blue = core_photoTANBase64(0, Qt::blue);
        // Blue under ChallengeFotoTan stands first in the XML, yet red must win, so the choice
        // goes by element name and not by position. Red is also the one broken over lines, so this
        // answer tests the joining of lines too.
        const ZVNXMLParserCLX both = core_reader("<R><ChallengeFotoTan>" + blue + "</ChallengeFotoTan><ChallengeFotoTAN>"
                                                 + red + "</ChallengeFotoTAN></R>");
        const QString challenge = both.challengeForAuthType(ZVNXMLParserCLX::authTypePhotoTANApp);
        QVERIFY(!challenge.contains(QLatin1Char('\n')) && !challenge.contains(QLatin1Char('\r')));
        const QImage image = ZVNChallengeImage::decode(challenge.toUtf8());
        QCOMPARE(image.size(), QSize(24, 16));
        QCOMPARE(QColor(image.pixel(3, 3)), QColor(Qt::red));
        QCOMPARE(both.challengeForAuthType(ZVNXMLParserCLX::authTypePhotoTAN), challenge);

        // With ChallengeFotoTAN absent, the other spelling is used. The two colours show which
        // element the picture came from.
        const ZVNXMLParserCLX lower = core_reader("<R><ChallengeFotoTan>" + blue + "</ChallengeFotoTan></R>");
        QCOMPARE(QColor(ZVNChallengeImage::decode(lower.challengeForAuthType(10000000).toUtf8()).pixel(1, 1)),
                 QColor(Qt::blue));
        QVERIFY(core_reader("<R><ChallengeFotoTAN>%%%</ChallengeFotoTAN></R>").challengeForAuthType(10000000).isNull());
        QVERIFY(core_reader("<R/>").challengeForAuthType(10000000).isNull());

        const ZVNXMLParserCLX numbers = core_reader("<R><ListNo>12</ListNo><ChallengeNoNew>345</ChallengeNoNew></R>");
        QCOMPARE(numbers.challengeForAuthType(1), QStringLiteral("12"));
        QCOMPARE(numbers.challengeForAuthType(2), QStringLiteral("345"));
        QCOMPARE(numbers.challengeForAuthType(4), QStringLiteral(""));
        // QCOMPARE treats a null and an empty QString as equal, so the comparison above would also
        // pass for a null one. This check pins the difference: type 4 has an empty challenge,
        // while an unusable picture gives a null one.
        QVERIFY(!numbers.challengeForAuthType(4).isNull());
    }

    // Bounds of the shared decoder: bytes or Base64, and no picture larger than the bound.
    void challengeImageBounds()
    {
        const QByteArray png = clxtest::pngBytes(QSize(10, 10), Qt::green);
        QCOMPARE(ZVNChallengeImage::decode(png).size(), QSize(10, 10));
        QCOMPARE(ZVNChallengeImage::decode(png.toBase64()).size(), QSize(10, 10));
        QVERIFY(ZVNChallengeImage::decode("not an image").isNull());
        QVERIFY(ZVNChallengeImage::decode(QByteArray()).isNull());
        // A complete bitmap of 5000 x 5000 pixels: little memory (one bit a pixel), more pixels than the bound.
        const int side = 5000;
        // P4 is the binary PBM format, with rows packed to whole bytes. 5000 is a multiple of 8,
        // so a row is 625 bytes without padding and the data is 625 * 5000 = 3,125,000 bytes for
        // 25,000,000 pixels.
        QByteArray bitmap = "P4\n" + QByteArray::number(side) + ' ' + QByteArray::number(side) + '\n';
        bitmap += QByteArray(side / 8 * side, '\0');
        // Guards the test itself: if the bound were raised to 25,000,000 pixels or more, the null
        // image expected next would no longer follow from the size.
        QVERIFY(qint64(side) * side > ZVNChallengeImage::maximumPixels);
        QVERIFY(ZVNChallengeImage::decode(bitmap).isNull());
        // The same picture at 500 x 500 is read.
        const QByteArray smallBitmap = "P4\n496 496\n" + QByteArray(496 / 8 * 496, '\0');
        // Reading this one shows that the large bitmap is refused for its size and not for its
        // format. The side is 496 because it divides by 8: 62 bytes a row, 246,016 pixels in all.
        QCOMPARE(ZVNChallengeImage::decode(smallBitmap).size(), QSize(496, 496));
    }

    void loginDates()
    {
        // The two elements are written differently: LastLogin puts the day first, so 05.03 is 5
        // March and not 3 May, with a point between hour and minute. LoginTime puts the year first
        // and carries milliseconds.
        const ZVNXMLParserCLX reader = core_reader(
            "<R><LastLogin>05.03-2024 14.07</LastLogin><LoginTime>2024-03-06 08:09:10.123</LoginTime></R>");
        QCOMPARE(reader.lastLogin().date(), QDate(2024, 3, 5));
        QCOMPARE(reader.lastLogin().time().hour(), 14);
        QCOMPARE(reader.loginTime().date(), QDate(2024, 3, 6));
        QCOMPARE(reader.loginTime().time(), QTime(8, 9, 10, 123));
        QVERIFY(!core_reader("<R><LastLogin>yesterday</LastLogin></R>").lastLogin().isValid());
        // Every AuthentInfo element gives one entry in document order. The unreadable "x" becomes
        // 0 rather than being dropped, so positions in the list still match the elements.
        QCOMPARE(core_reader("<R><AuthentInfo>3</AuthentInfo><AuthentInfo>x</AuthentInfo></R>").authentInfos(),
                 (QList<qint64>{3, 0}));
    }

    // The message record: its texts from the first record of the first table, its dates written year
    // first (ten characters at least), its kind.
    void messageRecord_data()
    {
        QTest::addColumn<QByteArray>("sentAt");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("dashes") << QByteArray("2024-03-05") << QDate(2024, 3, 5);
        QTest::newRow("points with time") << QByteArray("2024.11.30 17:45:00") << QDate(2024, 11, 30);
        // Eight characters are fewer than the ten that are required, so the date is invalid
        // although a person could read it. QDate() as the expected value stands for "no valid
        // date".
        QTest::newRow("one-digit month and day") << QByteArray("2024-3-5") << QDate();
        QTest::newRow("empty") << QByteArray("") << QDate();
    }
    void messageRecord()
    {
        QFETCH(QByteArray, sentAt);
        QFETCH(QDate, expected);
        const ZVNXMLParserCLX reader = core_reader(core_messageAnswer(
            "<PEME_ID>\n  77 \n</PEME_ID><SHME_SENT_AT>" + sentAt + "</SHME_SENT_AT>"
            "<PEME_READ_AT>2023-12-01</PEME_READ_AT><SHME_SOURCE_CD>6</SHME_SOURCE_CD>"
            "<CATE_DESC_LONG>Gutschrift</CATE_DESC_LONG><SHME_MESSAGE_TYPE>b</SHME_MESSAGE_TYPE>"
            "<SHME_TEXT>Text</SHME_TEXT><SHME_SUBJECT>Betreff</SHME_SUBJECT>"
            "<SHME_ACCOUNT_NO>CH93 0076 2011 6238 5295 7</SHME_ACCOUNT_NO>"
            "<ATTACHMENT_LIST><ATTACHMENT><CONTENT_FILENAME>advice.pdf</CONTENT_FILENAME></ATTACHMENT>"
            "</ATTACHMENT_LIST>"));
        QCOMPARE(reader.shme_sent_at().date(), expected);
        QCOMPARE(reader.peme_read_at().date(), QDate(2023, 12, 1));
        // peme_id() trims the blanks and line breaks around the value. The peme_ids() check at the
        // end of this test expects the same element untrimmed, followed by the 999 of the second
        // table, so the two results cannot be compared directly.
        QCOMPARE(reader.peme_id(), QStringLiteral("77"));
        // The 6 in SHME_SOURCE_CD goes through the same mapping that eDocumentTypes tests, where 6
        // gives 2.
        QCOMPARE(reader.eDocumentType(), 2);
        QCOMPARE(reader.cate_desc_long(), QStringLiteral("Gutschrift"));
        QCOMPARE(reader.shme_message_type(), QStringLiteral("b"));
        QCOMPARE(reader.shme_text(), QStringLiteral("Text"));
        QCOMPARE(reader.shme_subject(), QStringLiteral("Betreff"));
        QCOMPARE(reader.shme_account_no(), QStringLiteral("CH93 0076 2011 6238 5295 7"));
        QCOMPARE(reader.content_file_name(), QStringLiteral("advice.pdf"));
        QVERIFY(reader.shme_portfolio_no().isNull());
        // The attachment has a file name but no CONTENT_DATA, so the name is found while the
        // content is null.
        QVERIFY(reader.content_data().isNull());
        QCOMPARE(reader.peme_ids(), (QStringList{"\n  77 \n", "999"}));
    }

    void eDocumentTypes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("type");
        // These five codes share type 3, and only 6 gives 2. The code 5, unknown text and an empty
        // code all fall to 0.
        for (const char* code : {"1", "2", "3", "4", "7"})
            QTest::newRow(code) << QString::fromLatin1(code) << 3;
        QTest::newRow("6") << "6" << 2;
        QTest::newRow("5") << "5" << 0;
        QTest::newRow("other") << "X" << 0;
        QTest::newRow("none") << QString() << 0;
    }
    void eDocumentTypes()
    {
        QFETCH(QString, code);
        QFETCH(int, type);
        QCOMPARE(ZVNXMLParserCLX::eDocumentTypeForBanKType(code), type);
    }

    // Three attachments of two, one and three pages joined into one document of six pages in order; an
    // attachment that is no PDF adds nothing.
    void attachmentsJoinedInOrder()
    {
        const QByteArray first = core_pdfWithPages({"alpha", "bravo"});
        const QByteArray second = core_pdfWithPages({"charlie"});
        const QByteArray third = core_pdfWithPages({"delta", "echo", "foxtrot"});
        QByteArray part;
        for (const QByteArray& pdf : {first, QByteArray("no pdf at all"), second, third}) {
            // The loop below inserts a line feed at 76, 153, 230 and so on. The step is 77 because
            // it counts the line feed just inserted, which leaves 76 characters on each full line.
            QByteArray base64 = pdf.toBase64();
            // Broken over lines as the bank writes it.
            for (qsizetype at = 76; at < base64.size(); at += 77)
                base64.insert(at, '\n');
            part += "<CONTENT_DATA>" + base64 + "</CONTENT_DATA>";
        }
        // The first ATTACHMENT holds all four CONTENT_DATA elements, and a second ATTACHMENT
        // repeats the two-page PDF. Only the first counts: 2 + 1 + 3 gives the six pages expected
        // below, whereas reading both would give eight.
        const ZVNXMLParserCLX reader = core_reader(core_messageAnswer(
            "<ATTACHMENT_LIST><ATTACHMENT><CONTENT_FILENAME>a.pdf</CONTENT_FILENAME>" + part
            + "</ATTACHMENT><ATTACHMENT><CONTENT_DATA>" + first.toBase64()
            + "</CONTENT_DATA></ATTACHMENT></ATTACHMENT_LIST>"));
        const QByteArray joined = reader.content_data();
        QString error;
        const auto document = PdfDocument::fromData(joined, &error);
        // Stops the test here with the loader's message when the joined bytes do not open, since
        // the lines below dereference the document.
        QVERIFY2(document, qPrintable(error));
        QCOMPARE(document->pageCount(), 6);
        const QStringList words = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot"};
        // Checks the order page by page, as the page count alone would not notice swapped parts.
        // contains() allows for blanks or line breaks around the word in the extracted text.
        for (int page = 0; page < 6; ++page)
            QVERIFY2(document->pageText(page).contains(words.at(page)), qPrintable(document->pageText(page)));
    }
};

ZV_TEST_CLASS(TestCLXReader)
#include "tst_CLXReader.moc"
