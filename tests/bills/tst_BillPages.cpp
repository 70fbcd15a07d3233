// Bill pages: where the paid stamp and its text stand, that a page without stamp draws as an ordinary page,
// that the stamp is there on screen, in a written file (read back by pdftoppm) and in its text, and the
// strip where a slip's code line is read.
#include "PdfTestFiles.h"
#include "TestMain.h"
#include "bills/ZVNPDFDocument.h"
#include "platform/PdfDocument.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Counts the clearly red pixels of the image inside and outside a rectangle.
struct BillPagesRedCount
{
    int inside = 0;
    int outside = 0;
};

BillPagesRedCount billPagesRed(const QImage& image, const QRect& area)
{
    BillPagesRedCount count;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qRed(pixel) > 200 && qGreen(pixel) < 170 && qBlue(pixel) < 170 &&
                qRed(pixel) - qGreen(pixel) > 60)
                (area.contains(x, y) ? count.inside : count.outside)++;
        }
    }
    return count;
}

// The stamp image and the frame of its text on an A4 page, in pixels at 72 dpi, with a pixel of edge.
QRect billPagesStampArea()
{
    const QSizeF a4(595, 842);
    const QSizeF stamp = ZVNPDFPage::stampSize();
    return ZVNPDFPage::stampRect(a4, stamp)
        .united(ZVNPDFPage::stampTextRect(a4, stamp))
        .toAlignedRect()
        .adjusted(-1, -1, 1, 1);
}

QByteArray billPagesTwoPages()
{
    return pdftest::drawnPdf(
        {[](QPainter& painter) { painter.drawText(QPointF(60, 400), QStringLiteral("Invoice 1")); },
         [](QPainter& painter) { painter.drawText(QPointF(60, 400), QStringLiteral("Terms")); }});
}

} // namespace

class TestBillPages : public QObject
{
    Q_OBJECT

private slots:
    void placesTheStampAndItsText()
    {
        // Bottom-left corners (197.5, 722) for the image and (204.5, 676) for the text on an A4 page,
        // counted here from the top.
        const QSizeF a4(595, 842);
        const QSizeF stamp(200, 100);
        QCOMPARE(ZVNPDFPage::stampRect(a4, stamp), QRectF(197.5, 842 - 722 - 100, 200, 100));
        QCOMPARE(ZVNPDFPage::stampTextRect(a4, stamp), QRectF(204.5, 842 - 676 - 100, 200, 100));
        QCOMPARE(ZVNPDFPage::stampSize(), stamp);
        const QColor color = ZVNPDFPage::stampTextColor();
        QCOMPARE(color.red(), 255);
        QCOMPARE(color.green(), 0);
        QVERIFY(qAbs(color.alphaF() - 0.7) < 0.001);
    }

    void findsTheCodeLineStrip_data()
    {
        QTest::addColumn<QRectF>("match");
        QTest::addColumn<QRectF>("strip");
        // (300, 120, 180, 10) from the bottom gives (173, 118, 422, 18) from the bottom.
        QTest::newRow("match") << QRectF(300, 842 - 120 - 10, 180, 10)
                               << QRectF(173, 842 - 118 - 18, 422, 18);
        QTest::newRow("no match") << QRectF() << QRectF(173, 842 - 6, 422, 8);
    }
    void findsTheCodeLineStrip()
    {
        QFETCH(QRectF, match);
        QFETCH(QRectF, strip);
        const auto document = ZVNPDFDocument::fromData(pdftest::rawPdfWithInfo("<< >>"));
        QVERIFY(document);
        QCOMPARE(document->page(0).firstCodingLineRectInPageWithPDFSelection(match), strip);
    }

