/*
 * Decides what the bills window shows and carries out its commands on the selected payments. The
 * host supplies selection, tab and binder; a display method picks a bill, another PDF or a
 * placeholder and passes it through showDocument(), which keeps `pdfPath_` in step with the view,
 * to setPdfDocument(), which makes the window on first need. Turning and opening a file rely on
 * that path. Deleting takes the bill off the index at once and leaves the file until a good save,
 * with the bytes held in the binder's undo stack. Zoom and window state go to the preferences as
 * they change.
 */
#include "bills/ui/ZVNPdfOcrPreviewWindowController.h"

#include "bills/ZVNPDFDocument.h"
#include "bills/ui/ZVNPdfOcrPreviewWindow.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNPdfOcrManager.h"
#include "foundation/Localization.h"
#include "foundation/SystemServices.h"
#include "foundation/ZVNWindowFrameText.h"
#include "platform/ArchiveValue.h"
#include "platform/NotificationCenter.h"
#include "platform/PdfPages.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QStyle>
#include <QTimer>
#include <QUndoCommand>
#include <QUndoStack>

#include <array>
#include <cmath>
#include <optional>
#include <utility>

namespace {

// Indexed with int(Placeholder), so the order here has to stay that of the enum. Each name is
// completed with a language code to find the resource.
const char* const billsPlaceholderResources[] = {"NoSelectionPDF", "MultiSelectionPDF", "NoScannedPDF",
                                                 "NoEDocumentPDF", "MultiEDocumentsPDF", "NoAbstractPDF"};

// A bill taken off the index stays in the bills folder until the binder without it is on disk: a crash
// before that finds the file of every name the binder on disk indexes. After each good save the files of
// names no longer indexed (an undo may have filed one again) go to the Trash.
void billsWindowTrashAfterSave(ZVNDocument& document, const QString& path)
{
    static const QString pendingName = QStringLiteral("billsWindowTrashAfterSave");
    static const char* const pathsKey = "paths";
    // The waiting paths live in a property of a named child of the document. There is thus one
    // list and one connection for each binder, and both go when the binder does.
    QObject* pending = document.findChild<QObject*>(pendingName, Qt::FindDirectChildrenOnly);
    if (!pending) {
        pending = new QObject(&document);
        pending->setObjectName(pendingName);
        ZVNDocument* binder = &document;
        QObject::connect(binder, &ZVNDocument::saved, pending, [pending, binder](bool ok, const QString&) {
            // After a failed save the list stays as it is and waits for the next good one.
            if (!ok)
                return;
            // The list is taken and emptied before the files are handled, so each path is tried
            // once and not again at every later save.
            const QStringList paths = pending->property(pathsKey).toStringList();
            pending->setProperty(pathsKey, QStringList());
            const auto& manager = binder->zvnData().pdfOcrManager();
            for (const QString& kept : paths) {
                // A serial other than 0 means that some payment has the name again, as after an
                // undo; its file must stay.
                if (manager && manager->paymentSerialForPDFFileName(QFileInfo(kept).fileName()) != 0)
                    continue;
                if (QFileInfo::exists(kept))
                    moveFileToTrash(kept);
            }
        });
    }
    QStringList paths = pending->property(pathsKey).toStringList();
    // Deleting, undoing and deleting again before a save would otherwise list the file twice.
    if (!paths.contains(path))
        paths << path;
    pending->setProperty(pathsKey, paths);
}

// The bill taken off the index (the file to the Trash after the next save); the payment is not flagged as
// needing no bill: only the user says so. False without a bill.
bool billsWindowDetachBill(ZVNDocument& document, ZVNPdfOcrManager& manager, const Payment& payment)
{
    // A null path is the manager's answer for a payment without a bill; nothing has been changed
    // then and nothing is queued.
    const QString path = manager.detachPDFForPayment(&payment);
    if (path.isNull())
        return false;
    manager.setShouldPaymentHaveAPdfAttachedFlag(&payment, true);
    billsWindowTrashAfterSave(document, path);
    return true;
}

// The deletion of a payment's bill, kept in the binder's undo stack with the bill's bytes, so that its undo
// files the same name again, writing the bytes back when the file has gone to the Trash meanwhile.
class BillsWindowDeleteCommand : public QUndoCommand
{
public:
    BillsWindowDeleteCommand(ZVNPdfOcrPreviewWindowController& controller, ZVNDocument& document,
                             std::shared_ptr<Payment> payment, QByteArray data, QString fileName)
        : controller_(&controller), document_(document), payment_(std::move(payment)), data_(std::move(data)),
          fileName_(std::move(fileName))
    {
        setText(localizedMiscString(QStringLiteral("deletePdfStringForMenu")));
    }
    void redo() override
    {
        // The first time it has just been done.
        if (std::exchange(firstRedo_, false))
            return;
        // A real redo takes the same way as the first deletion, so the file is again queued for
        // the next good save.
        if (const auto& manager = document_.zvnData().pdfOcrManager())
            billsWindowDetachBill(document_, *manager, *payment_);
        if (controller_)
            controller_->displayPDFsForPayments({payment_});
    }
    void undo() override
    {
        // Without the bytes there is nothing to bring back.
        if (data_.isEmpty())
            return;
        // The name is indexed again by this, which is also what makes the clean-up after a save
        // pass over the file if it was still queued.
        if (const auto& manager = document_.zvnData().pdfOcrManager())
            manager->restorePDFDataWithFileNameForPayment(data_, fileName_, payment_.get());
        if (controller_)
            controller_->displayPDFsForPayments({payment_});
    }

private:
    // The command stays in the binder's undo stack and can outlive the controller, so the
    // controller is held weakly: undo and redo then still change the index and only skip the
    // display.
    QPointer<ZVNPdfOcrPreviewWindowController> controller_;
    ZVNDocument& document_;
    std::shared_ptr<Payment> payment_;
    // The whole file as read before the deletion; empty when it could not be read, and then undo()
    // does nothing.
    QByteArray data_;
    QString fileName_;
    // QUndoStack::push() calls redo() at once. This swallows that call, because deleteBillsPdf()
    // has detached the bill already.
    bool firstRedo_ = true;
};

} // namespace

