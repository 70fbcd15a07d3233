// A QR-bill payment typed in by hand, or made from a stored QR-bill payment (a beneficiary template): the
// same fields as PaymentQR, without an image. Reading its text fills the structured address fields of the
// hand-entered slip from a combined address.
#pragma once

#include "model/kinds/PaymentQR.h"

class PaymentQRMANUAL : public PaymentQR
{
    ZVN_RECORD_CLASS(PaymentQRMANUAL, PaymentQR)

public:
    static std::shared_ptr<PaymentQRMANUAL> initWithQrImage(const QImage& image, const QString& qrString);
    // A hand-entered payment from a payment read from a QR code: the argument itself when it already is
    // hand-entered, none for any other kind.
    static std::shared_ptr<PaymentQRMANUAL> initWithPaymentQR(const std::shared_ptr<Payment>& payment);

    bool parse() override;
    // 3 without account, 2 a QR-IBAN, 1 with reference, 0 without; any account is taken as it is typed.
    int qrType() const override;
    QStringList requestedFields() const override;
    // Typed by hand: there is no code that could be faulty; missing data make it incomplete instead.
    bool hasFaultyQRCode() const override { return false; }

protected:
    PaymentQRMANUAL() = default;
};
