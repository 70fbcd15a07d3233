// The rows of the balances view (balances from the shared statement store, banks in the user's order, the
// view's heights), the years of the archive's buttons across payments, statement entries and e-documents,
// and the own-account questions about downloads, bank connections and e-documents.
#include "TestMain.h"
#include "binder/BinderSharedStores.h"
#include "binder/ZVNData.h"
#include "foundation/AccountRulesProvider.h"
#include "foundation/DataTreePaths.h"
#include "model/MyAccount.h"
#include "model/kinds/PaymentQRMANUAL.h"
#include "platform/NotificationCenter.h"
#include "rules/AccountRules.h"

#include <QDir>
#include <QScopeGuard>
#include <QTest>

namespace {

const QString balancesIbanMain = QStringLiteral("CH9300762011623852957");
const QString balancesIbanRaiff = QStringLiteral("CH5604835012345678009");
const QString balancesIbanDollar = QStringLiteral("CH3908704016075473007");

// Stores that answer from tables, and remember which binder asked.
class BalancesTestStores : public BinderSharedStores
{
public:
    QHash<QString, Balance> balances; // by IBAN
    QStringList entryYears;
    QStringList eDocumentYears;
    QHash<QString, QString> identifiers; // by IBAN, as other binders record them
    mutable const ZVNData* askedBy = nullptr;

    std::optional<Balance> currentBalanceForAccountOfData(const QString& account,
                                                          const ZVNData& data) const override
    {
        askedBy = &data;
        const auto found = balances.constFind(account);
        return found == balances.constEnd() ? std::nullopt : std::optional<Balance>(*found);
    }
    QStringList allYearsInAbstracts() const override { return entryYears; }
    QStringList allYearsInEDocuments() const override { return eDocumentYears; }
    QString myAccountForBankConnectionForIBAN(const QString& iban) const override
    {
        return identifiers.value(iban);
    }
};

// The one rule the download folders need: an IBAN names its own folder.
class BalancesTestRules : public AccountRulesProvider
{
public:
    bool isSwissIBAN(const QString& text) const override { return ::isSwissIBAN(text); }
};

std::shared_ptr<MyAccount> balancesAccount(const char* name, qint64 interface, const QString& iban,
                                           const char* currency, const char* clearing = nullptr)
{
    auto account = MyAccount::create();
    if (clearing)
        account->setMyClearing(QString::fromLatin1(clearing));
    account->setMyAccountName(QString::fromLatin1(name));
    account->setConnectionInterfaceIdentifier(interface);
    account->setMyIBAN(iban);
    account->setMyCurrency(QString::fromLatin1(currency));
    return account;
}

// Main (UBS, downloads), Raiff (Raiffeisen, downloads, no statement entries), Dollar (UBS, inactive) and a
// cash account without IBAN or bank; the menu also names an account the binder lacks.
std::shared_ptr<ZVNData> balancesBinder()
{
    auto data = std::make_shared<ZVNData>();
    auto main = balancesAccount("Main", 1, balancesIbanMain, "CHF", "230");
    main->setWantsDownload(true);
    main->setMyAccountForBankConnection(QStringLiteral("UBS-77"));
    auto raiff = balancesAccount("Raiff", 4, balancesIbanRaiff, "CHF", "80000");
    raiff->setWantsDownload(true);
    auto dollar = balancesAccount("Dollar", 1, balancesIbanDollar, "USD", "230");
    dollar->setIsInactive(true);
    auto cash = balancesAccount("Cash", 0, QString(), "CHF");
    cash->setIsCashAccount(true);
    data->allMyAccounts() = {main, raiff, dollar, cash};
    data->indexMyAccounts(data->allMyAccounts());
    data->setAllMyAccountsMenuItems(
        ZVNData::menuItemsForMenuItemsTitles({"Main", "-", "Raiff", "Dollar", "Ghost", "Cash"}));
    return data;
}

BinderSharedStores::Balance balancesOf(const char* amount, QDate day)
{
    return {Decimal::fromString(QString::fromLatin1(amount)).value(), day.startOfDay(),
            QDateTime(day, QTime(18, 30))};
}

QStringList balancesRowNames(const QVariantMap& banks, const QString& bank)
{
    QStringList names;
    for (const QVariant& row : banks.value(bank).toMap().value(QStringLiteral("accounts")).toList())
        names << row.toMap().value(QStringLiteral("myAccountName")).toString();
    return names;
}

} // namespace

class BinderBalances : public QObject
{
    Q_OBJECT

    BalancesTestStores stores_;

private slots:
    void init()
    {
        stores_ = BalancesTestStores();
        stores_.balances.insert(balancesIbanMain, balancesOf("1234.5", QDate(2024, 3, 28)));
        stores_.balances.insert(balancesIbanDollar, balancesOf("-20.05", QDate(2023, 12, 31)));
        BinderSharedStores::install(&stores_);
    }
    void cleanup() { BinderSharedStores::install(nullptr); }

