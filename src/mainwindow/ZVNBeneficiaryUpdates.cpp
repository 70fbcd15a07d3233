/*
 * Turns announced payments into stored beneficiaries, or completes the beneficiary already stored
 * under the same name. The observer only queues addresses in pending_; on a later turn
 * handlePendingPayments resolves them against the document and passes the exportable payments to
 * addPaymentToBeneficiariesIfNeeded, which chooses between storing and completing. Each method
 * asks document_ for the current document anew and does nothing without one. beneficiariesChanged
 * is emitted only after something was handed to the binder's data.
 */
#include "mainwindow/ZVNBeneficiaryUpdates.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "model/Payment.h"
#include "platform/NotificationCenter.h"

#include <QTimer>

namespace {

// No value: absent, null, or an empty text (a field the user cleared counts as not filled).
bool beneficiaryUpdatesIsMissing(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return true;
    return value.typeId() == QMetaType::QString && value.toString().isEmpty();
}

} // namespace

ZVNBeneficiaryUpdates::ZVNBeneficiaryUpdates(std::function<ZVNDocument*()> document, QObject* parent)
    : QObject(parent), document_(std::move(document))
{
    NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("ZVNShouldAddPaymentToBeneficiariesIfNeededNotification"), nullptr, this,
        [this](const Notification& note) {
            // The address serves as a lookup key and is not dereferenced here. A payment announced
            // twice before the timer fires is queued once, and handlingScheduled_ lets several
            // announcements share one timer.
            if (!note.object || pending_.contains(note.object))
                return;
            pending_.append(note.object);
            if (!handlingScheduled_) {
                handlingScheduled_ = true;
                QTimer::singleShot(0, this, &ZVNBeneficiaryUpdates::handlePendingPayments);
            }
        });
}

ZVNBeneficiaryUpdates::~ZVNBeneficiaryUpdates() = default;

const QStringList& ZVNBeneficiaryUpdates::beneficiaryAttributesToComplete()
{
    static const QStringList attributes{
        QStringLiteral("benName"),          QStringLiteral("benAccount"),
        QStringLiteral("benClearing"),      QStringLiteral("benName"),
        QStringLiteral("benZip"),           QStringLiteral("benCity"),
        QStringLiteral("benComplement"),    QStringLiteral("benAdress"),
        QStringLiteral("benBankAccount"),   QStringLiteral("accMyAccountNumber"),
        QStringLiteral("accAccountNumber"), QStringLiteral("accAnything"),
        QStringLiteral("finalBenName"),     QStringLiteral("finalBenComplement"),
        QStringLiteral("finalBenAdress"),   QStringLiteral("finalBenZip"),
        QStringLiteral("finalBenCity"),     QStringLiteral("bankName"),
        QStringLiteral("bankComplement"),   QStringLiteral("bankAdress"),
        QStringLiteral("bankZip"),          QStringLiteral("bankCity"),
        QStringLiteral("bankPostAccount")};
    return attributes;
}

// The payments announced since the last turn, found by the address they announced with; one that left the
// binder meanwhile is passed over.
void ZVNBeneficiaryUpdates::handlePendingPayments()
{
    // Flag and list are reset before the work starts, so a payment announced during the loop gets
    // a turn of its own and cannot alter the list being walked. Without a document the queued
    // addresses are dropped.
    handlingScheduled_ = false;
    const QList<const void*> addresses = std::exchange(pending_, {});
    ZVNDocument* document = document_ ? document_() : nullptr;
    if (!document)
        return;
    for (const void* address : addresses) {
        // The status is tested again because it may have changed between the announcement and this
        // turn.
        const std::shared_ptr<Payment> payment = document->zvnData().allIndexedPayments().member(address);
        if (payment && payment->isStatusExportable())
            addPaymentToBeneficiariesIfNeeded(payment);
    }
}

bool ZVNBeneficiaryUpdates::shouldAddPaymentsToBeneficiaries(const Payment& payment) const
{
    // Also false when there is no document, so false alone does not prove that a beneficiary is
    // stored.
    ZVNDocument* document = document_ ? document_() : nullptr;
    return document && !document->zvnData().beneficiaryWithName(payment.beneficiary());
}

void ZVNBeneficiaryUpdates::addPaymentToBeneficiariesIfNeeded(const std::shared_ptr<Payment>& payment)
{
    ZVNDocument* document = document_ ? document_() : nullptr;
    if (!document || !payment || payment->beneficiary().isEmpty())
        return;
    if (shouldAddPaymentsToBeneficiaries(*payment)) {
        document->zvnData().addToBeneficiaries(payment);
        emit beneficiariesChanged();
        return;
    }
    updateBeneficaryOfPayment(payment);
}

bool ZVNBeneficiaryUpdates::updateBeneficaryOfPayment(const std::shared_ptr<Payment>& payment)
{
    ZVNDocument* document = document_ ? document_() : nullptr;
    if (!document || !payment)
        return false;
    const std::shared_ptr<Payment> stored = document->zvnData().beneficiaryWithName(payment->beneficiary());
    if (!stored)
        return false;
    // The fields are filled on a copy, so the stored beneficiary stays untouched when nothing can
    // be added.
    const auto completed = std::dynamic_pointer_cast<Payment>(stored->copy());
    if (!completed)
        return false;
    bool filled = false;
    for (const QString& attribute : beneficiaryAttributesToComplete()) {
        // Both sides must know the attribute, but only the copy is written to and so needs a
        // setter.
        if (!payment->respondsToAttribute(attribute) || !completed->respondsToAttribute(attribute) ||
            !completed->respondsToSetter(attribute))
            continue;
        const QVariant value = payment->valueForKey(attribute);
        // A payment's benCity "Bern" fills an empty stored benCity, but leaves a stored "Basel" as
        // it is; an empty value in the payment is skipped.
        if (beneficiaryUpdatesIsMissing(value) ||
            !beneficiaryUpdatesIsMissing(completed->valueForKey(attribute)))
            continue;
        if (completed->setValueForKey(attribute, value))
            filled = true;
    }
    if (!filled)
        return false;
    document->zvnData().addToBeneficiaries(completed);
    emit beneficiariesChanged();
    return true;
}

void ZVNBeneficiaryUpdates::addPaymentsToBeneficiaries(const PaymentList& payments)
{
    ZVNDocument* document = document_ ? document_() : nullptr;
    if (!document)
        return;
    // Unlike the notification path, this stores without looking for an existing beneficiary or
    // completing one. The signal goes out once after the loop, not once per payment.
    bool added = false;
    for (const auto& payment : payments) {
        if (!payment || payment->beneficiary().isEmpty())
            continue;
        document->zvnData().addToBeneficiaries(payment);
        added = true;
    }
    if (added)
        emit beneficiariesChanged();
}
