// The orders list of the export sheet: one row per order, that is per own account, with its contract, number
// of payments, totals per currency, pain.001 file name, advice type and the express and batch-booking
// choices. It is the export's one source of orders: the sheet shows its rows and writes their files, so the
// options set on a row (among them the batch booking and advice type kept per IBAN) are those written. It
// owns the grouping of the binder's exportable payments into orders and files (ZVNPaymentsParser) and is the
// one place a bank connection reads what to upload (ZVNOrdersListSource). Rows go only when their orders
// are finalised after an export or an upload, or when their file is taken off after a refused upload;
// orders are matched by the order itself, never by the displayed name (which holds today's date).
//
// A table model for the list view; the view reports its selection through setSelectedRow. Made with the
// export sheet and kept while it lives; it refers to the binder's data without owning it. Main thread only:
// finalizeOrders and removePaymentsFileOfSelectedOrder called elsewhere are handed to the main thread.
#pragma once

#include "paymentfiles/ZVNOrdersListSource.h"
#include "paymentfiles/ZVNPaymentsParser.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSet>
#include <QStringList>

class ZVNAppsPreferences;
class ZVNData;
class MyAccount;

class ZVNOrdersDatasourceController : public QAbstractTableModel, public ZVNOrdersListSource
{
    Q_OBJECT

public:
    using OrderPtr = ZVNPaymentsParser::OrderPtr;
    using FilePtr = ZVNPaymentsParser::FilePtr;

    // The preferences give the batch booking and advice type per IBAN and whether order PDFs are made;
    // without them (null) fresh preferences' answers hold.
    explicit ZVNOrdersDatasourceController(ZVNAppsPreferences* preferences = nullptr,
                                           QObject* parent = nullptr);
    ~ZVNOrdersDatasourceController() override;

    // The columns, by identifier (the row keys they show).
    static const QStringList& columnIdentifiers();
    static int columnForIdentifier(const QString& identifier);
    // The last path component of a name taken from data (either slash); "" when nothing usable is left.
    static QString plainFileName(const QString& name);
    // The text of an advice type code as the list shows it.
    static QString adviceTypeText(int adviceType);

    // --- Set-up and table ---
    void setupWithZvnDataOverridesWantsUpload(ZVNData* zvnData, bool overridesWantsUpload);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // The row's value for the column identifier; for "pain001FileName" of a row that wants an upload, the
    // upload text instead of the file name.
    QVariant objectValueForColumnRow(const QString& identifier, int row) const;
    const QVariantMap& rowSummary(int row) const;
    OrderPtr orderAtRow(int row) const;

    // The view's selection (-1: none). Changing it runs updateUI.
    int selectedRow() const { return selectedRow_; }
    void setSelectedRow(int row);
    int lastSelection() const { return lastSelection_; }
    void deselectAll();
    void selectFirstOrder();
    void updateUI();
    bool isPreviewEnabled() const { return previewEnabled_; }

    // --- ZVNOrdersListSource (all about the row at lastSelection) ---
    QVariantMap selectedOrdersSummary() const override;
    QString selectedPain001FileName() const override;
    QString selectedPain001FileString(QString* error = nullptr) const override;
    QByteArray selectedPain001FileData(QString* error = nullptr) const override;
    QString writeSelectedPain001FileIntoFolder(const QString& folder,
                                               QString* error = nullptr) const override;
    int selectedPain001AdviceType() const override;
    bool selectedWantsPain001ExpressHandling() const override;
    bool selectedWantsPain001BatchBooking() const override;
    QString selectedMyIban() const override;
    FilePtr paymentsFileForSelectedOrder() const override;
    QList<FilePtr> paymentsFilesForTelebankingContract(const QString& contract) const override;
    void finalizeOrders(const QList<OrderPtr>& orders) override;
    // Orders whose file (and PDF, when wished) the export sheet has written itself: finalised, their rows
    // and their place in the grouping gone, no PDF written again. Main thread.
    void finalizeWrittenOrders(const QList<OrderPtr>& orders);
    void removePaymentsFileOfSelectedOrder() override;

    // The connection pane a row is shown with (0 for a row outside the list).
    int tabIdForSelectedRow(int row) const;

    // --- Upload options set by the connection panes ---
    void flagPaymentsInSelectedOrderWithExpressFlag(bool express);
    void flagPaymentsInSelectedOrderWithExpressFlag(int row, bool express);
    void inSelectedOrderSummarySetAdviceTypeBatchbookingFlag(int row, int adviceType, bool batchBooking);
    void flagPaymentsInSelectedOrderWithBatchbookingFlagAdviceType(int row, bool batchBooking,
                                                                   int adviceType);
    // The export options valid for one export are taken off every listed payment (when the sheet closes).
    void clearPain001TemporarySettings();

    // --- Banks and accounts registered by the connection panes ---
    void addBankForAccount(const std::shared_ptr<MyAccount>& account);
    // An account name still registered under the bank's first contract; null when none is left.
    QString firstAccountNameRemainingForBank(const QString& bank);
    std::shared_ptr<MyAccount> registeredAccountForNumber(const QString& accountNumber) const
    {
        return accountsByNumber_.value(accountNumber);
    }

    // --- Read-outs ---
    bool areAllFilesExportedOrUploaded() const { return rows_.isEmpty(); }
    // The totals of the account's rows, as "1'050.50".
    QString ordersTotalForAccount(const QString& accountName) const;
    QList<FilePtr> paymentsFiles() const { return parser_.PaymentsFiles(); }
    QList<OrderPtr> orders() const { return parser_.orders(); }
    PaymentList payments() const { return parser_.payments(); }
    FilePtr paymentsFileForContractWantsUpload(const QString& contract, bool wantsUpload) const;
    OrderPtr orderForAccountName(const QString& name) const { return parser_.orderForAccountName(name); }
    ZVNPaymentsParser& paymentsParser() { return parser_; }

    // Asks for the preview of the selected row's order (the host shows it).
    void displayOrderPreview();

signals:
    // The view follows: select this row (-1: clear the selection).
    void selectionShouldChange(int row);
    void previewEnabledChanged(bool enabled);
    void orderPreviewRequested(int row);
    // A desktop notification: order PDFs were written.
    void userNotificationRequested(const QString& title, const QString& text);

private:
    struct Row
    {
        QVariantMap summary;
        OrderPtr order;
    };
    bool isValidRow(int row) const { return row >= 0 && row < rows_.size(); }
    const Row* selectedRowEntry() const;
    void setRows(QList<Row> rows);
    bool wantsBatchBookingForIban(const QString& iban) const;
    int adviceTypeForIban(const QString& iban) const;
    bool createsPdfsForOrders() const;
    void finalizeOrdersOnMainThread(const QList<OrderPtr>& orders, bool writesPdfs);
    void removePaymentsFileOfSelectedOrderOnMainThread();
    void setPreviewEnabled(bool enabled);
    void reloadRow(int row);

    ZVNAppsPreferences* preferences_ = nullptr;
    ZVNPaymentsParser parser_;
    QList<Row> rows_;
    // Interface short name -> contract ("" for none) -> account names; account number ("" for none) ->
    // account.
    QHash<QString, QList<std::pair<QString, QSet<QString>>>> banksAndAccounts_;
    QHash<QString, std::shared_ptr<MyAccount>> accountsByNumber_;
    int selectedRow_ = -1;
    int lastSelection_ = 0;
    bool previewEnabled_ = false;
    quint64 observerToken_ = 0;
};
