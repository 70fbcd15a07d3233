/*
 * Drives one payments table on its own: a model, a layout store in memory and the view are joined,
 * sent synthetic keys and mouse clicks, and then checked. The store supplies the columns and a
 * made list of payments supplies the rows; user actions flow back into the store or into the
 * model's delete handler. A layout must be in the store before the fixture's show call, which
 * reads it ahead of the rows. The errors log is shared, so tests that read it clear it first. A
 * second class drives two other views over plain Qt item models.
 */
#include "TestMain.h"
#include "foundation/ZVNErrorsReporting.h"
#include "mainwindow/PaymentsTableLayoutStore.h"
#include "mainwindow/PaymentsTableModel.h"
#include "mainwindow/ui/MergedColumnTableView.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNOutlineView.h"
#include "mainwindow/ui/ZVNTableView.h"
#include "model/kinds/PaymentVP.h"
#include "platform/NotificationCenter.h"

#include <QHeaderView>
#include <QLabel>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

namespace {

// Serials rise from 100 while amounts fall in steps of 10, so the two orders are opposite: a count
// of 3 gives 30, 20, 10. A count of 0 gives an empty list.
PaymentList paymentsForView(int count)
{
    PaymentList out;
    for (int i = 0; i < count; ++i) {
        auto made = Entry::create<PaymentVP>();
        made->setSerial(100 + i);
        made->setAmount(Decimal(10 * (count - i)));
        made->setCurrency(QStringLiteral("CHF"));
        made->setBeneficiary(QStringLiteral("Beneficiary %1").arg(i));
        made->setStatus(1);
        out.append(made);
    }
    return out;
}

QVariantMap storedViewColumn(const char* identifier, double width)
{
    return {{"identifier", identifier}, {"width", width}, {"minWidth", 18.0}, {"maxWidth", 1000.0}};
}

// A shown table over its own model and a store in memory.
struct PaymentsTableFixture
{
    explicit PaymentsTableFixture(PaymentsTableModel::Kind kind = PaymentsTableModel::Kind::CurrentPayments)
        : model(kind), view(&model)
    {
        view.setLayoutStore(&store);
        view.resize(900, 400);
    }
    // Columns are restored first, then the rows filled, then the window shown, so a test that
    // wants a stored layout has to fill the store before calling this. A failed QVERIFY in here
    // leaves just this helper: the test is marked as failed, but its body goes on.
    void show(int payments)
    {
        view.restoreTableColumnsFromPreferences();
        model.setPaymentsDatasourceArray(paymentsForView(payments));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
    }
    QStringList shownIdentifiers() const
    {
        QStringList out;
        for (const PaymentColumn& column : view.currentColumns())
            out.append(column.identifier);
        return out;
    }

    // The view points at the other two. Members are destroyed in reverse order, so the view goes
    // first, while its model and store still exist.
    PaymentsTableMemoryStore store;
    PaymentsTableModel model;
    PaymentsTableView view;
};

} // namespace

