// The Credit Suisse answer reader: the first-element texts, the statement text cut from the raw bytes as
// Windows-1252 (no entity decoding, "&#xd;" removed), the file list paired row by row only when its
// columns agree, tokens and contract collections with their attribute rules, e-document files (hex content
// strictly read) and list entries; answers that are not XML or too large give no value from any reader.
#include "TestMain.h"
#include "connectors/credit_suisse/ZVNXMLParserCS.h"

#include <QTest>
#include <functional>

namespace {

using csr_Reader = std::function<QVariant(const ZVNXMLParserCS&)>;

// The content is inserted as it stands, without escaping, so a caller passes finished markup and
// writes "&amp;" itself; unbalanced tags would make the whole answer unreadable. The header and
// transaction values are fixed, and the textReaders rows expect exactly these, so a change here
// must be repeated there.
QByteArray csr_answer(const QByteArray& content)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DxiResponse><Header><VendorApp>V</VendorApp>"
           "<VendorAppVersion>2.1</VendorAppVersion><Language>de</Language></Header><ResponseContent>"
           "<ServerTimestamp>2024.03.15 "
           "10:00:00</ServerTimestamp><TransactionID>20240315100000001</TransactionID>"
           "<Transaction>mt940</Transaction>" +
           content + "</ResponseContent></DxiResponse>";
}

// Builds the map that fileInfos() must return for one row. The key spellings matter, since whole
// maps are compared and the single-value lookups are checked against the same keys.
QVariantMap csr_info(const char* account, const char* name, const char* status, const char* date,
                     const char* size, const char* id)
{
    return {{QStringLiteral("accountNumber"), QString::fromUtf8(account)},
            {QStringLiteral("fileName"), QString::fromUtf8(name)},
            {QStringLiteral("fileStatus"), QString::fromUtf8(status)},
            {QStringLiteral("date"), QString::fromUtf8(date)},
            {QStringLiteral("size"), QString::fromUtf8(size)},
            {QStringLiteral("fileId"), QString::fromUtf8(id)}};
}

// The size is fixed at 12 and the ID is derived from the name, so "a.sta" gives "F-a.sta";
// expected values built with csr_info have to pass "12" and that ID. Starting from a QByteArray is
// what lets + join the plain C strings.
QByteArray csr_fileRow(const char* account, const char* name, const char* status, const char* date)
{
    return QByteArray("<MT940File><AccountNumber>") + account + "</AccountNumber><Filename>" + name +
           "</Filename><FileStatus>" + status + "</FileStatus><Date>" + date +
           "</Date><Size>12</Size><FileID>F-" + name + "</FileID></MT940File>";
}

} // namespace

