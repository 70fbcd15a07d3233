// The spreadsheet of payments (SpreadsheetML 2003): column definitions that line up with the cells, the bold
// header, typed cells (dates, amounts to the cent, texts always String data, never a formula, characters XML
// cannot carry left out), the file written atomically with the extension "xls" and a failed write told;
// and, independently, the workbook read back by gnumeric's ssconvert to CSV equals what the table held.
#include "TestMain.h"
#include "model/kinds/PaymentQRMANUAL.h"
#include "paymentfiles/ZVNExcelExport.h"
#include "paymentfiles/ZVNExcelExportPayments.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <unistd.h>

namespace {

// One XML element flattened out of the tree. The tests find cells by their position in document
// order, so they need no parent links.
struct ExcelElement
{
    QString name;
    QMap<QString, QString> attributes; // qualified names
    // Only the characters directly inside this element; the text of nested elements goes to those.
    // An element with children may collect the line breaks between them.
    QString text;
    int depth = 0;
};

// Every element of the workbook in document order (also proves the XML well-formed).
QList<ExcelElement> excelElements(const QByteArray& data, QString* error = nullptr)
{
    QList<ExcelElement> elements;
    QXmlStreamReader xml(data);
    // The indexes of the elements still open, outermost first. Indexes are kept and not pointers
    // because the list may move its contents in memory as it grows.
    QList<int> open;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ExcelElement element;
            element.name = xml.name().toString();
            element.depth = int(open.size());
            for (const auto& attribute : xml.attributes())
                element.attributes.insert(attribute.qualifiedName().toString(), attribute.value().toString());
            // The reader reports namespace declarations apart from the attributes, so they are
            // added by hand under the name they have in the file, such as "xmlns:ss".
            for (const auto& declaration : xml.namespaceDeclarations())
                element.attributes.insert(declaration.prefix().isEmpty()
                                              ? QStringLiteral("xmlns")
                                              : QStringLiteral("xmlns:") + declaration.prefix().toString(),
                                          declaration.namespaceUri().toString());
            open.append(int(elements.size()));
            elements.append(element);
        } else if (xml.isCharacters() && !open.isEmpty()) {
            // Text belongs to the innermost open element, the last on the stack. Characters
            // outside the root have no owner and are dropped.
            elements[open.last()].text += xml.text();
        } else if (xml.isEndElement()) {
            open.removeLast();
        }
    }
    // The loop also ends at a parse error, and the list then holds what came before it. A caller
    // that needs the whole document must pass the error string and check it.
    if (error)
        *error = xml.hasError() ? xml.errorString() : QString();
    return elements;
}

// Keeps document order, which the tests rely on when they index the result: the first cells are
// the header, the next ones the first payment.
QList<ExcelElement> excelNamed(const QList<ExcelElement>& elements, const QString& name)
{
    QList<ExcelElement> named;
    for (const auto& element : elements)
        if (element.name == name)
            named.append(element);
    return named;
}

// Makes a payment with the fields the exported columns read. A null amount or memo leaves that
// field untouched. An amount that does not parse throws from value().
std::shared_ptr<Payment> excelPayment(const QString& name, const QDate& date, const char* amount,
                                      const QString& memo = QString())
{
    auto payment = Entry::create<PaymentQRMANUAL>();
    payment->setBeneficiary(name);
    payment->setBenName(name);
    // Noon, not midnight, so the expected cell text "2024-01-15T00:00:00.000" shows that the
    // export drops the time of day.
    payment->setDate(QDateTime(date, QTime(12, 0)));
    if (amount)
        payment->setAmount(Decimal::fromString(QString::fromLatin1(amount)).value());
    if (!memo.isNull())
        payment->setMemo(memo);
    return payment;
}

QList<ZVNExcelExportColumn> excelColumns(const QStringList& identifiers)
{
    QList<ZVNExcelExportColumn> columns;
    // The title is the identifier in capitals, so "benName" gives "BENNAME" and a header can be
    // told from its identifier. The width 80.2 is fractional to show the rounding up.
    for (const QString& identifier : identifiers)
        columns.append({identifier, identifier.toUpper(), 80.2});
    return columns;
}

