// The beneficiaries manager's logic: the groups rows and what they list, search, deletion per row (only
// what the chosen rows hold), merging with the orders, carrying a new name over to the orders, the
// recurrence set from a row under a fixed clock, and drops.
#include "PanesTestSupport.h"
#include "TestMain.h"
#include "binder/DraggedPayments.h"
#include "binder/ZVNData.h"
#include "binder/ZVNRecurrenceManager.h"
#include "model/BenGroup.h"
#include "panes/ZVNBeneficiariesManager.h"
#include "panes/ZVNBeneficiaryRows.h"

#include <QMimeData>
#include <QTest>
#include <QUrl>

using namespace panestest;
using Outcome = ZVNBeneficiariesManager::EditOutcome;
using Answer = ZVNBeneficiariesManager::PropagationAnswer;

namespace {

// A binder with beneficiaries A, B, C, D (A and B in group "G1", B and C in "G2", D unfiled, C recurring)
// and orders naming A and B.
struct ManagerFixture
{
    // Declared before the manager so that it is built first and destroyed last: the manager
    // reaches the binder through a raw pointer from the lambda below, which captures this fixture,
    // so a copied or moved fixture would leave it pointing at the old one.
    std::shared_ptr<ZVNData> data = std::make_shared<ZVNData>();
    ZVNBeneficiariesManager manager{[this] { return data.get(); }};
    // The recurrence clock reads this member through a lambda, so a test moves time by assigning
    // to it.
    QDateTime now{QDate(2026, 3, 10), QTime(12, 0)};

    // The order matters: the clock comes before the recurrence that is dated by it, groups before
    // the moves that name them, and the manager's rows last, when there is something to list.
    ManagerFixture()
    {
        data->recurrenceManager()->setClock([this] { return now; });
        // Taken in the order of the names below: A and C share an account, B has another and D has
        // none. Merging A with B therefore reports differing accounts, and merging A with C does
        // not.
        const QStringList accounts = {QStringLiteral("CH9300762011623852957"),
                                      QStringLiteral("CH5604835012345678009"),
                                      QStringLiteral("CH9300762011623852957"), QString()};
        int index = 0;
        for (const QString name : {"A", "B", "C", "D"}) {
            // The list name "A" and the benName "A AG" differ on purpose, so a test can tell which
            // of the two a search or a rename touched.
            auto record = beneficiary(QStringLiteral("PaymentCH"), name,
                                      {{QStringLiteral("benName"), name + QStringLiteral(" AG")}});
            record->setBenAccount(accounts.at(index++));
            data->addToBeneficiaries(record);
        }
        for (const QString name : {"G1", "G2"}) {
            auto group = std::make_shared<BenGroup>();
            group->setGroupName(name);
            data->addBenGroup(group);
        }
        // Despite its name the move adds a membership and keeps the earlier ones: B is moved into
        // G1 and then G2 and ends up in both.
        data->moveBeneficiaryIntoBenGroup(stored("A"), QStringLiteral("G1"));
        data->moveBeneficiaryIntoBenGroup(stored("B"), QStringLiteral("G1"));
        data->moveBeneficiaryIntoBenGroup(stored("B"), QStringLiteral("G2"));
        data->moveBeneficiaryIntoBenGroup(stored("C"), QStringLiteral("G2"));
        data->recurrenceManager()->setRecurrenceDaysTriggerForPayment(ZVNRecurrenceManager::everyNDays, 30, 2,
                                                                      *stored("C"));
        PaymentList orders;
        // One order for A and two for B, so the counts tell them apart and a merge of the two must
        // give 3.
        for (const QString name : {"A", "B", "B"}) {
            auto order = beneficiary(QStringLiteral("PaymentCH"), name,
                                     {{QStringLiteral("benName"), name + QStringLiteral(" AG")}});
            orders.append(order);
        }
        data->setAllPayments(data->allPayments() + orders);
        manager.setupDatasourceWithInfo({});
    }
    // Looks up by list name and gives null when no beneficiary has it; callers that dereference
    // the result need a name that is still stored.
    std::shared_ptr<Payment> stored(const QString& name) const { return data->beneficiaryWithName(name); }
    // Gives -1 for a title that is not listed. Rows shift when the selection row comes or goes, so
    // tests ask by title after each setup.
    int groupRow(const QString& title) const { return int(manager.groupsDatasource().indexOf(title)); }
    // The row within the current listing, which depends on the selected groups rows, so a number
    // taken before the listing changes may mean another beneficiary afterwards.
    int row(const QString& name) const { return manager.rowOfBeneficiaryNamed(name); }
    QStringList listed() const { return namesOf(manager.datasource()); }
};

} // namespace

