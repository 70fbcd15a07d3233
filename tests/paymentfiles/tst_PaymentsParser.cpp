// Grouping a binder's exportable payments into orders per own account and files per contract and upload
// choice: order numbers, totals in cents, contracts without regard to case, the upload split, the running
// date stamps, the printing variant and taking orders out of their files.
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "foundation/Localization.h"
#include "model/MyAccount.h"
#include "model/kinds/PaymentCH.h"
#include "paymentfiles/ZVNPaymentsParser.h"

#include <QTest>

namespace {

// One own account of a test binder. Rows may stop after the contract, which leaves the upload wish
// off. The name is also the key by which payments find their debit account, so it has to be unique
// within one binder.
struct ParserTestAccount
{
    QString name;
    QString contract;
    bool upload = false;
};

// A bank clearing whose bank has a connection (so that its accounts may ask for an upload), or a null text.
QString parserTestConnectedClearing()
{
    // The candidates are tried in this order and the first one that answers yes is taken, so the
    // tests do not depend on one particular bank being connected.
    for (const QString& clearing : {QStringLiteral("230"), QStringLiteral("4835"), QStringLiteral("762"),
                                    QStringLiteral("700"), QStringLiteral("9000")}) {
        // A fresh account per candidate, so nothing from the clearing tried before can influence
        // the answer.
        auto account = MyAccount::create();
        account->setMyClearing(clearing);
        if (account->implementsBankConnection())
            return clearing;
    }
    // Callers test for null and skip their test, since without a connected bank the upload split
    // cannot be set up at all.
    return QString();
}

// Accounts built here share number, IBAN and holder. Within one binder they differ only in name,
// contract and upload wish, so a split into orders or files can come from nothing else.
std::shared_ptr<MyAccount> parserTestAccount(const ParserTestAccount& spec, const QString& clearing)
{
    auto account = MyAccount::create();
    account->setMyAccountName(spec.name);
    account->setMyClearing(clearing);
    account->setMyAccount(QStringLiteral("12345678009"));
    account->setMyIBAN(QStringLiteral("CH5604835012345678009"));
    account->setMyName(QStringLiteral("Debtor Ltd"));
    account->setMyTelebankingContract(spec.contract);
    account->setWantsUpload(spec.upload);
    return account;
}

// A payment with beneficiary, bank, amount and date filled in. Tests that need an incomplete one
// take this and blank the beneficiary name, so that single gap is the reason it counts as
// incomplete.
std::shared_ptr<Payment> parserTestPayment(const QString& accountName, const QString& amount)
{
    auto p = Entry::create<PaymentCH>();
    p->setBeneficiary(QStringLiteral("Muster"));
    p->setBenName(QStringLiteral("Muster AG"));
    p->setBenZip(QStringLiteral("8001"));
    p->setBenCity(QStringLiteral("Zürich"));
    p->setBenAccount(QStringLiteral("CH5300700001234567890"));
    p->setBenClearing(QStringLiteral("700"));
    p->setBankName(QStringLiteral("Zürcher Kantonalbank"));
    p->setBankZip(QStringLiteral("8010"));
    p->setBankCity(QStringLiteral("Zürich"));
    // The amount is parsed from decimal text and never passes through a double, so 0.10 and 0.20
    // stay exact for the totals.
    p->setAmount(Decimal::fromString(amount));
    p->setMyAccountName(accountName);
    // The date is the same for all test payments, so it cannot be what separates their orders.
    p->setDate(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
    return p;
}

// A binder with the accounts; `payments` lists "account:amount" items, each an exportable payment.
std::shared_ptr<ZVNData> parserTestBinder(const QList<ParserTestAccount>& accounts,
                                          const QStringList& payments,
                                          const QString& clearing = QStringLiteral("4835"))
{
    auto data = std::make_shared<ZVNData>();
    for (const ParserTestAccount& spec : accounts)
        data->allMyAccounts().append(parserTestAccount(spec, clearing));
    // The index is built after the last account is appended and before the loop below looks
    // accounts up by name.
    data->indexMyAccounts(data->allMyAccounts());
    for (const QString& item : payments) {
        // "Main:1000.50" gives the account "Main" and the amount "1000.50"; an item without a
        // colon gets 10.00. An account name must therefore not contain a colon itself.
        const QStringList parts = item.split(QLatin1Char(':'));
        auto p = parserTestPayment(parts[0], parts.value(1, QStringLiteral("10.00")));
        // The name has to belong to one of the accounts above, because the result of the lookup is
        // handed on without a check.
        p->debitPaymentWithMyAccount(data->myAccountWithName(parts[0]).get());
        p->setIsExportable(true);
        // The status is brought up to date last, when both the debit account and the exportable
        // mark are set. Payments that tests add by hand do not go through these steps.
        p->updateStatus();
        data->addPayment(p);
    }
    return data;
}

// Names in list order, so that one comparison checks which orders exist as well as their sequence.
QStringList parserTestOrderNames(const QList<ZVNPaymentsParser::OrderPtr>& orders)
{
    QStringList names;
    for (const auto& order : orders)
        names.append(order->myAccountName());
    return names;
}

} // namespace

// Each test builds its own binder and parser, so the tests can run in any order once the root is
// set up. A slot ending in _data supplies the rows for the slot of the same name.
class PaymentsParserTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { zvtest::isolatedRoot(); }

