/*
 * Lists the bank entries of one account, year and quarter in a table, with a bar of choices above
 * it, a search strip, and the account list in a separate pane. The choices live in account_,
 * year_, quarter_ and the states of the buttons; displayDataForCurrentInterface hands them to the
 * controller, whose rows and cells the table model then shows. Notifications mark the view as
 * stale, and a reload runs at once when it is visible or else when it is next shown. While lists
 * are filled by code, filling_ keeps their signals from being taken for the user's choices.
 * Exports, printing and the mark commands work on the same controller's entries and selection.
 */
#include "mainwindow/ui/ZVNMyAccountsAbstractsView.h"

#include "mainwindow/ZVNButtonsBar.h"
#include "mainwindow/ui/ZVNButtonsBarView.h"

#include "bills/ZVNBankEntriesPrintController.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "database/ZVNSharedBankEntries.h"
#include "foundation/AmountHelpers.h"
#include "foundation/Localization.h"
#include "foundation/ZVNColors.h"
#include "foundation/ZVNFonts.h"
#include "mainwindow/ui/ZVNReparseBankEntriesSheetController.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/MyAccount.h"
#include "panes/ZVNMyAccountsAbstractsVC.h"
#include "panes/ZVNStatementsExport.h"
#include "platform/NotificationCenter.h"
#include "platform/StandardFolders.h"
#include "preferences/ZVNAppsPreferences.h"
#include "rules/AccountRules.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QButtonGroup>
#include <QApplication>
#include <QDate>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace {

// One column of the table. The identifier is what the controller is asked for a cell by, and it
// also names the column in the workbook export; the title key is localised whenever a header is
// requested; the width is the starting one.
struct AbstractsViewColumn
{
    const char* identifier;
    const char* titleKey;
    int width;
};

// The position in this array is the column's logical index. The constructor stretches column 2 by
// number, so the text column has to stay third or that number has to change with it.
const AbstractsViewColumn abstractsViewColumns[] = {
    {"date", "abstractsColumnDate", 100},       {"dateValue", "abstractsColumnDateValue", 100},
    {"text", "abstractsColumnText", 420},       {"amount", "abstractsColumnAmount", 120},
    {"balance", "abstractsColumnBalance", 120}, {"order", "abstractsColumnOrder", 150},
};

// Decides the headers only; the cells take their alignment from what the controller answers. The
// column must be a valid index of the array, as it is not checked here.
bool abstractsViewRightAligned(int column)
{
    const QLatin1String identifier(abstractsViewColumns[column].identifier);
    return identifier == QLatin1String("amount") || identifier == QLatin1String("balance");
}
// Taken from the array, so a column added there reaches the model, the exports and the width loop
// by itself.
constexpr int abstractsViewColumnCount = int(std::size(abstractsViewColumns));

// The bar above the entries: the year and quarter bar on the left, the marks, export and one-line buttons on
// the right. When both do not fit on one line the buttons go to a second line, so the period bar keeps the
// room it needs at its narrowest (in a window of the default width the last quarter would be cut off).
class AbstractsBarRow : public QWidget
{
public:
    static constexpr int margin = 8;
    static constexpr int gap = 8;
    static constexpr int lineGap = 4;

    // The height follows from the width and is set by resizeEvent, hence the fixed vertical
    // policy.
    AbstractsBarRow(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed); }
    // Has to be called before the row is laid out or asked for a size: the size methods use both
    // parts without a null check. buildBar calls it before it adds the row to the layout.
    void setParts(QWidget* period, QWidget* controls)
    {
        period_ = period;
        controls_ = controls;
    }
    bool wrapped() const { return wrapped_; }
    // The period bar counts with its minimum width, the controls with their full one. With 400 and
    // 300 the single line needs 16 + 400 + 8 + 300 = 724, so a width of 723 wraps and 724 does
    // not.
    bool wrapsAtWidth(int width) const
    {
        return width < 2 * margin + period_->minimumSizeHint().width() + gap + controls_->sizeHint().width();
    }
    // Takes the wider part rather than the sum, since the parts may stand one above the other. A
    // width of 0 counts as wrapped, so the height here is that of two lines.
    QSize minimumSizeHint() const override
    {
        return QSize(2 * margin + std::max(period_->minimumSizeHint().width(), controls_->sizeHint().width()),
                     heightForWidth(0));
    }
    QSize sizeHint() const override
    {
        return QSize(2 * margin + period_->sizeHint().width() + gap + controls_->sizeHint().width(),
                     heightForWidth(width()));
    }
    bool hasHeightForWidth() const override { return true; }
    // Both lines get the height of the taller part. With a line of 30 the row is 8 + 30 = 38 high,
    // and 8 + 60 + 4 = 72 when wrapped.
    int heightForWidth(int width) const override
    {
        const int line = std::max(period_->sizeHint().height(), controls_->sizeHint().height());
        return 2 * lineGap + (wrapsAtWidth(width) ? 2 * line + lineGap : line);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        const int w = width();
        const QSize controls = controls_->sizeHint();
        const int line = std::max(period_->sizeHint().height(), controls.height());
        wrapped_ = wrapsAtWidth(w);
        if (wrapped_) {
            // The period bar keeps its own height and is centred in the first line; the controls
            // go below it, after the top gap, one line and the gap between the lines, aligned to
            // the right edge.
            period_->setGeometry(margin, lineGap + (line - period_->height()) / 2, w - 2 * margin, period_->height());
            controls_->setGeometry(w - margin - controls.width(), 2 * lineGap + line, controls.width(), line);
        } else {
            const int periodWidth = w - 2 * margin - gap - controls.width();
            period_->setGeometry(margin, lineGap + (line - period_->height()) / 2, periodWidth, period_->height());
            controls_->setGeometry(w - margin - controls.width(), lineGap, controls.width(), line);
        }
        // Setting the height causes another resize. The comparison ends this, because the same
        // width gives the same height the second time.
        if (const int height = heightForWidth(w); height != this->height())
            setFixedHeight(height);
    }

private:
    QWidget* period_ = nullptr;
    QWidget* controls_ = nullptr;
    bool wrapped_ = false;
};

} // namespace

