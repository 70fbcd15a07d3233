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
#include "panes/ui/ZVNMultiSelectionView5.h"
#include "slips/SlipMultiSelectionController5.h"

#include <QDir>
#include <QImage>
#include <QTest>

namespace {

// March 2023: 50.00 CHF, March 2024: 100.00 CHF, all archived.
std::shared_ptr<ZVNData> graphViewsBinder()
{
    // Builds the smallest binder that shows both bars of a month: one payment in March of each
    // year. The amounts are one to two, so at the same scale the earlier bar is half as high as
    // the later one, 50 points against 100 in the base view.
    auto data = std::make_shared<ZVNData>();
    PaymentList payments;
    qint64 order = 1;
    for (const auto& [date, amount] : {std::pair{"2023-03-10", "50.00"}, std::pair{"2024-03-05", "100.00"}}) {
        auto p = Entry::create<PaymentQRMANUAL>();
        // Noon in UTC leaves room on both sides: read in a local zone a few hours off, the payment
        // still falls on the same day and in the same month.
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

// Answers the questions a graph slip asks of its surroundings with fixed values: 2024, CHF,
// "Rent". The slip is handed a plain pointer to it, so the tests declare the host before the slip
// and it is destroyed after the slip.
struct GraphViewsHost : SlipControllerGraph4::Host
{
    // The host owns the binder and zvnData() lends it out as a raw pointer. A test may put another
    // binder here, as pictures() does, but must do so before a slip reads from the host.
    std::shared_ptr<ZVNData> data = graphViewsBinder();
    // Kept as a field and not a constant so that a test can clear it and see what the graph data
    // answers without an element.
    QString element = QStringLiteral("Rent");
    const ZVNData* zvnData() const override { return data.get(); }
    QString selectedYear() const override { return QStringLiteral("2024"); }
    QString selectedCurrency() const override { return QStringLiteral("CHF"); }
    QString currentElement() const override { return element; }
    // No rates are needed here: the payments drawn by the graph tests are in CHF, the currency
    // that is also selected.
    const ZVNExchangeRates* exchangeRates() const override { return nullptr; }
};

// Two years of monthly payments for the pictures: 2025 in front of 2024.
std::shared_ptr<ZVNData> graphViewsTwoYears()
{
    auto data = std::make_shared<ZVNData>();
    PaymentList payments;
    qint64 order = 1;
    // One entry per month, January first, in hundredths of a franc. A zero stands for a month
    // without a payment, so the pictures also show gaps: July in 2024, and August to December in
    // 2025.
    const int cents2024[] = {120000, 95000, 310000, 80000, 150000, 60000, 0, 220000, 130000, 90000, 175000, 260000};
    const int cents2025[] = {140000, 110000, 280000, 50000, 190000, 75000, 30000, 0, 0, 0, 0, 0};
    // The order number runs on across both years and skips the empty months: the eleven payments
    // of 2024 take 1 to 11, the seven of 2025 take 12 to 18.
    for (int year : {2024, 2025})
        for (int month = 1; month <= 12; ++month) {
            const int cents = (year == 2024 ? cents2024 : cents2025)[month - 1];
            if (cents == 0)
                continue;
            auto p = Entry::create<PaymentQRMANUAL>();
            p->setDate(QDateTime(QDate(year, month, 15), QTime(12, 0), Qt::UTC));
            p->setOrderNumber(order++);
            p->setCurrency(QStringLiteral("CHF"));
            p->setBeneficiary(QStringLiteral("Rent"));
            // Whole-number division turns 120000 into "1200". It is exact because the entries in
            // both tables are multiples of 100; an entry such as 120050 would lose its 50 centimes
            // here.
            p->setAmount(*Decimal::fromString(QString::number(cents / 100)));
            payments.append(p);
        }
    data->setAllPayments(payments);
    return data;
}

// Surroundings for the selection summary. The binder starts empty and is filled afterwards through
// the data field, so the filling has to come before the summary updates its fields.
struct GraphViewsSummaryHost : SlipMultiSelectionController5::Host
{
    std::shared_ptr<ZVNData> data = std::make_shared<ZVNData>();
    const ZVNData* zvnData() const override { return data.get(); }
    bool wantsOnlyUsedAccountsShown() const override { return false; }
    bool isLaunching() const override { return false; }
    bool isInternetReachable() const override { return false; }
    void raiseUpdateAccountsBalancesSheetWithAccountName(const QString&) override {}
};

// Three own accounts with current payments, one of them in euros.
void graphViewsSummaryFill(ZVNData& data)
{
    // Accounts and names are gathered side by side in the same order, since the binder takes them
    // separately: the accounts as objects, the menu rows as titles made from the names.
    QList<std::shared_ptr<MyAccount>> accounts;
    QStringList names;
    for (const auto& [name, iban] : {std::pair{"Household", "CH4809000000250000012"},
                                     std::pair{"Business", "CH9300762011623852957"},
                                     std::pair{"Savings", "CH4431999123000889012"}}) {
        auto account = MyAccount::create();
        account->setMyAccountName(QString::fromLatin1(name));
        account->setMyAccount(QString::fromLatin1(iban));
        account->setMyIBAN(QString::fromLatin1(iban));
        account->setMyCurrency(QStringLiteral("CHF"));
        accounts << account;
        names << QString::fromLatin1(name);
    }
    // The list is replaced through a reference, which updates nothing else by itself. The index
    // and the menu rows are therefore set right after it from the same accounts, so that the three
    // agree.
    data.allMyAccounts() = accounts;
    data.indexMyAccounts(accounts);
    data.setAllMyAccountsMenuItems(ZVNData::menuItemsForMenuItemsTitles(names));
    PaymentList payments;
    // Payments are tied to their account by name, so these texts must match the names above
    // exactly. Household gets two CHF payments, 160.35 + 50.00 = 210.35, and one of 50.00 in EUR;
    // Business gets one; Savings gets none and shows an account without payments.
    for (const auto& [account, currency, amount] :
         {std::tuple{"Household", "CHF", "160.35"}, std::tuple{"Household", "CHF", "50.00"},
          std::tuple{"Household", "EUR", "50.00"}, std::tuple{"Business", "CHF", "1200.00"}}) {
        auto p = Entry::create<PaymentQRMANUAL>();
        p->setMyAccountName(QString::fromLatin1(account));
        p->setCurrency(QString::fromLatin1(currency));
        p->setAmount(*Decimal::fromString(QString::fromLatin1(amount)));
        payments << p;
    }
    data.setAllPayments(payments);
}

// Draws the view without showing it, since grab() renders a hidden widget too. The size must equal
// the one the tests give their geometry objects, or the computed places miss the bars. The image
// is in device pixels, so the places fit at a device pixel ratio of 1.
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
        // The grid is 684 - 70 = 614 points wide and has 13 steps, one more than there are months:
        // 614 / 13 = 47.23. Month 1 stands one step in, at 117.2, and month 12 one step before the
        // right edge, at 636.8. Scaling before rounding compares fractions as whole numbers.
        QCOMPARE(qRound(geometry.step() * 100), 4723);
        QCOMPARE(qRound(geometry.monthX(1) * 10), 1172);
        QCOMPARE(qRound(geometry.monthX(12) * 10), 6368);
        const QList<QLineF> lines = geometry.gridLines();
        // Eleven horizontal lines come first, from the bottom up and 20 points apart (250 to 50),
        // then fourteen vertical ones from the left: 11 + 14 = 25. Index 10 is thus the top line
        // and index 11 the left edge.
        QCOMPARE(lines.size(), 25);
        QCOMPARE(lines.first(), QLineF(70, 250, 684, 250));
        QCOMPARE(lines.at(10), QLineF(70, 50, 684, 50));
        QCOMPARE(lines.at(11), QLineF(70, 250, 70, 50));
        QCOMPARE(GraphGeometryPlain::valueLabels(20000).size(), 11);
        QCOMPARE(GraphGeometryPlain::valueLabels(20000).at(1), QStringLiteral("20 000"));
        QCOMPARE(GraphGeometryPlain::valueLabels(20000).last(), QStringLiteral("200 000"));
        // Ten steps are the grid's 200 points: 100,000 francs at a step of 20,000 stand 100 points high.
        QList<Decimal> months(12, Decimal::zero());
        // The month totals are in hundredths while the step is in whole francs: 10000000 is
        // 100,000 francs, five steps of 20,000, and five steps of 20 points make the 100.
        months[2] = *Decimal::fromString(QStringLiteral("10000000"));
        const QList<QRectF> current = geometry.barsForMonths(months, 20000, true);
        const QList<QRectF> previous = geometry.barsForMonths(months, 20000, false);
        // The front bar is centred on its month, 8 points to each side, and stands on the base
        // line at 280 - 30 = 250. The bar behind lies 8 points further left, so a strip 8 points
        // wide stays visible beside the front bar even when that one is higher.
        QCOMPARE(current.at(2), QRectF(geometry.monthX(3) - 8, 280 - 30 - 100, 16, 100));
        QCOMPARE(current.at(2).left() - previous.at(2).left(), 8.0);
        QVERIFY(current.at(0).isEmpty());
        // No scale (no graph data): no bar, and nothing divides by zero.
        for (const QRectF& bar : geometry.barsForMonths(months, 0, true))
            QVERIFY(bar.isEmpty());
    }

    void allGroupsAnswersNothingOfItsOwn()
    {
        // The lookup answers an optional: a known identifier gives its type, an unknown one gives
        // no value instead of falling back to some type.
        QCOMPARE(ZVNGraphData::typeForGraphSlipIdentifier(QStringLiteral("GraphForAllGroups")),
                 std::optional<ZVNGraphData::Type>(ZVNGraphData::Type::AllGroups));
        QVERIFY(!ZVNGraphData::typeForGraphSlipIdentifier(QStringLiteral("GraphForNothing")));
        GraphViewsHost host;
        SlipControllerGraph4 slip(QStringLiteral("GraphForAllGroups"));
        slip.setGraphHost(&host);
        ZVNGraphData* data = slip.graphData();
        QVERIFY(data);
        // With an element chosen the answer still has its twelve months, each of them zero,
        // although the binder does hold payments for "Rent" in March 2024. The zeros therefore
        // come from the graph type and not from missing data.
        const QList<Decimal> months = data->toGraphArrayForYearCurrencyElement(QStringLiteral("2024"),
                                                                               QStringLiteral("CHF"),
                                                                               QStringLiteral("Rent"));
        QCOMPARE(months.size(), 12);
        for (const Decimal& month : months)
            QVERIFY(month.isZero());
        // The scale is 1 and not 0 even though there are no totals.
        QCOMPARE(data->factor(), quint64(1));
        QVERIFY(data->title().text.isEmpty());
        QVERIFY(data->titleKey().isEmpty());
        QVERIFY(!data->currentYearsColor().isValid());
        QVERIFY(!data->previousYearsColor().isValid());
        // Without an element there is a second kind of nothing: after the reset the answer is an
        // empty list, not twelve zeros. Code that reads the months by index must tell the two
        // apart.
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
        // Expecting white, the colour of the ground, at both bar places lets the same pixel checks
        // prove that no bar is there.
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
        // The bar behind spans about 196 to 212, and its part left of 204 is uncovered. The point
        // at x 198 falls in that strip, 25 points up in a bar 50 points high.
        const QPoint inPrevious(int(geometry.monthX(3) - 13), 280 - 30 - 25);
        QCOMPARE(image.pixelColor(inCurrent), current);
        QCOMPARE(image.pixelColor(inPrevious), previous);
        // This point is left of the grid, which starts at 70, and above its top line at 50, so it
        // shows the view's own ground.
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
        // This view's base line lies 40 points above the bottom edge, not 30. The point is 80
        // points up, just inside the 85-point bar. The colour is checked as a range because a
        // gradient changes from place to place.
        const QColor inBar = image.pixelColor(QPoint(int(geometry.gridXWithStep(3) - 10), 280 - 40 - 80));
        QVERIFY2(inBar.red() >= 79 && inBar.red() <= 99 && inBar.blue() >= 114 && inBar.blue() <= 154,
                 qPrintable(inBar.name()));
        // Ninety points up is 5 above the bar's top. Nearly white is enough here, unlike in the
        // base view, where the ground is compared exactly.
        const QColor above = image.pixelColor(QPoint(int(geometry.gridXWithStep(3) - 10), 280 - 40 - 90));
        QVERIFY2(above.red() >= 248, qPrintable(above.name()));

        // The same host, binder and pixel as before, with only the identifier changed, so the
        // missing bar can only be due to the graph type.
        SlipControllerGraph4 none(QStringLiteral("GraphForAllGroups"));
        none.setGraphHost(&host);
        ZVNGraphView5 empty(none);
        const QImage nothing = graphViewsRender(empty);
        QVERIFY(nothing.pixelColor(QPoint(int(geometry.gridXWithStep(3) - 10), 280 - 40 - 80)).red() >= 248);
    }

    // Pictures for a look by eye (ZV_SCREENSHOT_DIR; QT_SCALE_FACTOR gives the scale): the slip's graph of
    // 2025 against 2024, the base view's plainer one, and the selection summary of three accounts.
    void pictures()
    {
        const QString keep = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
        if (keep.isEmpty())
            QSKIP("pictures only with ZV_SCREENSHOT_DIR");
        QDir().mkpath(keep);
        // The variable is read here just to name the files, so that pictures of several scales can
        // lie side by side in one folder. Qt itself applies it when the application starts.
        const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
        GraphViewsHost host;
        host.data = graphViewsTwoYears();
        SlipControllerGraph4 slip(QStringLiteral("GraphForAll"));
        // Uses the binder of the other host but answers 2025 as the year, so that 2024 becomes the
        // year behind. The base pointer has no initial value and must be set before the slip is
        // given this host.
        struct Host2025 : SlipControllerGraph4::Host
        {
            const GraphViewsHost* base;
            const ZVNData* zvnData() const override { return base->zvnData(); }
            QString selectedYear() const override { return QStringLiteral("2025"); }
            QString selectedCurrency() const override { return QStringLiteral("CHF"); }
            QString currentElement() const override { return QString(); }
            const ZVNExchangeRates* exchangeRates() const override { return nullptr; }
        } host2025;
        host2025.base = &host;
        slip.setGraphHost(&host2025);
        ZVNGraphView5 slipView(slip);
        slipView.resize(900, 280); // the height the slip area gives it
        slipView.show();
        QVERIFY(QTest::qWaitForWindowExposed(&slipView));
        QVERIFY(slipView.grab().save(QDir(keep).filePath(QStringLiteral("graph-slip-scale%1.png").arg(scale))));
        // A second view over the same slip, so both pictures show the same data and differ just in
        // how they draw it.
        ZVNGraphView4 baseView(slip);
        baseView.resize(900, 280);
        baseView.show();
        QVERIFY(QTest::qWaitForWindowExposed(&baseView));
        QVERIFY(baseView.grab().save(QDir(keep).filePath(QStringLiteral("graph-base-scale%1.png").arg(scale))));

        GraphViewsSummaryHost summaryHost;
        graphViewsSummaryFill(*summaryHost.data);
        SlipMultiSelectionController5 summary;
        summary.setMultiSelectionHost(&summaryHost);
        ZVNMultiSelectionView5 summaryView(summary);
        // The binder is filled and the host set before this call, because the fields take their
        // values from them.
        summary.updateFields();
        summaryView.resize(900, 340);
        summaryView.show();
        QVERIFY(QTest::qWaitForWindowExposed(&summaryView));
        // Runs the event loop for a moment, so that layout and paint events still waiting are
        // handled before the picture is taken.
        QTest::qWait(200);
        QVERIFY(summaryView.grab().save(QDir(keep).filePath(QStringLiteral("summary-scale%1.png").arg(scale))));
    }
};

ZV_TEST_CLASS(GraphViews)
#include "tst_GraphViews.moc"
