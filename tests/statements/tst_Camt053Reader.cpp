#include "StatementFixtures.h"
#include "TestMain.h"
#include "foundation/DatabaseServicesProvider.h"
#include "statements/ZVNBankFilesToBankEntriesConverter.h"
#include "statements/iso20022/ZVNCamt053Parser.h"
#include "statements/iso20022/ZVNCamt054Parser.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

// The camt.053 reader on small statements made for each behaviour: signs and reversals, running
// balances after sorting, repeated entries, missing header elements, the account, the entry texts and
// attachments; the camt.054 header reader; and the factory's choice of reader by message.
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
        return reader;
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

    void onlyTheFirstStatementIsRead()
    {
        QByteArray xml = camtStatement(camtEntry("1.00", "CRDT", "2024-03-02"));
        xml.replace("</Stmt></BkToCstmrStmt>",
                    "</Stmt><Stmt><Id>S2</Id>" + camtEntry("2.00", "CRDT", "2024-03-02") +
                        camtEntry("3.00", "CRDT", "2024-03-02") + "</Stmt></BkToCstmrStmt>");
        auto reader = camtRead(xml);
        QVERIFY(reader->parse());
        QCOMPARE(reader->bankEntries().size(), 1);

        // Entries only in the second statement: the file has entries, the reading gives none.
        QByteArray second = camtStatement("");
        second.replace("</Stmt></BkToCstmrStmt>", "</Stmt><Stmt><Id>S2</Id>" +
                                                      camtEntry("2.00", "CRDT", "2024-03-02") +
                                                      "</Stmt></BkToCstmrStmt>");
        QTemporaryDir folder;
        const QString path = folder.filePath("two.xml");
        StatementFixtures::write(path, second);
        QVERIFY(ZVNCamt053Parser::containsEntriesAtPath(path));
        QVERIFY(ZVNCamt053Parser::camt053HasEntriesAtPath(path));
        ZVNCamt053Parser fromFile(ZVNISO20022Parser::Source::xmlFilePath(path, "ZKB"));
        QVERIFY(fromFile.parse());
        QVERIFY(fromFile.bankEntries().isEmpty());
        QCOMPARE(ZVNCamt053Parser::ibanInCamt053AtPath(path), QStringLiteral("CH9300762011623852957"));
        QVERIFY(!ZVNCamt053Parser::containsEntriesAtPath(folder.filePath("absent.xml")));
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
        const QByteArray entry = camtEntry("1.00", "CRDT", "2024-03-02");
        QTest::newRow("no sequence number, entries")
            << camtStatement(entry, "1.00", "CRDT", "<IBAN>CH9300762011623852957</IBAN>", "") << false << 0;
        QTest::newRow("no sequence number, no entries")
            << camtStatement("", "1.00", "CRDT", "<IBAN>CH9300762011623852957</IBAN>", "") << true << 0;
        QByteArray noOpening = camtStatement(entry);
        QByteArray previousClosing = noOpening;
        noOpening.replace("<Cd>OPBD</Cd>", "<Cd>OPAV</Cd>");
        QTest::newRow("no opening balance") << noOpening << false << 0;
        previousClosing.replace("<Cd>OPBD</Cd>", "<Cd>PRCD</Cd>");
        QTest::newRow("previous closing balance opens") << previousClosing << true << 1;
        QByteArray noMessageId = camtStatement(entry);
        noMessageId.replace("<MsgId>M1</MsgId>", "");
        QTest::newRow("no message identification") << noMessageId << false << 0;
        QTest::newRow("no account") << camtStatement(entry, "1.00", "CRDT", "") << false << 0;
        QTest::newRow("no XML") << QByteArray("not a statement") << false << 0;
    }
    void missingHeaderElements()
    {
        QFETCH(QByteArray, xml);
        QFETCH(bool, parses);
        QFETCH(int, entries);
        auto reader = camtRead(xml);
        QCOMPARE(reader->parse(), parses);
        QCOMPARE(reader->bankEntries().size(), entries);
    }

    void otherAccountKnownOnlyThroughOwnAccounts()
    {
        const QByteArray xml = camtStatement(camtEntry("1.00", "CRDT", "2024-03-02"), "1.00", "CRDT",
                                             "<Othr><Id>12-345-6</Id></Othr>");
        auto unknown = camtRead(xml);
        QVERIFY(unknown->parse());
        QVERIFY(unknown->bankEntries()[0].account.isEmpty());
        QVERIFY(unknown->bankEntries()[0].iban.isEmpty());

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
        const QStringList names{reference + "-1.png", "PRTRY000000000000000000X.pdf",
                                "SHORTREF00000000000000.pdf", "../" + reference + "Z.pdf"};
        const QByteArray prtry =
            "<NtryDtls><TxDtls><Refs><Prtry><Tp>99</Tp><Ref>NOPE</Ref></Prtry><Prtry><Tp>00</Tp>"
            "<Ref>PRTRY000000000000000000</Ref></Prtry></Refs></TxDtls></NtryDtls>";
        const QByteArray xml = camtStatement(
            camtEntry("1.00", "CRDT", "2024-03-02",
                      "<AcctSvcrRef>" + reference.toLatin1() + "</AcctSvcrRef>") +
            camtEntry("2.00", "CRDT", "2024-03-03",
                      "<AcctSvcrRef>SHORTREF00000000000000</AcctSvcrRef>" + prtry) +
            camtEntry("3.00", "CRDT", "2024-03-04", "<AcctSvcrRef>SHORTREF00000000000000</AcctSvcrRef>"));
        ZVNCamt053Parser reader(ZVNISO20022Parser::Source::xmlData(xml, "s.xml"), names);
        reader.setImagesFolder(folder.path());
        QVERIFY(reader.parse());
        const BankEntryRecords& entries = reader.bankEntries();
        // The image became a PDF of the same name; a 22-character reference gives none, the proprietary
        // reference of type 00 is tried instead.
        QCOMPARE(entries[0].attachementName, reference + "-1.pdf");
        QVERIFY(QFile::exists(folder.filePath(reference + "-1.pdf")));
        QVERIFY(!QFile::exists(folder.filePath(reference + "-1.png")));
        QCOMPARE(entries[1].attachementName, QStringLiteral("PRTRY000000000000000000X.pdf"));
        QVERIFY(entries[2].attachementName.isEmpty());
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