class TestPaymentsTableView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qputenv("ZOLVAN_LANGUAGE", "en"); }

    void firstStartShowsTheDefaultColumnsSilently()
    {
        PaymentsTableFixture table;
        auto& log = ZVNErrorsReporting::sharedErrorsReporting();
        log.clear();
        table.show(3);
        // With an empty store the six default columns appear in this order. Later tests rely on
        // the resulting section numbers: 0 is status, 1 amount, 4 memo and 5 date.
        QCOMPARE(table.shownIdentifiers(),
                 (QStringList{"status", "amount", "myAccountName", "beneficiary", "memo", "date"}));
        QList<int> widths;
        for (int i = 0; i < 6; ++i)
            widths.append(table.view.tableView()->horizontalHeader()->sectionSize(i));
        QCOMPARE(widths, (QList<int>{18, 92, 120, 160, 287, 80}));
        QVERIFY(log.allReportsForHelpDesk().indexOf("not a subset") < 0);
        QCOMPARE(table.model.sortDescriptor()->identifier, QStringLiteral("status"));
    }

    // A stored layout is shown as stored; a damaged one (a permanent column missing) gives the defaults and
    // one error-log entry, and is overwritten at the next save.
    void storedLayoutRestore()
    {
        PaymentsTableFixture table;
        // Five columns in an order of their own, without myAccountName and memo: leaving those two
        // out is accepted, and the optional currency may be present.
        table.store.setWantedTableColumns(PaymentsTableLayoutStore::Table::CurrentPayments,
                                          {storedViewColumn("date", 90), storedViewColumn("amount", 120),
                                           storedViewColumn("beneficiary", 140),
                                           storedViewColumn("status", 18), storedViewColumn("currency", 60)});
        table.store.setColumnsSort({{"identifier", "amount"}, {"isDescendingSort", true}});
        table.show(3);
        QCOMPARE(table.shownIdentifiers(),
                 (QStringList{"date", "amount", "beneficiary", "status", "currency"}));
        QCOMPARE(table.view.tableView()->horizontalHeader()->sectionSize(1), 120);
        QCOMPARE(table.model.sortDescriptor()->identifier, QStringLiteral("amount"));

        PaymentsTableFixture damaged;
        // Unlike the accepted layout above, this one lacks beneficiary, and its last entry is a
        // plain string where a dictionary belongs.
        damaged.store.setWantedTableColumns(PaymentsTableLayoutStore::Table::CurrentPayments,
                                            {storedViewColumn("amount", 92), storedViewColumn("status", 18),
                                             storedViewColumn("date", 80), QStringLiteral("junk")});
        auto& log = ZVNErrorsReporting::sharedErrorsReporting();
        log.clear();
        damaged.show(1);
        QCOMPARE(damaged.shownIdentifiers(),
                 (QStringList{"status", "amount", "myAccountName", "beneficiary", "memo", "date"}));
        QCOMPARE(log.allReportsForHelpDesk().count("not a subset"), 1);
        damaged.view.saveTableColumnsPreferences();
        QCOMPARE(damaged.store.wantedTableColumns(PaymentsTableLayoutStore::Table::CurrentPayments).size(),
                 6);
    }

    // A resize by the user is saved, within the column's limits; not while the table first loads.
    void resizesAreSavedOutsideTheInitialLoading()
    {
        PaymentsTableFixture table;
        table.show(2);
        QHeaderView* header = table.view.tableView()->horizontalHeader();
        // Finds the width by identifier, since the place of memo in the list can change; -1 means
        // that the store holds no memo column.
        const auto storedMemoWidth = [&] {
            for (const QVariant& column :
                 table.store.wantedTableColumns(PaymentsTableLayoutStore::Table::CurrentPayments))
                if (column.toMap().value("identifier") == "memo")
                    return column.toMap().value("width").toDouble();
            return -1.0;
        };
        // With the flag on, the resize to 200 writes nothing, so the lookup still gives -1. Once
        // it is off, the resize to 250 is saved at once.
        table.view.setLoadingInitially(true);
        header->resizeSection(4, 200);
        QCOMPARE(storedMemoWidth(), -1.0);
        table.view.setLoadingInitially(false);
        header->resizeSection(4, 250);
        QCOMPARE(storedMemoWidth(), 250.0);
        header->resizeSection(0, 400); // the status column is at most 150 wide
        QCOMPARE(header->sectionSize(0), 150);
        // moveSection takes visual positions: the last column goes to the front, and the stored
        // list must follow the order on screen without a save call.
        header->moveSection(5, 0); // date first
        const QVariantList stored =
            table.store.wantedTableColumns(PaymentsTableLayoutStore::Table::CurrentPayments);
        QCOMPARE(stored.first().toMap().value("identifier").toString(), QStringLiteral("date"));

        // The layout a second table restores from it.
        PaymentsTableFixture second;
        second.store.setWantedTableColumns(PaymentsTableLayoutStore::Table::CurrentPayments, stored);
        second.show(0);
        QCOMPARE(second.shownIdentifiers(), table.shownIdentifiers());
        // Memo was section 4 in the first table. The second is built from the stored order date,
        // status, amount, myAccountName, beneficiary, memo, so memo is section 5 there and keeps
        // its 250.
        QCOMPARE(second.view.tableView()->horizontalHeader()->sectionSize(5), 250);
    }

    void optionalColumnsAreChosen()
    {
        PaymentsTableFixture table;
        table.show(1);
        // The list names the optional columns wanted, not columns to add: memo stays in its place,
        // myAccountName goes because it is not named, and currency is appended at the end.
        // Permanent columns stay without being named.
        table.view.handleExtraColumns({"currency", "memo"});
        QCOMPARE(table.shownIdentifiers(),
                 (QStringList{"status", "amount", "beneficiary", "memo", "date", "currency"}));
        QCOMPARE(table.view.tableView()->horizontalHeader()->sectionSize(5), 100);
        // The choice is saved at once: the store was empty before it and now holds all six
        // columns.
        QCOMPARE(table.store.wantedTableColumns(PaymentsTableLayoutStore::Table::CurrentPayments).size(), 6);
    }

    // Delete and Backspace ask the model's handler to delete the selected rows; without a selection the key
    // does nothing.
    void deleteKeyRemovesTheSelectedRows()
    {
        PaymentsTableFixture table;
        table.show(4);
        int calls = 0;
        table.model.setDeleteHandler([&](const PaymentList& payments) {
            ++calls;
            table.model.removePayments(payments);
        });
        ZVNTableView* tableView = table.view.tableView();
        tableView->setFocus();
        QTest::keyClick(tableView, Qt::Key_Delete);
        QCOMPARE(calls, 0);
        const PaymentList before = table.model.paymentsDatasourceArray();
        // Rows 1 and 3 are not adjacent, so the removal has to cope with a gap: of payments 0 to
        // 3, just 0 and 2 stay.
        tableView->selectionModel()->select(table.model.index(1, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        tableView->selectionModel()->select(table.model.index(3, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // selectedRowIndex gives the row of a single selection, -1 for none and -2 for several
        // rows.
        QCOMPARE(tableView->selectedRowIndex(), -2);
        QTest::keyClick(tableView, Qt::Key_Delete);
        QCOMPARE(calls, 1);
        QCOMPARE(table.model.paymentsDatasourceArray(), (PaymentList{before[0], before[2]}));
        tableView->selectRow(0);
        QCOMPARE(tableView->selectedRowIndex(), 0);
        QTest::keyClick(tableView, Qt::Key_Backspace);
        QCOMPARE(table.model.paymentsDatasourceArray(), (PaymentList{before[2]}));
        // Shift+Delete is not a deletion.
        tableView->selectRow(0);
        QTest::keyClick(tableView, Qt::Key_Delete, Qt::ShiftModifier);
        QCOMPARE(calls, 2);
    }

    void clicksSelectionAndKeys()
    {
        PaymentsTableFixture table;
        table.show(5);
        ZVNTableView* tableView = table.view.tableView();
        QSignalSpy clicked(tableView, &ZVNTableView::clickedRow);
        QSignalSpy selection(&table.view, &PaymentsTableView::selectionChanged);
        const QRect second = tableView->visualRect(table.model.index(1, 1));
        QTest::mouseClick(tableView->viewport(), Qt::LeftButton, {}, second.center());
        QCOMPARE(clicked.last().at(0).toInt(), 1);
        QVERIFY(selection.count() >= 1);
        QCOMPARE(table.view.selectedPayments(), PaymentList{table.model.paymentAtRow(1)});
        // With a selection the summary starts with the number of selected payments. The space
        // after the digit keeps a number such as 10 or 15 from passing as 1.
        QVERIFY(table.view.summaryField()->text().startsWith("1 "));
        // Three pixels above the bottom of the viewport, below the five rows: a click on no row is
        // still reported, with -1.
        QTest::mouseClick(tableView->viewport(), Qt::LeftButton, {},
                          QPoint(10, tableView->viewport()->height() - 3));
        QCOMPARE(clicked.last().at(0).toInt(), -1);

        tableView->setFocus();
        tableView->selectRow(2);
        QTest::keyClick(tableView, Qt::Key_Down);
        QCOMPARE(tableView->selectedRowIndex(), 3);
        QTest::keyClick(tableView, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(tableView->selectedRows().size(), 5);
        QVERIFY(table.view.summaryField()->text().startsWith("5 "));
        QTest::keyClick(tableView, Qt::Key_End);
        QCOMPARE(tableView->selectedRowIndex(), 4);
        QTest::keyClick(tableView, Qt::Key_Home);
        QCOMPARE(tableView->selectedRowIndex(), 0);
        QTest::keyClick(tableView, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(tableView, Qt::Key_Escape);
        QCOMPARE(tableView->selectedRowIndex(), -1);
        // Without a selection the summary counts all payments, which is 5 again. The text is
        // therefore the same as after Ctrl+A, and the index of -1 is what shows that the selection
        // is gone.
        QVERIFY(table.view.summaryField()->text().startsWith("5 "));
        QSignalSpy codeLine(&table.view, &PaymentsTableView::codeLineRequested);
        QTest::keyClick(tableView, Qt::Key_L, Qt::ControlModifier);
        QTest::keyClick(tableView, Qt::Key_L);
        QCOMPARE(codeLine.count(), 1);
    }

    // A header click sorts, a second one reverses; the selection stays on its payments; no indicator in the
    // status column.
    void headerClicksSortKeepingTheSelection()
    {
        PaymentsTableFixture table;
        table.show(4); // amounts 40, 30, 20, 10
        ZVNTableView* tableView = table.view.tableView();
        QHeaderView* header = tableView->horizontalHeader();
        const auto selected = table.model.paymentAtRow(0);
        tableView->selectRow(0);
        // The slip container follows a sort through the model's layout change.
        QSignalSpy relaid(&table.model, &QAbstractItemModel::layoutChanged);
        // The table starts sorted by status, yet the click on amount is expected to flip the
        // direction as well as change the column, so the old direction is noted first.
        const bool wasDescending = table.model.sortDescriptor()->isDescendingSort;
        // Section 1 is 92 wide, so 40 from its left edge is well away from the borders, where a
        // press would start a resize.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(1) + 40, header->height() / 2));
        QCOMPARE(table.model.sortDescriptor()->identifier, QStringLiteral("amount"));
        QCOMPARE(table.model.sortDescriptor()->isDescendingSort, !wasDescending);
        // One layout change per sort. A view's selection can follow its rows through such a
        // change, whereas a model reset would drop it.
        QCOMPARE(relaid.count(), 1);
        QCOMPARE(table.view.selectedPayments(), PaymentList{selected});
        QCOMPARE(header->sortIndicatorSection(), 1);
        const QString firstAmount = table.model.cellText(0, "amount");
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(1) + 40, header->height() / 2));
        QVERIFY(table.model.cellText(0, "amount") != firstAmount);
        QCOMPARE(table.view.selectedPayments(), PaymentList{selected});
        QCOMPARE(header->sortIndicatorOrder(),
                 table.model.sortDescriptor()->isDescendingSort ? Qt::DescendingOrder : Qt::AscendingOrder);

        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(0) + 5, 5));
        QCOMPARE(table.model.sortDescriptor()->identifier, QStringLiteral("status"));
        // No arrow is shown when the indicator's section does not exist; a negative number and one
        // past the end are both accepted.
        QVERIFY(header->sortIndicatorSection() < 0 || header->sortIndicatorSection() >= header->count());

        table.view.sortTableViewWithoutSelection();
        QCOMPARE(tableView->selectedRowIndex(), -1);
    }

    void layoutDictionaryForPrinting()
    {
        PaymentsTableFixture table(PaymentsTableModel::Kind::ArchivedPayments);
        table.show(1);
        const QVariantMap layout = table.view.tableView()->columnsRepresentation();
        QCOMPARE(layout.value("identifiers").toList().size(), 6);
        // The lists run in parallel, one entry per column: index 1 is the alignment of the second
        // column, and index 4 below is the width of the fifth.
        QCOMPARE(layout.value("alignments").toList().at(1).toInt(), 1);
        QCOMPARE(layout.value("columnWidth").toList().at(4).toDouble(), 287.0);
        QVERIFY(layout.value("rowHeight").toDouble() > 0);
        QCOMPARE(table.view.objectName(), QStringLiteral("archivedPaymentsTable"));
        QCOMPARE(table.view.indexesOfCurrentMyAccountsColumns(), (QList<int>{0, 2}));
    }
};

// The other table classes of the side panes.
class TestTableViewClasses : public QObject
{
    Q_OBJECT

private slots:
    void outlineAsksToRenameOnReturn()
    {
        QStandardItemModel model;
        model.appendRow(new QStandardItem("Group"));
        model.item(0)->appendRow(new QStandardItem("Beneficiary"));
        ZVNOutlineView outline;
        outline.setModel(&model);
        outline.setCurrentIndex(model.index(0, 0));
        QSignalSpy rename(&outline, &ZVNOutlineView::renameBeneficiaryOrGroup);
        QSignalSpy codeLine(&outline, &ZVNOutlineView::codeLineRequested);
        // Return on the main keys and Enter on the keypad are separate keys in Qt; both must ask
        // for a rename, hence the count of 2.
        QTest::keyClick(&outline, Qt::Key_Return);
        QTest::keyClick(&outline, Qt::Key_Enter, Qt::KeypadModifier);
        QTest::keyClick(&outline, Qt::Key_L, Qt::AltModifier);
        QCOMPARE(rename.count(), 2);
        QCOMPARE(rename.first().first().value<QModelIndex>(), model.index(0, 0));
        QCOMPARE(codeLine.count(), 1);
    }

    void mergedCellsFollowTheProvider()
    {
        QStandardItemModel model(3, 4);
        MergedColumnTableView table;
        table.setModel(&model);
        // For each cell the provider tells how many columns it covers: 3 starts a merged cell, 0
        // marks a cell hidden under it, and 1 is a plain cell.
        table.setSpanProvider([](int row, int column) {
            if (row == 0)
                return column == 0 ? 3 : (column < 3 ? 0 : 1); // columns 0-2 merged
            if (row == 1)
                return column == 2 ? 9 : 1; // asks past the last column
            return -1;
        });
        QCOMPARE(table.columnSpan(0, 0), 3);
        QCOMPARE(table.columnSpan(0, 3), 1);
        // The 9 is cut to what fits: from column 2 of 4 only columns 2 and 3 remain, so the span
        // is 2. The -1 given for row 2 counts as a plain cell, 1.
        QCOMPARE(table.columnSpan(1, 2), 2);
        QCOMPARE(table.columnSpan(2, 0), 1);
        model.setRowCount(1);
        QCOMPARE(table.columnSpan(0, 0), 3);
    }
};

ZV_TEST_CLASS(TestTableViewClasses)

ZV_TEST_CLASS(TestPaymentsTableView)
#include "tst_PaymentsTableView.moc"
