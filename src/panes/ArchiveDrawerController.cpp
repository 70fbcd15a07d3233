#include "panes/ArchiveDrawerController.h"

#include "binder/ZVNData.h"
#include "foundation/Localization.h"
#include "model/MyAccount.h"
#include "model/Payment.h"
#include "panes/ArchiveDrawerHost.h"
#include "panes/ArchiveDrawerOrdersController.h"
#include "platform/NotificationCenter.h"

#include <QItemSelectionModel>
#include <algorithm>

ArchiveDrawerController::ArchiveDrawerController(ArchiveDrawerHost& host, QObject* parent)
    : QAbstractListModel(parent), host_(host), selection_(new QItemSelectionModel(this, this)),
      orders_(std::make_unique<ArchiveDrawerOrdersController>(host))
{
    connect(selection_, &QItemSelectionModel::selectionChanged, this, [this] {
        if (!quiet_)
            tableViewSelectionDidChange();
    });
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(QStringLiteral("ZVNGraphDataShouldBeResetNotification"), nullptr, this,
                       [this](const Notification&) { setupDatasources(); });
    center.addObserver(QStringLiteral("ZVNBeneficiariesShouldBeUpdatedNotification"), nullptr, this,
                       [this](const Notification&) { setupDatasourcesForBenefeficiaries(); });
    center.addObserver(QStringLiteral("ZVNGroupsShouldBeUpdatedNotification"), nullptr, this,
                       [this](const Notification&) { setupDatasourcesForBenefeficiaries(); });
    center.addObserver(QStringLiteral("ZVNOrdersListShouldBeSortedNotification"), nullptr, this,
                       [this](const Notification&) { setupOrdersDatasource(); });
    center.addObserver(QStringLiteral("ZVNOrdersListDatasourceShouldBeUpdatedNotification"), nullptr, this,
                       [this](const Notification&) { setupOrdersDatasource(); });
}

ArchiveDrawerController::~ArchiveDrawerController() = default;

// --- Archive type ------------------------------------------------------------------------------------------

int ArchiveDrawerController::tagOfSelectedArchiveType() const
{
    return host_.selectedArchiveType();
}

QString ArchiveDrawerController::currentDrawersControllerName() const
{
    switch (tagOfSelectedArchiveType()) {
    case 1:
        return QStringLiteral("archiveDrawerBeneficiariesController");
    case 3:
        return QStringLiteral("archiveDrawerGroupsController");
    case 4:
        return QStringLiteral("archiveDrawerMyAccountsController");
    default:
        return QStringLiteral("archiveDrawerOrdersController");
    }
}

QString ArchiveDrawerController::identifierOfCurrentDrawerController() const
{
    switch (tagOfSelectedArchiveType()) {
    case 1:
        return QStringLiteral("archiveDrawerBeneficiaries");
    case 3:
        return QStringLiteral("archiveDrawerGroups");
    case 4:
        return QStringLiteral("archiveDrawerMyAccounts");
    default:
        return QStringLiteral("archiveDrawerOrders");
    }
}

void ArchiveDrawerController::displayArchivesSubsetWithTag(int tag)
{
    host_.displayAllPaymentsInChosenYearCurrencyAndQuarter();
    if (tag == 1 || tag == 3)
        setupDatasourcesForBenefeficiaries();
    else if (tag == 4)
        setupAccountsDatasource();
    else
        setupOrdersDatasource();
    // The graph of the former type's choice would stay: the new list starts without a choice, and the own
    // accounts have a graph of their own.
    displayTheGoodGraph();
}

// --- Rows --------------------------------------------------------------------------------------------------

void ArchiveDrawerController::resetRows(const std::function<void()>& change)
{
    const bool wasQuiet = quiet_;
    quiet_ = true;
    beginResetModel();
    change();
    endResetModel();
    selection_->clearSelection();
    quiet_ = wasQuiet;
}

