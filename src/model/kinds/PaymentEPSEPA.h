// A SEPA transfer ordered through the post, from earlier versions. Deprecated and without a slip of its
// own: kept so that binders holding it can be read and shown. It pins the currency (euros), the charges
// (shared by the SEPA rules) and the urgency (none) of the bank payment through the post.
#pragma once

#include "model/kinds/PaymentEPB.h"

class PaymentEPSEPA : public PaymentEPB
{
    ZVN_RECORD_CLASS(PaymentEPSEPA, PaymentEPB)

public:
    QString currency() const override { return QStringLiteral("EUR"); }
    bool isTaxcodeOur() const override { return true; }
    bool isUrgent() const override { return false; }
    QString chrgBr() override { return QStringLiteral("SLEV"); }

protected:
    PaymentEPSEPA() = default;
};
