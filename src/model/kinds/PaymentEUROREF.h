// Orange slip with reference number in euros (postal accounts with prefix 03). Deprecated; converts to
// the red and orange franc slips and back.
#pragma once

#include "model/kinds/PaymentBP.h"

class PaymentEUROREF : public PaymentBP
{
    ZVN_RECORD_CLASS(PaymentEUROREF, PaymentBP)

public:
    QString defaultCurrency() const override { return QStringLiteral("EUR"); }
    bool canBeDebitedByBankAccount() const override { return false; }

    QList<QStringList> oneLineForPrinting() const override;
    QList<QStringList> severalLinesForPrinting() const override;
    QList<QStringList> severalLinesForPrintingForVAT() const override;

protected:
    PaymentEUROREF() = default;
};
