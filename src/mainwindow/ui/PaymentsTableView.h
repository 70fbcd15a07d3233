// One payments table as the main window shows it (current or archived payments): the table over its
// PaymentsTableModel and the summary line under it. It restores its columns from the layout store and saves
// them after every move or resize the user makes, offers the optional columns in the header's context
// menu, sorts on header clicks (the indicator shows the direction, none for the status column), keeps the
// summary line in step with the selection, and deletes the selected rows through the model's handler.
//
// The window owns the view (Qt parent) and the model; both tables share the window's sort descriptor
// (PaymentsTableModel::setSortDescriptor). Main thread.
#pragma once

#include "mainwindow/PaymentColumns.h"
#include "mainwindow/PaymentsTableLayoutStore.h"
#include "model/Payment.h"

#include <QWidget>

class PaymentsTableModel;
class ZVNTableView;
class QLabel;

class PaymentsTableView : public QWidget
{
    Q_OBJECT

public:
    explicit PaymentsTableView(PaymentsTableModel* model, QWidget* parent = nullptr);

    PaymentsTableModel* model() const { return model_; }
    ZVNTableView* tableView() const { return table_; }
    QLabel* summaryField() const { return summary_; }

    // Where the layout is kept; the application's preferences unless set (not owned).
    void setLayoutStore(PaymentsTableLayoutStore* store) { store_ = store; }
    PaymentsTableLayoutStore& layoutStore() const;
    PaymentsTableLayoutStore::Table storedTable() const;
    // While set (the first loading at start-up), column moves and resizes are not saved.
    void setLoadingInitially(bool loading) { loadingInitially_ = loading; }

    // --- Columns ------------------------------------------------------------------------------------------
    // The columns left to right with their present widths.
    PaymentColumnList currentColumns() const;
    void setColumns(const PaymentColumnList& columns);
    // The stored layout, or the default columns when it is empty or damaged (reported to the error log);
    // then the stored sort descriptor and a sort.
    void restoreTableColumnsFromPreferences();
    void saveTableColumnsPreferences();
    // The user's choice of optional columns (besides the permanent ones), then saved.
    void handleExtraColumns(const QStringList& optionalIdentifiers);
    // The same columns, order and widths as the other payments table.
    void synchroniseTableColumns(const PaymentColumnList& columns) { setColumns(columns); }
    // The positions (0 = leftmost) of the own-account columns now shown.
    QList<int> indexesOfCurrentMyAccountsColumns() const;

    // --- Rows ---------------------------------------------------------------------------------------------
    // The payments of the selected rows, in row order.
    PaymentList selectedPayments() const;
    // Selects the payment's row alone, scrolls to it and takes the focus; nothing for a payment not shown.
    void selectPayment(const std::shared_ptr<Payment>& payment);
    void deselectAll();
    void reloadSelectedRows();
    void reloadLastRow();

    // --- Sorting ------------------------------------------------------------------------------------------
    void sortTableViewWithSelection(bool keepSelection);
    void sortTableView() { sortTableViewWithSelection(true); }
    void sortTableViewWithoutSelection() { sortTableViewWithSelection(false); }

    void updateSummaryField();

signals:
    void selectionChanged();
    void clickedRow(int row);
    // The user chose other optional columns in the header's menu (the other table may follow).
    void optionalColumnsChosen(const QStringList& optionalIdentifiers);
    void codeLineRequested();

private:
    void showColumnChooser(const QPoint& position);
    void columnResized(int logical, int oldSize, int newSize);
    void columnsRearranged();
    void showSortIndicator();

    PaymentsTableModel* model_;
    ZVNTableView* table_;
    QLabel* summary_;
    PaymentsTableLayoutStore* store_ = nullptr;
    bool loadingInitially_ = false;
    bool applyingColumns_ = false;
};