// Qt Test calls a slot ending in "_data" first and then runs the slot of the same name once per
// row. Both must therefore stay private slots with matching names, and each QFETCH must use the
// name and type of a column added in the data slot.
class TestCSReader : public QObject
{
    Q_OBJECT

private slots:
    // Every text reader: the first element of its name anywhere; null when missing or when nothing was
    // read (not XML, empty).
    void textReaders_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("expected");
        // Filename and ResultCode occur twice with different texts, so a reader taking the last
        // match would return "second.sta" or "9" instead of "first.sta" or "2". "&amp;" must come
        // back decoded, and the line break inside TokenChallenge must survive.
        const QByteArray answer = csr_answer(
            "<ResultCode>2</ResultCode><ResultDescription>Bitte &amp; danke</ResultDescription>"
            "<TokenType>securesign</TokenType><TokenDesc>Code "
            "47</TokenDesc><TokenChallenge>QUJD\nREVG</TokenChallenge>"
            "<Filename>first.sta</Filename><Filename>second.sta</Filename><ResultCode>9</ResultCode>");
        // The first string of a pair serves as the row name and as the key into the reader table
        // in textReaders(), so the two spellings have to agree.
        const QList<QPair<const char*, const char*>> rows{{"resultCode", "2"},
                                                          {"resultDescription", "Bitte & danke"},
                                                          {"fileName", "first.sta"},
                                                          {"tokenType", "securesign"},
                                                          {"tokenDesc", "Code 47"},
                                                          {"tokenChallenge", "QUJD\nREVG"},
                                                          {"serverTimestamp", "2024.03.15 10:00:00"},
                                                          {"transactionID", "20240315100000001"},
                                                          {"language", "de"},
                                                          {"transaction", "mt940"},
                                                          {"vendorApp", "V"},
                                                          {"vendorAppVersion", "2.1"}};
        for (const auto& [reader, expected] : rows)
            QTest::newRow(reader) << answer << QString::fromLatin1(reader) << QString::fromUtf8(expected);
        // QString() is the null string, which the test tells apart from an empty one. This answer
        // is well-formed and merely lacks the element, unlike the rows below.
        QTest::newRow("missing") << csr_answer("") << QStringLiteral("resultCode") << QString();
        // The <br> is never closed, which HTML permits but XML does not, so the page fails to
        // parse.
        QTest::newRow("HTML page") << QByteArray("<html><body><p>Wartung<br></body>")
                                   << QStringLiteral("resultCode") << QString();
        // The text "0" is complete and only the end tag is cut off; still, no value may be taken
        // from a document that did not parse to its end.
        QTest::newRow("broken XML") << QByteArray("<DxiResponse><ResultCode>0</ResultCode")
                                    << QStringLiteral("resultCode") << QString();
        QTest::newRow("empty") << QByteArray() << QStringLiteral("resultCode") << QString();
    }

    void textReaders()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, reader);
        QFETCH(QString, expected);
        // Maps a row's reader name to the member function to call. Looking up a name that is not
        // listed yields a null member pointer, which must not be called, so a new row in the data
        // slot needs an entry here too.
        static const QMap<QString, QString (ZVNXMLParserCS::*)() const> readers{
            {QStringLiteral("resultCode"), &ZVNXMLParserCS::resultCode},
            {QStringLiteral("resultDescription"), &ZVNXMLParserCS::resultDescription},
            {QStringLiteral("fileName"), &ZVNXMLParserCS::fileName},
            {QStringLiteral("tokenType"), &ZVNXMLParserCS::tokenType},
            {QStringLiteral("tokenDesc"), &ZVNXMLParserCS::tokenDesc},
            {QStringLiteral("tokenChallenge"), &ZVNXMLParserCS::tokenChallenge},
            {QStringLiteral("serverTimestamp"), &ZVNXMLParserCS::serverTimestamp},
            {QStringLiteral("transactionID"), &ZVNXMLParserCS::transactionID},
            {QStringLiteral("language"), &ZVNXMLParserCS::language},
            {QStringLiteral("transaction"), &ZVNXMLParserCS::transaction},
            {QStringLiteral("vendorApp"), &ZVNXMLParserCS::vendorApp},
            {QStringLiteral("vendorAppVersion"), &ZVNXMLParserCS::vendorAppVersion}};
        ZVNXMLParserCS parser(answer);
        const bool parsed = parser.parse();
        // Rows with readable and unreadable answers share this test, so the parse result only
        // selects the extra checks. After a failure a reason must be given, except for an empty
        // answer, where it may be blank, and the list readers must return empty lists.
        if (!parsed) {
            QVERIFY(!parser.parseFailureReason().isEmpty() || answer.isEmpty());
            QVERIFY(parser.fileInfos().isEmpty());
            QVERIFY(parser.dxiLoginResponse().isEmpty());
            QVERIFY(parser.eDocumentsInfos().isEmpty());
        }
        const QString value = (parser.*readers.value(reader))();
        QCOMPARE(value, expected);
        // QString treats null and "" as equal, so the comparison above cannot tell a missing
        // element from an empty one; this line does.
        QCOMPARE(value.isNull(), expected.isNull());
    }

    // The statement text: the bytes between the first FileContent tags read as Windows-1252 (a UTF-8
    // reading would mangle "ä" and "€"), entities left as they stand, "&#xd;" removed; none without the tag.
    void mt940FileString_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("expected");
        // Byte E4 becomes U+00E4 and byte 80 becomes U+20AC; a Latin-1 reading would turn the
        // latter into a control character. Both "&#xd;" references disappear while the line feeds
        // after them stay, leaving plain "\n" line ends.
        QTest::newRow("Windows-1252 with CR references")
            << QByteArray(
                   "<?xml version=\"1.0\" encoding=\"windows-1252\"?><DxiResponse><ResultCode>0</ResultCode>"
                   "<FileContent>:20:STMT&#xd;\n:86:M\xe4rz \x80 5&#xd;\n-</FileContent></DxiResponse>")
            << QStringLiteral(":20:STMT\n:86:M\u00e4rz \u20ac 5\n-");
        // The text reader of this class turns "&amp;" into "&", whereas the statement text keeps
        // all five characters, because it is cut from the raw bytes and not taken from the parsed
        // document.
        QTest::newRow("entities kept, first element only")
            << csr_answer("<FileContent>a &amp; b &lt;c&gt;</FileContent><FileContent>second</FileContent>")
            << QStringLiteral("a &amp; b &lt;c&gt;");
        // Windows-1252 assigns no character to byte 81. It is expected as the code point of the
        // same number, U+0081, and not dropped or replaced.
        QTest::newRow("undefined byte kept")
            << QByteArray("<FileContent>x\x81y</FileContent>") << QStringLiteral("x\u0081y");
        // An archive's content passes through unchanged, with its line break and padding; decoding
        // the Base64 is not done by this reader.
        QTest::newRow("archive as Base64")
            << csr_answer("<Filename>a.zip</Filename><FileContent>UEsDBA+/\nAA==</FileContent>")
            << QStringLiteral("UEsDBA+/\nAA==");
        // An element that is present but empty gives "", which is not null; the next row, without
        // the element, gives null. A caller can tell the two cases apart.
        QTest::newRow("empty content") << csr_answer("<FileContent></FileContent>") << QStringLiteral("");
        QTest::newRow("no FileContent") << csr_answer("<Filename>a.sta</Filename>") << QString();
        // Without the closing tag the end of the statement is unknown, so the result is null and
        // not the partial ":20:X".
        QTest::newRow("cut short: none") << QByteArray("<FileContent>:20:X") << QString();
    }

    void mt940FileString()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, expected);
        // parse() is deliberately absent here: the statement text has to be available from the
        // bytes given to the constructor alone.
        ZVNXMLParserCS parser(answer);
        const QString text = parser.mt940FileString();
        QCOMPARE(text, expected);
        QCOMPARE(text.isNull(), expected.isNull());
    }

    // File infos pair the six columns row by row; columns of different lengths give none at all.
    void fileInfos_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QVariantList>("expected");
        QTest::newRow("two files") << csr_answer(csr_fileRow("0835-1", "a.sta", "new", "2024-03-15") +
                                                 csr_fileRow("0835-2", "b.zip", "old", "2024-03-16"))
                                   << QVariantList{
                                          csr_info("0835-1", "a.sta", "new", "2024-03-15", "12", "F-a.sta"),
                                          csr_info("0835-2", "b.zip", "old", "2024-03-16", "12", "F-b.zip")};
        // Empty elements still count as entries. Account, status and date each contribute one "",
        // so all six columns have length one and the row is kept.
        QTest::newRow("empty elements kept") << csr_answer(csr_fileRow("", "a.sta", "", ""))
                                             << QVariantList{csr_info("", "a.sta", "", "", "12", "F-a.sta")};
        // Removing the second FileID leaves five columns with two entries and one with a single
        // entry. Column lengths cannot show which row lost its value: had the first ID been
        // missing, "F-b" would be paired with file "a". Hence no rows at all are expected, not
        // even the complete one.
        QByteArray uneven = csr_fileRow("1", "a", "new", "d") + csr_fileRow("2", "b", "new", "d");
        uneven.replace("<FileID>F-b</FileID>", "");
        QTest::newRow("a FileID missing") << csr_answer(uneven) << QVariantList();
        QTest::newRow("none") << csr_answer("<ResultCode>0</ResultCode>") << QVariantList();
        QTest::newRow("not XML") << QByteArray("<<<") << QVariantList();
    }

    void fileInfos()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QVariantList, expected);
        ZVNXMLParserCS parser(answer);
        // The result is ignored because the "not XML" row fails here, and fileInfos() must then
        // still be callable and return an empty list.
        parser.parse();
        QCOMPARE(parser.fileInfos(), expected);
        // Each listed file is looked up again by name. With two files the lookups must not stop at
        // the first row: "b.zip" has to give "old" and 2024-03-16. Rows that expect nothing skip
        // the loop.
        for (const QVariant& value : expected) {
            const QVariantMap info = value.toMap();
            const QString name = info.value(QStringLiteral("fileName")).toString();
            QCOMPARE(parser.fileInfoForFileName(name), info);
            QCOMPARE(parser.accountNumberForFileName(name),
                     info.value(QStringLiteral("accountNumber")).toString());
            QCOMPARE(parser.dateForFileName(name), info.value(QStringLiteral("date")).toString());
            QCOMPARE(parser.fileStatusForFileName(name), info.value(QStringLiteral("fileStatus")).toString());
            QCOMPARE(parser.sizeForFileName(name), info.value(QStringLiteral("size")).toString());
        }
        // An unknown name gives an empty map, also when other files are listed.
        QVERIFY(parser.fileInfoForFileName(QStringLiteral("unknown")).isEmpty());
    }

    // Tokens need index, type and text; collections need index and text, alias defaults to "".
    void tokensAndCollections_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QVariantList>("tokens");
        QTest::addColumn<QVariantList>("collections");
        // Of five tokens, the second lacks a type, the third an index and the fourth a text, so
        // two remain. They keep their own indexes 1 and 5 and are not renumbered.
        QTest::newRow("tokens")
            << csr_answer(
                   "<Token index=\"1\" type=\"securesign\">Karte</Token><Token index=\"2\">ohne Typ</Token>"
                   "<Token type=\"text\">ohne Index</Token><Token index=\"4\" type=\"text\"/>"
                   "<Token index=\"5\" type=\"text\">Liste &amp; Co</Token>")
            << QVariantList{QVariantMap{{QStringLiteral("index"), QStringLiteral("1")},
                                        {QStringLiteral("type"), QStringLiteral("securesign")},
                                        {QStringLiteral("value"), QStringLiteral("Karte")}},
                            QVariantMap{{QStringLiteral("index"), QStringLiteral("5")},
                                        {QStringLiteral("type"), QStringLiteral("text")},
                                        {QStringLiteral("value"), QStringLiteral("Liste & Co")}}}
            << QVariantList();
        // The missing alias of "0815" is filled with "", but a missing index or an empty text
        // drops the entry, even where an alias is given as in the last one.
        QTest::newRow("collections")
            << csr_answer("<ContractCollection index=\"0\" alias=\"Privat\">4711 Privat</ContractCollection>"
                          "<ContractCollection index=\"1\">0815</ContractCollection>"
                          "<ContractCollection alias=\"x\">no index</ContractCollection>"
                          "<ContractCollection index=\"3\" alias=\"leer\"></ContractCollection>")
            << QVariantList()
            << QVariantList{QVariantMap{{QStringLiteral("index"), QStringLiteral("0")},
                                        {QStringLiteral("alias"), QStringLiteral("Privat")},
                                        {QStringLiteral("value"), QStringLiteral("4711 Privat")}},
                            QVariantMap{{QStringLiteral("index"), QStringLiteral("1")},
                                        {QStringLiteral("alias"), QStringLiteral("")},
                                        {QStringLiteral("value"), QStringLiteral("0815")}}};
        QTest::newRow("broken XML") << QByteArray("<Token index=\"1\" type=\"text\">A</Tok") << QVariantList()
                                    << QVariantList();
    }

    void tokensAndCollections()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QVariantList, tokens);
        QFETCH(QVariantList, collections);
        ZVNXMLParserCS parser(answer);
        parser.parse();
        // The method names do not show the split: dxiLoginResponse() returns the Token elements
        // and dxiLoginChallengeResponse() the ContractCollection elements. Each data row fills
        // just one kind, so the other list must stay empty.
        QCOMPARE(parser.dxiLoginResponse(), tokens);
        QCOMPARE(parser.dxiLoginChallengeResponse(), collections);
    }

    // E-document files: the content read strictly as hex digit pairs; anything else gives no "pdfData",
    // never a shorter document.
    void eDocumentsInfos_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray pdf("%PDF-1.4\n\x00\xff end");
        QTest::newRow("hex") << pdf.toHex() << pdf;
        // Six digits are three whole bytes, so the break falls between pairs: "255044", then the
        // white space, then the rest. White space and letter case must not affect the decoded
        // bytes.
        QTest::newRow("upper case with line breaks") << pdf.toHex().toUpper().insert(6, "\n  ") << pdf;
        // QByteArray::fromHex() skips characters that are not hex digits and would accept this
        // content, so a reader relying on it alone would fail this row.
        QTest::newRow("not hex") << pdf.toHex() + "zz" << QByteArray();
        // Dropping one digit leaves the last byte with half a pair, and the whole content is
        // refused, not just that byte.
        QTest::newRow("odd digit") << pdf.toHex().chopped(1) << QByteArray();
        QTest::newRow("Base64 instead") << pdf.toBase64() << QByteArray();
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }

    void eDocumentsInfos()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, expected);
        ZVNXMLParserCS parser(
            csr_answer("<EDocsFile><Filename>a.pdf</Filename><FileContent>" + content +
                       "</FileContent></EDocsFile><EDocsFile><FileContent>3132</FileContent></EDocsFile>"));
        // Must succeed for every row, since bad hex is still well-formed XML; the content is
        // judged later, per file.
        QVERIFY(parser.parse());
        const QVariantList files = parser.eDocumentsInfos();
        // A file whose content cannot be read stays in the list and merely lacks its data, so the
        // count is two for each row.
        QCOMPARE(files.size(), 2);
        const QVariantMap first = files.at(0).toMap();
        QCOMPARE(first.value(QStringLiteral("Filename")).toString(), QStringLiteral("a.pdf"));
        // An empty expected value stands for "no such key": unreadable or empty content must leave
        // "pdfData" out instead of storing an empty array. The comparison after it holds in that
        // case too, because a missing key converts to an empty QByteArray.
        QCOMPARE(first.contains(QStringLiteral("pdfData")), !expected.isEmpty());
        QCOMPARE(first.value(QStringLiteral("pdfData")).toByteArray(), expected);
        // The second file: no name, its own content (not the first file's).
        const QVariantMap second = files.at(1).toMap();
        QVERIFY(!second.contains(QStringLiteral("Filename")));
        // The content "3132" is the hex form of the characters "1" and "2".
        QCOMPARE(second.value(QStringLiteral("pdfData")).toByteArray(), QByteArray("12"));
    }

    // Unlike the file infos, which keep empty values, a list entry leaves out the key of an empty
    // or missing element: the empty Currency does not appear, and the second entry holds its
    // document ID alone.
    void eDocumentsFileListInfos()
    {
        ZVNXMLParserCS parser(csr_answer(
            "<EDocsFileListEntry><AccountNumber>0835CH93</AccountNumber><DocumentID>D1</DocumentID>"
            "<Filename>a.pdf</Filename><DateofIssue>2024-03-15</DateofIssue><Currency></Currency>"
            "<ModifyTicket>T1</ModifyTicket></EDocsFileListEntry><EDocsFileListEntry><DocumentID>D2</"
            "DocumentID>"
            "</EDocsFileListEntry>"));
        QVERIFY(parser.parse());
        // The extra parentheses keep the macro from splitting the braced list at its commas.
        QCOMPARE(parser.eDocumentsFileListInfos(),
                 (QVariantList{QVariantMap{{QStringLiteral("accountNumber"), QStringLiteral("0835CH93")},
                                           {QStringLiteral("documentID"), QStringLiteral("D1")},
                                           {QStringLiteral("fileName"), QStringLiteral("a.pdf")},
                                           {QStringLiteral("dateOfIssue"), QStringLiteral("2024-03-15")},
                                           {QStringLiteral("modifyTicket"), QStringLiteral("T1")}},
                               QVariantMap{{QStringLiteral("documentID"), QStringLiteral("D2")}}}));
    }

    // An answer over the limit is not read at all: no document, no statement text, the reason given.
    void oversizeAnswer()
    {
        QByteArray answer = csr_answer("<ResultCode>0</ResultCode><FileContent>x</FileContent>");
        // Pads the answer to exactly one byte over the limit: with a limit of 1000 and 400 bytes
        // so far, 601 spaces make 1001. XML allows white space after the root element, so the
        // answer stays well-formed and its size is the sole reason to refuse it.
        answer.append(QByteArray(ZVNXMLParserCS::maximumAnswerSize - answer.size() + 1, ' '));
        ZVNXMLParserCS parser(answer);
        QVERIFY(!parser.parse());
        QVERIFY(parser.parseFailureReason().contains(QStringLiteral("exceeds")));
        QVERIFY(parser.resultCode().isNull());
        // The statement text does not depend on a successful parse, so the limit has to hold for
        // this reader as well.
        QVERIFY(parser.mt940FileString().isNull());
    }
};

// The .moc include below has to follow the class, because it holds the meta-object code for a
// Q_OBJECT class that is defined in a .cpp file.
ZV_TEST_CLASS(TestCSReader)
#include "tst_CSReader.moc"
