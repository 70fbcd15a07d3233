// The forms of read orange slips: SlipControllerOpticalBP (a slip paid to a post account) and
// SlipControllerOpticalBB (the same slip of a bank, with the bank's name and address). Without a stored
// match they offer two new-beneficiary entries, post and bank; with matches, a new-beneficiary entry and the
// matches in the order found. The payment made keeps the read account, amount and reference. Owned by the
// slip container; main thread only.
#pragma once

#include "slips/SlipControllerOptical.h"

class SlipControllerOpticalBP : public SlipControllerOptical
{
    Q_OBJECT
public:
    explicit SlipControllerOpticalBP(QObject* parent = nullptr);

    void updateUI() override;
    void setupBenDatasource() override;
    std::shared_ptr<Payment>
    paymentMappedWithChosenBeneficiary(const std::shared_ptr<Payment>& candidate) override;
    std::shared_ptr<Payment> mappedDefaultBeneficiary() override;
    std::shared_ptr<Payment> mappedDefaultBeneficiaryBP();
    std::shared_ptr<Payment> mappedDefaultBeneficiaryBB();

protected:
    QString mapSuffix() const override { return QStringLiteral("BP"); }
    // A new orange-slip candidate of the kind with the read account, amount and reference.
    std::shared_ptr<Payment> readCandidate(const QString& className, const QString& label);
};

class SlipControllerOpticalBB : public SlipControllerOpticalBP
{
    Q_OBJECT
public:
    explicit SlipControllerOpticalBB(QObject* parent = nullptr);

    void updateUI() override;
    std::shared_ptr<Payment> mappedDefaultBeneficiary() override;

protected:
    QString mapSuffix() const override { return QStringLiteral("BB"); }
};
