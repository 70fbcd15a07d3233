// The archive's selections: years, quarters, months and currencies intersected with done payments, across
// year ends and quarter bounds, by beneficiary, group, own account and order; the counted years and
// currencies of the buttons, and exact sums by currency.
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "foundation/Localization.h"
#include "model/BenGroup.h"
#include "model/MyAccount.h"
#include "model/kinds/PaymentQRMANUAL.h"

#include <QTest>

namespace {

struct PeriodsRow
{
    const char* date; // yyyy-MM-dd
    qint64 order;
    const char* currency;
    const char* beneficiary;
    const char* account;
    const char* amount;
};

// Payments around the end of 2023 and the bounds of the quarters of 2024; order 0 is current.
const PeriodsRow kPeriodsRows[] = {
    {"2023-12-31", 1, "CHF", "Rent", "Main", "1200.05"},
    {"2024-01-01", 2, "CHF", "Rent", "Main", "1200.05"},
    {"2024-03-31", 2, "EUR", "Shop", "Savings", "10.10"},
    {"2024-04-01", 3, "CHF", "Shop", "Savings", "0.20"},
    {"2024-06-30", 3, "CHF", "Loose", "Main", "33.33"},
    {"2024-01-15", 0, "CHF", "Rent", "Main", "999.99"},
    {"2024-12-31", 4, "EUR", "Loose", "Main", "0.01"},
};

std::shared_ptr<ZVNData> periodsBinder()
{
    auto data = std::make_shared<ZVNData>();
    for (const char* name : {"Main", "Savings"}) {
        auto account = MyAccount::create();
        account->setMyAccountName(QString::fromLatin1(name));
        data->allMyAccounts().append(account);
    }
    data->indexMyAccounts(data->allMyAccounts());
    PaymentList payments;
    for (const auto& row : kPeriodsRows) {
        auto p = Entry::create<PaymentQRMANUAL>();
        p->setDate(QDateTime(QDate::fromString(QString::fromLatin1(row.date), Qt::ISODate), QTime(12, 0), Qt::UTC));
        p->setOrderNumber(row.order);
        p->setCurrency(QString::fromLatin1(row.currency));
        p->setBeneficiary(QString::fromLatin1(row.beneficiary));
        p->setMyAccountName(QString::fromLatin1(row.account));
        p->setAmount(Decimal::fromString(QString::fromLatin1(row.amount)).value());
        payments.append(p);
    }
    data->setAllPayments(payments);
    for (const char* name : {"Rent", "Shop", "Loose"})
        data->addToBeneficiaries(payments.at(name == QLatin1String("Rent") ? 0 : name == QLatin1String("Shop") ? 2 : 4));
    auto home = std::make_shared<BenGroup>();
    home->setGroupName(QStringLiteral("Home"));
    data->addBenGroup(home);
    data->moveBeneficiaryIntoBenGroup(data->beneficiaryWithName(QStringLiteral("Rent")), QStringLiteral("Home"));
    data->moveBeneficiaryIntoBenGroup(data->beneficiaryWithName(QStringLiteral("Shop")), QStringLiteral("Home"));
    return data;
}

// The dates of the payments, sorted: what a selection picked.
QStringList datesOf(const PaymentList& payments)
{
    QStringList dates;
    for (const auto& p : payments)
        dates << p->date().date().toString(Qt::ISODate);
    dates.sort();
    return dates;
}

} // namespace

class BinderPeriods : public QObject
{
    Q_OBJECT

private slots:
    void selections_data();
    void selections();
    void basicSelectionsIncludeCurrent();
    void buttonsAndSums();
    void graphFrame_data();
    void graphFrame();
};

