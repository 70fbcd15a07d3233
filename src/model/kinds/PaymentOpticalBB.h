// The optical payment of an orange slip of a bank; it becomes an orange bank slip payment.
#pragma once

#include "model/kinds/PaymentKindSupport.h"
#include "model/kinds/PaymentOpticalBP.h"

class PaymentOpticalBB : public PaymentOpticalBP
{
    ZVN_RECORD_CLASS(PaymentOpticalBB, PaymentOpticalBP)

public:
    void archiveValuesInto(KindArchive::Values& values) const override;
    void initWithArchiveValues(const QVariantMap& values) override;

    std::shared_ptr<Payment> mappedPayment() const override;
    ZVN_BANK_PLACE_ACCESSORS(bank_)

    QList<QStringList> oneLineForPrinting() const override;

protected:
    PaymentOpticalBB() = default;

private:
    KindBankPlace bank_;
};
