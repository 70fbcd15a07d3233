#include "mainwindow/ui/ZVNSlipContainerView.h"

#include "mainwindow/PaymentsTableModel.h"
#include "mainwindow/ZVNViewController.h"
#include "mainwindow/ui/ZVNPaymentsTables.h"
#include "mainwindow/ui/ZVNSlipFormServices.h"
#include "slips/AbstractSC.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNTableView.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/Payment.h"
#include "slips/ZVNSlipDataSource.h"
#include "slips/ZVNSlipListSelection.h"
#include "slips/ui/ZVNSlipBoxWidget.h"

#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QPointer>
#include <QSplitter>

namespace {

// The selection of a payments table as the slip forms see it.
class SlipContainerListSelection : public ZVNSlipListSelection
{
public:
    QPointer<PaymentsTableView> view;

    int selectedRowIndex() const override
    {
        if (!view || !view->tableView()->selectionModel())
            return noSelection;
        const QModelIndexList rows = view->tableView()->selectionModel()->selectedRows();
        if (rows.isEmpty())
            return noSelection;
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
    const ZVNSlipListSelection* selection = nullptr;

    QVariant slipControllerObjectValueForIdentifierRow(AbstractSC*, const QString& identifier,
                                                       int row) const override
    {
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

struct ZVNSlipContainerView::ListParts
{
    SlipContainerListSelection selection;
    SlipContainerReadingSource reader;
    ZVNSlipBoxWidget* box = nullptr;
};

ZVNSlipContainerView::ZVNSlipContainerView(ZVNWindowController& controller)
    : QObject(&controller), controller_(controller), container_(new ZVNSlipContainer(this)),
      current_(std::make_unique<ListParts>()), archived_(std::make_unique<ListParts>()),
      formServices_(std::make_unique<ZVNSlipFormServices>(controller))
{
    setObjectName(QStringLiteral("slipContainerView"));
    ZVNSlipContainer::Environment environment;
    environment.isCurrentPaymentsTabSelected = [this] {
        return !followsTabs_ ||
               controller_.selectedTabIdentifier() != ZVNTabViewController5::donePaymentsIdentifier();
    };
    environment.setMainWindowEnabled = [this](bool enabled) { controller_.setZvnWindowIsEnabled(enabled); };
    environment.setSlipTitle = [this](ZVNSlipContainer::List list, const QString& title) {
        if (ZVNSlipBoxWidget* target = box(list))
            target->setSlipTitle(title);
    };
    environment.controllerMade = [this](AbstractSC& form) { formServices_->serve(form); };
    container_->setEnvironment(std::move(environment));
    // The application going to the background closes a form's date picker without taking its date.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            container_->closeCalendarWindow();
    });
}

void ZVNSlipContainerView::followTabs()
{
    if (followsTabs_)
        return;
    followsTabs_ = true;
    connect(&controller_.tabsController(), &ZVNTabViewController5::tabViewItemSelected, this,
            [this] { refresh(); });
    refresh();
}

ZVNSlipContainerView::~ZVNSlipContainerView() = default;

ZVNSlipContainerView::ListParts& ZVNSlipContainerView::parts(ZVNSlipContainer::List list) const
{
    return list == ZVNSlipContainer::List::Current ? *current_ : *archived_;
}

ZVNSlipBoxWidget* ZVNSlipContainerView::box(ZVNSlipContainer::List list) const
{
    return parts(list).box;
}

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
    splitter->addWidget(listView);
    splitter->addWidget(listParts.box);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    // The slip box starts high enough for a whole form at the usual window size; the list takes the rest.
    splitter->setSizes({360, 400});

    auto* table = qobject_cast<PaymentsTableView*>(listView);
    listParts.selection.view = table;
    listParts.reader.selection = &listParts.selection;
    // The list's controller is the one write path of its payments; the forms reload when it asks.
    ZVNSlipDataSource* dataSource = nullptr;
    if (ZVNViewController* listController = paymentsListController(listView)) {
        ZVNViewController::Hooks hooks = listController->hooks();
        hooks.reloadSlip = [](AbstractSC* slip) {
            if (slip)
                slip->reloadData();
        };
        listController->setHooks(std::move(hooks));
        dataSource = listController;
    }
    if (!dataSource && table)
        dataSource = dynamic_cast<ZVNSlipDataSource*>(table->model());
    container_->setList(list, dataSource ? dataSource : &listParts.reader, &listParts.selection);
    container_->setBox(list, listParts.box);
    if (table) {
        const auto show = [this, list] { container_->handleClicksInTableView(list); };
        connect(table, &PaymentsTableView::selectionChanged, this, show);
        connect(table->model(), &QAbstractItemModel::modelReset, this, show);
        connect(table->model(), &QAbstractItemModel::layoutChanged, this, show);
    }
    return splitter;
}

void ZVNSlipContainerView::refresh()
{
    const bool currentTab = container_->isCurrentPaymentsTabSelected();
    container_->handleClicksInTableView(currentTab ? ZVNSlipContainer::List::Current
                                                   : ZVNSlipContainer::List::Archived);
}
