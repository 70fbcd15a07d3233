// Pages rendered as images (sizes cut to whole pixels, opaque on white, the pixel limit) and the document
// information a bill is recognised by.
#include "PdfTestFiles.h"
#include "TestMain.h"
#include "platform/PdfDocument.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

// The tests build small PDFs in memory, open them through PdfDocument and compare sizes, single
// pixels or texts with values worked out from 72 points to the inch. Pixels are sampled well
// inside or outside a shape, so smoothing at its edges does not matter. The last test uses real
// bills and an external renderer instead.
class TestPdfRendering : public QObject
{
    Q_OBJECT

private slots:
    void renderSizes_data()
    {
        QTest::addColumn<QSizeF>("points");
        QTest::addColumn<double>("dpi");
        QTest::addColumn<QSize>("pixels");
        // Pixels are points * dpi / 72 with the fraction dropped: 595 * 300 / 72 = 2479.17 gives
        // 2479, and 842 * 300 / 72 = 3508.33 gives 3508.
        QTest::newRow("A4 at 300 dpi, cut") << QSizeF(595, 842) << 300.0 << QSize(2479, 3508);
        QTest::newRow("A4 at natural size") << QSizeF(595, 842) << 72.0 << QSize(595, 842);
        // This row tells cutting from rounding: 595 * 150 / 72 = 1239.58 has to give 1239 and not
        // 1240, while 420 * 150 / 72 is exactly 875.
        QTest::newRow("A5 landscape at 150 dpi") << QSizeF(595, 420) << 150.0 << QSize(1239, 875);
        QTest::newRow("no resolution") << QSizeF(595, 842) << 0.0 << QSize();
        QTest::newRow("negative resolution") << QSizeF(595, 842) << -300.0 << QSize();
        // Every ordering comparison with NaN is false, so a check for `dpi <= 0` alone would let
        // it pass. It must be refused like zero and negative values.
        QTest::newRow("not a number") << QSizeF(595, 842) << std::nan("") << QSize();
    }
    void renderSizes()
    {
        QFETCH(QSizeF, points);
        QFETCH(double, dpi);
        QFETCH(QSize, pixels);
        const auto pdf = PdfDocument::fromData(
            pdftest::rawPdfWithInfo("<< >>", int(points.width()), int(points.height())));
        QVERIFY(pdf);
        QCOMPARE(pdf->renderSize(0, dpi), pixels);
        // The document has one page, so index 1 is past the end and has an empty size even at a
        // good resolution.
        QVERIFY(pdf->renderSize(1, 300).isEmpty());
        // A resolution without a size must not render either: the image is null and the error says
        // why.
        if (pixels.isEmpty()) {
            QString error;
            QVERIFY(pdf->renderPage(0, dpi, false, &error).isNull());
            QVERIFY(!error.isEmpty());
        }
    }

