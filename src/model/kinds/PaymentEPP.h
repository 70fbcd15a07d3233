// Payment from a postal account to a postal account abroad. Deprecated: read, listed, printed and
// converted, never exported.
#pragma once

#include "model/kinds/PaymentEPM.h"

class PaymentEPP : public PaymentEPM
{
    ZVN_RECORD_CLASS(PaymentEPP, PaymentEPM)

public:
    void init() override;
    bool isDeprecated() const override { return true; }

protected:
    PaymentEPP() = default;
    QList<QStringList> detailLines() const override;
};
