/*
 * Puts page setup and two print commands into the File menu and carries them out for whatever tab
 * the main window shows. Apart from the e-documents tab, which runs its own command, a print
 * command collects its pages first, beeps when there are none, asks for a printer through
 * choosePrinter and then draws. Orders and statements are drawn in one go; the payments table is
 * drawn a few pages per turn of the event loop, with its state in tableJob_ from printWindow until
 * finishTablePrint. The printer and page setup are kept in the binder's document preferences, and
 * applyPageSetup reads back the map that pageSetupOf writes.
 */
#include "mainwindow/ui/ZVNPrintCommands.h"

#include "bills/ZVNBankEntriesPrintController.h"
#include "bills/ZVNPrintController.h"
#include "bills/ZVNWindowPrinting.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocPrefs.h"
#include "binder/ZVNDocument.h"
#include "foundation/DateHelpers.h"
#include "foundation/Localization.h"
#include "mainwindow/PaymentsTableModel.h"
#include "mainwindow/ZVNInterfacePersistence.h"
#include "mainwindow/ZVNMenuRegistry.h"
#include "mainwindow/ZVNTabViewController5.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNEDocumentsView.h"
#include "mainwindow/ui/ZVNMainMenuBar.h"
#include "mainwindow/ui/ZVNMyAccountsAbstractsView.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/PaymentsOrder.h"
#include "panes/ArchiveDrawerController.h"
#include "panes/ui/ArchiveDrawerView.h"
#include "paymentfiles/ZVNPaymentsParser.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <map>

namespace {

QString printCommandsText(const char* key)
{
    return localizedStringFromTable(QStringLiteral("LocalizedPrinting"), QString::fromLatin1(key));
}

// Paper without margins, A4 upright for orders and lying for tables.
void printCommandsPaper(QPrinter& printer, bool landscape)
{
    // The size is given upright in points for both cases; the orientation set next turns it.
    // ExactMatch keeps Qt from swapping it for a standard size that is merely close.
    printer.setPageSize(
        QPageSize(QSizeF(595, 842), QPageSize::Point, QStringLiteral("A4"), QPageSize::ExactMatch));
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // Full page mode has to come before the margins: in the standard mode Qt refuses margins
    // smaller than the printer's own minimum, so the zeros would not be taken.
    printer.setFullPage(true);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
}

// Null when the window has no such drawer, and each caller has its own answer for that case.
ArchiveDrawerController* printCommandsPane(const ZVNWindowController& controller)
{
    auto* pane = controller.window().findChild<ArchiveDrawerView*>(QStringLiteral("archiveDrawer"));
    return pane ? &pane->controller() : nullptr;
}

} // namespace

// What a table print needs between two turns of the event loop. The painter is declared after the
// printer it draws on, so it is destroyed before it.
struct ZVNPrintCommands::TableJob
{
    std::unique_ptr<ZVNWindowPrinting> table;
    QPrinter printer{QPrinter::HighResolution};
    QPainter painter;
    // Zero-based index of the next page to draw, and so also the number of pages already drawn.
    int next = 0;
    // A guarded pointer, because the sheet deletes itself when it closes and may be gone before
    // the job is.
    QPointer<QDialog> sheet;
};

// Can be called repeatedly: a second call for the same controller returns the first object, so the
// menu items are registered once. The new object is a child of the controller, which deletes it.
ZVNPrintCommands& ZVNPrintCommands::install(ZVNWindowController& controller)
{
    if (ZVNPrintCommands* existing = of(controller))
        return *existing;
    auto* commands = new ZVNPrintCommands(controller);
    commands->registerItems();
    return *commands;
}

ZVNPrintCommands* ZVNPrintCommands::of(const ZVNWindowController& controller)
{
    // Finds the object by the name its constructor sets; without that name install would create a
    // second one and register the items again.
    return controller.findChild<ZVNPrintCommands*>(QStringLiteral("printCommands"),
                                                   Qt::FindDirectChildrenOnly);
}

ZVNPrintCommands::ZVNPrintCommands(ZVNWindowController& controller)
    : QObject(&controller), controller_(controller)
{
    setObjectName(QStringLiteral("printCommands"));
}

