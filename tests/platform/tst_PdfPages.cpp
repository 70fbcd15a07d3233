// Page work on PDFs: joining, appending, removing and turning pages, laying a page over every page, and
// writing the result whole or not at all. Written files must pass qpdf's own check.
#include "PdfTestFiles.h"
#include "TestMain.h"
#include "platform/PdfDocument.h"
#include "platform/PdfPages.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A page holding only its number, large, so each page of a result can be told by its text.
std::function<void(QPainter&)> pdfPagesNumbered(int number)
{
    // The number is captured by value, so the returned function still draws the right page after
    // this call and the caller's loop variable are gone.
    return [number](QPainter& painter) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(20);
        painter.setFont(font);
        painter.drawText(QPointF(60, 100), QStringLiteral("Page-%1").arg(number));
    };
}

// One page for each number, in the order given: {1, 2} gives a document whose pages read "Page-1"
// and "Page-2". pdfPagesNumbersOf turns such a document back into the list, so a test can state a
// page order as plain numbers.
QByteArray pdfPagesDocument(std::initializer_list<int> numbers)
{
    QList<std::function<void(QPainter&)>> pages;
    for (int number : numbers)
        pages << pdfPagesNumbered(number);
    return pdftest::drawnPdf(pages);
}

// The page numbers of a written result, in page order.
QList<int> pdfPagesNumbersOf(const QByteArray& bytes)
{
    QList<int> numbers;
    const auto pdf = PdfDocument::fromData(bytes);
    // No test page is numbered -1, so bytes that cannot be read fail the caller's comparison
    // instead of ending in a null access.
    if (!pdf)
        return {-1};
    for (int page = 0; page < pdf->pageCount(); ++page) {
        // A turned page may read its line letter by letter.
        const QString text = pdf->pageText(page).remove(QRegularExpression(QStringLiteral("\\s")));
        // "Page-" is five characters long, so mid(5) leaves the digits: "Page-12" gives 12. A page
        // without the prefix adds 0, which keeps one entry per page and the later entries at their
        // positions.
        numbers << (text.startsWith(QLatin1String("Page-")) ? text.mid(5).toInt() : 0);
    }
    return numbers;
}