QStringList ArchiveDrawerController::allBenGroupsNames() const
{
    const ZVNData* data = host_.zvnData();
    if (!data)
        return {};
    QStringList names;
    if (data->doUnfiledBeneficiariesExist()) {
        const QString unfiled = localizedUnfiledGroupName();
        names << (unfiled.isEmpty() ? QStringLiteral("unfiled") : unfiled);
    }
    return names + data->allBenGroupsNames();
}

void ArchiveDrawerController::setupDatasourcesForBenefeficiaries()
{
    const ZVNData* data = host_.zvnData();
    resetRows([&] {
        allBeneficiaries_ = data ? data->allBeneficiariesNames() : QStringList();
        beneficiaries_ = allBeneficiaries_;
        searchText_.clear();
        groups_ = allBenGroupsNames();
    });
    emit searchTextShouldBeShown(QString());
}

void ArchiveDrawerController::setupAccountsDatasource()
{
    const ZVNData* data = host_.zvnData();
    resetRows([&] {
        myAccounts_.clear();
        if (!data)
            return;
        for (const auto& account : data->allMyAccounts())
            if (account && !account->isInactive())
                myAccounts_ << std::make_pair(account->myAccountName(), account->myIBAN());
    });
}

void ArchiveDrawerController::setupOrdersDatasource()
{
    // Only a list that shows the orders is reset: a new year behind a list of beneficiaries or groups must
    // not take away the row the user just picked.
    const int type = tagOfSelectedArchiveType();
    if (type == 2 || type == 0)
        resetRows([&] { orders_->setupDatasource(listWidth_); });
    else
        orders_->setupDatasource(listWidth_);
}

void ArchiveDrawerController::setupDatasources()
{
    setupDatasourcesForBenefeficiaries();
    setupAccountsDatasource();
    setupOrdersDatasource();
}

void ArchiveDrawerController::clearDatasource()
{
    resetRows([&] {
        allBeneficiaries_.clear();
        beneficiaries_.clear();
        groups_.clear();
        myAccounts_.clear();
        orders_->clearDatasource();
    });
}

void ArchiveDrawerController::reloadTableView()
{
    resetRows([] {});
}

void ArchiveDrawerController::setListWidth(double width)
{
    if (qFuzzyCompare(width, listWidth_))
        return;
    listWidth_ = width;
    const QList<int> selected = selectedRowIndexes();
    const int type = tagOfSelectedArchiveType();
    if (type == 1 || type == 3 || type == 4)
        return;
    setupOrdersDatasource();
    selectRowsQuietly(selected);
}

int ArchiveDrawerController::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    switch (tagOfSelectedArchiveType()) {
    case 1:
        return int(beneficiaries_.size());
    case 3:
        return int(groups_.size());
    case 4:
        return int(myAccounts_.size());
    default:
        return int(orders_->rows().size());
    }
}

QVariant ArchiveDrawerController::data(const QModelIndex& index, int role) const
{
    const int row = index.row();
    if (!index.isValid() || row < 0 || row >= rowCount())
        return {};
    const int type = tagOfSelectedArchiveType();
    if (type == 1 || type == 3) {
        const QString name = type == 1 ? beneficiaries_.at(row) : groups_.at(row);
        return role == Qt::DisplayRole || role == FullTitleRole ? QVariant(name) : QVariant();
    }
    if (type == 4) {
        const auto& account = myAccounts_.at(row);
        if (role == Qt::DisplayRole)
            return account.first;
        if (role == Qt::ToolTipRole || role == FullTitleRole)
            return account.second.isEmpty() ? account.first
                                            : account.first + QStringLiteral("\n") + account.second;
        return {};
    }
    const ArchiveDrawerOrdersController::Row& order = orders_->rows().at(row);
    switch (role) {
    case Qt::DisplayRole:
        return order.title;
    case Qt::ToolTipRole:
    case FullTitleRole:
        return order.plainTitle;
    case TabStopsRole:
        return QVariant::fromValue(orders_->tabStops());
    case OrderNumberRole:
        return order.number;
    default:
        return {};
    }
}

