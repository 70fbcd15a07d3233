#include "mainwindow/ui/ZVNPaymentsTables.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "mainwindow/PaymentsTableModel.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNTableView.h"
#include "mainwindow/ui/ZVNWindowController.h"

#include <QHeaderView>
#include <QPointer>
#include <QUndoStack>

namespace {

// What both payments tables of one window share: the sort descriptor, and the layout store over the
// window's preferences. A child of the window's controller, so it lives as long as the tables.
class ZVNPaymentsTablesShared : public QObject
{
public:
    explicit ZVNPaymentsTablesShared(ZVNWindowController& controller)
        : QObject(&controller), descriptor(std::make_shared<PaymentsSortDescriptor>()),
          store(controller.preferences())
    {
        setObjectName(QStringLiteral("paymentsTablesShared"));
    }
    std::shared_ptr<PaymentsSortDescriptor> descriptor;
    PaymentsTablePreferencesStore store;
};

ZVNPaymentsTablesShared& paymentsTablesShared(ZVNWindowController& controller)
{
    auto* shared = dynamic_cast<ZVNPaymentsTablesShared*>(
        controller.findChild<QObject*>(QStringLiteral("paymentsTablesShared"), Qt::FindDirectChildrenOnly));
    return shared ? *shared : *new ZVNPaymentsTablesShared(controller);
}

// The binder's payments of the table's kind, in the order of the table's sort.
void paymentsTablesReload(PaymentsTableView& view, const ZVNDocument* document)
{
    PaymentsTableModel& model = *view.model();
    if (!document) {
        model.clearDatasource();
        return;
    }
    const ZVNData& data = document->zvnData();
    model.setPaymentsDatasourceArray(model.isCurrentPayments() ? data.currentPaymentsArray()
                                                               : data.donePaymentsArray());
    view.sortTableViewWithoutSelection();
}

// Deleting from the current payments: the selected payments leave the binder as one undoable step.
void paymentsTablesDelete(ZVNWindowController& controller, const PaymentList& payments)
{
    ZVNDocument* document = controller.document();
    if (!document || payments.isEmpty())
        return;
    QUndoStack& undo = document->undoStack();
    const bool several = payments.size() > 1;
    if (several)
        undo.beginMacro(QObject::tr("Delete Payments"));
    for (const auto& payment : payments)
        document->deletePayment(payment);
    if (several)
        undo.endMacro();
}

} // namespace

QWidget* makePaymentsListView(ZVNPaymentsListKind kind, ZVNWindowController& controller, QWidget* parent)
{
    const bool current = kind == ZVNPaymentsListKind::Current;
    auto* model = new PaymentsTableModel(current ? PaymentsTableModel::Kind::CurrentPayments
                                                 : PaymentsTableModel::Kind::ArchivedPayments);
    auto* view = new PaymentsTableView(model, parent);
    model->setParent(view);
    ZVNPaymentsTablesShared& shared = paymentsTablesShared(controller);
    model->setSortDescriptor(shared.descriptor);
    view->setLayoutStore(&shared.store);
    view->tableView()->setObjectName(current ? QStringLiteral("currentPaymentsTableView")
                                             : QStringLiteral("donePaymentsTableView"));
    view->setLoadingInitially(true);
    view->restoreTableColumnsFromPreferences();
    view->setLoadingInitially(false);
    if (current)
        model->setDeleteHandler(
            [&controller](const PaymentList& payments) { paymentsTablesDelete(controller, payments); });

    // The window keeps the sort the user chose between runs (a header click; the view sorts first).
    QObject::connect(
        view->tableView()->horizontalHeader(), &QHeaderView::sectionClicked, &controller,
        [model, &controller] { controller.setSortDescriptor(model->sortDescriptorForPreferences()); });
    QObject::connect(&controller, &ZVNWindowController::tableColumnsPreferencesShouldBeSaved, view,
                     [view] { view->saveTableColumnsPreferences(); });
    QObject::connect(&controller, &ZVNWindowController::dataSourcesShouldBeCleared, view,
                     [model] { model->clearDatasource(); });

    // Each binder shown fills the table; its changes (adds, deletions, undo) reload it.
    auto connection = std::make_shared<QMetaObject::Connection>();
    const auto show = [view, connection](ZVNDocument* document) {
        QObject::disconnect(*connection);
        if (document)
            *connection = QObject::connect(document, &ZVNDocument::changed, view,
                                           [view, document] { paymentsTablesReload(*view, document); });
        paymentsTablesReload(*view, document);
    };
    QObject::connect(&controller, &ZVNWindowController::documentChanged, view, show);
    QObject::connect(&controller, &ZVNWindowController::tableViewsShouldBeUpdated, view,
                     [view, &controller] { paymentsTablesReload(*view, controller.document()); });
    if (current)
        QObject::connect(&controller, &ZVNWindowController::currentPaymentsTableShouldBeUpdated, view,
                         [view, &controller] { paymentsTablesReload(*view, controller.document()); });
    show(controller.document());
    return view;
}
