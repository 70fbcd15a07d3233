#include "TestMain.h"
#include "connection/ZVNContentDisposition.h"

#include <QTest>

class TestContentDisposition : public QObject
{
    Q_OBJECT
private slots:
    // The examples of RFC 6266 (section 5) and RFC 5987, and headers the parser must refuse.
    void fileName_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QString>("expected");
        QTest::newRow("rfc6266 token") << QByteArray("Attachment; filename=example.html") << "example.html";
        QTest::newRow("rfc6266 quoted")
            << QByteArray("INLINE; FILENAME= \"an example.html\"") << "an example.html";
        QTest::newRow("rfc6266 ext utf-8")
            << QByteArray("attachment; filename*= UTF-8''%e2%82%ac%20rates") << QString::fromUtf8("€ rates");
        QTest::newRow("rfc6266 both")
            << QByteArray("attachment; filename=\"EURO rates\"; filename*=utf-8''%e2%82%ac%20rates")
            << QString::fromUtf8("€ rates");
        QTest::newRow("rfc5987 latin1")
            << QByteArray("attachment; filename*=iso-8859-1'en'%A3%20rates") << QString::fromUtf8("£ rates");
        QTest::newRow("quoted escapes") << QByteArray("attachment; filename=\"a\\\"b.txt\"") << "a\"b.txt";
        QTest::newRow("statement") << QByteArray("attachment; filename=\"20240131_CH93.sta\"")
                                   << "20240131_CH93.sta";
        QTest::newRow("climbing name kept raw")
            << QByteArray("attachment; filename=\"../../x\"") << "../../x";
        QTest::newRow("trailing semicolon") << QByteArray("attachment; filename=a.xml;") << "a.xml";
        QTest::newRow("no name") << QByteArray("attachment") << QString();
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("unclosed quote") << QByteArray("attachment; filename=\"abc") << QString();
        QTest::newRow("broken ext falls back")
            << QByteArray("attachment; filename*=utf-8''%zz; filename=b.txt") << "b.txt";
        QTest::newRow("bad utf-8 ext") << QByteArray("attachment; filename*=utf-8''%ff%fe") << QString();
        QTest::newRow("unknown charset") << QByteArray("attachment; filename*=koi8-r''%c1") << QString();
        QTest::newRow("garbage") << QByteArray("; ;=\"") << QString();
    }
    void fileName()
    {
        QFETCH(QByteArray, header);
        QFETCH(QString, expected);
        QCOMPARE(ZVNContentDisposition::fileName(header), expected);
    }
};

ZV_TEST_CLASS(TestContentDisposition)
#include "tst_ContentDisposition.moc"