    // One row per account the binder holds, whatever the store knows of it.
    void balanceRows_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("bank");
        QTest::addColumn<QString>("nameAndCurrency");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("account");
        QTest::addColumn<bool>("wantsDownload");
        QTest::addColumn<bool>("isInactive");
        QTest::newRow("with entries") << "Main"
                                      << "UBS"
                                      << "Main | CHF"
                                      << "1'234.50" << balancesIbanMain << true << false;
        QTest::newRow("unknown to the store") << "Raiff"
                                              << "RAIF"
                                              << "Raiff | CHF"
                                              << "" << balancesIbanRaiff << true << false;
        QTest::newRow("other currency, negative, inactive")
            << "Dollar"
            << "UBS"
            << "Dollar | USD"
            << "-20.05" << balancesIbanDollar << false << true;
        QTest::newRow("without IBAN or bank") << "Cash"
                                              << "?"
                                              << "Cash | CHF"
                                              << ""
                                              << "" << false << false;
    }
    void balanceRows()
    {
        QFETCH(QString, name);
        QFETCH(QString, bank);
        QFETCH(QString, nameAndCurrency);
        QFETCH(QString, total);
        QFETCH(QString, account);
        QFETCH(bool, wantsDownload);
        QFETCH(bool, isInactive);
        const auto data = balancesBinder();
        data->refreshAccountsInfos();
        QVariantMap row;
        for (const QVariant& candidate : data->accountsInfosForAllAccounts()
                                             .value(bank)
                                             .toMap()
                                             .value(QStringLiteral("accounts"))
                                             .toList()) {
            if (candidate.toMap().value(QStringLiteral("myAccountName")) == name)
                row = candidate.toMap();
        }
        QVERIFY2(!row.isEmpty(), qPrintable(name));
        QCOMPARE(row.size(), 7);
        QCOMPARE(row.value("accountNameAndCurrency").toString(), nameAndCurrency);
        QCOMPARE(row.value("total").toString(), total);
        QCOMPARE(row.value("bank").toString(), bank);
        QCOMPARE(row.value("account").toString(), account);
        QVERIFY(!row.value("account").toString().isNull());
        QCOMPARE(row.value("wantsDownload").toBool(), wantsDownload);
        QCOMPARE(row.value("isInactive").toBool(), isInactive);
        QCOMPARE(data->amountForAccount(name), total);
    }

    // Banks in order of first appearance, rows in the user's order, downloading accounts apart, and the
    // heights the view lays out: per bank n × (3 lines + 29) + logo + 20, the frame 20 + each bank + 20.
    void banksAndHeights()
    {
        const auto data = balancesBinder();
        data->refreshAccountsInfos();
        const QVariantMap& infos = data->accountsInfos();
        QCOMPARE(infos.value("sortedMyAccountNames").toStringList(),
                 QStringList({"Main", "Raiff", "Dollar", "Ghost", "Cash"}));
        QCOMPARE(infos.value("sortedBanks").toStringList(), QStringList({"UBS", "RAIF", "?"}));
        const QVariantMap all = infos.value("all").toMap();
        QCOMPARE(all.keys(), QStringList({"?", "RAIF", "UBS"}));
        QCOMPARE(balancesRowNames(all, "UBS"), QStringList({"Main", "Dollar"}));
        const QVariantMap wanting = infos.value("wantingDownload").toMap();
        QCOMPARE(wanting.keys(), QStringList({"RAIF", "UBS"}));
        QCOMPARE(balancesRowNames(wanting, "UBS"), QStringList({"Main"}));
        // No bank pictures are shipped: the view draws the bank's name, at the drawn picture's height.
        QCOMPARE(all.value("UBS").toMap().value("logo").toString(), QString(""));
        QVERIFY(!all.value("UBS").toMap().value("logoName").toString().isEmpty());

        const qreal line = infos.value("lineHeight").toReal();
        const qreal logo = infos.value("logoHeight").toReal();
        QVERIFY(line > 0);
        QCOMPARE(logo, 33.0);
        const QVariantMap heights = infos.value("heigthForBank").toMap();
        QCOMPARE(heights.value("UBS").toReal(), 2 * (3 * line + 29) + logo + 20);
        QCOMPARE(heights.value("RAIF").toReal(), (3 * line + 29) + logo + 20);
        QCOMPARE(heights.value("?").toReal(), (3 * line + 29) + logo + 20);
        QCOMPARE(infos.value("frameHeightForInfos").toReal(), 20 + heights.value("UBS").toReal() +
                                                                  heights.value("RAIF").toReal() +
                                                                  heights.value("?").toReal() + 3 * 20);
        QCOMPARE(infos.value("gap").toInt(), 20);
        QCOMPARE(infos.value("interLinesSpacing").toInt(), 14);
    }

    // Without rows (nothing configured) the frame is the gap alone; a second refresh starts afresh.
    void refreshStartsAfresh()
    {
        const auto data = balancesBinder();
        data->refreshAccountsInfos();
        data->setAllMyAccountsMenuItems({});
        data->refreshAccountsInfos();
        QVERIFY(data->accountsInfosForAllAccounts().isEmpty());
        QVERIFY(data->accountsInfos().value("wantingDownload").toMap().isEmpty());
        QCOMPARE(data->accountsInfos().value("frameHeightForInfos").toReal(), 20.0);
    }

    // The balances notification rebuilds the rows with the store's new answer.
    void notificationRefreshes()
    {
        const auto data = balancesBinder();
        data->refreshAccountsInfos();
        stores_.balances.insert(balancesIbanRaiff, balancesOf("7", QDate(2024, 4, 2)));
        NotificationCenter::defaultCenter().post(
            QStringLiteral("ZVNAccountsBalancesShouldBeUpdatedNotification"));
        QCoreApplication::processEvents();
        QCOMPARE(balancesRowNames(data->accountsInfosForAllAccounts(), "RAIF"), QStringList({"Raiff"}));
        const QVariantMap row = data->accountsInfosForAllAccounts()
                                    .value("RAIF")
                                    .toMap()
                                    .value("accounts")
                                    .toList()
                                    .value(0)
                                    .toMap();
        QCOMPARE(row.value("total").toString(), QString("7.00"));
    }

    // Nothing installed: no store, so no balance and only the years of counted payments.
    void withoutStores()
    {
        BinderSharedStores::install(nullptr);
        const auto data = balancesBinder();
        data->refreshAccountsInfos();
        QCOMPARE(data->amountForAccount("Main"), QString(""));
        QCOMPARE(data->allYearsForButtons(), QStringList());
        QVERIFY(data->allYearsInEDocuments().isEmpty());
    }

    // The store is asked with the account's IBAN and this binder; every out-value is cleared on a miss.
    void currentBalance_data()
    {
        QTest::addColumn<bool>("byName");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QDate>("date");
        QTest::newRow("by name") << true << "Main"
                                 << "1234.5" << QDate(2024, 3, 28);
        QTest::newRow("name is exact") << true << "main"
                                       << "0" << QDate();
        QTest::newRow("by spaced lower-case IBAN") << false << "ch39 0870 4016 0754 7300 7"
                                                   << "-20.05" << QDate(2023, 12, 31);
        QTest::newRow("by name, any representation") << false << "Main"
                                                     << "1234.5" << QDate(2024, 3, 28);
        QTest::newRow("known account, no entries") << true << "Raiff"
                                                   << "0" << QDate();
        QTest::newRow("no IBAN") << true << "Cash"
                                 << "0" << QDate();
        QTest::newRow("no such account") << false << "CH0200762000000000077"
                                         << "0" << QDate();
    }
    void currentBalance()
    {
        QFETCH(bool, byName);
        QFETCH(QString, account);
        QFETCH(QString, balance);
        QFETCH(QDate, date);
        const auto data = balancesBinder();
        Decimal value(99);
        QDateTime day = QDateTime::currentDateTime();
        QDateTime updated = day;
        const bool found =
            byName
                ? data->getCurrentBalanceGetDateGetDateUpdatedForAccountNamed(&value, &day, &updated, account)
                : data->getCurrentBalanceGetDateGetDateUpdatedForAccount(&value, &day, &updated, account);
        QCOMPARE(found, date.isValid());
        QCOMPARE(value.toString(), balance);
        QCOMPARE(day.isValid() ? day.date() : QDate(), date);
        QCOMPARE(updated.isValid(), found);
        if (found)
            QCOMPARE(stores_.askedBy, data.get());
    }

    // The years of counted payments, statement entries and e-documents: once each, sorted, never "all".
    void yearsForButtons_data()
    {
        QTest::addColumn<QStringList>("payments"); // "<year> <order number>"; order 0 is current
        QTest::addColumn<QStringList>("entryYears");
        QTest::addColumn<QStringList>("eDocumentYears");
        QTest::addColumn<QStringList>("years");
        QTest::newRow("payments only") << QStringList{"2023 1", "2021 2"} << QStringList{} << QStringList{}
                                       << QStringList{"2021", "2023"};
        QTest::newRow("current payments are not counted")
            << QStringList{"2022 0"} << QStringList{"2020"} << QStringList{} << QStringList{"2020"};
        QTest::newRow("all three, overlapping")
            << QStringList{"2023 1", "2024 2"} << QStringList{"2019", "2024"} << QStringList{"2024", "2025"}
            << QStringList{"2019", "2023", "2024", "2025"};
        QTest::newRow("\"all\" and empty years from a store are dropped")
            << QStringList{} << QStringList{"all", "2018", ""} << QStringList{"all"} << QStringList{"2018"};
    }
    void yearsForButtons()
    {
        QFETCH(QStringList, payments);
        QFETCH(QStringList, entryYears);
        QFETCH(QStringList, eDocumentYears);
        QFETCH(QStringList, years);
        stores_.entryYears = entryYears;
        stores_.eDocumentYears = eDocumentYears;
        ZVNData data;
        PaymentList list;
        for (const QString& payment : payments) {
            const QStringList parts = payment.split(QLatin1Char(' '));
            auto p = Entry::create<PaymentQRMANUAL>();
            p->setDate(QDateTime(QDate(parts.at(0).toInt(), 6, 1), QTime(12, 0), Qt::UTC));
            p->setCurrency(QStringLiteral("CHF"));
            p->setOrderNumber(parts.at(1).toLongLong());
            p->setAmount(Decimal(1));
            list.append(p);
        }
        data.setAllPayments(list);
        QCOMPARE(data.allYearsForButtons(), years);
        QCOMPARE(data.allYearsInEDocuments(), eDocumentYears);
    }

    // Download folders of the downloading accounts with IBAN and an implemented connection, created.
    void downloadFolders()
    {
        const BalancesTestRules rules;
        AccountRulesProvider::install(&rules);
        const auto restore = qScopeGuard([] { AccountRulesProvider::install(nullptr); });
        const auto data = balancesBinder();
        auto noIban = balancesAccount("NoIban", 1, QString(), "CHF", "230");
        noIban->setWantsDownload(true);
        auto misc = balancesAccount("Misc", 0, QStringLiteral("CH0209000000100013997"), "CHF");
        misc->setWantsDownload(true);
        data->allMyAccounts() << noIban << misc;
        const QStringList folders = data->bankDownloadsDirectories();
        QCOMPARE(folders, QStringList({downloadsFolderPath() + "/UBS/" + balancesIbanMain,
                                       downloadsFolderPath() + "/RAIF/" + balancesIbanRaiff}));
        for (const QString& folder : folders) {
            QVERIFY(QDir(folder).exists());
        }
    }

    // The connection's bank code only where one is implemented; e-document accounts in the user's order.
    void connectionsAndEDocuments()
    {
        const auto data = balancesBinder();
        QCOMPARE(data->shortNameOfConnectionInterfaceIDIfImplementedOfMyaccountNamed("Main"), QString("UBS"));
        QCOMPARE(data->shortNameOfConnectionInterfaceIDIfImplementedOfMyaccountNamed("Raiff"),
                 QString("RAIF"));
        QVERIFY(data->shortNameOfConnectionInterfaceIDIfImplementedOfMyaccountNamed("Cash").isNull());
        QVERIFY(data->shortNameOfConnectionInterfaceIDIfImplementedOfMyaccountNamed("Ghost").isNull());

        // The Raiffeisen interface offers e-documents, the UBS one does not; Zkb is not configured.
        auto zkb = balancesAccount("Zkb", 6, QStringLiteral("CH4400700110000000000"), "CHF");
        data->allMyAccounts().prepend(zkb);
        data->indexMyAccounts(data->allMyAccounts());
        QCOMPARE(data->allCurrentMyAccountsHavingEDocuments(),
                 ZVNData::MyAccountList{data->myAccountWithName("Raiff")});
        data->setAllMyAccountsMenuItems(
            ZVNData::menuItemsForMenuItemsTitles({"Cash", "Zkb", "Raiff", "Main"}));
        QCOMPARE(data->allCurrentMyAccountsHavingEDocuments(),
                 ZVNData::MyAccountList({zkb, data->myAccountWithName("Raiff")}));
    }

    // Each active account of the bank and contract gives its identifier at the bank; one without takes the
    // identifier another binder records for its IBAN, else the marker for "no such account".
    void bankConnectionIdentifiers()
    {
        const auto data = balancesBinder();
        QCOMPARE(data->myAccountsForBankConnectionForBankContract("UBS", ""), QStringList({"UBS-77"}));
        QCOMPARE(data->myAccountsForBankConnectionForBankContract("RAIF", ""),
                 QStringList({"ZVN_NOT_FOUND"}));
        stores_.identifiers.insert(balancesIbanRaiff, QStringLiteral("R-5"));
        QCOMPARE(data->myAccountsForBankConnectionForBankContract("RAIF", ""), QStringList({"R-5"}));
        QVERIFY(data->myAccountsForBankConnectionForBankContract("RAIF", "K1").isEmpty());
    }
};

ZV_TEST_CLASS(BinderBalances)
#include "tst_BinderBalances.moc"
