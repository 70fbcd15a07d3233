// The registry of the own accounts of every binder: rows read from every binder file (hidden binders and an
// extension in another letter case included), tagged with their binder's name and following a rename; the
// IBAN of each form an account is named by; the maintenance operations; the summary.
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "database/ZVNSharedMyAccountsManager.h"
#include "foundation/DataTreePaths.h"
#include "foundation/PathUtilities.h"
#include "model/MyAccount.h"
#include "rules/AccountRules.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QtConcurrent>
#include <atomic>

namespace {

// Reads as country CH, check digits 93, clearing 00762 and account part 011623852957. The account
// numbers below are built from these digits, so a change here has to be carried into them.
const QString sharedMyAccountsTestIban = QStringLiteral("CH9300762011623852957");

// A null iban or clearing leaves its setter uncalled, so the account stays as MyAccount::create()
// made it. An empty but non-null string would still be set, so callers pass QString() to mean "not
// given".
std::shared_ptr<MyAccount> sharedMyAccountsTestAccount(const QString& name, const QString& number,
                                                       const QString& iban,
                                                       const QString& clearing = QString())
{
    auto account = MyAccount::create();
    account->setMyAccountName(name);
    account->setMyAccount(number);
    if (!iban.isNull())
        account->setMyIBAN(iban);
    if (!clearing.isNull())
        account->setMyClearing(clearing);
    return account;
}

// The reason for a failed write goes to the test log here, because the caller's QVERIFY sees no
// more than the returned bool.
bool sharedMyAccountsTestWriteBinder(const QString& path, const QList<std::shared_ptr<MyAccount>>& accounts)
{
    ZVNData data;
    data.allMyAccounts() = accounts;
    QString error;
    const bool written = data.writeToFile(path, &error);
    if (!written)
        qWarning("%s", qPrintable(error));
    return written;
}

// Takes the list by value and sorts that copy, so two name lists can be compared without tying a
// test to the order in which the registry holds its rows.
QStringList sharedMyAccountsTestSorted(QStringList list)
{
    list.sort();
    return list;
}

// A second bank's IBAN holding the same account part as the first one.
QString sharedMyAccountsTestOtherIban()
{
    // The clearing is 235 instead of 762, while the twelve account digits stay 011623852957. Any
    // piece of those digits therefore fits both IBANs, which the tests of ambiguous look-ups need.
    return ibanWithClearingAndAccount(QStringLiteral("011623852957"), QStringLiteral("235"));
}

} // namespace

// The binder files are written anew before each test function and each data row, and each test
// builds its own registry, so no rows or cached IBANs pass from one test to the next. The folder
// at currentDatabasePath() is deleted with all its contents on the way, so the tests must run with
// a database path that holds nothing worth keeping.
class SharedMyAccounts : public QObject
{
    Q_OBJECT

