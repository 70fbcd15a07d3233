#include "slips/ui/ZVNSlipViewFactory.h"

#include "foundation/Localization.h"
#include "slips/SlipGenericController.h"
#include "slips/ui/ZVNGenericSlipView.h"
#include "slips/ui/ZVNMessageSlipView.h"

namespace {

using SlipViewMaker = ZVNSlipFormWidget* (*)(AbstractSC& controller, QWidget* parent);

struct SlipViewEntry
{
    const char* viewName;
    SlipViewMaker make;
};

// One line per form view: the form's nibName and its widget class.
const SlipViewEntry slipViewEntries[] = {
    {"SlipNoSelection",
     [](AbstractSC& controller, QWidget* parent) -> ZVNSlipFormWidget* {
         return new ZVNMessageSlipView(
             controller, localizedStringFromTable(QStringLiteral("LocalizedSlipFieldTitles"), QStringLiteral("slipNoSelection")),
             parent);
     }},
    {"SlipMultiSelection5",
     [](AbstractSC& controller, QWidget* parent) -> ZVNSlipFormWidget* {
         return new ZVNMessageSlipView(controller, QString(), parent);
     }},
    {"SlipGeneric",
     [](AbstractSC& controller, QWidget* parent) -> ZVNSlipFormWidget* {
         return new ZVNGenericSlipView(controller, parent);
     }},
};

} // namespace

namespace ZVNSlipViewFactory {

ZVNSlipFormWidget* makeView(const QString& viewName, AbstractSC& controller, QWidget* parent)
{
    for (const SlipViewEntry& entry : slipViewEntries)
        if (viewName == QLatin1String(entry.viewName))
            return entry.make(controller, parent);
    return nullptr;
}

} // namespace ZVNSlipViewFactory
