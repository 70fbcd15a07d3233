/*
 * Builds the payments table with its header and summary line, and ties the user's actions to the
 * model and the stored layout. A header click asks the model to sort, and its paymentsSorted
 * signal brings the arrow up to date. The order and widths the user drags live in the header;
 * currentColumns gathers them and they are saved after a change, but not while setColumns is
 * applying a layout. Selection and model signals renew the summary.
 */
#include "mainwindow/ui/PaymentsTableView.h"

#include "foundation/Localization.h"
#include "foundation/ZVNErrorsReporting.h"
#include "foundation/ZVNFonts.h"
#include "mainwindow/PaymentsTableModel.h"
#include "mainwindow/ui/ImageAndTextCell.h"
#include "mainwindow/ui/ZVNTableView.h"

#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

PaymentsTableView::PaymentsTableView(PaymentsTableModel* model, QWidget* parent)
    : QWidget(parent), model_(model), table_(new ZVNTableView(this)), summary_(new QLabel(this))
{
    Q_ASSERT(model_);
    setObjectName(model_->isCurrentPayments() ? QStringLiteral("currentPaymentsTable")
                                              : QStringLiteral("archivedPaymentsTable"));
    // The model goes in first: setModel creates the selection model that is connected further
    // down. Another setModel would replace it, and the summary would no longer follow the
    // selection.
    table_->setModel(model_);
    table_->setItemDelegateForColumn(0, new ImageAndTextCell(table_));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setAlternatingRowColors(true);
    table_->setShowGrid(false);
    table_->setWordWrap(false);
    table_->setTextElideMode(Qt::ElideRight);
    table_->setTabKeyNavigation(false); // Tab leaves the table, as in every other list
    table_->setFocusPolicy(Qt::StrongFocus);
    table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->verticalHeader()->hide();
    // Six pixels more than the font's height, but at least 20: a height of 12 gives 20, one of 17
    // gives 23.
    table_->verticalHeader()->setDefaultSectionSize(
        std::max(20, QFontMetrics(ZVNFonts::zolVanListFontStandard()).height() + 6));
    table_->setFont(ZVNFonts::zolVanListFontStandard());

    QHeaderView* header = table_->horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setSortIndicatorShown(true);
    // A section of -1 shows no arrow until showSortIndicator finds a sorted column.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(18);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QHeaderView::customContextMenuRequested, this, &PaymentsTableView::showColumnChooser);
    connect(header, &QHeaderView::sectionClicked, this, [this](int logical) {
        const QString identifier = model_->identifierAtColumn(logical);
        if (!identifier.isEmpty())
            model_->didClickColumnWithIdentifier(identifier);
    });
    connect(header, &QHeaderView::sectionResized, this, &PaymentsTableView::columnResized);
    connect(header, &QHeaderView::sectionMoved, this, [this] { columnsRearranged(); });

    summary_->setObjectName(QStringLiteral("summaryField"));
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    summary_->setContentsMargins(8, 4, 8, 4);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(table_, 1);
    layout->addWidget(summary_);
    setFocusProxy(table_);

    // The view removes no rows itself; the model decides whether its payments may be deleted and
    // does it.
    table_->setDeleteSelectedRowsHandler([this](const QList<int>& rows) {
        if (model_->canDeleteRows())
            model_->deleteSelectedRows(rows);
    });
    connect(table_, &ZVNTableView::clickedRow, this, &PaymentsTableView::clickedRow);
    connect(table_, &ZVNTableView::codeLineRequested, this, &PaymentsTableView::codeLineRequested);
    // The summary is renewed before the signal goes out, so listeners find it up to date.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        updateSummaryField();
        emit selectionChanged();
    });
    // The slip container follows a sort through the model's layoutChanged.
    connect(model_, &PaymentsTableModel::paymentsSorted, this, &PaymentsTableView::showSortIndicator);
    connect(model_, &QAbstractItemModel::modelReset, this, &PaymentsTableView::updateSummaryField);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &PaymentsTableView::updateSummaryField);
    connect(model_, &QAbstractItemModel::dataChanged, this, &PaymentsTableView::updateSummaryField);
    updateSummaryField();
}

