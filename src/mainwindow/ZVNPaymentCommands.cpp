/*
 * Carries out the commands on the payment lists: new payments, salary and barring marks, export
 * flags and the debit account. A command takes its payments from the host's selection or from its
 * caller, leaves out those it may not touch, makes the change and then tells the host which
 * payments to show again. Changes of marks and flags share one path: the change is tried on the
 * payments, compared with their former fields, taken back, and then pushed as an undo step that
 * puts it in again and files it. Debit accounts go through the document instead.
 */
#include "mainwindow/ZVNPaymentCommands.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNDocumentCommands.h"
#include "foundation/Localization.h"
#include "mainwindow/ZVNExportChecks.h"
#include "model/AllPayments.h"
#include "model/PaymentCompleteness.h"
#include "model/PaymentStatus.h"
#include "platform/NotificationCenter.h"

#include <QUndoStack>
#include <array>

namespace {

// A tag is the position here plus one: 1 is BP, 21 is ISO. Moving an entry changes what its tag
// creates, and a count larger than the list would leave null pointers at the end.
const std::array<const char*, ZVNPaymentCommands::slipTypesCount> paymentCommandsSlipTypes = {
    "BP",  "BB",  "VP",  "VB",  "CC",   "EUROREF", "EURO", "MP",       "EB", "EBSWIFT", "IPI",
    "EPP", "EPB", "EPM", "GIP", "SEPA", "EUROVB",  "EBCH", "QRMANUAL", "CH", "ISO"};

// What the commands may change of a payment, kept before and after a change so that undo and redo put it
// back field by field.
struct PaymentCommandsFields
{
    // Kept optional so that undo can bring back a missing status as missing, not as 0.
    std::optional<int> status;
    bool isSalary = false;
    bool isExportable = false;
    std::optional<int> isAccExported;
    QString benClearing; // the completeness test clears a clearing "0"

    // The values are matched to the members by position, so both must keep the same order.
    static PaymentCommandsFields of(const Payment& payment)
    {
        return {payment.status(), payment.isSalary(), payment.isExportable(), payment.isAccExported(),
                payment.benClearing()};
    }
    // Decides whether a change is worth an undo step. A payment field that is not a member here is
    // neither compared nor restored by undo.
    bool operator==(const PaymentCommandsFields&) const = default;
};

// Puts the fields into the payment without any announcement (the command files them afterwards).
void paymentCommandsSetFields(Payment& payment, const PaymentCommandsFields& fields)
{
    payment.setStatus(fields.status);
    payment.setIsSalary(fields.isSalary);
    payment.setIsExportable(fields.isExportable);
    payment.setIsAccExported(fields.isAccExported);
    if (payment.benClearing() != fields.benClearing)
        payment.setBenClearing(fields.benClearing);
}

// One undo step over the status fields of several payments: each run puts the payments' fields as they
// were after the change (redo) or before it (undo), files the indexed ones again, and keeps the archive's
// counts per year and currency without the barred payments.
class ZVNPaymentFieldsCommand : public ZVNDocumentCommand
{
public:
    // The three lists run parallel: entry i of each belongs to the same payment.
    ZVNPaymentFieldsCommand(ZVNDocument& document, PaymentList payments, QList<PaymentCommandsFields> before,
                            QList<PaymentCommandsFields> after, const QString& text)
        : ZVNDocumentCommand(document, text, Announce::Nothing), payments_(std::move(payments)),
          before_(std::move(before)), after_(std::move(after))
    {}

protected:
    void apply() override { put(after_); }
    void revert() override { put(before_); }

private:
    void put(const QList<PaymentCommandsFields>& states)
    {
        static const QString status = QStringLiteral("status");
        static const QString accExported = QStringLiteral("isAccExported");
        for (qsizetype i = 0; i < payments_.size(); ++i) {
            const std::shared_ptr<Payment>& payment = payments_.at(i);
            // Read before the fields are put, since afterwards the old state is gone and a change
            // of barring could not be noticed.
            const bool wasBarred = payment->barred();
            paymentCommandsSetFields(*payment, states.at(i));
            // Filed after the fields are put, because valueForKey has to give the new value.
            data().indexPaymentWithOldValueAndNewValueForAttribute(payment, QVariant(),
                                                                   payment->valueForKey(status), status);
            data().indexPaymentWithOldValueAndNewValueForAttribute(
                payment, QVariant(), payment->valueForKey(accExported), accExported);
            // The counts move just when barring flips on an exported payment: turning it on takes
            // the payment out, and undo puts it back. Without the comparison, a run that changes
            // some other field would add or remove the payment again. Whether it is exported is
            // asked with the new status already in place.
            if (wasBarred == payment->barred() || !payment->arePaymentsExported())
                continue;
            if (payment->barred())
                data().removePaymentFromYearsAndCurrenciesIndex(payment);
            else
                data().addPaymentToYearsAndCurrenciesIndex(payment);
        }
    }

