// The pain.002 reader: statuses and reasons at the group, block and transaction levels, exactly as the
// report gives them, and the statuses of the public samples.
#include "Pain002Builder.h"
#include "TestMain.h"
#include "statements/ZVNBankFilesToBankEntriesConverter.h"
#include "statements/iso20022/ZVNPain002Parser.h"

#include <QTest>

using namespace pain002build;

namespace {

// Stops the whole test program on a broken fixture. QVERIFY is no option in a helper with a return
// value, because it leaves the function with a plain return.
XmlDocument pain002ReaderParsed(const QByteArray& data)
{
    std::optional<XmlDocument> document = XmlDocument::parse(data);
    if (!document)
        qFatal("pain.002 fixture does not parse");
    return *document;
}

// Either part can be missing, and a null argument leaves its key out. A reason with information
// only is therefore a map with one key, as the parser is expected to give it.
QVariantMap pain002ReaderReason(const QString& code, const QString& info = QString())
{
    QVariantMap reason;
    if (!code.isNull())
        reason.insert(QStringLiteral("reasonCode"), code);
    if (!info.isNull())
        reason.insert(QStringLiteral("additionalInfo"), info);
    return reason;
}

// The statuses of a report as one line: "A:<status>/<id> B1:<status>/<id>[C1:<status>/<id>,...] ...".
QString pain002ReaderSummary(const Pain002Report& report)
{
    QString line = QStringLiteral("A:%1/%2").arg(report.status).arg(report.msgId);
    for (qsizetype b = 0; b < report.blocks.size(); ++b) {
        const Pain002Block& block = report.blocks.at(b);
        // Blocks are numbered from 1, as in the parser's level operations.
        line += QStringLiteral(" B%1:%2/%3").arg(b + 1).arg(block.status).arg(block.pmtInfId);
        QStringList transactions;
        for (const Pain002Transaction& transaction : block.transactions)
            transactions << QStringLiteral("%1/%2").arg(transaction.status).arg(transaction.endToEndId);
        // Brackets appear only when there are transactions, so "B1:1/P1" also states that the
        // block has none.
        if (!transactions.isEmpty())
            line += QLatin1Char('[') + transactions.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    return line;
}

} // namespace

// The same reports are read in two ways, as a whole through report() and position by position
// through the level operations, and both must agree on codes, identifications and reasons. Most
// reports come from the builder; samples() reads files from the shared data.
class TestPain002Reader : public QObject
{
    Q_OBJECT

private slots:
    void statusCodes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("code");
        QTest::newRow("accepted") << "ACCP" << 1;
        QTest::newRow("partly accepted") << "PART" << 2;
        QTest::newRow("accepted with change") << "ACWC" << 3;
        QTest::newRow("rejected") << "RJCT" << 4;
        QTest::newRow("technically accepted") << "ACTC" << 5;
        // Codes are matched exactly: an unknown word, another case or a leading blank all give -1,
        // with no trimming or folding before the comparison.
        QTest::newRow("pending is no code of ours") << "PDNG" << -1;
        QTest::newRow("case matters") << "rjct" << -1;
        QTest::newRow("blanks matter") << " ACCP" << -1;
    }
    void statusCodes()
    {
        QFETCH(QString, text);
        QFETCH(int, code);
        QCOMPARE(ZVNPain002Parser::painStatusForString(text), code);
    }

