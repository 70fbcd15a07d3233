// The archive graphs' figures and geometry: month totals in cents of a small binder (refused payments left
// out, other currencies converted into francs for the all-currencies graph or named when no rate is known),
// the scale step, the previous year and the title's key, and where the bars, lines and labels go.
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "foundation/Localization.h"
#include "model/MyAccount.h"
#include "model/kinds/PaymentQRMANUAL.h"
#include "panes/GraphGeometry.h"
#include "panes/ZVNGraphData.h"
#include "rules/ZVNExchangeRates.h"

#include <QTest>

namespace {

// One payment of the small binder. The date is in ISO form, and status 0 means that no status is
// set.
struct GraphRow
{
    const char* date;
    const char* currency;
    const char* amount;
    int status;
    const char* beneficiary;
};

// Order numbers above 0: every payment is archived.
const GraphRow kGraphRows[] = {
    {"2023-03-10", "CHF", "70.00", 0, "Rent"},    {"2023-07-01", "CHF", "123456.78", 0, "Car"},
    {"2024-03-05", "CHF", "40.00", 0, "Rent"},    {"2024-03-20", "CHF", "60.00", 0, "Shop"},
    {"2024-03-21", "CHF", "25.00", 14, "Shop"},   {"2024-03-22", "CHF", "5.00", 15, "Shop"},
    {"2024-03-23", "EUR", "10.00", 0, "Shop"},    {"2024-05-01", "USD", "3.00", 0, "Shop"},
    {"2022-11-30", "CHF", "99.99", 0, "Rent"},
};

// Builds a fresh binder from the rows above. Without the 2022 payment, 2023 becomes the first
// year, which the tests of the missing previous year need.
std::shared_ptr<ZVNData> graphBinder(bool withYear2022 = true)
{
    auto data = std::make_shared<ZVNData>();
    auto account = MyAccount::create();
    account->setMyAccountName(QStringLiteral("Main"));
    data->allMyAccounts().append(account);
    // Indexed after the append, so that the index covers "Main", the account every payment below
    // names.
    data->indexMyAccounts(data->allMyAccounts());
    PaymentList payments;
    qint64 order = 1;
    for (const auto& row : kGraphRows) {
        // Skipped before the order number is taken, so the numbers stay consecutive from 1.
        if (!withYear2022 && QByteArray(row.date).startsWith("2022"))
            continue;
        auto p = Entry::create<PaymentQRMANUAL>();
        // Noon UTC matters for payments on the first of a month, such as 2024-05-01: at midnight,
        // a time zone west of Greenwich would read them as the month before.
        p->setDate(QDateTime(QDate::fromString(QString::fromLatin1(row.date), Qt::ISODate), QTime(12, 0), Qt::UTC));
        p->setOrderNumber(order++);
        p->setCurrency(QString::fromLatin1(row.currency));
        p->setBeneficiary(QString::fromLatin1(row.beneficiary));
        p->setMyAccountName(QStringLiteral("Main"));
        p->setAmount(Decimal::fromString(QString::fromLatin1(row.amount)).value());
        if (row.status)
            p->setStatus(row.status);
        payments.append(p);
    }
    data->setAllPayments(payments);
    return data;
}

// Starts at 2024 in francs with no element; each test overwrites what its row changes.
struct GraphChoice : ZVNGraphData::Source
{
    QString year = QStringLiteral("2024");
    QString currency = QStringLiteral("CHF");
    QString element;
    QString currentYear() const override { return year; }
    QString currentCurrency() const override { return currency; }
    QString currentElement() const override { return element; }
};

// One euro: 0.94 francs; US dollars unknown.
std::unique_ptr<ZVNExchangeRates> graphRates()
{
    // The rates are set by hand, so nothing has to be downloaded. The table counts units per euro,
    // so 10.00 EUR becomes 9.40 francs, and a currency missing from it, such as USD, cannot be
    // converted.
    auto rates = std::make_unique<ZVNExchangeRates>();
    ZVNRatesTable table;
    table.rates.insert(QStringLiteral("CHF"), *Decimal::fromString(QStringLiteral("0.94")));
    table.dateOfRate = QDate(2024, 6, 3);
    table.lastUpdate = QDateTime(QDate(2024, 6, 3), QTime(16, 0));
    rates->setUpdatedRates(table);
    return rates;
}

// The totals are already in cents, so no decimals are asked for: 100.00 francs reads "10000".
// Comparing texts also shows the figures when a check fails.
QStringList centsOf(const QList<Decimal>& months)
{
    QStringList texts;
    for (const Decimal& month : months)
        texts << month.toString(0, Decimal::RoundingMode::Bankers);
    return texts;
}

} // namespace