    // A slip's code line printed at the foot of a page: the strip around its last ">" holds its 49 digits,
    // read here and by pdftotext alike.
    void readsTheCodeLineInItsStrip()
    {
        const QString line = QStringLiteral("0100003949753>210000000003139471430009017+ 010001628>");
        const QByteArray bytes = pdftest::drawnPdf({[&](QPainter& painter) {
            painter.drawText(QPointF(60, 300), QStringLiteral("Amount due 3949.75 > see below"));
            QFont font(QStringLiteral("DejaVu Sans Mono"));
            font.setPixelSize(9);
            painter.setFont(font);
            painter.drawText(QPointF(595 - 10 - QFontMetricsF(font).horizontalAdvance(line), 820), line);
        }});
        const auto document = ZVNPDFDocument::fromData(bytes);
        QVERIFY(document);
        const QList<PdfDocument::Match> matches = document->pdf().find(QStringLiteral(">"));
        QVERIFY(matches.size() >= 3);
        const PdfDocument::Match last = matches.last();
        const QRectF strip = document->page(last.page).firstCodingLineRectInPageWithPDFSelection(last.bounds);
        const QString digits =
            document->pdf().textInRect(last.page, strip).remove(QRegularExpression(QStringLiteral("[^0-9]")));
        QCOMPARE(digits.size(), 49);
        QCOMPARE(digits, QString(line).remove(QRegularExpression(QStringLiteral("[^0-9]"))));

        const QString pdftotext = pdftest::tool(QStringLiteral("pdftotext"));
        if (pdftotext.isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("slip.pdf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        const QRect box = strip.toAlignedRect();
        const QByteArray text = pdftest::run(
            pdftotext, {QStringLiteral("-x"), QString::number(box.x()), QStringLiteral("-y"),
                        QString::number(box.y()), QStringLiteral("-W"), QString::number(box.width()),
                        QStringLiteral("-H"), QString::number(box.height()), path, QStringLiteral("-")});
        QCOMPARE(QString::fromUtf8(text).remove(QRegularExpression(QStringLiteral("[^0-9]"))), digits);
    }

    // Null, empty and a single space stamp nothing; any other text puts the red stamp in its place and
    // nowhere else.
    void stampsOnlyWithAText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("stamped");
        QTest::newRow("null") << QString() << false;
        QTest::newRow("empty") << QString("") << false;
        QTest::newRow("single space") << QString(" ") << false;
        QTest::newRow("text") << QString("Paid 12.01.2026 UBS CH93 0076 2011 6238 5295 7 CHF 3949.75")
                              << true;
    }
    void stampsOnlyWithAText()
    {
        QFETCH(QString, text);
        QFETCH(bool, stamped);
        const auto document = ZVNPDFDocument::fromData(billPagesTwoPages());
        QVERIFY(document);
        const QImage plain = document->page(0).render(72);
        document->setStampTextOnEveryPage(text);
        QCOMPARE(document->page(1).stampText(), text);
        const QImage image = document->page(0).render(72);
        const QRect area = billPagesStampArea();
        if (!stamped) {
            QCOMPARE(image, plain);
            QString error;
            QCOMPARE(document->dataWithStamps(&error), document->pdf().data());
            return;
        }
        const BillPagesRedCount red = billPagesRed(image, area);
        QVERIFY2(red.inside > 500, qPrintable(QString::number(red.inside)));
        QCOMPARE(red.outside, 0);
    }

    // Written out, every page carries the stamp as pdftoppm draws it, with its text as text, and the file
    // passes qpdf's check.
    void writesTheStamp()
    {
        const auto document = ZVNPDFDocument::fromData(billPagesTwoPages());
        QVERIFY(document);
        document->setStampTextOnEveryPage(QStringLiteral("Paid on 12.01.2026"));
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("stamped.pdf"));
        QString error;
        QVERIFY2(document->writeWithStamps(path, &error), qPrintable(error));
        const auto reread = PdfDocument::open(path, &error);
        QVERIFY2(reread, qPrintable(error));
        QCOMPARE(reread->pageCount(), 2);
        QVERIFY(reread->pageText(0).contains(QStringLiteral("Invoice 1")));
        QVERIFY(reread->pageText(1).contains(QStringLiteral("Paid on 12.01.2026")));
        const QString qpdf = pdftest::tool(QStringLiteral("qpdf"));
        if (!qpdf.isEmpty()) {
            int exitCode = -1;
            const QByteArray output = pdftest::run(qpdf, {QStringLiteral("--check"), path}, &exitCode);
            QVERIFY2(exitCode == 0, output.constData());
        }
        const QRect area = billPagesStampArea();
        for (int page = 1; page <= 2; ++page) {
            QImage image = pdftest::pdftoppm(path, page, 72, folder.path());
            if (image.isNull())
                image = reread->renderPage(page - 1, 72);
            const BillPagesRedCount red = billPagesRed(image, area);
            QVERIFY2(red.inside > 500, qPrintable(QStringLiteral("page %1: %2").arg(page).arg(red.inside)));
            QCOMPARE(red.outside, 0);
        }
    }
};

ZV_TEST_CLASS(TestBillPages)
#include "tst_BillPages.moc"
