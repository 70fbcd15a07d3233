// The infos sheet on the main window: one field per shared value (own account, amount, execution date
// with its calendar button and date picker, message, bookkeeping own account, label, memo, bookkeeping
// text, free item, bookkeeping date, counter account), each with the box that says whether OK applies it
// when several payments are edited, the link of the bookkeeping date to the execution date, OK and
// Cancel. A value OK cannot read is said at the top and nothing is applied. OK applies everything as one
// step of the binder's undo stack (the own account through the binder's debit) and tells the binder which
// labels were renamed. Window-modal; deletes itself when it ends. The rules are ZVNInfosSheetController's.
#pragma once

#include "slips/ZVNInfosSheetController.h"

#include <QDialog>
#include <functional>

class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class ZVNDocument;

class ZVNInfosSheet : public QDialog
{
    Q_OBJECT

public:
    // `linkChanged` stores the user's choice of the bookkeeping-date link (the preference).
    ZVNInfosSheet(ZVNDocument& document, QList<std::shared_ptr<Payment>> payments, bool isArchive,
                  bool accDateLinked, std::function<void(bool)> linkChanged, QWidget* parent = nullptr);

    // Opens the sheet window-modal over `window`.
    static ZVNInfosSheet* raise(QWidget* window, ZVNDocument& document,
                                QList<std::shared_ptr<Payment>> payments, bool isArchive, bool accDateLinked,
                                std::function<void(bool)> linkChanged = {});

    ZVNInfosSheetController& logic() { return logic_; }
    QLineEdit* field(ZVNInfosSheetController::Field field) const { return fields_[field]; }
    QCheckBox* checkBox(ZVNInfosSheetController::Field field) const { return boxes_[field]; }
    QComboBox* myAccountPopup() const { return myAccounts_; }
    QCheckBox* accDateLink() const { return link_; }
    QLabel* refusalLabel() const { return refusal_; }
    QToolButton* calendarButton() const { return calendarButton_; }
    QCalendarWidget* datePicker() const { return calendar_; }

public slots:
    void accept() override;

private:
    void showLogic();
    void showCalendar();
    void calendarDatePicked(const QDate& date);

    ZVNDocument& document_;
    ZVNInfosSheetController logic_;
    std::function<void(bool)> linkChanged_;
    QLineEdit* fields_[ZVNInfosSheetController::fieldsCount] = {};
    QCheckBox* boxes_[ZVNInfosSheetController::fieldsCount] = {};
    QComboBox* myAccounts_ = nullptr;
    QCheckBox* link_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* refusal_ = nullptr;
    QToolButton* calendarButton_ = nullptr;
    QCalendarWidget* calendar_ = nullptr;
    bool showing_ = false;
};