    // The binder is not empty: it has an account and a payment, but that payment lacks its
    // beneficiary name and was never marked exportable. Each query has to answer with nothing
    // rather than with an empty order or file.
    void noExportablePaymentNoOrders()
    {
        auto data = parserTestBinder({{QStringLiteral("Main"), QString()}}, {});
        auto incomplete = parserTestPayment(QStringLiteral("Main"), QStringLiteral("5.00"));
        incomplete->setBenName(QString());
        data->addPayment(incomplete);
        ZVNPaymentsParser parser;
        // With false the accounts' own upload wishes stand; uploadChoiceSplitsFiles() shows what
        // true does.
        parser.setupWithZvnDataOverridesWantsUpload(data.get(), false);
        QVERIFY(parser.orders().isEmpty());
        QVERIFY(parser.ordersSummary().isEmpty());
        QVERIFY(parser.PaymentsFiles().isEmpty());
        QVERIFY(!parser.paymentsFileForContract(QString()));
    }

    // Orders per account in the order first met, numbered on from the binder's highest order number, their
    // totals added from the cents.
    void ordersPerAccountWithConsecutiveNumbers()
    {
        // The payments of one account are not adjacent, and Savings comes before Main although
        // Main is the first account. Grouping has to collect across gaps and must not follow the
        // order of the accounts.
        auto data = parserTestBinder({{QStringLiteral("Main"), QString()},
                                      {QStringLiteral("Savings"), QString()},
                                      {QStringLiteral("Third"), QString()}},
                                     {QStringLiteral("Savings:0.10"), QStringLiteral("Main:1000.50"),
                                      QStringLiteral("Savings:0.20"), QStringLiteral("Third:7.05"),
                                      QStringLiteral("Main:0.25")});
        // This payment already carries order number 41. It is the sixth in the binder and is not
        // exportable, so it joins no order, yet it raises the highest number and makes the new
        // orders start at 42.
        auto done = parserTestPayment(QStringLiteral("Main"), QStringLiteral("1.00"));
        done->setOrderNumber(41);
        done->setStatus(12);
        data->addPayment(done);
        for (const auto& payment : data->paymentsWithStatusExportable())
            QVERIFY(payment->isStatusExportable());
        QCOMPARE(data->paymentsWithStatusExportable().size(), 5);

        ZVNPaymentsParser parser;
        parser.setupWithZvnDataOverridesWantsUpload(data.get(), false);
        const auto orders = parser.orders();
        QCOMPARE(parserTestOrderNames(orders), (QStringList{"Savings", "Main", "Third"}));
        QCOMPARE(orders[0]->paymentsOrderNumber(), std::optional<qint64>(42));
        QCOMPARE(orders[1]->paymentsOrderNumber(), std::optional<qint64>(43));
        QCOMPARE(orders[2]->paymentsOrderNumber(), std::optional<qint64>(44));
        QCOMPARE(orders[0]->numberOfPayments(), 2);
        // Main has 1000.50 + 0.25 = 1000.75, which is 100075 cents. Savings has 0.10 + 0.20, a sum
        // that binary floating point would not hit exactly, and must give 30.
        QCOMPARE(orders[1]->totalPayments(), Decimal(100075)); // cents
        QCOMPARE(orders[0]->totalPayments(), Decimal(30));
        QCOMPARE(parser.ordersSummary().size(), 3);
        // The summary follows the sequence of the orders, so index 1 is Main here too.
        QCOMPARE(parser.ordersSummary()[1].toMap().value(QStringLiteral("myAccountName")).toString(),
                 QStringLiteral("Main"));
        QCOMPARE(parser.orderForAccountName(QStringLiteral("Third")), orders[2]);
        // Every order is in exactly one file, which gave it its name and folder.
        const auto files = parser.PaymentsFiles();
        // The three accounts have no contract and no upload wish, so nothing separates them and
        // one file takes all three orders.
        QCOMPARE(files.size(), 1);
        QCOMPARE(files[0]->orders(), orders);
        for (const auto& order : orders) {
            QCOMPARE(order->fileName(), files[0]->fileName());
            QCOMPARE(order->exportDirectory(), files[0]->fileDirectoryPath());
        }
        // Only the prefix is compared because no date stamp was set on this parser;
        // dateStampsCountOnPerOrder() checks the rest with a fixed one.
        QVERIFY(files[0]->fileName().startsWith(QStringLiteral("A-")));

        // A new set-up starts afresh; a removed account's order is gone.
        parser.removeDataForAccount(QStringLiteral("Main"));
        QCOMPARE(parserTestOrderNames(parser.orders()), (QStringList{"Savings", "Third"}));
        // Main returns because the removal touched the parser's orders only; the binder still
        // holds its payments.
        parser.setupWithZvnDataOverridesWantsUpload(data.get(), false);
        QCOMPARE(parser.orders().size(), 3);
    }

