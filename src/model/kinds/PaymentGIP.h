// Giro payment in euros from a postal account to an account abroad. Deprecated: read, listed, printed
// and converted, never exported.
#pragma once

#include "model/kinds/PaymentEPB.h"

class PaymentGIP : public PaymentEPB
{
    ZVN_RECORD_CLASS(PaymentGIP, PaymentEPB)

public:
    void init() override;

protected:
    PaymentGIP() = default;
};
