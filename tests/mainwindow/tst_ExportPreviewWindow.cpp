// Printing and the orders preview before the export, through the real window: Ctrl+Shift+E shows the printed
// orders in a sheet, whose Export opens the export sheet and whose Cancel stops; with the box ticked (in the
// sheet or beforehand) the next export goes straight to the export sheet. The order PDFs written beside the
// export are the printed pages, as poppler reads them. Print and Print Window of the File menu draw the
// orders not exported yet and the shown list onto the printer chosen (here a file).
#include "ExportTestFixture.h"
#include "FastSaveTeardown.h"
#include "PdfTestFiles.h"
#include "TestMain.h"
#include "app/ExportPdfServices.h"
#include "bills/ZVNPDFDocument.h"
#include "bills/ui/ZVNPDFView.h"
#include "binder/ZVNFastSaveManager.h"
#include "mainwindow/ZVNMenuRegistry.h"
#include "mainwindow/ZVNOrdersDatasourceController.h"
#include "mainwindow/ui/ZVNMainMenuBar.h"
#include "mainwindow/ui/ZVNPrintCommands.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowExportPaymentsController.h"
#include "paymentfiles/ZVNPain001.h"
#include "platform/PdfDocument.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QAction>
#include <QCheckBox>
#include <QDirIterator>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct ExportPreviewFixture
{
    QTemporaryDir folder;
    QString exportFolder = folder.filePath(QStringLiteral("Exports"));
    ZVNAppsPreferences preferences{folder.filePath(QStringLiteral("prefs"))};
    ExportPdfServices pdfServices;
    std::unique_ptr<ZVNDocument> document = std::make_unique<ZVNDocument>();
    std::unique_ptr<ZVNWindow> window;
    QStringList alerts;
    bool active = false;

    ExportPreviewFixture()
    {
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
        controller().exportCommand().setAlertHandler(
            [this](const QString& title, const QString&, const QStringList&, std::function<void(int)> then) {
                alerts << title;
                if (then)
                    then(0);
            });
        window->resize(1280, 800);
        window->show();
        // The chords go to the active window.
        window->activateWindow();
        active = QTest::qWaitForWindowActive(window.get());
    }
    ~ExportPreviewFixture()
    {
        window.reset();
        ExportServices::install(nullptr);
        resetSharedFastSave();
    }
    ZVNWindowController& controller() const { return *window->controller(); }
    ZVNOrdersPreviewSheetController* preview() const { return controller().exportCommand().previewSheet(); }
    bool previewShown() const { return preview() && preview()->isVisible(); }

    void pressExport() const
    {
        QTest::keySequence(window.get(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    }

    // The widget's window; a sheet is drawn where it stands over the window it belongs to.
    static void grab(QWidget* widget, const char* name)
    {
        const QString folder = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
        if (folder.isEmpty() || !widget)
            return;
        QTest::qWait(200);
        QWidget* sheet = widget->window();
        QWidget* under = sheet->parentWidget() ? sheet->parentWidget()->window() : nullptr;
        QPixmap picture = under ? under->grab() : sheet->grab();
        if (under) {
            QPainter painter(&picture);
            painter.drawPixmap(sheet->geometry().topLeft() - under->geometry().topLeft(), sheet->grab());
        }
        picture.save(QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
    }
};

} // namespace

class ExportPreviewWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { zvtest::isolatedRoot(); }

    // How the user leaves the preview, and whether the box was ticked before the export.
    void previewBeforeTheExportSheet_data()
    {
        QTest::addColumn<bool>("tickedBefore");
        QTest::addColumn<QString>("answer"); // in the preview: "export", "cancel" or "tick and cancel"
        QTest::addColumn<bool>("exportSheet");

        QTest::newRow("preview, then Export") << false << "export" << true;
        QTest::newRow("preview, then Cancel") << false << "cancel" << false;
        QTest::newRow("box ticked in the preferences: no preview") << true << "" << true;
        QTest::newRow("box ticked in the preview, then Cancel") << false << "tick and cancel" << false;
    }
    void previewBeforeTheExportSheet()
    {
        QFETCH(bool, tickedBefore);
        QFETCH(QString, answer);
        QFETCH(bool, exportSheet);
        ExportPreviewFixture fixture;
        fixture.preferences.setDontDisplayOrdersPreviewBeforeExport(tickedBefore);
        QVERIFY(fixture.active);
        fixture.pressExport();
        QVERIFY2(fixture.alerts.isEmpty(), qPrintable(fixture.alerts.join(',')));
        QCOMPARE(fixture.previewShown(), !tickedBefore);
        if (!tickedBefore) {
            // Both orders of the export, each from its own page, over the main window.
            ZVNOrdersPreviewSheetController* preview = fixture.preview();
            QVERIFY(!fixture.controller().exportCommand().sheet());
            QCOMPARE(preview->parentWidget(), fixture.window.get());
            QVERIFY(preview->message().isEmpty());
            QVERIFY(preview->pdfView().document());
            QCOMPARE(preview->pdfView().document()->pageCount(), 2);
            QVERIFY(preview->width() >= 480);
            ExportPreviewFixture::grab(preview, "preview-sheet");
            if (answer.startsWith(QLatin1String("tick")))
                preview->dontDisplayCheckBox().click();
            if (answer == QLatin1String("export"))
                preview->exportButton().click();
            else
                preview->cancelButton().click();
            QVERIFY(!preview->isVisible());
        }
        ZVNWindowExportPaymentsController* sheet = fixture.controller().exportCommand().sheet();
        QCOMPARE(sheet != nullptr, exportSheet);
        if (sheet) {
            QCOMPARE(sheet->ordersDatasourceController().rowCount(), 2);
            sheet->cancelButton().click();
        }
        // A box ticked in the preview holds for the next export, which opens the export sheet at once.
        if (answer.startsWith(QLatin1String("tick"))) {
            QVERIFY(fixture.preferences.dontDisplayOrdersPreviewBeforeExport());
            // The window has the keyboard again once the sheet is gone.
            fixture.window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(fixture.window.get()));
            fixture.pressExport();
            QVERIFY(!fixture.previewShown());
            QVERIFY(fixture.controller().exportCommand().sheet());
            fixture.controller().exportCommand().sheet()->cancelButton().click();
        }
    }

    // The preview opens on its first page, in the sheet before the export and in its own window; its Print
    // draws the orders as Print of the File menu does: every order from its own sheet, in the preview's
    // order, as text that reads back, not as pictures of the pages.
    void previewStartsOnItsFirstPageAndPrintsTheOrders_data()
    {
        QTest::addColumn<bool>("sheet");
        QTest::newRow("sheet before the export") << true;
        QTest::newRow("preview window from the menu") << false;
    }
    void previewStartsOnItsFirstPageAndPrintsTheOrders()
    {
        QFETCH(bool, sheet);
        ExportPreviewFixture fixture;
        QVERIFY(fixture.active);
        ZVNPdfPreviewController* preview = nullptr;
        if (sheet) {
            fixture.pressExport();
            preview = fixture.preview();
        } else {
            QAction* item = ZVNMainMenuBar::of(fixture.controller())
                                ->registry()
                                .action(QStringLiteral("displayAllOrdersPreview:"));
            QVERIFY(item);
            ZVNMainMenuBar::of(fixture.controller())->revalidate();
            QVERIFY(item->isEnabled());
            item->trigger();
            preview = fixture.controller().exportCommand().previewWindow();
        }
        QVERIFY(preview && preview->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(preview));
        ZVNPDFView& view = preview->pdfView();
        QVERIFY(view.document());
        const int pages = view.document()->pageCount();
        QCOMPARE(pages, 2);
        // A page is taller than the view, so only the first page's top is in sight.
        QVERIFY(view.pageRect(0).height() > view.viewport()->height() / 2);
        QCOMPARE(view.verticalScrollBar()->value(), 0);
        QCOMPARE(view.currentPage(), 0);

        const QString path = fixture.folder.filePath(QStringLiteral("preview-printed.pdf"));
        int asked = 0;
        preview->setPrinterChooser([&](QPrinter& printer) {
            ++asked;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            return true;
        });
        preview->printButton().click();
        QCOMPARE(asked, 1);
        const auto printed = PdfDocument::open(path);
        QVERIFY(printed);
        QCOMPARE(printed->pageCount(), pages);
        const auto shown = PdfDocument::fromData(preview->pdfDocument());
        QVERIFY(shown);
        for (int page = 0; page < pages; ++page) {
            // The page printed is the page shown at that place, with its text.
            const QString text = printed->pageText(page).simplified();
            const QString expected = shown->pageText(page).simplified();
            QVERIFY2(text.contains(QStringLiteral("Beneficiary")), qPrintable(text));
            for (const QString& name :
                 {QStringLiteral("Hausverwaltung Alpen"), QStringLiteral("Garage Müller")})
                QCOMPARE(text.contains(name), expected.contains(name));
        }
        // Vectors and text: a few kilobytes a page, not megabytes of pictures.
        QVERIFY2(QFileInfo(path).size() < 150 * 1024, qPrintable(QString::number(QFileInfo(path).size())));
        preview->close();
    }

    // The PDF written beside each exported order is the printed list: totals, titles, page numbers.
    void exportedOrderPdfsArePrintedPages()
    {
        const QString pdftotext = pdftest::tool(QStringLiteral("pdftotext"));
        if (pdftotext.isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        ExportPreviewFixture fixture;
        fixture.pressExport();
        QVERIFY(fixture.previewShown());
        fixture.preview()->exportButton().click();
        ZVNWindowExportPaymentsController* sheet = fixture.controller().exportCommand().sheet();
        QVERIFY(sheet);
        QSignalSpy finished(&fixture.controller().exportCommand(), &ZVNExportCommand::exportSheetFinished);
        sheet->createPDFsCheckBox().setChecked(true);
        sheet->exportButton().click();
        QCOMPARE(finished.size(), 1);

        QStringList texts;
        QDirIterator it(fixture.exportFolder, {QStringLiteral("*.pdf")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            texts << QString::fromUtf8(
                pdftest::run(pdftotext, {QStringLiteral("-layout"), it.next(), QStringLiteral("-")}));
        QCOMPARE(texts.size(), 2);
        for (const QString& text : texts) {
            QVERIFY2(text.contains(QStringLiteral("Page 1/1")) &&
                         text.contains(QStringLiteral("Beneficiary")),
                     qPrintable(text));
            QVERIFY2(text.contains(QRegularExpression(
                         QStringLiteral("\\d+\\s+payments?\\s+(CHF|EUR)\\s+[\\d']+\\.\\d\\d"))),
                     qPrintable(text));
            // The binder's name at the top right of the first line, beside the order's title.
            const QString first = text.trimmed().section(QLatin1Char('\n'), 0, 0);
            QVERIFY2(first.contains(QRegularExpression(QStringLiteral("\\S.*\\s{2,}Household\\s*$"))),
                     qPrintable(first));
        }
    }

    // The File menu's commands, printed to a file in place of the print window's printer.
    void printCommands_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("paper");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("Print: the orders not exported yet")
            << "printOrders:"
            << "595 x 842"
            << QStringList{"validated payments", "Household", "Swisscom", "Garage Müller", "Page 1/1"};
        QTest::newRow("Print Window: the shown list")
            << "printWindow:"
            << "842 x 595" << QStringList{"Current payments", "Swisscom", "Garage Müller", "1/1"};
    }
    void printCommands()
    {
        QFETCH(QString, action);
        QFETCH(QString, paper);
        QFETCH(QStringList, texts);
        const QString pdftotext = pdftest::tool(QStringLiteral("pdftotext"));
        const QString pdfinfo = pdftest::tool(QStringLiteral("pdfinfo"));
        if (pdftotext.isEmpty() || pdfinfo.isEmpty())
            QSKIP("poppler-utils are needed to read the printed pages");
        ExportPreviewFixture fixture;
        const QString path = fixture.folder.filePath(QStringLiteral("printed.pdf"));
        ZVNPrintCommands* commands = ZVNPrintCommands::of(fixture.controller());
        QVERIFY(commands);
        int asked = 0;
        commands->setPrinterChooser([&](QPrinter& printer) {
            ++asked;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            return true;
        });
        QAction* item = ZVNMainMenuBar::of(fixture.controller())->registry().action(action);
        QVERIFY(item);
        QVERIFY(fixture.active);
        ZVNMainMenuBar::of(fixture.controller())->revalidate();
        QVERIFY(item->isEnabled());
        QSignalSpy tableFinished(commands, &ZVNPrintCommands::printWindowFinished);
        item->trigger();
        QCOMPARE(asked, 1);
        if (action == QLatin1String("printWindow:")) {
            // The table's pages are drawn under a wait sheet, the window answering meanwhile.
            QPointer<QWidget> sheet = commands->windowPrintingWaitSheet();
            QVERIFY(sheet && sheet->isVisible());
            QCOMPARE(sheet->parentWidget(), fixture.window.get());
            QVERIFY(tableFinished.wait(10000));
            QCOMPARE(tableFinished.first().first().toBool(), true);
            QVERIFY(!commands->windowPrintingWaitSheet());
            QTRY_VERIFY(!sheet || !sheet->isVisible());
        }
        const QString info = QString::fromUtf8(pdftest::run(pdfinfo, {path}));
        QVERIFY2(info.contains(paper + QStringLiteral(" pts")), qPrintable(info));
        const QString text = QString::fromUtf8(
            pdftest::run(pdftotext, {QStringLiteral("-layout"), path, QStringLiteral("-")}));
        for (const QString& expected : texts)
            QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" in\n") + text));
    }
};

ZV_TEST_CLASS(ExportPreviewWindow)
#include "tst_ExportPreviewWindow.moc"
