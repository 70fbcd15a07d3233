// The chart-of-accounts window of the binder shown: a table of account numbers and names sorted by number,
// edited in place; "+" (Ctrl+N) adds an account, "−" (Delete) removes the selected ones; the Swiss SME
// template, the imports of a MacCompta account list (tag 1) and of a tab-separated list (tag 2) chosen in an
// open panel, and the export of the chart as the tab-separated list the import reads. Every change is one
// undo step (Ctrl+Z). OK hands the chart to the binder's accounting manager as its chart; Cancel closes the
// window only: the chart that came from the manager is its own object, so what was changed stays in it,
// and a chart made new for the window is dropped.
//
// A window-modal dialog on the main window, deleted when closed. Main thread.
#pragma once

#include "binder/ZVNDocument.h"
#include "paymentfiles/accounting/ZVNChartOfAccounts.h"

#include <QDialog>
#include <QFileDialog>
#include <QPointer>
#include <memory>

class QLabel;
class QMenu;
class QPushButton;
class QTableView;
class QToolButton;
class ZVNChartOfAccountsTableModel;

class ZVNChartOfAccountsWindowController : public QDialog
{
    Q_OBJECT

public:
    explicit ZVNChartOfAccountsWindowController(QWidget* parent = nullptr);
    // Opens the window of the binder on `parent`, window-modal, and answers it.
    static ZVNChartOfAccountsWindowController* raise(QWidget* parent, ZVNDocument& document);

    // Keeps the document and shows the chart of its current binder, or a new empty chart.
    void setupWithZvnDocument(ZVNDocument* document);

    // Actions.
    void createChartOfAccountFromTemplate();
    // Tag 1 the MacCompta list, 2 the tab-separated list; any other tag nothing.
    void importChartOfAccount(int tag);
    void importChartOfAccountsMacCompta();
    void importChartOfAccountsTabTextNameNumber();
    // Reads the chosen file into the chart as that kind of list and tells what happened.
    void importChartOfAccountFile(ZVNChartOfAccounts::ListKind kind, const QString& path);
    void exportChartOfAccount();
    bool exportChartOfAccountToFile(const QString& path);
    void addAccount();
    void deleteAccount();
    void ok();
    void cancel();
    // The minus button is enabled exactly when a row is selected.
    void updateUserInterface();

    ZVNDocument* document() const { return document_; }
    const std::shared_ptr<ZVNChartOfAccounts>& chartOfAccounts() const;
    ZVNChartOfAccountsTableModel& model() const { return *model_; }
    QTableView* tableView() const { return tableView_; }
    QPushButton* minusButton() const { return minusButton_; }
    QPushButton* plusButton() const { return plusButton_; }
    // The import pop-up's menu: its items carry the tags 1 and 2 ("zvnTag").
    QMenu* importMenu() const { return importMenu_; }
    // What the window tells after an import or a refused edit.
    QLabel* messageLabel() const { return message_; }
    // The open or save panel while it is shown.
    QFileDialog* filePanel() const { return panel_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showMessage(const QString& text);
    void refreshEmptyHint();
    void openImportPanel(ZVNChartOfAccounts::ListKind kind);

    QPointer<ZVNDocument> document_;
    ZVNChartOfAccountsTableModel* model_ = nullptr;
    QTableView* tableView_ = nullptr;
    QPushButton* plusButton_ = nullptr;
    QPushButton* minusButton_ = nullptr;
    QToolButton* importButton_ = nullptr;
    QMenu* importMenu_ = nullptr;
    QLabel* message_ = nullptr;
    QLabel* emptyHint_ = nullptr;
    QPointer<QFileDialog> panel_;
};
