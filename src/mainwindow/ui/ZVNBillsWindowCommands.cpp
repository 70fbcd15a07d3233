/*
 * Carries out the main window's commands on payments' PDF bills and keeps the bills window in step
 * with the shown tab and selection. One instance hangs under the window controller as a named
 * child; install creates it, the constructor connects the signals, and registerItems then fills
 * the menus. Commands arrive from those signals, from the menu items or through runBillCommand.
 * Adding, appending, copying, pasting and page deletion stop unless exactly one payment is
 * selected. Changes to a file go through the OCR manager, and the bills window then displays the
 * bill again. A page deletion also goes onto the binder's undo stack.
 */
#include "mainwindow/ui/ZVNBillsWindowCommands.h"

#include "bills/ZVNPDFDocument.h"
#include "bills/ui/ZVNPdfOcrPreviewWindow.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNPdfOcrManager.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "foundation/DataTreePaths.h"
#include "foundation/ZVNErrorsReporting.h"
#include "mainwindow/ZVNMenuRegistry.h"
#include "mainwindow/ZVNTabViewController5.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNMainMenuBar.h"
#include "mainwindow/ui/ZVNPaymentCommandsMenus.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNEDocumentsView.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "platform/PdfPages.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QToolBar>
#include <QUndoCommand>
#include <QUndoStack>

#include <utility>

namespace {

// Copying and pasting must use the same type, or a copied bill could not be pasted back.
const QString billsCommandsPdfMime = QStringLiteral("application/pdf");

// A page taken out of a bill: the whole file before and after, so that undo and redo put back exactly what
// was there.
class BillsCommandsPageCommand : public QUndoCommand
{
public:
    // Expects the page to be gone from the file already, so both byte arrays are final here. The
    // shared pointer keeps the payment alive while the command sits on the undo stack; the
    // document is held by reference and must outlive the command.
    BillsCommandsPageCommand(ZVNBillsWindowCommands& commands, ZVNDocument& document,
                             std::shared_ptr<Payment> payment, QByteArray before, QByteArray after)
        : commands_(&commands), document_(document), payment_(std::move(payment)), before_(std::move(before)),
          after_(std::move(after))
    {
        setText(localizedMiscString(QStringLiteral("deletePdfPageStringForMenu")));
    }
    void redo() override
    {
        // QUndoStack::push calls redo at once, but deletePdfPage has already removed the page, so
        // the first call only clears the flag. A later redo, after an undo, writes the shorter
        // file back.
        if (!std::exchange(firstRedo_, false))
            put(after_);
    }
    void undo() override { put(before_); }

private:
    // Undo and redo both end here and differ only in the bytes they pass. The window is then
    // switched to this payment, whatever is selected at that moment.
    void put(const QByteArray& data)
    {
        // The manager is fetched from the document on each call rather than stored in the command;
        // without one the file is left untouched.
        if (const auto& manager = document_.zvnData().pdfOcrManager())
            manager->replacePDFDataForPayment(data, payment_.get());
        if (commands_)
            commands_->pdfOcrWindowController().displayPDFsForPayments({payment_});
    }

