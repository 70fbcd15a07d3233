/*
 * Ties the two payments lists, current and archived, to the slip container that shows the form of
 * the selected payment. wrapList() puts a list and its slip box into a splitter, gives the
 * container the list's selection and data source, and connects the table's signals, so that a
 * change of selection or model leads to handleClicksInTableView(). Before a selection moves,
 * listSelectionMayChange() may refuse it, which keeps an invalid field with its payment.
 * followTabs() makes the shown tab decide which list counts, with switchingTo_ standing in for the
 * tab while a switch is under way. controllerMade() links a form to the window's services.
 */
#include "mainwindow/ui/ZVNSlipContainerView.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "mainwindow/PaymentsTableModel.h"
#include "mainwindow/ZVNInterfacePersistence.h"
#include "mainwindow/ZVNOrderDeletion.h"
#include "mainwindow/ZVNViewController.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNOrdersWindowCommands.h"
#include "mainwindow/ui/ZVNPaymentsTables.h"
#include "mainwindow/ui/ZVNSlipFormServices.h"
#include "mainwindow/ui/ZVNTableView.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "panes/ArchiveDrawerController.h"
#include "panes/ui/ArchiveDrawerView.h"
#include "panes/ui/SlipControllerGraph4.h"
#include "panes/ui/ZVNPanesSlips.h"
#include "platform/Reachability.h"
#include "slips/SlipMultiSelectionController5.h"
#include "model/Payment.h"
#include "model/PaymentCompleteness.h"
#include "preferences/ZVNAppsPreferences.h"
#include "slips/AbstractSC.h"
#include "slips/ZVNSlipDataSource.h"
#include "slips/ZVNSlipListSelection.h"
#include "paymentfiles/ui/ZVNChartOfAccountsCompleter.h"
#include "slips/ui/ZVNSlipBoxWidget.h"

#include <QApplication>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QPointer>
#include <QSplitter>
#include <QTimer>

namespace {

// The selection of a payments table as the slip forms see it.
class SlipContainerListSelection : public ZVNSlipListSelection
{
public:
    // Turns null by itself when the table is deleted; the methods below then answer as for an
    // empty list without a selection.
    QPointer<PaymentsTableView> view;

    int selectedRowIndex() const override
    {
        if (!view || !view->tableView()->selectionModel())
            return noSelection;
        const QModelIndexList rows = view->tableView()->selectionModel()->selectedRows();
        if (rows.isEmpty())
            return noSelection;
        // A row number is given for exactly one selected row. Three selected rows give
        // severalSelected, whichever was clicked last.
        return rows.size() > 1 ? severalSelected : rows.first().row();
    }
    int numberOfPayments() const override
    {
        return view ? int(view->model()->paymentsDatasourceArray().size()) : 0;
    }
    std::shared_ptr<Payment> paymentAtRow(int row) const override
    {
        return view ? view->model()->paymentAtRow(row) : nullptr;
    }
    void reloadKeepingSelection() const override
    {
        if (view)
            view->reloadSelectedRows();
    }
    int selectedRowsCount() const override
    {
        return view && view->tableView()->selectionModel()
                   ? int(view->tableView()->selectionModel()->selectedRows().size())
                   : 0;
    }
};

// Until the payments lists answer as slip data sources: fields read by name, writes refused.
class SlipContainerReadingSource : public ZVNSlipDataSource
{
public:
    // Set by wrapList() to the selection in the same ListParts; not owned.
    const ZVNSlipListSelection* selection = nullptr;

    QVariant slipControllerObjectValueForIdentifierRow(AbstractSC*, const QString& identifier,
                                                       int row) const override
    {
        // A row without a payment gives an invalid QVariant rather than an empty text.
        const std::shared_ptr<Payment> payment = selection ? selection->paymentAtRow(row) : nullptr;
        return payment ? payment->valueForKey(identifier) : QVariant();
    }
    bool slipControllerSetObjectValueForIdentifierRow(AbstractSC*, const QVariant&, const QString&,
                                                      int) override
    {
        return false;
    }
};

} // namespace

