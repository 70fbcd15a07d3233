// The archives pane over a real binder: the type selector's hit test (its y axis runs up) and its reports,
// the beneficiaries search and a pick from a filtered list, the groups with the unfiled group first, Delete
// in those lists (the beneficiaries pane deletes from the binder as one undo step; the unfiled group beeps),
// the graph asked for, and the orders list: titles with tab stops for the digits of the highest number,
// names cut with "…", the inverted sort, rows selected for the orders displayed, an unknown order, and the
// order of the selected archived payment.
#include "FreshPreferencesFake.h"
#include "PanesTestSupport.h"
#include "QuietDocumentHostFake.h"
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "foundation/AppPreferencesProvider.h"
#include "foundation/Localization.h"
#include "foundation/ZVNErrorsReporting.h"
#include "model/BenGroup.h"
#include "model/MyAccount.h"
#include "model/kinds/PaymentCH.h"
#include "panes/ArchiveDrawerController.h"
#include "panes/ArchiveDrawerHost.h"
#include "panes/ArchiveDrawerOrdersController.h"
#include "panes/BenDrawerController.h"
#include "panes/ui/ZVNSelectionsButtonViewInArchives.h"

#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

using namespace panestest;

namespace {

// Records what the pane asks of the window; the archive type and year are the test's.
class ArchiveDrawerTestHost : public ArchiveDrawerHost
{
public:
    ZVNData* zvnData() const override { return data; }
    int selectedArchiveType() const override { return type; }
    QString selectedYear() const override { return year; }
    void archiveTypeSelected(int selectedType) override
    {
        type = selectedType;
        calls << QStringLiteral("type %1").arg(selectedType);
    }
    void myAccountSelected(const QString& account) override { calls << QStringLiteral("account ") + account; }
    void displayAllPaymentsInChosenYearCurrencyAndQuarter() override { calls << QStringLiteral("all"); }
    void deselectArchivedPayments() override
    {
        selectedPayments.clear();
        ++deselections;
    }
    PaymentList selectedArchivedPayments() const override { return selectedPayments; }
    void selectArchivedPayment(const std::shared_ptr<Payment>& payment) override
    {
        selectedPayments = {payment};
        calls << QStringLiteral("select ") + payment->beneficiary();
    }
    void displayTheGoodGraph(const QString& graphSlipName) override { graph = graphSlipName; }
    void setTagForWantedGraph(int tag) override { wantedGraph = tag; }
    void showArchivesFor(const QString& account, const QString& shownYear, const QString& quarter) override
    {
        calls << QStringLiteral("show %1 %2 %3").arg(account, shownYear, quarter);
        year = shownYear;
        type = 2;
    }
    qint64 highestOrderNumber() const override { return highest; }
    bool wantsOrderNumbersShownInDrawer() const override { return numbersShown; }
    bool wantsInvertedSortForOrdersList() const override { return inverted; }
    void beep() override { ++beeps; }

    ZVNData* data = nullptr;
    int type = 2;
    QString year = QStringLiteral("all");
    QStringList calls;
    QString graph;
    int wantedGraph = -1;
    qint64 highest = 0;
    bool numbersShown = false;
    bool inverted = false;
    int beeps = 0;
    PaymentList selectedPayments;
    int deselections = 0;
};

std::shared_ptr<Payment> archiveDrawerOrderPayment(qint64 order, const QDate& orderDate,
                                                   const QString& account)
{
    auto p = Entry::create<PaymentCH>();
    p->setBeneficiary(QStringLiteral("Ben %1").arg(order));
    p->setAmount(*Decimal::fromParts(Decimal::Mantissa(1000 + order), -2, false));
    p->setMyCurrency(QStringLiteral("CHF"));
    p->setMyAccountName(account);
    p->setMyIBAN(QStringLiteral("CH5604835012345678009"));
    p->setDate(QDateTime(orderDate, QTime(10, 0)));
    p->setOrderNumber(order);
    p->setOrderDate(QDateTime(orderDate, QTime(9, 30)));
    p->setStatus(12);
    return p;
}

// A binder with beneficiaries Meier AG, Obermeier, Muster (filed in "Firms") and Zoe (unfiled), and orders
// 3 and 7 of 2025 and 12 of 2026.
struct ArchiveDrawerFixture
{
    ZVNDocument document;
    ArchiveDrawerTestHost host;
    BenDrawerController beneficiariesPane{[this] { return &document; }};
    ArchiveDrawerController pane{host};

