// The menu items of the parts the main window holds, registered through its menu registry and validated by
// its table: the "Beneficiaries" menu over the pane beside the current payments (the manager opened on what
// is selected, new groups, filing into a group from a submenu of the groups, new payments, rename, delete),
// the context menu of the beneficiaries manager's table (merge, delete) and the menu bar's merge of the
// manager's selection, and the infos sheet of the selected payments in the "Payments" and "Archives"
// menus. Installed once by the menu bar; main thread.
#pragma once

#include <QVariantMap>

class QMenu;
class ZVNBeneficiariesManagerWindow;
class ZVNMainMenuBar;
class ZVNWindowController;

namespace ZVNSubsystemMenuItems {

// The menu bar's merge of the beneficiaries selected in the manager.
inline constexpr int mainMenuMergeTag = 2;

void install(ZVNWindowController& controller, ZVNMainMenuBar& bar);

// What the manager opens on from the main menu: on the current payments the pane's selection, or with none
// the beneficiaries of the selected payments; on the archives those of the selected archived payments;
// elsewhere nothing ("groups", "beneficiaries").
QVariantMap beneficiariesManagerSelection(ZVNWindowController& controller);

// The beneficiaries manager opened on the beneficiaries of the payments selected in the list shown (as the
// payments lists' contextual menus open it).
void openBeneficiariesManagerOnSelectedPayments(ZVNWindowController& controller);

// The beneficiaries manager's window while it is open, null otherwise.
ZVNBeneficiariesManagerWindow* openBeneficiariesManager(const ZVNWindowController& controller);

// The submenu of the groups the pane's selection can be filed into (filled when it opens).
QMenu* fileIntoGroupMenu(const ZVNWindowController& controller);

} // namespace ZVNSubsystemMenuItems