// Defined here, where TableJob is complete, because the unique pointer to it cannot be destroyed
// from a mere declaration.
ZVNPrintCommands::~ZVNPrintCommands() = default;

// The menu bar must exist when install first runs: without it no item is registered, and later
// installs return before reaching this point.
void ZVNPrintCommands::registerItems()
{
    ZVNMainMenuBar* bar = ZVNMainMenuBar::of(controller_);
    if (!bar)
        return;
    struct Row
    {
        const char* action;
        const char* title;
        QKeySequence shortcut;
        void (ZVNPrintCommands::*handler)();
    };
    const Row rows[] = {
        {"runPageLayout:", "menuTitlePageSetup", QKeySequence(), &ZVNPrintCommands::runPageLayout},
        {"printOrders:", "menuTitlePrint", QKeySequence(Qt::CTRL | Qt::Key_P),
         &ZVNPrintCommands::printOrders},
        {"printWindow:", "menuTitlePrintWindow", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P),
         &ZVNPrintCommands::printWindow},
    };
    for (const Row& row : rows) {
        ZVNMenuRegistry::Item item;
        item.menu = ZVNMenuRegistry::fileMenu;
        item.action = QString::fromLatin1(row.action);
        item.title = printCommandsText(row.title);
        item.shortcut = row.shortcut;
        item.group = 45;
        // The member pointer is copied into the lambda, as the row it comes from is gone once this
        // method returns.
        item.handler = [this, handler = row.handler] { (this->*handler)(); };
        bar->registry().registerItem(std::move(item));
    }
}

// One printed list per order the parser makes of the payments still to be done. An order without
// an account name holds payments not validated yet and gets the date and that text as its title;
// the others get the date, the account and the text for validated payments.
QList<std::shared_ptr<ZVNPrintController>> ZVNPrintCommands::ordersNotDoneYet() const
{
    QList<std::shared_ptr<ZVNPrintController>> printed;
    ZVNDocument* document = controller_.document();
    if (!document)
        return printed;
    ZVNPaymentsParser parser;
    parser.setDocumentsName(document->documentNameWithoutExtension());
    parser.setupWithZVNDataForPrintingOrdersNotDoneYet(&document->zvnData());
    // The preference asks for one line while the print controller takes the opposite flag, here
    // and in printedOrder.
    const bool multiLine = !controller_.preferences().wantsOneLinePrinting();
    const QString today = dottedDateString(QDateTime::currentDateTime());
    for (const auto& order : parser.ordersForPrinting()) {
        const QString account = order->myAccountName();
        const QString title =
            account.isEmpty()
                ? QStringLiteral("%1 | %2").arg(today, printCommandsText("notValidatedPaymentsTitelForPrint"))
                : QStringLiteral("%1 | %2 %3")
                      .arg(today, account, printCommandsText("validatedPaymentsTitelForPrint"));
        printed << std::make_shared<ZVNPrintController>(
            order->payments(), document->documentNameWithoutExtension(), title, multiLine);
    }
    return printed;
}

// Without a document the binder name is left empty and the list is still made.
std::shared_ptr<ZVNPrintController> ZVNPrintCommands::printedOrder(const PaymentList& payments,
                                                                   const QString& title) const
{
    ZVNDocument* document = controller_.document();
    return std::make_shared<ZVNPrintController>(
        payments, document ? document->documentNameWithoutExtension() : QString(), title,
        !controller_.preferences().wantsOneLinePrinting());
}

// The archived payments as the list shows them now, so its current filter decides what is printed.
// Empty when the archived view is not a payments table or has no model yet.
PaymentList ZVNPrintCommands::unbarredArchivedPayments() const
{
    PaymentList payments;
    auto* list = qobject_cast<PaymentsTableView*>(controller_.donePaymentsVC());
    if (!list || !list->model())
        return payments;
    for (const auto& payment : list->model()->paymentsDatasourceArray())
        if (payment && !payment->barred())
            payments << payment;
    return payments;
}

