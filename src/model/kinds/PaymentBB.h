// Orange slip of a bank: the slip's postal account is the bank's, and the beneficiary's account at that
// bank is given as well. Deprecated like every orange-slip kind; converts to the red bank slip and back.
#pragma once

#include "model/kinds/PaymentBP.h"
#include "model/kinds/PaymentKindSupport.h"

class PaymentBB : public PaymentBP
{
    ZVN_RECORD_CLASS(PaymentBB, PaymentBP)

public:
    void archiveValuesInto(KindArchive::Values& values) const override;
    void initWithArchiveValues(const QVariantMap& values) override;

    bool isPaymentThroughBank() const override { return true; }

    QString benBankAccount() const { return benBankAccount_; }
    void setBenBankAccount(const QString& value) { benBankAccount_ = value; }
    ZVN_BANK_PLACE_ACCESSORS(bank_)

    // --- pain.001 ---
    // From a postal account the bank is the creditor; from a bank account the beneficiary.
    std::optional<XmlElement> cdtr() override;
    // The bank's postal code and town, then "CH".
    std::optional<XmlElement> bankPstlAdr() override;

    QList<QStringList> oneLineForPrinting() const override;
    QList<QStringList> severalLinesForPrinting() const override;
    QList<QStringList> severalLinesForPrintingForVAT() const override { return severalLinesForPrinting(); }

protected:
    PaymentBB() = default;

private:
    KindBankPlace bank_;
    QString benBankAccount_;
};
