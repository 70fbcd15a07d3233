// The selection summary: per own account its balance, validated and other current payments and the
// balance left after the validated ones; the count and franc total of every current payment; every amount
// converted at the reference rates, one without a rate never added but shown beside the total. Then the
// slip over a binder: which accounts get a panel, nothing while the application starts, a click on a panel.
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "model/MyAccount.h"
#include "model/kinds/PaymentQRMANUAL.h"
#include "platform/NotificationCenter.h"
#include "rules/ZVNExchangeRates.h"
#include "slips/SlipMultiSelectionController5.h"
#include "slips/ZVNMultiSelectionSummary.h"

#include <QScopeGuard>
#include <QTest>

namespace {

using Summary = ZVNMultiSelectionSummary;

// Builds one current payment as the summary sees it. The validated flag goes into exportable, and
// barred stays false unless a row marks a payment as refused. The currency may be empty, which the
// title-line table uses to check that such an amount counts as francs.
Summary::CurrentPayment multiPayment(const char* account, const char* currency, const char* amount, bool validated,
                                     bool barred = false)
{
    Summary::CurrentPayment payment;
    payment.myAccountName = QString::fromLatin1(account);
    payment.currency = QString::fromLatin1(currency);
    // The result of fromString is dereferenced without a check, so each amount in the tables must
    // be text that parses.
    payment.amount = *Decimal::fromString(QString::fromLatin1(amount));
    payment.exportable = validated;
    payment.barred = barred;
    return payment;
}

// One euro is 0.94 francs; no rate for dollars.
std::unique_ptr<ZVNExchangeRates> multiRates()
{
    // The table has a single entry, read as francs for one euro. 10.00 EUR therefore becomes 10.00
    // × 0.94 = 9.40 CHF, while a currency with no entry, such as USD, has no way into francs and
    // lands in the "without rate" text.
    auto rates = std::make_unique<ZVNExchangeRates>();
    ZVNRatesTable table;
    table.rates.insert(QStringLiteral("CHF"), *Decimal::fromString(QStringLiteral("0.94")));
    table.dateOfRate = QDate(2024, 6, 3);
    table.lastUpdate = QDateTime(QDate(2024, 6, 3), QTime(16, 0));
    rates->setUpdatedRates(table);
    return rates;
}

// Stands in for the application around the slip. The tests flip its public flags between refreshes
// and read back in opened the account names the slip asked to update, so one host can serve
// several situations in a row.
class MultiHost : public SlipMultiSelectionController5::Host
{
public:
    // Created with the host, so zvnData() has an object to return before multiFill puts anything
    // into it.
    std::shared_ptr<ZVNData> data = std::make_shared<ZVNData>();
    bool onlyUsed = false;
    bool launching = false;
    QStringList opened;
    const ZVNData* zvnData() const override { return data.get(); }
    bool wantsOnlyUsedAccountsShown() const override { return onlyUsed; }
    bool isLaunching() const override { return launching; }
    bool isInternetReachable() const override { return false; }
    void raiseUpdateAccountsBalancesSheetWithAccountName(const QString& name) override { opened << name; }
};

// Fills the binder with three accounts that differ in what the slip test needs: "Household"
// downloads and has a payment, "Cash" has a payment but no download, and "Unused" has neither.
// Changing a flag or removing a payment here changes the panel counts and click results expected
// further down.
void multiFill(ZVNData& data)
{
    QList<std::shared_ptr<MyAccount>> accounts;
    for (const auto& [name, clearing, number, download] :
         std::initializer_list<std::tuple<const char*, const char*, const char*, bool>>{
             {"Household", "9000", "CH4809000000250000012", true}, {"Cash", "4835", "CH9300762011623852957", false},
             {"Unused", "4835", "CH4431999123000889012", false}}) {
        auto account = MyAccount::create();
        account->setMyAccountName(QString::fromLatin1(name));
        account->setMyClearing(QString::fromLatin1(clearing));
        account->setMyAccount(QString::fromLatin1(number));
        account->setMyIBAN(QString::fromLatin1(number));
        account->setupConnectionInterfaceIdentifier();
        account->setMyCurrency(QStringLiteral("CHF"));
        account->setWantsDownload(download);
        accounts << account;
    }
    // The list and the index receive the same shared account objects, so a later change to an
    // account would be seen through both.
    data.allMyAccounts() = accounts;
    data.indexMyAccounts(accounts);
    data.setAllMyAccountsMenuItems(ZVNData::menuItemsForMenuItemsTitles({"Household", "Cash", "Unused"}));
    PaymentList payments;
    // One payment of 100.00 CHF for each of two accounts gives the slip title its 2 payments and
    // CHF 200.00, and leaves "Unused" without any.
    for (const char* account : {"Household", "Cash"}) {
        auto p = Entry::create<PaymentQRMANUAL>();
        p->setMyAccountName(QString::fromLatin1(account));
        p->setCurrency(QStringLiteral("CHF"));
        p->setAmount(*Decimal::fromString(QStringLiteral("100.00")));
        payments << p;
    }
    data.setAllPayments(payments);
}

} // namespace

