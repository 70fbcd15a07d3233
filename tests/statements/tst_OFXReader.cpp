/*
 * Checks the OFX reading of MT940SwiftFileParserUBS by building small OFX texts or opening sample
 * files, reading them, and comparing entries, balances, statements and reports with expected
 * values. Slots ending in _data supply the rows and the slot of the same name runs once per row. A
 * second group has no expected values: it reads one text twice, directly and through XML, and
 * demands equal outcomes. A third compares the reader with the output of the external tool
 * ofxdump, parsed here into small structs. Each reading uses its own reader, and results are
 * fetched only after parseText() or parse() has run.
 */
#include "TestMain.h"
#include "statements/ofx/MT940SwiftFileParserUBS.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>

// The OFX reader on small fixtures of both forms (SGML with unclosed value elements, XML) and on the
// public OFX samples of ../shared/data/samples/ofx.
class OFXReaderTest : public QObject
{
    Q_OBJECT

    static QString ofxReaderSgml(const QString& statements)
    {
        return QStringLiteral("OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nCHARSET:1252\n\n<OFX>\n"
                              "<SIGNONMSGSRSV1><SONRS><DTSERVER>20240205120000[-5:EST]\n</SONRS>"
                              "</SIGNONMSGSRSV1>\n<BANKMSGSRSV1>\n%1</BANKMSGSRSV1>\n</OFX>\n")
            .arg(statements);
    }
    // The transactions are inserted as ready text, so callers join several ofxReaderTransaction()
    // results with + and each must end its own last line.
    static QString ofxReaderStatement(const QString& account, const QString& currency, const QString& balance,
                                      const QString& transactions)
    {
        // The markers are numbered by argument, not by place: currency is %2 but stands before the
        // account, %1. Passing the four strings in one arg() call fills them in a single pass, so
        // a percent sign with a digit inside a value is not taken for a marker. CURDEF, ACCTID and
        // BALAMT are left unclosed, so the line end or the next tag has to end them.
        return QStringLiteral("<STMTTRNRS><STMTRS>\n<CURDEF>%2\n<BANKACCTFROM><ACCTID>%1\n</BANKACCTFROM>\n"
                              "<BANKTRANLIST>\n%4</BANKTRANLIST>\n<LEDGERBAL><BALAMT>%3\n</LEDGERBAL>\n"
                              "</STMTRS></STMTTRNRS>\n")
            .arg(account, currency, balance, transactions);
    }
    // `extra` goes between the memo line and the closing tag, so it has to bring its own line end,
    // as in "<FITID>A-1\n". Without it the transaction takes five lines, which counts when a test
    // expects the line of a later one.
    static QString ofxReaderTransaction(const QString& posted, const QString& amount, const QString& memo,
                                        const QString& extra = QString())
    {
        return QStringLiteral("<STMTTRN>\n<DTPOSTED>%1\n<TRNAMT>%2\n<MEMO>%3\n%4</STMTTRN>\n")
            .arg(posted, amount, memo, extra);
    }

    // Everything a read gives, null and empty texts told apart (dates by their day: their time of day is
    // the time of reading).
    static QStringList ofxReaderOutcome(MT940SwiftFileParserUBS& reader, const QString& text)
    {
        // QString's == treats null and empty as equal, so a plain comparison would miss that
        // difference between two readings. Here null becomes <null> and empty becomes [], and the
        // brackets also make blanks at the ends of a value visible in a failure message.
        const auto shown = [](const QString& value) {
            return value.isNull() ? QStringLiteral("<null>") : QLatin1Char('[') + value + QLatin1Char(']');
        };
        // A missing value gets its own word, so it cannot be mistaken for an amount of zero.
        const auto decimal = [](const std::optional<Decimal>& value) {
            return value ? value->toString() : QStringLiteral("<none>");
        };
        // An invalid date needs its own word, because formatting it would give an empty string
        // that says little in a failure message.
        const auto date = [](const QDateTime& value) {
            return value.isValid() ? value.date().toString(Qt::ISODate) : QStringLiteral("<invalid>");
        };
        // The outcome is a flat list of strings: the read result, one line per entry, one per
        // statement, then the reports, the refused count and the reasons. QCOMPARE on two such
        // lists names the first index that differs, which leads straight to the entry or statement
        // concerned.
        QStringList outcome;
        // parseText() has to run before the accessors below, as they give the results of that
        // reading. Its return value is kept too, so two readings that both end without entries
        // still differ if only one of them succeeded.
        outcome << (reader.parseText(text) ? QStringLiteral("read") : QStringLiteral("not read"));
        for (const BankEntryRecord& e : reader.bankEntries())
            outcome << QStringList{date(e.date),
                                   date(e.dateValue),
                                   date(e.dateOfExtract),
                                   decimal(e.amount),
                                   decimal(e.balance),
                                   shown(e.currency),
                                   shown(e.text),
                                   shown(e.detailedText),
                                   shown(e.account),
                                   shown(e.fileName),
                                   shown(e.bank),
                                   shown(e.ntryRef),
                                   shown(e.endToEndId),
                                   e.duplicated ? QString::number(*e.duplicated) : QStringLiteral("-")}
                           .join(QLatin1Char('|'));
        // The three texts go in with one arg() call and the number of entries with a second, which
        // fills the remaining marker %4.
        for (const StatementSummary& s : reader.statements())
            outcome << QStringLiteral("statement %1 %2 %3 %4")
                           .arg(shown(s.account), shown(s.currency), decimal(s.closingBalance))
                           .arg(s.entries);
        // The reports are compared word for word, so both readings have to agree on the line
        // numbers named in them, not just on which entries are refused.
        outcome << reader.reports();
        outcome << QStringLiteral("refused %1").arg(reader.refusedEntriesCount()) << reader.refusalReasons();
        return outcome;
    }
    // QCOMPARE returns from the function it stands in, here only this helper. A caller that has
    // more work after the call must ask QTest::currentTestFailed() itself, otherwise it would go
    // on after a difference.
    static void ofxReaderCompareBothWays(const QString& text)
    {
        // Both readers get the same path and language, so the switch set by setReadsThroughXml()
        // is the only difference between them. The path supplies the file name that shows up in
        // entries and reports, while the content comes from `text`.
        MT940SwiftFileParserUBS direct(QStringLiteral("/x/alike.ofx"), QStringLiteral("german"));
        direct.setReportsToErrorLog(false);
        MT940SwiftFileParserUBS throughXml(QStringLiteral("/x/alike.ofx"), QStringLiteral("german"));
        throughXml.setReportsToErrorLog(false);
        throughXml.setReadsThroughXml(true);
        QCOMPARE(ofxReaderOutcome(direct, text), ofxReaderOutcome(throughXml, text));
    }

    // One ofx_proc_statement block of the tool's output. The values stay text, so they are
    // compared exactly as printed.
    struct OfxdumpStatement
    {
        QString account;
        QString currency;
        QString ledgerBalance; // "" when libofx reports none
    };
    // One ofx_proc_transaction block. A field whose line does not occur in the block keeps its
    // default: a null string or an invalid date.
    struct OfxdumpTransaction
    {
        // Already translated from the composite identifier to the file's ACCTID, so it can be
        // compared directly with the account of an entry.
        QString account;
        QString fitId;
        QString amount;
        QDateTime posted; // UTC
        // Set while the block is read and used once, at the end of ofxdumpRead(), to drop the
        // record.
        bool trade = false;
    };
    struct OfxdumpResult
    {
        QList<OfxdumpStatement> statements;
        QList<OfxdumpTransaction> transactions;
    };

    // "Sun Dec 15 10:59:00 2013 UTC" as libofx prints it (C locale).
    static QDateTime ofxdumpDate(const QString& text)
    {
        // The names are matched by hand because the tool prints English ones whatever locale the
        // test runs in. The position in the list plus one is the month: "Dec" is at index 11 and
        // gives 12. An unknown name gives -1 + 1 = 0, which makes the QDate invalid.
        static const QStringList months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        // simplified() folds runs of blanks into one, so a day padded with an extra blank does not
        // shift the parts. "Sun Dec 15 10:59:00 2013 UTC" splits into six parts, with the month in
        // [1], the day in [2], the time in [3] and the year in [4].
        const QStringList parts = text.simplified().split(QLatin1Char(' '));
        // Part [4] is the highest index used below, so five parts are the least that can be read.
        // The zone in [5] is not looked at; the result is always built as UTC, which fits because
        // the tool is run with TZ set to UTC.
        if (parts.size() < 5)
            return QDateTime();
        const QDate day(parts[4].toInt(), int(months.indexOf(parts[1])) + 1, parts[2].toInt());
        return QDateTime(day, QTime::fromString(parts[3], QStringLiteral("hh:mm:ss")), Qt::UTC);
    }

