// Payment lists of other programs: the semicolon list's kinds, blocks and quoting (checked against Python's
// csv module), the tab list's payments and banks (checked against the shared bank master file), every line
// left out named with its number and reason, and each import one step to undo in a real binder.
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "foundation/Localization.h"
#include "model/AllPayments.h"
#include "model/BenGroup.h"
#include "model/Payment.h"
#include "paymentfiles/import/ZVNPaymentListImports.h"
#include "paymentfiles/import/ZVNPaymentsImporter.h"
#include "paymentfiles/import/ZVNVPCCImport.h"
#include "rules/ZVNClearingsManager.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

namespace {

using Reason = ZVNPaymentsImporter::LeftOutReason;

// A 15-field semicolon line; fields not given are empty.
QString listLine(const QMap<int, QString>& fields)
{
    QStringList all(15);
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        all[it.key()] = it.value();
    return all.join(QLatin1Char(';'));
}

QString listWith(const QStringList& lines)
{
    return (QStringList{QStringLiteral("Nr;Typ;Datum;Betrag;Währung;Begünstigter;Konto;x;PC Bank;Bank;Memo;"
                                       "Mitteilung;Referenz;y;Land")} +
            lines)
        .join(QStringLiteral("\r\n"));
}

QString vpccLine(const QStringList& fields)
{
    QStringList all = fields;
    while (all.size() < 18)
        all.append(QString());
    return all.join(QLatin1Char('\t'));
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// The bank's postal code and town in the shared bank master file (Latin 1, fixed columns): the clearing
// number at 2..6, the postal code at 184 and the town at 194, after the two address columns.
QPair<QString, QString> masterZipAndTown(const QString& path, const QString& clearing)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    while (!file.atEnd()) {
        const QString line = QString::fromLatin1(file.readLine());
        if (line.mid(2, 5).trimmed() != clearing || line.mid(7, 4).trimmed() != QLatin1String("0000"))
            continue;
        return {line.mid(184, 10).trimmed(), line.mid(194, 35).trimmed()};
    }
    return {};
}

} // namespace

class PaymentsListImportsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { zvtest::isolatedRoot(); }

    void kindOfEachLine_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("bankPostAccount");
        QTest::addColumn<QString>("bank");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("hasRecord");
        QTest::newRow("no account") << "" << "" << "" << "CHF" << "" << "PaymentMP" << true;
        QTest::newRow("red slip") << "25-9876-7" << "" << "" << "CHF" << "" << "PaymentVP" << true;
        QTest::newRow("orange slip") << "01-162-8" << "" << "" << "CHF" << "" << "PaymentBP" << true;
        QTest::newRow("orange slip via bank") << "01-162-8" << "" << "UBS, 8098 Zürich" << "CHF" << ""
                                              << "PaymentBB" << true;
        QTest::newRow("bank slip") << "12345" << "80-2-2" << "UBS, 8098 Zürich" << "CHF" << ""
                                   << "PaymentVB" << true;
        QTest::newRow("Swiss IBAN, lower case") << "ch4900230000012345678" << "" << "" << "CHF" << ""
                                                << "PaymentCC" << true;
        QTest::newRow("German IBAN at home") << "DE89370400440532013000" << "" << "" << "EUR" << ""
                                             << "PaymentEB" << true;
        QTest::newRow("two characters") << "12" << "" << "" << "CHF" << "" << "" << false;
        QTest::newRow("SEPA outside the postal table")
            << "PL61109010140000071219812874" << "" << "BREXPLPWXXX" << "EUR" << "PL" << "PaymentSEPA" << true;
        QTest::newRow("SWIFT in dollars") << "PL61109010140000071219812874" << "" << "BREXPLPWXXX" << "usd"
                                          << "PL" << "PaymentIPI" << true;
        QTest::newRow("postal cash order") << "" << "" << "" << "EUR" << "DE" << "PaymentEPM" << true;
        QTest::newRow("postal giro in euros") << "DE89370400440532013000" << "" << "" << "EUR" << "DE"
                                              << "PaymentGIP" << false;
        QTest::newRow("postal bank payment") << "DE89370400440532013000" << "" << "" << "GBP" << "DE"
                                             << "PaymentEPB" << false;
        QTest::newRow("postal payment via postal account")
            << "DE89370400440532013000" << "12345" << "" << "EUR" << "DE" << "PaymentEPP" << false;
    }
    void kindOfEachLine()
    {
        QFETCH(QString, account);
        QFETCH(QString, bankPostAccount);
        QFETCH(QString, bank);
        QFETCH(QString, currency);
        QFETCH(QString, country);
        QFETCH(QString, kind);
        QFETCH(bool, hasRecord);
        const QStringList fields = ZVNPaymentsImporter::fieldsOfLine(listLine({{2, QStringLiteral("01.03.2025")},
                                                                                {3, QStringLiteral("10.00")},
                                                                                {4, currency},
                                                                                {5, QStringLiteral("Muster AG")},
                                                                                {6, account},
                                                                                {8, bankPostAccount},
                                                                                {9, bank},
                                                                                {11, QStringLiteral("Text")},
                                                                                {14, country}}));
        ZVNPaymentsImporter importer;
        QCOMPARE(importer.typeForRecord(fields), kind);
        const auto record = importer.paymentForRecord(fields);
        QCOMPARE(record.has_value(), hasRecord);
        if (!record)
            return;
        QCOMPARE(record->value(QStringLiteral("ZolvanPaymentType")).toString(), kind);
        QCOMPARE(record->value(QStringLiteral("beneficiary")).toString(), QStringLiteral("Muster AG"));
        // SEPA payments are in euros by kind; every other kind carries the line's currency.
        QCOMPARE(record->contains(QStringLiteral("currency")), kind != QLatin1String("PaymentSEPA"));
        if (kind == QLatin1String("PaymentIPI"))
            QCOMPARE(record->value(QStringLiteral("isSwift")).toBool(), true);
        if (kind == QLatin1String("PaymentSEPA") || kind == QLatin1String("PaymentIPI")) {
            QCOMPARE(record->value(QStringLiteral("reference")).toString(), QStringLiteral("Text"));
            QCOMPARE(record->value(QStringLiteral("bankName")).toString(), bank);
        }
        if (kind == QLatin1String("PaymentCC")) {
            // The bank of the IBAN's clearing number, from the bank directory.
            QCOMPARE(record->value(QStringLiteral("benClearing")).toString(), QStringLiteral("230"));
            QCOMPARE(record->value(QStringLiteral("bankZip")).toString(), QStringLiteral("8098"));
            QCOMPARE(record->value(QStringLiteral("bankCity")).toString(), QStringLiteral("Zürich"));
        }
    }

    void addressBlocks_data()
    {
        QTest::addColumn<QString>("block");
        QTest::addColumn<QStringList>("parts"); // name, complement, address, zip, city
        QTest::newRow("four parts") << "Muster AG, z. H. Buchhaltung, Bahnhofstrasse 1, 8001 Zürich"
                                    << QStringList{"Muster AG", "z. H. Buchhaltung", "Bahnhofstrasse 1",
                                                   "8001", "Zürich"};
        QTest::newRow("three parts, spaces after the commas")
            << "Firm, Street 4, 8000 Zürich" << QStringList{"Firm", "", "Street 4", "8000", "Zürich"};
        QTest::newRow("zip without town") << "Firm, 3000" << QStringList{"Firm", "", "", "3000", ""};
        QTest::newRow("town without zip") << "Firm, Bern" << QStringList{"Firm", "", "", "", "Bern"};
        QTest::newRow("foreign zip keeps its zero")
            << "Firma, Hauptstr. 2, 01067 Dresden" << QStringList{"Firma", "", "Hauptstr. 2", "01067", "Dresden"};
        QTest::newRow("name only") << "Hans Muster" << QStringList{"Hans Muster", "", "", "", ""};
        QTest::newRow("empty") << "" << QStringList{"", "", "", "", ""};
    }
    void addressBlocks()
    {
        QFETCH(QString, block);
        QFETCH(QStringList, parts);
        QCOMPARE(ZVNPaymentsImporter::nameInString(block), parts.at(0));
        QCOMPARE(ZVNPaymentsImporter::complementInString(block), parts.at(1));
        QCOMPARE(ZVNPaymentsImporter::adressInString(block), parts.at(2));
        QCOMPARE(ZVNPaymentsImporter::zipInString(block), parts.at(3));
        QCOMPARE(ZVNPaymentsImporter::cityInString(block), parts.at(4));
    }

    // Python's csv module is the independent reader: every fixture line splits into the same fields.
    void fieldsSplitLikePythonsCsv()
    {
        if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
            QSKIP("/usr/bin/python3 is missing");
        const QStringList lines{
            QStringLiteral("1;2;01.03.2025;120.50;CHF;\"Muster; Partner AG, Weg 1, 8000 Zürich\";25-9876-7"),
            QStringLiteral("\"a\";\"say \"\"hi\"\"\";;\"\""),
            QStringLiteral("plain;fields;only"),
            QStringLiteral("\"semi;colon\";\"\";x"),
            QStringLiteral(";;"),
        };
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import csv,sys,json; print(json.dumps([r for r in "
                                     "csv.reader(sys.stdin.read().split('\\n'), delimiter=';')]))")});
        python.write(lines.join(QLatin1Char('\n')).toUtf8());
        python.closeWriteChannel();
        QVERIFY(python.waitForFinished(60000));
        const QJsonArray rows = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
        QCOMPARE(rows.size(), lines.size());
        for (int i = 0; i < lines.size(); ++i) {
            QStringList expected;
            for (const auto& value : rows.at(i).toArray())
                expected.append(value.toString());
            QCOMPARE(ZVNPaymentsImporter::fieldsOfLine(lines.at(i)), expected);
        }
    }

    void everyLineIsAccountedFor()
    {
        const QString good = listLine({{2, "01.03.2025"}, {3, "120.50"}, {4, "CHF"},
                                       {5, "Muster AG, Weg 1, 8000 Zürich"}, {6, "25-9876-7"}});
        QStringList withArchive = good.split(QLatin1Char(';'));
        withArchive.insert(3, QStringLiteral("archived"));
        const QString later = listLine({{2, "2025-04-01"}, {3, "1'234.05"}, {4, "CHF"},
                                        {5, "Muster AG, Weg 1, 8000 Zürich"}, {6, "25-9876-7"}});
        QStringList fourteen = good.split(QLatin1Char(';'));
        fourteen.removeLast();
        const QString text = listWith({
            good,                                                                      // 2: replaced by 9
            fourteen.join(QLatin1Char(';')),                                           // 3: field count
            listLine({{3, "5"}, {5, "Hans"}, {6, "DE89370400440532013000"}, {4, "EUR"}, {14, "DE"}}), // 4: GIP
            listLine({{3, "5"}, {5, ", Weg 1, 3000 Bern"}, {6, "25-9876-7"}}),         // 5: no beneficiary
            listLine({{3, "12.5x"}, {5, "Eva"}, {6, "25-9876-7"}}),                    // 6: amount
            listLine({{2, "31.02.2025"}, {3, "5"}, {5, "Urs"}, {6, "25-9876-7"}}),     // 7: date
            QString(),                                                                 // 8: blank, passed over
            later,                                                                     // 9
            withArchive.join(QLatin1Char(';')).replace(QStringLiteral("Muster AG"), QStringLiteral("Beta GmbH")),
            listLine({{3, "1"}, {5, "Gamma"}, {6, "12"}}),                             // 11: no kind
        });
        ZVNPaymentsImporter importer;
        QVERIFY(importer.parseString(text));
        QCOMPARE(importer.paymentsDictionaries().keys(), (QStringList{"Beta GmbH", "Muster AG"}));
        QCOMPARE(importer.replacedLinesCount(), 1);
        QCOMPARE(importer.dataLinesCount(), 9);
        const QVariantMap muster = importer.paymentsDictionaries().value(QStringLiteral("Muster AG"));
        QCOMPARE(muster.value(QStringLiteral("amount")).toString(), QStringLiteral("1234.05"));
        QCOMPARE(muster.value(QStringLiteral("date")).toString(), QStringLiteral("01.04.2025"));
        // The 16-field line reads like the 15-field one without its fourth field.
        QCOMPARE(importer.paymentsDictionaries().value(QStringLiteral("Beta GmbH")).value(QStringLiteral("amount")),
                 QVariant(QStringLiteral("120.50")));
        QList<QPair<int, Reason>> leftOut;
        for (const auto& line : importer.leftOutLines())
            leftOut.append({line.lineNumber, line.reason});
        const QList<QPair<int, Reason>> expected{{3, Reason::FieldCount},    {4, Reason::KindWithoutForm},
                                                 {5, Reason::NoBeneficiary}, {6, Reason::BadAmount},
                                                 {7, Reason::BadDate},       {11, Reason::NoKind}};
        QCOMPARE(leftOut, expected);
        // Every left-out line reaches the result alert with its number and what was wrong.
        ZVNListImportResult result;
        result.kind = ZVNListImportResult::Kind::Beneficiaries;
        result.dataLines = importer.dataLinesCount();
        result.added = 2;
        result.replaced = importer.replacedLinesCount();
        result.leftOut = importer.leftOutLines();
        const QString alert = ZVNPaymentListImports::resultText(result);
        for (const char* part :
             {"Line 3: 14 fields instead of 15", "Line 4: a payment of the kind “International giro”",
              "“12.5x”", "“31.02.2025”", "Line 11", "2 beneficiaries added from 9 lines",
              "1 line was replaced"})
            QVERIFY2(alert.contains(QString::fromUtf8(part)), qPrintable(alert));
        // The kind by the name its form shows, never the program's own name of it.
        QVERIFY2(!alert.contains(QStringLiteral("PaymentGIP")), qPrintable(alert));

        QVERIFY(importer.parseString(listWith({})));
        QVERIFY(importer.paymentsDictionaries().isEmpty());
        QVERIFY(importer.leftOutLines().isEmpty());
    }

    // Amounts and dates of both lists read strictly: a number in the list's convention (the semicolon list
    // also takes a decimal comma, the tab list only "."), "'" only between groups of three, nothing negative;
    // four-digit years, or two digits where the semicolon list writes them short. What is refused leaves the
    // line out with its reason; nothing is read by its leading digits.
    void listAmountsAndDates_data()
    {
        QTest::addColumn<bool>("tabList");
        QTest::addColumn<QString>("amountText");
        QTest::addColumn<QString>("dateText");
        QTest::addColumn<QString>("amount"); // as read, or empty for a line left out
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("reason"); // a part of the left-out line's reason
        const QDate march(2025, 3, 1);
        QTest::newRow("semicolon: grouped") << false << "1'234.50" << "01.03.2025" << "1234.50" << march << "";
        QTest::newRow("semicolon: decimal comma") << false << "1234,50" << "1.3.2025" << "1234.50" << march << "";
        QTest::newRow("semicolon: short year") << false << "5" << "01.03.25" << "5.00" << march << "";
        QTest::newRow("semicolon: negative") << false << "-5.00" << "01.03.2025" << "" << QDate()
                                             << "Line 2: the amount “-5.00” is negative.";
        QTest::newRow("semicolon: groups not of three") << false << "12'34.50" << "01.03.2025" << "" << QDate()
                                                        << "Line 2: the amount “12'34.50” is not a number.";
        QTest::newRow("semicolon: dotted thousands") << false << "1.234,50" << "01.03.2025" << "" << QDate()
                                                     << "“1.234,50” is not a number";
        QTest::newRow("semicolon: year 0025") << false << "5" << "01.03.0025" << "" << QDate()
                                              << "Line 2: the date “01.03.0025” is not a date.";
        QTest::newRow("tab: grouped") << true << "1'234.50" << "01.03.2025" << "1234.50" << march << "";
        QTest::newRow("tab: negative") << true << "-5.00" << "01.03.2025" << "" << QDate()
                                       << "Line 1: the amount “-5.00” is negative.";
        QTest::newRow("tab: decimal comma") << true << "1234,50" << "01.03.2025" << "" << QDate()
                                            << "“1234,50” is not a number";
        QTest::newRow("tab: two-digit year") << true << "5" << "01.03.25" << "" << QDate()
                                             << "Line 1: the date “01.03.25” is not a date.";
    }
    void listAmountsAndDates()
    {
        QFETCH(bool, tabList);
        QFETCH(QString, amountText);
        QFETCH(QString, dateText);
        QFETCH(QString, amount);
        QFETCH(QDate, date);
        QFETCH(QString, reason);
        QList<ZVNPaymentsImporter::LeftOutLine> leftOut;
        QString amountRead;
        QDate dateRead;
        if (tabList) {
            ZVNVPCCImport importer(QStringLiteral("unused"));
            importer.parseText(vpccLine({"Muster", "", "", "3000", "Bern", "25-9876-7", "", "", amountText, dateText}));
            leftOut = importer.leftOutLines();
            if (!importer.payments().isEmpty()) {
                const auto& payment = importer.payments().first();
                amountRead = payment->amount().value_or(Decimal()).toString(2, Decimal::RoundingMode::Plain);
                dateRead = payment->date().date();
            }
        } else {
            ZVNPaymentsImporter importer;
            importer.parseString(listWith({listLine({{2, dateText}, {3, amountText}, {4, "CHF"},
                                                     {5, "Muster AG, Weg 1, 8000 Zürich"}, {6, "25-9876-7"}})}));
            leftOut = importer.leftOutLines();
            const QVariantMap record = importer.paymentsDictionaries().value(QStringLiteral("Muster AG"));
            if (!record.isEmpty()) {
                amountRead = Decimal::fromString(record.value(QStringLiteral("amount")).toString())
                                 .value_or(Decimal::notANumber())
                                 .toString(2, Decimal::RoundingMode::Plain);
                dateRead = QDate::fromString(record.value(QStringLiteral("date")).toString(), QStringLiteral("dd.MM.yyyy"));
            }
        }
        if (reason.isEmpty()) {
            QVERIFY(leftOut.isEmpty());
            QCOMPARE(amountRead, amount);
            QCOMPARE(dateRead, date);
            return;
        }
        QVERIFY2(amountRead.isEmpty(), qPrintable(amountRead));
        QCOMPARE(leftOut.size(), 1);
        const QString text = ZVNPaymentsImporter::reasonText(leftOut.first());
        QVERIFY2(text.contains(reason), qPrintable(text));
    }

    void listTextEncodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("UTF-8 with byte-order mark") << QByteArray("\xEF\xBB\xBFZ\xC3\xBCrich") << "Zürich";
        QTest::newRow("UTF-8 without mark") << QByteArray("Z\xC3\xBCrich") << "Zürich";
        QTest::newRow("Windows-1252") << QByteArray("Z\xFCrich \x80") << "Zürich €";
        QTest::newRow("byte Windows-1252 leaves undefined") << QByteArray("a\x81") << "a\u0081";
        QTest::newRow("ASCII") << QByteArray("Bern") << "Bern";
    }
    void listTextEncodings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(ZVNPaymentsImporter::textOfListData(bytes), text);
    }

    // Lists saved as UTF-16 (written by iconv from UTF-8: both byte orders, with and without a byte-order
    // mark) come in with their letters, and no line is left out.
    void utf16ListsAreRead_data()
    {
        QTest::addColumn<QString>("file");
        for (const char* name : {"semicolon-utf16le-bom.csv", "semicolon-utf16le.csv", "semicolon-utf16be-bom.csv",
                                 "semicolon-utf16be.csv", "tab-utf16le-bom.ovzvvpcc", "tab-utf16be.ovzvvpcc"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void utf16ListsAreRead()
    {
        QFETCH(QString, file);
        const QString path = QStringLiteral(ZV_TEST_DATA_DIR "/lists/") + file;
        ZVNDocument document;
        const bool tab = ZVNPaymentListImports::isVPCCPath(path);
        const ZVNListImportResult result = tab ? ZVNPaymentListImports::importVPCCAtPath(document, path)
                                               : ZVNPaymentListImports::importPaymentsListAtPath(document, path);
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        QVERIFY2(result.leftOut.isEmpty(), qPrintable(ZVNPaymentListImports::resultText(result)));
        QCOMPARE(result.added, 3);
        QStringList names;
        QStringList towns;
        const ZVNData& binder = document.zvnData();
        if (tab) {
            for (const auto& payment : binder.allPayments()) {
                names << payment->benName();
                towns << payment->benCity();
            }
        } else {
            for (const auto& beneficiary : binder.allBeneficiaries()) {
                names << beneficiary->beneficiary();
                towns << beneficiary->benCity();
            }
        }
        names.sort();
        towns.sort();
        QCOMPARE(names, (QStringList{"Bäckerei Frêne", "Müller AG", "Öko Strom GmbH"}));
        QCOMPARE(towns, (QStringList{"Bern", "Neuchâtel", "Zürich"}));
    }

    void tabListPayments()
    {
        ZVNVPCCImport importer(QStringLiteral("unused"));
        importer.parseText(
            QStringList{
                vpccLine({"Muster", "Hans", "", "3000", "Bern", "25-9876-7", "", "Rechnung 7", "1234.05",
                          "01.03.2025", "", "", "", "Memo", "Miete", "", "6000", "frei"}),
                vpccLine({"Beta GmbH", "", "Beta", "8000", "Zürich", "CH4900230000012345678", "", "", "10",
                          "2.3.2025", "", "", "", "", "", "28.02.2025", "", ""}),
                vpccLine({"Kurz", "", "", "", "", "25-9876-7"}).section(QLatin1Char('\t'), 0, 16),
                vpccLine({"Lang", "", "", "", "", "25-9876-7", "", "", "5", "01.03.2025", "", "", "", "", "",
                          "", "", "", "x", "y"}),
                vpccLine({"Komma", "", "", "", "", "25-9876-7", "", "", "12,50", "01.03.2025"}),
                vpccLine({"Datum", "", "", "", "", "25-9876-7", "", "", "1", "2025-03-01"}),
            }
                .join(QLatin1Char('\n')));
        const PaymentList payments = importer.payments();
        QCOMPARE(payments.size(), 3);
        const auto& vp = payments.at(0);
        QCOMPARE(vp->className(), QStringLiteral("PaymentVP"));
        QCOMPARE(vp->benName(), QStringLiteral("Hans Muster"));
        QCOMPARE(vp->beneficiary(), QStringLiteral("Hans Muster"));
        QCOMPARE(vp->amount().value_or(Decimal()).toString(), QStringLiteral("1234.05"));
        QCOMPARE(vp->valueForKey(QStringLiteral("accDate")).toString(), QStringLiteral("01.03.2025"));
        QCOMPARE(vp->valueForKey(QStringLiteral("accAccountNumber")).toString(), QStringLiteral("6000"));
        QVERIFY(vp->benClearing().isEmpty());
        const auto& cc = payments.at(1);
        QCOMPARE(cc->className(), QStringLiteral("PaymentCC"));
        QCOMPARE(cc->beneficiary(), QStringLiteral("Beta"));
        QCOMPARE(cc->benClearing(), QStringLiteral("230"));
        QCOMPARE(cc->valueForKey(QStringLiteral("bankName")).toString(),
                 ZVNClearingsManager::sharedClearingsManager().bankNameShortForClearing(QStringLiteral("230")));
        QCOMPARE(cc->valueForKey(QStringLiteral("accDate")).toString(), QStringLiteral("28.02.2025"));
        QCOMPARE(cc->date().date(), QDate(2025, 3, 2));
        QCOMPARE(payments.at(2)->benName(), QStringLiteral("Lang"));
        QList<QPair<int, Reason>> leftOut;
        for (const auto& line : importer.leftOutLines())
            leftOut.append({line.lineNumber, line.reason});
        const QList<QPair<int, Reason>> expected{{3, Reason::FieldCount}, {5, Reason::BadAmount},
                                                 {6, Reason::BadDate}};
        QCOMPARE(leftOut, expected);
        // Asked twice, the list is read once.
        QCOMPARE(importer.payments().size(), 3);
    }

    // The bank a tab list leaves out comes from the directory; the shared bank master file says the same.
    void tabListBanksAgreeWithTheBankMasterFile_data()
    {
        QTest::addColumn<QString>("iban");
        QTest::addColumn<QString>("clearing");
        QTest::newRow("UBS") << "CH4900230000012345678" << "230";
        QTest::newRow("PostFinance") << "CH7809000000012345678" << "9000";
    }
    void tabListBanksAgreeWithTheBankMasterFile()
    {
        ZV_REQUIRE_SHARED(master, "data/samples/bankmaster/des_bcbankenstamm.txt");
        QFETCH(QString, iban);
        QFETCH(QString, clearing);
        const auto [zip, town] = masterZipAndTown(master, clearing);
        QVERIFY(!zip.isEmpty());
        ZVNVPCCImport importer(QStringLiteral("unused"));
        importer.parseText(vpccLine({"Bank", "", "", "", "", iban, "", "", "1", "01.03.2025"}));
        QCOMPARE(importer.payments().size(), 1);
        const auto& payment = importer.payments().constFirst();
        QCOMPARE(payment->benClearing(), clearing);
        QCOMPARE(payment->valueForKey(QStringLiteral("bankZip")).toString(), zip);
        QCOMPARE(payment->valueForKey(QStringLiteral("bankCity")).toString(), town);
    }

    // Files neither list form can read are refused whole, each with the reason the user reads, and the
    // binder is left alone: a folder, a file over the limit (also one that grows past it), a tab list
    // that is not UTF-8 (the semicolon list takes Latin 1 too).
    void refusedListFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("reasonKey");
        QTest::newRow("semicolon folder") << "folder.csv" << "folder" << "listNotAFile";
        QTest::newRow("tab folder") << "folder.ovzvvpcc" << "folder" << "listNotAFile";
        QTest::newRow("semicolon too large") << "big.csv" << "large" << "listTooLarge";
        QTest::newRow("tab too large") << "big.ovzvvpcc" << "large" << "listTooLarge";
        QTest::newRow("tab not UTF-8") << "latin.ovzvvpcc" << "latin" << "listNotUTF8";
    }

    void refusedListFiles()
    {
        QFETCH(QString, name);
        QFETCH(QString, shape);
        QFETCH(QString, reasonKey);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        if (shape == QLatin1String("folder")) {
            QVERIFY(QDir(dir.path()).mkdir(name));
        } else if (shape == QLatin1String("large")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(ZVNPaymentsImporter::maximumListFileSize + 1));
        } else {
            writeFile(dir, name, vpccLine({"Mxx", "", "", "", "", "25-9876-7", "", "", "1", ""}).toLatin1()
                                     .replace("Mxx", "M\xFC"));
        }
        ZVNDocument document;
        const qsizetype paymentsBefore = document.zvnData().allPayments().size();
        const ZVNListImportResult result = name.endsWith(QLatin1String(".csv"))
                                               ? ZVNPaymentListImports::importPaymentsListAtPath(document, path)
                                               : ZVNPaymentListImports::importVPCCAtPath(document, path);
        QCOMPARE(result.error, localizedStringFromTable(QStringLiteral("LocalizedImports"), reasonKey));
        QCOMPARE(result.added, 0);
        QCOMPARE(document.zvnData().allPayments().size(), paymentsBefore);
        QCOMPARE(document.undoStack().count(), 0);
    }

    void importsAreOneStepToUndo()
    {
        QTemporaryDir dir;
        ZVNDocument document;
        ZVNData& binder = document.zvnData();
        // A template of the same name as a list line, filed in a group: undo must give it back there.
        auto former = AllPayments::newPaymentOfClass(QStringLiteral("PaymentVP"));
        QVERIFY(former);
        former->setValueForKey(QStringLiteral("beneficiary"), QStringLiteral("Muster AG"));
        former->setValueForKey(QStringLiteral("benAccount"), QStringLiteral("80-2-2"));
        binder.addToBeneficiaries(former);
        auto group = std::make_shared<BenGroup>();
        group->setGroupName(QStringLiteral("Suppliers"));
        QVERIFY(binder.addBenGroup(group));
        binder.addToBeneficiariesToBenGroup(binder.allBeneficiaries().value(QStringLiteral("Muster AG")),
                                            QStringLiteral("Suppliers"));
        const int templatesBefore = int(binder.allBeneficiaries().size());

        const QString csv = writeFile(
            dir, QStringLiteral("list.csv"),
            listWith({listLine({{3, "5"}, {5, "Muster AG, 8000 Zürich"}, {6, "25-9876-7"}}),
                      listLine({{3, "7"}, {5, "Neu AG, 3000 Bern"}, {6, "01-162-8"}, {12, "210000000003139471430009017"}})})
                .toLatin1());
        const ZVNListImportResult list = ZVNPaymentListImports::importPaymentsListAtPath(document, csv);
        QVERIFY(list.error.isEmpty());
        QCOMPARE(list.added, 2);
        QCOMPARE(document.undoStack().count(), 1);
        QCOMPARE(binder.allBeneficiaries().size(), templatesBefore + 1);
        QCOMPARE(binder.allBeneficiaries().value(QStringLiteral("Muster AG"))->benAccount(),
                 QStringLiteral("25-9876-7"));
        document.undoStack().undo();
        QCOMPARE(binder.allBeneficiaries().size(), templatesBefore);
        QCOMPARE(binder.allBeneficiaries().value(QStringLiteral("Muster AG"))->benAccount(), QStringLiteral("80-2-2"));
        const auto filed = binder.groupNamed(QStringLiteral("Suppliers"))->beneficiaryNamed(QStringLiteral("Muster AG"));
        QVERIFY(filed);
        QCOMPARE(filed->benAccount(), QStringLiteral("80-2-2"));
        document.undoStack().redo();
        QCOMPARE(binder.allBeneficiaries().value(QStringLiteral("Neu AG"))->className(), QStringLiteral("PaymentBP"));

        const qsizetype paymentsBefore = binder.allPayments().size();
        const QString vpcc = writeFile(
            dir, QStringLiteral("list.ovzvvpcc"),
            (vpccLine({"Muster", "", "", "3000", "Bern", "25-9876-7", "", "", "1.00", "01.03.2025"}) + "\n" +
             vpccLine({"Zweite", "", "", "3000", "Bern", "25-9876-7", "", "", "2.00", "01.03.2025"}))
                .toUtf8());
        const ZVNListImportResult payments = ZVNPaymentListImports::importVPCCAtPath(document, vpcc);
        QVERIFY(payments.error.isEmpty());
        QCOMPARE(payments.added, 2);
        QCOMPARE(binder.allPayments().size(), paymentsBefore + 2);
        QCOMPARE(document.undoStack().count(), 2);
        document.undoStack().undo();
        QCOMPARE(binder.allPayments().size(), paymentsBefore);

        // A list that is not UTF-8 is refused with its reason and leaves the binder and its undo alone.
        const QString latin =
            writeFile(dir, QStringLiteral("latin.ovzvvpcc"),
                      vpccLine({"Mxx", "", "", "", "", "25-9876-7", "", "", "1", ""}).toLatin1().replace("Mxx", "M\xFC"));
        const ZVNListImportResult refused = ZVNPaymentListImports::importVPCCAtPath(document, latin);
        QVERIFY(refused.error.contains(QStringLiteral("UTF-8")));
        QCOMPARE(binder.allPayments().size(), paymentsBefore);
        QCOMPARE(document.undoStack().index(), 1);
        QVERIFY(ZVNPaymentListImports::resultTitle(refused).contains(QStringLiteral("latin.ovzvvpcc")));
        // A folder named like a list is refused too.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.csv")));
        QVERIFY(!ZVNPaymentListImports::importPaymentsListAtPath(document, dir.filePath(QStringLiteral("folder.csv")))
                     .error.isEmpty());
    }
};

ZV_TEST_CLASS(PaymentsListImportsTest)
#include "tst_PaymentsListImports.moc"