// The entries list's rows as the controller answers them.
class ZVNMyAccountsAbstractsModel : public QAbstractTableModel
{
public:
    explicit ZVNMyAccountsAbstractsModel(QObject* parent) : QAbstractTableModel(parent) {}
    // Used both for a new list and for a mere change of search colours or row mode. The reset
    // makes the table read everything again, so callers set the row heights anew after it.
    void reload(ZVNMyAccountsAbstractsVC* vc)
    {
        vc_ = vc;
        beginResetModel();
        endResetModel();
    }
    // A valid parent has no rows, as the table is flat; before the first reload there is no
    // controller and the table is empty.
    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() || !vc_ ? 0 : int(vc_->numberOfRows());
    }
    int columnCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : abstractsViewColumnCount;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= abstractsViewColumnCount)
            return {};
        const AbstractsViewColumn& column = abstractsViewColumns[section];
        if (role == Qt::DisplayRole)
            return localizedMiscString(QString::fromLatin1(column.titleKey));
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(
                (abstractsViewRightAligned(section) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
        return {};
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!vc_ || !index.isValid() || index.column() >= abstractsViewColumnCount)
            return {};
        const QString identifier = QString::fromLatin1(abstractsViewColumns[index.column()].identifier);
        // One answer of the controller serves all roles. The tooltip repeats the cell's text, so a
        // text cut off in a one-line row can still be read.
        const auto cell = vc_->cellForIdentifierRow(identifier, index.row());
        switch (role) {
        case Qt::BackgroundRole:
            return searchBackground(identifier, index.row(), cell.text);
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return cell.text;
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(
                Qt::Alignment((cell.rightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
        case Qt::ForegroundRole:
            // An empty value leaves the text in the table's usual colour.
            return cell.red ? QVariant(ZVNColors::red()) : QVariant();
        case Qt::FontRole:
            return ZVNFonts::zolVanListFontStandard();
        default:
            return {};
        }
    }

private:
    // While searching: the amounts, balances and days searched on a pale yellow, a text holding the
    // search text on yellow.
    QVariant searchBackground(const QString& identifier, int row, const QString& text) const
    {
        const ZVNStatementsSearch& search = vc_->search();
        // The row is checked against the present list because the entry is read from it by index
        // below.
        if (!search.isSearching() || row < 0 || row >= vc_->numberOfRows())
            return {};
        const ZVNBankEntry& entry = *vc_->entriesDatasource().at(row);
        if ((identifier == u"amount" && search.amountIsSearched(entry.amount())) ||
            (identifier == u"balance" && search.amountIsSearched(entry.balance())) ||
            (identifier == u"date" && search.dateIsSearched(entry.date())) ||
            (identifier == u"dateValue" && search.dateIsSearched(entry.dateValue())))
            return QColor::fromRgbF(1.0, 1.0, 0.8);
        // Amounts and days are compared by the entry's own values, the text by what the cell
        // shows.
        if (identifier == u"text" && search.textContainsSearched(text))
            return QColor(Qt::yellow);
        return {};
    }

    // Not owned: the view holds the controller and passes it in with each reload. Null until the
    // first one.
    ZVNMyAccountsAbstractsVC* vc_ = nullptr;
};

// Builds the widgets and subscribes to the notifications, but makes no controller: that waits
// until entries are listed. The store may be null, and controller() then takes the shared one.
ZVNMyAccountsAbstractsView::ZVNMyAccountsAbstractsView(ZVNSharedBankEntries* store, QWidget* parent)
    : QWidget(parent), store_(store)
{
    setObjectName(QStringLiteral("myAccsAbstractsView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The order of the layout calls is the order on screen: bar, search strip, table, summary.
    // buildBar runs before table_ exists, so nothing in it may touch the table at once, only in
    // handlers that run later.
    buildBar(layout);
    buildSearchStrip(layout);

    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("entriesTableView"));
    model_ = new ZVNMyAccountsAbstractsModel(this);
    table_->setModel(model_);
    table_->setAlternatingRowColors(true);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setShowGrid(false);
    table_->setWordWrap(false);
    table_->setFrameShape(QFrame::NoFrame);
    table_->verticalHeader()->hide();
    // The same height applyRowHeights gives to one-line rows.
    table_->verticalHeader()->setDefaultSectionSize(40);
    table_->horizontalHeader()->setHighlightSections(false);
    for (int column = 0; column < abstractsViewColumnCount; ++column)
        table_->setColumnWidth(column, abstractsViewColumns[column].width);
    // The text column takes the width the others leave, so its own starting width gives way to
    // this.
    table_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    // The table's own actions make up its context menu, in the order in which they are added
    // below: mark, unmark, show order.
    table_->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* mark = new QAction(localizedMiscString(QStringLiteral("abstractsMenuTitleMark")), table_);
    mark->setObjectName(QStringLiteral("flagEntryYESAction"));
    connect(mark, &QAction::triggered, this, [this] { flagSelected(true); });
    auto* unmark = new QAction(localizedMiscString(QStringLiteral("abstractsMenuTitleUnmark")), table_);
    unmark->setObjectName(QStringLiteral("flagEntryNOAction"));
    connect(unmark, &QAction::triggered, this, [this] { flagSelected(false); });
    // Alt-click turns the marks of the selected entries over; a plain click only selects.
    connect(table_, &QTableView::clicked, this, [this] {
        // The selection has already reached the controller through selectionChanged when the click
        // arrives, so the entry clicked is among those turned over. Listing again afterwards drops
        // the selection.
        if (!vc_ || !(QApplication::keyboardModifiers() & Qt::AltModifier) || vc_->selectedRows().isEmpty())
            return;
        vc_->toggleFlagsOfSelectedEntries();
        displayDataForCurrentInterface();
    });
    table_->addAction(mark);
    table_->addAction(unmark);
    auto* showOrder = new QAction(localizedMiscString(QStringLiteral("abstractsShowOrder")), table_);
    showOrder->setObjectName(QStringLiteral("showOrderAction"));
    connect(showOrder, &QAction::triggered, this, [this] {
        // Works on exactly one entry that has a matching order; with none, several or an unmatched
        // one it beeps.
        if (!vc_ || vc_->selectedRows().size() != 1)
            return QApplication::beep();
        const auto& match = vc_->matchForRow(vc_->selectedRows().first());
        if (!match.orderNumber)
            return QApplication::beep();
        // A payment is passed along only when the entry matches a single one. With no payment or
        // with two or more the pointer is null and the order number stands alone.
        emit showOrderRequested(*match.orderNumber,
                                match.payments.size() == 1 ? match.payments.first() : std::shared_ptr<Payment>());
    });
    table_->addAction(showOrder);
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ZVNMyAccountsAbstractsView::selectionChanged);
    layout->addWidget(table_, 1);

    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("summaryField"));
    summary_->setContentsMargins(8, 4, 8, 4);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(summary_);

    // Made without a parent, because the window may place this pane elsewhere. As long as nobody
    // has taken it, the destructor has to delete it.
    auto* drawer = new QWidget;
    drawer->setObjectName(QStringLiteral("abstractsDrawer"));
    auto* drawerLayout = new QVBoxLayout(drawer);
    drawerLayout->setContentsMargins(0, 0, 0, 0);
    accounts_ = new QListWidget(drawer);
    accounts_->setObjectName(QStringLiteral("abstractsAccounts"));
    accounts_->setFrameShape(QFrame::NoFrame);
    accounts_->setSpacing(4);
    accounts_->setTextElideMode(Qt::ElideMiddle);
    drawerLayout->addWidget(accounts_);
    // Giving the pane the focus puts the keyboard in the account list.
    drawer->setFocusProxy(accounts_);
    drawerWidget_ = drawer;
    // Clearing and refilling the list changes the current row several times. Without the filling_
    // test, the clear in fillDrawer would set account_ to "all" and the chosen account would be
    // lost.
    connect(accounts_, &QListWidget::currentRowChanged, this, [this](int) {
        if (filling_)
            return;
        account_ = selectedAccountName();
        validateAccountCommands();
        displayDataForCurrentInterface();
        emit accountChosen(account_);
    });
    buildAccountCommands();

    auto& center = NotificationCenter::defaultCenter();
    // Five notifications share this one reaction. They are registered with the view as observer,
    // which is how the destructor takes them all back in one call.
    const auto reload = [this](const Notification&) { reloadEntries(); };
    center.addObserver(QStringLiteral("ZVNBankEntriesShouldBeRedisplayedNotification"), nullptr, this,
                       reload);
    center.addObserver(QStringLiteral("ZVNAccountsBalancesShouldBeUpdatedNotification"), nullptr, this,
                       reload);
    center.addObserver(QStringLiteral("ZVNMyAccountsAbstractsShouldBeUpdatedNotification"), nullptr, this,
                       reload);
    center.addObserver(QStringLiteral("ZVNMyAccountsListHasChangedNotification"), nullptr, this, reload);
    center.addObserver(QStringLiteral("ZVNMT94FilesHaveFinishedReloadingNotification"), nullptr, this,
                       reload);
}

ZVNMyAccountsAbstractsView::~ZVNMyAccountsAbstractsView()
{
    // The handlers hold a bare pointer to this view, so they have to go before it does.
    NotificationCenter::defaultCenter().removeObserver(this);
    // The pane goes with the view when the window never took it.
    if (drawerWidget_ && !drawerWidget_->parent())
        delete drawerWidget_.data();
}

// Creates the period bar on one side and the row of controls on the other. The handlers connected
// here run later, when the rest of the view exists.
void ZVNMyAccountsAbstractsView::buildBar(QVBoxLayout* layout)
{
    auto* bar = new AbstractsBarRow(this);
    bar->setObjectName(QStringLiteral("abstractsBar"));
    periodBar_ = new ZVNButtonsBarView(bar);
    periodBar_->setObjectName(QStringLiteral("abstractsPeriodBar"));
    periodBar_->bar().setName(QStringLiteral("abstracts"));
    // Starts without years; fillPeriodChoices supplies them at each reload.
    periodBar_->bar().setYearsCurrenciesConfig({}, {}, 2);
    auto* controls = new QWidget(bar);
    controls->setObjectName(QStringLiteral("abstractsBarControls"));
    auto* row = new QHBoxLayout(controls);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    bar->setParts(periodBar_, controls);
    // A click makes the year the user's own: with yearSuggested_ off, fillPeriodChoices keeps it
    // even when it holds no statements. Selections made by code while the bar is being filled are
    // ignored.
    connect(&periodBar_->bar(), &ZVNButtonsBar::yearOrOtherButtonClickedWithInfo, this, [this] {
        if (filling_)
            return;
        year_ = periodBar_->bar().selectedYear();
        quarter_ = periodBar_->bar().selectedQuarter();
        yearSuggested_ = false;
        displayDataForCurrentInterface();
        emit periodChosen(year_, quarter_);
    });

    // The marks filter: unmarked only, all, marked only (segments 0, 1, 2).
    marks_ = new QButtonGroup(bar);
    // The ids of these buttons go to the controller's filter unchanged and are compared with its
    // constants, so the order of the three segments has to agree with those values.
    marks_->setExclusive(true);
    const char* markKeys[] = {"abstractsMarksUnmarked", "abstractsMarksAll", "abstractsMarksMarked"};
    for (int segment = 0; segment < 3; ++segment) {
        auto* button = new QToolButton(controls);
        button->setObjectName(QStringLiteral("abstractsMarks%1").arg(segment));
        button->setText(localizedMiscString(QString::fromLatin1(markKeys[segment])));
        button->setCheckable(true);
        button->setChecked(segment == ZVNMyAccountsAbstractsVC::allEntries);
        marks_->addButton(button, segment);
        row->addWidget(button);
    }
    // idClicked comes from the user's clicks, not from setChecked. Code that checks a button
    // itself therefore has to list the entries and emit the signals on its own, as displayMarked
    // does.
    connect(marks_, &QButtonGroup::idClicked, this, [this](int marks) {
        displayDataForCurrentInterface();
        emit marksChosen(marks);
        emit displayChoicesChanged();
    });

    exportButton_ = new QToolButton(controls);
    exportButton_->setObjectName(QStringLiteral("abstractsExport"));
    exportButton_->setText(localizedMiscString(QStringLiteral("saveToCSVButtonTitle")));
    exportButton_->setPopupMode(QToolButton::InstantPopup);
    auto* exportMenu = new QMenu(exportButton_);
    // Each row ties an action's object name and title key to the method it runs. The object name
    // matters: the opening of the menu tells the archive from the other exports by it.
    const struct
    {
        const char* name;
        const char* title;
        bool (ZVNMyAccountsAbstractsView::*run)();
    } exports[] = {
        {"exportAbstractsToExcelAction", "abstractsExportWorkbook", &ZVNMyAccountsAbstractsView::exportAbstractsToExcel},
        {"exportAbstractsToXMLAction", "abstractsExportPlist", &ZVNMyAccountsAbstractsView::exportAbstractsToXML},
        {"exportAbstractsToCSVAction", "abstractsExportCSV", &ZVNMyAccountsAbstractsView::exportAbstractsToCSV},
        {"saveSelectedBankEntriesAction", "abstractsExportZip",
         &ZVNMyAccountsAbstractsView::saveSelectedBankEntriesAndTheirCamt053Files},
    };
    for (const auto& item : exports) {
        QAction* action = exportMenu->addAction(localizedMiscString(QString::fromLatin1(item.title)));
        action->setObjectName(QString::fromLatin1(item.name));
        // The method pointer is copied into the handler, since the array is gone once this method
        // returns. The result is dropped here, the exports having shown their own messages.
        connect(action, &QAction::triggered, this, [this, run = item.run] { (this->*run)(); });
    }
    // The exports need entries, the archive a selection.
    connect(exportMenu, &QMenu::aboutToShow, this, [this, exportMenu] {
        // This is worked out only when the menu opens. The export methods test the same conditions
        // again, as they can also be called without the menu.
        const bool listed = vc_ && vc_->numberOfRows() > 0;
        for (QAction* action : exportMenu->actions())
            action->setEnabled(action->objectName() == u"saveSelectedBankEntriesAction"
                                   ? listed && !vc_->selectedRows().isEmpty()
                                   : listed);
    });
    exportButton_->setMenu(exportMenu);
    row->addWidget(exportButton_);

    oneLine_ = new QToolButton(controls);
    oneLine_->setObjectName(QStringLiteral("abstractsOneLine"));
    oneLine_->setText(localizedMiscString(QStringLiteral("abstractsOneLine")));
    oneLine_->setCheckable(true);
    // Checked before the handler is connected: that handler uses table_, which the constructor
    // makes only after this method.
    oneLine_->setChecked(true);
    // Connected to toggled rather than to clicked, so that setOneLine and the search, which change
    // the button by code, take the same path as the user.
    connect(oneLine_, &QToolButton::toggled, this, [this](bool checked) {
        table_->setWordWrap(!checked);
        emit displayChoicesChanged();
        // Before the first listing there is nothing to lay out again (and no store to open for it).
        if (!vc_)
            return;
        // The controller learns the mode first, as applyRowHeights asks it which heights to use;
        // the heights come last because they belong to the rows of the reset model.
        vc_->setHasOneLine(checked);
        table_->clearSelection();
        model_->reload(vc_.get());
        applyRowHeights();
    });
    row->addWidget(oneLine_);
    layout->addWidget(bar);
}

QWidget* ZVNMyAccountsAbstractsView::drawer() const
{
    return drawerWidget_.data();
}

void ZVNMyAccountsAbstractsView::followWindowController(ZVNWindowController& controller)
{
    connect(&controller, &ZVNWindowController::documentChanged, this,
            [this](ZVNDocument* document) { setData(document ? document->zvnDataPointer() : nullptr); });
    // A document opened before this connection was made sends no signal any more, so it is taken
    // over here.
    if (ZVNDocument* document = controller.document())
        setData(document->zvnDataPointer());
    // The request goes out for the whole window; the view answers it only while it is the one
    // shown.
    connect(&controller, &ZVNWindowController::findRequested, this, [this] {
        if (isVisible())
            find();
    });
    // Each choice of the tab lists the entries again: the binder's payments, and so the orders the entries
    // match, may have changed on another tab meanwhile.
    connect(&controller, &ZVNWindowController::statementsShouldDisplayData, this, [this] {
        // A stale view, or one that has never listed, also needs its accounts and years filled
        // again. Otherwise listing the entries is enough.
        if (needsReload_ || !vc_)
            reloadNow();
        else
            displayDataForCurrentInterface();
    });
}

// Another binder starts with all accounts and no chosen year, which lets fillPeriodChoices pick
// the newest one. The quarter and the marks filter stay as they were. The binder is held weakly,
// so this view does not keep it alive and has to lock it for each use.
void ZVNMyAccountsAbstractsView::setData(std::shared_ptr<ZVNData> data)
{
    data_ = data;
    account_ = QStringLiteral("all");
    year_.clear();
    suggestedYear_.clear();
    yearSuggested_ = false;
    reloadEntries();
}

// Makes the controller at the first call, and with it opens the shared store if none was given.
// Methods that have nothing to do before the first listing test vc_ instead, so as not to cause
// this.
ZVNMyAccountsAbstractsVC& ZVNMyAccountsAbstractsView::controller()
{
    if (!vc_) {
        ZVNSharedBankEntries& store = store_ ? *store_ : ZVNSharedBankEntries::sharedBankEntries();
        vc_ = std::make_unique<ZVNMyAccountsAbstractsVC>(store, nullptr);
    }
    return *vc_;
}

// While the view is hidden, any number of calls ends in one reload: each sets the same flag, and
// showEvent does the work once.
void ZVNMyAccountsAbstractsView::reloadEntries()
{
    needsReload_ = true;
    if (isVisible())
        reloadNow();
}

void ZVNMyAccountsAbstractsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (needsReload_)
        reloadNow();
}

