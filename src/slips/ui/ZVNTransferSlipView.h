// The view of a bank-transfer form in the window. The beneficiary's side on the left: the name, postal
// code and town (a list of the code's towns), then the transfer's own fields from the kind's
// ZVNClearingFormWidget, all on one label edge. The fields every payment has on the right: the own-account
// pop-up with the account's summary, the amount, the execution date with its calendar, the bookkeeping
// fields, the beneficiary label and the memo. A field that refuses its text is framed and says why at the
// top of the slip box. Thin: the rules are SlipTransferController's and the transfer logic's.
#pragma once

#include "slips/SlipTransferController.h"
#include "slips/ui/ZVNSlipFormWidget.h"

#include <QSet>

class QCalendarWidget;
class QComboBox;
class QLabel;
class ZVNClearingFormWidget;
class ZVNComboBox;

class ZVNTransferSlipView : public ZVNSlipFormWidget,
                            public SlipControllerView,
                            public SlipTransferControllerView
{
    Q_OBJECT

public:
    ZVNTransferSlipView(SlipTransferController& controller, QWidget* parent = nullptr);

    ZVNClearingFormWidget* clearingForm() const { return clearingForm_; }
    QComboBox* myAccountsPopup() const { return myAccounts_; }
    QLabel* myAccountDetailsLabel() const { return myAccountDetails_; }
    QCalendarWidget* calendar() const { return calendar_; }
    // The reason shown for a refused shared field ("" when none is shown).
    QString refusalText() const;

    // SlipTransferControllerView
    ZVNClearingFormLogic* clearingLogic() const override;
    void showClearingRow(int row) override;
    QString editingOwnIdentifier() const override;

    // SlipControllerView
    void setTownChoices(const QStringList& towns) override;
    void setMyAccountItems(const QString& defaultTitle, const QStringList& accountNames) override;
    void selectMyAccountIndex(int index) override;
    void setMyAccountDetails(const QString& summary) override;
    void showFieldRefusal(int tag, const QString& reason) override;
    void showCalendar(const QDate& date) override;
    void hideCalendar() override;
    bool calendarIsHidden() const override;
    QDate calendarDate() const override;

    // The own fields answer from the transfer's widget.
    QString fieldText(int tag) const override;
    void clearField(int tag) override;

protected:
    // Leaving a field (focus out, Return) with a text its formatter refuses says why.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ZVNTransferSlipView(SlipTransferController& controller, ZVNClearingFormWidget* clearingForm,
                        QWidget* parent);
    void addBeneficiaryFields();
    QWidget* makeSharedFields();
    void showFormatterRefusal(int tag);
    // Tab follows reading order: the beneficiary's side from the name down, then the shared side.
    void linkTabOrder();

    SlipTransferController& form_;
    ZVNClearingFormWidget* clearingForm_;
    QSet<QString> own_;
    QComboBox* myAccounts_ = nullptr;
    QLabel* myAccountDetails_ = nullptr;
    ZVNComboBox* towns_ = nullptr;
    QCalendarWidget* calendar_ = nullptr;
    QWidget* calendarButton_ = nullptr;
};
