// A bank's text message as a one-page A4 PDF: the title and the body laid out as plain text (markup is shown,
// never interpreted), indented 50 points, and cut at the page's foot when too long.
#include "TestMain.h"

#include "bills/ZVNBankAdviceAsPDF.h"
#include "platform/PdfDocument.h"

#include <QTest>

class tst_BankAdvicePdf : public QObject
{
    Q_OBJECT

private slots:
    void onePageOfPlainText_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("title and body") << "Interest rates" << "From 1 April the rate is 0.5 %." << "From 1 April";
        QTest::newRow("markup stays text") << "<b>Notice</b>" << "<img src=x>&amp; <i>done</i>" << "<b>Notice</b>";
        QTest::newRow("no title") << QString() << "Only a body" << "Only a body";
        QTest::newRow("nothing") << QString() << QString() << QString();
        QTest::newRow("too long") << "Long" << QString("A line of the message.\n").repeated(400) << "Long";
    }
    void onePageOfPlainText()
    {
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(QString, expected);
        const ZVNBankAdviceAsPDF advice(title, body);
        QString error;
        const auto pdf = PdfDocument::fromData(advice.pdfData(), &error);
        QVERIFY2(pdf, qPrintable(error));
        QCOMPARE(pdf->pageCount(), 1);
        QCOMPARE(pdf->pageSize(0).toSize(), QSize(595, 842));
        const QString text = pdf->pageText(0);
        if (expected.isEmpty()) {
            QVERIFY(text.trimmed().isEmpty());
            return;
        }
        QVERIFY2(text.contains(expected), qPrintable(text.left(200)));
        if (body.contains(QLatin1String("<img")))
            QVERIFY(text.contains(QLatin1String("&amp;")));
        const auto found = pdf->findFirst(expected);
        QVERIFY(found);
        // Indented 50 points from the left edge.
        QVERIFY2(found->bounds.left() >= 49 && found->bounds.left() < 60, qPrintable(QString::number(found->bounds.left())));
        if (title.isNull()) {
            // Two empty lines stand before the body.
            QVERIFY(found->bounds.top() > 20);
        }
    }
};

ZV_TEST_CLASS(tst_BankAdvicePdf)
#include "tst_BankAdvicePdf.moc"
