/*
 * Shows the orders of a ZVNOrdersDatasourceController, which serves as the table's model and also
 * keeps the selected row. Selection runs both ways: a choice in the table goes through
 * selectionChangedInTable to the controller, while selectionShouldChange or a model reset comes
 * back through selectRow. The flag followingController_ keeps the second path from feeding the
 * first. The button takes its enabled state from the controller and sends its clicks there.
 */
#include "mainwindow/ui/ZVNOrdersListView.h"

#include "foundation/Localization.h"
#include "mainwindow/ZVNOrdersDatasourceController.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

ZVNOrdersListView::ZVNOrdersListView(ZVNOrdersDatasourceController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller)
{
    setObjectName(QStringLiteral("ordersListView"));
    ordersTableView_ = new QTableView(this);
    ordersTableView_->setObjectName(QStringLiteral("ordersTableView"));
    ordersTableView_->setModel(&controller_);
    ordersTableView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    ordersTableView_->setSelectionMode(QAbstractItemView::SingleSelection);
    ordersTableView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ordersTableView_->setAlternatingRowColors(true);
    ordersTableView_->setShowGrid(false);
    ordersTableView_->setWordWrap(false);
    ordersTableView_->verticalHeader()->hide();
    ordersTableView_->setAccessibleName(localizedMiscString(QStringLiteral("ordersListAccessibleName")));
    QHeaderView* header = ordersTableView_->horizontalHeader();
    header->setHighlightSections(false);
    // One width for each of columns 0 to 7. The loop runs to the model's column count, so a column
    // added there needs a width here too.
    static const int widths[] = {160, 100, 80, 150, 200, 140, 70, 100};
    for (int column = 0; column < controller_.columnCount(); ++column)
        header->resizeSection(column, widths[column]);
    header->setSectionResizeMode(
        ZVNOrdersDatasourceController::columnForIdentifier(QStringLiteral("pain001FileName")),
        QHeaderView::Stretch);

    displayOrderButton_ =
        new QPushButton(localizedMiscString(QStringLiteral("ordersListPreviewButton")), this);
    displayOrderButton_->setObjectName(QStringLiteral("displayOrderButton"));
    displayOrderButton_->setEnabled(controller_.isPreviewEnabled());

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    buttons->addWidget(displayOrderButton_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(ordersTableView_, 1);
    layout->addLayout(buttons);

    // The selection model exists only once setModel has run, and another setModel would replace it
    // and leave this connection on the old one.
    connect(ordersTableView_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ZVNOrdersListView::selectionChangedInTable);
    connect(&controller_, &ZVNOrdersDatasourceController::selectionShouldChange, this,
            &ZVNOrdersListView::selectRow);
    connect(&controller_, &ZVNOrdersDatasourceController::previewEnabledChanged, displayOrderButton_,
            &QPushButton::setEnabled);
    // A reset empties the table's selection, so the controller's row is selected again.
    connect(&controller_, &QAbstractItemModel::modelReset, this,
            [this] { selectRow(controller_.selectedRow()); });
    connect(displayOrderButton_, &QPushButton::clicked, &controller_,
            &ZVNOrdersDatasourceController::displayOrderPreview);
    selectRow(controller_.selectedRow());
}

void ZVNOrdersListView::selectRow(int row)
{
    // The table emits selectionChanged during the calls below; the flag makes
    // selectionChangedInTable ignore it.
    followingController_ = true;
    // With three orders, rows 0 to 2 are selected, while -1 or 3 clears the selection.
    if (row >= 0 && row < controller_.rowCount())
        ordersTableView_->selectRow(row);
    else
        ordersTableView_->clearSelection();
    followingController_ = false;
}

void ZVNOrdersListView::selectionChangedInTable()
{
    if (followingController_)
        return;
    // Single selection gives at most one row; -1 tells the controller that there is none.
    const QModelIndexList rows = ordersTableView_->selectionModel()->selectedRows();
    controller_.setSelectedRow(rows.isEmpty() ? -1 : rows.first().row());
}