// The rows of a CSV text (quotes and doubled quotes as ssconvert writes them).
QList<QStringList> excelCsvRows(const QString& text)
{
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    // True between an opening quote and its closing one. In that state commas and line breaks are
    // part of the cell; outside it they end the cell or the row.
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // Two quotes in a row inside a quoted cell stand for one. The second is skipped, as it
            // would otherwise be taken for the closing quote: "a ""b""" gives a "b".
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                cell += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << cell;
            cell.clear();
        } else if (c == u'\n') {
            // A line break ends the cell and the row. A carriage return outside quotes is ignored,
            // so both kinds of line end give the same rows.
            row << cell;
            rows << row;
            row.clear();
            cell.clear();
        } else if (c != u'\r') {
            cell += c;
        }
    }
    // Takes in a last line without a line break. After a final line break both the cell and the
    // row are empty, and no extra row is added.
    if (!cell.isEmpty() || !row.isEmpty())
        rows << (row << cell);
    return rows;
}

} // namespace

class ExcelExport : public QObject
{
    Q_OBJECT

private slots:
    void amountsAndWidths_data()
    {
        QTest::addColumn<QString>("amount"); // empty: none
        QTest::addColumn<QString>("written");
        QTest::newRow("two decimals") << "1234.5"
                                      << "1234.50";
        // Both values lie exactly halfway between two cents, and the even last digit wins: 0.125
        // goes down to 0.12 and 0.135 up to 0.14. Ordinary rounding would give 0.13 for the first.
        QTest::newRow("half to even, down") << "0.125"
                                            << "0.12";
        QTest::newRow("half to even, up") << "0.135"
                                          << "0.14";
        QTest::newRow("no grouping") << "1234567.891"
                                     << "1234567.89";
        QTest::newRow("none") << ""
                              << "";
    }
    void amountsAndWidths()
    {
        QFETCH(QString, amount);
        QFETCH(QString, written);
        // No amount is passed as an empty optional and must give an empty text, not "0.00".
        const std::optional<Decimal> value = amount.isEmpty() ? std::nullopt : Decimal::fromString(amount);
        QCOMPARE(ZVNExcelExport::excelFormatterdAmount(value), written);
        // Widths are written as whole numbers rounded up: 80.2 becomes 81, while 80 stays 80.
        QCOMPARE(ZVNExcelExport::excelColumnWidth(80.2), QStringLiteral("81"));
        QCOMPARE(ZVNExcelExport::excelColumnWidth(80), QStringLiteral("80"));
    }

