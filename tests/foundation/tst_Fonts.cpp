#include "TestMain.h"

#include "foundation/ImageConversions.h"
#include "foundation/ZVNColors.h"
#include "foundation/ZVNFonts.h"

#include <QFontInfo>
#include <QtTest>

class FontsAndColors : public QObject
{
    Q_OBJECT
private slots:
    void facesLoadFromTheirFiles_data()
    {
        QTest::addColumn<int>("face");
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("bold");
        QTest::newRow("regular") << int(ZVNFace::HelveticaNeue) << "Nimbus Sans" << false;
        QTest::newRow("bold") << int(ZVNFace::HelveticaNeueBold) << "Nimbus Sans" << true;
        QTest::newRow("condensed bold")
            << int(ZVNFace::HelveticaNeueCondensedBold) << "Nimbus Sans Narrow" << true;
        QTest::newRow("system") << int(ZVNFace::System) << "DejaVu Sans" << false;
        QTest::newRow("code line") << int(ZVNFace::CodeLine) << "OCR B" << false;
    }
    void facesLoadFromTheirFiles()
    {
        QFETCH(int, face);
        QFETCH(QString, family);
        QFETCH(bool, bold);
        const auto zvnFace = ZVNFace(face);
        QVERIFY2(ZVNFonts::isFaceLoaded(zvnFace), "font file missing: run scripts/setup");
        QVERIFY(ZVNFonts::familyForFace(zvnFace).startsWith(family));
        // The matcher must land on the loaded face (with its foundry where several are installed).
        const QFont font = ZVNFonts::fontWithFace(zvnFace, 13);
        const QFontInfo info(font);
        QCOMPARE(info.family(), ZVNFonts::familyForFace(zvnFace));
        QCOMPARE(info.bold(), bold);
        QCOMPARE(info.pixelSize(), 13);
    }

    void namedFontsHaveTheirSizesAndAreShared_data()
    {
        QTest::addColumn<const QFont*>("font");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("bold");
        QTest::newRow("list") << &ZVNFonts::zolVanListFontStandard() << 13 << false;
        QTest::newRow("list bold") << &ZVNFonts::zolVanListFontBold() << 13 << true;
        QTest::newRow("print list") << &ZVNFonts::zolVanPrintListFont() << 9 << false;
        QTest::newRow("drawer label") << &ZVNFonts::zolVanDrawerLabelFont() << 12 << false;
        QTest::newRow("qr label") << &ZVNFonts::zolVanQRBillLabelFont() << 11 << true;
        QTest::newRow("qr body") << &ZVNFonts::zolVanQRBillBodyFont() << 11 << false;
        QTest::newRow("bank advice title") << &ZVNFonts::zolVanBankAdviceTitleFont() << 14 << true;
        QTest::newRow("stamp") << &ZVNFonts::zolVanStampFont() << 9 << true;
    }
    void namedFontsHaveTheirSizesAndAreShared()
    {
        QFETCH(const QFont*, font);
        QFETCH(int, size);
        QFETCH(bool, bold);
        QCOMPARE(font->pixelSize(), size);
        QCOMPARE(font->bold(), bold);
        QCOMPARE(&ZVNFonts::zolVanListFontStandard(), &ZVNFonts::zolVanListFontStandard());
    }

    void colorsAreExact()
    {
        QCOMPARE(ZVNColors::colorWithRGBRedGreenBlueAlpha(255, 0, 0, 0.5), QColor::fromRgbF(1, 0, 0, 0.5));
        QCOMPARE(ZVNColors::zvnSummarySlipBackgroundColor(), QColor(190, 190, 190));
        QCOMPARE(ZVNColors::zvnDueColor(), QColor(255, 159, 0));
        QCOMPARE(ZVNPaletteColors::knYellowColor(), QColor(198, 145, 65));
        QCOMPARE(ZVNPaletteColors::knGrayColor(), QColor(77, 77, 77));
        // Colours keep 16 bits a component.
        const auto near = [](float actual, float expected) { return qAbs(actual - expected) < 1e-4f; };
        QVERIFY(near(ZVNColors::zvnBlueListColor().redF(), 0.87f));
        QVERIFY(near(ZVNColors::zvnButtonColor().greenF(), 0.5546875f));
        QVERIFY(near(ZVNColors::zvnLightGrayLineColor().blueF(), 0.94f));
        QVERIFY(near(ZVNColors::zvnFocusRing3Color().greenF(), 0.60f));
        const QGradientStops& pressed = ZVNColors::zvnButtonBarGradientPressed();
        QCOMPARE(pressed.size(), 2);
        QCOMPARE(pressed.first().second, ZVNColors::zvnButtonBarGradiantToColor());
        QCOMPARE(pressed.last().second, ZVNColors::zvnButtonBarGradiantFromColor());
    }

    void resizedImageHasExactPixelsAndKeepsAlpha()
    {
        QImage source(10, 10, QImage::Format_ARGB32);
        source.fill(QColor(0, 0, 255, 128));
        const QImage resized = ZVNImage::resizedImageToPixelDimensions(source, QSize(33, 7));
        QCOMPARE(resized.size(), QSize(33, 7));
        QCOMPARE(resized.format(), QImage::Format_RGBA8888);
        // Copied, not blended over anything: the half-transparent blue stays so.
        const QColor pixel = resized.pixelColor(16, 3);
        QVERIFY(qAbs(pixel.alpha() - 128) <= 1);
        QVERIFY(qAbs(pixel.blue() - 255) <= 2);
        QVERIFY(ZVNImage::resizedImageToPixelDimensions(QImage(), QSize(4, 4)).isNull());
    }

    void backgroundColorFlattensTransparency()
    {
        QImage source(4, 2, QImage::Format_ARGB32);
        source.fill(Qt::transparent);
        source.setPixelColor(0, 0, QColor(0, 0, 0));
        const QImage flat = ZVNImage::ciImageWithBackgroundColor(source, Qt::white);
        QCOMPARE(flat.size(), source.size());
        QVERIFY(!flat.hasAlphaChannel());
        QCOMPARE(flat.pixelColor(0, 0), QColor(0, 0, 0));
        QCOMPARE(flat.pixelColor(3, 1), QColor(255, 255, 255));
        QVERIFY(ZVNImage::ciImageWithBackgroundColor(QImage(), Qt::white).isNull());
    }
};

ZV_TEST_CLASS(FontsAndColors)
#include "tst_Fonts.moc"
