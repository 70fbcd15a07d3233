/*
 * Carries out, undoes and redoes changes to a binder's payment list. The base class runs apply()
 * or revert() first and posts the notifications afterwards, so the subclasses contain only the
 * change itself. Several commands record in apply() what revert() needs, such as positions, bill
 * names, accounts or file contents, so revert() relies on the apply() that ran before it. Payments
 * are held by shared pointer, which keeps a removed payment alive in its command and lets undo put
 * the same object back.
 */
#include "binder/ZVNDocumentCommands.h"

#include "binder/ZVNCommonInDocument6And7.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocPrefs.h"
#include "binder/ZVNPdfOcrManager.h"
#include "model/ExportServices.h"
#include "model/Payment.h"
#include "platform/AtomicFile.h"
#include "platform/NotificationCenter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace {

const QString zvnCommandsPaymentAdded = QStringLiteral("ZVNPaymentAddedNotification");

// A payment put back at its former place, or at the end when the list is shorter now.
void zvnCommandsInsertAt(ZVNData& data, const std::shared_ptr<Payment>& payment, qsizetype position)
{
    // A position equal to the size already counts as past the end: with three payments, 0 to 2
    // insert, while 3 or a negative position appends.
    if (position >= 0 && position < data.allPayments().size())
        data.addPaymentAtIndex(payment, position);
    else
        data.addPayment(payment);
}

} // namespace

// The change comes before the posts, so observers that read the binder find the new list. Only the
// first run looks at announce_: EachPayment posts once per announced payment with that payment as
// sender, Batch posts once without a sender, and Nothing skips this notification. postMore()
// follows in every case.
void ZVNDocumentCommand::redo()
{
    apply();
    auto& center = NotificationCenter::defaultCenter();
    if (!firstRun_) {
        center.post(zvnCommandsPaymentAdded);
    } else if (announce_ == Announce::EachPayment) {
        for (const auto& payment : announcedPayments())
            center.post(zvnCommandsPaymentAdded, payment.get());
    } else if (announce_ == Announce::Batch) {
        center.post(zvnCommandsPaymentAdded);
    }
    firstRun_ = false;
    postMore();
}

void ZVNDocumentCommand::undo()
{
    revert();
    NotificationCenter::defaultCenter().post(zvnCommandsPaymentAdded);
    postMore();
}

// --- Adding ------------------------------------------------------------------------------------------------

ZVNAddPaymentsCommand::ZVNAddPaymentsCommand(ZVNDocument& document, PaymentList payments, qsizetype position,
                                             Announce announce, const QString& text)
    : ZVNDocumentCommand(document, text, announce), payments_(std::move(payments)), position_(position)
{}

// A start position of 2 with two payments asks for places 2 and 3, which keeps their order. A
// negative start appends them one after the other.
void ZVNAddPaymentsCommand::apply()
{
    for (qsizetype i = 0; i < payments_.size(); ++i) {
        if (position_ >= 0)
            zvnCommandsInsertAt(data(), payments_.at(i), position_ + i);
        else
            data().addPayment(payments_.at(i));
    }
}

void ZVNAddPaymentsCommand::revert()
{
    for (const auto& payment : payments_)
        data().deletePayment(payment);
}

// --- Deleting ----------------------------------------------------------------------------------------------

ZVNDeletePaymentsCommand::ZVNDeletePaymentsCommand(ZVNDocument& document, PaymentList payments,
                                                   const QString& text)
    : ZVNDocumentCommand(document, text, Announce::Nothing), payments_(std::move(payments))
{}

void ZVNDeletePaymentsCommand::apply()
{
    // Positions are taken in the order of the list, so putting them back from the first on restores it.
    QList<std::pair<qsizetype, std::shared_ptr<Payment>>> placed;
    // All positions are read before the first deletion, because each deletion shifts the payments
    // behind it.
    for (const auto& payment : std::as_const(payments_)) {
        const qsizetype at = data().allPayments().indexOf(payment);
        if (at >= 0)
            placed.append({at, payment});
    }
    std::sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Both lists are rebuilt in step, so index i means the same payment in each. Payments not
    // found in the binder drop out here; otherwise undo would add payments this command never
    // removed.
    payments_.clear();
    positions_.clear();
    for (const auto& [at, payment] : placed) {
        payments_.append(payment);
        positions_.append(at);
    }
    for (const auto& payment : std::as_const(payments_))
        data().deletePayment(payment);
}

// Ascending order makes each stored position right again by the time it is used. Deleting B and D
// from A, B, C, D stores 1 and 3; undo inserts B at 1, giving A, B, C, and D at 3 then goes to the
// end.
void ZVNDeletePaymentsCommand::revert()
{
    for (qsizetype i = 0; i < payments_.size(); ++i)
        zvnCommandsInsertAt(data(), payments_.at(i), positions_.at(i));
}