// What the window answers the selection summary and the archive graphs.
class ZVNSlipContainerView::PanesSlipsHost : public SlipMultiSelectionController5::Host,
                                             public SlipControllerGraph4::Host
{
public:
    explicit PanesSlipsHost(ZVNSlipContainerView& owner) : owner_(owner) {}

    const ZVNData* zvnData() const override
    {
        // The document is asked for at each call and not kept, so the answer follows the
        // controller's current document. It is null while there is none.
        ZVNDocument* document = owner_.controller_.document();
        return document ? &document->zvnData() : nullptr;
    }
    bool wantsOnlyUsedAccountsShown() const override
    {
        return owner_.controller_.preferences().wantsOnlyUsedAccountsShown();
    }
    // The window exists only once the application has started.
    bool isLaunching() const override { return false; }
    bool isInternetReachable() const override { return Reachability::isInternetReachable(); }
    void raiseUpdateAccountsBalancesSheetWithAccountName(const QString& name) override
    {
        owner_.controller_.updateBalanceOfAccount(name);
    }
    QString selectedYear() const override { return owner_.controller_.interfacePersistence().selectedYear(); }
    QString selectedCurrency() const override
    {
        return owner_.controller_.interfacePersistence().selectedCurrency();
    }
    QString currentElement() const override
    {
        // Found by its object name at each call; without such a pane the element is an empty text.
        auto* pane = owner_.controller_.window().findChild<ArchiveDrawerView*>(QStringLiteral("archiveDrawer"));
        return pane ? pane->controller().currentElement().toString() : QString();
    }
    // The selection summary keeps the rates; the graphs read the same ones.
    const ZVNExchangeRates* exchangeRates() const override
    {
        // The result points into the summary form, which keeps the ownership. It is null when the
        // container gives no form of that kind.
        auto* summary = qobject_cast<SlipMultiSelectionController5*>(
            owner_.container_->createControllerForSlip(ZVNSlipContainer::multiSelectionKey()));
        return summary ? &summary->rates() : nullptr;
    }

private:
    ZVNSlipContainerView& owner_;
};

// What one list needs for as long as this object lives. The container is given the addresses of
// selection and reader, so the struct is held through a unique_ptr and must not be moved or
// replaced after wrapList(). The box belongs to the splitter.
struct ZVNSlipContainerView::ListParts
{
    SlipContainerListSelection selection;
    SlipContainerReadingSource reader;
    ZVNSlipBoxWidget* box = nullptr;
};

ZVNSlipContainerView::ZVNSlipContainerView(ZVNWindowController& controller)
    : QObject(&controller), controller_(controller), container_(new ZVNSlipContainer(*this, this)),
      current_(std::make_unique<ListParts>()), archived_(std::make_unique<ListParts>()),
      formServices_(std::make_unique<ZVNSlipFormServices>(controller)),
      panesSlipsHost_(std::make_unique<PanesSlipsHost>(*this))
{
    setObjectName(QStringLiteral("slipContainerView"));
    container_->setControllerMaker(&ZVNPanesSlips::makeController);
    // The application going to the background closes a form's date picker without taking its date.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            container_->closeCalendarWindow();
    });
    // The signal is handled without asking which list it concerns, so both boxes are brought up to
    // date; a list that has not been wrapped yet is skipped.
    connect(container_, &ZVNSlipContainer::slipShown, this, [this] {
        showIncompleteReason(ZVNSlipContainer::List::Current);
        showIncompleteReason(ZVNSlipContainer::List::Archived);
    });
}

void ZVNSlipContainerView::showIncompleteReason(ZVNSlipContainer::List list)
{
    ListParts& listParts = parts(list);
    if (!listParts.box)
        return;
    // Only a row from 0 up names a payment. With none or several selected the box gets an empty
    // reason, so the text of the payment shown before does not stay.
    const int row = listParts.selection.selectedRowIndex();
    const std::shared_ptr<Payment> payment = row >= 0 ? listParts.selection.paymentAtRow(row) : nullptr;
    listParts.box->setIncompleteReason(payment ? PaymentCompleteness::incompleteReason(*payment) : QString());
}

// Before followTabs() the answer is true whatever the tab. After it, each tab but the archived
// payments counts as current, and a tab just announced goes before the one the controller still
// reports.
bool ZVNSlipContainerView::isCurrentPaymentsTabSelected() const
{
    const QString shown = switchingTo_.isEmpty() ? controller_.selectedTabIdentifier() : switchingTo_;
    return !followsTabs_ || shown != ZVNTabViewController5::donePaymentsIdentifier();
}

void ZVNSlipContainerView::setMainWindowEnabled(bool enabled)
{
    controller_.setZvnWindowIsEnabled(enabled);
}

void ZVNSlipContainerView::dateWasCommitted(const QDateTime& date)
{
    ZVNAppsPreferences& preferences = controller_.preferences();
    // The date is remembered only when the preference asks for it; otherwise the stored one stays
    // as it was.
    if (preferences.usesLastDateUsed())
        preferences.setLastDateUsed(date);
}

