// The beneficiaries pane's logic on a real document: the outline and its expansion per binder, the flat
// search, renaming with refusals that change nothing, deletion and filing as one undo step each (undone
// and redone whole), drags out and drops in through QMimeData, and new current payments.
#include "FreshPreferencesFake.h"
#include "PanesTestSupport.h"
#include "QuietDocumentHostFake.h"
#include "TestMain.h"
#include "binder/DraggedPayments.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "foundation/AppPreferencesProvider.h"
#include "foundation/Localization.h"
#include "model/BenGroup.h"
#include "model/MyAccount.h"
#include "panes/BenDrawerController.h"

#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <QUrl>

using namespace panestest;
using Row = BenDrawerController::Row;
using Source = BenDrawerController::DropSource;

namespace {

// A binder with groups "Family" (Anna, Ben) and "Work" (Ben, Carla), and Dora unfiled.
struct DrawerFixture
{
    // Both binders are declared before the pane, so they exist when it is built and outlive it.
    // The pane's callback is bound to this fixture, which must therefore stay where it was built.
    ZVNDocument document;
    ZVNDocument other;
    // The pane's callback reads this pointer when called, so a test switches binders by setting it
    // and then calling pane.reload().
    ZVNDocument* current = &document;
    BenDrawerController pane{[this] { return current; }};

    // Fills the first binder directly through its data, not through the pane, which leaves the
    // undo stack empty; the tests that count undo steps start from there. The second binder gets a
    // file URL of its own and no beneficiaries.
    DrawerFixture()
    {
        document.setFileURL(QStringLiteral("/binders/Home.ZVda"));
        other.setFileURL(QStringLiteral("/binders/Firm.ZVda"));
        ZVNData& data = document.zvnData();
        for (const QString name : {"Anna", "Ben", "Carla", "Dora"})
            data.addToBeneficiaries(beneficiary(QStringLiteral("PaymentCH"), name));
        for (const QString name : {"Work", "Family"}) {
            auto group = std::make_shared<BenGroup>();
            group->setGroupName(name);
            data.addBenGroup(group);
        }
        data.moveBeneficiaryIntoBenGroup(data.beneficiaryWithName(QStringLiteral("Anna")),
                                         QStringLiteral("Family"));
        data.moveBeneficiaryIntoBenGroup(data.beneficiaryWithName(QStringLiteral("Ben")),
                                         QStringLiteral("Family"));
        // Filing Ben a second time keeps his first filing: he is a member of both groups. That
        // lets a test take him out of Family and still find him in Work.
        data.moveBeneficiaryIntoBenGroup(data.beneficiaryWithName(QStringLiteral("Ben")),
                                         QStringLiteral("Work"));
        data.moveBeneficiaryIntoBenGroup(data.beneficiaryWithName(QStringLiteral("Carla")),
                                         QStringLiteral("Work"));
        pane.reload();
    }
    ZVNData& data() { return document.zvnData(); }
    // Writes the visible rows as text, so one list shows order, nesting and expansion together. A
    // beneficiary gets one dash per level: Ben at level 1 inside a group reads "-Ben", the unfiled
    // Dora at level 0 reads "Dora".
    QStringList shown() const
    {
        QStringList texts;
        for (const Row& row : pane.rows())
            texts << (row.isGroup() ? QStringLiteral("[%1]").arg(row.groupName)
                                    : QString(row.level, QLatin1Char('-')) + row.name);
        return texts;
    }
    // Finds a row by its text in shown(). The result is -1 for a member whose group is collapsed,
    // and the first match where a text occurs twice, as "-Ben" does with both groups expanded. Row
    // numbers go stale once the outline changes.
    int rowOf(const QString& text) const { return int(shown().indexOf(text)); }
    // The state a user sees: every name with its groups, and the groups.
    QString state()
    {
        // Anna comes out as "Anna:Family" and Dora as "Dora:", followed by the list of groups. The
        // records' other fields are left out, so equal states prove names and filing, not
        // contents.
        QStringList lines;
        for (const QString& name : data().allBeneficiariesNames())
            lines << name + u':' + data().groupNamesForBeneficiary(name).join(u',');
        lines << data().allBenGroupsNames().join(u',');
        return lines.join(u' ');
    }
};

// Packs payments the way a drag does, under the format that mimeDataForRows() also fills. The
// caller owns the result; the tests put it into a unique_ptr.
QMimeData* drawerPaymentsMime(const PaymentList& payments)
{
    auto* mime = new QMimeData;
    mime->setData(DraggedPayments::clipboardType(), DraggedPayments::dataWithPayments(payments));
    return mime;
}

} // namespace

