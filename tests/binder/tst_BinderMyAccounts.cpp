// Own accounts of a binder: the look-up from any written form (its three passes, their tie-breaks and the
// refusal of an ambiguous piece of an IBAN), the IBAN of any representation, the lists by name and the
// active menu items.
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "model/MyAccount.h"
#include "rules/AccountRules.h"

#include <QTest>

namespace {

std::shared_ptr<MyAccount> account(const QString& name, const QString& clearing, const QString& number,
                                   const QString& iban)
{
    auto a = MyAccount::create();
    a->setMyAccountName(name);
    a->setMyClearing(clearing);
    a->setMyAccount(number);
    if (!iban.isNull())
        a->setMyIBAN(iban);
    return a;
}

// Main and Savings at banks, a postal account, a Liechtenstein account, an account named like Savings'
// IBAN, and a bank account without IBAN.
std::shared_ptr<ZVNData> binderWithAccounts()
{
    auto data = std::make_shared<ZVNData>();
    data->allMyAccounts() = {
        account("Main", "762", "0011-6238.529.57", "CH9300762011623852957"),
        account("Savings", "4835", "12345678009", "CH5604835012345678009"),
        account("CH5604835012345678009", "762", "77", "CH0200762000000000077"),
        account("Post", "9000", "25-9876-7", QString()),
        account("Liecht", "8810", "2324013AA", "LI21088100002324013AA"),
        account("Loose", "700", "9999", QString()),
    };
    data->indexMyAccounts(data->allMyAccounts());
    return data;
}

} // namespace

class BinderMyAccounts : public QObject
{
    Q_OBJECT

private slots:
    void anyRepresentation_data();
    void anyRepresentation();
    void ibanOfAnyRepresentation_data();
    void ibanOfAnyRepresentation();
    void byName();
    void activeMenuItems_data();
    void activeMenuItems();
    void menuMaintenance();
    void missingIbansFilledIn();
    void editorCopiesAndResult();
    void menuChangesReachTheFile();
    void reparseMenuItems();
};

void BinderMyAccounts::anyRepresentation_data()
{
    QTest::addColumn<QString>("representation");
    QTest::addColumn<QString>("found");
    QTest::newRow("name") << "Main" << "Main";
    QTest::newRow("IBAN") << "CH9300762011623852957" << "Main";
    QTest::newRow("IBAN in groups") << "CH93 0076 2011 6238 5295 7" << "Main";
    QTest::newRow("IBAN lower case") << "ch9300762011623852957" << "Main";
    QTest::newRow("IBAN lower case in groups") << "ch93 0076 2011 6238 5295 7" << "Main";
    QTest::newRow("LI IBAN lower case in groups") << "li21 0881 0000 2324 013a a" << "Liecht";
    QTest::newRow("account number") << "12345678009" << "Savings";
    QTest::newRow("account number and line break") << "12345678009\n" << "Savings";
    QTest::newRow("account number and trailing space") << "0011-6238.529.57 " << "Main";
    QTest::newRow("postal account") << "25-9876-7" << "Post";
    QTest::newRow("postal IBAN") << "CH90 0900 0000 2500 9876 7" << "Post";
    QTest::newRow("earlier account by IBAN beats later by name") << "CH5604835012345678009" << "Savings";
    QTest::newRow("bare number at the account's clearing") << "11623852957" << "Main";
    QTest::newRow("unique piece of an IBAN") << "04835" << "Savings";
    QTest::newRow("unique piece, lower case") << "013aa" << "Liecht";
    QTest::newRow("piece held by two IBANs") << "00762" << "";
    QTest::newRow("piece held by every IBAN") << "0" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("blank") << " \n" << "";
    QTest::newRow("unknown") << "Nobody" << "";
}

