#include "TestMain.h"

#include "foundation/AttributedStrings.h"
#include "foundation/ZVNColors.h"
#include "foundation/ZVNFonts.h"

#include <QPainter>
#include <QtTest>

using StringFunction = AttributedText (*)(const QString&);

namespace {
AttributedText boldSystem(const QString& t)
{
    return boldSystemFontAttributedString(t, false);
}
AttributedText systemRight(const QString& t)
{
    return systemFontAttributedString(t, true);
}
AttributedText list(const QString& t)
{
    return listAttributedString(t, true, true);
}
AttributedText boldList(const QString& t)
{
    return boldListAttributedString(t, false);
}
AttributedText drawerLabel(const QString& t)
{
    return drawerLabelAttributedString(t, false);
}
AttributedText summaryLabel(const QString& t)
{
    return summaryLabelAttributedString(t, true);
}
AttributedText slipTitle(const QString& t)
{
    return slipTitleAttributedString(t, false);
}
AttributedText drawnBoldList(const QString& t)
{
    return drawnBoldListAttributedString(t, false);
}
AttributedText drawnList(const QString& t)
{
    return drawnListAttributedString(t, true);
}
AttributedText printLine(const QString& t)
{
    return printLineAttributedString(t, true);
}

// The leftmost and rightmost columns holding ink darker than the background.
QPair<int, int> inkColumns(const QImage& image)
{
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qGray(image.pixel(x, y)) < 160) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

QImage drawn(const AttributedText& text, const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    text.draw(painter, QRectF(QPointF(0, 0), size));
    return image;
}
} // namespace

class AttributedTexts : public QObject
{
    Q_OBJECT
private slots:
    void everyFunctionKeepsNullAndEmpty_data()
    {
        QTest::addColumn<StringFunction>("function");
        QTest::addColumn<QColor>("foreground");
        QTest::addColumn<bool>("rightAligned");
        const QColor none;
        QTest::newRow("bold system") << &boldSystem << ZVNColors::black() << false;
        QTest::newRow("system right") << &systemRight << ZVNColors::black() << true;
        QTest::newRow("list red right") << &list << ZVNColors::red() << true;
        QTest::newRow("bold list") << &boldList << ZVNColors::black() << false;
        QTest::newRow("drawer label") << &drawerLabel << ZVNColors::darkGray() << false;
        QTest::newRow("summary label right") << &summaryLabel << ZVNColors::darkGray() << true;
        QTest::newRow("slip title") << &slipTitle << ZVNColors::white() << false;
        QTest::newRow("drawn bold list") << &drawnBoldList << ZVNColors::black() << false;
        QTest::newRow("drawn list right") << &drawnList << ZVNColors::black() << true;
        QTest::newRow("print line right") << &printLine << ZVNColors::red() << true;
        QTest::newRow("qr label") << StringFunction(&qrBillLabelAttributedString) << none << false;
        QTest::newRow("qr body") << StringFunction(&qrBillBodyAttributedString) << none << false;
        QTest::newRow("qr highlighted")
            << StringFunction(&qrBillHighlightedAttributedString) << ZVNColors::red() << false;
        QTest::newRow("menu title") << StringFunction(&menuTitleAttributedString) << none << false;
        QTest::newRow("bold menu title") << StringFunction(&boldMenuTitleAttributedString) << none << false;
    }
    void everyFunctionKeepsNullAndEmpty()
    {
        QFETCH(StringFunction, function);
        QFETCH(QColor, foreground);
        QFETCH(bool, rightAligned);
        QVERIFY(function(QString()).isNull());
        const AttributedText empty = function(QStringLiteral(""));
        QVERIFY(!empty.isNull());
        QVERIFY(empty.isEmpty());
        QCOMPARE(empty.string(), QStringLiteral(""));

        const AttributedText text = function(QStringLiteral("Zürich 8001"));
        QCOMPARE(text.runs().size(), 1);
        QCOMPARE(text.string(), QStringLiteral("Zürich 8001"));
        const TextAttributes attributes = text.attributesAt(0);
        QCOMPARE(attributes.foreground, foreground);
        QCOMPARE(attributes.alignment.has_value(), rightAligned);
        if (rightAligned)
            QCOMPARE(*attributes.alignment, Qt::Alignment(Qt::AlignRight));
    }

    void fontsFollowTheirNames()
    {
        QCOMPARE(listAttributedString("a", false, false).attributesAt(0).font,
                 ZVNFonts::zolVanListFontStandard());
        QCOMPARE(boldListAttributedString("a", false).attributesAt(0).font, ZVNFonts::zolVanListFontBold());
        QCOMPARE(printLineAttributedString("a", false).attributesAt(0).font, ZVNFonts::zolVanPrintListFont());
        QCOMPARE(qrBillLabelAttributedString("a").attributesAt(0).font, ZVNFonts::zolVanQRBillLabelFont());
        const TextAttributes highlighted = qrBillHighlightedAttributedString("a").attributesAt(0);
        QCOMPARE(highlighted.font, ZVNFonts::zolVanQRBillBodyFont());
        QCOMPARE(highlighted.background, ZVNColors::yellow());
        QCOMPARE(systemFontAttributedString("a", false).attributesAt(0).font.pixelSize(), 13);
        QVERIFY(boldMenuTitleAttributedString("a").attributesAt(0).font.bold());
    }

