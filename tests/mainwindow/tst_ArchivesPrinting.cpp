// Print on the archives tab: the pane's choice decides what is printed. One order, or the shown payments
// under the pane's title, print as one list; several orders print one list each by ascending number; own
// accounts with none chosen, several groups or several beneficiaries print one list per account, group or
// beneficiary. The grouping alone as a table, then each choice through the real window off-screen: picked
// with the pane's selector and list, printed by the File menu's item (once by Ctrl+P) to a PDF file that
// poppler reads back.
#include "PdfTestFiles.h"
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "foundation/Localization.h"
#include "mainwindow/PaymentsTableModel.h"
#include "mainwindow/ZVNInterfacePersistence.h"
#include "mainwindow/ZVNMenuRegistry.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNMainMenuBar.h"
#include "mainwindow/ui/ZVNPrintCommands.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/BenGroup.h"
#include "model/MyAccount.h"
#include "model/kinds/PaymentQRMANUAL.h"
#include "panes/ArchiveDrawerController.h"
#include "panes/ui/ArchiveDrawerView.h"
#include "panes/ui/ZVNSelectionsButtonViewInArchives.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QAction>
#include <QDir>
#include <QItemSelectionModel>
#include <QListView>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One table row per test payment. The texts are plain pointers that are read while the payment is
// built, so a row made on the fly needs its strings alive only until printedArchivePayment
// returns. An order of 0 marks a payment that belongs to no order.
struct PrintedArchiveRow
{
    const char* name;
    qint64 order;
    const char* date;
    const char* amount;
    const char* account;
};

// Orders 1 and 2 of 2024, order 3 of 2025; "Open" is a current payment and never printed here.
const PrintedArchiveRow printedArchiveRows[] = {
    {"Rent", 1, "2024-01-15", "120.00", "Main"},  {"Shop", 1, "2024-03-20", "1200.00", "Savings"},
    {"Garage", 2, "2024-05-02", "12.00", "Main"}, {"Memo", 2, "2024-06-01", "5.00", "Main"},
    {"Stamp", 3, "2025-02-20", "15.03", "Main"},  {"Open", 0, "2024-01-15", "99.00", "Main"},
};

// Builds a payment from a row, copying its texts. Every payment is dated at noon, and one with an
// order gets an order date one hour earlier, still on the same day: Garage, dated 2024-05-02
// 12:00, is ordered at 11:00, which is where the title "order of 02.05.2024" gets its day.
std::shared_ptr<Payment> printedArchivePayment(const PrintedArchiveRow& row)
{
    auto payment = Entry::create<PaymentQRMANUAL>();
    payment->setBeneficiary(QString::fromLatin1(row.name));
    payment->setBenName(QString::fromLatin1(row.name));
    payment->setOrderNumber(row.order);
    payment->setDate(QDateTime(QDate::fromString(QString::fromLatin1(row.date), Qt::ISODate), QTime(12, 0)));
    payment->setAmount(Decimal::fromString(QString::fromLatin1(row.amount)).value());
    payment->setCurrency(QStringLiteral("CHF"));
    payment->setMyCurrency(QStringLiteral("CHF"));
    payment->setMyAccountName(QString::fromLatin1(row.account));
    // An open payment keeps whatever order date it was created with, since order number 0 names no
    // order.
    if (row.order > 0)
        payment->setOrderDate(payment->date().addSecs(-3600));
    return payment;
}

// Own accounts Main and Savings; groups Home (Rent, Shop) and Family (Rent); Garage, Memo and Stamp are
// remembered in no group.
void fillPrintedArchives(ZVNData& data)
{
    for (const char* name : {"Main", "Savings"}) {
        auto account = MyAccount::create();
        account->setMyAccountName(QString::fromLatin1(name));
        data.allMyAccounts().append(account);
    }
    data.indexMyAccounts(data.allMyAccounts());
    PaymentList payments;
    for (const auto& row : printedArchiveRows)
        payments.append(printedArchivePayment(row));
    data.setAllPayments(payments);
    // Covers the first five rows, Rent to Stamp, and stops before Open, which is thus never
    // remembered as a beneficiary. The bound follows the order of printedArchiveRows: a row
    // inserted before Open has to raise it.
    for (int i = 0; i < 5; ++i)
        data.addToBeneficiaries(payments.at(i));
    for (const char* name : {"Home", "Family"}) {
        auto group = std::make_shared<BenGroup>();
        group->setGroupName(QString::fromLatin1(name));
        data.addBenGroup(group);
    }
    data.moveBeneficiaryIntoBenGroup(data.beneficiaryWithName(QStringLiteral("Rent")),
                                     QStringLiteral("Home"));
    data.moveBeneficiaryIntoBenGroup(data.beneficiaryWithName(QStringLiteral("Shop")),
                                     QStringLiteral("Home"));
    // Rent was already put into Home above and is expected in both groups afterwards, so this call
    // adds a membership and does not end the first one.
    data.moveBeneficiaryIntoBenGroup(data.beneficiaryWithName(QStringLiteral("Rent")),
                                     QStringLiteral("Family"));
}

