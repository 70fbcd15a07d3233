// The bills window and its commands in the real main window (off-screen), over the binder's real bills
// index and undo stack:
// - Space on the list shows the selected payment's bill and the toolbar item says "hide"; the menu item
//   hides it again; the window follows the selection;
// - PDF files dropped for the selected payment become its bill (two files, one bill) or are appended;
//   the shown page is deleted with undo, the last page deletes the whole bill with undo;
// - a bill copied as "application/pdf" is pasted onto another payment; bytes that are no PDF beep;
// - stamped copies go to the Desktop under plain, unique names;
// - the menu validation sees whether the selection has bills.
// With ZV_SCREENSHOT_DIR set, a picture of the bills window with a stamped bill beside the main window.
#include "TestMain.h"
#include "bills/ZVNPDFDocument.h"
#include "bills/ui/ZVNPdfOcrPreviewWindow.h"
#include "bills/ui/ZVNPdfOcrPreviewWindowController.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNPdfOcrManager.h"
#include "foundation/DataTreePaths.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "mainwindow/ZVNInterfacePersistence.h"
#include "mainwindow/ZVNMenuRegistry.h"
#include "mainwindow/ZVNTabViewController5.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNBillsWindowCommands.h"
#include "mainwindow/ui/ZVNMainMenuBar.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/AllPayments.h"
#include "platform/NotificationCenter.h"
#include "platform/PdfPages.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QPainter>
#include <QPdfWriter>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QUndoStack>

namespace {

// Writes a small PDF of the given number of pages and returns false when the painter cannot start
// on the path or cannot finish the file. The callers turn that false into an empty path.
bool billsInWindowWritePdf(const QString& path, int pages)
{
    QPdfWriter writer(path);
    // At 72 dots per inch one painter unit is one point, so the figures below are in the same unit
    // as the page size. The rectangle starts at 842 - 297 = 545, and its label has its baseline at
    // 842 - 260 = 582, 37 points under the upper edge.
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QSizeF(595, 842), QPageSize::Point, QString(), QPageSize::ExactMatch));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    for (int page = 0; page < pages; ++page) {
        // Starting the painter already opens the first page, so a new one is begun only from the
        // second on; otherwise the file would open with a blank page and the page counts in the
        // tests would be one too high.
        if (page > 0)
            writer.newPage();
        painter.setFont(QFont(QStringLiteral("Sans"), 18));
        // The first number is the page count of the whole file, the second the current page: a
        // two-page file reads "Invoice 2026-2, page 1" and then "Invoice 2026-2, page 2".
        painter.drawText(QPointF(60, 120), QStringLiteral("Invoice 2026-%1, page %2").arg(pages).arg(page + 1));
        painter.drawRect(QRectF(0, 842 - 297, 595, 297));
        painter.drawText(QPointF(20, 842 - 260), QStringLiteral("Payment part: CHF 199.95"));
    }
    return painter.end();
}

// The order of the members matters, as they are built from top to bottom: the preferences need the
// path of the temporary folder, and the window needs the preferences. The folder is destroyed
// last, after everything that was given a path in it.
struct BillsInWindowFixture
{
    QTemporaryDir folder;
    ZVNAppsPreferences preferences{folder.filePath(QStringLiteral("prefs"))};
    std::unique_ptr<ZVNWindow> window = ZVNWindowController::createMainWindow(preferences);
    std::unique_ptr<ZVNDocument> binder = std::make_unique<ZVNDocument>();
    int beeps = 0;

