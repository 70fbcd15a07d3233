// The PDF view (sizes at scale 1 and 2, fit, navigation, stamps on screen and in print) and the code-line
// sheet (refusal with its message, a typed code line, a scanned QR text line by line, cancel).
#include "PdfTestFiles.h"
#include "TestMain.h"
#include "bills/ZVNPDFDocument.h"
#include "bills/ui/ZVNManualOpticalReaderWindowController.h"
#include "bills/ui/ZVNPDFView.h"
#include "foundation/Localization.h"
#include "platform/PdfDocument.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds the PDF in memory, one function per page, and hands the released pointer to a shared one
// that then owns it. The page text is drawn with the painter's default black pen, so red pixels
// found later can only come from a stamp.
std::shared_ptr<ZVNPDFDocument> billViewsDocument(int pages)
{
    QList<std::function<void(QPainter&)>> drawn;
    for (int page = 0; page < pages; ++page)
        drawn << [page](QPainter& painter) {
            painter.drawText(QPointF(60, 400), QStringLiteral("Page %1").arg(page + 1));
        };
    return std::shared_ptr<ZVNPDFDocument>(ZVNPDFDocument::fromData(pdftest::drawnPdf(drawn)).release());
}

// Counts pixels clearly redder than they are green or blue. White fails on green and blue, black
// fails on red, and no grey passes because its three channels are equal; a pale edge such as 255,
// 160, 160 still counts.
int billViewsRedPixels(const QImage& image)
{
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            red += qRed(pixel) > 200 && qGreen(pixel) < 170 && qBlue(pixel) < 170;
        }
    return red;
}

// Gives an empty string when the shared data is absent or cannot be read, which the caller takes
// as the sign to skip.
QString billViewsSwissPayload()
{
    const QString path =
        zvtest::sharedDataPath(QStringLiteral("data/samples/qrbill/sprain_qrcodes/qr-minimal-setup.txt"));
    QFile file(path);
    return path.isNull() || !file.open(QIODevice::ReadOnly) ? QString() : QString::fromUtf8(file.readAll());
}

} // namespace

class TestBillViews : public QObject
{
    Q_OBJECT

private slots:
    void showsPagesAtScaleAndNavigates()
    {
        ZVNPDFView view;
        view.resize(700, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const auto document = billViewsDocument(3);
        // Pages count from 0, so this stamps the second of three, the only one that may show red.
        document->page(1).setStampText(QStringLiteral("Paid 12.01.2026"));
        view.setDocument(document);
        view.actualSize();
        // 595 by 842 is A4 in points, so scale 1 means one pixel for each point.
        QCOMPARE(view.pageRect(0).size(), QSize(595, 842));
        view.setScale(2);
        QCOMPARE(view.pageRect(2).size(), QSize(1190, 1684));
        // A scale beyond the limit is cut down to the maximum, not refused.
        view.setScale(1000);
        QCOMPARE(view.scale(), ZVNPDFView::maximumScale());
        view.fitToWidth();
        QVERIFY(view.fitsWidth());
        // The fitted page must be 20 to 30 pixels narrower than the viewport: with 680 pixels to
        // fill, 650 to 660 pass. A page left at the maximum scale would fail here.
        QVERIFY(view.pageRect(0).width() <= view.viewport()->width() - 20);
        QVERIFY(view.pageRect(0).width() >= view.viewport()->width() - 30);

        view.actualSize();
        view.goToPage(2);
        QCOMPARE(view.currentPage(), 2);
        view.previousPage();
        QCOMPARE(view.currentPage(), 1);
        // The stamp of page 2 is on screen; page 1 has none.
        QVERIFY(billViewsRedPixels(view.viewport()->grab().toImage()) > 300);
        view.goToPage(0);
        QCOMPARE(view.currentPage(), 0);
        // At scale 1 a page is 842 pixels high and the view only 600, so the top of the first page
        // fills it and the stamped page stays out of sight.
        QCOMPARE(billViewsRedPixels(view.viewport()->grab().toImage()), 0);
        QTest::keyClick(&view, Qt::Key_End);
        QCOMPARE(view.currentPage(), 2);
    }

    // Printed through Qt's print support into a PDF: every page, the stamp with them.
    void printsPagesWithTheirStamps()
    {
        const auto document = billViewsDocument(2);
        document->setStampTextOnEveryPage(QStringLiteral("Paid"));
        ZVNPDFView view;
        view.setDocument(document);
        QTemporaryDir folder;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        // Replaces the 1200 dpi that HighResolution gives PDF output.
        printer.setResolution(150);
        printer.setOutputFileName(folder.filePath(QStringLiteral("printed.pdf")));
        QVERIFY(view.print(&printer));
        const auto printed = PdfDocument::open(folder.filePath(QStringLiteral("printed.pdf")));
        QVERIFY(printed);
        QCOMPARE(printed->pageCount(), 2);
        // Looks at the second page, so a stamp printed on the first page alone would not pass.
        QVERIFY(billViewsRedPixels(printed->renderPage(1, 36)) > 50);
        // Without a document, print() reports failure even though the printer is set up.
        ZVNPDFView empty;
        QVERIFY(!empty.print(&printer));
    }

    // Pictures for the notes, written only when ZV_SCREENSHOT_DIR is set: a stamped published bill in the
    // view at scale 1 and 2, and the code-line sheet with its message.
    void screenshots()
    {
        const QString folder = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("ZV_SCREENSHOT_DIR is not set");
        ZV_REQUIRE_SHARED(bill, "data/samples/qrbill/pdf/manuelbl_a4bill_ex1.pdf");
        std::shared_ptr<ZVNPDFDocument> document(ZVNPDFDocument::open(bill).release());
        QVERIFY(document);
        document->setStampTextOnEveryPage(
            QStringLiteral("Paid on 12.01.2026 from UBS CH93 0076 2011 6238 5295 7, CHF 199.95"));
        ZVNPDFView view;
        view.resize(760, 720);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setDocument(document);
        for (const double scale : {1.0, 2.0}) {
            view.setScale(scale);
            // The scroll range depends on the scale, so this follows setScale(). It centres the
            // page when it is wider than the view, as with 1190 pixels in 760; with no range to
            // scroll the value stays 0.
            view.horizontalScrollBar()->setValue((view.horizontalScrollBar()->maximum()) / 2);
            QVERIFY(view.grab().save(folder + QStringLiteral("/pdf-view-scale-%1.png").arg(int(scale))));
        }
        QWidget window;
        window.resize(640, 300);
        window.show();
        ZVNManualOpticalReaderWindowController sheet(&window);
        sheet.open();
        QTest::keyClicks(sheet.input(), QStringLiteral("0100003949753>31394"));
        QTest::keyClick(sheet.input(), Qt::Key_Return);
        QVERIFY(sheet.grab().save(folder + QStringLiteral("/code-line-sheet-error.png")));
    }

    void sheetRefusesWhatIsNoCodeLine_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("nothing") << "";
        QTest::newRow("too few digits") << "12345>";
        QTest::newRow("words") << "hello";
    }
    void sheetRefusesWhatIsNoCodeLine()
    {
        QFETCH(QString, typed);
        QWidget window;
        window.resize(700, 400);
        window.show();
        // Declared after the window, the sheet is destroyed first. In the other order a parent
        // window would try to delete a sheet that lives on the stack.
        ZVNManualOpticalReaderWindowController sheet(&window);
        int handled = 0;
        sheet.setHandler([&](ZVNOpticalPayments::TextKind, const QString&) { ++handled; });
        sheet.open();
        QTest::keyClicks(sheet.input(), typed);
        QTest::keyClick(sheet.input(), Qt::Key_Return);
        QVERIFY(sheet.isVisible());
        QCOMPARE(handled, 0);
        QCOMPARE(sheet.errorMessage()->text(), localizedMiscString(QStringLiteral("badOpticalReading")));
        // Refused text is cleared while the sheet stays open, so the next scan does not get
        // appended to it.
        QVERIFY(sheet.input()->toPlainText().isEmpty());
        sheet.cancel();
        QVERIFY(!sheet.isVisible());
        // A cancelled sheet ends with 0, an accepted one with 1. Cancelling also drops the
        // message, so it is not left over for the next opening.
        QCOMPARE(sheet.result(), 0);
        QVERIFY(sheet.errorMessage()->text().isEmpty());
    }

