// Printed statements: pages broken before the entry that would fill the table, an entry longer than a
// page going on over the next ones (no blank page, no line lost), the period named earlier date first,
// and the PDF read back by pdftotext and checked by qpdf.
#include "TestMain.h"
#include "bills/ZVNBankEntriesPrintController.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

using PrintRow = ZVNBankEntriesPrintController::Row;

PrintRow printTestRow(int lines, const char* amount = "-10.00", int day = 1)
{
    QStringList text;
    for (int i = 1; i <= lines; ++i)
        text << QStringLiteral("line %1").arg(i);
    return {QDateTime(QDate(2026, 3, day), QTime(0, 0)), QDateTime(QDate(2026, 3, day), QTime(0, 0)),
            text.join(QLatin1Char('\n')), Decimal::fromString(QString::fromLatin1(amount)),
            Decimal::fromString(QStringLiteral("100.00"))};
}

// Each page as the entries' line counts, "+" for a piece that goes on from the page before.
QStringList printTestLayout(const ZVNBankEntriesPrintController& printed)
{
    QStringList pages;
    for (const auto& page : printed.pages()) {
        QStringList pieces;
        for (const auto& piece : page)
            pieces << (piece.firstLine > 0 ? QStringLiteral("+") : QString()) + QString::number(piece.lineCount);
        pages << pieces.join(QLatin1Char(' '));
    }
    return pages;
}

} // namespace

class StatementsPrinting : public QObject
{
    Q_OBJECT

private slots:
    void pagination_data()
    {
        QTest::addColumn<QList<int>>("lines");
        QTest::addColumn<QStringList>("pages");
        QTest::newRow("53 lines fit alone") << QList<int>{53} << QStringList{"53"};
        QTest::newRow("one more line goes over") << QList<int>{53, 1} << QStringList{"53", "1"};
        // 43 lines (518) and 10 lines (122) make 640; one more line would make 654.
        QTest::newRow("break before reaching the table") << QList<int>{43, 10, 1} << QStringList{"43 10", "1"};
        // 48 lines (578) and four one-line entries make 634; the fifth would make exactly 648.
        QTest::newRow("a total of exactly 648 breaks")
            << QList<int>{48, 1, 1, 1, 1, 1} << QStringList{"48 1 1 1 1", "1"};
        QTest::newRow("54 lines go on, no blank page") << QList<int>{54} << QStringList{"53", "+1"};
        QTest::newRow("a long entry after a short one")
            << QList<int>{2, 120, 3} << QStringList{"2", "53", "+53", "+14 3"};
        QTest::newRow("no entries, no pages") << QList<int>{} << QStringList{};
    }
    void pagination()
    {
        QFETCH(QList<int>, lines);
        QFETCH(QStringList, pages);
        QList<PrintRow> rows;
        for (int count : lines)
            rows << printTestRow(count);
        const ZVNBankEntriesPrintController printed(rows, "Bank", "Holder", "CH56", {}, {});
        QCOMPARE(printTestLayout(printed), pages);
    }

    void pdfReadsBack()
    {
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (pdftotext.isEmpty())
            QSKIP("pdftotext not installed");
        QList<PrintRow> rows{printTestRow(2, "-1234.50", 2), printTestRow(60, "500.00", 3)};
        rows[0].detailedText = QStringLiteral("Miete März\nHausverwaltung");
        // Given newest first, the period still reads earlier date first.
        const ZVNBankEntriesPrintController printed(rows, QStringLiteral("Test Bank"), QStringLiteral("Muster"),
                                                    QStringLiteral("CH56 0483 5012 3456 7800 9"),
                                                    QDateTime(QDate(2026, 3, 31), QTime()),
                                                    QDateTime(QDate(2026, 3, 1), QTime()));
        QString error;
        const QByteArray pdf = printed.pdfDocument(&error);
        QVERIFY2(!pdf.isEmpty(), qPrintable(error));
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("s.pdf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pdf);
        file.close();
        QProcess text;
        text.start(pdftotext, {QStringLiteral("-layout"), path, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(30000));
        const QString read = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(read.contains(QStringLiteral("Miete März")), qPrintable(read));
        QVERIFY(read.contains(QStringLiteral("-1'234.50")));
        QVERIFY(read.indexOf(QStringLiteral("01.03.2026")) < read.indexOf(QStringLiteral("31.03.2026")));
        QVERIFY(read.contains(QStringLiteral("line 60")));
        QVERIFY(read.contains(QStringLiteral("3 / 3"))); // the short entry, then 53 and 7 lines of the long one
        const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
        if (!qpdf.isEmpty())
            QCOMPARE(QProcess::execute(qpdf, {QStringLiteral("--check"), path}), 0);
    }
};

ZV_TEST_CLASS(StatementsPrinting)
#include "tst_StatementsPrinting.moc"
