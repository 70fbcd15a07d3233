/*
 * Connects the archived payments list to its window. install() is the entry: it gives the list
 * controller its archive state, orders callbacks and search, then sets up the pop-over, the
 * tooltips and the menu commands, and asks for the first display at the end. From then on signals
 * drive it: a change of the interface state redisplays the list, and a row selection goes to the
 * list controller, whose own signals show or close the pop-over with a payment's reasons. The
 * helper objects are children of the window controller and watch the view through guarded
 * pointers. The spreadsheet export reads its columns and cells from the same view.
 */
#include "mainwindow/ui/ZVNDonePaymentsList.h"

#include "foundation/AttributedStrings.h"
#include "foundation/DataTreePaths.h"
#include "foundation/Localization.h"
#include "mainwindow/PaymentColumns.h"
#include "mainwindow/PaymentsTableModel.h"
#include "mainwindow/ZVNDonePVC.h"
#include "mainwindow/ZVNInterfacePersistence.h"
#include "mainwindow/ZVNMenuRegistry.h"
#include "mainwindow/ZVNOrderDeletion.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNBillsWindowCommands.h"
#include "mainwindow/ui/ZVNIsoPopover.h"
#include "mainwindow/ui/ZVNIsoTooltip.h"
#include "mainwindow/ui/ZVNMainMenuBar.h"
#include "mainwindow/ui/ZVNMainToolbar.h"
#include "mainwindow/ui/ZVNOrdersWindowCommands.h"
#include "mainwindow/ui/ZVNPaymentsTables.h"
#include "mainwindow/ui/ZVNStatusLegendView.h"
#include "mainwindow/ui/ZVNTableView.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/Payment.h"
#include "panes/ArchiveDrawerController.h"
#include "panes/ui/ArchiveDrawerView.h"
#include "paymentfiles/ZVNExcelExportPayments.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

namespace {

// Null when the controller's view is not a PaymentsTableView, so the result has to be tested
// before use.
PaymentsTableView* donePaymentsListView(const ZVNWindowController& controller)
{
    return qobject_cast<PaymentsTableView*>(controller.donePaymentsVC());
}

// The spreadsheet's save dialog. The file written always ends in ".xls"; the name is given that extension
// before the dialog's own check, so that the question to replace an existing file is asked for the file
// really written, never for a name that is changed afterwards.
class DonePaymentsExcelSaveDialog : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        const QStringList chosen = selectedFiles();
        // A folder name is left as typed, because the base class answers it by entering that
        // folder, not by saving.
        if (chosen.size() == 1 && !QFileInfo(chosen.constFirst()).isDir()) {
            const QString target = ZVNExcelExport::pathWithExcelExtension(chosen.constFirst());
            // The name field, not selectFile: that leaves a field being typed in unchanged.
            auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            // The name is written relative to the dialog's folder: in /data/exports the target
            // /data/exports/June.xls becomes June.xls, while a target in /data becomes
            // ../June.xls.
            if (target != chosen.constFirst() && name)
                name->setText(QDir(directory().absolutePath()).relativeFilePath(target));
        }
        // The base class reads the name field again, so its question about replacing a file sees
        // the completed name.
        QFileDialog::accept();
    }
};