ZVNPdfOcrPreviewWindowController::ZVNPdfOcrPreviewWindowController(ZVNAppsPreferences& preferences,
                                                                   ZVNBillsWindowHost& host, QObject* parent)
    : QObject(parent), preferences_(preferences), host_(host)
{
    setObjectName(QStringLiteral("pdfOcrPreviewWindowController"));
}

ZVNPdfOcrPreviewWindowController::~ZVNPdfOcrPreviewWindowController()
{
    // The window was made without a parent, so nobody else deletes it.
    delete window_.data();
}

// --- Placeholders ----------------------------------------------------------------------------------------------

QString ZVNPdfOcrPreviewWindowController::placeholderResourceName(Placeholder placeholder)
{
    return QString::fromLatin1(billsPlaceholderResources[int(placeholder)]);
}

// Each placeholder is loaded once and then shared. That is more than thrift: hasDefaultDocument()
// and isShowingPlaceholder() recognise a placeholder by its pointer, so a second copy would pass
// for a real bill. A language without its own file falls back to English. A failed load is not
// remembered, and the next call tries again.
std::shared_ptr<ZVNPDFDocument> ZVNPdfOcrPreviewWindowController::placeholder(Placeholder which)
{
    auto& kept = placeholders_[int(which)];
    if (kept)
        return kept;
    const QString name = placeholderResourceName(which);
    QFile file(QStringLiteral(":/billsplaceholders/%1.%2.pdf").arg(name, interfaceLanguageCode()));
    if (!file.exists())
        file.setFileName(QStringLiteral(":/billsplaceholders/%1.en.pdf").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    kept = ZVNPDFDocument::fromData(file.readAll());
    return kept;
}

// True also without a window or document: there is nothing yet that dropped files could be
// appended to, which is what addOrAppendPdfsAtPaths() wants to know.
bool ZVNPdfOcrPreviewWindowController::hasDefaultDocument() const
{
    const auto shown = document();
    if (!shown)
        return true;
    for (const auto& kept : placeholders_)
        if (kept && kept == shown)
            return true;
    return false;
}

bool ZVNPdfOcrPreviewWindowController::isShowingPlaceholder(Placeholder which) const
{
    const auto& kept = placeholders_[int(which)];
    // The test for null matters: with nothing shown and this placeholder not loaded yet, both
    // pointers are null and would compare as equal.
    return kept && kept == document();
}

// --- State -----------------------------------------------------------------------------------------------------

ZVNPdfOcrPreviewWindow* ZVNPdfOcrPreviewWindowController::window() const
{
    return window_.data();
}

ZVNBillsPdfView* ZVNPdfOcrPreviewWindowController::pdfView() const
{
    return window_ ? &window_->pdfView() : nullptr;
}

std::shared_ptr<ZVNPDFDocument> ZVNPdfOcrPreviewWindowController::document() const
{
    return window_ ? window_->pdfView().document() : nullptr;
}

int ZVNPdfOcrPreviewWindowController::currentPage() const
{
    return window_ ? window_->pdfView().currentPage() : -1;
}

bool ZVNPdfOcrPreviewWindowController::isWindowVisible() const
{
    return window_ && window_->isVisible();
}

// Asked of the host at each call and not kept, since the binder can change or be absent. Callers
// have to expect null.
ZVNPdfOcrManager* ZVNPdfOcrPreviewWindowController::pdfOcrManager() const
{
    ZVNDocument* binder = host_.document();
    return binder ? binder->zvnData().pdfOcrManager().get() : nullptr;
}

bool ZVNPdfOcrPreviewWindowController::isOnlyOnePDFBillSelected() const
{
    const PaymentList selected = host_.selectedPayments();
    const ZVNPdfOcrManager* manager = pdfOcrManager();
    return manager && selected.size() == 1 && manager->hasPaymentAPdfAttached(selected.first().get());
}

bool ZVNPdfOcrPreviewWindowController::arePDFBillsSelected() const
{
    const ZVNPdfOcrManager* manager = pdfOcrManager();
    const auto bills = manager ? manager->withPDF() : nullptr;
    if (!bills)
        return false;
    const PaymentList selected = host_.selectedPayments();
    if (selected.size() == 1)
        return manager->hasPaymentAPdfAttached(selected.first().get());
    // The index's look-ups are linear: one pass over it for a large selection (menus validate often).
    QSet<qint64> serials;
    // Entries whose key is no integer or whose name is no string do not count as bills.
    for (const auto& [key, name] : bills->entries)
        if (key.kind() == ArchiveValue::Kind::Integer && name.kind() == ArchiveValue::Kind::String)
            serials.insert(qint64(key.toInt64()));
    // The set sorts out payments without a bill before the slow look-up is made. With 500 payments
    // selected and 3 bills among them, at most 3 look-ups are needed, and the first that succeeds
    // ends the loop.
    for (const auto& payment : selected)
        if (payment && serials.contains(payment->serial()) && manager->hasPaymentAPdfAttached(payment.get()))
            return true;
    return false;
}

void ZVNPdfOcrPreviewWindowController::beep() const
{
    if (beep_)
        beep_();
    else
        QApplication::beep();
}

// --- Display ---------------------------------------------------------------------------------------------------

void ZVNPdfOcrPreviewWindowController::showDocument(std::shared_ptr<ZVNPDFDocument> shown, const QString& path)
{
    // Without a document neither the path nor the view changes, so the two still belong together.
    // The path is empty for anything that is not a payment's own file, placeholders included, and
    // the commands that work on the file stop at an empty path.
    if (!shown)
        return;
    pdfPath_ = path;
    setPdfDocument(std::move(shown));
}

void ZVNPdfOcrPreviewWindowController::displayPDFsForPayments(const PaymentList& payments)
{
    // One payment shows its bill; none and several each have their own placeholder.
    if (payments.size() == 1)
        displayPDFForPayment(payments.first());
    else
        showDocument(placeholder(payments.isEmpty() ? Placeholder::NoSelection : Placeholder::MultiSelection),
                     QString());
}

void ZVNPdfOcrPreviewWindowController::displayPDFForPayment(const std::shared_ptr<Payment>& payment)
{
    const ZVNPdfOcrManager* manager = pdfOcrManager();
    const QString path = manager && payment ? manager->pdfPathForPayment(payment.get()) : QString();
    std::shared_ptr<ZVNPDFDocument> bill;
    if (!path.isNull())
        bill = ZVNPDFDocument::open(path);
    // Reached for a missing binder or payment, a payment without a bill and a file that does not
    // open. Beyond this point the payment cannot be null, since a path was found for it.
    if (!bill) {
        showDocument(placeholder(Placeholder::NoScan), QString());
        return;
    }
    // Paid payments show their stamp over the bill; the file itself never carries it.
    bill->setStampTextOnEveryPage(payment->stampText());
    showDocument(std::move(bill), path);
}

void ZVNPdfOcrPreviewWindowController::displayPDFsForEDocuments(const QStringList& paths)
{
    // A single file that does not open falls through to the placeholder for no document.
    if (paths.size() == 1)
        if (auto shown = ZVNPDFDocument::open(paths.first())) {
            showDocument(std::move(shown), QString());
            return;
        }
    showDocument(placeholder(paths.size() > 1 ? Placeholder::MultiEDocuments : Placeholder::NoEDocument),
                 QString());
}

void ZVNPdfOcrPreviewWindowController::displayPDFsForAbstracts(const QStringList& attachmentPaths)
{
    std::shared_ptr<ZVNPDFDocument> shown;
    // Several attachments are treated like none, as there is only one placeholder for this tab.
    if (attachmentPaths.size() == 1 && !attachmentPaths.first().isEmpty())
        shown = ZVNPDFDocument::open(attachmentPaths.first());
    showDocument(shown ? shown : placeholder(Placeholder::NoAbstract), QString());
    refresh();
}

void ZVNPdfOcrPreviewWindowController::displaySelectedPayments()
{
    // While another window is the key one, what is shown stays.
    if (host_.isMainWindowKey())
        displayPDFsForPayments(host_.selectedPayments());
}

// The tab decides which selection counts. On a tab not named here the window keeps what it shows.
void ZVNPdfOcrPreviewWindowController::displaySelection()
{
    const QString tab = host_.selectedTabIdentifier();
    if (tab == QLatin1String("currentPayments") || tab == QLatin1String("donePayments"))
        displayPDFsForPayments(host_.selectedPayments());
    else if (tab == QLatin1String("accountsAbstracts"))
        displayPDFsForAbstracts(host_.selectedBankEntryAttachmentPaths());
    else if (tab == QLatin1String("eDocuments"))
        displayPDFsForEDocuments(host_.selectedEDocumentPaths());
}

void ZVNPdfOcrPreviewWindowController::clearPdf()
{
    showDocument(placeholder(Placeholder::NoScan), QString());
}

// Makes the window when there is none, but does not show it; openWindow() does that.
void ZVNPdfOcrPreviewWindowController::setPdfDocument(std::shared_ptr<ZVNPDFDocument> shown)
{
    if (!shown)
        return;
    makeWindow();
    window_->pdfView().setDocument(std::move(shown));
    // Fitting needs the pages' width: each document is fitted anew while the user wants it so.
    if (preferences_.pdfAutoScales())
        window_->pdfView().fitToWidth();
    // After the fitting, which keeps a relative place on the page, so that a new document starts
    // at its first page.
    window_->pdfView().goToPage(0);
}

void ZVNPdfOcrPreviewWindowController::refresh()
{
    if (window_)
        window_->pdfView().refresh();
}

// --- Window ----------------------------------------------------------------------------------------------------

void ZVNPdfOcrPreviewWindowController::makeWindow()
{
    if (window_)
        return;
    window_ = new ZVNPdfOcrPreviewWindow(*this);
    // Where it was left, moved back onto the screens of now; the first time, centred on the screen. Either
    // way whole and with its title bar on the screen, where the user can grab it.
    const QWidget* main = host_.mainWindow();
    // The window has not been shown yet, so the height of its title bar is taken from the style.
    const QMargins decorations = ZVNWindowFrameText::windowDecorations(
        nullptr, window_->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window_.data()));
    window_->setGeometry(ZVNWindowFrameText::placedFrame(
        ZVNWindowFrameText::frameFromString(preferences_.pdfPdfOcrWindowFrame()),
        QSize(700, main ? main->height() : 700), decorations));
    // Before the connection below, so that applying the stored scale does not write it straight
    // back to the preferences.
    applyDisplaySettings();
    connect(&window_->pdfView(), &ZVNPDFView::scaleChanged, this, [this] { saveDisplaySettings(); });
}

