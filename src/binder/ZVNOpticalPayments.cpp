/*
 * Sorts a text into slip code line, Swiss QR text or neither, and builds the payment for the first
 * two. Either way the payment is finished before it is handed to the document, so a text that
 * fails to parse leaves the document as it was.
 */
#include "binder/ZVNOpticalPayments.h"

#include "binder/ZVNDocument.h"
#include "binder/ZVNOpticalReferenceFinder.h"
#include "foundation/StringExtensions.h"
#include "model/kinds/PaymentOptical.h"
#include "model/kinds/PaymentQR.h"

namespace ZVNOpticalPayments {

TextKind kindOfText(const QString& text)
{
    // This test gets the raw text with its line breaks; carriage returns are stripped only for the
    // code line test below.
    if (PaymentQR::isSwissQR(text))
        return TextKind::SwissQR;
    if (ZVNOpticalReader::isCodingLine(stringWithoutCarriageReturns(text)) != 0)
        return TextKind::CodingLine;
    return TextKind::None;
}

std::shared_ptr<Payment> newOpticalPaymentWithCodingLine(ZVNDocument& document, const QString& text)
{
    const ZVNOpticalReader reader = ZVNOpticalReader::withCodingLine(stringWithoutCarriageReturns(text));
    if (reader.codingLineType() == 0)
        return nullptr;
    const ZVNOpticalReferenceFinder finder(reader, document.zvnData());
    auto payment = finder.paymentOptical();
    // Set before the payment is added, so the document receives it with its code line already in
    // place.
    if (auto optical = std::dynamic_pointer_cast<PaymentOptical>(payment))
        optical->setCodingLine(reader.codingLine());
    if (payment)
        document.addPaymentWithAutomaticItems(payment);
    return payment;
}

std::shared_ptr<Payment> addNewOpticalPaymentWithQRString(ZVNDocument& document, const QString& text,
                                                          QString* error)
{
    auto payment = PaymentQR::initWithQrImage(QImage(), text);
    if (!payment || !payment->parse()) {
        // `error` is written on failure only; after a success the caller's string still holds its
        // former content.
        if (error)
            *error = QStringLiteral("The QR code is not a valid Swiss QR-bill.");
        return nullptr;
    }
    document.addPaymentWithAutomaticItems(payment);
    return payment;
}

} // namespace ZVNOpticalPayments
