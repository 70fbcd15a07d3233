// links: zv_binder
// Decodes arbitrary bytes as a binder file with the binder's allow-list and limits. A binder that decodes
// must answer its look-ups, archive again and decode again with as many payments. Seeded from the
// reference binders of every layout version in tests/data/archives.
#include "binder/ZVNData.h"
#include "model/Payment.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(bytes), qsizetype(size));
    QString error;
    const auto data = ZVNData::zvnDataWithArchivedData(input, &error);
    if (!data)
        return 0;
    for (const auto& payment : data->allPayments()) {
        (void)data->paymentWithSerial(payment->serial());
        (void)data->paymentsWithMsgId(payment->msgId());
    }
    (void)data->currentPaymentsArray();
    (void)data->donePaymentsArray();
    const QByteArray again = data->archivedData(&error);
    const auto reread = ZVNData::zvnDataWithArchivedData(again, &error);
    if (again.isEmpty() || !reread || reread->allPayments().size() != data->allPayments().size())
        std::abort();
    return 0;
}
