// links: zv_model zv_rules zv_foundation zv_platform
// Reads arbitrary bytes as the text of a QR-bill's code. A text is either read or refused with one of the
// reader's codes; a read text reads the same a second time, and its display texts can be built.
#include "model/kinds/PaymentQR.h"
#include "model/QRBillPayload.h"

#include <QCoreApplication>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_QRBillPayload";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);

    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    PaymentQR::isSwissQR(text);
    auto payment = PaymentQR::initWithQrImage(QImage(), text);
    const bool accepted = payment->parse();
    const int code = payment->parseErrorCode();
    if (accepted != (code == 0) || code < 0 || code > 35)
        abort();
    if (!accepted)
        return 0;
    auto again = PaymentQR::initWithQrImage(QImage(), text);
    if (!again->parse() || again->amount() != payment->amount() ||
        again->benReference() != payment->benReference() || again->swico40() != payment->swico40())
        abort();
    payment->attributedBeneficiaryIbanRefAndFinalBeneficiary();
    payment->attributedDebtorAndInfos();
    payment->attributedDateDue();
    payment->calculatedStatus();
    payment->rmtInf();
    payment->benPstlAdr();
    return 0;
}