// Decides between one list of everything shown and one list per order, account, group or
// beneficiary. In the accounts pane the chosen account decides: none, or "all", means several.
// Elsewhere the number of chosen rows does: two rows give several lists, one row or none gives a
// single list.
bool ZVNPrintCommands::shouldPrintSeveralOrders() const
{
    const ArchiveDrawerController* pane = printCommandsPane(controller_);
    if (!pane)
        return false;
    if (pane->identifierOfCurrentDrawerController() == QLatin1String("archiveDrawerMyAccounts")) {
        const QString account = controller_.interfacePersistence().selectedAccount();
        return account.isEmpty() || account == QLatin1String("all");
    }
    // The pane has one list for every type: several of its rows chosen are several lists to print.
    return pane->selectedArchiveRows(pane->tagOfSelectedArchiveType()).size() > 1;
}

QString ZVNPrintCommands::orderTitleForOrderNumber(qint64 number) const
{
    QString account = QStringLiteral("???");
    QDateTime date = QDateTime::currentDateTime();
    if (ZVNDocument* document = controller_.document()) {
        const std::optional<PaymentList> payments = document->zvnData().paymentsInOrder(number);
        if (payments && !payments->isEmpty() && payments->first()) {
            account = payments->first()->myAccountName();
            date = payments->first()->orderDate();
        }
    }
    return controller_.preferences().wantsOrderNumbersShownInDrawer()
               ? PaymentsOrder::printTitleWithMyAccountNameOrderNumberOrderDate(account, number, date)
               : PaymentsOrder::printTitleWithMyAccountNameOrderDate(account, date);
}

QString ZVNPrintCommands::archivesPrintTitle() const
{
    const ArchiveDrawerController* pane = printCommandsPane(controller_);
    if (!pane)
        return printCommandsText("titleAllArchivesForPrint");
    // The tag selects which kind of archive the chosen element belongs to: a name for 1 and 3, an
    // order number for the tags that reach the default. Tag 4 takes its account from the saved
    // interface state instead of the pane.
    const int type = pane->tagOfSelectedArchiveType();
    const QVariant chosen = pane->currentElement();
    switch (type) {
    case 0:
        return printCommandsText("titleAllArchivesForPrint");
    case 1:
        return chosen.isValid() ? chosen.toString() : printCommandsText("titleBeneficiariesForPrint");
    case 3:
        return chosen.isValid() ? chosen.toString() : printCommandsText("titleGroupsForPrint");
    case 4: {
        const QString account = controller_.interfacePersistence().selectedAccount();
        return account.isEmpty() || account == QLatin1String("all")
                   ? printCommandsText("titleMyAccountsForPrint")
                   : account;
    }
    default:
        return chosen.isValid() ? orderTitleForOrderNumber(chosen.toLongLong())
                                : printCommandsText("titleOrdersForPrint");
    }
}

// Splits the payments by the key that the pane sorts them under. An identifier other than these
// three, such as that of the orders pane, gives an empty list. With groups, a payment can land in
// several lists: a beneficiary in groups A and B has its payment printed under A and again under
// B.
QList<std::pair<QString, PaymentList>> ZVNPrintCommands::archivedPaymentsByKey(const PaymentList& payments,
                                                                               const QString& paneIdentifier,
                                                                               const ZVNData& data)
{
    // The map also gives the printing order. QString compares by character code and not by
    // language, so "Zug" comes before "alpha".
    std::map<QString, PaymentList> groups;
    const bool byAccount = paneIdentifier == QLatin1String("archiveDrawerMyAccounts");
    const bool byGroup = paneIdentifier == QLatin1String("archiveDrawerGroups");
    const bool byBeneficiary = paneIdentifier == QLatin1String("archiveDrawerBeneficiaries");
    if (!byAccount && !byGroup && !byBeneficiary)
        return {};
    for (const auto& payment : payments) {
        if (!payment)
            continue;
        QStringList keys;
        if (byAccount)
            keys << payment->myAccountName();
        else if (byBeneficiary)
            keys << payment->beneficiary();
        else if (payment->beneficiary().isEmpty())
            keys << QString(); // no beneficiary, so no group either: left out
        else {
            // A beneficiary in no group goes under the name for unfiled ones, so its payments are
            // still printed.
            keys = data.groupNamesForBeneficiary(payment->beneficiary());
            if (keys.isEmpty())
                keys << localizedUnfiledGroupName();
        }
        keys.removeDuplicates();
        // The list shows a payment once for each chosen group that holds it; each group prints it once.
        for (const QString& key : std::as_const(keys))
            if (!key.isEmpty() && !groups[key].contains(payment))
                groups[key] << payment;
    }
    QList<std::pair<QString, PaymentList>> sorted;
    for (auto& [key, group] : groups)
        if (!group.isEmpty())
            sorted.append({key, group});
    return sorted;
}

