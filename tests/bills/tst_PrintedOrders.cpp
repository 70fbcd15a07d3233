// Printed orders: the totals per currency (exact cents, "" first, at most four shown), how many lines a page
// holds and how payments are paged without dividing them, and the written PDF as poppler's and qpdf's tools
// read it (pages of 595 x 842, the texts, embedded fonts, a sound file), also when printed through QPrinter.
#include "PdfTestFiles.h"
#include "TestMain.h"
#include "bills/ZVNPrintController.h"
#include "model/kinds/PaymentISO.h"

#include <QPrinter>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A transfer whose several-line form has a chosen number of lines, the first being its real first line.
class PrintedOrdersPayment : public PaymentISO
{
public:
    // Counts the real first line too, so 3 means two added lines. A number not above the real
    // count adds none.
    int lines = 1;
    // Starts from the payment's one-line form and adds rows up to the chosen number. Their text
    // stands in the second column, where the real line has the beneficiary, and starts with
    // "detail" so that pagination() can tell them apart.
    QList<QStringList> severalLinesForPrinting() const override
    {
        QList<QStringList> all = oneLineForPrinting();
        while (all.size() < lines)
            all << QStringList{QString(), QStringLiteral("detail %1").arg(all.size()), QString(), QString(),
                               QString()};
        return all;
    }
};

// "CHF:12.50" -> a payment of 12.50 CHF; "-:5" a payment without currency; "CHF:1:3" three lines.
QList<std::shared_ptr<Payment>> printedOrdersPayments(const QStringList& specs)
{
    // The parts of a spec are currency, amount and an optional number of lines. The amount must be
    // present, as parts[1] is read unchecked.
    QList<std::shared_ptr<Payment>> payments;
    int number = 0;
    for (const QString& spec : specs) {
        const QStringList parts = spec.split(QLatin1Char(':'));
        auto payment = std::make_shared<PrintedOrdersPayment>();
        // Called before the setters, so that nothing it sets can replace the values of the spec.
        payment->init();
        payment->setCurrency(parts[0] == QLatin1String("-") ? QString() : parts[0]);
        // The amount goes from text to Decimal without a double in between, which the exact cents
        // in headerTotals() rely on.
        payment->setAmount(Decimal::fromString(parts[1]));
        // Numbered from 1 through the whole list, so each name is unique and shows a payment's
        // place in the order.
        payment->setBeneficiary(QStringLiteral("Beneficiary %1").arg(++number));
        payment->setDate(QDateTime(QDate(2026, 3, 2), QTime(12, 0)));
        payment->lines = parts.size() > 2 ? parts[2].toInt() : 1;
        payments << payment;
    }
    return payments;
}

// `count` one-line payments spread over the currencies in turn.
QStringList printedOrdersSpread(int count, const QStringList& currencies)
{
    QStringList specs;
    // The index modulo the list's size takes the currencies in turn: 40 payments over four
    // currencies make ten of each. The list must not be empty, or the modulo would divide by zero.
    for (int i = 0; i < count; ++i)
        specs << currencies.at(i % currencies.size()) + QStringLiteral(":10");
    return specs;
}

// Counts lines, not payments: a payment of 20 lines adds 20 to its page.
QList<int> printedOrdersPageSizes(const ZVNPrintController& controller)
{
    QList<int> sizes;
    for (const auto& page : controller.pagesWithLines())
        sizes << int(page.size());
    return sizes;
}

// Writes the bytes and runs a tool of poppler or qpdf on them; empty when the tool is missing.
struct PrintedOrdersTools
{
    // Must stay before `path`, whose initializer asks the folder for the name; members are
    // initialized in the order they are declared.
    QTemporaryDir folder;
    QString path = folder.filePath(QStringLiteral("order.pdf"));

    bool write(const QByteArray& bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    // The options, the file, then what follows it ("-": text to standard output).
    QString run(const char* tool, const QStringList& options = {}, const QStringList& after = {}) const
    {
        // A missing tool and a tool that prints nothing both give an empty string, so tests look
        // for their tools first and skip.
        const QString program = pdftest::tool(QString::fromLatin1(tool));
        if (program.isEmpty())
            return QString();
        return QString::fromUtf8(pdftest::run(program, options + QStringList{path} + after));
    }
};

} // namespace

