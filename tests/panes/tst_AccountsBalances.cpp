// The balances beside the current payments: which accounts are listed (active, downloading, in the
// binder's order), their rows right to the cent from a balance source that sees only IBANs, the pane's
// geometry, the list's refresh arrows, spinner and rebuild on notification, and in the real window the
// pane under the beneficiaries: the toggle with its preference and an arrow that reaches the window's
// balance fetcher (a fake here: the bank connection is its own piece).
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "foundation/Localization.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/MyAccount.h"
#include "panes/ZVNAccountsBalances.h"
#include "panes/ui/ZVNAccountsBalancesView5Controller.h"
#include "panes/ui/ZVNSplitViewController.h"
#include "platform/NotificationCenter.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QProgressBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

using Snapshot = ZVNAccountsBalances::AccountSnapshot;
using Balance = ZVNAccountsBalances::Balance;

const QString balancesTestPostIban = QStringLiteral("CH9009000000250098767");
const QString balancesTestBankIban = QStringLiteral("CH5604835012345678009");

std::shared_ptr<MyAccount> balancesTestAccount(const QString& name, const QString& clearing,
                                               const QString& iban, bool downloads = true)
{
    auto account = MyAccount::create();
    account->setMyAccountName(name);
    account->setMyClearing(clearing);
    account->setMyAccount(iban);
    account->setMyIBAN(iban);
    account->setupConnectionInterfaceIdentifier();
    account->setWantsDownload(downloads);
    return account;
}

void balancesTestFill(ZVNData& data)
{
    auto euro = balancesTestAccount(QStringLiteral("Euro"), QStringLiteral("9000"),
                                    QStringLiteral("CH4809000000250000012"));
    euro->setMyCurrency(QStringLiteral("EUR"));
    auto inactive = balancesTestAccount(QStringLiteral("Old"), QStringLiteral("9000"),
                                        QStringLiteral("CH6909000000250000023"));
    inactive->setIsInactive(true);
    const QList<std::shared_ptr<MyAccount>> accounts{
        balancesTestAccount(QStringLiteral("Post"), QStringLiteral("9000"), balancesTestPostIban),
        balancesTestAccount(QStringLiteral("Cash box"), QString(), QString(), false), euro, inactive,
        balancesTestAccount(QStringLiteral("Bank"), QStringLiteral("4835"), balancesTestBankIban)};
    data.allMyAccounts() = accounts;
    data.indexMyAccounts(accounts);
    // The user's order puts Bank first.
    data.setAllMyAccountsMenuItems(ZVNData::menuItemsForMenuItemsTitles(
        {QStringLiteral("Bank"), QStringLiteral("Post"), QStringLiteral("Cash box"), QStringLiteral("Euro"),
         QStringLiteral("Old")}));
}

// Balances by IBAN, as the statement store would answer; an IBAN not listed has none.
struct BalancesTestSource
{
    QHash<QString, Balance> balances;
    mutable QStringList asked;
    ZVNAccountsBalances::BalanceSource source() const
    {
        return [this](const QString& iban) -> std::optional<Balance> {
            asked << iban;
            if (!balances.contains(iban))
                return std::nullopt;
            return balances.value(iban);
        };
    }
};

QDateTime balancesTestDate(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(12, 0));
}

} // namespace

