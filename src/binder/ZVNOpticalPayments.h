// Payments from what the user types or a hand scanner sends: a slip's code line becomes an optical payment
// with its candidates, a Swiss QR text a QR payment; either is added to the binder's current payments.
#pragma once

#include <QString>
#include <memory>

class Payment;
class ZVNDocument;

namespace ZVNOpticalPayments {

// What a typed text is. A Swiss QR text is told by its line breaks, so it wins over the digits it holds.
enum class TextKind { None, CodingLine, SwissQR };
TextKind kindOfText(const QString& text);

// The optical payment of the code line in `text`, added to the document; null when it is no code line.
std::shared_ptr<Payment> newOpticalPaymentWithCodingLine(ZVNDocument& document, const QString& text);
// The QR payment of a Swiss QR text, added to the document; null, with the reason, when it does not parse.
std::shared_ptr<Payment> addNewOpticalPaymentWithQRString(ZVNDocument& document, const QString& text,
                                                          QString* error = nullptr);

} // namespace ZVNOpticalPayments