void ZVNSlipContainerView::raiseAlert(const QString& title, const QString& message)
{
    // open() returns at once, so the alert has to outlive this call: it lives on the heap and
    // deletes itself when closed.
    auto* alert =
        new QMessageBox(QMessageBox::Warning, title, QString(), QMessageBox::Ok, &controller_.window());
    alert->setInformativeText(message);
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->open();
}

void ZVNSlipContainerView::setSlipTitle(ZVNSlipContainer::List list, const QString& title)
{
    // Before wrapList() there is no box, and the title is dropped.
    if (ZVNSlipBoxWidget* target = box(list))
        target->setSlipTitle(title);
}

// Each form gets the general services; the summary and the graphs also get the host that answers
// for the window. The host is owned here and only lent to them.
void ZVNSlipContainerView::controllerMade(AbstractSC& form)
{
    formServices_->serve(form);
    if (auto* summary = qobject_cast<SlipMultiSelectionController5*>(&form))
        summary->setMultiSelectionHost(panesSlipsHost_.get());
    if (auto* graph = qobject_cast<SlipControllerGraph4*>(&form))
        graph->setGraphHost(panesSlipsHost_.get());
}

// Swaps a current payment for another one and shows the new form. False means that the replacement
// is not among the current payments or that the arguments allowed no swap, for example when both
// are the same object.
bool ZVNSlipContainerView::replacePayment(const std::shared_ptr<Payment>& old,
                                          const std::shared_ptr<Payment>& replacement, int row)
{
    ZVNDocument* document = controller_.document();
    ZVNOrderDeletion* replacing = ZVNOrdersWindowCommands::orderDeletion(controller_);
    if (!document || !replacing || !old || !replacement || old == replacement)
        return false;
    // The payment may have left the list since its form was shown, for example by being deleted;
    // then there is nothing to replace.
    if (!document->zvnData().currentPaymentsArray().contains(old))
        return false;
    // A payment made from the one shown keeps its values (date and debit account included); only one that
    // comes without a date (a slip read anew) takes the binder's automatic items.
    if (!replacement->date().isValid())
        document->setAutomaticItemsInPayment(replacement);
    replacing->replacePaymentWithPaymentAtIndex(old, replacement, row);
    // The call above gives no result that is used here, so success is read from the list itself.
    if (!document->zvnData().currentPaymentsArray().contains(replacement))
        return false;
    if (auto* list = qobject_cast<PaymentsTableView*>(controller_.currentPaymentsVC())) {
        list->selectPayment(replacement);
        // Selecting the same row again does not tell the container: the form of the new kind is shown here.
        container_->handleClicksInTableView(ZVNSlipContainer::List::Current);
    }
    return true;
}

// The table asks this before its selection moves, and false keeps the row. The order counts: first
// an open sheet, then the validity of the field, and only then validateSelectedField(), so that
// nothing is validated for a change that is refused.
bool ZVNSlipContainerView::listSelectionMayChange()
{
    // While a sheet is up its answer belongs to the payment shown: the list keeps it selected.
    if (!controller_.zvnWindowIsEnabled() || QApplication::activeModalWidget())
        return false;
    if (!container_->isSelectedFieldValid()) {
        // The user's click or key asked: the refused field gets the focus back once that is over.
        QTimer::singleShot(0, this, [this] { container_->focusRefusedField(); });
        return false;
    }
    // Runs while the old row is still selected, so the field is dealt with for the payment it was
    // typed into.
    container_->validateSelectedField();
    return true;
}

void ZVNSlipContainerView::followTabs()
{
    // A second call would connect the signal again and refresh twice for each switch.
    if (followsTabs_)
        return;
    // Set before the refresh() at the end, since isCurrentPaymentsTabSelected() ignores the tabs
    // until then.
    followsTabs_ = true;
    // The selector shows the new tab only once the switch has run through, and the switch itself moves the
    // lists' selections: until then the announced tab counts, so no list of the other tab takes the box.
    connect(&controller_.tabsController(), &ZVNTabViewController5::tabViewItemSelected, this,
            [this](const QString& identifier) {
                // Must be set before refresh(), which would otherwise go by the tab being left.
                switchingTo_ = identifier;
                refresh();
                // Cleared in a later turn of the event loop, when the switch has run through and
                // the controller's own answer can be used again.
                QTimer::singleShot(0, this, [this] { switchingTo_.clear(); });
            });
    refresh();
}

