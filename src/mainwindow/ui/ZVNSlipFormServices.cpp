/*
 * Links the slip forms to the window and to the binder it shows. serve() hands a form the services
 * it can take; the form can then ask for the names of the own accounts, the accounts sheet or a
 * correction sheet. The three correction sheets share slipFormServicesRequest() and give their
 * result back through the completion passed in. Everything goes through the window controller,
 * which has to outlive this object.
 */
#include "mainwindow/ui/ZVNSlipFormServices.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "mainwindow/ui/ZVNMyAccountsSheet.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "slips/SlipControllerOptical.h"
#include "slips/SlipControllerOpticalScanFailed.h"
#include "slips/ui/ZVNFormatterCorrectionDialog.h"

// The four casts are tried one after the other and not as alternatives, so a form that fits
// several of these classes gets the services of each; one that fits none is left as it is.
void ZVNSlipFormServices::serve(AbstractSC& form)
{
    if (auto* common = qobject_cast<SlipController*>(&form))
        common->setServices(this);
    if (auto* manual = qobject_cast<SlipControllerQRMANUAL*>(&form))
        manual->setCorrections(this);
    if (auto* read = qobject_cast<SlipControllerOptical*>(&form))
        read->setOpticalServices(&optical_);
    if (auto* unread = qobject_cast<SlipControllerOpticalScanFailed*>(&form))
        unread->setOpticalServices(&optical_);
}

QStringList ZVNSlipFormServices::activeMyAccountNames() const
{
    // The document is asked for on each call, so the names are those of the binder shown now;
    // without a binder the list is empty.
    ZVNDocument* document = controller_.document();
    return document ? document->zvnData().allActiveMyAccountsNames() : QStringList();
}

void ZVNSlipFormServices::openMyAccountsWindow()
{
    ZVNMyAccountsSheet::openOn(controller_);
}

namespace {

ZVNFormatterCorrectionDialog::Request slipFormServicesRequest(ZVNWindowController& controller,
                                                              ZVNFormatterCorrectionController::Kind kind,
                                                              const QString& text)
{
    ZVNFormatterCorrectionDialog::Request request;
    request.kind = kind;
    request.refusedText = text;
    // Holds the controller by reference, so the controller has to live for as long as the dialog
    // may call this.
    request.setMainWindowEnabled = [&controller](bool enabled) { controller.setZvnWindowIsEnabled(enabled); };
    return request;
}

} // namespace

// A cancelled sheet leaves the form as it was: its completion is not called.
void ZVNSlipFormServices::raiseInvalidIbanCHSheet(const QString& account, TextCompletion completion)
{
    ZVNFormatterCorrectionDialog::raise(
        &controller_.window(),
        slipFormServicesRequest(controller_, ZVNFormatterCorrectionController::Kind::CorrIbanCH, account),
        [completion](const ZVNFormatterCorrectionController::Result& result) {
            if (result.correctedValue)
                completion(result.returnCode, *result.correctedValue);
        });
}

void ZVNSlipFormServices::raiseInvalidQRReferenceSheet(int ibanType, const QString& reference,
                                                       TextCompletion completion)
{
    // Of the three sheets only this one sets the IBAN type, so the shared request is kept in a
    // variable and completed before the sheet is raised.
    ZVNFormatterCorrectionDialog::Request request = slipFormServicesRequest(
        controller_, ZVNFormatterCorrectionController::Kind::CorrQRReference, reference);
    request.ibanType = ibanType;
    ZVNFormatterCorrectionDialog::raise(&controller_.window(), request,
                                        [completion](const ZVNFormatterCorrectionController::Result& result) {
                                            if (result.correctedValue)
                                                completion(result.returnCode, *result.correctedValue);
                                        });
}

void ZVNSlipFormServices::raiseQRReferenceAndIbanSheet(const QString& reference,
                                                       IbanAndReferenceCompletion completion)
{
    ZVNFormatterCorrectionDialog::raise(
        &controller_.window(),
        slipFormServicesRequest(controller_, ZVNFormatterCorrectionController::Kind::CorrQRReferenceIBAN,
                                reference),
        [completion](const ZVNFormatterCorrectionController::Result& result) {
            // The corrected value alone decides whether the completion runs; the IBAN goes along
            // as the result holds it.
            if (result.correctedValue)
                completion(result.returnCode, result.iban, *result.correctedValue);
        });
}