    ArchiveDrawerFixture()
    {
        ZVNData& data = document.zvnData();
        host.data = &data;
        for (const QString name : {"Meier AG", "Muster", "Obermeier", "Zoe"})
            data.addToBeneficiaries(beneficiary(QStringLiteral("PaymentCH"), name));
        auto group = std::make_shared<BenGroup>();
        group->setGroupName(QStringLiteral("Firms"));
        data.addBenGroup(group);
        for (const QString name : {"Meier AG", "Muster", "Obermeier"})
            data.moveBeneficiaryIntoBenGroup(data.beneficiaryWithName(name), QStringLiteral("Firms"));
        data.setAllPayments({archiveDrawerOrderPayment(7, QDate(2025, 6, 2), QStringLiteral("Main")),
                             archiveDrawerOrderPayment(3, QDate(2025, 2, 14), QStringLiteral("Savings")),
                             archiveDrawerOrderPayment(12, QDate(2026, 1, 9), QStringLiteral("Main"))});
        auto account = MyAccount::create();
        account->setMyAccountName(QStringLiteral("Main"));
        account->setMyIBAN(QStringLiteral("CH5604835012345678009"));
        auto closed = MyAccount::create();
        closed->setMyAccountName(QStringLiteral("Closed"));
        closed->setIsInactive(true);
        data.allMyAccounts() << account << closed;
        data.indexMyAccounts(data.allMyAccounts());
        pane.setupDatasources();
    }
    void select(const QList<int>& rows)
    {
        QItemSelection selection;
        for (int row : rows)
            selection.select(pane.index(row, 0), pane.index(row, 0));
        pane.selectionModel().select(selection, QItemSelectionModel::ClearAndSelect);
    }
    void showType(int type)
    {
        host.type = type;
        pane.reloadTableView();
    }
};

} // namespace

class ArchiveDrawer : public QObject
{
    Q_OBJECT

    FreshPreferencesFake prefs_;
    QuietDocumentHostFake documentHost_;

private slots:
    void init()
    {
        AppPreferencesProvider::install(&prefs_);
        ZVNDocumentHost::install(&documentHost_);
    }
    void cleanup()
    {
        AppPreferencesProvider::install(nullptr);
        ZVNDocumentHost::install(nullptr);
    }

