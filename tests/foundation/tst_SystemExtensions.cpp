#include "TestMain.h"
#include "foundation/CollectionExtensions.h"
#include "foundation/DataExtensions.h"
#include "foundation/DateExtensions.h"

#include <QTest>

class TestSystemExtensions : public QObject
{
    Q_OBJECT
private slots:
    // RFC 4648 section 10 vectors, both ways.
    void base64Vectors_data()
    {
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("f") << QByteArray("f") << QByteArray("Zg==");
        QTest::newRow("fo") << QByteArray("fo") << QByteArray("Zm8=");
        QTest::newRow("foo") << QByteArray("foo") << QByteArray("Zm9v");
        QTest::newRow("foob") << QByteArray("foob") << QByteArray("Zm9vYg==");
        QTest::newRow("fooba") << QByteArray("fooba") << QByteArray("Zm9vYmE=");
        QTest::newRow("foobar") << QByteArray("foobar") << QByteArray("Zm9vYmFy");
        QTest::newRow("high bytes") << QByteArray("\xff\xfe\x00\x80", 4) << QByteArray("//4AgA==");
    }
    void base64Vectors()
    {
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, encoded);
        QCOMPARE(base64EncodedData(plain), encoded);
        if (!encoded.isEmpty())
            QCOMPARE(dataWithBase64Data(encoded), plain);
    }

    void base64LenientDecoding_data()
    {
        QTest::addColumn<QByteArray>("encoded");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("too short") << QByteArray("YQ=") << QByteArray();
        QTest::newRow("not a multiple of 4") << QByteArray("YWJjZ") << QByteArray();
        // bytes outside the alphabet count as 0 instead of failing
        QTest::newRow("foreign byte") << QByteArray("Y*Jj") << QByteArray("`\x02\x63", 3);
    }
    void base64LenientDecoding()
    {
        QFETCH(QByteArray, encoded);
        QFETCH(QByteArray, expected);
        QCOMPARE(dataWithBase64Data(encoded), expected);
    }

    void sameDay_data()
    {
        QTest::addColumn<QDateTime>("a");
        QTest::addColumn<QDateTime>("b");
        QTest::addColumn<bool>("same");
        const QDate day(2024, 12, 31);
        QTest::newRow("two times of one day") << QDateTime(day, QTime(0, 1)) << QDateTime(day, QTime(23, 59)) << true;
        QTest::newRow("across midnight") << QDateTime(day, QTime(23, 59)) << QDateTime(day.addDays(1), QTime(0, 1)) << false;
        QTest::newRow("invalid other") << QDateTime(day, QTime(12, 0)) << QDateTime() << false;
    }
    void sameDay()
    {
        QFETCH(QDateTime, a);
        QFETCH(QDateTime, b);
        QFETCH(bool, same);
        QCOMPARE(isSameDayAsDate(a, b), same);
    }

    void compareWithKey_data()
    {
        QTest::addColumn<QVariantMap>("a");
        QTest::addColumn<QVariantMap>("b");
        QTest::addColumn<int>("expected");
        const QVariantMap none;
        const QVariantMap bern{{QStringLiteral("city"), QStringLiteral("Bern")}};
        const QVariantMap zug{{QStringLiteral("city"), QStringLiteral("Zug")}};
        const QVariantMap odd{{QStringLiteral("city"), QVariant::fromValue(QVariantList{1})}};
        QTest::newRow("both missing") << none << none << 0;
        QTest::newRow("only receiver has it") << bern << none << 1;
        QTest::newRow("only other has it") << none << bern << -1;
        QTest::newRow("ordered") << bern << zug << -1;
        QTest::newRow("reversed") << zug << bern << 1;
        QTest::newRow("same") << zug << zug << 0;
        QTest::newRow("other not comparable") << bern << odd << 1;
        QTest::newRow("neither comparable") << odd << odd << 0;
    }
    void compareWithKey()
    {
        QFETCH(QVariantMap, a);
        QFETCH(QVariantMap, b);
        QFETCH(int, expected);
        QCOMPARE(compareWithCityKey(a, b), expected);
    }

    void newLines()
    {
        const QString text = QStringLiteral("a b\r\nc\rd\ne");
        QStringList lines;
        QString current;
        for (QChar c : text) {
            if (isZvnNewLine(c)) {
                if (!current.isEmpty())
                    lines << current;
                current.clear();
            } else {
                current += c;
            }
        }
        lines << current;
        QCOMPARE(lines, (QStringList{QStringLiteral("a b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e")}));
    }
};

ZV_TEST_CLASS(TestSystemExtensions)
#include "tst_SystemExtensions.moc"
