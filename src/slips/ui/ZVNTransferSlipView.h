// The view of a bank-transfer form in the window: the shared fields as the generic view lays them out,
// and the transfer's own fields in the kind's ZVNClearingFormWidget under the beneficiary's side. The
// widget's requests to the window (disable it while a sheet is up, replace the payment, reload the row)
// go to the controller.
#pragma once

#include "slips/SlipTransferController.h"
#include "slips/ui/ZVNGenericSlipView.h"

class ZVNClearingFormWidget;

class ZVNTransferSlipView : public ZVNGenericSlipView, public SlipTransferControllerView
{
    Q_OBJECT

public:
    ZVNTransferSlipView(SlipTransferController& controller, QWidget* parent = nullptr);

    ZVNClearingFormWidget* clearingForm() const { return clearingForm_; }

    // SlipTransferControllerView
    ZVNClearingFormLogic* clearingLogic() const override;
    void showClearingRow(int row) override;

    // The own fields answer from the transfer's widget.
    QString fieldText(int tag) const override;

private:
    ZVNTransferSlipView(SlipTransferController& controller, ZVNClearingFormWidget* clearingForm,
                        QWidget* parent);

    ZVNClearingFormWidget* clearingForm_;
    QSet<QString> own_;
};
