// The shown payments list printed on landscape pages: rows a page from the list's width and row height,
// ceil(N / R) pages with the last one's remaining rows empty, the printed texts of the cells (no status
// column, plain amounts from decimals, placeholders left out, "post" for postal kinds), and the PDF as
// poppler reads it.
#include "PdfTestFiles.h"
#include "TestMain.h"
#include "bills/ZVNWindowPrinting.h"
#include "foundation/Localization.h"
#include "model/AllPayments.h"
#include "model/Payment.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

using TablePrintingColumns = QList<ZVNWindowPrinting::Column>;

const TablePrintingColumns tablePrintingShown{
    {QStringLiteral("status"), 30},    {QStringLiteral("date"), 90},     {QStringLiteral("beneficiary"), 230},
    {QStringLiteral("bankName"), 200}, {QStringLiteral("currency"), 56}, {QStringLiteral("amount"), 150}};

QList<std::shared_ptr<Payment>> tablePrintingPayments(int count)
{
    QList<std::shared_ptr<Payment>> payments;
    for (int i = 0; i < count; ++i) {
        auto payment = AllPayments::newPaymentOfClass(QStringLiteral("PaymentISO"));
        payment->setBeneficiary(QStringLiteral("Row %1").arg(i + 1));
        payment->setCurrency(QStringLiteral("CHF"));
        payment->setAmount(Decimal::fromString(QStringLiteral("1234.5")));
        payment->setDate(QDateTime(QDate(2026, 4, 1), QTime(12, 0)));
        payments << payment;
    }
    return payments;
}

} // namespace

class TestTablePrinting : public QObject
{
    Q_OBJECT

private slots:
    // Shown 756 wide (with the status column, which is not printed: 756 - 30 = 726 wide printed).
    void pagesAndRows_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<double>("screenRowHeight");
        QTest::addColumn<int>("perPage");
        QTest::addColumn<int>("pages");

