// The page setup is kept with the binder: the printer, paper, orientation and margins chosen in the page
// setup window are written into the binder's file at once and are what the window offers when the binder is
// opened again; damaged or foreign values leave the printer's own. What is printed keeps its fixed paper.
#include "PdfTestFiles.h"
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocPrefs.h"
#include "binder/ZVNDocument.h"
#include "mainwindow/ZVNMenuRegistry.h"
#include "mainwindow/ui/ZVNMainMenuBar.h"
#include "mainwindow/ui/ZVNPrintCommands.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/kinds/PaymentQR.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QAction>
#include <QPrinter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A complete stored page setup as the tests write and expect it. Orientation 1 is
// QPageLayout::Landscape, and the four margins all differ so that two swapped sides would show up
// in a comparison. The printer name is empty, so nothing here depends on a printer being
// installed.
const QVariantMap pageSetupLetterLandscape{
    {QStringLiteral("printerName"), QString()},
    {QStringLiteral("paper"), QStringLiteral("Letter")},
    {QStringLiteral("orientation"), 1},
    {QStringLiteral("margins"), QVariantList{10.0, 20.0, 30.0, 40.0}}};

// The parts of a page setup that a printer without a real printer behind it keeps, in one form whatever
// number types the file gave back.
QVariantMap pageSetupWithoutPrinter(const QVariantMap& setup)
{
    QVariantList margins;
    // Numbers become doubles so that an integer 10 and a 10.0 read back compare equal. A string
    // stays as it is, although QVariant reports it convertible to double: "wide" would turn into
    // 0.0 and then look like a valid zero margin.
    for (const QVariant& margin : setup.value(QStringLiteral("margins")).toList())
        margins << (margin.canConvert<double>() && margin.typeId() != QMetaType::QString ? QVariant(margin.toDouble())
                                                                                         : margin);
    // The printer name is left out, so a test that needs it compares it separately. An absent
    // orientation becomes 0, which is portrait.
    return {{QStringLiteral("paper"), setup.value(QStringLiteral("paper")).toString()},
            {QStringLiteral("orientation"), setup.value(QStringLiteral("orientation")).toInt()},
            {QStringLiteral("margins"), margins}};
}

// Reads the file through a second document, so the result is what was written and not what another
// document holds in memory. An unreadable file gives a map without a paper, which passes the check
// for a value but then fails the comparison with an expected paper such as "Letter".
std::optional<QVariantMap> pageSetupOnDisk(const QString& path)
{
    ZVNDocument document;
    if (!document.readFromURL(path))
        return QVariantMap{{QStringLiteral("unreadable"), path}};
    auto setup = document.zvnData().docPrefs()->pageSetup();
    document.closeSuper();
    return setup;
}

} // namespace