    // Shared ownership keeps the payments alive for as long as the step may be undone or redone.
    PaymentList payments_;
    QList<PaymentCommandsFields> before_;
    QList<PaymentCommandsFields> after_;
};

// The current payments among the given ones: an exported payment keeps its export and accounting marks and
// its debit account, whatever is selected with it.
PaymentList paymentCommandsCurrentOnly(const PaymentList& payments)
{
    // Null entries are dropped here as well; paymentCommandsFlaggable dereferences each payment
    // when flagging and relies on that.
    PaymentList current;
    for (const auto& payment : payments)
        if (payment && !payment->arePaymentsExported())
            current.append(payment);
    return current;
}

// The payments the export flag may go on: a payment the export could not take stays unmarked, and its
// line (who, how much, why) goes to `refused`. Unflagging takes every payment.
PaymentList paymentCommandsFlaggable(bool flag, const PaymentList& payments, QStringList* refused)
{
    if (!flag)
        return payments;
    PaymentList flaggable;
    for (const auto& payment : payments) {
        // A null reason means the payment is complete; an empty but non-null one would still
        // refuse it.
        const QString reason = PaymentCompleteness::incompleteReason(*payment);
        if (reason.isNull())
            flaggable.append(payment);
        else
            refused->append(ZVNExportChecks::leftOutLine({payment, reason}));
    }
    return flaggable;
}

} // namespace

ZVNPaymentCommandsHost::~ZVNPaymentCommandsHost() = default;

// --- Slip types ------------------------------------------------------------------------------------------

QString ZVNPaymentCommands::identifierForTag(int tag)
{
    // Tags outside 1 to slipTypesCount give a null string, which newPaymentFromMenu takes as no
    // slip type.
    if (tag < 1 || tag > slipTypesCount)
        return QString();
    return QString::fromLatin1(paymentCommandsSlipTypes[size_t(tag - 1)]);
}

int ZVNPaymentCommands::tagForIdentifier(const QString& identifier)
{
    // The comparison is exact, case included: "BP" gives 1, "bp" gives 0. As tags start at 1, 0 is
    // free to mean unknown.
    for (int tag = 1; tag <= slipTypesCount; ++tag)
        if (identifier == QLatin1String(paymentCommandsSlipTypes[size_t(tag - 1)]))
            return tag;
    return 0;
}

QString ZVNPaymentCommands::paymentClassNameForIdentifier(const QString& identifier)
{
    // "SEPA" becomes "PaymentSEPA". The identifier is not checked here; newPayment does that
    // first.
    return QStringLiteral("Payment") + identifier;
}

// --- New payment -----------------------------------------------------------------------------------------

std::shared_ptr<Payment> ZVNPaymentCommands::newPayment(const QString& identifier)
{
    ZVNDocument* binder = document();
    // Only the slip types make payments: an identifier from anywhere else never names a kind by chance.
    if (!binder || tagForIdentifier(identifier) == 0)
        return nullptr;
    // Has to happen while the payment is still selected, as the selection is cleared further down.
    if (host_.shownList() == ZVNPaymentCommandsHost::ShownList::Current &&
        host_.selectedPaymentsOfShownList().size() == 1)
        host_.validateSelectedField();
    const QString className = paymentClassNameForIdentifier(identifier);
    host_.createSlipControllerIfNoneIsShown(identifier);
    // Here the payment is made outside the binder and takes the place of the selected one, so the
    // selection is left standing for the swap. In the normal case below, the binder makes the
    // payment and the old selection is cleared first.
    if (host_.isFailedScanSlipShown()) {
        auto payment = AllPayments::newPaymentOfClass(className);
        if (payment)
            host_.swapSelectedPaymentWithPayment(payment);
        return payment;
    }
    host_.deselectAllCurrentPayments();
    // When the binder makes none, the host is not told and null is returned, with the selection
    // already cleared.
    auto payment = binder->newPaymentForClassNamed(className);
    if (payment)
        host_.newPaymentWasAdded(payment);
    return payment;
}