        // 726 wide: h = ceil(726 x 430 / 756) = 413, H = 413 - 413 / 15 = 385.47.
        QTest::newRow("no rows, no page") << 0 << 22.0 << 27 << 0;
        QTest::newRow("one row") << 1 << 22.0 << 27 << 1;
        QTest::newRow("a full page") << 27 << 22.0 << 27 << 1;
        QTest::newRow("one more opens page 2") << 28 << 22.0 << 27 << 2;
        QTest::newRow("lower rows, more of them") << 100 << 17.0 << 42 << 3;
        QTest::newRow("rows of no height: no page") << 5 << 8.0 << 0 << 0;
    }
    void pagesAndRows()
    {
        QFETCH(int, rows);
        QFETCH(double, screenRowHeight);
        QFETCH(int, perPage);
        QFETCH(int, pages);
        const ZVNWindowPrinting printing(
            ZVNWindowPrinting::snapshot(tablePrintingShown, tablePrintingPayments(rows), screenRowHeight,
                                        QStringLiteral("Current payments")));
        QCOMPARE(printing.tableWidth(), 726.0);
        QCOMPARE(printing.rowsPerPage(), perPage);
        QCOMPARE(printing.pageCount(), pages);
        QString error;
        QCOMPARE(printing.pdfDocument(&error).isEmpty(), pages == 0);
        QCOMPARE(error.isEmpty(), pages > 0);
    }

    void cellTexts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("value"); // set through the attribute; "<placeholder>" for the default
        QTest::addColumn<QString>("printed");

        QTest::newRow("amount with two decimals") << "PaymentISO"
                                                  << "amount"
                                                  << "1234.5"
                                                  << "1234.50";
        QTest::newRow("no amount") << "PaymentISO"
                                   << "amount"
                                   << ""
                                   << "0.00";
        QTest::newRow("date") << "PaymentISO"
                              << "date"
                              << "2026-04-01"
                              << "01.04.2026";
        QTest::newRow("no date") << "PaymentISO"
                                 << "date"
                                 << ""
                                 << "";
        QTest::newRow("memo") << "PaymentISO"
                              << "memo"
                              << "Rent April"
                              << "Rent April";
        QTest::newRow("empty memo") << "PaymentISO"
                                    << "memo"
                                    << ""
                                    << "";
        QTest::newRow("placeholder") << "PaymentISO"
                                     << "beneficiary"
                                     << "<placeholder>"
                                     << "";
        QTest::newRow("bank of a transfer") << "PaymentISO"
                                            << "bankName"
                                            << "Alpine Bank"
                                            << "Alpine Bank";
        QTest::newRow("bank of a postal kind")
            << "PaymentBP"
            << "bankName"
            << "Alpine Bank" << localizedMiscString(QStringLiteral("post"));
        QTest::newRow("unknown column") << "PaymentISO"
                                        << "noSuchColumn"
                                        << ""
                                        << "";
    }
    void cellTexts()
    {
        QFETCH(QString, kind);
        QFETCH(QString, identifier);
        QFETCH(QString, value);
        QFETCH(QString, printed);
        auto payment = AllPayments::newPaymentOfClass(kind);
        QVERIFY(payment);
        if (identifier == QLatin1String("amount"))
            payment->setAmount(value.isEmpty() ? std::nullopt : Decimal::fromString(value));
        else if (identifier == QLatin1String("date"))
            payment->setDate(value.isEmpty() ? QDateTime()
                                             : QDateTime(QDate::fromString(value, Qt::ISODate), QTime(9, 0)));
        else if (value == QLatin1String("<placeholder>"))
            payment->setValueForKey(identifier, localizedTFDefaultsStringForIdentifier(identifier));
        else if (!value.isEmpty() || identifier == QLatin1String("memo"))
            payment->setValueForKey(identifier, value);
        if (identifier == QLatin1String("bankName"))
            payment->setBankName(value);
        QCOMPARE(ZVNWindowPrinting::cellText(*payment, identifier), printed);
    }

    // The status column is never printed; the others keep the screen's order.
    void snapshotLeavesOutStatus()
    {
        const auto snapshot =
            ZVNWindowPrinting::snapshot(tablePrintingShown, tablePrintingPayments(2), 22, QString());
        QStringList identifiers;
        for (const auto& column : snapshot.columns)
            identifiers << column.identifier;
        QCOMPARE(identifiers, (QStringList{"date", "beneficiary", "bankName", "currency", "amount"}));
        QCOMPARE(snapshot.rows.size(), 2);
        QCOMPARE(snapshot.rows[1], (QStringList{"01.04.2026", "Row 2", "", "CHF", "1234.50"}));
        QCOMPARE(snapshot.rowHeight, 14.0);
    }

    // Landscape pages as poppler reads them: the title, the rows of each page, "n/m".
    void writtenPages()
    {
        const QString pdftotext = pdftest::tool(QStringLiteral("pdftotext"));
        const QString pdfinfo = pdftest::tool(QStringLiteral("pdfinfo"));
        if (pdftotext.isEmpty() || pdfinfo.isEmpty())
            QSKIP("poppler-utils are needed to read the printed pages");
        const ZVNWindowPrinting printing(ZVNWindowPrinting::snapshot(
            tablePrintingShown, tablePrintingPayments(30), 22, QStringLiteral("Current payments")));
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("table.pdf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(printing.pdfDocument());
        file.close();
        if (const QString keep = qEnvironmentVariable("ZV_SCREENSHOT_DIR"); !keep.isEmpty())
            QFile::copy(path, QDir(keep).filePath(QStringLiteral("table-pages.pdf")));
        const QString info = QString::fromUtf8(pdftest::run(pdfinfo, {path}));
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))), qPrintable(info));
        QVERIFY2(info.contains(QStringLiteral("842 x 595 pts")), qPrintable(info));
        const auto page = [&](int number) {
            return QString::fromUtf8(pdftest::run(
                pdftotext, {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(number),
                            QStringLiteral("-l"), QString::number(number), path, QStringLiteral("-")}));
        };
        const QString first = page(1);
        const QString second = page(2);
        QVERIFY2(first.contains(QStringLiteral("Current payments")) &&
                     first.contains(QStringLiteral("Page")) && first.contains(QStringLiteral("1/2")) &&
                     first.contains(QStringLiteral("Row 27")) && !first.contains(QStringLiteral("Row 28")),
                 qPrintable(first));
        QVERIFY2(second.contains(QStringLiteral("2/2")) && second.contains(QStringLiteral("Row 28")) &&
                     second.contains(QStringLiteral("Row 30")) &&
                     second.contains(QStringLiteral("1234.50")) &&
                     second.count(QStringLiteral("1234.50")) == 3,
                 qPrintable(second));
    }
};

ZV_TEST_CLASS(TestTablePrinting)
#include "tst_TablePrinting.moc"