    // The largest page a PDF allows (200 inches square) at 300 dpi would be 3.6 gigapixels: it renders at
    // the resolution that stays within the limit, keeping its proportions.
    void hugePagesStayWithinThePixelLimit_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("square") << 14400 << 14400;
        // At 300 dpi the strip would be 833 x 60000, about 50 million pixels, and the page below
        // 18333 x 12500, about 229 million. With such different shapes, limiting the longer side
        // alone would not do; the product of both sides counts.
        QTest::newRow("tall strip") << 200 << 14400;
        QTest::newRow("wide") << 4400 << 3000;
    }
    void hugePagesStayWithinThePixelLimit()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        const auto pdf = PdfDocument::fromData(pdftest::rawPdfWithInfo("<< >>", width, height));
        QVERIFY(pdf);
        const QSize size = pdf->renderSize(0, 300);
        QVERIFY(!size.isEmpty());
        // One side is widened to 64 bits before multiplying. The uncapped 60000 x 60000 is 3.6
        // billion and would overflow an int, so the check could pass on a wrong product.
        QVERIFY2(qint64(size.width()) * size.height() <= PdfDocument::maximumRenderPixels(),
                 qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
        // Not needlessly small: the next resolution step up would pass the limit.
        QVERIFY(qint64(size.width() + 2) * (size.height() + 2) > PdfDocument::maximumRenderPixels() * 0.99);
        // The division is done in double, since 4400 / 3000 in int would be 1. The tolerance is
        // there because each side is cut to whole pixels on its own, which shifts the ratio a
        // little.
        QVERIFY(qAbs(double(size.width()) / size.height() - double(width) / height) < 0.01);
    }

    void rendersOpaqueOnWhiteWhereDrawn()
    {
        // Nothing but one black box: the rest of the page, transparent in the file, comes out white.
        const QByteArray bytes = pdftest::drawnPdf(
            {[](QPainter& painter) { painter.fillRect(QRectF(100, 100, 100, 50), Qt::black); }});
        const auto pdf = PdfDocument::fromData(bytes);
        QVERIFY(pdf);
        // 144 dpi gives two pixels per point, so the page of 595 x 842 becomes 1190 x 1684. The
        // box covers 200 to 400 across and 200 to 300 down, with (300, 250) at its centre. (1189,
        // 1683) is the very last pixel, which shows that the white reaches the edge.
        const QImage image = pdf->renderPage(0, 144);
        QCOMPARE(image.size(), QSize(1190, 1684));
        // This format carries no alpha, so what was transparent in the file must already be
        // blended onto white.
        QCOMPARE(image.format(), QImage::Format_RGB32);
        QCOMPARE(image.pixel(300, 250), qRgb(0, 0, 0));
        QCOMPARE(image.pixel(50, 50), qRgb(255, 255, 255));
        QCOMPARE(image.pixel(1189, 1683), qRgb(255, 255, 255));
        const QImage gray = pdf->renderPage(0, 144, true);
        QCOMPARE(gray.format(), QImage::Format_Grayscale8);
        QCOMPARE(qGray(gray.pixel(300, 250)), 0);
        QCOMPARE(qGray(gray.pixel(50, 50)), 255);
        QVERIFY(pdf->renderPage(3, 72).isNull());
    }

    // Painted for a printer: the page's drawing onto the device as vectors, at the resolution asked, from the
    // device's top left corner, whatever transformation the painter had; no picture of the page.
    void paintsPagesAsVectors_data()
    {
        QTest::addColumn<double>("fit"); // the share of the page's size it is drawn at
        QTest::newRow("full size") << 1.0;
        QTest::newRow("half size") << 0.5;
    }
    void paintsPagesAsVectors()
    {
        QFETCH(double, fit);
        const auto pdf = PdfDocument::fromData(pdftest::drawnPdf(
            {[](QPainter& painter) { painter.fillRect(QRectF(100, 100, 100, 50), Qt::black); }}));
        QVERIFY(pdf);
        // Declared outside the block so that it outlives the writer. At the closing brace the
        // painter, the writer and the buffer go in that order, which completes the PDF before its
        // bytes are searched and read back.
        QByteArray printed;
        {
            QBuffer buffer(&printed);
            buffer.open(QIODevice::WriteOnly);
            QPdfWriter printer(&buffer);
            printer.setResolution(600);
            printer.setPageSize(QPageSize(QSizeF(595, 842), QPageSize::Point));
            printer.setPageMargins(QMarginsF(0, 0, 0, 0));
            QPainter painter(&printer);
            // Left in force, this shift of 300 / 600 inch would move the full-size box by 36
            // points, to 136 to 236 across and 136 to 186 down. The sample at (150, 125) would
            // then be white and the one at (210, 125) would miss its white row.
            painter.translate(300, 300); // the renderer places the page itself
            // The device has 600 units to the inch, so 600 draws the page at full size. With a fit
            // of 0.5 the page gets 300 units to the inch and comes out half as wide and half as
            // high.
            QVERIFY(pdf->paintPage(0, painter, 600 * fit));
            QString error;
            QVERIFY(!pdf->paintPage(1, painter, 600, &error));
            QVERIFY(!error.isEmpty());
            QVERIFY(!pdf->paintPage(0, painter, 0));
        }
        // A page painted as a picture would be embedded as an image object, and the dictionary of
        // such an object stands in the file as readable text.
        QVERIFY(!printed.contains("/Subtype /Image"));
        const auto back = PdfDocument::fromData(printed);
        QVERIFY(back);
        const QImage image = back->renderPage(0, 72);
        // At 72 dpi the full-size box covers 100 to 200 across and 100 to 150 down: the first
        // sample is its centre, the next two lie 10 points left and right of it. At half size the
        // box is 50 to 100 by 50 to 75, and the samples fall at (75, 62), (45, 62) and (105, 62).
        QCOMPARE(image.pixel(int(150 * fit), int(125 * fit)), qRgb(0, 0, 0));
        QCOMPARE(image.pixel(int(90 * fit), int(125 * fit)), qRgb(255, 255, 255));
        QCOMPARE(image.pixel(int(210 * fit), int(125 * fit)), qRgb(255, 255, 255));
    }

    void readsDocumentInformation_data()
    {
        QTest::addColumn<QByteArray>("info");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("keywords");
        QTest::addColumn<QDateTime>("created");
        const QDateTime date(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC);
        QTest::newRow("texts")
            << QByteArray("<< /Title (Bill 42) /Keywords (ZV:1234) /CreationDate (D:20240102030405Z) >>")
            << "Bill 42"
            << "ZV:1234" << date;
        // Of an array the last text counts: the number 12 is passed over, and "first" and "second"
        // give way to "last".
        QTest::newRow("keywords as array") << QByteArray("<< /Keywords [(first) 12 (second) (last)] >>") << ""
                                           << "last" << QDateTime();
        // An array without any text gives empty keywords, and a date that cannot be parsed gives
        // an invalid one. Neither keeps the document from opening.
        QTest::newRow("array of no text")
            << QByteArray("<< /Keywords [1 2] /CreationDate (yesterday) >>") << ""
            << "" << QDateTime();
        QTest::newRow("nothing") << QByteArray("<< >>") << ""
                                 << "" << QDateTime();
    }
    void readsDocumentInformation()
    {
        QFETCH(QByteArray, info);
        QFETCH(QString, title);
        QFETCH(QString, keywords);
        QFETCH(QDateTime, created);
        const auto pdf = PdfDocument::fromData(pdftest::rawPdfWithInfo(info));
        QVERIFY(pdf);
        const PdfDocument::Metadata metadata = pdf->metadata();
        QCOMPARE(metadata.title, title);
        QCOMPARE(metadata.keywords, keywords);
        // Validity is compared first, so a missing date fails here. The moment itself is compared
        // in UTC, whatever time zone the reader returns it in.
        QCOMPARE(metadata.creationDate.isValid(), created.isValid());
        if (created.isValid())
            QCOMPARE(metadata.creationDate.toUTC(), created);
    }

    // A page turned by a quarter reads all its text, also what lies beyond its short side once turned.
    void readsTheTextOfTurnedPages_data()
    {
        QTest::addColumn<int>("rotate");
        QTest::newRow("upright") << 0;
        QTest::newRow("quarter") << 90;
        QTest::newRow("half") << 180;
        QTest::newRow("three quarters") << 270;
    }
    void readsTheTextOfTurnedPages()
    {
        QFETCH(int, rotate);
        // Td moves relative to the line before: the first text starts at (60, 760), the second 700
        // points lower at (60, 60). Turned by a quarter the page is only 595 high, so a reader
        // that kept to the smaller side in both directions would lose the text at 760.
        const QByteArray content = "BT /F1 14 Tf 60 760 Td (Top line) Tj 0 -700 Td (Bottom line) Tj ET";
        // The objects refer to each other by number, so their order in the list matters: the
        // catalog is 1, the page tree 2, the page 3, its content 4 and the font 5.
        const QByteArray bytes = pdftest::rawPdf(
            {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Rotate " + QByteArray::number(rotate) +
                 " /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
             "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
             "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
        const auto pdf = PdfDocument::fromData(bytes);
        QVERIFY(pdf);
        // Blanks are dropped because turned text may come out letter by letter, so the names below
        // are written without them.
        const QString text = pdf->pageText(0).remove(QRegularExpression(QStringLiteral("\\s")));
        QVERIFY2(text.contains(QStringLiteral("Topline")) && text.contains(QStringLiteral("Bottomline")),
                 qPrintable(text));
    }

    // The bills beside the repository: their information, and page images within one pixel of pdftoppm's
    // (which rounds up where the size here is cut).
    void sharedBillsAgreeWithPdftoppm()
    {
        ZV_REQUIRE_SHARED(folder, "data/samples/qrbill/pdf");
        const QStringList files = QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
        // With too few files the loop would pass after checking little or nothing.
        QVERIFY(files.size() >= 7);
        QTemporaryDir scratch;
        for (const QString& name : files) {
            const QString path = folder + u'/' + name;
            const auto pdf = PdfDocument::open(path);
            QVERIFY2(pdf, qPrintable(name));
            const PdfDocument::Metadata metadata = pdf->metadata();
            // One bill carries its own title and a known creation date; the others share one
            // title.
            if (name == QLatin1String("manuelbl_invoice_without_qr.pdf")) {
                QCOMPARE(metadata.title, QStringLiteral("invoice"));
                QCOMPARE(metadata.creationDate.toUTC(),
                         QDateTime(QDate(2019, 2, 17), QTime(14, 26, 32), Qt::UTC));
            } else {
                QCOMPARE(metadata.title, QStringLiteral("Swiss QR Bill"));
            }
            const QImage ours = pdf->renderPage(0, 300, true);
            QVERIFY(!ours.isNull());
            // pdftoppm counts pages from 1, renderPage from 0, so both calls mean the first page.
            const QImage theirs = pdftest::pdftoppm(path, 1, 300, scratch.path());
            // The skip ends the whole test at the first file, after that file's information and
            // our own rendering were checked.
            if (theirs.isNull())
                QSKIP("pdftoppm (poppler-utils) is not installed");
            // The difference is taken one way only: theirs may be a pixel larger but not smaller.
            // A width of 595 points at 300 dpi is 2479.17, cut to 2479 here and rounded up to 2480
            // there.
            QVERIFY2(theirs.width() - ours.width() >= 0 && theirs.width() - ours.width() <= 1,
                     qPrintable(name));
            QVERIFY2(theirs.height() - ours.height() >= 0 && theirs.height() - ours.height() <= 1,
                     qPrintable(name));
        }
    }
};

ZV_TEST_CLASS(TestPdfRendering)
#include "tst_PdfRendering.moc"