// Each slot ending in _data fills the rows for the slot of the same name, which then runs once per
// row. The geometry test has no rows and runs once.
class GraphData : public QObject
{
    Q_OBJECT

private slots:
    void roundedFactor_data();
    void roundedFactor();
    void monthTotals_data();
    void monthTotals();
    void scaleOfTheChosenScope_data();
    void scaleOfTheChosenScope();
    void previousYearAndTitle_data();
    void previousYearAndTitle();
    void geometryOfA700PointView();
    void shortMonthNamesBelowTheWidth_data();
    void shortMonthNamesBelowTheWidth();
};

// The value is in whole units, not cents. In these rows ten factors always reach above the value:
// 99 fits under 10 × 10, while 100 already needs 10 × 20 and 5000 needs 10 × 600. Zero still gives
// 1, so the scale never becomes zero.
void GraphData::roundedFactor_data()
{
    QTest::addColumn<quint64>("value");
    QTest::addColumn<quint64>("factor");
    for (const auto& [value, factor] : std::initializer_list<std::pair<quint64, quint64>>{
             {0, 1}, {9, 1}, {99, 10}, {100, 20}, {999, 100}, {5000, 600}, {123456, 20000}})
        QTest::addRow("%llu", static_cast<unsigned long long>(value)) << value << factor;
}

void GraphData::roundedFactor()
{
    QFETCH(quint64, value);
    QFETCH(quint64, factor);
    QCOMPARE(ZVNGraphData::roundedFactor(value), factor);
}

// The month counts from 1. An empty cents text means that no list at all is expected, which
// differs from "0", a month without counted payments.
void GraphData::monthTotals_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("element");
    QTest::addColumn<bool>("withRates");
    QTest::addColumn<int>("month");
    QTest::addColumn<QString>("cents");
    QTest::addColumn<QStringList>("leftOut");
    const int all = int(ZVNGraphData::Type::All);
    const int beneficiaries = int(ZVNGraphData::Type::Beneficiaries);
    // 40.00 + 60.00; the refused 25.00 (14) and 5.00 (15) are not counted, nor the euro payment.
    QTest::newRow("march in francs") << all << "2024" << "CHF" << "" << true << 3 << "10000" << QStringList();
    // Only Shop's 60.00 remains: the 40.00 belongs to Rent, and Shop's other March payments in
    // francs are refused.
    QTest::newRow("one beneficiary") << beneficiaries << "2024" << "CHF" << "Shop" << true << 3 << "6000"
                                     << QStringList();
    QTest::newRow("no beneficiary chosen") << beneficiaries << "2024" << "CHF" << "" << true << 3 << ""
                                           << QStringList();
    // A single currency stays in its own units even though rates are at hand: 10.00 EUR is 1000,
    // not 940.
    QTest::newRow("euros alone") << all << "2024" << "EUR" << "" << true << 3 << "1000" << QStringList();
    // Every currency in francs: 100.00 + 10.00 EUR at 0.94 = 109.40; May's dollars have no rate.
    QTest::newRow("all currencies converted") << all << "2024" << "all" << "" << true << 3 << "10940"
                                              << QStringList{"USD"};
    // May's only payment is the 3.00 USD, so the month is zero, yet the list still has its twelve
    // entries.
    QTest::newRow("no rate, left out and named") << all << "2024" << "all" << "" << true << 5 << "0"
                                                 << QStringList{"USD"};
    // Francs need no rate, so the 100.00 still counts; the euros now join the dollars among the
    // names.
    QTest::newRow("without any rates, francs alone") << all << "2024" << "all" << "" << false << 3 << "10000"
                                                     << QStringList{"EUR", "USD"};
    // Every year: March 2023's 70.00 and March 2024's.
    QTest::newRow("all years add the month") << all << "all" << "CHF" << "" << true << 3 << "17000" << QStringList();
}

