// The form of a current payment that came with a list of stored beneficiaries that may be its own (an
// e-bill): the table offers the payment as it is (labelled as a new beneficiary) and each match once per
// label; the one validated completes the payment in place with its texts and bookkeeping fields, the
// matches are dropped and the payment goes back to the form of its kind. Its amount, date and texts are
// edited here as on any form; an amount the amount rule refuses is refused, never kept as typed. Owned by
// the slip container; main thread only.
#pragma once

#include "slips/SlipControllerOptical.h"

class SlipControllerOpticalEBill : public SlipControllerOptical
{
    Q_OBJECT
public:
    explicit SlipControllerOpticalEBill(QObject* parent = nullptr);

    QString nibName() const override { return QStringLiteral("SlipEBill"); }
    void updateUI() override;
    void setupBenDatasource() override;
    std::shared_ptr<Payment>
    paymentMappedWithChosenBeneficiary(const std::shared_ptr<Payment>& candidate) override;
    std::shared_ptr<Payment> mappedDefaultBeneficiary() override;
    void validatePayment(const std::shared_ptr<Payment>& candidate) override;
    PaymentList foundBeneficiariesInPayment(const Payment& payment) const override;
    QVariantList foundBanksInPayment(const Payment& payment) const override;
    QString labelForRow(int row) const override;
    bool controlTextShouldEndEditing(int tag) override;
    // The currency is shown, never typed.
    bool isTagReadOnly(int tag) const override { return tag == TagCurrency; }

protected:
    // The amount's rule, and the date's, without which a typed date would be written as no date.
    void setupFormatters() override;
    QString mapSuffix() const override { return QStringLiteral("EBILL"); }
};
