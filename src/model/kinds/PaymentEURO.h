// Red postal inpayment slip in euros. Deprecated; carries no salaries and cannot be debited to a bank
// account.
#pragma once

#include "model/kinds/PaymentVP.h"

class PaymentEURO : public PaymentVP
{
    ZVN_RECORD_CLASS(PaymentEURO, PaymentVP)

public:
    QString defaultCurrency() const override { return QStringLiteral("EUR"); }
    bool canBeDebitedByBankAccount() const override { return false; }
    void flagAsSalary(bool salary) override { Q_UNUSED(salary); }

    QList<QStringList> oneLineForPrinting() const override;

protected:
    PaymentEURO() = default;
};