// Each test builds its own fixture, so no test sees the binder changes of another.
class BeneficiariesManager : public QObject
{
    Q_OBJECT

private slots:
    void groupsRowsAndWhatTheyList()
    {
        ManagerFixture f;
        QCOMPARE(f.manager.groupsDatasource(), (QStringList{ZVNBeneficiariesManager::allGroupsTitle(),
                                                            ZVNBeneficiariesManager::recurringPaymentsTitle(),
                                                            QStringLiteral("G1"), QStringLiteral("G2")}));
        // Two groups sharing B list it once.
        f.manager.setSelectedGroupRows({f.groupRow("G1"), f.groupRow("G2")});
        QCOMPARE(f.listed(), (QStringList{"A", "B", "C"}));
        f.manager.setSelectedGroupRows({f.groupRow(ZVNBeneficiariesManager::recurringPaymentsTitle())});
        QCOMPARE(f.listed(), QStringList{"C"});
        // Opened on names only: the selection row comes in at row 1.
        f.manager.setupDatasourceWithInfo({{QStringLiteral("beneficiaries"), QStringList{"D", "nobody"}}});
        // The stored name D is enough for the selection row; the unknown "nobody" is passed over
        // and is not listed with it below.
        QCOMPARE(f.manager.groupsDatasource().at(1), ZVNBeneficiariesManager::selectionTitle());
        QCOMPARE(f.manager.groupRowsToSelectForInfo({{QStringLiteral("beneficiaries"), QStringList{"D"}}}),
                 QList<int>{1});
        f.manager.setSelectedGroupRows({1});
        QCOMPARE(f.listed(), QStringList{"D"});
        // Opened with none of the names stored: no selection row.
        f.manager.setupDatasourceWithInfo({{QStringLiteral("beneficiaries"), QStringList{"nobody"}}});
        QVERIFY(f.manager.groupRowsToSelectForInfo({{QStringLiteral("beneficiaries"), QStringList{"nobody"}}})
                    .isEmpty());
        // Setting up again also drops the selection row left from the earlier opening with D.
        QVERIFY(!f.manager.groupsDatasource().contains(ZVNBeneficiariesManager::selectionTitle()));
    }

    void searchIgnoresCaseOfTheListNameOnly()
    {
        ManagerFixture f;
        // The two searched words sit in different fields, "stadtwerke" in the list name and
        // "Energie" in benName, so each search can match through one field only.
        f.data->addToBeneficiaries(beneficiary(QStringLiteral("PaymentCH"), QStringLiteral("stadtwerke"),
                                               {{QStringLiteral("benName"), QStringLiteral("Energie")}}));
        // Reads the binder again so that the beneficiary just added is among the rows searched.
        f.manager.setupDatasource();
        f.manager.search(QStringLiteral("STADT"));
        QCOMPARE(f.listed(), QStringList{"stadtwerke"});
        // Case is ignored, so this would find "Energie" if benName were searched; the empty result
        // shows that it is not.
        f.manager.search(QStringLiteral("energie"));
        QVERIFY(f.listed().isEmpty());
    }