    // The blocks of ofxdump's output that name accounts, statements and transactions. Accounts are known
    // by libofx's composite identifier (bank and account number); "Account #" is the file's ACCTID.
    static OfxdumpResult ofxdumpRead(const QString& output)
    {
        // The output is read line by line with two pieces of state: `block`, the callback whose
        // lines are being read, and `composite`, the last account identifier seen. The account
        // blocks fill `accountNumber`, and statements and transactions look their account up in
        // it, so an account has to be printed before the blocks that refer to it.
        OfxdumpResult result;
        QHash<QString, QString> accountNumber;
        QString block;
        QString composite;
        // Cuts at the first colon only, so the colons of a time stay in the value: "Date posted:
        // Sun Dec 15 10:59:00 2013 UTC" keeps 10:59:00 whole.
        const auto valueOf = [](const QString& line) {
            return line.mid(line.indexOf(QLatin1Char(':')) + 1).trimmed();
        };
        for (const QString& line : output.split(QLatin1Char('\n'))) {
            const QString trimmed = line.trimmed();
            // The untrimmed line is tested, so only a name at the very start of a line opens a
            // block; the same word indented inside a block does not. The text before the opening
            // bracket becomes the block's name.
            if (line.startsWith(QLatin1String("ofx_proc_"))) {
                block = line.section(QLatin1Char('('), 0, 0);
                // The record is appended as soon as the block opens. The branches below rely on
                // this when they write to last(), which must not be called on an empty list.
                if (block == QLatin1String("ofx_proc_statement"))
                    result.statements.append(OfxdumpStatement());
                else if (block == QLatin1String("ofx_proc_transaction"))
                    result.transactions.append(OfxdumpTransaction());
                continue;
            }
            // The number belongs to the identifier printed above it in the same block, so "Account
            // ID:" has to be read before "Account #:".
            if (block == QLatin1String("ofx_proc_account")) {
                if (trimmed.startsWith(QLatin1String("Account ID:")))
                    composite = valueOf(trimmed);
                else if (trimmed.startsWith(QLatin1String("Account #:")))
                    accountNumber.insert(composite, valueOf(trimmed));
            } else if (block == QLatin1String("ofx_proc_statement")) {
                OfxdumpStatement& statement = result.statements.last();
                // value() gives an empty string for an unknown identifier, so a statement of an
                // account that was not announced fails the later account comparison and does not
                // abort the parsing.
                if (trimmed.startsWith(QLatin1String("Account ID:")))
                    statement.account = accountNumber.value(valueOf(trimmed));
                else if (trimmed.startsWith(QLatin1String("Default Currency:")))
                    statement.currency = valueOf(trimmed);
                else if (trimmed.startsWith(QLatin1String("Ledger balance:")))
                    statement.ledgerBalance = valueOf(trimmed);
            } else if (block == QLatin1String("ofx_proc_transaction")) {
                OfxdumpTransaction& transaction = result.transactions.last();
                // In transaction blocks the label has a blank before the colon, "Account ID :",
                // unlike in the account and statement blocks. The prefixes are compared literally,
                // so the two spellings cannot share one test.
                if (trimmed.startsWith(QLatin1String("Account ID :")))
                    transaction.account = accountNumber.value(valueOf(trimmed));
                else if (trimmed.startsWith(QLatin1String("Date posted:")))
                    transaction.posted = ofxdumpDate(valueOf(trimmed));
                else if (trimmed.startsWith(QLatin1String("Total money amount:")))
                    transaction.amount = valueOf(trimmed);
                else if (trimmed.startsWith(
                             QLatin1String("Financial institution's ID for this transaction:")))
                    transaction.fitId = valueOf(trimmed);
                else if (trimmed.startsWith(QLatin1String("Investment transaction type:")) &&
                         !valueOf(trimmed).startsWith(QLatin1String("INVBANKTRAN")))
                    transaction.trade = true; // a trade, not a cash entry
            }
            // An empty line ends the block. Lines that follow are ignored until the next ofx_proc_
            // line, so unrelated output that happens to use the same labels cannot overwrite the
            // last record.
            if (trimmed.isEmpty())
                block.clear();
        }
        // Trades are removed only after the whole output is read, because the line with the type
        // can come after other lines of its block, and those still need a record to write to.
        result.transactions.removeIf([](const OfxdumpTransaction& transaction) { return transaction.trade; });
        return result;
    }