void ZVNPdfOcrPreviewWindowController::applyDisplaySettings()
{
    ZVNPDFView& view = window_->pdfView();
    // In a window just made there is no document, and fitToWidth() returns without any effect;
    // setPdfDocument() repeats the call once there are pages to measure. A stored scale of 0 or
    // less counts as actual size.
    if (preferences_.pdfAutoScales())
        view.fitToWidth();
    else
        view.setScale(preferences_.pdfScaleFactor() > 0 ? preferences_.pdfScaleFactor() : 1.0);
}

// Fit mode and scale are stored as a pair. The last two settings are written as fixed values,
// since the view has just this one way to show pages.
void ZVNPdfOcrPreviewWindowController::saveDisplaySettings()
{
    if (!window_)
        return;
    preferences_.setPdfAutoScales(window_->pdfView().fitsWidth());
    preferences_.setPdfScaleFactor(window_->pdfView().scale());
    preferences_.setPdfDisplaysPageBreak(true);
    preferences_.setDisplaysThumbnailView(false);
}

void ZVNPdfOcrPreviewWindowController::openWindow()
{
    makeWindow();
    host_.displayBillsLabelInToolbar(true);
    // Before show(), so that the window appears with its content already chosen. The preference
    // for having the window open is not touched here; only toggleBillsWindow() sets it to true.
    displaySelection();
    if (!window_->isVisible()) {
        window_->show();
        emit windowVisibilityChanged(true);
    }
}

