// Through the real window: under the archives, a single archived payment shows its slip and none or two
// show the graph; under the current payments, none or several selected show the summary per own account;
// the statements tab chooses its account from the drawn summaries per bank.
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "mainwindow/PaymentsTableModel.h"
#include "mainwindow/ZVNHelpOverlays.h"
#include "mainwindow/ZVNInterfacePersistence.h"
#include "mainwindow/ZVNSlipContainer.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNSlipContainerView.h"
#include "mainwindow/ui/ZVNTableView.h"
#include "mainwindow/ZVNTabViewController5.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/BenGroup.h"
#include "model/MyAccount.h"
#include "model/kinds/PaymentQRMANUAL.h"
#include "panes/ArchiveDrawerController.h"
#include "panes/ui/ArchiveDrawerView.h"
#include "panes/ui/SlipControllerGraph4.h"
#include "panes/ui/ZVNBanksAndAccountsSummariesView.h"
#include "panes/ui/ZVNGraphView5.h"
#include "panes/ui/ZVNMultiSelectionView5.h"
#include "panes/ui/ZVNSelectionsButtonViewInArchives.h"
#include "preferences/ZVNAppsPreferences.h"
#include "slips/ui/ZVNSlipBoxWidget.h"

#include <QDir>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct GraphsWindowRow
{
    const char* name;
    qint64 order;
    const char* date;
    const char* amount;
    const char* currency;
    const char* account;
};

// Two years of archived payments and three current ones (one in euros) on three accounts of two banks.
const GraphsWindowRow graphsWindowRows[] = {
    {"Rent", 1, "2024-01-15", "1450.00", "CHF", "Household"}, {"Rent", 2, "2024-02-15", "1450.00", "CHF", "Household"},
    {"Garage", 3, "2024-05-02", "845.40", "CHF", "Business"}, {"Shop", 4, "2024-09-20", "3200.00", "CHF", "Household"},
    {"Rent", 5, "2025-01-15", "1500.00", "CHF", "Household"}, {"Rent", 6, "2025-02-15", "1500.00", "CHF", "Household"},
    {"Garage", 7, "2025-03-02", "2210.90", "CHF", "Business"}, {"Shop", 8, "2025-06-20", "980.00", "CHF", "Household"},
    {"Power", 0, "2025-07-01", "210.35", "CHF", "Household"}, {"Hotel", 0, "2025-07-02", "50.00", "EUR", "Household"},
    {"Office", 0, "2025-07-03", "1200.00", "CHF", "Business"},
};

void graphsWindowFill(ZVNData& data)
{
    QList<std::shared_ptr<MyAccount>> accounts;
    for (const auto& [name, clearing, iban, download] :
         std::initializer_list<std::tuple<const char*, const char*, const char*, bool>>{
             {"Household", "9000", "CH4809000000250000012", true},
             {"Business", "4835", "CH9300762011623852957", false},
             {"Savings", "9000", "CH6909000000250000023", true}}) {
        auto account = MyAccount::create();
        account->setMyAccountName(QString::fromLatin1(name));
        account->setMyClearing(QString::fromLatin1(clearing));
        account->setMyAccount(QString::fromLatin1(iban));
        account->setMyIBAN(QString::fromLatin1(iban));
        account->setupConnectionInterfaceIdentifier();
        account->setMyCurrency(QStringLiteral("CHF"));
        account->setWantsDownload(download);
        accounts << account;
    }
    data.allMyAccounts() = accounts;
    data.indexMyAccounts(accounts);
    data.setAllMyAccountsMenuItems(ZVNData::menuItemsForMenuItemsTitles({"Household", "Business", "Savings"}));
    PaymentList payments;
    for (const GraphsWindowRow& row : graphsWindowRows) {
        auto p = Entry::create<PaymentQRMANUAL>();
        p->setBeneficiary(QString::fromLatin1(row.name));
        p->setBenName(QString::fromLatin1(row.name));
        p->setOrderNumber(row.order);
        p->setDate(QDateTime(QDate::fromString(QString::fromLatin1(row.date), Qt::ISODate), QTime(12, 0)));
        if (row.order > 0)
            p->setOrderDate(p->date().addSecs(-3600));
        p->setAmount(*Decimal::fromString(QString::fromLatin1(row.amount)));
        p->setCurrency(QString::fromLatin1(row.currency));
        p->setMyCurrency(QStringLiteral("CHF"));
        p->setMyAccountName(QString::fromLatin1(row.account));
        payments << p;
    }
    data.setAllPayments(payments);
}