    void selectorHitTest_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<qint64>("tag");
        QTest::newRow("256: orders") << 256.0 << QPointF(10, 50) << qint64(2);
        QTest::newRow("256: own accounts") << 256.0 << QPointF(64, 40) << qint64(4);
        QTest::newRow("256: beneficiaries") << 256.0 << QPointF(128, 71.9) << qint64(1);
        QTest::newRow("256: groups") << 256.0 << QPointF(200, 60) << qint64(3);
        QTest::newRow("256: under the buttons") << 256.0 << QPointF(10, 20) << qint64(-1);
        QTest::newRow("300: left of the strip") << 300.0 << QPointF(21.9, 50) << qint64(-1);
        QTest::newRow("300: orders' left edge") << 300.0 << QPointF(22, 50) << qint64(2);
        QTest::newRow("300: top edge excluded") << 300.0 << QPointF(22, 72) << qint64(-1);
        QTest::newRow("300: right end excluded") << 300.0 << QPointF(278, 50) << qint64(-1);
    }
    void selectorHitTest()
    {
        QFETCH(double, width);
        QFETCH(QPointF, point);
        QFETCH(qint64, tag);
        QCOMPARE(ZVNSelectionsButtonViewInArchives::tagForLocationInWidth(point, width), tag);
    }

    // Real presses on the view (y down): each press on a button reports, again on the same one too.
    void selectorReportsPresses()
    {
        ZVNSelectionsButtonViewInArchives selector;
        selector.resize(256, 80);
        selector.show();
        QVERIFY(QTest::qWaitForWindowExposed(&selector));
        QCOMPARE(selector.selected(), qint64(2));
        QSignalSpy clicks(&selector, &ZVNSelectionsButtonView::clickedButton);
        QTest::mouseClick(&selector, Qt::LeftButton, {}, QPoint(200, 80 - 60)); // groups
        QTest::mouseClick(&selector, Qt::LeftButton, {}, QPoint(200, 80 - 60));
        QTest::mouseClick(&selector, Qt::LeftButton, {}, QPoint(10, 80 - 20)); // under the buttons
        QCOMPARE(clicks.size(), 2);
        QCOMPARE(clicks.first().first().toMap(),
                 (QVariantMap{{"tag", qint64(3)}, {"sender", "ZVNSelectionsButtonViewInArchives"}}));
        QCOMPARE(selector.selected(), qint64(3));
        // Tag 0 (all payments) shows as the orders.
        QCOMPARE(ZVNSelectionsButtonViewInArchives::titleForTag(0),
                 localizedMiscString(QStringLiteral("zv5ArchivesTitleOrders")));
    }

    void beneficiariesSearchAndPick()
    {
        ArchiveDrawerFixture f;
        f.showType(1);
        QCOMPARE(f.pane.rowTitles(), (QStringList{"Meier AG", "Muster", "Obermeier", "Zoe"}));
        f.pane.controlTextDidChange(QStringLiteral("MEIER"));
        QCOMPARE(f.pane.rowTitles(), (QStringList{"Meier AG", "Obermeier"}));
        // A pick from the filtered names: the search is emptied, the name stays selected alone.
        QSignalSpy searchShown(&f.pane, &ArchiveDrawerController::searchTextShouldBeShown);
        f.select({1});
        QCOMPARE(f.pane.searchText(), QString());
        QCOMPARE(searchShown.size(), 1);
        QCOMPARE(f.pane.rowTitles().size(), 4);
        QCOMPARE(f.pane.selectedArchiveRows(1), (QVariantList{"Obermeier"}));
        QCOMPARE(f.host.calls.last(), QStringLiteral("type 1"));
        QCOMPARE(f.host.graph, QStringLiteral("GraphForBeneficiaries"));
        f.select({0, 1});
        QCOMPARE(f.host.graph, QStringLiteral("GraphForAll"));
        f.pane.controlTextDidChange(QString());
        QCOMPARE(f.pane.rowTitles().size(), 4);
    }

    void graphNames_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QString>("graph");
        QTest::newRow("one beneficiary") << 1 << QList<int>{0} << "GraphForBeneficiaries";
        QTest::newRow("two beneficiaries") << 1 << QList<int>{0, 1} << "GraphForAll";
        QTest::newRow("one group") << 3 << QList<int>{1} << "GraphForGroups";
        QTest::newRow("one order") << 2 << QList<int>{0} << "GraphForAll";
        QTest::newRow("own accounts, none selected") << 4 << QList<int>{} << "GraphForMyAccounts";
        QTest::newRow("own accounts, one selected") << 4 << QList<int>{0} << "GraphForMyAccounts";
    }
    void graphNames()
    {
        QFETCH(int, type);
        QFETCH(QList<int>, rows);
        QFETCH(QString, graph);
        ArchiveDrawerFixture f;
        f.showType(type);
        f.select(rows);
        QCOMPARE(f.pane.graphSlipNameForActiveArchive(), graph);
    }

    void groupsAndOwnAccounts()
    {
        ArchiveDrawerFixture f;
        f.showType(3);
        QCOMPARE(f.pane.rowTitles(), (QStringList{localizedUnfiledGroupName(), "Firms"}));
        f.select({1});
        QCOMPARE(f.pane.selectedArchiveRows(3), (QVariantList{"Firms"}));
        QCOMPARE(f.host.calls.last(), QStringLiteral("type 3"));
        // Own accounts: the active ones only; a pick sets the account.
        f.showType(4);
        QCOMPARE(f.pane.rowTitles(), QStringList{"Main"});
        f.select({0});
        QCOMPARE(f.host.calls.last(), QStringLiteral("account Main"));
        QCOMPARE(f.pane.identifierOfCurrentDrawerController(), QStringLiteral("archiveDrawerMyAccounts"));
    }

    // Delete in the lists: the beneficiaries pane deletes from the binder, one undo step brings it back.
    void deleteInBeneficiariesAndGroups()
    {
        ArchiveDrawerFixture f;
        ZVNData& data = f.document.zvnData();
        f.showType(1);
        f.select({1}); // Muster
        f.pane.deleteSelectedRowsInTableView();
        QVERIFY(!data.allBeneficiariesNames().contains("Muster"));
        QCOMPARE(f.pane.rowTitles(), (QStringList{"Meier AG", "Obermeier", "Zoe"}));
        QCOMPARE(f.host.wantedGraph, 1);
        QCOMPARE(f.document.undoStack().count(), 1);
        f.document.undoStack().undo();
        QVERIFY(data.allBeneficiariesNames().contains("Muster"));

        f.showType(3);
        f.pane.setupDatasourcesForBenefeficiaries();
        f.select({0}); // unfiled
        f.pane.deleteSelectedRowsInTableView();
        QCOMPARE(f.host.beeps, 1);
        QCOMPARE(f.pane.rowTitles(), (QStringList{localizedUnfiledGroupName(), "Firms"}));
        f.select({1});
        f.pane.deleteSelectedRowsInTableView();
        QCOMPARE(data.allBenGroupsNames(), QStringList());
        QCOMPARE(f.pane.rowTitles(), QStringList{localizedUnfiledGroupName()});
        f.document.undoStack().undo();
        QCOMPARE(data.allBenGroupsNames(), QStringList{"Firms"});
    }

    void orderTitles_data()
    {
        QTest::addColumn<bool>("numbersShown");
        QTest::addColumn<qint64>("highest");
        QTest::addColumn<QList<double>>("tabStops");
        QTest::addColumn<QString>("firstTitle");
        QTest::newRow("numbers hidden") << false << qint64(7) << QList<double>{70} << "14.02.2025  Savings";
        QTest::newRow("highest 7") << true << qint64(7) << QList<double>{8, 78} << "3\t| 14.02.2025  Savings";
        QTest::newRow("highest 0") << true << qint64(0) << QList<double>{0, 70} << "3\t| 14.02.2025  Savings";
        QTest::newRow("highest 100") << true << qint64(100) << QList<double>{24, 94}
                                     << "3\t| 14.02.2025  Savings";
    }
    void orderTitles()
    {
        QFETCH(bool, numbersShown);
        QFETCH(qint64, highest);
        QFETCH(QList<double>, tabStops);
        QFETCH(QString, firstTitle);
        ArchiveDrawerFixture f;
        f.host.numbersShown = numbersShown;
        f.host.highest = highest;
        f.host.year = QStringLiteral("2025");
        f.pane.setListWidth(400);
        f.pane.setupOrdersDatasource();
        QCOMPARE(f.pane.rowCount(), 2);
        QCOMPARE(f.pane.data(f.pane.index(0, 0)).toString(), firstTitle);
        QCOMPARE(
            f.pane.data(f.pane.index(0, 0), ArchiveDrawerController::TabStopsRole).value<QList<double>>(),
            tabStops);
        QCOMPARE(f.pane.data(f.pane.index(1, 0), ArchiveDrawerController::OrderNumberRole).toLongLong(), 7);
    }

    void orderDigitsNamesAndSort()
    {
        ArchiveDrawerFixture f;
        ArchiveDrawerOrdersController& orders = f.pane.archiveDrawerOrdersController();
        f.host.numbersShown = true;
        f.host.highest = 99;
        f.pane.setupOrdersDatasource();
        QCOMPARE(orders.orderTitlesDigits(), 2);
        f.host.highest = 100;
        f.pane.setupOrdersDatasource();
        QVERIFY(orders.resetOrderTitlesDigits());
        QCOMPARE(orders.tabLocation(), 94.0);
        QCOMPARE(orders.rows().size(), 3);
        // A narrow list cuts the account name with "…"; the whole text stays in the plain title.
        f.pane.setListWidth(94 + 20 + 30);
        const QString cut = f.pane.data(f.pane.index(0, 0)).toString();
        QVERIFY2(cut.endsWith(QChar(0x2026)) || cut.endsWith(QStringLiteral("  ")), qPrintable(cut));
        QVERIFY(!cut.endsWith(QStringLiteral("Savings")));
        QVERIFY(f.pane.data(f.pane.index(0, 0), ArchiveDrawerController::FullTitleRole)
                    .toString()
                    .endsWith("Savings"));
        // The inverted sort lists the newest order first.
        f.host.inverted = true;
        f.pane.setupOrdersDatasource();
        QCOMPARE(orders.rows().first().number, qint64(12));
        QCOMPARE(orders.indexOfOrderWithNumber(3), 2);
    }

    void ordersSelectedForDisplayAndShown()
    {
        ArchiveDrawerFixture f;
        f.host.calls.clear();
        // The rows of the orders displayed are selected without a report.
        f.pane.selectOrderWithNumbers({7, 12, 44});
        QCOMPARE(f.pane.selectedArchiveRows(2), (QVariantList{qint64(7), qint64(12)}));
        QVERIFY(f.host.calls.isEmpty());
        f.pane.selectOrderWithNumbers({-1});
        QCOMPARE(f.pane.selectedArchiveRows(2).size(), 2);

        // Showing an order takes its period and selects its row alone, reported like a click.
        f.pane.showOrderWithOrderNumber(7);
        QCOMPARE(f.host.calls.first(), QStringLiteral("show CH5604835012345678009 2025 Q2"));
        QCOMPARE(f.pane.selectedArchiveRows(2), (QVariantList{qint64(7)}));
        QCOMPARE(f.host.calls.last(), QStringLiteral("type 2"));

        // An unknown order: a beep, the error log, every period; no row selected.
        auto& log = ZVNErrorsReporting::sharedErrorsReporting();
        log.clear();
        f.host.calls.clear();
        f.pane.showOrderWithOrderNumber(999);
        QCOMPARE(f.host.beeps, 1);
        QCOMPARE(f.host.calls.first(), QStringLiteral("show all all all"));
        QVERIFY(f.pane.selectedArchiveRows(2).isEmpty());
        QCOMPARE(log.allReportsForHelpDesk().count(QStringLiteral("Order with number 999 not found")), 1);

        // The last order of an account without orders is the binder's last.
        f.host.calls.clear();
        f.pane.showLastOrderForAccount(QStringLiteral("CH9300762011623852957"));
        QCOMPARE(f.pane.selectedArchiveRows(2), (QVariantList{qint64(12)}));
    }

    // The order of the selected archived payment: only for exactly one; its order's period and row, then
    // the payment selected again (after the row's report cleared the archived selection). A payment that
    // went out in no order beeps and shows every period.
    void orderOfSelectedPayment_data()
    {
        QTest::addColumn<QList<int>>("selected"); // indexes into the binder's payments; -1: no order
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QVariantList>("rows");
        QTest::addColumn<int>("beeps");
        QTest::newRow("none") << QList<int>{} << QStringList{} << QVariantList{} << 0;
        QTest::newRow("two") << QList<int>{0, 1} << QStringList{} << QVariantList{} << 0;
        QTest::newRow("one of order 3")
            << QList<int>{1}
            << QStringList{"show CH5604835012345678009 2025 Q1", "type 2", "select Ben 3"}
            << QVariantList{qint64(3)} << 0;
        QTest::newRow("one without order")
            << QList<int>{-1} << QStringList{"show all all all", "select Ben 0"} << QVariantList{} << 1;
    }
    void orderOfSelectedPayment()
    {
        QFETCH(QList<int>, selected);
        QFETCH(QStringList, calls);
        QFETCH(QVariantList, rows);
        QFETCH(int, beeps);
        ArchiveDrawerFixture f;
        f.select({0, 2});
        const PaymentList payments = f.document.zvnData().allPayments();
        for (int index : selected) {
            if (index >= 0) {
                f.host.selectedPayments << payments.at(index);
                continue;
            }
            auto loose = archiveDrawerOrderPayment(0, QDate(2025, 1, 1), QStringLiteral("Main"));
            loose->setOrderNumber(std::nullopt);
            f.host.selectedPayments << loose;
        }
        const PaymentList before = f.host.selectedPayments;
        f.host.calls.clear();
        f.host.deselections = 0;
        ZVNErrorsReporting::sharedErrorsReporting().clear();
        QCOMPARE(f.pane.showOrderForPayment(), selected.size() == 1);
        QCOMPARE(f.host.calls, calls);
        QCOMPARE(f.host.beeps, beeps);
        if (selected.size() == 1) {
            QCOMPARE(f.pane.selectedArchiveRows(2), rows);
            // Selecting the order's row cleared the archived selection; the payment came back after it.
            QCOMPARE(f.host.deselections, rows.isEmpty() ? 0 : 1);
            QCOMPARE(f.host.selectedPayments, before);
        } else {
            QCOMPARE(f.pane.selectedArchiveRows(2).size(), 2); // the pane's rows as they were
        }
    }
};

ZV_TEST_CLASS(ArchiveDrawer)
#include "tst_ArchiveDrawer.moc"