class AccountsBalances : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setChosenInterfaceLanguage(QStringLiteral("en")); }

    void listedAccountsInTheBindersOrder()
    {
        ZVNDocument document;
        balancesTestFill(document.zvnData());
        const QList<Snapshot> accounts = ZVNAccountsBalances::snapshotOf(document.zvnData());
        QStringList names;
        for (const Snapshot& account : accounts)
            names << account.name;
        QCOMPARE(names,
                 QStringList({QStringLiteral("Bank"), QStringLiteral("Post"), QStringLiteral("Euro")}));
        QCOMPARE(accounts.at(0).currency, QStringLiteral("CHF"));
        QCOMPARE(accounts.at(2).currency, QStringLiteral("EUR"));
        QCOMPARE(accounts.at(1).iban, balancesTestPostIban);
        QCOMPARE(accounts.at(1).interfaceShortName, QStringLiteral("PF"));
    }

    void infosRightToTheCent_data()
    {
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("amount"); // "" for no balance
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("shownAmount");
        QTest::addColumn<QString>("shownDate");
        QTest::addColumn<bool>("upToDate");
        QTest::newRow("thousands") << "CHF"
                                   << "1234.50" << false << "CHF 1'234.50"
                                   << "as of 15.03.2026" << true;
        QTest::newRow("cents kept") << "CHF"
                                    << "0.05" << false << "CHF 0.05"
                                    << "as of 15.03.2026" << true;
        QTest::newRow("overdrawn") << "CHF"
                                   << "-12000.1" << false << "CHF -12'000.10"
                                   << "as of 15.03.2026" << true;
        QTest::newRow("millions") << "EUR"
                                  << "1000000" << false << "EUR 1'000'000.00"
                                  << "as of 15.03.2026" << true;
        QTest::newRow("no balance yet") << "CHF"
                                        << "" << false << "CHF "
                                        << "as of " << false;
        QTest::newRow("locked statements") << "CHF"
                                           << "99.00" << true << "CHF "
                                           << "as of " << false;
    }
    void infosRightToTheCent()
    {
        QFETCH(QString, currency);
        QFETCH(QString, amount);
        QFETCH(bool, locked);
        QFETCH(QString, shownAmount);
        QFETCH(QString, shownDate);
        QFETCH(bool, upToDate);
        Snapshot account{QStringLiteral("Household"), currency, balancesTestBankIban, QStringLiteral("CS"),
                         locked};
        BalancesTestSource source;
        if (!amount.isEmpty())
            source.balances.insert(balancesTestBankIban, Balance{Decimal::fromString(amount).value(),
                                                                 balancesTestDate(2026, 3, 15)});
        const QList<QVariantMap> infos = ZVNAccountsBalances::infosFor({account}, source.source());
        QCOMPARE(infos.size(), 1);
        QCOMPARE(infos.first().value(QStringLiteral("account")).toString(), QStringLiteral("Household"));
        QCOMPARE(infos.first().value(QStringLiteral("amount")).toString(), shownAmount);
        QCOMPARE(infos.first().value(QStringLiteral("date")).toString(), shownDate);
        QCOMPARE(infos.first().value(QStringLiteral("isUpToDate")).toBool(), upToDate);
        // Locked statements are not even asked.
        QCOMPARE(source.asked.isEmpty(), locked);
    }

    void summaryRows()
    {
        BalancesTestSource source;
        source.balances.insert(
            balancesTestPostIban,
            Balance{Decimal::fromString(QStringLiteral("12.3")).value(), balancesTestDate(2026, 1, 2)});
        const QList<QVariantMap> rows =
            ZVNAccountsBalances::rowsFor({Snapshot{QStringLiteral("Post"), QStringLiteral("CHF"),
                                                   balancesTestPostIban, QStringLiteral("PF")},
                                          Snapshot{QStringLiteral("Bank"), QStringLiteral("CHF"),
                                                   balancesTestBankIban, QStringLiteral("CS")}},
                                         source.source());
        QStringList types;
        for (const QVariantMap& row : rows)
            types << row.value(QStringLiteral("type")).toString();
        QCOMPARE(types, QStringList({"title", "empty", "accName", "dateAndAmount", "empty", "accName",
                                     "dateAndAmount", "empty"}));
        QCOMPARE(rows.at(3).value(QStringLiteral("nameOrDate")).toString(), QStringLiteral("02.01.2026"));
        QCOMPARE(rows.at(3).value(QStringLiteral("amount")).toString(), QStringLiteral("12.30"));
        QCOMPARE(rows.at(3).value(QStringLiteral("status")).toString(), QStringLiteral("PF"));
        QCOMPARE(rows.at(6).value(QStringLiteral("nameOrDate")).toString(),
                 localizedMiscString(QStringLiteral("neverConnectedToBankAccount")));
        QVERIFY(rows.at(6).value(QStringLiteral("amount")).toString().isEmpty());
    }

    void paneGeometry_data()
    {
        QTest::addColumn<int>("split");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("divider");
        QTest::newRow("the rows' height") << 600 << 3 << 600 - (30 + 3 * 20 + 40);
        QTest::newRow("at most a third") << 300 << 20 << 300 - (100 + 40);
        QTest::newRow("no rows: the header") << 600 << 0 << 600 - (30 + 40);
    }
    void paneGeometry()
    {
        QFETCH(int, split);
        QFETCH(int, rows);
        QFETCH(int, divider);
        QCOMPARE(ZVNAccountsBalances::expandedDividerPosition(split, rows, 20), divider);
        QVERIFY(!ZVNAccountsBalances::isExpandedHeight(ZVNAccountsBalances::collapsedHeight));
        QVERIFY(ZVNAccountsBalances::isExpandedHeight(ZVNAccountsBalances::collapsedHeight + 1));
    }

    void listRowsArrowsAndSpinner()
    {
        ZVNDocument document;
        balancesTestFill(document.zvnData());
        BalancesTestSource source;
        source.balances.insert(
            balancesTestBankIban,
            Balance{Decimal::fromString(QStringLiteral("1234.5")).value(), balancesTestDate(2026, 3, 15)});
        ZVNAccountsBalancesView5Controller list([&]() -> ZVNData* { return &document.zvnData(); });
        list.setBalanceSourceFactory([&](const ZVNData&) { return source.source(); });
        QStringList fetched;
        list.setRefreshHandler([&](const QString& name) { fetched << name; });
        QTableWidget& table = list.accountsTableView();
        QCOMPARE(table.rowCount(), 3);
        QCOMPARE(table.item(0, 0)->text(), QStringLiteral("Bank\nas of 15.03.2026"));
        QCOMPARE(table.item(0, 1)->text(), QStringLiteral("CHF 1'234.50"));
        QCOMPARE(table.item(2, 0)->text(), QStringLiteral("Euro")); // no balance: no date line
        QCOMPARE(table.item(2, 1)->text(), QStringLiteral("EUR "));
        list.refreshButtonOfRow(1)->click();
        QCOMPARE(fetched, QStringList{QStringLiteral("Post")});
        QVERIFY(!list.refreshButtonOfRow(3));

        // A new balance arrives: the list follows the notification on the next turn of the event loop.
        source.balances.insert(balancesTestPostIban, Balance{Decimal::fromString(QStringLiteral("7")).value(),
                                                             balancesTestDate(2026, 3, 16)});
        NotificationCenter::defaultCenter().post(
            QStringLiteral("ZVNAccountsBalancesShouldBeUpdatedNotification"));
        QTRY_COMPARE(table.item(1, 1)->text(), QStringLiteral("CHF 7.00"));

        NotificationCenter::defaultCenter().post(
            QStringLiteral("ZVNBankEntriesReparsingSpinnerShouldBeDisplayed"));
        QTRY_VERIFY(list.isSpinnerShown());
        QCOMPARE(table.findChildren<QProgressBar*>().size(), 1);
        NotificationCenter::defaultCenter().post(
            QStringLiteral("ZVNBankEntriesReparsingSpinnerShouldBeDisplayed"));
        QTest::qWait(20);
        QCOMPARE(table.findChildren<QProgressBar*>().size(), 1); // once
        NotificationCenter::defaultCenter().post(
            QStringLiteral("ZVNBankEntriesReparsingSpinnerShouldBeHidden"));
        QTRY_VERIFY(!list.isSpinnerShown());
    }

    // The real window: the pane under the beneficiaries, its toggle and preference, and an arrow that ends
    // in the window's balance fetch for that account.
    void paneInTheRealWindow()
    {
        QTemporaryDir folder;
        ZVNAppsPreferences preferences(folder.filePath(QStringLiteral("prefs")));
        preferences.setWantsAccountsInfosExpanded(false);
        auto document = std::make_unique<ZVNDocument>();
        document->setFileURL(folder.filePath(QStringLiteral("Household.ZVda")));
        balancesTestFill(document->zvnData());
        document->makeWindowControllers();
        std::unique_ptr<ZVNWindow> window = ZVNWindowController::createMainWindow(preferences);
        ZVNWindowController& controller = *window->controller();
        controller.setDocument(document.get());
        window->resize(1200, 800);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        ZVNSplitViewController* pane = controller.balancesSplitViewController();
        QVERIFY(pane);
        QTRY_VERIFY(pane->isVisible());
        ZVNAccountsBalancesView5Controller& list = pane->accountsBalancesViewController();
        QCOMPARE(list.accountsTableView().rowCount(), 3);
        QTRY_VERIFY(!pane->isExpanded());
        // Folded, the pane is its header alone: no row squeezed and cut off under it.
        QVERIFY(!list.accountsTableView().isVisible());

        list.toggleButton().click();
        QTRY_VERIFY(pane->isExpanded());
        // Unfolded, every row shows whole.
        QTableWidget& table = list.accountsTableView();
        QTRY_VERIFY(table.isVisible());
        QVERIFY(table.viewport()->height() >= table.rowViewportPosition(2) + table.rowHeight(2));
        QVERIFY(preferences.wantsAccountsInfosExpanded());
        QVERIFY(list.height() <= pane->height() / 3 + 40 + pane->handleWidth());
        window->resize(1100, 700); // stays expanded for the new size
        QTest::qWait(50);
        QTRY_VERIFY(pane->isExpanded());

        QStringList fetched;
        list.refreshButtonOfRow(0)->click(); // no fetcher installed: nothing happens
        controller.setBalanceFetcher([&](ZVNWindowController&, const QString& name) { fetched << name; });
        list.refreshButtonOfRow(2)->click();
        QCOMPARE(fetched, QStringList{QStringLiteral("Euro")});

        list.toggleButton().click();
        QTRY_VERIFY(!pane->isExpanded());
        QVERIFY(!preferences.wantsAccountsInfosExpanded());

        if (const QByteArray shots = qgetenv("ZV_SCREENSHOT_DIR"); !shots.isEmpty()) {
            BalancesTestSource source;
            source.balances.insert(balancesTestBankIban,
                                   Balance{Decimal::fromString(QStringLiteral("1234.5")).value(),
                                           balancesTestDate(2026, 3, 15)});
            source.balances.insert(balancesTestPostIban,
                                   Balance{Decimal::fromString(QStringLiteral("18250.05")).value(),
                                           balancesTestDate(2026, 3, 14)});
            list.setBalanceSourceFactory([&](const ZVNData&) { return source.source(); });
            list.toggleButton().click();
            QTest::qWait(300);
            QVERIFY(window->grab().save(QFile::decodeName(shots) +
                                        QStringLiteral("/payments-tab-balances-pane.png")));
            list.setBalanceSourceFactory(&ZVNAccountsBalances::storeSourceFor);
        }
        window.reset();
    }
};

ZV_TEST_CLASS(AccountsBalances)
#include "tst_AccountsBalances.moc"
