#include "TestMain.h"

#include "interface/ToolbarButton.h"
#include "interface/ViewTweaks.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

class ViewTweaks : public QObject
{
    Q_OBJECT
private slots:
    void edgesSetAndClearTheirBits()
    {
        QWidget view;
        QCOMPARE(ZVNView::autoresizingMask(view), 0u);
        ZVNView::fixLeftEdge(view, false);
        ZVNView::fixWidth(view, false);
        ZVNView::fixRightEdge(view, false);
        QCOMPARE(ZVNView::autoresizingMask(view), 7u);
        ZVNView::fixWidth(view, true);
        QCOMPARE(ZVNView::autoresizingMask(view), 5u);
        ZVNView::setAutoresizingBitToValue(view, ZVNViewHeightSizable, true);
        ZVNView::fixLeftEdge(view, true);
        QCOMPARE(ZVNView::autoresizingMask(view), 20u);
    }

    void resizedFrame_data()
    {
        QTest::addColumn<unsigned>("mask");
        QTest::addColumn<QRect>("expected");
        // Frame (10, 10, 100, 20) in a parent going from 200 x 100 to 260 x 130.
        QTest::newRow("fixed") << 0u << QRect(10, 10, 100, 20);
        QTest::newRow("width follows") << unsigned(ZVNViewWidthSizable) << QRect(10, 10, 160, 20);
        QTest::newRow("stays right") << unsigned(ZVNViewMinXMargin) << QRect(70, 10, 100, 20);
        QTest::newRow("centred") << unsigned(ZVNViewMinXMargin | ZVNViewMaxXMargin) << QRect(40, 10, 100, 20);
        // The layouts' minimum-y margin is the one below: a widget free there stays at the top.
        QTest::newRow("stays top") << unsigned(ZVNViewMinYMargin) << QRect(10, 10, 100, 20);
        QTest::newRow("stays bottom") << unsigned(ZVNViewMaxYMargin) << QRect(10, 40, 100, 20);
        QTest::newRow("height follows") << unsigned(ZVNViewHeightSizable) << QRect(10, 10, 100, 50);
    }
    void resizedFrame()
    {
        QFETCH(unsigned, mask);
        QFETCH(QRect, expected);
        QCOMPARE(ZVNView::resizedFrame(QRect(10, 10, 100, 20), mask, QSize(200, 100), QSize(260, 130)),
                 expected);
    }

    void childrenFollowTheParent()
    {
        QWidget parent;
        parent.resize(200, 100);
        auto* child = new QWidget(&parent);
        child->setGeometry(10, 10, 100, 20);
        ZVNView::fixWidth(*child, false);
        ZVNView::followAutoresizingMasks(parent);
        ZVNView::followAutoresizingMasks(parent); // a second call adds no second filter
        parent.show();
        parent.resize(260, 100);
        QCoreApplication::processEvents();
        QCOMPARE(child->geometry(), QRect(10, 10, 160, 20));
    }

    void scrollToTop()
    {
        QScrollArea area;
        area.resize(100, 100);
        auto* content = new QWidget;
        content->resize(300, 1000);
        area.setWidget(content);
        area.show();
        QCoreApplication::processEvents();
        area.verticalScrollBar()->setValue(500);
        area.horizontalScrollBar()->setValue(50);
        ZVNView::scrollToTop(*content);
        QCOMPARE(area.verticalScrollBar()->value(), 0);
        QCOMPARE(area.horizontalScrollBar()->value(), 0);
        QWidget alone;
        ZVNView::scrollToTop(alone); // in no scroll area: nothing happens
    }

    void keepFirstLetters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("longer") << "CH9300762011623852957" << 4 << "CH93";
        QTest::newRow("equal length") << "CH93" << 4 << "CH93";
        QTest::newRow("shorter") << "CH" << 4 << "CH";
        QTest::newRow("zero") << "CH" << 0 << "";
        QTest::newRow("negative leaves it") << "CH" << -1 << "CH";
    }
    void keepFirstLetters()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(QString, expected);
        QLineEdit field(text);
        ZVNTextField::keepFirstLetters(field, count);
        QCOMPARE(field.text(), expected);
    }

    void toolbarButton()
    {
        QImage image(64, 64, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x)
                image.setPixelColor(x, y, QColor(255, 0, 0));
        std::unique_ptr<QToolButton> button(toolbarButtonWithImage(image));
        QCOMPARE(button->geometry(), QRect(0, 0, 34, 27));
        QCOMPARE(button->iconSize(), QSize(16, 16));
        QVERIFY(!button->icon().isNull());
        // A template keeps only the shape, in the given colour.
        const QImage templ = toolbarTemplateImage(image, QColor(0, 0, 255));
        QCOMPARE(templ.size(), QSize(16, 16));
        QCOMPARE(templ.pixelColor(4, 2), QColor(0, 0, 255));
        QCOMPARE(templ.pixelColor(4, 13).alpha(), 0);
    }
};

ZV_TEST_CLASS(ViewTweaks)
#include "tst_ViewTweaks.moc"
