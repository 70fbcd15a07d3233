// The form of a read QR-bill: the payment made from the code becomes the list's payment as it stands when
// no stored beneficiary matches, or with the texts and bookkeeping fields of the only match; with several
// matches the user picks one (or the bill's own creditor) in the table. Owned by the slip container; main
// thread only.
#pragma once

#include "slips/SlipControllerOptical.h"

class SlipControllerOpticalQR : public SlipControllerOptical
{
    Q_OBJECT
public:
    explicit SlipControllerOpticalQR(QObject* parent = nullptr);

    void updateUI() override;
    void setupBenDatasource() override;
    std::shared_ptr<Payment>
    paymentMappedWithChosenBeneficiary(const std::shared_ptr<Payment>& candidate) override;
    std::shared_ptr<Payment> mappedDefaultBeneficiary() override;

protected:
    QString mapSuffix() const override { return QStringLiteral("QR"); }
};
