// The main window's other commands: where the commands of the other tabs go and when, the orders preview
// command after the export's date check, the export sheet's "Preview Order…" in the preview window, and the
// statements' marks reaching the statements view only while it is shown; the last three through the real
// window off-screen.
#include "ExportTestFixture.h"
#include "FastSaveTeardown.h"
#include "PdfTestFiles.h"
#include "TestMain.h"
#include "app/ExportPdfServices.h"
#include "bills/ZVNPDFDocument.h"
#include "bills/ui/ZVNPDFView.h"
#include "bills/ui/ZVNPdfPreviewController.h"
#include "binder/ZVNFastSaveManager.h"
#include "foundation/DataTreePaths.h"
#include "mainwindow/ZVNMenuRegistry.h"
#include "mainwindow/ZVNOrdersDatasourceController.h"
#include "mainwindow/ZVNWindowForwarding.h"
#include "model/BenGroup.h"
#include "model/PaymentsOrder.h"
#include "panes/ui/BenDrawerView.h"
#include "mainwindow/ui/ZVNMainMenuBar.h"
#include "mainwindow/ui/ZVNOrdersListView.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowCommands.h"
#include "mainwindow/ui/ZVNWindowExportPaymentsController.h"
#include "paymentfiles/ZVNPain001.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

// Drives the main window's commands from the menu bar to where they take effect, and checks the
// routing rules on their own without a window. Each test that needs the window builds its own
// fixture, fetches a menu action by its command name, triggers it and looks at the far end: the
// preview window, the export sheet, the document's payments or a recording lambda. The fixture
// installs services for the whole process and takes them out again, so two fixtures must not live
// at the same time. The routing target is registered as a meta-type here because the test table
// carries it in a QVariant.
Q_DECLARE_METATYPE(ZVNWindowForwarding::Target)

namespace {

// The order of the members matters: exportFolder and preferences are initialised from folder, so
// folder comes first. Members are destroyed in reverse, which keeps the document and the services
// alive longer than the window that works with them.
struct WindowCommandsFixture
{
    QTemporaryDir folder;
    QString exportFolder = folder.filePath(QStringLiteral("Exports"));
    ZVNAppsPreferences preferences{folder.filePath(QStringLiteral("prefs"))};
    ExportPdfServices pdfServices;
    std::unique_ptr<ZVNDocument> document = std::make_unique<ZVNDocument>();
    std::unique_ptr<ZVNWindow> window;
    QStringList alerts;
    bool active = false;

