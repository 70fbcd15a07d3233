#include "TestMain.h"
#include "platform/PdfDocument.h"

#include <QBuffer>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A line of text placed on a page of the test PDF: `x` is its left edge and `baseline` its baseline, both
// in points from the top left corner.
struct PdfTestLine
{
    int page;
    double x;
    double baseline;
    QString text;
};

// An A4 PDF at 72 dpi without margins, so that painter units are points.
QByteArray pdfTestDocument(const QList<PdfTestLine>& lines, int pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(10);
    painter.setFont(font);
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        for (const PdfTestLine& line : lines) {
            if (line.page == page)
                painter.drawText(QPointF(line.x, line.baseline), line.text);
        }
    }
    painter.end();
    return bytes;
}

// A PDF with the standard security handler whose check value matches no password: readers take it as
// protected by a user password.
QByteArray pdfTestEncryptedDocument()
{
    QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>",
        "<< /Filter /Standard /V 1 /R 2 /P -4 /O <" + QByteArray(64, 'a') + "> /U <" + QByteArray(64, 'b') +
            "> >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
           " /Root 1 0 R /Encrypt 4 0 R /ID [<0123456789abcdef0123456789abcdef> "
           "<0123456789abcdef0123456789abcdef>] >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

QString pdfTestWithoutBlanks(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

} // namespace

class TestPdfDocument : public QObject
{
    Q_OBJECT

private slots:
    void readsPagesTextsAndPositions()
    {
        const QByteArray bytes =
            pdfTestDocument({{0, 50, 100, QStringLiteral("Statement of account")},
                             {0, 50, 140, QStringLiteral("IBAN:")},
                             {0, 200, 140, QStringLiteral("CH93 0076 2011 6238 5295 7")},
                             {0, 50, 400, QStringLiteral("Total")},
                             {1, 50, 100, QStringLiteral("Second page with IBAN again")}},
                            2);
        QString error;
        const auto pdf = PdfDocument::fromData(bytes, &error);
        QVERIFY2(pdf, qPrintable(error));
        QCOMPARE(pdf->pageCount(), 2);
        QCOMPARE(pdf->pageSize(0).toSize(), QSize(595, 842));
        QVERIFY(pdf->pageSize(2).isEmpty());
        QVERIFY(pdf->pageText(0).contains(QStringLiteral("Statement of account")));
        QVERIFY(pdf->pageText(1).contains(QStringLiteral("Second page")));
        QVERIFY(!pdf->pageText(1).contains(QStringLiteral("Total")));
        QVERIFY(pdf->pageText(2).isNull());
        QVERIFY(pdf->pageText(-1).isNull());

        // Every occurrence, page by page, with its bounds where the text was drawn.
        const QList<PdfDocument::Match> ibans = pdf->find(QStringLiteral("IBAN"));
        QCOMPARE(ibans.size(), 2);
        QCOMPARE(ibans.at(0).page, 0);
        QCOMPARE(ibans.at(1).page, 1);
        const QRectF label = ibans.at(0).bounds;
        QVERIFY2(qAbs(label.left() - 50) < 1.5, qPrintable(QString::number(label.left())));
        QVERIFY(label.top() < 140 && label.bottom() > 132);

        // The band right of the label holds the rest of its line (the colon drawn with the label, then the
        // account) and nothing of the lines above or below.
        const QRectF band(label.right(), label.top(), 595 - label.right(), label.height());
        QCOMPARE(pdfTestWithoutBlanks(pdf->textInRect(0, band)), QStringLiteral(":CH9300762011623852957"));
        // A band left of the label's text is empty, and so is an empty rectangle (not the whole page).
        QCOMPARE(pdfTestWithoutBlanks(pdf->textInRect(0, QRectF(0, label.top(), 40, label.height()))),
                 QString());
        QCOMPARE(pdf->textInRect(0, QRectF()), QString());
        QVERIFY(pdf->textInRect(5, band).isNull());

        // Letter case counts unless asked otherwise; the first match is the one on the first page.
        QVERIFY(pdf->find(QStringLiteral("iban")).isEmpty());
        QCOMPARE(pdf->find(QStringLiteral("iban"), true).size(), 2);
        QVERIFY(!pdf->findFirst(QStringLiteral("Absent")));
        QVERIFY(!pdf->findFirst(QString()));
        const auto first = pdf->findFirst(QStringLiteral("IBAN"));
        QVERIFY(first);
        QCOMPARE(first->page, 0);
        QCOMPARE(first->bounds, label);
    }

    void opensAFile()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("doc.pdf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pdfTestDocument({{0, 20, 40, QStringLiteral("Hello")}}, 1));
        file.close();
        const auto pdf = PdfDocument::open(path);
        QVERIFY(pdf);
        QVERIFY(pdf->pageText(0).contains(QStringLiteral("Hello")));
    }

    void refusesBadInput_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        const QByteArray good = pdfTestDocument({{0, 20, 40, QStringLiteral("Hello")}}, 1);
        QTest::newRow("empty") << QByteArray() << "no PDF";
        QTest::newRow("not a PDF") << QByteArray("PK\x03\x04 a zip archive") << "no PDF";
        QTest::newRow("header only") << QByteArray("%PDF-1.4\n") << "damaged";
        QTest::newRow("cut in the middle") << good.left(good.size() / 3) << "";
        QTest::newRow("garbage after header")
            << QByteArray("%PDF-1.7\n") + QByteArray(4000, '\x8f') << "damaged";
        QTest::newRow("encrypted") << pdfTestEncryptedDocument() << "password";
    }

    void refusesBadInput()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QString error;
        const auto pdf = PdfDocument::fromData(bytes, &error);
        if (expected.isEmpty() && pdf) {
            // A reader may recover a cut file; then it must still answer without crashing.
            for (int page = 0; page < pdf->pageCount(); ++page)
                pdf->pageText(page);
            return;
        }
        QVERIFY(!pdf);
        QVERIFY2(error.contains(expected), qPrintable(error));
    }

    void refusesMissingAndOversizedFiles()
    {
        QTemporaryDir folder;
        QString error;
        QVERIFY(!PdfDocument::open(folder.filePath(QStringLiteral("absent.pdf")), &error));
        QVERIFY2(error.contains(QStringLiteral("does not exist")), qPrintable(error));
        QVERIFY(!PdfDocument::open(folder.path(), &error));
        QVERIFY2(error.contains(QStringLiteral("no file")), qPrintable(error));

        // A sparse file past the limit is refused from its size, without being read.
        const QString big = folder.filePath(QStringLiteral("big.pdf"));
        QFile file(big);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\n");
        QVERIFY(file.resize(PdfDocument::maximumFileSize() + 1));
        file.close();
        QVERIFY(!PdfDocument::open(big, &error));
        QVERIFY2(error.contains(QStringLiteral("larger than")), qPrintable(error));
    }
};

ZV_TEST_CLASS(TestPdfDocument)
#include "tst_PdfDocument.moc"
