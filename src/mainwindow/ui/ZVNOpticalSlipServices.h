// What the main window answers the forms of scanned and failed-scan bills: the binder shown reads code lines
// and keeps the bills index; the window deletes, makes new payments of a slip type and shows a payment
// completed in place on its own form again.
#pragma once

#include "slips/SlipControllerOpticalServices.h"

class ZVNWindowController;

class ZVNOpticalSlipServices : public SlipControllerOpticalServices
{
public:
    explicit ZVNOpticalSlipServices(ZVNWindowController& controller) : controller_(controller) {}

    std::shared_ptr<Payment> opticalPaymentWithCodingLine(const QString& codingLine) override;
    QString pdfPathForPayment(const Payment& payment) const override;
    bool addPDFAtPathForPayment(const QString& path, const Payment& payment) override;
    void setAutomaticItemsInPayment(const std::shared_ptr<Payment>& payment) override;
    void deleteSelectedPayments() override;
    void newPaymentFromMenu(int slipTypeTag) override;
    QStringList slipTypeTitles() const override;
    void paymentWasCompletedInPlace(const std::shared_ptr<Payment>& payment) override;

private:
    ZVNWindowController& controller_;
};