// Shows the reasons of an archived payment over its status icon while the mouse rests there.
class DonePaymentsStatusTooltips : public QObject
{
public:
    DonePaymentsStatusTooltips(PaymentsTableView& view, QObject* parent) : QObject(parent), view_(&view)
    {
        setObjectName(QStringLiteral("donePaymentsStatusTooltips"));
        // Tooltip events for cells arrive at the viewport, and their positions are in its
        // coordinates, which is what indexAt() expects.
        view.tableView()->viewport()->installEventFilter(this);
    }
    ZVNIsoTooltip* tooltip() const { return tooltip_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter belongs to the parent it was given, not to the view, so the view may be gone
        // first; the guarded pointer is then null.
        if (!view_)
            return false;
        if (event->type() == QEvent::Leave || event->type() == QEvent::Hide) {
            hide();
            return false;
        }
        if (event->type() != QEvent::ToolTip)
            return false;
        auto* help = static_cast<QHelpEvent*>(event);
        const QString reasons = reasonsAt(help->pos());
        // Outside the status column, below the last row or for a payment without reasons the text
        // is empty: a tooltip still showing is hidden and the event goes on to the table.
        if (reasons.isEmpty()) {
            hide();
            return false;
        }
        // QSize() has no extent, so the rectangle carries just a position, 12 pixels to the right
        // of the pointer and 12 below it.
        const QRect place(help->globalPos() + QPoint(12, 12), QSize());
        // One tooltip is made when first needed and then given new content. If it is destroyed in
        // between, the guarded pointer is null and the next event makes another.
        if (!tooltip_)
            tooltip_ = new ZVNIsoTooltip(reasons, place, 4, static_cast<QWidget*>(watched));
        else
            tooltip_->setContent(reasons, place, 4);
        tooltip_->show();
        // Consuming the event keeps the table from asking its delegate for a second tooltip.
        return true;
    }

private:
    QString reasonsAt(const QPoint& position) const
    {
        const QModelIndex index = view_->tableView()->indexAt(position);
        PaymentsTableModel* model = view_->model();
        // The column is recognised by its identifier, not by a fixed number, so the test does not
        // depend on which columns the model has or in what order.
        if (!index.isValid() || model->identifierAtColumn(index.column()) != QLatin1String("status"))
            return {};
        const auto payment = model->paymentAtRow(index.row());
        return payment ? payment->pain002Reasons() : QString();
    }
    void hide()
    {
        if (tooltip_)
            tooltip_->hide();
    }

    QPointer<PaymentsTableView> view_;
    QPointer<ZVNIsoTooltip> tooltip_;
};

// The legend of the status icons as the tooltip of the current payments' status column header.
class CurrentPaymentsStatusLegendTooltip : public QObject
{
public:
    CurrentPaymentsStatusLegendTooltip(PaymentsTableView& view, QObject* parent)
        : QObject(parent), view_(&view)
    {
        setObjectName(QStringLiteral("statusLegendTooltip"));
        // The header has a viewport of its own, and its tooltip events do not pass through the
        // table's viewport.
        view.tableView()->horizontalHeader()->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!view_)
            return false;
        if (event->type() == QEvent::Leave || event->type() == QEvent::Hide) {
            if (label_)
                label_->hide();
            return false;
        }
        if (event->type() != QEvent::ToolTip)
            return false;
        auto* help = static_cast<QHelpEvent*>(event);
        QHeaderView* header = view_->tableView()->horizontalHeader();
        // logicalIndexAt() gives the model's column number, which stays the same when the user
        // drags columns to other places.
        const int column = header->logicalIndexAt(help->pos());
        if (view_->model()->identifierAtColumn(column) != QLatin1String("status")) {
            if (label_)
                label_->hide();
            return false;
        }
        if (!label_) {
            // Qt::ToolTip makes the label a window of its own, so the low header does not clip it,
            // while the header's viewport as its parent still deletes it.
            label_ = new QLabel(static_cast<QWidget*>(watched), Qt::ToolTip | Qt::FramelessWindowHint);
            label_->setObjectName(QStringLiteral("statusLegendLabel"));
            // Without this, showing the legend could take the activation away from the window
            // being worked in.
            label_->setAttribute(Qt::WA_ShowWithoutActivating);
            label_->setAutoFillBackground(true);
            label_->setMargin(4);
            // A temporary legend view draws the image once; the label keeps the pixmap and later
            // showings reuse it.
            label_->setPixmap(QPixmap::fromImage(ZVNStatusLegendView().image()));
            label_->adjustSize();
        }
        // The offset keeps the label clear of the pointer: with the pointer at 100, 200 on the
        // screen it opens at 112, 216.
        label_->move(help->globalPos() + QPoint(12, 16));
        label_->show();
        return true;
    }