void graphsWindowShot(QWidget& window, const char* name)
{
    const QString shots = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
    if (shots.isEmpty())
        return;
    QTest::qWait(200);
    QVERIFY(window.grab().save(QDir(shots).filePath(QString::fromLatin1(name))));
}

// The real main window over a binder filled by graphsWindowFill, its archives on 2025 in francs.
struct GraphsWindow
{
    QTemporaryDir folder;
    ZVNAppsPreferences preferences{folder.filePath(QStringLiteral("prefs"))};
    ZVNDocument document;
    std::unique_ptr<ZVNWindow> window; // goes before the binder it shows

    GraphsWindow()
    {
        document.setFileURL(folder.filePath(QStringLiteral("Home.ZVda")));
        graphsWindowFill(document.zvnData());
    }

    bool open()
    {
        // The first-use help would lie over what the pictures show.
        for (const QString& identifier : ZVNHelpOverlays::identifiersWithItems())
            preferences.storeShouldDisplayOverlayForIdentifier(false, identifier);
        window = ZVNWindowController::createMainWindow(preferences);
        ZVNWindowController& controller = *window->controller();
        controller.setDocument(&document);
        controller.interfacePersistence().yearOrOtherButtonClicked("2025", "CHF", "all");
        window->resize(1440, 900);
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }
};

// A press on the archives pane's selector button of the type (1 beneficiaries, 2 orders, 3 groups, 4 own
// accounts).
bool graphsWindowChooseType(ArchiveDrawerView& pane, qint64 type)
{
    ZVNSelectionsButtonViewInArchives& selector = pane.selector();
    for (int index = 0; index < 4; ++index) {
        const QRectF button = ZVNSelectionsButtonViewInArchives::buttonRectAtIndex(index, selector.width());
        if (ZVNSelectionsButtonViewInArchives::tagForLocationInWidth(button.center(), selector.width()) == type) {
            QTest::mouseClick(&selector, Qt::LeftButton, {}, selector.viewRect(button).center().toPoint());
            return true;
        }
    }
    return false;
}

} // namespace