    // status, date, benName, amount: a definition per column of cells (none for the cell-less status
    // column, so widths stay on their own columns), a bold header of three, rows of three typed cells.
    void workbookStructure_data()
    {
        QTest::addColumn<QStringList>("identifiers");
        QTest::addColumn<QStringList>("headerStyles");
        // Three styles for four identifiers, since status has no cells. Dates and amounts have
        // their titles on the right, texts on the left.
        QTest::newRow("amount last") << QStringList{"status", "date", "benName", "amount"}
                                     << QStringList{"boldRight", "boldLeft", "boldRight"};
        QTest::newRow("amount inside") << QStringList{"amount", "status", "memo", "accDate"}
                                       << QStringList{"boldRight", "boldLeft", "boldRight"};
    }
    void workbookStructure()
    {
        QFETCH(QStringList, identifiers);
        QFETCH(QStringList, headerStyles);
        // Two payments make three rows with the header. Only the first one's cells are checked one
        // by one below.
        const ZVNExcelExportPayments workbook(excelColumns(identifiers),
                                              {excelPayment("Rent", QDate(2024, 1, 15), "1234.5", "Jan"),
                                               excelPayment("Shop", QDate(2024, 2, 29), "0.125", "Feb")});
        QString error;
        const QByteArray data = workbook.excelData();
        QVERIFY(data.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
        const auto elements = excelElements(data, &error);
        // Comes before any look at the elements, because a broken document would give a shortened
        // list.
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(elements.first().name, QStringLiteral("Workbook"));
        QCOMPARE(elements.first().attributes.value("xmlns:ss"),
                 QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet"));
        // Pins the number of styles in the workbook, so adding or removing one means changing this
        // line too.
        QCOMPARE(excelNamed(elements, "Style").size(), 8);

        // The columns that do have cells, in table order. Everything below is counted against this
        // list and not against the identifiers.
        const QStringList cellColumns = [&] {
            QStringList kept = identifiers;
            kept.removeAll(QStringLiteral("status"));
            return kept;
        }();
        const auto columns = excelNamed(elements, "Column");
        QCOMPARE(columns.size(), cellColumns.size());
        for (int i = 0; i < columns.size(); ++i) {
            QCOMPARE(columns[i].attributes.value("ss:Width"), QStringLiteral("81"));
            QCOMPARE(columns[i].attributes.value("ss:StyleID") == QLatin1String("numberFormat"),
                     cellColumns[i] == QLatin1String("amount"));
            // Without Span or Index the definitions apply by position, the first to the first
            // column and so on. That holds only while there is exactly one for each column of
            // cells.
            QVERIFY(!columns[i].attributes.contains("ss:Span"));
            QVERIFY(!columns[i].attributes.contains("ss:Index"));
        }
        const auto rows = excelNamed(elements, "Row");
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].attributes.value("ss:Height"), QStringLiteral("25"));
        QCOMPARE(rows[1].attributes.value("ss:Height"), QStringLiteral("15"));
        const auto cells = excelNamed(elements, "Cell");
        const auto datas = excelNamed(elements, "Data");
        // One header row and two payments, each with a cell for every kept column, even where a
        // value is missing: 3 times 3 cells.
        QCOMPARE(cells.size(), 3 * cellColumns.size());
        for (int i = 0; i < cellColumns.size(); ++i) {
            QCOMPARE(cells[i].attributes.value("ss:StyleID"), headerStyles[i]);
            // Cells and data share an index only in the header, where each cell has a title. An
            // empty cell further down has no data element and shifts the data list against the
            // cells.
            QCOMPARE(datas[i].text, cellColumns[i].toUpper());
        }
        // The first payment's row, each cell with the element after it (its data, when it has one).
        const qsizetype firstCell = [&] {
            qsizetype seen = 0;
            for (qsizetype at = 0; at < elements.size(); ++at)
                if (elements[at].name == QLatin1String("Cell") && seen++ == cellColumns.size())
                    return at;
            return qsizetype(-1);
        }();
        QVERIFY(firstCell > 0);
        for (qsizetype i = 0, at = firstCell; i < cellColumns.size(); ++i) {
            const QString& identifier = cellColumns[i];
            QCOMPARE(elements[at].name, QStringLiteral("Cell"));
            // In document order a cell's data follows the cell directly, so the next element tells
            // whether the cell is empty.
            const bool hasData = at + 1 < elements.size() && elements[at + 1].name == QLatin1String("Data");
            const ExcelElement data = hasData ? elements[at + 1] : ExcelElement{};
            // Moves on to the next cell before the checks: past the cell and its data, or past the
            // cell alone. An empty cell is therefore at the position just before.
            at += hasData ? 2 : 1;
            if (identifier == QLatin1String("date")) {
                QCOMPARE(data.attributes.value("ss:Type"), QStringLiteral("DateTime"));
                QCOMPARE(data.text, QStringLiteral("2024-01-15T00:00:00.000"));
            } else if (identifier == QLatin1String("amount")) {
                QCOMPARE(data.attributes.value("ss:Type"), QStringLiteral("Number"));
                QCOMPARE(data.text, QStringLiteral("1234.50"));
            } else if (identifier == QLatin1String("accDate")) {
                // No accounting date: an empty cell, never a date without a value.
                QVERIFY(!hasData);
                // An empty date cell keeps its date style.
                QCOMPARE(elements[at - 1].attributes.value("ss:StyleID"), QStringLiteral("dateFormat"));
            } else {
                QCOMPARE(data.attributes.value("ss:Type"), QStringLiteral("String"));
                QCOMPARE(data.text, identifier == QLatin1String("memo") ? QStringLiteral("Jan")
                                                                        : QStringLiteral("Rent"));
            }
        }
    }