// The year given here is a firm choice: it stays even without statements, unlike one from
// showInterfaceState. An empty year still means the newest one that holds any.
void ZVNMyAccountsAbstractsView::setYearQuarter(const QString& year, const QString& quarter)
{
    yearSuggested_ = false;
    year_ = year;
    quarter_ = quarter;
    reloadEntries();
}

// The name is not checked here. If the binder has no such account, fillDrawer falls back to the
// first row and sets account_ to "all".
void ZVNMyAccountsAbstractsView::selectAccount(const QString& name)
{
    account_ = name;
    reloadEntries();
}

// Takes over a saved state. Its year is only a suggestion, which fillPeriodChoices may replace by
// one that holds statements.
void ZVNMyAccountsAbstractsView::showInterfaceState(const QString& account, const QString& year,
                                                    const QString& quarter, int marks)
{
    // A value outside the three segments has no button, and marks_->button() below would return
    // null for it, so it becomes the filter for all.
    if (marks < ZVNMyAccountsAbstractsVC::unmarkedOnly || marks > ZVNMyAccountsAbstractsVC::markedOnly)
        marks = ZVNMyAccountsAbstractsVC::allEntries;
    const QString shownAccount = account.isEmpty() ? QStringLiteral("all") : account;
    // Compares with the suggested year, not with year_, which may have been replaced. If the state
    // says 2019 and statements exist only for 2023 and 2024, year_ becomes 2024 while
    // suggestedYear_ stays 2019, so the same state coming again causes no second reload. Once the
    // user has chosen a period, yearSuggested_ is off and the state is applied again.
    if (shownAccount == account_ && yearSuggested_ && year == suggestedYear_ && quarter == quarter_ &&
        marks == shownMarks())
        return;
    account_ = shownAccount;
    year_ = year;
    suggestedYear_ = year;
    yearSuggested_ = true;
    quarter_ = quarter;
    // Checking by code does not emit marksChosen, so taking over a state is not reported as a
    // choice of the marks by the user.
    marks_->button(marks)->setChecked(true);
    reloadEntries();
    emit displayChoicesChanged();
}

