// The data source of one payments table of the main window (current or archived payments): the payments
// shown in row order, the columns shown, the text, icon, font and colour of every cell, the summary line, and
// sorting by the shared sort descriptor. A cell's values are worked out once per row when the row is first
// drawn and kept until the row is reloaded, so painting a visible cell copies shared values only.
//
// Owned by the window (or the list controller) that shows it; the view takes it by pointer. Main thread.
#pragma once

#include "mainwindow/PaymentColumns.h"
#include "model/Payment.h"
#include "platform/Decimal.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The sort column and direction shared by both payments tables (switching tabs keeps the sort).
struct PaymentsSortDescriptor
{
    QString identifier; // empty: by creation serial
    bool isDescendingSort = false;
    bool loaded = false; // set once the stored descriptor was read
    QString sortedColumnIdentifier() const
    {
        return identifier.isEmpty() ? QStringLiteral("serial") : identifier;
    }
};

class PaymentsTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum class Kind { CurrentPayments, ArchivedPayments };
    enum Role {
        IdentifierRole = Qt::UserRole + 1, // header: the column identifier
        StatusImageRole,                   // "status" cells: the 16-pixel status image (QImage)
    };

    explicit PaymentsTableModel(Kind kind, QObject* parent = nullptr);
    ~PaymentsTableModel() override;

    Kind kind() const { return kind_; }
    bool isCurrentPayments() const { return kind_ == Kind::CurrentPayments; }

    // --- Payments -----------------------------------------------------------------------------------------
    const PaymentList& paymentsDatasourceArray() const { return payments_; }
    // Shows the payments in the order given (no sorting).
    void setPaymentsDatasourceArray(const PaymentList& payments);
    void clearDatasource() { setPaymentsDatasourceArray({}); }
    std::shared_ptr<Payment> paymentAtRow(int row) const;
    int rowOfPayment(const Payment* payment) const; // -1 when not shown
    PaymentList paymentsAtRows(const QList<int>& rows) const;
    // Takes the payments out of the table (a deleted payment); the others keep their order.
    void removePayments(const PaymentList& payments);
    // Forgets the cached values of rows whose payments changed, and redraws them.
    void reloadRows(const QList<int>& rows);
    void reloadPayment(const Payment* payment);
    void reloadAll();

    // --- Columns ------------------------------------------------------------------------------------------
    const PaymentColumnList& columns() const { return columns_; }
    void setColumns(const PaymentColumnList& columns);
    QString identifierAtColumn(int column) const;
    int columnOfIdentifier(const QString& identifier) const; // -1 when not shown
    bool isColumnsWithIdentifierShown(const QString& identifier) const
    {
        return columnOfIdentifier(identifier) >= 0;
    }
    QStringList currentColumnIdentifiers() const;

    // --- Cells --------------------------------------------------------------------------------------------
    // The text a cell shows (the cached value once computed).
    QString cellText(int row, const QString& identifier) const;
    // Whether the row is drawn bold (unseen or recently made), and whether a cell is drawn in the due colour.
    bool isRowBold(int row) const;
    bool isCellDue(int row, const QString& identifier) const;
    // The status number a row shows (a deprecated kind counts as 16 in the current payments).
    int statusNumberForPayment(const Payment& payment) const;
    QString statusLabelForPayment(const Payment& payment) const;
    QString statusImageNameForPayment(const Payment& payment) const;
    // Hooks of the current payments: due within two days (or past), and made less than two hours ago.
    bool paymentIsDueWithIdentifier(const Payment& payment, const QString& identifier) const;
    bool paymentHasRecentHilite(const Payment& payment) const;
    // The moment "now" of the due and recent tests; the clock when unset (tests fix it).
    void setFixedNow(const std::optional<QDateTime>& now);

    // --- Summary ------------------------------------------------------------------------------------------
    struct Summaries
    {
        QMap<QString, Decimal> allPayments;      // currency code ("?" for none) -> cents
        QMap<QString, Decimal> selectedPayments; // the same for the selected rows
    };
    Summaries dictionaryWithSummaries(const QList<int>& selectedRows) const;
    static QString oneSummaryLineWithDictionary(const Summaries& summaries, qsizetype numberOfPayments,
                                                bool isSelection);
    // The line of the selection when a row is selected, else of every payment shown.
    QString summaryString(const QList<int>& selectedRows) const;

    // --- Sorting ------------------------------------------------------------------------------------------
    // The descriptor is shared between the two tables; each model starts with one of its own.
    const std::shared_ptr<PaymentsSortDescriptor>& sortDescriptor() const { return sortDescriptor_; }
    void setSortDescriptor(std::shared_ptr<PaymentsSortDescriptor> descriptor);
    // The first time: the stored descriptor when its column is shown here, else "status" ascending.
    void loadSortDescriptor(const QVariantMap& stored);
    QVariantMap sortDescriptorForPreferences() const;
    // The column the rows are sorted by here: the descriptor's when it is shown, else "serial".
    QString effectiveSortIdentifier() const;
    // Sorts the rows by the effective column (ties in creation order), reversed when descending. Persistent
    // indexes (so the selection) follow their payments.
    void sortPayments();
    // A header click: flips the direction, makes the column the sorted one and sorts.
    void didClickColumnWithIdentifier(const QString& identifier);

    // --- Deleting -----------------------------------------------------------------------------------------
    // Who deletes payments when the user presses Delete in the table (the current payments list).
    using DeleteHandler = std::function<void(const PaymentList&)>;
    void setDeleteHandler(DeleteHandler handler) { deleteHandler_ = std::move(handler); }
    bool canDeleteRows() const { return bool(deleteHandler_); }
    void deleteSelectedRows(const QList<int>& rows);

    // --- The due-date filter of the current payments ------------------------------------------------------
    // A stored range 0 to 3 (all, 30, 60, 90 days); anything else is 0.
    static int dueDateRangeForStoredValue(qint64 stored);
    static double daysForDateRange(int range);   // in seconds, as stored
    static int dateRangeForDays(double seconds); // its inverse, 0 for anything else

    // --- QAbstractItemModel -------------------------------------------------------------------------------
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // After the rows were sorted (the table shows the indicator and posts the selection change).
    void paymentsSorted();

private:
    struct RowCache;
    RowCache& rowCache(int row) const;
    QString computeCellText(const Payment& payment, const QString& identifier) const;
    QDateTime now() const;

    Kind kind_;
    PaymentList payments_;
    PaymentColumnList columns_;
    std::vector<int> columnSlots_; // per shown column: the identifier's index among the thirty
    mutable std::vector<std::unique_ptr<RowCache>> rowCaches_;
    std::shared_ptr<PaymentsSortDescriptor> sortDescriptor_;
    DeleteHandler deleteHandler_;
    std::optional<QDateTime> fixedNow_;
    mutable QHash<quint64, QString> statusLabels_; // by ISO status, status and display flags
};