    void filesPerContract_data()
    {
        QTest::addColumn<QStringList>("contracts");
        QTest::addColumn<QStringList>("fileKeys");
        QTest::addColumn<QList<int>>("ordersPerFile");
        QTest::newRow("one contract") << QStringList{"K1", "K1"} << QStringList{"K1"} << QList<int>{2};
        QTest::newRow("letter case alike")
            << QStringList{"ab12", "AB12"} << QStringList{"AB12"} << QList<int>{2};
        QTest::newRow("no contract") << QStringList{"", ""} << QStringList{""} << QList<int>{2};
        // Accounts 0 and 3 share K1, account 1 has no contract and account 2 has k2. That makes
        // three files with 2, 1 and 1 orders, their keys in upper case and in the order first met.
        QTest::newRow("two contracts and none")
            << QStringList{"K1", "", "k2", "K1"} << QStringList{"K1", "", "K2"} << QList<int>{2, 1, 1};
    }

    void filesPerContract()
    {
        QFETCH(QStringList, contracts);
        QFETCH(QStringList, fileKeys);
        QFETCH(QList<int>, ordersPerFile);
        QList<ParserTestAccount> accounts;
        QStringList payments;
        for (qsizetype i = 0; i < contracts.size(); ++i) {
            // The upload wish is left at its default, so the contract alone decides how many files
            // there are.
            accounts.append({QStringLiteral("Account %1").arg(i), contracts[i]});
            payments.append(QStringLiteral("Account %1:1.00").arg(i));
        }
        auto data = parserTestBinder(accounts, payments);
        ZVNPaymentsParser parser;
        parser.setupWithZvnDataOverridesWantsUpload(data.get(), false);
        // Keys and files are two parallel lists: the loop below relies on file i belonging to key
        // i.
        QCOMPARE(parser.contractKeys(), fileKeys);
        const auto files = parser.PaymentsFiles();
        QCOMPARE(files.size(), fileKeys.size());
        for (qsizetype i = 0; i < files.size(); ++i) {
            QCOMPARE(files[i]->orders().size(), ordersPerFile[i]);
            // Looked up in any letter case.
            QCOMPARE(parser.paymentsFileForContractWantsUpload(fileKeys[i].toLower(), false), files[i]);
            // An order may carry the contract as its account spells it, for example ab12, so it is
            // put into upper case before it is compared with the key.
            for (const auto& order : files[i]->orders())
                QCOMPARE(order->myTelebankingContract().toUpper(), fileKeys[i]);
        }
        // A null contract is not the key of the accounts without a contract: it finds nothing even
        // in the rows where those accounts do have a file.
        QVERIFY(!parser.paymentsFileForContractWantsUpload(QString(), false));
        QVERIFY(!parser.paymentsFileForContractWantsUpload(QStringLiteral("nobody"), false));
    }

