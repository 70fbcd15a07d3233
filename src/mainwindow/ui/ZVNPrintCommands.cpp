#include "mainwindow/ui/ZVNPrintCommands.h"

#include "bills/ZVNPrintController.h"
#include "bills/ZVNWindowPrinting.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "foundation/DateHelpers.h"
#include "foundation/Localization.h"
#include "mainwindow/PaymentsTableModel.h"
#include "mainwindow/ZVNMenuRegistry.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNMainMenuBar.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/PaymentsOrder.h"
#include "paymentfiles/ZVNPaymentsParser.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QApplication>
#include <QHeaderView>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTableView>

namespace {

QString printCommandsText(const char* key)
{
    return localizedStringFromTable(QStringLiteral("LocalizedPrinting"), QString::fromLatin1(key));
}

// Paper without margins, A4 upright for orders and lying for tables.
void printCommandsPaper(QPrinter& printer, bool landscape)
{
    printer.setPageSize(
        QPageSize(QSizeF(595, 842), QPageSize::Point, QStringLiteral("A4"), QPageSize::ExactMatch));
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setFullPage(true);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
}

} // namespace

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
    return controller.findChild<ZVNPrintCommands*>(QStringLiteral("printCommands"),
                                                   Qt::FindDirectChildrenOnly);
}

ZVNPrintCommands::ZVNPrintCommands(ZVNWindowController& controller)
    : QObject(&controller), controller_(controller)
{
    setObjectName(QStringLiteral("printCommands"));
}

ZVNPrintCommands::~ZVNPrintCommands() = default;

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
        item.handler = [this, handler = row.handler] { (this->*handler)(); };
        bar->registry().registerItem(std::move(item));
    }
}

QList<std::shared_ptr<ZVNPrintController>> ZVNPrintCommands::ordersNotDoneYet() const
{
    QList<std::shared_ptr<ZVNPrintController>> printed;
    ZVNDocument* document = controller_.document();
    if (!document)
        return printed;
    ZVNPaymentsParser parser;
    parser.setupWithZVNDataForPrintingOrdersNotDoneYet(&document->zvnData());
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

std::unique_ptr<ZVNWindowPrinting> ZVNPrintCommands::shownTable() const
{
    auto* view = qobject_cast<QTableView*>(controller_.currentTableViewWidget());
    PaymentsTableView* list = nullptr;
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
    const QString title = printCommandsText(current ? "titleCurrentForPrint" : "titleAllArchivesForPrint");
    return std::make_unique<ZVNWindowPrinting>(
        ZVNWindowPrinting::snapshot(columns, payments, view->verticalHeader()->defaultSectionSize(), title));
}

bool ZVNPrintCommands::choosePrinter(QPrinter& printer, bool landscape)
{
    // The paper is fixed by what is printed; the page setup chooses the printer.
    if (pageSetup_)
        printer.setPrinterName(pageSetup_->printerName());
    printCommandsPaper(printer, landscape);
    if (chooser_)
        return chooser_(printer);
    QPrintDialog dialog(&printer, &controller_.window());
    return dialog.exec() == QDialog::Accepted;
}

void ZVNPrintCommands::printOrders()
{
    const auto orders = ordersNotDoneYet();
    if (orders.isEmpty()) {
        QApplication::beep();
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    if (!choosePrinter(printer, false))
        return;
    QPainter painter;
    if (!painter.begin(&printer))
        return;
    for (qsizetype i = 0; i < orders.size(); ++i) {
        if (i > 0)
            printer.newPage();
        orders[i]->drawPages(painter, printer);
    }
    painter.end();
}

void ZVNPrintCommands::printWindow()
{
    std::unique_ptr<ZVNWindowPrinting> table = shownTable();
    if (!table || table->pageCount() == 0) {
        QApplication::beep();
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    if (!choosePrinter(printer, true))
        return;
    QPainter painter;
    if (!painter.begin(&printer))
        return;
    table->drawPages(painter, printer);
    painter.end();
}

void ZVNPrintCommands::runPageLayout()
{
    if (!pageSetup_) {
        pageSetup_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printCommandsPaper(*pageSetup_, false);
    }
    QPageSetupDialog dialog(pageSetup_.get(), &controller_.window());
    dialog.exec();
}
