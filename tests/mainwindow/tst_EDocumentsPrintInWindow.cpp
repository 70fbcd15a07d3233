// The window's Print command (File menu, Ctrl+P) on the E-Documents tab: offered only while documents are
// selected there, and printing exactly the selected documents' pages, joined, through the bills window. And
// the bills window closed: selecting a document marks it seen but does not open the window, which shows the
// selected document once the user opens it.
#include "TestMain.h"
#include "bills/ZVNPDFDocument.h"
#include "bills/ui/ZVNPdfOcrPreviewWindowController.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "database/ZVNEDocumentsManager.h"
#include "mainwindow/ZVNMenuRegistry.h"
#include "mainwindow/ui/ZVNBillsWindowCommands.h"
#include "mainwindow/ui/ZVNEDocumentsView.h"
#include "mainwindow/ui/ZVNMainMenuBar.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/MyAccount.h"
#include "panes/ZVNEDocumentsVC.h"
#include "panes/ui/ZVNSelectionsButtonViewInEDocuments.h"
#include "platform/PdfDocument.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QAction>
#include <QBuffer>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Used for the own account and for the records, which is how the tab can assign them to the
// binder.
const QString eDocPrintIBAN = QStringLiteral("CH7500767000123456789");

// Prints the ID and the page number on the page, such as "P3 page 2", so that a page of the joined
// print can be traced to its document and place.
QByteArray eDocPrintPdf(const QString& id, int pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The scope finishes the PDF before its bytes are returned.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(72);
        QPainter painter(&writer);
        for (int page = 0; page < pages; ++page) {
            if (page > 0)
                writer.newPage();
            // The loop counts from 0 and the printed number from 1.
            painter.drawText(QPointF(60, 100), QStringLiteral("%1 page %2").arg(id).arg(page + 1));
        }
    }
    return bytes;
}

ZVNEDocumentPtr eDocPrintRecord(const QString& id, const QDate& date)
{
    auto record = std::make_shared<ZVNEDocument>();
    record->setBank(QStringLiteral("BCV"));
    record->setAccountForBankConnectionAsDirectory(eDocPrintIBAN);
    record->setUniqueIDFromBank(id);
    record->setFile(id + QStringLiteral(".pdf"));
    record->setType(3);
    record->setDate(QDateTime(date, QTime(12, 0)));
    // Records start as seen; the test of the closed bills window makes one unseen itself.
    record->setSeen(true);
    return record;
}

// The shared store with three statements of the binder's BCV account (3, 2 and 1 pages), and the real main
// window on the binder, shown and active, its E-Documents tab on the statements.
struct EDocPrintWindow
{
    // Members are created in this order and destroyed in reverse: preferences needs the folder's
    // path, and the window must go before the document, the data and the folder.
    QTemporaryDir folder;
    ZVNAppsPreferences preferences{folder.filePath(QStringLiteral("prefs"))};
    std::shared_ptr<ZVNData> data = std::make_shared<ZVNData>();
    std::unique_ptr<ZVNDocument> document;
    std::unique_ptr<ZVNWindow> window;
    // A plain pointer to a view the window holds; null until open() has got that far.
    ZVNEDocumentsView* view = nullptr;

    // Cleans up after a test that stopped early too, hence the check for a window. The body runs
    // before the members are destroyed, so the document is detached and the provider cleared while
    // what they refer to still exists.
    ~EDocPrintWindow()
    {
        if (window)
            window->controller()->setDocument(nullptr);
        ZVNEDocumentsManager& store = ZVNEDocumentsManager::sharedEDocumentsManager();
        // The shared store outlives the test; emptying it lets the next open() count exactly three
        // rows.
        store.deleteEDocuments(store.allEDocuments());
        ZVNEDocumentsManager::setCurrentDataProvider({});
    }
    // Needs the window, so it may be called only after open() has created it.
    ZVNWindowController& controller() const { return *window->controller(); }

