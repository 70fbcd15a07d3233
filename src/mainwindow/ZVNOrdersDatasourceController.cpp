#include "mainwindow/ZVNOrdersDatasourceController.h"

#include "binder/ZVNData.h"
#include "foundation/AmountHelpers.h"
#include "foundation/DataTreePaths.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "model/MyAccount.h"
#include "model/PaymentsOrder.h"
#include "platform/AtomicFile.h"
#include "platform/NotificationCenter.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QThread>

namespace {

const QString ordersListFileName = QStringLiteral("pain001FileName");
const QString ordersListWantsUpload = QStringLiteral("wantsUpload");
const QString ordersListAccountName = QStringLiteral("myAccountName");
const QString ordersListContract = QStringLiteral("myTelebankingContract");
const QString ordersListAdviceType = QStringLiteral("pain001AdviceType");
const QString ordersListExpress = QStringLiteral("wantsPain001ExpressHandling");
const QString ordersListBatchBooking = QStringLiteral("wantsPain001BatchBooking");
const QString ordersListTotal = QStringLiteral("orderTotal");
const QString ordersListIban = QStringLiteral("myIBAN");
const QString ordersListNumberOfPayments = QStringLiteral("numberOfPayments");

bool ordersListIsCheckColumn(const QString& identifier)
{
    return identifier == ordersListExpress || identifier == ordersListBatchBooking;
}

// The order total is kept in cents.
Decimal ordersListTotalInFrancs(const QVariant& cents)
{
    const Decimal value = cents.canConvert<Decimal>() ? cents.value<Decimal>() : Decimal();
    static const Decimal hundredth = Decimal::fromString(QStringLiteral("0.01")).value_or(Decimal());
    return value * hundredth;
}

// An order may pay in several currencies (a euro transfer from a franc account): its amounts are shown per
// currency, never added across them. A payment without currency goes out in francs.
QString ordersListCurrencyTotals(const PaymentsOrder& order)
{
    QMap<QString, Decimal> cents;
    for (const auto& payment : order.payments()) {
        const QString currency = payment->currency().isEmpty() ? QStringLiteral("CHF") : payment->currency();
        cents[currency] = cents.value(currency) + payment->amountAsDecimal();
    }
    QStringList totals;
    for (auto sum = cents.cbegin(); sum != cents.cend(); ++sum)
        totals << sum.key() + QLatin1Char(' ') +
                      formattedAmountString(ordersListTotalInFrancs(QVariant::fromValue(sum.value())));
    return totals.join(QStringLiteral(", "));
}

} // namespace

ZVNOrdersDatasourceController::ZVNOrdersDatasourceController(ZVNAppsPreferences* preferences, QObject* parent)
    : QAbstractTableModel(parent), preferences_(preferences)
{
    observerToken_ = NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("ZVNOrdersListShoulbBeRefreshedNotification"), nullptr, this,
        [this](const Notification&) {
            deselectAll();
            selectFirstOrder();
        });
}

ZVNOrdersDatasourceController::~ZVNOrdersDatasourceController() = default;

const QStringList& ZVNOrdersDatasourceController::columnIdentifiers()
{
    static const QStringList identifiers{
        ordersListAccountName, ordersListContract,   ordersListNumberOfPayments, ordersListTotal,
        ordersListFileName,    ordersListAdviceType, ordersListExpress,          ordersListBatchBooking};
    return identifiers;
}

int ZVNOrdersDatasourceController::columnForIdentifier(const QString& identifier)
{
    return int(columnIdentifiers().indexOf(identifier));
}

QString ZVNOrdersDatasourceController::plainFileName(const QString& name)
{
    const QString last = plainLastPathComponent(name);
    return last.isNull() ? QStringLiteral("") : last;
}