    void levels_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("summary");
        QTest::newRow("group accepted") << document(group("M1", "ACCP")) << "A:1/M1";
        // A missing status reads as -2, unlike the -1 of an unknown one. The blocks are still read
        // with their own statuses.
        QTest::newRow("group without status, two blocks")
            << document(group("M1", QString()), block("P1", "ACCP") + block("P2", "RJCT"))
            << "A:-2/M1 B1:1/P1 B2:4/P2";
        QTest::newRow("three levels")
            << document(group("M1", "PART"), block("P1", "PART", {},
                                                   transaction("E1", "ACCP") + transaction("E2", "RJCT") +
                                                       transaction("E3", "ACWC")))
            << "A:2/M1 B1:2/P1[1/E1,4/E2,3/E3]";
        QTest::newRow("lower-case status of a transaction")
            << document(group("M1", "PART"), block("P1", "PART", {}, transaction("E1", "rjct")))
            << "A:2/M1 B1:2/P1[-1/E1]";
        // Without an identification the status is not reported either: the group, the first block
        // and the transaction all say RJCT, yet each reads as -1 and not 4. Block P2 has its
        // identification and keeps 2.
        QTest::newRow("missing identifications")
            << document(group(QString(), "RJCT"),
                        block(QString(), "RJCT") + block("P2", "PART", {}, transaction(QString(), "RJCT")))
            << "A:-1/ B1:-1/ B2:2/P2[-1/]";
        // An empty element counts like a missing one, -2, and not like an unknown word.
        QTest::newRow("empty status element") << document(group("M1", "")) << "A:-2/M1";
    }
    void levels()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, summary);
        QString error;
        const std::optional<Pain002Report> report = ZVNPain002Parser(pain002ReaderParsed(xml)).report(&error);
        QVERIFY2(report, qPrintable(error));
        QCOMPARE(pain002ReaderSummary(*report), summary);
    }

    // The level operations answer what the whole-report reading gives, position by position.
    void levelOperations()
    {
        // The fixture mixes the cases that matter: several reasons in the group, a block without
        // transactions, and a second block whose transactions differ.
        const QByteArray xml =
            document(group("M1", "RJCT",
                           reason("FF01", "Invalid file") + reason("X99", QString(), true) +
                               reason(QString(), QString())),
                     block("P1", "RJCT", reason(QString(), "Block info")) +
                         block("P2", "PART", {},
                               transaction("E1", "ACCP") + transaction("E2", "RJCT", reason("AC01"))));
        const ZVNPain002Parser parser(pain002ReaderParsed(xml));
        QString id;
        QVariantList reasons;
        QString error;
        // The status is the return value; identification and reasons come back through the
        // pointers, which later calls reuse and overwrite.
        QCOMPARE(parser.levelA_Status_GetOrnglLevelA_IDGetReasonCodesAndInfosGetError(&id, &reasons, &error),
                 4);
        QCOMPARE(id, QStringLiteral("M1"));
        // A reason with neither code nor information is dropped; a proprietary code counts as the code.
        QCOMPARE(reasons,
                 (QVariantList{pain002ReaderReason("FF01", "Invalid file"), pain002ReaderReason("X99")}));
        QVERIFY(error.isNull());
        QCOMPARE(parser.levelBCountGetError(), 2);
        // Positions start at 1, so this is P1. The error pointer may be left out.
        QCOMPARE(parser.levelB_StatusAtIndexGetOrnglLevelB_IDGetReasonCodesAndInfosGetError(1, &id, &reasons),
                 4);
        QCOMPARE(id, QStringLiteral("P1"));
        QCOMPARE(reasons, QVariantList{pain002ReaderReason(QString(), "Block info")});
        QCOMPARE(parser.levelCCountAtForBLevelIndexGetError(1), 0);
        QCOMPARE(parser.levelCCountAtForBLevelIndexGetError(2), 2);
        // The transaction's position comes before the block's: the second transaction of the
        // second block is E2. Two equal numbers would hide a swap, but the call with 3 and 2
        // further down is outside the report only in this order.
        QCOMPARE(parser.levelC_StatusAtIndexBLevelIndexGetOrnglLevelC_IDGetReasonCodesAndInfosGetError(
                     2, 2, &id, &reasons),
                 4);
        QCOMPARE(id, QStringLiteral("E2"));
        QCOMPARE(reasons, QVariantList{pain002ReaderReason("AC01")});
        // Positions outside the report have no identification.
        id = QStringLiteral("untouched");
        QCOMPARE(parser.levelC_StatusAtIndexBLevelIndexGetOrnglLevelC_IDGetReasonCodesAndInfosGetError(
                     3, 2, &id, &reasons),
                 -1);
        QCOMPARE(id, QStringLiteral("untouched"));
        // Zero lies before the first block and does not mean the group.
        QCOMPARE(parser.levelB_StatusAtIndexGetOrnglLevelB_IDGetReasonCodesAndInfosGetError(0, &id, &reasons),
                 -1);
    }

    void rejects_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<bool>("rejects");
        QTest::newRow("all accepted")
            << document(group("M1", "ACCP"), block("P1", "ACCP", {}, transaction("E1", "ACCP"))) << false;
        // A rejection at any one level is enough, so the rows place it in turn in the transaction,
        // the block and the group.
        QTest::newRow("one transaction rejected")
            << document(group("M1", "PART"), block("P1", "PART", {}, transaction("E1", "RJCT"))) << true;
        QTest::newRow("block rejected") << document(group("M1", "PART"), block("P1", "RJCT")) << true;
        QTest::newRow("group rejected") << document(group("M1", "RJCT")) << true;
        // The word stands in the message identification here, so a plain search of the text for
        // RJCT would wrongly answer yes.
        QTest::newRow("RJCT in another element") << document(group("RJCT", "ACCP")) << false;
    }
    void rejects()
    {
        QFETCH(QByteArray, xml);
        QFETCH(bool, rejects);
        QCOMPARE(ZVNPain002Parser::hasRejectsInXMLDocument(pain002ReaderParsed(xml)), rejects);
    }

    // Every pain.002 sample of the shared data gives the statuses its file states.
    void samples_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<bool>("rejects");
        QTest::addColumn<QString>("firstReason");
        // Group and block have identifications but no status, hence -2 twice; only the transaction
        // carries a code, 4 for rejected.
        QTest::newRow("DK variant, transaction rejected")
            << "valid_example.xml"
            << "A:-2/Message-ID-12345 B1:-2/Payment-Information-ID-12345[4/Source1234]" << true << "AC01";
        // A null first reason makes samples() skip the comparison of reasons, as this report has
        // no blocks to look into.
        QTest::newRow("Swiss group status") << "valid_example_001.03.xml"
                                            << "A:5/bd381007c00627bb0e5adabd37fbb4" << false << QString();
        QTest::newRow("version 10, transaction rejected")
            << "valid_example_001.10.xml"
            << "A:-2/Message-ID-4711 B1:-2/Sammlerreferenz-4710[4/OriginatorID1234]" << true << "AC01";
    }
    void samples()
    {
        QFETCH(QString, file);
        QFETCH(QString, summary);
        QFETCH(bool, rejects);
        QFETCH(QString, firstReason);
        ZV_REQUIRE_SHARED(folder, QStringLiteral("data/samples/pain002/sepa_file_parser"));
        QString error;
        const std::optional<XmlDocument> document =
            XmlDocument::parseFile(folder + QLatin1Char('/') + file, &error);
        QVERIFY2(document, qPrintable(error));
        const std::optional<Pain002Report> report = ZVNPain002Parser(*document).report(&error);
        QVERIFY(report);
        QCOMPARE(pain002ReaderSummary(*report), summary);
        QCOMPARE(ZVNPain002Parser::hasRejectsInXMLDocument(*document), rejects);
        // value(0) returns an empty block or transaction when there is none, so a report read too
        // short fails the comparison without an out-of-range access. The transaction must have
        // exactly one reason, with a code and no information.
        if (!firstReason.isNull())
            QCOMPARE(report->blocks.value(0).transactions.value(0).reasons,
                     QVariantList{pain002ReaderReason(firstReason)});

        // Handed to a statement conversion, a report reads and gives no entries, whatever the bank.
        auto reader = ZVNBankFilesToBankEntriesConverter::parserForFileAtPath(
            folder + QLatin1Char('/') + file, QStringLiteral("ZKB"));
        QVERIFY(reader);
        // The name shows that the converter recognised the report by its content, although the
        // bank passed in is the same for all samples.
        QCOMPARE(reader->readerClassName(), QStringLiteral("ZVNPain002Parser"));
        // Having no entries is a success for a status report and must not be returned as a parse
        // failure.
        QVERIFY(reader->parse());
        QVERIFY(reader->bankEntries().isEmpty());
    }
};

ZV_TEST_CLASS(TestPain002Reader)
#include "tst_Pain002Reader.moc"