void GraphData::monthTotals()
{
    QFETCH(int, type);
    QFETCH(QString, year);
    QFETCH(QString, currency);
    QFETCH(QString, element);
    QFETCH(bool, withRates);
    QFETCH(int, month);
    QFETCH(QString, cents);
    QFETCH(QStringList, leftOut);
    const auto data = graphBinder();
    const auto rates = graphRates();
    GraphChoice choice;
    choice.year = year;
    choice.currency = currency;
    choice.element = element;
    // The graph uses the binder, the choice and the rates declared above it; as locals they are
    // destroyed after it.
    ZVNGraphData graph(ZVNGraphData::Type(type), *data, choice, withRates ? rates.get() : nullptr);
    const QList<Decimal> months = graph.toGraphArrayForYearCurrencyElement(year, currency, element);
    // With no element chosen the factor must still be 1, so that drawing has a usable scale. The
    // return avoids indexing into the empty list.
    if (cents.isEmpty()) {
        QVERIFY(months.isEmpty());
        QCOMPARE(graph.factor(), quint64(1));
        return;
    }
    QCOMPARE(months.size(), 12);
    QCOMPARE(centsOf(months).at(month - 1), cents);
    // Asked again, the same list (from the cache).
    QCOMPARE(centsOf(graph.toGraphArrayForYearCurrencyElement(year, currency, element)), centsOf(months));
    // The result is dropped on purpose. The maximum also takes in the year before, and the names
    // checked next must still be right once it has been computed.
    graph.graphMax();
    if (currency == u"all")
        QCOMPARE(graph.currenciesWithoutRate(), leftOut);
}

// The maximum is in cents, but the factor follows from whole units: 12,345,678 cents are 123,456
// francs, which gives 20000, and 9999 cents are 99 francs, which gives 10.
void GraphData::scaleOfTheChosenScope_data()
{
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("maximum");
    QTest::addColumn<quint64>("factor");
    // 2024 against 2023: July 2023's 123,456.78 sets the scale of 2024 too.
    QTest::newRow("one year fits the year before") << "2024" << "CHF" << "12345678" << quint64(20000);
    // 2022 is the first year: only its own 99.99.
    QTest::newRow("first year alone") << "2022" << "CHF" << "9999" << quint64(10);
    // Months are added up over the years, but July has a payment in 2023 only, so the maximum is
    // the same as for 2024.
    QTest::newRow("every year") << "all" << "CHF" << "12345678" << quint64(20000);
    // An empty scope gives a maximum of 0 and a factor of 1, not 0.
    QTest::newRow("a currency without payments") << "2024" << "GBP" << "0" << quint64(1);
}

void GraphData::scaleOfTheChosenScope()
{
    QFETCH(QString, year);
    QFETCH(QString, currency);
    QFETCH(QString, maximum);
    QFETCH(quint64, factor);
    const auto data = graphBinder();
    GraphChoice choice;
    choice.year = year;
    choice.currency = currency;
    ZVNGraphData graph(ZVNGraphData::Type::All, *data, choice, nullptr);
    // Asked without requesting the months first: the maximum has to work from the choice alone.
    QCOMPARE(graph.graphMax().toString(0, Decimal::RoundingMode::Bankers), maximum);
    QCOMPARE(graph.factor(), factor);
}

// A single space, not an empty text, stands for "no previous year". In the key, the part about
// years comes before AllCurrencies.
void GraphData::previousYearAndTitle_data()
{
    QTest::addColumn<bool>("with2022");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QString>("key");
    QTest::newRow("year before exists") << true << "2024" << "CHF" << "2023" << "GraphForAll";
    // Without the 2022 payment nothing lies before 2023, so no year is named.
    QTest::newRow("first year") << false << "2023" << "CHF" << " " << "GraphForAllNoPreviousYear";
    // 2023 holds francs only, so no currency is left out, and the check of the names in the title
    // passes over this row.
    QTest::newRow("first year, every currency") << false << "2023" << "all" << " "
                                                << "GraphForAllNoPreviousYearAllCurrencies";
    QTest::newRow("every currency") << true << "2024" << "all" << "2023" << "GraphForAllAllCurrencies";
    QTest::newRow("every year") << true << "all" << "CHF" << " " << "GraphForAllAllYears";
    QTest::newRow("everything") << true << "all" << "all" << " " << "GraphForAllAllYearsAllCurrencies";
    // 2024 of a binder without 2023: the year before is named all the same, its bars all zero.
    QTest::newRow("a year without payments before") << true << "2023" << "CHF" << "2022" << "GraphForAll";
}

void GraphData::previousYearAndTitle()
{
    QFETCH(bool, with2022);
    QFETCH(QString, year);
    QFETCH(QString, currency);
    QFETCH(QString, previous);
    QFETCH(QString, key);
    const auto data = graphBinder(with2022);
    GraphChoice choice;
    choice.year = year;
    choice.currency = currency;
    ZVNGraphData graph(ZVNGraphData::Type::All, *data, choice, nullptr);
    QCOMPARE(graph.previousYear(), previous);
    QCOMPARE(graph.titleKey(), key);
    const ZVNGraphData::Title title = graph.title();
    // A remaining percent sign would mean that a placeholder of the title's text was not filled
    // in.
    QVERIFY(!title.text.contains(QLatin1Char('%')));
    if (year != u"all") {
        // The title reports where each year stands in its text. The cut-out must be exactly the
        // year, or whatever relies on these positions would mark the wrong characters.
        QCOMPARE(title.text.mid(title.currentYearAt, title.currentYearLength), year);
        if (previous != u" ")
            QCOMPARE(title.text.mid(title.previousYearAt, title.previousYearLength), previous);
    }
    // Without rates the euros and dollars of 2024 are left out, and the title names them.
    if (currency == u"all" && year != u"2023")
        QVERIFY2(title.text.contains(QStringLiteral("EUR, USD")), qPrintable(title.text));
}

