// The graph views as drawn: the base view's plainer layout (grid, eleven labels, 16-point bars in the graph
// type's colours, the year before behind), the slip's view with its gradient bars, and "GraphForAllGroups",
// which answers nothing of its own (no title, no colours, zero totals) and so draws no bar. Pixels are read
// from off-screen renderings at the places the headless geometry gives.
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "model/MyAccount.h"
#include "model/kinds/PaymentQRMANUAL.h"
#include "panes/GraphGeometry.h"
#include "panes/ZVNGraphData.h"
#include "panes/ui/SlipControllerGraph4.h"
#include "panes/ui/ZVNGraphView4.h"
#include "panes/ui/ZVNGraphView5.h"

#include <QImage>
#include <QTest>

namespace {

// March 2023: 50.00 CHF, March 2024: 100.00 CHF, all archived.
std::shared_ptr<ZVNData> graphViewsBinder()
{
    auto data = std::make_shared<ZVNData>();
    PaymentList payments;
    qint64 order = 1;
    for (const auto& [date, amount] : {std::pair{"2023-03-10", "50.00"}, std::pair{"2024-03-05", "100.00"}}) {
        auto p = Entry::create<PaymentQRMANUAL>();
        p->setDate(QDateTime(QDate::fromString(QString::fromLatin1(date), Qt::ISODate), QTime(12, 0), Qt::UTC));
        p->setOrderNumber(order++);
        p->setCurrency(QStringLiteral("CHF"));
        p->setBeneficiary(QStringLiteral("Rent"));
        p->setAmount(Decimal::fromString(QString::fromLatin1(amount)).value());
        payments.append(p);
    }
    data->setAllPayments(payments);
    return data;
}

struct GraphViewsHost : SlipControllerGraph4::Host
{
    std::shared_ptr<ZVNData> data = graphViewsBinder();
    QString element = QStringLiteral("Rent");
    const ZVNData* zvnData() const override { return data.get(); }
    QString selectedYear() const override { return QStringLiteral("2024"); }
    QString selectedCurrency() const override { return QStringLiteral("CHF"); }
    QString currentElement() const override { return element; }
    const ZVNExchangeRates* exchangeRates() const override { return nullptr; }
};

QImage graphViewsRender(QWidget& view)
{
    view.resize(700, 280);
    return view.grab().toImage();
}

} // namespace

class GraphViews : public QObject
{
    Q_OBJECT

private slots:
    void plainGeometryOfA700PointView()
    {
        const GraphGeometryPlain geometry(700, 280);
        QCOMPARE(qRound(geometry.step() * 100), 4723);
        QCOMPARE(qRound(geometry.monthX(1) * 10), 1172);
        QCOMPARE(qRound(geometry.monthX(12) * 10), 6368);
        const QList<QLineF> lines = geometry.gridLines();
        QCOMPARE(lines.size(), 25);
        QCOMPARE(lines.first(), QLineF(70, 250, 684, 250));
        QCOMPARE(lines.at(10), QLineF(70, 50, 684, 50));
        QCOMPARE(lines.at(11), QLineF(70, 250, 70, 50));
        QCOMPARE(GraphGeometryPlain::valueLabels(20000).size(), 11);
        QCOMPARE(GraphGeometryPlain::valueLabels(20000).at(1), QStringLiteral("20 000"));
        QCOMPARE(GraphGeometryPlain::valueLabels(20000).last(), QStringLiteral("200 000"));
        // Ten steps are the grid's 200 points: 100,000 francs at a step of 20,000 stand 100 points high.
        QList<Decimal> months(12, Decimal::zero());
        months[2] = *Decimal::fromString(QStringLiteral("10000000"));
        const QList<QRectF> current = geometry.barsForMonths(months, 20000, true);
        const QList<QRectF> previous = geometry.barsForMonths(months, 20000, false);
        QCOMPARE(current.at(2), QRectF(geometry.monthX(3) - 8, 280 - 30 - 100, 16, 100));
        QCOMPARE(current.at(2).left() - previous.at(2).left(), 8.0);
        QVERIFY(current.at(0).isEmpty());
        // No scale (no graph data): no bar, and nothing divides by zero.
        for (const QRectF& bar : geometry.barsForMonths(months, 0, true))
            QVERIFY(bar.isEmpty());
    }

