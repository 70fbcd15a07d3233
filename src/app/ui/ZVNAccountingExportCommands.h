// The accounting export in the main window: the "Export for accounting" command (archived payments from the
// archives tab, with the counterpart split for programs that book counterparts; otherwise the current
// payments flagged for export whose counterpart is not booked yet), and the save panel and alerts the shared
// exporter shows on the window.
#pragma once

#include "paymentfiles/accounting/ZVNAccountingExport.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class ZVNWindowController;

// The exporter's windows on the main window: the save panel as a sheet, the alerts, the beep.
class ZVNAccountingExportDialogs : public ZVNAccountingExport::Host
{
public:
    explicit ZVNAccountingExportDialogs(QWidget* window) : window_(window) {}

    QString chooseSavePath(const QString& folder, const QString& extension, const QString& message,
                           const QString& proposedName) override;
    void showAlert(const QString& title, const QString& message, bool applicationModal) override;
    void beep() override;

    // Tests and screenshots see the save panel before it runs (it is shown when this returns).
    static void setSavePanelObserver(std::function<void(QWidget* panel)> observer);

private:
    QPointer<QWidget> window_;
};

namespace ZVNAccountingExportCommands {

// Registers the menu item and installs the exporter's windows on the controller's window.
void registerWithWindow(ZVNWindowController& controller);

// The command: the archives' export in the archived tab, the current payments' elsewhere.
void exportForAccounting(ZVNWindowController& controller);
// The archived payments ready for accounting in list order, exported with the binder's program: plainly, or
// split into those whose counterpart was booked already (payments without counterparts) and the others
// (payments and counterparts).
void exportArchivedForAccounting(ZVNWindowController& controller);
// The current payments flagged for export and not yet booked, as counterparts; "35a" when the binder's
// program books no counterparts or nothing is left to export.
void exportCounterpartsForAccounting(ZVNWindowController& controller);

} // namespace ZVNAccountingExportCommands
