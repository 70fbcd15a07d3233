// Puts the order and beneficiary commands into the main window: the order deletion (with its alerts on
// the window, the tab switch and the tables' refresh) and the automatic beneficiaries, both over the
// binder the window shows. Both are children of the window controller, found by their object names
// "orderDeletion" and "beneficiaryUpdates".
#pragma once

class ZVNBeneficiaryUpdates;
class ZVNOrderDeletion;
class ZVNWindowController;

namespace ZVNOrdersWindowCommands {

void install(ZVNWindowController& controller);
ZVNOrderDeletion* orderDeletion(const ZVNWindowController& controller);
ZVNBeneficiaryUpdates* beneficiaryUpdates(const ZVNWindowController& controller);

} // namespace ZVNOrdersWindowCommands
