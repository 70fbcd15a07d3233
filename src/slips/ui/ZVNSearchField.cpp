#include "slips/ui/ZVNSearchField.h"

void ZVNSearchField::focusInEvent(QFocusEvent* event)
{
    emit searchFieldWasEntered(this);
    QLineEdit::focusInEvent(event);
}

void ZVNSearchField::focusOutEvent(QFocusEvent* event)
{
    emit searchFieldWasExited(this);
    QLineEdit::focusOutEvent(event);
}