    // A failed check in here leaves only this method, not the test that called it. Callers
    // therefore have to ask QTest::currentTestFailed() before they use the window or the view.
    void open()
    {
        auto account = MyAccount::create();
        account->setMyAccountName(QStringLiteral("Compte courant"));
        account->setMyClearing(QStringLiteral("767"));
        account->setMyAccount(eDocPrintIBAN);
        account->setMyIBAN(eDocPrintIBAN);
        data->allMyAccounts() = {account};
        data->indexMyAccounts(data->allMyAccounts());
        data->setAllMyAccountsMenuItems(ZVNData::menuItemsForMenuItemsTitles({QStringLiteral("Compte courant")}));

        ZVNEDocumentsManager& store = ZVNEDocumentsManager::sharedEDocumentsManager();
        store.setSkipSaving(true);
        const ZVNData* binder = data.get();
        ZVNEDocumentsManager::setCurrentDataProvider([binder] { return binder; });
        const int year = QDate::currentDate().year();
        // The page counts 3, 2 and 1 differ, so a count tells which document is meant. The dates
        // fall from P3 to P1, which puts P2 between the other two.
        QVERIFY(store.addEDocumentPdfData(eDocPrintRecord(QStringLiteral("P3"), QDate(year, 3, 31)),
                                          eDocPrintPdf(QStringLiteral("P3"), 3)));
        QVERIFY(store.addEDocumentPdfData(eDocPrintRecord(QStringLiteral("P2"), QDate(year, 2, 28)),
                                          eDocPrintPdf(QStringLiteral("P2"), 2)));
        QVERIFY(store.addEDocumentPdfData(eDocPrintRecord(QStringLiteral("P1"), QDate(year, 1, 31)),
                                          eDocPrintPdf(QStringLiteral("P1"), 1)));
        QCoreApplication::processEvents();

        document = std::make_unique<ZVNDocument>();
        document->setFileURL(folder.filePath(QStringLiteral("Household.ZVda")));
        document->setZvnData(data);
        document->makeWindowControllers();
        window = ZVNWindowController::createMainWindow(preferences);
        controller().setDocument(document.get());
        // The click on the folder tab below uses fixed coordinates, so the layout needs a fixed
        // size.
        window->resize(1440, 860);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        view = qobject_cast<ZVNEDocumentsView*>(controller().eDocumentsVC());
        QVERIFY(view);
        controller().tabActions().at(3)->trigger();
        QVERIFY(view->isVisible());
        QTest::mouseClick(view->typeSelector(), Qt::LeftButton, {}, QPoint(520, 20)); // the statements
        // Shows that the click landed on the statements tab.
        QCOMPARE(view->typeSelector()->selected(), 3);
        QCOMPARE(view->eDocumentsTableView()->model()->rowCount(), 3);
    }
};

} // namespace

class EDocumentsPrintInWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { zvtest::isolatedRoot(); }

    void printCommandPrintsTheSelectedDocuments()
    {
        EDocPrintWindow shown;
        shown.open();
        // The checks in open() can't end this slot by themselves; without this return the lines
        // below could use a null window or view.
        if (QTest::currentTestFailed())
            return;
        ZVNWindowController& controller = shown.controller();
        ZVNEDocumentsView* view = shown.view;
        const QTemporaryDir& folder = shown.folder;
        QTableView* table = view->eDocumentsTableView();
        ZVNMainMenuBar* bar = ZVNMainMenuBar::of(controller);
        QVERIFY(bar);
        QAction* print = bar->registry().action(QStringLiteral("printOrders:"));
        QVERIFY(print);

        // Nothing selected: the window's Print is not offered on this tab.
        table->clearSelection();
        // The command's state may follow the selection with a delay, so the check is repeated.
        QTRY_VERIFY(!print->isEnabled());

        // Two selected: offered, and it prints their pages joined (3 + 1), nothing else.
        ZVNBillsWindowCommands* bills = ZVNBillsWindowCommands::of(controller);
        QVERIFY(bills);
        const QString output = folder.filePath(QStringLiteral("printed.pdf"));
        int asked = 0;
        // Takes the place of the printer dialog: it counts the request, sends the output to a PDF
        // file and returns true to go ahead. It captures local variables by reference, so they
        // must outlive the printing.
        bills->pdfOcrWindowController().setPrinterChooser([&](QPrinter& printer) {
            ++asked;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(output);
            return true;
        });
        // Set up before the trigger, so that the signal can't be missed.
        QSignalSpy printed(&bills->pdfOcrWindowController(), &ZVNPdfOcrPreviewWindowController::printed);
        // P2 lies between the two chosen rows and stays unselected. Printing the whole range would
        // give 3 + 2 + 1 = 6 pages instead of 4.
        view->selectRows({view->controller().rowOfId(QStringLiteral("P3")), view->controller().rowOfId(QStringLiteral("P1"))});
        QTRY_VERIFY(print->isEnabled());
        print->trigger();
        QTRY_COMPARE(printed.size(), 1);
        // The signal's first argument tells whether the printing succeeded.
        QCOMPARE(printed.first().first().toBool(), true);
        QCOMPARE(asked, 1);
        const auto result = ZVNPDFDocument::open(output);
        QVERIFY(result);
        QCOMPARE(result->pageCount(), 4);
        // The documents' own pages in the list's order, their text kept, at about the documents' size.
        const QStringList expected{"P3 page 1", "P3 page 2", "P3 page 3", "P1 page 1"};
        for (int page = 0; page < 4; ++page)
            QCOMPARE(result->pdf().pageText(page).simplified(), expected.at(page));
        // The limit is 102400 bytes; on failure the actual size is shown.
        QVERIFY2(QFileInfo(output).size() < 100 * 1024,
                 qPrintable(QString::number(QFileInfo(output).size())));

        // On another tab the command is the payments' again (nothing of the e-documents is printed).
        controller.tabActions().at(0)->trigger();
        print->trigger();
        // There is no signal to wait for when nothing is to happen, so a wrongly started print
        // gets 300 ms to show itself; the count must still be 1.
        QTest::qWait(300);
        QCOMPARE(asked, 1);
    }

    // The bills window closed: a selection marks the document seen but leaves the window closed; opened
    // afterwards, the window shows the selected document.
    void selectionWithTheBillsWindowClosed()
    {
        EDocPrintWindow shown;
        shown.open();
        if (QTest::currentTestFailed())
            return;
        ZVNBillsWindowCommands* bills = ZVNBillsWindowCommands::of(shown.controller());
        QVERIFY(bills);
        ZVNPdfOcrPreviewWindowController& billsWindow = bills->pdfOcrWindowController();
        // Puts the window into the state under test whatever it was after open(), and the next
        // line confirms it.
        bills->closeBillsWindow();
        QVERIFY(!billsWindow.isWindowVisible());
        ZVNEDocumentsManager& store = ZVNEDocumentsManager::sharedEDocumentsManager();
        // Changed directly on the record, so the list is told to display again before the row is
        // selected.
        store.eDocumentForUniqueID(QStringLiteral("P2"))->setSeen(false);
        shown.view->controller().displayAgain();

        shown.view->selectRows({shown.view->controller().rowOfId(QStringLiteral("P2"))});
        // Checked without waiting: the document is marked seen as part of the selection itself.
        QVERIFY(store.eDocumentForUniqueID(QStringLiteral("P2"))->seen());
        // Leaves time for a window that would open late, so the check after it isn't passed too
        // early.
        QTest::qWait(200);
        QVERIFY(!billsWindow.isWindowVisible());

        bills->openBillsWindow();
        QVERIFY(billsWindow.isWindowVisible());
        QTRY_VERIFY(billsWindow.document() != nullptr);
        // Two pages can only be P2, the document selected while the window was closed.
        QCOMPARE(billsWindow.document()->pageCount(), 2);
    }
};

ZV_TEST_CLASS(EDocumentsPrintInWindow)
#include "tst_EDocumentsPrintInWindow.moc"