    // Builds the whole chain from services to document to window. The payments are filled in
    // before the fast-save manager is set up, because that call is handed the document's current
    // payments. The controller exists only once the window does, so its document and alert handler
    // are set after createMainWindow().
    WindowCommandsFixture()
    {
        // The folder is made before it is named as the export directory. It lies inside the
        // temporary folder, so whatever is written there goes away with the fixture.
        QDir().mkpath(exportFolder);
        ZVNAppsPreferences::sharedAppsPreferences().setPaymentsExportDirectory(exportFolder);
        ExportServices::install(&pdfServices);
        ZVNPain001::installAsPain001Writer();
        document->setFileURL(folder.filePath(QStringLiteral("Household.ZVda")));
        document->makeWindowControllers();
        exporttest::fill(document->zvnData());
        ZVNFastSaveManager::sharedFastSaveManager()
            .setupWithPackagePathBinderNamedPaymentsToSavePdfBillsIndexes(
                folder.path(), QStringLiteral("Household"), document->currentPaymentsArray(), ArchiveValue());
        window = ZVNWindowController::createMainWindow(preferences);
        controller().setDocument(document.get());
        // An alert is answered at once with 0 instead of waiting for a click, so a test can check
        // the outcome on the line after trigger(). The continuation may be empty, which is why it
        // is tested before it is called.
        controller().exportCommand().setAlertHandler(
            [this](const QString& title, const QString&, const QStringList&, std::function<void(int)> then) {
                alerts << title;
                if (then)
                    then(0);
            });
        window->resize(1280, 800);
        window->show();
        window->activateWindow();
        // The result is kept, not asserted: a window that never becomes active only leaves active
        // false after the wait.
        active = QTest::qWaitForWindowActive(window.get());
    }
    // The window goes first, while its document and services still exist. The installed services
    // pointer refers to the member pdfServices, so it has to be cleared here, before the members
    // are destroyed, or it would dangle into the next test.
    ~WindowCommandsFixture()
    {
        window.reset();
        ExportServices::install(nullptr);
        resetSharedFastSave();
    }
    ZVNWindowController& controller() const { return *window->controller(); }
    // Revalidates the menu bar before handing out the action, so that isEnabled() answers for the
    // present tab, clipboard and handlers. After changing any of these a test has to call this
    // again, even if it already holds the action's pointer.
    QAction* item(const char* action) const
    {
        ZVNMainMenuBar* bar = ZVNMainMenuBar::of(controller());
        bar->revalidate();
        return bar->registry().action(QString::fromLatin1(action));
    }
};

// The widget's window, a sheet drawn where it stands over the window it belongs to (ZV_SCREENSHOT_DIR).
void windowCommandsGrab(QWidget* widget, const char* name)
{
    // Without the variable the function returns here, so an ordinary run neither waits nor writes
    // a picture.
    const QString folder = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
    if (folder.isEmpty() || !widget)
        return;
    // Runs the event loop for a moment so that pending layout and paint events are done before the
    // grab.
    QTest::qWait(200);
    QWidget* sheet = widget->window();
    QWidget* under = sheet->parentWidget() ? sheet->parentWidget()->window() : nullptr;
    QPixmap picture = under ? under->grab() : sheet->grab();
    if (under) {
        QPainter painter(&picture);
        // Both geometries are in screen coordinates, so their difference is the sheet's place
        // within the picture: a sheet at (340, 150) over a window at (100, 50) is drawn at (240,
        // 100).
        painter.drawPixmap(sheet->geometry().topLeft() - under->geometry().topLeft(), sheet->grab());
    }
    picture.save(QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
}

} // namespace

// Qt Test calls each private slot as a test. A slot ending in _data fills the table for the slot
// of the same name, which then runs once for each row.
class WindowCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { zvtest::isolatedRoot(); }

    // Several rows repeat a command or a target with another tab, to pin down what depends on the
    // tab. flagEntryYES: reaches Statements from accountsAbstracts but None from donePayments,
    // while discardFilesForSelectedAccount: reaches Statements from donePayments too.
    void forwardingTable_data()
    {
        using ZVNWindowForwarding::Target;
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<Target>("target");
        QTest::addColumn<bool>("passesSender");
        QTest::newRow("mark entries on the statements") << "flagEntryYES:" << "accountsAbstracts"
                                                        << Target::Statements << true;
        QTest::newRow("mark entries on the archives") << "flagEntryYES:" << "donePayments" << Target::None
                                                      << true;
        QTest::newRow("export entries elsewhere") << "exportAbstractsToExcel:" << "currentPayments"
                                                  << Target::None << true;
        QTest::newRow("discard files from any tab") << "discardFilesForSelectedAccount:" << "donePayments"
                                                    << Target::Statements << true;
        QTest::newRow("e-documents filed from any tab") << "fileEDocumentsIntoExtract:" << "currentPayments"
                                                        << Target::EDocuments << true;
        QTest::newRow("menu rebuilt without argument") << "setupEDocumentsMenu" << "empty"
                                                       << Target::Application << false;
        // The colon in a command's name does not settle whether the sender is passed: this name
        // has one and the route still goes without a sender.
        QTest::newRow("archived list exported without sender") << "exportPaymentsToExcel:" << "currentPayments"
                                                               << Target::ArchivedList << false;
        QTest::newRow("graph switched anywhere") << "switchGraph:" << "eDocuments" << Target::ArchivesPane
                                                 << true;
        QTest::newRow("order shown from the archives") << "showOrderForPayment:" << "donePayments"
                                                       << Target::ArchivesPane << true;
        QTest::newRow("order asked from the current payments") << "showOrderForPayment:" << "currentPayments"
                                                               << Target::None << true;
        // An unknown name gives Target::None even on the tab where its near namesakes are
        // accepted, so the names are not matched by their beginning.
        QTest::newRow("a command of no one") << "flagEntryMAYBE:" << "accountsAbstracts" << Target::None
                                             << true;
    }
    void forwardingTable()
    {
        QFETCH(QString, action);
        QFETCH(QString, tab);
        QFETCH(ZVNWindowForwarding::Target, target);
        QFETCH(bool, passesSender);
        const ZVNWindowForwarding::Route route = ZVNWindowForwarding::routeForCommand(action, tab);
        QCOMPARE(route.target, target);
        // A route to nowhere has no call to pass a sender to, so the passesSender value in the
        // rows with Target::None is not compared.
        if (target != ZVNWindowForwarding::Target::None)
            QCOMPARE(route.passesSender, passesSender);
    }