void BinderMyAccounts::anyRepresentation()
{
    QFETCH(QString, representation);
    QFETCH(QString, found);
    const auto data = binderWithAccounts();
    const auto account = data->myAccountWithAnyAccountRepresentation(representation);
    QCOMPARE(account ? account->myAccountName() : QString(), found);
    QCOMPARE(data->couldFindBankConnectionAccount(representation), !found.isEmpty());
    QCOMPARE(data->myAccountNameWithAnyAccountRepresentation(representation), found.isEmpty() ? QString() : found);
    if (found.isEmpty())
        QVERIFY(data->areExtractsForAccountLocked(representation));
}

void BinderMyAccounts::ibanOfAnyRepresentation_data()
{
    QTest::addColumn<QString>("representation");
    QTest::addColumn<QString>("iban");
    QTest::newRow("Swiss IBAN in groups") << "CH93 0076 2011 6238 5295 7" << "CH9300762011623852957";
    QTest::newRow("postal account of no own account") << "10-1234-4" << ibanForPostalAccount("10-1234-4");
    QTest::newRow("own account by name") << "Savings" << "CH5604835012345678009";
    QTest::newRow("unknown") << "Nobody" << QString();
}

void BinderMyAccounts::ibanOfAnyRepresentation()
{
    QFETCH(QString, representation);
    QFETCH(QString, iban);
    QCOMPARE(binderWithAccounts()->myIBANForAccountWithAnyRepresentation(representation), iban);
}

void BinderMyAccounts::byName()
{
    const auto data = binderWithAccounts();
    data->myAccountWithName("Savings")->setIsInactive(true);
    data->myAccountWithName("Main")->setMyTelebankingContract("C-1");
    QVERIFY(!data->isMyAccountNamedActive("Savings"));
    QVERIFY(data->isMyAccountNamedActive("Main"));
    QVERIFY(data->isMyAccountNamedActive("Nobody"));
    QCOMPARE(data->contractForAccountName("Post"), QStringLiteral(""));
    QVERIFY(!data->contractForAccountName("Post").isNull());
    QCOMPARE(data->contractForAccountName("Nobody"), QStringLiteral(""));
    QCOMPARE(data->contractForAccountName("Main"), QStringLiteral("C-1"));
    QVERIFY(data->accountBelongsToContract("CH9300762011623852957", "C-1"));
    QVERIFY(!data->accountBelongsToContract("CH5604835012345678009", "C-1"));
    QVERIFY(!data->allMyIBANs().contains("CH5604835012345678009"));
    QVERIFY(data->allMyIBANs().contains("CH9300762011623852957"));
    QCOMPARE(data->myAccountsWithIBAN("CH9300762011623852957").size(), 1);
    QVERIFY(data->myAccountsForMyAccountForBankConnection("").isEmpty());
    const auto many = data->myAccountsWithAnyAccountRepresentation("00762");
    QCOMPARE(many.size(), 2);
}

void BinderMyAccounts::activeMenuItems_data()
{
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("active");
    QTest::newRow("inactive dropped") << QStringList{"Main", "Savings", "Post"} << QStringList{"Main", "Post"};
    QTest::newRow("neighbouring separators leave one")
        << QStringList{"Main", "-", "Savings", "-", "Post"} << QStringList{"Main", "-", "Post"};
    QTest::newRow("separator at the ends dropped")
        << QStringList{"Savings", "-", "Main", "-", "Savings"} << QStringList{"Main"};
    QTest::newRow("unknown names count as active") << QStringList{"Gone", "-", "Main"}
                                                   << QStringList{"Gone", "-", "Main"};
}

void BinderMyAccounts::activeMenuItems()
{
    QFETCH(QStringList, titles);
    QFETCH(QStringList, active);
    const auto data = binderWithAccounts();
    data->myAccountWithName("Savings")->setIsInactive(true);
    data->setAllMyAccountsMenuItems(ZVNData::menuItemsForMenuItemsTitles(titles));
    QCOMPARE(ZVNData::menuItemsTitlesForMenuItems(data->allActiveMyAccountsMenuItems()), active);
}