    // Deleting touches only what the chosen groups rows hold: the selection row deletes the records of the
    // selection, never one listed through another selected group; the recurring row ends recurrences only.
    void deletionTouchesOnlyTheRowsBeneficiaries_data()
    {
        QTest::addColumn<QStringList>("selection");
        QTest::addColumn<QStringList>("groupRows");
        // The names whose rows are handed to the deletion, not the names expected to vanish:
        // depending on the groups row, such a record may stay stored.
        QTest::addColumn<QStringList>("deleted");
        QTest::addColumn<QStringList>("stillStored");
        QTest::addColumn<QStringList>("stillInG1");
        QTest::addColumn<bool>("cStillRecurs");
        const QString all = ZVNBeneficiariesManager::allGroupsTitle();
        const QString sel = ZVNBeneficiariesManager::selectionTitle();
        const QString rec = ZVNBeneficiariesManager::recurringPaymentsTitle();
        // A and D leave the binder, and A leaves G1 with it, so B is what remains there.
        QTest::newRow("all groups alone deletes from the binder")
            << QStringList{} << QStringList{all} << QStringList{"A", "D"} << QStringList{"B", "C"}
            << QStringList{"B"} << true;
        QTest::newRow("a group takes them out of that group only")
            << QStringList{} << QStringList{"G1"} << QStringList{"A"} << QStringList{"A", "B", "C", "D"}
            << QStringList{"B"} << true;
        // The rows list A, B and D. D belongs to the selection and leaves the binder, while A is
        // listed through G1 and loses just that membership.
        QTest::newRow("selection with another group keeps what only the group lists")
            << QStringList{"D"} << QStringList{sel, "G1"} << QStringList{"A", "D"}
            << QStringList{"A", "B", "C"} << QStringList{"B"} << true;
        // The rows list A, B and C. C stays stored but no longer recurs, and A leaves G1 because
        // that row is selected too.
        QTest::newRow("recurring row with a group ends only recurrences")
            << QStringList{} << QStringList{rec, "G1"} << QStringList{"A", "C"}
            << QStringList{"A", "B", "C", "D"} << QStringList{"B"} << false;
    }
    void deletionTouchesOnlyTheRowsBeneficiaries()
    {
        QFETCH(QStringList, selection);
        QFETCH(QStringList, groupRows);
        QFETCH(QStringList, deleted);
        QFETCH(QStringList, stillStored);
        QFETCH(QStringList, stillInG1);
        QFETCH(bool, cStillRecurs);
        ManagerFixture f;
        // Must come before the titles are turned into rows, since the selection row exists only
        // after this call and pushes the later rows down by one.
        f.manager.setupDatasourceWithInfo({{QStringLiteral("beneficiaries"), selection}});
        QList<int> rows;
        for (const QString& title : groupRows)
            rows << f.groupRow(title);
        // Selected before the beneficiaries' rows are looked up, because the selection decides
        // both what is listed and what the deletion does to it.
        f.manager.setSelectedGroupRows(rows);
        QList<int> beneficiaryRows;
        for (const QString& name : deleted) {
            // A name that is not listed would pass a negative row on; the test stops here instead
            // and prints the name.
            QVERIFY2(f.row(name) >= 0, qPrintable(name));
            beneficiaryRows << f.row(name);
        }
        f.manager.deleteBeneficiaryRows(beneficiaryRows);
        QCOMPARE(f.data->allBeneficiariesNames(), stillStored);
        QStringList inG1 = f.data->groupNamed(QStringLiteral("G1"))->beneficiariesNames();
        QCOMPARE(inG1, stillInG1);
        // Type 0 means no recurrence. C can be dereferenced here because every data row keeps it
        // stored.
        QCOMPARE(f.data->recurrenceManager()->recurrenceTypeForPayment(*f.stored("C")) != 0, cStillRecurs);
    }

    void deletingGroupsRows()
    {
        ManagerFixture f;
        f.manager.setupDatasourceWithInfo({{QStringLiteral("beneficiaries"), QStringList{"D"}}});
        // Row 0 is the all groups row, which cannot be deleted, so the call returns false.
        QVERIFY(!f.manager.deleteGroupRows({0}));
        // The selection row with G1 selected beside it deletes D only, G1 goes, its members stay.
        f.manager.setSelectedGroupRows(
            {f.groupRow(ZVNBeneficiariesManager::selectionTitle()), f.groupRow("G1")});
        QVERIFY(f.manager.deleteGroupRows(f.manager.selectedGroupRows()));
        // A and B were listed beside D through G1, yet they survive: only the selection's own
        // record leaves the binder.
        QCOMPARE(f.data->allBeneficiariesNames(), (QStringList{"A", "B", "C"}));
        QCOMPARE(f.data->allBenGroupsNames(), QStringList{"G2"});
        QVERIFY(!f.manager.groupsDatasource().contains(ZVNBeneficiariesManager::selectionTitle()));
    }