    // Two visible binders and a hidden one written with its extension in lower case.
    void writeDatabase()
    {
        // Files that an earlier test renamed, such as Werkstatt.ZVda or the repaired Verein.ZVda,
        // would otherwise stay and add rows to the expected five.
        QDir(currentDatabasePath()).removeRecursively();
        QVERIFY(QDir().mkpath(hiddenBindersFolderPath()));
        // The IBAN is given with spaces although the tests expect it without them. The number
        // 0116-238529-57 holds the same digits as the IBAN's account part, 011623852957.
        auto household =
            sharedMyAccountsTestAccount(QStringLiteral("Haushalt"), QStringLiteral("0116-238529-57"),
                                        QStringLiteral("CH93 0076 2011 6238 5295 7"), QStringLiteral("762"));
        // The bank-connection identifier, the contract and the accounting number occur in this one
        // account, so a look-up by any of them can lead to no other row. The identifier has the
        // digits 0116238529, without the final 57 of the account number.
        household->setMyAccountForBankConnection(QStringLiteral("UBS/0116.238529"));
        household->setMyTelebankingContract(QStringLiteral("K-1"));
        household->setAccMyAccountNumber(QStringLiteral("1020"));
        // Shows up in the summary as "Transfert auto  OUI", right below contract K-1.
        household->setWantsUpload(true);
        // Has no IBAN of its own; the registry has to derive one from the postal number 25-9876-7.
        auto postal = sharedMyAccountsTestAccount(QStringLiteral("Post"), QStringLiteral("25-9876-7"),
                                                  QString(), QStringLiteral("9000"));
        QVERIFY(sharedMyAccountsTestWriteBinder(currentDatabasePath() + QStringLiteral("/Privat.ZVda"),
                                                {household, postal}));

        // Shares the name Haushalt and the account digits with the account in Privat but has
        // another IBAN. Neither the name nor the digits identify one account across the binders,
        // so the open binder or a wider rule has to decide.
        auto firm =
            sharedMyAccountsTestAccount(QStringLiteral("Haushalt"), QStringLiteral("235-0116238529-57"),
                                        sharedMyAccountsTestOtherIban(), QStringLiteral("235"));
        // Holds the same IBAN as the account Archiv in the hidden binder, but is inactive. Tests
        // can thus tell a state that belongs to the row from one that would belong to the IBAN.
        auto closed = sharedMyAccountsTestAccount(QStringLiteral("Alt"), QStringLiteral("99"),
                                                  QStringLiteral("CH5604835012345678009"));
        closed->setIsInactive(true);
        QVERIFY(sharedMyAccountsTestWriteBinder(currentDatabasePath() + QStringLiteral("/Firma.ZVda"),
                                                {firm, closed}));

        // The account number field holds an IBAN with spaces, which covers accounts whose number
        // was entered in that form.
        auto archive = sharedMyAccountsTestAccount(QStringLiteral("Archiv"),
                                                   QStringLiteral("CH56 0483 5012 3456 7800 9"),
                                                   QStringLiteral("CH5604835012345678009"));
        QVERIFY(sharedMyAccountsTestWriteBinder(hiddenBindersFolderPath() + QStringLiteral("/Verein.zvda"),
                                                {archive}));
        // A file with the binder extension but unreadable content. It must add no row and must not
        // keep the other binders from being read.
        QFile broken(currentDatabasePath() + QStringLiteral("/Kaputt.ZVda"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // The bytes reach the disk at the latest when the QFile is destroyed at the end of this
        // function, before a test starts reading.
        broken.write("no binder");
    }

private slots:
    // A failing QVERIFY returns from writeDatabase() alone, but it is recorded while init() runs,
    // and Qt Test then skips the test function instead of running it on half a database.
    void init() { writeDatabase(); }

    void registryReadsEveryBinder()
    {
        // Constructing the registry reads no files; reset() does.
        // notificationOfAFilledInIBANAddsTheAccount() relies on that to start with no rows.
        ZVNSharedMyAccountsManager registry;
        registry.reset();
        // Two accounts in Privat, two in Firma and one in Verein; Kaputt adds none. The inactive
        // account Alt is counted, since reading the files keeps inactive accounts.
        QCOMPARE(registry.sharedMyAccounts().size(), 5);
        QCOMPARE(sharedMyAccountsTestSorted(registry.allAccountNamesForBinder(QStringLiteral("Privat"))),
                 (QStringList{QStringLiteral("Haushalt"), QStringLiteral("Post")}));
        QCOMPARE(sharedMyAccountsTestSorted(registry.allAccountNamesForBinder(QStringLiteral("Firma"))),
                 (QStringList{QStringLiteral("Alt"), QStringLiteral("Haushalt")}));
        // The hidden binder's extension was repaired on the way, and its accounts are read.
        QVERIFY(QFile::exists(hiddenBindersFolderPath() + QStringLiteral("/Verein.ZVda")));
        QCOMPARE(registry.allIbansForBinder(QStringLiteral("Verein")),
                 QStringList{QStringLiteral("CH5604835012345678009")});
        // A postal account without IBAN gets the one its number gives.
        QCOMPARE(registry.allIbansForBinder(QStringLiteral("Privat")).size(), 2);
        QVERIFY(registry.allIbansForBinder(QStringLiteral("Privat"))
                    .contains(ibanForPostalAccount(QStringLiteral("25-9876-7"))));
        // The account numbers of the rows with an IBAN are remembered.
        QCOMPARE(registry.ibansForAccountsDatabase().value(QStringLiteral("0116-238529-57")).isEmpty(),
                 false);
        // The binder file was given this IBAN with spaces; it comes back without them.
        QCOMPARE(registry.allIBANsInAllBindersForContract(QStringLiteral("K-1")),
                 QStringList{sharedMyAccountsTestIban});
    }

    void renamedBinderRowsFollowTheNewName()
    {
        ZVNSharedMyAccountsManager registry;
        registry.reset();
        registry.setCurrentBinderName(QStringLiteral("Firma"));
        // Taken before the first rename and used as the expected value after both, so the rows
        // must keep their account names while the binder name changes twice.
        const QStringList firmNames =
            sharedMyAccountsTestSorted(registry.allAccountNamesForBinder(QStringLiteral("Firma")));

        // Renamed while running: the rows and the open binder's name follow.
        registry.renameBinder(QStringLiteral("Firma"), QStringLiteral("Betrieb"));
        QVERIFY(registry.allAccountNamesForBinder(QStringLiteral("Firma")).isEmpty());
        QCOMPARE(sharedMyAccountsTestSorted(registry.allAccountNamesForBinder(QStringLiteral("Betrieb"))),
                 firmNames);
        QCOMPARE(registry.currentBinderName(), QStringLiteral("Betrieb"));
        // Still five: the rename changes the tag of the existing rows and neither copies nor drops
        // one.
        QCOMPARE(registry.sharedMyAccounts().size(), 5);

        // Renamed on disk: a rebuild gives the rows the file's new name.
        QVERIFY(QFile::rename(currentDatabasePath() + QStringLiteral("/Firma.ZVda"),
                              currentDatabasePath() + QStringLiteral("/Werkstatt.ZVda")));
        // The file could still be renamed from Firma.ZVda, so renameBinder() had changed the rows
        // in memory and not the file. The rebuild takes its names from the files again, and
        // Betrieb, which was never a file name, has to vanish.
        registry.reset();
        QVERIFY(registry.allAccountNamesForBinder(QStringLiteral("Betrieb")).isEmpty());
        QCOMPARE(sharedMyAccountsTestSorted(registry.allAccountNamesForBinder(QStringLiteral("Werkstatt"))),
                 firmNames);
    }

    void ibanOfEachRepresentation_data()
    {
        QTest::addColumn<QString>("representation");
        QTest::addColumn<QString>("iban"); // null: none
        // Computed with the same function the registry test uses, so these rows check that the
        // postal number leads to that IBAN, not how the IBAN is calculated.
        const QString postalIban = ibanForPostalAccount(QStringLiteral("25-9876-7"));
        QTest::newRow("IBAN with spaces") << "CH93 0076 2011 6238 5295 7" << sharedMyAccountsTestIban;
        QTest::newRow("IBAN in lower case") << "ch93 0076 2011 6238 5295 7" << sharedMyAccountsTestIban;
        QTest::newRow("IBAN without spaces") << sharedMyAccountsTestIban << sharedMyAccountsTestIban;
        QTest::newRow("folder name") << "CH5604835012345678009"
                                     << "CH5604835012345678009";
        QTest::newRow("postal account") << "25-9876-7" << postalIban;
        QTest::newRow("bank account number as stored") << "0116-238529-57" << sharedMyAccountsTestIban;
        // Named by its digits in one binder, held by another binder's IBAN too: the open binder's wins.
        QTest::newRow("bank account number without separators") << "011623852957" << sharedMyAccountsTestIban;
        // This is the stored number of the account Archiv, and without its spaces it is also the
        // IBAN of Alt and Archiv. Both ways lead to the same result.
        QTest::newRow("account number as an IBAN") << "CH56 0483 5012 3456 7800 9"
                                                   << "CH5604835012345678009";
        QTest::newRow("bank-connection identifier") << "UBS/0116.238529" << sharedMyAccountsTestIban;
        // The slash and the dot of the stored identifier are replaced by a space and a dash; the
        // letters and digits are unchanged.
        QTest::newRow("bank-connection identifier, other separators")
            << "UBS 0116-238529" << sharedMyAccountsTestIban;
        // Post exists in Privat alone. Haushalt would be no use here, since two binders have an
        // account of that name with different IBANs.
        QTest::newRow("account name of one binder") << "Post" << postalIban;
        QTest::newRow("accounting number") << "1020" << sharedMyAccountsTestIban;
        QTest::newRow("unknown") << "nothing like it" << QString();
        QTest::newRow("null") << QString() << QString();
    }

    void ibanOfEachRepresentation()
    {
        QFETCH(QString, representation);
        QFETCH(QString, iban);
        ZVNSharedMyAccountsManager registry;
        registry.reset();
        // Needed for the row 011623852957: with Firma open, the same digits would belong to the
        // IBAN of clearing 235.
        registry.setCurrentBinderName(QStringLiteral("Privat"));
        QCOMPARE(registry.myIBANForAccountWithAnyRepresentation(representation), iban);
        // Asked again, the cache answers the same.
        QCOMPARE(registry.myIBANForAccountWithAnyRepresentation(representation), iban);
        // The cache key is the text exactly as it was asked, so "ch93 0076 2011 6238 5295 7" is
        // found under that spelling and not under the compact IBAN.
        if (!iban.isNull())
            QCOMPARE(registry.ibansForAccountsDatabase().value(representation), iban);
        else if (!representation.isNull())
            // Nothing was asked outside (no bank): no "no IBAN" is remembered for it.
            QVERIFY(!registry.ibansForAccountsDatabase().contains(representation));
    }

    // Two binders hold the account part in different IBANs: the open binder's wins.
    void severalAccountsTheOpenBinderWins_data()
    {
        QTest::addColumn<QString>("openBinder");
        QTest::addColumn<QString>("iban");
        QTest::newRow("Privat") << "Privat" << sharedMyAccountsTestIban;
        QTest::newRow("Firma") << "Firma" << sharedMyAccountsTestOtherIban();
    }

    void severalAccountsTheOpenBinderWins()
    {
        QFETCH(QString, openBinder);
        QFETCH(QString, iban);
        ZVNSharedMyAccountsManager registry;
        registry.reset();
        registry.setCurrentBinderName(openBinder);
        // These eight digits lie inside the account part, 011 62385295 7, and so in the IBANs of
        // both binders. They equal no complete number, which leaves the open binder as the
        // deciding factor.
        QCOMPARE(registry.myIBANForAccountWithAnyRepresentation(QStringLiteral("62385295")), iban);
    }

    void rowsChangingMakeAMissFoundable()
    {
        ZVNSharedMyAccountsManager registry;
        registry.reset();
        // Asked before the account exists, so that the miss has been through the registry once. If
        // it were remembered as final, the same question below would still find nothing.
        QVERIFY(registry.myIBANForAccountWithAnyRepresentation(QStringLiteral("Sparen")).isNull());
        // addMyAccount() is given no binder name; the row is filed under the current one, so this
        // has to be set first.
        registry.setCurrentBinderName(QStringLiteral("Privat"));
        registry.addMyAccount(*sharedMyAccountsTestAccount(QStringLiteral("Sparen"), QStringLiteral("4711"),
                                                           QStringLiteral("CH5604835012345678009")));
        QCOMPARE(registry.myIBANForAccountWithAnyRepresentation(QStringLiteral("Sparen")),
                 QStringLiteral("CH5604835012345678009"));
    }

    void maintenance()
    {
        // The steps build on each other: the first half edits the rows of the open binder, then a
        // reset() restores the five rows of the files, and the removals after it count down from
        // there.
        ZVNSharedMyAccountsManager registry;
        registry.reset();
        registry.setCurrentBinderName(QStringLiteral("Privat"));

        // An inactive account is not added; an account added again replaces its row.
        auto inactive = sharedMyAccountsTestAccount(QStringLiteral("Ruhend"), QStringLiteral("1"),
                                                    sharedMyAccountsTestIban);
        // Adding differs from reading here: the inactive account Alt became a row when its file
        // was read, while an inactive account handed to addMyAccount() is left out.
        inactive->setIsInactive(true);
        registry.addMyAccount(*inactive);
        QVERIFY(
            !registry.allAccountNamesForBinder(QStringLiteral("Privat")).contains(QStringLiteral("Ruhend")));
        // Same name and number as the existing account Post, with a contract it did not have. One
        // row named Post and one row with K-9 together show that the old row was replaced and not
        // kept beside the new one.
        auto edited = sharedMyAccountsTestAccount(QStringLiteral("Post"), QStringLiteral("25-9876-7"),
                                                  QString(), QStringLiteral("9000"));
        edited->setMyTelebankingContract(QStringLiteral("K-9"));
        registry.addMyAccount(*edited);
        QCOMPARE(registry.allAccountNamesForBinder(QStringLiteral("Privat")).count(QStringLiteral("Post")),
                 1);
        QCOMPARE(registry
                     .sharedMyAccountsForAttributeValue(QStringLiteral("myTelebankingContract"),
                                                        QStringLiteral("K-9"))
                     .size(),
                 1);

        // Removing the open binder's account leaves another binder's account of the same name.
        registry.removeMyAccount(
            *sharedMyAccountsTestAccount(QStringLiteral("Haushalt"), QString(), QString()));
        // The account handed over carried just a name, with null number and IBAN, so the name
        // within the open binder is enough to pick the row.
        QVERIFY(!registry.allAccountNamesForBinder(QStringLiteral("Privat"))
                     .contains(QStringLiteral("Haushalt")));
        QVERIFY(
            registry.allAccountNamesForBinder(QStringLiteral("Firma")).contains(QStringLiteral("Haushalt")));

        // By name: every binder's.
        registry.reset();
        // After the rebuild Haushalt is back in Privat and Firma. Both rows go, although Privat is
        // still the open binder, and 5 - 2 leaves Post, Alt and Archiv.
        registry.removeMyAccountNamed(QStringLiteral("Haushalt"));
        QVERIFY(registry.myAccountsAsDictionariesForAnyRepresentation(QStringLiteral("Haushalt")).isEmpty());
        QCOMPARE(registry.sharedMyAccounts().size(), 3);

        registry.removeMyAccountsOfBinder(QStringLiteral("Firma"));
        QVERIFY(registry.allAccountNamesForBinder(QStringLiteral("Firma")).isEmpty());
        // Alt was the last row of Firma, so Post in Privat and Archiv in Verein remain.
        QCOMPARE(registry.sharedMyAccounts().size(), 2);
    }

    void notificationOfAFilledInIBANAddsTheAccount()
    {
        // Has to exist before the account is completed below. It is never handed to the ZVNData
        // object, so the notification is its way to learn of the account.
        ZVNSharedMyAccountsManager registry;
        registry.setCurrentBinderName(QStringLiteral("Privat"));
        ZVNData data;
        // The IBAN sits in the number field and the IBAN itself is null, so there is something to
        // fill in.
        auto account =
            sharedMyAccountsTestAccount(QStringLiteral("Neu"), QStringLiteral("CH93 0076 2011 6238 5295 7"),
                                        QString(), QStringLiteral("762"));
        data.allMyAccounts() << account;
        // Called for its side effect, and the returned list is ignored: it completes the IBAN from
        // the number, and that sets off the notification.
        data.myAccountsWithoutIBANs();
        // Exactly one IBAN, because without reset() the accounts in Privat.ZVda were not read.
        QCOMPARE(registry.allIbansForBinder(QStringLiteral("Privat")), QStringList{sharedMyAccountsTestIban});
    }

    void lookUpsAcrossBinders()
    {
        ZVNSharedMyAccountsManager registry;
        registry.reset();
        QVERIFY(registry.isAccountDefined(QStringLiteral("Haushalt")));
        QVERIFY(!registry.isAccountDefined(QStringLiteral("Niemand")));
        // Asked by the account's name. The active account Archiv has the same IBAN, yet the answer
        // is no, so the inactive row named Alt decides.
        QVERIFY(!registry.isIBANActiveSomeWhere(QStringLiteral("Alt")));
        QVERIFY(registry.isAccountActiveInDatabase(QStringLiteral("25-9876-7")));
        QVERIFY(!registry.isAccountActiveInDatabase(QStringLiteral("99")));
        QCOMPARE(registry.myAccountForBankConnectionForIBAN(QStringLiteral("ch93 0076 2011 6238 5295 7")),
                 QStringLiteral("UBS/0116.238529"));
        // Here the slash and the dot are dashes, as a folder name needs, since it cannot hold a
        // slash. The answer is the identifier as stored.
        QCOMPARE(registry.myAccountForBankConnectionForMyAccountForBankConnectionAsDirectory(
                     QStringLiteral("UBS-0116-238529")),
                 QStringLiteral("UBS/0116.238529"));
        QCOMPARE(registry.myIBANForMyAccountForBankConnection(QStringLiteral("UBS/0116.238529")),
                 sharedMyAccountsTestIban);
        QCOMPARE(registry.myAccountInfoWithAnyAccountRepresentation(QStringLiteral("UBS/0116.238529"))
                     .value(QStringLiteral("documentName"))
                     .toString(),
                 QStringLiteral("Privat"));
        // Two binders have an account of this name and no open binder is set, so the test asks for
        // a row with an IBAN and leaves open which of the two it is.
        QVERIFY(registry.myAccountInfoWithAnyAccountRepresentation(QStringLiteral("Haushalt"))
                    .contains(QStringLiteral("myIBAN")));
        // A piece of two IBANs names no single row.
        QVERIFY(registry.myAccountInfoWithAnyAccountRepresentation(QStringLiteral("62385295")).isEmpty());
        QCOMPARE(registry.accMyAccountNumbersForAnyRepresentation(QStringLiteral("UBS/0116.238529")),
                 QStringList{QStringLiteral("1020")});
        // A fragment of an IBAN is enough: spaces go and letters become upper case, with no demand
        // on length or check digits.
        QCOMPARE(ZVNSharedMyAccountsManager::isoRepresentationOfIBAN(QStringLiteral("ch93 0076")),
                 QStringLiteral("CH930076"));
    }

    // Statement readers look up on workers while the main thread rebuilds and edits the rows.
    void lookUpsOnWorkersWhileRowsChange()
    {
        ZVNSharedMyAccountsManager registry;
        registry.reset();
        std::atomic<bool> stop{false};
        // Workers count wrong answers instead of comparing on the spot, because a failing QCOMPARE
        // would leave just the lambda and not the test.
        std::atomic<int> wrong{0};
        QList<QFuture<void>> workers;
        // If the thread pool has fewer than three free threads, a queued worker starts late, finds
        // stop already set and ends at once, so the wait below still finishes.
        for (int w = 0; w < 3; ++w) {
            workers << QtConcurrent::run([&registry, &stop, &wrong] {
                while (!stop.load()) {
                    const QString iban =
                        registry.myIBANForAccountWithAnyRepresentation(QStringLiteral("UBS 0116-238529"));
                    // Null is accepted, since a look-up may meet the rows in the middle of a
                    // rebuild. An IBAN of another account is not, whichever binder is open at that
                    // moment.
                    if (!iban.isNull() && iban != sharedMyAccountsTestIban)
                        ++wrong;
                    // The results of these three calls do not matter; they keep several kinds of
                    // reads running against the changes.
                    registry.isAccountDefined(QStringLiteral("Haushalt"));
                    registry.allMyAccountsSummary();
                    registry.myAccountInfoWithAnyAccountRepresentation(QStringLiteral("62385295"));
                }
            });
        }
        auto extra = sharedMyAccountsTestAccount(QStringLiteral("Sparen"), QStringLiteral("4711"),
                                                 QStringLiteral("CH5604835012345678009"));
        // A round leaves the rows as it found them: Sparen is added and then removed by name from
        // whichever binder it went to, and the two renames cancel out. That is why five rows are
        // expected after 100 rounds.
        for (int round = 0; round < 100; ++round) {
            registry.setCurrentBinderName(round % 2 ? QStringLiteral("Privat") : QStringLiteral("Firma"));
            registry.addMyAccount(*extra);
            registry.renameBinder(QStringLiteral("Firma"), QStringLiteral("Betrieb"));
            registry.renameBinder(QStringLiteral("Betrieb"), QStringLiteral("Firma"));
            registry.removeMyAccountNamed(QStringLiteral("Sparen"));
            if (round % 10 == 0)
                registry.reset();
        }
        // Workers hold references to local variables, so they must have ended before a check below
        // can return from the function.
        stop = true;
        for (QFuture<void>& worker : workers)
            worker.waitForFinished();
        QCOMPARE(wrong.load(), 0);
        QCOMPARE(registry.sharedMyAccounts().size(), 5);
    }

    void summaryDescribesEveryRow()
    {
        ZVNSharedMyAccountsManager registry;
        registry.reset();
        const QString summary = registry.allMyAccountsSummary();
        // Splitting at blank lines works because a line with no value still has its label. Five
        // blocks also mean that no separator follows the last one.
        const QStringList blocks = summary.split(QStringLiteral("\n\n"));
        QCOMPARE(blocks.size(), 5);
        for (const QString& block : blocks)
            QCOMPARE(block.split(QLatin1Char('\n')).size(), 9);
        QVERIFY(summary.contains(QStringLiteral("Classeur:       Verein (masqué)\n")));
        QVERIFY(summary.contains(QStringLiteral("Nom du compte:  Alt (désactivé)\n")));
        // Checked as one piece of text across the line break, so that contract K-1 and the upload
        // setting are known to come from the same block.
        QVERIFY(summary.contains(QStringLiteral("Contrat:        K-1\nTransfert auto  OUI")));
        // Without contract the line ends right after its label.
        QVERIFY(summary.contains(QStringLiteral("Contrat:        \nTransfert auto  NON")));
    }
};

ZV_TEST_CLASS(SharedMyAccounts)
#include "tst_SharedMyAccounts.moc"
