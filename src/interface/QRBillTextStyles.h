// The QR-bill payment's display texts in the view's fonts and colours: labels in the bold QR-bill font,
// body text in the regular one, missing data marked red on yellow.
#pragma once

#include "interface/QRBillTextsView.h"
#include "model/QRBillDisplayTexts.h"

class PaymentQR;

AttributedText attributedQRBillText(const QRBillText& text);
// The payment's three blocks; building the receipt may mark the payment faulty (status 27).
QRBillTexts qrBillTextsOfPayment(PaymentQR& payment);
