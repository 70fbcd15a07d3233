#include "slips/ui/ZVNInfosSheet.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "foundation/Localization.h"
#include "model/Payment.h"
#include "platform/NotificationCenter.h"
#include "slips/SlipGenericController.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>

namespace {

using InfosField = ZVNInfosSheetController::Field;

} // namespace

ZVNInfosSheet::ZVNInfosSheet(ZVNDocument& document, QList<std::shared_ptr<Payment>> payments, bool isArchive,
                             bool accDateLinked, std::function<void(bool)> linkChanged, QWidget* parent)
    : QDialog(parent), document_(document), linkChanged_(std::move(linkChanged))
{
    setObjectName(QStringLiteral("infosSheet"));
    logic_.setRecurrenceTest([](const Payment& payment) { return payment.isRecurringPayment(); });
    ZVNData& data = document.zvnData();
    logic_.setActiveAccountTest([&data](const QString& name) { return data.isMyAccountNamedActive(name); });
    logic_.setupUI(std::move(payments), isArchive, data.allActiveMyAccountsNames(), accDateLinked);

    auto* layout = new QVBoxLayout(this);
    title_ = new QLabel(logic_.title(), this);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    layout->addWidget(title_);
    refusal_ = new QLabel(this);
    refusal_->setObjectName(QStringLiteral("infosRefusal"));
    refusal_->setStyleSheet(QStringLiteral("color: #b00020;"));
    refusal_->setWordWrap(true);
    refusal_->hide();
    layout->addWidget(refusal_);

    auto* grid = new QGridLayout;
    for (int index = 0; index < ZVNInfosSheetController::fieldsCount; ++index) {
        const auto field = InfosField(index);
        const QString identifier = ZVNInfosSheetController::identifierForField(field);
        auto* box = new QCheckBox(this);
        box->setObjectName(identifier + QStringLiteral("CB"));
        box->setAccessibleName(SlipGenericController::titleForIdentifier(identifier));
        boxes_[index] = box;
        auto* label = new QLabel(SlipGenericController::titleForIdentifier(identifier), this);
        QWidget* control = nullptr;
        if (field == ZVNInfosSheetController::MyAccount) {
            myAccounts_ = new QComboBox(this);
            myAccounts_->setObjectName(QStringLiteral("infosMyAccountPopup"));
            myAccounts_->addItems(logic_.myAccountItems());
            connect(myAccounts_, &QComboBox::activated, this, [this] {
                logic_.chooseMyAccount(myAccounts_->currentText());
                showLogic();
            });
            control = myAccounts_;
        } else {
            auto* line = new QLineEdit(this);
            line->setObjectName(identifier + QStringLiteral("Field"));
            if (field == ZVNInfosSheetController::Amount)
                line->setAlignment(Qt::AlignRight);
            connect(line, &QLineEdit::editingFinished, this, [this, field, line] {
                if (showing_)
                    return;
                logic_.fieldEdited(field, line->text());
                refusal_->hide();
                showLogic();
            });
            fields_[index] = line;
            control = line;
        }
        if (field == ZVNInfosSheetController::Date) {
            // The execution date with its calendar button beside it.
            auto* withButton = new QWidget(this);
            auto* row = new QHBoxLayout(withButton);
            row->setContentsMargins(0, 0, 0, 0);
            row->addWidget(control, 1);
            calendarButton_ = new QToolButton(withButton);
            calendarButton_->setObjectName(QStringLiteral("calendarButton"));
            calendarButton_->setText(QStringLiteral("…"));
            calendarButton_->setToolTip(localizedMiscString(QStringLiteral("infosCalendarButton")));
            calendarButton_->setAccessibleName(calendarButton_->toolTip());
            connect(calendarButton_, &QToolButton::clicked, this, &ZVNInfosSheet::showCalendar);
            row->addWidget(calendarButton_);
            grid->addWidget(box, index, 0);
            grid->addWidget(label, index, 1, Qt::AlignRight);
            grid->addWidget(withButton, index, 2);
            label->setBuddy(control);
            connect(box, &QCheckBox::clicked, this, [this, field](bool checked) {
                logic_.setChecked(field, checked);
                showLogic();
                if (checked)
                    fields_[field]->setFocus();
            });
            continue;
        }
        label->setBuddy(control);
        connect(box, &QCheckBox::clicked, this, [this, field](bool checked) {
            logic_.setChecked(field, checked);
            showLogic();
            if (checked && fields_[field])
                fields_[field]->setFocus();
        });
        grid->addWidget(box, index, 0);
        grid->addWidget(label, index, 1, Qt::AlignRight);
        grid->addWidget(control, index, 2);
    }
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);

    link_ = new QCheckBox(localizedMiscString(QStringLiteral("infosAccDateLink")), this);
    link_->setObjectName(QStringLiteral("changeAccDateAlsoCB"));
    connect(link_, &QCheckBox::clicked, this, [this](bool linked) {
        logic_.setAccDateLinked(linked);
        if (linkChanged_)
            linkChanged_(linked);
        showLogic();
    });
    layout->addWidget(link_);

    // The date picker floats over the sheet under the date field; a day picked (click or Return) goes
    // into the field, Escape closes it without a date.
    calendar_ = new QCalendarWidget(this);
    calendar_->setObjectName(QStringLiteral("datePicker"));
    calendar_->setWindowFlags(Qt::Popup);
    calendar_->hide();
    connect(calendar_, &QCalendarWidget::clicked, this, &ZVNInfosSheet::calendarDatePicked);
    connect(calendar_, &QCalendarWidget::activated, this, &ZVNInfosSheet::calendarDatePicked);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("infosOK"));
    connect(buttons, &QDialogButtonBox::accepted, this, &ZVNInfosSheet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ZVNInfosSheet::reject);
    layout->addWidget(buttons);
    showLogic();
    if (QLineEdit* amount = fields_[ZVNInfosSheetController::Amount]; amount && amount->isEnabled())
        amount->setFocus();
}

