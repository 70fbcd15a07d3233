// The eBill converters' common ground: dates, the last node of an XPath, a shipment that is no XML, and PDFs
// rebuilt as pictures (page count, sizes and order kept, checked with poppler's own tools on the shared
// QR-bill PDFs and a three-page PDF made here).
#include "TestMain.h"
#include "foundation/Localization.h"
#include "paymentfiles/import/ZVNEBills2PaymentsConverter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// "Pages: n" and each "Page n size: w x h pts" line of pdfinfo.
QStringList pdfPageSizes(const QString& path)
{
    // Asks for pages 1 to 999 because pdfinfo gives one size line per page only when a range is
    // named; without it there is a single size for the document.
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                          QStringLiteral("999"), path});
    info.waitForFinished(30000);
    QStringList lines;
    for (const QString& line : QString::fromUtf8(info.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Pages:")))
            lines << line.simplified();
        if (line.startsWith(QLatin1String("Page")) && line.contains(QLatin1String("size:"))) {
            // Sizes rounded to whole points: the picture page is written in the writer's units.
            const QStringList parts = line.section(QLatin1String("size:"), 1).simplified().split(QLatin1Char(' '));
            // The text after "size:" splits at blanks into width, "x", height and unit, so the
            // numbers are parts 0 and 2. An A4 page of 595.28 x 841.89 pts becomes 595x842. A
            // missing part reads as an empty string and gives 0.
            lines << QStringLiteral("%1 %2x%3")
                         .arg(line.section(QLatin1Char(' '), 1, 1))
                         .arg(qRound(parts.value(0).toDouble()))
                         .arg(qRound(parts.value(2).toDouble()));
        }
    }
    return lines;
}

// Every page rendered by pdftoppm at 30 dpi, as grey images.
QList<QImage> renderedPages(const QString& path, const QString& folder)
{
    // pdftoppm writes its images as this prefix, a hyphen, the page number and ".pgm". The folder
    // must exist before the call.
    const QString prefix = QDir(folder).filePath(QFileInfo(path).completeBaseName());
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("30"), QStringLiteral("-gray"),
                                             path, prefix});
    render.waitForFinished(60000);
    QList<QImage> pages;
    // Sorting by name gives the page order, because pdftoppm pads the page numbers of one document
    // to the same length.
    QStringList files = QDir(folder).entryList({QFileInfo(prefix).fileName() + QStringLiteral("-*.pgm")}, QDir::Files,
                                               QDir::Name);
    for (const QString& file : files)
        pages << QImage(QDir(folder).filePath(file)).convertToFormat(QImage::Format_Grayscale8);
    return pages;
}

// The mean difference of two grey pages of the same size, 0..255.
double meanDifference(const QImage& a, const QImage& original)
{
    // Rounding of the page size to pixels may differ by one between the two files.
    if (qAbs(a.width() - original.width()) > 2 || qAbs(a.height() - original.height()) > 2)
        return 255;
    // The second picture is scaled to the size of the first, so both have the same rows and
    // columns and the loop can use one pair of bounds. Both must be 8-bit grey, one byte per
    // pixel, as the scan lines are read byte by byte.
    const QImage b = original.scaled(a.size()).convertToFormat(QImage::Format_Grayscale8);
    // A 64-bit sum cannot overflow here, even with 255 for every pixel of a large page.
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* ra = a.constScanLine(y);
        const uchar* rb = b.constScanLine(y);
        for (int x = 0; x < a.width(); ++x)
            sum += qAbs(int(ra[x]) - int(rb[x]));
    }
    return double(sum) / (double(a.width()) * a.height());
}

// Makes an A4 document whose pages differ only in where the black third lies. Two pages swapped
// would differ in two thirds of their area, a mean near 170 of 255, far over the limit the
// comparison allows.
QByteArray threePagePdf()
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    for (int page = 0; page < 3; ++page) {
        // The writer starts with its first page open, so newPage() is called only from the second
        // one on; calling it each time would put a blank page in front.
        if (page > 0)
            writer.newPage();
        // A black block whose place tells the page: top, middle, bottom.
        painter.fillRect(QRect(0, page * writer.height() / 3, writer.width(), writer.height() / 3), Qt::black);
    }
    // Ending the painter finishes the PDF in the buffer. Returning the bytes before that would
    // give a file without its closing part.
    painter.end();
    return data;
}

} // namespace

class EBillsConverterBaseTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { zvtest::isolatedRoot(); }

    void datesInText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        // The first two rows show that a time after the date is ignored. "2024-3-5" has 8
        // characters instead of 10, and 2023 is no leap year, so 29 February does not exist; both
        // must give an invalid date.
        QTest::newRow("date") << "2024-03-05" << QDate(2024, 3, 5);
        QTest::newRow("date and time") << "2024-03-05T10:00:00" << QDate(2024, 3, 5);
        QTest::newRow("too short") << "2024-3-5" << QDate();
        QTest::newRow("impossible day") << "2023-02-29" << QDate();
        QTest::newRow("empty") << "" << QDate();
    }
    void datesInText()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QCOMPARE(ZVNEBills2PaymentsConverter::dateInString(text).date(), date);
    }

    void shipmentValuesAndRefusal()
    {
        ZVNEBills2PaymentsConverter shipment(
            QStringLiteral("<Bill><Line><Amount>1.00</Amount></Line><Line><Amount>2.50</Amount></Line></Bill>"),
            QStringLiteral("S-1"));
        QVERIFY(shipment.parse());
        // Two nodes match, 1.00 and 2.50, and the last one in the document wins. A path without a
        // match gives a null string, which a caller can tell from an empty value.
        QCOMPARE(shipment.uniqueValueForXPath(QStringLiteral("//Amount")), QStringLiteral("2.50"));
        QVERIFY(shipment.uniqueValueForXPath(QStringLiteral("//Missing")).isNull());
        QCOMPARE(shipment.shipmentID(), QStringLiteral("S-1"));
        // Preset because the call takes a pointer to it. The test looks only at the result, which
        // must be empty for a shipment that is not one of the known kinds of bill.
        bool isBill = true;
        QVERIFY(!shipment.eDocumentOrPaymentWithFoundBeneficiariesGetIsBill(&isBill));
        QVERIFY(shipment.pdfData().isEmpty());

        // An entity that would read a local file is never expanded.
        ZVNEBills2PaymentsConverter outside(QStringLiteral(
            "<!DOCTYPE b [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><b>&x;</b>"), QString());
        // Refusing the document at parse time is accepted as well; only if it parses must the
        // value be free of the file's text.
        if (outside.parse())
            QVERIFY(!outside.uniqueValueForXPath(QStringLiteral("/b")).contains(QLatin1String("root:")));

        ZVNEBills2PaymentsConverter broken{QString(), QString()};
        QVERIFY(!broken.parse());
        QVERIFY(!broken.errorMessage().isEmpty());
        QVERIFY(!broken.errorMessage().startsWith(QLatin1String("eBill")));
    }

    void rebuiltPdfKeepsPagesSizesAndOrder()
    {
        // Both tools are needed, one for the sizes and one for the pictures. They come from
        // outside the program, so the rebuilt file is not judged by the code that wrote it.
        if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
            QSKIP("poppler-utils (pdfinfo, pdftoppm) are not installed");
        QTemporaryDir dir;
        // The document made here is always in the list, so the loop has work even without the
        // shared samples.
        QList<QPair<QString, QByteArray>> sources{{QStringLiteral("three"), threePagePdf()}};
        const QString shared = zvtest::sharedDataPath(QStringLiteral("data/samples/qrbill/pdf"));
        if (shared.isNull())
            qWarning("shared reference data not found: ../shared/data/samples/qrbill/pdf; the made-up PDF only");
        else
            for (const QString& name : QDir(shared).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name)) {
                QFile file(QDir(shared).filePath(name));
                file.open(QIODevice::ReadOnly);
                sources.append({QFileInfo(name).completeBaseName(), file.readAll()});
            }
        for (const auto& [name, bytes] : sources) {
            // The result is optional and checked before use; the name in the message tells which
            // sample failed.
            const auto fixed = ZVNEBills2PaymentsConverter::fixedPDFData(bytes);
            QVERIFY2(fixed, qPrintable(name));
            const QString before = dir.filePath(name + QStringLiteral(".pdf"));
            const QString after = dir.filePath(name + QStringLiteral("-fixed.pdf"));
            // The files are written in an inner scope, so each QFile is closed and flushed before
            // the tools read it.
            for (const auto& [path, data] : {std::pair{before, bytes}, std::pair{after, *fixed}}) {
                QFile out(path);
                QVERIFY(out.open(QIODevice::WriteOnly));
                out.write(data);
            }
            QCOMPARE(pdfPageSizes(after), pdfPageSizes(before));
            // Each document gets two folders of its own. In a shared one the pattern "three-*.pgm"
            // would also pick up "three-fixed-1.pgm" and mix the two sets of pages.
            const QString beforeFolder = dir.filePath(name + QStringLiteral("/before"));
            const QString afterFolder = dir.filePath(name + QStringLiteral("/after"));
            QDir().mkpath(beforeFolder);
            QDir().mkpath(afterFolder);
            const QList<QImage> original = renderedPages(before, beforeFolder);
            const QList<QImage> pictures = renderedPages(after, afterFolder);
            // If pdftoppm produced nothing for both files, the counts would agree at 0 and the
            // loop would pass without comparing a page.
            QVERIFY(!original.isEmpty());
            QCOMPARE(pictures.size(), original.size());
            for (int page = 0; page < original.size(); ++page) {
                const double difference = meanDifference(original.at(page), pictures.at(page));
                // Anti-aliasing of text differs between the two drawings; a page out of order differs by far more.
                QVERIFY2(difference < 12.0, qPrintable(QStringLiteral("%1 page %2: %3").arg(name).arg(page + 1).arg(difference)));
            }
        }
        // Bytes that are no PDF give an empty result and not an empty document.
        QVERIFY(!ZVNEBills2PaymentsConverter::fixedPDFData(QByteArray("not a pdf")));
    }
};

ZV_TEST_CLASS(EBillsConverterBaseTest)
#include "tst_EBillsConverterBase.moc"
