// The optical payment of a red slip to a postal account for which no bank was found; it becomes a red
// postal slip payment.
#pragma once

#include "model/kinds/PaymentOptical.h"

class PaymentOpticalVP : public PaymentOptical
{
    ZVN_RECORD_CLASS(PaymentOpticalVP, PaymentOptical)

public:
    std::shared_ptr<Payment> mappedPayment() const override;
    QList<QStringList> oneLineForPrinting() const override;
    QList<QStringList> severalLinesForPrinting() const override { return oneLineForPrinting(); }

protected:
    PaymentOpticalVP() = default;
};