    // Becomes null when the commands object is destroyed. Undo and redo then still restore the
    // file and only skip the display.
    QPointer<ZVNBillsWindowCommands> commands_;
    ZVNDocument& document_;
    std::shared_ptr<Payment> payment_;
    QByteArray before_;
    QByteArray after_;
    bool firstRedo_ = true;
};

// Gives an empty array both for a file that cannot be opened and for one with no content, so
// callers cannot tell the two apart.
QByteArray billsCommandsFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Calling it again for the same controller returns the existing object, so signals are not
// connected twice and menu items are not registered twice.
ZVNBillsWindowCommands& ZVNBillsWindowCommands::install(ZVNWindowController& controller)
{
    if (ZVNBillsWindowCommands* existing = of(controller))
        return *existing;
    // Not leaked: the constructor passes the controller to QObject as parent, and the parent
    // deletes it.
    auto* commands = new ZVNBillsWindowCommands(controller);
    commands->registerItems();
    return *commands;
}

// Finds the object by type and name among the controller's direct children; null before install
// has run.
ZVNBillsWindowCommands* ZVNBillsWindowCommands::of(const ZVNWindowController& controller)
{
    return controller.findChild<ZVNBillsWindowCommands*>(QStringLiteral("billsWindowCommands"),
                                                         Qt::FindDirectChildrenOnly);
}

ZVNBillsWindowCommands::ZVNBillsWindowCommands(ZVNWindowController& controller)
    : QObject(&controller), controller_(controller)
{
    // of() searches for exactly this name. If the two strings differ, of() finds nothing and
    // install creates a second object on its next call.
    setObjectName(QStringLiteral("billsWindowCommands"));
    // Created before the connections below because their handlers use it without a null check.
    billsWindow_ = new ZVNPdfOcrPreviewWindowController(controller.preferences(), *this, this);
    connect(&controller_, &ZVNWindowController::billsWindowToggleRequested, this,
            &ZVNBillsWindowCommands::toggleBillsWindow);
    connect(&controller_, &ZVNWindowController::billsPdfShouldBeDeleted, this,
            [this](const QVariantMap&) { deleteBillsPdf(); });
    // A map without "paths" yields an empty list, which addBillsPdf and appendBillsPdf ignore.
    connect(&controller_, &ZVNWindowController::billsPdfShouldBeAdded, this,
            [this](const QVariantMap& info) { addBillsPdf(info.value(QStringLiteral("paths")).toStringList()); });
    connect(&controller_, &ZVNWindowController::billsPdfShouldBeAppended, this, [this](const QVariantMap& info) {
        appendBillsPdf(info.value(QStringLiteral("paths")).toStringList());
    });
    // The window follows the tab and the lists' selection while it is shown.
    const auto follow = [this] {
        // A hidden window is not refreshed on selection changes; toggleBillsWindow asks it to
        // display the selected payments after each toggle instead.
        if (billsWindow_->isWindowVisible())
            billsWindow_->displaySelection();
    };
    connect(&controller_.tabsController(), &ZVNTabViewController5::tabViewItemSelected, this, follow);
    connect(&controller_, &ZVNWindowController::documentChanged, this, follow);
    // A list that is not a PaymentsTableView, or is null, is skipped by the cast and its selection
    // is not followed.
    for (QWidget* list : {controller_.currentPaymentsVC(), controller_.donePaymentsVC()})
        if (auto* view = qobject_cast<PaymentsTableView*>(list))
            connect(view, &PaymentsTableView::selectionChanged, this, follow);
    if (auto* eDocuments = qobject_cast<ZVNEDocumentsView*>(controller_.eDocumentsVC()))
        connect(eDocuments, &ZVNEDocumentsView::selectedEDocumentsShown, this, follow);
    // The menu bar is looked up on each change because there may be none.
    connect(billsWindow_, &ZVNPdfOcrPreviewWindowController::windowVisibilityChanged, this, [this] {
        if (ZVNMainMenuBar* bar = ZVNMainMenuBar::of(controller_))
            bar->revalidate();
    });
}

ZVNBillsWindowCommands::~ZVNBillsWindowCommands() = default;

// Needs the menu bar to exist already: without it nothing is registered, and no later attempt is
// made here. The signals connected in the constructor work regardless.
void ZVNBillsWindowCommands::registerItems()
{
    ZVNMainMenuBar* bar = ZVNMainMenuBar::of(controller_);
    if (!bar)
        return;
    struct Row
    {
        const char* menu;
        const char* action;
        const char* titleKey;
        int group;
        // A pointer to member lets one table hold both titles and targets; every handler in it
        // must take no arguments and return nothing.
        void (ZVNBillsWindowCommands::*handler)();
    };
    const Row rows[] = {
        {"viewMenu", "showHideBill:", "menuTitleShowBillsWindow", 30, &ZVNBillsWindowCommands::showHideBill},
        {"fileMenu", "printScannedBills:", "menuTitlePrintBills", 45, &ZVNBillsWindowCommands::printScannedBills},
        {"editMenu", "copyPdfBill:", "copyPdfBillStringForMenu", 60, &ZVNBillsWindowCommands::copyPdfBill},
        {"editMenu", "pastePdfBill:", "pastePdfBillStringForMenu", 60, &ZVNBillsWindowCommands::pastePdfBill},
        {"editMenu", "deleteBillsPdf:", "deletePdfStringForMenu", 60, &ZVNBillsWindowCommands::deleteBillsPdf},
        {"editMenu", "deletePdfPage:", "deletePdfPageStringForMenu", 60, &ZVNBillsWindowCommands::deletePdfPage},
        {"editMenu", "movePdfsToDesktop:", "movePdfsStringToDesktopForMenu", 60,
         &ZVNBillsWindowCommands::movePdfsToDesktop},
    };
    for (const Row& row : rows) {
        ZVNMenuRegistry::Item item;
        item.menu = QString::fromLatin1(row.menu);
        item.action = QString::fromLatin1(row.action);
        item.title = localizedMiscString(QString::fromLatin1(row.titleKey));
        item.group = row.group;
        // The member pointer is copied into the lambda. The table is a local array, so a captured
        // reference to the row would dangle once this method returns.
        item.handler = [this, handler = row.handler] { (this->*handler)(); };
        // Printing is the one item given a condition here; the other handlers check the selection
        // themselves when they run.
        if (item.action == QLatin1String("printScannedBills:"))
            item.enabledWhen = [this] { return canPrintBills(); };
        bar->registry().registerItem(std::move(item));
    }
}

// --- Window ----------------------------------------------------------------------------------------------------

void ZVNBillsWindowCommands::toggleBillsWindow()
{
    // Toggle first, then display, so that a window that has just opened receives the current
    // selection.
    billsWindow_->toggleBillsWindow();
    billsWindow_->displaySelectedPayments();
}

// Unlike toggleBillsWindow alone, this also sets the toolbar and menu texts, read from the
// visibility after the toggle.
void ZVNBillsWindowCommands::showHideBill()
{
    toggleBillsWindow();
    displayBillsLabelInToolbar(billsWindow_->isWindowVisible());
}

void ZVNBillsWindowCommands::openBillsWindow()
{
    billsWindow_->openWindow();
}

void ZVNBillsWindowCommands::closeBillsWindow()
{
    billsWindow_->closeWindow();
}

bool ZVNBillsWindowCommands::isPdfOcrWindowVisible() const
{
    return billsWindow_->isWindowVisible();
}

void ZVNBillsWindowCommands::refreshPdf()
{
    billsWindow_->displayPDFsForPayments(selectedPayments());
}

void ZVNBillsWindowCommands::restoreBillsWindowFromPreferences()
{
    // Skipped when the window is already visible, so a repeated call does not pull the focus back
    // to the main window.
    if (controller_.preferences().wantsBillsWindowShown() && !billsWindow_->isWindowVisible()) {
        billsWindow_->openWindow();
        // The main window keeps the keyboard.
        controller_.window().raise();
        // Has to follow openWindow, since the window activated last gets the keyboard.
        controller_.window().activateWindow();
    }
}

void ZVNBillsWindowCommands::showBillsWindow()
{
    QWidget& main = controller_.window();
    main.raise();
    billsWindow_->openWindow();
    if (QWidget* bills = billsWindow_->window())
        bills->raise();
    // The frames are compared only after openWindow, when the bills window is on screen and has
    // its final place.
    if (!isBillsWindowOpenAndOverlapped()) {
        main.raise();
        main.activateWindow();
    }
}

bool ZVNBillsWindowCommands::isBillsWindowOpenAndOverlapped() const
{
    const QWidget* bills = billsWindow_->window();
    // Both frames include the title bar, and touching edges count as inside. With the main frame
    // at x 0 and 1000 wide, a bills frame at x 700 and 250 wide fits horizontally; at x 800 it
    // reaches 1050 and the result is false.
    return bills && bills->isVisible() && controller_.window().frameGeometry().contains(bills->frameGeometry());
}

// --- Host ------------------------------------------------------------------------------------------------------

QString ZVNBillsWindowCommands::selectedTabIdentifier() const
{
    return controller_.tabsController().selectedTabIdentifier();
}

// Without the payment menus the list is empty, which the single-bill commands treat as nothing to
// do.
PaymentList ZVNBillsWindowCommands::selectedPayments() const
{
    ZVNPaymentCommandsMenus* commands = ZVNPaymentCommandsMenus::of(controller_);
    return commands ? commands->selectedPaymentsOfShownList() : PaymentList();
}

QStringList ZVNBillsWindowCommands::selectedEDocumentPaths() const
{
    auto* eDocuments = qobject_cast<ZVNEDocumentsView*>(controller_.eDocumentsVC());
    return eDocuments ? eDocuments->selectedEDocumentPaths() : QStringList();
}

// A locked binder is reported as no document, which also makes deletePdfPage stop before it
// touches a file.
ZVNDocument* ZVNBillsWindowCommands::document() const
{
    return controller_.isBinderLocked() ? nullptr : controller_.document();
}

// With no active window in the application, as when another program is in front, the answer is
// still true. It is false only while another window of this application is active.
bool ZVNBillsWindowCommands::isMainWindowKey() const
{
    const QWidget* active = QApplication::activeWindow();
    return !active || active == &controller_.window();
}

QWidget* ZVNBillsWindowCommands::mainWindow() const
{
    return &controller_.window();
}

// The texts name what the next click will do: "hide" while the window is shown, "show" while it is
// not. The menu item was registered with the "show" title and is retitled here.
void ZVNBillsWindowCommands::displayBillsLabelInToolbar(bool windowShown)
{
    const QString label =
        localizedToolbarString(windowShown ? QStringLiteral("tbShortPDFBillHide") : QStringLiteral("tbShortPDFBillShow"));
    for (QAction* action : controller_.toolbar().findChildren<QAction*>())
        if (action->property("itemIdentifier").toString() == QLatin1String("ShowHideBillsWindow"))
            action->setText(label);
    if (ZVNMainMenuBar* bar = ZVNMainMenuBar::of(controller_))
        if (QAction* item = bar->registry().action(QStringLiteral("showHideBill:")))
            item->setText(localizedMiscString(windowShown ? QStringLiteral("menuTitleHideBillsWindow")
                                                          : QStringLiteral("menuTitleShowBillsWindow")));
}

void ZVNBillsWindowCommands::displayOverlay()
{
    controller_.displayOverlay();
}

// Takes the same identifiers as registerItems uses for the menu. An identifier not listed here,
// such as "deleteBillsPdf:", is ignored.
void ZVNBillsWindowCommands::runBillCommand(const QString& action)
{
    if (action == QLatin1String("copyPdfBill:"))
        copyPdfBill();
    else if (action == QLatin1String("pastePdfBill:"))
        pastePdfBill();
    else if (action == QLatin1String("deletePdfPage:"))
        deletePdfPage();
    else if (action == QLatin1String("movePdfsToDesktop:"))
        movePdfsToDesktop();
    else if (action == QLatin1String("printScannedBills:"))
        printScannedBills();
}

// --- Commands --------------------------------------------------------------------------------------------------

void ZVNBillsWindowCommands::printScannedBills()
{
    // The eDocuments tab may print with an empty payment list; on other tabs an empty selection
    // ends the command.
    const PaymentList selected = selectedPayments();
    if (!selected.isEmpty() || selectedTabIdentifier() == QLatin1String("eDocuments"))
        billsWindow_->printScannedBills(selected);
}

// Does nothing, without a beep, when zero or several payments are selected, since the target bill
// would be unclear.
void ZVNBillsWindowCommands::addBillsPdf(const QStringList& paths)
{
    const PaymentList selected = selectedPayments();
    ZVNPdfOcrManager* manager = billsWindow_->pdfOcrManager();
    if (selected.size() != 1 || !manager || paths.isEmpty())
        return;
    const bool added = paths.size() == 1 ? manager->addPDFAtPathForPayment(paths.first(), selected.first().get())
                                         : manager->addPDFsAtPathsForPayment(paths, selected.first().get());
    // Failure only beeps; the bill is displayed again either way, so the window shows what is
    // really attached.
    if (!added)
        billsWindow_->beep();
    billsWindow_->displayPDFForPayment(selected.first());
}

void ZVNBillsWindowCommands::appendBillsPdf(const QStringList& paths)
{
    const PaymentList selected = selectedPayments();
    ZVNPdfOcrManager* manager = billsWindow_->pdfOcrManager();
    if (selected.size() != 1 || !manager || paths.isEmpty())
        return;
    // Appending to no bill attaches the files as the bill.
    const Payment* payment = selected.first().get();
    const bool appended = manager->hasPaymentAPdfAttached(payment)
                              ? manager->appendPDFsAtPathsForPayment(paths, payment)
                              : manager->addPDFsAtPathsForPayment(paths, payment);
    if (!appended)
        billsWindow_->beep();
    billsWindow_->displayPDFForPayment(selected.first());
}

void ZVNBillsWindowCommands::copyPdfBill()
{
    const PaymentList selected = selectedPayments();
    const ZVNPdfOcrManager* manager = billsWindow_->pdfOcrManager();
    if (selected.size() != 1 || !manager)
        return;
    // Copies the file's bytes as they are on disk, without stamps. A missing, unreadable or empty
    // file leaves the clipboard unchanged.
    const QByteArray data = billsCommandsFileBytes(manager->pdfPathForPayment(selected.first().get()));
    if (data.isEmpty())
        return;
    // The clipboard takes ownership of the object, so it must not be deleted here.
    auto* mime = new QMimeData;
    mime->setData(billsCommandsPdfMime, data);
    QGuiApplication::clipboard()->setMimeData(mime);
}

void ZVNBillsWindowCommands::pastePdfBill()
{
    const PaymentList selected = selectedPayments();
    ZVNPdfOcrManager* manager = billsWindow_->pdfOcrManager();
    if (selected.size() != 1 || !manager)
        return;
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    // A clipboard without PDF data gives an empty array, which goes through the same check as
    // damaged data.
    const QByteArray data = mime ? mime->data(billsCommandsPdfMime) : QByteArray();
    // Bytes that do not open as a PDF are never written as a bill.
    const QString staged = ZVNPdfOcrManager::writePastedPdfDataGetPath(data);
    if (staged.isNull()) {
        billsWindow_->beep();
        return;
    }
    const bool added = manager->addPDFAtPathForPayment(staged, selected.first().get());
    // The staged file is temporary and goes whether or not the payment took it, but only after the
    // manager has finished with it.
    QFile::remove(staged);
    if (!added)
        billsWindow_->beep();
    billsWindow_->displayPDFsForPayments(selectedPayments());
}

// Order matters: read the old bytes, remove the page, read the new bytes, then push the undo
// command holding both.
void ZVNBillsWindowCommands::deletePdfPage()
{
    const PaymentList selected = selectedPayments();
    ZVNDocument* binder = document();
    ZVNPdfOcrManager* manager = billsWindow_->pdfOcrManager();
    if (selected.size() != 1 || !binder || !manager)
        return;
    const auto& payment = selected.first();
    const QString path = manager->pdfPathForPayment(payment.get());
    // Must be read before removePageOfPayment changes the file; undo can restore nothing else.
    const QByteArray before = billsCommandsFileBytes(path);
    const auto pages = PdfPages::fromData(before);
    if (!pages) {
        billsWindow_->beep();
        return;
    }
    // Taking the only page would leave a PDF without pages, so the whole bill is deleted through
    // its own command.
    if (pages->pageCount() < 2) {
        billsWindow_->deleteBillsPdf();
        return;
    }
    // The page shown when the window shows this bill, else the first.
    const int shown = billsWindow_->pdfPath() == path ? billsWindow_->currentPage() : 0;
    // Pages count from 0. A window still at page 4 of a bill that now has 3 pages gives 2, the
    // last page.
    const int page = std::clamp(shown, 0, pages->pageCount() - 1);
    if (!manager->removePageOfPayment(payment.get(), page)) {
        billsWindow_->beep();
        return;
    }
    // The second read of the path happens after the removal and gives the bytes for redo. Pushing
    // also drops any commands that had been undone, as QUndoStack does.
    binder->undoStack().push(
        new BillsCommandsPageCommand(*this, *binder, payment, before, billsCommandsFileBytes(path)));
    billsWindow_->displayPDFForPayment(payment);
    billsWindow_->firstPage();
}

QString ZVNBillsWindowCommands::desktopFileNameForPayment(const Payment& payment, const QString& folder)
{
    const QString name = payment.benName().trimmed();
    const QString date = payment.dateString();
    // Both values go into one arg call, so a beneficiary name that itself contains "%2" is not
    // filled in with the date.
    QString fileName = QStringLiteral("%1 (%2).pdf")
                           .arg(name.isEmpty() ? QStringLiteral("?") : name, date.isEmpty() ? QStringLiteral("?") : date);
    // Done before the last path component is taken, or a slash in the name would cut off
    // everything before it. "A/B" without a date goes on as "A|B (?).pdf".
    fileName.replace(QLatin1Char('/'), QLatin1Char('|'));
    fileName = plainLastPathComponent(fileName);
    // A name the rules leave empty, or one that names a folder, becomes a plain one.
    if (fileName.isEmpty() || fileName.startsWith(QLatin1Char('.')) || !isPlainFileName(fileName))
        fileName = QStringLiteral("Bill.pdf");
    // Uniqueness comes last because the fallback name can collide too, for instance when several
    // bills end up as "Bill.pdf".
    return uniqueFileNameInFolder(fileName, folder);
}

// Writes copies and leaves the attached bills in place. Each payment is handled on its own, so one
// failure is reported and the loop goes on.
void ZVNBillsWindowCommands::movePdfsToDesktop()
{
    const ZVNPdfOcrManager* manager = billsWindow_->pdfOcrManager();
    const QString desktop = desktopPath();
    if (!manager || desktop.isEmpty())
        return;
    QDir().mkpath(desktop);
    for (const auto& payment : selectedPayments()) {
        const QString path = manager->pdfPathForPayment(payment.get());
        // A payment without a bill is no error and is passed over without a report.
        if (path.isNull() || !QFileInfo::exists(path))
            continue;
        auto bill = ZVNPDFDocument::open(path);
        QString error;
        if (bill) {
            bill->setStampTextOnEveryPage(payment->stampText());
            // The name is chosen inside the loop, after earlier copies have been written, so two
            // payments with the same beneficiary and date get different files.
            const QString target = QDir(desktop).filePath(desktopFileNameForPayment(*payment, desktop));
            if (bill->writeWithStamps(target, &error))
                continue;
        }
        // Reached both when the bill does not open and when the stamped copy cannot be written.
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            QStringLiteral("Zolvan could not move the PDF file to the Desktop"),
            "-[ZVNWindowController movePdfsToDesktop:]");
    }
}