QString ZVNOrdersDatasourceController::adviceTypeText(int adviceType)
{
    static const QStringList keys{
        QStringLiteral("ordersListAdviceType0"), QStringLiteral("ordersListAdviceType1"),
        QStringLiteral("ordersListAdviceType2"), QStringLiteral("ordersListAdviceType3"),
        QStringLiteral("ordersListAdviceType4"), QStringLiteral("ordersListAdviceType5"),
        QStringLiteral("ordersListAdviceType6")};
    return localizedMiscString(keys.value(adviceType, keys.first()));
}

// --- Set-up ------------------------------------------------------------------------------------------------

bool ZVNOrdersDatasourceController::wantsBatchBookingForIban(const QString& iban) const
{
    return preferences_ ? preferences_->wantsBatchBookingForIban(iban) : false;
}

int ZVNOrdersDatasourceController::adviceTypeForIban(const QString& iban) const
{
    return preferences_ ? preferences_->pain001AdviceTypeForIban(iban) : 0;
}

bool ZVNOrdersDatasourceController::createsPdfsForOrders() const
{
    return preferences_ && preferences_->createsPdfsForOrders();
}

// The selection stays on its order when that order is still listed; when its row went, nothing is selected
// (a connection must never go on with whichever order slid into the row).
void ZVNOrdersDatasourceController::setRows(QList<Row> rows)
{
    const OrderPtr selected = isValidRow(selectedRow_) ? rows_[selectedRow_].order : nullptr;
    beginResetModel();
    rows_ = std::move(rows);
    selectedRow_ = -1;
    for (int i = 0; selected && i < rows_.size(); ++i) {
        if (rows_[i].order == selected)
            selectedRow_ = i;
    }
    endResetModel();
}

void ZVNOrdersDatasourceController::setupWithZvnDataOverridesWantsUpload(ZVNData* zvnData,
                                                                         bool overridesWantsUpload)
{
    parser_.setupWithZvnDataOverridesWantsUpload(zvnData, overridesWantsUpload);
    QList<Row> rows;
    for (const OrderPtr& order : parser_.orders()) {
        Row row{order->paymentsSummary(), order};
        // What the data gives as a file name is shown and served as one path component only.
        row.summary.insert(ordersListFileName,
                           plainFileName(row.summary.value(ordersListFileName).toString()));
        rows.append(row);
    }
    setRows(rows);
    for (int i = 0; i < rows_.size(); ++i) {
        const QString iban = rows_[i].summary.value(ordersListIban).toString();
        flagPaymentsInSelectedOrderWithBatchbookingFlagAdviceType(i, wantsBatchBookingForIban(iban),
                                                                  adviceTypeForIban(iban));
    }
    updateUI();
}

// --- Table -------------------------------------------------------------------------------------------------

int ZVNOrdersDatasourceController::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int ZVNOrdersDatasourceController::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columnIdentifiers().size());
}

const QVariantMap& ZVNOrdersDatasourceController::rowSummary(int row) const
{
    static const QVariantMap none;
    return isValidRow(row) ? rows_[row].summary : none;
}

ZVNOrdersDatasourceController::OrderPtr ZVNOrdersDatasourceController::orderAtRow(int row) const
{
    return isValidRow(row) ? rows_[row].order : nullptr;
}

QVariant ZVNOrdersDatasourceController::objectValueForColumnRow(const QString& identifier, int row) const
{
    if (!isValidRow(row))
        return QVariant();
    const QVariantMap& summary = rows_[row].summary;
    if (identifier == ordersListFileName && summary.value(ordersListWantsUpload).toBool())
        return localizedMiscString(QStringLiteral("filenameForPainFileUpload"));
    return summary.value(identifier);
}