private:
    QPointer<PaymentsTableView> view_;
    QPointer<QLabel> label_;
};

// Keeps the pop-over at its payment's row while the table is laid out again (the window resized or moved,
// the list scrolled, columns moved or resized, rows sorted or filtered); closes it when the row is gone
// or scrolled out of sight. A popup stays where it was put, so without this it would point at another row.
class DonePaymentsPopoverFollower : public QObject
{
public:
    DonePaymentsPopoverFollower(PaymentsTableView& view, QObject* parent) : QObject(parent), view_(&view)
    {
        setObjectName(QStringLiteral("donePaymentsPopoverFollower"));
        ZVNTableView* table = view.tableView();
        // With a zero interval the timer fires once control is back in the event loop, and
        // starting it again while it is pending still gives one timeout. A burst of signals, such
        // as many sections resized together, thus ends in a single follow() that sees the finished
        // layout.
        relayout_.setSingleShot(true);
        relayout_.setInterval(0);
        connect(&relayout_, &QTimer::timeout, this, &DonePaymentsPopoverFollower::follow);
        // A hidden pop-over needs no following, so scrolling without one costs no more than this
        // lookup.
        const auto later = [this] {
            if (popover() && popover()->isVisible())
                relayout_.start();
        };
        connect(table->verticalScrollBar(), &QScrollBar::valueChanged, this, later);
        connect(table->horizontalScrollBar(), &QScrollBar::valueChanged, this, later);
        connect(table->horizontalHeader(), &QHeaderView::sectionMoved, this, later);
        connect(table->horizontalHeader(), &QHeaderView::sectionResized, this, later);
        connect(table->verticalHeader(), &QHeaderView::sectionResized, this, later);
        QAbstractItemModel* model = view.model();
        connect(model, &QAbstractItemModel::layoutChanged, this, later);
        connect(model, &QAbstractItemModel::modelReset, this, later);
        connect(model, &QAbstractItemModel::rowsInserted, this, later);
        connect(model, &QAbstractItemModel::rowsRemoved, this, later);
        table->viewport()->installEventFilter(this);
        // The top-level window is watched besides the viewport, because moving it shifts the row
        // on the screen without a move or resize of the viewport.
        watched_ = table->window();
        watched_->installEventFilter(this);
    }

    // The pop-over now shows the reasons of this row's payment.
    void shownForRow(int row) { payment_ = view_ ? view_->model()->paymentAtRow(row) : nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        // The event type is compared first, so that paint and mouse events do not each start a
        // search for the pop-over.
        if ((type == QEvent::Resize || type == QEvent::Move) && popover() && popover()->isVisible() &&
            view_ && (watched == view_->tableView()->viewport() || watched == watched_))
            relayout_.start();
        // The filter just observes; the viewport and the window must still get their own resize
        // and move events.
        return false;
    }

private:
    // The pop-over is looked up among the table's direct children on each call: it does not exist
    // until reasons are first shown, so a pointer taken in the constructor would be null.
    ZVNIsoPopover* popover() const
    {
        return view_ ? view_->tableView()->findChild<ZVNIsoPopover*>(QString(), Qt::FindDirectChildrenOnly)
                     : nullptr;
    }
    void follow()
    {
        ZVNIsoPopover* shown = popover();
        // The pop-over may have been closed between the start of the timer and this call.
        if (!shown || !shown->isVisible())
            return;
        // The payment is remembered, not its row number, since after sorting the same number may
        // stand for another payment. The reference is weak: if the payment has been destroyed,
        // lock() gives null, the row becomes -1 and the pop-over closes.
        const auto payment = payment_.lock();
        ZVNTableView* table = view_->tableView();
        const int row = payment ? view_->model()->rowOfPayment(payment.get()) : -1;
        const QRect rowRect = row < 0 ? QRect()
                                      : QRect(0, table->rowViewportPosition(row), table->viewport()->width(),
                                              table->rowHeight(row));
        // A row partly in sight keeps its pop-over. With rows 30 pixels high, one scrolled to -10
        // covers -10 to 19 and still meets the viewport; one at -40 covers -40 to -11 and closes
        // it.
        if (row < 0 || !table->viewport()->rect().intersects(rowRect) || !table->isVisible()) {
            shown->close();
            return;
        }
        shown->showRelativeToRect(rowRect, table->viewport());
    }