std::shared_ptr<Payment> ZVNPaymentCommands::newPaymentFromMenu(int tag)
{
    const QString identifier = identifierForTag(tag);
    return identifier.isNull() ? nullptr : newPayment(identifier);
}

// --- Changes in place ------------------------------------------------------------------------------------

bool ZVNPaymentCommands::changePayments(const PaymentList& payments, const QString& undoTextKey,
                                        const std::function<void(Payment&)>& change)
{
    // Returns true when an undo step was pushed, and false without a document, without payments or
    // when no kept field changed. The payments must not be null.
    ZVNDocument* binder = document();
    if (!binder || payments.isEmpty())
        return false;
    // The former fields of the whole list are taken before the first change, so a payment listed
    // twice has its original state in both entries.
    QList<PaymentCommandsFields> before;
    QList<PaymentCommandsFields> after;
    for (const auto& payment : payments)
        before.append(PaymentCommandsFields::of(*payment));
    // Run on the payments themselves to learn the outcome, since a change may touch more fields
    // than the one it is named for.
    for (const auto& payment : payments)
        change(*payment);
    for (const auto& payment : payments)
        after.append(PaymentCommandsFields::of(*payment));
    if (before == after)
        return false; // nothing to undo
    // The command's first run puts the changed fields again, filing them and keeping the counts as every
    // later run does, so it starts from the fields as they were.
    for (qsizetype i = 0; i < payments.size(); ++i)
        paymentCommandsSetFields(*payments.at(i), before.at(i));
    // The stack takes ownership of the command and runs it at once, so the payments carry the new
    // fields again when push returns.
    binder->undoStack().push(
        new ZVNPaymentFieldsCommand(*binder, payments, before, after, localizedMiscString(undoTextKey)));
    return true;
}

bool ZVNPaymentCommands::markAsSalary(bool salary)
{
    // Works on the current list alone. Past this test the result is true even when no mark
    // changed, and the host is told either way.
    if (!document() || host_.shownList() != ZVNPaymentCommandsHost::ShownList::Current)
        return false;
    const PaymentList selected = host_.selectedPaymentsOfShownList();
    changePayments(selected, QStringLiteral("undoSalaryMark"),
                   [salary](Payment& payment) { payment.flagAsSalary(salary); });
    host_.paymentsWereChanged(selected);
    return true;
}

bool ZVNPaymentCommands::setBarred(bool barred)
{
    if (!document() || host_.shownList() != ZVNPaymentCommandsHost::ShownList::Archived)
        return false;
    const PaymentList selected = host_.selectedPaymentsOfShownList();
    changePayments(selected, QStringLiteral("undoBarring"), [barred](Payment& payment) {
        using namespace PaymentStatus;
        // Each exported status has its own refused partner, so barring and unbarring keeps the
        // accounting state: AccExported goes to RefusedAccExported and back. A payment in any
        // other status, such as one already barred when barring, stays as it is.
        const int status = payment.status().value_or(-1);
        if (barred && (status == Exported || status == AccExported))
            payment.setStatus(status == Exported ? Refused : RefusedAccExported);
        else if (!barred && (status == Refused || status == RefusedAccExported))
            payment.setStatus(status == Refused ? Exported : AccExported);
    });
    // Comes after the change, because the undo step's first run is what corrects the counts per
    // year and currency.
    host_.graphsShouldBeUpdated();
    host_.paymentsWereChanged(selected);
    return true;
}

bool ZVNPaymentCommands::allowAccountingExport()
{
    const ZVNPaymentCommandsHost::ShownList shown = host_.shownList();
    const PaymentList selected = host_.selectedPaymentsOfShownList();
    if (!document() || selected.isEmpty() || shown == ZVNPaymentCommandsHost::ShownList::Other)
        return false;
    // Archived payments go through flagAsAccExported; for current ones the mark is set directly to
    // 0, which differs from having no mark.
    if (shown == ZVNPaymentCommandsHost::ShownList::Archived) {
        changePayments(selected, QStringLiteral("undoAllowAccountingExport"),
                       [](Payment& payment) { payment.flagAsAccExported(false); });
        host_.graphsShouldBeUpdated();
    } else {
        changePayments(selected, QStringLiteral("undoAllowAccountingExport"),
                       [](Payment& payment) { payment.setIsAccExported(0); });
    }
    host_.paymentsWereChanged(selected);
    return true;
}