    // The Payments menu's orders preview: the date check corrects and may stop it, as for the export.
    void ordersPreviewCommand_data()
    {
        QTest::addColumn<int>("daysAhead"); // of the first bank payment; 0 keeps the fixture's week
        QTest::addColumn<QString>("alert");
        QTest::addColumn<int>("pages"); // -1: no preview
        QTest::newRow("dates in order: both orders") << 0 << "" << 2;
        QTest::newRow("a bank payment 70 days ahead: unmarked, no preview") << 70 << "306a" << -1;
    }
    void ordersPreviewCommand()
    {
        QFETCH(int, daysAhead);
        QFETCH(QString, alert);
        QFETCH(int, pages);
        WindowCommandsFixture fixture;
        const auto first = fixture.document->currentPaymentsArray().first();
        // The date is moved before the command runs, as the check takes place inside the command.
        // With 0 the date from the fixture stays.
        if (daysAhead)
            first->setDate(exporttest::bankingDayFrom(QDateTime::currentDateTime().addDays(daysAhead)));
        QAction* item = fixture.item("displayAllOrdersPreview:");
        QVERIFY(item);
        QVERIFY(item->isEnabled());
        item->trigger();
        // The alerts are compared by key and as a whole list, so the row without an alert also
        // fails if an unexpected one appears.
        QCOMPARE(fixture.controller().exportCommand().shownAlertKeys(),
                 alert.isEmpty() ? QStringList() : QStringList{alert});
        ZVNPdfPreviewController* preview = fixture.controller().exportCommand().previewWindow();
        // A preview window that was never made and one that is hidden both count as no preview,
        // which is what -1 pages stands for.
        QCOMPARE(preview && preview->isVisible(), pages > 0);
        if (pages > 0) {
            QVERIFY(preview->message().isEmpty());
            QVERIFY(preview->pdfView().document());
            QCOMPARE(preview->pdfView().document()->pageCount(), pages);
            // A window of its own: the main window stays usable beside it.
            QVERIFY(preview->isWindow());
            QVERIFY(!preview->isModal());
        } else {
            // The check did more than stop the command: it took the export mark off the payment
            // with the far date.
            QVERIFY(!first->isExportable());
        }
    }