void ZVNPdfOcrPreviewWindowController::toggleBillsWindow()
{
    if (isWindowVisible()) {
        // Closing leads through the window's hide event to windowWillClose(), so frame, preference
        // and signal are dealt with before this returns.
        closeWindow();
    } else {
        openWindow();
        window_->raise();
        window_->activateWindow();
    }
    // Read back from the window instead of assumed, so that the preference records what really
    // happened.
    const bool shown = isWindowVisible();
    preferences_.setWantsBillsWindowShown(shown);
    // On the next turn, once the window's state has settled.
    QPointer<ZVNPdfOcrPreviewWindowController> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->host_.displayBillsLabelInToolbar(self->isWindowVisible());
    });
}

void ZVNPdfOcrPreviewWindowController::closeWindow()
{
    // A hidden window is left alone, so one close gives one report.
    if (window_ && window_->isVisible())
        window_->close();
}

// Called from the window's hide event. The frame is stored together with the geometry of the
// screen it was on, for makeWindow() to place the next window by; without any screen the old frame
// stays stored.
void ZVNPdfOcrPreviewWindowController::windowWillClose()
{
    preferences_.setWantsBillsWindowShown(false);
    host_.displayBillsLabelInToolbar(false);
    if (window_) {
        const QScreen* shown = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
        if (shown)
            preferences_.setPdfOcrWindowFrame(ZVNWindowFrameText::frameString(window_->geometry(), shown->geometry()));
    }
    emit windowVisibilityChanged(false);
}

