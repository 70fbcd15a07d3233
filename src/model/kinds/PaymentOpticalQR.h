// The result of reading a bill's QR code in the optical-reading flow: it holds the payment read from the
// code until the user confirms it against one of the beneficiaries found for its account.
#pragma once

#include "model/kinds/PaymentOptical.h"
#include "model/kinds/PaymentQR.h"

class PaymentOpticalQR : public PaymentOptical
{
    ZVN_RECORD_CLASS(PaymentOpticalQR, PaymentOptical)

public:
    // Reads the text into a new PaymentQR kept in paymentQr; a refused text still leaves the payment, so
    // the slip can show what was read.
    static std::shared_ptr<PaymentOpticalQR> initWithQrCodeDecodedString(const QImage& image,
                                                                         const QString& decoded);

    void archiveValuesInto(KindArchive::Values& values) const override;
    void initWithArchiveValues(const QVariantMap& values) override;

    std::shared_ptr<PaymentQR> paymentQr() const { return paymentQr_; }
    void setPaymentQr(const std::shared_ptr<PaymentQR>& value) { paymentQr_ = value; }

    std::optional<Decimal> amount() const override;
    // The bill's currency with its amount: a EUR bill is counted in EUR before it is confirmed.
    QString currency() const override;
    QDateTime date() const override;
    QString benName() const override;
    QString beneficiary() const override;
    QString benIban() const;
    QString benIbanQr() const;
    QString iban() const;
    QString benAdress() const override { return QString(); }
    QRBillText attributedBeneficiaryIbanRefAndFinalBeneficiary() const;
    std::shared_ptr<Payment> mappedPayment() const override { return paymentQr_; }
    QStringList requestedFields() const override { return {}; }
    void setQrType(int value) { Q_UNUSED(value); }

private:
    PaymentOpticalQR() = default;
    std::shared_ptr<PaymentQR> paymentQr_;
};
