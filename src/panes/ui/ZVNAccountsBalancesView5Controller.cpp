/*
 * Lists the accounts with their balance, its date and an arrow that asks for a refresh. Each
 * rebuild takes a snapshot of the binder's accounts, lets the balance source turn it into infos_,
 * and fills the table from that list, so table row and list index stay the same number.
 * Notifications start a rebuild or show and hide the busy bar. A refresh only calls the handler
 * that was set; new figures appear with the next rebuild.
 */
#include "panes/ui/ZVNAccountsBalancesView5Controller.h"

#include "binder/ZVNData.h"
#include "foundation/Localization.h"
#include "platform/NotificationCenter.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// The default source factory is set before the body runs, because the constructor ends with a
// first rebuild that already uses it.
ZVNAccountsBalancesView5Controller::ZVNAccountsBalancesView5Controller(DataProvider data, QWidget* parent)
    : QWidget(parent), data_(std::move(data)), sourceFactory_(&ZVNAccountsBalances::storeSourceFor)
{
    setObjectName(QStringLiteral("accountsBalances"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* header = new QWidget(this);
    header->setFixedHeight(ZVNAccountsBalances::headerHeight);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(8, 0, 4, 0);
    title_ = new QLabel(localizedMiscString(QStringLiteral("AccountsBalancesTitle")), header);
    title_->setObjectName(QStringLiteral("balancesTitle"));
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    toggle_ = new QToolButton(header);
    toggle_->setObjectName(QStringLiteral("toggleLoupe"));
    toggle_->setCheckable(true);
    toggle_->setAutoRaise(true);
    toggle_->setToolTip(localizedMiscString(QStringLiteral("balancesToggleTooltip")));
    toggle_->setAccessibleName(localizedMiscString(QStringLiteral("balancesToggleTooltip")));
    connect(toggle_, &QToolButton::clicked, this, &ZVNAccountsBalancesView5Controller::toggleClicked);
    headerLayout->addWidget(title_, 1);
    headerLayout->addWidget(toggle_);
    layout->addWidget(header);

    // Narrow as the pane is, each row stacks the name over the date, the amount beside them.
    table_ = new QTableWidget(0, 3, this);
    table_->setObjectName(QStringLiteral("accountsTableView"));
    table_->horizontalHeader()->hide();
    table_->verticalHeader()->hide();
    table_->setShowGrid(false);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setFocusPolicy(Qt::NoFocus); // the arrows take the focus, one by one
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setWordWrap(false);
    table_->setTextElideMode(Qt::ElideMiddle);
    // The name column takes the width left over by the amount and the arrow, which are as wide as
    // their contents; long names are cut in the middle.
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < 3; ++column)
        table_->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    // Room for the two stacked lines and 8 pixels of space: with a line spacing of 16 a row is 2 *
    // 16 + 8 = 40 pixels high. wantedHeight counts with the same value.
    table_->verticalHeader()->setDefaultSectionSize(2 * table_->fontMetrics().lineSpacing() + 8);
    layout->addWidget(table_, 1);
    empty_ = new QLabel(localizedMiscString(QStringLiteral("balancesNoAccount")), this);
    empty_->setObjectName(QStringLiteral("balancesEmpty"));
    empty_->setWordWrap(true);
    empty_->setMargin(8);
    empty_->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(empty_);

    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Rebuilt on the next turn of the event loop, once for a burst of notifications.
    center.addObserver(QStringLiteral("ZVNAccountsBalancesShouldBeUpdatedNotification"), nullptr, this,
                       [this](const Notification&) {
                           if (rebuildQueued_)
                               return;
                           rebuildQueued_ = true;
                           QTimer::singleShot(0, this, [this] {
                               // Cleared before the rebuild, so a notification that arrives during
                               // it queues another one instead of being lost.
                               rebuildQueued_ = false;
                               setupDatasource();
                           });
                       });
    center.addObserver(QStringLiteral("ZVNBankEntriesReparsingSpinnerShouldBeDisplayed"), nullptr, this,
                       [this](const Notification&) { displaySpinner(); });
    center.addObserver(QStringLiteral("ZVNBankEntriesReparsingSpinnerShouldBeHidden"), nullptr, this,
                       [this](const Notification&) { hideSpinner(); });
    setupDatasource();
}

ZVNAccountsBalancesView5Controller::~ZVNAccountsBalancesView5Controller() = default;

void ZVNAccountsBalancesView5Controller::setBalanceSourceFactory(
    std::function<ZVNAccountsBalances::BalanceSource(const ZVNData&)> factory)
{
    // The rows shown came from the earlier factory, so they are rebuilt at once. An empty factory
    // is allowed and gives an empty list.
    sourceFactory_ = std::move(factory);
    setupDatasource();
}

// Needs no rebuild, because the handler is looked up at each click; until one is set the arrows do
// nothing.
void ZVNAccountsBalancesView5Controller::setRefreshHandler(std::function<void(const QString&)> handler)
{
    refresh_ = std::move(handler);
}

void ZVNAccountsBalancesView5Controller::setupDatasource()
{
    // The provider is asked at every rebuild, so a change of binder is picked up. Without a
    // provider or a binder the list ends up empty and the label takes the table's place.
    ZVNData* data = data_ ? data_() : nullptr;
    // The snapshot is taken here, on the main thread; the source answers by IBAN.
    const QList<ZVNAccountsBalances::AccountSnapshot> accounts =
        data ? ZVNAccountsBalances::snapshotOf(*data) : QList<ZVNAccountsBalances::AccountSnapshot>();
    infos_ = data && sourceFactory_ ? ZVNAccountsBalances::infosFor(accounts, sourceFactory_(*data))
                                    : QList<QVariantMap>();
    table_->setRowCount(int(infos_.size()));
    for (int row = 0; row < infos_.size(); ++row) {
        const QVariantMap& info = infos_.at(row);
        const QString name = info.value(QStringLiteral("account")).toString();
        // Without a balance the date line stays empty rather than showing a bare "as of".
        const bool known = info.value(QStringLiteral("isUpToDate")).toBool();
        // A known balance puts its date on a second line of the same cell; the tip keeps the full
        // name, which may be cut in the cell.
        auto* account = new QTableWidgetItem(
            known ? name + QLatin1Char('\n') + info.value(QStringLiteral("date")).toString() : name);
        account->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        account->setToolTip(name);
        // The table owns its items and cell widgets and deletes the earlier ones when new ones are
        // set, so a rebuild need not clear the old rows first.
        table_->setItem(row, 0, account);
        auto* amount = new QTableWidgetItem(info.value(QStringLiteral("amount")).toString());
        amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table_->setItem(row, 1, amount);
        auto* arrow = new QToolButton(table_);
        arrow->setObjectName(QStringLiteral("refreshArrow"));
        arrow->setAutoRaise(true);
        arrow->setIcon(QIcon::fromTheme(QStringLiteral("view-refresh")));
        if (arrow->icon().isNull())
            arrow->setText(QStringLiteral("\u21bb"));
        const QString tip = localizedMiscString(QStringLiteral("balancesRefreshTooltip"))
                                .arg(info.value(QStringLiteral("account")).toString());
        arrow->setToolTip(tip);
        arrow->setAccessibleName(tip);
        // The button finds its row when clicked, by comparing itself with the widgets in the third
        // column, and so carries no row number of its own.
        connect(arrow, &QToolButton::clicked, this, [this, arrow] {
            for (int r = 0; r < table_->rowCount(); ++r)
                if (table_->cellWidget(r, 2) == arrow)
                    updateBalanceOfRow(r);
        });
        table_->setCellWidget(row, 2, arrow);
    }
    // The list may have become empty or gained its first account, so the choice between table and
    // label is made again with the visibility last asked for.
    setListShown(listShown_);
}

// At most one of the two is visible: the table with accounts, the label without, and neither when
// the list is folded away. The header stays in each case.
void ZVNAccountsBalancesView5Controller::setListShown(bool shown)
{
    listShown_ = shown;
    table_->setVisible(shown && !infos_.isEmpty());
    empty_->setVisible(shown && infos_.isEmpty());
}

// Gives null for a row outside the table, so callers have to check the result.
QToolButton* ZVNAccountsBalancesView5Controller::refreshButtonOfRow(int row) const
{
    return row >= 0 && row < table_->rowCount() ? qobject_cast<QToolButton*>(table_->cellWidget(row, 2))
                                                : nullptr;
}

// The account is named to the handler by its name, not by its row, so the handler need not know
// the order of the list. Rows out of range are ignored.
void ZVNAccountsBalancesView5Controller::updateBalanceOfRow(int row)
{
    if (row < 0 || row >= infos_.size() || !refresh_)
        return;
    refresh_(infos_.at(row).value(QStringLiteral("account")).toString());
}

int ZVNAccountsBalancesView5Controller::wantedHeight() const
{
    const int rowHeight = table_->verticalHeader()->defaultSectionSize();
    // An empty list still counts as one row, which leaves room for the label: 0 accounts ask for
    // the height of 1 row, 3 accounts for that of 3.
    return ZVNAccountsBalances::wantedHeight(qMax(1, int(infos_.size())), rowHeight);
}

bool ZVNAccountsBalancesView5Controller::isSpinnerShown() const
{
    // Tells whether the busy bar exists, not whether it can be seen: as a child of the table it is
    // hidden along with it.
    return spinner_ != nullptr;
}

void ZVNAccountsBalancesView5Controller::displaySpinner()
{
    // A second request while the bar exists changes nothing, so requests are not counted and one
    // call of hideSpinner ends them all.
    if (spinner_)
        return;
    spinner_ = new QProgressBar(table_);
    spinner_->setObjectName(QStringLiteral("balancesSpinner"));
    spinner_->setRange(0, 0); // busy: no end known
    spinner_->setTextVisible(false);
    // The bar lies over the top 32 pixels of the table, outside any layout, and keeps the width
    // the table has at this moment.
    spinner_->setGeometry(0, 0, table_->width(), 32);
    spinner_->show();
}

void ZVNAccountsBalancesView5Controller::hideSpinner()
{
    delete spinner_;
    // The pointer must go back to null, since displaySpinner and isSpinnerShown judge by it.
    // Hiding without a bar is harmless, as deleting null does nothing.
    spinner_ = nullptr;
}
