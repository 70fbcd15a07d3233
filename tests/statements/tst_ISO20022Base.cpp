/*
 * Checks the static helpers of the ISO 20022 reader with tables of input and expected output, then
 * parser objects built from bytes in memory or from a path. Qt Test runs a slot once per row that
 * its partner ending in _data has filled, and the slot fetches the columns by name. The parser
 * slots follow one order: make a Source, call parse(), then query the reader. The class has no
 * fields, so the slots do not depend on each other.
 */
#include "TestMain.h"
#include "statements/iso20022/ZVNISO20022Parser.h"

#include <QTest>

// The ISO 20022 reader base: dates, amounts, the shaping of free text, bytes that are no XML, and the
// shared look-ups that tell an absent element from a failed query.
class ISO20022BaseTest : public QObject
{
    Q_OBJECT

private slots:
    void dates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("expected");
        // Eight characters, as many as the compact form 20240305 in the next row, so length alone
        // cannot decide that a text is a date.
        QTest::newRow("dashes, too short") << "2024-3-5" << QDate();
        QTest::newRow("eight digits") << "20240305" << QDate(2024, 3, 5);
        QTest::newRow("with offset") << "2024-03-05+01:00" << QDate(2024, 3, 5);
        QTest::newRow("with time") << "2024-03-15T10:12:00" << QDate(2024, 3, 15);
        QTest::newRow("seven characters") << "2024035" << QDate();
        QTest::newRow("no such day") << "2024-02-30" << QDate();
        QTest::newRow("letters") << "abcdefgh" << QDate();
    }
    void dates()
    {
        QFETCH(QString, text);
        QFETCH(QDate, expected);
        const QDateTime date = ZVNISO20022Parser::dateWithISOString(text);
        // An invalid QDate in the table marks text that must be refused; a null and an invalid
        // QDateTime both count as refusal.
        if (!expected.isValid()) {
            QVERIFY(date.isNull() || !date.isValid());
            return;
        }
        // The result is midnight UTC even for the row with a time: 10:12:00 is dropped, and the
        // offset +01:00 does not shift the day.
        QCOMPARE(date, QDateTime(expected, QTime(0, 0), Qt::UTC));
    }

    void amounts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole") << "1234"
                               << "1234.00";
        QTest::newRow("one decimal") << "0.5"
                                     << "0.50";
        // Never cut to cents: the reader refuses an amount with more decimals than its currency has.
        QTest::newRow("three decimals kept") << "7.999"
                                             << "7.999";
        QTest::newRow("trailing zeros past the cents") << "7.5000"
                                                       << "7.50";
        QTest::newRow("empty") << ""
                               << "0.00";
        QTest::newRow("dot only") << "12."
                                  << "12.00";
        // 26 digits are more than a double or a 64-bit integer can hold, so a detour through
        // either would change the text.
        QTest::newRow("large") << "123456789012345678901234.56"
                               << "123456789012345678901234.56";
    }
    void amounts()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // Compares the text and not the number, because 7.5 and 7.50 are equal in value and only
        // the text shows the two decimals.
        QCOMPARE(ZVNISO20022Parser::amountWithISOString(text).toString(), expected);
    }

    void firstTwoLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("three lines") << "a\nb\nc"
                                     << "a\nb";
        QTest::newRow("one line") << "abc"
                                  << "abc";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("null") << QString() << "";
    }
    void firstTwoLines()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const QString got = ZVNISO20022Parser::textWithDetailedText(text);
        // QString treats null and empty as equal in a comparison, so the null input needs this
        // separate check.
        QVERIFY(!got.isNull());
        QCOMPARE(got, expected);
    }

    void wrapping_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QString ten = QStringLiteral("abcdefghij");
        // Two words and a blank make 21 characters; a third word would make 32, past the width of
        // 30 seen in the next row.
        QTest::newRow("ten-letter words")
            << QStringList(5, ten).join(' ') << ten + ' ' + ten + '\n' + ten + ' ' + ten + '\n' + ten;
        QTest::newRow("one long word")
            << QString(70, 'x') << QString(30, 'x') + '\n' + QString(30, 'x') + '\n' + QString(10, 'x');
        // The 35 letters stay in one piece, unlike the 70 above, which are cut into 30, 30 and 10.
        QTest::newRow("long word then more") << QString(35, 'y') + " ab" << QString(35, 'y') + "\nab";
        QTest::newRow("line breaks and blanks") << "  one\n\ntwo   three \n"
                                                << "one two three";
        QTest::newRow("empty") << ""
                               << "";
    }
    void wrapping()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(ZVNISO20022Parser::detailedTextWithString(text), expected);
    }

    void bytesThatAreNoXmlKeepTheParserError()
    {
        ZVNISO20022Parser reader(ZVNISO20022Parser::Source::xmlData("no xml at all", "x.xml"));
        QVERIFY(!reader.parse());
        QVERIFY(!reader.xmlParserError().isEmpty());
        QCOMPARE(reader.fileName(), QStringLiteral("x.xml"));

        ZVNISO20022Parser good(ZVNISO20022Parser::Source::xmlData(
            "<Document xmlns='urn:x' targetNamespace='urn:t'><A>1</A></Document>", "y.xml"));
        // The target namespace comes from the attribute of that name, urn:t, and not from the
        // default namespace urn:x.
        QVERIFY(good.parse());
        QVERIFY(good.xmlParserError().isNull());
        QCOMPARE(good.targetNamespace(), QStringLiteral("urn:t"));
    }

    void unreadableFileLeavesNoDocumentAndNoError()
    {
        ZVNISO20022Parser reader(ZVNISO20022Parser::Source::xmlFilePath("/nonexistent/file.xml", "CS"));
        QVERIFY(!reader.parse());
        // A failed parse() with a null error means that no bytes could be read; malformed content
        // leaves a message instead.
        QVERIFY(reader.xmlParserError().isNull());
        QCOMPARE(reader.bank(), QStringLiteral("CS"));
        QCOMPARE(reader.fileName(), QStringLiteral("file.xml"));
    }

    void lookUpsTellAbsentFromFailed()
    {
        const QByteArray xml = "<Document xmlns='urn:iso:std:iso:20022:tech:xsd:camt.054.001.08'><N>"
                               "<Id>ID1</Id><Empty/><Seq>42</Seq><Cpy>DUPL</Cpy></N></Document>";
        ZVNISO20022Parser reader(ZVNISO20022Parser::Source::xmlData(xml, "n.xml"));
        QVERIFY(reader.parse());
        // Starts with a leftover text to show that a successful look-up clears the error.
        QString error = "stale";
        QCOMPARE(reader.itemIdForXPath("//N/Id", &error), QStringLiteral("ID1"));
        QVERIFY(error.isNull());
        QVERIFY(reader.itemIdForXPath("//N/Empty", &error).isNull());
        QVERIFY(error.isNull());
        QVERIFY(reader.itemIdForXPath("//N/[", &error).isNull());
        QVERIFY(!error.isNull());
        QCOMPARE(reader.electronicSequenceNumberForXpath("//N/Seq", &error), 42);
        // With an error pointer an absent number gives the largest qint64; without one, as two
        // lines below, it gives 0.
        QCOMPARE(reader.electronicSequenceNumberForXpath("//N/None", &error),
                 std::numeric_limits<qint64>::max());
        QCOMPARE(reader.electronicSequenceNumberForXpath("//N/None"), 0);
        QString indicator;
        QCOMPARE(reader.isItemCopyDuplicateForXPath("//N/Cpy", &indicator, &error), 1);
        QCOMPARE(indicator, QStringLiteral("DUPL"));
        QCOMPARE(reader.isItemCopyDuplicateForXPath("//N/None", &indicator, &error), 0);
        // The three results are 1 for found, 0 for absent and -1 for a query that failed.
        QCOMPARE(reader.isItemCopyDuplicateForXPath("//N/[", &indicator, &error), -1);
    }
};

ZV_TEST_CLASS(ISO20022BaseTest)
#include "tst_ISO20022Base.moc"