    // A hand scanner types the code line and Return; a QR text comes line by line and is taken whole.
    void sheetTakesScannedTexts()
    {
        QWidget window;
        window.show();
        // The same sheet is opened twice. Text left over from the code line would show up in front
        // of the payload in the last comparison.
        ZVNManualOpticalReaderWindowController sheet(&window);
        QList<std::pair<ZVNOpticalPayments::TextKind, QString>> handled;
        sheet.setHandler([&](ZVNOpticalPayments::TextKind kind, const QString& text) {
            handled.append({kind, text});
        });
        sheet.open();
        const QString line = QStringLiteral("0100003949753>210000000003139471430009017+ 010001628>");
        QTest::keyClicks(sheet.input(), line);
        // A complete code line is submitted by a plain Return, whereas the same key after a line
        // of QR text only starts a new line.
        QTest::keyClick(sheet.input(), Qt::Key_Return);
        QVERIFY(!sheet.isVisible());
        QCOMPARE(sheet.result(), 1);
        QCOMPARE(handled.size(), 1);
        QCOMPARE(handled.first().first, ZVNOpticalPayments::TextKind::CodingLine);
        QCOMPARE(handled.first().second, line);

        const QString payload = billViewsSwissPayload();
        // The code line has been checked by now, but the skip still marks the whole test as
        // skipped.
        if (payload.isEmpty())
            QSKIP("shared reference data not found");
        sheet.open();
        const QStringList lines = payload.split(u'\n');
        for (qsizetype index = 0; index < lines.size(); ++index) {
            QTest::keyClicks(sheet.input(), lines.at(index));
            // Return goes between lines only: three lines get two. A payload ending in a line
            // break splits into a last empty piece, so that break is typed as well.
            if (index + 1 < lines.size())
                QTest::keyClick(sheet.input(), Qt::Key_Return);
        }
        QVERIFY(sheet.isVisible());
        // Control with Return ends a text of several lines, and the handler gets it in one call,
        // not one per line.
        QTest::keyClick(sheet.input(), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(!sheet.isVisible());
        QCOMPARE(handled.size(), 2);
        QCOMPARE(handled.last().first, ZVNOpticalPayments::TextKind::SwissQR);
        QCOMPARE(handled.last().second, payload);
    }
};

ZV_TEST_CLASS(TestBillViews)
#include "tst_BillViews.moc"