ZVNInfosSheet* ZVNInfosSheet::raise(QWidget* window, ZVNDocument& document,
                                    QList<std::shared_ptr<Payment>> payments, bool isArchive,
                                    bool accDateLinked, std::function<void(bool)> linkChanged)
{
    auto* sheet = new ZVNInfosSheet(document, std::move(payments), isArchive, accDateLinked,
                                    std::move(linkChanged), window);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

void ZVNInfosSheet::showLogic()
{
    showing_ = true;
    title_->setText(logic_.title());
    for (int index = 0; index < ZVNInfosSheetController::fieldsCount; ++index) {
        const auto field = InfosField(index);
        boxes_[index]->setVisible(logic_.checkBoxesShown());
        boxes_[index]->setEnabled(logic_.isCheckBoxEnabled(field));
        boxes_[index]->setChecked(logic_.isChecked(field));
        if (QLineEdit* line = fields_[index]) {
            if (line->text() != logic_.text(field))
                line->setText(logic_.text(field));
            line->setEnabled(logic_.isFieldEnabled(field));
        }
    }
    const int account = myAccounts_->findText(logic_.myAccountShown());
    myAccounts_->setCurrentIndex(account > 0 ? account : 0);
    myAccounts_->setEnabled(logic_.isFieldEnabled(ZVNInfosSheetController::MyAccount));
    calendarButton_->setEnabled(logic_.isFieldEnabled(ZVNInfosSheetController::Date));
    link_->setChecked(logic_.accDateLinked());
    link_->setEnabled(!logic_.isArchive());
    showing_ = false;
}

void ZVNInfosSheet::showCalendar()
{
    QLineEdit* date = fields_[ZVNInfosSheetController::Date];
    // What was typed counts as left, so the picker opens on it.
    logic_.fieldEdited(ZVNInfosSheetController::Date, date->text());
    calendar_->setSelectedDate(logic_.calendarDate(QDate::currentDate()));
    calendar_->adjustSize();
    calendar_->move(date->mapToGlobal(QPoint(0, date->height())));
    calendar_->show();
    calendar_->setFocus();
}

void ZVNInfosSheet::calendarDatePicked(const QDate& date)
{
    calendar_->hide();
    logic_.calendarDateChosen(date);
    showLogic();
    fields_[ZVNInfosSheetController::Date]->setFocus();
}

void ZVNInfosSheet::accept()
{
    // The field being edited counts as left.
    if (QWidget* focused = focusWidget())
        if (auto* line = qobject_cast<QLineEdit*>(focused))
            emit line->editingFinished();
    QString refusal;
    const std::optional<ZVNInfosSheetController::Result> result = logic_.changes(&refusal);
    if (!result) {
        refusal_->setText(refusal);
        refusal_->show();
        return;
    }
    QUndoStack& undo = document_.undoStack();
    undo.beginMacro(localizedMiscString(QStringLiteral("infosApplyUndoName")));
    if (!result->changes.isEmpty())
        undo.push(new ZVNInfosSheetCommand(
            result->changes, localizedMiscString(QStringLiteral("infosApplyUndoName")), [] {
                NotificationCenter::defaultCenter().post(
                    QStringLiteral("ZVNTableViewShouldReloadDataNotification"), nullptr);
            }));
    if (result->debitAccount) {
        if (result->debitAccount->isEmpty())
            document_.doNotDebitPayments(logic_.payments());
        else
            document_.debitPaymentsWithAccount(logic_.payments(), *result->debitAccount);
    }
    undo.endMacro();
    if (!result->renamedBeneficiaries.isEmpty()) {
        QVariantList renamed;
        for (const auto& [payment, oldName] : result->renamedBeneficiaries)
            renamed << QVariantMap{
                {QStringLiteral("oldName"), oldName},
                {QStringLiteral("payment"), QVariant::fromValue(static_cast<void*>(payment.get()))}};
        NotificationCenter::defaultCenter().post(
            QStringLiteral("ZVNBeneficiariesShouldBeRenamedNotification"), this,
            {{QStringLiteral("changedBeneficiaries"), renamed}});
    }
    QDialog::accept();
}
