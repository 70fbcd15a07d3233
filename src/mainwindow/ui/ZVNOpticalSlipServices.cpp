/*
 * Serves the slip views by passing their requests to the controller's binder, payments list and
 * menu commands. The controller is asked afresh on each call, so a change of binder or list needs
 * no update here. When the part needed is absent, the call does nothing or answers null, false or
 * an empty string.
 */
#include "mainwindow/ui/ZVNOpticalSlipServices.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNOpticalReferenceFinder.h"
#include "binder/ZVNPdfOcrManager.h"
#include "foundation/StringExtensions.h"
#include "mainwindow/ZVNCurrentPVC.h"
#include "mainwindow/ZVNPaymentCommands.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNPaymentCommandsMenus.h"
#include "mainwindow/ui/ZVNPaymentsTables.h"
#include "mainwindow/ui/ZVNSlipContainerView.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/kinds/PaymentOptical.h"
#include "slips/SlipGenericController.h"

std::shared_ptr<Payment> ZVNOpticalSlipServices::opticalPaymentWithCodingLine(const QString& codingLine)
{
    ZVNDocument* document = controller_.document();
    if (!document)
        return nullptr;
    const ZVNOpticalReader reader =
        ZVNOpticalReader::withCodingLine(stringWithoutCarriageReturns(codingLine));
    // Type 0 means the reader recognised no coding line, so the finder is not run and the caller
    // gets null.
    if (reader.codingLineType() == 0)
        return nullptr;
    const std::shared_ptr<Payment> payment =
        ZVNOpticalReferenceFinder(reader, document->zvnData()).paymentOptical();
    // The cast gives null for a null payment or one of another kind; such a result is returned as
    // the finder left it, without the coding line.
    if (auto optical = std::dynamic_pointer_cast<PaymentOptical>(payment))
        optical->setCodingLine(reader.codingLine());
    return payment;
}

QString ZVNOpticalSlipServices::pdfPathForPayment(const Payment& payment) const
{
    ZVNDocument* document = controller_.document();
    return document ? document->zvnData().pdfOcrManager()->pdfPathForPayment(&payment) : QString();
}

bool ZVNOpticalSlipServices::addPDFAtPathForPayment(const QString& path, const Payment& payment)
{
    ZVNDocument* document = controller_.document();
    return document && document->zvnData().pdfOcrManager()->addPDFAtPathForPayment(path, &payment);
}

void ZVNOpticalSlipServices::setAutomaticItemsInPayment(const std::shared_ptr<Payment>& payment)
{
    if (ZVNDocument* document = controller_.document())
        document->setAutomaticItemsInPayment(payment);
}

void ZVNOpticalSlipServices::deleteSelectedPayments()
{
    // With no list, or one of another class, the cast gives null and nothing is deleted.
    if (auto* list = qobject_cast<ZVNCurrentPVC*>(paymentsListController(controller_.currentPaymentsVC())))
        list->deleteSelectedRows();
}

void ZVNOpticalSlipServices::newPaymentFromMenu(int slipTypeTag)
{
    if (ZVNPaymentCommandsMenus* commands = ZVNPaymentCommandsMenus::of(controller_))
        commands->commands().newPaymentFromMenu(slipTypeTag);
}

QStringList ZVNOpticalSlipServices::slipTypeTitles() const
{
    QStringList titles;
    // Tags start at 1 and the list at 0, so the title at index 2 belongs to tag 3; the last tag is
    // included.
    for (int tag = 1; tag <= ZVNPaymentCommands::slipTypesCount; ++tag)
        titles << SlipGenericController::summaryTitleForSlipKey(ZVNPaymentCommands::identifierForTag(tag));
    return titles;
}

void ZVNOpticalSlipServices::paymentWasCompletedInPlace(const std::shared_ptr<Payment>& payment)
{
    // The payment is selected before the refresh, so the slip is redrawn with the new selection in
    // place. The refresh also runs when the current view is no PaymentsTableView and nothing was
    // selected.
    if (auto* list = qobject_cast<PaymentsTableView*>(controller_.currentPaymentsVC()))
        list->selectPayment(payment);
    controller_.slipContainerView().refresh();
}