void BinderMyAccounts::menuMaintenance()
{
    const auto data = binderWithAccounts();
    data->setAllMyAccountsMenuItems(ZVNData::menuItemsForMenuItemsTitles({"Main", "-", "Savings"}));
    auto added = account("Extra", "762", "5", "CH1800762000000000005");
    data->addAMyAccount(added);
    QCOMPARE(data->allOrderedMyAccountNames(), (QStringList{"Main", "Savings", "Extra"}));
    QCOMPARE(data->orderedAccountNames({"Extra", "Main", "Nobody"}), (QStringList{"Main", "Extra"}));
    added->setMyAccountName("Renamed");
    data->indexModifiedMyAccountOldName(added, "Extra");
    QVERIFY(!data->doesThisMyAccountNameAllreadyExist("Extra"));
    QCOMPARE(data->myAccountWithName("Renamed"), added);
    QCOMPARE(data->allOrderedMyAccountNames(), (QStringList{"Main", "Savings", "Renamed"}));
    data->removeAMyAccount(added);
    QCOMPARE(data->allOrderedMyAccountNames(), (QStringList{"Main", "Savings"}));
    // Names neither configured nor used by a payment leave the index.
    data->removeUnusedMyAccounts();
    QCOMPARE(data->allIndexedMyAccounts().keys(), (QStringList{"Main", "Savings"}));
}

void BinderMyAccounts::missingIbansFilledIn()
{
    ZVNData data;
    auto withIbanNumber = account("Numbered", "762", "CH93 0076 2011 6238 5295 7", QString());
    auto without = account("Plain", "762", "1234", QString());
    auto cash = account("Cash", "762", "", QString());
    cash->setIsCashAccount(true);
    data.allMyAccounts() = {withIbanNumber, without, cash};
    QCOMPARE(data.myAccountsWithoutIBANs(), QStringList{"Plain"});
    QCOMPARE(withIbanNumber->myIBAN(), QStringLiteral("CH9300762011623852957"));
}

namespace {

QStringList myAccountsTestNames(const QList<std::shared_ptr<MyAccount>>& accounts)
{
    QStringList names;
    for (const auto& a : accounts)
        names << a->myAccountName();
    return names;
}

} // namespace

void BinderMyAccounts::editorCopiesAndResult()
{
    const auto data = binderWithAccounts();
    const QStringList menu{"Main", "-", "Savings", "Post", "Liecht", "Loose", "CH5604835012345678009"};
    data->setAllMyAccountsMenuItems(ZVNData::menuItemsForMenuItemsTitles(menu));
    const auto original = data->myAccountWithName("Main");

    // The editor works on copies: a change to one does not reach the binder before it is handed back.
    auto copies = data->copiedIndexedMyAccounts();
    QCOMPARE(copies.keys(), data->allIndexedMyAccounts().keys());
    QVERIFY(copies.value("Main") != original);
    copies.value("Main")->setMyIBAN("CH1800762000000000005");
    QCOMPARE(original->myIBAN(), QStringLiteral("CH9300762011623852957"));
    auto items = data->copiedMyAccountsMenuItems();
    QCOMPARE(items, data->allMyAccountsMenuItems());

    // Loose deleted, Extra added at the end of the menu after a separator.
    copies.remove("Loose");
    copies.insert("Extra", account("Extra", "4835", "1", "CH7604835000000000001"));
    items = ZVNData::menuItemsForMenuItemsTitles(
        {"Main", "-", "Savings", "Post", "Liecht", "CH5604835012345678009", "-", "Extra"});
    data->replaceIndexedMyAccountsMenus(copies, items);

    // The list follows the index: old places kept (so the earlier account still wins ties), the new
    // account last, the deleted one gone; the index holds the handed-back objects.
    QCOMPARE(myAccountsTestNames(data->allMyAccounts()),
             (QStringList{"Main", "Savings", "CH5604835012345678009", "Post", "Liecht", "Extra"}));
    QCOMPARE(data->allIndexedMyAccounts().keys(), copies.keys());
    QCOMPARE(data->myAccountWithName("Main"), copies.value("Main"));
    QCOMPARE(data->myAccountNameWithAnyAccountRepresentation("CH18 0076 2000 0000 0000 5"), QStringLiteral("Main"));
    QCOMPARE(data->myAccountNameWithAnyAccountRepresentation("CH5604835012345678009"), QStringLiteral("Savings"));
    QVERIFY(!data->myAccountWithAnyAccountRepresentation("9999"));
    QCOMPARE(data->allMyAccountsMenuItems(), items);

    // A binder read back shows the same accounts: the list, not the index, is what the file keeps.
    QString error;
    const auto read = ZVNData::zvnDataWithArchivedData(data->archivedData(&error), &error);
    QVERIFY2(read, qPrintable(error));
    QCOMPARE(myAccountsTestNames(read->allMyAccounts()), myAccountsTestNames(data->allMyAccounts()));
    QVERIFY(read->myAccountWithName("Extra"));
    QVERIFY(!read->doesThisMyAccountNameAllreadyExist("Loose"));
}

