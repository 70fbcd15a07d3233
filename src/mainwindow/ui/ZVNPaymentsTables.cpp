#include "mainwindow/ui/ZVNPaymentsTables.h"
#include "mainwindow/ui/ZVNOpticalReadingSheet.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "mainwindow/PaymentsTableModel.h"
#include "mainwindow/ZVNCurrentPVC.h"
#include "mainwindow/ZVNDonePVC.h"
#include "mainwindow/ZVNPaymentsDragModel.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNCurrentPaymentsDrops.h"
#include "mainwindow/ui/ZVNTableView.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "paymentfiles/import/ZVNPaymentListImports.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QMimeData>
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
    // The archived list shows the part of the archive the window chose.
    if (auto* done = view.findChild<ZVNDonePVC*>(QString(), Qt::FindDirectChildrenOnly)) {
        done->updateTableViewKeepingSelection();
        return;
    }
    const ZVNData& data = document->zvnData();
    model.setPaymentsDatasourceArray(model.isCurrentPayments() ? data.currentPaymentsArray()
                                                               : data.donePaymentsArray());
    view.sortTableViewWithoutSelection();
}

// A command of the list on a key chord while the table (or a child) has the focus.
void paymentsTablesAddAction(QWidget& view, const QKeySequence& keys, std::function<void()> handler)
{
    auto* action = new QAction(&view);
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(action, &QAction::triggered, &view, std::move(handler));
    view.addAction(action);
}

// Payment lists dropped on the current list come in through their importer; each file's result (counts and
// every line left out) is told in its own alert, and a refused file refuses the drop with its reason.
ZVNCurrentPVC::FilesImporter paymentsTablesListImporter(
    ZVNWindowController& controller,
    std::function<ZVNListImportResult(ZVNDocument&, const QString&)> import)
{
    QPointer<ZVNWindowController> guard(&controller);
    return [guard, import](const QStringList& paths, QString* reason) {
        if (!guard || !guard->document())
            return false;
        QStringList refusals;
        for (const QString& path : paths) {
            const ZVNListImportResult result = import(*guard->document(), path);
            if (!result.error.isEmpty()) {
                refusals << ZVNPaymentListImports::resultTitle(result) + QLatin1Char(' ') + result.error;
                continue;
            }
            auto* alert = new QMessageBox(result.leftOut.isEmpty() ? QMessageBox::Information : QMessageBox::Warning,
                                          ZVNPaymentListImports::resultTitle(result),
                                          ZVNPaymentListImports::resultTitle(result), QMessageBox::Ok,
                                          &guard->window());
            alert->setObjectName(QStringLiteral("listImportResultAlert"));
            alert->setInformativeText(ZVNPaymentListImports::resultText(result));
            alert->setWindowModality(Qt::WindowModal);
            alert->setAttribute(Qt::WA_DeleteOnClose);
            alert->open();
        }
        if (reason)
            *reason = refusals.join(QLatin1Char('\n'));
        return refusals.isEmpty();
    };
}

// The list's controller: the slip data source and the commands of the list (copy for both tables; delete,
// cut, paste, duplicate, undo and redo for the current payments).
ZVNViewController* paymentsTablesMakeController(bool current, ZVNPaymentsDragModel& model,
                                                PaymentsTableView& view, ZVNWindowController& controller)
{
    ZVNViewController* list = nullptr;
    if (current) {
        auto* pvc = new ZVNCurrentPVC(model, &view);
        pvc->setDateRangeStore(
            [&controller] { return controller.currentPaymentsShownInDateRange(); },
            [&controller](int range) { controller.setCurrentPaymentsShownInDateRange(range); });
        list = pvc;
        QObject::connect(view.tableView(), &ZVNTableView::clickedRow, pvc, [pvc](int row) {
            pvc->clickedInRow(row, QGuiApplication::keyboardModifiers().testFlag(Qt::AltModifier));
        });
        paymentsTablesAddAction(view, QKeySequence::Cut, [pvc] { pvc->cut(); });
        paymentsTablesAddAction(view, QKeySequence::Paste, [pvc] { pvc->paste(); });
        paymentsTablesAddAction(view, QKeySequence(Qt::CTRL | Qt::Key_D), [pvc] { pvc->duplicate(); });
        paymentsTablesAddAction(view, QKeySequence::Undo, [pvc] {
            if (pvc->document())
                pvc->document()->undoStack().undo();
        });
        paymentsTablesAddAction(view, QKeySequence::Redo, [pvc] {
            if (pvc->document())
                pvc->document()->undoStack().redo();
        });
    } else {
        list = new ZVNDonePVC(model, &view);
    }
    list->setObjectName(current ? QStringLiteral("currentPaymentsVC") : QStringLiteral("donePaymentsVC"));
    list->setSelectionModel(view.tableView()->selectionModel());
    ZVNViewController::Hooks hooks;
    hooks.doNotDebitSelectedPayments = [list] {
        if (list->document())
            list->document()->doNotDebitPayments(list->selectedPayments());
    };
    list->setHooks(std::move(hooks));
    model.setMimeWriter([list, current](const QList<int>& rows) {
        std::unique_ptr<QMimeData> mime = list->mimeDataForRows(rows);
        // Rows of the current list dropped back onto it would only be copied again: they are known by this.
        if (mime && current)
            mime->setData(ZVNCurrentPVC::dragSourceFormat(), QByteArray("1"));
        return mime;
    });
    view.tableView()->setDragEnabled(true);
    view.tableView()->setDragDropMode(QAbstractItemView::DragOnly);
    if (current) {
        auto* pvc = static_cast<ZVNCurrentPVC*>(list);
        pvc->setCsvImporter(paymentsListsImporter(controller));
        pvc->setVpccImporter(paymentsTablesListImporter(controller, &ZVNPaymentListImports::importVPCCAtPath));
        ZVNCurrentPaymentsDrops::install(*view.tableView(), *pvc, controller);
    }
    QObject::connect(list, &ZVNViewController::scrollToRowRequested, &view,
                     [&view, &model](int row) { view.tableView()->scrollTo(model.index(row, 0)); });
    QObject::connect(list, &ZVNViewController::summaryShouldBeUpdated, &view,
                     [&view] { view.updateSummaryField(); });
    QObject::connect(list, &ZVNViewController::beepRequested, &view, [] { QApplication::beep(); });
    paymentsTablesAddAction(view, QKeySequence::Copy, [list] { list->copy(); });
    return list;
}

} // namespace