class MultiSelectionSlip : public QObject
{
    Q_OBJECT

private slots:
    void accountPanels_data()
    {
        QTest::addColumn<bool>("download");
        QTest::addColumn<QList<Summary::CurrentPayment>>("payments");
        QTest::addColumn<QStringList>("expected"); // other total, other count, validated total, count, forecast
        QTest::addColumn<QString>("withoutRate");
        QTest::addColumn<bool>("incomplete");
        // The 7.00 of "Other" is there to be left out: the figures for "Main" must come to 150.00
        // and not 157.00, so payments are matched to the account by name.
        const QList<Summary::CurrentPayment> both{multiPayment("Main", "CHF", "100.00", true),
                                                  multiPayment("Main", "CHF", "50.00", false),
                                                  multiPayment("Other", "CHF", "7.00", true)};
        // Downloading: the others are every payment; the forecast is the balance less the validated.
        QTest::newRow("downloads") << true << both
                                   << QStringList{"150.00", "2 other payments", "100.00", "1 validated payment",
                                                  "900.00"}
                                   << "" << false;
        // Without downloads the validated payment is no longer among the others, so only the 50.00
        // remains there. The forecast is empty even though the test sets a balance on the account.
        QTest::newRow("no downloads") << false << both
                                      << QStringList{"50.00", "1 other payment", "100.00", "1 validated payment", ""}
                                      << "" << false;
        // 10.00 EUR at 0.94 = 9.40 CHF, on either kind of account.
        const QList<Summary::CurrentPayment> euros{multiPayment("Main", "EUR", "10.00", true)};
        // The forecast uses the converted amount: 1000.00 less 9.40 leaves 990.60.
        QTest::newRow("euros converted, downloads") << true << euros
                                                    << QStringList{"9.40", "1 other payment", "9.40",
                                                                   "1 validated payment", "990.60"}
                                                    << "" << false;
        // The only payment is validated, so nothing is left for the others: the total is 0.00 and
        // the count is 0, with the plural label.
        QTest::newRow("euros converted, no downloads") << false << euros
                                                       << QStringList{"0.00", "0 other payments", "9.40",
                                                                      "1 validated payment", ""}
                                                       << "" << false;
        // No rate for dollars: never added, shown beside, and the forecast says it is incomplete.
        const QList<Summary::CurrentPayment> dollars{multiPayment("Main", "USD", "50.00", true),
                                                     multiPayment("Main", "CHF", "20.00", true)};
        // Both payments are counted but only the 20.00 CHF is summed, so count and total
        // deliberately disagree. The forecast is still worked out as 1000.00 − 20.00 = 980.00,
        // with the flag telling that the dollars are not in it.
        QTest::newRow("no rate") << true << dollars
                                 << QStringList{"20.00", "2 other payments", "20.00", "2 validated payments", "980.00"}
                                 << "+ USD 50.00 without rate" << true;
    }
    void accountPanels()
    {
        QFETCH(bool, download);
        QFETCH(QList<Summary::CurrentPayment>, payments);
        QFETCH(QStringList, expected);
        QFETCH(QString, withoutRate);
        QFETCH(bool, incomplete);
        Summary::Account account;
        account.name = QStringLiteral("Main");
        account.currency = QStringLiteral("CHF");
        account.accountNumber = QStringLiteral("CH9300762011623852957");
        account.wantsDownload = download;
        // The balance is set for both kinds of account, so the rows without downloads also prove
        // that it is not shown there: the label reads "no statements" instead of 1'000.00.
        account.balance = *Decimal::fromString(QStringLiteral("1000"));
        const auto rates = multiRates();
        const QVariantMap info = Summary::accountsInfoFor(account, payments, rates.get(), true);
        QCOMPARE(info.value("fullAccountNameLabel").toString(), QStringLiteral("Main | CHF"));
        QCOMPARE(info.value("otherPaymentsTotalAmount").toString(), expected.at(0));
        QCOMPARE(info.value("otherPaymentsLabel").toString(), expected.at(1));
        QCOMPARE(info.value("validatedPaymentsTotalAmount").toString(), expected.at(2));
        QCOMPARE(info.value("validatedPaymentsLabel").toString(), expected.at(3));
        QCOMPARE(info.value("validatedPaymentsPreviewAmount").toString(), expected.at(4));
        QCOMPARE(info.value("fullAccountNameAmount").toString(),
                 download ? QStringLiteral("1'000.00") : QStringLiteral("no statements"));
        QCOMPARE(info.value("withoutRate").toString(), withoutRate);
        QCOMPARE(info.value("previewIsIncomplete").toBool(), incomplete);
    }