// --- Commands --------------------------------------------------------------------------------------------------

void ZVNPdfOcrPreviewWindowController::deleteBillsPdf()
{
    const PaymentList selected = host_.selectedPayments();
    ZVNDocument* binder = host_.document();
    ZVNPdfOcrManager* manager = pdfOcrManager();
    if (!binder || !manager || selected.size() != 1 || !isOnlyOnePDFBillSelected()) {
        beep();
        return;
    }
    const auto& payment = selected.first();
    // Path, bytes and name have to be read before the bill is detached, because afterwards the
    // index no longer leads from the payment to the file. A file that cannot be read does not stop
    // the deletion, but its undo will have nothing to restore.
    const QString path = manager->pdfPathForPayment(payment.get());
    QByteArray data;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        data = file.readAll();
    const QString fileName = manager->pdfFileNameForPayment(payment.get());
    if (!billsWindowDetachBill(*binder, *manager, *payment)) {
        beep();
        return;
    }
    // The stack takes ownership and calls redo() at once, which the command ignores the first
    // time.
    binder->undoStack().push(new BillsWindowDeleteCommand(*this, *binder, payment, data, fileName));
    clearPdf();
}

void ZVNPdfOcrPreviewWindowController::rotateBy(int degrees)
{
    const PaymentList selected = host_.selectedPayments();
    ZVNPdfOcrManager* manager = pdfOcrManager();
    // The selection must be one payment with a bill, otherwise the user hears a beep.
    if (!manager || selected.size() != 1 || !arePDFBillsSelected()) {
        beep();
        return;
    }
    // The file shown must be the selected payment's bill: only that one is turned and written.
    const auto& payment = selected.first();
    const QString shownName = QFileInfo(pdfPath_).fileName();
    // The view can lag behind the selection or show joined bills, which have no path. Turning then
    // does nothing, without a beep, rather than change a page the user is not looking at.
    if (pdfPath_.isEmpty() || manager->paymentSerialForPDFFileName(shownName) != payment->serial())
        return;
    // Taken before the bill is displayed again, and at least 0, as currentPage() is -1 without
    // pages.
    const int page = std::max(0, currentPage());
    if (!manager->rotatePageOfPaymentBy(payment.get(), page, degrees)) {
        beep();
        return;
    }
    // Opens the bill again, now with the turned page. That starts at the first page, so the view
    // is sent back to the page that was turned.
    displayPDFForPayment(payment);
    if (window_)
        window_->pdfView().goToPage(page);
}

