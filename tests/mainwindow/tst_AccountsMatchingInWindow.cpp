// Matching own accounts with the identifiers a bank uses, through the real main window off-screen: the
// accounts a connection gathered open the matching sheet on the window; OK writes the choices into the
// binder's own accounts (an identifier, or inactive), the registry of own accounts and the binder file, and
// announces new balances once; the request to match one account again opens the sheet for it alone, and
// Cancel changes nothing. ZV_SCREENSHOT_DIR keeps a picture of the sheet with its three accounts.
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "connection/ui/ZVNMatchAccountsSheetController.h"
#include "database/ZVNSharedMyAccountsManager.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/MyAccount.h"
#include "platform/NotificationCenter.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QComboBox>
#include <QFile>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

std::shared_ptr<MyAccount> matchWindowAccount(const char* name, qint64 interface, const char* iban)
{
    auto account = MyAccount::create();
    account->setMyAccountName(QString::fromUtf8(name));
    account->setConnectionInterfaceIdentifier(interface);
    account->setMyIBAN(QString::fromLatin1(iban));
    account->setMyAccount(QString::fromLatin1(iban));
    return account;
}

// The registry row of an own account of the open binder.
QVariantMap matchWindowRegistryRow(const QString& name)
{
    for (const QVariantMap& row : ZVNSharedMyAccountsManager::sharedMyAccountsManager().sharedMyAccounts())
        if (row.value(QStringLiteral("myAccountName")).toString() == name)
            return row;
    return {};
}

// The window on a binder stored in a temporary folder with two banks (UBS: Household and Savings; Credit
// Suisse: Firm), none matched yet, and the registry of own accounts holding them.
struct MatchWindowFixture
{
    QTemporaryDir folder;
    ZVNAppsPreferences preferences{folder.filePath(QStringLiteral("prefs"))};
    std::unique_ptr<ZVNDocument> document = std::make_unique<ZVNDocument>();
    std::unique_ptr<ZVNWindow> window;
    int balancesNotices = 0;
    const void* balancesNoticeObject = nullptr;
    QObject observer;

    MatchWindowFixture()
    {
        document->setFileURL(folder.filePath(QStringLiteral("Household.ZVda")));
        ZVNData& data = document->zvnData();
        data.allMyAccounts() = {matchWindowAccount("Household", 1, "CH9300762011623852957"),
                                matchWindowAccount("Savings", 1, "CH5604835012345678009"),
                                matchWindowAccount("Firm", 2, "CH3908704016075473007")};
        data.indexMyAccounts(data.allMyAccounts());
        document->makeWindowControllers();
        ZVNSharedMyAccountsManager& registry = ZVNSharedMyAccountsManager::sharedMyAccountsManager();
        registry.setSharedMyAccounts({});
        registry.setCurrentBinderName(QStringLiteral("Household"));
        registry.addMyAccounts(data.allMyAccounts());
        window = ZVNWindowController::createMainWindow(preferences);
        controller().setDocument(document.get());
        window->resize(1100, 700);
        window->show();
        NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("ZVNAccountsBalancesShouldBeUpdatedNotification"), nullptr, &observer,
            [this](const Notification& note) {
                ++balancesNotices;
                balancesNoticeObject = note.object;
            });
    }
    ~MatchWindowFixture() { window.reset(); }
    ZVNWindowController& controller() const { return *window->controller(); }
    ZVNData& data() const { return document->zvnData(); }
};

// Picks the item ending with `text` in the row's pop-up, as a click would.
bool matchWindowChoose(ZVNMatchAccountsSheetController& sheet, int row, const QString& text)
{
    QComboBox* menu = sheet.menuOfRow(row);
    const int index = menu ? menu->findText(text, Qt::MatchEndsWith) : -1;
    if (index < 0)
        return false;
    menu->setCurrentIndex(index);
    emit menu->activated(index);
    return true;
}

} // namespace