// A real change goes through the toggled handler, which lays out the rows and emits
// displayChoicesChanged; setting the present state again does nothing.
void ZVNMyAccountsAbstractsView::setOneLine(bool oneLine)
{
    oneLine_->setChecked(oneLine);
}

bool ZVNMyAccountsAbstractsView::isOneLine() const
{
    return oneLine_->isChecked();
}

QString ZVNMyAccountsAbstractsView::labelForHasOneLine() const
{
    return localizedToolbarString(isOneLine() ? QStringLiteral("tbShortLines") : QStringLiteral("tbShortMultiLines"));
}

QString ZVNMyAccountsAbstractsView::imageForHasOneLine() const
{
    return isOneLine() ? QStringLiteral("IconMoreLines") : QStringLiteral("IconOneLine");
}

// Does what a click on the segment would do. An unknown value finds no button and is ignored, and
// the segment already shown emits nothing.
void ZVNMyAccountsAbstractsView::displayMarked(int marks)
{
    QAbstractButton* button = marks_->button(marks);
    if (!button || button->isChecked())
        return;
    button->setChecked(true);
    displayDataForCurrentInterface();
    emit marksChosen(marks);
    emit displayChoicesChanged();
}

int ZVNMyAccountsAbstractsView::shownMarks() const
{
    return marks_->checkedId();
}

// The order matters: the controller gets the binder first, fillDrawer then settles which account
// is really there, fillPeriodChoices settles the year, and only then are the entries of that
// account and period listed.
void ZVNMyAccountsAbstractsView::reloadNow()
{
    needsReload_ = false;
    const std::shared_ptr<ZVNData> data = data_.lock();
    controller().setData(data.get());
    fillDrawer(data.get());
    fillPeriodChoices();
    displayDataForCurrentInterface();
}

// Fills the pane and settles account_. Each item shows the name, the IBAN on a second line and the
// balance after it, while the bare name is kept in the user role, so the choice does not depend on
// the text shown.
void ZVNMyAccountsAbstractsView::fillDrawer(const ZVNData* data)
{
    filling_ = true;
    accounts_->clear();
    auto* all = new QListWidgetItem(localizedMiscString(QStringLiteral("abstractsAllAccounts")), accounts_);
    all->setData(Qt::UserRole, QStringLiteral("all"));
    // Row 0 is "all" and stays the choice when no account bears the name in account_.
    int current = 0;
    if (data) {
        const ZVNSharedBankEntries& store = controller().store();
        for (const auto& account : data->allMyAccounts()) {
            if (!account)
                continue;
            const QString name = account->myAccountName();
            QString line = name;
            const QString iban = account->myIBAN();
            if (!iban.isEmpty())
                line += QLatin1Char('\n') + formattedIBAN(iban);
            // The balance is looked up by IBAN, so an account without one shows its name alone;
            // one whose balance the store cannot give shows no amount.
            Decimal balance;
            QDateTime day;
            if (!iban.isEmpty() &&
                store.getCurrentBalanceDateDateUpdatedForAccountZvnData(&balance, &day, nullptr, iban, data))
                line += QStringLiteral("   ") + formattedAmountString(balance);
            auto* item = new QListWidgetItem(line, accounts_);
            item->setData(Qt::UserRole, name);
            item->setToolTip(line);
            // The item has just been appended, so its row is the last one. Should two accounts
            // bear the same name, the later one is selected.
            if (name == account_)
                current = accounts_->count() - 1;
        }
    }
    // Still under filling_, so the row change is not announced as the user's choice. account_ is
    // read back from the row, which is what turns the name of a vanished account into "all".
    accounts_->setCurrentRow(current);
    account_ = selectedAccountName();
    filling_ = false;
    validateAccountCommands();
}

// Every year that holds statements (newest first) and "all"; without a chosen year, or with a year of the
// interface state that holds none, the newest year that holds statements, else the current year.
void ZVNMyAccountsAbstractsView::fillPeriodChoices()
{
    filling_ = true;
    QStringList years = controller().store().allYearsInAbstracts();
    // "all" is no year: left in, it could come first in the sorted list and be taken for the
    // newest one.
    years.removeAll(QStringLiteral("all"));
    std::sort(years.begin(), years.end(), std::greater<>());
    // With statements for 2023 and 2024, an empty year or a suggested 2019 becomes 2024, while a
    // 2019 chosen by the user stays. A suggestion also stays when there are no statements at all,
    // as there is nothing better to offer.
    if (year_.isEmpty() || (yearSuggested_ && year_ != u"all" && !years.isEmpty() && !years.contains(year_)))
        year_ = years.isEmpty() ? QString::number(QDate::currentDate().year()) : years.first();
    // A year kept without statements has to be in the bar's list to be selected there.
    if (year_ != u"all" && !years.contains(year_))
        years.prepend(year_);
    // The bar lists the years oldest first; the everything button stands for "all".
    std::sort(years.begin(), years.end());
    // Setting and selecting happen under filling_, so that the bar's handler does not take them
    // for a click, which would clear yearSuggested_.
    periodBar_->bar().setYearsCurrenciesConfig(years, {}, 2);
    periodBar_->bar().selectYearCurrencyQuarterSynchronize(year_, QStringLiteral("all"), quarter_, false);
    filling_ = false;
}

