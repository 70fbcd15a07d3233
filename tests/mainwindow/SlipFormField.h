// The real text control behind a field of the form a window shows: the form's tagged control, or the line
// of an editable pop-up. Null when the form or the field is not there.
#pragma once

#include "slips/AbstractSC.h"
#include "slips/ui/ZVNSlipFormWidget.h"

#include <QComboBox>
#include <QLineEdit>

inline QLineEdit* slipFormField(ZVNSlipFormWidget* shown, AbstractSC* logic, const QString& identifier)
{
    if (!shown || !logic)
        return nullptr;
    QWidget* control = shown->controlForTag(logic->tagForIdentifier(identifier));
    if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->isEditable())
        return combo->lineEdit();
    return qobject_cast<QLineEdit*>(control);
}
