// The optical payment of a red slip of a bank (or of a red slip whose postal account belongs to a bank);
// it becomes a red bank slip payment. The account read from the code line is kept in the archive but not
// answered: the beneficiary's account is chosen on the form.
#pragma once

#include "model/kinds/PaymentKindSupport.h"
#include "model/kinds/PaymentOpticalVP.h"

class PaymentOpticalVB : public PaymentOpticalVP
{
    ZVN_RECORD_CLASS(PaymentOpticalVB, PaymentOpticalVP)

public:
    void archiveValuesInto(KindArchive::Values& values) const override;
    void initWithArchiveValues(const QVariantMap& values) override;

    std::shared_ptr<Payment> mappedPayment() const override;
    QString benAccount() const override { return QString(); }

    ZVN_BANK_PLACE_ACCESSORS(bank_)
    QString bankPostAccount() const { return bankPostAccount_; }
    void setBankPostAccount(const QString& value) override { bankPostAccount_ = value; }

    QList<QStringList> oneLineForPrinting() const override;

protected:
    PaymentOpticalVB() = default;

private:
    KindBankPlace bank_;
    QString bankPostAccount_;
};
