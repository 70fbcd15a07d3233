// The optical payment of an orange slip with reference for which no bank was found; it becomes an orange
// postal slip payment.
#pragma once

#include "model/kinds/PaymentOptical.h"

class PaymentOpticalBP : public PaymentOptical
{
    ZVN_RECORD_CLASS(PaymentOpticalBP, PaymentOptical)

public:
    void archiveValuesInto(KindArchive::Values& values) const override;
    void initWithArchiveValues(const QVariantMap& values) override;

    std::shared_ptr<Payment> mappedPayment() const override;
    QString benReference() const { return benReference_; }
    void setBenReference(const QString& value) { benReference_ = value; }

    QList<QStringList> oneLineForPrinting() const override;
    QList<QStringList> severalLinesForPrinting() const override { return oneLineForPrinting(); }

protected:
    PaymentOpticalBP() = default;

private:
    QString benReference_;
};