void ZVNPdfOcrPreviewWindowController::openPdfInFinder()
{
    // The file can have gone since it was shown, so its presence is checked again before it is
    // opened.
    if (pdfPath_.isEmpty() || !QFileInfo::exists(pdfPath_)) {
        beep();
        return;
    }
    const QUrl url = QUrl::fromLocalFile(pdfPath_);
    const bool opened = opener_ ? opener_(url) : QDesktopServices::openUrl(url);
    if (!opened)
        beep();
}

void ZVNPdfOcrPreviewWindowController::printPdf()
{
    host_.runBillCommand(QStringLiteral("printScannedBills:"));
}

// Builds one document from all the bills, shows it and then asks for the printer. `paths` and
// `stamps` run side by side, entry i of one belonging to entry i of the other. On the documents
// tab `payments` is ignored and the stamps are empty; elsewhere payments without a bill are left
// out of both lists.
void ZVNPdfOcrPreviewWindowController::printScannedBills(const PaymentList& payments)
{
    QStringList paths;
    QList<QString> stamps;
    if (host_.selectedTabIdentifier() == QLatin1String("eDocuments")) {
        paths = host_.selectedEDocumentPaths();
        for (qsizetype i = 0; i < paths.size(); ++i)
            stamps << QString();
    } else if (const ZVNPdfOcrManager* manager = pdfOcrManager()) {
        for (const auto& payment : payments) {
            const QString path = manager->pdfPathForPayment(payment.get());
            if (!path.isNull()) {
                paths << path;
                stamps << payment->stampText();
            }
        }
    }
    if (paths.isEmpty()) {
        beep();
        return;
    }
    // Opened first: the progress dialog is modal to this window, and the joined document is shown
    // in it. Opening displays the selection, which is replaced further down.
    openWindow();
    std::unique_ptr<QProgressDialog> progress;
    if (paths.size() > 1) {
        // The empty button text leaves out the Cancel button, as the loop has no way to stop
        // early.
        progress = std::make_unique<QProgressDialog>(localizedMiscString(QStringLiteral("printingBillsProgress")),
                                                     QString(), 0, int(paths.size()), window_);
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(0);
        progress->setValue(0);
    }
    // One document of every bill, each with its payment's stamp drawn in: the printed copy, not the files.
    std::unique_ptr<PdfPages> joined;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        // A file that does not open is passed over and the others are still printed, in the order
        // of the list. Only when nothing at all could be joined does the command end with a beep.
        if (auto bill = ZVNPDFDocument::open(paths[i])) {
            bill->setStampTextOnEveryPage(stamps[i]);
            if (auto pages = PdfPages::fromData(bill->dataWithStamps())) {
                if (!joined)
                    joined = std::move(pages);
                else
                    joined->append(*pages);
            }
        }
        if (progress)
            progress->setValue(int(i + 1));
    }
    progress.reset();
    std::shared_ptr<ZVNPDFDocument> printedDocument =
        joined ? ZVNPDFDocument::fromData(joined->toData()) : nullptr;
    if (!printedDocument) {
        beep();
        return;
    }
    // A single bill keeps its path, so turning and opening still work on it. Several joined ones
    // match no file and get none.
    showDocument(printedDocument, paths.size() == 1 ? paths.first() : QString());
    QPointer<ZVNPdfOcrPreviewWindowController> self(this);
    // The short wait gives the window time to paint before the dialog comes up. The lambda shares
    // ownership of the document, so it is printed even if the view shows something else by then.
    QTimer::singleShot(100, this, [self, printedDocument] {
        if (self)
            self->printDocumentNow(printedDocument);
    });
}

