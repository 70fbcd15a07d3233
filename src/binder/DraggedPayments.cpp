/*
 * Turns a keyed archive of payments into a list and back. Bytes and files both go through the
 * unarchiver with the same class set and limits, and the root it gives goes to one helper that
 * accepts a list of payments or refuses the whole archive with a reason. Writing wraps the
 * payments in an array root, the shape the helper expects.
 */
#include "binder/DraggedPayments.h"

#include "model/AllPayments.h"
#include "model/Payment.h"
#include "platform/FileReading.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

namespace {

std::optional<PaymentList> draggedPaymentsFromRoot(const ArchiveValue& root, const QString& readError,
                                                   QString* error)
{
    const auto refuse = [error](const QString& reason) -> std::optional<PaymentList> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    // A nil root stands for any failure before this point; the reader's own reason wins, and the
    // general text serves only when it gave none.
    if (root.isNil())
        return refuse(readError.isEmpty() ? QStringLiteral("The archive is empty.") : readError);
    if (!root.toArray())
        return refuse(QStringLiteral("The archive's root is a %1, not a list of payments.")
                          .arg(root.archiveClassName()));
    PaymentList payments;
    for (const ArchiveValue& element : root.elements()) {
        // One element of another kind drops the payments already gathered, so a caller never gets
        // part of a list.
        auto payment = element.toObjectOfClass<Payment>();
        if (!payment)
            return refuse(
                QStringLiteral("The list holds a %1, not a payment.").arg(element.archiveClassName()));
        payments.append(std::move(payment));
    }
    return payments;
}

} // namespace

namespace DraggedPayments {

const ArchiveClassSet& draggedPaymentsSecureCodingClasses()
{
    static const ArchiveClassSet classes = [] {
        ArchiveClassSet set;
        set.unite(AllPayments::archiveClassSet());
        set.addFoundation({QStringLiteral("NSArray"), QStringLiteral("NSMutableArray")});
        return set;
    }();
    return classes;
}

// At forty objects a payment, four million objects leave room for about 100 000 payments.
const ArchiveLimits& draggedPaymentsLimits()
{
    // A drag of a whole year of payments is a few megabytes of some forty objects a payment; a payment's
    // values nest a few levels deep.
    static const ArchiveLimits limits{64 * 1024 * 1024, 4 * 1000 * 1000, 16};
    return limits;
}

std::optional<PaymentList> paymentsFromData(const QByteArray& data, QString* error)
{
    QString readError;
    const ArchiveValue root = KeyedUnarchiver::unarchivedObjectOfClasses(
        draggedPaymentsSecureCodingClasses(), data, &readError, draggedPaymentsLimits());
    return draggedPaymentsFromRoot(root, readError, error);
}

std::optional<PaymentList> paymentsFromFile(const QString& path, QString* error)
{
    // A dragged file comes from anywhere: a FIFO or device under its name is refused, never waited on.
    QByteArray data;
    QString readError;
    // A failed read passes on a nil root, so its reason takes the same way out as a failed
    // decoding.
    if (FileReading::readAtMost(path, draggedPaymentsLimits().maxBytes, &data, &readError) !=
        FileReading::Outcome::Read)
        return draggedPaymentsFromRoot(ArchiveValue(), readError, error);
    QString message;
    const ArchiveValue root = KeyedUnarchiver::unarchivedObjectOfClasses(
        draggedPaymentsSecureCodingClasses(), data, &message, draggedPaymentsLimits());
    // An empty message stays empty, without the path; otherwise the path alone would count as a
    // reason and hide the helper's general text.
    return draggedPaymentsFromRoot(
        root, message.isEmpty() ? message : QStringLiteral("%1: %2").arg(path, message), error);
}

QByteArray dataWithPayments(const PaymentList& payments, QString* error)
{
    std::vector<ArchiveValue> items;
    items.reserve(size_t(payments.size()));
    for (const auto& payment : payments)
        items.emplace_back(payment);
    return KeyedArchiver::archivedDataWithRootObject(ArchiveValue(ArchiveArray::make(std::move(items))),
                                                     error);
}

} // namespace DraggedPayments
