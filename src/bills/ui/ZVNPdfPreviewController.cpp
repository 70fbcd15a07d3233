/*
 * Shows the pages of payment orders in a dialog, with a line of text for failures, and prints
 * them. Orders are turned into one joined PDF whose bytes go to the view, and the orders
 * themselves are remembered beside it. Printing draws from those remembered orders and falls back
 * to the PDF in the view when there are none. Setting a document forgets the orders, so they have
 * to be stored after it. The window frame is restored when orders are first shown and written back
 * to the preferences when the window is hidden.
 */
#include "bills/ui/ZVNPdfPreviewController.h"

#include "bills/ZVNPDFDocument.h"
#include "bills/ZVNPrintController.h"
#include "bills/ui/ZVNPDFView.h"
#include "foundation/Localization.h"
#include "foundation/ZVNWindowFrameText.h"
#include "model/PaymentsOrder.h"
#include "platform/PdfPages.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <array>
#include <cmath>

namespace {

QString pdfPreviewText(const char* key)
{
    return localizedStringFromTable(QStringLiteral("LocalizedPrinting"), QString::fromLatin1(key));
}

} // namespace

ZVNPdfPreviewController::ZVNPdfPreviewController(ZVNAppsPreferences& preferences, QWidget* mainWindow)
    : ZVNPdfPreviewController(preferences, mainWindow, false)
{}