// An empty result makes printOrders beep. That is the case for a missing document, a locked binder
// and any tab other than the current and archived payments.
QList<std::shared_ptr<ZVNPrintController>> ZVNPrintCommands::ordersToPrint() const
{
    if (!controller_.document() || controller_.isBinderLocked())
        return {};
    if (controller_.isCurrentPaymentsViewSelected())
        return ordersNotDoneYet();
    if (!controller_.isArchivesPaymentsViewSelected())
        return {};
    const PaymentList payments = unbarredArchivedPayments();
    const ArchiveDrawerController* pane = printCommandsPane(controller_);
    // Without a pane the identifier has no effect, since shouldPrintSeveralOrders is then false
    // and the single list is returned below.
    const QString identifier =
        pane ? pane->identifierOfCurrentDrawerController() : QStringLiteral("archiveDrawerOrders");
    QList<std::shared_ptr<ZVNPrintController>> printed;
    if (!shouldPrintSeveralOrders()) {
        printed << printedOrder(payments, archivesPrintTitle());
        return printed;
    }
    if (identifier == QLatin1String("archiveDrawerOrders")) {
        // The shown payments serve only to find out which orders are meant, each number once and
        // ascending: 12, 7, 12 gives 7, 12. Payments without an order number contribute nothing.
        QList<qint64> numbers;
        for (const auto& payment : payments)
            if (payment && payment->orderNumber() && !numbers.contains(*payment->orderNumber()))
                numbers << *payment->orderNumber();
        std::sort(numbers.begin(), numbers.end());
        for (qint64 number : std::as_const(numbers)) {
            // The order is fetched whole from the binder, so payments of it that the list does not
            // show are printed too. Barred ones come back with it and must be removed again.
            PaymentList order =
                controller_.document()->zvnData().paymentsInOrder(number).value_or(PaymentList());
            order.removeIf(
                [](const std::shared_ptr<Payment>& payment) { return !payment || payment->barred(); });
            printed << printedOrder(order, orderTitleForOrderNumber(number));
        }
        return printed;
    }
    for (const auto& [key, group] :
         archivedPaymentsByKey(payments, identifier, controller_.document()->zvnData()))
        printed << printedOrder(group, key);
    return printed;
}

// Builds the printable table from the columns, widths, row height and payments of the list on
// screen. Null when the current view is not inside a payments list, which printWindow answers with
// a beep.
std::unique_ptr<ZVNWindowPrinting> ZVNPrintCommands::shownTable() const
{
    auto* view = qobject_cast<QTableView*>(controller_.currentTableViewWidget());
    PaymentsTableView* list = nullptr;
    // The table view sits somewhere inside its payments list, so the search climbs the parents
    // until the list is met. It starts at the view itself and does not run at all when there is
    // none.
    for (QWidget* up = view; up && !list; up = up->parentWidget())
        list = qobject_cast<PaymentsTableView*>(up);
    if (!view || !list || !list->model())
        return nullptr;
    QList<ZVNWindowPrinting::Column> columns;
    for (const PaymentColumn& column : list->currentColumns())
        columns << ZVNWindowPrinting::Column{column.identifier, column.width};
    PaymentList payments;
    for (const auto& payment : list->model()->paymentsDatasourceArray())
        if (payment && !payment->barred())
            payments << payment;
    const bool current = list->model()->isCurrentPayments();
    const QString title = current ? printCommandsText("titleCurrentForPrint") : archivesPrintTitle();
    return std::make_unique<ZVNWindowPrinting>(
        ZVNWindowPrinting::snapshot(columns, payments, view->verticalHeader()->defaultSectionSize(), title));
}