    void sharedAttributesStayUnchangedByAlignment()
    {
        QVERIFY(printLineAttributedString("1.00", true).attributesAt(0).alignment.has_value());
        QVERIFY(!printLineAttributedString("1.00", false).attributesAt(0).alignment.has_value());
        QVERIFY(!printListAttributes().alignment.has_value());
    }

    void appendMergesEqualRunsAndKeepsNullApart()
    {
        AttributedText text;
        text.append(AttributedText());
        QVERIFY(text.isNull());
        text.append(qrBillLabelAttributedString("Account"));
        text.append(qrBillLabelAttributedString("\n"));
        text.append(qrBillBodyAttributedString("CH44 3199 9123 0008 8901 2"));
        QCOMPARE(text.runs().size(), 2);
        QCOMPARE(text.runs().first().text, QStringLiteral("Account\n"));
        QVERIFY(text.attributesAt(8).font == ZVNFonts::zolVanQRBillBodyFont());
        QVERIFY(!text.endsWith(QLatin1Char('\n')));
        QCOMPARE(text.left(9).string(), QStringLiteral("Account\nC"));
        QCOMPARE(text.left(9).runs().size(), 2);
    }

    void sizeFollowsLinesAndMaximumLineHeight()
    {
        const AttributedText one = qrBillBodyAttributedString("Muster AG");
        const AttributedText two = qrBillBodyAttributedString("Muster AG\nBern");
        QVERIFY(one.width() > 20);
        QCOMPARE(two.width(), one.width());
        QVERIFY(qAbs(two.size().height() - 2 * one.size().height()) < 0.01);
        QVERIFY(two.heightForWidth(20) > two.size().height()); // wraps at a narrow width
        const AttributedText& bullet = bulletAttributedString();
        QCOMPARE(bullet.string(), QStringLiteral("•"));
        QCOMPARE(bullet.attributesAt(0).foreground, ZVNColors::lightGray());
        QVERIFY(bullet.size().height() <= 30);
    }

    void cutToWidth_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("unchanged");
        QTest::newRow("fits with the margin") << "Muster" << 200.0 << true;
        QTest::newRow("two letters never cut") << "AB" << 5.0 << true;
        QTest::newRow("zero width") << "Muster AG" << 0.0 << true;
        QTest::newRow("long name") << "Raiffeisenbank Region Burgdorf Genossenschaft" << 120.0 << false;
        QTest::newRow("just too long") << "Zürcher Kantonalbank" << 130.0 << false;
    }
    void cutToWidth()
    {
        QFETCH(QString, text);
        QFETCH(qreal, width);
        QFETCH(bool, unchanged);
        const AttributedText original = listAttributedString(text, true, true);
        const AttributedText cut = attributedStringCutToWidth(original, width);
        if (unchanged) {
            QVERIFY(cut == original);
            return;
        }
        QVERIFY(cut.string().endsWith(QStringLiteral("…")));
        QVERIFY(text.startsWith(cut.string().chopped(1)));
        QVERIFY(cut.width() <= width);
        // Font and colour of the first character, but no paragraph style.
        QCOMPARE(cut.runs().size(), 1);
        QCOMPARE(cut.attributesAt(0).font, original.attributesAt(0).font);
        QCOMPARE(cut.attributesAt(0).foreground, ZVNColors::red());
        QVERIFY(!cut.attributesAt(0).alignment.has_value());
        QVERIFY(attributedStringCutToWidth(AttributedText(), 10).isNull());
    }

    void drawsRightAlignedAndHighlighted()
    {
        const QSize size(200, 20);
        const QPair<int, int> left = inkColumns(drawn(listAttributedString("1'234.50", false, false), size));
        const QPair<int, int> right = inkColumns(drawn(listAttributedString("1'234.50", true, false), size));
        QVERIFY(left.first >= 0 && left.first < 5);
        QVERIFY(right.second > 190);
        QVERIFY(qAbs((right.second - right.first) - (left.second - left.first)) <= 1);

        const QImage marked = drawn(qrBillHighlightedAttributedString("missing"), size);
        QCOMPARE(marked.pixelColor(1, 2), QColor(255, 255, 0));
        QCOMPARE(marked.pixelColor(150, 2), QColor(255, 255, 255));
    }
};

ZV_TEST_CLASS(AttributedTexts)
#include "tst_AttributedText.moc"
