// The workbooks read by an independent reader: LibreOffice opens the payments and the statements
// workbooks as written (xmllint first finds each well-formed). Converted to flat ODF, every cell keeps the
// type and value it was written with: amounts as numbers to the cent (halves to even), dates as dates,
// every text as a string, never a formula, even one that looks like a formula; each column keeps its own
// width, rounded up, beside its own cells. Converted to CSV, the texts come back as the table held them,
// the statements' detailed texts whole.
#include "TestMain.h"
#include "database/ZVNBankEntry.h"
#include "model/kinds/PaymentQRMANUAL.h"
#include "panes/ZVNStatementsExport.h"
#include "paymentfiles/ZVNExcelExport.h"
#include "paymentfiles/ZVNExcelExportPayments.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QXmlStreamReader>
#include <cmath>

namespace {

// One cell as LibreOffice understood it after loading the workbook, not as the exporter wrote it.
// The checks use value for dates and numbers, and text for strings, since a string cell has its
// content in its paragraphs.
struct WorkbookCell
{
    QString type; // office:value-type, empty for an empty cell
    // Kept as the attribute's own text, so amounts are compared digit for digit: "10000.1" would
    // not equal "10000.10".
    QString value;
    // The displayed content, with the cell's paragraphs joined by line feeds.
    QString text;
    bool formula = false;
};

// Row 0 holds the titles, so the record at index r of the exported list is found in row r + 1.
struct WorkbookSheet
{
    QList<double> columnWidths; // points, one per column in order
    QList<QList<WorkbookCell>> rows;
};

// A length of flat ODF ("0.8437in", "2.143cm", "60.5pt") in points.
double workbookPoints(const QString& length)
{
    // The factors follow from 72 points to the inch: "2.143cm" gives 2.143 * 72 / 2.54, about
    // 60.75 points.
    static const QList<std::pair<QString, double>> units = {
        {QStringLiteral("in"), 72.0}, {QStringLiteral("cm"), 72.0 / 2.54}, {QStringLiteral("mm"), 72.0 / 25.4},
        {QStringLiteral("pt"), 1.0}};
    for (const auto& [unit, factor] : units)
        if (length.endsWith(unit))
            return length.chopped(unit.size()).toDouble() * factor;
    // A missing attribute or an unlisted unit ends here. Being negative, the result can't pass for
    // a real width in the comparison.
    return -1;
}

// The first table of a flat ODF spreadsheet: its column widths and its rows of cells.
WorkbookSheet workbookReadFods(const QByteArray& data)
{
    // A single forward pass suffices because flat ODF puts the automatic styles ahead of the body:
    // the widths are known by the time a column refers to its style. Malformed XML also ends the
    // loop, leaving the rows read so far, so callers check the row count before indexing.
    WorkbookSheet sheet;
    QMap<QString, double> widths; // column style -> width
    QXmlStreamReader xml(data);
    // Name of the style opened last. The column properties are a child element without a name of
    // their own, so they are filed under this one.
    QString style;
    int tables = 0;
    // Points into the last row while a cell element is open, and is null otherwise. Appending to
    // that row could move its cells, so the pointer is cleared at the cell's end tag, before the
    // next append.
    WorkbookCell* cell = nullptr;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.qualifiedName();
            const auto attributes = xml.attributes();
            if (name == u"style:style") {
                style = attributes.value(QStringLiteral("style:name")).toString();
            } else if (name == u"style:table-column-properties") {
                widths.insert(style, workbookPoints(attributes.value(QStringLiteral("style:column-width")).toString()));
            } else if (name == u"table:table") {
                // Counting the tables, and accepting columns, rows and cells only while the count
                // is 1, keeps later sheets out of the result.
                ++tables;
            } else if (tables == 1 && name == u"table:table-column") {
                // The attribute is absent for a single column. toInt() then gives 0, which qMax
                // raises to 1.
                const int repeated =
                    qMax(1, attributes.value(QStringLiteral("table:number-columns-repeated")).toInt());
                const double width = widths.value(attributes.value(QStringLiteral("table:style-name")).toString());
                // The columns LibreOffice adds up to its sheet's width repeat far; a few are enough.
                for (int i = 0; i < qMin(repeated, 64); ++i)
                    sheet.columnWidths << width;
            } else if (tables == 1 && name == u"table:table-row") {
                sheet.rows.append(QList<WorkbookCell>());
            } else if (tables == 1 && name == u"table:table-cell" && !sheet.rows.isEmpty()) {
                WorkbookCell made;
                made.type = attributes.value(QStringLiteral("office:value-type")).toString();
                // ODF stores a date in an attribute of its own; numbers use office:value. A string
                // cell normally has neither, which leaves value empty.
                made.value = made.type == u"date" ? attributes.value(QStringLiteral("office:date-value")).toString()
                                                  : attributes.value(QStringLiteral("office:value")).toString();
                // The mere presence of the attribute marks a formula, whatever result the cell
                // displays.
                made.formula = attributes.hasAttribute(QStringLiteral("table:formula"));
                const int repeated =
                    qMax(1, attributes.value(QStringLiteral("table:number-columns-repeated")).toInt());
                // Runs of equal cells are written once with a count, so they are expanded to keep
                // list indexes equal to column numbers. The cap stops the filler at a row's end
                // from growing the list without need.
                for (int i = 0; i < qMin(repeated, 64); ++i)
                    sheet.rows.last().append(made);
                cell = &sheet.rows.last().last();
            } else if (name == u"text:p" && cell) {
                // Each line of a multi-line text comes back as its own paragraph. "Order 3000",
                // "Reference 42" and "=1+1" are joined again into the one string that was
                // exported.
                if (!cell->text.isEmpty())
                    cell->text += QLatin1Char('\n');
                // Child elements such as spans must be included: by default readElementText raises
                // an error on them, which would end the parse. The call also consumes the
                // paragraph up to its end tag.
                cell->text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
            }
        } else if (xml.isEndElement() && xml.qualifiedName() == u"table:table-cell") {
            cell = nullptr;
        }
    }
    return sheet;
}

