// The archived payments list in the main window: its controller (ZVNDonePVC) reads the window's interface
// state and redisplays when the state changes, the toolbar's search field searches it, the selected
// payment's status reasons open in a pop-over at its row (which follows the row when the table is laid out
// again, and closes when the row goes), a tooltip over the status icon of a payment the
// bank answered with reasons shows them, the archives menu saves the list as a spreadsheet, and the header
// of the current payments' status column shows the legend of the status icons as its tooltip.
//
// Installed once by the window controller after its lists, menus and toolbar; what it makes are children
// of the window's widgets. Main thread only.
#pragma once

#include "paymentfiles/ZVNExcelExport.h"

#include <QList>
#include <QString>

class PaymentsTableView;
class ZVNDonePVC;
class ZVNIsoPopover;
class ZVNIsoTooltip;
class ZVNWindowController;

namespace ZVNDonePaymentsList {

void install(ZVNWindowController& controller);
ZVNDonePVC* controllerOf(const ZVNWindowController& controller);
// The pop-over and the tooltip, once made.
ZVNIsoPopover* popoverOf(const ZVNWindowController& controller);
ZVNIsoTooltip* tooltipOf(const ZVNWindowController& controller);

// The table's columns as shown: identifier, title and present width, left to right.
QList<ZVNExcelExportColumn> excelColumnsOfView(const PaymentsTableView& view);
// Writes the archived list as shown to the path with the extension "xls"; false with the reason. The path
// written is handed back.
bool exportShownPaymentsToPath(const ZVNWindowController& controller, const QString& path,
                               QString* written = nullptr, QString* error = nullptr);
// The command: the archives pane shows the order of the one archived payment selected, its row selected
// and the list narrowed to it, the payment selected again.
void showOrderForPayment(ZVNWindowController& controller);
// The command: a save dialog as a sheet with the proposed name, then the file; a failed write is told.
void exportPaymentsToExcel(ZVNWindowController& controller);

} // namespace ZVNDonePaymentsList