    void mergeMovesOrdersToTheKeptName()
    {
        ManagerFixture f;
        // Held so that the comparison after the merge can show that the kept beneficiary is the
        // same object and not a copy.
        const auto a = f.stored("A");
        const auto proposal = f.manager.mergeProposal({f.row("A"), f.row("B")});
        QVERIFY(proposal);
        QVERIFY(proposal->accountsDiffer);
        QCOMPARE(proposal->messageKey, QStringLiteral("mergeBeneficiariesWithDifferentAccountsMessage"));
        // A merge needs two beneficiaries, so a single row gives no proposal.
        QVERIFY(!f.manager.mergeProposal({f.row("A")}));
        f.manager.merge(*proposal, QStringLiteral("A"));
        QVERIFY(!f.stored("B"));
        QCOMPARE(f.stored("A"), a);
        // The kept beneficiary retains its own account; B's differing one is not taken over.
        QCOMPARE(a->benAccount(), QStringLiteral("CH9300762011623852957"));
        // A's one order plus the two that named B.
        QCOMPARE(f.data->allPaymentsWithBeneficiary(QStringLiteral("A")).size(), 3);
        QVERIFY(f.data->allPaymentsWithBeneficiary(QStringLiteral("B")).isEmpty());
    }

    // A list name edited into another's, in a group that does not hold the other: both are listed and
    // proposed for merging under the edited name. Cancelled, nothing changes and the edited row shows its
    // stored name; accepted, the orders follow the kept name.
    void mergeStartedByAnEdit()
    {
        ManagerFixture f;
        f.manager.setSelectedGroupRows({f.groupRow("G2")});
        QCOMPARE(f.listed(), (QStringList{"B", "C"}));
        // Field 28 is the list name. The Merge outcome stores nothing, so C is still found under
        // its old name by the next call.
        QCOMPARE(f.manager.endEditing(f.row("C"), 28, QStringLiteral("A")), Outcome::Merge);
        const auto proposal =
            f.manager.mergeProposalForListNameEdit(QStringLiteral("C"), QStringLiteral("A"));
        QVERIFY(proposal);
        QCOMPARE(namesOf(proposal->beneficiaries), (QStringList{"A", "C"}));
        QCOMPARE(proposal->names, (QStringList{"A", "C"}));
        // The edited name is the one stored, C, and not the A that was typed; cancelling uses it
        // to find the row again.
        QCOMPARE(proposal->editedName, QStringLiteral("C"));
        QVERIFY(!proposal->accountsDiffer);
        // G2 does not hold A, so the proposal switches to the all groups row, where both can be
        // listed.
        QCOMPARE(f.manager.selectedGroupRows(), QList<int>{0});

        // Returns the edited beneficiary's row in the new listing, since its row under G2 no
        // longer applies.
        const int edited = f.manager.cancelMerge(*proposal);
        QCOMPARE(f.listed(), (QStringList{"A", "B", "C", "D"}));
        // With no groups row selected the manager lists every beneficiary, as the comparison above
        // shows.
        QVERIFY(f.manager.selectedGroupRows().isEmpty());
        QCOMPARE(edited, f.row("C"));
        QCOMPARE(f.stored("C")->beneficiary(), QStringLiteral("C"));
        // Asks for the values a row displays, to show that the typed A did not linger there.
        QCOMPARE(ZVNBeneficiaryRows::rowInfo(*f.stored("C"), ZVNBeneficiaryRows::benColumn(),
                                             f.data->recurrenceManager().get())
                     .value(QStringLiteral("beneficiary"))
                     .toString(),
                 QStringLiteral("C"));
        QCOMPARE(f.data->allBeneficiariesNames(), (QStringList{"A", "B", "C", "D"}));
        QCOMPARE(f.data->allPaymentsWithBeneficiary(QStringLiteral("A")).size(), 1);
        QVERIFY(f.data->recurrenceManager()->recurrenceTypeForPayment(*f.stored("C")) != 0);

        // A name that is gone, or the same beneficiary twice, proposes nothing.
        QVERIFY(!f.manager.mergeProposalForListNameEdit(QStringLiteral("C"), QStringLiteral("nobody")));
        QVERIFY(!f.manager.mergeProposalForListNameEdit(QStringLiteral("C"), QStringLiteral("C")));

        const auto again = f.manager.mergeProposalForListNameEdit(QStringLiteral("A"), QStringLiteral("B"));
        QVERIFY(again);
        // This time the typed name is kept and the edited beneficiary goes, the opposite of
        // keeping A in the merge test above.
        f.manager.merge(*again, QStringLiteral("B"));
        QVERIFY(!f.stored("A"));
        QCOMPARE(f.data->allPaymentsWithBeneficiary(QStringLiteral("B")).size(), 3);
        QVERIFY(f.manager.selectedGroupRows().isEmpty());
        QCOMPARE(f.listed(), (QStringList{"B", "C", "D"}));
    }