// Without a current row, as just after the list is cleared, the answer is "all".
QString ZVNMyAccountsAbstractsView::selectedAccountName() const
{
    const QListWidgetItem* item = accounts_->currentItem();
    return item ? item->data(Qt::UserRole).toString() : QStringLiteral("all");
}

// Lists the entries for the present choices. Every change of account, period or marks ends here;
// the accounts and years offered are not touched, which is reloadNow's part.
void ZVNMyAccountsAbstractsView::displayDataForCurrentInterface()
{
    ZVNMyAccountsAbstractsVC& vc = controller();
    ZVNAppsPreferences& preferences = ZVNAppsPreferences::sharedAppsPreferences();
    // Newest first unless the user turned it off.
    vc.setWantsListInverted(!preferences.hasValue(Pref::wantsAbstractsListInverted) ||
                            preferences.wantsAbstractsListInverted());
    // The order of the list, the marks filter and the row mode are all given before the listing
    // call, so that it works with the present choices.
    vc.setMarkFilter(marks_->checkedId(), true);
    vc.setHasOneLine(oneLine_->isChecked());
    // Without a binder the list is emptied instead of keeping the entries of the last one.
    if (vc.data())
        vc.displayEntriesForMyAccountYearQuarter(account_, year_, quarter_);
    else
        vc.displayNoEntries();
    // Done before the reset because it emits selectionChanged, which empties the controller's
    // selected rows. A model reset drops the table's selection without that signal, and the
    // controller would keep row numbers of the old list.
    table_->clearSelection();
    model_->reload(&vc);
    applyRowHeights();
    summary_->setText(vc.displayEntriesCount());
    // The results were rebuilt for the new list; the position shown is of the old one.
    foundSummary_->setText(vc.search().positionText());
}

// Has to follow each reset of the model. One-line rows share a height of 40; otherwise the
// controller gives the height of each row, so the work grows with the length of the list.
void ZVNMyAccountsAbstractsView::applyRowHeights()
{
    if (!vc_)
        return;
    if (vc_->hasOneLine()) {
        table_->verticalHeader()->setDefaultSectionSize(40);
        for (int row = 0; row < model_->rowCount({}); ++row)
            table_->setRowHeight(row, 40);
        return;
    }
    for (int row = 0; row < model_->rowCount({}); ++row)
        table_->setRowHeight(row, vc_->heightOfRow(row));
}

// Copies the table's selection to the controller, which marking, the archive export and the order
// command read instead of the table. The summary is renewed as its text comes from the controller
// too.
void ZVNMyAccountsAbstractsView::selectionChanged()
{
    if (!vc_)
        return;
    QList<int> rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows())
        rows.append(index.row());
    vc_->setSelectedRows(rows);
    summary_->setText(vc_->displayEntriesCount());
}

void ZVNMyAccountsAbstractsView::flagSelected(bool flag)
{
    if (!vc_ || vc_->selectedRows().isEmpty())
        return;
    // The entries are listed again afterwards, as a marks filter may no longer admit those just
    // changed: with only unmarked entries shown, marking one takes it out of the list.
    vc_->flagSelectedEntries(flag);
    displayDataForCurrentInterface();
}

// --- Search -----------------------------------------------------------------------------------------------

void ZVNMyAccountsAbstractsView::buildSearchStrip(QVBoxLayout* layout)
{
    // Built once and hidden; find() shows it and searchDone() hides it again.
    searchStrip_ = new QWidget(this);
    searchStrip_->setObjectName(QStringLiteral("searchView"));
    auto* row = new QHBoxLayout(searchStrip_);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(6);
    searchField_ = new QLineEdit(searchStrip_);
    searchField_->setObjectName(QStringLiteral("searchField"));
    searchField_->setPlaceholderText(localizedMiscString(QStringLiteral("abstractsSearchPlaceholder")));
    searchField_->setClearButtonEnabled(true);
    row->addWidget(searchField_, 1);
    foundSummary_ = new QLabel(searchStrip_);
    foundSummary_->setObjectName(QStringLiteral("foundSummaryField"));
    foundSummary_->setMinimumWidth(70);
    foundSummary_->setAlignment(Qt::AlignCenter);
    row->addWidget(foundSummary_);
    // Makes a button of the strip, with an arrow if one is given and else with the text, and
    // connects it to the method passed.
    const auto button = [&](const char* name, Qt::ArrowType arrow, const QString& text, auto slot) {
        auto* b = new QToolButton(searchStrip_);
        b->setObjectName(QString::fromLatin1(name));
        if (arrow != Qt::NoArrow)
            b->setArrowType(arrow);
        else
            b->setText(text);
        connect(b, &QToolButton::clicked, this, slot);
        row->addWidget(b);
        return b;
    };
    button("previousButton", Qt::UpArrow, QString(), &ZVNMyAccountsAbstractsView::searchPrevious);
    button("nextButton", Qt::DownArrow, QString(), &ZVNMyAccountsAbstractsView::searchNext);
    button("searchDoneButton", Qt::NoArrow, QStringLiteral("\u2715"), &ZVNMyAccountsAbstractsView::searchDone);
    // Only typing starts a search: emptying the field on a second Ctrl+F keeps the results.
    connect(searchField_, &QLineEdit::textEdited, this, &ZVNMyAccountsAbstractsView::searchTextChanged);
    connect(searchField_, &QLineEdit::returnPressed, this, &ZVNMyAccountsAbstractsView::searchNext);
    // Return and the keypad's Enter are two keys in Qt, so stepping back needs a shortcut for
    // each. The widget context limits them, and Escape below, to the time when the field itself
    // has the focus.
    auto* back = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Return), searchField_);
    back->setContext(Qt::WidgetShortcut);
    connect(back, &QShortcut::activated, this, &ZVNMyAccountsAbstractsView::searchPrevious);
    auto* backEnter = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Enter), searchField_);
    backEnter->setContext(Qt::WidgetShortcut);
    connect(backEnter, &QShortcut::activated, this, &ZVNMyAccountsAbstractsView::searchPrevious);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), searchField_);
    escape->setContext(Qt::WidgetShortcut);
    connect(escape, &QShortcut::activated, this, &ZVNMyAccountsAbstractsView::searchDone);
    searchStrip_->hide();
    layout->addWidget(searchStrip_);
}

bool ZVNMyAccountsAbstractsView::isSearchShown() const
{
    // Asks whether the strip was hidden, not whether it can be seen: on a tab that is not shown
    // isVisible() would be false although the search is still open.
    return !searchStrip_->isHidden();
}

// The first call opens the strip; a further one, with the strip open, empties the field for a new
// search text and leaves the marks filter as it is.
void ZVNMyAccountsAbstractsView::find()
{
    if (isSearchShown()) {
        searchField_->clear();
        searchField_->setFocus(Qt::ShortcutFocusReason);
        return;
    }
    searchStrip_->show();
    searchField_->setFocus(Qt::ShortcutFocusReason);
    // Every entry is searched: the marks filter goes to all.
    if (marks_->checkedId() != ZVNMyAccountsAbstractsVC::allEntries) {
        // Checking the button by code does not run the click's handler, so the listing and the
        // signal follow here.
        marks_->button(ZVNMyAccountsAbstractsVC::allEntries)->setChecked(true);
        displayDataForCurrentInterface();
        emit marksChosen(ZVNMyAccountsAbstractsVC::allEntries);
    }
}