// --- Transferring -----------------------------------------------------------------------------------------

ZVNTransferPaymentsCommand::ZVNTransferPaymentsCommand(ZVNDocument& document, PaymentList payments, Hooks hooks,
                                                       const QString& text)
    : ZVNDocumentCommand(document, text, Announce::Nothing), payments_(std::move(payments)),
      hooks_(std::move(hooks))
{}

void ZVNTransferPaymentsCommand::apply()
{
    // Payments that have left the binder by other means are skipped, so they are neither handed
    // over again nor recorded as gone.
    PaymentList present;
    for (const auto& payment : std::as_const(payments_))
        if (data().allPayments().contains(payment))
            present.append(payment);
    // The first run follows a hand-over already written; a redo writes it again before anything leaves.
    if (!handedOver_ && (present.isEmpty() || !hooks_.send || !hooks_.send(present)))
        return;
    // Cleared once the first run passes, so each later redo has to send successfully before it
    // removes anything.
    handedOver_ = false;
    QList<Placed> placed;
    // Position and bill name are collected for all payments before any is removed: deletions shift
    // the positions, and resetting the index below gives up the bill entry that undo needs.
    for (const auto& payment : std::as_const(present)) {
        ZVNPdfOcrManager* bills = data().pdfOcrManager().get();
        placed.append({payment, data().allPayments().indexOf(payment),
                       bills ? bills->pdfFileNameForPayment(payment.get()) : QString()});
    }
    std::sort(placed.begin(), placed.end(),
              [](const Placed& a, const Placed& b) { return a.position < b.position; });
    for (const Placed& place : std::as_const(placed)) {
        if (ZVNPdfOcrManager* bills = data().pdfOcrManager().get())
            bills->resetIndexOfPayments({place.payment});
        data().deletePayment(place.payment);
    }
    gone_ = placed;
}

// Puts back only what takeBack returns. Without that hook, or with nothing gone, the list is empty
// and the binder stays unchanged.
void ZVNTransferPaymentsCommand::revert()
{
    PaymentList leaving;
    for (const Placed& place : std::as_const(gone_))
        leaving.append(place.payment);
    const PaymentList back = hooks_.takeBack && !leaving.isEmpty() ? hooks_.takeBack(leaving) : PaymentList();
    QList<Placed> still;
    for (const Placed& place : std::as_const(gone_)) {
        if (!back.contains(place.payment)) {
            still.append(place); // already taken in elsewhere: it stays there
            continue;
        }
        // The position dates from the full list, so after a partial return it can lie past the
        // end. If A at 1 and B at 3 left a list of four and only B returns, the list has two
        // entries and B is appended.
        zvnCommandsInsertAt(data(), place.payment, place.position);
        if (!place.billName.isEmpty())
            if (ZVNPdfOcrManager* bills = data().pdfOcrManager().get())
                bills->indexPaymentWithPdfFileName(*place.payment, place.billName);
    }
    // Returned payments leave this list, so if the next redo fails to send, a following undo
    // cannot insert them a second time.
    gone_ = still;
}

// --- Replacing ---------------------------------------------------------------------------------------------

ZVNReplacePaymentCommand::ZVNReplacePaymentCommand(ZVNDocument& document, std::shared_ptr<Payment> old,
                                                   std::shared_ptr<Payment> replacement, const QString& text)
    : ZVNDocumentCommand(document, text, Announce::EachPayment), old_(std::move(old)),
      replacement_(std::move(replacement))
{}

// The bill goes with the payment that stands in the list, and comes back with it when undone.
void ZVNReplacePaymentCommand::apply()
{
    data().replacePaymentWithPayment(old_, replacement_);
    data().pdfOcrManager()->mapOpticalPaymentToPayment(*old_, *replacement_);
}

// The same two steps with the roles swapped; old_ and replacement_ themselves never change, so
// undo and redo can alternate any number of times.
void ZVNReplacePaymentCommand::revert()
{
    data().replacePaymentWithPayment(replacement_, old_);
    data().pdfOcrManager()->mapOpticalPaymentToPayment(*replacement_, *old_);
}

// --- Debiting ----------------------------------------------------------------------------------------------

ZVNDebitPaymentsCommand::ZVNDebitPaymentsCommand(ZVNDocument& document, QList<Plan> plans,
                                                 std::optional<QString> lastDebited, const QString& text)
    : ZVNDocumentCommand(document, text, Announce::Nothing), plans_(std::move(plans)),
      lastDebited_(std::move(lastDebited))
{
    // The accounts are read at construction, before the first run changes them, and stay parallel
    // to plans_ by index.
    for (const Plan& plan : std::as_const(plans_))
        previousAccounts_.append(plan.payment->myAccountName());
}