    QPointer<PaymentsTableView> view_;
    QPointer<QWidget> watched_;
    std::weak_ptr<Payment> payment_;
    QTimer relayout_;
};

// The view does not open the pop-over itself: it reports the selection to the list controller, and
// the widget is touched when that controller signals that reasons are to be shown or closed.
void donePaymentsListConnectPopover(ZVNWindowController& controller, ZVNDonePVC& list,
                                    PaymentsTableView& view)
{
    auto* follower = new DonePaymentsPopoverFollower(view, &controller);
    QObject::connect(&view, &PaymentsTableView::selectionChanged, &list,
                     [&list] { list.tableViewSelectionDidChange(); });
    // With mouse tracking on, the row under the pointer shows its reasons and leaving the table closes them
    // (the table keeps tracking off: the selection shows them).
    QObject::connect(view.tableView(), &ZVNTableView::displayIsoStatusForRow, &list,
                     [&list](int row) { list.displayIsoStatusForRow(row); });
    // The pop-over is searched for when the signal comes, as it may not have been made yet;
    // closing is then simply skipped.
    QObject::connect(&list, &ZVNDonePVC::isoStatusShouldBeClosed, &view, [&controller] {
        if (ZVNIsoPopover* popover = ZVNDonePaymentsList::popoverOf(controller))
            popover->close();
    });
    // The view is the context object of this connection, so Qt drops the connection with the view
    // and the reference captured here is not used afterwards.
    QObject::connect(&list, &ZVNDonePVC::isoStatusShouldBeShown, &view,
                     [&view, follower](int row, const QString& reasons) {
                         ZVNTableView* table = view.tableView();
                         // The pop-over must stay a direct child of the table, because the
                         // follower and popoverOf() both look for it there; under another parent a
                         // new one would be made on each showing.
                         auto* popover =
                             table->findChild<ZVNIsoPopover*>(QString(), Qt::FindDirectChildrenOnly);
                         if (!popover)
                             popover = new ZVNIsoPopover(table);
                         popover->setText(listAttributedString(reasons, false, false));
                         // The position is counted from the top edge of the viewport, so scrolling
                         // is already included and the value is negative for a row that begins
                         // above it.
                         const int top = table->rowViewportPosition(row);
                         const QRect rowRect(0, top, table->viewport()->width(), table->rowHeight(row));
                         // The follower learns the payment before the pop-over appears; with the
                         // previous payment still noted, the next relayout would move the pop-over
                         // to that payment's row.
                         follower->shownForRow(row);
                         popover->showRelativeToRect(rowRect, table->viewport());
                     });
}

