// The table of slip views: which widgets show a view name (a form's nibName). One line per form view;
// the generic view serves every kind that has a map but no form yet.
#pragma once

#include <QString>

class AbstractSC;
class QWidget;
class ZVNSlipFormWidget;

namespace ZVNSlipViewFactory {

// A new view of the name for the controller, child of `parent`; null for a name without view.
ZVNSlipFormWidget* makeView(const QString& viewName, AbstractSC& controller, QWidget* parent);

} // namespace ZVNSlipViewFactory