void ZVNDebitPaymentsCommand::debit(const std::shared_ptr<Payment>& payment, const QString& account)
{
    // A null and an empty name both mean no account, so a payment that had none before is released
    // again on undo.
    if (account.isEmpty())
        data().doNotDebitAPayment(payment);
    else
        data().debitAPaymentWithAccount(payment, account);
}

void ZVNDebitPaymentsCommand::apply()
{
    // Must be read before the loop, since debiting can change it. It serves undo, and also this
    // run when no new last account was given.
    previousLastDebited_ = data().docPrefs()->lastDebitedMyAccount();
    for (const Plan& plan : std::as_const(plans_))
        debit(plan.payment, plan.account);
    // Clearing a payment's account also clears the binder's last debited account: the chosen one is set
    // after all payments, also when every payment was refused.
    data().docPrefs()->setLastDebitedMyAccount(lastDebited_ ? *lastDebited_ : previousLastDebited_);
}

void ZVNDebitPaymentsCommand::revert()
{
    for (qsizetype i = 0; i < plans_.size(); ++i)
        debit(plans_.at(i).payment, previousAccounts_.at(i));
    data().docPrefs()->setLastDebitedMyAccount(previousLastDebited_);
}

// --- Undoing exports ---------------------------------------------------------------------------------------

ZVNUndoExportCommand::ZVNUndoExportCommand(ZVNDocument& document, ZVNDocument::ExportUndoRecords records,
                                           const QString& text)
    : ZVNDocumentCommand(document, text, Announce::Nothing), records_(std::move(records))
{}

// Each payment's state is saved before its fields are reset, and refiling follows once status,
// number and date are all changed.
void ZVNUndoExportCommand::apply()
{
    states_.clear();
    removedFiles_.clear();
    QList<qint64> numbers;
    for (auto folder = records_.cbegin(); folder != records_.cend(); ++folder) {
        const QDir dir(folder.key());
        for (const QString& name : folder->allFileNames) {
            // Only files directly in the export folder: a record naming a path elsewhere removes nothing.
            if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String("..") ||
                name == QLatin1String("."))
                continue;
            QFile file(dir.filePath(name));
            if (!QFileInfo(file.fileName()).isFile() || !file.open(QIODevice::ReadOnly))
                continue;
            // The content is read into memory before the removal, and only files really removed
            // are remembered, so undo writes back nothing that was left in place.
            RemovedFile removed{file.fileName(), file.readAll()};
            file.close();
            if (file.remove())
                removedFiles_.append(std::move(removed));
        }
        ExportServices::current().noteFileSystemChanged(folder.key());
        for (const ZVNDocument::ExportedPayment& pair : folder->paymentsAndStatuses) {
            const auto& payment = pair.payment;
            if (!payment)
                continue;
            ExportedState state{payment, pair.previousStatus, payment->status(), payment->orderNumber(),
                                payment->orderDate()};
            // Payments of one order share its number, so each number is collected once: 12, 12, 13
            // leads to two index removals, done after all payments are reset.
            const qint64 number = payment->orderNumber().value_or(0);
            if (!numbers.contains(number))
                numbers.append(number);
            payment->setStatus(pair.previousStatus);
            payment->setOrderNumber(0);
            payment->setOrderDate(QDateTime());
            // The order's year and month go with its date, and the count for the graphs with the export.
            data().refilePayment(payment);
            states_.append(state);
        }
    }
    for (const qint64 number : std::as_const(numbers))
        data().removeFromIndexOrderWithNumber(number);
}

void ZVNUndoExportCommand::revert()
{
    for (const RemovedFile& file : std::as_const(removedFiles_)) {
        if (QFileInfo::exists(file.path))
            continue; // something new stands there now: it is not replaced
        AtomicFile out(file.path);
        if (out.open(QIODevice::WriteOnly))
            out.write(file.content);
        out.commit();
    }
    // Backwards, so that a payment listed in two records ends with its first saved state; the
    // second was taken after the reset and would otherwise win.
    for (auto it = states_.crbegin(); it != states_.crend(); ++it) {
        const auto& payment = it->payment;
        payment->setStatus(it->status);
        payment->setOrderNumber(it->orderNumber);
        payment->setOrderDate(it->orderDate);
        data().refilePayment(payment);
    }
}

// Runs after undo as well as redo, because both directions change what the order and graph
// observers show.
void ZVNUndoExportCommand::postMore() const
{
    auto& center = NotificationCenter::defaultCenter();
    const void* sender = &ZVNCommonInDocument6And7::sharedCommonInDocument6And7();
    center.post(QStringLiteral("ZVNDtaEzagOrderWasUndoneNotification"), sender);
    center.post(QStringLiteral("ZVNGraphDataShouldBeResetNotification"), sender);
}