    // One contract, one account uploading and one not: two files, the one not for upload listed first;
    // overriding the wish leaves one file.
    void uploadChoiceSplitsFiles()
    {
        const QString clearing = parserTestConnectedClearing();
        if (clearing.isNull())
            QSKIP("no clearing of a connected bank in the clearing directory");
        // The contracts differ in letter case, so the two accounts share a contract and only the
        // wish can split them. Up's payment comes first although its file is expected second,
        // which shows that the listing does not simply follow the payments.
        auto data = parserTestBinder({{QStringLiteral("Up"), QStringLiteral("K1"), true},
                                      {QStringLiteral("Down"), QStringLiteral("k1"), false}},
                                     {QStringLiteral("Up:1.00"), QStringLiteral("Down:2.00")}, clearing);
        // Makes sure the account really kept its wish for this clearing; otherwise a single file
        // below would look like a grouping error.
        QVERIFY(data->myAccountWithName(QStringLiteral("Up"))->wantsUpload());
        ZVNPaymentsParser parser;
        parser.setupWithZvnDataOverridesWantsUpload(data.get(), false);
        auto files = parser.PaymentsFiles();
        QCOMPARE(files.size(), 2);
        QVERIFY(!files[0]->wantsUpload());
        QVERIFY(files[1]->wantsUpload());
        QCOMPARE(files[0]->orders()[0]->myAccountName(), QStringLiteral("Down"));
        QCOMPARE(parser.paymentsFileForContractWantsUpload(QStringLiteral("K1"), true), files[1]);

        // The same parser is set up again, now ignoring the wishes. Both orders land in one file,
        // and that file is not for upload, even though Up asked for it.
        parser.setupWithZvnDataOverridesWantsUpload(data.get(), true);
        files = parser.PaymentsFiles();
        QCOMPARE(files.size(), 1);
        QVERIFY(!files[0]->wantsUpload());
        QCOMPARE(files[0]->orders().size(), 2);
    }

    // Each order draws a stamp; the six last digits are counted as a number (235959 is followed by 235960),
    // never as a time, and a new set-up goes on from the last stamp.
    void dateStampsCountOnPerOrder()
    {
        // A and C share contract K1 while B has K2, so the third order joins a file that already
        // exists and already has its name.
        auto data =
            parserTestBinder({{QStringLiteral("A"), QStringLiteral("K1")},
                              {QStringLiteral("B"), QStringLiteral("K2")},
                              {QStringLiteral("C"), QStringLiteral("K1")}},
                             {QStringLiteral("A:1.00"), QStringLiteral("B:1.00"), QStringLiteral("C:1.00")});
        ZVNPaymentsParser parser;
        // The stamp set here is not used itself; the first order draws the one after it. A gets
        // 235959, B gets 235960 and C gets 235961, which is the stamp the parser is left with.
        parser.setDateStamp(QStringLiteral("241231235958"));
        parser.setupWithZvnDataOverridesWantsUpload(data.get(), false);
        QCOMPARE(parser.dateStamp(), QStringLiteral("241231235961"));
        const auto files = parser.PaymentsFiles();
        QCOMPARE(files.size(), 2);
        // The first order of each file fixed its name.
        QVERIFY2(files[0]->fileName().startsWith(QStringLiteral("A-241231235959-")),
                 qPrintable(files[0]->fileName()));
        QVERIFY2(files[1]->fileName().startsWith(QStringLiteral("A-241231235960-")),
                 qPrintable(files[1]->fileName()));
        // C has drawn a stamp of its own but takes over the name of the file it joined.
        QCOMPARE(files[0]->orders()[1]->fileName(), files[0]->fileName());
        // Three more orders draw 235962 to 235964, as the parser keeps its stamp across set-ups.
        parser.setupWithZvnDataOverridesWantsUpload(data.get(), false);
        QCOMPARE(parser.dateStamp(), QStringLiteral("241231235964"));

        ZVNPaymentsParser fresh;
        // Without a stamp set beforehand the value is not fixed, so only its length and the step
        // from one call to the next are checked. Each call also moves the parser on.
        const QString first = fresh.incrementedDateStamp();
        QCOMPARE(first.size(), 12);
        QCOMPARE(fresh.incrementedDateStamp(), PaymentsFile::nextDateStamp(first));
    }

