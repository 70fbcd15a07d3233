/*
 * Handles the placeholder payment that stands in the list for a bill that could not be read. The
 * user can replace it by dropping a payment on it or by typing the code line, create a payment
 * from a slip type, move the bill's PDF to the desktop, or delete the selection. Drop and code
 * line both fetch the PDF path first and end in replacePlaceholderWithPayment, which swaps the
 * payments and keeps the PDF attached.
 */
#include "slips/SlipControllerOpticalScanFailed.h"

#include "binder/DraggedPayments.h"
#include "foundation/StringExtensions.h"
#include "foundation/SystemServices.h"
#include "foundation/ZVNErrorsReporting.h"
#include "model/Payment.h"
#include "model/ZVNOpticalReader.h"
#include "slips/SlipControllerOpticalServices.h"
#include "slips/SlipGenericController.h"

#include <QFileInfo>

SlipControllerOCRFailedView::~SlipControllerOCRFailedView() = default;

SlipControllerOpticalScanFailed::SlipControllerOpticalScanFailed(QObject* parent) : SlipController(parent) {}

// Null without a view and also for a view of another type, so callers test the result before use.
SlipControllerOCRFailedView* SlipControllerOpticalScanFailed::failedScanView() const
{
    return dynamic_cast<SlipControllerOCRFailedView*>(view());
}

void SlipControllerOpticalScanFailed::setupPopup()
{
    SlipController::setupPopup();
    if (SlipControllerOCRFailedView* popup = failedScanView())
        popup->setSlipTypes(opticalServices_ ? opticalServices_->slipTypeTitles() : QStringList());
}

// Depends on the current selection, so callers that replace the placeholder must ask for the path
// before the swap; afterwards the selected payment is the new one.
QString SlipControllerOpticalScanFailed::placeholderPdfPath() const
{
    const std::shared_ptr<Payment> placeholder = selectedPayment();
    return placeholder && opticalServices_ ? opticalServices_->pdfPathForPayment(*placeholder) : QString();
}

bool SlipControllerOpticalScanFailed::replacePlaceholderWithPayment(const std::shared_ptr<Payment>& payment,
                                                                    const QString& pdfPath)
{
    if (!payment)
        return false;
    swapSelectedPaymentWithPayment(payment);
    // The swap reports no result; it counts as done only if the new payment is now the selected
    // one. Otherwise no PDF is attached.
    if (selectedPayment() != payment)
        return false;
    // The replacement hands the placeholder's bill over; a second copy of the file would only be a stray.
    if (!pdfPath.isEmpty() && opticalServices_ && opticalServices_->pdfPathForPayment(*payment).isNull())
        opticalServices_->addPDFAtPathForPayment(pdfPath, *payment);
    return true;
}

// Unreadable data is reported as an error, while readable data with a number of payments other
// than one is declined silently: dropping two payments gives null and leaves the placeholder
// alone.
std::shared_ptr<Payment> SlipControllerOpticalScanFailed::droppedPayment(const QByteArray& data,
                                                                         const char* context) const
{
    QString why;
    const std::optional<PaymentList> payments = DraggedPayments::paymentsFromData(data, &why);
    if (!payments) {
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(why, context);
        return nullptr;
    }
    return payments->size() == 1 ? payments->first() : nullptr;
}

bool SlipControllerOpticalScanFailed::performDragOperation(const QByteArray& data)
{
    const std::shared_ptr<Payment> dropped =
        droppedPayment(data, "-[SlipControllerOpticalScanFailed performDragOperation:]");
    if (!dropped || !selectedPayment())
        return false;
    const QString pdfPath = placeholderPdfPath();
    // The list gets a copy, so the dragged payment keeps its own state. The reset comes before the
    // automatic items, which are thus set on an already cleaned payment.
    auto payment = std::static_pointer_cast<Payment>(dropped->copy());
    payment->resetPastedPayment();
    if (opticalServices_)
        opticalServices_->setAutomaticItemsInPayment(payment);
    return replacePlaceholderWithPayment(payment, pdfPath);
}