// The amount must be a valid decimal text, since the parse result is dereferenced unchecked. Names
// and memos are read as UTF-8 because the samples contain umlauts and Japanese.
std::shared_ptr<Payment> workbookPayment(const char* name, QDate date, const char* amount, const char* memo)
{
    auto payment = Entry::create<PaymentQRMANUAL>();
    payment->setBeneficiary(QString::fromUtf8(name));
    payment->setBenName(QString::fromUtf8(name));
    // Noon gives the date a time of day, so the export has to yield the right calendar day from a
    // value that isn't midnight.
    payment->setDate(QDateTime(date, QTime(12, 0)));
    payment->setAmount(*Decimal::fromString(QString::fromLatin1(amount)));
    payment->setMemo(QString::fromUtf8(memo));
    return payment;
}

// Runs LibreOffice on the files with a profile of its own, so that it neither meets another instance
// nor writes into the user's.
bool workbookConvert(const QString& soffice, const QString& profile, const QString& format, const QStringList& files,
                     const QString& outdir, QString* why)
{
    QProcess process;
    // Merging the channels lets readAll() below return the error output too, for the failure
    // message.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The profile has to be passed as a file URL, not as a plain path. The input files come last,
    // and each result takes its input's base name with the new extension, so payments.xls becomes
    // payments.fods.
    process.start(soffice, QStringList{QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
                                       QStringLiteral("--headless"), QStringLiteral("--norestore"),
                                       QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"), outdir} +
                               files);
    // Waits up to three minutes. A program that can't start also makes waitForFinished return
    // false, in which case the message may be empty.
    if (!process.waitForFinished(180000) || process.exitCode() != 0) {
        *why = QString::fromUtf8(process.readAll());
        return false;
    }
    return true;
}

} // namespace