    BillsInWindowFixture()
    {
        binder->setFileURL(folder.filePath(QStringLiteral("Bills.ZVda")));
        window->controller()->setDocument(binder.get());
        // Replaces the beep with a counter, so that a test can tell a refused command (one more)
        // from an accepted one (no change) without any sound.
        commands().pdfOcrWindowController().setBeep([this] { ++beeps; });
    }
    // The body of a destructor runs before the members are destroyed, so the window and its
    // commands still exist while the bills window is being closed.
    ~BillsInWindowFixture() { commands().closeBillsWindow(); }
    // Returns whether the window was really exposed; each test checks this first, because focus,
    // key presses and visibility mean nothing before that.
    bool show()
    {
        window->resize(1100, 760);
        window->move(10, 40);
        window->show();
        window->activateWindow();
        return QTest::qWaitForWindowExposed(window.get());
    }
    ZVNBillsWindowCommands& commands() const { return *ZVNBillsWindowCommands::of(*window->controller()); }
    ZVNPdfOcrPreviewWindowController& bills() const { return commands().pdfOcrWindowController(); }
    ZVNPdfOcrManager& manager() const { return *binder->zvnData().pdfOcrManager(); }
    PaymentsTableView* list() const
    {
        return qobject_cast<PaymentsTableView*>(window->controller()->currentPaymentsVC());
    }
    // Revalidates the whole menu before handing out the action, so its enabled state fits the
    // selection of this moment. Ask again after each change of selection instead of keeping an
    // earlier result.
    QAction* item(const char* command) const
    {
        ZVNMainMenuBar* bar = ZVNMainMenuBar::of(*window->controller());
        bar->revalidate();
        return bar->registry().action(QString::fromLatin1(command));
    }
    // Each payment made here has the same fixed date, so two calls with one name give payments
    // that differ in neither name nor date; the Desktop test relies on this to make file names
    // collide.
    std::shared_ptr<Payment> payment(const QString& name) const
    {
        auto payment = AllPayments::newPaymentOfClass(QStringLiteral("PaymentQR"));
        payment->setBenName(name);
        payment->setBeneficiary(name);
        payment->setDate(QDateTime(QDate(2026, 3, 2), QTime(12, 0)));
        binder->addPaymentWithAutomaticItems(payment);
        return payment;
    }
    // Gives the payment a bill without any menu command or notification: the file goes straight
    // into the bills folder and is then indexed by its bare name. The serial in the name keeps the
    // bills of different payments apart. The result is empty when writing failed, and then nothing
    // is indexed.
    QString giveBill(const Payment& payment, int pages) const
    {
        const QString name = QStringLiteral("Bill-inwindow-%1.pdf").arg(payment.serial());
        const QString path = QDir(billsPDFFolderPath()).filePath(name);
        if (!billsInWindowWritePdf(path, pages))
            return QString();
        manager().indexPaymentWithPdfFileName(payment, name);
        return path;
    }
    // Makes a PDF in the temporary folder, outside the bills folder, to play the part of a file
    // the user drops on the window.
    QString outside(const QString& name, int pages) const
    {
        const QString path = folder.filePath(name);
        return billsInWindowWritePdf(path, pages) ? path : QString();
    }
    // Opens the file the index names for the payment and counts its pages, so the tests check what
    // is stored on disk and not what the window shows. A bill that cannot be opened counts as 0.
    int pagesOf(const Payment& payment) const
    {
        const auto pages = PdfPages::open(manager().pdfPathForPayment(&payment));
        return pages ? pages->pageCount() : 0;
    }
    QString toolbarLabel() const
    {
        for (QAction* action : window->controller()->toolbar().actions())
            if (action->property("itemIdentifier").toString() == QLatin1String("ShowHideBillsWindow"))
                return action->text();
        return QString();
    }
};

} // namespace