QVariant ZVNOrdersDatasourceController::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !isValidRow(index.row()) || index.column() >= columnIdentifiers().size())
        return QVariant();
    const QString& identifier = columnIdentifiers().at(index.column());
    const QVariant value = objectValueForColumnRow(identifier, index.row());
    switch (role) {
    case Qt::DisplayRole:
        if (ordersListIsCheckColumn(identifier))
            return QVariant();
        if (identifier == ordersListTotal)
            return rows_[index.row()].order ? ordersListCurrencyTotals(*rows_[index.row()].order)
                                            : formattedAmountString(ordersListTotalInFrancs(value));
        if (identifier == ordersListAdviceType)
            return adviceTypeText(value.toInt());
        return value.toString();
    case Qt::CheckStateRole:
        if (ordersListIsCheckColumn(identifier))
            return value.toBool() ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    case Qt::TextAlignmentRole:
        if (identifier == ordersListTotal || identifier == ordersListNumberOfPayments)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        if (ordersListIsCheckColumn(identifier))
            return QVariant(Qt::AlignCenter);
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ToolTipRole:
        if (identifier == ordersListFileName)
            return rows_[index.row()].summary.value(ordersListFileName);
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant ZVNOrdersDatasourceController::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnIdentifiers().size())
        return QVariant();
    static const QStringList titleKeys{QStringLiteral("ordersListColumn_myAccountName"),
                                       QStringLiteral("ordersListColumn_myTelebankingContract"),
                                       QStringLiteral("ordersListColumn_numberOfPayments"),
                                       QStringLiteral("ordersListColumn_orderTotal"),
                                       QStringLiteral("ordersListColumn_pain001FileName"),
                                       QStringLiteral("ordersListColumn_pain001AdviceType"),
                                       QStringLiteral("ordersListColumn_wantsPain001ExpressHandling"),
                                       QStringLiteral("ordersListColumn_wantsPain001BatchBooking")};
    if (role == Qt::DisplayRole)
        return localizedMiscString(titleKeys.value(section));
    if (role == Qt::TextAlignmentRole && (columnIdentifiers().at(section) == ordersListTotal ||
                                          columnIdentifiers().at(section) == ordersListNumberOfPayments))
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return QVariant();
}

void ZVNOrdersDatasourceController::reloadRow(int row)
{
    if (isValidRow(row))
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// --- Selection ---------------------------------------------------------------------------------------------

void ZVNOrdersDatasourceController::setSelectedRow(int row)
{
    const int wanted = isValidRow(row) ? row : -1;
    if (wanted == selectedRow_ && wanted == lastSelection_)
        return;
    selectedRow_ = wanted;
    updateUI();
}

void ZVNOrdersDatasourceController::setPreviewEnabled(bool enabled)
{
    if (previewEnabled_ == enabled)
        return;
    previewEnabled_ = enabled;
    emit previewEnabledChanged(enabled);
}

void ZVNOrdersDatasourceController::deselectAll()
{
    selectedRow_ = -1;
    emit selectionShouldChange(-1);
}

void ZVNOrdersDatasourceController::selectFirstOrder()
{
    if (rows_.isEmpty())
        return;
    selectedRow_ = 0;
    emit selectionShouldChange(0);
    setPreviewEnabled(true);
    emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, columnCount() - 1));
    updateUI();
}

// The connection panes are told of the selection by whoever hosts them; the list keeps which row the
// read-outs of a connection answer for.
void ZVNOrdersDatasourceController::updateUI()
{
    lastSelection_ = selectedRow_;
    setPreviewEnabled(isValidRow(selectedRow_));
}

const ZVNOrdersDatasourceController::Row* ZVNOrdersDatasourceController::selectedRowEntry() const
{
    return isValidRow(lastSelection_) ? &rows_[lastSelection_] : nullptr;
}

// --- What a connection reads -------------------------------------------------------------------------------

QVariantMap ZVNOrdersDatasourceController::selectedOrdersSummary() const
{
    const Row* row = selectedRowEntry();
    return row ? row->summary : QVariantMap();
}

QString ZVNOrdersDatasourceController::selectedPain001FileName() const
{
    const Row* row = selectedRowEntry();
    return row ? plainFileName(row->summary.value(ordersListFileName).toString()) : QString();
}

