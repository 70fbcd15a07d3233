// The postal bank's XML notices rendered as PDF: what a reader of the PDF sees (pdftotext, pdfinfo) is the
// notice's heading and every text of its segments, on A4 pages that break without losing or repeating a
// line; texts that look like markup stay text; no readable notice gives no PDF and a reason; nothing is
// left in the temporary folder.
#include "TestMain.h"

#include "PdfTestFiles.h"
#include "connectors/postfinance/ZVNXML2PDF.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString xml2pdfFixture(const char* name)
{
    return QStringLiteral(ZV_TEST_DATA_DIR "/postfinance/") + QLatin1String(name);
}

// A notice of the bank's layout with the given segments inside AVIS, as UTF-8.
QByteArray noticeWithSegments(const QString& segments)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<IC xmlns:PF=\"http://www.post.ch/xml\"><AVIS>"
                           "<DTM><C507><D_2005 Value=\"193\"/><D_2380>20240315</D_2380></C507></DTM>"
                           "<SG1><RFF><C506><D_1153 Value=\"DM\"/><D_1154 Desc=\"Gutschriftsanzeige\">GA</D_1154>"
                           "</C506></RFF>"
                           "<RFF><C506><D_1153 Value=\"AAA\"/><D_1154>PF^2024^4711</D_1154></C506></RFF>"
                           "<RFF><C506><D_1153 Value=\"IBN\"/><D_1154>CH5609000000123456789</D_1154></C506></RFF>"
                           "</SG1>") +
            segments + QStringLiteral("</AVIS></IC>\n"))
        .toUtf8();
}

QString freeText(const QStringList& lines)
{
    QString segment = QStringLiteral("<FTX><D_4451 Value=\"AAI\"/><C108>");
    for (const QString& line : lines)
        segment += QStringLiteral("<D_4440>") + line + QStringLiteral("</D_4440>");
    return segment + QStringLiteral("</C108></FTX>");
}

} // namespace

class TestXML2PDF : public QObject
{
    Q_OBJECT

    QTemporaryDir folder_;
    QString pdftotext_;
    QString pdfinfo_;