QStringList ArchiveDrawerController::rowTitles() const
{
    QStringList titles;
    for (int row = 0; row < rowCount(); ++row)
        titles << data(index(row, 0)).toString();
    return titles;
}

void ArchiveDrawerController::controlTextDidChange(const QString& text)
{
    resetRows([&] {
        searchText_ = text;
        if (text.isEmpty()) {
            beneficiaries_ = allBeneficiaries_;
            return;
        }
        beneficiaries_.clear();
        const QString wanted = text.toLower();
        for (const QString& name : std::as_const(allBeneficiaries_))
            if (name.toLower().contains(wanted))
                beneficiaries_ << name;
    });
}

// --- Selection ---------------------------------------------------------------------------------------------

QList<int> ArchiveDrawerController::selectedRowIndexes() const
{
    QList<int> rows;
    for (const QModelIndex& index : selection_->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ArchiveDrawerController::selectRowsQuietly(const QList<int>& rows)
{
    const bool wasQuiet = quiet_;
    quiet_ = true;
    QItemSelection selection;
    for (int row : rows)
        if (row >= 0 && row < rowCount())
            selection.select(index(row, 0), index(row, 0));
    selection_->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    quiet_ = wasQuiet;
}

void ArchiveDrawerController::deselectAllInDrawersTableView()
{
    selectRowsQuietly({});
}

void ArchiveDrawerController::tableViewSelectionDidChange()
{
    const int type = tagOfSelectedArchiveType();
    const QList<int> rows = selectedRowIndexes();
    if (type == 4) {
        host_.myAccountSelected(rows.size() == 1 ? myAccounts_.at(rows.first()).first
                                                 : QStringLiteral("all"));
    } else if (rows.isEmpty()) {
        host_.displayAllPaymentsInChosenYearCurrencyAndQuarter();
    } else if (type == 1 && !searchText_.isEmpty()) {
        // A pick from the filtered names: the whole list again, the name picked still selected.
        const QString name = beneficiaries_.value(rows.last());
        controlTextDidChange(QString());
        emit searchTextShouldBeShown(QString());
        const int row = int(beneficiaries_.indexOf(name));
        selectRowsQuietly({row});
        emit scrollToRowRequested(row);
        host_.archiveTypeSelected(1);
    } else {
        host_.archiveTypeSelected(type == 1 || type == 3 ? type : 2);
    }
    host_.deselectArchivedPayments();
    displayTheGoodGraph();
}

QVariantList ArchiveDrawerController::selectedArchiveRows(int archiveType) const
{
    QVariantList values;
    if (archiveType != tagOfSelectedArchiveType() && !(archiveType == 2 && tagOfSelectedArchiveType() == 0))
        return values;
    for (int row : selectedRowIndexes()) {
        if (archiveType == 1)
            values << beneficiaries_.at(row);
        else if (archiveType == 3)
            values << groups_.at(row);
        else if (archiveType == 2)
            values << orders_->rows().at(row).number;
    }
    return values;
}

QVariant ArchiveDrawerController::currentElement() const
{
    const QList<int> rows = selectedRowIndexes();
    if (rows.size() != 1 || rows.first() >= rowCount())
        return {};
    const int type = tagOfSelectedArchiveType();
    if (type == 4)
        return myAccounts_.at(rows.first()).first;
    if (type == 1 || type == 3)
        return data(index(rows.first(), 0));
    return orders_->rows().at(rows.first()).number;
}

void ArchiveDrawerController::selectSubItemForType(qint64 number, int type)
{
    if (type != 2)
        return;
    const int row = orders_->indexOfOrderWithNumber(number);
    if (row < 0 || row >= rowCount()) {
        deselectAllInDrawersTableView();
        return;
    }
    // Reported like a click, so the archived list narrows to the order.
    selection_->select(index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    emit scrollToRowRequested(row);
}

void ArchiveDrawerController::selectOrderWithNumbers(const QList<qint64>& numbers)
{
    if (numbers.isEmpty() || numbers == QList<qint64>{-1})
        return;
    const int type = tagOfSelectedArchiveType();
    if (type != 0 && type != 2)
        return;
    QList<int> rows = orders_->rowsOfOrderNumbers(numbers);
    std::sort(rows.begin(), rows.end());
    // The list redisplays while the user's own click is still being reported: that selection stays as is.
    if (rows != selectedRowIndexes())
        selectRowsQuietly(rows);
}

void ArchiveDrawerController::showOrderWithOrderNumber(qint64 number)
{
    orders_->showOrderWithOrderNumber(number);
    setupOrdersDatasource();
    selectSubItemForType(number, 2);
}

bool ArchiveDrawerController::showOrderForPayment()
{
    const QList<std::shared_ptr<Payment>> selected = host_.selectedArchivedPayments();
    if (selected.size() != 1 || !selected.first())
        return false;
    const std::shared_ptr<Payment> payment = selected.first();
    // A payment that never went out in an order has none to show: the unknown-order path tells so.
    showOrderWithOrderNumber(payment->orderNumber().value_or(-1));
    host_.selectArchivedPayment(payment);
    return true;
}

void ArchiveDrawerController::showLastOrderForAccount(const QString& account)
{
    if (const std::optional<qint64> number = orders_->lastOrderNumberForAccount(account))
        showOrderWithOrderNumber(*number);
}

void ArchiveDrawerController::deleteSelectedRowsInTableView()
{
    const int type = tagOfSelectedArchiveType();
    if (type != 1 && type != 3)
        return;
    const QList<int> rows = selectedRowIndexes();
    if (rows.isEmpty())
        return;
    const QString name = data(index(rows.first(), 0)).toString();
    if (type == 3 && rows.first() == 0 && host_.zvnData() && host_.zvnData()->doUnfiledBeneficiariesExist()) {
        // The unfiled group is no group of the binder: nothing to delete.
        host_.beep();
        return;
    }
    resetRows([&] {
        if (type == 1) {
            beneficiaries_.removeAt(rows.first());
            allBeneficiaries_.removeAll(name);
        } else {
            groups_.removeAt(rows.first());
        }
    });
    // The beneficiaries pane deletes it from the binder as one undo step.
    NotificationCenter::defaultCenter().post(type == 1
                                                 ? QStringLiteral("ZVNBeneficiaryShouldBeDeletedNotification")
                                                 : QStringLiteral("ZVNBenGroupShouldBeDeletedNotification"),
                                             nullptr, {{QStringLiteral("name"), name}});
    host_.setTagForWantedGraph(type);
    displayArchivesSubsetWithTag(type);
}

// --- Graph -------------------------------------------------------------------------------------------------

int ArchiveDrawerController::tagOfNeededGraph() const
{
    const int type = tagOfSelectedArchiveType();
    if (type == 4)
        return 4;
    return selectedRowIndexes().size() == 1 ? type : 0;
}

QString ArchiveDrawerController::graphSlipNameForTag(int tag)
{
    switch (tag) {
    case 1:
        return QStringLiteral("GraphForBeneficiaries");
    case 3:
        return QStringLiteral("GraphForGroups");
    case 4:
        return QStringLiteral("GraphForMyAccounts");
    default:
        return QStringLiteral("GraphForAll");
    }
}

QString ArchiveDrawerController::graphSlipNameForActiveArchive() const
{
    return graphSlipNameForTag(tagOfNeededGraph());
}

void ArchiveDrawerController::displayTheGoodGraph()
{
    host_.displayTheGoodGraph(graphSlipNameForActiveArchive());
}