void BinderPeriods::selections_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("period"); // quarter or month
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("dates");
    const QString unfiled = localizedUnfiledGroupName();
    QTest::newRow("year after the year end") << "quarter" << "2024" << "" << "" << ""
                                             << QStringList{"2024-01-01", "2024-03-31", "2024-04-01", "2024-06-30",
                                                            "2024-12-31"};
    QTest::newRow("year before the year end") << "quarter" << "2023" << "all" << "all" << "" << QStringList{"2023-12-31"};
    QTest::newRow("first quarter, both years") << "quarter" << "" << "Q1" << "" << ""
                                               << QStringList{"2024-01-01", "2024-03-31"};
    QTest::newRow("second quarter bounds") << "quarter" << "2024" << "Q2" << "" << ""
                                           << QStringList{"2024-04-01", "2024-06-30"};
    QTest::newRow("fourth quarter, every year") << "quarter" << "all" << "Q4" << "" << ""
                                                << QStringList{"2023-12-31", "2024-12-31"};
    QTest::newRow("quarter and currency") << "quarter" << "2024" << "Q1" << "EUR" << "" << QStringList{"2024-03-31"};
    QTest::newRow("year nobody has") << "quarter" << "2019" << "" << "" << "" << QStringList{};
    QTest::newRow("month") << "month" << "2024" << "12" << "" << "" << QStringList{"2024-12-31"};
    QTest::newRow("month of both years") << "month" << "" << "12" << "" << ""
                                         << QStringList{"2023-12-31", "2024-12-31"};
    QTest::newRow("no month") << "month" << "2024" << QString() << "" << "" << QStringList{};
    QTest::newRow("month all is no month") << "month" << "2024" << "all" << "" << "" << QStringList{};
    QTest::newRow("beneficiary, current left out") << "beneficiary" << "2024" << "Q1" << "" << "Rent"
                                                   << QStringList{"2024-01-01"};
    QTest::newRow("own account by name") << "account" << "2024" << "" << "CHF" << "Savings" << QStringList{"2024-04-01"};
    QTest::newRow("unknown account restricts nothing")
        << "account" << "2024" << "Q2" << "" << "Nobody" << QStringList{"2024-04-01", "2024-06-30"};
    QTest::newRow("order") << "order" << "" << "" << "" << "2" << QStringList{"2024-01-01", "2024-03-31"};
    QTest::newRow("filed group") << "group" << "" << "Q1" << "" << "Home" << QStringList{"2024-01-01", "2024-03-31"};
    QTest::newRow("unfiled group in a quarter") << "group" << "2024" << "Q4" << "" << unfiled
                                                << QStringList{"2024-12-31"};
    QTest::newRow("unfiled group, every quarter") << "group" << "" << "" << "" << unfiled
                                                  << QStringList{"2024-06-30", "2024-12-31"};
}

void BinderPeriods::selections()
{
    QFETCH(QString, query);
    QFETCH(QString, year);
    QFETCH(QString, period);
    QFETCH(QString, currency);
    QFETCH(QString, filter);
    QFETCH(QStringList, dates);
    const auto data = periodsBinder();
    PaymentList found;
    if (query == "quarter")
        found = data->paymentsInYearQuarterWithCurrency(year, period, currency);
    else if (query == "month")
        found = data->paymentsInYearWithCurrencyForAll(year, currency, period);
    else if (query == "beneficiary")
        found = data->paymentsInYearQuarterWithCurrencyForBeneficiary(year, period, currency, filter);
    else if (query == "account")
        found = data->paymentsInYearQuarterWithCurrencyForMyAccount(year, period, currency, filter);
    else if (query == "order")
        found = data->paymentsInYearQuarterWithCurrencyForOrderNumber(year, period, currency, filter.toLongLong());
    else if (query == "group")
        found = data->paymentsInYearQuarterWithCurrencyForGroup(year, period, currency, filter);
    QCOMPARE(datesOf(found), dates);
}