// Ends the search in the strip and in the controller; the reset then takes the search colours off
// the rows. Rows the search turned to several lines stay so, as the earlier mode is not
// remembered.
void ZVNMyAccountsAbstractsView::searchDone()
{
    searchStrip_->hide();
    searchField_->clear();
    foundSummary_->clear();
    if (!vc_)
        return;
    vc_->search().clear();
    model_->reload(vc_.get());
    applyRowHeights();
}

// Runs for every edit of the field. It takes controller() rather than vc_, so typing works even
// before the first listing.
void ZVNMyAccountsAbstractsView::searchTextChanged(const QString& text)
{
    ZVNMyAccountsAbstractsVC& vc = controller();
    vc.search().setSearchText(text);
    // Results are shown on several-line rows, where the whole text can be seen.
    if (!text.isEmpty() && oneLine_->isChecked())
        oneLine_->setChecked(false);
    // The reset comes before the first result is selected, since it would drop that selection
    // again.
    model_->reload(&vc);
    applyRowHeights();
    showSearchPosition(vc.search().displayFirstFound());
}

// Return and the down arrow come here. The change to several lines has to precede the step: its
// handler clears the selection and resets the model, which would undo the selection of the row
// found.
void ZVNMyAccountsAbstractsView::searchNext()
{
    if (!vc_)
        return;
    if (oneLine_->isChecked())
        oneLine_->setChecked(false);
    showSearchPosition(vc_->search().next());
}

// The counterpart of searchNext for Shift+Return and the up arrow, with the same order of steps.
void ZVNMyAccountsAbstractsView::searchPrevious()
{
    if (!vc_)
        return;
    if (oneLine_->isChecked())
        oneLine_->setChecked(false);
    showSearchPosition(vc_->search().previous());
}

void ZVNMyAccountsAbstractsView::showSearchPosition(int row)
{
    // The position text is renewed even when there is no row to go to, so a search without a
    // result does not keep the old one.
    foundSummary_->setText(vc_ ? vc_->search().positionText() : QString());
    if (row < 0)
        return;
    // Only that row, whatever keys are held (Shift+Enter steps back, it does not extend the selection).
    const QModelIndex index = model_->index(row, 0);
    // Selecting the row also runs selectionChanged, so the marks and the order command then act on
    // the entry found.
    table_->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    table_->scrollTo(index);
}

// --- Exports ----------------------------------------------------------------------------------------------

