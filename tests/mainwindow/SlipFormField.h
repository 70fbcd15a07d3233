// The real text control behind a field of the form a window shows: the form's own control, or the
// transfer's bank block's where it has one, or the line of an editable pop-up. Null when the form or the
// field is not there.
#pragma once

#include "slips/AbstractSC.h"
#include "slips/ui/ZVNClearingFormWidget.h"
#include "slips/ui/ZVNSlipFormWidget.h"
#include "slips/ui/ZVNTransferSlipView.h"

#include <QComboBox>
#include <QLineEdit>

inline QLineEdit* slipFormField(ZVNSlipFormWidget* shown, AbstractSC* logic, const QString& identifier)
{
    if (!shown || !logic)
        return nullptr;
    QWidget* control = shown->controlForTag(logic->tagForIdentifier(identifier));
    if (auto* transfer = qobject_cast<ZVNTransferSlipView*>(shown))
        if (QWidget* own = transfer->clearingForm()->control(identifier))
            control = own;
    if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->isEditable())
        return combo->lineEdit();
    return qobject_cast<QLineEdit*>(control);
}
