#include "slips/ui/ZVNSlipFormKeyboard.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace {

// A label's words without its mnemonic marks and closing colon.
QString slipFormKeyboardLabelWords(const QLabel* label)
{
    QString words = label->text();
    words.remove(QLatin1Char('&'));
    words = words.trimmed();
    if (words.endsWith(QLatin1Char(':')))
        words.chop(1);
    return words.trimmed();
}

// The fields a form names: whatever takes the focus from the Tab key, shown now or not.
bool slipFormKeyboardIsField(const QWidget* widget)
{
    return (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy() &&
           !qobject_cast<const QLabel*>(widget);
}

// The label of a field: the one whose buddy is the field, or a row holding no other field.
QLabel* slipFormKeyboardLabelOf(QWidget* form, QWidget* field)
{
    for (QLabel* label : form->findChildren<QLabel*>()) {
        QWidget* buddy = label->buddy();
        if (!buddy || (buddy != field && !buddy->isAncestorOf(field)))
            continue;
        if (buddy == field)
            return label;
        int fields = 0;
        for (const QWidget* inner : buddy->findChildren<QWidget*>())
            fields += slipFormKeyboardIsField(inner) ? 1 : 0;
        if (fields == 1)
            return label;
    }
    return nullptr;
}

QString slipFormKeyboardOwnWords(const QWidget* field)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(field); line && !line->placeholderText().isEmpty())
        return line->placeholderText();
    if (const auto* button = qobject_cast<const QAbstractButton*>(field); button && !button->text().isEmpty())
        return QString(button->text()).remove(QLatin1Char('&'));
    return field->toolTip();
}

} // namespace

namespace ZVNSlipFormKeyboard {

bool isTabStop(const QWidget* widget)
{
    return widget && widget->isVisible() && widget->isEnabled() && slipFormKeyboardIsField(widget);
}

void nameFields(QWidget* form, const std::function<QString(const QWidget*)>& titleOf)
{
    if (!form)
        return;
    for (QWidget* field : form->findChildren<QWidget*>()) {
        if (!slipFormKeyboardIsField(field) || !field->accessibleName().isEmpty())
            continue;
        QString name;
        if (QLabel* label = slipFormKeyboardLabelOf(form, field)) {
            name = slipFormKeyboardLabelWords(label);
            label->setBuddy(field);
        }
        if (name.isEmpty() && titleOf)
            name = titleOf(field);
        if (name.isEmpty())
            name = slipFormKeyboardOwnWords(field);
        field->setAccessibleName(name);
        if (auto* box = qobject_cast<QComboBox*>(field); box && box->lineEdit())
            box->lineEdit()->setAccessibleName(name);
    }
}

void chainTabOrder(const QList<QWidget*>& fields)
{
    QWidget* previous = nullptr;
    for (QWidget* field : fields) {
        if (!field)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, field);
        previous = field;
    }
}

QList<QWidget*> tabStops(const QWidget* form)
{
    QList<QWidget*> stops;
    if (!form)
        return stops;
    for (QWidget* next = form->nextInFocusChain(); next && next != form; next = next->nextInFocusChain())
        if (form->isAncestorOf(next) && isTabStop(next) && !stops.contains(next))
            stops << next;
    return stops;
}

bool focusFirstField(QWidget* form)
{
    const QList<QWidget*> stops = tabStops(form);
    if (stops.isEmpty())
        return false;
    stops.first()->setFocus(Qt::TabFocusReason);
    return true;
}

} // namespace ZVNSlipFormKeyboard