// Q_OBJECT in a .cpp file is why the generated .moc is included at the end.
class Workbook : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this slot before the test functions.
    void initTestCase() { zvtest::isolatedRoot(); }

    // Exports both workbooks, checks them with xmllint, converts them twice, then compares the
    // results with the data that went in. Without the two external programs the test is skipped,
    // not failed.
    void readByLibreOffice()
    {
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
        if (soffice.isEmpty() || xmllint.isEmpty())
            QSKIP("LibreOffice (libreoffice-calc-nogui) and xmllint (libxml2-utils) are needed to read the "
                  "workbooks back");
        // Holds the workbooks, the LibreOffice profile and the converted files, and removes them
        // all when the test function ends.
        QTemporaryDir folder;
        // The names contain characters that XML or CSV must escape, and the memos start with =, +
        // and @, which spreadsheets may take for the start of a formula. Two amounts lie exactly
        // half a cent between neighbours, to show the rounding.
        const PaymentList payments = {
            workbookPayment("Müller & Söhne, \"Basel\"", QDate(2024, 1, 15), "1234.5", "=SUM(A1:A9)"),
            workbookPayment("Garage <7>", QDate(2024, 2, 29), "0.125", "+41 44 000 00 00"),
            workbookPayment("Zürich 日本", QDate(2024, 12, 31), "98765.435", "@cmd"),
        };
        // The status column has no cells; each other column its own width.
        const QList<ZVNExcelExportColumn> columns = {{QStringLiteral("status"), QStringLiteral("S"), 20},
                                                     {QStringLiteral("date"), QStringLiteral("Date"), 50.2},
                                                     {QStringLiteral("benName"), QStringLiteral("Name"), 120},
                                                     {QStringLiteral("amount"), QStringLiteral("Amount"), 90.5},
                                                     {QStringLiteral("memo"), QStringLiteral("Memo"), 200.01}};
        const QString paymentsBook = folder.filePath(QStringLiteral("payments.xls"));
        QVERIFY(ZVNExcelExport::writeExcelData(ZVNExcelExportPayments(columns, payments).excelData(), paymentsBook));

        QList<ZVNBankEntryPtr> entries;
        for (const char* amount : {"-1200.05", "3000"}) {
            auto entry = std::make_shared<ZVNBankEntry>();
            // The booking and value dates differ by a day, so swapping the two columns would be
            // noticed.
            entry->setDate(QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
            entry->setDateValue(QDateTime(QDate(2024, 3, 2), QTime(0, 0)));
            entry->setAmount(Decimal::fromString(QString::fromLatin1(amount)));
            entry->setBalance(Decimal::fromString(QStringLiteral("10000.10")));
            // The last line looks like a formula, and the line breaks test that the text stays in
            // one cell.
            entry->setDetailedText(QStringLiteral("Order %1\nReference 42\n=1+1").arg(QString::fromLatin1(amount)));
            entries << entry;
        }
        const QList<ZVNExcelExportColumn> statementColumns = {
            {QStringLiteral("date"), QStringLiteral("Booked"), 75},  {QStringLiteral("text"), QStringLiteral("Text"), 315},
            {QStringLiteral("amount"), QStringLiteral("Amount"), 90}, {QStringLiteral("dateValue"), QStringLiteral("Value"), 75},
            {QStringLiteral("balance"), QStringLiteral("Balance"), 90}};
        const QString statementsBook = folder.filePath(QStringLiteral("statements.xls"));
        QVERIFY(ZVNExcelExport::writeExcelData(
            ZVNExcelExportAbstracts(statementColumns, entries, [](qsizetype, const QString&) { return QString(); })
                .excelData(),
            statementsBook));

        for (const QString& book : {paymentsBook, statementsBook}) {
            QProcess lint;
            lint.start(xmllint, {QStringLiteral("--noout"), book});
            // Also fails if xmllint can't be started or needs more than a minute.
            QVERIFY(lint.waitForFinished(60000));
            QVERIFY2(lint.exitCode() == 0, lint.readAllStandardError().constData());
        }
        QString why;
        const QString profile = folder.filePath(QStringLiteral("profile"));
        const QString out = folder.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        QVERIFY2(workbookConvert(soffice, profile, QStringLiteral("fods"), {paymentsBook, statementsBook}, out, &why),
                 qPrintable(why));
        // These filter options must agree with the CSV checks below, which decode the file as
        // UTF-8 and expect quotes inside a field to be doubled.
        QVERIFY2(workbookConvert(soffice, profile, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"),
                                 {paymentsBook, statementsBook}, out, &why),
                 qPrintable(why));

        QFile fods(QDir(out).filePath(QStringLiteral("payments.fods")));
        QVERIFY(fods.open(QIODevice::ReadOnly));
        const WorkbookSheet sheet = workbookReadFods(fods.readAll());
        // The title row plus three payments; the indexing below relies on it.
        QVERIFY(sheet.rows.size() >= 4);
        const QStringList titles = {"Date", "Name", "Amount", "Memo"};
        // Status was the first column requested but yields no cells, so Date is expected at index
        // 0.
        for (int c = 0; c < titles.size(); ++c) {
            QCOMPARE(sheet.rows[0][c].type, QStringLiteral("string"));
            QCOMPARE(sheet.rows[0][c].text, titles[c]);
        }
        // Each column's width beside its own cells, raised to the next whole point.
        const double widths[] = {51, 120, 91, 201};
        QVERIFY(sheet.columnWidths.size() >= 4);
        // The tolerance absorbs the conversion between units, yet still shows missing rounding: an
        // unrounded 50.2 would be 0.8 away from 51. Had the status column kept its width, 20 would
        // stand where 51 is expected.
        for (int c = 0; c < 4; ++c)
            QVERIFY2(std::abs(sheet.columnWidths[c] - widths[c]) < 0.6,
                     qPrintable(QStringLiteral("column %1: %2 pt").arg(c).arg(sheet.columnWidths[c])));
        const char* dates[] = {"2024-01-15", "2024-02-29", "2024-12-31"};
        // Halves go to the even cent: 0.125 becomes 0.12, as 2 is even, while 98765.435 becomes
        // 98765.44, as 3 is odd. Rounding halves up would give 0.13 for the first.
        const char* amounts[] = {"1234.5", "0.12", "98765.44"};
        for (int r = 0; r < payments.size(); ++r) {
            const QList<WorkbookCell>& row = sheet.rows[r + 1];
            QCOMPARE(row[0].type, QStringLiteral("date"));
            // Only the start is compared, so a time following the day is accepted.
            QVERIFY2(row[0].value.startsWith(QLatin1String(dates[r])), qPrintable(row[0].value));
            QCOMPARE(row[1].type, QStringLiteral("string"));
            QCOMPARE(row[1].text, payments[r]->benName());
            QCOMPARE(row[2].type, QStringLiteral("float"));
            QCOMPARE(row[2].value, QString::fromLatin1(amounts[r]));
            QCOMPARE(row[3].type, QStringLiteral("string"));
            QCOMPARE(row[3].text, payments[r]->memo());
            for (const WorkbookCell& cell : row)
                QVERIFY(!cell.formula);
        }

        QFile statementsFods(QDir(out).filePath(QStringLiteral("statements.fods")));
        QVERIFY(statementsFods.open(QIODevice::ReadOnly));
        const WorkbookSheet statements = workbookReadFods(statementsFods.readAll());
        // The title row plus the two entries.
        QVERIFY(statements.rows.size() >= 3);
        QCOMPARE(statements.rows[1][0].type, QStringLiteral("date"));
        QCOMPARE(statements.rows[1][1].type, QStringLiteral("string"));
        QCOMPARE(statements.rows[1][1].text, entries[0]->detailedText());
        QCOMPARE(statements.rows[1][2].value, QStringLiteral("-1200.05"));
        QCOMPARE(statements.rows[2][2].value, QStringLiteral("3000"));
        QCOMPARE(statements.rows[1][3].type, QStringLiteral("date"));
        QVERIFY(statements.rows[1][3].value.startsWith(QLatin1String("2024-03-02")));
        // Exported from 10000.10; as a number it loses the trailing zero.
        QCOMPARE(statements.rows[1][4].value, QStringLiteral("10000.1"));
        QVERIFY(!statements.rows[1][1].formula);

        // The texts as CSV: quotes, ampersands, other scripts and leading signs as typed.
        QFile csv(QDir(out).filePath(QStringLiteral("payments.csv")));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(csv.readAll());
        for (const auto& payment : payments) {
            // Inside a CSV field a quote is written twice, so "Basel" is looked for as ""Basel"".
            // The memos contain no quotes and are searched for unchanged.
            QString quoted = payment->benName();
            quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            QVERIFY2(text.contains(quoted), qPrintable(text));
            QVERIFY2(text.contains(payment->memo()), qPrintable(text));
        }
        QFile statementsCsv(QDir(out).filePath(QStringLiteral("statements.csv")));
        QVERIFY(statementsCsv.open(QIODevice::ReadOnly));
        const QString statementsText = QString::fromUtf8(statementsCsv.readAll());
        // The text has to be found with its line breaks in place, so a text split over several
        // fields or cut short would fail.
        QVERIFY2(statementsText.contains(entries[1]->detailedText()), qPrintable(statementsText));
    }
};

ZV_TEST_CLASS(Workbook)
#include "tst_Workbook.moc"