void ZVNPdfOcrPreviewWindowController::printDocumentNow(const std::shared_ptr<ZVNPDFDocument>& printedDocument)
{
    QPrinter printer(QPrinter::HighResolution);
    // No margins, so that ZVNPDFView::print() fits the pages to the whole sheet.
    printer.setFullPage(true);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    bool chosen = false;
    // A chooser, when set, takes the dialog's place and says whether to print.
    if (chooser_) {
        chosen = chooser_(printer);
    } else {
        QPrintDialog dialog(&printer, window_);
        chosen = dialog.exec() == QDialog::Accepted;
    }
    if (!chosen)
        return;
    // A view that is never shown, used only for its print(), so the zoom and place of the visible
    // one are left alone. The stamps are already part of these pages and are not set again.
    ZVNPDFView printing;
    printing.setDocument(printedDocument);
    emit printed(printing.print(&printer));
}

void ZVNPdfOcrPreviewWindowController::bigger()
{
    if (window_)
        window_->pdfView().zoomIn();
    saveDisplaySettings();
}

void ZVNPdfOcrPreviewWindowController::smaller()
{
    if (window_)
        window_->pdfView().zoomOut();
    saveDisplaySettings();
}

void ZVNPdfOcrPreviewWindowController::actualSize()
{
    if (window_)
        window_->pdfView().actualSize();
    // Saved here as well as on scaleChanged(), because that signal stays out when only the mode
    // changes: a page fitted at exactly 1.0 keeps its scale, yet is no longer to be fitted. The
    // other zoom commands save for the same reason.
    saveDisplaySettings();
}

void ZVNPdfOcrPreviewWindowController::zoom()
{
    if (window_)
        window_->pdfView().fitToWidth();
    saveDisplaySettings();
}

void ZVNPdfOcrPreviewWindowController::firstPage()
{
    if (window_)
        window_->pdfView().goToPage(0);
}

void ZVNPdfOcrPreviewWindowController::nextPage()
{
    if (window_)
        window_->pdfView().nextPage();
}

void ZVNPdfOcrPreviewWindowController::previousPage()
{
    if (window_)
        window_->pdfView().previousPage();
}

// The files are not handled here. A notification carries their paths, one name for adding and
// another for appending. With a real document shown the user is asked first which of the two is
// meant.
void ZVNPdfOcrPreviewWindowController::addOrAppendPdfsAtPaths(const QStringList& paths)
{
    const QVariantMap info{{QStringLiteral("paths"), paths}};
    if (hasDefaultDocument()) {
        NotificationCenter::defaultCenter().post(QStringLiteral("ZVNBillsPdfShouldBeAddedNotification"),
                                                 nullptr, info);
        return;
    }
    auto* alert = new QMessageBox(QMessageBox::Question, localizedAlertString(QStringLiteral("97a")),
                                  localizedAlertString(QStringLiteral("97a")), QMessageBox::NoButton, window_);
    alert->setObjectName(QStringLiteral("billsDropAlert"));
    alert->setInformativeText(localizedAlertString(QStringLiteral("97b")));
    QPushButton* append = alert->addButton(localizedAlertString(QStringLiteral("97c")), QMessageBox::AcceptRole);
    QPushButton* attach = alert->addButton(localizedAlertString(QStringLiteral("97d")), QMessageBox::DestructiveRole);
    QPushButton* nothing = alert->addButton(localizedAlertString(QStringLiteral("97e")), QMessageBox::RejectRole);
    append->setObjectName(QStringLiteral("97c"));
    attach->setObjectName(QStringLiteral("97d"));
    nothing->setObjectName(QStringLiteral("97e"));
    alert->setDefaultButton(append);
    // Escape and closing the alert count as the third button, which posts nothing.
    alert->setEscapeButton(nothing);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    // open() below does not wait, so the answer arrives after this method has returned; `info` and
    // the button pointers are therefore captured by value.
    connect(alert, &QMessageBox::buttonClicked, this, [info, append, attach](QAbstractButton* clicked) {
        auto& center = NotificationCenter::defaultCenter();
        if (clicked == append)
            center.post(QStringLiteral("ZVNBillsPdfShouldBeAppendedNotification"), nullptr, info);
        else if (clicked == attach)
            center.post(QStringLiteral("ZVNBillsPdfShouldBeAddedNotification"), nullptr, info);
    });
    alert->open();
}