    // The PDF as a file of the test's folder; null when it cannot be written.
    QString written(const QByteArray& pdf)
    {
        const QString path = folder_.filePath(QStringLiteral("notice.pdf"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(pdf) != pdf.size())
            return QString();
        return path;
    }

    // The PDF's text as pdftotext reads it in reading order, each run of white space one blank.
    QString textOf(const QByteArray& pdf)
    {
        const QString path = written(pdf);
        return path.isNull() ? QString()
                             : QString::fromUtf8(pdftest::run(pdftotext_, {path, QStringLiteral("-")})).simplified();
    }

    QString infoOf(const QByteArray& pdf)
    {
        const QString path = written(pdf);
        return path.isNull() ? QString() : QString::fromUtf8(pdftest::run(pdfinfo_, {path}));
    }

    static int pagesIn(const QString& info)
    {
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(folder_.isValid());
        pdftotext_ = pdftest::tool(QStringLiteral("pdftotext"));
        pdfinfo_ = pdftest::tool(QStringLiteral("pdfinfo"));
        if (pdftotext_.isEmpty() || pdfinfo_.isEmpty())
            QSKIP("pdftotext and pdfinfo (poppler-utils) are not installed");
    }

    // The fixture in the bank's code page: its heading, each free-text line, the amount with its currency
    // and the elements of the other segments appear, on one A4 page; the temporary folder stays empty.
    void noticeShowsHeadingAndSegments()
    {
        QTemporaryDir temporary;
        QVERIFY(temporary.isValid());
        const QByteArray oldTemporary = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temporary.path()));
        QString error = QStringLiteral("stale");
        const QByteArray pdf = ZVNXML2PDF::pdfDataFromXMLPath(xml2pdfFixture("notice_fees.xml"), &error);
        const QStringList left = QDir(temporary.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        qputenv("TMPDIR", oldTemporary);
        QVERIFY2(pdf.startsWith("%PDF"), qPrintable(error));
        QVERIFY(error.isEmpty());
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));

        const QString text = textOf(pdf);
        for (const QString& expected : {QString::fromUtf8("Belastungsanzeige Gebühren"), QStringLiteral("01.02.2024"),
                                        QStringLiteral("CH12 0900 0000 1234 5678 9"), QStringLiteral("PF 2024 000815"),
                                        QString::fromUtf8("Jahresgebühr Kontoführung 2024"),
                                        QStringLiteral("Belastet am 01.02.2024"),
                                        QString::fromUtf8("Freundliche Grüsse, Ihre Bank"),
                                        QStringLiteral("Belasteter Betrag: 1234.50 CHF"), QStringLiteral("Muster AG"),
                                        QString::fromUtf8("Zürich"), QStringLiteral("Valuta: 20240201")})
            QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" missing in: ") + text));
        // Free-text lines keep the file's order.
        QVERIFY(text.indexOf(QString::fromUtf8("Jahresgebühr")) < text.indexOf(QStringLiteral("Belastet am")));
        QVERIFY(text.indexOf(QStringLiteral("Belastet am")) < text.indexOf(QString::fromUtf8("Freundliche Grüsse")));

        const QString info = infoOf(pdf);
        QVERIFY2(info.contains(QStringLiteral("(A4)")), qPrintable(info));
        QCOMPARE(pagesIn(info), 1);
    }

    // A long notice goes on over several pages: every line is on exactly one of them, in order.
    void longNoticeBreaksPages()
    {
        QStringList lines;
        for (int index = 1; index <= 240; ++index)
            lines << QStringLiteral("Zeile %1 der Mitteilung").arg(index, 3, 10, QLatin1Char('0'));
        QString error;
        const QByteArray pdf = ZVNXML2PDF::pdfDataFromXMLData(noticeWithSegments(freeText(lines)), &error);
        QVERIFY2(!pdf.isEmpty(), qPrintable(error));
        QVERIFY(pagesIn(infoOf(pdf)) >= 3);
        const QString text = textOf(pdf);
        qsizetype previous = -1;
        for (const QString& line : lines) {
            QCOMPARE(text.count(line), 1);
            const qsizetype at = text.indexOf(line);
            QVERIFY2(at > previous, qPrintable(line));
            previous = at;
        }
    }

    // Texts of the file that look like markup or entities are shown as they stand; an entity the file
    // declares to read a local file reads nothing.
    void textsStayPlain_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("shown");
        QTest::newRow("tags") << QStringLiteral("&lt;b&gt;fett&lt;/b&gt; &lt;img src=\"x.png\"&gt;")
                              << QStringLiteral("<b>fett</b> <img src=\"x.png\">");
        QTest::newRow("html entity") << QStringLiteral("Betrag &amp;gt; 100 &amp;amp; mehr")
                                     << QStringLiteral("Betrag &gt; 100 &amp; mehr");
        QTest::newRow("cdata markup") << QStringLiteral("<![CDATA[<script>alert(1)</script>]]>")
                                      << QStringLiteral("<script>alert(1)</script>");
        QTest::newRow("stylesheet") << QStringLiteral("&lt;style&gt;body{display:none}&lt;/style&gt;sichtbar")
                                    << QStringLiteral("<style>body{display:none}</style>sichtbar");
    }
    void textsStayPlain()
    {
        QFETCH(QString, written);
        QFETCH(QString, shown);
        QString error;
        const QByteArray pdf =
            ZVNXML2PDF::pdfDataFromXMLData(noticeWithSegments(freeText({written, QStringLiteral("Ende")})), &error);
        QVERIFY2(!pdf.isEmpty(), qPrintable(error));
        const QString text = textOf(pdf);
        QVERIFY2(text.contains(shown), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Ende")));
    }

    void externalEntityReadsNothing()
    {
        QFile secret(folder_.filePath(QStringLiteral("secret.txt")));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write("GEHEIMNIS-4711");
        secret.close();
        QByteArray notice = noticeWithSegments(freeText({QStringLiteral("vorher &xxe; nachher")}));
        notice.replace("<IC ", "<!DOCTYPE IC [<!ENTITY xxe SYSTEM \"file://" + QFile::encodeName(secret.fileName()) +
                                   "\">]>\n<IC ");
        QString error;
        const QByteArray pdf = ZVNXML2PDF::pdfDataFromXMLData(notice, &error);
        QVERIFY2(!pdf.isEmpty(), qPrintable(error));
        const QString text = textOf(pdf);
        QVERIFY(text.contains(QStringLiteral("vorher")));
        QVERIFY(!text.contains(QStringLiteral("GEHEIMNIS")));
    }

    // No notice, no PDF: the reason says why.
    void noNoticeNoPdf_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("path");
        QTest::newRow("statement") << QByteArray() << xml2pdfFixture("statement.xml");
        QTest::newRow("missing file") << QByteArray() << xml2pdfFixture("no-such-notice.xml");
        QTest::newRow("empty") << QByteArray("") << QString();
        QTest::newRow("no xml") << QByteArray("%PDF-1.4 BEGIN_FILE") << QString();
        QTest::newRow("other xml") << QByteArray("<Document><AVIS_NOT/></Document>") << QString();
        QFile fixture(xml2pdfFixture("notice_fees.xml"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        const QByteArray whole = fixture.readAll();
        QTest::newRow("cut-off notice") << whole.left(whole.indexOf("<FTX>")) << QString();
        QTest::newRow("empty notice") << QByteArray("<IC><AVIS></AVIS></IC>") << QString();
        QTest::newRow("too large") << QByteArray(ZVNXML2PDF::maximumNoticeBytes + 1, ' ') << QString();
    }
    void noNoticeNoPdf()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, path);
        QString error;
        const QByteArray pdf = path.isEmpty() ? ZVNXML2PDF::pdfDataFromXMLData(data, &error)
                                              : ZVNXML2PDF::pdfDataFromXMLPath(path, &error);
        QVERIFY(pdf.isEmpty());
        QVERIFY(!error.isEmpty());
    }
};

ZV_TEST_CLASS(TestXML2PDF)
#include "tst_XML2PDF.moc"