// The bills index of the selected archived payments: the list narrowed to the payments still missing a
// bill, the selection marked as needing none, or detached from its bills after a question (the files stay).
void donePaymentsListRegisterBillCommands(ZVNWindowController& controller, ZVNMenuRegistry& registry)
{
    // Yields the list while a document is open, the binder is unlocked and the archived payments
    // are in view, otherwise null. The one test serves both purposes: null disables the bill items
    // and makes their handlers do nothing.
    const auto shownList = [&controller]() -> ZVNDonePVC* {
        return controller.document() && !controller.isBinderLocked() &&
                       controller.isArchivesPaymentsViewSelected()
                   ? ZVNDonePaymentsList::controllerOf(controller)
                   : nullptr;
    };
    // Called after a list action has returned true, so a command that did nothing does not refresh
    // the bills.
    const auto refreshBills = [&controller] {
        if (ZVNBillsWindowCommands* bills = ZVNBillsWindowCommands::of(controller))
            bills->refreshPdf();
    };
    // The conditions are tested before the question and again after the answer, because the alert
    // does not block: the binder may be locked or another list chosen while it is open.
    const auto detach = [&controller, shownList, refreshBills] {
        if (!shownList())
            return;
        auto* alert = new QMessageBox(QMessageBox::Question, localizedAlertString(QStringLiteral("706a")),
                                      localizedAlertString(QStringLiteral("706a")), QMessageBox::NoButton,
                                      &controller.window());
        alert->setObjectName(QStringLiteral("deletePdfBillIndexesAlert"));
        alert->setInformativeText(localizedAlertString(QStringLiteral("706b")));
        QPushButton* detachButton =
            alert->addButton(localizedAlertString(QStringLiteral("706c")), QMessageBox::AcceptRole);
        alert->addButton(localizedAlertString(QStringLiteral("706d")), QMessageBox::RejectRole);
        // Return answers with the detaching button; Escape takes the one with the reject role.
        alert->setDefaultButton(detachButton);
        alert->setWindowModality(Qt::WindowModal);
        alert->setAttribute(Qt::WA_DeleteOnClose);
        // finished comes for either answer, and with custom buttons its result code has no defined
        // meaning, so the clicked button is compared instead.
        QObject::connect(alert, &QMessageBox::finished, &controller,
                         [alert, detachButton, shownList, refreshBills] {
                             ZVNDonePVC* list = shownList();
                             if (alert->clickedButton() == detachButton && list &&
                                 list->deletePdfBillIndexesForSelectedPayments())
                                 refreshBills();
                         });
        alert->open();
    };
    // Ties each action name to its title key and handler. The same name is later passed to
    // validateAction(), so changing it here also changes what the list is asked about.
    const struct
    {
        const char* action;
        const char* titleKey;
        std::function<void()> handler;
    } rows[] = {
        {"displayPaymentsWithoutPdf:", "checkPdfDisplayPaymentsWithoutPdfMenuTitle",
         [shownList] {
             if (ZVNDonePVC* list = shownList())
                 list->displayPaymentsWithoutPdf();
         }},
        {"markSelectedPaymentsWithoutPdf:", "checkPdfMarkPaymentsWithoutPdfMenuTitle",
         [shownList, refreshBills] {
             ZVNDonePVC* list = shownList();
             if (list && list->markSelectedPaymentsWithoutPdf())
                 refreshBills();
         }},
        {"deletePdfBillIndexesForSelectedPayments:",
         "checkPdfDeletePdfBillIndexesForSelectedPaymentsMenuTitle", detach},
    };
    for (const auto& row : rows) {
        ZVNMenuRegistry::Item item;
        item.menu = ZVNMenuRegistry::archivesMenu;
        item.action = QString::fromLatin1(row.action);
        item.title = localizedMiscString(QString::fromLatin1(row.titleKey));
        item.group = 75;
        item.handler = row.handler;
        // The action name is copied into the check, because the item itself is moved into the
        // registry right after.
        item.enabledWhen = [shownList, action = item.action] {
            const ZVNDonePVC* list = shownList();
            return list && list->validateAction(action);
        };
        registry.registerItem(std::move(item));
    }
}