    void editingNamesAndFields()
    {
        ManagerFixture f;
        // A list name another beneficiary has is a merge, never an overwrite.
        QCOMPARE(f.manager.endEditing(f.row("A"), 28, QStringLiteral("B")), Outcome::Merge);
        QCOMPARE(f.manager.endEditing(f.row("A"), 28, QStringLiteral("A")), Outcome::Nothing);
        // A free new name is not stored at once: the outcome asks for a decision first, so the
        // next lines still find the row under A.
        QCOMPARE(f.manager.endEditing(f.row("A"), 28, QStringLiteral("Anna")), Outcome::Propagate);
        // A street changes the beneficiary and no order.
        QCOMPARE(f.manager.endEditing(f.row("A"), 23, QStringLiteral("Seestrasse")), Outcome::Stored);
        QCOMPARE(f.stored("A")->benStreet(), QStringLiteral("Seestrasse"));
        for (const auto& order : f.data->allPayments())
            QVERIFY(order->benStreet().isEmpty());
        // A benName carried over with the list name: one beneficiary left, orders renamed both ways.
        const int row = f.row("B");
        // The false says that benName was edited and not the list name; the final true carries the
        // new value over to the list name as well, so B itself becomes Bruno.
        f.manager.propagate(row, false, QStringLiteral("B AG"), QStringLiteral("Bruno"), Answer::Propagate,
                            true);
        QVERIFY(!f.stored("B"));
        QCOMPARE(f.stored("Bruno")->benName(), QStringLiteral("Bruno"));
        QCOMPARE(f.data->allPaymentsWithBenName(QStringLiteral("Bruno")).size(), 2);
        QCOMPARE(f.data->allPaymentsWithBeneficiary(QStringLiteral("Bruno")).size(), 2);
        // Memberships follow the rename, so both of B's groups now hold Bruno.
        QCOMPARE(f.data->groupNamesForBeneficiary(QStringLiteral("Bruno")), (QStringList{"G1", "G2"}));
        // Cancelled: nothing changes.
        f.manager.propagate(f.row("A"), true, QStringLiteral("A"), QStringLiteral("Anna"), Answer::Cancel,
                            false);
        QVERIFY(f.stored("A"));
        QCOMPARE(f.data->allPaymentsWithBeneficiary(QStringLiteral("A")).size(), 1);
    }