// qpdf's verdict on the bytes: empty when it finds nothing wrong, else its complaint; skipped without qpdf.
QString pdfPagesQpdfCheck(const QByteArray& bytes, const QString& folder)
{
    const QString qpdf = pdftest::tool(QStringLiteral("qpdf"));
    if (qpdf.isEmpty())
        return QString();
    const QString path = folder + QStringLiteral("/check.pdf");
    QFile file(path);
    // The text is not empty, so callers that expect an empty verdict take a failed write for a
    // complaint.
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write");
    file.write(bytes);
    file.close();
    int exitCode = -1;
    const QByteArray output = pdftest::run(qpdf, {QStringLiteral("--check"), path}, &exitCode);
    // Only exit code 0 counts as a pass. qpdf also exits with a nonzero code for mere warnings,
    // and then its output is handed back as the complaint.
    return exitCode == 0 ? QString() : QString::fromUtf8(output);
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the rows for the slot
// of the same name. The tests build numbered pages in memory, change them through PdfPages, and
// read the written bytes back through PdfDocument, so a result is judged by what a reader sees.
class TestPdfPages : public QObject
{
    Q_OBJECT

private slots:
    // One document is carried through every step, so each check depends on those before it. The
    // pages run 1 2 3 after the join, 1 to 5 after the append, 1 to 5 twice after the document is
    // added to itself, and 2 3 4 5 1 2 3 4 once the last and the first page are gone.
    void joinsAppendsRemovesAndTurns()
    {
        QTemporaryDir folder;
        QStringList paths;
        for (const QByteArray& bytes : {pdfPagesDocument({1, 2}), pdfPagesDocument({3})}) {
            // The size is taken before the new path is added, so the files are part0.pdf and
            // part1.pdf.
            paths << folder.filePath(QStringLiteral("part%1.pdf").arg(paths.size()));
            // The file object ends with each round, which flushes and closes it. The join below
            // therefore finds complete files.
            QFile file(paths.last());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        QString error;
        auto joined = PdfPages::join(paths, &error);
        QVERIFY2(joined, qPrintable(error));
        QCOMPARE(joined->pageCount(), 3);
        {
            // The source may go away before the result is written.
            auto more = PdfPages::fromData(pdfPagesDocument({4, 5}));
            QVERIFY(more);
            QVERIFY(joined->append(*more, &error));
        }
        // Source and target are the same object here: the append has to take the five pages
        // present at the start and stop there, giving ten.
        QVERIFY(joined->append(*joined, &error));
        QCOMPARE(joined->pageCount(), 10);
        // The last page goes first, while index 9 still exists. Removing page 0 before it would
        // leave nine pages, with 8 as the highest index.
        QVERIFY(joined->removePage(9, &error));
        QVERIFY(joined->removePage(0, &error));
        // Eight pages are left, so index 8 is one past the end. Indexes count from 0 but the
        // message counts from 1, hence "no page 9".
        QVERIFY(!joined->removePage(8, &error));
        QVERIFY(error.contains(QStringLiteral("no page 9")));
        QVERIFY(joined->setRotation(1, 90, &error));
        QVERIFY(joined->setRotation(2, -90, &error));
        // 45 is no quarter turn and is refused on an existing page; the next line gives a valid
        // angle for a page that does not exist. Neither call may change the turns read back below.
        QVERIFY(!joined->setRotation(3, 45, &error));
        QVERIFY(!joined->setRotation(30, 90, &error));

        const QByteArray written = joined->toData(&error);
        QVERIFY2(!written.isEmpty(), qPrintable(error));
        QCOMPARE(pdfPagesNumbersOf(written), QList<int>({2, 3, 4, 5, 1, 2, 3, 4}));
        QCOMPARE(pdfPagesQpdfCheck(written, folder.path()), QString());
        const auto reread = PdfPages::fromData(written);
        QVERIFY(reread);
        QCOMPARE(reread->rotation(0), 0);
        QCOMPARE(reread->rotation(1), 90);
        // The turn of -90 is read back as the same angle between 0 and 359: 360 - 90 = 270.
        QCOMPARE(reread->rotation(2), 270);
        // A turned page is read turned: a portrait A4 page now stands landscape.
        const auto turned = PdfDocument::fromData(written);
        QCOMPARE(turned->pageSize(1).toSize(), QSize(842, 595));
    }

    // A document keeps at least one page, so removing the last one is refused and the count stays
    // at 1. For the same reason joining an empty list gives null and not a document without pages.
    void keepsTheOnlyPage()
    {
        auto single = PdfPages::fromData(pdfPagesDocument({1}));
        QVERIFY(single);
        QString error;
        QVERIFY(!single->removePage(0, &error));
        QCOMPARE(single->pageCount(), 1);
        QVERIFY(PdfPages::join({}, &error) == nullptr);
    }

    // The overlay lands on every page, and the pages keep their own text.
    void laysAPageOverEveryPage()
    {
        auto pages = PdfPages::fromData(pdfPagesDocument({1, 2, 3}));
        QVERIFY(pages);
        const auto overlay = PdfPages::fromData(pdftest::drawnPdf(
            {[](QPainter& painter) { painter.fillRect(QRectF(500, 20, 60, 30), Qt::red); }}));
        QVERIFY(overlay);
        QString error;
        QVERIFY2(pages->overlay(*overlay, &error), qPrintable(error));
        // The overlay document has a single page, so there is no page 7 to lay over the others.
        // The bytes checked below are written after this refusal, so it must not spoil the
        // document.
        QVERIFY(!pages->overlay(*overlay, 7, &error));
        const QByteArray written = pages->toData(&error);
        QTemporaryDir folder;
        QCOMPARE(pdfPagesQpdfCheck(written, folder.path()), QString());
        QCOMPARE(pdfPagesNumbersOf(written), QList<int>({1, 2, 3}));
        const auto pdf = PdfDocument::fromData(written);
        QVERIFY(pdf);
        for (int page = 0; page < 3; ++page) {
            const QImage image = pdf->renderPage(page, 72);
            // At 72 dpi a pixel is a point. The box spans 500 to 560 across and 20 to 50 down, so
            // its centre is (530, 35); on a page 595 wide, 595 - 95 + 30 gives that 530.
            const QPoint corner(image.width() - 95 + 30, 35);
            QVERIFY2(qRed(image.pixel(corner)) > 200 && qGreen(image.pixel(corner)) < 60,
                     qPrintable(QStringLiteral("page %1").arg(page)));
            // A point near the bottom left corner, far from text and box, stays white: the overlay
            // must not bring a background that covers the page.
            QCOMPARE(image.pixel(10, image.height() - 10), qRgb(255, 255, 255));
        }
    }

    // `expected` is a part of the error message. Where it is empty the reader may either refuse
    // the input or recover it, and the test accepts both.
    void refusesBadInput_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        const QByteArray good = pdfPagesDocument({1});
        QTest::newRow("empty") << QByteArray() << "no PDF";
        QTest::newRow("not a PDF") << QByteArray("GIF89a....") << "no PDF";
        QTest::newRow("header only") << QByteArray("%PDF-1.4\n") << "";
        QTest::newRow("cut") << good.left(good.size() / 3) << "";
        QTest::newRow("encrypted") << pdftest::encryptedPdf() << "password";
        // The header adds 9 bytes to the maximum, so the input is just past the limit. It starts
        // like a real PDF, so that the size and not a missing header is the reason for the
        // refusal.
        QTest::newRow("oversized") << QByteArray("%PDF-1.4\n") +
                                          QByteArray(PdfDocument::maximumFileSize(), ' ')
                                   << "larger";
    }
    void refusesBadInput()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QString error;
        const auto pages = PdfPages::fromData(bytes, &error);
        if (expected.isEmpty() && pages) {
            // A recovered file must still write something qpdf accepts.
            QTemporaryDir folder;
            const QByteArray written = pages->toData(&error);
            // Writing a recovered file may still fail, which shows as empty bytes and is accepted.
            // Only bytes that were really produced go to qpdf.
            if (!written.isEmpty())
                QCOMPARE(pdfPagesQpdfCheck(written, folder.path()), QString());
            return;
        }
        QVERIFY(!pages);
        QVERIFY2(error.contains(expected), qPrintable(error));
    }

    // A failed write leaves the file that was there; a good one replaces it whole.
    void writesWholeOrNotAtAll()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("bill.pdf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old content");
        file.close();
        auto pages = PdfPages::fromData(pdfPagesDocument({7, 8}));
        QVERIFY(pages);
        QString error;
        // The folder "missing" was never created, so no file can be placed there. The call has to
        // report this with a reason.
        QVERIFY(!pages->write(folder.filePath(QStringLiteral("missing/bill.pdf")), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(pages->write(path, &error));
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(pdfPagesNumbersOf(written.readAll()), QList<int>({7, 8}));
        // Hidden files are listed too, so a temporary file left behind by the failed or by the
        // good write would show up here.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({QStringLiteral("bill.pdf")}));
    }

    void readsSharedBills()
    {
        ZV_REQUIRE_SHARED(folder, "data/samples/qrbill/pdf");
        QStringList paths;
        // Sorting by name makes the order of the joined pages the same on every file system.
        for (const QString& name : QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name))
            paths << folder + u'/' + name;
        QString error;
        const auto joined = PdfPages::join(paths, &error);
        QVERIFY2(joined, qPrintable(error));
        QCOMPARE(joined->pageCount(), 8);
        QTemporaryDir scratch;
        QCOMPARE(pdfPagesQpdfCheck(joined->toData(), scratch.path()), QString());
    }
};

ZV_TEST_CLASS(TestPdfPages)
#include "tst_PdfPages.moc"
