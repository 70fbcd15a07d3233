/*
 * Turns slip keys into controllers and view names into views, with null for anything else. The
 * view maker gets its controller by base type and casts it to the concrete slip that the view's
 * constructor needs. A failed cast gives null, never a view on a wrong slip.
 */
#include "panes/ui/ZVNPanesSlips.h"

#include "panes/ui/SlipControllerGraph4.h"
#include "panes/ui/ZVNGraphView5.h"
#include "panes/ui/ZVNMultiSelectionView5.h"
#include "slips/SlipMultiSelectionController5.h"

namespace ZVNPanesSlips {

std::unique_ptr<AbstractSC> makeController(const QString& slipKey)
{
    if (!SlipControllerGraph4::isGraphSlipIdentifier(slipKey))
        return nullptr;
    return std::make_unique<SlipControllerGraph4>(slipKey);
}

ZVNSlipFormWidget* makeView(const QString& viewName, AbstractSC& controller, QWidget* parent)
{
    if (viewName == u"SlipGraphs5") {
        auto* graph = qobject_cast<SlipControllerGraph4*>(&controller);
        return graph ? new ZVNGraphView5(*graph, parent) : nullptr;
    }
    if (viewName == u"SlipMultiSelection5") {
        auto* summary = qobject_cast<SlipMultiSelectionController5*>(&controller);
        return summary ? new ZVNMultiSelectionView5(*summary, parent) : nullptr;
    }
    return nullptr;
}

} // namespace ZVNPanesSlips
