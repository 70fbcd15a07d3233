// The bills window beside the main window: the PDF of the main window's selection (the bill of the one
// selected payment, stamped when paid; the selected e-document; the attachment of the selected statement
// entry), or one of six placeholder pages when there is none or several are selected. From it the user
// turns, prints, pages through and zooms bills, deletes them with undo in the binder's undo stack, opens
// them in the desktop's PDF application and drops PDF files on them to attach or append.
//
// The main window installs a host that gives its selection and the binder shown, and carries out the
// commands it owns (copy, paste, page deletion, to the Desktop). Whether the window is shown and its frame
// are kept in the preferences. Made once by the main window's bill commands and kept; main thread only.
#pragma once

#include "model/Payment.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

class QMenu;
class QPrinter;
class QProgressDialog;
class ZVNAppsPreferences;
class ZVNDocument;
class ZVNPDFDocument;
class ZVNPdfOcrManager;
class ZVNPdfOcrPreviewWindow;
class ZVNBillsPdfView;

// What the bills window asks of the main window.
class ZVNBillsWindowHost
{
public:
    virtual ~ZVNBillsWindowHost() = default;
    // "currentPayments", "donePayments", "accountsAbstracts", "eDocuments" or "empty".
    virtual QString selectedTabIdentifier() const = 0;
    virtual PaymentList selectedPayments() const = 0;
    // The PDF files of the selected e-documents, and of the selected statement entries (an empty text for
    // an entry without attachment).
    virtual QStringList selectedEDocumentPaths() const { return {}; }
    virtual QStringList selectedBankEntryAttachmentPaths() const { return {}; }
    // The binder shown (null for none): its bills index and its undo stack.
    virtual ZVNDocument* document() const = 0;
    virtual bool isMainWindowKey() const = 0;
    virtual QWidget* mainWindow() const = 0;
    // The toolbar item "ShowHideBillsWindow" says "show" or "hide".
    virtual void displayBillsLabelInToolbar(bool windowShown) = 0;
    virtual void displayOverlay() {}
    // The main window's own bill commands: "copyPdfBill:", "pastePdfBill:", "deletePdfPage:",
    // "movePdfsToDesktop:", "printScannedBills:".
    virtual void runBillCommand(const QString& action) = 0;
};

class ZVNPdfOcrPreviewWindowController : public QObject
{
    Q_OBJECT

public:
    ZVNPdfOcrPreviewWindowController(ZVNAppsPreferences& preferences, ZVNBillsWindowHost& host,
                                     QObject* parent = nullptr);
    ~ZVNPdfOcrPreviewWindowController() override;

    // The placeholder pages, read on first use from the application's resources in the interface language.
    enum class Placeholder { NoSelection, MultiSelection, NoScan, NoEDocument, MultiEDocuments, NoAbstract };
    static QString placeholderResourceName(Placeholder placeholder);
    std::shared_ptr<ZVNPDFDocument> placeholder(Placeholder placeholder);
    // The view shows a placeholder or nothing.
    bool hasDefaultDocument() const;
    bool isShowingPlaceholder(Placeholder placeholder) const;

    // The window, made at the first opening; null before.
    ZVNPdfOcrPreviewWindow* window() const;
    ZVNBillsPdfView* pdfView() const;
    std::shared_ptr<ZVNPDFDocument> document() const;
    int currentPage() const;
    // The bill file shown; null while a placeholder or another PDF is shown.
    QString pdfPath() const { return pdfPath_; }
    bool isWindowVisible() const;

    // Display.
    void displayPDFsForPayments(const PaymentList& payments);
    void displayPDFForPayment(const std::shared_ptr<Payment>& payment);
    void displayPDFsForEDocuments(const QStringList& paths);
    void displayPDFsForAbstracts(const QStringList& attachmentPaths);
    // Only while the main window is the active one.
    void displaySelectedPayments();
    // By the main window's tab.
    void displaySelection();
    void clearPdf();
    // Null leaves what is shown.
    void setPdfDocument(std::shared_ptr<ZVNPDFDocument> document);
    void refresh();

    // Window.
    void openWindow();
    void toggleBillsWindow();
    void closeWindow();

    // Commands (each beeps when the selection does not allow it).
    void deleteBillsPdf();
    void rotateLeft() { rotateBy(-90); }
    void rotateRight() { rotateBy(90); }
    void openPdfInFinder();
    void printPdf();
    void printScannedBills(const PaymentList& payments);
    void bigger();
    void smaller();
    void actualSize();
    void zoom();
    void firstPage();
    void nextPage();
    void previousPage();
    // Dropped files: attached at once while no bill is shown, else the user chooses append, attach or nothing
    // (alert "97").
    void addOrAppendPdfsAtPaths(const QStringList& paths);
    // The items of the view's context menu, enabled from the main window's selection.
    QMenu* contextMenu(QWidget* parent);
    // Whether a bill command may run on the selection ("deleteBillsPdf:", "copyPdfBill:", ...).
    bool validateCommand(const QString& action) const;

    // What the desktop does: beep, print window, opening a file. Tests count and answer instead.
    void setBeep(std::function<void()> beep) { beep_ = std::move(beep); }
    using PrinterChooser = std::function<bool(QPrinter& printer)>;
    void setPrinterChooser(PrinterChooser chooser) { chooser_ = std::move(chooser); }
    void setFileOpener(std::function<bool(const QUrl&)> opener) { opener_ = std::move(opener); }
    void beep() const;

    // The selection's state as the commands and the menus see it.
    ZVNPdfOcrManager* pdfOcrManager() const;
    bool isOnlyOnePDFBillSelected() const;
    bool arePDFBillsSelected() const;

signals:
    void windowVisibilityChanged(bool visible);
    // A document was printed (the job is done); for tests and the status of the window.
    void printed(bool ok);

private:
    friend class ZVNPdfOcrPreviewWindow;
    void makeWindow();
    void rotateBy(int degrees);
    void showDocument(std::shared_ptr<ZVNPDFDocument> document, const QString& path);
    void windowWillClose();
    void saveDisplaySettings();
    void applyDisplaySettings();
    void printDocumentNow(const std::shared_ptr<ZVNPDFDocument>& document);

    ZVNAppsPreferences& preferences_;
    ZVNBillsWindowHost& host_;
    QPointer<ZVNPdfOcrPreviewWindow> window_;
    std::shared_ptr<ZVNPDFDocument> placeholders_[6];
    QString pdfPath_;
    std::function<void()> beep_;
    PrinterChooser chooser_;
    std::function<bool(const QUrl&)> opener_;
    bool closingByToggle_ = false;
};
