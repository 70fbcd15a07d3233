// The window's Print command (File menu, Ctrl+P) on the E-Documents tab: offered only while documents are
// selected there, and printing exactly the selected documents' pages, joined, through the bills window.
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
#include "preferences/ZVNAppsPreferences.h"

#include <QAction>
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString eDocPrintIBAN = QStringLiteral("CH7500767000123456789");

QByteArray eDocPrintPdf(int pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(72);
        QPainter painter(&writer);
        for (int page = 0; page < pages; ++page) {
            if (page > 0)
                writer.newPage();
            painter.drawText(QPointF(60, 100), QStringLiteral("Page %1").arg(page + 1));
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
    record->setSeen(true);
    return record;
}

} // namespace

class EDocumentsPrintInWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { zvtest::isolatedRoot(); }

    void printCommandPrintsTheSelectedDocuments()
    {
        QTemporaryDir folder;
        ZVNAppsPreferences preferences{folder.filePath(QStringLiteral("prefs"))};
        auto data = std::make_shared<ZVNData>();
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
        const auto forget = qScopeGuard([] { ZVNEDocumentsManager::setCurrentDataProvider({}); });
        const int year = QDate::currentDate().year();
        QVERIFY(store.addEDocumentPdfData(eDocPrintRecord(QStringLiteral("P3"), QDate(year, 3, 31)), eDocPrintPdf(3)));
        QVERIFY(store.addEDocumentPdfData(eDocPrintRecord(QStringLiteral("P2"), QDate(year, 2, 28)), eDocPrintPdf(2)));
        QVERIFY(store.addEDocumentPdfData(eDocPrintRecord(QStringLiteral("P1"), QDate(year, 1, 31)), eDocPrintPdf(1)));
        QCoreApplication::processEvents();

        auto document = std::make_unique<ZVNDocument>();
        document->setFileURL(folder.filePath(QStringLiteral("Household.ZVda")));
        document->setZvnData(data);
        document->makeWindowControllers();
        std::unique_ptr<ZVNWindow> window = ZVNWindowController::createMainWindow(preferences);
        ZVNWindowController& controller = *window->controller();
        controller.setDocument(document.get());
        const auto detach = qScopeGuard([&controller] { controller.setDocument(nullptr); });
        window->resize(1440, 860);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));

        ZVNMainMenuBar* bar = ZVNMainMenuBar::of(controller);
        QVERIFY(bar);
        QAction* print = bar->registry().action(QStringLiteral("printOrders:"));
        QVERIFY(print);
        auto* view = qobject_cast<ZVNEDocumentsView*>(controller.eDocumentsVC());
        QVERIFY(view);
        controller.tabActions().at(3)->trigger();
        QVERIFY(view->isVisible());
        QTest::mouseClick(view->typeSelector(), Qt::LeftButton, {}, QPoint(520, 20)); // the statements
        QCOMPARE(view->typeSelector()->selected(), 3);
        QTableView* table = view->eDocumentsTableView();
        QCOMPARE(table->model()->rowCount(), 3);

        // Nothing selected: the window's Print is not offered on this tab.
        table->clearSelection();
        QTRY_VERIFY(!print->isEnabled());

        // Two selected: offered, and it prints their pages joined (3 + 1), nothing else.
        ZVNBillsWindowCommands* bills = ZVNBillsWindowCommands::of(controller);
        QVERIFY(bills);
        const QString output = folder.filePath(QStringLiteral("printed.pdf"));
        int asked = 0;
        bills->pdfOcrWindowController().setPrinterChooser([&](QPrinter& printer) {
            ++asked;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(output);
            return true;
        });
        QSignalSpy printed(&bills->pdfOcrWindowController(), &ZVNPdfOcrPreviewWindowController::printed);
        view->selectRows({view->controller().rowOfId(QStringLiteral("P3")), view->controller().rowOfId(QStringLiteral("P1"))});
        QTRY_VERIFY(print->isEnabled());
        print->trigger();
        QTRY_COMPARE(printed.size(), 1);
        QCOMPARE(printed.first().first().toBool(), true);
        QCOMPARE(asked, 1);
        const auto result = ZVNPDFDocument::open(output);
        QVERIFY(result);
        QCOMPARE(result->pageCount(), 4);

        // On another tab the command is the payments' again (nothing of the e-documents is printed).
        controller.tabActions().at(0)->trigger();
        print->trigger();
        QTest::qWait(300);
        QCOMPARE(asked, 1);

        store.deleteEDocuments(store.allEDocuments());
    }
};

ZV_TEST_CLASS(EDocumentsPrintInWindow)
#include "tst_EDocumentsPrintInWindow.moc"