// pagination() and headerTotals() ask the controller for its figures and need no tools. The tests
// after them produce real PDF files, and those that look at the text or fonts skip when the tools
// are not installed.
class TestPrintedOrders : public QObject
{
    Q_OBJECT

private slots:
    // Each row of the totals table costs two lines of a page: 47 without payments, 45 with one
    // currency, 39 with four. Five currencies give 37, since the notice takes a fifth row.
    void pagination_data()
    {
        QTest::addColumn<QStringList>("specs");
        QTest::addColumn<bool>("multiLine");
        QTest::addColumn<int>("linesPerPage");
        QTest::addColumn<QList<int>>("pages");

        QTest::newRow("no payments: one empty page") << QStringList() << true << 47 << QList<int>{0};
        QTest::newRow("one currency: 45 fill page 1")
            << printedOrdersSpread(45, {"CHF"}) << false << 45 << QList<int>{45};
        QTest::newRow("one currency: the 46th opens page 2")
            << printedOrdersSpread(46, {"CHF"}) << false << 45 << QList<int>{45, 1};
        QTest::newRow("four currencies: 39 a page")
            << printedOrdersSpread(40, {"CHF", "EUR", "USD", "GBP"}) << false << 39 << QList<int>{39, 1};
        QTest::newRow("five currencies: 37 a page")
            << printedOrdersSpread(38, {"CHF", "EUR", "USD", "GBP", "JPY"}) << false << 37
            << QList<int>{37, 1};
        // 20 + 20 lines leave five of the 45 free; the third payment needs six, so it moves to
        // page 2 whole.
        QTest::newRow("a payment that does not fit starts the next page")
            << QStringList{"CHF:1:20", "CHF:1:20", "CHF:1:6"} << true << 45 << QList<int>{40, 6};
        // The same payments as above, but each now counts as one line whatever its longer form
        // holds.
        QTest::newRow("one line each when not multi-line")
            << QStringList{"CHF:1:20", "CHF:1:20", "CHF:1:6"} << false << 45 << QList<int>{3};
        // 100 lines fill two pages of 45 and leave ten, and the next payment's two lines still fit
        // behind them: 12.
        QTest::newRow("a payment longer than a page goes on, no empty page first")
            << QStringList{"CHF:1:100", "CHF:1:2"} << true << 45 << QList<int>{45, 45, 12};
        // The 50 lines would not fit on any page, yet they do not use up the 42 left on page 1:
        // the payment starts on page 2 and is divided there into 45 and 5.
        QTest::newRow("a long payment after others starts a page of its own")
            << QStringList{"CHF:1:3", "CHF:1:50"} << true << 45 << QList<int>{3, 45, 5};
    }
    void pagination()
    {
        QFETCH(QStringList, specs);
        QFETCH(bool, multiLine);
        QFETCH(int, linesPerPage);
        QFETCH(QList<int>, pages);
        const auto payments = printedOrdersPayments(specs);
        const ZVNPrintController controller(payments, QStringLiteral("Household"), QStringLiteral("Order"),
                                            multiLine);
        QCOMPARE(controller.maxPrintableLinesPerPage(), linesPerPage);
        QCOMPARE(printedOrdersPageSizes(controller), pages);
        // Every line printed once, in the payments' order.
        QStringList printed;
        // Skips the added lines and collects the second column of the others. A payment lost,
        // repeated or moved by the paging would make this list differ from the beneficiaries.
        for (const auto& page : controller.pagesWithLines())
            for (const auto& line : page)
                if (!line.value(1).startsWith(QLatin1String("detail")))
                    printed << line.value(1);
        QStringList expected;
        for (const auto& payment : payments)
            expected << payment->beneficiary();
        QCOMPARE(printed, expected);
    }