// Decides which context menu items are enabled. Pasting needs one payment, with or without a bill.
// Moving and opening accept a larger selection as long as one bill is in it. A command not named
// here is allowed.
bool ZVNPdfOcrPreviewWindowController::validateCommand(const QString& action) const
{
    if (action == QLatin1String("deletePdfPage:") || action == QLatin1String("deleteBillsPdf:") ||
        action == QLatin1String("copyPdfBill:"))
        return isOnlyOnePDFBillSelected();
    if (action == QLatin1String("pastePdfBill:"))
        return host_.selectedPayments().size() == 1;
    if (action == QLatin1String("movePdfsToDesktop:") || action == QLatin1String("openPdfInFinder:"))
        return arePDFBillsSelected();
    return true;
}

QMenu* ZVNPdfOcrPreviewWindowController::contextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("billsContextMenu"));
    struct Row
    {
        const char* action; // null: a separator
        const char* titleKey;
    };
    const Row rows[] = {{"copyPdfBill:", "copyPdfBillStringForMenu"},
                        {"pastePdfBill:", "pastePdfBillStringForMenu"},
                        {"deleteBillsPdf:", "deletePdfStringForMenu"},
                        {nullptr, nullptr},
                        {"movePdfsToDesktop:", "movePdfsStringToDesktopForMenu"},
                        {"openPdfInFinder:", "openPdfInFinderForMenu"},
                        {nullptr, nullptr},
                        {"deletePdfPage:", "deletePdfPageStringForMenu"},
                        {nullptr, nullptr}};
    for (const Row& row : rows) {
        if (!row.action) {
            menu->addSeparator();
            continue;
        }
        const QString command = QString::fromLatin1(row.action);
        QAction* item = menu->addAction(localizedMiscString(QString::fromLatin1(row.titleKey)));
        item->setObjectName(command);
        // Settled once, while the menu is built; the menu has to be made anew for each opening.
        item->setEnabled(validateCommand(command));
        // Two commands are carried out here; the others go to the host by name.
        connect(item, &QAction::triggered, this, [this, command] {
            if (command == QLatin1String("deleteBillsPdf:"))
                deleteBillsPdf();
            else if (command == QLatin1String("openPdfInFinder:"))
                openPdfInFinder();
            else
                host_.runBillCommand(command);
        });
    }
    // The view's own items.
    const struct
    {
        const char* name;
        const char* titleKey;
        void (ZVNPdfOcrPreviewWindowController::*method)();
    } standard[] = {{"zoomIn", "tbShortPdfBigger", &ZVNPdfOcrPreviewWindowController::bigger},
                    {"zoomOut", "tbShortPdfSmaller", &ZVNPdfOcrPreviewWindowController::smaller},
                    {"actualSize", "tbShortPdfEquals", &ZVNPdfOcrPreviewWindowController::actualSize},
                    {"fitWidth", "tbShortPdfFullScreen", &ZVNPdfOcrPreviewWindowController::zoom},
                    {"nextPage", "tbShortPdfNextPage", &ZVNPdfOcrPreviewWindowController::nextPage},
                    {"previousPage", "tbShortPdfPreviousPage", &ZVNPdfOcrPreviewWindowController::previousPage}};
    for (const auto& entry : standard) {
        QAction* item = menu->addAction(localizedToolbarString(QString::fromLatin1(entry.titleKey)));
        item->setObjectName(QString::fromLatin1(entry.name));
        // Copied, because the table is local to this method and gone by the time an item is
        // chosen.
        const auto method = entry.method;
        connect(item, &QAction::triggered, this, [this, method] { (this->*method)(); });
    }
    // The caller decides how long the menu lives; at the latest it goes with `parent`.
    return menu;
}
