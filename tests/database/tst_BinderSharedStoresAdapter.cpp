// What a binder learns through the installed adapter from a real statement store and own-accounts
// registry: balances of its own accounts, the years of the statement entries on the archive's buttons,
// and the identifier another binder records at the bank for an IBAN.
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "database/ZVNBinderSharedStoresAdapter.h"
#include "database/ZVNSharedBankEntries.h"
#include "database/ZVNSharedMyAccountsManager.h"
#include "model/MyAccount.h"
#include "model/kinds/PaymentQRMANUAL.h"

#include <QTest>

namespace {

const QString adapterTestIban = QStringLiteral("CH9300762011623852957");
// Second own account of the binder. adapterTestFill() books nothing on it, so the tests can tell
// "known account without a balance" from a wrong balance.
const QString adapterTestOtherIban = QStringLiteral("CH5604835012345678009");

// Builds the asking binder with two accounts and one payment. It is given no account balance, so
// an amount it reports once the adapter is installed has to come from the statement store.
std::shared_ptr<ZVNData> adapterTestBinder()
{
    auto data = std::make_shared<ZVNData>();
    for (const auto& [name, iban] :
         {std::pair{"Main", adapterTestIban}, std::pair{"Other", adapterTestOtherIban}}) {
        auto account = MyAccount::create();
        account->setMyAccountName(QString::fromLatin1(name));
        account->setConnectionInterfaceIdentifier(1);
        account->setMyIBAN(iban);
        data->allMyAccounts().append(account);
    }
    data->indexMyAccounts(data->allMyAccounts());
    data->setAllMyAccountsMenuItems(ZVNData::menuItemsForMenuItemsTitles({"Main", "Other"}));
    // One counted payment of 2022.
    auto payment = Entry::create<PaymentQRMANUAL>();
    // The store's entries lie in 2023 and 2024, so the year 2022 among the button years can only
    // stem from this payment.
    payment->setDate(QDateTime(QDate(2022, 5, 1), QTime(12, 0), Qt::UTC));
    payment->setCurrency(QStringLiteral("CHF"));
    payment->setOrderNumber(1);
    payment->setAmount(Decimal(5));
    data->setAllPayments({payment});
    return data;
}

// The three dates of the record are midnight of the booking day, while the update time is set to
// 18:00. That keeps the entry's date and its update time distinguishable in the balance. The file
// name follows the day: 2024-02-29 gives "s-2024-02-29.sta".
ZVNBankEntryPtr adapterTestEntry(const QString& account, QDate booked, const char* balance)
{
    BankEntryRecord r;
    r.creationDate = booked.startOfDay();
    r.date = booked.startOfDay();
    r.dateValue = booked.startOfDay();
    r.amount = Decimal::fromString(QStringLiteral("1.00"));
    r.balance = Decimal::fromString(QString::fromLatin1(balance));
    r.currency = QStringLiteral("CHF");
    r.text = QStringLiteral("Zahlung");
    r.account = account;
    r.bank = QStringLiteral("UBS");
    r.fileName = QStringLiteral("s-%1.sta").arg(booked.toString(Qt::ISODate));
    auto entry = ZVNBankEntry::bankEntryWithRecord(r);
    entry->setDateOfUpdate(QDateTime(booked, QTime(18, 0)));
    return entry;
}

void adapterTestFill(ZVNSharedBankEntries& store)
{
    // Two entries of one account with different balances and years: the newest, 900.00 of 29
    // February 2024, is the expected current balance, and 100.00 would mean an older entry was
    // taken.
    for (const auto& entry : {adapterTestEntry(adapterTestIban, QDate(2023, 11, 30), "100.00"),
                              adapterTestEntry(adapterTestIban, QDate(2024, 2, 29), "900.00")}) {
        store.addBankEntry(entry);
        // Adding and indexing are separate calls on the store, so the fixture makes both for each
        // entry.
        store.indexBankEntry(entry);
    }
}

} // namespace

class BinderSharedStoresAdapterTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        // The installed adapter is a local of the test function. Qt Test runs cleanup() even when
        // a check has ended the test early, so the global pointer does not outlive the adapter.
        BinderSharedStores::install(nullptr);
        ZVNSharedBankEntries::setCurrentDataProvider({});
    }

    // The balance of the account's newest entry, for the binder that asks; none for an account the store
    // has no entry of.
    void balancesFromTheStore()
    {
        ZVNSharedBankEntries store;
        adapterTestFill(store);
        ZVNSharedMyAccountsManager registry;
        const auto data = adapterTestBinder();
        // The adapter gets the addresses of the store and the registry. Both are declared before
        // it and are therefore destroyed after it.
        const ZVNBinderSharedStoresAdapter adapter(&store, &registry);

        const auto balance = adapter.currentBalanceForAccountOfData(adapterTestIban, *data);
        // QVERIFY leaves the function on failure, so the lines below do not dereference an empty
        // result.
        QVERIFY(balance);
        QCOMPARE(balance->balance.toString(), QString("900.00"));
        QCOMPARE(balance->date.date(), QDate(2024, 2, 29));
        QCOMPARE(balance->dateUpdated, QDateTime(QDate(2024, 2, 29), QTime(18, 0)));
        // An own account without entries gives no balance, and neither does the next IBAN, which
        // belongs to no account of the binder.
        QVERIFY(!adapter.currentBalanceForAccountOfData(adapterTestOtherIban, *data));
        QVERIFY(!adapter.currentBalanceForAccountOfData(QStringLiteral("CH0200762000000000077"), *data));

        // Installed, the binder's balances view and buttons read the store.
        BinderSharedStores::install(&adapter);
        QCOMPARE(data->amountForAccount("Main"), QString("900.00"));
        // Without a balance the view shows an empty text, not a zero amount.
        QCOMPARE(data->amountForAccount("Other"), QString(""));
        data->refreshAccountsInfos();
        // The infos are nested: bank name, then "accounts", then one row for each account in the
        // binder's order, so row 0 is Main and row 1 is Other.
        const QVariantList rows =
            data->accountsInfosForAllAccounts().value("UBS").toMap().value("accounts").toList();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).toMap().value("total").toString(), QString("900.00"));
        QCOMPARE(rows.at(1).toMap().value("total").toString(), QString(""));
        QCOMPARE(adapter.allYearsInAbstracts(), QStringList({"2023", "2024"}));
        // The adapter alone knows 2023 and 2024; the buttons merge them with the payment's 2022 in
        // ascending order.
        QCOMPARE(data->allYearsForButtons(), QStringList({"2022", "2023", "2024"}));
        QVERIFY(data->allYearsInEDocuments().isEmpty());
    }

    // The first registry row of the IBAN that records an identifier, whatever the IBAN's spelling.
    void identifierFromAnotherBinder_data()
    {
        QTest::addColumn<QStringList>("rows"); // "<binder>|<IBAN>|<identifier>"
        QTest::addColumn<QString>("iban");
        QTest::addColumn<QString>("identifier");
        const QString a = adapterTestIban;
        // The first row has the right IBAN but an empty identifier and is passed over. X-1 wins
        // over X-2 because its row comes earlier.
        QTest::newRow("the asking binder's row lacks it")
            << QStringList{"Privat|" + a + "|", "Firma|" + a + "|X-1", "Verein|" + a + "|X-2"} << a << "X-1";
        QTest::newRow("spaced, lower-case IBAN")
            << QStringList{"Firma|" + a + "|X-1"} << "ch93 0076 2011 6238 5295 7"
            << "X-1";
        QTest::newRow("no binder records one") << QStringList{"Privat|" + a + "|"} << a << QString();
        QTest::newRow("other IBANs only")
            << QStringList{"Firma|" + adapterTestOtherIban + "|Y-1"} << a << QString();
        // An empty IBAN must find nothing, although the registry holds a row with an identifier.
        QTest::newRow("no IBAN asked") << QStringList{"Firma|" + a + "|X-1"} << "" << QString();
    }
    void identifierFromAnotherBinder()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, iban);
        QFETCH(QString, identifier);
        ZVNSharedBankEntries store;
        ZVNSharedMyAccountsManager registry;
        ZVNSharedMyAccountsManager::RowList table;
        for (const QString& row : rows) {
            // split() keeps empty parts, so "Privat|<IBAN>|" still yields three parts and at(2) is
            // an empty identifier instead of an index out of range.
            const QStringList parts = row.split(QLatin1Char('|'));
            table.append({{QStringLiteral("documentName"), parts.at(0)},
                          {QStringLiteral("myIBAN"), parts.at(1)},
                          {QStringLiteral("myAccountForBankConnection"), parts.at(2)}});
        }
        registry.setSharedMyAccounts(table);
        const ZVNBinderSharedStoresAdapter adapter(&store, &registry);
        QCOMPARE(adapter.myAccountForBankConnectionForIBAN(iban), identifier);
    }
};

ZV_TEST_CLASS(BinderSharedStoresAdapterTest)
#include "tst_BinderSharedStoresAdapter.moc"
