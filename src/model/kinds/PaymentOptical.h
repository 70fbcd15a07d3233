// A payment captured from the printed code line of a paper slip before the user has confirmed who the
// beneficiary is: the code-line reader fills in what it recognised and the beneficiaries and banks it
// found for the account; the optical slip form then replaces it by a payment of its real kind. Its status
// is 3 from the start and cannot be changed; it requests no field.
#pragma once

#include "model/Payment.h"

class PaymentOptical : public Payment
{
    ZVN_RECORD_CLASS(PaymentOptical, Payment)

public:
    void init() override;
    void archiveValuesInto(KindArchive::Values& values) const override;
    void initWithArchiveValues(const QVariantMap& values) override;

    std::optional<int> status() const override { return 3; }
    void setStatus(const std::optional<int>& value) override;
    bool canBeDebitedByPostAccount() const override { return true; }
    bool canBeDebitedByBankAccount() const override { return true; }

    // A new payment of the real kind, with its own defaults and nothing copied; none for the base.
    virtual std::shared_ptr<Payment> mappedPayment() const { return nullptr; }

    QString lineType() const { return lineType_; }
    void setLineType(const QString& value) { lineType_ = value; }
    QString codingLine() const { return codingLine_; }
    void setCodingLine(const QString& value) { codingLine_ = value; }
    // 3-6 orange slips, 7 red slip to a postal account, 8 red slip of a bank, 0 not a code line.
    std::optional<int> codingLineType() const { return codingLineType_; }
    void setCodingLineType(const std::optional<int>& value) { codingLineType_ = value; }
    PaymentList foundBeneficiaries() const { return foundBeneficiaries_; }
    void setFoundBeneficiaries(const PaymentList& value) { foundBeneficiaries_ = value; }
    // Entries of the bank clearing directory (maps of texts).
    QVariantList foundBanks() const { return foundBanks_; }
    void setFoundBanks(const QVariantList& value) { foundBanks_ = value; }

    // By name: the lists as values.
    QVariant foundBeneficiariesValue() const;
    void setFoundBeneficiariesValue(const QVariant& value);
    QVariant foundBanksValue() const;
    void setFoundBanksValue(const QVariant& value);

protected:
    PaymentOptical() = default;
    // The single printed row of the optical kinds: the beneficiary still to be chosen.
    QList<QStringList> opticalLine(const QString& institution) const;

private:
    QString lineType_;
    QString codingLine_;
    std::optional<int> codingLineType_;
    PaymentList foundBeneficiaries_;
    QVariantList foundBanks_;
};