void donePaymentsListRegisterCommands(ZVNWindowController& controller)
{
    ZVNMainMenuBar* bar = ZVNMainMenuBar::of(controller);
    // The registry belongs to the menu bar, so without a bar none of the commands below are
    // registered, the bill commands included.
    if (!bar)
        return;
    ZVNMenuRegistry::Item item;
    item.menu = ZVNMenuRegistry::archivesMenu;
    item.action = QStringLiteral("exportPaymentsToExcel:");
    item.title = localizedToolbarString(QStringLiteral("tbLongPaymentsToExcel"));
    item.group = 60;
    item.handler = [&controller] { ZVNDonePaymentsList::exportPaymentsToExcel(controller); };
    // Exporting is offered on a locked binder too: a document and the archived payments in view
    // are enough.
    item.enabledWhen = [&controller] {
        return controller.document() && controller.isArchivesPaymentsViewSelected();
    };
    bar->registry().registerItem(std::move(item));

    ZVNMenuRegistry::Item order;
    order.menu = ZVNMenuRegistry::archivesMenu;
    order.action = QStringLiteral("showOrderForPayment:");
    order.title = localizedToolbarString(QStringLiteral("tbLongShowOrder"));
    order.group = 70;
    order.handler = [&controller] { ZVNDonePaymentsList::showOrderForPayment(controller); };
    // The list is looked up anew for each check and tested for null before validateAction() is
    // called on it.
    order.enabledWhen = [&controller] {
        const ZVNDonePVC* list = ZVNDonePaymentsList::controllerOf(controller);
        return controller.document() && controller.isArchivesPaymentsViewSelected() && list &&
               list->validateAction(QStringLiteral("showOrderForPayment:"));
    };
    bar->registry().registerItem(std::move(order));

    // The order chosen in the archives pane becomes current payments again, after a question.
    ZVNMenuRegistry::Item deletion;
    deletion.menu = ZVNMenuRegistry::archivesMenu;
    deletion.action = QStringLiteral("deleteOrder:");
    deletion.title = localizedToolbarString(QStringLiteral("tbShortDeleteOrder"));
    deletion.group = 80;
    // Gives a number just when exactly one order is chosen: a selection of 17 gives 17, while no
    // selection, or 17 together with 18, gives nothing.
    const auto chosenOrder = [&controller]() -> std::optional<qint64> {
        const ZVNDonePVC* list = ZVNDonePaymentsList::controllerOf(controller);
        const auto numbers = list ? list->selectedOrderNumbers() : std::nullopt;
        if (!numbers || numbers->size() != 1)
            return std::nullopt;
        return numbers->constFirst();
    };
    // The binder's lock is tested here, when the command runs. The chosen order is also read at
    // that moment, not taken from the last enabled check, and is passed on as an optional.
    deletion.handler = [&controller, chosenOrder] {
        ZVNOrderDeletion* orders = ZVNOrdersWindowCommands::orderDeletion(controller);
        if (orders && controller.document() && !controller.isBinderLocked() &&
            controller.isArchivesPaymentsViewSelected())
            orders->deleteOrderAsking(chosenOrder());
    };
    deletion.enabledWhen = [&controller, chosenOrder] {
        return controller.document() && controller.isArchivesPaymentsViewSelected() &&
               chosenOrder().has_value();
    };
    bar->registry().registerItem(std::move(deletion));
    donePaymentsListRegisterBillCommands(controller, bar->registry());
}

} // namespace