void GraphData::geometryOfA700PointView()
{
    const GraphGeometry geometry(700, 280);
    // Compared in tenths of a point, which avoids exact floating-point equality: January stands at
    // 150.2 and December at 625.8, eleven gaps of about 43.2 points.
    QCOMPARE(qRound(geometry.gridXWithStep(1) * 10), 1502);
    QCOMPARE(qRound(geometry.gridXWithStep(12) * 10), 6258);
    // Six labels, two factors apart: 2 × 20,000 = 40,000 per step, up to ten factors at the top.
    QCOMPARE(GraphGeometry::valueLabels(20000),
             (QList<QString>{"0", "40 000", "80 000", "120 000", "160 000", "200 000"}));
    // 10,000,000 cents are 100,000 francs, five factors and so half of the top label's 200 000.
    QCOMPARE(GraphGeometry::barHeightForValue(*Decimal::fromString(QStringLiteral("10000000")), 20000), 85.0);
    // No total, or no scale: no bar at all (not a hairline), and nothing divides by zero.
    QCOMPARE(GraphGeometry::barHeightForValue(Decimal::zero(), 20000), 0.0);
    QCOMPARE(GraphGeometry::barHeightForValue(*Decimal::fromString(QStringLiteral("500")), 0), 0.0);

    QList<Decimal> months(12, Decimal::zero());
    // Index 2 is March; the list counts from 0, whereas gridXWithStep and monthOfBarAt count
    // months from 1.
    months[2] = *Decimal::fromString(QStringLiteral("10000000"));
    const QList<QRectF> current = geometry.barsForMonths(months, 20000, true);
    const QList<QRectF> previous = geometry.barsForMonths(months, 20000, false);
    // A month without a total keeps its place as an empty rectangle, so a bar's index still gives
    // its month.
    QVERIFY(current.at(0).isEmpty());
    // Standing on the line 40 points above the bottom; the year before 15 points to the right, behind.
    QCOMPARE(current.at(2), QRectF(geometry.gridXWithStep(3) - 20, 280 - 40 - 85, 30, 85));
    // The current bar starts 20 points left of the grid position and is 30 wide, so a shift of 15
    // leaves half of the previous year's bar visible.
    QCOMPARE(previous.at(2).left() - current.at(2).left(), 15.0);
    QCOMPARE(GraphGeometry::monthOfBarAt(current, current.at(2).center()), 3);
    // 0 means that no bar is under the point, which is why months are counted from 1 here.
    QCOMPARE(GraphGeometry::monthOfBarAt(current, QPointF(1, 1)), 0);
    // Value labels stand on their grid lines; the top line is 38 points under the top.
    const QList<QLineF> lines = geometry.lines();
    QCOMPARE(lines.size(), 7);
    // Label and line share the index, so a change to the spacing of one must be made to the other
    // as well.
    QCOMPARE(lines.at(1).y1(), geometry.valueLabelBottom(1));
    QCOMPARE(lines.last(), QLineF(95, 38, 657, 38));
}

// The two rows sit on either side of the limit: 768 itself still takes the long names, so the
// comparison must not exclude it.
void GraphData::shortMonthNamesBelowTheWidth_data()
{
    QTest::addColumn<qreal>("width");
    QTest::addColumn<bool>("shortNames");
    // Long names 12 × 50 = 600 wide: they need a view of 768 points.
    QTest::newRow("wide enough") << qreal(768) << false;
    QTest::newRow("one point short") << qreal(767) << true;
}

void GraphData::shortMonthNamesBelowTheWidth()
{
    QFETCH(qreal, width);
    QFETCH(bool, shortNames);
    // 600 is the width of all twelve long names together, handed in by the caller, so the test
    // depends on no font.
    QCOMPARE(GraphGeometry(width, 280).wantsShortMonthNames(600), shortNames);
}

// The include after this line brings in the generated meta-object code, which a Q_OBJECT class
// defined in a .cpp file needs in order to link.
ZV_TEST_CLASS(GraphData)
#include "tst_GraphData.moc"