class PageSetupKept : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { zvtest::isolatedRoot(); }

    // The printer starts as A4 portrait with zero margins, which is exactly the a4 map. A row
    // expecting a4 therefore says that the bad value was ignored and the printer kept its own.
    void storedValuesOntoThePrinter_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QVariantMap>("printed");
        const QVariantMap a4{{QStringLiteral("paper"), QStringLiteral("A4")},
                             {QStringLiteral("orientation"), 0},
                             {QStringLiteral("margins"), QVariantList{0.0, 0.0, 0.0, 0.0}}};
        QTest::newRow("letter landscape") << pageSetupLetterLandscape
                                          << pageSetupWithoutPrinter(pageSetupLetterLandscape);
        QVariantMap legal = a4;
        legal.insert(QStringLiteral("paper"), QStringLiteral("Legal"));
        QTest::newRow("legal portrait") << legal << legal;
        QVariantMap unknown = a4;
        unknown.insert(QStringLiteral("paper"), QStringLiteral("Napkin"));
        QTest::newRow("an unknown paper") << unknown << a4;
        QVariantMap negative = a4;
        negative.insert(QStringLiteral("margins"), QVariantList{-5.0, 0.0, 0.0, 0.0});
        QTest::newRow("a negative margin") << negative << a4;
        QVariantMap huge = a4;
        huge.insert(QStringLiteral("margins"), QVariantList{0.0, 1e9, 0.0, 0.0});
        QTest::newRow("a margin beyond the page") << huge << a4;
        // A list of three is refused as a whole: had the 5.0 values been applied to some sides,
        // the margins would no longer be the four zeros expected.
        QVariantMap three = a4;
        three.insert(QStringLiteral("margins"), QVariantList{5.0, 5.0, 5.0});
        QTest::newRow("three margins") << three << a4;
        // One bad entry rejects the other three too: each 5.0 is valid alone, yet zeros are
        // expected on all four sides.
        QVariantMap text = a4;
        text.insert(QStringLiteral("margins"), QVariantList{QStringLiteral("wide"), 5.0, 5.0, 5.0});
        QTest::newRow("a margin that is no number") << text << a4;
        QVariantMap foreign = pageSetupLetterLandscape;
        foreign.insert(QStringLiteral("printerName"), QStringLiteral("Printer of another computer"));
        QTest::newRow("a printer this computer does not have")
            << foreign << pageSetupWithoutPrinter(pageSetupLetterLandscape);
    }
    void storedValuesOntoThePrinter()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(QVariantMap, printed);
        // Through the binder's file and back first, as the next opening reads it.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Home.ZVda"));
        {
            ZVNDocument document;
            document.zvnData().docPrefs()->setPageSetup(stored);
            QVERIFY(document.writeToURL(path));
            document.closeSuper();
        }
        const auto read = pageSetupOnDisk(path);
        QVERIFY(read);
        // The file keeps even values that cannot be used, such as "Napkin" or a margin of -5: they
        // are judged when they are applied to a printer, not when they are saved or read.
        QCOMPARE(pageSetupWithoutPrinter(*read), pageSetupWithoutPrinter(stored));
        QCOMPARE(read->value(QStringLiteral("printerName")).toString(),
                 stored.value(QStringLiteral("printerName")).toString());

        // The start state is set explicitly because a new QPrinter takes its defaults from the
        // system, and the rows with bad values expect exactly this state afterwards.
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(QPageLayout::Portrait);
        printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        const QString printerBefore = printer.printerName();
        ZVNPrintCommands::applyPageSetup(printer, *read);
        QVariantMap now = ZVNPrintCommands::pageSetupOf(printer);
        QCOMPARE(now.value(QStringLiteral("printerName")).toString(), printerBefore);
        QCOMPARE(pageSetupWithoutPrinter(now), pageSetupWithoutPrinter(printed));
    }

    // Through the real window: Page Setup's choice is in the binder's file at once, a window showing the
    // binder read from that file offers it again, and Print Window still prints landscape A4 pages.
    void pageSetupThroughTheWindowKeptWithTheBinder()
    {
        QTemporaryDir folder;
        ZVNAppsPreferences preferences(folder.filePath(QStringLiteral("prefs")));
        const QString path = folder.filePath(QStringLiteral("Home.ZVda"));
        {
            ZVNDocument fresh;
            auto payment = Entry::create<PaymentQR>();
            payment->setBeneficiary(QStringLiteral("Garage Muster"));
            payment->setMyCurrency(QStringLiteral("CHF"));
            fresh.zvnData().setAllPayments({payment});
            QVERIFY(fresh.writeToURL(path));
            fresh.closeSuper();
        }
        QVariantMap offered;
        // The first pass chooses a setup, the second opens the same file with a new document and a
        // new window, so the choice has to outlive both of the first ones.
        for (int opening = 0; opening < 2; ++opening) {
            auto document = std::make_unique<ZVNDocument>();
            QVERIFY(document->readFromURL(path));
            std::unique_ptr<ZVNWindow> window = ZVNWindowController::createMainWindow(preferences);
            ZVNWindowController& controller = *window->controller();
            controller.setDocument(document.get());
            window->resize(1100, 700);
            window->show();
            ZVNPrintCommands* commands = ZVNPrintCommands::of(controller);
            QVERIFY(commands);
            ZVNMainMenuBar* bar = ZVNMainMenuBar::of(controller);
            QAction* pageSetup = bar->registry().action(QStringLiteral("runPageLayout:"));
            QVERIFY(pageSetup);
            // The chooser stands in for the dialog and returns true for accepted, false for
            // cancelled. The offer is recorded before the new setup is applied, otherwise the
            // first pass would see Letter where it expects A4.
            commands->setPageSetupChooser([&](QPrinter& printer) {
                offered = ZVNPrintCommands::pageSetupOf(printer);
                if (opening > 0)
                    return false; // looked at only: nothing is written
                ZVNPrintCommands::applyPageSetup(printer, pageSetupLetterLandscape);
                return true;
            });
            // Triggering a disabled QAction does nothing, so the menu is revalidated after the
            // document and the chooser are in place.
            bar->revalidate();
            pageSetup->trigger();
            if (opening == 0) {
                // Written into the binder's file at once.
                const auto onDisk = pageSetupOnDisk(path);
                QVERIFY(onDisk);
                QCOMPARE(pageSetupWithoutPrinter(*onDisk), pageSetupWithoutPrinter(pageSetupLetterLandscape));
                QCOMPARE(offered.value(QStringLiteral("paper")).toString(), QStringLiteral("A4"));
            } else {
                // Opened again from the file: the page setup window shows the kept choice.
                QCOMPARE(pageSetupWithoutPrinter(offered), pageSetupWithoutPrinter(pageSetupLetterLandscape));
                const QString pdf = folder.filePath(QStringLiteral("table.pdf"));
                QPageLayout layout;
                // The layout is taken before the output is changed to a PDF file, so it is the one
                // the command prepared.
                commands->setPrinterChooser([&](QPrinter& printer) {
                    layout = printer.pageLayout();
                    printer.setOutputFormat(QPrinter::PdfFormat);
                    printer.setOutputFileName(pdf);
                    return true;
                });
                // The spy must exist before printing starts, as the signal may come during
                // printWindow() itself. That is also why the count is looked at first below;
                // waiting alone would then run into its 20 second limit.
                QSignalSpy finished(commands, &ZVNPrintCommands::printWindowFinished);
                commands->printWindow();
                QVERIFY(finished.count() > 0 || finished.wait(20000));
                QCOMPARE(finished.first().first().toBool(), true);
                // The table's paper is its own, whatever the page setup says.
                QCOMPARE(layout.orientation(), QPageLayout::Landscape);
                QCOMPARE(layout.pageSize().id(), QPageSize::A4);
                const QString pdfinfo = pdftest::tool(QStringLiteral("pdfinfo"));
                // pdfinfo is an external tool, and the page size check is skipped where it is not
                // found. A4 is 595 x 842 points, so landscape reads 842 x 595.
                if (!pdfinfo.isEmpty()) {
                    const QString info = QString::fromUtf8(pdftest::run(pdfinfo, {pdf}));
                    QVERIFY2(info.contains(QStringLiteral("842 x 595 pts")), qPrintable(info));
                }
            }
            // The window goes before the document is closed, because its controller was given a
            // plain pointer to that document.
            window.reset();
            document->closeSuper();
        }
    }
};

ZV_TEST_CLASS(PageSetupKept)
#include "tst_PageSetupKept.moc"
