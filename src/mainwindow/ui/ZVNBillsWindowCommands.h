// The main window's commands around the bills window: show and hide it (Space, the toolbar item
// "ShowHideBillsWindow" whose label follows the window, the View menu), attach and append dropped PDF files
// to the selected payment's bill, copy and paste a bill as "application/pdf", delete the shown page or the
// whole bill with undo, write stamped copies of the selected bills to the Desktop, and print them. It is the
// bills window's host: the window sees the main window's tab, selection and binder through it.
//
// Installed once per main window by its controller, which owns it. Main thread.
#pragma once

#include "bills/ui/ZVNPdfOcrPreviewWindowController.h"

#include <QObject>
#include <QVariantMap>
#include <functional>

class ZVNWindowController;

class ZVNBillsWindowCommands : public QObject, public ZVNBillsWindowHost
{
    Q_OBJECT

public:
    static ZVNBillsWindowCommands& install(ZVNWindowController& controller);
    static ZVNBillsWindowCommands* of(const ZVNWindowController& controller);
    explicit ZVNBillsWindowCommands(ZVNWindowController& controller);
    ~ZVNBillsWindowCommands() override;

    ZVNPdfOcrPreviewWindowController& pdfOcrWindowController() const { return *billsWindow_; }

    // Show or hide, then the selected payments' bills.
    void toggleBillsWindow();
    void showHideBill();
    void openBillsWindow();
    void closeBillsWindow();
    bool isPdfOcrWindowVisible() const;
    void refreshPdf();
    // The window comes back as the user left it when the application started.
    void restoreBillsWindowFromPreferences();
    // The main window to the front, then the bills window; the main window again unless the bills window
    // lies wholly over it (so a bills window inside the main window's frame is never hidden behind it).
    void showBillsWindow();
    // The bills window is visible and its frame lies wholly inside the main window's.
    bool isBillsWindowOpenAndOverlapped() const;

    bool isOnlyOnePDFBillSelected() const { return billsWindow_->isOnlyOnePDFBillSelected(); }
    bool arePDFBillsSelected() const { return billsWindow_->arePDFBillsSelected(); }
    bool canPrintBills() const { return arePDFBillsSelected(); }

    // The bill commands.
    void deleteBillsPdf() { billsWindow_->deleteBillsPdf(); }
    void printScannedBills();
    void copyPdfBill();
    void pastePdfBill();
    void deletePdfPage();
    void movePdfsToDesktop();
    void addBillsPdf(const QStringList& paths);
    void appendBillsPdf(const QStringList& paths);

    // The Desktop copy's file name of a payment's bill: "<beneficiary name> (<date>).pdf", "?" for either
    // when missing, "/" written "|", always one plain name, made unique among the folder's files.
    static QString desktopFileNameForPayment(const Payment& payment, const QString& folder);

    // ZVNBillsWindowHost
    QString selectedTabIdentifier() const override;
    PaymentList selectedPayments() const override;
    QStringList selectedEDocumentPaths() const override;
    ZVNDocument* document() const override;
    bool isMainWindowKey() const override;
    QWidget* mainWindow() const override;
    void displayBillsLabelInToolbar(bool windowShown) override;
    void displayOverlay() override;
    void runBillCommand(const QString& action) override;

private:
    void registerItems();

    ZVNWindowController& controller_;
    ZVNPdfOcrPreviewWindowController* billsWindow_ = nullptr;
};