// The printed lists' titles in the order the text shows them; each title is searched after the last.
bool printedInOrder(const QString& text, const QStringList& titles, QString* why)
{
    qsizetype from = 0;
    for (const QString& title : titles) {
        const qsizetype at = text.indexOf(title, from);
        if (at < 0) {
            *why = QStringLiteral("\"%1\" missing after offset %2 in\n%3").arg(title).arg(from).arg(text);
            return false;
        }
        from = at + title.size();
    }
    return true;
}

} // namespace

// Qt Test runs the private slots and calls a slot once per row of the slot named like it with
// _data. Each row builds its own folder and document, so no choice or payment carries over to the
// next.
class ArchivesPrinting : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this slot by its name once before the others, so the isolation is in place
    // before any document, preferences or window of this class is created.
    void initTestCase() { zvtest::isolatedRoot(); }

    // Here Open is expected among the results, unlike in the printing rows: the grouping takes
    // whatever payments it is handed and does not sort out unordered ones. Keys come in ascending
    // order with the unfiled group last, and names within a key keep the order of the input.
    void groupedByThePanesKey_data()
    {
        QTest::addColumn<QString>("pane");
        QTest::addColumn<QStringList>("expected"); // "key: names" in the order printed

        QTest::newRow("own accounts")
            << "archiveDrawerMyAccounts" << QStringList{"Main: Rent Garage Memo Stamp Open", "Savings: Shop"};
        // Rent is in both groups; Garage, Memo, Stamp and Open in none; the nameless payment is left out.
        QTest::newRow("groups") << "archiveDrawerGroups"
                                << QStringList{"Family: Rent", "Home: Rent Shop",
                                               localizedUnfiledGroupName() + ": Garage Memo Stamp Open"};
        QTest::newRow("beneficiaries")
            << "archiveDrawerBeneficiaries" << QStringList{"Garage: Garage", "Memo: Memo", "Open: Open",
                                                           "Rent: Rent",     "Shop: Shop", "Stamp: Stamp"};
        QTest::newRow("orders are not grouped by a key") << "archiveDrawerOrders" << QStringList{};
    }
    // Calls the grouping directly, without a window, and flattens its result into strings, so that
    // a single comparison checks the keys, their order and the order of payments under each key.
    void groupedByThePanesKey()
    {
        QFETCH(QString, pane);
        QFETCH(QStringList, expected);
        QTemporaryDir folder;
        ZVNDocument document;
        document.setFileURL(folder.filePath(QStringLiteral("Home.ZVda")));
        fillPrintedArchives(document.zvnData());
        PaymentList payments = document.zvnData().allPayments();
        // Both name and account are empty, so this payment has no key for accounts or
        // beneficiaries, and it must not land in the unfiled group either.
        auto nameless = printedArchivePayment({"", 4, "2024-07-01", "1.00", ""});
        payments.append(nameless);
        // The archived list shows a payment once per chosen group holding it: it is grouped once all the
        // same.
        payments.append(payments.first());
        QStringList grouped;
        for (const auto& [key, group] :
             ZVNPrintCommands::archivedPaymentsByKey(payments, pane, document.zvnData())) {
            QStringList names;
            for (const auto& payment : group)
                names << payment->beneficiary();
            // Gives for example "Home: Rent Shop", the form used in the expected column.
            grouped << key + QStringLiteral(": ") + names.join(QLatin1Char(' '));
        }
        QCOMPARE(grouped, expected);
    }

    // The pane's type and rows chosen as the user does; Print writes the lists in the order given.
    void printByThePanesChoice_data()
    {
        QTest::addColumn<int>("tag");           // the selector's archive type
        QTest::addColumn<QStringList>("rows");  // the pane's rows picked, by their text's start
        QTest::addColumn<QStringList>("lists"); // the texts printed, in this order
        QTest::addColumn<QStringList>("absent");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QStringList>("counts"); // "name=n": lines printed with the name

        QTest::newRow("all payments: one list")
            << 0 << QStringList{}
            << QStringList{"Archived payments", "Rent", "Shop", "Garage", "Memo", "Stamp", "Page 1/1"}
            << QStringList{"Open"} << 1 << QStringList{"Rent=1"};
        // The order holds Garage of 2 May and Memo of 1 June, and the title carries the earlier of
        // the two dates.
        QTest::newRow("one order") << 2 << QStringList{"02.05.2024"}
                                   << QStringList{"Main – order of 02.05.2024", "Garage", "Memo", "Page 1/1"}
                                   << QStringList{"Rent", "Stamp"} << 1 << QStringList{"Garage=1"};
        // The rows are picked with the later order first, so click order cannot pass for number
        // order. The test body compares this row's name literally to decide on the key chord;
        // renaming it only here would leave Ctrl+P untested.
        QTest::newRow("two orders, the lower number first")
            << 2 << QStringList{"02.05.2024", "15.01.2024"}
            << QStringList{"Main – order of 15.01.2024", "Rent",   "Shop", "Page 1/1",
                           "Main – order of 02.05.2024", "Garage", "Memo", "Page 1/1"}
            << QStringList{"Stamp"} << 2 << QStringList{"Rent=1", "Memo=1"};
        QTest::newRow("own accounts, none chosen: one list each")
            << 4 << QStringList{} << QStringList{"Main",     "Rent",    "Garage", "Memo",    "Stamp",
                                                 "Page 1/1", "Savings", "Shop",   "Page 1/1"}
            << QStringList{"Open"} << 2 << QStringList{"Rent=1", "Shop=1"};
        QTest::newRow("one own account")
            << 4 << QStringList{"Savings"} << QStringList{"Savings", "Shop", "Page 1/1"}
            << QStringList{"Rent", "Garage"} << 1 << QStringList{"Shop=1"};
        // Picked as Home, Family but expected as Family, Home, so the lists follow the names and
        // not the clicks. Rent counts 2, one line in each list.
        QTest::newRow("two groups: a payment in both under both")
            << 3 << QStringList{"Home", "Family"}
            << QStringList{"Family", "Rent", "Page 1/1", "Home", "Rent", "Shop", "Page 1/1"}
            << QStringList{"Garage", "Stamp"} << 2 << QStringList{"Rent=2", "Shop=1"};
        // The name counts 2 because it is printed as the list's title and again in its single
        // payment line.
        QTest::newRow("one beneficiary") << 1 << QStringList{"Shop"} << QStringList{"Shop", "Page 1/1"}
                                         << QStringList{"Rent"} << 1 << QStringList{"Shop=2"};
        QTest::newRow("two beneficiaries")
            << 1 << QStringList{"Stamp", "Garage"} << QStringList{"Garage", "Page 1/1", "Stamp", "Page 1/1"}
            << QStringList{"Rent", "Shop"} << 2 << QStringList{"Garage=2", "Stamp=2"};
    }
    // Drives the whole path: prepare window and document, choose type and rows with the mouse,
    // divert the printer to a PDF, print, then check the file's size, page count and text. The
    // order matters, since the rows depend on the type and the printout on the chosen rows.
    void printByThePanesChoice()
    {
        QFETCH(int, tag);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, lists);
        QFETCH(QStringList, absent);
        QFETCH(int, pages);
        QFETCH(QStringList, counts);
        const QString pdftotext = pdftest::tool(QStringLiteral("pdftotext"));
        const QString pdfinfo = pdftest::tool(QStringLiteral("pdfinfo"));
        // Without the poppler tools the row is skipped, not failed, as the printout could not be
        // read.
        if (pdftotext.isEmpty() || pdfinfo.isEmpty())
            QSKIP("poppler-utils are needed to read the printed pages");

        // Declared first and so destroyed last: the folder is deleted with this object, and the
        // preferences, the document's path and the PDF all lie in it.
        QTemporaryDir folder;
        ZVNAppsPreferences preferences(folder.filePath(QStringLiteral("prefs")));
        // Both preferences are set before the window is built with them. The expected line counts
        // and the lookup of orders by date are written for these values.
        preferences.setWantsOneLinePrinting(true);
        preferences.setWantsOrderNumbersShownInDrawer(false);
        std::unique_ptr<ZVNWindow> window = ZVNWindowController::createMainWindow(preferences);
        ZVNDocument document;
        document.setFileURL(folder.filePath(QStringLiteral("Home.ZVda")));
        fillPrintedArchives(document.zvnData());
        ZVNWindowController& controller = *window->controller();
        controller.setDocument(&document);
        // Lifts the bar's limits, so that Stamp of 2025 is shown beside the payments of 2024, as
        // the row for all payments expects.
        controller.interfacePersistence().yearOrOtherButtonClicked("all", "all", "all");
        window->resize(1200, 800);
        window->show();
        window->activateWindow();
        // Being visible is not enough here: Qt delivers a window's shortcuts, such as Ctrl+P, only
        // while that window is active.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QVERIFY(controller.tabsController().selectTabWithIdentifier(QStringLiteral("donePayments")));

        auto* pane = window->findChild<ArchiveDrawerView*>(QStringLiteral("archiveDrawer"));
        QVERIFY(pane);
        ZVNSelectionsButtonViewInArchives& selector = pane->selector();
        bool clicked = false;
        // Asks the selector's own hit test which type lies at each button's centre and clicks the
        // one that matches, so the test depends on no fixed button order or pixel position.
        for (int index = 0; index < 4 && !clicked; ++index) {
            const QRectF button =
                ZVNSelectionsButtonViewInArchives::buttonRectAtIndex(index, selector.width());
            if (ZVNSelectionsButtonViewInArchives::tagForLocationInWidth(button.center(), selector.width()) !=
                tag)
                continue;
            // The button's rectangle goes through viewRect first, because mouseClick expects a
            // position in the widget's own coordinates.
            QTest::mouseClick(&selector, Qt::LeftButton, {}, selector.viewRect(button).center().toPoint());
            clicked = true;
        }
        if (!clicked) // all payments has no button: the pane shows them before a type is picked
            controller.interfacePersistence().archiveTypeSelected(tag);
        // Confirms the type before the row titles are read, since they are the titles of the
        // chosen type.
        QCOMPARE(controller.interfacePersistence().selectedArchiveType(), tag);
        QListView& list = pane->drawersTableView();
        const QStringList titles = pane->controller().rowTitles();
        // Starts empty, so the first click is a plain one that begins a new selection; later
        // clicks hold Ctrl and add to it. With no rows wanted, nothing is clicked.
        Qt::KeyboardModifiers modifiers;
        for (const QString& wanted : rows) {
            int row = -1;
            // Takes the first title that starts with the wanted text or has it right after a tab,
            // which finds a row whose text stands in a later column.
            for (int i = 0; i < titles.size() && row < 0; ++i)
                if (titles.at(i).startsWith(wanted) || titles.at(i).contains(QLatin1Char('\t') + wanted))
                    row = i;
            QVERIFY2(row >= 0,
                     qPrintable(wanted + QStringLiteral(" not in ") + titles.join(QLatin1Char('|'))));
            // visualRect answers in viewport coordinates, so the click goes to the viewport and
            // not to the list itself.
            const QRect place = list.visualRect(pane->controller().index(row, 0));
            QTest::mouseClick(list.viewport(), Qt::LeftButton, modifiers, place.center());
            modifiers = Qt::ControlModifier;
        }

        const QString path = folder.filePath(QStringLiteral("printed.pdf"));
        ZVNPrintCommands* commands = ZVNPrintCommands::of(controller);
        QVERIFY(commands);
        int asked = 0;
        // Takes the place of choosing a printer and sends the output to the file. It captures
        // locals by reference, so it may run only while this method does.
        commands->setPrinterChooser([&](QPrinter& printer) {
            ++asked;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            return true;
        });
        ZVNMainMenuBar* bar = ZVNMainMenuBar::of(controller);
        QAction* item = bar->registry().action(QStringLiteral("printOrders:"));
        QVERIFY(item);
        bar->revalidate();
        // Checked before printing because a disabled QAction ignores trigger(); the failure would
        // otherwise show up only as a missing printout.
        QVERIFY(item->isEnabled());
        // The key chord once, the menu item otherwise: both are the same command.
        if (QTest::currentDataTag() == QLatin1String("two orders, the lower number first"))
            QTest::keySequence(window.get(), QKeySequence(Qt::CTRL | Qt::Key_P));
        else
            item->trigger();
        // One question even for several lists: they share one printer and end up in one PDF.
        // Nothing waits here, so the command has to be finished when it returns.
        QCOMPARE(asked, 1);

        const QString info = QString::fromUtf8(pdftest::run(pdfinfo, {path}));
        // 595 x 842 points is A4.
        QVERIFY2(info.contains(QStringLiteral("595 x 842 pts")), qPrintable(info));
        // The line break in the pattern ends the number, so an expected 2 does not match 20 pages.
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages))),
                 qPrintable(info));
        // -layout keeps the words in their places on the page, and "-" sends the text to standard
        // output.
        const QString text = QString::fromUtf8(
            pdftest::run(pdftotext, {QStringLiteral("-layout"), path, QStringLiteral("-")}));
        QString why;
        QVERIFY2(printedInOrder(text, lists, &why), qPrintable(why));
        for (const QString& name : absent)
            QVERIFY2(!text.contains(name), qPrintable(name + QStringLiteral(" printed in\n") + text));
        for (const QString& count : counts) {
            const QString name = count.section(QLatin1Char('='), 0, 0);
            // Counts every occurrence in the whole text, titles included: "Shop=2" splits into the
            // name Shop and the number 2.
            QVERIFY2(text.count(name) == count.section(QLatin1Char('='), 1).toInt(),
                     qPrintable(count + QStringLiteral(" in\n") + text));
        }
    }

    // Pictures for looking at (only with ZV_SCREENSHOT_DIR): the archives tab in a narrow window with twelve
    // years and five currencies in its bar and the toolbar's Show Order, and the first printed page of two
    // chosen groups.
    void screenshots()
    {
        const QString folder = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("pictures are taken only with ZV_SCREENSHOT_DIR");
        QTemporaryDir temporary;
        ZVNAppsPreferences preferences(temporary.filePath(QStringLiteral("prefs")));
        std::unique_ptr<ZVNWindow> window = ZVNWindowController::createMainWindow(preferences);
        ZVNDocument document;
        document.setFileURL(temporary.filePath(QStringLiteral("Home.ZVda")));
        fillPrintedArchives(document.zvnData());
        PaymentList payments = document.zvnData().allPayments();
        const char* currencies[] = {"CHF", "EUR", "GBP", "JPY", "USD"};
        // Adds one payment a year from 2014 to 2025. The currency is picked by year % 5, so 2014
        // gives index 4, USD, and 2015 gives index 0, CHF. The order numbers run from 2024 to 2035
        // and cannot meet the orders 1 to 3 already there.
        for (int year = 2014; year <= 2025; ++year) {
            const QByteArray date = QByteArray::number(year) + "-04-10";
            auto payment = printedArchivePayment({"Garage", 10 + year, date.constData(), "42.50", "Main"});
            payment->setCurrency(QString::fromLatin1(currencies[year % 5]));
            payments << payment;
        }
        document.zvnData().setAllPayments(payments);
        ZVNWindowController& controller = *window->controller();
        controller.setDocument(&document);
        controller.interfacePersistence().yearOrOtherButtonClicked("all", "all", "all");
        window->resize(1000, 700);
        window->show();
        // Exposure is enough here, since this slot sends no keys.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(controller.tabsController().selectTabWithIdentifier(QStringLiteral("donePayments")));
        auto* list = qobject_cast<PaymentsTableView*>(controller.donePaymentsVC());
        QVERIFY(list);
        // Selects Rent, a payment with an order, before the picture is taken.
        list->selectPayment(payments.first());
        // Runs the event loop for a moment so that pending layout and painting are done before the
        // window is grabbed.
        QTest::qWait(200);
        window->grab().save(QDir(folder).filePath(QStringLiteral("archives-narrow-window.png")));

        const QString pdftoppm = pdftest::tool(QStringLiteral("pdftoppm"));
        // The window picture is already saved at this point; only the printed page is left out.
        if (pdftoppm.isEmpty())
            return;
        auto* pane = window->findChild<ArchiveDrawerView*>(QStringLiteral("archiveDrawer"));
        controller.interfacePersistence().archiveTypeSelected(3);
        // Selects from the first row to the last through the model, replacing any earlier
        // selection. No mouse is needed, as choosing by click is tested above.
        pane->controller().selectionModel().select(
            QItemSelection(pane->controller().index(0, 0),
                           pane->controller().index(pane->controller().rowCount() - 1, 0)),
            QItemSelectionModel::ClearAndSelect);
        const QString path = temporary.filePath(QStringLiteral("groups.pdf"));
        ZVNPrintCommands* commands = ZVNPrintCommands::of(controller);
        commands->setPrinterChooser([&](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            return true;
        });
        commands->printOrders();
        // Renders page 1 only, at 80 dots per inch. The last argument is a prefix, to which
        // pdftoppm adds the page number and the file ending.
        pdftest::run(pdftoppm,
                     {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                      QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                      path, QDir(folder).filePath(QStringLiteral("archives-printed-groups"))});
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so its moc output
// has to be included below, after the definition.
ZV_TEST_CLASS(ArchivesPrinting)
#include "tst_ArchivesPrinting.moc"