// Defined here because the unique_ptr members need the full types of ListParts and PanesSlipsHost,
// which only this source file has.
ZVNSlipContainerView::~ZVNSlipContainerView() = default;

ZVNSlipContainerView::ListParts& ZVNSlipContainerView::parts(ZVNSlipContainer::List list) const
{
    return list == ZVNSlipContainer::List::Current ? *current_ : *archived_;
}

ZVNSlipBoxWidget* ZVNSlipContainerView::box(ZVNSlipContainer::List list) const
{
    return parts(list).box;
}

// Builds the splitter for one list and makes all its connections. It is meant to be called once
// for each list: another call would replace the box pointer and the selection's table. The
// splitter is returned without a parent, so the caller has to place it.
QWidget* ZVNSlipContainerView::wrapList(ZVNSlipContainer::List list, QWidget* listView)
{
    const bool current = list == ZVNSlipContainer::List::Current;
    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->setObjectName(current ? QStringLiteral("currentPaymentsSlipSplitView")
                                    : QStringLiteral("donePaymentsSlipSplitView"));
    splitter->setChildrenCollapsible(false);
    ListParts& listParts = parts(list);
    listParts.box = new ZVNSlipBoxWidget(splitter);
    listParts.box->setObjectName(current ? QStringLiteral("currentPaymentsBox")
                                         : QStringLiteral("archivedPaymentsBox"));
    listParts.box->setViewMaker(&ZVNPanesSlips::makeView);
    // The document is fetched when the completer asks, not now, so it may be opened or changed
    // after the list has been wrapped.
    ZVNChartOfAccountsCompleter::watch(*listParts.box, [this] { return controller_.document(); });
    // The list goes in first and the box second; the stretch factors and the sizes below go by
    // this order. The splitter becomes the list's parent.
    splitter->addWidget(listView);
    splitter->addWidget(listParts.box);
    // When the window grows or shrinks, the list takes up the difference and the box keeps its
    // height as far as it can.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    // The slip box starts high enough for a whole form at the usual window size; the list takes the rest.
    splitter->setSizes({360, 400});

    // Null when the widget is not a payments table. The selection then answers that nothing is
    // selected, and the signals below are not connected.
    auto* table = qobject_cast<PaymentsTableView*>(listView);
    listParts.selection.view = table;
    listParts.reader.selection = &listParts.selection;
    // The list's controller is the one write path of its payments; the forms reload when it asks.
    ZVNSlipDataSource* dataSource = nullptr;
    if (ZVNViewController* listController = paymentsListController(listView)) {
        // Works on a copy in which only reloadSlip is replaced, so the hooks set elsewhere
        // survive.
        ZVNViewController::Hooks hooks = listController->hooks();
        hooks.reloadSlip = [](AbstractSC* slip) {
            if (slip)
                slip->reloadData();
        };
        listController->setHooks(std::move(hooks));
        dataSource = listController;
    }
    // The source is chosen in order: the list's controller, then the table's model if it can serve
    // as one, and last the reader, which shows values but refuses writes.
    if (!dataSource && table)
        dataSource = dynamic_cast<ZVNSlipDataSource*>(table->model());
    container_->setList(list, dataSource ? dataSource : &listParts.reader, &listParts.selection);
    container_->setBox(list, listParts.box);
    if (table) {
        // Lets the table ask before it moves the selection, so a refused field can hold the row.
        table->tableView()->setSelectionMayChange([this] { return listSelectionMayChange(); });
        const auto show = [this, list] { container_->handleClicksInTableView(list); };
        connect(table, &PaymentsTableView::selectionChanged, this, show);
        // After a reset or a new sorting, the same row number may stand for another payment, so
        // the form is shown anew even without a click.
        connect(table->model(), &QAbstractItemModel::modelReset, this, show);
        connect(table->model(), &QAbstractItemModel::layoutChanged, this, show);
        // Every write into a payment reloads its row: the reason follows what was typed.
        connect(table->model(), &QAbstractItemModel::dataChanged, this,
                [this, list] { showIncompleteReason(list); });
    }
    return splitter;
}

// Acts as if the row had just been clicked in the list that counts now, so the form changes with
// the tab even when neither list's selection has moved.
void ZVNSlipContainerView::refresh()
{
    const bool currentTab = container_->isCurrentPaymentsTabSelected();
    container_->handleClicksInTableView(currentTab ? ZVNSlipContainer::List::Current
                                                   : ZVNSlipContainer::List::Archived);
}
