// The optical payment of an orange slip of a bank; it becomes an orange bank slip payment.
#pragma once

#include "model/PaymentKindSupport.h"
#include "model/PaymentOpticalBP.h"

class PaymentOpticalBB : public PaymentOpticalBP
{
    ZVN_RECORD_CLASS(PaymentOpticalBB, PaymentOpticalBP)

public:
    QVariantMap archiveValues() const override;
    void initWithArchiveValues(const QVariantMap& values) override;

    std::shared_ptr<Payment> mappedPayment() const override;
    QString bankName() const override { return bank_.name; }
    void setBankName(const QString& value) override { bank_.name = value; }
    QString bankZip() const override { return bank_.zip; }
    void setBankZip(const QString& value) override { bank_.zip = value; }
    QString bankCity() const override { return bank_.city; }
    void setBankCity(const QString& value) override { bank_.city = value; }

    QList<QStringList> oneLineForPrinting() const override;

protected:
    PaymentOpticalBB() = default;

private:
    KindBankPlace bank_;
};
