// The drawn tab selector: its geometry (flipped from the layouts' upward y axis), hit testing at the edges,
// the labels with the unseen e-documents badge, the context menu, and what it paints while hidden.
#include "TestMain.h"
#include "foundation/Localization.h"
#include "mainwindow/ZVNSegmentedControlGeometry.h"
#include "mainwindow/ui/ZVNSegmentedControlView.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QTest>

namespace {

class SelectorTestDelegate : public ZVNSegmentedControlDelegate
{
public:
    bool acceptsSelectorClicks() const override { return accepts; }
    void clickedButton(int tag) override { clicks << tag; }
    int unseenEDocumentsCount() const override { return unseen; }
    bool isIndexingAbstracts() const override { return indexing; }
    void flagAllEDocumentsAsSeen() override { ++flagged; }

    bool accepts = true;
    int unseen = 0;
    bool indexing = false;
    int flagged = 0;
    QList<int> clicks;
};

} // namespace

class TabSelector : public QObject
{
    Q_OBJECT

private slots:
    void geometry_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<int>("tag");
        const QSizeF wide(1000, 30);
        // Segments start at 1000/2 - 318 = 182: 182, 341, 500, 659, and end at 818.
        QTest::newRow("first segment's left edge") << wide << QPointF(182, 10) << 1;
        QTest::newRow("left of the strip") << wide << QPointF(181.9, 10) << -1;
        QTest::newRow("shared edge goes right") << wide << QPointF(341, 10) << 2;
        QTest::newRow("just left of the shared edge") << wide << QPointF(340.9, 10) << 1;
        QTest::newRow("middle") << wide << QPointF(500, 29) << 3;
        QTest::newRow("last segment") << wide << QPointF(817.9, 0) << 4;
        QTest::newRow("right end excluded") << wide << QPointF(818, 10) << -1;
        QTest::newRow("below the control") << wide << QPointF(400, 30) << -1;
        QTest::newRow("above the control") << wide << QPointF(400, -1) << -1;
        // Narrower than the strip: nothing shrinks, the outer segments lie partly outside.
        const QSizeF narrow(600, 30);
        QTest::newRow("narrow: outside on the left") << narrow << QPointF(-18, 5) << 1;
        QTest::newRow("narrow: visible edge") << narrow << QPointF(0, 5) << 1;
        QTest::newRow("narrow: second") << narrow << QPointF(141, 5) << 2;
    }
    void geometry()
    {
        QFETCH(QSizeF, size);
        QFETCH(QPointF, point);
        QFETCH(int, tag);
        QCOMPARE(ZVNSegmentedControlGeometry::tagForLocation(point, size), tag);
        if (tag > 0)
            QVERIFY(ZVNSegmentedControlGeometry::rectForTag(tag, size).contains(point));
    }

    void rectanglesAndFlippedPlacements()
    {
        const QSizeF size(1000, 30);
        QCOMPARE(ZVNSegmentedControlGeometry::rectForTag(3, size), QRectF(500, 0, 159, 30));
        QVERIFY(ZVNSegmentedControlGeometry::rectForTag(0, size).isEmpty());
        QVERIFY(ZVNSegmentedControlGeometry::rectForTag(5, size).isEmpty());
        QCOMPARE(ZVNSegmentedControlGeometry::separatorX(4, size), 818.0);
        // A 100 x 16 label sits in the middle of segment 1.
        const QPointF origin = ZVNSegmentedControlGeometry::labelOrigin(1, QSizeF(100, 16), size);
        QCOMPARE(origin, QPointF(182 + 29.5, 7));
        // The pill: 6 points wider than the count on each side, one point lower than its line, and 0.75
        // points lower on screen than the label box's bottom (the layouts move it 0.75 down).
        const QRectF badge =
            ZVNSegmentedControlGeometry::badgeRect(QPointF(10, 7), QSizeF(120, 16), QSizeF(8, 16), size);
        QCOMPARE(badge, QRectF(10 + 120 - 8 - 6, 7 + 16 + 0.75 - 15, 20, 15));
        // The spinner: a square as high as the control, 10 points from its right end; its caption's bottom
        // at 30 / 2.5 = 12 points above the bottom edge.
        QCOMPARE(ZVNSegmentedControlGeometry::spinnerRect(size), QRectF(960, 0, 30, 30));
        const QPointF caption = ZVNSegmentedControlGeometry::captionOrigin(QSizeF(80, 11), size);
        QCOMPARE(caption, QPointF(960 - 80 + 5, 30 - 12 - 11));
    }

    void labels_data()
    {
        QTest::addColumn<int>("unseen");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("none") << 0 << QString();
        QTest::newRow("negative") << -2 << QString();
        QTest::newRow("three") << 3 << "    3";
        QTest::newRow("no grouping") << 1234 << "    1234";
    }
    void labels()
    {
        QFETCH(int, unseen);
        QFETCH(QString, suffix);
        SelectorTestDelegate delegate;
        delegate.unseen = unseen;
        ZVNSegmentedControlView view;
        view.setDelegate(&delegate);
        const QString eDocuments = localizedMiscString(QStringLiteral("segmentedControlEDocuments"));
        QCOMPARE(view.labelForTag(4), eDocuments + suffix);
        QCOMPARE(view.labelForTag(2), localizedMiscString(QStringLiteral("segmentedControlArchives")));
        // A tag outside 2 to 4 has the first segment's label.
        QCOMPARE(view.labelForTag(9), localizedMiscString(QStringLiteral("segmentedControlPayments")));
        ZVNSegmentedControlView lonely;
        QCOMPARE(lonely.labelForTag(4), eDocuments);
    }

    // Every text of the selector and the empty tab is in each of the four tables (none falls back).
    void labelsInEveryLanguage()
    {
        for (const char* language : {"en", "de", "fr", "it"}) {
            QFile file(QStringLiteral(":/strings/LocalizedMiscs.%1.json").arg(QLatin1String(language)));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QJsonObject table = QJsonDocument::fromJson(file.readAll()).object();
            for (const char* key :
                 {"segmentedControlPayments", "segmentedControlArchives", "segmentedControlAbstracts",
                  "segmentedControlEDocuments", "edocumentsMenuTitleMarkAllAsRead", "indexingAbstractsLabel",
                  "emptyTabProtectedBinder", "segmentedControlAccessibleName"}) {
                QVERIFY2(
                    !table.value(QLatin1String(key)).toString().isEmpty(),
                    qPrintable(QStringLiteral("%1 in %2").arg(QLatin1String(key), QLatin1String(language))));
            }
        }
    }

    void contextMenuOnlyOnEDocuments()
    {
        SelectorTestDelegate delegate;
        ZVNSegmentedControlView view;
        view.setDelegate(&delegate);
        view.resize(1000, 30);
        for (int tag = 1; tag <= 3; ++tag)
            QVERIFY(!view.menuForLocation(view.rectForTag(tag).center()));
        QVERIFY(!view.menuForLocation(QPointF(5, 5)));
        QMenu* menu = view.menuForLocation(view.rectForTag(4).center());
        QVERIFY(menu);
        QCOMPARE(view.menuForLocation(view.rectForTag(4).topLeft()), menu);
        QCOMPARE(menu->actions().size(), 1);
        menu->actions().first()->trigger();
        QCOMPARE(delegate.flagged, 1);
    }

    // Clicks select at once and tell the delegate; outside the strip, or while the delegate refuses clicks
    // (a locked binder), nothing changes. A hidden selector still reports clicks.
    void clicks()
    {
        SelectorTestDelegate delegate;
        ZVNSegmentedControlView view;
        view.setDelegate(&delegate);
        view.resize(1000, 30);
        view.selectTag(1);
        QTest::mouseClick(&view, Qt::LeftButton, {}, view.rectForTag(3).center().toPoint());
        QCOMPARE(view.selectedTag(), 3);
        QCOMPARE(delegate.clicks, QList<int>{3});
        QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(50, 15));
        QCOMPARE(view.selectedTag(), 3);
        QCOMPARE(delegate.clicks.size(), 1);
        view.setInvisible(true);
        QTest::mouseClick(&view, Qt::LeftButton, {}, view.rectForTag(2).center().toPoint());
        QCOMPARE(delegate.clicks, (QList<int>{3, 2}));
        delegate.accepts = false;
        QTest::mouseClick(&view, Qt::LeftButton, {}, view.rectForTag(4).center().toPoint());
        QCOMPARE(view.selectedTag(), 2);
        QCOMPARE(delegate.clicks.size(), 2);
    }

    void arrowKeysMoveBetweenTabs()
    {
        SelectorTestDelegate delegate;
        ZVNSegmentedControlView view;
        view.setDelegate(&delegate);
        view.resize(1000, 30);
        view.selectTag(4);
        QTest::keyClick(&view, Qt::Key_Right);
        QCOMPARE(delegate.clicks, QList<int>{});
        QTest::keyClick(&view, Qt::Key_Left);
        QCOMPARE(view.selectedTag(), 3);
        QCOMPARE(delegate.clicks, QList<int>{3});
    }

    // Hidden, only the background is painted: a segment looks like the rest of the bar.
    void hiddenPaintsOnlyTheBackground()
    {
        SelectorTestDelegate delegate;
        delegate.unseen = 5;
        ZVNSegmentedControlView view;
        view.setDelegate(&delegate);
        view.resize(1000, 30);
        view.selectTag(2);
        const QImage shown = view.grab().toImage();
        const QPoint inPressed = view.rectForTag(2).topLeft().toPoint() + QPoint(3, 3);
        const QPoint background(5, 15);
        QVERIFY(shown.pixel(inPressed) != shown.pixel(background));
        view.setInvisible(true);
        const QImage hidden = view.grab().toImage();
        QCOMPARE(hidden.pixel(inPressed), hidden.pixel(background));
        QCOMPARE(hidden.pixel(view.rectForTag(4).center().toPoint()), hidden.pixel(background));
    }

    void spinnerFollowsTheIndexing()
    {
        SelectorTestDelegate delegate;
        ZVNSegmentedControlView view;
        view.setDelegate(&delegate);
        view.resize(1000, 30);
        view.grab();
        QVERIFY(!view.isSpinning());
        delegate.indexing = true;
        view.grab();
        QVERIFY(view.isSpinning());
        delegate.indexing = false;
        view.grab();
        QVERIFY(!view.isSpinning());
    }
};

ZV_TEST_CLASS(TabSelector)
#include "tst_TabSelector.moc"
