// The view of the forms of read payments (SlipControllerOptical and its forms): on the left the table of
// candidate beneficiaries with its button, on the right the read values (account, reference, amount, the
// bank) and the texts of the candidate chosen (label, memo, bookkeeping) with the own-account pop-up; the
// QR-bill form shows the bill's creditor, account and reference above its fields. Double click or Return in
// the table, or the button, validates the selected candidate. Thin: the rules are the form's.
#pragma once

#include "slips/SlipControllerCorrections.h"
#include "slips/SlipControllerOptical.h"
#include "slips/ui/ZVNSlipFormWidget.h"

#include <QPointer>

class QComboBox;
class QListWidget;
class QPushButton;
class QRBillTextsView;

class ZVNOpticalSlipView : public ZVNSlipFormWidget,
                           public SlipControllerView,
                           public SlipControllerOpticalView,
                           public SlipControllerCorrections
{
    Q_OBJECT

public:
    ZVNOpticalSlipView(SlipControllerOptical& controller, QWidget* parent = nullptr);
    ~ZVNOpticalSlipView() override;

    QListWidget* candidatesTable() const { return candidates_; }
    QPushButton* validateButton() const { return validate_; }

    // SlipControllerOpticalView
    void setCandidates(const QStringList& labels) override;
    void selectCandidateRow(int row) override;
    int selectedCandidateRow() const override;
    void focusCandidates() override;
    void setBeneficiaryAccountReferenceText(const QRBillText& text) override;

    // SlipControllerView
    void setTownChoices(const QStringList&) override {}
    void setMyAccountItems(const QString& defaultTitle, const QStringList& accountNames) override;
    void selectMyAccountIndex(int index) override;
    void setMyAccountDetails(const QString&) override {}
    void showFieldRefusal(int tag, const QString& reason) override;
    void showCalendar(const QDate&) override {}
    void hideCalendar() override {}
    bool calendarIsHidden() const override { return true; }
    QDate calendarDate() const override { return QDate(); }

    // SlipControllerCorrections: these forms raise alerts only.
    void raiseCorrectionSheet(ZVNFormatterCorrectionController::Kind, const QString&, const QString&, bool,
                              Completion completion) override;
    void raiseAlert(const QString& key, std::function<void()> ended) override;
    // No field of this form searches a bank by its clearing.
    void openClearingSearch(ZVNClearingSearch&, std::function<void(bool chosen)> ended) override
    {
        if (ended)
            ended(false);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SlipControllerOptical& form_;
    QPointer<SlipControllerOptical> formAlive_;
    QListWidget* candidates_ = nullptr;
    QPushButton* validate_ = nullptr;
    QComboBox* myAccounts_ = nullptr;
    QRBillTextsView* qrText_ = nullptr;
    bool filling_ = false;
};
