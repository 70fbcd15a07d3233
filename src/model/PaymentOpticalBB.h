// The optical payment of an orange slip of a bank; it becomes an orange bank slip payment.
#pragma once

#include "model/PaymentOpticalBP.h"

class PaymentOpticalBB : public PaymentOpticalBP
{
    ZVN_RECORD_CLASS(PaymentOpticalBB, PaymentOpticalBP)

public:
    QVariantMap archiveValues() const override;
    void initWithArchiveValues(const QVariantMap& values) override;

    std::shared_ptr<Payment> mappedPayment() const override;
    QString bankName() const override { return bankName_; }
    void setBankName(const QString& value) override { bankName_ = value; }
    QString bankZip() const override { return bankZip_; }
    void setBankZip(const QString& value) override { bankZip_ = value; }
    QString bankCity() const override { return bankCity_; }
    void setBankCity(const QString& value) override { bankCity_ = value; }

    QList<QStringList> oneLineForPrinting() const override;

protected:
    PaymentOpticalBB() = default;

private:
    QString bankName_;
    QString bankZip_;
    QString bankCity_;
};