// Only a sheet gets the main window as its parent; otherwise the dialog is a top-level window of
// its own, and the main window merely serves to place it. For a sheet the button row stays empty
// here: the print button is made and connected but not laid out.
ZVNPdfPreviewController::ZVNPdfPreviewController(ZVNAppsPreferences& preferences, QWidget* mainWindow,
                                                 bool isSheet)
    : QDialog(isSheet ? mainWindow : nullptr), preferences_(preferences), mainWindow_(mainWindow)
{
    setWindowTitle(pdfPreviewText("previewWindowTitle"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    messageLabel_ = new QLabel(this);
    messageLabel_->setWordWrap(true);
    messageLabel_->setContentsMargins(12, 8, 12, 0);
    messageLabel_->hide();
    layout->addWidget(messageLabel_);
    pdfView_ = new ZVNPDFView(this);
    layout->addWidget(pdfView_, 1);
    buttons_ = new QHBoxLayout;
    buttons_->setContentsMargins(12, 0, 12, 0);
    layout->addLayout(buttons_);
    printButton_ = new QPushButton(pdfPreviewText("previewPrint"), this);
    connect(printButton_, &QPushButton::clicked, this, &ZVNPdfPreviewController::print);
    if (!isSheet) {
        buttons_->addStretch(1);
        closeButton_ = new QPushButton(pdfPreviewText("previewClose"), this);
        connect(closeButton_, &QPushButton::clicked, this, &ZVNPdfPreviewController::cancel);
        buttons_->addWidget(closeButton_);
        buttons_->addWidget(printButton_);
        printButton_->setDefault(true);
    }
}

ZVNPdfPreviewController::~ZVNPdfPreviewController() = default;

// Falls back to the English page when there is none for the interface language; the result is
// empty if neither can be opened.
QByteArray ZVNPdfPreviewController::noPaymentDocument()
{
    QFile file(QStringLiteral(":/NoPaymentPDF.%1.pdf").arg(interfaceLanguageCode()));
    if (!file.open(QIODevice::ReadOnly)) {
        file.setFileName(QStringLiteral(":/NoPaymentPDF.en.pdf"));
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray();
    }
    return file.readAll();
}

// The first order's pages become the base and later ones are appended, so orders of 2 and 3 pages
// give 5. Null orders are skipped. One failing order makes the whole result empty rather than
// leaving out its pages, while a list without usable orders gives the placeholder page and so does
// not count as a failure.
QByteArray ZVNPdfPreviewController::joinedDocumentForOrders(const QList<OrderPtr>& orders, QString* error)
{
    std::unique_ptr<PdfPages> joined;
    for (const OrderPtr& order : orders) {
        if (!order)
            continue;
        const QByteArray bytes = order->orderAsPdfDocument(error);
        if (bytes.isEmpty())
            return QByteArray();
        std::unique_ptr<PdfPages> pages = PdfPages::fromData(bytes, error);
        if (!pages)
            return QByteArray();
        if (!joined)
            joined = std::move(pages);
        else if (!joined->append(*pages, error))
            return QByteArray();
    }
    if (!joined)
        return noPaymentDocument();
    return joined->toData(error);
}

bool ZVNPdfPreviewController::showOrders(const QList<OrderPtr>& orders)
{
    QString error;
    const QByteArray document = joinedDocumentForOrders(orders, &error);
    // Pages that cannot be made are said in the window, which stays usable: the export can go on.
    messageLabel_->setText(
        document.isEmpty() ? pdfPreviewText("previewFailedTitle") + QLatin1Char(' ') + error : QString());
    messageLabel_->setVisible(document.isEmpty());
    // Has to precede the assignment of the orders, because it clears them; the other way round,
    // printing would find no orders.
    setPdfDocument(document);
    // Printed from the orders themselves, as the binder prints them.
    orders_ = orders;
    // Placed once only, so that showing other orders later leaves the window where the user moved
    // it.
    if (!placed_) {
        setupDisplaySettings();
        placed_ = true;
    }
    return !document.isEmpty();
}

void ZVNPdfPreviewController::displayWindowForOrders(const QList<OrderPtr>& orders)
{
    // The result is not needed: on failure the window still opens, with the message in it.
    showOrders(orders);
    show();
    raise();
    activateWindow();
    refresh();
}

void ZVNPdfPreviewController::displayWindowForOneOrder(const OrderPtr& order)
{
    displayWindowForOrders(order ? QList<OrderPtr>{order} : QList<OrderPtr>{});
}

void ZVNPdfPreviewController::setPdfDocument(const QByteArray& document)
{
    pdfDocument_ = document;
    orders_.clear();
    std::shared_ptr<ZVNPDFDocument> shown =
        document.isEmpty() ? nullptr : std::shared_ptr<ZVNPDFDocument>(ZVNPDFDocument::fromData(document));
    pdfView_->setDocument(std::move(shown));
    pdfView_->fitToWidth();
    // Another set of orders is read from its first page.
    pdfView_->goToPage(0);
}

void ZVNPdfPreviewController::refresh()
{
    pdfView_->refresh();
    pdfView_->viewport()->update();
}

// 595 x 842 points is A4 at 72 points to the inch, about 210 x 297 mm. Full page with zero margins
// puts the origin at the corner of the paper instead of the printable area.
void ZVNPdfPreviewController::setupA4Printer(QPrinter& printer)
{
    printer.setPageSize(
        QPageSize(QSizeF(595, 842), QPageSize::Point, QStringLiteral("A4"), QPageSize::ExactMatch));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setFullPage(true);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
}

bool ZVNPdfPreviewController::printTo(QPrinter& printer) const
{
    QList<std::shared_ptr<ZVNPrintController>> jobs;
    for (const OrderPtr& order : orders_)
        if (order)
            jobs << std::make_shared<ZVNPrintController>(order->payments(), order->documentsName(),
                                                         order->pdfOrderTitle(), true);
    // Without orders, as after a bare document was set, the view prints what it shows.
    if (jobs.isEmpty())
        return pdfView_->print(&printer);
    return ZVNPrintController::drawJobs(jobs, printer);
}

void ZVNPdfPreviewController::print()
{
    // Shared with the lambda below, since the dialog holds only a plain pointer and is still open
    // when this method returns.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    setupA4Printer(*printer);
    // A chooser replaces the dialog and answers at once; false prints nothing.
    if (chooser_) {
        if (chooser_(*printer))
            printTo(*printer);
        return;
    }
    auto* dialog = new QPrintDialog(printer.get(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, printer] { printTo(*printer); });
    dialog->open();
}

void ZVNPdfPreviewController::cancel()
{
    close();
}

// A stored frame wins. Otherwise the window covers the main window's left part at its height: a
// main window of 1200 x 900 at (100, 50) gives 595 x 900 at (100, 50).
void ZVNPdfPreviewController::setupDisplaySettings()
{
    const std::optional<QRect> stored = ZVNWindowFrameText::frameFromString(preferences_.pdfPreviewWindowFrame());
    if (stored) {
        setGeometry(*stored);
        return;
    }
    if (mainWindow_) {
        const QRect main = mainWindow_->geometry();
        setGeometry(QRect(main.topLeft(), QSize(595, main.height())));
    } else {
        resize(595, 800);
    }
}

void ZVNPdfPreviewController::saveDisplaySettingsToPreferences()
{
    // The screen's geometry is stored along with the frame. With no screen at all, the frame saved
    // earlier stays.
    const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!shown)
        return;
    preferences_.setPdfPreviewWindowFrame(ZVNWindowFrameText::frameString(geometry(), shown->geometry()));
}

// Spontaneous hides come from the window system, such as minimising, and do not save the frame.
void ZVNPdfPreviewController::hideEvent(QHideEvent* event)
{
    // Closed by its button, by Escape or by the window manager: each hides the window.
    if (!event->spontaneous())
        saveDisplaySettingsToPreferences();
    QDialog::hideEvent(event);
}

QString ZVNPdfPreviewController::message() const
{
    // Asks for the label's own hidden state, as isVisible() would also be false while the dialog
    // is not yet shown.
    return messageLabel_->isHidden() ? QString() : messageLabel_->text();
}
