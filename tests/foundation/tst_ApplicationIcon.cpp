#include "TestMain.h"
#include "foundation/ApplicationIcon.h"

#include <QTest>

class TestApplicationIcon : public QObject
{
    Q_OBJECT
private slots:
    void drawsAtEverySize_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("menu") << 16;
        QTest::newRow("sheet") << 64;
        QTest::newRow("default") << 256;
        QTest::newRow("high resolution") << 512;
    }
    void drawsAtEverySize()
    {
        QFETCH(int, size);
        const QImage icon = applicationIcon(size);
        QCOMPARE(icon.size(), QSize(size, size));
        QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);                  // the surround stays transparent
        QCOMPARE(qAlpha(icon.pixel(size / 2, size / 10)), 255); // the tile
        // The slip is white paper on the blue tile.
        const QColor paper = icon.pixelColor(size * 70 / 100, size * 72 / 100);
        QVERIFY2(paper.lightness() > 230, qPrintable(paper.name()));
        const QColor tile = icon.pixelColor(size / 2, size * 90 / 100);
        QVERIFY2(tile.blue() > tile.red() + 60, qPrintable(tile.name()));
    }

    void sameDrawingEveryTime()
    {
        QCOMPARE(applicationIcon(48), applicationIcon(48));
        QCOMPARE(applicationIcon().size(), QSize(256, 256));
    }

    void noSizeNoIcon()
    {
        QVERIFY(applicationIcon(0).isNull());
        QVERIFY(applicationIcon(-5).isNull());
    }
};

ZV_TEST_CLASS(TestApplicationIcon)
#include "tst_ApplicationIcon.moc"