std::function<bool(const QStringList& paths, QString* reason)>
paymentsListsImporter(ZVNWindowController& controller)
{
    return paymentsTablesListImporter(controller, &ZVNPaymentListImports::importPaymentsListAtPath);
}

QWidget* makePaymentsListView(ZVNPaymentsListKind kind, ZVNWindowController& controller, QWidget* parent)
{
    const bool current = kind == ZVNPaymentsListKind::Current;
    auto* model = new ZVNPaymentsDragModel(current ? PaymentsTableModel::Kind::CurrentPayments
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
    ZVNViewController* list = paymentsTablesMakeController(current, *model, *view, controller);
    if (current)
        model->setDeleteHandler(
            [list](const PaymentList&) { static_cast<ZVNCurrentPVC*>(list)->deletePayments(); });
    // Ctrl+L or Alt+L (the window's chord, or the table's own keys): the sheet for a typed or scanned code
    // line.
    if (current) {
        QObject::connect(view, &PaymentsTableView::codeLineRequested, &controller,
                         [&controller] { raiseManualOpticalReadingSheet(controller); });
        QObject::connect(&controller, &ZVNWindowController::manualOpticalReadingRequested, view,
                         [&controller] { raiseManualOpticalReadingSheet(controller); });
    }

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
    const auto show = [view, list, connection](ZVNDocument* document) {
        QObject::disconnect(*connection);
        list->setDocument(document);
        auto* pvc = qobject_cast<ZVNCurrentPVC*>(list);
        if (document)
            *connection = QObject::connect(document, &ZVNDocument::changed, view, [view, document, pvc] {
                if (pvc)
                    pvc->updateTableViewWithoutSelection();
                else
                    paymentsTablesReload(*view, document);
            });
        if (pvc && document)
            pvc->updateTableViewWithoutSelection();
        else
            paymentsTablesReload(*view, document);
    };
    QObject::connect(&controller, &ZVNWindowController::documentChanged, view, show);
    QObject::connect(&controller, &ZVNWindowController::tableViewsShouldBeUpdated, view,
                     [view, list, &controller] {
                         if (auto* pvc = qobject_cast<ZVNCurrentPVC*>(list); pvc && controller.document())
                             pvc->updateTableViewWithoutSelection();
                         else
                             paymentsTablesReload(*view, controller.document());
                     });
    if (current) {
        QObject::connect(&controller, &ZVNWindowController::currentPaymentsTableShouldBeUpdated, view,
                         [list] { static_cast<ZVNCurrentPVC*>(list)->updateTableViewWithoutSelection(); });
        // After an export and after an export was undone: every current payment, whatever range was chosen
        // (the due-date bar shows "all" again).
        QObject::connect(&controller, &ZVNWindowController::allCurrentPaymentsShouldBeDisplayed, view, [view, list] {
            static_cast<ZVNCurrentPVC*>(list)->displayAllCurrentPayments();
            view->updateSummaryField();
        });
    }
    show(controller.document());
    return view;
}

ZVNViewController* paymentsListController(QWidget* listView)
{
    return listView ? listView->findChild<ZVNViewController*>(QString(), Qt::FindDirectChildrenOnly)
                    : nullptr;
}