// Edits are judged by comparing state() before and after and by counting undo steps: a refusal
// must leave both as they were, and an edit that changes something adds one step however many rows
// it covers.
class BenDrawer : public QObject
{
    Q_OBJECT

    FreshPreferencesFake prefs_;
    QuietDocumentHostFake host_;

private slots:
    // Runs before each test function and each data row, so the fakes are in place before a fixture
    // creates its documents. cleanup() takes the pointers out again, so they do not outlast the
    // test object that holds the fakes.
    void init()
    {
        AppPreferencesProvider::install(&prefs_);
        ZVNDocumentHost::install(&host_);
    }
    void cleanup()
    {
        AppPreferencesProvider::install(nullptr);
        ZVNDocumentHost::install(nullptr);
    }

    void outlineAndExpansionKeptPerBinder()
    {
        DrawerFixture f;
        QCOMPARE(f.shown(), (QStringList{"[Family]", "[Work]", "Dora"}));
        f.pane.setExpanded(QStringLiteral("Work"), true);
        QCOMPARE(f.shown(), (QStringList{"[Family]", "[Work]", "-Ben", "-Carla", "Dora"}));
        QCOMPARE(f.pane.groupForRow(f.rowOf("-Carla")), QStringLiteral("Work"));
        QVERIFY(f.pane.groupForRow(f.rowOf("Dora")).isNull());
        // Another binder has its own expansion; coming back finds this one's again.
        f.current = &f.other;
        f.pane.reload();
        QVERIFY(f.shown().isEmpty());
        f.current = &f.document;
        f.pane.reload();
        QCOMPARE(f.shown(), (QStringList{"[Family]", "[Work]", "-Ben", "-Carla", "Dora"}));
    }

    void searchIsFlatAndResetBringsTheGroupsBack()
    {
        DrawerFixture f;
        f.pane.setExpanded(QStringLiteral("Family"), true);
        // The capital A finds Carla and Dora by their small a as well as Anna: case is ignored and
        // the match may stand anywhere in the name. Ben has none and drops out.
        f.pane.search(QStringLiteral("A"));
        QCOMPARE(f.shown(), (QStringList{"Anna", "Carla", "Dora"}));
        // An empty search text is still a search and finds nothing; resetSearch() is what ends it
        // and restores the outline, with Family still expanded.
        f.pane.search(QString());
        QVERIFY(f.shown().isEmpty());
        f.pane.resetSearch();
        QCOMPARE(f.shown(), (QStringList{"[Family]", "-Anna", "-Ben", "[Work]", "Dora"}));
    }

