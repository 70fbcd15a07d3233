// The view of the older paper slips (the orange, red and money-order slips, and the foreign forms): the
// beneficiary's side on the left in the slip's reading order (the kind's own fields, the name, the postal
// code and town), the fields every payment has on the right (the own-account pop-up with its summary, the
// amount, the execution date with its calendar, the bookkeeping fields, the label and the memo), on the
// slip's colour. Town controls offer the towns of their postal code. A refused field is framed and says why
// at the top of the slip box; the form's correction sheets open window-modal over the main window. Thin:
// the rules are the form's (SlipController and its subclasses).
#pragma once

#include "slips/SlipController.h"
#include "slips/SlipControllerCorrections.h"
#include "slips/ui/WindowClearingController.h"
#include "slips/ui/ZVNSlipFormWidget.h"

#include <QHash>
#include <QPixmap>
#include <QPointer>

class QCalendarWidget;
class QComboBox;
class QFormLayout;
class QLabel;
class QToolButton;
class ZVNClearingField;
class ZVNComboBox;

class ZVNPaperSlipView : public ZVNSlipFormWidget, public SlipControllerView, public SlipControllerCorrections
{
    Q_OBJECT

public:
    ZVNPaperSlipView(SlipController& controller, QWidget* parent = nullptr);
    ~ZVNPaperSlipView() override;

    // The slip's colour, by the form's background name.
    static QColor colourForBackground(const QString& backgroundName);
    // The drawing of the slip's paper (":/slipbackgrounds/<name>.svg"); empty when there is none.
    static QString backgroundResource(const QString& backgroundName);
    QComboBox* myAccountsPopup() const { return myAccounts_; }
    QCalendarWidget* calendar() const { return calendar_; }
    // The bank transfers' clearing field and its search sheet (null when the form has none, or before the
    // sheet was first opened).
    ZVNClearingField* clearingField() const { return clearingField_; }
    WindowClearingController* clearingSheet() const { return clearingSheet_.data(); }

    // ZVNSlipFormView
    void clearField(int tag) override;

    // SlipControllerView
    void setTownChoices(const QStringList& towns) override;
    void setTownChoicesForTag(int tag, const QStringList& towns) override;
    void setPopupItems(int tag, const QString& title, const QStringList& titles) override;
    void setFieldEnabled(int tag, bool enabled) override;
    void setFieldHidden(int tag, bool hidden) override;
    void setTabOrder(const QList<int>& tags) override;
    void setClearingPreviousValue(const QString& text) override;
    void setMyAccountItems(const QString& defaultTitle, const QStringList& accountNames) override;
    void selectMyAccountIndex(int index) override;
    void setMyAccountDetails(const QString& summary) override;
    void showFieldRefusal(int tag, const QString& reason) override;
    void showCalendar(const QDate& date) override;
    void hideCalendar() override;
    bool calendarIsHidden() const override;
    QDate calendarDate() const override;

    // SlipControllerCorrections
    void raiseCorrectionSheet(ZVNFormatterCorrectionController::Kind kind, const QString& text,
                              const QString& postAccount, bool gip, Completion completion) override;
    void raiseAlert(const QString& key, std::function<void()> ended) override;
    void openClearingSearch(ZVNClearingSearch& search, std::function<void(bool chosen)> ended) override;
    void closeClearingSearch() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The slip's paper under the fields, drawn to the form's size (its flat colour without a drawing).
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* makeControl(int tag, const QString& identifier, QWidget* parent);
    QWidget* makeSharedFields();
    void linkTabOrder(const QList<int>& ownTags);
    // The own side's tags in the order they are laid out: the form's reading order, else the slip's.
    QList<int> ownFieldOrder() const;

    SlipController& form_;
    QPointer<SlipController> formAlive_;
    QHash<int, ZVNComboBox*> towns_;
    QFormLayout* ownRows_ = nullptr;
    ZVNClearingField* clearingField_ = nullptr;
    // Parented to the window (a sheet), but it shows the form's search state: deleted with the view.
    QPointer<WindowClearingController> clearingSheet_;
    ZVNClearingSearch* clearingSheetSearch_ = nullptr;
    QComboBox* myAccounts_ = nullptr;
    QLabel* myAccountDetails_ = nullptr;
    QToolButton* calendarButton_ = nullptr;
    QCalendarWidget* calendar_ = nullptr;
    QString background_;
    QPixmap paper_;
};
