// The orders preview window: the printed pages of every order one after the other (each order from its own
// page; without orders the page saying there is none), shown as continuous pages fitted to the width, with
// Print and Close. Its frame is kept in the preferences when it closes.
//
// Made once by its caller (the main window, the export sheet) and reused. Main thread.
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <functional>
#include <memory>

class PaymentsOrder;
class QHBoxLayout;
class QLabel;
class QPrinter;
class QPushButton;
class ZVNAppsPreferences;
class ZVNPDFView;

class ZVNPdfPreviewController : public QDialog
{
    Q_OBJECT

public:
    using OrderPtr = std::shared_ptr<PaymentsOrder>;

    // `mainWindow` gives the first frame (its height, 595 wide) until one is stored; it is not the parent.
    ZVNPdfPreviewController(ZVNAppsPreferences& preferences, QWidget* mainWindow);
    ~ZVNPdfPreviewController() override;

    // The pages of the orders as one PDF: each order's printed pages in turn; the page of
    // "NoPaymentPDF" in the interface language when there is none. Empty, with the reason, on failure.
    static QByteArray joinedDocumentForOrders(const QList<OrderPtr>& orders, QString* error = nullptr);
    // The bytes of the page shown without orders.
    static QByteArray noPaymentDocument();

    void displayWindowForOrders(const QList<OrderPtr>& orders);
    void displayWindowForOneOrder(const OrderPtr& order);

    QByteArray pdfDocument() const { return pdfDocument_; }
    // The reason shown when the pages could not be made; empty otherwise.
    QString message() const;
    void setPdfDocument(const QByteArray& document);
    ZVNPDFView& pdfView() const { return *pdfView_; }
    QPushButton& printButton() const { return *printButton_; }
    void refresh();

    // The pages shown on the printer, A4 portrait without margins: the orders drawn as the binder's Print
    // draws them (vectors with their text, each order from a sheet of its own), the page shown without
    // orders as it is. False when nothing was printed.
    bool printTo(QPrinter& printer) const;
    static void setupA4Printer(QPrinter& printer);
    // Chooses the printer in place of the print window (for tests); true prints there.
    using PrinterChooser = std::function<bool(QPrinter& printer)>;
    void setPrinterChooser(PrinterChooser chooser) { chooser_ = std::move(chooser); }

public slots:
    // Asks for a printer with the print window and prints there.
    void print();
    void cancel();

protected:
    // For the sheet: the same view and buttons without the frame of a window.
    ZVNPdfPreviewController(ZVNAppsPreferences& preferences, QWidget* mainWindow, bool isSheet);
    ZVNAppsPreferences& preferences() const { return preferences_; }
    QWidget* mainWindow() const { return mainWindow_; }
    // Where the buttons of the subclass go, under the pages.
    QHBoxLayout& buttonRow() const { return *buttons_; }
    // Shows the document made of the orders; false, said in the window, when it could not be made.
    bool showOrders(const QList<OrderPtr>& orders);

    virtual void setupDisplaySettings();
    virtual void saveDisplaySettingsToPreferences();
    void hideEvent(QHideEvent* event) override;

private:
    ZVNAppsPreferences& preferences_;
    QWidget* mainWindow_;
    QLabel* messageLabel_ = nullptr;
    ZVNPDFView* pdfView_ = nullptr;
    QHBoxLayout* buttons_ = nullptr;
    QPushButton* printButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QByteArray pdfDocument_;
    QList<OrderPtr> orders_;
    PrinterChooser chooser_;
    bool placed_ = false;
};
