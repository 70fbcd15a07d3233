// Keeps the binder's stored beneficiaries in step with its payments. When a payment becomes exportable
// (it announces "ZVNShouldAddPaymentToBeneficiariesIfNeededNotification" while the preference asks for
// it), that payment is stored as the beneficiary of its name when none is stored yet; otherwise the stored
// beneficiary gets the fields it lacks from that payment, never losing a value it has. It is always the
// payment that changed that is used, never whatever rows happen to be selected. The menu command stores
// the selected payments.
//
// The notification is handled on the next turn of the event loop, by the payment's address, once the edit
// that announced it is complete (the payment may not even be filed in the binder yet when it announces).
// Owned by the main window controller; main thread only.
#pragma once

#include <QObject>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>

class Payment;
class ZVNDocument;
using PaymentList = QList<std::shared_ptr<Payment>>;

class ZVNBeneficiaryUpdates : public QObject
{
    Q_OBJECT

public:
    explicit ZVNBeneficiaryUpdates(std::function<ZVNDocument*()> document, QObject* parent = nullptr);
    ~ZVNBeneficiaryUpdates() override;

    // The attributes a stored beneficiary is completed with, in order ("benName" twice, as it always was).
    static const QStringList& beneficiaryAttributesToComplete();

    // True when no beneficiary is stored under the payment's beneficiary name.
    bool shouldAddPaymentsToBeneficiaries(const Payment& payment) const;
    // Fills the stored beneficiary's empty fields from the payment; true when something was filled.
    bool updateBeneficaryOfPayment(const std::shared_ptr<Payment>& payment);
    // The handler's work for one payment: stored when new, else completes its beneficiary.
    void addPaymentToBeneficiariesIfNeeded(const std::shared_ptr<Payment>& payment);
    // The menu command: every payment with a beneficiary name becomes a stored beneficiary.
    void addPaymentsToBeneficiaries(const PaymentList& payments);

signals:
    // The archives pane and the beneficiaries pane reload what they show of the beneficiaries.
    void beneficiariesChanged();

private:
    void handlePendingPayments();

    std::function<ZVNDocument*()> document_;
    QList<const void*> pending_;
    bool handlingScheduled_ = false;
};
