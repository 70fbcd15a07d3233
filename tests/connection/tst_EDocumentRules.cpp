/*
 * Checks how a bank's document rules find the account, date, identifier, title and kind of an
 * electronic document. Three sources are covered: the parts of a file name, the keyword text and
 * the words placed on a PDF page. Most tests are a table of rows and a function that runs once per
 * row against the shared rules object of a bank. Account numbers in names become IBANs through the
 * binder installed for the time of each row, while the PDF rows draw their own page first and then
 * read it back, from memory and from disk.
 */
#include "TestMain.h"
#include "connection/ZVNEDocumentRules.h"
#include "foundation/DatabaseServicesProvider.h"

#include <QBuffer>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Answers the account lookup in place of an open binder. It knows a single account, so any other
// number, such as 9999 in the tables below, gets a null IBAN.
class EDocumentRulesBinder : public DatabaseServicesProvider
{
public:
    QString myIBANForAccountInCurrentBinder(const QString& account) const override
    {
        return account == QLatin1String("5012.34.56") ? QStringLiteral("CH5604835012345678009") : QString();
    }
};

// A one-page PDF with the texts at (x, baseline) in points.
// Each line "x|baseline|text".
QByteArray eDocumentRulesPdf(const QStringList& lines)
{
    // The painter draws through the writer into the buffer, which appends to these bytes, so they
    // must be declared first and outlive all three.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // At 72 dots per inch one painter unit is one point, so the coordinates in the rows and the
    // font's pixel size of 10 are points too.
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // With no margins the origin is the page corner; otherwise every text would be shifted by the
    // margin.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(10);
    painter.setFont(font);
    for (const QString& line : lines) {
        // The text is the third part, so it must not contain a bar itself: whatever followed the
        // bar would not be drawn. A line with fewer than three parts breaks the at() calls.
        const QStringList parts = line.split(QLatin1Char('|'));
        painter.drawText(QPointF(parts.at(0).toDouble(), parts.at(1).toDouble()), parts.at(2));
    }
    // Ending the painter completes the PDF. Left to the destructors, that would come only after
    // the return value is made, and the caller could get a truncated document.
    painter.end();
    return bytes;
}

} // namespace

class EDocumentRules : public QObject
{
    Q_OBJECT

    EDocumentRulesBinder binder_;

private slots:
    // Qt Test calls this before every data row, not once per table. The provider gets the address
    // of a member, which lives as long as the test object.
    void init() { DatabaseServicesProvider::install(&binder_); }
    // Takes the binder out again, so that tests of other classes in the same program do not find
    // it.
    void cleanup() { DatabaseServicesProvider::install(nullptr); }