// Prepares the printer, lets the user choose and returns false on cancel. The map handed to
// applyPageSetup holds the printer name alone, so stored paper, orientation and margins have no
// effect here.
bool ZVNPrintCommands::choosePrinter(QPrinter& printer, bool landscape)
{
    // The paper is fixed by what is printed; the binder's page setup chooses the printer.
    if (const auto setup = storedPageSetup())
        applyPageSetup(printer, {{QStringLiteral("printerName"), setup->value(QStringLiteral("printerName"))}});
    // Set after the printer name, so that the paper is applied to the printer the job will go to.
    printCommandsPaper(printer, landscape);
    bool chosen = false;
    // A chooser that has been set takes the place of the dialog and gives the same yes or no.
    if (chooser_) {
        chosen = chooser_(printer);
    } else {
        QPrintDialog dialog(&printer, &controller_.window());
        chosen = dialog.exec() == QDialog::Accepted;
    }
    // The printer chosen for the job is kept for the next one; the paper stays the page setup's.
    if (chosen && printer.outputFormat() == QPrinter::NativeFormat) {
        // Reached for a real printer only; output to a PDF file leaves the stored name alone.
        // Starting from the stored map keeps its paper, orientation and margins while the name is
        // replaced.
        QVariantMap setup = storedPageSetup().value_or(QVariantMap());
        if (setup.value(QStringLiteral("printerName")).toString() != printer.printerName()) {
            setup.insert(QStringLiteral("printerName"), printer.printerName());
            // The binder is changed but not saved here, unlike after a page setup.
            storePageSetup(setup, false);
        }
    }
    return chosen;
}

