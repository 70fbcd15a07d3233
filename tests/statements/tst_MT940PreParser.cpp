/*
 * Checks how MT940 bank statement text is cut into statements, balances, accounts and entries, how
 * entry texts are laid into lines, and how texts share memory blocks. Where a function ends in
 * "_data", its rows feed the function of the same name, which Qt Test runs once for each row. Some
 * tests compare with fixed values. Others take their expectation from a second route: a plain
 * reimplementation, a stable sort, or the parser's static functions run on one entry or header
 * alone. Parser and block objects are made inside the test functions, so no state passes from one
 * row to the next.
 */
#include "TestMain.h"
#include "statements/mt940/MT940PreParser.h"

#include <QHash>
#include <QRandomGenerator>
#include <QTest>

namespace {

// Drops the time of day, so the date checks in entryLines hold whatever time the parser gives its
// dates.
QDate day(const QDateTime& date)
{
    return date.date();
}

QString statement(const QString& tag, const QString& number, const QString& entries)
{
    return tag + number + QStringLiteral("\n:25:CH9300762011623852957\n:28C:1/1\n:60F:C210104CHF100,00\n") +
           entries + QStringLiteral(":62F:C210106CHF150,00\n");
}

// ":86:" texts laid into lines the plain way: line breaks taken out, words cut at each space, a word
// joining its line after a space while the line stays under 53 characters.
QString plainReflow(const QString& text)
{
    // Serves as the slow, simple reference for reflowed86Text and the detailed texts. Splitting
    // keeps empty words, so doubled spaces inside a line survive ("a  b" stays as it is), while
    // spaces at the start of a line vanish because no space is added to an empty line.
    QString result;
    qsizetype lineStart = 0;
    for (const QString& word : QString(text).remove(QLatin1Char('\n')).split(QLatin1Char(' '))) {
        const qsizetype lineLength = result.size() - lineStart;
        // The joining space is not counted here, so a line can reach 53 characters: words of 26
        // and 26 give 52, which passes, and with the space the line is 53 long. Words of 25 and 26
        // make a line of 52, and one more letter gives 53, which goes to the next line.
        if (word.size() + lineLength < 53) {
            if (lineLength > 0)
                result += QLatin1Char(' ');
            result += word;
        } else {
            // A word of 53 characters or more fails the test even on an empty line, so a text that
            // begins with such a word begins with a line break.
            result += QLatin1Char('\n');
            lineStart = result.size();
            result += word;
        }
    }
    // Appending empty words may leave an empty text that is not null. Returning a null one for
    // every empty result gives reflowedTexts a definite value for its isNull comparison.
    return result.isEmpty() ? QString() : result;
}

} // namespace