    void allGroupsAnswersNothingOfItsOwn()
    {
        QCOMPARE(ZVNGraphData::typeForGraphSlipIdentifier(QStringLiteral("GraphForAllGroups")),
                 std::optional<ZVNGraphData::Type>(ZVNGraphData::Type::AllGroups));
        QVERIFY(!ZVNGraphData::typeForGraphSlipIdentifier(QStringLiteral("GraphForNothing")));
        GraphViewsHost host;
        SlipControllerGraph4 slip(QStringLiteral("GraphForAllGroups"));
        slip.setGraphHost(&host);
        ZVNGraphData* data = slip.graphData();
        QVERIFY(data);
        const QList<Decimal> months = data->toGraphArrayForYearCurrencyElement(QStringLiteral("2024"),
                                                                               QStringLiteral("CHF"),
                                                                               QStringLiteral("Rent"));
        QCOMPARE(months.size(), 12);
        for (const Decimal& month : months)
            QVERIFY(month.isZero());
        QCOMPARE(data->factor(), quint64(1));
        QVERIFY(data->title().text.isEmpty());
        QVERIFY(data->titleKey().isEmpty());
        QVERIFY(!data->currentYearsColor().isValid());
        QVERIFY(!data->previousYearsColor().isValid());
        host.element.clear();
        data->resetGraphData();
        QVERIFY(data->toGraphArrayForYearCurrencyElement(QStringLiteral("2024"), QStringLiteral("CHF"), QString())
                    .isEmpty());
    }

    // The base view: plain bars in the graph type's colours, the chosen year in front, on white.
    void baseViewDrawsPlainBars_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QColor>("current");
        QTest::addColumn<QColor>("previous");
        QTest::newRow("all payments") << "GraphForAll" << ZVNGraphColors::gcDarkGreyColor()
                                      << ZVNGraphColors::gcLightGreyColor();
        QTest::newRow("one beneficiary") << "GraphForBeneficiaries" << ZVNGraphColors::gcBlueColor()
                                         << ZVNGraphColors::gcOrangeColor();
        QTest::newRow("all groups: no bar") << "GraphForAllGroups" << QColor(Qt::white) << QColor(Qt::white);
    }
    void baseViewDrawsPlainBars()
    {
        QFETCH(QString, identifier);
        QFETCH(QColor, current);
        QFETCH(QColor, previous);
        GraphViewsHost host;
        SlipControllerGraph4 slip(identifier);
        slip.setGraphHost(&host);
        ZVNGraphView4 view(slip);
        const QImage image = graphViewsRender(view);
        const GraphGeometryPlain geometry(700, 280);
        const quint64 factor = slip.graphData()->factor();
        if (identifier != u"GraphForAllGroups")
            QCOMPARE(factor, quint64(20)); // 100.00 francs: ten steps of 20 are 200 francs
        // March 2024's 100 francs stand 100 points high in front; March 2023's 50 show left of them.
        const QPoint inCurrent(int(geometry.monthX(3)) + 4, 280 - 30 - 90);
        const QPoint inPrevious(int(geometry.monthX(3) - 13), 280 - 30 - 25);
        QCOMPARE(image.pixelColor(inCurrent), current);
        QCOMPARE(image.pixelColor(inPrevious), previous);
        QCOMPARE(image.pixelColor(QPoint(20, 5)), QColor(Qt::white));
        // Above the chosen year's bar: the ground.
        QCOMPARE(image.pixelColor(QPoint(int(geometry.monthX(3)) + 4, 280 - 30 - 105)), QColor(Qt::white));
    }

    // The slip's own view over the same data: a gradient bar 85 points high (half of 170 is 100 francs of
    // 200), none for "GraphForAllGroups".
    void slipViewDrawsGradientBars()
    {
        GraphViewsHost host;
        SlipControllerGraph4 slip(QStringLiteral("GraphForAll"));
        slip.setGraphHost(&host);
        ZVNGraphView5 view(slip);
        const QImage image = graphViewsRender(view);
        const GraphGeometry geometry(700, 280);
        const QColor inBar = image.pixelColor(QPoint(int(geometry.gridXWithStep(3) - 10), 280 - 40 - 80));
        QVERIFY2(inBar.red() >= 79 && inBar.red() <= 99 && inBar.blue() >= 114 && inBar.blue() <= 154,
                 qPrintable(inBar.name()));
        const QColor above = image.pixelColor(QPoint(int(geometry.gridXWithStep(3) - 10), 280 - 40 - 90));
        QVERIFY2(above.red() >= 248, qPrintable(above.name()));

        SlipControllerGraph4 none(QStringLiteral("GraphForAllGroups"));
        none.setGraphHost(&host);
        ZVNGraphView5 empty(none);
        const QImage nothing = graphViewsRender(empty);
        QVERIFY(nothing.pixelColor(QPoint(int(geometry.gridXWithStep(3) - 10), 280 - 40 - 80)).red() >= 248);
    }
};

ZV_TEST_CLASS(GraphViews)
#include "tst_GraphViews.moc"
