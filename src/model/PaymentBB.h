// Orange slip of a bank: the slip's postal account is the bank's, and the beneficiary's account at that
// bank is given as well. Deprecated like every orange-slip kind; converts to the red bank slip and back.
#pragma once

#include "model/PaymentBP.h"

class PaymentBB : public PaymentBP
{
    ZVN_RECORD_CLASS(PaymentBB, PaymentBP)

public:
    QVariantMap archiveValues() const override;
    void initWithArchiveValues(const QVariantMap& values) override;

    bool isPaymentThroughBank() const override { return true; }

    QString benBankAccount() const { return benBankAccount_; }
    void setBenBankAccount(const QString& value) { benBankAccount_ = value; }
    QString bankName() const override { return bankName_; }
    void setBankName(const QString& value) override { bankName_ = value; }
    QString bankZip() const override { return bankZip_; }
    void setBankZip(const QString& value) override { bankZip_ = value; }
    QString bankCity() const override { return bankCity_; }
    void setBankCity(const QString& value) override { bankCity_ = value; }

    QList<QStringList> oneLineForPrinting() const override;
    QList<QStringList> severalLinesForPrinting() const override;
    QList<QStringList> severalLinesForPrintingForVAT() const override { return severalLinesForPrinting(); }

protected:
    PaymentBB() = default;

private:
    QString benBankAccount_;
    QString bankName_;
    QString bankZip_;
    QString bankCity_;
};
