/*
 * Divides a vertical splitter between the outline and the balances list and keeps the list in one
 * of two states. Each change of state sets the list's visibility, the divider, the stored
 * preference and the toggle button together. The toggle goes by the height on screen, whereas
 * start, notification, reload and resize go by the preference.
 */
#include "panes/ui/ZVNSplitViewController.h"

#include "panes/ZVNAccountsBalances.h"
#include "panes/ui/ZVNAccountsBalancesView5Controller.h"
#include "platform/NotificationCenter.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

ZVNSplitViewController::ZVNSplitViewController(QWidget* outline, ZVNAccountsBalancesView5Controller* balances,
                                               std::function<bool()> expanded,
                                               std::function<void(bool)> setExpanded, QWidget* parent)
    : QSplitter(Qt::Vertical, parent), balances_(balances), expanded_(std::move(expanded)),
      setExpanded_(std::move(setExpanded))
{
    setObjectName(QStringLiteral("balancesSplitView"));
    setChildrenCollapsible(false);
    // QSplitter takes ownership of both widgets, so balances_ stays valid as the splitter's child.
    // The order added gives the indexes for the stretch factors and for setSizes.
    addWidget(outline);
    addWidget(balances_);
    balances_->setMinimumHeight(ZVNAccountsBalances::collapsedHeight);
    // Extra height goes to the outline; the balances list does not stretch.
    setStretchFactor(0, 1);
    setStretchFactor(1, 0);
    connect(balances_, &ZVNAccountsBalancesView5Controller::toggleClicked, this,
            &ZVNSplitViewController::toggle);
    NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("ZVNAccountsBalancesShouldBeExpandedOrCollapsedNotification"), nullptr, this,
        [this](const Notification&) { dealExpansion(); });
    // Put off to the event loop, since the splitter has no final height yet while it is being
    // built.
    QTimer::singleShot(0, this, &ZVNSplitViewController::dealExpansion);
}

bool ZVNSplitViewController::isExpanded() const
{
    // Reads the real height, so a divider dragged by hand counts as well.
    return ZVNAccountsBalances::isExpandedHeight(balances_->height());
}

void ZVNSplitViewController::toggle()
{
    if (isExpanded())
        collapseForced();
    else
        expandForced();
}

void ZVNSplitViewController::expandForced()
{
    // The handle takes part of the height, and only the rest can be shared out.
    const int total = height() - handleWidth();
    const int rowHeight = balances_->accountsTableView().verticalHeader()->defaultSectionSize();
    // An empty list still gets the room of one row.
    const int rows = qMax(1, int(balances_->zvn5AccountsInfos().size()));
    const int divider = qMax(0, ZVNAccountsBalances::expandedDividerPosition(total, rows, rowHeight));
    balances_->setListShown(true);
    setSizes({divider, total - divider});
    if (setExpanded_)
        setExpanded_(true);
    balances_->toggleButton().setChecked(false);
    balances_->toggleButton().setArrowType(Qt::DownArrow);
}

void ZVNSplitViewController::collapseForced()
{
    const int total = height() - handleWidth();
    balances_->setListShown(false);
    setSizes({total - ZVNAccountsBalances::collapsedHeight, ZVNAccountsBalances::collapsedHeight});
    if (setExpanded_)
        setExpanded_(false);
    balances_->toggleButton().setChecked(true);
    balances_->toggleButton().setArrowType(Qt::UpArrow);
}

void ZVNSplitViewController::dealExpansion()
{
    // Without a reader for the preference the list is collapsed.
    if (expanded_ && expanded_())
        expandForced();
    else
        collapseForced();
}

void ZVNSplitViewController::setupDatasource()
{
    // The list has to be rebuilt first, because expandForced sizes the pane by its number of rows.
    balances_->setupDatasource();
    dealExpansion();
}

void ZVNSplitViewController::resizeEvent(QResizeEvent* event)
{
    QSplitter::resizeEvent(event);
    // The pane keeps its state for the new size: expanded to its rows, or folded to its header.
    const bool expanded = expanded_ && expanded_();
    // Runs after the splitter has finished its own layout, which could otherwise override the
    // sizes. With this as the context, the call is dropped if the splitter is destroyed first.
    QTimer::singleShot(0, this, [this, expanded] { expanded ? expandForced() : collapseForced(); });
}