    // The export sheet's orders list previews the order chosen in it, one order alone.
    void exportSheetPreviewsTheChosenOrder()
    {
        WindowCommandsFixture fixture;
        // Set before the export starts, so that the preview found further down comes from the
        // button in the sheet and not from the export itself.
        fixture.preferences.setDontDisplayOrdersPreviewBeforeExport(true);
        fixture.controller().exportCommand().paymentsExport();
        ZVNWindowExportPaymentsController* sheet = fixture.controller().exportCommand().sheet();
        QVERIFY(sheet);
        auto* list = sheet->findChild<ZVNOrdersListView*>();
        QVERIFY(list);
        QPushButton* button = list->displayOrderButton();
        QVERIFY(button->isVisible());
        ZVNOrdersDatasourceController& orders = sheet->ordersDatasourceController();
        QCOMPARE(orders.rowCount(), 2);
        // The second row is chosen, so a preview that took the first order regardless would show
        // up in the text check below. The button is polled because its state may follow the
        // selection only after events have run.
        sheet->ordersTableView().selectRow(1);
        QTRY_VERIFY(button->isEnabled());
        windowCommandsGrab(sheet, "export-sheet-orders-list");
        button->click();
        ZVNPdfPreviewController* preview = fixture.controller().exportCommand().previewWindow();
        QVERIFY(preview && preview->isVisible());
        QVERIFY(preview->pdfView().document());
        // One order's page of the two, the sheet still open under it.
        QCOMPARE(preview->pdfView().document()->pageCount(), 1);
        windowCommandsGrab(preview, "order-preview-window");
        QVERIFY(sheet->isVisible());
        // The page count alone cannot tell which order was drawn. Where pdftotext is installed,
        // the text of the page settles it; elsewhere the test ends with the page count.
        const QString pdftotext = pdftest::tool(QStringLiteral("pdftotext"));
        if (!pdftotext.isEmpty()) {
            // The chosen order's payments, and none of the other order's.
            const QString path = fixture.folder.filePath(QStringLiteral("shown.pdf"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(preview->pdfDocument());
            file.close();
            const QString text = QString::fromUtf8(pdftest::run(pdftotext, {path, QStringLiteral("-")}));
            const bool household = text.contains(QStringLiteral("Hausverwaltung Alpen"));
            const bool business = text.contains(QStringLiteral("Garage Müller"));
            // Each name belongs to one of the two orders, so exactly one may occur. Both would
            // mean that the orders were mixed, neither that the page lacks its payments.
            QVERIFY2(household != business, qPrintable(text));
            // Ties the page to the selected row: the order with "Hausverwaltung Alpen" has 2
            // payments, the one with "Garage Müller" 3, and the order at row 1 must have the
            // number that goes with the name found.
            QCOMPARE(orders.orderAtRow(1)->numberOfPayments(), household ? 2 : 3);
        }
        sheet->cancelButton().click();
    }

    // Edit → "Paste as Bill": the clipboard's bill as a file of its own in a private folder, handed to the
    // bills reader; poppler reads the pages.
    void pasteAsBill_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("pages"); // 0: nothing pasted
        QTest::addColumn<bool>("fromImage");
        QTest::newRow("a PNG image: one A4 page") << "image/png" << 1 << true;
        QTest::newRow("a JPEG image: one A4 page") << "image/jpeg" << 1 << true;
        QTest::newRow("a PDF of two pages kept") << "application/pdf" << 2 << false;
        QTest::newRow("plain text") << "text/plain" << 0 << false;
    }
    void pasteAsBill()
    {
        QFETCH(QString, format);
        QFETCH(int, pages);
        QFETCH(bool, fromImage);
        WindowCommandsFixture fixture;
        ZVNWindowCommands* commands = ZVNWindowCommands::of(fixture.controller());
        QStringList imported;
        bool importedFromImage = false;
        // The importer is replaced by a recorder, so the test sees the path and the image flag
        // without a bill being read. The lambda refers to locals that are gone before the fixture
        // is, so it must not be called during the teardown.
        commands->setBillImporter([&](const QString& path, bool image) {
            imported << path;
            importedFromImage = image;
        });
        // The image is wider than it is high, while the page expected at the end is upright; the
        // page size therefore does not come from the image's proportions.
        QImage image(800, 600, QImage::Format_RGB32);
        image.fill(Qt::white);
        QByteArray data;
        if (format == QLatin1String("application/pdf")) {
            data = pdftest::drawnPdf({[](QPainter& p) { p.drawText(100, 100, QStringLiteral("one")); },
                                      [](QPainter& p) { p.drawText(100, 100, QStringLiteral("two")); }});
        } else if (format.startsWith(QLatin1String("image/"))) {
            QBuffer buffer(&data);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, format == QLatin1String("image/png") ? "PNG" : "JPEG");
        } else {
            data = "Rechnung 120.00";
        }
        auto* mime = new QMimeData;
        mime->setData(format, data);
        // The clipboard takes ownership of the mime data, so it is not deleted here. It has to be
        // filled before the action is fetched, because the action's state depends on what can be
        // pasted.
        QGuiApplication::clipboard()->setMimeData(mime);
        QAction* item = fixture.item("pasteAsBill:");
        QVERIFY(item);
        QCOMPARE(item->isEnabled(), pages > 0);
        // Called directly and not through the action, so the plain text row shows that the command
        // itself refuses, not merely that its menu item is disabled.
        QCOMPARE(commands->pasteAsBill(), pages > 0);
        QCOMPARE(imported.size(), pages > 0 ? 1 : 0);
        if (!pages)
            return;
        QCOMPARE(importedFromImage, fromImage);
        const QFileInfo file(imported.first());
        QCOMPARE(file.dir().path(), QDir(temporaryBillsFolderPath()).filePath(QStringLiteral("Pasted")));
        // Keeps just the read bits for group and others and expects none of them, so only the
        // owner can list the folder with the pasted bills.
        QCOMPARE(QFileInfo(file.path()).permissions() & (QFile::ReadOther | QFile::ReadGroup),
                 QFileDevice::Permissions());
        // A second paste never takes the first one's name.
        QVERIFY(commands->pasteAsBill());
        QCOMPARE(imported.size(), 2);
        QVERIFY(imported.at(0) != imported.at(1));
        const QString pdfinfo = pdftest::tool(QStringLiteral("pdfinfo"));
        // The skip ends only the present row, and the checks on import, folder and names have
        // already run by then.
        if (pdfinfo.isEmpty())
            QSKIP("pdfinfo (poppler-utils) is not installed");
        const QString info = QString::fromUtf8(pdftest::run(pdfinfo, {imported.first()}));
        // The newline in the pattern closes the number: with 1 page expected, "Pages: 12" does not
        // match.
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages))), qPrintable(info));
        // 595 x 842 points is upright A4, 210 x 297 mm at 72 points to the inch. The PDF row has
        // to show it as well as the image rows.
        QVERIFY2(info.contains(QStringLiteral("595 x 842 pts")), qPrintable(info));
    }

    // Payments → "Update Balance": one item per own account whose statements are fetched, disabled until a
    // bank connection installs the balance fetcher, then handing the account to it.
    void balancesMenuWaitsForTheFetcher()
    {
        WindowCommandsFixture fixture;
        // The account is made eligible first, so the disabled item below can be put down to the
        // missing fetcher and not to an empty list of accounts.
        fixture.document->zvnData().myAccountWithName(QStringLiteral("Business"))->setWantsDownload(true);
        QAction* item = fixture.item("updateBalanceOfAccount:");
        QVERIFY(item);
        QVERIFY(!item->isEnabled());
        QStringList fetched;
        fixture.controller().setBalanceFetcher(
            [&fetched](ZVNWindowController&, const QString& account) { fetched << account; });
        QVERIFY(fixture.item("updateBalanceOfAccount:")->isEnabled());
        QMenu* accounts = item->menu();
        QVERIFY(accounts);
        // The submenu is never opened on screen here, so the signal that has it list its accounts
        // is sent by hand. The same is done for the groups menu in the next test.
        emit accounts->aboutToShow();
        // Only the account marked for download is listed; the binder's others stay out.
        QCOMPARE(accounts->actions().size(), 1);
        QCOMPARE(accounts->actions().constFirst()->text(), QStringLiteral("Business"));
        accounts->actions().constFirst()->trigger();
        QCOMPARE(fetched, QStringList{QStringLiteral("Business")});
    }

    // Beneficiaries → "Pay Group Again": the binder's groups; one chosen becomes new current payments to
    // its beneficiaries in one undo step.
    void copyGroupMenuPaysAGroup()
    {
        WindowCommandsFixture fixture;
        ZVNData& data = fixture.document->zvnData();
        auto group = std::make_shared<BenGroup>();
        group->setGroupName(QStringLiteral("Club"));
        // The group is added before its beneficiaries, because they are assigned to it by its
        // name.
        data.addBenGroup(group);
        for (const char* name : {"Anna", "Bruno"}) {
            auto beneficiary = exporttest::swissTransfer(QString::fromLatin1(name), QStringLiteral("10.00"));
            data.addToBeneficiariesToBenGroup(beneficiary, QStringLiteral("Club"));
        }
        // The group went straight into the data, past the drawer, so the drawer has to read it
        // again before the command can offer it.
        fixture.window->findChild<BenDrawerView*>(QStringLiteral("benDrawer"))->reload();
        QAction* item = fixture.item("copyBenGroupToPayments:");
        QVERIFY(item);
        QVERIFY(item->isEnabled());
        QMenu* groups = item->menu();
        emit groups->aboutToShow();
        QCOMPARE(groups->actions().size(), 1);
        QCOMPARE(groups->actions().constFirst()->text(), QStringLiteral("Club"));
        const qsizetype before = fixture.document->currentPaymentsArray().size();
        const int steps = fixture.document->undoStack().count();
        groups->actions().constFirst()->trigger();
        QCOMPARE(fixture.document->currentPaymentsArray().size(), before + 2);
        // Two payments are added but the stack grows by one, so a single undo takes both back.
        QCOMPARE(fixture.document->undoStack().count(), steps + 1);
        fixture.document->undoStack().undo();
        QCOMPARE(fixture.document->currentPaymentsArray().size(), before);
        // Not on the archives: the groups are the current payments' pane's.
        fixture.controller().tabsController().selectTag(ZVNTabViewController5::donePaymentsTag);
        QVERIFY(!fixture.item("copyBenGroupToPayments:")->isEnabled());
    }

    // The statements' marks from the Statements menu reach the statements view only while it is shown.
    void statementsMarksGoOnlyWhileTheirTabIsShown()
    {
        WindowCommandsFixture fixture;
        ZVNWindowCommands* commands = ZVNWindowCommands::of(fixture.controller());
        QVERIFY(commands);
        // This is the statements view's own action, at the receiving end of the menu command.
        // Spying on it shows whether a command arrived, without relying on a selected entry.
        auto* mark = fixture.controller().myAccsAbstractsVC()->findChild<QAction*>(
            QStringLiteral("flagEntryYESAction"));
        QVERIFY(mark);
        QSignalSpy marked(mark, &QAction::triggered);
        fixture.controller().tabsController().selectTag(ZVNTabViewController5::donePaymentsTag);
        // The command is also forwarded by hand past the disabled menu item, so the tab is shown
        // to be checked in the forwarding and not just in the menu.
        QVERIFY(!commands->forwardCommand(QStringLiteral("flagEntryYES:")));
        QAction* item = fixture.item("flagEntryYES:");
        QVERIFY(item);
        QVERIFY(!item->isEnabled());
        QCOMPARE(marked.size(), 0);
        fixture.controller().tabsController().selectTag(ZVNTabViewController5::accountsAbstractsTag);
        QVERIFY(fixture.item("flagEntryYES:")->isEnabled());
        fixture.item("flagEntryYES:")->trigger();
        // The count was 0 before the tab was changed, so 1 means that the trigger arrived exactly
        // once and that the refused call was not kept for later.
        QCOMPARE(marked.size(), 1);
    }
};

ZV_TEST_CLASS(WindowCommands)
#include "tst_WindowCommands.moc"