    // A recurrence chosen in a row comes due under the fixed clock; a later edit of its days or trigger
    // keeps its date, so the schedule does not move.
    void recurrenceFromARowKeepsItsScheduleThroughEdits_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("value");
        // Starting from 10 days and trigger 2, this changes the days to 20; the other row changes
        // the trigger to 3. Values are text because endEditing takes what was typed.
        QTest::newRow("days") << 44 << "20";
        QTest::newRow("trigger") << 45 << "3";
    }
    void recurrenceFromARowKeepsItsScheduleThroughEdits()
    {
        QFETCH(int, field);
        QFETCH(QString, value);
        ManagerFixture f;
        // Choice 43 sets a recurrence every 10 days with trigger 2, starting from the fixture's
        // clock.
        QVERIFY(f.manager.setRecurrenceFromRow(f.row("D"), 43, 10, 2));
        const auto* recurrences = f.data->recurrenceManager().get();
        const QDateTime set = recurrences->recurringPayments().value(QStringLiteral("D")).date;
        QCOMPARE(set, f.now);
        const auto current = [&] { return f.data->allPaymentsWithBeneficiary(QStringLiteral("D")).size(); };
        // Setting a recurrence makes no order by itself.
        QCOMPARE(current(), 0);
        // This gives 19 March, one day before D's date of 20 March and within its trigger of 2. C,
        // every 30 days from 10 March, is not due until 9 April, so the check reports one.
        f.now = f.now.addDays(9);
        QCOMPARE(f.data->recurrenceManager()->checkRecurrencies().size(), 1);
        const QDateTime afterDue = recurrences->recurringPayments().value(QStringLiteral("D")).date;
        // The date advances by the interval, 10 March plus 10 days, and not to the day of the
        // check.
        QCOMPARE(afterDue.date(), QDate(2026, 3, 20));
        // Now 22 March, so an edit that wrongly restarted the schedule would show a date other
        // than 20 March.
        f.now = f.now.addDays(3);
        QCOMPARE(f.manager.endEditing(f.row("D"), field, value), Outcome::Stored);
        QCOMPARE(recurrences->recurringPayments().value(QStringLiteral("D")).date, afterDue);
        qint64 days = 0;
        qint64 trigger = 0;
        QCOMPARE(recurrences->recurrenceTypeForPaymentGetDaysGetTrigger(*f.stored("D"), &days, &trigger), 5);
        // Compares whichever of the two values this data row edited.
        QCOMPARE(field == 44 ? days : trigger, value.toLongLong());
        // A change of type starts it today.
        QVERIFY(f.manager.setRecurrenceFromRow(f.row("D"), 42, 0, 4));
        QCOMPARE(recurrences->recurrenceTypeForPayment(*f.stored("D")), int(ZVNRecurrenceManager::monthly));
        // The restart takes the clock's 22 March, which is later than the 20 March kept through
        // the edit.
        QVERIFY(recurrences->recurringPayments().value(QStringLiteral("D")).date > afterDue);
        // Choice 41 ends the recurrence, after which the type reads 0.
        QVERIFY(f.manager.setRecurrenceFromRow(f.row("D"), 41, 0, 0));
        QCOMPARE(recurrences->recurrenceTypeForPayment(*f.stored("D")), 0);
    }

    void dropsFileIntoTheChosenGroups()
    {
        ManagerFixture f;
        // Not in the binder yet, so the drop has to store it as well as file it in the selected
        // group.
        auto payment = beneficiary(QStringLiteral("PaymentCH"), QStringLiteral("New"));
        QMimeData mime;
        mime.setData(DraggedPayments::clipboardType(), DraggedPayments::dataWithPayments({payment}));
        f.manager.setSelectedGroupRows({f.groupRow("G2")});
        QVERIFY(f.manager.acceptDropOnBeneficiaries(mime));
        QCOMPARE(f.data->groupNamesForBeneficiary(QStringLiteral("New")), QStringList{"G2"});
        QString reason;
        // The all groups row takes no drop; the refusal fills in the reason.
        QVERIFY(!f.manager.acceptDropOnGroupRow(mime, 0, &reason));
        QVERIFY(!reason.isEmpty());
        QMimeData other;
        // The type is the accepted one but the bytes are not, so the refusal must come from
        // reading the content.
        other.setData(DraggedPayments::clipboardType(), QByteArray("not an archive"));
        QVERIFY(!f.manager.acceptDropOnBeneficiaries(other, &reason));
        // Row 0 moves to 1 whatever the flag, which keeps a drop off the all groups row; with the
        // flag set, row 4 becomes 3.
        QCOMPARE(ZVNBeneficiariesManager::retargetedDropRow(0, true), 1);
        QCOMPARE(ZVNBeneficiariesManager::retargetedDropRow(0, false), 1);
        QCOMPARE(ZVNBeneficiariesManager::retargetedDropRow(4, true), 3);
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so moc's output is included below, after the
// full definition it needs.
ZV_TEST_CLASS(BeneficiariesManager)
#include "tst_BeneficiariesManager.moc"
