// What a slip form's logic (AbstractSC and its forms) asks of the widgets that show it. A form's
// controls are known by their integer tags (the dynamic property "zvnTag" on each control); the form
// logic never touches a widget, so its rules are tested with a fake of this interface and the real view
// is a QWidget form tested off-screen.
//
// Values cross as the payment holds them (Entry attribute values): QString, qlonglong, bool, QDateTime,
// Decimal, an invalid QVariant for "no value". The view turns them into text through each control's
// formatter and back.
#pragma once

#include <QList>
#include <QString>
#include <QVariant>

class ZVNSlipFormView
{
public:
    static constexpr int noTag = -1;

    virtual ~ZVNSlipFormView();

    // The tags of the form's tagged controls, in reading order.
    virtual QList<int> fieldTags() const = 0;
    bool hasField(int tag) const { return fieldTags().contains(tag); }

    // Shows a value in the control of the tag (its formatter makes the text); an invalid value shows
    // nothing (the control's placeholder).
    virtual void setFieldValue(int tag, const QVariant& value) = 0;
    // The control's object value: what its formatter reads from the text (an amount as Decimal, a date as
    // QDateTime), its text when it has no formatter, the selected title of a pop-up, a check box's state;
    // an invalid value when the formatter reads nothing.
    virtual QVariant fieldValue(int tag) const = 0;
    // The control's text as shown (its placeholder included).
    virtual QString fieldText(int tag) const = 0;
    // The selected item of a pop-up (0 is its first item, the default title); -1 for none or no pop-up.
    virtual int selectedIndex(int tag) const
    {
        Q_UNUSED(tag);
        return -1;
    }
    // The control's placeholder (default title); "" when it has none.
    virtual QString defaultTitle(int tag) const = 0;

    // Empties a control: a text control shows its default title, a pop-up selects its first item.
    virtual void clearField(int tag) = 0;
    // Enables or disables every control of the form (tagged or not: buttons, calendars).
    virtual void setAllFieldsEnabled(bool enabled) = 0;
    // Each text control shows its text in the text colour, or the placeholder colour while it shows its
    // default title or nothing.
    virtual void setCorrectColors() = 0;

    // The tag of the control being edited (has the keyboard focus), noTag when none is.
    virtual int editingFieldTag() const = 0;
    // Ends the editing in the form without committing (the focus leaves the control).
    virtual void endEditing() = 0;
    // Gives a control the keyboard focus (the first field when a payment is shown).
    virtual void focusField(int tag) { Q_UNUSED(tag); }
    // The control that holds a text its formatter refuses: the one being edited, or else the one last
    // left with such a text; the form says why. noTag when none does.
    virtual int holdRefusedField() { return noTag; }

    // The recurrence icon and pop-up (forms without them ignore these).
    virtual void setRecurrenceIconHidden(bool hidden) { Q_UNUSED(hidden); }
    virtual void selectRecurrenceType(int type) { Q_UNUSED(type); }
    // Title of the slip (the container's title field) and a short beep for refused input.
    virtual void beep() {}
};