bool ZVNPaymentCommands::setExportFlag(bool flag)
{
    const PaymentList selected = host_.selectedPaymentsOfShownList();
    if (!document() || selected.isEmpty())
        return false;
    // Saved before any flag changes, and also when every payment is refused afterwards.
    host_.saveCrashBackup();
    if (selected.size() == 1)
        host_.resignFirstResponder();
    QStringList refused;
    // Exported payments are dropped silently, incomplete ones with a line in the refused list. Of
    // five selected, with two exported and one incomplete, two are flagged and one line is
    // reported. The flag is set before updateStatus so that the status is worked out from the new
    // value.
    changePayments(paymentCommandsFlaggable(flag, paymentCommandsCurrentOnly(selected), &refused),
                   QStringLiteral("undoExportFlag"), [flag](Payment& payment) {
                       payment.setIsExportable(flag);
                       payment.updateStatus();
                       payment.setIsAccExported(0);
                   });
    // The host gets the whole selection, including payments that were left out.
    host_.paymentsWereChanged(selected);
    if (!refused.isEmpty())
        host_.exportFlagsWereRefused(refused);
    return true;
}

bool ZVNPaymentCommands::flagForExport()
{
    if (!setExportFlag(true))
        return false;
    // Posted once the flags are in place, and also when all payments were refused, since
    // setExportFlag still returns true then.
    NotificationCenter::defaultCenter().post(
        QStringLiteral("ZVNAccountsBalancesShouldBeUpdatedNotification"));
    return true;
}

void ZVNPaymentCommands::setExportFlagOfPayments(bool flag, const PaymentList& payments)
{
    if (!document())
        return;
    // The payments come from the caller, not from the selection, so there is no crash backup and
    // no field to leave. The host is told of the current ones, refused ones among them.
    const PaymentList current = paymentCommandsCurrentOnly(payments);
    QStringList refused;
    changePayments(paymentCommandsFlaggable(flag, current, &refused), QStringLiteral("undoExportFlag"),
                   [flag](Payment& payment) {
                       payment.setIsExportable(flag);
                       payment.updateStatus();
                       payment.setIsAccExported(0);
                   });
    host_.paymentsWereChanged(current);
    if (!refused.isEmpty())
        host_.exportFlagsWereRefused(refused);
}

// --- Debit account ---------------------------------------------------------------------------------------

void ZVNPaymentCommands::debitSelectedPayments(const QString& myAccountName, const void* sender)
{
    ZVNDocument* binder = document();
    if (!binder || myAccountName.isEmpty())
        return;
    const PaymentList selected = host_.selectedPaymentsOfShownList();
    // Comes before the debit, so that the field of a single selected payment is dealt with first.
    if (selected.size() == 1)
        host_.validateSelectedField();
    const PaymentList current = paymentCommandsCurrentOnly(selected);
    // Goes straight to the document and not through changePayments, whose kept fields do not
    // include the debit account.
    binder->debitPaymentsWithAccount(current, myAccountName);
    host_.paymentsWereChanged(current);
    NotificationCenter::defaultCenter().post(QStringLiteral("ZVNMyAccountHasChangedNotification"), sender);
}

void ZVNPaymentCommands::doNotDebitSelectedPayments(const void* sender)
{
    ZVNDocument* binder = document();
    if (!binder)
        return;
    // Exported payments keep their debit account. The notification below goes out even when no
    // current payment was selected.
    const PaymentList current = paymentCommandsCurrentOnly(host_.selectedPaymentsOfShownList());
    binder->doNotDebitPayments(current);
    host_.paymentsWereChanged(current);
    NotificationCenter::defaultCenter().post(QStringLiteral("ZVNMyAccountHasChangedNotification"), sender);
}

// --- Reading ---------------------------------------------------------------------------------------------

PaymentList ZVNPaymentCommands::currentPaymentsArray() const
{
    // Without a document the list is empty, so callers need no test of their own.
    ZVNDocument* binder = document();
    return binder ? binder->currentPaymentsArray() : PaymentList();
}

PaymentList ZVNPaymentCommands::paymentsWithStatusExportable() const
{
    ZVNDocument* binder = document();
    return binder ? binder->zvnData().paymentsWithStatusExportable() : PaymentList();
}