    void binderWithoutCurrentPayments()
    {
        Summary::Account account;
        account.name = QStringLiteral("Main");
        account.wantsDownload = true;
        account.balance = *Decimal::fromString(QStringLiteral("12.3"));
        // No payments and a null rates pointer must both be accepted. Nothing is subtracted, so
        // the forecast equals the balance, and 12.3 is padded to two decimals.
        const QVariantMap info = Summary::accountsInfoFor(account, {}, nullptr, false);
        QCOMPARE(info.value("fullAccountNameAmount").toString(), QStringLiteral("12.30"));
        QCOMPARE(info.value("validatedPaymentsPreviewAmount").toString(), QStringLiteral("12.30"));
        QCOMPARE(info.value("validatedPaymentsTotalAmount").toString(), QStringLiteral("0.00"));
        QCOMPARE(info.value("validatedPaymentsLabel").toString(), QStringLiteral("0 validated payments"));
        QCOMPARE(info.value("otherPaymentsLabel").toString(), QStringLiteral("0 other payments"));
        // French counts 0 as one.
        qputenv("ZOLVAN_LANGUAGE", "fr");
        // The guard sets English again when the function ends, including the early return of a
        // failed QCOMPARE. Without it, later tests in the same process would compare their English
        // labels with French ones.
        const auto english = qScopeGuard([] { qputenv("ZOLVAN_LANGUAGE", "en"); });
        // The same call as before now answers in French, so the language must be taken up after
        // the variable changes and not kept from the first call.
        const QVariantMap french = Summary::accountsInfoFor(account, {}, nullptr, false);
        QCOMPARE(french.value("validatedPaymentsLabel").toString(), QStringLiteral("0 paiement validé"));
        QCOMPARE(french.value("otherPaymentsLabel").toString(), QStringLiteral("0 autre paiement"));
    }