    // Turns an optional value into text with "-" for none, so that whole columns can be compared
    // as string lists. It is used for amounts as well as for balances.
    static QString ofxReaderBalance(const std::optional<Decimal>& value)
    {
        return value ? value->toString() : QStringLiteral("-");
    }

private slots:
    void eachStatementKeepsItsAccountCurrencyAndBalance()
    {
        // Two statements that differ in account, currency and balance, so a value carried over
        // from the first to the second would show in the checks below.
        const QString text = ofxReaderSgml(
            ofxReaderStatement(QStringLiteral("111"), QStringLiteral("CHF"), QStringLiteral("1000.00"),
                               ofxReaderTransaction(QStringLiteral("20240110"), QStringLiteral("-50.00"),
                                                    QStringLiteral("earlier")) +
                                   ofxReaderTransaction(QStringLiteral("20240120"), QStringLiteral("200.00"),
                                                        QStringLiteral("latest"))) +
            ofxReaderStatement(QStringLiteral("222"), QStringLiteral("EUR"), QStringLiteral("5.10"),
                               ofxReaderTransaction(QStringLiteral("20240115"), QStringLiteral("+0.10"),
                                                    QStringLiteral("interest"))));
        MT940SwiftFileParserUBS reader(QStringLiteral("/x/answer.ofx"), QStringLiteral("german"));
        reader.setReportsToErrorLog(false);
        QVERIFY(reader.parseText(text));
        const BankEntryRecords& entries = reader.bankEntries();
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0].account, QStringLiteral("111"));
        QCOMPARE(entries[0].currency, QStringLiteral("CHF"));
        QCOMPARE(entries[0].text, QStringLiteral("earlier"));
        // Running balances are counted back from the closing balance. The latest entry of account
        // 111 stands at the closing 1000.00, and the one before it at 1000.00 - 200.00 = 800.00.
        // Its own amount of -50.00 does not enter into its balance, which is the state after the
        // booking.
        QCOMPARE(entries[0].balance->toString(), QStringLiteral("800.00"));
        QCOMPARE(entries[1].balance->toString(), QStringLiteral("1000.00"));
        // The second statement starts its own count: its single entry carries 5.10, the closing
        // balance of account 222, and nothing of the 1000.00 of account 111.
        QCOMPARE(entries[2].account, QStringLiteral("222"));
        QCOMPARE(entries[2].currency, QStringLiteral("EUR"));
        // The amount is written "+0.10" in the text, so the sign is accepted and dropped while
        // both decimals are kept.
        QCOMPARE(entries[2].amount->toString(), QStringLiteral("0.10"));
        QCOMPARE(entries[2].balance->toString(), QStringLiteral("5.10"));
        QCOMPARE(entries[2].date.date(), QDate(2024, 1, 15));
        // The day comes from DTSERVER in the sign-on part of the frame, 20240205120000[-5:EST],
        // and so holds for the entries of both statements.
        QCOMPARE(entries[2].dateOfExtract.date(), QDate(2024, 2, 5));
        QCOMPARE(entries[2].fileName, QStringLiteral("answer.ofx"));
        QCOMPARE(entries[2].bank, QStringLiteral("UBS"));
        QVERIFY(reader.reports().isEmpty());
    }

    void unreadableValuesRefuseTheEntry_data()
    {
        QTest::addColumn<QString>("posted");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("report");
        QTest::newRow("letters for an amount") << "20240110"
                                               << "12.x0"
                                               << "line 15: unreadable amount \"12.x0\"";
        // A comma or a point alone is a decimal mark, as the good entry with "1,50" shows. With
        // both in one value it is refused; the digits are not regrouped.
        QTest::newRow("two decimal marks") << "20240110"
                                           << "1.000,50"
                                           << "line 15: unreadable amount";
        QTest::newRow("empty amount") << "20240110"
                                      << ""
                                      << "line 15: unreadable amount";
        // The value has the right number of digits but names a day that does not exist. It must be
        // refused and not moved to a day in March.
        QTest::newRow("31 February") << "20240231"
                                     << "5.00"
                                     << "line 15: unreadable date DTPOSTED \"20240231\"";
        // Seven digits, one short of year, month and day.
        QTest::newRow("short date") << "2024011"
                                    << "5.00"
                                    << "line 15: unreadable date DTPOSTED";
    }
    void unreadableValuesRefuseTheEntry()
    {
        QFETCH(QString, posted);
        QFETCH(QString, amount);
        QFETCH(QString, report);
        // TRNAMT is closed explicitly here, unlike in ofxReaderTransaction(), so the row with an
        // empty amount holds a real empty element, <TRNAMT></TRNAMT>, on a line of its own.
        const QString bad =
            QStringLiteral("<STMTTRN>\n<DTPOSTED>%1\n<TRNAMT>%2</TRNAMT>\n<MEMO>bad\n</STMTTRN>\n")
                .arg(posted, amount);
        // The good entry stands after the bad one, so the test also shows that reading goes on
        // behind a refusal.
        const QString text = ofxReaderSgml(
            ofxReaderStatement(QStringLiteral("111"), QStringLiteral("CHF"), QStringLiteral("10.00"),
                               bad + ofxReaderTransaction(QStringLiteral("20240111"), QStringLiteral("1,50"),
                                                          QStringLiteral("good"))));
        MT940SwiftFileParserUBS reader(QStringLiteral("/x/a.ofx"), QStringLiteral("german"));
        reader.setReportsToErrorLog(false);
        // A refused entry does not make the file unreadable: parseText() still returns true, and
        // the refusal shows only in the missing entry and the single report.
        QVERIFY(reader.parseText(text));
        QCOMPARE(reader.bankEntries().size(), 1);
        QCOMPARE(reader.bankEntries()[0].text, QStringLiteral("good"));
        QCOMPARE(reader.bankEntries()[0].amount->toString(), QStringLiteral("1.50"));
        QCOMPARE(reader.reports().size(), 1);
        QVERIFY2(reader.reports()[0].contains(report), qPrintable(reader.reports()[0]));
    }

    // Every date of a transaction is read the same way, in both forms of the file and whatever blanks and
    // comments follow the value: the booking date from DTPOSTED, the value date from DTAVAIL, else from
    // DTUSER (the day of the transaction itself) when the bank gives no DTAVAIL.
    void everyDateIsReadAlike_data()
    {
        // The elements are inserted right after <STMTTRN>, so every row has to end its last
        // element with a line end or a closing tag.
        QTest::addColumn<QString>("dates"); // the transaction's date elements
        QTest::addColumn<QString>("booked");
        QTest::addColumn<QString>("value");
        const QString comment = QStringLiteral("   <!-- as the bank wrote it -->");
        // The SGML values have no closing tag, so the blanks and the comment stand between the
        // digits and the line end and must not become part of the date.
        QTest::newRow("DTUSER, SGML, blanks and a comment")
            << "<DTPOSTED>20240110" + comment + "\n<DTUSER>20240108" + comment + "\n"
            << "2024-01-10"
            << "2024-01-08";
        // The closed form, with a time on DTPOSTED and a time, fraction and zone on DTUSER. Only
        // the day is compared, and it is the one written in the first eight digits.
        QTest::newRow("DTUSER, XML, blanks and a comment")
            << "<DTPOSTED>20240110120000" + comment + "</DTPOSTED>\n<DTUSER>20240108120000.000[-5:EST]" +
                   comment + "</DTUSER>\n"
            << "2024-01-10"
            << "2024-01-08";
        // DTUSER is written first and has a valid date, yet the expected value date is that of
        // DTAVAIL. The choice goes by the element, not by the order in the file.
        QTest::newRow("DTAVAIL before DTUSER")
            << "<DTPOSTED>20240110\n<DTUSER>20240108  \n<DTAVAIL>20240111" + comment + "\n"
            << "2024-01-10"
            << "2024-01-11";
        // An empty expected value stands for an entry whose value date is invalid; the booking
        // date is not copied into it.
        QTest::newRow("no value date") << "<DTPOSTED>20240110" + comment + "\n"
                                       << "2024-01-10"
                                       << "";
    }
    void everyDateIsReadAlike()
    {
        QFETCH(QString, dates);
        QFETCH(QString, booked);
        QFETCH(QString, value);
        const QString transaction =
            QStringLiteral("<STMTTRN>\n%1<TRNAMT>-5.00\n<MEMO>Kiosk\n</STMTTRN>\n").arg(dates);
        const QString text = ofxReaderSgml(ofxReaderStatement(QStringLiteral("111"), QStringLiteral("CHF"),
                                                              QStringLiteral("10.00"), transaction));
        MT940SwiftFileParserUBS reader(QStringLiteral("/x/a.ofx"), QStringLiteral("german"));
        reader.setReportsToErrorLog(false);
        QVERIFY(reader.parseText(text));
        QCOMPARE(reader.bankEntries().size(), 1);
        // A date that was misread because of what follows it would refuse the entry or leave a
        // report, so the reports are checked before the dates. They are also printed on failure to
        // show the reason.
        QVERIFY2(reader.reports().isEmpty(), qPrintable(reader.reports().join('\n')));
        const BankEntryRecord& entry = reader.bankEntries()[0];
        QCOMPARE(entry.date.date().toString(Qt::ISODate), booked);
        QCOMPARE(entry.dateValue.isValid() ? entry.dateValue.date().toString(Qt::ISODate) : QString(), value);
    }

    void bankDetailsBecomeTextLines_data()
    {
        // `text` is the short form and `detailedText` the long one. Both start with the memo,
        // which is "A" in every row.
        QTest::addColumn<QString>("details");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("detailedText");
        QTest::addColumn<QString>("endToEndId");
        // Builds one detail element. `more` is put in as raw markup, so a row can leave out or add
        // any child element.
        const auto detail = [](const char* type, const char* more) {
            return QStringLiteral("<UBS.STMTTRNDETAIL><UBS.TYPE>%1</UBS.TYPE>%2</UBS.STMTTRNDETAIL>")
                .arg(QLatin1String(type), QLatin1String(more));
        };
        // A description starting with /ROC/ENDTOENDID is taken out of the text lines and becomes
        // the identifier: "/ROC/" is dropped and the rest is written with the prefix "EndToEndID",
        // giving EndToEndID123.
        QTest::newRow("end-to-end identifier")
            << detail("DETAIL", "<UBS.DESC>/ROC/ENDTOENDID123</UBS.DESC>") << "A"
            << "A"
            << "EndToEndID123";
        // One character before the marker is enough to make the description an ordinary line, kept
        // in both texts, with no identifier.
        QTest::newRow("marker not at the start")
            << detail("DETAIL", "<UBS.DESC>x/ROC/ENDTOENDID1</UBS.DESC>") << "A\nx/ROC/ENDTOENDID1"
            << "A\nx/ROC/ENDTOENDID1"
            << "";
        // The detail has an amount but no currency of its own, so the line is formed with the
        // statement's CURDEF: "CHF 100.00". That line goes into the detailed text only.
        QTest::newRow("instruction in statement currency")
            << detail("INSTRUCTION", "<UBS.DESC>Order</UBS.DESC><UBS.AMT>100.00</UBS.AMT>") << "A\nOrder"
            << "A\nOrder\nCHF 100.00"
            << "";
        // The opposite case, a currency without an amount. The line is still written and ends in a
        // blank after "EUR"; the expected string depends on that blank.
        QTest::newRow("instruction without amount")
            << detail("INSTRUCTION", "<UBS.DESC>Order</UBS.DESC><UBS.CURDEF>EUR</UBS.CURDEF>") << "A\nOrder"
            << "A\nOrder\nEUR "
            << "";
        // The short text stops after the memo and the first description, while the detailed text
        // takes every line. A type such as OTHER adds its own name as a line before its
        // description, which DETAIL and INSTRUCTION do not.
        QTest::newRow("three lines") << detail("DETAIL", "<UBS.DESC>B</UBS.DESC>") +
                                            detail("DETAIL", "<UBS.DESC>C</UBS.DESC>") +
                                            detail("OTHER", "<UBS.DESC>D</UBS.DESC>")
                                     << "A\nB"
                                     << "A\nB\nC\nOTHER\nD"
                                     << "";
    }
    void bankDetailsBecomeTextLines()
    {
        QFETCH(QString, details);
        QFETCH(QString, text);
        QFETCH(QString, detailedText);
        QFETCH(QString, endToEndId);
        // The XML form of a file with one statement and one entry. The details follow the memo
        // inside the transaction, which is why "A" comes first in the expected texts.
        const QString xml =
            QStringLiteral(
                "<?xml version=\"1.0\"?>\n<?OFX OFXHEADER=\"200\"?>\n<OFX><BANKMSGSRSV1><STMTTRNRS>"
                "<STMTRS><CURDEF>CHF</CURDEF><BANKACCTFROM><ACCTID>9</ACCTID></BANKACCTFROM>"
                "<BANKTRANLIST><STMTTRN><DTPOSTED>20240131000000[+1:CET]</DTPOSTED>"
                "<TRNAMT>-1.00</TRNAMT><MEMO>A</MEMO>%1</STMTTRN></BANKTRANLIST></STMTRS>"
                "</STMTTRNRS></BANKMSGSRSV1></OFX>\n")
                .arg(details);
        MT940SwiftFileParserUBS reader(QStringLiteral("/x/a.ofx"), QStringLiteral("german"));
        reader.setReportsToErrorLog(false);
        QVERIFY(reader.parseText(xml));
        QCOMPARE(reader.bankEntries().size(), 1);
        const BankEntryRecord& entry = reader.bankEntries()[0];
        QCOMPARE(entry.text, text);
        QCOMPARE(entry.detailedText, detailedText);
        QCOMPARE(entry.endToEndId, endToEndId.isEmpty() ? QString() : endToEndId);
    }

    // The two fixtures of tests/data/ofx (also the fuzzing seeds) read whole: the XML form with the bank's
    // detail elements, and the SGML form with two statements.
    void fixturesReadWhole_data()
    {
        // Amounts, balances and references are parallel lists with one element per entry, in the
        // order the reader gives them. The last three columns concern the first entry only.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("amounts");
        QTest::addColumn<QStringList>("balances");
        QTest::addColumn<QStringList>("references");
        QTest::addColumn<QString>("firstDetailedText");
        QTest::addColumn<QString>("firstEndToEndId");
        QTest::addColumn<QString>("firstAccount");
        // The balances again follow from counting back: 5050.00 after the second entry, and
        // 5050.00 - 300.00 = 4750.00 after the first.
        QTest::newRow("XML with details")
            << "ubs_details.ofx" << QStringList{"-1250.00", "300.00"} << QStringList{"4750.00", "5050.00"}
            << QStringList{"A1", "A2"}
            << QString::fromUtf8("Zahlung an Müller AG\nRechnung 4711\nEUR 1300.00\nOTHER\nKurs 0.9615")
            << "EndToEndID20240109101500"
            << "0230-12345678.01R";
        // The entries of both statements come in one list. 800.00 and 1000.00 belong to the first
        // statement, 5.10 to the second.
        QTest::newRow("SGML, two statements")
            << "sgml_two_statements.ofx" << QStringList{"-50.00", "200.00", "0.10"}
            << QStringList{"800.00", "1000.00", "5.10"} << QStringList{"1", "2", "3"} << "earlier"
            << ""
            << "111";
        // Comments between aggregates, after and inside values, and over several lines holding a whole
        // transaction: none of it is read, and the values around them are whole.
        QTest::newRow("SGML with comments")
            << "comments_sgml.ofx" << QStringList{"-50.00", "200.00"} << QStringList{"800.00", "1000.00"}
            << QStringList{"1", "2"} << "Groceries  and more"
            << ""
            << "111";
        // Here the second amount is negative, so counting back adds: 10.10 - (-0.20) = 10.30 after
        // the first entry.
        QTest::newRow("XML with comments")
            << "comments_xml.ofx" << QStringList{"0.30", "-0.20"} << QStringList{"10.30", "10.10"}
            << QStringList{"S1", "S2"} << "Interest"
            << ""
            << "222";
    }
    void fixturesReadWhole()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, amounts);
        QFETCH(QStringList, balances);
        QFETCH(QStringList, references);
        QFETCH(QString, firstDetailedText);
        QFETCH(QString, firstEndToEndId);
        QFETCH(QString, firstAccount);
        // The macro has to expand to a string literal, as it is joined with "/ofx/" at compile
        // time.
        MT940SwiftFileParserUBS reader(QStringLiteral(ZV_TEST_DATA_DIR "/ofx/") + file,
                                       QStringLiteral("german"));
        reader.setReportsToErrorLog(false);
        // parse() reads the file named in the constructor, whereas parseText() is handed its text.
        // This test therefore covers opening and decoding the file as well.
        QVERIFY(reader.parse());
        QVERIFY2(reader.reports().isEmpty(), qPrintable(reader.reports().join('\n')));
        QStringList seenAmounts, seenBalances, seenReferences;
        for (const BankEntryRecord& entry : reader.bankEntries()) {
            seenAmounts << ofxReaderBalance(entry.amount);
            seenBalances << ofxReaderBalance(entry.balance);
            seenReferences << entry.ntryRef;
        }
        // Comparing whole lists checks the number of entries and their order together with the
        // values. No expected list is empty, so once these comparisons pass, the entry at index 0
        // used below exists.
        QCOMPARE(seenAmounts, amounts);
        QCOMPARE(seenBalances, balances);
        QCOMPARE(seenReferences, references);
        QCOMPARE(reader.bankEntries()[0].detailedText, firstDetailedText);
        QCOMPARE(reader.bankEntries()[0].endToEndId, firstEndToEndId.isEmpty() ? QString() : firstEndToEndId);
        QCOMPARE(reader.bankEntries()[0].account, firstAccount);
    }

    // A comment or CDATA section that is never closed swallows the rest of the file: what
    // could be read before it would be a statement without its later entries and balance. The file is
    // refused, with the line where the open markup starts.
    void unclosedMarkupRefusesTheFile_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("report");
        // The fixture is opened while the rows are built, so if it is missing the data function
        // fails there, before the test runs on any row.
        QFile file(QStringLiteral(ZV_TEST_DATA_DIR "/ofx/comment_unterminated.ofx"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QTest::newRow("SGML comment (fixture)")
            << QString::fromLatin1(file.readAll()) << "unterminated comment from line 18";
        const QString xml = QStringLiteral(
            "<?xml version=\"1.0\"?>\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>CHF</CURDEF>\n"
            "<BANKACCTFROM><ACCTID>9</ACCTID></BANKACCTFROM><BANKTRANLIST>\n"
            "<STMTTRN><DTPOSTED>20240110</DTPOSTED><TRNAMT>-1.00</TRNAMT></STMTTRN>\n%1\n"
            "<STMTTRN><DTPOSTED>20240111</DTPOSTED><TRNAMT>-2.00</TRNAMT></STMTTRN>\n"
            "</BANKTRANLIST><LEDGERBAL><BALAMT>5.00</BALAMT></LEDGERBAL></STMTRS></STMTTRNRS>"
            "</BANKMSGSRSV1></OFX>\n");
        QTest::newRow("XML comment") << xml.arg(QStringLiteral("<!-- open"))
                                     << "unterminated comment from line 5";
        QTest::newRow("CDATA section")
            << xml.arg(QStringLiteral("<MEMO><![CDATA[open")) << "unterminated CDATA section from line 5";
    }
    void unclosedMarkupRefusesTheFile()
    {
        QFETCH(QString, text);
        QFETCH(QString, report);
        MT940SwiftFileParserUBS reader(QStringLiteral("/x/open.ofx"), QStringLiteral("german"));
        reader.setReportsToErrorLog(false);
        // Unlike a refused entry, open markup makes the whole reading fail. The transaction before
        // it must not appear, nor a statement without entries.
        QVERIFY(!reader.parseText(text));
        QVERIFY(reader.bankEntries().isEmpty());
        QVERIFY(reader.statements().isEmpty());
        QCOMPARE(reader.reports().size(), 1);
        QVERIFY2(reader.reports()[0].contains(report), qPrintable(reader.reports()[0]));
        QVERIFY2(reader.reports()[0].contains(QStringLiteral("open.ofx")), qPrintable(reader.reports()[0]));
        QVERIFY(MT940SwiftFileParserUBS::accountInMT940(text).isNull());
    }

    // A refused entry is a booking whose amount the running balances cannot count back over: the balances
    // of the entries booked before it stay empty, as before an entry without amount. Where the refused
    // entry stands cannot be told (its date is unreadable), no entry keeps a running balance.
    void refusedEntryEndsTheRunningBalances_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("memos");
        QTest::addColumn<QStringList>("balances");
        QFile file(QStringLiteral(ZV_TEST_DATA_DIR "/ofx/refused_amount_balances.ofx"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Two of the four entries were booked on the same day as the refused one. Entries written
        // after it keep their balances, 800.00 and 1000.00; those written before it have none,
        // even on the same day.
        QTest::newRow("amount refused among entries of its day (fixture)")
            << QString::fromLatin1(file.readAll())
            << QStringList{"before", "same day, before", "same day, after", "after"}
            << QStringList{"-", "-", "800.00", "1000.00"};
        // Entries of 5 and 20 January around what `middle` holds; `tail` is written after them.
        const auto statement = [](const QString& middle, const QString& tail = QString()) {
            // The closing balance is 100.00 and the last entry adds 30.00. Without a refused entry
            // in the way, "last" has 100.00 and "first" has 100.00 - 30.00 = 70.00; the rows below
            // differ from this only where the refusal cuts the count.
            return ofxReaderSgml(
                ofxReaderStatement(QStringLiteral("111"), QStringLiteral("CHF"), QStringLiteral("100.00"),
                                   ofxReaderTransaction(QStringLiteral("20240105"), QStringLiteral("-10.00"),
                                                        QStringLiteral("first")) +
                                       middle +
                                       ofxReaderTransaction(QStringLiteral("20240120"),
                                                            QStringLiteral("30.00"), QStringLiteral("last")) +
                                       tail));
        };
        // The date is good and falls between the two entries, and only the amount is unreadable.
        // Its place is known, so the count can still run from the end down to it.
        const QString refusedOn10th = ofxReaderTransaction(
            QStringLiteral("20240110"), QStringLiteral("1.2.3"), QStringLiteral("refused"));
        // "last" is booked after the refused entry and keeps 100.00. To reach "first" the count
        // would have to pass the unknown amount, so that balance stays empty.
        QTest::newRow("amount refused between")
            << statement(refusedOn10th) << QStringList{"first", "last"} << QStringList{"-", "100.00"};
        // The same result although the refused entry now stands at the end of the list: its date,
        // 10 January, decides which balances are lost, not its position in the file.
        QTest::newRow("amount refused, written last, booked between")
            << statement(QString(), refusedOn10th) << QStringList{"first", "last"}
            << QStringList{"-", "100.00"};
        // The amount -5.00 is readable, but 30 February gives no place in the order. Even "last"
        // loses its balance, as the refused entry might have been booked after it.
        QTest::newRow("date refused: its place is unknown")
            << statement(ofxReaderTransaction(QStringLiteral("20240230"), QStringLiteral("-5.00"),
                                              QStringLiteral("refused")))
            << QStringList{"first", "last"} << QStringList{"-", "-"};
        // A missing date is different from an unreadable one. The refused entry counts as older
        // than "first", so the count does not meet it and reaches 70.00.
        QTest::newRow("amount refused without date: booked before every dated entry")
            << statement(QStringLiteral("<STMTTRN>\n<TRNAMT>CHF 5\n<MEMO>refused\n</STMTTRN>\n"))
            << QStringList{"first", "last"} << QStringList{"70.00", "100.00"};
    }
    void refusedEntryEndsTheRunningBalances()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, memos);
        QFETCH(QStringList, balances);
        MT940SwiftFileParserUBS reader(QStringLiteral("/x/refused.ofx"), QStringLiteral("german"));
        reader.setReportsToErrorLog(false);
        QVERIFY(reader.parseText(text));
        QStringList seenMemos, seenBalances;
        for (const BankEntryRecord& entry : reader.bankEntries()) {
            seenMemos << entry.text;
            seenBalances << ofxReaderBalance(entry.balance);
        }
        // The memos are compared first, so that the balances are known to belong to the expected
        // entries in the expected order.
        QCOMPARE(seenMemos, memos);
        QCOMPARE(seenBalances, balances);
        QCOMPARE(reader.reports().size(), 1);
    }

    // Names and memos in CDATA sections, and markup characters in SGML text, stay text of their value and
    // end nothing else of the file.
    void markupInValuesStaysText_data()
    {
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("text");
        // In the CDATA section <STORE> is text, not a tag, and the bare & needs no escaping.
        QTest::newRow("CDATA") << "<![CDATA[ALDI <STORE> & Co]]>"
                               << "ALDI <STORE> & Co";
        // Only the three characters ]]> together end the section. A ">" alone and a "]]" followed
        // by a blank are content.
        QTest::newRow("CDATA holding a closing bracket") << "<![CDATA[a > b ]] c]]>"
                                                         << "a > b ]] c";
        // A "<" followed by a blank opens no tag and stays in the value.
        QTest::newRow("stray less-than") << "a < b"
                                         << "a < b";
        // A loose "&" and a written-out reference in the same value: the first is kept as it is,
        // the second becomes "&", so both read the same.
        QTest::newRow("ampersand") << "Smith & Sons &amp; Co"
                                   << "Smith & Sons & Co";
    }
    void markupInValuesStaysText()
    {
        QFETCH(QString, memo);
        QFETCH(QString, text);
        const QString file = ofxReaderSgml(ofxReaderStatement(
            QStringLiteral("111"), QStringLiteral("CHF"), QStringLiteral("10.00"),
            ofxReaderTransaction(QStringLiteral("20240110"), QStringLiteral("-1.00"), memo)));
        MT940SwiftFileParserUBS reader(QStringLiteral("/x/a.ofx"), QStringLiteral("german"));
        reader.setReportsToErrorLog(false);
        QVERIFY(reader.parseText(file));
        QCOMPARE(reader.bankEntries().size(), 1);
        QCOMPARE(reader.bankEntries()[0].text, text);
        // The closing balance stands after the transaction in the file. Finding 10.00 here shows
        // that the markup in the memo did not swallow the elements behind it.
        QCOMPARE(ofxReaderBalance(reader.bankEntries()[0].balance), QStringLiteral("10.00"));
    }

    // Most files are read straight into their tree, the others through their XML text: both ways give
    // the same entries, statements and reports, for every form and every damage below (the direct
    // reading declines some of them, which must then read as before).
    void readsAlikeDirectlyAndThroughXml_data()
    {
        // The rows carry no expected result. Many of these texts are damaged, and the test only
        // asks that both ways of reading treat them alike, including a refusal of the whole text.
        QTest::addColumn<QString>("text");
        // The header on its own, for rows that need a root which ofxReaderSgml() cannot produce:
        // one left open, an empty one or none at all.
        const QString sgmlHead = QStringLiteral("OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nCHARSET:1252\n\n");
        const auto sgml = [&](const QString& transactions,
                              const QString& balance = QStringLiteral("100.00")) {
            return ofxReaderSgml(ofxReaderStatement(QStringLiteral("CH93 0076 2011 6238 5295 7"),
                                                    QStringLiteral("CHF"), balance, transactions));
        };
        const auto xml = [](const QString& transactions) {
            return QStringLiteral(
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?OFX OFXHEADER=\"200\"?>\n"
                       "<OFX>\n  <SIGNONMSGSRSV1><SONRS><DTSERVER>20240105</DTSERVER></SONRS>"
                       "</SIGNONMSGSRSV1>\n  <BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>EUR</CURDEF>\n"
                       "  <BANKACCTFROM><ACCTID>4711</ACCTID></BANKACCTFROM>\n  <BANKTRANLIST>\n%1"
                       "  </BANKTRANLIST>\n  <LEDGERBAL><BALAMT>50.00</BALAMT></LEDGERBAL>\n"
                       "</STMTRS></STMTTRNRS></BANKMSGSRSV1>\n</OFX>\n")
                .arg(transactions);
        };
        // The newer entry is written first. The second has a time with a zone, a FITID and a
        // DTAVAIL, so the basic rows already cover sorting, references and value dates.
        const QString two =
            ofxReaderTransaction(QStringLiteral("20240102"), QStringLiteral("-5.00"),
                                 QStringLiteral("Coffee")) +
            ofxReaderTransaction(QStringLiteral("20240101120000[-5:EST]"), QStringLiteral("20.00"),
                                 QStringLiteral("Salary"), QStringLiteral("<FITID>A-1\n<DTAVAIL>20240103\n"));
        QTest::newRow("SGML") << sgml(two);
        // Each line end grows to two characters while the number of lines stays the same.
        QTest::newRow("SGML, CRLF") << QString(sgml(two)).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        // Covers a self-closed element, an empty pair of tags, and a memo with no value that is
        // ended by the next tag.
        QTest::newRow("SGML, closed values and self-closed") << sgml(QStringLiteral(
            "<STMTTRN><DTPOSTED>20240102</DTPOSTED><TRNAMT>1.00</TRNAMT><MEMO/><FITID></FITID></STMTTRN>\n"
            "<STMTTRN><DTPOSTED>20240102<TRNAMT>2.00<MEMO><NAME>x</STMTTRN>\n"));
        QTest::newRow("empty amount")
            << sgml(QStringLiteral("<STMTTRN><DTPOSTED>20240102<TRNAMT></TRNAMT><MEMO>a</STMTTRN>\n"));
        QTest::newRow("blank amount, NBSP value") << sgml(
            QStringLiteral("<STMTTRN><DTPOSTED>20240102<TRNAMT>   </TRNAMT><MEMO>\u00a0</STMTTRN>\n"));
        // The blank lines push the refused entries further down, so both ways must count empty
        // lines alike to name the same line. The closing balance "x1" is unreadable too.
        QTest::newRow("refused amount and dates, lines")
            << sgml(two + QStringLiteral("\n\n<STMTTRN>\n<DTPOSTED>20240231\n<TRNAMT>1.00\n</STMTTRN>\n"
                                         "<STMTTRN>\n<DTPOSTED>20240201\n<TRNAMT>$3\n</STMTTRN>\n"),
                    QStringLiteral("x1"));
        // &eacute; is not one of the five entities XML predefines, and &#65; is a numeric
        // reference. The loose & and < in the same value must not disturb either of them.
        QTest::newRow("entities, stray characters") << sgml(QStringLiteral(
            "<STMTTRN><DTPOSTED>20240102<TRNAMT>1.00<MEMO>AT&amp;T &lt;b&gt; &quot;q&apos; & < 5 > 3 "
            "&#65; &eacute; M&S</STMTTRN>\n"));
        QTest::newRow("known entities only") << sgml(QStringLiteral(
            "<STMTTRN><DTPOSTED>20240102<TRNAMT>1.00<MEMO>AT&amp;T &lt;b&gt; & < 5 > 3 M&S x&</STMTTRN>\n"));
        // A comment with a line break inside it splits a date: with the comment removed, 2024 and
        // 0102 join to 20240102. The line break within it still counts for later line numbers.
        QTest::newRow("comments, instructions, CDATA in values") << xml(
            QStringLiteral("<STMTTRN><DTPOSTED>2024<!-- a\nb -->0102</DTPOSTED><TRNAMT><?pi x?>-3.50</TRNAMT>"
                           "<MEMO><![CDATA[ a <b> & ]]> c\n  d</MEMO><FITID><![CDATA[]]></FITID></STMTTRN>\n"
                           "<!-- between -->\n<STMTTRN><DTPOSTED>20240103</DTPOSTED><TRNAMT>1</TRNAMT>"
                           "<MEMO><![CDATA[x\r\ny]]></MEMO></STMTTRN>\n"));
        QTest::newRow("unclosed comment") << xml(QStringLiteral("<STMTTRN><MEMO>a<!-- b</STMTTRN>\n"));
        QTest::newRow("unclosed CDATA") << sgml(QStringLiteral("<STMTTRN><MEMO><![CDATA[ b</STMTTRN>\n"));
        // Passes through the kinds of detail in one entry: identifier, plain line, instruction
        // with an amount but no currency, and another type with nested elements and a blank one.
        QTest::newRow("details of the bank") << xml(QStringLiteral(
            "<STMTTRN><DTPOSTED>20240102</DTPOSTED><TRNAMT>-7.00</TRNAMT><MEMO>Order</MEMO>"
            "<UBS.STMTTRNDETAIL><UBS.TYPE>DETAIL</UBS.TYPE><UBS.DESC>/ROC/ENDTOENDID-20240101</UBS.DESC>"
            "</UBS.STMTTRNDETAIL><UBS.STMTTRNDETAIL><UBS.TYPE>DETAIL</UBS.TYPE><UBS.DESC>Line</UBS.DESC>"
            "</UBS.STMTTRNDETAIL><UBS.STMTTRNDETAIL><UBS.TYPE>INSTRUCTION</UBS.TYPE><UBS.AMT>7.00</UBS.AMT>"
            "</UBS.STMTTRNDETAIL><UBS.STMTTRNDETAIL><UBS.TYPE>OTHER</UBS.TYPE>\n<UBS.X><UBS.Y>a</UBS.Y>\n"
            "<UBS.Z>b</UBS.Z></UBS.X><UBS.W>  </UBS.W></UBS.STMTTRNDETAIL></STMTTRN>\n"));
        // The values inside the detail are unclosed, so its closing tag has to end the last of
        // them as well.
        QTest::newRow("SGML details, unclosed aggregates") << sgml(QStringLiteral(
            "<STMTTRN><DTPOSTED>20240102<TRNAMT>-7.00<UBS.STMTTRNDETAIL><UBS.TYPE>OTHER<UBS.DESC>a"
            "<UBS.AMT>1</UBS.STMTTRNDETAIL></STMTTRN>\n"));
        // </BANKTRANLIST> has to close <X>, <Y> and the open transaction in one step, while
        // </NOTHING> matches no open element. The frame then closes the list a second time.
        QTest::newRow("closes of several, of nothing") << sgml(
            QStringLiteral("<STMTTRN><DTPOSTED>20240102<TRNAMT>1.00<X><Y>\n</BANKTRANLIST></NOTHING>"));
        // arg() fills every occurrence of %1, so the card statement and the depot hold the same
        // two transactions as the bank statement. Entries must still be kept apart by statement.
        QTest::newRow("two statements, card and depot") << ofxReaderSgml(
            ofxReaderStatement(QStringLiteral("1"), QStringLiteral("CHF"), QStringLiteral("1"), two) +
            QStringLiteral("<CCSTMTRS><CURDEF>USD<CCACCTFROM><ACCTID>2</CCACCTFROM>%1</CCSTMTRS>\n"
                           "<INVSTMTRS><CURDEF>EUR<INVACCTFROM><ACCTID>3</INVACCTFROM><INVTRANLIST>"
                           "<INVBANKTRAN>%1</INVBANKTRAN></INVTRANLIST></INVSTMTRS>")
                .arg(two));
        QTest::newRow("repeated entries") << sgml(two + two + two);
        // The days run 3, 1, 2, 1. Two entries share 1 January, so the order of entries with equal
        // dates is compared as well.
        QTest::newRow("unsorted, no value dates") << sgml(QStringLiteral(
            "<STMTTRN><DTPOSTED>20240103<TRNAMT>3.00<MEMO>c</"
            "STMTTRN>\n<STMTTRN><DTPOSTED>20240101<TRNAMT>1.00"
            "<MEMO>a</STMTTRN>\n<STMTTRN><DTPOSTED>20240102<TRNAMT>2.00<MEMO>b</STMTTRN>\n<STMTTRN><DTPOSTED>"
            "20240101<TRNAMT>4.00<MEMO>d</STMTTRN>\n"));
        // The second entry has no date and the third has a DTUSER besides its booking date, so
        // sorting has to place an undated entry the same way in both readings.
        QTest::newRow("unsorted, some without date") << sgml(
            QStringLiteral("<STMTTRN><DTPOSTED>20240103<TRNAMT>3.00<MEMO>c</"
                           "STMTTRN>\n<STMTTRN><TRNAMT>1.00<MEMO>a</STMTTRN>\n"
                           "<STMTTRN><DTPOSTED>20240102<DTUSER>20240101<TRNAMT>2.00<MEMO>b</STMTTRN>\n"));
        QTest::newRow("lower-case root, attributes") << QStringLiteral(
            "<ofx a=\"1\"><STMTRS x='y'><CURDEF>CHF</CURDEF><STMTTRN><DTPOSTED>20240102</DTPOSTED>"
            "<TRNAMT>1</TRNAMT></STMTTRN></STMTRS></ofx>");
        // A name with a colon looks like a namespace prefix that was not declared, and a name
        // starting with a digit is not a valid XML name. Neither can pass through XML text
        // unchanged as a matter of course.
        QTest::newRow("prefixed and odd names") << sgml(
            QStringLiteral("<STMTTRN><DTPOSTED>20240102<TRNAMT>1.00<INTU:BID>5<MEMO>a</STMTTRN>\n<1X>z\n"));
        // The emoji lies outside the basic plane and takes two QChars, and one tag name begins
        // with a letter beyond ASCII.
        QTest::newRow("non-ASCII names and texts") << sgml(QStringLiteral(
            "<STMTTRN><DTPOSTED>20240102<TRNAMT>1.00<MEMO>Zürich \U0001F600 ÄÖ<ÜNAME>x</STMTTRN>\n"));
        // U+0001 is not allowed in XML 1.0 text, so the way through XML cannot simply hand it on.
        QTest::newRow("control character")
            << sgml(QStringLiteral("<STMTTRN><DTPOSTED>20240102<TRNAMT>1.00<MEMO>a\u0001b</STMTTRN>\n"));
        // Half of a surrogate pair is not valid text, so it is appended as a single QChar instead
        // of being written in the literal.
        QTest::newRow("lone surrogate")
            << sgml(QStringLiteral("<STMTTRN><DTPOSTED>20240102<TRNAMT>1.00<MEMO>a") + QChar(0xD800) +
                    QStringLiteral("b</STMTTRN>\n"));
        // XML turns a carriage return that stands alone into a line feed, so the direct reading
        // has to arrive at the same value.
        QTest::newRow("carriage return alone")
            << sgml(QStringLiteral("<STMTTRN><DTPOSTED>20240102<TRNAMT>1.00<MEMO>a\rb</STMTTRN>\n"));
        QTest::newRow("tag across lines")
            << sgml(QStringLiteral("<STMTTRN><DTPOSTED\n>20240102<TRNAMT>x</STMTTRN>\n"));
        // The second statement stands behind the closed root. Both ways must agree on whether it
        // is read.
        QTest::newRow("elements after the root")
            << sgml(two) + QStringLiteral("<STMTRS><CURDEF>USD</STMTRS>");
        QTest::newRow("root never closed")
            << sgmlHead + QStringLiteral("<OFX><STMTRS><CURDEF>CHF<BANKACCTFROM><ACCTID>9</"
                                         "BANKACCTFROM><STMTTRN><DTPOSTED>20240102"
                                         "<TRNAMT>1.00</STMTTRN>");
        QTest::newRow("root an empty value") << sgmlHead + QStringLiteral("<OFX>\n<STMTRS><CURDEF>CHF\n");
        QTest::newRow("no root") << sgmlHead + QStringLiteral("<STMTRS><CURDEF>CHF</STMTRS>\n");
        QTest::newRow("empty") << QString();
        // 300 nested elements around the statement, to compare both ways on a depth that ordinary
        // files do not come near.
        QTest::newRow("deep") << QStringLiteral("<OFX>") + QStringLiteral("<A>").repeated(300) +
                                     QStringLiteral("<STMTRS><CURDEF>CHF</STMTRS>") +
                                     QStringLiteral("</A>").repeated(300) + QStringLiteral("</OFX>");
    }
    void readsAlikeDirectlyAndThroughXml()
    {
        QFETCH(QString, text);
        // The comparison is the last step of the test, so no check of currentTestFailed() is
        // needed after it.
        ofxReaderCompareBothWays(text);
    }

    // The direct reading looks at several characters at a time: each memo and detail below, moved one
    // character further at a time across two such blocks, in the SGML form (LF and CRLF) and the XML form,
    // reads alike both ways, the line of a refused entry after them included.
    void readsAlikeAtEveryPlace_data()
    {
        // `memo` is placed in several transactions, `extra` as further elements of the first one.
        // An `extra` that is not empty ends with a line end, since a closing tag follows it.
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("extra");
        QTest::newRow("plain") << QStringLiteral("Coffee shop 12") << QString();
        QTest::newRow("line ends in a value") << QStringLiteral("a\nb\n\nc") << QString();
        // References, loose characters, a CDATA section and a comment, the last two holding line
        // ends. Those line ends move the refused entry behind them, whose line number is part of
        // the outcome.
        QTest::newRow("references and markup")
            << QStringLiteral("AT&amp;T &lt;b&gt; x < 5 > 3 <![CDATA[ p\nq & <r> ]]> <!-- c\n --> M&S &")
            << QString();
        // Characters of different kinds in one value: letters above ASCII, a no-break space, the
        // euro sign, a wide blank and a surrogate pair.
        QTest::newRow("beyond ASCII")
            << QStringLiteral("Z\u00fcrich\u00a0\u20ac\u2003Stra\u00dfe \U0001F600") << QString();
        QTest::newRow("blank") << QStringLiteral("\u00a0 \t") << QString();
        // The names contain a point, a hyphen and an underscore, one tag has an attribute and one
        // closes itself, so the end of a name is looked for at many positions.
        QTest::newRow("long names, attributes, self-closed")
            << QStringLiteral("m")
            << QStringLiteral(
                   "<UBS.STMTTRNDETAIL kind=\"a\"><UBS.TYPE>OTHER<UBS.DESC>d-1<UBS.LONGER_NAME.X-2/>"
                   "</UBS.STMTTRNDETAIL>\n");
    }
    void readsAlikeAtEveryPlace()
    {
        QFETCH(QString, memo);
        QFETCH(QString, extra);
        // Sixteen shifts are the two blocks of eight characters named above, so each construct
        // starts once at every position within a block.
        for (int shift = 0; shift < 16; ++shift) {
            const QString padding(shift, QLatin1Char('x'));
            // The padding is the value of <NAME> in the first transaction and moves everything
            // after it. It stands in the second memo again, so with a shift of 3 the memo text
            // there has moved by 6. The third transaction has the amount "x" and is refused, which
            // brings its line number into the comparison.
            const QString sgml = ofxReaderSgml(ofxReaderStatement(
                QStringLiteral("1"), QStringLiteral("CHF"), QStringLiteral("10.00"),
                ofxReaderTransaction(QStringLiteral("20240102"), QStringLiteral("-1.50"), memo,
                                     QStringLiteral("<NAME>") + padding + QLatin1Char('\n') + extra) +
                    ofxReaderTransaction(QStringLiteral("20240103"), QStringLiteral("2.00"), padding + memo) +
                    ofxReaderTransaction(QStringLiteral("20240104"), QStringLiteral("x"), memo)));
            // Here <NAME> stands in front of the first transaction, so the padding also moves that
            // memo. The second transaction is refused for its amount, as in the SGML text.
            const QString xml =
                QStringLiteral("<?xml version=\"1.0\"?>\n<OFX><BANKMSGSRSV1><STMTRS><CURDEF>EUR</CURDEF>"
                               "<NAME>%1</NAME>\n<STMTTRN><DTPOSTED>20240102</DTPOSTED><TRNAMT>1</TRNAMT>"
                               "<MEMO>%2</MEMO>%3</STMTTRN>\n<STMTTRN><DTPOSTED>20240104</DTPOSTED>"
                               "<TRNAMT>x</TRNAMT></STMTTRN><LEDGERBAL><BALAMT>5</BALAMT></LEDGERBAL>"
                               "</STMTRS></BANKMSGSRSV1></OFX>\n")
                    .arg(padding, memo, extra);
            const QString crlf = QString(sgml).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
            for (const QString& text : {sgml, crlf, xml}) {
                ofxReaderCompareBothWays(text);
                // A difference ends only the helper, so the loops have to be left here. The shift
                // and the text are printed because the row name alone does not tell which of the
                // 48 texts differed.
                if (QTest::currentTestFailed()) {
                    qWarning("moved by %d:\n%s", shift, qPrintable(text));
                    return;
                }
            }
        }
    }

    // Every OFX file we hold, fixtures and public samples (when ../shared is there), reads alike both ways.
    void filesReadAlikeDirectlyAndThroughXml()
    {
        QStringList paths;
        const QDir fixtures(QStringLiteral(ZV_TEST_DATA_DIR "/ofx"));
        for (const QString& name : fixtures.entryList({QStringLiteral("*.ofx")}, QDir::Files))
            paths << fixtures.filePath(name);
        // A null path means that the shared folder is not there; the test then runs on the
        // fixtures alone and is not skipped.
        const QString shared = zvtest::sharedDataPath(QStringLiteral("data/samples/ofx"));
        if (!shared.isNull()) {
            const QDir samples(shared);
            for (const QString& name : samples.entryList({QStringLiteral("*.ofx")}, QDir::Files))
                paths << samples.filePath(name);
        }
        // Without this check a wrong data directory would give an empty list, and the test would
        // pass without having read a file.
        QVERIFY(!paths.isEmpty());
        for (const QString& path : std::as_const(paths)) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // The bytes are decoded once and both readings get the same text, so a difference can
            // only come from the reading itself.
            const QString text = MT940SwiftFileParserUBS::decodeOFX(file.readAll());
            ofxReaderCompareBothWays(text);
            if (QTest::currentTestFailed())
                qWarning("%s", qPrintable(path));
        }
    }

    // Damaged variants of the fixtures (pieces of markup, references, line ends and characters put in,
    // parts cut out or repeated, from a fixed seed) read alike both ways: the direct reading either
    // declines them or reads them as the XML text is read.
    void damagedFilesReadAlikeDirectlyAndThroughXml()
    {
        // Variants are picked by index into `texts`, so adding, removing or renaming a fixture
        // changes which damaged texts the fixed seed produces.
        const QDir fixtures(QStringLiteral(ZV_TEST_DATA_DIR "/ofx"));
        QStringList texts;
        for (const QString& name : fixtures.entryList({QStringLiteral("*.ofx")}, QDir::Files)) {
            QFile file(fixtures.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            texts << MT940SwiftFileParserUBS::decodeOFX(file.readAll());
        }
        QVERIFY(!texts.isEmpty());
        // Single characters and fragments of markup, some complete and some only an opening or a
        // closing half. Their order matters as well, since the generator picks them by index.
        const QStringList pieces{
            QStringLiteral("<"),        QStringLiteral(">"),          QStringLiteral("</"),
            QStringLiteral("/>"),       QStringLiteral("&"),          QStringLiteral("&amp;"),
            QStringLiteral("&#65;"),    QStringLiteral("&x;"),        QStringLiteral(";"),
            QStringLiteral("<!--"),     QStringLiteral("-->"),        QStringLiteral("<![CDATA["),
            QStringLiteral("]]>"),      QStringLiteral("<?x "),       QStringLiteral("\r"),
            QStringLiteral("\n"),       QStringLiteral("\r\n"),       QStringLiteral(" "),
            QStringLiteral("\u00a0"),   QStringLiteral("\u0001"),     QStringLiteral("\u00e9"),
            QStringLiteral("<MEMO>"),   QStringLiteral("</STMTTRN>"), QStringLiteral("<STMTTRN>"),
            QStringLiteral("<TRNAMT>"), QStringLiteral("x:"),         QStringLiteral("<DTPOSTED>2024"),
            QStringLiteral("</OFX>"),   QStringLiteral("1")};
        // A constant seed makes all 400 variants the same on every run, so a variant number from a
        // failure message can be reproduced.
        QRandomGenerator random(20240105);
        for (int variant = 0; variant < 400; ++variant) {
            QString text = texts[random.bounded(int(texts.size()))];
            // One to four edits for each variant. The loop also stops when the text has become
            // empty, as there would then be no position left to draw.
            for (int edits = 1 + random.bounded(4); edits > 0 && !text.isEmpty(); --edits) {
                const qsizetype at = random.bounded(int(text.size()));
                switch (random.bounded(3)) {
                case 0:
                    text.insert(at, pieces[random.bounded(int(pieces.size()))]);
                    break;
                // Cuts out 1 to 40 characters; near the end of the text remove() takes only what
                // is left.
                case 1:
                    text.remove(at, 1 + random.bounded(40));
                    break;
                // Repeats 1 to 200 characters from `at` at the same place, which doubles tags,
                // halves of tags or whole transactions.
                default:
                    text.insert(at, text.mid(at, 1 + random.bounded(200)));
                    break;
                }
            }
            ofxReaderCompareBothWays(text);
            // The complete text is printed, since a damaged variant exists only in memory.
            // Stopping at the first difference keeps the output to one text.
            if (QTest::currentTestFailed()) {
                qWarning("variant %d:\n%s", variant, qPrintable(text));
                return;
            }
        }
    }

    // Every public OFX sample: entries kept, entries refused, and each statement as "account currency
    // closing balance" ("-" for none), the last entry's running balance. The "failnice" samples are damaged
    // on purpose: an impossible date (31 February) or an amount "$120" refuse their entry with its line;
    // a missing or empty posting date leaves the entry without date; a blank closing balance gives no
    // running balances.
    void samples_data()
    {
        // `statements` joins the statements with semicolons in the reader's order. `lastBalance`
        // tells two cases apart: empty when there are no entries, "-" when the last entry has no
        // running balance.
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("refused");
        QTest::addColumn<QString>("statements");
        QTest::addColumn<QString>("lastBalance");
        const auto row = [](const char* file, int entries, int refused, const char* statements,
                            const char* lastBalance) {
            QTest::newRow(file) << QString::fromLatin1(file) << entries << refused
                                << QString::fromLatin1(statements) << QString::fromLatin1(lastBalance);
        };
        row("ofxparse_account_listing_aggregation.ofx", 0, 0, "", ""); // an account list, no statement
        row("ofxparse_anzcc.ofx", 1, 0, "1234123412341234 AUD -123.45", "-123.45"); // credit card
        row("ofxparse_bank_medium.ofx", 3, 0, "12300 000012345678 CAD 382.34", "382.34");
        row("ofxparse_bank_small.ofx", 0, 0, "", "");
        row("ofxparse_checking.ofx", 3, 0, "1452687~7 USD 100.99", "100.99");
        row("ofxparse_error_message.ofx", 0, 0, "", "");
        // Its refused entry (31 February) could stand anywhere: no running balance can be counted back.
        row("ofxparse_failnice_date_missing.ofx", 2, 1, "192639749 USD 0", "-");
        // The only entry is refused, so no last entry exists and the last column is empty,
        // although the statement itself has a closing balance of 0.
        row("ofxparse_failnice_decimal_error.ofx", 0, 1, "192639749 CAD 0", "");
        row("ofxparse_failnice_empty_balance.ofx", 1, 0, "192639749 CAD -", "-");
        row("ofxparse_investment_medium.ofx", 3, 0, "ABC123 CAD -", "-"); // cash movements of a depot
        // Two statements without entries: they are listed all the same, each with its own balance.
        row("ofxparse_multiple_accounts2.ofx", 0, 0, "9100 USD 111;9200 USD 222", "");
        // The currency is empty in this sample, which leaves two blanks in a row between the
        // account and the "-".
        row("ofxparse_ofx-v102-empty-tags.ofx", 1, 0, "12345678  -", "-");
        row("ofxparse_signon_fail.ofx", 0, 0, "", "");
        row("ofxparse_signon_success.ofx", 0, 0, "", "");
        row("ofxparse_suncorp.ofx", 1, 0, "123456789 AUD 1234.12", "1234.12"); // values in CDATA sections
        row("ofxparse_vanguard.ofx", 0, 0, "01234567890 USD -", ""); // a depot sale, no cash movement
    }
    void samples()
    {
        QFETCH(QString, file);
        QFETCH(int, entries);
        QFETCH(int, refused);
        QFETCH(QString, statements);
        QFETCH(QString, lastBalance);
        ZV_REQUIRE_SHARED(folder, QStringLiteral("data/samples/ofx"));
        MT940SwiftFileParserUBS reader(QDir(folder).filePath(file), QStringLiteral("german"));
        reader.setReportsToErrorLog(false);
        QVERIFY(reader.parse());
        QCOMPARE(reader.bankEntries().size(), entries);
        // Counts reports, so any report besides the expected refusals also fails the row, and the
        // loop below checks that each one is a refusal naming this file and a line.
        QCOMPARE(reader.reports().size(), refused);
        for (const QString& report : reader.reports())
            QVERIFY2(report.startsWith(QStringLiteral("Entry refused in %1, line ").arg(file)),
                     qPrintable(report));
        QStringList seen;
        for (const StatementSummary& statement : reader.statements())
            seen << QStringLiteral("%1 %2 %3")
                        .arg(statement.account, statement.currency,
                             statement.closingBalance ? statement.closingBalance->toString()
                                                      : QStringLiteral("-"));
        // The semicolon between statements makes their number part of the comparison, even when
        // the fields of a statement are empty.
        QCOMPARE(seen.join(QLatin1Char(';')), statements);
        const BankEntryRecords& list = reader.bankEntries();
        QCOMPARE(list.isEmpty()        ? QString()
                 : list.last().balance ? list.last().balance->toString()
                                       : QStringLiteral("-"),
                 lastBalance);
    }

    // Each sample against Debian's libofx (its ofxdump tool, run in UTC): every bank transaction it reports
    // is one of our entries with the same account, FITID, amount and date, or one we refused with its line;
    // every statement has the same currency and closing balance. Known differences, checked as such:
    // - libofx places a posting time with its zone on the UTC clock; we keep the bank's own calendar day,
    //   so where the bank wrote a time, the days may differ by one;
    // - libofx reads a missing or empty date as 1 January 1970 and a blank balance as 0.00; we keep no
    //   date and no balance;
    // - libofx normalises 31 February to 2 March and reads "$120" as 0.00; we refuse those entries;
    // - trades of a depot (buying, selling funds) are no cash entries and are not read here.
    void agreesWithLibofx_data()
    {
        QTest::addColumn<QString>("file");
        const QString folder = zvtest::sharedDataPath(QStringLiteral("data/samples/ofx"));
        // Without the folder a single row with a null file is added, which the test turns into a
        // skip with a message. With no row at all, QFETCH would have no data to fetch.
        if (folder.isNull()) {
            QTest::newRow("no samples") << QString();
            return;
        }
        for (const QString& file : QDir(folder).entryList({QStringLiteral("*.ofx")}, QDir::Files, QDir::Name))
            QTest::newRow(qPrintable(file)) << QDir(folder).filePath(file);
    }
    void agreesWithLibofx()
    {
        QFETCH(QString, file);
        if (file.isNull())
            QSKIP("shared reference data not found: ../shared/data/samples/ofx");
        const QString ofxdump = QStandardPaths::findExecutable(QStringLiteral("ofxdump"));
        if (ofxdump.isEmpty())
            QSKIP("ofxdump not installed (Debian package \"ofx\", installed by scripts/test): no comparison "
                  "with libofx");
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // ofxdump prints local time. With TZ set to UTC its times can be read as ofxdumpDate()
        // reads them, whatever zone the machine is in.
        environment.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
        process.setProcessEnvironment(environment);
        // Messages of the tool on standard error stay out of the text that ofxdumpRead() parses.
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(ofxdump, {file});
        // Waits up to 60 seconds. The result is also false when the process could not be started.
        QVERIFY(process.waitForFinished(60000));
        const OfxdumpResult theirs = ofxdumpRead(QString::fromUtf8(process.readAllStandardOutput()));

        MT940SwiftFileParserUBS reader(file, QStringLiteral("german"));
        reader.setReportsToErrorLog(false);
        QVERIFY(reader.parse());

        // Statements: libofx reports each with its currency and ledger balance.
        QCOMPARE(reader.statements().size(), theirs.statements.size());
        // The statements are paired by index. This needs the equal sizes checked just before and
        // the same order on both sides.
        for (qsizetype i = 0; i < theirs.statements.size(); ++i) {
            const StatementSummary& ours = reader.statements()[i];
            const OfxdumpStatement& statement = theirs.statements[i];
            QCOMPARE(ours.account, statement.account);
            QCOMPARE(ours.currency, statement.currency);
            // Our balance keeps the decimals written in the file, while the tool's text has two. A
            // closing balance of 0 is therefore formatted as "0.00" before the texts are compared.
            if (ours.closingBalance)
                QCOMPARE(ours.closingBalance->toString(2, Decimal::RoundingMode::Bankers),
                         statement.ledgerBalance);
            else
                QVERIFY2(statement.ledgerBalance.isEmpty() ||
                             statement.ledgerBalance == QLatin1String("0.00"),
                         qPrintable(statement.ledgerBalance));
        }

        // Transactions, paired by account, FITID and amount in the order libofx reports them.
        QList<bool> taken(reader.bankEntries().size(), false);
        int unmatched = 0;
        for (const OfxdumpTransaction& transaction : theirs.transactions) {
            qsizetype found = -1;
            // Takes the first free entry that fits, so equal bookings are paired in the order in
            // which both sides list them.
            for (qsizetype i = 0; i < reader.bankEntries().size() && found < 0; ++i) {
                const BankEntryRecord& entry = reader.bankEntries()[i];
                if (!taken[i] && entry.account == transaction.account &&
                    entry.ntryRef == (transaction.fitId.isEmpty() ? QString() : transaction.fitId) &&
                    entry.amount->toString(2, Decimal::RoundingMode::Bankers) == transaction.amount)
                    found = i;
            }
            // Not a failure yet: a transaction without a partner may be one that our reader
            // refused. The count is settled against the reports at the end.
            if (found < 0) {
                ++unmatched;
                continue;
            }
            taken[found] = true;
            const QDate ours = reader.bankEntries()[found].date.date();
            const QDateTime& posted = transaction.posted;
            // The day the tool gives for a missing date, so our entry must have no valid date at
            // all.
            if (posted.date() == QDate(1970, 1, 1)) {
                QVERIFY2(!ours.isValid(), qPrintable(transaction.fitId));
            } else if (posted.time() == QTime(10, 59)) { // a date without time: libofx keeps the day
                QCOMPARE(ours, posted.date());
            } else {
                // An example of the allowed day: 22:00 in a zone five hours behind UTC is 03:00 of
                // the next day on the UTC clock, while the entry keeps the day the bank wrote.
                QVERIFY2(qAbs(ours.daysTo(posted.date())) <= 1,
                         qPrintable(QStringLiteral("%1: %2 against %3")
                                        .arg(transaction.fitId, ours.toString(Qt::ISODate),
                                             posted.toString(Qt::ISODate))));
            }
        }
        QVERIFY(!taken.contains(false)); // no entry that libofx does not report
        // Each transaction without a partner has to be explained by exactly one refusal. A sample
        // whose only entry has an unreadable amount gives one unmatched transaction and one
        // report.
        QCOMPARE(unmatched, int(reader.reports().size()));
    }

    // Prints results and compares nothing. It runs only when asked for through the environment,
    // and serves to look at what the reader makes of each sample when rows are added to
    // samples_data().
    void surveySamples()
    {
        ZV_REQUIRE_SHARED(folder, QStringLiteral("data/samples/ofx"));
        if (qEnvironmentVariableIsEmpty("ZV_OFX_SURVEY"))
            QSKIP("set ZV_OFX_SURVEY to print the reader's results for every sample");
        for (const QString& file :
             QDir(folder).entryList({QStringLiteral("*.ofx")}, QDir::Files, QDir::Name)) {
            MT940SwiftFileParserUBS reader(QDir(folder).filePath(file), QStringLiteral("german"));
            reader.setReportsToErrorLog(false);
            const bool ok = reader.parse();
            // Collects each account once, in the order of its first entry; a statement without
            // entries does not show up here.
            QStringList seen;
            for (const BankEntryRecord& entry : reader.bankEntries())
                if (!seen.contains(entry.account))
                    seen << entry.account;
            const auto& list = reader.bankEntries();
            // The balance is printed only if there is a last entry and it has one, so list.last()
            // is not called on an empty list and no empty optional is dereferenced.
            qInfo().noquote() << file << ok << list.size() << reader.reports().size() << seen.join(',')
                              << (list.isEmpty() || !list.last().balance ? QString()
                                                                         : list.last().balance->toString())
                              << reader.reports().join(" | ");
        }
    }
};

// The class is declared with Q_OBJECT in a .cpp file, so the output of moc has to be included
// here, after the complete class.
ZV_TEST_CLASS(OFXReaderTest)
#include "tst_OFXReader.moc"
