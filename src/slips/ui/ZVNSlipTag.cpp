#include "slips/ui/ZVNSlipTag.h"

#include <QObject>
#include <QVariant>

namespace ZVNSlipTag {

void setTag(QObject* control, int value)
{
    if (control)
        control->setProperty(propertyName, value);
}

int tag(const QObject* control)
{
    if (!control)
        return none;
    bool ok = false;
    const int value = control->property(propertyName).toInt(&ok);
    return ok ? value : none;
}

} // namespace ZVNSlipTag
