// The table of slip forms: which controller shows a slip key. A key whose form is built names its class
// here; a key without form but with a field map gets the generic form over that map; "NOSEL" is the
// no-selection slip and "MULTISEL" the multi-selection slip. The slip container creates each controller
// through it once and keeps it.
#pragma once

#include <QString>
#include <memory>

class AbstractSC;

namespace SlipControllerFactory {

// A new controller for the key, init() already run; null for a key without form or map.
std::unique_ptr<AbstractSC> createControllerForSlip(const QString& slipKey);
// Whether the key has a form built for it (not the generic one).
bool hasDedicatedForm(const QString& slipKey);

} // namespace SlipControllerFactory