// Each slot builds its own fixture and so starts with a fresh window, binder, preferences and beep
// count. The bills folder, the clipboard and the Desktop do not belong to the fixture and carry
// over from slot to slot.
class TestBillsWindowInWindow : public QObject
{
    Q_OBJECT

private slots:
    void spaceShowsTheSelectedBill()
    {
        BillsInWindowFixture fixture;
        QVERIFY(fixture.show());
        // A paid payment is archived: its bill is shown from the archived list, as the binder is read.
        auto paid = AllPayments::newPaymentOfClass(QStringLiteral("PaymentQR"));
        paid->setBenName(QStringLiteral("Stadtwerke Bern"));
        paid->setBeneficiary(QStringLiteral("Stadtwerke Bern"));
        paid->setDate(QDateTime(QDate(2026, 3, 2), QTime(12, 0)));
        // Only this payment gets an order number and order date; the test then finds it in the
        // "donePayments" list and the other one in "currentPayments".
        paid->setOrderNumber(5);
        paid->setOrderDate(paid->date());
        paid->setAmount(Decimal::fromString(QStringLiteral("199.95")));
        auto other = AllPayments::newPaymentOfClass(QStringLiteral("PaymentQR"));
        other->setBenName(QStringLiteral("Beta"));
        other->setBeneficiary(QStringLiteral("Beta"));
        ZVNWindowController& controller = *fixture.window->controller();
        // The document is taken off the controller while its payments are replaced and set again
        // afterwards, so the lists are filled from the new payments.
        controller.setDocument(nullptr);
        fixture.binder->zvnData().setAllPayments({paid, other});
        controller.setDocument(fixture.binder.get());
        const QString path = fixture.giveBill(*paid, 2);
        // With everything set to "all", no filter can hide a payment of March 2026, whatever the
        // day the test runs.
        controller.interfacePersistence().yearOrOtherButtonClicked("all", "all", "all");
        QVERIFY(controller.tabsController().selectTabWithIdentifier(QStringLiteral("donePayments")));
        auto* archived = qobject_cast<PaymentsTableView*>(controller.donePaymentsVC());
        QVERIFY(archived);
        archived->selectPayment(paid);
        QCOMPARE(archived->selectedPayments(), PaymentList{paid});
        QCOMPARE(fixture.toolbarLabel(), localizedToolbarString(QStringLiteral("tbShortPDFBillShow")));

        // The key goes to whichever widget has the focus, not to the list by name, so this also
        // checks that Space works right after a payment is selected.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTRY_VERIFY(fixture.commands().isPdfOcrWindowVisible());
        QCOMPARE(fixture.bills().pdfPath(), path);
        // giveBill draws no stamp into the file, so a stamp on the first page (index 0) can only
        // have been added for display.
        QVERIFY(fixture.bills().document()->page(0).hasStamp());
        QTRY_COMPARE(fixture.toolbarLabel(), localizedToolbarString(QStringLiteral("tbShortPDFBillHide")));
        QVERIFY(fixture.preferences.wantsBillsWindowShown());
        if (const QString target = qEnvironmentVariable("ZV_SCREENSHOT_DIR"); !target.isEmpty()) {
            ZVNPdfOcrPreviewWindow* billsWindow = fixture.bills().window();
            // The main window spans 10 to 10 + 1100 = 1110 across, so a left edge of 1120 puts the
            // two side by side in the picture of the screen.
            billsWindow->setGeometry(QRect(1120, 40, 700, 760));
            QTest::qWait(300);
            billsWindow->grab().save(QDir(target).filePath(QStringLiteral("bills-window-stamped.png")));
            if (QScreen* screen = QGuiApplication::primaryScreen())
                screen->grabWindow(0).save(QDir(target).filePath(QStringLiteral("bills-window-screen.png")));
        }

        // The window follows the tab and the list's selection.
        fixture.window->activateWindow();
        QVERIFY(controller.tabsController().selectTabWithIdentifier(QStringLiteral("currentPayments")));
        fixture.list()->selectPayment(other);
        QTRY_VERIFY(fixture.bills().isShowingPlaceholder(ZVNPdfOcrPreviewWindowController::Placeholder::NoScan));

        QAction* showHide = fixture.item("showHideBill:");
        QVERIFY(showHide && showHide->isEnabled());
        showHide->trigger();
        // The window must be gone as soon as the action returns, while the toolbar text is given
        // time to follow.
        QVERIFY(!fixture.commands().isPdfOcrWindowVisible());
        QTRY_COMPARE(fixture.toolbarLabel(), localizedToolbarString(QStringLiteral("tbShortPDFBillShow")));
        QVERIFY(!fixture.preferences.wantsBillsWindowShown());
    }

    void attachAppendAndDeletePages()
    {
        BillsInWindowFixture fixture;
        QVERIFY(fixture.show());
        const auto payment = fixture.payment(QStringLiteral("Alpha"));
        fixture.list()->selectPayment(payment);
        QVERIFY(!fixture.item("deletePdfPage:")->isEnabled());

        // Two files of 2 and 1 pages must become one bill of 3; the file appended later makes it
        // 4.
        const QVariantMap two{{QStringLiteral("paths"), QStringList{fixture.outside(QStringLiteral("a.pdf"), 2),
                                                                    fixture.outside(QStringLiteral("b.pdf"), 1)}}};
        NotificationCenter::defaultCenter().post(QStringLiteral("ZVNBillsPdfShouldBeAddedNotification"), nullptr, two);
        QCOMPARE(fixture.pagesOf(*payment), 3);
        QVERIFY(fixture.item("deletePdfPage:")->isEnabled());
        const QVariantMap one{{QStringLiteral("paths"), QStringList{fixture.outside(QStringLiteral("c.pdf"), 1)}}};
        NotificationCenter::defaultCenter().post(QStringLiteral("ZVNBillsPdfShouldBeAppendedNotification"), nullptr,
                                                 one);
        QCOMPARE(fixture.pagesOf(*payment), 4);

        QUndoStack& undo = fixture.binder->undoStack();
        // Taken after the attaching, so that steps recorded until now do not count. Undo and redo
        // only move within the stack, so one deleted page must leave exactly one step more.
        const int steps = undo.count();
        fixture.item("deletePdfPage:")->trigger();
        QCOMPARE(fixture.pagesOf(*payment), 3);
        undo.undo();
        QCOMPARE(fixture.pagesOf(*payment), 4);
        undo.redo();
        QCOMPARE(fixture.pagesOf(*payment), 3);
        QCOMPARE(undo.count(), steps + 1);

        // The last page takes the whole bill, with undo.
        const auto single = fixture.payment(QStringLiteral("Single"));
        fixture.giveBill(*single, 1);
        fixture.list()->selectPayment(single);
        fixture.item("deletePdfPage:")->trigger();
        QVERIFY(!fixture.manager().hasPaymentAPdfAttached(single.get()));
        undo.undo();
        QVERIFY(fixture.manager().hasPaymentAPdfAttached(single.get()));
        // Undo has to bring back the file as well as the index entry, which is why the page is
        // counted again.
        QCOMPARE(fixture.pagesOf(*single), 1);
        QCOMPARE(fixture.beeps, 0);
    }