void BinderMyAccounts::menuChangesReachTheFile()
{
    // A save makes the stored titles from the menu; a later change of the menu must not be shadowed by
    // them at the next save.
    const auto data = binderWithAccounts();
    data->setAllMyAccountsMenuItems(ZVNData::menuItemsForMenuItemsTitles({"Main", "-", "Savings"}));
    QString error;
    QVERIFY(!data->archivedData(&error).isEmpty());
    const QStringList reordered{"Savings", "Post", "-", "Main"};
    data->setAllMyAccountsMenuItems(ZVNData::menuItemsForMenuItemsTitles(reordered));
    auto read = ZVNData::zvnDataWithArchivedData(data->archivedData(&error), &error);
    QVERIFY2(read, qPrintable(error));
    QCOMPARE(read->allOrderedMyAccountNames(), (QStringList{"Savings", "Post", "Main"}));
    QCOMPARE(ZVNData::menuItemsTitlesForMenuItems(read->allMyAccountsMenuItems()), reordered);

    // A reset keeps the accounts and their menu, which is their order in the account panes.
    data->resetBinder();
    read = ZVNData::zvnDataWithArchivedData(data->archivedData(&error), &error);
    QVERIFY2(read, qPrintable(error));
    QCOMPARE(ZVNData::menuItemsTitlesForMenuItems(read->allMyAccountsMenuItems()), reordered);
    QCOMPARE(read->allOrderedMyAccountNames(), (QStringList{"Savings", "Post", "Main"}));
}

void BinderMyAccounts::reparseMenuItems()
{
    const auto data = binderWithAccounts();
    data->setAllMyAccountsMenuItems(
        ZVNData::menuItemsForMenuItemsTitles({"Main", "-", "Savings", "-", "Post", "Liecht", "Gone"}));
    data->myAccountWithName("Main")->setConnectionInterfaceIdentifier(3);
    data->myAccountWithName("Savings")->setConnectionInterfaceIdentifier(4);
    data->myAccountWithName("Savings")->setIsInactive(true);
    data->myAccountWithName("Post")->setConnectionInterfaceIdentifier(0);
    data->myAccountWithName("Liecht")->setConnectionInterfaceIdentifier(5);
    // Inactive accounts, accounts without interface, names without account and separators are left out.
    QCOMPARE(ZVNData::menuItemsTitlesForMenuItems(data->copiedMyAccountsMenuItemsForReparse()),
             (QStringList{"Main", "Liecht"}));
    QCOMPARE(ZVNData::menuItemsTitlesForMenuItems(data->copiedActiveMyAccountsMenuItems()),
             (QStringList{"Main", "-", "Post", "Liecht", "Gone"}));
}

ZV_TEST_CLASS(BinderMyAccounts)
#include "tst_BinderMyAccounts.moc"
