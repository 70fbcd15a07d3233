#include "StatementFixtures.h"
#include "TestMain.h"
#include "foundation/DatabaseServicesProvider.h"
#include "statements/ZVNBankFilesToBankEntriesConverter.h"
#include "statements/iso20022/ZVNCamt053Parser.h"
#include "statements/iso20022/ZVNCamt054Parser.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

// The camt.053 reader on small statements made for each behaviour: signs and reversals, running
// balances after sorting, every statement of a message, repeated entries, missing header elements and
// balances, malformed amounts and dates, the account, the entry texts and attachments; the camt.054 header
// reader; and the factory's choice of reader by message.
class Camt053ReaderTest : public QObject
{
    Q_OBJECT

    // One entry: amount, CRDT/DBIT, booking date, and what else goes inside Ntry.
    static QByteArray camtEntry(const QByteArray& amount, const QByteArray& sign, const QByteArray& booked,
                                const QByteArray& extra = QByteArray(), const QByteArray& currency = "CHF")
    {
        return "<Ntry><Amt Ccy=\"" + currency + "\">" + amount + "</Amt><CdtDbtInd>" + sign + "</CdtDbtInd>" +
               extra + "<Sts>BOOK</Sts><BookgDt><Dt>" + booked + "</Dt></BookgDt><ValDt><Dt>" + booked +
               "</Dt></ValDt></Ntry>\n";
    }
    static QByteArray camtBalance(const QByteArray& type, const QByteArray& amount, const QByteArray& sign)
    {
        return "<Bal><Tp><CdOrPrtry><Cd>" + type + "</Cd></CdOrPrtry></Tp><Amt Ccy=\"CHF\">" + amount +
               "</Amt><CdtDbtInd>" + sign + "</CdtDbtInd><Dt>\n  <Dt>2024-03-01</Dt>\n</Dt></Bal>\n";
    }
    // A statement (version .04) with the header, the account, balances and entries given.
    static QByteArray camtStatement(const QByteArray& entries, const QByteArray& opening = "1000.00",
                                    const QByteArray& openingSign = "CRDT",
                                    const QByteArray& account = "<IBAN>CH9300762011623852957</IBAN>",
                                    const QByteArray& header = "<ElctrncSeqNb>7</ElctrncSeqNb>")
    {
        return "<?xml version=\"1.0\"?>\n<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.04\">"
               "<BkToCstmrStmt><GrpHdr><MsgId>M1</MsgId><CreDtTm>2024-03-05T10:00:00</CreDtTm></GrpHdr>\n"
               "<Stmt><Id>S1</Id>" +
               header + "<CreDtTm>2024-03-05T10:00:00</CreDtTm><Acct><Id>" + account + "</Id></Acct>\n" +
               camtBalance("OPBD", opening, openingSign) + camtBalance("CLBD", "0.00", "CRDT") + entries +
               "</Stmt></BkToCstmrStmt></Document>\n";
    }
    static std::unique_ptr<ZVNCamt053Parser> camtRead(const QByteArray& xml, const QString& bank = QString())
    {
        auto reader = std::make_unique<ZVNCamt053Parser>(ZVNISO20022Parser::Source::xmlData(xml, "s.xml"));
        reader->setBank(bank);
        reader->setReportsToErrorLog(false);
        return reader;
    }
    static QString camtDataFile(const QString& name)
    {
        return QStringLiteral(ZV_TEST_DATA_DIR "/camt053/") + name;
    }
    // A data file's statement, read as bytes ("whole") or as a file entry by entry ("piecewise").
    static std::unique_ptr<ZVNCamt053Parser> camtReadFile(const QString& name, bool piecewise)
    {
        std::unique_ptr<ZVNCamt053Parser> reader;
        if (piecewise) {
            reader = std::make_unique<ZVNCamt053Parser>(
                ZVNISO20022Parser::Source::xmlFilePath(camtDataFile(name)));
        } else {
            QFile file(camtDataFile(name));
            if (!file.open(QIODevice::ReadOnly))
                return nullptr;
            reader =
                std::make_unique<ZVNCamt053Parser>(ZVNISO20022Parser::Source::xmlData(file.readAll(), name));
        }
        reader->setReportsToErrorLog(false);
        return reader;
    }
    // Each entry as "account amount>balance".
    static QStringList camtBookings(const ZVNCamt053Parser& reader)
    {
        QStringList bookings;
        for (const BankEntryRecord& entry : reader.bankEntries())
            bookings << entry.account + QLatin1Char(' ') + entry.amount->toString() + QLatin1Char('>') +
                            entry.balance->toString();
        return bookings;
    }
    static void camtReadingModes()
    {
        QTest::addColumn<bool>("piecewise");
        QTest::newRow("whole document") << false;
        QTest::newRow("file entry by entry") << true;
    }

private slots:
    void signsFollowIndicatorAndExactReversal_data()
    {
        QTest::addColumn<QByteArray>("sign");
        QTest::addColumn<QByteArray>("reversal");
        QTest::addColumn<QString>("expected");
        QTest::newRow("debit") << QByteArray("DBIT") << QByteArray() << "-100.00";
        QTest::newRow("debit reversed TRUE") << QByteArray("DBIT") << QByteArray("TRUE") << "100.00";
        QTest::newRow("debit reversal 'true' is not TRUE")
            << QByteArray("DBIT") << QByteArray("true") << "-100.00";
        QTest::newRow("credit") << QByteArray("CRDT") << QByteArray("false") << "100.00";
        QTest::newRow("credit reversed TRUE") << QByteArray("CRDT") << QByteArray("TRUE") << "-100.00";
    }
    void signsFollowIndicatorAndExactReversal()
    {
        QFETCH(QByteArray, sign);
        QFETCH(QByteArray, reversal);
        QFETCH(QString, expected);
        const QByteArray extra = reversal.isNull() ? QByteArray() : "<RvslInd>" + reversal + "</RvslInd>";
        auto reader = camtRead(camtStatement(camtEntry("100.00", sign, "2024-03-02", extra)));
        QVERIFY(reader->parse());
        QCOMPARE(reader->bankEntries().size(), 1);
        QCOMPARE(reader->bankEntries()[0].amount->toString(), expected);
    }