class SummariesAndGraphsInWindow : public QObject
{
    Q_OBJECT

private slots:
    void slipsGraphsAndSummaries()
    {
        GraphsWindow shown;
        QVERIFY(shown.open());
        ZVNDocument& document = shown.document;
        const std::unique_ptr<ZVNWindow>& window = shown.window;
        ZVNWindowController& controller = *window->controller();
        ZVNSlipContainer& container = controller.slipContainerView().container();

        // Current payments, nothing selected: the summary, one panel per active account.
        auto* current = qobject_cast<PaymentsTableView*>(controller.currentPaymentsVC());
        QVERIFY(current);
        current->tableView()->clearSelection();
        container.handleClicksInTableView(ZVNSlipContainer::List::Current);
        QTRY_COMPARE(container.currentSlipKey(), QStringLiteral("NOSEL"));
        ZVNSlipBoxWidget* currentBox = controller.slipContainerView().box(ZVNSlipContainer::List::Current);
        auto* summary = qobject_cast<ZVNMultiSelectionView5*>(currentBox->contentView());
        QVERIFY(summary);
        QTRY_COMPARE(summary->summaryView()->numberOfInfos(), 3);
        // 210.35 + 1,200.00 in francs; the euros have no rate yet and are shown beside the total.
        QCOMPARE(summary->slipLabel()->text(),
                 QStringLiteral("3 current payments: CHF 1'410.35 + EUR 50.00 without rate"));
        current->tableView()->selectAll();
        QTRY_COMPARE(container.currentSlipKey(), QStringLiteral("MULTISEL"));
        QVERIFY(qobject_cast<ZVNMultiSelectionView5*>(currentBox->contentView()));
        graphsWindowShot(*window, "selection-summary.png");

        // Archives: one payment shows its slip, none or two the graph of all payments.
        QVERIFY(controller.tabsController().selectTabWithIdentifier(QStringLiteral("donePayments")));
        auto* archived = qobject_cast<PaymentsTableView*>(controller.donePaymentsVC());
        QVERIFY(archived);
        ZVNTableView* table = archived->tableView();
        table->clearSelection();
        QTRY_COMPARE(container.currentSlipKey(), QStringLiteral("GraphForAll"));
        ZVNSlipBoxWidget* archivedBox = controller.slipContainerView().box(ZVNSlipContainer::List::Archived);
        auto* graph = qobject_cast<ZVNGraphView5*>(archivedBox->contentView());
        QVERIFY(graph);
        QTRY_VERIFY(graph->isVisible());
        table->selectRow(0);
        QTRY_COMPARE(container.currentSlipKey(), QStringLiteral("QRMANUAL"));
        table->setSelectionMode(QAbstractItemView::MultiSelection);
        table->selectRow(1);
        QTRY_COMPARE(container.currentSlipKey(), QStringLiteral("GraphForAll"));
        table->clearSelection();
        QTRY_COMPARE(container.currentSlipKey(), QStringLiteral("GraphForAll"));
        // The graph reads the binder: 2025 in francs, largest month 2,210.90 against 2024's 3,200.00.
        ZVNGraphData* data = graph->graphSlip().graphData();
        QVERIFY(data);
        QCOMPARE(data->previousYear(), QStringLiteral("2024"));
        QCOMPARE(data->factor(), quint64(400));
        graphsWindowShot(*window, "archives-graph.png");
        // An archived payment changed under the shown graph (2024's largest month, 3,200.00 to 5,000.00):
        // the next choice in the archives draws the graph from the binder anew, not from its cache.
        const auto shop = document.zvnData().allPayments().at(3);
        QCOMPARE(shop->beneficiary(), QStringLiteral("Shop"));
        shop->setAmount(*Decimal::fromString(QStringLiteral("5000.00")));
        controller.interfacePersistence().yearOrOtherButtonClicked("2025", "CHF", "all");
        QTRY_COMPARE(graph->graphSlip().graphData()->factor(), quint64(600));

        // Statements: two bank boxes; a click on an account lists its statements.
        QVERIFY(controller.tabsController().selectTabWithIdentifier(QStringLiteral("accountsAbstracts")));
        auto* statementsPane = window->findChild<QWidget*>(QStringLiteral("statementsSummariesPane"));
        QVERIFY(statementsPane); // the archives and the e-documents have summaries of their own
        auto* summaries = statementsPane->findChild<ZVNBanksAndAccountsSummariesView*>();
        QVERIFY(summaries);
        QTRY_VERIFY(summaries->isVisible());
        QTRY_COMPARE(summaries->layout().boxes.size(), 2);
        const auto business = summaries->layout().boxes.at(1).accounts.at(0);
        QCOMPARE(business.myAccountName, QStringLiteral("Business"));
        QTest::mouseClick(summaries, Qt::LeftButton, {}, business.selectionRect.center().toPoint());
        auto* list = window->findChild<QListWidget*>(QStringLiteral("abstractsAccounts"));
        QVERIFY(list);
        QTRY_COMPARE(list->currentItem()->data(Qt::UserRole).toString(), QStringLiteral("Business"));
        // Chosen in the list (a remembered choice), the summaries follow.
        list->setCurrentRow(0);
        QTRY_COMPARE(summaries->selectedAccount(), QStringLiteral("all"));
        graphsWindowShot(*window, "statements-summaries.png");
    }
    // The graph under the archives follows the pane's type: a graph of one beneficiary or group does not stay
    // when another type is chosen, and the own accounts show theirs at once.
    void archivesGraphFollowsTheType_data()
    {
        QTest::addColumn<qint64>("fromType");
        QTest::addColumn<QString>("picked"); // the row chosen in the pane; none when empty
        QTest::addColumn<QString>("fromGraph");
        QTest::addColumn<qint64>("toType");
        QTest::addColumn<QString>("toGraph");
        QTest::newRow("one beneficiary, then the groups")
            << qint64(1) << "Rent" << "GraphForBeneficiaries" << qint64(3) << "GraphForAll";
        QTest::newRow("one beneficiary, then the own accounts")
            << qint64(1) << "Garage" << "GraphForBeneficiaries" << qint64(4) << "GraphForMyAccounts";
        QTest::newRow("one group, then the orders")
            << qint64(3) << "Flat" << "GraphForGroups" << qint64(2) << "GraphForAll";
        QTest::newRow("own accounts, then the beneficiaries")
            << qint64(4) << "" << "GraphForMyAccounts" << qint64(1) << "GraphForAll";
    }
    void archivesGraphFollowsTheType()
    {
        QFETCH(qint64, fromType);
        QFETCH(QString, picked);
        QFETCH(QString, fromGraph);
        QFETCH(qint64, toType);
        QFETCH(QString, toGraph);
        GraphsWindow shown;
        ZVNData& data = shown.document.zvnData();
        for (const auto& payment : std::as_const(data.allPayments()))
            data.addToBeneficiaries(payment);
        auto group = std::make_shared<BenGroup>();
        group->setGroupName(QStringLiteral("Flat"));
        data.addBenGroup(group);
        data.moveBeneficiaryIntoBenGroup(data.beneficiaryWithName(QStringLiteral("Rent")), QStringLiteral("Flat"));
        QVERIFY(shown.open());
        ZVNWindowController& controller = *shown.window->controller();
        QVERIFY(controller.tabsController().selectTabWithIdentifier(QStringLiteral("donePayments")));
        ZVNSlipContainer& container = controller.slipContainerView().container();
        auto* pane = shown.window->findChild<ArchiveDrawerView*>(QStringLiteral("archiveDrawer"));
        QVERIFY(pane);

        QVERIFY(graphsWindowChooseType(*pane, fromType));
        QCOMPARE(controller.interfacePersistence().selectedArchiveType(), int(fromType));
        if (!picked.isEmpty()) {
            const QStringList titles = pane->controller().rowTitles();
            QVERIFY2(titles.contains(picked), qPrintable(titles.join(QLatin1Char('|'))));
            QListView& list = pane->drawersTableView();
            const QRect place = list.visualRect(pane->controller().index(int(titles.indexOf(picked)), 0));
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, place.center());
        }
        QTRY_COMPARE(container.currentSlipKey(), fromGraph);

        QVERIFY(graphsWindowChooseType(*pane, toType));
        QCOMPARE(controller.interfacePersistence().selectedArchiveType(), int(toType));
        QTRY_COMPARE(container.currentSlipKey(), toGraph);
        auto* graph = qobject_cast<ZVNGraphView5*>(
            controller.slipContainerView().box(ZVNSlipContainer::List::Archived)->contentView());
        QVERIFY(graph);
        QCOMPARE(graph->graphSlip().identifier(), toGraph);
    }
};

ZV_TEST_CLASS(SummariesAndGraphsInWindow)
#include "tst_SummariesAndGraphsInWindow.moc"
