#include "mainwindow/ZVNOrderDeletion.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "foundation/DataTreePaths.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "model/Payment.h"
#include "platform/AtomicFile.h"
#include "platform/NotificationCenter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUndoCommand>
#include <QUndoStack>

namespace {

void orderDeletionPostReloads()
{
    auto& center = NotificationCenter::defaultCenter();
    center.post(QStringLiteral("ZVNPaymentAddedNotification"));
    center.post(QStringLiteral("ZVNGraphDataShouldBeResetNotification"));
    center.post(QStringLiteral("ZVNCurrentPaymentsTableViewShouldReloadDataNotification"));
}

// Deletes one order as an undoable step. The first run takes each payment's archived values and the order's
// pending upload file; an undo puts those values back and files the payments in the archives again.
class ZVNDeleteOrderCommand : public QUndoCommand
{
public:
    ZVNDeleteOrderCommand(ZVNDocument& document, qint64 orderNumber, PaymentList payments)
        : QUndoCommand(localizedMiscString(QStringLiteral("undoDeleteOrder"))), document_(document),
          orderNumber_(orderNumber)
    {
        for (const auto& payment : payments)
            states_.append({payment, payment->archiveValues()});
        // The data root removes the upload file named by the last payment's message identifier.
        const QString msgId = payments.isEmpty() ? QString() : payments.last()->msgId();
        if (isPlainFileName(msgId)) {
            QFile file(QDir(temporaryPaymentsUploadsFolderPath()).filePath(msgId));
            if (QFileInfo(file.fileName()).isFile() && file.open(QIODevice::ReadOnly)) {
                pendingUploadPath_ = file.fileName();
                pendingUpload_ = file.readAll();
            }
        }
    }

    void redo() override { document_.zvnData().deleteOrderWithNumber(orderNumber_); }

    void undo() override
    {
        ZVNData& data = document_.zvnData();
        for (const State& state : std::as_const(states_)) {
            if (!data.allPayments().contains(state.payment))
                continue; // gone from the binder since: it is not brought back by this step
            state.payment->initWithArchiveValues(state.values);
            // Filed anew under every attribute (out of the current list, into its order), counted for the
            // graphs and under its account's order numbers as before the deletion.
            data.indexPaymentForAllAttributes(state.payment);
        }
        if (!pendingUploadPath_.isEmpty() && !QFileInfo::exists(pendingUploadPath_)) {
            AtomicFile out(pendingUploadPath_);
            if (out.open(QIODevice::WriteOnly))
                out.write(pendingUpload_);
            out.commit();
        }
        orderDeletionPostReloads();
    }

private:
    struct State
    {
        std::shared_ptr<Payment> payment;
        QVariantMap values;
    };
    ZVNDocument& document_;
    qint64 orderNumber_;
    QList<State> states_;
    QString pendingUploadPath_;
    QByteArray pendingUpload_;
};

// Puts a current payment back at a place of the current list, when run forward or when undone: the data
// root files a replacement at the end of the current list, and an undone replacement too.
class ZVNPlaceCurrentPaymentCommand : public QUndoCommand
{
public:
    ZVNPlaceCurrentPaymentCommand(ZVNDocument& document, std::shared_ptr<Payment> payment, qsizetype position,
                                  bool onRedo, QUndoCommand* parent)
        : QUndoCommand(parent), document_(document), payment_(std::move(payment)), position_(position),
          onRedo_(onRedo)
    {}
    void redo() override
    {
        if (onRedo_)
            place();
    }
    void undo() override
    {
        if (!onRedo_)
            place();
    }

private:
    void place()
    {
        ZVNData& data = document_.zvnData();
        if (payment_->orderNumber().value_or(0) == 0 && data.currentPaymentsArray().contains(payment_))
            data.indexPaymentForAllAttributesAtIndex(payment_, position_);
    }
    ZVNDocument& document_;
    std::shared_ptr<Payment> payment_;
    qsizetype position_;
    bool onRedo_;
};

} // namespace

