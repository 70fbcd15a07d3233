#include "slips/ui/ZVNSlipFormParts.h"

#include "foundation/Localization.h"
#include "rules/FieldFormatter.h"
#include "slips/ui/ZVNComboBox.h"
#include "slips/ui/ZVNSlipFormWidget.h"
#include "slips/ui/ZVNTextField.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QSignalBlocker>

namespace ZVNSlipFormParts {

void setTownChoices(ZVNComboBox* towns, const QStringList& choices)
{
    if (!towns)
        return;
    const QString current = towns->isDefaultTitleDisplayed() ? QString() : towns->currentText();
    towns->setItems(choices);
    if (!current.isEmpty())
        towns->setStringValue(current);
    else
        towns->displayDefaultTitle();
}

void setMyAccountItems(QComboBox* popup, const QString& defaultTitle, const QStringList& accountNames)
{
    if (!popup)
        return;
    const QSignalBlocker blocker(popup);
    popup->clear();
    popup->addItem(defaultTitle);
    popup->insertSeparator(1);
    popup->addItems(accountNames);
}

void selectMyAccountIndex(QComboBox* popup, int index)
{
    if (!popup)
        return;
    const QSignalBlocker blocker(popup);
    popup->setCurrentIndex(index);
}

// The label the user reads beside a control: its buddy, else the label of the form row holding it.
QString fieldLabelText(QWidget* control, const QWidget* form)
{
    if (!control)
        return QString();
    for (const QLabel* label : form->findChildren<QLabel*>())
        if (label->buddy() == control && !label->text().isEmpty())
            return label->text();
    for (QWidget* row = control; row && row != form; row = row->parentWidget()) {
        const QWidget* parent = row->parentWidget();
        const auto* rows = parent ? qobject_cast<const QFormLayout*>(parent->layout()) : nullptr;
        if (const auto* label = rows ? qobject_cast<const QLabel*>(rows->labelForField(row)) : nullptr)
            if (!label->text().isEmpty())
                return label->text();
    }
    return QString();
}

void showFieldRefusal(QWidget* control, ZVNSlipFormWidget& form, const QString& reason)
{
    if (reason.isEmpty()) {
        if (control && control->property("zvnRefused").toBool()) {
            control->setProperty("zvnRefused", false);
            control->setStyleSheet(QString());
            form.setFieldRefusal(QString());
        }
        return;
    }
    if (control) {
        control->setProperty("zvnRefused", true);
        control->setStyleSheet(QStringLiteral("border: 1px solid #b00020; color: palette(text);"));
    }
    // Shown away from the field, the reason says which field it is about.
    QString label = fieldLabelText(control, &form).remove(QLatin1Char('&')).trimmed();
    if (label.endsWith(QLatin1Char(':')))
        label.chop(1);
    form.setFieldRefusal(label.isEmpty() ? reason : label + QStringLiteral(": ") + reason);
}

void showCalendar(QCalendarWidget* calendar, QWidget* form, QWidget* dateField, const QDate& date)
{
    calendar->setSelectedDate(date);
    calendar->adjustSize();
    if (dateField) {
        const QPoint below = dateField->mapTo(form, QPoint(0, dateField->height()));
        calendar->move(qMax(0, qMin(below.x(), form->width() - calendar->width())),
                       qMax(0, qMin(below.y(), form->height() - calendar->height())));
    }
    calendar->raise();
    calendar->show();
}

bool isLeavingField(const QEvent* event)
{
    if (event->type() == QEvent::FocusOut)
        return true;
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

QString formatterRefusal(ZVNTextField* field, const QString& fallback)
{
    if (!field || !field->formatter() || field->isDefaultTitleOrEmpty())
        return QString();
    QVariant object;
    QString description;
    if (field->formatter()->getObjectValueForStringErrorDescription(&object, field->text(), &description))
        return QString();
    return description.isEmpty() ? fallback : description;
}

void raiseAlert(QWidget* owner, const QString& key, std::function<void()> ended)
{
    auto* alert =
        new QMessageBox(QMessageBox::Warning, localizedAlertString(key + QLatin1Char('a')),
                        localizedAlertString(key + QLatin1Char('b')), QMessageBox::Ok, owner->window());
    alert->setObjectName(QStringLiteral("slipAlert") + key);
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(alert, &QDialog::finished, owner, [ended = std::move(ended)] {
        if (ended)
            ended();
    });
    alert->open();
}

} // namespace ZVNSlipFormParts
