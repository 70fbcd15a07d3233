// The forms of read red slips: SlipControllerOpticalVP (a slip to a post account) and
// SlipControllerOpticalVB (a slip to a bank, with the bank's name, address, clearing and post account).
// The new-beneficiary entry of a post account is an IBAN transfer to the account's IBAN at clearing 9000
// where the account has one; the payment made from any candidate has no amount and no message (a red slip
// prints neither in its code line). Owned by the slip container; main thread only.
#pragma once

#include "slips/SlipControllerOptical.h"

class SlipControllerOpticalVP : public SlipControllerOptical
{
    Q_OBJECT
public:
    explicit SlipControllerOpticalVP(QObject* parent = nullptr);

    void updateUI() override;
    std::shared_ptr<Payment>
    paymentMappedWithChosenBeneficiary(const std::shared_ptr<Payment>& candidate) override;
    std::shared_ptr<Payment> mappedDefaultBeneficiary() override;

protected:
    QString mapSuffix() const override { return QStringLiteral("VP"); }
};

class SlipControllerOpticalVB : public SlipControllerOpticalVP
{
    Q_OBJECT
public:
    explicit SlipControllerOpticalVB(QObject* parent = nullptr);

    void updateUI() override;
    std::shared_ptr<Payment>
    paymentMappedWithChosenBeneficiary(const std::shared_ptr<Payment>& candidate) override;
    std::shared_ptr<Payment> mappedDefaultBeneficiary() override;

protected:
    QString mapSuffix() const override { return QStringLiteral("VB"); }
};