void ZVNMyAccountsAbstractsView::alert(const QString& message)
{
    if (alertHandler_)
        return alertHandler_(message);
    QApplication::beep();
    auto* box = new QMessageBox(QMessageBox::Warning, QString(), message, QMessageBox::Ok, window());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

// Returns an empty path when the user cancels, which the exports take as the end without a
// message. Any other path goes through pathWithExtension, so that a name typed without the ending
// is dealt with in one place for all the formats.
QString ZVNMyAccountsAbstractsView::chooseSavePath(const QString& promptKey, const QString& name,
                                                   const QString& extension)
{
    const QString prompt = localizedMiscString(promptKey);
    const QString chosen = savePathChooser_
                               ? savePathChooser_(prompt, name, extension)
                               : QFileDialog::getSaveFileName(window(), prompt,
                                                              QDir(StandardFolders::desktopPath()).filePath(name),
                                                              QStringLiteral("*.") + extension);
    return chosen.isEmpty() ? QString() : ZVNStatementsExport::pathWithExtension(chosen, extension);
}

// Empty data count as a failure and leave the file alone. No writer has given a reason in that
// case, hence the fixed text in the message.
bool ZVNMyAccountsAbstractsView::writeExport(const QString& path, const QByteArray& data)
{
    QString error;
    if (data.isEmpty() || !ZVNStatementsExport::writeFileAtomically(path, data, &error)) {
        alert(localizedMiscString(QStringLiteral("abstractsExportFailed"))
                  .arg(error.isEmpty() ? QStringLiteral("no data") : error));
        return false;
    }
    return true;
}

// Needs a controller and at least one listed entry, as the first and the last are read without a
// check; the exports test this before calling. The name is built from the account and the dates of
// these two entries.
QString ZVNMyAccountsAbstractsView::proposedName(bool byBookingDate) const
{
    ZVNMyAccountsAbstractsVC::EntryList entries = vc_->entriesDatasource();
    // Sorts a copy, so the list on screen keeps its order. By booking date the ends of the sorted
    // copy count; otherwise the first and last rows as shown do, with their value dates.
    if (byBookingDate)
        std::stable_sort(entries.begin(), entries.end(),
                         [](const ZVNBankEntryPtr& a, const ZVNBankEntryPtr& b) { return a->compareForDate(*b) < 0; });
    const ZVNBankEntry& first = *entries.first();
    const ZVNBankEntry& last = *entries.last();
    const std::shared_ptr<ZVNData> data = data_.lock();
    // When the binder does not know the account, the number in the entry itself is used and the
    // name of the connection stays empty.
    const std::shared_ptr<MyAccount> account = data ? data->myAccountWithAnyAccountRepresentation(first.account())
                                                     : nullptr;
    return ZVNStatementsExport::proposedFileName(
        account ? account->myAccount() : first.account(),
        account ? account->localizedNameOfConnectionInterfaceIDIfImplemented() : QString(),
        byBookingDate ? first.date() : first.dateValue(), byBookingDate ? last.date() : last.dateValue());
}

// Goes by the columns' places on screen and leaves out hidden ones. listedCells walks the same
// way, which keeps each title over its own cells.
QStringList ZVNMyAccountsAbstractsView::columnTitles() const
{
    QStringList titles;
    for (int visual = 0; visual < abstractsViewColumnCount; ++visual) {
        const int column = table_->horizontalHeader()->logicalIndex(visual);
        if (!table_->isColumnHidden(column))
            titles << model_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    return titles;
}

QList<QStringList> ZVNMyAccountsAbstractsView::listedCells() const
{
    QList<QStringList> rows;
    for (int row = 0; row < vc_->numberOfRows(); ++row) {
        QStringList cells;
        for (int visual = 0; visual < abstractsViewColumnCount; ++visual) {
            const int column = table_->horizontalHeader()->logicalIndex(visual);
            if (!table_->isColumnHidden(column))
                cells << vc_->cellForIdentifierRow(QString::fromLatin1(abstractsViewColumns[column].identifier), row).text;
        }
        rows << cells;
    }
    return rows;
}

// Writes all listed entries, whatever is selected. False covers an empty list, a cancelled dialog
// and a failed write; only the cancelled dialog goes without a message.
bool ZVNMyAccountsAbstractsView::exportAbstractsToExcel()
{
    if (!vc_ || vc_->numberOfRows() == 0) {
        alert(localizedMiscString(QStringLiteral("abstractsExportEmpty")));
        return false;
    }
    const QString path = chooseSavePath(QStringLiteral("saveAbstractsToExcelPrompt"), proposedName(false),
                                        QStringLiteral("xls"));
    if (path.isEmpty())
        return false;
    QList<ZVNExcelExportColumn> columns;
    for (int visual = 0; visual < abstractsViewColumnCount; ++visual) {
        const int column = table_->horizontalHeader()->logicalIndex(visual);
        if (table_->isColumnHidden(column))
            continue;
        // The width on screen is scaled for the workbook: a column 120 wide is passed as 90.
        columns.append({QString::fromLatin1(abstractsViewColumns[column].identifier),
                        model_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(),
                        double(table_->columnWidth(column)) * 0.75});
    }
    ZVNMyAccountsAbstractsVC* vc = vc_.get();
    // The workbook asks for its texts through the controller's pointer, so it must not outlive the
    // controller; here it ends with this method.
    const ZVNExcelExportAbstracts workbook(columns, vc->entriesDatasource(),
                                           [vc](qsizetype row, const QString& identifier) {
                                               return vc->cellForIdentifierRow(identifier, int(row)).text;
                                           });
    return writeExport(path, workbook.excelData());
}

// Writes the listed entries as dictionaries, independent of the columns shown; the name proposed
// goes by booking dates, unlike that of the workbook and the CSV file.
bool ZVNMyAccountsAbstractsView::exportAbstractsToXML()
{
    if (!vc_ || vc_->numberOfRows() == 0) {
        alert(localizedMiscString(QStringLiteral("abstractsExportEmpty")));
        return false;
    }
    const QString path = chooseSavePath(QStringLiteral("saveAbstractsToXMLPrompt"), proposedName(true),
                                        QStringLiteral("plist"));
    if (path.isEmpty())
        return false;
    const std::shared_ptr<ZVNData> data = data_.lock();
    QString error;
    const QByteArray bytes = PropertyList::write(
        ZVNStatementsExport::selectedAbstractsAsDictionaries(vc_->entriesDatasource(), data.get()),
        PropertyList::Format::Xml, &error);
    // Caught here because the reason is known here: writeExport would report empty bytes only as
    // missing data.
    if (bytes.isEmpty()) {
        alert(localizedMiscString(QStringLiteral("abstractsExportFailed")).arg(error));
        return false;
    }
    return writeExport(path, bytes);
}

bool ZVNMyAccountsAbstractsView::exportAbstractsToCSV()
{
    if (!vc_ || vc_->numberOfRows() == 0) {
        alert(localizedMiscString(QStringLiteral("abstractsExportEmpty")));
        return false;
    }
    const QString path = chooseSavePath(QStringLiteral("saveAbstractsToCSVPrompt"), proposedName(false),
                                        QStringLiteral("csv"));
    if (path.isEmpty())
        return false;
    return writeExport(path, ZVNStatementsExport::csvData(columnTitles(), listedCells()));
}

// Only asks, and so returns false in every case. The archive is written later, in the handler of
// the closed question, and the result of writeSelectedBankEntriesZip is not passed back to the
// caller.
bool ZVNMyAccountsAbstractsView::saveSelectedBankEntriesAndTheirCamt053Files()
{
    if (!vc_ || vc_->selectedRows().isEmpty()) {
        alert(localizedMiscString(QStringLiteral("abstractsExportNoSelection")));
        return false;
    }
    // The archive replaces one of its name on the desktop: asked first, written on the first button.
    auto* ask =
        new QMessageBox(QMessageBox::Question, localizedAlertString(QStringLiteral("561a")),
                        localizedAlertString(QStringLiteral("561a")), QMessageBox::NoButton, window());
    ask->setObjectName(QStringLiteral("statementsZipConfirmation"));
    ask->setInformativeText(localizedAlertString(QStringLiteral("561b")));
    QAbstractButton* save =
        ask->addButton(localizedAlertString(QStringLiteral("561c")), QMessageBox::AcceptRole);
    ask->setDefaultButton(qobject_cast<QPushButton*>(save));
    ask->addButton(localizedAlertString(QStringLiteral("561d")), QMessageBox::RejectRole);
    ask->setAttribute(Qt::WA_DeleteOnClose);
    ask->setWindowModality(Qt::WindowModal);
    connect(ask, &QMessageBox::finished, this, [this, ask, save] {
        // Compared with the button itself, so the other button or closing the box with Escape
        // writes nothing.
        if (ask->clickedButton() == save)
            writeSelectedBankEntriesZip();
    });
    ask->open();
    return false;
}

bool ZVNMyAccountsAbstractsView::writeSelectedBankEntriesZip()
{
    // Tested again, as the list may have been renewed and the selection dropped while the question
    // was open.
    if (!vc_ || vc_->selectedRows().isEmpty())
        return false;
    QString zip, error;
    QStringList skipped;
    const QString folder = zipFolder_.isEmpty() ? StandardFolders::desktopPath() : zipFolder_;
    if (!ZVNStatementsExport::saveEntriesAndTheirFiles(vc_->selectedBankEntries(), folder, &zip, &skipped,
                                                      &error)) {
        alert(localizedMiscString(QStringLiteral("abstractsExportFailed")).arg(error));
        return false;
    }
    // The archive has been written by now: files left out are named to the user, but the result is
    // still true.
    if (!skipped.isEmpty())
        alert(localizedMiscString(QStringLiteral("abstractsExportZipSkipped")).arg(skipped.join(QStringLiteral(", "))));
    return true;
}

// --- Printing ---------------------------------------------------------------------------------------------

std::unique_ptr<ZVNBankEntriesPrintController> ZVNMyAccountsAbstractsView::printController()
{
    // Null tells the caller that there is nothing to print.
    if (!vc_ || vc_->numberOfRows() == 0)
        return nullptr;
    ZVNMyAccountsAbstractsVC::EntryList entries = vc_->entriesDatasource();
    // These refer to the entries themselves, not to places in the list, so the sort below leaves
    // them alone. The period passed on is therefore that of the first and last rows as listed,
    // while the printed rows follow the sorted order.
    const ZVNBankEntry& first = *entries.first();
    const ZVNBankEntry& last = *entries.last();
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ZVNBankEntryPtr& a, const ZVNBankEntryPtr& b) { return a->compare(*b) < 0; });
    QList<ZVNBankEntriesPrintController::Row> rows;
    rows.reserve(entries.size());
    for (const ZVNBankEntryPtr& entry : entries)
        rows.append({entry->date(), entry->dateValue(), entry->detailedText(), entry->amount(), entry->balance()});
    const std::shared_ptr<ZVNData> data = data_.lock();
    const std::shared_ptr<MyAccount> account = data ? data->myAccountWithAnyAccountRepresentation(first.account())
                                                     : nullptr;
    // Falls back to the number in the entry when the binder lacks the account or holds no number
    // for it.
    QString number = account ? account->myAccount() : QString();
    if (number.isEmpty())
        number = first.account();
    return std::make_unique<ZVNBankEntriesPrintController>(
        rows, account ? account->localizedNameOfConnectionInterfaceIDIfImplemented() : QString(),
        account ? account->myName() : QString(), number, first.dateValue(), last.dateValue());
}

// --- The chosen account's downloaded statements ------------------------------------------------------------

void ZVNMyAccountsAbstractsView::buildAccountCommands()
{
    // The object names are more than labels: the context menu and validateAccountCommands pick the
    // commands out by them. Three share an ending and the fourth is named in full, so a new
    // command has to keep that ending or be added in both places.
    const struct
    {
        const char* name;
        const char* titleKey;
        void (ZVNMyAccountsAbstractsView::*command)();
    } commands[] = {
        {"reparseEntriesForSelectedAccountAction", "menuReparseEntries",
         &ZVNMyAccountsAbstractsView::reparseEntriesForSelectedAccount},
        {"discardAvailabeFilesOnServerForSelectedAccountAction", "menuDiscardFilesOnServer",
         &ZVNMyAccountsAbstractsView::discardAvailabeFilesOnServerForSelectedAccount},
        {"discardFilesForSelectedAccountAction", "menuDiscardDownloadedFiles",
         &ZVNMyAccountsAbstractsView::discardFilesForSelectedAccount},
        {"resetAccountForBankConnectionAction", "menuResetAccountForBankConnection",
         &ZVNMyAccountsAbstractsView::resetAccountForBankConnection},
    };
    for (const auto& row : commands) {
        auto* action = new QAction(localizedMiscString(QString::fromLatin1(row.titleKey)), this);
        action->setObjectName(QString::fromLatin1(row.name));
        connect(action, &QAction::triggered, this, row.command);
        addAction(action);
    }
    // The pane's menu acts on the account under the pointer, which becomes the chosen one.
    accounts_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(accounts_, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        // Making the item current runs the handler of the row change, so its entries are listed
        // before the menu opens. Outside the items the chosen account stays.
        if (QListWidgetItem* item = accounts_->itemAt(position))
            accounts_->setCurrentItem(item);
        validateAccountCommands();
        // The menu lives only until exec returns; the actions belong to the view and outlast it.
        QMenu menu(accounts_);
        for (QAction* action : actions())
            if (action->objectName().endsWith(QLatin1String("ForSelectedAccountAction")) ||
                action->objectName() == QLatin1String("resetAccountForBankConnectionAction"))
                menu.addAction(action);
        menu.exec(accounts_->viewport()->mapToGlobal(position));
    });
    validateAccountCommands();
}