class AccountsMatchingInWindow : public QObject
{
    Q_OBJECT

private slots:
    void choicesReachTheBinderTheRegistryAndTheFile()
    {
        MatchWindowFixture fixture;
        QVERIFY(QTest::qWaitForWindowExposed(fixture.window.get()));
        QVERIFY(!fixture.controller().matchAccountsSheetController());
        // What a UBS and a Credit Suisse session reported: Household twice, an account of no binder once.
        fixture.controller().matchAccountForBankInterfaceWithModalDelegateInfosMatchAutomatically(
            nullptr,
            {{{"notMatchedMyAccount", "Household"}, {"accountsOnServer", QStringList{"U-1", "U-2"}}},
             {{"notMatchedMyAccount", "CH56 0483 5012 3456 7800 9"},
              {"accountsOnServer", QStringList{"U-3"}}},
             {{"notMatchedMyAccount", "Household"}, {"accountsOnServer", QStringList{"U-1"}}},
             {{"notMatchedMyAccount", "Firm"}, {"accountsOnServer", QStringList{"CS-4", "CS-9"}}},
             {{"notMatchedMyAccount", "Elsewhere"}, {"accountsOnServer", QStringList{"X-1"}}}},
            true);
        ZVNMatchAccountsSheetController* sheet = fixture.controller().matchAccountsSheetController();
        QVERIFY(sheet);
        QCOMPARE(sheet->parentWidget(), fixture.window.get());
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QCOMPARE(sheet->tableView()->rowCount(), 3);
        // Each account is offered every identifier of its bank, and only those.
        QVERIFY(sheet->menuOfRow(1)->findText(QStringLiteral("U-1"), Qt::MatchEndsWith) > 1);
        QCOMPARE(sheet->menuOfRow(2)->findText(QStringLiteral("U-1"), Qt::MatchEndsWith), -1);
        QVERIFY(matchWindowChoose(*sheet, 0, QStringLiteral("U-2")));
        QVERIFY(matchWindowChoose(*sheet, 1, ZVNAccountsMatching::disableTitle()));
        QVERIFY(matchWindowChoose(*sheet, 2, QStringLiteral("CS-4")));
        if (const QString shots = qEnvironmentVariable("ZV_SCREENSHOT_DIR"); !shots.isEmpty()) {
            QTest::qWait(150);
            QVERIFY(sheet->grab().save(shots + QStringLiteral("/match-accounts-sheet-in-window.png")));
        }
        QSignalSpy finished(sheet, &QDialog::finished);
        sheet->ok();
        QVERIFY(sheet->disableWarning());
        QCOMPARE(fixture.balancesNotices, 0);
        sheet->disableWarning()->done(QMessageBox::Ok);
        QTRY_COMPARE(finished.size(), 1);

        QCOMPARE(fixture.data().myAccountWithName("Household")->myAccountForBankConnection(),
                 QStringLiteral("U-2"));
        QVERIFY(fixture.data().myAccountWithName("Savings")->isInactive());
        QCOMPARE(fixture.data().myAccountWithName("Firm")->myAccountForBankConnection(),
                 QStringLiteral("CS-4"));
        QVERIFY(!fixture.data().myAccountWithName("Firm")->isInactive());
        QCOMPARE(matchWindowRegistryRow(QStringLiteral("Household"))
                     .value("myAccountForBankConnection")
                     .toString(),
                 QStringLiteral("U-2"));
        QCOMPARE(
            matchWindowRegistryRow(QStringLiteral("Firm")).value("myAccountForBankConnection").toString(),
            QStringLiteral("CS-4"));
        QCOMPARE(ZVNSharedMyAccountsManager::sharedMyAccountsManager().allAccountsForBankConnectionForBank(
                     fixture.data().myAccountWithName("Firm")->myBank()),
                 QStringList{QStringLiteral("CS-4")});
        QCOMPARE(fixture.balancesNotices, 1);
        QCOMPARE(fixture.balancesNoticeObject, static_cast<const void*>(&fixture.controller()));
        // The binder file holds the choices.
        const auto saved = ZVNData::zvnDataWithContentsOfFile(fixture.document->fileURL());
        QVERIFY(saved);
        QCOMPARE(saved->myAccountWithName("Household")->myAccountForBankConnection(), QStringLiteral("U-2"));
        QCOMPARE(saved->myAccountWithName("Firm")->myAccountForBankConnection(), QStringLiteral("CS-4"));
        QVERIFY(saved->myAccountWithName("Savings")->isInactive());

        // Nothing left to match: nothing is shown.
        fixture.controller().matchAccountForBankInterfaceWithModalDelegateInfosMatchAutomatically(
            nullptr, {{{"notMatchedMyAccount", "Household"}, {"accountsOnServer", QStringList{"U-7"}}}},
            true);
        QVERIFY(!sheet->isVisible());
    }

    // The request to match one account again (its identifier was taken away first): the kept sheet shows
    // that account with every identifier known for its bank; Cancel leaves binder, file and registry alone.
    void oneAccountAgainAndCancel()
    {
        MatchWindowFixture fixture;
        QVERIFY(QTest::qWaitForWindowExposed(fixture.window.get()));
        ZVNSharedMyAccountsManager& registry = ZVNSharedMyAccountsManager::sharedMyAccountsManager();
        fixture.data().myAccountWithName("Savings")->setMyAccountForBankConnection(QStringLiteral("U-5"));
        registry.updateSharedMyAccountsWithMatchDictionaries(
            {{{"myAccount", "CH5604835012345678009"}, {"myAccountForBankConnection", "U-5"}}});
        NotificationCenter::defaultCenter().post(
            QStringLiteral("ZVNMatchAccountSheetShouldBeRaisedNotification"), nullptr,
            {{"notMatchedMyAccount", "Household"}});
        ZVNMatchAccountsSheetController* sheet = fixture.controller().matchAccountsSheetController();
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->isVisible());
        QCOMPARE(sheet->tableView()->rowCount(), 1);
        QCOMPARE(sheet->tableView()->item(0, 0)->text(), QStringLiteral("Household"));
        QVERIFY(matchWindowChoose(*sheet, 0, QStringLiteral("U-5")));
        sheet->reject();
        QVERIFY(!sheet->isVisible());
        QVERIFY(fixture.data().myAccountWithName("Household")->myAccountForBankConnection().isEmpty());
        QVERIFY(matchWindowRegistryRow(QStringLiteral("Household"))
                    .value("myAccountForBankConnection")
                    .toString()
                    .isEmpty());
        QCOMPARE(fixture.balancesNotices, 0);
        QVERIFY(!QFile::exists(fixture.document->fileURL()));

        // A name the binder does not know opens nothing.
        NotificationCenter::defaultCenter().post(
            QStringLiteral("ZVNMatchAccountSheetShouldBeRaisedNotification"), nullptr,
            {{"notMatchedMyAccount", "Elsewhere"}});
        QVERIFY(!sheet->isVisible());
    }
};

ZV_TEST_CLASS(AccountsMatchingInWindow)
#include "tst_AccountsMatchingInWindow.moc"
