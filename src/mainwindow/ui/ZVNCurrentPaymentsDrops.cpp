/*
 * Turns drag events on the current payments table's viewport into copies onto the list. While a
 * drag hovers, a check of its mime data decides whether the table gets a highlighted border; on
 * release the list's acceptDrop() has the final say and may hand back a refusal text. Leaving and
 * dropping both take the highlight away. A taken drop of payments also resets the search in the
 * beneficiaries pane, and a refusal text opens an alert that does not block the drop.
 */
#include "mainwindow/ui/ZVNCurrentPaymentsDrops.h"

#include "binder/DraggedPayments.h"
#include "foundation/Localization.h"
#include "mainwindow/ZVNCurrentPVC.h"
#include "mainwindow/ZVNSlipContainer.h"
#include "mainwindow/ui/ZVNSlipContainerView.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "panes/BenDrawerController.h"
#include "panes/ui/BenDrawerView.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>

ZVNCurrentPaymentsDrops* ZVNCurrentPaymentsDrops::install(QAbstractItemView& table, ZVNCurrentPVC& list,
                                                          ZVNWindowController& controller)
{
    return new ZVNCurrentPaymentsDrops(table, list, controller);
}

ZVNCurrentPaymentsDrops::ZVNCurrentPaymentsDrops(QAbstractItemView& table, ZVNCurrentPVC& list,
                                                 ZVNWindowController& controller)
    : QObject(&table), table_(table), viewport_(table.viewport()), list_(list), controller_(controller)
{
    setObjectName(QStringLiteral("currentPaymentsDrops"));
    // The table's own drag mode takes drops away from it; the viewport receives them here instead.
    table.setAcceptDrops(true);
    table.viewport()->setAcceptDrops(true);
    table.viewport()->installEventFilter(this);
    ZVNWindowController* window = &controller;
    // An invalid slip field makes the check fail before validateSelectedField() is reached, so
    // that call is made for a valid field alone. The container is asked for at the time of the
    // check, not remembered from installation.
    list.setSelectedFieldCheck([window] {
        ZVNSlipContainer& slips = window->slipContainerView().container();
        if (!slips.isSelectedFieldValid())
            return false;
        slips.validateSelectedField();
        return true;
    });
}

bool ZVNCurrentPaymentsDrops::eventFilter(QObject* watched, QEvent* event)
{
    // Only drag events are looked at: the others come also while the table is being taken down.
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::DragLeave &&
        type != QEvent::Drop)
        return false;
    if (watched != viewport_)
        return false;
    switch (type) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        // The source of a drag from this list may be the table or its viewport, so both are
        // compared. Hovering with the list's own rows is refused here; on a drop the flag is
        // passed to acceptDrop() instead.
        const bool fromItself = drag->source() == &table_ || drag->source() == viewport_;
        const bool takes = !fromItself && !controller_.isBinderLocked() && controller_.document() &&
                           drag->mimeData() && ZVNCurrentPVC::canTakeDrop(*drag->mimeData());
        if (takes) {
            // The action is set to copy whatever the source proposed, and accept() keeps it, where
            // acceptProposedAction() would bring the proposed one back.
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        setHighlighted(takes);
        // A refused drag is consumed too, so the table's own drag handling does not judge it a
        // second time.
        return true;
    }
    case QEvent::DragLeave:
        setHighlighted(false);
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // A drop ends the drag without a DragLeave, so the border has to be removed here as well.
        setHighlighted(false);
        const bool fromItself = drop->source() == &table_ || drop->source() == viewport_;
        QString refusal;
        // The lock is tested first: on a locked binder acceptDrop() is not called, the refusal
        // stays empty and the drop is ignored without an alert.
        const bool taken = !controller_.isBinderLocked() && drop->mimeData() &&
                           list_.acceptDrop(*drop->mimeData(), fromItself, &refusal);
        if (taken) {
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            // Payments taken from the beneficiaries: the pane goes back from its search to all its groups,
            // so the names just paid are not the only ones left in view.
            if (drop->mimeData()->hasFormat(DraggedPayments::clipboardType()))
                resetBeneficiariesSearch();
        } else {
            drop->ignore();
        }
        // Also a taken drop may bring a file its reader refused: the user hears why.
        if (!refusal.isEmpty())
            showRefusal(refusal);
        return true;
    }
    default:
        return false;
    }
}

void ZVNCurrentPaymentsDrops::resetBeneficiariesSearch()
{
    auto* pane = controller_.window().findChild<BenDrawerView*>(QStringLiteral("benDrawer"));
    if (!pane)
        return;
    // The field and the controller's search are reset separately, so the search goes back even if
    // the pane has no field.
    if (QLineEdit* field = pane->searchField())
        field->clear();
    pane->controller().resetSearch();
}

void ZVNCurrentPaymentsDrops::setHighlighted(bool highlighted)
{
    // DragMove comes again and again while the pointer moves; without this return the table would
    // be restyled for each one.
    if (highlighted_ == highlighted)
        return;
    highlighted_ = highlighted;
    // The list's frame shows where the drop would go, in the palette's highlight colour.
    table_.setProperty("zvnDropTarget", highlighted);
    table_.setStyleSheet(highlighted ? QStringLiteral("QAbstractItemView { border: 2px solid palette(highlight); }")
                                     : QString());
}

void ZVNCurrentPaymentsDrops::showRefusal(const QString& reason)
{
    QApplication::beep();
    auto* alert = new QMessageBox(QMessageBox::Warning, localizedMiscString(QStringLiteral("dropRefusedTitle")),
                                  localizedMiscString(QStringLiteral("dropRefusedTitle")), QMessageBox::Ok,
                                  &controller_.window());
    alert->setObjectName(QStringLiteral("dropRefusedAlert"));
    alert->setInformativeText(reason);
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, so the drop event is finished while the alert is still up.
    alert->open();
}
