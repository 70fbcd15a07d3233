// The dragged-payments form: a keyed archive whose root is an array of payments. It is what the payment
// lists write when payments are dragged out (a ".ZVDrag" file) or copied (the clipboard's
// "ZVNPaymentPBType"), and what an export leaves beside its files. Everything of this form comes from
// outside the binder, so it is read against its own allow-list (the payment kinds, their value classes and
// the array) and within limits of size, object count and depth; any other root or element refuses the
// whole archive.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class ArchiveClassSet;
struct ArchiveLimits;
class Payment;
using PaymentList = QList<std::shared_ptr<Payment>>;

namespace DraggedPayments {

inline QString fileExtension()
{
    return QStringLiteral("ZVDrag");
}
inline QString clipboardType()
{
    return QStringLiteral("ZVNPaymentPBType");
}

const ArchiveClassSet& draggedPaymentsSecureCodingClasses();
const ArchiveLimits& draggedPaymentsLimits();

// The payments of the archive; null and the reason when it is refused.
std::optional<PaymentList> paymentsFromData(const QByteArray& data, QString* error = nullptr);
std::optional<PaymentList> paymentsFromFile(const QString& path, QString* error = nullptr);
// The archive of the payments; empty and the reason when it cannot be written.
QByteArray dataWithPayments(const PaymentList& payments, QString* error = nullptr);

} // namespace DraggedPayments