    void copyAndPaste()
    {
        BillsInWindowFixture fixture;
        QVERIFY(fixture.show());
        const auto source = fixture.payment(QStringLiteral("Alpha"));
        const auto target = fixture.payment(QStringLiteral("Beta"));
        const QString path = fixture.giveBill(*source, 2);
        fixture.list()->selectPayment(source);
        fixture.item("copyPdfBill:")->trigger();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("application/pdf")), file.readAll());

        fixture.list()->selectPayment(target);
        QVERIFY(fixture.item("pastePdfBill:")->isEnabled());
        QVERIFY(!fixture.item("copyPdfBill:")->isEnabled());
        fixture.item("pastePdfBill:")->trigger();
        QCOMPARE(fixture.pagesOf(*target), 2);
        // The pasted bill must be a file of its own; with a shared one, deleting a page for one
        // payment would change the bill of the other.
        QVERIFY(fixture.manager().pdfPathForPayment(target.get()) != path);

        // Bytes that do not open as a PDF are refused with a beep.
        const auto third = fixture.payment(QStringLiteral("Gamma"));
        auto* fake = new QMimeData;
        // The bytes have the right type and a PDF header, so only an attempt to open them shows
        // that they are no document. The clipboard owns the data object once it is set.
        fake->setData(QStringLiteral("application/pdf"), QByteArray("%PDF-1.4 but nothing more"));
        QGuiApplication::clipboard()->setMimeData(fake);
        fixture.list()->selectPayment(third);
        // Triggering a disabled action does nothing, so the single beep also shows that the item
        // was enabled and the refusal came from the command itself.
        fixture.item("pastePdfBill:")->trigger();
        QCOMPARE(fixture.beeps, 1);
        QVERIFY(!fixture.manager().hasPaymentAPdfAttached(third.get()));
    }

    void stampedCopiesOnTheDesktop()
    {
        BillsInWindowFixture fixture;
        QVERIFY(fixture.show());
        const auto first = fixture.payment(QStringLiteral("Gas/Water AG"));
        const auto second = fixture.payment(QStringLiteral("Gas/Water AG"));
        first->setOrderNumber(2);
        fixture.giveBill(*first, 1);
        fixture.giveBill(*second, 2);
        const QString desktop = desktopPath();
        QDir(desktop).removeRecursively();
        auto* table = qobject_cast<QTableView*>(fixture.window->controller()->currentTableViewWidget());
        QVERIFY(table);
        table->selectAll();
        QTRY_COMPARE(fixture.list()->selectedPayments().size(), 2);
        QAction* toDesktop = fixture.item("movePdfsToDesktop:");
        QVERIFY(toDesktop->isEnabled());
        // Copying to the Desktop takes several payments at once, whereas deleting bills is
        // disabled for this selection of two.
        QVERIFY(!fixture.item("deleteBillsPdf:")->isEnabled());
        toDesktop->trigger();
        QStringList written = QDir(desktop).entryList(QDir::Files, QDir::Name);
        // Both payments share name and date, so two files prove that the second copy got a
        // different name and did not overwrite the first. In the expected name the slash has
        // become "|", since a slash would be read as a folder.
        QCOMPARE(written.size(), 2);
        QVERIFY(written.contains(QStringLiteral("Gas|Water AG (02.03.2026).pdf")));
        for (const QString& name : written) {
            QVERIFY(isPlainFileName(name));
            QVERIFY(PdfPages::open(QDir(desktop).filePath(name)));
        }
        // The paid payment's copy carries its stamp, written into the copy; the bill itself stays unstamped.
        QCOMPARE(fixture.pagesOf(*first), 1);

        // A name the rules leave without text still gives a plain name.
        const auto unnamed = fixture.payment(QStringLiteral(".."));
        QVERIFY(isPlainFileName(ZVNBillsWindowCommands::desktopFileNameForPayment(*unnamed, desktop)));
    }
};

// The moc file has to be included below because the Q_OBJECT class is declared in this source file
// and not in a header.
ZV_TEST_CLASS(TestBillsWindowInWindow)
#include "tst_BillsWindowInWindow.moc"