ZVNOrdersDatasourceController::FilePtr ZVNOrdersDatasourceController::paymentsFileForSelectedOrder() const
{
    const Row* row = selectedRowEntry();
    if (!row)
        return nullptr;
    return paymentsFileForContractWantsUpload(row->summary.value(ordersListContract).toString(),
                                              row->summary.value(ordersListWantsUpload).toBool());
}

QList<ZVNOrdersDatasourceController::FilePtr>
ZVNOrdersDatasourceController::paymentsFilesForTelebankingContract(const QString& contract) const
{
    QList<FilePtr> files;
    if (const auto* found = parser_.filesDictionaryForTelebankingContract(contract))
        for (const FilePtr& file : {found->forUpload, found->notForUpload})
            if (file)
                files.append(file);
    return files;
}

ZVNOrdersDatasourceController::FilePtr
ZVNOrdersDatasourceController::paymentsFileForContractWantsUpload(const QString& contract,
                                                                  bool wantsUpload) const
{
    return contract.isNull() ? nullptr : parser_.paymentsFileForContractWantsUpload(contract, wantsUpload);
}

QString ZVNOrdersDatasourceController::selectedPain001FileString(QString* error) const
{
    const FilePtr file = paymentsFileForSelectedOrder();
    if (!file) {
        if (error)
            *error = localizedMiscString(QStringLiteral("ordersListNoOrderSelected"));
        return QString();
    }
    return file->fileString(error);
}

QByteArray ZVNOrdersDatasourceController::selectedPain001FileData(QString* error) const
{
    const QString text = selectedPain001FileString(error);
    return text.isNull() ? QByteArray() : text.toUtf8();
}

QString ZVNOrdersDatasourceController::writeSelectedPain001FileIntoFolder(const QString& folder,
                                                                          QString* error) const
{
    const QString name = selectedPain001FileName();
    if (name.isEmpty() || folder.isEmpty() || !QFileInfo(folder).isDir()) {
        if (error)
            *error = localizedMiscString(name.isNull() ? QStringLiteral("ordersListNoOrderSelected")
                                                       : QStringLiteral("ordersListNoFileWritten"));
        return QString();
    }
    const QByteArray bytes = selectedPain001FileData(error);
    if (bytes.isEmpty())
        return QString();
    const QString path = QDir(folder).filePath(name);
    AtomicFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return QString();
    }
    return path;
}

int ZVNOrdersDatasourceController::selectedPain001AdviceType() const
{
    const Row* row = selectedRowEntry();
    return row ? row->summary.value(ordersListAdviceType).toInt() : 0;
}

bool ZVNOrdersDatasourceController::selectedWantsPain001ExpressHandling() const
{
    const Row* row = selectedRowEntry();
    return row && row->summary.value(ordersListExpress).toBool();
}

bool ZVNOrdersDatasourceController::selectedWantsPain001BatchBooking() const
{
    const Row* row = selectedRowEntry();
    return row && row->summary.value(ordersListBatchBooking).toBool();
}

QString ZVNOrdersDatasourceController::selectedMyIban() const
{
    const Row* row = selectedRowEntry();
    return row ? row->summary.value(ordersListIban).toString() : QString();
}

// --- Connection pane of a row ------------------------------------------------------------------------------

int ZVNOrdersDatasourceController::tabIdForSelectedRow(int row) const
{
    if (!isValidRow(row) || !parser_.zvnData())
        return 0;
    const QVariantMap& summary = rows_[row].summary;
    const auto account =
        parser_.zvnData()->myAccountWithName(summary.value(ordersListAccountName).toString());
    const qint64 interface = account && summary.value(ordersListWantsUpload).toBool()
                                 ? account->connectionInterfaceIdentifier()
                                 : 0;
    if (!account || !account->wantsISO20022())
        return int(interface);
    if (account->pain001AdviceType() == 1) {
        const qint64 pane = interface == 0 ? 13 : interface;
        return pane == 3 ? 15 : int(pane);
    }
    // Each bank with a connector goes to its connector's tab (KBTG, interface 10, to 20): a bank left out
    // would keep its own identifier, a tab without a connector, and its orders could never be sent.
    static const QHash<qint64, int> panes{{0, 14},  {1, 18},  {2, 17},  {3, 16},  {4, 19},
                                          {5, 27},  {6, 21},  {7, 22},  {8, 23},  {9, 14},
                                          {10, 20}, {11, 25}, {12, 26}, {13, 28}, {14, 29}};
    return panes.value(interface, int(interface));
}