void BinderPeriods::basicSelectionsIncludeCurrent()
{
    const auto data = periodsBinder();
    for (const QString& all : {QString(), QStringLiteral(""), QStringLiteral("all")})
        QCOMPARE(data->allPaymentsForYear(all).size(), qsizetype(std::size(kPeriodsRows)));
    QCOMPARE(data->allPaymentsForYear("2024").size(), 6);
    QVERIFY(data->allPaymentsForMonth(QString()).isEmpty());
    QCOMPARE(data->allYearsForGraphs(), (QStringList{"2023", "2024"}));
    QCOMPARE(data->allCurrenciesForGraphs(), (QStringList{"CHF", "EUR"}));
    const auto byOrder = data->orderNumbersForPayments(data->allPayments());
    QCOMPARE(byOrder.keys(), (QList<qint64>{0, 1, 2, 3, 4}));
    QCOMPARE(byOrder.value(3).size(), 2);
}

void BinderPeriods::buttonsAndSums()
{
    const auto data = periodsBinder();
    QCOMPARE(data->allYearsForButtons(), (QStringList{"2023", "2024"}));
    QCOMPARE(data->allCurrenciesForButtons(), (QStringList{"CHF", "EUR"}));
    QCOMPARE(data->itemsForGraphs().currency.value("CHF"), 4);
    QVERIFY(!data->allYearsForButtons().contains("all"));

    // Exact cents: the CHF payments done in 2024 add up to 1233.58, never a binary fraction off.
    Decimal sum;
    for (const auto& p : data->paymentsInYearQuarterWithCurrency("2024", "", "CHF"))
        sum = sum + p->amountAsDecimalNumber();
    QCOMPARE(sum.toString(), QStringLiteral("1233.58"));

    // Cancelling the only 2023 order takes its year off the buttons; EUR stays for the 2024 order.
    data->deleteOrderWithNumber(1);
    QCOMPARE(data->allYearsForButtons(), QStringList{"2024"});
    data->deleteOrderWithNumber(2);
    data->deleteOrderWithNumber(4);
    QCOMPARE(data->allCurrenciesForButtons(), QStringList{"CHF"});
}

void BinderPeriods::graphFrame_data()
{
    // Each payment as "yyyy-MM-dd CUR order"; the frame's years and currencies, "all" included.
    QTest::addColumn<QStringList>("payments");
    QTest::addColumn<QStringList>("years");
    QTest::addColumn<QStringList>("currencies");
    QTest::newRow("empty binder") << QStringList{} << QStringList{"all"} << QStringList{"all"};
    QTest::newRow("a current payment counts")
        << QStringList{"2025-02-01 EUR 0"} << QStringList{"2025", "all"} << QStringList{"EUR", "all"};
    QTest::newRow("across a year end, two currencies")
        << QStringList{"2023-12-31 CHF 1", "2024-01-01 EUR 2", "2024-06-30 CHF 2"}
        << QStringList{"2023", "2024", "all"} << QStringList{"CHF", "EUR", "all"};
    QTest::newRow("years in text order")
        << QStringList{"2031-01-01 USD 3", "1999-05-05 GBP 1", "2000-01-01 GBP 2"}
        << QStringList{"1999", "2000", "2031", "all"} << QStringList{"GBP", "USD", "all"};
}

void BinderPeriods::graphFrame()
{
    QFETCH(QStringList, payments);
    QFETCH(QStringList, years);
    QFETCH(QStringList, currencies);
    ZVNData data;
    PaymentList list;
    for (const QString& row : payments) {
        const QStringList parts = row.split(QLatin1Char(' '));
        auto p = Entry::create<PaymentQRMANUAL>();
        p->setDate(QDateTime(QDate::fromString(parts.at(0), Qt::ISODate), QTime(12, 0), Qt::UTC));
        p->setCurrency(parts.at(1));
        p->setOrderNumber(parts.at(2).toLongLong());
        p->setAmount(Decimal::fromString(QStringLiteral("1.00")).value());
        list.append(p);
    }
    data.setAllPayments(list);
    const auto frame = data.yearsAndCurrenciesForGraph();
    QCOMPARE(frame.keys(), years);
    for (const QString& year : years) {
        QCOMPARE(frame.value(year).keys(), currencies);
        for (const QVariantMap& slot : frame.value(year))
            QVERIFY(slot.isEmpty());
    }
}

ZV_TEST_CLASS(BinderPeriods)
#include "tst_BinderPeriods.moc"