void ZVNPrintCommands::printOrders()
{
    // The e-documents tab prints the selected documents as its own Print item does.
    if (controller_.selectedTabIdentifier() == ZVNTabViewController5::eDocumentsIdentifier()) {
        if (auto* view = qobject_cast<ZVNEDocumentsView*>(controller_.eDocumentsVC()))
            view->printEDocuments();
        return;
    }
    // The statements tab prints its listed entries as a statement.
    if (controller_.selectedTabIdentifier() == ZVNTabViewController5::accountsAbstractsIdentifier()) {
        auto* view = qobject_cast<ZVNMyAccountsAbstractsView*>(
            controller_.viewControllerForIdentifier(ZVNTabViewController5::accountsAbstractsIdentifier()));
        const std::unique_ptr<ZVNBankEntriesPrintController> statement = view ? view->printController() : nullptr;
        // Checked before the printer is asked for, so that nobody chooses a printer for an empty
        // statement.
        if (!statement || statement->numberOfPages() == 0) {
            QApplication::beep();
            return;
        }
        QPrinter printer(QPrinter::HighResolution);
        if (!choosePrinter(printer, false))
            return;
        QPainter painter;
        if (painter.begin(&printer)) {
            statement->drawPages(painter, printer);
            painter.end();
        }
        return;
    }
    const auto orders = ordersToPrint();
    if (orders.isEmpty()) {
        QApplication::beep();
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    if (!choosePrinter(printer, false))
        return;
    ZVNPrintController::drawJobs(orders, printer);
}

// Starts a table print and returns before any page is drawn; the result arrives later through
// printWindowFinished. An empty table and a cancelled printer choice end without that signal.
void ZVNPrintCommands::printWindow()
{
    if (tableJob_)
        return; // one table print at a time; its sheet holds the window meanwhile
    // Taken before the printer dialog opens, so the print shows the list as it was when the
    // command was given.
    std::unique_ptr<ZVNWindowPrinting> table = shownTable();
    if (!table || table->pageCount() == 0) {
        QApplication::beep();
        return;
    }
    // The job stays local until painting has begun. Each early return drops it and leaves
    // tableJob_ empty, so the next print is not blocked.
    auto job = std::make_unique<TableJob>();
    if (!choosePrinter(job->printer, true))
        return;
    if (!job->painter.begin(&job->printer)) {
        emit printWindowFinished(false);
        return;
    }
    job->table = std::move(table);
    auto* sheet = new QDialog(&controller_.window(), Qt::Sheet);
    sheet->setObjectName(QStringLiteral("windowPrintingWaitSheet"));
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(sheet);
    auto* text = new QLabel(printCommandsText("printingWaitSheetText"), sheet);
    layout->addWidget(text);
    auto* spinner = new QProgressBar(sheet);
    spinner->setObjectName(QStringLiteral("windowPrintingSpinner"));
    spinner->setRange(0, 0); // busy: it turns while the pages are drawn
    spinner->setTextVisible(false);
    spinner->setMinimumWidth(360);
    layout->addWidget(spinner);
    // Escape closes no part of a print job half drawn.
    sheet->installEventFilter(this);
    job->sheet = sheet;
    // Must be set before the timer fires and before the sheet takes keys: drawing and the Escape
    // filter both do nothing without a job.
    tableJob_ = std::move(job);
    sheet->open();
    // A zero timer returns to the event loop first, so the sheet can appear before the first pages
    // hold up the thread.
    QTimer::singleShot(0, this, &ZVNPrintCommands::drawNextTablePages);
}

QWidget* ZVNPrintCommands::windowPrintingWaitSheet() const
{
    return tableJob_ ? tableJob_->sheet.data() : nullptr;
}

// Swallows Escape on the wait sheet before QDialog sees it, as QDialog would close on it. Other
// keys and events pass through.
bool ZVNPrintCommands::eventFilter(QObject* watched, QEvent* event)
{
    if (tableJob_ && watched == tableJob_->sheet && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        return true;
    return QObject::eventFilter(watched, event);
}

// Draws at most pagesPerTurn pages, then queues itself again so the spinner can move. Were that
// limit 3, a table of 7 pages would take turns of 3, 3 and 1.
void ZVNPrintCommands::drawNextTablePages()
{
    if (!tableJob_)
        return;
    TableJob& job = *tableJob_;
    const int pages = job.table->pageCount();
    // Pages are drawn in points, 72 to the inch. At 600 dots per inch the factor is 600 / 72,
    // about 8.33, so a width of 595 points covers about 4958 dots.
    const double scaleX = job.printer.logicalDpiX() / 72.0;
    const double scaleY = job.printer.logicalDpiY() / 72.0;
    for (int drawn = 0; drawn < pagesPerTurn && job.next < pages; ++drawn, ++job.next) {
        // Beginning the painter has already opened the first page, so a new one is asked for from
        // the second on. A failure here ends the whole print.
        if (job.next > 0 && !job.printer.newPage()) {
            finishTablePrint(false);
            return;
        }
        // Saved and restored around each page, otherwise the scale would multiply from one page to
        // the next.
        job.painter.save();
        job.painter.scale(scaleX, scaleY);
        job.table->drawPage(job.painter, job.next);
        job.painter.restore();
    }
    if (job.next < pages) {
        QTimer::singleShot(0, this, &ZVNPrintCommands::drawNextTablePages);
        return;
    }
    // Ending the painter is what completes the print job, so its result decides success. The call
    // destroys the job, and the reference to it must not be used afterwards.
    finishTablePrint(job.painter.end());
}

void ZVNPrintCommands::finishTablePrint(bool printed)
{
    // Moved out of the member first, so that tableJob_ is already empty when the sheet closes and
    // the signal goes out; a receiver can then start another print.
    std::unique_ptr<TableJob> job = std::move(tableJob_);
    // Still active when a new page failed; after a complete print it has already ended.
    if (job->painter.isActive())
        job->painter.end();
    if (job->sheet)
        job->sheet->close();
    // The shown list is drawn again as it stands now.
    controller_.updateTableViews();
    emit printWindowFinished(printed);
}

// Begins with upright A4, lays the binder's stored setup over it and shows the result for editing.
// Unlike choosePrinter it applies the whole setup.
void ZVNPrintCommands::runPageLayout()
{
    QPrinter printer(QPrinter::HighResolution);
    printCommandsPaper(printer, false);
    // Back to the standard mode, where Qt holds margins to the printer's minimum; the stored
    // margins applied next are subject to that.
    printer.setFullPage(false);
    if (const auto setup = storedPageSetup())
        applyPageSetup(printer, *setup);
    bool accepted = false;
    if (pageSetupChooser_) {
        accepted = pageSetupChooser_(printer);
    } else {
        QPageSetupDialog dialog(&printer, &controller_.window());
        accepted = dialog.exec() == QDialog::Accepted;
    }
    // Kept with the binder, which is written at once as after every page setup.
    if (accepted)
        storePageSetup(pageSetupOf(printer), true);
}

// No value when there is no document or it has no preferences; callers then keep the printer as
// they prepared it.
std::optional<QVariantMap> ZVNPrintCommands::storedPageSetup() const
{
    const ZVNDocument* document = controller_.document();
    if (!document || !document->zvnData().docPrefs())
        return std::nullopt;
    return document->zvnData().docPrefs()->pageSetup();
}

// Does nothing without a document or its preferences. The map replaces the stored one as a whole,
// so callers pass a complete one.
void ZVNPrintCommands::storePageSetup(const QVariantMap& setup, bool save)
{
    ZVNDocument* document = controller_.document();
    if (!document || !document->zvnData().docPrefs())
        return;
    document->zvnData().docPrefs()->setPageSetup(setup);
    if (save)
        document->saveDocument();
}

// The stored form: printer name, Qt's key for the paper such as "A4", 1 for landscape or 0 for
// portrait, and the margins in points in the order left, top, right, bottom. applyPageSetup
// depends on these keys and this order.
QVariantMap ZVNPrintCommands::pageSetupOf(const QPrinter& printer)
{
    const QPageLayout layout = printer.pageLayout();
    const QMarginsF margins = layout.margins(QPageLayout::Point);
    return {{QStringLiteral("printerName"), printer.printerName()},
            {QStringLiteral("paper"), QPageSize::key(layout.pageSize().id())},
            {QStringLiteral("orientation"), layout.orientation() == QPageLayout::Landscape ? 1 : 0},
            {QStringLiteral("margins"),
             QVariantList{margins.left(), margins.top(), margins.right(), margins.bottom()}}};
}

// Each entry is applied on its own, and a missing or unusable one leaves that part of the printer
// unchanged. Paper and orientation come before the margins, because the largest margins Qt accepts
// depend on the page.
void ZVNPrintCommands::applyPageSetup(QPrinter& printer, const QVariantMap& setup)
{
    // A printer of another computer (the binder may be opened elsewhere) is not forced on this one.
    const QString name = setup.value(QStringLiteral("printerName")).toString();
    if (!name.isEmpty() && QPrinterInfo::availablePrinterNames().contains(name))
        printer.setPrinterName(name);
    const QString paper = setup.value(QStringLiteral("paper")).toString();
    // Goes through the page size numbers to find the one whose key was stored. An empty key skips
    // the search; an unknown key or a custom size matches nothing and keeps the present paper.
    for (int id = 0; !paper.isEmpty() && id <= int(QPageSize::LastPageSize); ++id) {
        const auto size = QPageSize::PageSizeId(id);
        if (size != QPageSize::Custom && QPageSize::key(size) == paper) {
            printer.setPageSize(QPageSize(size));
            break;
        }
    }
    // Tested for presence because a missing value would read as 0 and turn the page upright.
    if (setup.contains(QStringLiteral("orientation")))
        printer.setPageOrientation(setup.value(QStringLiteral("orientation")).toInt() == 1 ? QPageLayout::Landscape
                                                                                             : QPageLayout::Portrait);
    const QVariantList margins = setup.value(QStringLiteral("margins")).toList();
    // The four margins are taken together or not at all: 20, 20, 20, 250 is refused because of the
    // last value, and the printer keeps the margins it had.
    if (margins.size() == 4) {
        double values[4] = {};
        bool sane = true;
        for (int i = 0; i < 4; ++i) {
            bool ok = false;
            values[i] = margins.at(i).toDouble(&ok);
            // Never more than a third of an A4 page's width: anything else is a damaged value.
            sane = sane && ok && std::isfinite(values[i]) && values[i] >= 0 && values[i] <= 200;
        }
        if (sane)
            printer.setPageMargins(QMarginsF(values[0], values[1], values[2], values[3]), QPageLayout::Point);
    }
}
