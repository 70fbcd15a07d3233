#include "slips/ui/ZVNSlipFormParts.h"

#include "rules/FieldFormatter.h"
#include "slips/ui/ZVNComboBox.h"
#include "slips/ui/ZVNSlipFormWidget.h"
#include "slips/ui/ZVNTextField.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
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
    form.setFieldRefusal(reason);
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

} // namespace ZVNSlipFormParts
