// The slips the side panes add to the slip area: the archive graphs ("GraphFor…" keys, view "SlipGraphs5")
// and the view of the selection summary ("SlipMultiSelection5"). The window installs these makers on its
// slip container and boxes.
#pragma once

#include <QString>
#include <memory>

class AbstractSC;
class QWidget;
class ZVNSlipFormWidget;

namespace ZVNPanesSlips {

// A graph slip for a graph key; null for any other key.
std::unique_ptr<AbstractSC> makeController(const QString& slipKey);
// The view of the panes' slips; null for another name or a controller of another kind.
ZVNSlipFormWidget* makeView(const QString& viewName, AbstractSC& controller, QWidget* parent);

} // namespace ZVNPanesSlips
