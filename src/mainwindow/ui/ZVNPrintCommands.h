// The window's print commands in the File menu: Print (Ctrl+P) prints the orders not exported yet of the
// current payments, one order per debit account, as printed order lists; Print Window (Shift+Ctrl+P)
// prints the shown payments list as landscape table pages; Page Setup chooses the paper. Both print through
// the system's print window, drawing the pages straight onto the printer.
//
// Installed once per main window by its controller, which owns it. Main thread.
#pragma once

#include "model/Payment.h"

#include <QObject>
#include <functional>
#include <memory>

class QPrinter;
class ZVNPrintController;
class ZVNWindowController;
class ZVNWindowPrinting;

class ZVNPrintCommands : public QObject
{
    Q_OBJECT

public:
    static ZVNPrintCommands& install(ZVNWindowController& controller);
    static ZVNPrintCommands* of(const ZVNWindowController& controller);

    explicit ZVNPrintCommands(ZVNWindowController& controller);
    ~ZVNPrintCommands() override;

    // Where a printer is chosen for a job (the print window by default); the job is drawn when the answer
    // is true. Tests give a printer to a file.
    using PrinterChooser = std::function<bool(QPrinter& printer)>;
    void setPrinterChooser(PrinterChooser chooser) { chooser_ = std::move(chooser); }

    // One printed list per debit account of the current payments (those that cannot be exported yet in one
    // of their own), titled with today's date and the account; several lines a payment unless the
    // preferences ask for one.
    QList<std::shared_ptr<ZVNPrintController>> ordersNotDoneYet() const;
    // The shown list as table pages; null when no payments list is shown.
    std::unique_ptr<ZVNWindowPrinting> shownTable() const;

    void printOrders();
    void printWindow();
    void runPageLayout();

private:
    void registerItems();
    bool choosePrinter(QPrinter& printer, bool landscape);

    ZVNWindowController& controller_;
    PrinterChooser chooser_;
    std::unique_ptr<QPrinter> pageSetup_;
};
