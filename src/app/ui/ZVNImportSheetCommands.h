// The File menu's items that open the import sheets of other payment programs on the window's binder.
#pragma once

class QWidget;
class ZVNImportSheet;
class ZVNWindowController;

namespace ZVNImportSheetCommands {

// "Import PayMaker Mac…", "Import QuickPay…" and "Import UBS Pay…" in the File menu of the window, each
// opening its sheet on the shown binder.
void registerMenuItems(ZVNWindowController& controller);
// The import sheet the window shows now, if any.
ZVNImportSheet* currentSheet(const QWidget* window);

} // namespace ZVNImportSheetCommands
