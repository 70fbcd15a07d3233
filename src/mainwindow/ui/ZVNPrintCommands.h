// The window's print commands in the File menu. Print (Ctrl+P) prints what the tab and its pane show as
// order lists: on the current payments the orders not exported yet, one per debit account; on the archives
// the shown payments as one list titled by the pane's choice (an order, an own account, a group, a
// beneficiary), or, when the pane's choice covers several, one list per order, own account, group or
// beneficiary; on the statements the listed entries as a statement; on the e-documents the selected
// documents' PDFs joined, through the bills window. Print Window (Shift+Ctrl+P) prints the shown payments list as landscape table pages; Page
// Setup chooses the printer. Both print through the system's print window, drawing the pages straight onto
// the printer.
//
// Installed once per main window by its controller, which owns it. Main thread.
#pragma once

#include "model/Payment.h"

#include <QObject>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class QPrinter;
class QWidget;
class ZVNPrintController;
class ZVNData;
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
    // Where the page setup is chosen (the page setup window by default); kept when the answer is true.
    void setPageSetupChooser(PrinterChooser chooser) { pageSetupChooser_ = std::move(chooser); }

    // The page setup as the binder keeps it ("printerName", "paper", "orientation", "margins"), and back
    // onto a printer: an unknown paper, a printer this computer does not have or margins out of reason
    // leave that part as the printer had it.
    static QVariantMap pageSetupOf(const QPrinter& printer);
    static void applyPageSetup(QPrinter& printer, const QVariantMap& setup);

    // One printed list per debit account of the current payments (those that cannot be exported yet in one
    // of their own), titled with today's date and the account; several lines a payment unless the
    // preferences ask for one.
    QList<std::shared_ptr<ZVNPrintController>> ordersNotDoneYet() const;
    // What Print prints on the tab and pane shown, in order; empty when there is nothing to print there.
    QList<std::shared_ptr<ZVNPrintController>> ordersToPrint() const;
    // The archives: does the pane's choice cover several orders, own accounts, groups or beneficiaries?
    bool shouldPrintSeveralOrders() const;
    // An archived order's title: its own account and date, with its number when the orders list shows them.
    QString orderTitleForOrderNumber(qint64 number) const;
    // The payments grouped by the pane's key ("archiveDrawerMyAccounts": the debit account,
    // "archiveDrawerGroups": the beneficiary's groups in the binder's data, "archiveDrawerBeneficiaries": the
    // beneficiary), by ascending key, each group in the payments' order. A payment in several groups is in
    // each of them, one in none under the unfiled group's name; one without the key is left out. Nothing for
    // another pane.
    static QList<std::pair<QString, PaymentList>>
    archivedPaymentsByKey(const PaymentList& payments, const QString& paneIdentifier, const ZVNData& data);
    // The shown list as table pages; null when no payments list is shown.
    std::unique_ptr<ZVNWindowPrinting> shownTable() const;

    void printOrders();
    // The table pages are drawn a few at a time while a wait sheet with a spinner stands on the window, so
    // the window keeps answering; printWindowFinished tells when the job is over.
    void printWindow();
    void runPageLayout();
    // The wait sheet of the table print running now; null when none runs.
    QWidget* windowPrintingWaitSheet() const;
    // Pages drawn between two turns of the event loop.
    static constexpr int pagesPerTurn = 8;

signals:
    void printWindowFinished(bool printed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void registerItems();
    bool choosePrinter(QPrinter& printer, bool landscape);
    // The binder's page setup, and its keeping after a choice.
    std::optional<QVariantMap> storedPageSetup() const;
    void storePageSetup(const QVariantMap& setup, bool save);
    PaymentList unbarredArchivedPayments() const;
    QString archivesPrintTitle() const;
    std::shared_ptr<ZVNPrintController> printedOrder(const PaymentList& payments, const QString& title) const;

    void drawNextTablePages();
    void finishTablePrint(bool printed);

    ZVNWindowController& controller_;
    PrinterChooser chooser_;
    PrinterChooser pageSetupChooser_;
    // The table print running: its pages, printer, painter, next page and wait sheet.
    struct TableJob;
    std::unique_ptr<TableJob> tableJob_;
};