namespace ZVNDonePaymentsList {

// The cast gives null when the controller behind the view is of another class, so callers test the
// result.
ZVNDonePVC* controllerOf(const ZVNWindowController& controller)
{
    return qobject_cast<ZVNDonePVC*>(paymentsListController(controller.donePaymentsVC()));
}

// Null until the first reasons have been shown, since the pop-over is made at that point.
ZVNIsoPopover* popoverOf(const ZVNWindowController& controller)
{
    PaymentsTableView* view = donePaymentsListView(controller);
    return view ? view->tableView()->findChild<ZVNIsoPopover*>(QString(), Qt::FindDirectChildrenOnly)
                : nullptr;
}

ZVNIsoTooltip* tooltipOf(const ZVNWindowController& controller)
{
    // The filter class has no Q_OBJECT, so findChild() cannot tell it from another QObject by
    // type. The object name alone identifies it, and no other direct child of the controller may
    // carry that name.
    auto* tooltips = controller.findChild<DonePaymentsStatusTooltips*>(
        QStringLiteral("donePaymentsStatusTooltips"), Qt::FindDirectChildrenOnly);
    return tooltips ? tooltips->tooltip() : nullptr;
}

void install(ZVNWindowController& controller)
{
    ZVNDonePVC* list = controllerOf(controller);
    PaymentsTableView* view = donePaymentsListView(controller);
    // The tooltip filter made further down also marks a finished installation: a second call finds
    // it and returns before signals are connected or menu items registered twice.
    if (!list || !view ||
        controller.findChild<DonePaymentsStatusTooltips*>(QStringLiteral("donePaymentsStatusTooltips"),
                                                          Qt::FindDirectChildrenOnly))
        return;
    ZVNInterfacePersistence& state = controller.interfacePersistence();
    // The state is read on each call, so the list gets the choice as it is then, not as it was at
    // installation.
    list->setArchiveStateProvider([&state] {
        ZVNDonePVC::ArchiveState shown;
        shown.tag = state.selectedArchiveType();
        shown.subItems = state.selectedArchiveTypeSubItem();
        shown.year = state.selectedYear();
        shown.quarter = state.selectedQuarter();
        shown.currency = state.selectedCurrency();
        // An empty account in the state means no restriction and is passed to the list as "all";
        // other values go through unchanged.
        shown.selectedAccount =
            state.selectedAccount().isEmpty() ? QStringLiteral("all") : state.selectedAccount();
        return shown;
    });
    // Widens the archive type, year, quarter and currency in the state. The list is not
    // redisplayed here; that is left to the graphsShouldBeRedrawn connection below.
    list->setDisplayAllPaymentsHandler([&state] {
        state.archiveTypeSelected(ZVNDonePVC::AllSubset);
        state.yearOrOtherButtonClicked(QStringLiteral("all"), QStringLiteral("all"), QStringLiteral("all"));
    });
    // The pane's orders list shows the last order and marks the orders the list displays (a binder shown
    // again with orders chosen finds their rows selected).
    if (auto* pane = controller.window().findChild<ArchiveDrawerView*>(QStringLiteral("archiveDrawer"))) {
        // The list keeps these callbacks and may outlive the pane; through the guarded pointer
        // they then do nothing.
        QPointer<ArchiveDrawerView> orders(pane);
        list->setOrdersList({[orders] {
                                 if (orders)
                                     orders->controller().showLastOrder();
                             },
                             [orders](const QString& account) {
                                 if (orders)
                                     orders->controller().showLastOrderForAccount(account);
                             },
                             [orders](const QList<qint64>& numbers) {
                                 if (orders)
                                     orders->controller().selectOrderWithNumbers(numbers);
                             }});
    }
    // The state has the lists redisplay whenever a control reports a choice or a binder's state comes back.
    QObject::connect(&state, &ZVNInterfacePersistence::graphsShouldBeRedrawn, list,
                     [list] { list->displayDataForCurrentInterface(); });
    // The toolbar is optional: without one the list works the same, just with no search text
    // coming from it.
    if (ZVNMainToolbar* toolbar = ZVNMainToolbar::of(controller))
        toolbar->setArchivesSearch([list](const QString& text) { list->search(text); });
    donePaymentsListConnectPopover(controller, *list, *view);
    // The controller, as parent, owns the filter, so no pointer is kept here; tooltipOf() finds it
    // again by its name.
    new DonePaymentsStatusTooltips(*view, &controller);
    if (auto* current = qobject_cast<PaymentsTableView*>(controller.currentPaymentsVC()))
        new CurrentPaymentsStatusLegendTooltip(*current, &controller);
    donePaymentsListRegisterCommands(controller);
    // The first display comes last, because it needs the state provider and the orders callbacks,
    // and signals raised by it should find their connections in place.
    list->displayDataForCurrentInterface();
}

void showOrderForPayment(ZVNWindowController& controller)
{
    // Only an archived payment went out in an order: from any other list the command does nothing.
    if (!controller.document() || !controller.isArchivesPaymentsViewSelected())
        return;
    if (auto* pane = controller.window().findChild<ArchiveDrawerView*>(QStringLiteral("archiveDrawer")))
        pane->controller().showOrderForPayment();
}

// The columns keep the order and widths of the view's current columns, so the sheet is laid out
// like the list and not in some fixed export order.
QList<ZVNExcelExportColumn> excelColumnsOfView(const PaymentsTableView& view)
{
    QList<ZVNExcelExportColumn> columns;
    for (const PaymentColumn& column : view.currentColumns())
        columns.append({column.identifier, PaymentColumns::localizedTitle(column.identifier), column.width});
    return columns;
}

// Returns false with a reason in error when there is no list or the writing fails. The name in
// written is set before the file is written, so it is filled in after a failed write too; written
// may be null.
bool exportShownPaymentsToPath(const ZVNWindowController& controller, const QString& path, QString* written,
                               QString* error)
{
    PaymentsTableView* view = donePaymentsListView(controller);
    if (!view) {
        if (error)
            *error = QStringLiteral("no archived payments list");
        return false;
    }
    PaymentsTableModel* model = view->model();
    // Cell texts are fetched by row number and column identifier from the same model that supplies
    // the payments, so the model must not be sorted or filtered before excelData() has run. Here
    // both happen within one call.
    const ZVNExcelExportPayments workbook(
        excelColumnsOfView(*view), model->paymentsDatasourceArray(),
        [model](qsizetype row, const QString& identifier) { return model->cellText(int(row), identifier); });
    // The extension is completed here as well, so a path that did not come through the save dialog
    // gets it too.
    const QString target = ZVNExcelExport::pathWithExcelExtension(path);
    if (written)
        *written = target;
    return ZVNExcelExport::writeExcelData(workbook.excelData(), target, error);
}

// Returns as soon as the dialog is open; the file is written later, when the user accepts a name.
void exportPaymentsToExcel(ZVNWindowController& controller)
{
    ZVNDonePVC* list = controllerOf(controller);
    if (!list)
        return;
    // The completed name depends on accept() and on the name field it searches for. A native
    // dialog has no such field, so the option set below is needed for the completion to work.
    auto* dialog = new DonePaymentsExcelSaveDialog(&controller.window());
    dialog->setObjectName(QStringLiteral("excelExportSavePanel"));
    // The same dialog on every desktop: the name is completed inside it before the question to replace.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // A folder that is not there would leave the dialog in the process's working folder: home instead.
    const QString exports = paymentsExportDirectory();
    dialog->setDirectory(QFileInfo(exports).isDir() ? exports : QDir::homePath());
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setLabelText(QFileDialog::Accept, localizedMiscString(QStringLiteral("saveToExcelButtonTitle")));
    dialog->setWindowTitle(localizedMiscString(QStringLiteral("savePaymentsToExcelPrompt")));
    dialog->setNameFilter(QStringLiteral("SpreadsheetML (*.xls)"));
    dialog->selectFile(list->excelExportFileName() + QStringLiteral(".xls"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The signal comes on acceptance alone, so a cancelled dialog writes nothing. Columns and rows
    // are read at this point, so the file holds what the list shows when the name is accepted, not
    // when the command was chosen.
    QObject::connect(dialog, &QFileDialog::fileSelected, &controller, [&controller](const QString& path) {
        QString error;
        if (exportShownPaymentsToPath(controller, path, nullptr, &error))
            return;
        auto* alert = new QMessageBox(
            QMessageBox::Warning, localizedToolbarString(QStringLiteral("tbLongPaymentsToExcel")),
            localizedMiscString(QStringLiteral("excelExportWriteFailed")).arg(error), QMessageBox::Ok,
            &controller.window());
        alert->setObjectName(QStringLiteral("excelExportFailedAlert"));
        alert->setWindowModality(Qt::WindowModal);
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->open();
    });
    dialog->open();
}

} // namespace ZVNDonePaymentsList
