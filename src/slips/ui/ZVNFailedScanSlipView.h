// The view of the failed-scan form (SlipControllerOCRFailed6): what happened, then two panes. "Slip": the
// code line field with its button, the pop-up of slip types with its button, and a place where a stored
// beneficiary is dropped. "QR": a button for a new QR-bill payment and a place where a beneficiary dropped
// becomes one. Under them the bill goes to the Desktop or the placeholder to the Trash. Drops are taken
// only as dragged payments ("ZVNPaymentPBType"); the form reads them. Thin: the rules are the form's.
#pragma once

#include "slips/SlipControllerCorrections.h"
#include "slips/SlipControllerOpticalScanFailed.h"
#include "slips/ui/ZVNSlipFormWidget.h"

#include <QPointer>

class QComboBox;
class QPushButton;
class QTabWidget;

class ZVNFailedScanSlipView : public ZVNSlipFormWidget,
                              public SlipControllerView,
                              public SlipControllerOCRFailedView,
                              public SlipControllerCorrections
{
    Q_OBJECT

public:
    ZVNFailedScanSlipView(SlipControllerOCRFailed6& controller, QWidget* parent = nullptr);
    ~ZVNFailedScanSlipView() override;

    QTabWidget* panes() const { return panes_; }
    QComboBox* slipsPopup() const { return slips_; }
    // The two drop places (the slip pane's and the QR pane's).
    QWidget* dropView() const { return drop_; }
    QWidget* dropQRView() const { return dropQR_; }
    void showQrPane(bool shown);

    // SlipControllerOCRFailedView
    bool isQrPaneShown() const override;
    int selectedSlipTypeTag() const override;
    void selectSlipTypeTitle() override;
    void setSlipTypes(const QStringList& titles) override;

    // SlipControllerView
    void setTownChoices(const QStringList&) override {}
    void setMyAccountItems(const QString&, const QStringList&) override {}
    void selectMyAccountIndex(int) override {}
    void setMyAccountDetails(const QString&) override {}
    void showFieldRefusal(int, const QString&) override {}
    void showCalendar(const QDate&) override {}
    void hideCalendar() override {}
    bool calendarIsHidden() const override { return true; }
    QDate calendarDate() const override { return QDate(); }

    // SlipControllerCorrections: the form raises alerts only.
    void raiseCorrectionSheet(ZVNFormatterCorrectionController::Kind, const QString&, const QString&, bool,
                              Completion completion) override;
    void raiseAlert(const QString& key, std::function<void()> ended) override;
    // No field of this form searches a bank by its clearing.
    void openClearingSearch(ZVNClearingSearch&, std::function<void(bool chosen)> ended) override
    {
        if (ended)
            ended(false);
    }

private:
    QWidget* makeSlipPane();
    QWidget* makeQrPane();

    SlipControllerOCRFailed6& form_;
    QPointer<SlipControllerOCRFailed6> formAlive_;
    QTabWidget* panes_ = nullptr;
    QComboBox* slips_ = nullptr;
    QWidget* drop_ = nullptr;
    QWidget* dropQR_ = nullptr;
};