// --- Upload options ----------------------------------------------------------------------------------------

void ZVNOrdersDatasourceController::flagPaymentsInSelectedOrderWithExpressFlag(bool express)
{
    flagPaymentsInSelectedOrderWithExpressFlag(selectedRow_, express);
    reloadRow(selectedRow_);
}

void ZVNOrdersDatasourceController::flagPaymentsInSelectedOrderWithExpressFlag(int row, bool express)
{
    if (!isValidRow(row))
        return;
    rows_[row].summary.insert(ordersListExpress, express);
    if (const OrderPtr& order = rows_[row].order) {
        order->setWantsPain001ExpressHandling(express);
        for (const auto& payment : order->payments())
            payment->setWantsPain001ExpressHandling(express);
    }
}

void ZVNOrdersDatasourceController::inSelectedOrderSummarySetAdviceTypeBatchbookingFlag(int row,
                                                                                        int adviceType,
                                                                                        bool batchBooking)
{
    flagPaymentsInSelectedOrderWithBatchbookingFlagAdviceType(row, batchBooking, adviceType);
    reloadRow(row);
}

void ZVNOrdersDatasourceController::flagPaymentsInSelectedOrderWithBatchbookingFlagAdviceType(
    int row, bool batchBooking, int adviceType)
{
    if (!isValidRow(row))
        return;
    rows_[row].summary.insert(ordersListBatchBooking, batchBooking);
    rows_[row].summary.insert(ordersListAdviceType, adviceType);
    if (const OrderPtr& order = rows_[row].order) {
        order->setPain001AdviceType(adviceType);
        order->setWantsPain001BatchBooking(batchBooking);
        for (const auto& payment : order->payments()) {
            payment->setWantsPain001BatchBooking(batchBooking);
            payment->setPain001AdviceType(adviceType); // a kind's mandatory type stays
        }
    }
}

void ZVNOrdersDatasourceController::clearPain001TemporarySettings()
{
    // On the main thread, where the payments live; the list is short.
    for (const Row& row : std::as_const(rows_)) {
        if (!row.order)
            continue;
        for (const auto& payment : row.order->payments())
            payment->clearPain001TemporarySettings();
    }
}

// --- Finalising and taking files off -----------------------------------------------------------------------

void ZVNOrdersDatasourceController::finalizeOrders(const QList<OrderPtr>& orders)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, orders] { finalizeOrdersOnMainThread(orders, createsPdfsForOrders()); },
            Qt::QueuedConnection);
        return;
    }
    finalizeOrdersOnMainThread(orders, createsPdfsForOrders());
}

void ZVNOrdersDatasourceController::finalizeWrittenOrders(const QList<OrderPtr>& orders)
{
    finalizeOrdersOnMainThread(orders, false);
}

