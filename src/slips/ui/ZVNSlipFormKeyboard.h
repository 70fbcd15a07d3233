// What the slip forms do alike for the keyboard and for screen readers: every field named by its label
// (the label made its buddy) or by its title, the Tab key walking the fields in the order the slip is read,
// and the first of them taking the focus when a new payment is shown. Used by the forms' views.
#pragma once

#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace ZVNSlipFormKeyboard {

// Whether the user reaches `widget` with the Tab key: shown, enabled, taking Tab focus, and not a part
// that hands its focus to the control holding it (a combo box's line edit: the box is the stop).
bool isTabStop(const QWidget* widget);

// Gives each field below `form` that has no accessible name one: the text of the label whose buddy is the
// field or a row holding it (that label then points at the field itself), else `titleOf(field)`, else
// the field's own words (placeholder, button text, tool tip). An editable combo box's line edit is named
// as its box.
void nameFields(QWidget* form, const std::function<QString(const QWidget*)>& titleOf);

// Chains the Tab key through `fields` in their order; null entries are passed over.
void chainTabOrder(const QList<QWidget*>& fields);

// The fields below `form` in the order the Tab key reaches them, starting with the first after the form.
QList<QWidget*> tabStops(const QWidget* form);

// Puts the focus into the first field the Tab key reaches in `form`; false when it has none.
bool focusFirstField(QWidget* form);

} // namespace ZVNSlipFormKeyboard
