// The QR pane of the failed-scan form (SlipControllerOCRFailed6, declared with its bases).
#include "binder/DraggedPayments.h"
#include "model/AllPayments.h"
#include "model/CreditTransferElement.h"
#include "model/kinds/PaymentBP.h"
#include "model/kinds/PaymentQRMANUAL.h"
#include "rules/AccountRules.h"
#include "slips/SlipControllerOpticalScanFailed.h"
#include "slips/SlipControllerOpticalServices.h"

namespace {

// Gives an empty text for a payment kind without the attribute, so address lines that only some
// kinds have can be asked of any of them.
QString ocrFailedText(const Payment& payment, const char* attribute)
{
    const QString name = QLatin1String(attribute);
    return payment.respondsToAttribute(name) ? payment.valueForKey(name).toString() : QString();
}

} // namespace

SlipControllerOCRFailed6::SlipControllerOCRFailed6(QObject* parent) : SlipControllerOCRFailed5(parent) {}

bool SlipControllerOCRFailed6::isQrPane() const
{
    const SlipControllerOCRFailedView* panes = failedScanView();
    return panes && panes->isQrPaneShown();
}

void SlipControllerOCRFailed6::newPaymentQR()
{
    addNewPayment(AllPayments::newPaymentOfClass(QStringLiteral("PaymentQRMANUAL")));
}

// The attributes that mean the same on both payments. Amount and address are not among them: the
// address needs converting and is set by paymentWithAdressConversionFromQRPaymentBeneficiary.
QList<QPair<QString, QString>> SlipControllerOCRFailed6::qrSelectors()
{
    QList<QPair<QString, QString>> pairs;
    for (const char* getter : {"beneficiary", "memo", "accMyAccountNumber", "accAccountNumber", "accText",
                               "accAnything", "benAccount", "benName", "benCountryISO", "isSalary",
                               "benReference", "benCommunications", "unstructuredCommunicationsQR"}) {
        const QString name = QLatin1String(getter);
        pairs.append({Entry::setterFromGetterString(name), name});
    }
    return pairs;
}

// Fills the given payment in place and returns that same object. Separate fields win; only where
// they are empty is the address text split up.
std::shared_ptr<Payment> SlipControllerOCRFailed6::paymentWithAdressConversionFromQRPaymentBeneficiary(
    const std::shared_ptr<Payment>& qrPayment, const Payment& beneficiary)
{
    if (!qrPayment)
        return nullptr;
    const QString adress = beneficiary.benAdress();
    const QString line1 = ocrFailedText(beneficiary, "benAdrLine1");
    const QString line2 = ocrFailedText(beneficiary, "benAdrLine2");
    QString street = beneficiary.benStreet();
    QString number = beneficiary.benStreetNumber();
    if (street.isEmpty()) {
        // The one-piece address comes before the first address line, which is read only when that
        // address is empty.
        const QString line = !adress.isEmpty() ? adress : line1;
        street =
            line.isEmpty() ? QString() : CreditTransferElement::streetInAddressGetStreetNumber(line, &number);
    }
    QString zip = beneficiary.benZip();
    QString city = beneficiary.benCity();
    // With a zip present the town is taken as it is. Without one, zip and town are both read from
    // the address, and the town read replaces the beneficiary's own.
    if (zip.isEmpty()) {
        zip = QString();
        if (!adress.isEmpty())
            city = CreditTransferElement::cityInAddressGetZip(adress, &zip);
        // The second line is the fallback when there is no one-piece address or no zip was found
        // in it; its town then replaces the first result.
        if ((adress.isEmpty() || zip.isEmpty()) && !line2.isEmpty())
            city = CreditTransferElement::cityInAddressGetZip(line2, &zip);
    }
    qrPayment->setBenStreet(street);
    qrPayment->setBenStreetNumber(number);
    qrPayment->setBenZip(zip);
    qrPayment->setBenCity(city);
    return qrPayment;
}

std::shared_ptr<Payment>
SlipControllerOCRFailed6::paymentQrFromBeneficiary(const std::shared_ptr<Payment>& beneficiary)
{
    if (!beneficiary)
        return nullptr;
    // Returned as it is, not copied, so a caller that goes on to change the result needs a copy of
    // its own, as performDragOperation makes.
    if (beneficiary->className() == QLatin1String("PaymentQRMANUAL"))
        return beneficiary;
    if (beneficiary->className() == QLatin1String("PaymentQR")) {
        // A scanned QR payment carries its data over as a whole and is parsed afterwards; the
        // attribute list below is not used for it.
        auto manual = PaymentQRMANUAL::initWithPaymentQR(beneficiary);
        if (manual)
            manual->parse();
        return manual;
    }
    auto qr = AllPayments::newPaymentOfClass(QStringLiteral("PaymentQRMANUAL"));
    if (!qr)
        return nullptr;
    paymentWithAdressConversionFromQRPaymentBeneficiary(qr, *beneficiary);
    // A beneficiary paid to a Swiss IBAN is paid to it by QR-bill too, with its texts; any other account
    // (a post account of the older slips) means nothing on a QR-bill and is left for the user to type.
    const bool swissIban =
        !std::dynamic_pointer_cast<PaymentBP>(beneficiary) && isSwissIBAN(beneficiary->benAccount());
    for (const auto& [setter, getter] : qrSelectors()) {
        Q_UNUSED(setter);
        // For a PaymentBP, name and texts are copied and only the account stays empty.
        if (getter == QLatin1String("benAccount") && !swissIban)
            continue;
        // Attributes the source kind does not have are passed over, so the new payment keeps its
        // initial values there.
        if (beneficiary->respondsToAttribute(getter))
            qr->setValueForKey(getter, beneficiary->valueForKey(getter));
    }
    return qr;
}

// Does nothing for a null payment or without a selected one to replace, so callers may hand on a
// failed conversion.
void SlipControllerOCRFailed6::addNewPayment(const std::shared_ptr<Payment>& payment)
{
    if (!payment || !selectedPayment())
        return;
    // The path is read while the placeholder is still in place, because the replacement takes it
    // over.
    const QString pdfPath = placeholderPdfPath();
    if (opticalServices())
        opticalServices()->setAutomaticItemsInPayment(payment);
    replacePlaceholderWithPayment(payment, pdfPath);
}

bool SlipControllerOCRFailed6::performDragOperation(const QByteArray& data)
{
    const std::shared_ptr<Payment> dropped =
        droppedPayment(data, "-[SlipControllerOCRFailed6 performDragOperation:]");
    if (!dropped || !selectedPayment())
        return false;
    // The work is done on a copy: the reset below would otherwise change the payment that was
    // dragged.
    auto copy = std::static_pointer_cast<Payment>(dropped->copy());
    // The condition covers both tests: on the QR pane everything is converted, elsewhere only a
    // PaymentQR is, and other kinds come in as they are.
    const std::shared_ptr<Payment> payment =
        isQrPane() || std::dynamic_pointer_cast<PaymentQR>(copy) ? paymentQrFromBeneficiary(copy) : copy;
    // Whatever it was (an order already sent included), it comes in as a new current payment.
    if (payment)
        payment->resetPastedPayment();
    addNewPayment(payment);
    return payment != nullptr;
}