    void titleLine_data()
    {
        QTest::addColumn<QList<Summary::CurrentPayment>>("payments");
        QTest::addColumn<bool>("withRates");
        QTest::addColumn<QString>("title");
        QTest::newRow("none") << QList<Summary::CurrentPayment>{} << true << "0 current payments: CHF 0.00";
        QTest::newRow("one") << QList<Summary::CurrentPayment>{multiPayment("A", "", "12.05", false)} << true
                             << "1 current payment: CHF 12.05";
        // A refused payment counts but adds nothing; euros in francs.
        QTest::newRow("refused and euros")
            << QList<Summary::CurrentPayment>{multiPayment("A", "CHF", "0.10", true),
                                              multiPayment("A", "CHF", "99.00", true, true),
                                              multiPayment("B", "EUR", "10.00", false)}
            << true << "3 current payments: CHF 9.50";
        // With a null rates pointer the euros that other rows convert move beside the total, yet
        // they still count as a payment.
        QTest::newRow("without rates") << QList<Summary::CurrentPayment>{multiPayment("A", "CHF", "1.00", true),
                                                                        multiPayment("B", "EUR", "10.00", false)}
                                       << false << "2 current payments: CHF 1.00 + EUR 10.00 without rate";
    }
    void titleLine()
    {
        QFETCH(QList<Summary::CurrentPayment>, payments);
        QFETCH(bool, withRates);
        QFETCH(QString, title);
        const auto rates = multiRates();
        // For the row with a refused payment the sum is 0.10 + 9.40 = 9.50, with the 99.00 left
        // out although the count is 3.
        QCOMPARE(Summary::slipLabel(payments, withRates ? rates.get() : nullptr), title);
    }

    // One slip and one host go through all the steps, so each step starts from the state the
    // previous one left and the order matters. The host is declared first and so outlives the slip
    // that holds its address.
    void slipOverABinder()
    {
        MultiHost host;
        multiFill(*host.data);
        SlipMultiSelectionController5 slip;
        slip.setMultiSelectionHost(&host);
        slip.updateFields();
        QCOMPARE(slip.allMyAccountsNames(), (QStringList{"Household", "Cash", "Unused"}));
        QCOMPARE(slip.zvnMSV5accountsInfos().size(), 3);
        QCOMPARE(slip.zvnMSV5SlipLabel(), QStringLiteral("2 current payments: CHF 200.00"));
        // Only the accounts the current payments debit.
        host.onlyUsed = true;
        // The changed flag takes effect through this refresh.
        slip.updateFields();
        QCOMPARE(slip.allMyAccountsNames(), (QStringList{"Household", "Cash"}));
        QCOMPARE(slip.zvnMSV5accountsInfos().size(), 2);
        // A click opens the balance download of an account that downloads, and does nothing otherwise.
        slip.userClickedAccount(QStringLiteral("CH9300762011623852957"));
        // The click passes the account number of "Cash", which does not download, so the host must
        // not have been called.
        QVERIFY(host.opened.isEmpty());
        slip.userClickedAccount(QStringLiteral("CH4809000000250000012"));
        // The slip is given an account number but hands the host the account's name, so it has to
        // look the account up in between.
        QCOMPARE(host.opened, QStringList{"Household"});
        // While the application starts nothing is built.
        host.launching = true;
        slip.updateFields();
        // The two panels of the previous refresh must be gone, not merely left unchanged.
        QVERIFY(slip.zvnMSV5accountsInfos().isEmpty());
        // The balances notification rebuilds on the main thread's next turn.
        host.launching = false;
        // The launching flag is cleared before posting, since a rebuild during launch would leave
        // the list empty.
        NotificationCenter::defaultCenter().post(QStringLiteral("ZVNAccountsBalancesShouldBeUpdatedNotification"));
        // The rebuild is not immediate, so the check runs the event loop until it passes or times
        // out. The list was empty just before and onlyUsed is still set, so a size of 2 shows that
        // the notification caused the rebuild.
        QTRY_COMPARE(slip.zvnMSV5accountsInfos().size(), 2);
        // The rates' date names the rate line.
        ZVNRatesTable table;
        table.rates.insert(QStringLiteral("CHF"), *Decimal::fromString(QStringLiteral("0.94")));
        table.dateOfRate = QDate(2024, 6, 3);
        // These are the slip's own rates, separate from those of multiRates. The label is read
        // straight afterwards without another updateFields.
        slip.rates().setUpdatedRates(table);
        QCOMPARE(slip.zvnMSV5UpdateCurrenciesLabel(), QStringLiteral("Exchange rates of 03.06.2024"));
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc include has to follow it
// here.
ZV_TEST_CLASS(MultiSelectionSlip)
#include "tst_MultiSelectionSlip.moc"