    void runningBalanceAfterSortingByBookingDate()
    {
        auto reader = camtRead(camtStatement(camtEntry("100.00", "DBIT", "2024-03-03") +
                                             camtEntry("50.00", "CRDT", "2024-03-02")));
        QVERIFY(reader->parse());
        const BankEntryRecords& entries = reader->bankEntries();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0].amount->toString(), QStringLiteral("50.00"));
        QCOMPARE(entries[0].balance->toString(), QStringLiteral("1050.00"));
        QCOMPARE(entries[1].balance->toString(), QStringLiteral("950.00"));
        QCOMPARE(entries[0].date, QDateTime(QDate(2024, 3, 2), QTime(0, 0), Qt::UTC));
        QCOMPARE(entries[0].dateOfExtract, QDateTime(QDate(2024, 3, 5), QTime(0, 0), Qt::UTC));
        QCOMPARE(entries[0].account, QStringLiteral("CH9300762011623852957"));
        QCOMPARE(entries[0].iban, QStringLiteral("CH9300762011623852957"));
        QCOMPARE(entries[0].fileName, QStringLiteral("s.xml"));
        QVERIFY(entries[0].preserveLineBreaks);

        auto debitOpening =
            camtRead(camtStatement(camtEntry("10.00", "CRDT", "2024-03-02"), "500.00", "DBIT"));
        QVERIFY(debitOpening->parse());
        QCOMPARE(debitOpening->bankEntries()[0].balance->toString(), QStringLiteral("-490.00"));
    }

    // Within a booking day the entries count by value date, the order in which the statement store takes
    // the account's newest entry: its balance, the one the account shows, is the statement's last.
    void entriesOfOneDayCountByValueDate()
    {
        QByteArray valuedLater = camtEntry("1000.00", "CRDT", "2024-03-02");
        valuedLater.replace("<ValDt><Dt>2024-03-02</Dt>", "<ValDt><Dt>2024-03-04</Dt>");
        auto reader = camtRead(camtStatement(valuedLater + camtEntry("620.00", "CRDT", "2024-03-02") +
                                             camtEntry("5.00", "DBIT", "2024-03-01")));
        QVERIFY(reader->parse());
        QStringList counted;
        for (const BankEntryRecord& entry : reader->bankEntries())
            counted << entry.amount->toString() + QLatin1Char('>') + entry.balance->toString();
        QCOMPARE(counted, (QStringList{"-5.00>995.00", "620.00>1615.00", "1000.00>2615.00"}));
    }

    // A message of several statements: each is read with its own account and balances, in file order,
    // whether the document is read whole or entry by entry.
    void everyStatementIsReadWithItsAccount_data() { camtReadingModes(); }
    void everyStatementIsReadWithItsAccount()
    {
        QFETCH(bool, piecewise);
        auto reader = camtReadFile("two-accounts.xml", piecewise);
        QVERIFY(reader);
        QVERIFY(reader->parse());
        QCOMPARE(reader->statementsCount(), 3);
        QCOMPARE(camtBookings(*reader),
                 (QStringList{"CH0700700110000042001 -50.00>450.00", "CH0900781000000007705 1200.00>1180.00",
                              "CH0700700110000042001 25.50>475.50"}));
        QCOMPARE(reader->bankEntries()[1].iban, QStringLiteral("CH0900781000000007705"));
        QCOMPARE(reader->bankEntries()[2].acctSvcrRef, QStringLiteral("TWO-A-04-1"));
        QVERIFY(reader->reports().isEmpty());
    }

    // Each statement of a message is told with its own account, balances and number of entries, in file
    // order, also two of one account one after the other: its opening balance and its own entries make
    // its closing balance.
    void everyStatementKeepsItsOwnEntries_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("piecewise");
        QTest::addColumn<QStringList>("statements"); // "account currency opening>closing entries"
        const QStringList oneAccount{"CH0700700110000042001 CHF 500.00>508.85 1",
                                     "CH0700700110000042001 CHF 508.85>501.85 1"};
        const QStringList twoAccounts{"CH0700700110000042001 CHF 500.00>450.00 1",
                                      "CH0900781000000007705 CHF -20.00>1180.00 1",
                                      "CH0700700110000042001 CHF 450.00>475.50 1"};
        for (const bool piecewise : {false, true}) {
            const char* mode = piecewise ? ", entry by entry" : ", whole";
            QTest::addRow("one account, two statements%s", mode)
                << "one-account-two-statements.xml" << piecewise << oneAccount;
            QTest::addRow("two accounts%s", mode) << "two-accounts.xml" << piecewise << twoAccounts;
        }
    }
    void everyStatementKeepsItsOwnEntries()
    {
        QFETCH(QString, file);
        QFETCH(bool, piecewise);
        QFETCH(QStringList, statements);
        auto reader = camtReadFile(file, piecewise);
        QVERIFY(reader);
        QVERIFY(reader->parse());
        QStringList told;
        qsizetype first = 0;
        for (const StatementSummary& statement : reader->statements()) {
            told << QStringLiteral("%1 %2 %3>%4 %5")
                        .arg(statement.account, statement.currency, statement.openingBalance->toString(),
                             statement.closingBalance->toString())
                        .arg(statement.entries);
            Decimal balance = *statement.openingBalance;
            for (qsizetype i = first; i < first + statement.entries; ++i)
                balance = balance + *reader->bankEntries()[i].amount;
            QCOMPARE(balance, *statement.closingBalance);
            first += statement.entries;
        }
        QCOMPARE(told, statements);
        QCOMPARE(first, reader->bankEntries().size());
    }

    // Entries only in a later statement are read; a later statement that cannot be read leaves the others.
    void laterStatements()
    {
        QByteArray second = camtStatement("");
        second.replace("</Stmt></BkToCstmrStmt>",
                       "</Stmt><Stmt><Id>S2</Id><CreDtTm>2024-03-06T10:00:00</CreDtTm>"
                       "<Acct><Id><IBAN>CH5604835012345678009</IBAN></Id></Acct>" +
                           camtBalance("CLBD", "2.00", "CRDT") + camtEntry("2.00", "CRDT", "2024-03-02") +
                           "</Stmt></BkToCstmrStmt>");
        QTemporaryDir folder;
        const QString path = folder.filePath("two.xml");
        StatementFixtures::write(path, second);
        QVERIFY(ZVNCamt053Parser::containsEntriesAtPath(path));
        QVERIFY(ZVNCamt053Parser::camt053HasEntriesAtPath(path));
        ZVNCamt053Parser fromFile(ZVNISO20022Parser::Source::xmlFilePath(path, "ZKB"));
        QVERIFY(fromFile.parse());
        QCOMPARE(camtBookings(fromFile), QStringList{"CH5604835012345678009 2.00>2.00"});
        QCOMPARE(ZVNCamt053Parser::ibanInCamt053AtPath(path), QStringLiteral("CH9300762011623852957"));
        QVERIFY(!ZVNCamt053Parser::containsEntriesAtPath(folder.filePath("absent.xml")));

        // The first statement has entries but no account: it is left out and reported, the second is read.
        QByteArray firstBroken = camtStatement(camtEntry("1.00", "CRDT", "2024-03-02"), "1.00", "CRDT", "");
        const qsizetype from = second.indexOf("</Stmt><Stmt>");
        const qsizetype to = second.indexOf("</BkToCstmrStmt>") + qsizetype(strlen("</BkToCstmrStmt>"));
        firstBroken.replace("</Stmt></BkToCstmrStmt>", second.mid(from, to - from));
        auto reader = camtRead(firstBroken);
        QVERIFY(reader->parse());
        QCOMPARE(camtBookings(*reader), QStringList{"CH5604835012345678009 2.00>2.00"});
        QCOMPARE(reader->reports().size(), 1);
        QVERIFY(reader->reports().constFirst().contains(
            "(statement 1 of 2) was not read: the account is missing"));
    }

    void repeatedEntriesAreMarked()
    {
        const QByteArray same = camtEntry("20.00", "DBIT", "2024-03-02");
        auto reader = camtRead(camtStatement(same + same));
        QVERIFY(reader->parse());
        const BankEntryRecords& entries = reader->bankEntries();
        QCOMPARE(entries.size(), 2);
        QVERIFY(!entries[0].duplicated.has_value());
        QCOMPARE(entries[1].duplicated, std::optional<qint64>(1));
    }

    void missingHeaderElements_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<int>("entries");
        QTest::addColumn<QString>("reported");
        const QByteArray entry = camtEntry("1.00", "CRDT", "2024-03-02");
        QTest::newRow("no sequence number, entries")
            << camtStatement(entry, "1.00", "CRDT", "<IBAN>CH9300762011623852957</IBAN>", "") << true << 1
            << "";
        QTest::newRow("no sequence number, no entries")
            << camtStatement("", "1.00", "CRDT", "<IBAN>CH9300762011623852957</IBAN>", "") << true << 0 << "";
        QByteArray noOpening = camtStatement(entry);
        QByteArray previousClosing = noOpening;
        noOpening.replace("<Cd>OPBD</Cd>", "<Cd>OPAV</Cd>");
        QTest::newRow("no opening balance, counted from the closing one") << noOpening << true << 1 << "";
        QByteArray noBalance = noOpening;
        noBalance.replace("<Cd>CLBD</Cd>", "<Cd>CLAV</Cd>");
        QTest::newRow("no balance") << noBalance << false << 0 << "the opening or closing balance is missing";
        previousClosing.replace("<Cd>OPBD</Cd>", "<Cd>PRCD</Cd>");
        QTest::newRow("previous closing balance opens") << previousClosing << true << 1 << "";
        QByteArray noMessageId = camtStatement(entry);
        noMessageId.replace("<MsgId>M1</MsgId>", "");
        QTest::newRow("no message identification") << noMessageId << false << 0 << "message identification";
        QTest::newRow("no account") << camtStatement(entry, "1.00", "CRDT", "") << false << 0
                                    << "account is missing";
        QTest::newRow("no XML") << QByteArray("not a statement") << false << 0 << "";
    }
    void missingHeaderElements()
    {
        QFETCH(QByteArray, xml);
        QFETCH(bool, parses);
        QFETCH(int, entries);
        QFETCH(QString, reported);
        auto reader = camtRead(xml);
        QCOMPARE(reader->parse(), parses);
        QCOMPARE(reader->bankEntries().size(), entries);
        QCOMPARE(reader->reports().join('\n').contains(reported), true);
        QCOMPARE(reader->reports().isEmpty(), reported.isEmpty());
    }

    // Without opening balance the running balance counts back from the closing one: the last booking
    // shows the closing balance.
    void closingBalanceOnly_data() { camtReadingModes(); }
    void closingBalanceOnly()
    {
        QFETCH(bool, piecewise);
        auto reader = camtReadFile("closing-balance-only.xml", piecewise);
        QVERIFY(reader->parse());
        QCOMPARE(camtBookings(*reader), (QStringList{"CH9300762011623852957 300.00>1080.00",
                                                     "CH9300762011623852957 -80.00>1000.00"}));
        QVERIFY(reader->reports().isEmpty());
    }

    // Amounts and dates not of the schema's form: the entry is refused and reported, the statement's other
    // entries are read and count on as if it were not there; nothing made from the malformed text is kept.
    void malformedEntriesAreRefused_data() { camtReadingModes(); }
    void malformedEntriesAreRefused()
    {
        QFETCH(bool, piecewise);
        auto reader = camtReadFile("malformed-entries.xml", piecewise);
        QVERIFY(reader->parse());
        QCOMPARE(camtBookings(*reader),
                 (QStringList{"CH9300762011623852957 1.00>101.00", "CH9300762011623852957 2.00>103.00"}));
        const QStringList reports = reader->reports();
        QCOMPARE(reports.size(), 5);
        for (const char* text : {"malformed amount \"1e308\"", "malformed amount \"12abc\"",
                                 "malformed amount \"9999999999999999999999999999999999999999\"",
                                 "malformed amount \"NaN\"", "malformed date \"2026-13-45\""})
            QVERIFY2(reports.join('\n').contains(QLatin1String(text)), text);
        QVERIFY(reports.constFirst().contains("is refused"));
    }

    // The schema allows five decimals, a currency has its minor unit's: an amount with more decimals than
    // its currency has is refused and counted with its reason, never cut to cents ("1.005" stored as
    // 1.00 would change the booking and every balance after it). Trailing zeros are no decimals, and a
    // currency of three decimals keeps its three exactly.
    void decimalsBeyondTheCurrencyRefuseTheEntry_data()
    {
        QTest::addColumn<QByteArray>("amount");
        QTest::addColumn<QByteArray>("currency");
        QTest::addColumn<QString>("kept"); // the amount stored; empty when the entry is refused
        QTest::newRow("francs, three decimals") << QByteArray("1.005") << QByteArray("CHF") << "";
        QTest::newRow("euros, five decimals") << QByteArray("0.00001") << QByteArray("EUR") << "";
        QTest::newRow("francs, trailing zeros") << QByteArray("1.50000") << QByteArray("CHF") << "1.50";
        QTest::newRow("francs, one decimal") << QByteArray("12.5") << QByteArray("CHF") << "12.50";
        QTest::newRow("dinars, three decimals") << QByteArray("1.005") << QByteArray("BHD") << "1.005";
        QTest::newRow("dinars, four decimals") << QByteArray("1.0005") << QByteArray("BHD") << "";
    }
    void decimalsBeyondTheCurrencyRefuseTheEntry()
    {
        QFETCH(QByteArray, amount);
        QFETCH(QByteArray, currency);
        QFETCH(QString, kept);
        auto reader =
            camtRead(camtStatement(camtEntry("10.00", "CRDT", "2024-03-02") +
                                   camtEntry(amount, "CRDT", "2024-03-03", QByteArray(), currency)));
        QVERIFY(reader->parse());
        if (kept.isEmpty()) {
            QCOMPARE(camtBookings(*reader), QStringList{"CH9300762011623852957 10.00>1010.00"});
            QCOMPARE(reader->refusedEntriesCount(), 1);
            QCOMPARE(reader->refusalReasons().size(), 1);
            QVERIFY2(reader->refusalReasons().constFirst().contains(QString::fromLatin1(amount)) &&
                         reader->refusalReasons().constFirst().contains(QString::fromLatin1(currency)),
                     qPrintable(reader->refusalReasons().constFirst()));
            return;
        }
        QCOMPARE(reader->bankEntries().size(), 2);
        QCOMPARE(reader->bankEntries()[1].amount->toString(), kept);
        QCOMPARE(*reader->bankEntries()[1].balance, Decimal(1010) + *Decimal::fromString(kept));
        QCOMPARE(reader->refusedEntriesCount(), 0);
    }

    // A balance with more decimals than its currency has leaves its statement out (its running balances
    // would count from a value the bank did not write); its entries are counted as refused, with why.
    void inexactBalanceLeavesTheStatementOut_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::newRow("closing balance") << QByteArray(">0.00<") << QByteArray(">100.005<");
        QTest::newRow("opening balance") << QByteArray(">1000.00<") << QByteArray(">1000.001<");
    }
    void inexactBalanceLeavesTheStatementOut()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QByteArray xml =
            camtStatement(camtEntry("1.00", "CRDT", "2024-03-02") + camtEntry("2.00", "CRDT", "2024-03-03"));
        xml.replace(from, to);
        auto reader = camtRead(xml);
        QVERIFY(!reader->parse());
        QVERIFY(reader->bankEntries().isEmpty());
        QCOMPARE(reader->refusedEntriesCount(), 2);
        QCOMPARE(reader->refusalReasons().size(), 1);
        QVERIFY2(
            reader->refusalReasons().constFirst().contains(QString::fromLatin1(to.mid(1, to.size() - 2))),
            qPrintable(reader->refusalReasons().constFirst()));
    }

    // A malformed balance or creation date leaves the whole statement out, as a malformed balance of an
    // MT940 message does: its running balances would be wrong.
    void malformedStatementIsRefused_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::newRow("opening amount with exponent") << QByteArray(">1000.00<") << QByteArray(">1e3<");
        QTest::newRow("closing amount signed") << QByteArray(">0.00<") << QByteArray(">-0.50<");
        QTest::newRow("balance date of no day")
            << QByteArray("<Dt>2024-03-01</Dt>") << QByteArray("<Dt>2024-02-30</Dt>");
        QTest::newRow("creation date without time")
            << QByteArray("<CreDtTm>2024-03-05T10:00:00</CreDtTm><Acct>")
            << QByteArray("<CreDtTm>2024-03-05</CreDtTm><Acct>");
        QTest::newRow("message date of month 13")
            << QByteArray("<CreDtTm>2024-03-05T10:00:00</CreDtTm></GrpHdr>")
            << QByteArray("<CreDtTm>2024-13-05T10:00:00</CreDtTm></GrpHdr>");
    }
    void malformedStatementIsRefused()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QByteArray xml = camtStatement(camtEntry("1.00", "CRDT", "2024-03-02"));
        QVERIFY(xml.contains(from));
        xml.replace(from, to);
        auto reader = camtRead(xml);
        QVERIFY(!reader->parse());
        QVERIFY(reader->bankEntries().isEmpty());
        QCOMPARE(reader->reports().size(), 1);
        QVERIFY2(reader->reports().constFirst().contains("was not read"),
                 qPrintable(reader->reports().constFirst()));
    }

    void schemaForms_data()
    {
        QTest::addColumn<int>("form"); // 0 amount, 1 date, 2 date and time
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        const QList<std::tuple<int, const char*, bool>> cases{{0, "1234.5", true},
                                                              {0, " 0.10 ", true},
                                                              {0, ".5", true},
                                                              {0, "7.", true},
                                                              {0, "123456789012345678", true},
                                                              {0, "0001.100000", true},
                                                              {0, "1.12345", true},
                                                              {0, "1234567890123456789", false},
                                                              {0, "1.123456", false},
                                                              {0, "-5", false},
                                                              {0, "+5", false},
                                                              {0, "1e2", false},
                                                              {0, "12abc", false},
                                                              {0, "NaN", false},
                                                              {0, ".", false},
                                                              {0, "1,50", false},
                                                              {0, "", false},
                                                              {1, "2024-02-29", true},
                                                              {1, "2024-03-15Z", true},
                                                              {1, "2024-03-15+01:00", true},
                                                              {1, "2023-02-29", false},
                                                              {1, "20240315", false},
                                                              {1, "2024-3-15", false},
                                                              {1, "2024-03-15T10:00:00", false},
                                                              {1, "2024-03-15+15:00", false},
                                                              {2, "2024-03-15T10:12:00", true},
                                                              {2, "2024-03-15T10:12:00.123+02:00", true},
                                                              {2, "2024-03-15T24:00:00", true},
                                                              {2, "2024-03-15T24:00:01", false},
                                                              {2, "2024-03-15T10:60:00", false},
                                                              {2, "2024-03-15T10:12", false},
                                                              {2, "2024-03-15 10:12:00", false},
                                                              {2, "2024-03-15T10:12:00.", false},
                                                              {2, "2024-03-15", false}};
        for (const auto& [form, text, valid] : cases)
            QTest::addRow("%d %s", form, text) << form << QString::fromLatin1(text) << valid;
    }
    void schemaForms()
    {
        QFETCH(int, form);
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const bool answer = form == 0   ? ZVNCamt053Parser::isSchemaAmountText(text)
                            : form == 1 ? ZVNCamt053Parser::isSchemaDateText(text)
                                        : ZVNCamt053Parser::isSchemaDateTimeText(text);
        QCOMPARE(answer, valid);
    }

    void otherAccountKnownOnlyThroughOwnAccounts()
    {
        const QByteArray xml = camtStatement(camtEntry("1.00", "CRDT", "2024-03-02"), "1.00", "CRDT",
                                             "<Othr><Id>12-345-6</Id></Othr>");
        // An account the own accounts do not know keeps the bank's identification, so that the user can
        // match it to an own account; it is no IBAN.
        auto unknown = camtRead(xml);
        QVERIFY(unknown->parse());
        QCOMPARE(unknown->bankEntries()[0].account, QStringLiteral("12-345-6"));
        QVERIFY(unknown->bankEntries()[0].iban.isEmpty());
        auto delivered = camtReadFile("other-account.xml", true);
        QVERIFY(delivered->parse());
        QCOMPARE(camtBookings(*delivered), QStringList{"0815-123456-01 5.00>15.00"});
        QVERIFY(delivered->bankEntries()[0].iban.isEmpty());

        struct Registry : DatabaseServicesProvider
        {
            QString myIBANForAccountWithAnyRepresentation(const QString& account,
                                                          const QString&) const override
            {
                return account == QLatin1String("12-345-6") ? QStringLiteral("CH9300762011623852957")
                                                            : QString();
            }
        } registry;
        DatabaseServicesProvider::install(&registry);
        auto known = camtRead(xml);
        const bool parsed = known->parse();
        const QString iban = ZVNCamt053Parser::ibanInAbstactsFile(xml);
        DatabaseServicesProvider::install(nullptr);
        QVERIFY(parsed);
        QCOMPARE(known->bankEntries()[0].iban, QStringLiteral("CH9300762011623852957"));
        QCOMPARE(iban, QStringLiteral("CH9300762011623852957"));
    }

    void texts_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<QString>("bank");
        QTest::addColumn<QString>("shortText");
        QTest::addColumn<QString>("detailedText");
        const QByteArray code =
            "<BkTxCd><Domn><Cd>PMNT</Cd><Fmly><Cd>RCDT</Cd><SubFmlyCd>ESCT</SubFmlyCd></Fmly>"
            "</Domn></BkTxCd>";
        auto creditor = [](const QByteArray& name) {
            return "<TxDtls><RltdPties><Cdtr><Nm>" + name + "</Nm></Cdtr></RltdPties></TxDtls>";
        };
        const QString codeText = ZVNCamt053Parser::btcDictionary().value("PMNT-RCDT-ESCT");
        const QByteArray info = "<AddtlNtryInf>abcdefghij abcdefghij abcdefghij</AddtlNtryInf>";
        QTest::newRow("code, creditor, information")
            << code + "<NtryDtls>" + creditor("Muster AG") + "</NtryDtls>" + info << QString()
            << codeText + "\nMuster AG" << codeText + "\nMuster AG\nabcdefghij abcdefghij\nabcdefghij";
        QTest::newRow("information only") << info << QString() << "abcdefghij abcdefghij abcdefghij"
                                          << "abcdefghij abcdefghij\nabcdefghij";
        const QByteArray euro = "<AmtDtls><InstdAmt><Amt Ccy=\"EUR\">100.5</Amt></InstdAmt></AmtDtls>";
        QTest::newRow("foreign amount after one line")
            << code + euro << QString() << codeText + "\nEUR 100.50" << codeText + "\nEUR 100.50";
        QTest::newRow("no foreign amount after two lines")
            << code + euro + "<NtryDtls>" + creditor("A") + "</NtryDtls>" << QString() << codeText + "\nA"
            << codeText + "\nA";
        QTest::newRow("same currency adds nothing")
            << QByteArray("<AmtDtls><InstdAmt><Amt Ccy=\"CHF\">3</Amt></InstdAmt></AmtDtls>") << QString()
            << ""
            << "";
        QTest::newRow("creditors of two entry details, one empty between")
            << "<NtryDtls>" + creditor("A") + "</NtryDtls><NtryDtls>" + creditor("") +
                   "</NtryDtls><NtryDtls>" + creditor("C") + "</NtryDtls>"
            << QString() << "A, , C"
            << "A, , C";
        QTest::newRow("empty first creditor")
            << "<NtryDtls>" + creditor("") + "</NtryDtls><NtryDtls>" + creditor("B") + "</NtryDtls>"
            << QString() << "B"
            << "B";
        QTest::newRow("creditor of a .08 party")
            << QByteArray("<NtryDtls><TxDtls><RltdPties><Cdtr><Pty><Nm>Pty AG</Nm></Pty></Cdtr></RltdPties>"
                          "</TxDtls></NtryDtls>")
            << QString() << "Pty AG"
            << "Pty AG";
        const QByteArray cs = "<AddtlNtryInf>?20ABC?21DEF</AddtlNtryInf>";
        QTest::newRow("CS subfields") << cs << "CS"
                                      << "20: ABC\n21: DEF"
                                      << "20: ABC 21: DEF";
        QTest::newRow("CS subfields without bank code") << cs << QString() << "?20ABC?21DEF"
                                                        << "?20ABC?21DEF";
    }
    void texts()
    {
        QFETCH(QByteArray, extra);
        QFETCH(QString, bank);
        QFETCH(QString, shortText);
        QFETCH(QString, detailedText);
        auto reader = camtRead(camtStatement(camtEntry("5.00", "CRDT", "2024-03-02", extra)), bank);
        QVERIFY(reader->parse());
        QCOMPARE(reader->bankEntries()[0].text, shortText);
        QCOMPARE(reader->bankEntries()[0].detailedText, detailedText);
    }

    void transactionCodeTextsAreGenerated()
    {
        // One Swiss code and one of the ISO list.
        QCOMPARE(ZVNCamt053Parser::btcDictionary().value("PMNT-RCDT-ESCT"),
                 QStringLiteral("SEPA incoming payment"));
        QVERIFY(!ZVNCamt053Parser::btcDictionary().value("ACMT-ACOP-BCKV").isEmpty());
        QVERIFY(ZVNCamt053Parser::btcDictionary().size() > 1000);
    }

    void attachments()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString reference = "ABCDEFGHIJKLMNOPQRSTUVW"; // 23 characters
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(folder.filePath(reference + "-1.png")));
        StatementFixtures::write(folder.filePath("PRTRY000000000000000000X.pdf"), "%PDF-1.4\n%%EOF\n");
        StatementFixtures::write(folder.filePath("SHORTREF00000000000000.pdf"), "%PDF-1.4\n%%EOF\n");
        QVERIFY(image.save(folder.filePath("IMGASPDF000000000000000.pdf"), "PNG"));
        StatementFixtures::write(folder.filePath("NOIMAGE0000000000000000.pdf"), "not an image");
        const QStringList names{reference + "-1.png",          "PRTRY000000000000000000X.pdf",
                                "SHORTREF00000000000000.pdf",  "../" + reference + "Z.pdf",
                                "IMGASPDF000000000000000.pdf", "NOIMAGE0000000000000000.pdf"};
        const QByteArray prtry =
            "<NtryDtls><TxDtls><Refs><Prtry><Tp>99</Tp><Ref>NOPE</Ref></Prtry><Prtry><Tp>00</Tp>"
            "<Ref>PRTRY000000000000000000</Ref></Prtry></Refs></TxDtls></NtryDtls>";
        const QByteArray xml = camtStatement(
            camtEntry("1.00", "CRDT", "2024-03-02",
                      "<AcctSvcrRef>" + reference.toLatin1() + "</AcctSvcrRef>") +
            camtEntry("2.00", "CRDT", "2024-03-03",
                      "<AcctSvcrRef>SHORTREF00000000000000</AcctSvcrRef>" + prtry) +
            camtEntry("3.00", "CRDT", "2024-03-04", "<AcctSvcrRef>SHORTREF00000000000000</AcctSvcrRef>") +
            camtEntry("4.00", "CRDT", "2024-03-05", "<AcctSvcrRef>IMGASPDF000000000000000</AcctSvcrRef>") +
            camtEntry("5.00", "CRDT", "2024-03-06", "<AcctSvcrRef>NOIMAGE0000000000000000</AcctSvcrRef>"));
        ZVNCamt053Parser reader(ZVNISO20022Parser::Source::xmlData(xml, "s.xml"), names);
        reader.setImagesFolder(folder.path());
        QVERIFY(reader.parse());
        const BankEntryRecords& entries = reader.bankEntries();
        QCOMPARE(entries.size(), 5);
        // The image became a PDF of the same name; a 22-character reference gives none, the proprietary
        // reference of type 00 is tried instead.
        QCOMPARE(entries[0].attachementName, reference + "-1.pdf");
        QVERIFY(QFile::exists(folder.filePath(reference + "-1.pdf")));
        QVERIFY(!QFile::exists(folder.filePath(reference + "-1.png")));
        QCOMPARE(entries[1].attachementName, QStringLiteral("PRTRY000000000000000000X.pdf"));
        QVERIFY(entries[2].attachementName.isEmpty());
        // An image under a PDF name is made the PDF its name says; a file that is neither gives none.
        QCOMPARE(entries[3].attachementName, QStringLiteral("IMGASPDF000000000000000.pdf"));
        QFile converted(folder.filePath("IMGASPDF000000000000000.pdf"));
        QVERIFY(converted.open(QIODevice::ReadOnly));
        QCOMPARE(converted.read(5), QByteArray("%PDF-"));
        QVERIFY(entries[4].attachementName.isEmpty());
    }

    void entryRangesFollowOnlyPlainMarkup_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<int>("entries"); // -1: not followed (the file is read whole)
        const QByteArray entry = camtEntry("1.00", "CRDT", "2024-03-02");
        QTest::newRow("plain") << camtStatement(entry + entry) << 2;
        QTest::newRow("prefixed, comment and CDATA with markup")
            << QByteArray("<?xml version=\"1.0\"?><!-- <Ntry> --><ns2:Document "
                          "xmlns:ns2=\"urn:x\"><ns2:BkToCstmrStmt>"
                          "<ns2:Stmt "
                          "a=\"x>y\"><ns2:Ntry><ns2:AddtlNtryInf><![CDATA[</ns2:Ntry>]]></ns2:AddtlNtryInf>"
                          "</ns2:Ntry><ns2:Ntry/></ns2:Stmt><ns2:Stmt><ns2:Ntry/></ns2:Stmt></"
                          "ns2:BkToCstmrStmt></ns2:Document>")
            << 3;
        QTest::newRow("entries of a later statement only")
            << QByteArray("<Document><BkToCstmrStmt><Stmt/><Stmt><Ntry/></Stmt></BkToCstmrStmt></Document>")
            << 1;
        QTest::newRow("entries outside a statement")
            << QByteArray("<Document><BkToCstmrStmt><Other><Ntry/></Other></BkToCstmrStmt></Document>") << -1;
        QTest::newRow("declared entities")
            << QByteArray(
                   "<!DOCTYPE Document [<!ENTITY e \"x\">]><Document><BkToCstmrStmt><Stmt><Ntry>&e;</Ntry>"
                   "</Stmt></BkToCstmrStmt></Document>")
            << -1;
        QTest::newRow("unbalanced")
            << QByteArray("<Document><BkToCstmrStmt><Stmt><Ntry></Stmt></BkToCstmrStmt></Document>") << -1;
        QTest::newRow("truncated") << camtStatement(entry).left(300) << -1;
        QTest::newRow("UTF-16") << QByteArray("\xFF\xFE<\0D\0") << -1;
    }
    void entryRangesFollowOnlyPlainMarkup()
    {
        QFETCH(QByteArray, xml);
        QFETCH(int, entries);
        QList<std::pair<qsizetype, qsizetype>> ranges;
        const bool followed = ZVNCamt053Parser::entryRangesInData(xml, &ranges);
        QCOMPARE(followed ? int(ranges.size()) : -1, entries);
        for (const auto& [start, end] : ranges) {
            QVERIFY(xml.mid(start).startsWith("<ns2:Ntry") || xml.mid(start).startsWith("<Ntry"));
            QVERIFY(xml.mid(start, end - start).endsWith(">"));
        }
    }

    void largeFileReadPieceByPiece()
    {
        // Entries of a file read one by one: the document holds the header only, look-ups still answer.
        QByteArray entries;
        for (int i = 0; i < 50; ++i)
            entries += camtEntry(QByteArray::number(i) + ".00", i % 2 ? "DBIT" : "CRDT", "2024-03-02",
                                 "<AcctSvcrRef>R" + QByteArray::number(i) + "</AcctSvcrRef>");
        QTemporaryDir folder;
        const QString path = folder.filePath("large.xml");
        StatementFixtures::write(path, camtStatement(entries));
        ZVNCamt053Parser reader(ZVNISO20022Parser::Source::xmlFilePath(path, "ZKB"));
        reader.setReportsToErrorLog(false);
        QVERIFY(reader.xmlDocument());
        QVERIFY(reader.xmlDocument()->nodes("//Ntry").isEmpty());
        QCOMPARE(reader.ntryCountGetError(), 50);
        QCOMPARE(reader.acctSvcrRefAtIndex(7), QStringLiteral("R7"));
        QCOMPARE(reader.acctSvcrRefAtIndex(3), QStringLiteral("R3"));
        QVERIFY(reader.parse());
        QCOMPARE(reader.bankEntries().size(), 50);
        QCOMPARE(reader.bankEntries().constLast().balance->toString(), QStringLiteral("975.00"));
        QCOMPARE(reader.bankEntries()[0].bank, QStringLiteral("ZKB"));
        QCOMPARE(reader.toParsePath(), path);
    }

    // Inputs the fuzzer found slow or failing, read as files: each must read (or be refused) at once.
    void fuzzerFindingsReadQuickly()
    {
        const QDir dir(QStringLiteral(ZV_TEST_DATA_DIR "/iso20022"));
        const QStringList files = dir.entryList({"*.xml"}, QDir::Files);
        QVERIFY(!files.isEmpty());
        for (const QString& file : files) {
            QElapsedTimer timer;
            timer.start();
            ZVNCamt053Parser reader(ZVNISO20022Parser::Source::xmlFilePath(dir.filePath(file), "CS"));
            reader.setReportsToErrorLog(false);
            reader.parse();
            QVERIFY2(timer.elapsed() < 5000, qPrintable(file));
        }
    }

    void camt054AccountByOtherIdentification()
    {
        ZVNCamt054Parser reader(ZVNISO20022Parser::Source::xmlFilePath(
            QStringLiteral(ZV_TEST_DATA_DIR "/iso20022/camt054-other-account.xml")));
        QVERIFY(reader.parse());
        bool isIBAN = true;
        QCOMPARE(reader.notificationAccountGetIsIBAN(&isIBAN), QStringLiteral("0815-123456-01"));
        QVERIFY(!isIBAN);
        QCOMPARE(reader.notificationIDGetError(), QStringLiteral("NTF-OTHER-1-1"));
    }

    void camt054Header()
    {
        const QByteArray xml =
            "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.054.001.08\"><BkToCstmrDbtCdtNtfctn>"
            "<GrpHdr><MsgId>G</MsgId></GrpHdr><Ntfctn><Id>N-1</Id><ElctrncSeqNb>12</ElctrncSeqNb>"
            "<CreDtTm>2024-05-06T08:00:00</CreDtTm><Acct><Id><IBAN>CH9300762011623852957</IBAN></Id></Acct>"
            "<Ntry><Amt Ccy=\"CHF\">1.00</Amt><CdtDbtInd>CRDT</CdtDbtInd></Ntry></Ntfctn>"
            "</BkToCstmrDbtCdtNtfctn></Document>";
        ZVNCamt054Parser reader(ZVNISO20022Parser::Source::xmlData(xml, "n.xml"));
        QVERIFY(reader.parse());
        QVERIFY(reader.bankEntries().isEmpty());
        QCOMPARE(reader.notificationIDGetError(), QStringLiteral("N-1"));
        QCOMPARE(reader.electronicSequenceNumberGetError(), 12);
        QCOMPARE(reader.dateOfNotificationGetError(), QDateTime(QDate(2024, 5, 6), QTime(0, 0), Qt::UTC));
        bool isIBAN = false;
        QCOMPARE(reader.notificationAccountGetIsIBAN(&isIBAN), QStringLiteral("CH9300762011623852957"));
        QVERIFY(isIBAN);
        QString indicator;
        QCOMPARE(reader.isNotificationCopyDuplicateGetIndicator(&indicator), 0);
    }

    void factoryPicksReaderByMessage_data()
    {
        QTest::addColumn<QByteArray>("root");
        QTest::addColumn<QString>("className");
        QTest::newRow("camt.053")
            << QByteArray("<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.08\">")
            << "ZVNCamt053Parser";
        QTest::newRow("camt.054 after a comment")
            << QByteArray("<!-- x > y --><ns2:Document "
                          "xmlns:ns2=\"urn:iso:std:iso:20022:tech:xsd:camt.054.001.04\">")
            << "ZVNCamt054Parser";
        QTest::newRow("pain.001 goes by bank")
            << QByteArray("<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain.001.001.03\">")
            << "MT940SwiftFileParserZKB";
        QTest::newRow("no XML goes by bank") << QByteArray(":20:x") << "MT940SwiftFileParserZKB";
    }
    void factoryPicksReaderByMessage()
    {
        QFETCH(QByteArray, root);
        QFETCH(QString, className);
        QTemporaryDir folder;
        const QString path = folder.filePath("f.xml");
        StatementFixtures::write(path, "<?xml version=\"1.0\"?>\n" + root + "</Document>");
        auto reader = ZVNBankFilesToBankEntriesConverter::parserForFileAtPath(path, "ZKB", "english");
        QVERIFY(reader);
        QCOMPARE(reader->readerClassName(), className);
    }
};

ZV_TEST_CLASS(Camt053ReaderTest)
#include "tst_Camt053Reader.moc"
