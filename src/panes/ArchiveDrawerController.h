// The archives pane's logic: the one-column list of the archive type the selector shows (the binder's
// beneficiaries, their groups with the unfiled group first, the orders of the chosen year, the active own
// accounts), its selection narrowing the archived payments, the beneficiaries search, Delete in the
// beneficiaries and groups lists (the beneficiaries pane deletes from the binder, one undo step), and the
// graph the slip container shows when no single archived payment is selected.
//
// The list's model for the pane's view, with its selection model; made by the window over its
// ArchiveDrawerHost (not owned, outlives it). Main thread only.
#pragma once

#include <QAbstractListModel>
#include <QStringList>
#include <functional>
#include <memory>

class ArchiveDrawerHost;
class ArchiveDrawerOrdersController;
class QItemSelectionModel;

class ArchiveDrawerController : public QAbstractListModel
{
    Q_OBJECT

public:
    // Beside the display text: the tab stops of an order title (QList<double>), an order's number, a row's
    // text in full.
    enum Roles { TabStopsRole = Qt::UserRole + 1, OrderNumberRole, FullTitleRole };

    explicit ArchiveDrawerController(ArchiveDrawerHost& host, QObject* parent = nullptr);
    ~ArchiveDrawerController() override;

    QItemSelectionModel& selectionModel() const { return *selection_; }
    ArchiveDrawerOrdersController& archiveDrawerOrdersController() const { return *orders_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // --- The archive type --------------------------------------------------------------------------------
    int tagOfSelectedArchiveType() const;
    // "archiveDrawerBeneficiariesController", ... for 1 to 4; the orders controller for any other tag.
    QString currentDrawersControllerName() const;
    QString identifierOfCurrentDrawerController() const;
    // The selector was clicked: all payments of the chosen period, then the tag's list rebuilt.
    void displayArchivesSubsetWithTag(int tag);

    // --- Rows ----------------------------------------------------------------------------------------------
    void setupDatasources();
    void setupDatasourcesForBenefeficiaries();
    void setupAccountsDatasource();
    void setupOrdersDatasource();
    void clearDatasource();
    // The list shows the rows of the type now chosen (the interface state's type changed).
    void reloadTableView();
    // The list's width, which the order titles are cut to.
    void setListWidth(double width);
    QStringList beneficiariesRows() const { return beneficiaries_; }
    QStringList allBenGroupsNames() const;
    // The texts of the rows shown.
    QStringList rowTitles() const;

    // The beneficiaries' search: names containing the text, case ignored; empty: all names.
    void controlTextDidChange(const QString& text);
    QString searchText() const { return searchText_; }

    // --- Selection -----------------------------------------------------------------------------------------
    // The user changed the list's selection (the view's selection model reports it here).
    void tableViewSelectionDidChange();
    void deselectAllInDrawersTableView();
    // The archived list narrows to these: names for beneficiaries and groups, numbers for orders.
    QVariantList selectedArchiveRows(int archiveType) const;
    // The single selected row's value (own accounts: the account's name), null otherwise.
    QVariant currentElement() const;
    // Selects the order's row alone (type 2), or deselects every row when it is not listed.
    void selectSubItemForType(qint64 number, int type);
    // The rows of the orders about to be displayed are selected, without reporting the selection again.
    void selectOrderWithNumbers(const QList<qint64>& numbers);
    // The archives tab shows the order (an unknown one: every period, beep, error log) with its row selected.
    void showOrderWithOrderNumber(qint64 number);
    // With exactly one archived payment selected: its order shown (as above), the payment selected again.
    // Answers whether there was one to show.
    bool showOrderForPayment();
    // The last order of the own account ("all": of the binder); a beep when there is none.
    void showLastOrderForAccount(const QString& account);
    void showLastOrder() { showLastOrderForAccount(QStringLiteral("all")); }
    // Delete pressed in the list.
    void deleteSelectedRowsInTableView();

    // --- Graph ---------------------------------------------------------------------------------------------
    int tagOfNeededGraph() const;
    QString graphSlipNameForActiveArchive() const;
    static QString graphSlipNameForTag(int tag);
    void displayTheGoodGraph();

signals:
    // The search field shows this text (emptied after a pick from a filtered list).
    void searchTextShouldBeShown(const QString& text);
    // The view scrolls to the row.
    void scrollToRowRequested(int row);

private:
    void resetRows(const std::function<void()>& change);
    void selectRowsQuietly(const QList<int>& rows);
    QList<int> selectedRowIndexes() const;

    ArchiveDrawerHost& host_;
    QItemSelectionModel* selection_ = nullptr;
    std::unique_ptr<ArchiveDrawerOrdersController> orders_;
    QStringList allBeneficiaries_;
    QStringList beneficiaries_;
    QStringList groups_;
    QList<std::pair<QString, QString>> myAccounts_; // name, IBAN
    QString searchText_;
    double listWidth_ = 200;
    bool quiet_ = false;
};