// The commands need a single account with a connection, and rest while a reparse is running. This
// is called again when the account changes, when the list is filled, when a reparse ends and
// before the context menu opens.
void ZVNMyAccountsAbstractsView::validateAccountCommands()
{
    const bool connected = bool(selectedConnectedAccount());
    for (QAction* action : actions())
        if (action->objectName().endsWith(QLatin1String("ForSelectedAccountAction")) ||
            action->objectName() == QLatin1String("resetAccountForBankConnectionAction"))
            action->setEnabled(connected && !(reparseSheet_ && reparseSheet_->isRunning()));
}

ZVNReparseBankEntriesSheetController* ZVNMyAccountsAbstractsView::reparseBankEntriesSheetController() const
{
    return reparseSheet_.data();
}

// Looks the account up anew in the binder at each call. Null for "all", without a binder, for a
// name it no longer has, and for an account without a connection.
std::shared_ptr<MyAccount> ZVNMyAccountsAbstractsView::selectedConnectedAccount() const
{
    const std::shared_ptr<ZVNData> data = data_.lock();
    const QString name = accounts_ ? selectedAccountName() : QString();
    if (!data || name.isEmpty() || name == QLatin1String("all"))
        return nullptr;
    std::shared_ptr<MyAccount> account = data->myAccountWithName(name);
    return account && account->hasConnectionInterface() ? account : nullptr;
}

// A key is left out when its value is empty. The discard commands take an empty map as nothing to
// act on and beep.
QVariantMap ZVNMyAccountsAbstractsView::bankAndAccountOfSelected() const
{
    QVariantMap info;
    const std::shared_ptr<ZVNData> data = data_.lock();
    const std::shared_ptr<MyAccount> account = selectedConnectedAccount();
    if (!data || !account)
        return info;
    const QString name = account->myAccountName();
    const QString onServer = data->myAccountForBankConnectionForAccountWithAnyRepresentation(name);
    const QString bank = data->shortNameOfConnectionInterfaceIDIfImplementedOfMyaccountNamed(name);
    if (!onServer.isEmpty())
        info.insert(QStringLiteral("account"), onServer);
    if (!bank.isEmpty())
        info.insert(QStringLiteral("bank"), bank);
    return info;
}

// Builds the four texts from one key. "543" gives 543a as title, 543b as text, 543c to cancel and
// 543d to go on; "87" with confirmIsC swaps the buttons, so that 87c goes on and 87d cancels.
// Unlike alert(), it waits for the answer.
bool ZVNMyAccountsAbstractsView::confirm(const QString& key, bool confirmIsC)
{
    const QString title = localizedAlertString(key + QLatin1Char('a'));
    const QString text = localizedAlertString(key + QLatin1Char('b'));
    const QString cancel = localizedAlertString(key + QLatin1Char(confirmIsC ? 'd' : 'c'));
    const QString go = localizedAlertString(key + QLatin1Char(confirmIsC ? 'c' : 'd'));
    if (confirmHandler_)
        return confirmHandler_(title, text, cancel, go);
    QMessageBox box(QMessageBox::Warning, title, title, QMessageBox::NoButton, window());
    box.setInformativeText(text);
    box.addButton(cancel, QMessageBox::RejectRole);
    QPushButton* confirmButton = box.addButton(go, QMessageBox::AcceptRole);
    box.setWindowModality(Qt::WindowModal);
    box.exec();
    // Only the button that goes on counts as consent; closing the box in another way is a no.
    return box.clickedButton() == confirmButton;
}

void ZVNMyAccountsAbstractsView::reparseEntriesForSelectedAccount()
{
    const std::shared_ptr<ZVNData> data = data_.lock();
    const std::shared_ptr<MyAccount> account = selectedConnectedAccount();
    if (!data || !account || (reparseSheet_ && reparseSheet_->isRunning()))
        return QApplication::beep();
    const QString bank =
        data->shortNameOfConnectionInterfaceIDIfImplementedOfMyaccountNamed(account->myAccountName());
    // The sheet is given the bank's short name and the IBAN, so an account lacking either cannot
    // be reparsed.
    if (bank.isEmpty() || account->myIBAN().isEmpty())
        return QApplication::beep();
    // The sheet is made once and used again; connecting it only here keeps the end of a reparse
    // from being handled several times.
    if (!reparseSheet_) {
        reparseSheet_ = new ZVNReparseBankEntriesSheetController(window());
        connect(reparseSheet_, &ZVNReparseBankEntriesSheetController::reparseFinished, this, [this] {
            validateAccountCommands();
            reloadEntries();
        });
    }
    // The store, binder, bank and account are set before setup(), and the sheet is shown last, so
    // nothing of an earlier account remains in it.
    reparseSheet_->setStore(store_);
    reparseSheet_->setData(data);
    reparseSheet_->setBank(bank);
    reparseSheet_->setAccount(account->myIBAN());
    reparseSheet_->setup();
    reparseSheet_->showSheet();
}

void ZVNMyAccountsAbstractsView::discardAvailabeFilesOnServerForSelectedAccount()
{
    // Read before the question, so the command applies to the account that was chosen when it was
    // given.
    const QVariantMap info = bankAndAccountOfSelected();
    if (info.isEmpty())
        return QApplication::beep();
    if (!confirm(QStringLiteral("543")))
        return;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.post(QStringLiteral("ZVNDownloadedFilesShouldBeDiscardeSelectivelydNotification"), nullptr, info);
    // This view observes that notification too, so the post also makes its own list reload.
    center.post(QStringLiteral("ZVNAccountsBalancesShouldBeUpdatedNotification"));
}

void ZVNMyAccountsAbstractsView::discardFilesForSelectedAccount()
{
    // Follows the same course as the command for the files on the server, with another question
    // and another notification.
    const QVariantMap info = bankAndAccountOfSelected();
    if (info.isEmpty())
        return QApplication::beep();
    if (!confirm(QStringLiteral("75")))
        return;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.post(QStringLiteral("ZVNDownloadedFilesShouldBeDiscardedNotification"), nullptr, info);
    center.post(QStringLiteral("ZVNAccountsBalancesShouldBeUpdatedNotification"));
}

void ZVNMyAccountsAbstractsView::resetAccountForBankConnection()
{
    // The shared pointer keeps the account alive while the question waits for its answer.
    const std::shared_ptr<MyAccount> account = selectedConnectedAccount();
    if (!account)
        return QApplication::beep();
    if (!confirm(QStringLiteral("87"), true))
        return;
    // Both values are cleared before the notifications go out, so that whoever answers them finds
    // the account already reset. The second one carries the account's name.
    account->setMyAccountForBankConnection(QString());
    account->setHasConnectedOnce(false);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.post(QStringLiteral("ZVNAccountsBalancesShouldBeUpdatedNotification"));
    center.post(QStringLiteral("ZVNMatchAccountSheetShouldBeRaisedNotification"), nullptr,
                {{QStringLiteral("notMatchedMyAccount"), account->myAccountName()}});
}