PaymentsTableLayoutStore& PaymentsTableView::layoutStore() const
{
    // A store set on this view takes precedence over the shared preferences.
    return store_ ? *store_ : PaymentsTableLayoutStore::sharedPreferencesStore();
}

PaymentsTableLayoutStore::Table PaymentsTableView::storedTable() const
{
    return model_->isCurrentPayments() ? PaymentsTableLayoutStore::Table::CurrentPayments
                                       : PaymentsTableLayoutStore::Table::ArchivedPayments;
}

// --- Columns
// -------------------------------------------------------------------------------------------------

PaymentColumnList PaymentsTableView::currentColumns() const
{
    PaymentColumnList out;
    const QHeaderView* header = table_->horizontalHeader();
    const PaymentColumnList& columns = model_->columns();
    // Walks the header from left to right, so the result has the order the user sees: columns A,
    // B, C with C dragged to the front give C, A, B. The width is the header's, since a drag does
    // not write it to the model here.
    for (int visual = 0; visual < columns.size(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical < 0 || logical >= columns.size())
            continue;
        PaymentColumn column = columns.at(logical);
        column.width = header->sectionSize(logical);
        out.append(column);
    }
    return out;
}

void PaymentsTableView::setColumns(const PaymentColumnList& columns)
{
    // resizeSection comes back through columnResized; without this flag each step would save a
    // half-applied layout and bound the widths again.
    applyingColumns_ = true;
    model_->setColumns(columns);
    QHeaderView* header = table_->horizontalHeader();
    // Read back from the model, so that each index matches the header's logical section.
    const PaymentColumnList& shown = model_->columns();
    for (int column = 0; column < shown.size(); ++column)
        header->resizeSection(column, int(std::lround(shown.at(column).width)));
    applyingColumns_ = false;
    showSortIndicator();
}

void PaymentsTableView::restoreTableColumnsFromPreferences()
{
    PaymentsTableLayoutStore& store = layoutStore();
    QString error;
    // An error is only reported; the columns that restoredColumns returned are applied all the
    // same.
    setColumns(PaymentColumns::restoredColumns(store.wantedTableColumns(storedTable()), &error));
    if (!error.isEmpty())
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            error, "-[ZVNViewController restoreTableColumnsFromPreferences]");
    // The sort is loaded after the columns, and the arrow drawn again, because setColumns drew it
    // from the descriptor held before. The stored sort is read without naming a table, unlike the
    // columns.
    model_->loadSortDescriptor(store.columnsSort());
    showSortIndicator();
}

void PaymentsTableView::saveTableColumnsPreferences()
{
    layoutStore().setWantedTableColumns(storedTable(),
                                        PaymentColumns::dictionariesForColumns(currentColumns()));
}

void PaymentsTableView::handleExtraColumns(const QStringList& optionalIdentifiers)
{
    // Starting from currentColumns hands over the user's order and widths. The save below has to
    // be explicit, because setColumns suppresses the automatic one.
    setColumns(PaymentColumns::columnsWithExtraColumns(currentColumns(), optionalIdentifiers));
    model_->loadSortDescriptor(layoutStore().columnsSort());
    saveTableColumnsPreferences();
}

QList<int> PaymentsTableView::indexesOfCurrentMyAccountsColumns() const
{
    // These are positions from left to right as shown, not model columns; they differ once a
    // column has been dragged.
    QList<int> positions;
    const PaymentColumnList columns = currentColumns();
    for (int position = 0; position < columns.size(); ++position)
        if (PaymentColumns::myAccountColumnIdentifiers().contains(columns.at(position).identifier))
            positions.append(position);
    return positions;
}

void PaymentsTableView::columnResized(int logical, int oldSize, int newSize)
{
    Q_UNUSED(oldSize);
    if (applyingColumns_ || logical < 0 || logical >= model_->columns().size())
        return;
    const PaymentColumn& column = model_->columns().at(logical);
    // With a minimum of 40, a drag to 25 sets the section to 40. That calls this slot again with
    // 40, which is within bounds, and only that second pass saves.
    const int bounded = int(std::clamp(double(newSize), column.minWidth, column.maxWidth));
    if (bounded != newSize) {
        table_->horizontalHeader()->resizeSection(logical, bounded); // comes back here within bounds
        return;
    }
    columnsRearranged();
}