// Rows are matched by their order (the grouping's key is the account name), so an export that runs across
// midnight finalises the same orders it listed.
void ZVNOrdersDatasourceController::finalizeOrdersOnMainThread(const QList<OrderPtr>& orders, bool writesPdfs)
{
    QList<Row> remaining = rows_;
    int pdfs = 0;
    for (const OrderPtr& order : orders) {
        if (!order)
            continue;
        for (qsizetype i = remaining.size() - 1; i >= 0; --i) {
            if (remaining[i].order != order)
                continue;
            order->finalizeExport();
            if (writesPdfs && order->writeOrderAsPdf())
                ++pdfs;
            remaining.removeAt(i);
        }
    }
    for (const OrderPtr& order : orders) {
        if (!order)
            continue;
        parser_.removeOrderFromFilesDictionary(order);
        parser_.removeDataForAccount(order->myAccountName());
    }
    setRows(remaining);
    updateUI();
    if (pdfs > 0) {
        const QString folder = QFileInfo(QDir::cleanPath(paymentsExportDirectory())).fileName();
        const QString text = pdfs == 1
                                 ? localizedMiscString(QStringLiteral("pdfFilesCreatedNotificationOne"))
                                       .arg(QString::number(1), folder)
                                 : localizedMiscString(QStringLiteral("pdfFilesCreatedNotificationSeveral"))
                                       .arg(QString::number(pdfs), folder);
        emit userNotificationRequested(
            localizedMiscString(QStringLiteral("dtaEzagExportResultNotificationTitle")), text);
    }
}

void ZVNOrdersDatasourceController::removePaymentsFileOfSelectedOrder()
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this] { removePaymentsFileOfSelectedOrderOnMainThread(); }, Qt::QueuedConnection);
        return;
    }
    removePaymentsFileOfSelectedOrderOnMainThread();
}

void ZVNOrdersDatasourceController::removePaymentsFileOfSelectedOrderOnMainThread()
{
    const FilePtr file = paymentsFileForSelectedOrder();
    if (!file)
        return;
    const QList<OrderPtr> fileOrders = file->orders();
    QList<Row> remaining;
    for (const Row& row : std::as_const(rows_)) {
        if (!fileOrders.contains(row.order))
            remaining.append(row);
    }
    setRows(remaining);
    updateUI();
}

// --- Banks and accounts ------------------------------------------------------------------------------------

void ZVNOrdersDatasourceController::addBankForAccount(const std::shared_ptr<MyAccount>& account)
{
    if (!account)
        return;
    const QString bank = account->shortNameOfConnectionInterfaceID();
    if (bank.isEmpty())
        return;
    const QString contract =
        account->myTelebankingContract().isNull() ? QStringLiteral("") : account->myTelebankingContract();
    auto& contracts = banksAndAccounts_[bank];
    auto it = std::find_if(contracts.begin(), contracts.end(),
                           [&contract](const auto& entry) { return entry.first == contract; });
    if (it == contracts.end())
        it = contracts.insert(contracts.end(), {contract, {}});
    it->second.insert(account->myAccountName());
    const QString number = account->myAccount().isNull() ? QStringLiteral("") : account->myAccount();
    accountsByNumber_.insert(number, account);
}

QString ZVNOrdersDatasourceController::firstAccountNameRemainingForBank(const QString& bank)
{
    auto bankIt = banksAndAccounts_.find(bank);
    if (bankIt == banksAndAccounts_.end())
        return QString();
    auto& contracts = *bankIt;
    if (!contracts.isEmpty() && contracts.first().second.isEmpty())
        contracts.removeFirst();
    if (contracts.isEmpty()) {
        banksAndAccounts_.erase(bankIt);
        return QString();
    }
    // The smallest name, so that the answer does not depend on the set's inner order.
    const QSet<QString>& names = contracts.first().second;
    return *std::min_element(names.cbegin(), names.cend());
}

// --- Read-outs ---------------------------------------------------------------------------------------------

QString ZVNOrdersDatasourceController::ordersTotalForAccount(const QString& accountName) const
{
    Decimal cents;
    for (const Row& row : rows_) {
        if (row.summary.value(ordersListAccountName).toString() == accountName)
            cents = cents + row.summary.value(ordersListTotal).value<Decimal>();
    }
    return formattedAmountString(ordersListTotalInFrancs(QVariant::fromValue(cents)));
}

void ZVNOrdersDatasourceController::displayOrderPreview()
{
    if (isValidRow(selectedRow_))
        emit orderPreviewRequested(selectedRow_);
}