    void renameRefusalsChangeNothing_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("done");
        QTest::newRow("group to another group's name") << "[Work]"
                                                       << "Family" << false;
        QTest::newRow("group to the unfiled group's name")
            << "[Work]" << localizedUnfiledGroupName() << false;
        // Renaming a group to the name it has counts as done, yet it records no undo step, which
        // is why this row can share its checks with the refusals.
        QTest::newRow("group to its own name") << "[Work]"
                                               << "Work" << true;
        QTest::newRow("beneficiary to a taken name") << "Dora"
                                                     << "Anna" << false;
        QTest::newRow("empty name") << "Dora"
                                    << "" << false;
    }
    void renameRefusalsChangeNothing()
    {
        QFETCH(QString, row);
        QFETCH(QString, name);
        QFETCH(bool, done);
        DrawerFixture f;
        const QString before = f.state();
        QString reason;
        QCOMPARE(f.pane.renameRow(f.rowOf(row), name, &reason), done);
        QCOMPARE(reason.isEmpty(), done);
        QCOMPARE(f.state(), before);
        QCOMPARE(f.document.undoStack().count(), 0);
    }

    // One delete of a group and a member of another group: the group goes, the member leaves its group,
    // the records stay; one undo brings everything back, one redo takes it again.
    void deletionIsOneUndoStep()
    {
        DrawerFixture f;
        f.pane.setExpanded(QStringLiteral("Work"), true);
        const QString before = f.state();
        // The outline reads [Family] 0, [Work] 1, -Ben 2, -Carla 3, Dora 4, so the call gets 0, 3
        // and 4. A group row removes the group, a member row the membership, and Dora's unfiled
        // row the beneficiary herself. Anna, Ben and Carla remain, Anna now without a group.
        QVERIFY(f.pane.deleteRows({f.rowOf("[Family]"), f.rowOf("-Carla"), f.rowOf("Dora")}));
        const QString after = f.state();
        QCOMPARE(f.data().allBenGroupsNames(), QStringList{"Work"});
        QCOMPARE(f.data().allBeneficiariesNames(), (QStringList{"Anna", "Ben", "Carla"}));
        QVERIFY(
            !f.data().groupNamed(QStringLiteral("Work"))->containsBeneficiaryNamed(QStringLiteral("Carla")));
        QCOMPARE(f.document.undoStack().count(), 1);
        f.document.undoStack().undo();
        QCOMPARE(f.state(), before);
        QCOMPARE(f.shown(), (QStringList{"[Family]", "[Work]", "-Ben", "-Carla", "Dora"}));
        f.document.undoStack().redo();
        QCOMPARE(f.state(), after);
    }

    void editsUndoAndRedo_data()
    {
        QTest::addColumn<int>("edit");
        QTest::newRow("new group") << 0;
        QTest::newRow("rename beneficiary") << 1;
        QTest::newRow("file into group") << 2;
        QTest::newRow("new group from selection") << 3;
        QTest::newRow("rename group") << 4;
    }
    void editsUndoAndRedo()
    {
        QFETCH(int, edit);
        DrawerFixture f;
        const QString before = f.state();
        switch (edit) {
        case 0:
            QCOMPARE(f.pane.newBenGroup(), localizedMiscString(QStringLiteral("defaultGroupName")));
            break;
        case 1:
            QVERIFY(f.pane.renameRow(f.rowOf("Dora"), QStringLiteral("Doris")));
            break;
        case 2:
            // Moving a group row moves its members: Work has Ben and Carla, Family brings Anna and
            // Ben, and Dora comes on her own. Ben counts once, so Work ends with 4.
            QVERIFY(f.pane.moveRowsToGroup({f.rowOf("Dora"), f.rowOf("[Family]")}, QStringLiteral("Work")));
            QCOMPARE(f.data().beneficiariesInGroup(QStringLiteral("Work"))->size(), 4);
            break;
        case 3:
            QVERIFY(!f.pane.newBenGroupFromRows({f.rowOf("[Work]")}).isEmpty());
            break;
        case 4:
            QVERIFY(f.pane.renameRow(f.rowOf("[Work]"), QStringLiteral("Office")));
            break;
        }
        const QString after = f.state();
        // Without this check, an edit that recorded a step but changed nothing would pass the undo
        // and redo comparisons as well.
        QVERIFY(after != before);
        QCOMPARE(f.document.undoStack().count(), 1);
        f.document.undoStack().undo();
        QCOMPARE(f.state(), before);
        f.document.undoStack().redo();
        QCOMPARE(f.state(), after);
    }

    // The drag carries the records and the rows; payments dropped into a group are filed there; this
    // outline's member dropped at the top level leaves its group only.
    void dragsOutAndDropsIn()
    {
        DrawerFixture f;
        // Work stays collapsed, so "-Ben" is his row in Family and the drag stands for that
        // membership, not the one in Work.
        f.pane.setExpanded(QStringLiteral("Family"), true);
        std::unique_ptr<QMimeData> drag(f.pane.mimeDataForRows({f.rowOf("-Ben")}));
        QVERIFY(drag);
        QVERIFY(drag->hasFormat(BenDrawerController::draggedIndexesType()));
        const auto dragged = DraggedPayments::paymentsFromData(drag->data(DraggedPayments::clipboardType()));
        QVERIFY(dragged);
        QCOMPARE(namesOf(*dragged), QStringList{"Ben"});
        // Row -1 is the top level. For a drag from this outline that means leaving the group the
        // row came from: Family goes, while Work and Ben's record stay.
        QVERIFY(f.pane.acceptDrop(*drag, -1, Source::ThisOutline));
        QCOMPARE(f.data().groupNamesForBeneficiary(QStringLiteral("Ben")), QStringList{"Work"});
        QVERIFY(f.data().beneficiaryWithName(QStringLiteral("Ben")));

        std::unique_ptr<QMimeData> payments(
            drawerPaymentsMime({beneficiary(QStringLiteral("PaymentCH"), "Eva")}));
        // Eva is not in the binder yet, so this one drop both adds her and files her in Work, as a
        // single step.
        QVERIFY(f.pane.acceptDrop(*payments, f.rowOf("[Work]"), Source::CurrentPayments));
        QCOMPARE(f.data().groupNamesForBeneficiary(QStringLiteral("Eva")), QStringList{"Work"});
        QCOMPARE(f.document.undoStack().count(), 2);
    }

    // Refused drops say why and change nothing: files (a csv among them), a payment without a beneficiary
    // name, data that is no dragged-payments archive, another source.
    void refusedDropsSayWhyAndChangeNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("csv file") << 0;
        QTest::newRow("payment without name") << 1;
        QTest::newRow("unreadable archive") << 2;
        QTest::newRow("other source") << 3;
    }
    void refusedDropsSayWhyAndChangeNothing()
    {
        QFETCH(int, kind);
        DrawerFixture f;
        std::unique_ptr<QMimeData> mime;
        switch (kind) {
        case 0:
            mime = std::make_unique<QMimeData>();
            mime->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/payments.csv"))});
            break;
        case 1:
            // Eva has a name and could come in. The nameless second payment makes the pane refuse
            // the whole drop, and the unchanged state shows that Eva was not added.
            mime.reset(drawerPaymentsMime({beneficiary(QStringLiteral("PaymentCH"), "Eva"),
                                           beneficiary(QStringLiteral("PaymentCH"), "")}));
            break;
        case 2:
            mime = std::make_unique<QMimeData>();
            mime->setData(DraggedPayments::clipboardType(), QByteArray("bplist00 but not really"));
            break;
        case 3:
            mime.reset(drawerPaymentsMime({beneficiary(QStringLiteral("PaymentCH"), "Eva")}));
            break;
        }
        const QString before = f.state();
        QString reason;
        QVERIFY(!f.pane.acceptDrop(*mime, -1, kind == 3 ? Source::Other : Source::CurrentPayments, &reason));
        QVERIFY(!reason.isEmpty());
        QCOMPARE(f.state(), before);
        QCOMPARE(f.document.undoStack().count(), 0);
    }

    void beneficiariesBecomeCurrentPaymentsInOneStep()
    {
        DrawerFixture f;
        // The group row stands for its members Ben and Carla, and Dora is the third. All three
        // arrive as one step, so one undo empties the list again.
        const int added = f.pane.copyRowsToPayments({f.rowOf("[Work]"), f.rowOf("Dora")});
        QCOMPARE(added, 3);
        QCOMPARE(namesOf(f.document.currentPaymentsArray()).size(), 3);
        QCOMPARE(f.document.undoStack().count(), 1);
        f.document.undoStack().undo();
        QVERIFY(f.document.currentPaymentsArray().isEmpty());
    }

    void ownAccountsGroupTakesAFreeName()
    {
        DrawerFixture f;
        const QString title = localizedMiscString(QStringLiteral("myAccountsGroupTitle"));
        // Takes the title and its first numbered variant, so the next free name is the one with 3.
        // The bare title counts as the first, which is why there is no variant with 1.
        for (const QString& name : {title, title + QStringLiteral(" - 2")}) {
            auto group = std::make_shared<BenGroup>();
            group->setGroupName(name);
            f.data().addBenGroup(group);
        }
        QCOMPARE(f.pane.uniqueGroupNameForMyAccounts(), title + QStringLiteral(" - 3"));
        auto dollars = MyAccount::create();
        dollars->setMyAccountName(QStringLiteral("USD account"));
        dollars->setMyCurrency(QStringLiteral("USD"));
        // An account in dollars gives no group at all: the answer is null and the count stays at
        // 4, the fixture's two groups and the two added above.
        QVERIFY(f.pane.newGroupWithMyAccounts({dollars}).isNull());
        QCOMPARE(f.data().allBenGroupsNames().size(), 4);
    }

    // Own accounts from the selected group and unfiled beneficiaries: a domestic payment to a Swiss IBAN
    // becomes an account; one whose IBAN the converter cannot give comes in without it; a QR-bill and a
    // beneficiary without an account give none; a name an own account bears is never taken over. The
    // saved binder holds the new accounts beside the one it had.
    void ownAccountsFromBeneficiaries()
    {
        QTemporaryDir folder;
        ZVNDocument document;
        const QString path = folder.filePath(QStringLiteral("Home.ZVda"));
        document.setFileURL(path);
        ZVNData& data = document.zvnData();
        const auto add = [&data](const QString& kind, const QString& name, const QVariantMap& fields) {
            data.addToBeneficiaries(beneficiary(kind, name, fields));
        };
        add(QStringLiteral("PaymentCH"), QStringLiteral("Rent"),
            {{QStringLiteral("benAccount"), QStringLiteral("CH9300762011623852957")},
             {QStringLiteral("benClearing"), QStringLiteral("762")},
             {QStringLiteral("benZip"), QStringLiteral("3011")},
             {QStringLiteral("benCity"), QStringLiteral("Bern")}});
        add(QStringLiteral("PaymentCH"), QStringLiteral("Euro savings"),
            {{QStringLiteral("benAccount"), QStringLiteral("CH5604835012345678009")},
             {QStringLiteral("currency"), QStringLiteral("EUR")}});
        add(QStringLiteral("PaymentCH"), QStringLiteral("Old account"),
            {{QStringLiteral("benAccount"), QStringLiteral("16238529.57")},
             {QStringLiteral("benClearing"), QStringLiteral("762")}});
        add(QStringLiteral("PaymentCH"), QStringLiteral("Nobody"), {});
        add(QStringLiteral("PaymentQR"), QStringLiteral("Shop"), {});
        // Bears the same name as the own account below but another IBAN, so a takeover would show
        // in that account's IBAN.
        add(QStringLiteral("PaymentCH"), QStringLiteral("Savings"),
            {{QStringLiteral("benAccount"), QStringLiteral("CH9300762011623852957")}});
        auto savings = MyAccount::create();
        savings->setMyAccountName(QStringLiteral("Savings"));
        savings->setMyIBAN(QStringLiteral("CH5604835012345678009"));
        data.allMyAccounts().append(savings);
        data.addAMyAccount(savings);
        auto group = std::make_shared<BenGroup>();
        group->setGroupName(QStringLiteral("Home"));
        data.addBenGroup(group);
        for (const QString name : {"Rent", "Euro savings"})
            data.moveBeneficiaryIntoBenGroup(data.beneficiaryWithName(name), QStringLiteral("Home"));
        BenDrawerController pane([&document] { return &document; });
        pane.reload();
        QList<int> rows;
        for (int row = 0; row < pane.rowCount(); ++row)
            rows << row;
        QCOMPARE(rows.size(), 5); // the group, then four unfiled beneficiaries

        // Empty until the callback has run, which tells "no answer yet" from an answer with empty
        // lists. The callback writes here by reference, so this must live until it has been
        // called.
        std::optional<BenDrawerController::MyAccountsFromBeneficiaries> result;
        // A converter that cannot be reached: the older account's IBAN stays unknown.
        const ZVNIBANConverterService unreachable{nullptr, QUrl(QStringLiteral("https://127.0.0.1:1/"))};
        // The return value says that the request was taken on; the outcome comes through the
        // callback, so the test waits with the event loop running.
        QVERIFY(pane.createMyAccountsFromRows(
            rows, [&result](const auto& outcome) { result = outcome; }, unreachable));
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 40000);
        const auto sorted = [](QStringList names) {
            names.sort();
            return names;
        };
        // The six beneficiaries are split over three lists: 3 added, 1 with a taken name, 2 that
        // are no account. withoutIBAN is no fourth outcome, since Old account stands in added as
        // well.
        QCOMPARE(sorted(result->added), (QStringList{"Euro savings", "Old account", "Rent"}));
        QCOMPARE(result->withoutIBAN, QStringList{"Old account"});
        QCOMPARE(result->nameTaken, QStringList{"Savings"});
        QCOMPARE(sorted(result->notAnAccount), (QStringList{"Nobody", "Shop"}));
        for (const char* name : {"Old account", "Savings", "Shop"})
            QVERIFY(result->report().contains(QString::fromLatin1(name)));

        const auto rent = data.myAccountWithName(QStringLiteral("Rent"));
        QVERIFY(rent);
        QCOMPARE(rent->myIBAN(), QStringLiteral("CH9300762011623852957"));
        QCOMPARE(rent->myClearing(), QStringLiteral("762"));
        QCOMPARE(rent->myCity(), QStringLiteral("Bern"));
        QCOMPARE(rent->myCurrency(), QStringLiteral("CHF"));
        QCOMPARE(data.myAccountWithName(QStringLiteral("Euro savings"))->myCurrency(), QStringLiteral("EUR"));
        // The same object as before, not a new one of that name, and its IBAN is not the
        // beneficiary's.
        QCOMPARE(data.myAccountWithName(QStringLiteral("Savings")), savings);
        QCOMPARE(savings->myIBAN(), QStringLiteral("CH5604835012345678009"));
        QCOMPARE(data.allMyAccounts().size(), 4);

        // The test never saves the binder itself, so the new accounts are in the file because
        // creating them wrote it.
        const auto saved = ZVNData::zvnDataWithContentsOfFile(path);
        QVERIFY(saved);
        QCOMPARE(sorted(saved->allMyAccountsNames()),
                 (QStringList{"Euro savings", "Old account", "Rent", "Savings"}));
        QCOMPARE(saved->myAccountWithName(QStringLiteral("Savings"))->myIBAN(),
                 QStringLiteral("CH5604835012345678009"));

        // Nothing selected: nothing asked.
        QVERIFY(!pane.createMyAccountsFromRows({}, [](const auto&) { QFAIL("answered"); }));
    }
};

ZV_TEST_CLASS(BenDrawer)
#include "tst_BenDrawer.moc"
