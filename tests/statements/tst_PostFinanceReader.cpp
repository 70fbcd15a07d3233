/*
 * Feeds bank documents to MT940SwiftFileParserPF and compares the entries, statement summaries and
 * reports that come back. Whole fixture files go in by path and are read with parse(); small
 * documents are put together by pfSingle and pfDocument and handed to parseData(), which lets a
 * test vary one field at a time. Slots ending in _data fill a table, and Qt Test runs the slot of
 * the same name once for each row. Readers are local to their test, while the
 * DatabaseServicesProvider installed by one test is global and has to be taken out again before
 * that test ends.
 */
#include "StatementFixtures.h"
#include "TestMain.h"
#include "foundation/DatabaseServicesProvider.h"
#include "statements/ZVNBankFilesToBankEntriesConverter.h"
#include "statements/postfinance/MT940SwiftFileParserPF.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The postal bank's XML reader: the statement fixture of tests/data/postfinance (two statements in
// ISO-8859-1, single and collective bookings, a negative balance, repeated bookings), the notice fixture,
// the sign rules, the account of a statement without IBAN, and damaged or hostile documents.
class PostFinanceReaderTest : public QObject
{
    Q_OBJECT

    static QString pfFixture(const char* name)
    {
        // ZV_TEST_DATA_DIR has to be a plain string literal without a closing slash, because the
        // compiler joins it to the text that follows.
        return QStringLiteral(ZV_TEST_DATA_DIR "/postfinance/") + name;
    }

    // A statement document of one booking line; `line` is the content of its SG4.
    static QByteArray pfDocument(const QString& lines,
                                 const QString& fii = QStringLiteral("<D_3192>CH1209000000123456789</D_3192>"
                                                                     "<D_6345 Value=\"CHF\"/>"))
    {
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<IC><KONAUS>\n"
                              "<DTM><C507><D_2005 Value=\"202\"/><D_2380>20240131</D_2380></C507></DTM>\n"
                              "<SG2><FII><C078>%2</C078></FII></SG2>\n%1</KONAUS></IC>\n")
            .arg(lines, fii)
            .toLatin1();
    }
    static QString pfSingle(const QString& code, const QString& sign, const QString& amount,
                            const QString& balanceSign = QStringLiteral("<PF:D_5003>+</PF:D_5003>"),
                            const QString& bookingDate = QStringLiteral("20240105"),
                            const QString& valueDate = QStringLiteral("20240105"))
    {
        // The SG5 part holds the balance, fixed at 100.00 under code 15, and the booking date
        // under 202; the SG6 part holds the value date under 209 and the signed amount. The
        // six-argument arg() replaces all markers in one pass, so a value that itself contains a
        // percent sign and a digit is not replaced again.
        return QStringLiteral(
                   "<SG4><LIN><PF:D_0805 Value=\"LNE\"/></LIN>\n"
                   "<SG5><MOA><C516><D_5025 Value=\"15\"/><D_5004>100.00</D_5004></C516>%4</MOA>"
                   "<DTM><C507><D_2005 Value=\"202\"/><D_2380>%5</D_2380></C507></DTM></SG5>\n"
                   "<SG6><DTM><C507><D_2005 Value=\"209\"/><D_2380>%6</D_2380></C507></DTM>"
                   "<MOA><C516><D_5025 Value=\"%1\"/><D_5004>%3</D_5004></C516>"
                   "<PF:D_5003>%2</PF:D_5003></MOA>"
                   "<FTX><D_4451 Value=\"AAI\"/><C108><D_4440>a</D_4440></C108></FTX></SG6></SG4>\n")
            .arg(code, sign, amount, balanceSign, bookingDate, valueDate);
    }

    static QString pfAmount(const std::optional<Decimal>& value)
    {
        // Turning the optional into text lets a table row state a missing value as "none", apart
        // from a real zero, which prints as "0". It also checks the decimals: 250.00 has to stay
        // "250.00".
        return value ? value->toString() : QStringLiteral("none");
    }

    // Stands in for the user's own accounts. It knows a single account number, the one the
    // fixture's second statement carries, and answers a null string for others.
    struct PFAccounts : DatabaseServicesProvider
    {
        // The IBAN is given with blanks on purpose, so that the test can see them removed from the
        // entry's account.
        QString myIBANForAccountInCurrentBinder(const QString& account) const override
        {
            return account == QLatin1String("91-123456-7") ? QStringLiteral("CH56 0900 0000 9112 3456 7")
                                                           : QString();
        }
    };