void PaymentsTableView::columnsRearranged()
{
    table_->horizontalHeader()->viewport()->update();
    // Either flag marks changes that do not come from the user, which must not overwrite the
    // stored layout.
    if (!applyingColumns_ && !loadingInitially_)
        saveTableColumnsPreferences();
}

void PaymentsTableView::showColumnChooser(const QPoint& position)
{
    QMenu menu(this);
    const QStringList shown = model_->currentColumnIdentifiers();
    for (const QString& identifier : PaymentColumns::allIdentifiers()) {
        QAction* action = menu.addAction(PaymentColumns::localizedTitle(identifier));
        action->setCheckable(true);
        action->setChecked(shown.contains(identifier));
        action->setData(identifier);
        // Permanent columns are listed but cannot be switched off.
        action->setEnabled(!PaymentColumns::permanentColumnIdentifiers().contains(identifier));
    }
    QAction* chosen = menu.exec(table_->horizontalHeader()->viewport()->mapToGlobal(position));
    if (!chosen)
        return;
    // Collected from the columns shown, without the permanent ones, as handleExtraColumns expects
    // only optional identifiers.
    QStringList optional;
    for (const PaymentColumn& column : currentColumns())
        if (!PaymentColumns::permanentColumnIdentifiers().contains(column.identifier))
            optional.append(column.identifier);
    const QString identifier = chosen->data().toString();
    // Qt has already toggled the action when exec returns, so isChecked is the state wanted: a
    // column just ticked is appended, one just unticked removed.
    if (chosen->isChecked())
        optional.append(identifier);
    else
        optional.removeAll(identifier);
    // This table is changed and saved first; the signal then tells others the same list.
    handleExtraColumns(optional);
    emit optionalColumnsChosen(optional);
}

// --- Rows
// ----------------------------------------------------------------------------------------------------

PaymentList PaymentsTableView::selectedPayments() const
{
    const QList<int> rows = table_->selectedRows();
    // Testing the last row stands for all of them, which relies on selectedRows being ascending.
    // With 3 payments left, a selection of rows 1 and 3 gives an empty list, not a part of it.
    if (rows.isEmpty() || rows.last() >= model_->rowCount())
        return {};
    return model_->paymentsAtRows(rows);
}

void PaymentsTableView::selectPayment(const std::shared_ptr<Payment>& payment)
{
    const int row = model_->rowOfPayment(payment.get());
    // A payment not in this table leaves selection, scroll position and focus as they are.
    if (row < 0)
        return;
    table_->selectRow(row);
    table_->scrollTo(model_->index(row, 0));
    table_->setFocus(Qt::OtherFocusReason);
}

void PaymentsTableView::deselectAll()
{
    table_->clearSelection();
}

void PaymentsTableView::reloadSelectedRows()
{
    model_->reloadRows(table_->selectedRows());
}

// --- Sorting
// -------------------------------------------------------------------------------------------------

void PaymentsTableView::sortTableViewWithSelection(bool keepSelection)
{
    model_->sortPayments(); // the selection follows its payments
    if (!keepSelection)
        table_->clearSelection();
}

void PaymentsTableView::showSortIndicator()
{
    QHeaderView* header = table_->horizontalHeader();
    const QString identifier = model_->effectiveSortIdentifier();
    const int column = model_->columnOfIdentifier(identifier);
    // No arrow is shown when the sorted column is hidden or the sort is by status.
    if (column < 0 || identifier == QLatin1String("status")) {
        header->setSortIndicator(-1, Qt::AscendingOrder);
        return;
    }
    header->setSortIndicator(column, model_->sortDescriptor()->isDescendingSort ? Qt::DescendingOrder
                                                                                : Qt::AscendingOrder);
}

void PaymentsTableView::updateSummaryField()
{
    // With nothing selected the model receives an empty list and chooses the text for that case.
    summary_->setText(model_->summaryString(table_->selectedRows()));
}
