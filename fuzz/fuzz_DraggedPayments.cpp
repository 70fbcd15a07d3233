// links: zv_binder
// Decodes arbitrary bytes as a dragged-payments file (or the clipboard's payments) with their allow-list
// and limits. A list that decodes must archive again and decode again with as many payments, each of them
// copyable as a dropped payment is. Seeded from tests/data/archives (dragged-payments.ZVDrag first).
#include "binder/DraggedPayments.h"
#include "model/Payment.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(bytes), qsizetype(size));
    QString error;
    const auto payments = DraggedPayments::paymentsFromData(input, &error);
    if (!payments)
        return 0;
    for (const auto& payment : *payments) {
        auto copy = std::dynamic_pointer_cast<Payment>(payment->copy());
        if (!copy)
            std::abort();
        copy->resetPastedPaymentButDates();
    }
    const QByteArray again = DraggedPayments::dataWithPayments(*payments, &error);
    const auto reread = DraggedPayments::paymentsFromData(again, &error);
    if (again.isEmpty() || !reread || reread->size() != payments->size())
        std::abort();
    return 0;
}