private slots:
    void statementsGiveAccountCurrencyAndBalances_data()
    {
        // Names and types of the columns must match the QFETCH lines of the test, and each row
        // must supply its values in this column order.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("opening");
        QTest::addColumn<QString>("closing");
        QTest::addColumn<int>("entries");
        // The IBAN loses its blanks; the currency stands in the element's Value attribute.
        QTest::newRow("CHF statement") << 0 << "CH1209000000123456789"
                                       << "CHF"
                                       << "1000.00"
                                       << "-90.50" << 8;
        // Without an IBAN and without an own account of that number: the number itself.
        QTest::newRow("EUR statement without IBAN") << 1 << "91-123456-7"
                                                    << "EUR"
                                                    << "500.00"
                                                    << "1500.00" << 1;
    }
    void statementsGiveAccountCurrencyAndBalances()
    {
        QFETCH(int, index);
        QFETCH(QString, account);
        QFETCH(QString, currency);
        QFETCH(QString, opening);
        QFETCH(QString, closing);
        QFETCH(int, entries);
        MT940SwiftFileParserPF reader(pfFixture("statement.xml"));
        reader.setReportsToErrorLog(false);
        QVERIFY(reader.parse());
        // The fixture is sound, so a single report is a failure; the reports are joined into the
        // message to show what the reader objected to.
        QVERIFY2(reader.reports().isEmpty(), qPrintable(reader.reports().join('\n')));
        // Checked before the index is used below: a failing QCOMPARE leaves the test, so
        // statements() is not read out of range.
        QCOMPARE(reader.statements().size(), 2);
        const StatementSummary& statement = reader.statements()[index];
        QCOMPARE(statement.account, account);
        QCOMPARE(statement.currency, currency);
        // Comparing through pfAmount also proves that the balance is set, since "none" would fail
        // here. The sum below may therefore dereference both balances.
        QCOMPARE(pfAmount(statement.openingBalance), opening);
        QCOMPARE(pfAmount(statement.closingBalance), closing);
        QCOMPARE(int(statement.entries), entries);
        // The file's balances agree with its amounts to the cent.
        Decimal sum = *statement.openingBalance;
        // Entries of both statements share one list, so they are picked by account. For the CHF
        // statement: 1000.00 + 250.00 - 80.50 - 30.00 - 20.00 - 10.00 - 1200.00 + 0 + 0 = -90.50.
        for (const BankEntryRecord& entry : reader.bankEntries())
            if (entry.account == account)
                sum = sum + *entry.amount;
        QCOMPARE(sum, *statement.closingBalance);
    }

    void entriesOfTheStatementFixture_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QDate>("valueDate");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("detailedText");
        QTest::addColumn<QString>("attachment");
        QTest::addColumn<int>("duplicated"); // -1: unset
        const QDate jan5(2024, 1, 5), jan15(2024, 1, 15), jan31(2024, 1, 31);
        // The short text keeps the first two lines of the booking, the detailed text has all
        // three. The umlauts show that the ISO-8859-1 bytes were decoded properly.
        QTest::newRow("credit with three lines and attachment")
            << 0 << "250.00"
            << "1250.00" << jan5 << jan5 << QString::fromUtf8("Gutschrift Müller & Söhne\nRechnung 2024-001")
            << QString::fromUtf8("Gutschrift Müller & Söhne\nRechnung 2024-001\nZürich")
            << "20240105000123456.pdf" << -1;
        QTest::newRow("debit, value date before booking")
            << 1 << "-80.50"
            << "1169.50" << QDate(2024, 1, 10) << QDate(2024, 1, 9) << "Lastschrift Stromwerk"
            << "Lastschrift Stromwerk" << QString() << -1;
        // Sub-bookings stand in reverse order; the last one carries the collective balance.
        QTest::newRow("collective: last sub-booking")
            << 2 << "-30.00"
            << "1109.50" << jan15 << jan15 << "Sammelauftrag\nLohnzahlungen"
            << "Sammelauftrag\nLohnzahlungen\nJanuar\nClara Frei\nLohn\n3 Zahlungen" << QString() << -1;
        // Balances of a collective booking are worked out backwards from the one the last part
        // carries: 1109.50 + 30.00 = 1139.50 here, then 1139.50 + 20.00 = 1159.50 for the first
        // part. Adding that part's 10.00 gives 1169.50, the balance of the booking before it.
        QTest::newRow("collective: middle")
            << 3 << "-20.00"
            << "1139.50" << jan15 << jan15 << "Sammelauftrag\nLohnzahlungen"
            << "Sammelauftrag\nLohnzahlungen\nJanuar\nBeat Huber\nLohn\n3 Zahlungen" << QString() << -1;
        // The detailed text puts the lines common to the collective booking first, then the
        // payee's own lines, then the closing count of payments. The short text is the same for
        // all three parts.
        QTest::newRow("collective: first")
            << 4 << "-10.00"
            << "1159.50" << jan15 << jan15 << "Sammelauftrag\nLohnzahlungen"
            << "Sammelauftrag\nLohnzahlungen\nJanuar\nAnna Keller\nLohn\n3 Zahlungen" << QString() << -1;
        QTest::newRow("balance below zero")
            << 5 << "-1200.00"
            << "-90.50" << QDate(2024, 1, 20) << QDate(2024, 1, 20) << "Miete Februar"
            << "Miete Februar" << QString() << -1;
        QTest::newRow("zero debit is not negative")
            << 6 << "0"
            << "-90.50" << jan31 << jan31 << QString::fromUtf8("Kontoführung")
            << QString::fromUtf8("Kontoführung") << QString() << -1;
        // Same date, amount and text as the row before. The repetition is marked with 1, while the
        // first of the two stays unset.
        QTest::newRow("repeated booking") << 7 << "0"
                                          << "-90.50" << jan31 << jan31 << QString::fromUtf8("Kontoführung")
                                          << QString::fromUtf8("Kontoführung") << QString() << 1;
        // Index 8 is the single entry of the second statement, which follows the eight of the
        // first in the same list.
        QTest::newRow("second statement")
            << 8 << "1000.00"
            << "1500.00" << QDate(2024, 1, 12) << QDate(2024, 1, 13) << "Gutschrift Kunde"
            << "Gutschrift Kunde" << QString() << -1;
    }
    void entriesOfTheStatementFixture()
    {
        QFETCH(int, index);
        QFETCH(QString, amount);
        QFETCH(QString, balance);
        QFETCH(QDate, date);
        QFETCH(QDate, valueDate);
        QFETCH(QString, text);
        QFETCH(QString, detailedText);
        QFETCH(QString, attachment);
        QFETCH(int, duplicated);
        MT940SwiftFileParserPF reader(pfFixture("statement.xml"));
        reader.setReportsToErrorLog(false);
        QVERIFY(reader.parse());
        // Guards the index below, and fixes the total at 8 + 1 entries.
        QCOMPARE(reader.bankEntries().size(), 9);
        const BankEntryRecord& entry = reader.bankEntries()[index];
        QCOMPARE(pfAmount(entry.amount), amount);
        QCOMPARE(pfAmount(entry.balance), balance);
        QCOMPARE(entry.date.date(), date);
        QCOMPARE(entry.dateValue.date(), valueDate);
        // The extract date is the same for the entries of both statements, whatever their booking
        // dates are.
        QCOMPARE(entry.dateOfExtract.date(), QDate(2024, 1, 31));
        QCOMPARE(entry.text, text);
        QCOMPARE(entry.detailedText, detailedText);
        QCOMPARE(entry.attachementName, attachment);
        // An unset optional becomes -1, so that "not marked" and a stored number can share one int
        // column.
        QCOMPARE(entry.duplicated ? int(*entry.duplicated) : -1, duplicated);
        QCOMPARE(entry.bank, QStringLiteral("PF"));
        // The file name keeps the last folder of the path, which tells apart files of the same
        // name from different folders.
        QCOMPARE(entry.fileName, QStringLiteral("postfinance/statement.xml"));
        QVERIFY(entry.preserveLineBreaks);
    }

    void fixtureFollowsTheBanksDTD()
    {
        // The bank's DTD comes from the shared sample folder, whose path this macro puts into
        // `folder`.
        ZV_REQUIRE_SHARED(folder, QStringLiteral("data/samples/postfinance/postfinance_xml_extracted"));
        const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
        if (xmllint.isEmpty())
            QSKIP("xmllint not installed (scripts/test installs libxml2-utils): the fixture is not checked "
                  "against the bank's DTD");
        QProcess process;
        // --dtdvalid checks against the given DTD rather than one named in the document, --nonet
        // keeps xmllint from fetching anything over the network, and --noout drops the copy of the
        // document it would otherwise print.
        process.start(xmllint,
                      {QStringLiteral("--nonet"), QStringLiteral("--noout"), QStringLiteral("--dtdvalid"),
                       folder + QStringLiteral("/acc_200.dtd"), pfFixture("statement.xml")});
        // Also fails when the process could not be started, so the exit code below belongs to a
        // finished run.
        QVERIFY(process.waitForFinished(30000));
        QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
    }

    void signRules_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("sign");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("balanceSign");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("balance");
        const QString plus = QStringLiteral("<PF:D_5003>+</PF:D_5003>");
        // Code and sign work together: 211 turns the amount negative and a minus turns it round
        // once more. So 211 with "+" gives -12.30, 211 with "-" gives 12.30, and for 210 the
        // results are the other way round.
        QTest::newRow("debit code with plus") << "211"
                                              << "+"
                                              << "12.30" << plus << "-12.30"
                                              << "100.00";
        QTest::newRow("debit code with minus") << "211"
                                               << "-"
                                               << "12.30" << plus << "12.30"
                                               << "100.00";
        QTest::newRow("credit code with plus") << "210"
                                               << "+"
                                               << "12.30" << plus << "12.30"
                                               << "100.00";
        QTest::newRow("credit code with minus") << "210"
                                                << "-"
                                                << "12.30" << plus << "-12.30"
                                                << "100.00";
        // Negating zero must not leave a "-0": the text has to be "0".
        QTest::newRow("zero debit") << "211"
                                    << "+"
                                    << "0.00" << plus << "0"
                                    << "100.00";
        // A balance counts as positive when a plus is present. With the sign element left out,
        // 100.00 is read as -100.00, just as with an explicit minus in the next row.
        QTest::newRow("balance without sign") << "210"
                                              << "+"
                                              << "1.00" << QString() << "1.00"
                                              << "-100.00";
        QTest::newRow("balance with minus") << "210"
                                            << "+"
                                            << "1.00" << QStringLiteral("<PF:D_5003>-</PF:D_5003>") << "1.00"
                                            << "-100.00";
        // The comma is taken as the decimal mark, so "1,05" gives 1.05 and not 105.
        QTest::newRow("decimal comma") << "210"
                                       << "+"
                                       << "1,05" << plus << "1.05"
                                       << "100.00";
    }
    void signRules()
    {
        QFETCH(QString, code);
        QFETCH(QString, sign);
        QFETCH(QString, amount);
        QFETCH(QString, balanceSign);
        QFETCH(QString, expected);
        QFETCH(QString, balance);
        // The path merely names the document, since the bytes come from parseData(); its last part
        // turns up in the reports.
        MT940SwiftFileParserPF reader(QStringLiteral("/x/pf/s.xml"));
        reader.setReportsToErrorLog(false);
        QVERIFY(reader.parseData(pfDocument(pfSingle(code, sign, amount, balanceSign))));
        QCOMPARE(reader.bankEntries().size(), 1);
        QCOMPARE(pfAmount(reader.bankEntries()[0].amount), expected);
        QCOMPARE(pfAmount(reader.bankEntries()[0].balance), balance);
    }

    // A booking whose amount or date cannot be read is refused with its line; the others stay, and the
    // running balances of a collective booking stop at the refused one.
    void damagedBookingsAreRefusedWithTheirLine_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("bookingDate");
        QTest::addColumn<QString>("valueDate");
        QTest::addColumn<QString>("report");
        QTest::newRow("letters in the amount") << "12.x0"
                                               << "20240105"
                                               << "20240105"
                                               << "line 8: unreadable amount \"12.x0\"";
        // A grouping mark is refused rather than skipped, so an amount in an unexpected notation
        // does not enter the books as a guess.
        QTest::newRow("thousands separator") << "1'000.00"
                                             << "20240105"
                                             << "20240105"
                                             << "line 8: unreadable amount";
        // Common number parsers would read this as 1000. The reader accepts no exponent.
        QTest::newRow("exponent") << "1e3"
                                  << "20240105"
                                  << "20240105"
                                  << "line 8: unreadable amount";
        // An empty amount gets a report of its own, apart from one that has text but cannot be
        // read.
        QTest::newRow("missing amount") << ""
                                        << "20240105"
                                        << "20240105"
                                        << "line 8: missing amount";
        // Eight digits in the right form are not enough; the day must exist in the calendar.
        QTest::newRow("30 February") << "1.00"
                                     << "20240230"
                                     << "20240105"
                                     << "line 8: unreadable booking date \"20240230\"";
        QTest::newRow("dashed value date") << "1.00"
                                           << "20240105"
                                           << "2024-01-05"
                                           << "line 8: unreadable value date \"2024-01-05\"";
        QTest::newRow("short date") << "1.00"
                                    << "2024015"
                                    << "20240105"
                                    << "line 8: unreadable booking date";
    }
    void damagedBookingsAreRefusedWithTheirLine()
    {
        QFETCH(QString, amount);
        QFETCH(QString, bookingDate);
        QFETCH(QString, valueDate);
        QFETCH(QString, report);
        const QString plus = QStringLiteral("<PF:D_5003>+</PF:D_5003>");
        MT940SwiftFileParserPF reader(QStringLiteral("/x/pf/s.xml"));
        reader.setReportsToErrorLog(false);
        QVERIFY(reader.parseData(pfDocument(pfSingle("210", "+", "5.00") +
                                            pfSingle("210", "+", amount, plus, bookingDate, valueDate))));
        QCOMPARE(reader.bankEntries().size(), 1);
        QCOMPARE(pfAmount(reader.bankEntries()[0].amount), QStringLiteral("5.00"));
        // One damaged booking gives exactly one report, and the sound one adds none.
        QCOMPARE(reader.reports().size(), 1);
        QVERIFY2(reader.reports()[0].contains(report), qPrintable(reader.reports()[0]));
        QVERIFY(reader.reports()[0].contains(QStringLiteral("s.xml")));
    }

    void collectiveBookingStopsBalancesAtARefusedPart()
    {
        // These parts carry no dates, which does not get them refused; the unreadable amount is
        // the sole cause tested here.
        const QString sub = QStringLiteral("<SG6><MOA><C516><D_5025 Value=\"211\"/><D_5004>%1</D_5004></C516>"
                                           "<PF:D_5003>+</PF:D_5003></MOA></SG6>\n");
        const QString line = QStringLiteral("<SG4><LIN><PF:D_0805 Value=\"LNS\"/></LIN>\n"
                                            "<SG5><MOA><C516><D_5025 Value=\"15\"/><D_5004>1000.00</D_5004>"
                                            "</C516><PF:D_5003>+</PF:D_5003></MOA></SG5>\n%1%2%3</SG4>\n")
                                 .arg(sub.arg(QStringLiteral("10.00")), sub.arg(QStringLiteral("2O.00")),
                                      sub.arg(QStringLiteral("30.00")));
        MT940SwiftFileParserPF reader(QStringLiteral("/x/pf/s.xml"));
        reader.setReportsToErrorLog(false);
        QVERIFY(reader.parseData(pfDocument(line)));
        const BankEntryRecords& entries = reader.bankEntries();
        QCOMPARE(entries.size(), 2);
        // Parts are listed last first: -30.00 takes the collective balance of 1000.00 as it
        // stands.
        QCOMPARE(pfAmount(entries[0].amount), QStringLiteral("-30.00"));
        QCOMPARE(pfAmount(entries[0].balance), QStringLiteral("1000.00"));
        QCOMPARE(pfAmount(entries[1].amount), QStringLiteral("-10.00"));
        // The balance after the first part would need the refused middle amount. The reader leaves
        // it unset instead of giving 1030.00, which would be wrong by that amount, and the opening
        // balance stays unset for the same reason.
        QCOMPARE(pfAmount(entries[1].balance), QStringLiteral("none"));
        QVERIFY(!reader.statements()[0].openingBalance);
        // value(0) gives an empty string if there is no report, so the check fails with a message
        // instead of reading past the end of the list.
        QVERIFY2(reader.reports().value(0).contains(QStringLiteral("line 8: unreadable amount \"2O.00\"")),
                 qPrintable(reader.reports().join('\n')));
    }

    void statementWithoutIbanTakesTheOwnAccountsIban()
    {
        PFAccounts accounts;
        // The provider is global and points to a local object, so it has to be removed before this
        // function returns.
        DatabaseServicesProvider::install(&accounts);
        MT940SwiftFileParserPF reader(pfFixture("statement.xml"));
        reader.setReportsToErrorLog(false);
        const bool parsed = reader.parse();
        // Removed before the first check, because a failing QVERIFY returns at once and would
        // leave a pointer to the destroyed `accounts` for the tests that follow. The result of
        // parse() is kept in `parsed` for that reason.
        DatabaseServicesProvider::install(nullptr);
        QVERIFY(parsed);
        // The last entry belongs to the statement without IBAN and now carries the provider's IBAN
        // without its blanks. The first entry shows that an IBAN given in the file is left alone.
        QCOMPARE(reader.bankEntries().last().account, QStringLiteral("CH5609000000911234567"));
        QCOMPARE(reader.bankEntries().first().account, QStringLiteral("CH1209000000123456789"));
    }

    void classOperationsFindAccountIbanAndDate()
    {
        QFile file(pfFixture("statement.xml"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // These class functions need no reader and return the text as the file has it, so the IBAN
        // keeps its blanks here, unlike the account of an entry.
        QCOMPARE(MT940SwiftFileParserPF::IBANInMT940(bytes), QStringLiteral("CH12 0900 0000 1234 5678 9"));
        QCOMPARE(MT940SwiftFileParserPF::accountInMT940(bytes), QStringLiteral("12-345678-9"));
        const QString text = MT940SwiftFileParserPF::stringToParseAtPath(pfFixture("statement.xml"));
        QVERIFY(text.contains(QString::fromUtf8("Müller")));
        QCOMPARE(MT940SwiftFileParserPF::accountInMT940(text), QStringLiteral("12-345678-9"));
        QCOMPARE(MT940SwiftFileParserPF::dateOfExtractAtPath(pfFixture("statement.xml")),
                 QStringLiteral("20240131"));
        // Bytes without XML, a null text and a missing file each give a null string, not an error.
        QVERIFY(MT940SwiftFileParserPF::IBANInMT940(QByteArray("no xml")).isNull());
        QVERIFY(MT940SwiftFileParserPF::accountInMT940(QString()).isNull());
        QVERIFY(MT940SwiftFileParserPF::stringToParseAtPath(QStringLiteral("/nonexistent/a.xml")).isNull());
    }

    void noticeAnswersItsTexts()
    {
        MT940SwiftFileParserPF notice(pfFixture("notice.xml"));
        QVERIFY(notice.parse());
        QVERIFY(notice.isAVIS());
        // A notice is no statement: it parses with success but gives no entries, so callers have
        // to ask isAVIS() to tell it from an empty statement.
        QVERIFY(notice.bankEntries().isEmpty());
        QCOMPARE(notice.dateInAVIS(), QStringLiteral("20240201"));
        QCOMPARE(notice.titleInAVIS(), QString::fromUtf8("Belastungsanzeige Gebühren"));
        QCOMPARE(notice.identifierInAVIS(), QStringLiteral("PF 2024 000815"));
        QCOMPARE(notice.ibanInAVIS(), QStringLiteral("CH12 0900 0000 1234 5678 9"));
        QVERIFY(notice.xmlParserError().isNull());

        MT940SwiftFileParserPF statement(pfFixture("statement.xml"));
        statement.setReportsToErrorLog(false);
        QVERIFY(statement.parse());
        QVERIFY(!statement.isAVIS());
        // The notice texts stay null for a statement, and xmlParserError() is null after a
        // successful read of either kind.
        QVERIFY(statement.titleInAVIS().isNull());
        QVERIFY(statement.xmlParserError().isNull());
    }

    void downloadFolderReadsItsStatementFile()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Downloads/PF/CH1209000000123456789/20240131"));
        QFile source(pfFixture("statement.xml"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        // A second XML file in the folder, whose name sorts before the statement's. Taking the
        // first XML file by name would pick the wrong one.
        StatementFixtures::write(folder + QStringLiteral("/digitalSignature.xml"),
                                 "<Signature>x</Signature>");
        StatementFixtures::write(folder + QStringLiteral("/statement.xml"), source.readAll());
        const auto reader =
            ZVNBankFilesToBankEntriesConverter::parserForFileAtPath(folder, QStringLiteral("PF"), QString());
        QVERIFY(reader);
        reader->setReportsToErrorLog(false);
        QVERIFY(reader->parse());
        QCOMPARE(reader->fileName(), QStringLiteral("statement.xml"));
        QCOMPARE(reader->bankEntries().size(), 9);
        // Given a folder, the reader still names the entries after the file it found there, with
        // the date folder in front.
        QCOMPARE(reader->bankEntries()[0].fileName, QStringLiteral("20240131/statement.xml"));
    }

    void hostileDocumentsAreReadSafely_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<int>("entries");
        QTest::newRow("no XML") << QByteArray("KONAUS LNE 100.00") << false << 0;
        QTest::newRow("empty") << QByteArray() << false << 0;
        // Well-formed XML without a statement is a success with no entries; false is kept for
        // input that is not XML at all, or empty.
        QTest::newRow("no statement") << QByteArray("<IC><ICHDR>x</ICHDR></IC>") << true << 0;
        // An external entity is never read: the text keeps the reference, nothing of the file.
        QTest::newRow("external entity")
            << pfDocument(pfSingle("210", "+", "1.00")
                              .replace(QStringLiteral("<D_4440>a"), QStringLiteral("<D_4440>&x;")))
                   .replace("<IC>", "<!DOCTYPE IC [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n<IC>")
            << true << 1;
        // Expanded in full, the nested entities would give several thousand characters. The
        // booking must still be read, with its text below the limit of 1000 checked in the test.
        QTest::newRow("entity expansion bomb")
            << pfDocument(pfSingle("210", "+", "1.00")
                              .replace(QStringLiteral("<D_4440>a"), QStringLiteral("<D_4440>&c;")))
                   .replace("<IC>",
                            "<!DOCTYPE IC [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
                            "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                            "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>\n<IC>")
            << true << 1;
        // A file cut in the middle keeps what was read up to the cut.
        QTest::newRow("truncated")
            << pfDocument(pfSingle("210", "+", "1.00") + pfSingle("210", "+", "2.00")).left(700) << true << 1;
        // The elements are opened and not closed. Reading that called itself once per level could
        // run out of stack at this depth.
        QTest::newRow("deep nesting")
            << QByteArray("<IC>") + QByteArray("<SG4>").repeated(100000) << true << 0;
        // Bookings count inside KONAUS alone; an SG4 directly under the root is passed over
        // without failing the document.
        QTest::newRow("booking outside a statement")
            << QByteArray("<IC><SG4><LIN><PF:D_0805 Value=\"LNE\"/></LIN></SG4></IC>") << true << 0;
        // The line type is recognised by its prefixed name. Without the prefix the booking has no
        // known type and gives no entry.
        QTest::newRow("unprefixed line type")
            << pfDocument(pfSingle("210", "+", "1.00").replace("PF:D_0805", "D_0805")) << true << 0;
    }
    void hostileDocumentsAreReadSafely()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, parses);
        QFETCH(int, entries);
        MT940SwiftFileParserPF reader(QStringLiteral("/x/pf/s.xml"));
        reader.setReportsToErrorLog(false);
        QCOMPARE(reader.parseData(bytes), parses);
        QCOMPARE(reader.bankEntries().size(), entries);
        for (const BankEntryRecord& entry : reader.bankEntries()) {
            // Lines of /etc/passwd usually include one starting with "root:", so its absence shows
            // that the external entity was not replaced by the file's content.
            QVERIFY(!entry.detailedText.contains(QStringLiteral("root:")));
            QVERIFY(entry.detailedText.size() < 1000);
        }
        QVERIFY(!reader.isAVIS());
    }

    // Inputs the fuzzer stopped at (tests/data/postfinance/regressions) read quickly and keep only whole
    // entries.
    void fuzzFindingsReadSafely()
    {
        const QDir folder(QStringLiteral(ZV_TEST_DATA_DIR "/postfinance/regressions"));
        const QStringList files = folder.entryList(QDir::Files, QDir::Name);
        // An empty or missing folder would let the loop below pass without testing anything.
        QVERIFY(!files.isEmpty());
        for (const QString& file : files) {
            MT940SwiftFileParserPF reader(folder.filePath(file));
            reader.setReportsToErrorLog(false);
            QElapsedTimer timer;
            timer.start();
            // The result is ignored, as these inputs may be refused or accepted. What counts is
            // the time taken and that entries which do come out have a real amount.
            reader.parse();
            QVERIFY2(timer.elapsed() < 5000, qPrintable(file));
            for (const BankEntryRecord& entry : reader.bankEntries())
                QVERIFY2(entry.amount && !entry.amount->isNaN(), qPrintable(file));
        }
    }

    void unreadableFileIsRefused()
    {
        MT940SwiftFileParserPF reader(QStringLiteral("/nonexistent/PF/s.xml"));
        reader.setReportsToErrorLog(false);
        QVERIFY(!reader.parse());
        // A file that cannot be opened makes parse() return false and leaves one report, so the
        // caller has something to show.
        QCOMPARE(reader.reports().size(), 1);
    }
};

// The class with Q_OBJECT is declared in this source file instead of a header, so the moc output
// has to be included after it.
ZV_TEST_CLASS(PostFinanceReaderTest)
#include "tst_PostFinanceReader.moc"