// Qt Test finds the tests through the meta-object, as private slots. A new test therefore has to
// be declared under "private slots", and its rows, if it has them, in a slot with the same name
// plus "_data".
class MT940PreParserTest : public QObject
{
    Q_OBJECT

private slots:
    void statementsAreCutByTheirTag_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("statements");
        const QString entry = QStringLiteral(":61:2101050105C50,00NTRF\n:86:Gutschrift\n");
        QTest::newRow("STARTUMS") << statement(QStringLiteral(":20:STARTUMS"), QString(), entry) +
                                         statement(QStringLiteral(":20:STARTUMS"), QString(), entry)
                                  << 2;
        QTest::newRow("plain :20:") << statement(QStringLiteral(":20:"), QStringLiteral("A1"), entry) +
                                           statement(QStringLiteral(":20:"), QStringLiteral("A2"), entry)
                                    << 2;
        // A statement without entries is not kept, although its header and closing balance are
        // complete.
        QTest::newRow("no entry") << statement(QStringLiteral(":20:"), QStringLiteral("A1"), QString()) << 0;
        // Without a closing balance the statement is left out, even though its entry could be read
        // by itself.
        QTest::newRow("no closing balance")
            << QStringLiteral(":20:X\n:25:CH93\n:60F:C210104CHF100,00\n:61:2101050105C50,00NTRF\n") << 0;
        QTest::newRow("text before the first tag is dropped")
            << QStringLiteral("garbage\n") + statement(QStringLiteral(":20:"), QStringLiteral("A1"), entry)
            << 1;
        QTest::newRow("empty") << QString() << 0;
        // Made from a normal statement by changing its closing tag from 62F to 62M. The second
        // statement shows that the cut falls in the right place after it.
        QString intermediate = statement(QStringLiteral(":20:"), QStringLiteral("A1"), entry);
        intermediate.replace(QStringLiteral(":62F:"), QStringLiteral(":62M:"));
        QTest::newRow("an intermediate closing ends its statement")
            << intermediate + statement(QStringLiteral(":20:"), QStringLiteral("A2"), entry) << 2;
    }
    void statementsAreCutByTheirTag()
    {
        QFETCH(QString, text);
        QFETCH(int, statements);
        MT940PreParser parser;
        parser.parseString(text);
        QCOMPARE(parser.files().size(), statements);
        // Account and currency are checked for every statement found, so a cut in the wrong place
        // that still gives the right count can show here.
        for (const auto& s : parser.files()) {
            QCOMPARE(s.account, QStringLiteral("CH9300762011623852957"));
            QCOMPARE(s.currency, QStringLiteral("CHF"));
        }
    }

    // The tags of a statement's header are found while its entries are cut: account, opening balance
    // and currency must be those that the searches of the tags find in the header, and a header they
    // find incomplete leaves the statement out.
    void headerTagsReadAsTheirSearchesFindThem_data()
    {
        QTest::addColumn<QString>("header"); // after ":20:X\n", up to the first entry
        QTest::newRow("plain") << ":25:CH93\n:28C:1\n:60F:C210104CHF100,00\n";
        QTest::newRow("intermediate opening") << ":25:ACC\n:28C:1\n:60M:D210104EUR7,5\n";
        QTest::newRow("intermediate before final") << ":25:ACC\n:60M:C210104EUR1,00\n:60F:D210104CHF2,00\n";
        QTest::newRow("two account tags") << ":25:FIRST\n:25:SECOND\n:60F:C210104CHF1,00\n";
        QTest::newRow("bank code before the account") << ":25: BIC/0835-123456-71 \n:60F:C210104CHF1,00\n";
        // The account line holds the text of an opening tag. The row fixes no result of its own:
        // whatever the searches make of this header, the parser has to make of it too.
        QTest::newRow("a tag inside the account") << ":25:A:60F:X\n:60F:C210104CHF1,00\n";
        QTest::newRow("lowercase tags are none") << ":25:ACC\n:60f:C210104CHF1,00\n";
        QTest::newRow("no account") << ":28C:1\n:60F:C210104CHF1,00\n";
        QTest::newRow("no opening balance") << ":25:ACC\n:28C:1\n";
        // There is no line break after the amount, so ":61:" follows it directly and the header
        // has to end exactly there.
        QTest::newRow("opening right before the entry") << ":25:ACC\n:60F:C210104CHF1,00";
        // With the entry behind it the text reads ":60F:61:...", so the colon that would complete
        // the opening tag belongs to the entry. The searches see the header alone, where the tag
        // is incomplete, and the parser must not borrow that colon.
        QTest::newRow("opening tag cut by the entry") << ":25:ACC\n:60F";
        QTest::newRow("opening tag at the end of the statement") << ":25:ACC\n:60F:";
        // The same overlap for the account tag: ":25" and ":61:" together read ":25:61:", which
        // must not count as an account.
        QTest::newRow("account tag cut by the entry") << ":60F:C210104CHF1,00\n:25";
        // One letter of the currency is left before the entry begins. A reader that goes past the
        // end of the header would take its missing letters from ":61:".
        QTest::newRow("short currency") << ":25:ACC\n:60F:C210104C";
    }
    void headerTagsReadAsTheirSearchesFindThem()
    {
        QFETCH(QString, header);
        const QString text = QStringLiteral(":20:X\n") + header +
                             QStringLiteral(":61:2101050105C1,00NTRF\n:86:Text\n:62F:C210105CHF1,00\n");
        // The searches get what lies between the ":20:" tag and the first ":61:" and nothing of
        // the entry, so they cannot find anything beyond the header.
        const QString searched = QStringLiteral("X\n") + header;
        const QString account = MT940PreParser::accountIn25String(searched);
        const auto opening = MT940PreParser::amountInStringForTag(searched, 60);
        const QString currency = MT940PreParser::currencyIn60FString(searched);
        MT940PreParser parser;
        parser.parseString(text);
        // One missing value out of the three is enough to drop the whole statement. The early
        // return also keeps front() below from being called on an empty list.
        if (account.isNull() || !opening || currency.isNull()) {
            QCOMPARE(parser.files().size(), 0);
            return;
        }
        QCOMPARE(parser.files().size(), 1);
        const MT940PreParser::Statement& statement = parser.files().front();
        QCOMPARE(statement.account, account);
        QCOMPARE(statement.openingBalance.toString(), opening->toString());
        QCOMPARE(statement.currency, currency);
    }

    // A statement's entries come by booking date, then value date, entries of equal dates in their
    // order; entries already in order are found so without sorting.
    void entriesComeByTheirDates_data()
    {
        QTest::addColumn<QStringList>("dates"); // yyMMdd value date and MMDD booking date of each entry
        QTest::newRow("in order") << QStringList{"2101050105", "2101050106", "2101070107"};
        QTest::newRow("all on one day") << QStringList{"2101050105", "2101050105", "2101050105"};
        QTest::newRow("booking dates backwards") << QStringList{"2101070107", "2101060106", "2101050105"};
        // All four are booked on 5 January, so the value dates 6, 5, 4 and 6 decide: the order
        // becomes 2, 1, 0, 3. Entries 0 and 3 have equal dates and keep their file order.
        QTest::newRow("value dates backwards on one booking day")
            << QStringList{"2101060105", "2101050105", "2101040105", "2101060105"};
        // The first entry is in place through its earlier booking day. Only the two behind it have
        // to change places, giving 0, 2, 1.
        QTest::newRow("value dates backwards after an earlier booking day")
            << QStringList{"2101040104", "2101060105", "2101050105"};
        // Entries 0 and 2 share booking day 5 with entry 1 of day 6 between them. Entry 2 has the
        // earlier value date, so the order is 2, 0, 1.
        QTest::newRow("equal booking days apart") << QStringList{"2101050105", "2101060106", "2101040105"};
        // An entry without a booking date is booked on its value date, so days 6, 5, 5 come as 1,
        // 2, 0.
        QTest::newRow("without booking dates") << QStringList{"210106", "210105", "210105"};
        // Value dates of 31 and 30 December 2020 with booking date 0101 are booked on 1 January
        // 2021. All three entries thus share one booking day, and the value dates give 2, 0, 1.
        // Booking dates put in the year of the value date would give another order.
        QTest::newRow("booking date in the next year")
            << QStringList{"2012310101", "2101010101", "2012300101"};
    }
    void entriesComeByTheirDates()
    {
        QFETCH(QStringList, dates);
        QString text = QStringLiteral(":20:X\n:25:ACC\n:60F:C210104CHF0,00\n");
        for (qsizetype i = 0; i < dates.size(); ++i)
            text += QStringLiteral(":61:%1C1,00NTRF\n:86:%2\n").arg(dates[i]).arg(i);
        // The opening balance is 0,00 and each entry is a credit of 1,00, so the closing amount
        // equals the number of entries and the statement adds up.
        text += QStringLiteral(":62F:C210105CHF%1,00\n").arg(dates.size());
        MT940PreParser parser;
        parser.parseString(text);
        QCOMPARE(parser.files().size(), 1);
        const QList<MT940PreParser::Entry>& entries = parser.files().front().entries;
        QCOMPARE(entries.size(), dates.size());
        // Each entry's text is its place in the file: the entries in file order, sorted stably.
        QList<MT940PreParser::Entry> expected = entries;
        // The texts are distinct numbers, so a plain sort restores the file order without
        // ambiguity. They are compared as numbers because as strings "10" would come before "2".
        std::sort(expected.begin(), expected.end(),
                  [](const auto& a, const auto& b) { return a.text.toInt() < b.text.toInt(); });
        // The sort has to be stable: entries with the same booking and value date must stay in the
        // file order just restored.
        std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
            return a.date != b.date ? a.date < b.date : a.dateValue < b.dateValue;
        });
        QStringList got;
        QStringList wanted;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            got << entries[i].text;
            wanted << expected[i].text;
        }
        QCOMPARE(got, wanted);
    }

    void balances_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("expected"); // empty: no balance
        QTest::newRow("one decimal") << ":60F:C210105CHF1234,5" << 60 << "1234.50";
        QTest::newRow("no decimals, debit") << ":60M:D210105CHF1234," << 60 << "-1234.00";
        // The final balance is taken although the intermediate one stands first in the text, so
        // the choice goes by the letter and not by position.
        QTest::newRow("F wins over M") << ":60M:C210105CHF1,00\n:60F:C210105CHF2,00" << 60 << "2.00";
        QTest::newRow("closing") << ":62F:D210105EUR0,29\n" << 62 << "-0.29";
        QTest::newRow("no comma") << ":60F:C210105CHF1234" << 60 << "";
        QTest::newRow("letter in the amount") << ":60F:C210105CHF12O4,00" << 60 << "";
        // The comma that marks the decimals has to lie in the amount. Here the first comma falls
        // among the date digits, and the balance is refused rather than cut at the wrong place.
        QTest::newRow("comma before the amount") << ":60F:C2101,5CHF12,00" << 60 << "";
        QTest::newRow("no mark") << ":60F:X210105CHF12,00" << 60 << "";
        QTest::newRow("no tag") << ":61:C210105CHF12,00" << 60 << "";
    }
    void balances()
    {
        QFETCH(QString, text);
        QFETCH(int, tag);
        QFETCH(QString, expected);
        QString problem;
        const auto balance = MT940PreParser::amountInStringForTag(text, tag, &problem);
        // An empty expectation means that no balance may come back. It must be handled before the
        // balance is dereferenced below.
        if (expected.isEmpty()) {
            QVERIFY(!balance);
            return;
        }
        QVERIFY2(balance, qPrintable(problem));
        QCOMPARE(balance->toString(), expected);
    }

    void entryLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("amount"); // empty: refused
        QTest::addColumn<QDate>("valueDate");
        QTest::addColumn<QDate>("bookingDate");
        const QDate jan5(2021, 1, 5);
        QTest::newRow("debit") << "2101050105D1000,00NTRF"
                               << "-1000.00" << jan5 << jan5;
        // The booking date carries no year. Value date 31 December 2020 with booking 0101 means 1
        // January 2021, not 1 January 2020.
        QTest::newRow("booking date in the next year") << "2012310101C50,00NTRF"
                                                       << "50.00" << QDate(2020, 12, 31) << QDate(2021, 1, 1);
        // In MT940 the mark RC reverses a credit and so takes money out, while RD reverses a debit
        // and brings it back. The sign follows from both letters, not from the C or D alone.
        QTest::newRow("RC is a debit") << "2101050105RC12,5NTRF"
                                       << "-12.50" << jan5 << jan5;
        QTest::newRow("RD is a credit") << "2101050105RD12,50NTRF"
                                        << "12.50" << jan5 << jan5;
        // The letter between the mark and the amount is a funds code and must not spoil the
        // number. The amount "7," has no digits after its comma and reads as 7.00.
        QTest::newRow("funds code") << "2101050105CF7,NTRF"
                                    << "7.00" << jan5 << jan5;
        QTest::newRow("no booking date") << "210105C7,NTRF"
                                         << "7.00" << jan5 << jan5;
        QTest::newRow("month 13") << "2113050105D1,00NTRF"
                                  << "" << QDate() << QDate();
        QTest::newRow("30 February") << "2102300230D1,00NTRF"
                                     << "" << QDate() << QDate();
        // The value date is valid here. A bad booking date alone refuses the entry; it does not
        // fall back to the value date as a missing one does.
        QTest::newRow("booking month 13") << "2101051305D1,00NTRF"
                                          << "" << QDate() << QDate();
        QTest::newRow("letter in the amount") << "2101050105D1O,00NTRF"
                                              << "" << QDate() << QDate();
        QTest::newRow("no comma") << "2101050105D100NTRF"
                                  << "" << QDate() << QDate();
        QTest::newRow("no mark") << "2101050105X100,00NTRF"
                                 << "" << QDate() << QDate();
    }
    void entryLines()
    {
        QFETCH(QString, line);
        QFETCH(QString, amount);
        QFETCH(QDate, valueDate);
        QFETCH(QDate, bookingDate);
        QString problem;
        // The line is passed without its ":61:" tag, as entryIn61Text expects the text that
        // follows the tag.
        const auto entry = MT940PreParser::entryIn61Text(line + QStringLiteral("\n:86:Text"), &problem);
        if (amount.isEmpty()) {
            QVERIFY(!entry);
            // A refusal has to come with a reason, since the parser puts that reason into its
            // report.
            QVERIFY(!problem.isEmpty());
            return;
        }
        QVERIFY2(entry, qPrintable(problem));
        QCOMPARE(entry->amount.toString(), amount);
        QCOMPARE(day(entry->dateValue), valueDate);
        QCOMPARE(day(entry->date), bookingDate);
        QCOMPARE(entry->text, QStringLiteral("Text"));
    }

    void refusedEntriesAreNamedByTheirLine()
    {
        QStringList reports;
        MT940PreParser parser(
            [&reports](const QString& description, const char*) { reports << description; });
        parser.parseString(statement(QStringLiteral(":20:"), QStringLiteral("A1"),
                                     QStringLiteral(":61:2101050105C50,00NTRF\n:86:ok\n"
                                                    ":61:2101050105C5x,00NTRF\n:86:bad\n")));
        QCOMPARE(parser.files().size(), 1);
        // One bad entry costs only itself: the statement stays, with the entry that could be read.
        QCOMPARE(parser.files().first().entries.size(), 1);
        QCOMPARE(reports.size(), 1);
        QVERIFY2(reports.first().contains(QStringLiteral("line 7")), qPrintable(reports.first()));
    }

    // Entries one after the other whose date characters repeat in part: each entry's dates are those
    // it reads alone.
    void datesOfEntriesInARowAreTheirOwn()
    {
        // Neighbours share both dates, only the value date, only the booking date, or neither. A
        // short entry without booking date and an impossible date stand in between, each followed
        // by an entry with good dates, so that dates carried over from the entry before would
        // show.
        const QStringList lines{"2101050105", "2101050105", "2101050106", "2101060106", "2101060106",
                                "2112310101", "2112310101", "2101050105", "210105",     "2102290105",
                                "2101050105", "2101051231", "2101050105"};
        QString entries;
        for (int i = 0; i < lines.size(); ++i)
            entries += ":61:" + lines[i] + "C1,00NTRF\n:86:" + QString::number(i) + "\n";
        MT940PreParser parser;
        parser.parseString(statement(QStringLiteral(":20:"), QStringLiteral("A1"), entries));
        QCOMPARE(parser.files().size(), 1);
        // The parser sorts the entries by date, so they are looked up by their text, which is
        // their index in the list above.
        QHash<QString, const MT940PreParser::Entry*> read;
        for (const auto& entry : parser.files().first().entries)
            read.insert(entry.text, &entry);
        // The refused date is that of entry 9. Entry 10 still has to be there with its own dates,
        // unharmed by the refusal before it.
        QCOMPARE(read.size(), lines.size() - 1); // 29 February 2021 is refused
        for (int i = 0; i < lines.size(); ++i) {
            QString problem;
            const auto alone = MT940PreParser::entryIn61Text(lines[i] + "C1,00NTRF", &problem);
            const MT940PreParser::Entry* inARow = read.value(QString::number(i));
            // Both ways of reading must also agree on whether the entry is refused.
            QCOMPARE(bool(inARow), bool(alone));
            if (alone) {
                QCOMPARE(inARow->dateValue.date(), alone->dateValue.date());
                QCOMPARE(inARow->date.date(), alone->date.date());
            }
        }
    }

    // Entries "b" and "a" are both booked on 5 January and are ordered by their value dates, 6 and
    // 5. Entry "c" is booked on 7 January and comes last.
    void entriesAreSortedByBookingThenValueDate()
    {
        MT940PreParser parser;
        parser.parseString(statement(QStringLiteral(":20:"), QStringLiteral("A1"),
                                     QStringLiteral(":61:2101070107C1,00NTRF\n:86:c\n"
                                                    ":61:2101060105C1,00NTRF\n:86:b\n"
                                                    ":61:2101050105C1,00NTRF\n:86:a\n")));
        QStringList texts;
        for (const auto& entry : parser.files().first().entries)
            texts << entry.text;
        QCOMPARE(texts, (QStringList{"a", "b", "c"}));
    }

    void detailedTexts_data()
    {
        QTest::addColumn<QString>("tail");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("detailedText");
        // A two-digit number starts each subfield. It is taken out, and each subfield gets a line
        // of its own in the detailed text.
        QTest::newRow("NS subfields") << ":NS:01Zahlung02Muster AG"
                                      << "Zahlung\nMuster AG"
                                      << "Zahlung\nMuster AG";
        QTest::newRow("NS with three lines") << ":NS:01a b02c03d"
                                             << "a b c \nd"
                                             << "a b\nc\nd";
        // Ten words make 10 * 4 + 9 = 49 characters. An eleventh would make 49 + 4 = 53, which is
        // no longer under 53, so the last six words go to the second line. The text itself stays
        // in one line.
        QTest::newRow("86 reflowed") << ":86:" + QString(QStringLiteral("word ")).repeated(16).trimmed()
                                     << QString(QStringLiteral("word ")).repeated(16).trimmed()
                                     << QString(QStringLiteral("word ")).repeated(10).trimmed() + "\n" +
                                            QString(QStringLiteral("word ")).repeated(6).trimmed();
        // With neither ":86:" nor ":NS:", what follows the amount in the entry's line serves as
        // the text.
        QTest::newRow("no text at all keeps the booking") << ""
                                                          << "NTRFNONREF"
                                                          << "NTRFNONREF";
        const QString crlf =
            QStringLiteral("Zahlung an Muster AG\r\nRechnung 4711 vom 05.01.2021\r\nKunde 99");
        // The text keeps its line breaks, as plain line feeds. The detailed text loses them
        // without a space in their place, so "AG" and "Rechnung" run together as "AGRechnung"
        // before the words are laid into lines.
        QTest::newRow("86 with CRLF line ends") << ":86:" + crlf << QString(crlf).replace("\r\n", "\n")
                                                << plainReflow(QString(crlf).remove('\r'));
        const QString lone = QStringLiteral("Zahlung an\rMuster AG, Rechnung 4711\r\r\nKunde 99\r\nEnde");
        // In the text only the carriage return right before a line feed goes: of "\r\r\n" the
        // first one stays, and so does the one after "an". In the detailed text all of them go.
        QTest::newRow("86 with lone carriage returns")
            << ":86:" + lone << QStringLiteral("Zahlung an\rMuster AG, Rechnung 4711\r\nKunde 99\nEnde")
            << plainReflow(QString(lone).remove('\r'));
    }
    void detailedTexts()
    {
        QFETCH(QString, tail);
        QFETCH(QString, text);
        QFETCH(QString, detailedText);
        QString problem;
        const auto entry =
            MT940PreParser::entryIn61Text(QStringLiteral("2101050105C1,00NTRFNONREF\n") + tail, &problem);
        QVERIFY2(entry, qPrintable(problem));
        QCOMPARE(entry->text, text);
        QCOMPARE(entry->detailedText, detailedText);
        // The limit is 53 and not 52 because the space that joins the last word is not counted
        // when the line is filled.
        for (const QString& line : entry->detailedText.split('\n'))
            QVERIFY(line.size() <= 53);
    }

    // The text of a detailed text of three lines or more: every line but the last ends with a space, the
    // last goes on a line of its own.
    void textOfADetailedText_data()
    {
        QTest::addColumn<QString>("detailedText");
        QTest::addColumn<QString>("text");
        // Absent and empty are different results: a null text gives a null one, and an empty text
        // gives an empty one that is not null.
        QTest::newRow("absent") << QString() << QString();
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("one line") << "a"
                                  << "a";
        QTest::newRow("two lines") << "a\nb"
                                   << "a\nb";
        QTest::newRow("three lines") << "Zahlung\nMuster AG\nZürich"
                                     << "Zahlung Muster AG \nZürich";
        QTest::newRow("four lines") << "a\nb\nc\nd"
                                    << "a b c \nd";
        // Two line breaks separate three empty lines. The first two each give their space, and the
        // last stands empty after the break.
        QTest::newRow("empty lines") << "\n\n"
                                     << "  \n";
        QTest::newRow("empty line inside") << "a\n\nb"
                                           << "a  \nb";
        // The final line break counts as the start of a third, empty line, so "b" is no longer the
        // last line and moves up beside "a".
        QTest::newRow("ends with a line break") << "a\nb\n"
                                                << "a b \n";
        QTest::newRow("starts with a line break") << "\na\nb"
                                                  << " a \nb";
    }
    void textOfADetailedText()
    {
        QFETCH(QString, detailedText);
        QFETCH(QString, text);
        const QString made = MT940PreParser::textInDetailedText(detailedText);
        QCOMPARE(made, text);
        // QString compares null and empty as equal, so the difference needs a check of its own.
        QCOMPARE(made.isNull(), text.isNull());
    }

    void reflowedTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("only line breaks") << "\n\n";
        QTest::newRow("only spaces") << "   ";
        QTest::newRow("leading and doubled spaces") << "  a  b   c ";
        // Breaks go without leaving a space, so this becomes "Mustermann AGZahlung": banks cut
        // long texts at a fixed width, also inside a word.
        QTest::newRow("line break inside a word") << "Muster\nmann AG\nZahlung";
        QTest::newRow("first word too long") << QString(60, QLatin1Char('x')) + " y";
        QTest::newRow("exactly 52") << QString(52, QLatin1Char('x')) + " y";
        // 25 and 26 letters and their space fill 52 characters, so "z" would bring the count to 53
        // and goes to a new line. The next row fills 53 characters, the longest line possible.
        QTest::newRow("52 over two words")
            << QString(25, QLatin1Char('x')) + " " + QString(26, QLatin1Char('y')) + " z";
        QTest::newRow("53 over two words")
            << QString(26, QLatin1Char('x')) + " " + QString(26, QLatin1Char('y')) + " z";
        QTest::newRow("subfields")
            << "?20Lastschrift Kraftstoff ?21Tankstelle Muenchen Nord ?22\nRef 123456789 "
               "?23Kartenzahlung vom 05.01.2021 um 17:45 Uhr ?32Mustermann";
        // Words, runs of spaces and line breaks of every length, seeded: words end in every place of
        // the eight characters read at once, and lines fill up to every length.
        QRandomGenerator random(8640);
        const QString pieces[] = {"a",
                                  "Zahlung",
                                  "ü",
                                  " ",
                                  "  ",
                                  "\n",
                                  "\r\n",
                                  "\r",
                                  QString(20, QLatin1Char('x')),
                                  QString(60, QLatin1Char('y'))};
        for (int row = 0; row < 300; ++row) {
            QString text;
            // The number of pieces, 0 to 59, is drawn once in the loop's first part. Drawn in the
            // condition, it would change with every pass. A count of 0 leaves the text null, which
            // tests that case too.
            for (int i = 0, count = int(random.bounded(60)); i < count; ++i)
                text += pieces[random.bounded(int(std::size(pieces)))];
            QTest::addRow("random %d", row) << text;
        }
    }
    void reflowedTexts()
    {
        QFETCH(QString, text);
        const QString reflowed = MT940PreParser::reflowed86Text(text);
        // Carriage returns are line ends too.
        QCOMPARE(reflowed, plainReflow(QString(text).remove(QLatin1Char('\r'))));
        QCOMPARE(reflowed.isNull(), plainReflow(QString(text).remove(QLatin1Char('\r'))).isNull());
    }

    void tagsAreFoundInAnyCase()
    {
        // A closing balance tag in lowercase ends its statement, so the next one is read on its own (the
        // first, whose footer is not the exact tag, is left out and reported).
        QStringList reports;
        MT940PreParser parser([&reports](const QString& report, const char*) { reports << report; });
        parser.parseString(QStringLiteral(":20:A\n:25:CH93\n:28C:1\n:60F:C210104CHF1,00\n"
                                          ":61:2101050105C1,00NTRF\n:86:a\n:62f:C210105CHF2,00\n"
                                          ":20:B\n:25:CH93\n:28C:2\n:60F:C210105CHF2,00\n"
                                          ":61:2101060106C1,00NTRF\n:86:b\n:62F:C210106CHF3,00\n"));
        QCOMPARE(parser.files().size(), 1);
        QCOMPARE(parser.files().first().entries.size(), 1);
        QCOMPARE(parser.files().first().entries.first().text, QStringLiteral("b"));
        QCOMPARE(reports.size(), 1);
        // A tag that only looks like one in the text of an entry is no tag.
        QString problem;
        // None of these has the full form of a tag: ":8 6:" is broken by a space, and ":NS" and
        // ":86" lack the colon behind them. The text must come through whole.
        const auto entry = MT940PreParser::entryIn61Text(
            QStringLiteral("2101050105C1,00NTRF\n:86:Ref :8 6: :NS :86 end"), &problem);
        QVERIFY2(entry, qPrintable(problem));
        QCOMPARE(entry->text, QStringLiteral("Ref :8 6: :NS :86 end"));
    }

    // A statement's entries are read with the ":86:" and ":NS:" tags found while the statement is cut:
    // each must read as its text alone does, also where a tag runs into the next entry or the footer, and
    // a refused entry is named by the line of its ":61:".
    void entriesReadInAStatementAsAlone_data()
    {
        QTest::addColumn<QStringList>("entries"); // each the text after its ":61:"
        const QString line = QStringLiteral("2101050105C1,00NTRF");
        QTest::newRow("86 and NS") << QStringList{line + "\n:86:Zahlung\n:NS:01a02b\n", line + "\n:86:b\n"};
        QTest::newRow("NS before 86") << QStringList{line + "\n:NS:01a02b\n:86:Text\n", line + "\n"};
        QTest::newRow("the first of two 86") << QStringList{line + "\n:86:erste\n:86:zweite\n"};
        // The next entry follows directly, so the text reads ":86:61:...". The colon that would
        // complete the tag belongs to that entry, so the first entry has to read as if it ended in
        // ":86" without a tag.
        QTest::newRow("86 running into the next entry") << QStringList{line + "\n:86", line + "\n:86:b\n"};
        QTest::newRow("NS running into the next entry") << QStringList{line + "\n:NS", line + "\n:NS:01b\n"};
        // The same overlap with the closing balance: ":86" followed by ":62F:" must not read as a
        // text tag.
        QTest::newRow("86 running into the footer") << QStringList{line + "\n:86:a\n", line + "\n:86"};
        QTest::newRow("NS running into the footer") << QStringList{line + "\n:86:a\n", line + "\n:NS"};
        QTest::newRow("86 just before the footer") << QStringList{line + "\n:86:"};
        // Tags inside texts: an ":NS:" with an ":86:" in its content, and an ":86:" directly after
        // the booking with ":NS:" as its content. The tags noted while cutting have to lead to the
        // same choice as a search of the entry alone.
        QTest::newRow("colons in texts")
            << QStringList{line + "\n:86:a:b::c:86x:NS :8\n:NS:01:86:\n", line + ":86:NS:\n"};
        QTest::newRow("CRLF") << QStringList{line + "\r\n:86:Zahlung an\r\nMuster AG\r\n", line + "\r\n"};
        QTest::newRow("no text") << QStringList{line + "NONREF\n", line + "\n:86:\n"};
        QTest::newRow("refused entries") << QStringList{line + "\n:86:a\n", "2102300105C1,00NTRF\n:86:b\nc\n",
                                                        line + "\n:86:c\n", "2101050105X1,00\n:86:d\n"};
    }
    void entriesReadInAStatementAsAlone()
    {
        QFETCH(QStringList, entries);
        const QString header =
            QStringLiteral(":20:A1\n:25:CH9300762011623852957\n:28C:1/1\n:60F:C210104CHF100,00\n");
        QString text = header;
        QStringList expectedReports;
        QList<MT940PreParser::Entry> alone;
        for (const QString& entry : std::as_const(entries)) {
            // Counted before the entry is added, so this is the line where its ":61:" begins, also
            // when the entry before ended without a line break.
            const qsizetype line = text.count(QLatin1Char('\n')) + 1;
            text += ":61:" + entry;
            QString problem;
            const auto read = MT940PreParser::entryIn61Text(entry, &problem);
            if (read)
                alone << *read;
            else
                expectedReports << QStringLiteral("line %1 is refused: %2").arg(line).arg(problem);
        }
        text += QStringLiteral(":62F:C210106CHF150,00\n");
        QStringList reports;
        MT940PreParser parser([&reports](const QString& report, const char*) { reports << report; });
        parser.parseString(text);
        QCOMPARE(parser.files().size(), 1);
        const QList<MT940PreParser::Entry>& read = parser.files().first().entries;
        QCOMPARE(read.size(), alone.size());
        // Comparing by position works because the accepted entries in these rows all carry the
        // same dates, so sorting leaves them in file order. A new row with other dates would have
        // to be in date order already.
        for (qsizetype i = 0; i < read.size(); ++i) {
            QCOMPARE(read[i].text, alone[i].text);
            QCOMPARE(read[i].text.isNull(), alone[i].text.isNull());
            QCOMPARE(read[i].detailedText, alone[i].detailedText);
            QCOMPARE(read[i].detailedText.isNull(), alone[i].detailedText.isNull());
            QVERIFY(read[i].amount == alone[i].amount);
            QCOMPARE(read[i].textHash, alone[i].textHash);
        }
        QCOMPARE(reports.size(), expectedReports.size());
        // Only the end of the report is compared, so the parser may put other words in front of
        // the line number.
        for (qsizetype i = 0; i < reports.size(); ++i)
            QVERIFY2(reports[i].endsWith(expectedReports[i]), qPrintable(reports[i]));
    }

    // Entry texts share blocks of memory: each must still behave as a text of its own (its characters end
    // with a zero, changing it changes no other) and keep absent, empty and long texts apart.
    void textsOfOneBlockStayApart_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("blockCharacters");
        // The four texts have 5 + 5 + 0 + 20 = 30 characters and, with a closing zero each, 34.
        // They fit together into a block of 64.
        QTest::newRow("several per block") << QStringList{"Miete", "Strom", "", "Zahlung an Muster AG"} << 64;
        // The middle text of 100 characters can't fit into a block of 16, yet the texts before and
        // after it must keep theirs.
        QTest::newRow("longer than a block") << QStringList{"ab", QString(100, QLatin1Char('x')), "cd"} << 16;
        QTest::newRow("absent among them") << QStringList{"a", QString(), "b"} << 8;
    }
    void textsOfOneBlockStayApart()
    {
        QFETCH(QStringList, texts);
        QFETCH(int, blockCharacters);
        StatementTextBlock block(blockCharacters);
        QStringList taken;
        for (const QString& text : std::as_const(texts))
            taken << block.copy(text);
        QCOMPARE(taken, texts);
        for (qsizetype i = 0; i < texts.size(); ++i) {
            QCOMPARE(taken[i].isNull(), texts[i].isNull());
            if (!taken[i].isNull())
                QCOMPARE(taken[i].utf16()[taken[i].size()], u'\0');
        }
        // Each text changed in place, as callers may change theirs; the others stay.
        for (qsizetype i = 0; i < taken.size(); ++i) {
            QStringList changed = taken;
            // Appending comes before the write to the first character because an empty or absent
            // text has no first character until then.
            changed[i].append(QStringLiteral("!!"));
            changed[i][0] = QLatin1Char('#');
            for (qsizetype j = 0; j < taken.size(); ++j)
                if (j != i)
                    QCOMPARE(changed[j], texts[j]);
        }
        // A text whose block is gone otherwise is still whole.
        QString last = taken.last();
        taken.clear();
        block = StatementTextBlock(blockCharacters);
        QCOMPARE(last, texts.last());
        last.append(QLatin1Char('.'));
        QCOMPARE(last, texts.last() + QLatin1Char('.'));
    }

    // A block takes the references of its texts a run at a time and gives back those it did not hand
    // out: texts beyond one run, copies made again, and texts that outlive the block keep their
    // characters (a count given back wrongly would free them under the texts).
    void textsBeyondOneRunOfReferences()
    {
        // Both lists are declared outside the inner scope, so their texts outlive the block that
        // made them.
        QStringList taken;
        QStringList again;
        {
            StatementTextBlock block(64 * 1024);
            for (int i = 0; i < 2500; ++i) {
                taken << block.copy(QString::number(i));
                if (i % 100 == 0)
                    again << block.again(taken.last());
            }
            // A text that did not come from the block has to be returned unchanged as well,
            // without upsetting the block's count.
            again << block.again(QStringLiteral("not of the block"));
        }
        QStringList expected;
        for (int i = 0; i < 2500; ++i)
            expected << QString::number(i);
        QCOMPARE(taken, expected);
        // One copy for each hundred from 0 to 2400 makes 25, and the foreign text is the last.
        QCOMPARE(again.size(), 26);
        for (qsizetype i = 0; i < 25; ++i)
            QCOMPARE(again[i], QString::number(i * 100));
        QCOMPARE(again.last(), QStringLiteral("not of the block"));
        // The texts let go in any order; the last ones left are still whole and change on their own.
        taken.erase(taken.begin(), taken.begin() + 2400);
        again.clear();
        // Index 0 is now "2400", whose second copy went with the cleared list. Appending to it
        // must leave its neighbour "2401" as it was.
        taken[0].append(QLatin1Char('!'));
        QCOMPARE(taken[0], QStringLiteral("2400!"));
        QCOMPARE(taken[1], QStringLiteral("2401"));
        QCOMPARE(taken.last(), QStringLiteral("2499"));
    }

    void accounts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("account");
        // What stands before the slash is the bank's code and is dropped. Spaces around the
        // account go too, as the next row shows.
        QTest::newRow("BIC and IBAN") << ":25:CRESCHZZ80A/CH9300762011623852957\n:28C:1"
                                      << "CH9300762011623852957";
        QTest::newRow("plain") << ":25: 123456789 \n:28C:1"
                               << "123456789";
        QTest::newRow("none") << ":20:X" << QString();
    }
    void accounts()
    {
        QFETCH(QString, text);
        QFETCH(QString, account);
        QCOMPARE(MT940PreParser::accountIn25String(text), account);
    }
};

// The .moc include has to stay at the end of the file: a class with Q_OBJECT declared in a source
// file gets its meta-object code from there, and linking fails without it.
ZV_TEST_CLASS(MT940PreParserTest)
#include "tst_MT940PreParser.moc"