    // Whatever a user typed stays text: a leading "=" is String data and no cell carries a formula; control
    // characters XML cannot carry are left out instead of spoiling the whole file; a short accounting date
    // is completed from this year; an empty list gives the definitions and the header only.
    void textsStayTexts()
    {
        // The memo is split into pieces because a hex escape takes in as many hex digits as
        // follow. Written together, "\x01b" would be one character 1B, and "\x0bc" one character
        // BC, and the letters b and c would be lost.
        auto payment = excelPayment(QStringLiteral("=HYPERLINK(\"http://x\")"), QDate(2024, 3, 1), "1",
                                    QStringLiteral("a\x01"
                                                   "b\x0b"
                                                   "c"));
        payment->setAccDate(QStringLiteral("5.3"));
        const ZVNExcelExportPayments workbook(excelColumns({"benName", "memo", "accDate"}), {payment});
        QString error;
        const auto elements = excelElements(workbook.excelData(), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        for (const auto& element : elements)
            QVERIFY(!element.attributes.contains("ss:Formula"));
        const auto datas = excelNamed(elements, "Data");
        // Three titles and three values, so the payment's data are at 3, 4 and 5 in column order.
        QCOMPARE(datas.size(), 6);
        QCOMPARE(datas[3].attributes.value("ss:Type"), QStringLiteral("String"));
        QCOMPARE(datas[3].text, QStringLiteral("=HYPERLINK(\"http://x\")"));
        QCOMPARE(datas[4].text, QStringLiteral("abc"));
        // "5.3" is read with the day first, as 5 March, and gets the current year.
        QCOMPARE(datas[5].text, QStringLiteral("%1-03-05T00:00:00.000").arg(QDate::currentDate().year()));

        // The status column gets no definition here either, so two of the three columns remain,
        // and the only row is the header.
        const ZVNExcelExportPayments empty(excelColumns({"status", "date", "amount"}), {});
        const auto emptyElements = excelElements(empty.excelData());
        QCOMPARE(excelNamed(emptyElements, "Column").size(), 2);
        QCOMPARE(excelNamed(emptyElements, "Row").size(), 1);
    }

    void fileWriting_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("other extension") << "Payments 2024.xlsx"
                                         << "Payments 2024.xls";
        QTest::newRow("no extension") << "Payments"
                                      << "Payments.xls";
        // Only the last extension is replaced. The other dots belong to the dates in the name and
        // stay.
        QTest::newRow("dots in the name") << "Payments 01.01.2024 - 31.12.2024.csv"
                                          << "Payments 01.01.2024 - 31.12.2024.xls";
    }
    void fileWriting()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QTemporaryDir folder;
        QCOMPARE(ZVNExcelExport::pathWithExcelExtension(folder.filePath(chosen)), folder.filePath(written));
        const QByteArray data = ZVNExcelExportPayments(excelColumns({"benName"}), {}).excelData();
        QString error;
        // Writes to the name with the extension already in place, then compares the bytes, so
        // nothing may be added or converted on the way to the disk.
        QVERIFY(ZVNExcelExport::writeExcelData(data, folder.filePath(written), &error));
        QFile file(folder.filePath(written));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), data);
    }

    // A write that cannot happen says so, and leaves what stood there.
    void failedWriteIsTold()
    {
        QTemporaryDir folder;
        QString error;
        // The folder does not exist, so the file cannot be created. The function has to return
        // false and fill in the error.
        QVERIFY(!ZVNExcelExport::writeExcelData("x", folder.filePath(QStringLiteral("missing/sheet.xls")),
                                                &error));
        QVERIFY(!error.isEmpty());
        const QString locked = folder.filePath(QStringLiteral("locked"));
        QVERIFY(QDir().mkdir(locked));
        QFile old(locked + QStringLiteral("/sheet.xls"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        // Takes the write permission from the folder, while the file in it could still be written.
        // Writing straight into that file would succeed and lose "old"; a writer that first makes
        // a new file in the folder fails and leaves it alone.
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
        // Permission bits do not stop root, so this half cannot be tested then. Write permission
        // is given back first, so that the temporary folder can be removed.
        if (QFileInfo(locked).isWritable() && ::geteuid() == 0) {
            QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            return; // root writes anyway; the missing folder above stands for the failure
        }
        // Cleared so that the message of the first failure cannot pass for one of the second.
        error.clear();
        QVERIFY(!ZVNExcelExport::writeExcelData("new", old.fileName(), &error));
        QVERIFY(!error.isEmpty());
        // The temporary folder can delete its contents only with this permission back.
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old"));
    }

    // Independent check: gnumeric's SpreadsheetML reader gives back the titles, the amounts to the cent,
    // the dates and the texts of the table.
    void readBackBySsconvert()
    {
        const QString ssconvert = QStandardPaths::findExecutable(QStringLiteral("ssconvert"));
        if (ssconvert.isEmpty())
            QSKIP("ssconvert (Debian package gnumeric) is not installed: the workbook is not read back");
        // The values are picked to be easily changed on the way: a comma and quotes that CSV must
        // quote, leading zeros, letters outside ASCII, and memos that look like a formula or a
        // number.
        const PaymentList payments = {
            excelPayment(QStringLiteral("Müller & Söhne, \"Basel\""), QDate(2024, 1, 15), "1234.5",
                         QStringLiteral("=SUM(A1:A9)")),
            excelPayment(QStringLiteral("007 Garage"), QDate(2024, 12, 31), "0.05", QStringLiteral("-12")),
            excelPayment(QStringLiteral("Zürich 日本"), QDate(2025, 2, 28), "98765.43", QStringLiteral("")),
        };
        const QStringList identifiers = {"status", "date", "benName", "amount", "memo"};
        const ZVNExcelExportPayments workbook(excelColumns(identifiers), payments);
        QTemporaryDir folder;
        const QString sheet = folder.filePath(QStringLiteral("sheet.xls"));
        const QString csv = folder.filePath(QStringLiteral("sheet.csv"));
        QVERIFY(ZVNExcelExport::writeExcelData(workbook.excelData(), sheet));
        QProcess process;
        // The reader is named with -I because the file is XML, while its extension suggests the
        // binary format. The -T option picks plain CSV output.
        process.start(ssconvert, {QStringLiteral("-I"), QStringLiteral("Gnumeric_Excel:excel_xml"),
                                  QStringLiteral("-T"), QStringLiteral("Gnumeric_stf:stf_csv"), sheet, csv});
        QVERIFY(process.waitForFinished(60000));
        QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QStringList> rows = excelCsvRows(QString::fromUtf8(file.readAll()));
        QCOMPARE(rows.size(), 1 + payments.size());
        // The status column is absent from the titles, as it has no cells, and so each row below
        // has four values.
        QCOMPARE(rows[0], (QStringList{"DATE", "BENNAME", "AMOUNT", "MEMO"}));
        for (int i = 0; i < payments.size(); ++i) {
            const QStringList& row = rows[i + 1];
            QCOMPARE(row.size(), 4);
            QDate date = QDate::fromString(row[0], QStringLiteral("yyyy/MM/dd"));
            // The order of day and month in the CSV can differ, so a second form is tried when the
            // first does not give a valid date.
            if (!date.isValid())
                date = QDate::fromString(row[0], QStringLiteral("dd/MM/yyyy"));
            QCOMPARE(date, payments[i]->date().date());
            QCOMPARE(row[1], payments[i]->benName());
            const auto amount = Decimal::fromString(row[2]);
            QVERIFY2(amount, qPrintable(row[2]));
            // Both sides are brought to two decimals in the same rounding mode, so 1234.5 and
            // 1234.50 count as equal.
            QCOMPARE(amount->toString(2, Decimal::RoundingMode::Bankers),
                     payments[i]->amount()->toString(2, Decimal::RoundingMode::Bankers));
            // The memo "=SUM(A1:A9)" must come back letter for letter; had it been stored as a
            // formula, the CSV would show its result.
            QCOMPARE(row[3], payments[i]->memo());
        }
    }
};

ZV_TEST_CLASS(ExcelExport)
#include "tst_ExcelExport.moc"