    void headerTotals_data()
    {
        QTest::addColumn<QStringList>("specs");
        QTest::addColumn<double>("tableHeight");
        QTest::addColumn<QStringList>("rows"); // "count|label|currency|total", blanks left out

        QTest::newRow("none") << QStringList() << 0.0 << QStringList();
        // 0.10 + 0.20 + 1234.20 is 1234.50 to the cent. Two rows at 28 each make the height of 56.
        QTest::newRow("cents add exactly, one and several")
            << QStringList{"CHF:0.10", "CHF:0.20", "CHF:1234.20", "EUR:1234.50"} << 56.0
            << QStringList{"3|payments|CHF|1'234.50", "1|payment|EUR|1'234.50"};
        // The payments without currency come second in the input but first in the table, with a
        // blank currency cell: 2.05 + 0.95 = 3.00.
        QTest::newRow("no currency sorts first") << QStringList{"USD:1", "-:2.05", "-:0.95"} << 56.0
                                                 << QStringList{"2|payments||3.00", "1|payment|USD|1.00"};
        // Six currencies are given; in sorted order AUD, CHF, EUR and GBP are shown, while JPY and
        // USD give way to the notice. Four rows and the notice at 28 each make 140.
        QTest::newRow("five currencies: four and the notice")
            << QStringList{"USD:1", "JPY:2", "GBP:3", "EUR:4", "CHF:5", "AUD:6"} << 140.0
            << QStringList{"1|payment|AUD|6.00", "1|payment|CHF|5.00", "1|payment|EUR|4.00",
                           "1|payment|GBP|3.00",
                           "|Not all currencies are shown: more than four are printed.||"};
    }
    void headerTotals()
    {
        QFETCH(QStringList, specs);
        QFETCH(double, tableHeight);
        QFETCH(QStringList, rows);
        const ZVNPrintController controller(printedOrdersPayments(specs), QString(), QString(), true);
        QCOMPARE(controller.headerTableHeight(), tableHeight);
        // The part of the header outside the table has a fixed height of 105, so two currencies
        // give 56 + 105 = 161.
        QCOMPARE(controller.headerHeight(), tableHeight + 105);
        QStringList shown;
        const QList<QStringList> header = controller.headerRows();
        // Each shown row is followed by a blank one, which is why the header has twice as many
        // rows as expected here.
        QCOMPARE(header.size(), 2 * rows.size());
        // Odd rows must be four empty cells; even rows are joined with "|", so an empty cell shows
        // as two bars side by side.
        for (qsizetype i = 0; i < header.size(); ++i) {
            if (i % 2)
                QCOMPARE(header[i], QStringList(4, QString()));
            else
                shown << header[i].join(QLatin1Char('|'));
        }
        QCOMPARE(shown, rows);
    }