    void printingGroupsTheIncompleteApart()
    {
        auto data = parserTestBinder({{QStringLiteral("Main"), QString()}},
                                     {QStringLiteral("Main:1.00"), QStringLiteral("Main:2.00")});
        auto incomplete = parserTestPayment(QStringLiteral("Main"), QStringLiteral("3.00"));
        incomplete->setBenName(QString());
        data->addPayment(incomplete);
        ZVNPaymentsParser parser;
        // The printing set-up takes in the incomplete payment too, which the export set-up would
        // leave out.
        parser.setupWithZVNDataForPrintingOrdersNotDoneYet(data.get());
        const auto orders = parser.ordersForPrinting();
        QCOMPARE(orders.size(), 2);
        QCOMPARE(orders[0]->numberOfPayments(), 2);
        // No payment in this binder has an order number yet, so the complete ones get 1. The
        // incomplete ones stand outside the numbering with 0.
        QCOMPARE(orders[0]->paymentsOrderNumber(), std::optional<qint64>(1));
        QCOMPARE(orders[1]->paymentsOrderNumber(), std::optional<qint64>(0));
        // The order of incomplete payments has no account, even though its only payment names
        // Main, so its heading below is a localized title instead of an account name.
        QVERIFY(!orders[1]->aMyAccount());
        QCOMPARE(
            parser.ordersSummaryForPrinting()[1].toMap().value(QStringLiteral("myAccountName")).toString(),
            localizedMiscString(QStringLiteral("notValidatedPaymentsTitelForPrint")));
        // Orders for printing are never put into files.
        QVERIFY(parser.PaymentsFiles().isEmpty());
    }

    // Taking the last order out of a file removes that file only; the contract goes with its last file.
    void removingOrdersKeepsTheOtherFile()
    {
        const QString clearing = parserTestConnectedClearing();
        if (clearing.isNull())
            QSKIP("no clearing of a connected bank in the clearing directory");
        // The set-up gives two files under K1: one for upload with Up, and one not for upload with
        // Down and Down2.
        auto data = parserTestBinder(
            {{QStringLiteral("Up"), QStringLiteral("K1"), true},
             {QStringLiteral("Down"), QStringLiteral("K1"), false},
             {QStringLiteral("Down2"), QStringLiteral("K1"), false}},
            {QStringLiteral("Up:1.00"), QStringLiteral("Down:2.00"), QStringLiteral("Down2:2.00")}, clearing);
        ZVNPaymentsParser parser;
        parser.setupWithZvnDataOverridesWantsUpload(data.get(), false);
        QCOMPARE(parser.PaymentsFiles().size(), 2);
        parser.removeOrderFromFilesDictionary(parser.orderForAccountName(QStringLiteral("Up")));
        QCOMPARE(parser.PaymentsFiles().size(), 1);
        // This pointer is kept over the next removal, which shows that the file is changed in
        // place and not replaced.
        const auto remaining = parser.paymentsFileForContractWantsUpload(QStringLiteral("K1"), false);
        QVERIFY(remaining);
        QCOMPARE(remaining->orders().size(), 2);
        parser.removeOrderFromFilesDictionary(parser.orderForAccountName(QStringLiteral("Down")));
        QCOMPARE(remaining->orders().size(), 1);
        // Down2 is still in the file, so the contract has to stay until that order is taken out as
        // well.
        QVERIFY(parser.paymentsFileForContract(QStringLiteral("K1")));
        parser.removeOrderFromFilesDictionary(parser.orderForAccountName(QStringLiteral("Down2")));
        QVERIFY(!parser.paymentsFileForContract(QStringLiteral("K1")));
        QVERIFY(parser.contractKeys().isEmpty());
    }
};

// The moc include after this line is needed because the Q_OBJECT class is defined in a source
// file, not in a header.
ZV_TEST_CLASS(PaymentsParserTest)
#include "tst_PaymentsParser.moc"