ZVNOrderDeletion::ZVNOrderDeletion(std::function<ZVNDocument*()> document, QObject* parent)
    : QObject(parent), document_(std::move(document))
{}

bool ZVNOrderDeletion::deleteLastOrderAsking()
{
    if (!hooks_.confirm || !hooks_.confirm(QStringLiteral("42")))
        return false;
    return deleteLastOrder();
}

bool ZVNOrderDeletion::deleteOrderAsking(std::optional<qint64> selectedOrderNumber)
{
    if (!selectedOrderNumber) {
        if (hooks_.inform)
            hooks_.inform(QStringLiteral("349"));
        return false;
    }
    if (!hooks_.confirm || !hooks_.confirm(QStringLiteral("312")))
        return false;
    return deleteOrderWithNumber(*selectedOrderNumber);
}

bool ZVNOrderDeletion::deleteLastOrder()
{
    ZVNDocument* document = document_ ? document_() : nullptr;
    if (!document)
        return false;
    const std::optional<qint64> last = document->zvnData().lastOrderNumber();
    return last && deleteOrderWithNumber(*last);
}

bool ZVNOrderDeletion::deleteOrderWithNumber(qint64 orderNumber)
{
    ZVNDocument* document = document_ ? document_() : nullptr;
    if (!document || orderNumber <= 0)
        return false;
    const PaymentList payments = document->zvnData().paymentsInOrder(orderNumber).value_or(PaymentList());
    if (payments.isEmpty())
        return false;
    document->undoStack().push(new ZVNDeleteOrderCommand(*document, orderNumber, payments));
    emit orderDeleted(orderNumber);
    // Saved at once: the file must not keep the order as sent while the payments are current again.
    document->saveWithWaitPanelAndResetGraphs();
    if (hooks_.isCurrentPaymentsViewSelected && hooks_.selectCurrentPayments &&
        !hooks_.isCurrentPaymentsViewSelected())
        hooks_.selectCurrentPayments();
    NotificationCenter::defaultCenter().post(QStringLiteral("ZVNGraphDataShouldBeResetNotification"), this);
    return true;
}

void ZVNOrderDeletion::replacePaymentWithPaymentAtIndex(const std::shared_ptr<Payment>& old,
                                                        const std::shared_ptr<Payment>& replacement,
                                                        qsizetype index)
{
    Q_UNUSED(index);
    ZVNDocument* document = document_ ? document_() : nullptr;
    if (!document || !old || !replacement || old == replacement)
        return;
    const QString clearing = clearingToConfirmAfterReplacing(*old, *replacement);
    // One undo step: the document's replacement, with the new payment at the old one's place in the current
    // list (and the old one back at its place when undone).
    const qsizetype place = document->zvnData().currentPaymentsArray().indexOf(old);
    QUndoStack& stack = document->undoStack();
    const bool placed = place >= 0;
    if (placed) {
        stack.beginMacro(localizedMiscString(QStringLiteral("undoReplacePayment")));
        stack.push(new ZVNPlaceCurrentPaymentCommand(*document, old, place, false, nullptr));
    }
    document->replacePaymentWithPayment(old, replacement);
    if (placed) {
        stack.push(new ZVNPlaceCurrentPaymentCommand(*document, replacement, place, true, nullptr));
        stack.endMacro();
    }
    if (!clearing.isNull() && hooks_.openClearingWindowWithClearing)
        hooks_.openClearingWindowWithClearing(clearing);
}

QString ZVNOrderDeletion::clearingToConfirmAfterReplacing(const Payment& old, const Payment& replacement)
{
    if (old.className() != QLatin1String("PaymentOpticalVB"))
        return QString();
    const QString clearing = old.benClearing();
    if (clearing.isEmpty() || clearing == replacement.benClearing())
        return QString();
    return clearing;
}
