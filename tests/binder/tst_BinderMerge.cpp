// Merging one binder into another in memory: orders both binders hold are kept once (same debit account,
// day and payment serials), all orders numbered densely in date order, the current payments of both one
// order without number; own accounts of equal name and another IBAN come in renamed with their payments;
// beneficiaries and groups of the current binder win on equal names; a protected binder merges nothing.
#include "BinderTestSupport.h"
#include "MergeOrdersText.h"
#include "TestMain.h"
#include "binder/RetainedArchiveRecord.h"
#include "binder/ZVNBinderMerge.h"
#include "binder/ZVNData.h"
#include "model/BenGroup.h"
#include "model/MyAccount.h"
#include "model/kinds/PaymentQR.h"
#include "platform/ArchiveValue.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The account goes into the stored list and through addAMyAccount as well, because the tests look
// at both the list and the index. The IBAN also serves as the account number, so both fields name
// the same account.
void mergeTestAddAccount(ZVNData& data, const QString& name, const QString& iban)
{
    auto account = MyAccount::create();
    account->setMyAccountName(name);
    account->setMyIBAN(iban);
    account->setMyAccount(iban);
    data.allMyAccounts().append(account);
    data.addAMyAccount(account);
}

} // namespace

// The tests work on two levels. The first ones pass payment lists straight to the merge of orders
// and compare the outcome as text; the later ones build or load whole binders and run
// importDocument, or only the import of logins. Payments are followed by their serials throughout,
// as order numbers change in a merge.
class BinderMerge : public QObject
{
    Q_OBJECT

private slots:
    // Orders are written as number:day:account:serials and separated by semicolons, so
    // "1:20250103:A:11,12" is order 1 of 3 January 2025 from account A with payments 11 and 12.
    // Number 0 with no day and no account holds the current payments. The expected text gives
    // serial=number@day for each payment, for example "13=2@20250110".
    void ordersMergedOnceAndRenumbered_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("merged");
        QTest::addColumn<QString>("expected");
        // Order 1 lists its serials as 11,12 in one binder and 12,11 in the other, yet counts as
        // the same order: the sequence of payments within an order plays no part.
        QTest::newRow("a copy adds nothing") << "0:::1;1:20250103:A:11,12;2:20250110:A:13"
                                             << "0:::1;1:20250103:A:12,11;2:20250110:A:13"
                                             << "1=0@ 11=1@20250103 12=1@20250103 13=2@20250110";
        // The merged order falls between the two present ones and takes number 2, which moves
        // payment 13 from order 2 to order 3.
        QTest::newRow("new date in between") << "1:20250103:A:11;2:20250110:A:13"
                                             << "1:20250105:B:21"
                                             << "11=1@20250103 21=2@20250105 13=3@20250110";
        // On an equal day the current binder's order comes first. The merged ones follow by their
        // old numbers, not by their place in the text: old order 3 with payment 22 becomes 2, old
        // order 7 with payment 21 becomes 3.
        QTest::newRow("same day, another order") << "1:20250103:A:11"
                                                 << "7:20250103:B:21;3:20250103:A:22"
                                                 << "11=1@20250103 22=2@20250103 21=3@20250103";
        // One payment (serial) is in one order only, whatever the orders around it.
        QTest::newRow("same serials, other account") << "1:20250103:A:11"
                                                     << "1:20250103:B:11"
                                                     << "11=1@20250103";
        // Payment 11 is still current here but already in a dated order there, and the dated order
        // wins. Its day is the earlier one, so it becomes order 1 and the present order 1 becomes
        // 2, while payment 12 stays current.
        QTest::newRow("current here, sent there") << "0:::11,12;1:20250103:A:13"
                                                  << "2:20250102:A:11"
                                                  << "12=0@ 11=1@20250102 13=2@20250103";
        // The merged current payment 3 joins 1 and 2 under number 0. Old order 4 has the earliest
        // day and becomes 1.
        QTest::newRow("current payments of both") << "0:::1,2;1:20250103:A:11"
                                                  << "0:::3;4:20241231:A:31"
                                                  << "1=0@ 2=0@ 3=0@ 31=1@20241231 11=2@20250103";
        // The old numbers 5 and 9 close up to 1 and 2, even though there is nothing to merge them
        // with.
        QTest::newRow("empty current binder") << ""
                                              << "5:20250103:A:11;9:20250201:A:12"
                                              << "11=1@20250103 12=2@20250201";
    }
    void ordersMergedOnceAndRenumbered()
    {
        QFETCH(QString, current);
        QFETCH(QString, merged);
        QFETCH(QString, expected);
        const PaymentList result = ZVNBinderMerge::mergedAndReorderedPayments(
            mergetext::paymentsInOrders(current), mergetext::paymentsInOrders(merged));
        QCOMPARE(mergetext::ordersOf(result), expected);
    }

    // Both orders have the same account, day and serial and differ only in the hour, so they count
    // as one. The payment kept is the merged binder's own object, not a copy, and its number
    // changes from 4 to 1: the merge writes into the payments it is given.
    void twinOrderTakesTheLaterTimeOfTheDay()
    {
        const PaymentList current = mergetext::paymentsInOrders(QStringLiteral("1:20250103T0800:A:11"));
        const PaymentList merged = mergetext::paymentsInOrders(QStringLiteral("4:20250103T1700:A:11"));
        const PaymentList result = ZVNBinderMerge::mergedAndReorderedPayments(current, merged);
        QCOMPARE(result.size(), 1);
        QCOMPARE(result.first(), merged.first());
        QCOMPARE(result.first()->orderDate().time().hour(), 17);
        QCOMPARE(result.first()->orderNumber(), std::optional<qint64>(1));
    }

    // The hash is what makes two orders equal: account, day and serials joined by hyphens. Serials
    // are sorted as numbers, so 12,5 gives 5-12, where sorting them as text would put 12 first.
    // Current payments have neither account nor day and get NULL and 00010101 in their place.
    // byHash leads from a hash back to the order number.
    void hashesNameAccountDayAndSortedSerials()
    {
        const auto orders = ZVNBinderMerge::ordersAsDictionariesForPayments(
            mergetext::paymentsInOrders(QStringLiteral("0:::9,3;2:20250103:Main:12,5")));
        QCOMPARE(orders.byNumber.value(0).hash, QStringLiteral("NULL|00010101|3-9"));
        QCOMPARE(orders.byNumber.value(2).hash, QStringLiteral("Main|20250103|5-12"));
        QCOMPARE(orders.byHash.value(QStringLiteral("Main|20250103|5-12")), qint64(2));
    }

    // Covers the clashes between two binders in one import: accounts equal in name only, accounts
    // equal in IBAN only, a beneficiary both have, and a beneficiary and a group that only the
    // merged binder has.
    void ownAccountsBeneficiariesAndGroupsMerged()
    {
        ZVNData current;
        mergeTestAddAccount(current, QStringLiteral("Main"), QStringLiteral("CH9300762011623852957"));
        mergeTestAddAccount(current, QStringLiteral("Savings"), QStringLiteral("CH5604835012345678009"));
        current.setAllPayments(mergetext::paymentsInOrders(QStringLiteral("1:20250103:Main:11")));
        auto ours = Entry::create<PaymentQR>();
        ours->setBeneficiary(QStringLiteral("Landlord"));
        // The city differs between the two Landlords, so the check at the end can tell whose entry
        // was kept.
        ours->setBenCity(QStringLiteral("Bern"));
        current.addImportedBeneficiary(ours);

        ZVNData merged;
        // Same name, other IBAN: comes in renamed. Same IBAN, other name: not added, payments follow.
        mergeTestAddAccount(merged, QStringLiteral("Main"), QStringLiteral("CH4431999123000889012"));
        mergeTestAddAccount(merged, QStringLiteral("Spar"), QStringLiteral("CH5604835012345678009"));
        merged.setAllPayments(
            mergetext::paymentsInOrders(QStringLiteral("1:20250104:Main:21;2:20250105:Spar:22")));
        auto theirs = Entry::create<PaymentQR>();
        theirs->setBeneficiary(QStringLiteral("Landlord"));
        theirs->setBenCity(QStringLiteral("Basel"));
        merged.addImportedBeneficiary(theirs);
        auto newcomer = Entry::create<PaymentQR>();
        newcomer->setBeneficiary(QStringLiteral("Plumber"));
        merged.addImportedBeneficiary(newcomer);
        auto group = std::make_shared<BenGroup>();
        group->setGroupName(QStringLiteral("House"));
        group->addBeneficiary(newcomer);
        merged.addBenGroup(group);

        QVERIFY(ZVNBinderMerge::importDocument(current, merged));
        // The renamed account is expected last in the list. Only the start of its new name is
        // checked; the checks below then use the name as found, so they do not depend on how it
        // goes on.
        const QString renamed = current.allMyAccounts().last()->myAccountName();
        QVERIFY(renamed.startsWith(QStringLiteral("Main (")));
        // Kept in the stored list, so a save keeps it.
        QCOMPARE(current.allMyAccounts().size(), 3);
        QVERIFY(current.allIndexedMyAccounts().contains(renamed));
        // Payments refer to their account by name, so a merge that renames or drops an account has
        // to change its payments too. Payment 21 moves from Main to the renamed account; 22 moves
        // from Spar to Savings, which has the same IBAN. Payment 11 keeps the Main it had.
        QStringList debits;
        for (const auto& payment : current.allPayments())
            debits << QStringLiteral("%1:%2").arg(payment->serial()).arg(payment->myAccountName());
        QCOMPARE(debits, (QStringList{QStringLiteral("11:Main"), QStringLiteral("21:") + renamed,
                                      QStringLiteral("22:Savings")}));
        QCOMPARE(current.allBeneficiaries().value(QStringLiteral("Landlord"))->benCity(),
                 QStringLiteral("Bern"));
        QVERIFY(current.allBeneficiaries().contains(QStringLiteral("Plumber")));
        QVERIFY(current.groupNamed(QStringLiteral("House")));
    }

    // Binders written by the reference-archive tool, merged (one of them with itself), re-read by Python's
    // plistlib: every payment kept, no order twice, numbers dense and in date order.
    void referenceBindersMergeCheckedByAnotherReader_data()
    {
        // Both columns hold the layout number of a reference binder, which is also what its path
        // is looked up by.
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("merged");
        // Binders of layout 2 and lower get new serials when read: their payments cannot be followed by
        // serial.
        QTest::newRow("a binder with itself") << 3 << 3;
        QTest::newRow("layout 4, its protection removed, into 3") << 3 << 4;
        QTest::newRow("layout 3 into 4") << 4 << 3;
    }
    void referenceBindersMergeCheckedByAnotherReader()
    {
        QFETCH(int, current);
        QFETCH(int, merged);
        const auto ours = ZVNData::zvnDataWithContentsOfFile(bindertest::referenceBinderPath(current));
        const auto theirs = ZVNData::zvnDataWithContentsOfFile(bindertest::referenceBinderPath(merged));
        QVERIFY(ours && theirs);
        // importDocument refuses a merged binder that has users, so they are taken away first;
        // without this the layout 4 row could not merge.
        theirs->setUsers(std::nullopt);
        // Has to be counted before the import, which changes the binder in place.
        const qsizetype before = ours->allPayments().size();
        QVERIFY(ZVNBinderMerge::importDocument(*ours, *theirs));
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Merged.ZVda"));
        QVERIFY(ours->writeToFile(path));
        QProcess python;
        python.start(QStringLiteral("python3"),
                     {QStringLiteral(ZV_SOURCE_DIR "/tests/binder/check_merged_orders.py"), path,
                      bindertest::referenceBinderPath(current), bindertest::referenceBinderPath(merged)});
        // Only the outside check is skipped without Python; the merge and the writing of the file
        // have been tested by then.
        if (!python.waitForStarted())
            QSKIP("python3 is not installed");
        QVERIFY(python.waitForFinished(60000));
        // Error output is added to the compared text, so a Python traceback shows up in the
        // failure message.
        QCOMPARE(QString::fromUtf8(python.readAllStandardOutput() + python.readAllStandardError()).trimmed(),
                 QStringLiteral("ok"));
        // A binder merged with itself must not grow. The other rows have no such simple count and
        // rely on the script.
        if (current == merged)
            QCOMPARE(ours->allPayments().size(), before);
    }

    // Remembered logins: an account this binder has none for takes the merged binder's; one with a login
    // keeps its own.
    void bankLoginsOfNewAccountsOnly()
    {
        // Builds the nested tables bank, account, number 1, login. A bank's table is made at its
        // first entry and found again at the next, so UBS with CH1 and then CH2 ends up as one
        // bank with two accounts. It is put into banks while still empty and filled through the
        // shared pointer afterwards.
        const auto logins = [](const QList<std::tuple<QString, QString, QString>>& entries) {
            auto banks = ArchiveDictionary::make(true);
            for (const auto& [bank, account, login] : entries) {
                auto accounts = banks->value(ArchiveValue(bank)).toDictionary();
                if (!accounts) {
                    accounts = ArchiveDictionary::make(true);
                    banks->insert(ArchiveValue(bank), ArchiveValue(accounts));
                }
                auto numbers = ArchiveDictionary::make(true);
                numbers->insert(ArchiveValue(1), ArchiveValue(login));
                accounts->insert(ArchiveValue(account), ArchiveValue(numbers));
            }
            return banks;
        };
        // Goes down the same levels as the builder. A missing level gives an empty text, so a
        // login that was not merged fails the comparison instead of reading through a null
        // pointer.
        const auto loginOf = [](ZVNData& data, const QString& bank, const QString& account) {
            const auto banks = data.bankLogins()->value(QStringLiteral("logins")).toDictionary();
            const auto accounts = banks ? banks->value(ArchiveValue(bank)).toDictionary() : nullptr;
            const auto numbers = accounts ? accounts->value(ArchiveValue(account)).toDictionary() : nullptr;
            return numbers ? numbers->value(ArchiveValue(1)).toString() : QString();
        };
        ZVNData current;
        current.bankLogins()->setValue(
            QStringLiteral("logins"),
            ArchiveValue(logins({{QStringLiteral("UBS"), QStringLiteral("CH1"), QStringLiteral("mine")}})));
        // Three cases in one import: CH1 has a login here already, CH2 is a new account of a known
        // bank, and CH3 belongs to a bank this binder has no table for. The decision is made for
        // each account, not for each bank.
        ZVNData merged;
        merged.bankLogins()->setValue(
            QStringLiteral("logins"),
            ArchiveValue(logins({{QStringLiteral("UBS"), QStringLiteral("CH1"), QStringLiteral("theirs")},
                                 {QStringLiteral("UBS"), QStringLiteral("CH2"), QStringLiteral("second")},
                                 {QStringLiteral("ZKB"), QStringLiteral("CH3"), QStringLiteral("third")}})));
        ZVNBinderMerge::importBankLoginsFromDocument(current, merged);
        QCOMPARE(loginOf(current, QStringLiteral("UBS"), QStringLiteral("CH1")), QStringLiteral("mine"));
        QCOMPARE(loginOf(current, QStringLiteral("UBS"), QStringLiteral("CH2")), QStringLiteral("second"));
        QCOMPARE(loginOf(current, QStringLiteral("ZKB"), QStringLiteral("CH3")), QStringLiteral("third"));
    }

    // One user entry in the merged binder is enough for a refusal. The payments differ in serial
    // and day, so a merge would give two; the count of one shows that nothing was taken over
    // before the refusal.
    void protectedBinderMergesNothing()
    {
        ZVNData current;
        current.setAllPayments(mergetext::paymentsInOrders(QStringLiteral("1:20250103:A:11")));
        ZVNData merged;
        merged.setAllPayments(mergetext::paymentsInOrders(QStringLiteral("1:20250104:A:21")));
        merged.setUsers(
            QVariantMap{{QStringLiteral("users"),
                         QVariantList{QVariantMap{{QStringLiteral("name"), QStringLiteral("anna")}}}}});
        QString message;
        QVERIFY(!ZVNBinderMerge::importDocument(current, merged, &message));
        QVERIFY(!message.isEmpty());
        QCOMPARE(current.allPayments().size(), 1);
    }
};

ZV_TEST_CLASS(BinderMerge)
#include "tst_BinderMerge.moc"