    // The document as the user gets it, read by other programs than ours.
    void writtenDocument_data()
    {
        QTest::addColumn<QStringList>("specs");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QStringList>("texts"); // on the last page

        // Without payments the page still carries its number and the column titles.
        QTest::newRow("no payments") << QStringList() << 1 << QStringList{"Page 1/1", "Date", "Beneficiary"};
        // 45 payments of 10 fill page 1, and the one of 1234.50 opens page 2. The total is 450 +
        // 1234.50 = 1684.50; finding it there shows that the totals cover all payments and are
        // repeated on later pages.
        QStringList two = printedOrdersSpread(45, {"CHF"});
        two << "CHF:1234.50";
        QTest::newRow("two pages") << two << 2
                                   << QStringList{"Page 2/2", "46 payments",    "CHF",    "1'684.50",
                                                  "1'234.50", "Beneficiary 46", "Amount", "02.03.26"};
        QTest::newRow("five currencies")
            << QStringList{"USD:1", "JPY:2", "GBP:3", "EUR:4", "CHF:5"} << 1
            << QStringList{"Not all currencies are shown", "1 payment", "Page 1/1"};
    }
    void writtenDocument()
    {
        QFETCH(QStringList, specs);
        QFETCH(int, pages);
        QFETCH(QStringList, texts);
        PrintedOrdersTools tools;
        // pdfinfo and pdffonts are not asked for separately, as they come with pdftotext in
        // poppler-utils.
        if (pdftest::tool(QStringLiteral("pdftotext")).isEmpty() ||
            pdftest::tool(QStringLiteral("qpdf")).isEmpty())
            QSKIP("poppler-utils and qpdf are needed to read the printed document");
        const ZVNPrintController controller(printedOrdersPayments(specs), QStringLiteral("Household"),
                                            QStringLiteral("02.03.2026 | 7 | Savings"), true);
        QVERIFY(controller.writePdfDocumentToFile(tools.path));
        // Kept for looking at, when asked for.
        if (const QString keep = qEnvironmentVariable("ZV_SCREENSHOT_DIR"); !keep.isEmpty())
            QFile::copy(tools.path, QDir(keep).filePath(QStringLiteral("order-%1.pdf").arg(QTest::currentDataTag())));

        const QString info = tools.run("pdfinfo");
        // The line end in the pattern keeps an expected 1 from matching 10 or more pages.
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages))),
                 qPrintable(info));
        QVERIFY2(info.contains(QStringLiteral("595 x 842 pts")), qPrintable(info));
        // pdfinfo reads the document's properties, so this is the title stored in the file, not
        // the one drawn on the page.
        QVERIFY2(info.contains(QStringLiteral("02.03.2026 | 7 | Savings")), qPrintable(info));

        // "-f" starts at the last page, so the texts found must stand there and not on an earlier
        // one. "-layout" keeps the cells of a row on one line, and the final "-" sends the text to
        // standard output.
        const QString text =
            tools.run("pdftotext", {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(pages)},
                      {QStringLiteral("-")});
        QVERIFY2(text.contains(QStringLiteral("02.03.2026 | 7 | Savings")) &&
                     text.contains(QStringLiteral("Household")),
                 qPrintable(text));
        for (const QString& expected : texts)
            QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" in\n") + text));

        // Every font is embedded, so the page prints the same elsewhere.
        const QStringList fonts = tools.run("pdffonts").split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
        QVERIFY(!fonts.isEmpty());
        // The pattern counts from the end of the line: two numbers of the object ID, two more
        // flags, then the flag for embedded, which has to be yes.
        for (const QString& font : fonts)
            QVERIFY2(font.contains(QRegularExpression(
                         QStringLiteral("\\byes\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+$"))),
                     qPrintable(font));

        // Started directly and not through run(), which returns the output but not the exit code.
        QProcess qpdf;
        qpdf.start(pdftest::tool(QStringLiteral("qpdf")), {QStringLiteral("--check"), tools.path});
        QVERIFY(qpdf.waitForFinished(30000));
        // qpdf ends with 0 only when it has neither errors nor warnings, so a file it merely warns
        // about fails too.
        QCOMPARE(qpdf.exitCode(), 0);
    }

    // A failed write says why and leaves the former file as it was.
    void writeFailureKeepsTheFile()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("order.pdf"));
        const ZVNPrintController controller(printedOrdersPayments({"CHF:1"}), QString(), QString(), true);
        // This first write makes the former file that the later failure must leave alone.
        QVERIFY(controller.writePdfDocumentToFile(path));
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray before = written.readAll();
        QVERIFY(before.startsWith("%PDF"));
        // Closed because the same QFile is opened again below, and opening one that is still open
        // fails.
        written.close();

        QString error;
        // The folder "missing" does not exist, so the write has to fail and fill in the message.
        QVERIFY(
            !controller.writePdfDocumentToFile(folder.filePath(QStringLiteral("missing/order.pdf")), &error));
        QVERIFY(!error.isEmpty());
        // Takes away the right to write in the folder, so no file can be created or replaced
        // there.
        QVERIFY(QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // Kept in a variable and not checked at once: a failing QVERIFY would leave the test
        // before the rights are restored, and the temporary folder could not be emptied.
        const bool refused = !controller.writePdfDocumentToFile(path, &error);
        QFile::setPermissions(folder.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (refused) { // root writes anywhere
            QVERIFY(written.open(QIODevice::ReadOnly));
            QCOMPARE(written.readAll(), before);
        }
    }

    // Paper gets the same pages: printed to a PDF file through QPrinter at its own resolution.
    void printsThroughQPrinter()
    {
        PrintedOrdersTools tools;
        if (pdftest::tool(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("poppler-utils are needed to read the printed document");
        const ZVNPrintController controller(printedOrdersPayments(printedOrdersSpread(46, {"EUR"})),
                                            QStringLiteral("Household"), QStringLiteral("Order 3"), false);
        // High resolution has many more dots than the one per point of a 595 x 842 page, so the
        // drawing is tested at another scale than that of the written PDF.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(tools.path);
        // ExactMatch keeps the size as given instead of taking a standard paper size that is
        // nearly the same.
        printer.setPageSize(QPageSize(QSizeF(595, 842), QPageSize::Point, QString(), QPageSize::ExactMatch));
        // Puts the painter's origin at the corner of the paper; with the margins of zero below,
        // nothing shifts the drawing.
        printer.setFullPage(true);
        printer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter;
        QVERIFY(painter.begin(&printer));
        controller.drawPages(painter, printer);
        // Ending the painter finishes the PDF, so it must come before any tool reads the file.
        QVERIFY(painter.end());

        const QString info = tools.run("pdfinfo");
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))), qPrintable(info));
        // No first page is given this time, so the text holds both pages and both page numbers can
        // be looked for. The total is 46 x 10 = 460.00.
        const QString text = tools.run("pdftotext", {QStringLiteral("-layout")}, {QStringLiteral("-")});
        QVERIFY2(text.contains(QStringLiteral("Page 1/2")) && text.contains(QStringLiteral("Page 2/2")) &&
                     text.contains(QStringLiteral("460.00")) &&
                     text.contains(QStringLiteral("Beneficiary 46")),
                 qPrintable(text));
    }
};

ZV_TEST_CLASS(TestPrintedOrders)
#include "tst_PrintedOrders.moc"