    // A name is expected to be account_date_title_identifier. One bad piece costs only its own
    // field: "2024-01" gives no date, yet the identifier 9 and the IBAN are still read. Names with
    // another number of parts lose date, identifier and IBAN.
    void bcvNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("iban");
        QTest::newRow("debit advice without keyword")
            << "5012.34.56_2024-01-31_Avis de debit_987.pdf" << QDate(2024, 1, 31) << "987"
            << "Avis de debit" << 0 << "CH5604835012345678009";
        QTest::newRow("statement keyword")
            << "5012.34.56_2024-03-31_Extrait E101_4711.pdf" << QDate(2024, 3, 31) << "4711"
            << "Extrait E101" << 3 << "CH5604835012345678009";
        // Two keywords in one title still give a single kind. The date is also the valid
        // counterpart of the refused 29 February 2023 below.
        QTest::newRow("table order decides")
            << "5012.34.56_2024-02-29_E311 E310_1.pdf" << QDate(2024, 2, 29) << "1"
            << "E311 E310" << 1 << "CH5604835012345678009";
        QTest::newRow("unknown account") << "9999_2024-01-31_Avis E313_2.pdf" << QDate(2024, 1, 31) << "2"
                                         << "Avis E313" << 2 << QString();
        // The extra underscore splits the title in two. Its pieces come back joined by a space,
        // "Avis" and "de debit", but nothing else of the name is taken.
        QTest::newRow("five parts") << "5012.34.56_2024-01-31_Avis_de debit_987.pdf" << QDate() << QString()
                                    << "Avis de debit" << 0 << QString();
        QTest::newRow("date in two pieces") << "5012.34.56_2024-01_Avis_9.pdf" << QDate() << "9"
                                            << "Avis" << 0 << "CH5604835012345678009";
        // An impossible day is refused, never rolled over into the next month.
        QTest::newRow("31 February") << "5012.34.56_2024-02-31_Avis de debit_987.pdf" << QDate() << "987"
                                     << "Avis de debit" << 0 << "CH5604835012345678009";
        QTest::newRow("29 February of a common year") << "5012.34.56_2023-02-29_Avis_9.pdf" << QDate() << "9"
                                                      << "Avis" << 0 << "CH5604835012345678009";
        QTest::newRow("month 13") << "5012.34.56_2024-13-01_Avis_9.pdf" << QDate() << "9"
                                  << "Avis" << 0 << "CH5604835012345678009";
        QTest::newRow("day 0") << "5012.34.56_2024-03-00_Avis_9.pdf" << QDate() << "9"
                               << "Avis" << 0 << "CH5604835012345678009";
        QTest::newRow("no title") << "5012.34.56_2024-01-31.pdf" << QDate() << QString() << QString() << 0
                                  << QString();
    }
    void bcvNames()
    {
        QFETCH(QString, name);
        QFETCH(QDate, date);
        QFETCH(QString, identifier);
        QFETCH(QString, title);
        QFETCH(int, kind);
        QFETCH(QString, iban);
        const ZVNConnectorBCV& bcv = ZVNConnectorBCV::rules();
        // A refused date arrives as an invalid QDateTime, whose date() equals the QDate() of the
        // rows.
        QCOMPARE(bcv.dateInEDocumentsFileName(name).date(), date);
        QCOMPARE(bcv.uniqueIDFromBankInEDocumentsFileName(name), identifier);
        QCOMPARE(bcv.eDocumentsTitleInEDocumentsFileName(name), title);
        QCOMPARE(bcv.eDocumentsTypeInFileName(name), kind);
        // QString treats null and empty as equal, so rows expecting QString() accept either.
        QCOMPARE(bcv.ibanInEDocumentsFileName(name), iban);
        QVERIFY(!ZVNConnectorBCV::wantsEDocuments() && !ZVNConnectorBCV::needsMatch());
    }

    // The ZKB keywords' value date: a real calendar day, or none (the import then takes the name's date).
    void zkbKeywordsDate_data()
    {
        QTest::addColumn<QString>("keywords");
        QTest::addColumn<QDate>("date");
        QTest::newRow("leap day") << "BelegTitel:Gutschrift;Valuta:2024-02-29" << QDate(2024, 2, 29);
        // The document date stands in when the keywords give no value date.
        QTest::newRow("document date without value date") << "BelegDatum:2024-03-01" << QDate(2024, 3, 1);
        QTest::newRow("31 February") << "BelegTitel:Gutschrift;Valuta:2024-02-31" << QDate();
        QTest::newRow("31 April") << "BelegDatum:2024-04-31" << QDate();
    }
    void zkbKeywordsDate()
    {
        QFETCH(QString, keywords);
        QFETCH(QDate, date);
        const QVariantMap info = ZVNEDocumentRulesZKB::infosInKeywords(keywords);
        // The key itself must be missing for an impossible day. The next comparison cannot show
        // that, as a missing key and an invalid date both read as QDate().
        QCOMPARE(info.contains(QStringLiteral("date")), date.isValid());
        QCOMPARE(info.value(QStringLiteral("date")).toDateTime().date(), date);
    }

    // The kind of a ZKB document: the bank's category with the title when the keywords give both (also
    // as "Prefix:Name:Value" parts), else guessed from the title's words.
    void zkbKeywordsKind_data()
    {
        QTest::addColumn<QString>("keywords");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("title");
        QTest::newRow("debit advice") << "BelegTitel:Belastungsanzeige;Belegkategorie:30;Valuta:2023-04-30" << 1
                                      << "Belastungsanzeige";
        QTest::newRow("debit, any case") << "BelegTitel:BELASTUNG;Belegkategorie:30" << 1 << "BELASTUNG";
        QTest::newRow("credit advice") << "BelegTitel:Gutschrift;Belegkategorie:30" << 2 << "Gutschrift";
        QTest::newRow("other title of 30") << "BelegTitel:Zahlungsanzeige;Belegkategorie:30" << 2
                                           << "Zahlungsanzeige";
        QTest::newRow("statement") << "BelegTitel:Zinsabschluss;Belegkategorie:11" << 3 << "Zinsabschluss";
        // The category outranks the title: "Gutschrift" is 2 under category 30 but 4 under 95.
        QTest::newRow("message") << "BelegTitel:Gutschrift;Belegkategorie:95" << 4 << "Gutschrift";
        QTest::newRow("bank's own") << "BelegTitel:Steuerreport;Belegkategorie:57" << 5 << "Steuerreport";
        // An unknown category is not replaced by a guess from the title. The same title gives 2
        // when no category is there at all, as in the last row.
        QTest::newRow("unknown category") << "BelegTitel:Gutschrift;Belegkategorie:77" << 0 << "Gutschrift";
        QTest::newRow("prefixed parts") << "Z:BelegTitel:Belastung;Z:Belegkategorie:30" << 1 << "Belastung";
        QTest::newRow("no category") << "BelegTitel:Gutschrift" << 2 << "Gutschrift";
    }
    void zkbKeywordsKind()
    {
        QFETCH(QString, keywords);
        QFETCH(int, type);
        QFETCH(QString, title);
        const QVariantMap info = ZVNEDocumentRulesZKB::infosInKeywords(keywords);
        // toInt() gives 0 for a missing value too, so a row expecting 0 does not tell a missing
        // type from an explicit 0.
        QCOMPARE(info.value(QStringLiteral("type")).toInt(), type);
        QCOMPARE(info.value(QStringLiteral("title")).toString(), title);
    }

    void baseRules()
    {
        const ZVNEDocumentRules& base = ZVNEDocumentRules::connectorBase();
        // Must stand before the calls that cause the warning. The test also fails if the warning
        // never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("eDocumentsKeywords.*ZVNConnector"));
        // The base has no keywords of its own, so E101, which is kind 3 under the BCV rules, stays
        // 0 here.
        QCOMPARE(base.eDocumentsTypeInFileName("E101 statement.pdf"), 0);
        QCOMPARE(base.ibanInEDocumentsFileName("advice_CH9300762011623852957_2024.pdf"),
                 QStringLiteral("CH9300762011623852957"));
        // Only the last digit differs from the IBAN above, 8 for 7, so the check digits no longer
        // fit and nothing is returned.
        QVERIFY(base.ibanInEDocumentsFileName("advice_CH9300762011623852958.pdf").isNull());
        QCOMPARE(base.ibanLabelInEDocumentsPdf(), QStringLiteral("IBAN"));
    }

    void ibanInPdf_data()
    {
        QTest::addColumn<bool>("postFinance");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("iban");
        using Lines = QStringList;
        QTest::newRow("right of IBAN")
            << false << Lines{"50|100|IBAN", "80|100|CH93 0076 2011 6238 5295 7"} << "CH9300762011623852957";
        // A valid IBAN alone is not enough: without the label beside it, it is not taken for the
        // document's account.
        QTest::newRow("no label") << false << Lines{"50|100|CH93 0076 2011 6238 5295 7"} << QString();
        QTest::newRow("wrong check digits")
            << false << Lines{"50|100|IBAN", "80|100|CH94 0076 2011 6238 5295 7"} << QString();
        // A postal account is turned into an IBAN: 17-111111-2 loses its hyphens, is padded to the
        // twelve digits 000171111112, and follows 09000 and the computed check digits 40.
        QTest::newRow("postal account between labels")
            << true << Lines{"50|100|Konto", "90|100|17-111111-2", "200|100|Datum", "240|100|31.01.2024"}
            << "CH4009000000171111112";
        QTest::newRow("labels of another language")
            << true << Lines{"50|100|Compte", "95|100|17-111111-2", "200|100|Date"}
            << "CH4009000000171111112";
        // The postal rules also accept a ready IBAN beside its label, not just a postal account
        // number.
        QTest::newRow("postal bank with IBAN label")
            << true << Lines{"50|100|IBAN", "80|100|CH93 0076 2011 6238 5295 7"} << "CH9300762011623852957";
    }
    void ibanInPdf()
    {
        QFETCH(bool, postFinance);
        QFETCH(QStringList, lines);
        QFETCH(QString, iban);
        // The cast gives both branches the common base type, which the conditional operator cannot
        // work out from two different derived classes. Both stay references, so no rules object is
        // copied.
        const ZVNEDocumentRules& rules =
            postFinance ? static_cast<const ZVNEDocumentRules&>(ZVNEDocumentRulesPF::rules())
                        : ZVNConnectorBCV::rules();
        const QByteArray pdf = eDocumentRulesPdf(lines);
        QCOMPARE(rules.ibanInEDocumentsPdfData(pdf), iban);
        QTemporaryDir dir;
        // The name holds no account or IBAN, so the answer by path has to come from the page and
        // must equal the one from memory.
        const QString path = dir.filePath("advice without account.pdf");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pdf);
        // Closing writes out what is still buffered before the rules open the same path
        // themselves.
        file.close();
        QCOMPARE(rules.ibanInEDocumentFileNameOrFileAtPath(path), iban);
    }

    // Bytes that cannot be read as a PDF, and no bytes at all, give a null IBAN. isNull() is
    // stricter here than the comparisons above, which would let an empty string pass.
    void unreadablePdf()
    {
        QVERIFY(ZVNConnectorBCV::rules().ibanInEDocumentsPdfData("not a pdf").isNull());
        QVERIFY(ZVNConnectorBCV::rules().ibanInEDocumentsPdfData(QByteArray()).isNull());
    }
};

ZV_TEST_CLASS(EDocumentRules)
#include "tst_EDocumentRules.moc"