void SlipControllerOpticalScanFailed::savePDFToDesktop()
{
    const QString path = placeholderPdfPath();
    if (path.isEmpty())
        return;
    // Whether the file exists is looked up only after the failure, to choose the wording. Both
    // texts go into one arg call, so a file name containing "%2" is not taken for a placeholder.
    if (!moveFileToDesktop(path))
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            QStringLiteral("Could not move the file %1 to the desktop, with error %2")
                .arg(QFileInfo(path).fileName(), QFileInfo::exists(path)
                                                     ? QStringLiteral("the move failed")
                                                     : QStringLiteral("the file does not exist")),
            "-[SlipControllerOpticalScanFailed savePDFToDesktop:]");
}

void SlipControllerOpticalScanFailed::sendToTrash()
{
    // Acts on the list's selection as a whole; no payment is passed.
    if (opticalServices_)
        opticalServices_->deleteSelectedPayments();
}

// --- The code line
// ------------------------------------------------------------------------------------------

SlipControllerOCRFailed5::SlipControllerOCRFailed5(QObject* parent) : SlipControllerOpticalScanFailed(parent)
{}

void SlipControllerOCRFailed5::setIdentifiersFileName()
{
    setIdentifiersFileNameSuffix(QStringLiteral("OCRFailed"));
}

QString SlipControllerOCRFailed5::slipSummaryTitle() const
{
    return SlipGenericController::summaryTitleForSlipKey(QStringLiteral("OCRFailed"));
}

void SlipControllerOCRFailed5::clearAllFields()
{
    if (view())
        view()->setFieldValue(TagCodingLine, QStringLiteral(""));
}

bool SlipControllerOCRFailed5::isCodingLineValid() const
{
    // Any result other than zero counts as a valid line.
    return ZVNOpticalReader::isCodingLine(text(TagCodingLine)) != 0;
}

bool SlipControllerOCRFailed5::controlTextShouldEndEditing(int tag)
{
    // The outcome of validateField does not hold the user in the field; the base class decides
    // whether editing ends. Values the form fills in itself are not validated.
    if (tag == TagCodingLine && !isFilling())
        validateField(tag);
    return SlipControllerOpticalScanFailed::controlTextShouldEndEditing(tag);
}

void SlipControllerOCRFailed5::codingLineTextDidChange()
{
    if (!view() || isFilling())
        return;
    const QString typed = view()->fieldText(TagCodingLine);
    const QString cleaned = stringByRemovingCRAndSpaces(typed);
    // Written back only when something was removed: "12 34" becomes "1234". Should the write call
    // this method again, the second pass finds nothing to change and stops.
    if (cleaned != typed)
        view()->setFieldValue(TagCodingLine, cleaned);
}

void SlipControllerOCRFailed5::validateWithCodingLine()
{
    const QString pdfPath = placeholderPdfPath();
    std::shared_ptr<Payment> read;
    // A valid line is not enough: without a PDF for the placeholder, or without services, nothing
    // is read. These cases and a line the services make no payment from all end in the same alert.
    if (isCodingLineValid() && !pdfPath.isEmpty() && opticalServices())
        read = opticalServices()->opticalPaymentWithCodingLine(text(TagCodingLine));
    if (!read) {
        raiseAlert(QStringLiteral("82"), {});
        return;
    }
    replacePlaceholderWithPayment(read, pdfPath);
}

void SlipControllerOCRFailed5::validateWithSlip()
{
    SlipControllerOCRFailedView* popup = failedScanView();
    const int tag = popup ? popup->selectedSlipTypeTag() : 0;
    // Zero stands for no slip type chosen, and also for a view without the popup; the user hears a
    // beep if there is a view, and nothing is created.
    if (tag == 0) {
        if (view())
            view()->beep();
        return;
    }
    if (opticalServices())
        opticalServices()->newPaymentFromMenu(tag);
    // The form may have gone with its payment: only a living view is reset.
    if (SlipControllerOCRFailedView* still = failedScanView())
        still->selectSlipTypeTitle();
}
