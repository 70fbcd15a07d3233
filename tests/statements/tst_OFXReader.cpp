#include "TestMain.h"
#include "statements/mt940/MT940SwiftFileParserUBS.h"

#include <QDir>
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
    static QString ofxReaderStatement(const QString& account, const QString& currency, const QString& balance,
                                      const QString& transactions)
    {
        return QStringLiteral("<STMTTRNRS><STMTRS>\n<CURDEF>%2\n<BANKACCTFROM><ACCTID>%1\n</BANKACCTFROM>\n"
                              "<BANKTRANLIST>\n%4</BANKTRANLIST>\n<LEDGERBAL><BALAMT>%3\n</LEDGERBAL>\n"
                              "</STMTRS></STMTTRNRS>\n")
            .arg(account, currency, balance, transactions);
    }
    static QString ofxReaderTransaction(const QString& posted, const QString& amount, const QString& memo,
                                        const QString& extra = QString())
    {
        return QStringLiteral("<STMTTRN>\n<DTPOSTED>%1\n<TRNAMT>%2\n<MEMO>%3\n%4</STMTTRN>\n")
            .arg(posted, amount, memo, extra);
    }

private slots:
    void eachStatementKeepsItsAccountCurrencyAndBalance()
    {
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
        QCOMPARE(entries[0].balance->toString(), QStringLiteral("800.00"));
        QCOMPARE(entries[1].balance->toString(), QStringLiteral("1000.00"));
        QCOMPARE(entries[2].account, QStringLiteral("222"));
        QCOMPARE(entries[2].currency, QStringLiteral("EUR"));
        QCOMPARE(entries[2].amount->toString(), QStringLiteral("0.10"));
        QCOMPARE(entries[2].balance->toString(), QStringLiteral("5.10"));
        QCOMPARE(entries[2].date.date(), QDate(2024, 1, 15));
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
        QTest::newRow("two decimal marks") << "20240110"
                                           << "1.000,50"
                                           << "line 15: unreadable amount";
        QTest::newRow("empty amount") << "20240110"
                                      << ""
                                      << "line 15: unreadable amount";
        QTest::newRow("31 February") << "20240231"
                                     << "5.00"
                                     << "line 15: unreadable date DTPOSTED \"20240231\"";
        QTest::newRow("short date") << "2024011"
                                    << "5.00"
                                    << "line 15: unreadable date DTPOSTED";
    }
    void unreadableValuesRefuseTheEntry()
    {
        QFETCH(QString, posted);
        QFETCH(QString, amount);
        QFETCH(QString, report);
        const QString bad = QStringLiteral("<STMTTRN>\n<DTPOSTED>%1\n<TRNAMT>%2</TRNAMT>\n<MEMO>bad\n</STMTTRN>\n")
                                .arg(posted, amount);
        const QString text = ofxReaderSgml(ofxReaderStatement(
            QStringLiteral("111"), QStringLiteral("CHF"), QStringLiteral("10.00"),
            bad + ofxReaderTransaction(QStringLiteral("20240111"), QStringLiteral("1,50"), QStringLiteral("good"))));
        MT940SwiftFileParserUBS reader(QStringLiteral("/x/a.ofx"), QStringLiteral("german"));
        reader.setReportsToErrorLog(false);
        QVERIFY(reader.parseText(text));
        QCOMPARE(reader.bankEntries().size(), 1);
        QCOMPARE(reader.bankEntries()[0].text, QStringLiteral("good"));
        QCOMPARE(reader.bankEntries()[0].amount->toString(), QStringLiteral("1.50"));
        QCOMPARE(reader.reports().size(), 1);
        QVERIFY2(reader.reports()[0].contains(report), qPrintable(reader.reports()[0]));
    }

    void bankDetailsBecomeTextLines_data()
    {
        QTest::addColumn<QString>("details");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("detailedText");
        QTest::addColumn<QString>("endToEndId");
        const auto detail = [](const char* type, const char* more) {
            return QStringLiteral("<UBS.STMTTRNDETAIL><UBS.TYPE>%1</UBS.TYPE>%2</UBS.STMTTRNDETAIL>")
                .arg(QLatin1String(type), QLatin1String(more));
        };
        QTest::newRow("end-to-end identifier")
            << detail("DETAIL", "<UBS.DESC>/ROC/ENDTOENDID123</UBS.DESC>") << "A"
            << "A"
            << "EndToEndID123";
        QTest::newRow("marker not at the start")
            << detail("DETAIL", "<UBS.DESC>x/ROC/ENDTOENDID1</UBS.DESC>") << "A\nx/ROC/ENDTOENDID1"
            << "A\nx/ROC/ENDTOENDID1"
            << "";
        QTest::newRow("instruction in statement currency")
            << detail("INSTRUCTION", "<UBS.DESC>Order</UBS.DESC><UBS.AMT>100.00</UBS.AMT>") << "A\nOrder"
            << "A\nOrder\nCHF 100.00"
            << "";
        QTest::newRow("instruction without amount")
            << detail("INSTRUCTION", "<UBS.DESC>Order</UBS.DESC><UBS.CURDEF>EUR</UBS.CURDEF>") << "A\nOrder"
            << "A\nOrder\nEUR "
            << "";
        QTest::newRow("three lines")
            << detail("DETAIL", "<UBS.DESC>B</UBS.DESC>") + detail("DETAIL", "<UBS.DESC>C</UBS.DESC>") +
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
        const QString xml =
            QStringLiteral("<?xml version=\"1.0\"?>\n<?OFX OFXHEADER=\"200\"?>\n<OFX><BANKMSGSRSV1><STMTTRNRS>"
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

    void surveySamples()
    {
        ZV_REQUIRE_SHARED(folder, QStringLiteral("data/samples/ofx"));
        if (qEnvironmentVariableIsEmpty("ZV_OFX_SURVEY"))
            QSKIP("set ZV_OFX_SURVEY to print the reader's results for every sample");
        for (const QString& file : QDir(folder).entryList({QStringLiteral("*.ofx")}, QDir::Files, QDir::Name)) {
            MT940SwiftFileParserUBS reader(QDir(folder).filePath(file), QStringLiteral("german"));
            reader.setReportsToErrorLog(false);
            const bool ok = reader.parse();
            QStringList seen;
            for (const BankEntryRecord& entry : reader.bankEntries())
                if (!seen.contains(entry.account))
                    seen << entry.account;
            const auto& list = reader.bankEntries();
            qInfo().noquote() << file << ok << list.size() << reader.reports().size() << seen.join(',')
                              << (list.isEmpty() || !list.last().balance ? QString()
                                                                         : list.last().balance->toString())
                              << reader.reports().join(" | ");
        }
    }
};

ZV_TEST_CLASS(OFXReaderTest)
#include "tst_OFXReader.moc"
