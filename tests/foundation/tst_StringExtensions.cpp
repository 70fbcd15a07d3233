/*
 * Pins down the text helpers with exact expected results: cleaning, SWIFT and record character
 * sets, amounts, number grouping, cutting, numbered names, escaping, HTML entities and decoding of
 * bytes. A slot ending in _data fills a table, and Qt Test then runs the slot of the same name
 * without that ending once per row. QFETCH finds the columns by name, so names and types must
 * agree between the two. The tests keep no state between runs, but the SWIFT ones depend on the
 * table that swiftConversionTable() delivers.
 */
#include "TestMain.h"
#include "foundation/StringEncodingExtensions.h"
#include "foundation/StringExtensions.h"

#include <QFont>
#include <QTest>
#include <QUrlQuery>

namespace {
// A null QString, which isNull tells apart from an empty one although == treats the two as equal.
// Checks that care about the difference therefore use isNull and not QCOMPARE.
const QString nil;
QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}
} // namespace

class TestStringExtensions : public QObject
{
    Q_OBJECT
private slots:
    void cleaning_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // Qt Test stores a bare char literal in a row as a QString, so it fits these columns just
        // as u(...) does.
        QTest::newRow("no CR") << "noCR"
                               << "a\r\nb\nc"
                               << "abc";
        QTest::newRow("no CR and spaces") << "noCRSpaces"
                                          << " a \r\nb c"
                                          << "abc";
        // Four spaces must end as one, so a single pass that turns each pair into one space would
        // not do: it would leave two.
        QTest::newRow("double spaces") << "doubleSpaces"
                                       << "a    b  c d"
                                       << "a b c d";
        QTest::newRow("leading zeros") << "leadingZeros"
                                       << "000120"
                                       << "120";
        // No last zero is kept, so a text of zeros alone becomes empty.
        QTest::newRow("only zeros") << "leadingZeros"
                                    << "000"
                                    << "";
        // The last sign is an Arabic-Indic three. Unicode counts it as a digit, so a test with
        // QChar::isDigit would let it through, but only 0 to 9 may stay.
        QTest::newRow("just ints, other scripts dropped") << "justInts" << u("CH-1 000 ٣") << "1000";
        // The filter goes by single characters and does not look for a valid number, so the plus
        // at the end stays while the apostrophe and the x go.
        QTest::newRow("ints dot plus minus") << "intsDotPlusMinus"
                                             << "-1'234.5+x"
                                             << "-1234.5+";
        // The minus is dropped with the currency, so a caller that needs the sign has to take it
        // from the input.
        QTest::newRow("float") << "float"
                               << "CHF -12.50"
                               << "12.50";
        // The ü is a letter but not an ASCII one, so it goes along with the space and the hyphen.
        QTest::newRow("iban characters") << "ibanSavy" << u("CH93 0076-2011ü") << "CH9300762011";
        QTest::newRow("postal characters") << "postChars"
                                           << "PC 01-12345-6."
                                           << "01-12345-6";
        QTest::newRow("path: slash and backslash") << "pathSavy"
                                                   << "a/b\\c"
                                                   << "a|b|c";
        // The slashes become bars, which gives ..|..|etc, and the two dots at the start become two
        // underscores. The second pair of dots may stay, as no separator is left for it to climb
        // with.
        QTest::newRow("path: climbing") << "pathSavy"
                                        << "../../etc"
                                        << "__|..|etc";
        QTest::newRow("path: dot dot") << "pathSavy"
                                       << ".."
                                       << "__";
        // One leading dot gives one underscore, so the name no longer counts as hidden on Unix
        // systems.
        QTest::newRow("path: hidden") << "pathSavy"
                                      << ".profile"
                                      << "_profile";
        // The length is given because fromUtf16 would otherwise stop at the NUL and the row would
        // test just "a".
        QTest::newRow("path: NUL") << "pathSavy" << QString::fromUtf16(u"a\u0000b", 3) << "ab";
        QTest::newRow("path: inner dots stay") << "pathSavy"
                                               << "Bill 1.2.pdf"
                                               << "Bill 1.2.pdf";
    }
    void cleaning()
    {
        QFETCH(QString, operation);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        // All these helpers share one signature, so a row can choose its function by name. The
        // name must match a key exactly: value() gives a null pointer for an unknown one, and the
        // call below would crash.
        const QHash<QString, QString (*)(const QString&)> operations{
            {"noCR", stringWithoutCarriageReturns},
            {"noCRSpaces", stringByRemovingCRAndSpaces},
            {"doubleSpaces", stringByReplacingDoubleSpacesWithSpaces},
            {"leadingZeros", stringWithoutLeadingZeros},
            {"justInts", justIntsFromString},
            {"intsDotPlusMinus", justIntsFromStringLeavingDotPlusMinus},
            {"float", floatFromString},
            {"ibanSavy", IBANSavyString},
            {"postChars", stringWithPostAccountAllowedCharacters},
            {"pathSavy", pathSavyString},
        };
        const auto operation_ = operations.value(operation);
        QCOMPARE(operation_(input), expected);
        // Null must come back as null, not as an empty text. This does not depend on the input of
        // the row.
        QVERIFY(operation_(nil).isNull());
    }

    void replacingAndRemoving()
    {
        // A null replacement removes the text found.
        QCOMPARE(stringByReplacingOccurencesOfStringWithString("a-b-c", "-", nil), QStringLiteral("abc"));
        // An empty search text matches nowhere and leaves the input as it is.
        QCOMPARE(stringByReplacingOccurencesOfStringWithString("abc", "", "x"), QStringLiteral("abc"));
        // Here the comma and space count as one unit. The next helper instead takes its second
        // argument as a set of characters, whose order does not matter.
        QCOMPARE(stringByRemovingOccurencesOfString("a, b, c", ", "), QStringLiteral("abc"));
        QCOMPARE(stringByRemovingCharactersInString("a-b c", "- "), QStringLiteral("abc"));
        QCOMPARE(stringByRemovingCharactersInString("a-b", ""), QStringLiteral("a-b"));
        QCOMPARE(stringByRemovingCharactersNotInString("1a2b3", "123"), QStringLiteral("123"));
        QVERIFY(emptyStringToNil("").isNull());
        QCOMPARE(emptyStringToNil("x"), QStringLiteral("x"));
        QStringList others;
        // Each character left out becomes an entry of its own in the list, in the order of the
        // text.
        QCOMPARE(justIntsFromStringGetOthers("1'2.3", &others), QStringLiteral("123"));
        QCOMPARE(others, QStringList({"'", "."}));
    }

    void swiftFilter_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("withTable");
        QTest::addColumn<QString>("expected");
        // Without a table each character outside the set becomes one dot, so the length stays the
        // same. The dot after Co was there already.
        QTest::newRow("no table") << u("Zürich & Co. #1") << false << "Z.rich . Co. .1";
        // The table turns ü into ue and & into +, so the text can grow. It has nothing for #,
        // which still ends as a dot.
        QTest::newRow("table") << u("Zürich & Co. #1") << true << "Zuerich + Co. .1";
        QTest::newRow("french and italian") << u("Crème brûlée, Città") << true << "Creme brulee, Citta";
        // A capital umlaut gives a capital followed by a small letter, also where the whole word
        // is in capitals.
        QTest::newRow("capital umlauts and sharp s") << u("ÄÖÜ Straße") << true << "AeOeUe Strasse";
        QTest::newRow("typographic quotes") << u("l’«art» — x_y") << true << "l''art' - x-y";
        // The emoji lies beyond U+FFFF, so a QString holds it as two surrogates and each of them
        // becomes a dot.
        QTest::newRow("emoji becomes dots") << u("a\U0001F600b") << true << "a..b";
        QTest::newRow("allowed set unchanged") << "Az09.,:'+-/()? " << true << "Az09.,:'+-/()? ";
        // CR and LF are replaced one by one and not removed, so a Windows line end leaves two
        // dots.
        QTest::newRow("line ends") << "a\r\nb" << true << "a..b";
    }
    void swiftFilter()
    {
        QFETCH(QString, input);
        QFETCH(bool, withTable);
        QFETCH(QString, expected);
        // Checked first, so that a table that did not load shows up here and not as a puzzling
        // difference in the text.
        QVERIFY(swiftConversionTable().has_value());
        const auto table = withTable ? swiftConversionTable() : std::nullopt;
        QCOMPARE(swiftFilteredString(input, table), expected);
        // Leaving out the second argument must mean the shipped table, not no table.
        if (withTable)
            QCOMPARE(swiftFilteredString(input), expected);
    }

    // The filter looks for a key only where the text holds its first character: every key still applies in
    // the table's order, also to what an earlier key brought in, and keys of more than one character or
    // starting inside the SWIFT set still match. The expected text is the one of trying every key in turn.
    void swiftFilterTriesKeysInTableOrder_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QStringList>("pairs"); // key, value, key, value...; empty: the shipped table
        QTest::newRow("many distinct signs") << u("«Ça»—Œuvre ß&_`Ž ‘ž’ ÿ–é") << QStringList();
        QTest::newRow("one sign many times") << u("üüüü üü ü") << QStringList();
        QTest::newRow("nothing to replace") << u("Muster AG 12") << QStringList();
        // The first pair makes xäy out of xéy and the second, coming later in the table, makes
        // xaey. Looking only at the characters of the original input would miss the ä.
        QTest::newRow("a key brought in by an earlier one")
            << u("xéy") << QStringList{u("é"), u("ä"), u("ä"), "ae"};
        // In turn the text becomes "Strase ß Ab", "Strase SZAb" and "Strase SZX". The second key
        // takes the space along with the ß.
        QTest::newRow("a key inside the set and longer keys")
            << u("Strasse ß Ab") << QStringList{"ss", "s", u("ß "), "SZ", "Ab", "X"};
        // The first pair gives éb and the second gives ab. The new a stays, because a key that has
        // had its turn is not tried again.
        QTest::newRow("a later key no longer found") << u("éa") << QStringList{"a", "b", u("é"), "a"};
    }
    void swiftFilterTriesKeysInTableOrder()
    {
        QFETCH(QString, input);
        QFETCH(QStringList, pairs);
        SwiftConversionTable table;
        // An empty list selects the shipped table, and the loop below then has nothing to add.
        if (pairs.isEmpty())
            table = *swiftConversionTable();
        for (qsizetype i = 0; i + 1 < pairs.size(); i += 2)
            table.append({pairs.at(i), pairs.at(i + 1)});
        // This is the plain way to the result, against which the faster filter is measured: each
        // key in table order over the whole text, then the dots.
        QString expected = input;
        for (const auto& [key, value] : std::as_const(table)) {
            // Every text contains the empty text, so an empty key has to be skipped explicitly.
            if (!key.isEmpty() && expected.contains(key))
                expected.replace(key, value);
        }
        // The dots come last. Keys such as é lie outside the set themselves, and replacing them by
        // a dot first would leave the table nothing to find.
        for (QChar& c : expected) {
            if (swiftForbiddenCharacterSet().contains(c))
                c = QLatin1Char('.');
        }
        QCOMPARE(swiftFilteredString(input, table), expected);
    }

    void swiftTableValuesAreInTheSet()
    {
        const auto table = swiftConversionTable();
        // A value with a character outside the set would be turned into a dot again by the last
        // step of the filter.
        for (const auto& [key, value] : *table) {
            for (QChar c : value)
                QVERIFY2(swiftCharacterSet().contains(c), qPrintable(key + " -> " + value));
            // A key may not be empty and must start outside the set, so the shipped table never
            // changes a text that is already allowed. Tables passed in by a caller need not keep
            // to this, as the rows above with "ss" and "Ab" show.
            QVERIFY(swiftForbiddenCharacterSet().contains(key.at(0)));
        }
        // Here the line end disappears altogether, while swiftFilteredString would leave a dot for
        // it.
        QCOMPARE(swiftFilteredStringNoSpaceNoCRNoDot(u("CH93 0076.2011\n")), QStringLiteral("CH9300762011"));
        QVERIFY(swiftFilteredString(nil).isNull());
    }

    void recordSet_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // An umlaut loses its dots and gains no e, unlike with the SWIFT table. In all these rows
        // the result is as long as the input.
        QTest::newRow("accents and case") << u("Müller & Söhne") << "MULLER & SOHNE";
        QTest::newRow("paragraph sign alone") << u("§") << " ";
        // Characters outside this set become spaces, not dots as in the SWIFT filter.
        QTest::newRow("outside the set") << "a_b#c"
                                         << "A B C";
        QTest::newRow("allowed punctuation") << "(1+2)=3;\"x\""
                                             << "(1+2)=3;\"X\"";
        // The sharp s becomes a question mark, neither a space nor the SS that QString::toUpper
        // would give, which would make the text longer.
        QTest::newRow("sharp s") << u("Straße") << "STRA?E";
    }
    void recordSet()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(dtaSavyString(input), expected);
    }

    void stuffing_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("fill");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("atBeginning");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero padded number") << "42"
                                            << "0" << 6 << true << "000042";
        // Cutting keeps the front even when the fill goes to the beginning, so a number that is
        // too long loses its last digits.
        QTest::newRow("cut to length") << "12345678"
                                       << "0" << 7 << true << "1234567";
        QTest::newRow("length 0") << "12"
                                  << "0" << 0 << true << "";
        // A null fill means spaces. The text also comes out in capitals, so stuffing does more
        // than pad.
        QTest::newRow("nil fill pads spaces at end") << "ab" << QString() << 4 << false << "AB  ";
        // Only the first character of the fill is used: three places less one for the input gives
        // two x, not xy.
        QTest::newRow("first fill character") << "1"
                                              << "xy" << 3 << true << "xx1";
    }
    void stuffing()
    {
        QFETCH(QString, input);
        QFETCH(QString, fill);
        QFETCH(int, length);
        QFETCH(bool, atBeginning);
        QFETCH(QString, expected);
        QCOMPARE(stuffStringWithStringLengthAtBeginning(input, fill, length, atBeginning), expected);
    }

    void amountNormalising_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("swiss") << "1'234.50"
                               << "1234.50";
        // A single comma with no dot after it is the decimal sign, and spaces between digits are
        // dropped.
        QTest::newRow("german with space") << "1 234,5"
                                           << "1234.5";
        // With a dot further on, the comma separates thousands and goes.
        QTest::newRow("english") << "1,234.50"
                                 << "1234.50";
        QTest::newRow("decimal comma") << "1,5"
                                       << "1.5";
        QTest::newRow("millions") << "1'000'000"
                                  << "1000000";
        // More than one comma cannot be a decimal sign, so all of them go.
        QTest::newRow("commas as thousands") << "1,000,000"
                                             << "1000000";
        // Dots are not treated like commas: two of them make the text invalid. An invalid text
        // gives "0.0", never an empty or partly read amount.
        QTest::newRow("two dots") << "1.234.567"
                                  << "0.0";
        QTest::newRow("currency") << "CHF 12"
                                  << "0.0";
        // A sign is refused and not dropped, so a negative entry cannot turn into a positive
        // amount.
        QTest::newRow("minus") << "-12"
                               << "0.0";
        QTest::newRow("dash decimals") << "12.-"
                                       << "0.0";
        QTest::newRow("no digit") << "abc"
                                  << "0.0";
        // The result is still text and leading zeros stay; nothing is converted to a number and
        // back.
        QTest::newRow("digits only") << "0042"
                                     << "0042";
    }
    void amountNormalising()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QCOMPARE(doubleRepresentationFromString(typed), expected);
    }

    void grouping_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // The label goes whatever its case, and the letters of the number are raised to capitals.
        QTest::newRow("iban with label") << "iban"
                                         << "iban ch93 0076 2011 6238 5295 7"
                                         << "CH93 0076 2011 6238 5295 7";
        QTest::newRow("iban label with colon") << "iban"
                                               << "IBAN: CH9300762011623852957"
                                               << "CH93 0076 2011 6238 5295 7";
        // Only a label at the start is removed. The same four letters at the end are part of the
        // number and are grouped by four like the rest, giving 55IB AN.
        QTest::newRow("IBAN letters inside stay") << "iban"
                                                  << "GB33BUKB20201555555555IBAN"
                                                  << "GB33 BUKB 2020 1555 5555 55IB AN";
        QTest::newRow("iban empty") << "iban"
                                    << ""
                                    << "";
        // QCOMPARE takes null and empty as equal, so this row holds for either result.
        QTest::newRow("iban nil") << "iban" << QString() << "";
        QTest::newRow("iban four characters") << "iban"
                                              << "CH93"
                                              << "CH93";
        // The groups of five are counted from the right: 27 digits are five full groups and two
        // left over, and these two come first.
        QTest::newRow("qr reference") << "reference"
                                      << "210000000003139471430009017"
                                      << "21 00000 00003 13947 14300 09017";
        QTest::newRow("ten digits") << "reference"
                                    << "1234567890"
                                    << "12345 67890";
        QTest::newRow("five digits unchanged") << "reference"
                                               << "12345"
                                               << "12345";
        // Two digits fit into one group, so the text is returned as typed, with its space.
        QTest::newRow("short with spaces unchanged") << "reference"
                                                     << "1 2"
                                                     << "1 2";
        // Six digits need two groups, so the typed spaces are removed first and the split is one
        // and five.
        QTest::newRow("spaces regrouped") << "reference"
                                          << "12 345 6"
                                          << "1 23456";
        // The middle part is filled with zeros to six digits: 01, 012345 and 6 make the nine
        // digits of the result.
        QTest::newRow("postal account") << "postal"
                                        << "01-12345-6"
                                        << "010123456";
        // A text too short for an account gives an empty result and is not filled up.
        QTest::newRow("postal short") << "postal"
                                      << "01"
                                      << "";
        // Only the first nine digits are kept, so the last part of a number that is too long is
        // lost.
        QTest::newRow("postal long cut") << "postal"
                                         << "30-123456789-0"
                                         << "301234567";
    }
    void grouping()
    {
        QFETCH(QString, kind);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        if (kind == QLatin1String("iban"))
            QCOMPARE(ibanFormattedString(input), expected);
        else if (kind == QLatin1String("reference"))
            QCOMPARE(referenceFormattedString(input), expected);
        else
            QCOMPARE(postAccountDashlessFormat(input), expected);
    }

    void testsAndCounts()
    {
        QVERIFY(containsString("abc", "b"));
        // An empty or null search text counts as not found, whereas QString::contains returns true
        // for it.
        QVERIFY(!containsString("abc", ""));
        QVERIFY(!containsString("abc", nil));
        QVERIFY(!containsString(nil, "a"));
        QVERIFY(isInteger("0123"));
        QVERIFY(!isInteger(""));
        // These are full-width digits, which Unicode counts as digits but isInteger does not
        // accept.
        QVERIFY(!isInteger(u("１２")));
        QVERIFY(!isInteger("-1"));
        QVERIFY(isMT940String("\n :20:ABC\n"));
        QVERIFY(!isMT940String(" :20: "));
        // Matches may overlap: aa is found in aaa at positions 0 and 1.
        QCOMPARE(numberOfOccurencesOfString("aaa", "aa"), 2);
        QCOMPARE(numberOfOccurencesOfString("a", "aa"), 0);
        QCOMPARE(stringAsArray("ab"), QStringList({"a", "b"}));
        // CR and LF each end a line, so a Windows line end leaves an empty line in between. Code
        // that goes by position in this list has to reckon with it.
        QCOMPARE(linesInString("a\r\nb\nc"), QStringList({"a", "", "b", "c"}));
        QCOMPARE(linesInString(u("a\u2028b")), QStringList({"a", "b"}));
    }

    void cutting_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("truncated");
        QTest::addColumn<QString>("clipped");
        // The ellipsis counts towards the length: five places less one leave four, two from the
        // front and two from the end.
        QTest::newRow("middle ellipsis") << "abcdefghij" << 5 << u("ab…ij") << "abcde";
        QTest::newRow("fits") << "abc" << 5 << "abc"
                              << "abc";
        // A negative length means no limit, while zero gives an empty text.
        QTest::newRow("negative") << "abc" << -1 << "abc"
                                  << "abc";
        QTest::newRow("zero") << "abc" << 0 << ""
                              << "";
        // Two places are too few for an ellipsis with text on both sides, so the text is simply
        // cut.
        QTest::newRow("two") << "abc" << 2 << "ab"
                             << "ab";
        // The input has six characters. Truncating first takes out the ellipsis already there, and
        // the remaining five fit without a new one. Clipping just keeps the first five, ellipsis
        // included.
        QTest::newRow("ellipsis removed when it then fits") << u("abc…de") << 5 << "abcde"
                                                            << "abc…d";
    }
    void cutting()
    {
        QFETCH(QString, input);
        QFETCH(int, length);
        QFETCH(QString, truncated);
        QFETCH(QString, clipped);
        QCOMPARE(stringTruncatedToLength(input, length), truncated);
        QCOMPARE(stringClippedToLength(input, length), clipped);
    }

    void truncatingToWidth()
    {
        // Widths depend on the fonts of the machine, and Qt takes another font if this one is
        // missing. The checks below therefore measure the result and do not expect a fixed text.
        const QFont font(QStringLiteral("DejaVu Sans"), 12);
        const QString text = QStringLiteral("Payments to the tax office of the canton");
        QCOMPARE(stringByTruncatingToWidthWithFont(text, 1000, &font), text);
        // Without a font nothing can be measured, so the text comes back whole although ten is far
        // too narrow.
        QCOMPARE(stringByTruncatingToWidthWithFont(text, 10, nullptr), text);
        const QString cut = stringByTruncatingToWidthWithFont(text, 80, &font);
        QVERIFY(cut.endsWith(QChar(0x2026)));
        // Without its last character, the ellipsis, the result must be a beginning of the text:
        // this helper cuts at the end, not in the middle like stringTruncatedToLength.
        QVERIFY(text.startsWith(cut.chopped(1)));
        QVERIFY(QFontMetricsF(font).horizontalAdvance(cut) <= 80);
    }

    void incrementedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("expected");
        QTest::newRow("free") << "Binder" << QStringList{"Other"} << "Binder";
        // The plain name counts as the first, so numbering starts at 2.
        QTest::newRow("next free number") << "Binder" << QStringList{"Binder", "Binder-2"} << "Binder-3";
        // The number goes before the extension, so the file keeps its type.
        QTest::newRow("extension kept")
            << "statement.xml" << QStringList{"statement.xml"} << "statement-2.xml";
        // The name's own number is removed before the search, which starts again at 2 and does not
        // go on with 8.
        QTest::newRow("own suffix first") << "Report-7" << QStringList{"Report-7"} << "Report-2";
        // Bill-4.pdf is reduced to Bill, Bill-2.pdf is taken, and so 3 is the first free number.
        QTest::newRow("suffix taken too")
            << "Bill-4.pdf" << QStringList{"Bill-4.pdf", "Bill-2.pdf"} << "Bill-3.pdf";
    }
    void incrementedNames()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, taken);
        QFETCH(QString, expected);
        QCOMPARE(incrementedStringForStringsInArray(name, taken), expected);
    }

    void withoutIncrement_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stem");
        QTest::addColumn<qint64>("increment");
        QTest::newRow("binder") << "Binder-3"
                                << "Binder" << qint64(3);
        // Letters between the dash and the digits are dropped with the suffix and do not come back
        // in the stem.
        QTest::newRow("letters skipped") << "Report-x5"
                                         << "Report" << qint64(5);
        // Without digits after the dash there is no increment, and the name stays whole, dash
        // included.
        QTest::newRow("no digits") << "My-Binder"
                                   << "My-Binder" << qint64(-1);
        QTest::newRow("no dash") << "Binder"
                                 << "Binder" << qint64(-1);
    }
    void withoutIncrement()
    {
        QFETCH(QString, name);
        QFETCH(QString, stem);
        QFETCH(qint64, increment);
        // -1 stands for no increment, so rows without one hold whether the function writes -1 or
        // leaves the variable alone.
        qint64 found = -1;
        QCOMPARE(stringWithoutIncrementGetLastIncrement(name, &found), stem);
        QCOMPARE(found, increment);
    }

    // Escaping must keep every separator of a URL or form body out of a value.
    void escaping_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("form");
        QTest::newRow("separators") << "a&b=c+d?e/f#g"
                                    << "a%26b%3Dc%2Bd%3Fe%2Ff%23g"
                                    << "a%26b%3Dc%2Bd%3Fe%2Ff%23g";
        // The space is the one character that the two forms write differently. A real plus becomes
        // %2B in both, so it cannot be mistaken for a space in a form.
        QTest::newRow("space") << "a b"
                               << "a%20b"
                               << "a+b";
        QTest::newRow("unreserved stay") << "Az09-._~"
                                         << "Az09-._~"
                                         << "Az09-._~";
        // Escaping works on UTF-8 bytes: ä has two and € has three, which gives two and three
        // groups.
        QTest::newRow("non-ascii as utf-8") << u("pä€") << "p%C3%A4%E2%82%AC"
                                            << "p%C3%A4%E2%82%AC";
        QTest::newRow("percent and quote") << "100%'"
                                           << "100%25%27"
                                           << "100%25%27";
    }
    void escaping()
    {
        QFETCH(QString, value);
        QFETCH(QString, url);
        QFETCH(QString, form);
        QCOMPARE(urlEncodedString(value), url);
        QCOMPARE(urlEncodedStringPF(value), url);
        QCOMPARE(zvnPostPasswordSavyString(value), form);
        // A query built from the value reads back exactly one parameter with the value itself.
        const QUrlQuery query(QStringLiteral("k=") + zvnPostPasswordSavyString(value).replace('+', "%20"));
        // QUrlQuery does not read a plus as a space, so the pluses were turned into %20 before
        // parsing. A plus of the value itself is %2B by then and is not touched.
        QCOMPARE(query.queryItems(QUrl::FullyDecoded).size(), 1);
        QCOMPARE(query.queryItemValue(QStringLiteral("k"), QUrl::FullyDecoded), value);
        // Fixes the size of the list, so that a sign added or dropped is noticed even if no row
        // uses it.
        QCOMPARE(toEscape().size(), 20);
    }

    void entities_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("latin1");
        QTest::addColumn<QString>("swiss");
        QTest::newRow("accents") << "Z&uuml;rich, cr&egrave;me" << u("Zürich, crème") << u("Zürich, crème");
        // The first decoder deletes these two entities without putting a space in their place, so
        // the letters around them join up. The Swiss one leaves them as they are.
        QTest::newRow("nbsp and shy removed") << "a&nbsp;b&shy;c"
                                              << "abc"
                                              << "a&nbsp;b&shy;c";
        // Escaped markup signs and this numeric entity stay in both, so the result is not fully
        // decoded HTML.
        QTest::newRow("other entities stay") << "&amp;&lt;&#233;"
                                             << "&amp;&lt;&#233;"
                                             << "&amp;&lt;&#233;";
        // Ÿ is U+0178 and lies outside Latin-1, so only the Swiss decoder knows its number, while
        // ÿ is known to both.
        QTest::newRow("Y with diaeresis") << "&#376;&yuml;" << u("&#376;ÿ") << u("Ÿÿ");
        QTest::newRow("a grave with semicolon") << "&agrave;&Agrave;" << u("àÀ") << u("àÀ");
        // Only the Swiss decoder takes a comma for the closing semicolon, and it uses the comma
        // up.
        QTest::newRow("comma variant") << "&Uuml,x"
                                       << "&Uuml,x" << u("Üx");
        QTest::newRow("outside the swiss list") << "&ntilde;" << u("ñ") << "&ntilde;";
    }
    void entities()
    {
        QFETCH(QString, html);
        QFETCH(QString, latin1);
        QFETCH(QString, swiss);
        QCOMPARE(stringWithHTMLString(html), latin1);
        QCOMPARE(decodedSwissHTMLString(html), swiss);
    }

    void encodingTrial_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("utf-8") << QByteArray("Gen\xC3\xA8ve") << u("Genève");
        // 0xE8 followed by v is not valid UTF-8, so the next encoding is tried. The byte is è in
        // Windows-1252 and č in Windows-1250, so the order of the two decides the result.
        QTest::newRow("windows-1252 e grave, not c caron") << QByteArray("Gen\xE8ve") << u("Genève");
        QTest::newRow("windows-1252 euro") << QByteArray("\x80 12") << u("€ 12");
        // Windows-1252 has no character for 0x8D. The trial must treat that as a failure and move
        // on to Windows-1250, where the byte is Ť.
        QTest::newRow("1252 hole, 1250 defines it") << QByteArray("\x8D") << u("Ť");
        QTest::newRow("ascii") << QByteArray("abc") << "abc";
        QTest::newRow("empty") << QByteArray() << "";
    }
    void encodingTrial()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        const QString text = stringTryingEncodingsWithData(bytes);
        // QCOMPARE would accept null for the empty row, so a text that is not null is asked for
        // separately.
        QVERIFY(!text.isNull());
        QCOMPARE(text, expected);
        QCOMPARE(stringEncodingsToTry().at(1), TextEncoding::Encoding::Windows1252);
    }

    void bytesFromText()
    {
        // Digits may be of either case, and the last one, having no partner, is dropped.
        QCOMPARE(dataWithHexString("0aFf1"), QByteArray("\x0A\xFF"));
        QCOMPARE(dataWithHexString("a"), QByteArray());
        // Reading stops at the first pair that is not hexadecimal and keeps the bytes before it;
        // the valid 02 further on is not read.
        QCOMPARE(dataWithHexString("01zz02"), QByteArray("\x01"));
        // White space around the text does not disturb the decoding.
        QCOMPARE(dataWithBase64String(" SGVsbG8=\n"), QByteArray("Hello"));
        QVERIFY(dataWithBase64String(nil).isNull());
    }
};

ZV_TEST_CLASS(TestStringExtensions)
#include "tst_StringExtensions.moc"
