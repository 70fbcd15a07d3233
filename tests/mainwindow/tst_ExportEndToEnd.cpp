// The export from the main window to the files: a binder with payments of several kinds on two contracts is
// exported through the window's command and its sheet; two pain.001 files valid against the official
// schema and a PDF per order appear, the payments are exported with their order numbers; undo takes files
// and statuses back and redo restores them; a restart right after the export (binder file and crash
// backup as a crash leaves them) shows the payments as exported, also when the binder's save failed.
#include "ExportTestFixture.h"
#include "TestMain.h"
#include "app/ExportPdfServices.h"
#include "binder/ZVNFastSaveManager.h"
#include "foundation/Localization.h"
#include "mainwindow/ZVNExportController.h"
#include "mainwindow/ui/ZVNExportCommand.h"
#include "mainwindow/ui/ZVNExportSheet.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "paymentfiles/ZVNPain001.h"
#include "platform/XmlSchema.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QAction>
#include <QCheckBox>
#include <QDirIterator>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

namespace {

struct ExportEndToEndFixture
{
    QTemporaryDir folder;
    QString exportFolder = folder.filePath(QStringLiteral("Exports"));
    QString binderPath = folder.filePath(QStringLiteral("Household.ZVda"));
    ZVNAppsPreferences preferences{folder.filePath(QStringLiteral("prefs"))};
    ExportPdfServices pdfServices;
    std::unique_ptr<ZVNDocument> document = std::make_unique<ZVNDocument>();
    std::unique_ptr<ZVNWindow> window;
    QStringList alerts;

    ExportEndToEndFixture()
    {
        QDir().mkpath(exportFolder);
        ZVNAppsPreferences::sharedAppsPreferences().setPaymentsExportDirectory(exportFolder);
        ExportServices::install(&pdfServices);
        ZVNPain001::installAsPain001Writer();
        document->setFileURL(binderPath);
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
    }
    ~ExportEndToEndFixture()
    {
        window.reset();
        ExportServices::install(nullptr);
        ZVNFastSaveManager& backup = ZVNFastSaveManager::sharedFastSaveManager();
        backup.waitUntilWritten();
        backup.setCurrentBinderName(QString());
        backup.setPackagePath(QString());
        backup.setCurrentPaymentsBackupForCrash({});
    }
    ZVNWindowController& controller() const { return *window->controller(); }

    // Export through the toolbar's action and the sheet's button, PDFs wished.
    bool exportAll()
    {
        controller().exportPaymentsAction()->trigger();
        ZVNExportSheet* sheet = controller().exportCommand().sheet();
        if (!sheet)
            return false;
        QSignalSpy finished(&controller().exportCommand(), &ZVNExportCommand::exportSheetFinished);
        sheet->createPDFsCheckBox().setChecked(true);
        sheet->exportButton().click();
        return finished.size() == 1 && finished.first().first().toInt() == 1;
    }

    // ".pdf": the order PDFs; ".xml": the payment files; empty: everything.
    QStringList exportedFiles(const QString& suffix) const
    {
        QStringList found;
        QDirIterator it(exportFolder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const bool pdf = path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
            if (suffix.isEmpty() || pdf == (suffix == QLatin1String(".pdf")))
                found << path;
        }
        found.sort();
        return found;
    }

    // The current payments and the archived (exported) ones of the binder as a restart would show them.
    QPair<QStringList, QStringList> restarted() const
    {
        ZVNFastSaveManager::sharedFastSaveManager().waitUntilWritten();
        auto data = ZVNData::zvnDataWithContentsOfFile(binderPath);
        if (!data)
            return {};
        ZVNFastSaveManager next;
        next.setupWithPackagePathBinderNamedPaymentsToSavePdfBillsIndexes(
            folder.path(), QStringLiteral("Household"), data->currentPaymentsArray(), ArchiveValue());
        next.checkCrashedForZvnData(*data);
        QStringList current;
        for (const auto& p : data->currentPaymentsArray())
            current << p->beneficiary();
        QStringList exported;
        for (const auto& p : data->allPayments())
            if (p->orderNumber().value_or(0) > 0 && p->status() == 12)
                exported << p->beneficiary();
        current.sort();
        exported.sort();
        return {current, exported};
    }
};

const QStringList exportEndToEndFlagged{"Elektrizitätswerk", "Fournisseur Paris", "Garage Müller",
                                        "Hausverwaltung Alpen", "Swisscom"};

} // namespace

class ExportEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { zvtest::isolatedRoot(); }

    void exportWritesFilesOrdersAndUndoesThem()
    {
        ZV_REQUIRE_SHARED(xsd, QStringLiteral("data/samples/xsd/pain.001.001.03.ch.02.xsd"));
        ExportEndToEndFixture fixture;
        QVERIFY(fixture.document->saveDocument());
        const PaymentList flagged = fixture.document->zvnData().paymentsWithStatusExportable();
        QCOMPARE(flagged.size(), 5);
        QVERIFY(fixture.exportAll());
        QVERIFY2(fixture.alerts.isEmpty(), qPrintable(fixture.alerts.join(',')));

        // Two pain.001 files, one per contract, valid against the official schema.
        const QStringList files = fixture.exportedFiles(QStringLiteral(".xml"));
        QCOMPARE(files.size(), 2);
        const XmlSchema schema = XmlSchema::fromFile(xsd);
        QVERIFY(schema.isAvailable());
        for (const QString& path : files) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const XmlValidation validation = schema.validate(file.readAll());
            QVERIFY2(validation.isValid(), qPrintable(path));
        }
        QVERIFY(QFileInfo(files[0]).dir() != QFileInfo(files[1]).dir());
        // A PDF per order beside its file.
        const QStringList pdfs = fixture.exportedFiles(QStringLiteral(".pdf"));
        QCOMPARE(pdfs.size(), 2);
        for (const QString& path : pdfs) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.read(5) == "%PDF-");
        }
        // Exported with an order number per account, out of the current payments.
        QSet<qint64> numbers;
        for (const auto& p : flagged) {
            QCOMPARE(p->status(), std::optional<int>(12));
            QVERIFY(p->orderNumber().value_or(0) > 0);
            QVERIFY(p->orderDate().isValid());
            numbers.insert(*p->orderNumber());
        }
        QCOMPARE(numbers.size(), 2);
        QCOMPARE(fixture.document->currentPaymentsArray().size(), 1);
        // A crash right now: the restart shows them exported, not current.
        const auto afterKill = fixture.restarted();
        QCOMPARE(afterKill.first, QStringList{"Not flagged"});
        QCOMPARE(afterKill.second, exportEndToEndFlagged);

        // One undo step takes everything back.
        QUndoStack& undo = fixture.document->undoStack();
        QVERIFY(undo.canUndo());
        undo.undo();
        QVERIFY(fixture.exportedFiles(QString()).isEmpty());
        for (const auto& p : flagged) {
            QVERIFY(p->isStatusExportable());
            QCOMPARE(p->orderNumber().value_or(0), 0);
        }
        QCOMPARE(fixture.document->currentPaymentsArray().size(), 6);
        undo.redo();
        QCOMPARE(fixture.exportedFiles(QStringLiteral(".xml")).size(), 2);
        QCOMPARE(fixture.exportedFiles(QStringLiteral(".pdf")).size(), 2);
        for (const auto& p : flagged)
            QCOMPARE(p->status(), std::optional<int>(12));
    }

    // The binder cannot be saved after the files went out: the crash backup written before the save holds
    // the current payments without the exported ones, so the older binder file does not bring them back.
    void failedSaveStillKeepsExportedPaymentsFromComingBack()
    {
        ZV_REQUIRE_SHARED(xsd, QStringLiteral("data/samples/xsd/pain.001.001.03.ch.02.xsd"));
        ExportEndToEndFixture fixture;
        QVERIFY(fixture.document->saveDocument());
        const QString moved = fixture.binderPath + QStringLiteral(".moved");
        QVERIFY(QFile::rename(fixture.binderPath, moved));
        QVERIFY(QDir().mkdir(fixture.binderPath));
        fixture.controller().exportPaymentsAction()->trigger();
        ZVNExportSheet* sheet = fixture.controller().exportCommand().sheet();
        QVERIFY(sheet);
        ZVNExportController::Result result = sheet->controller().validateExport();
        QVERIFY2(result.filesWritten == 2, qPrintable(result.errors.join('\n')));
        QVERIFY(!result.saved);
        QVERIFY(QDir().rmdir(fixture.binderPath));
        QVERIFY(QFile::rename(moved, fixture.binderPath));
        const auto afterKill = fixture.restarted();
        QCOMPARE(afterKill.first, QStringList{"Not flagged"});
        sheet->cancelExport();
    }

    // The sheet lists one row per order with its file and contract; Cancel leaves every payment as it was.
    // With ZV_EXPORT_SHEET_PICTURE set, the window and its sheet are drawn into that PNG file.
    void sheetListsTheOrders()
    {
        ExportEndToEndFixture fixture;
        const QString picture = qEnvironmentVariable("ZV_EXPORT_SHEET_PICTURE");
        if (!picture.isEmpty()) {
            fixture.window->show();
            QVERIFY(QTest::qWaitForWindowExposed(fixture.window.get()));
        }
        fixture.controller().exportPaymentsAction()->trigger();
        ZVNExportSheet* sheet = fixture.controller().exportCommand().sheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QTableWidget& orders = sheet->ordersTable();
        QCOMPARE(orders.rowCount(), 2);
        QCOMPARE(orders.item(0, 0)->text(), QStringLiteral("Household"));
        QCOMPARE(orders.item(1, 0)->text(), QStringLiteral("Business"));
        QCOMPARE(orders.item(0, 3)->text(), QStringLiteral("2"));
        QCOMPARE(orders.item(1, 3)->text(), QStringLiteral("3"));
        QCOMPARE(orders.item(0, 4)->text(), QStringLiteral("CHF 1'973.45"));
        // A euro transfer from the franc account is totalled apart, never added to the francs.
        QCOMPARE(orders.item(1, 4)->text(), QStringLiteral("CHF 1'060.00, EUR 310.00"));
        QVERIFY(orders.item(1, 2)->text().startsWith(QLatin1Char('A')));
        QVERIFY(sheet->exportButton().isEnabled());
        if (!picture.isEmpty()) {
            QVERIFY(QTest::qWaitForWindowExposed(sheet));
            QTest::qWait(300);
            QScreen* screen = fixture.window->screen();
            QPixmap shot = screen ? screen->grabWindow(0) : QPixmap();
            if (shot.isNull())
                shot = sheet->grab();
            QVERIFY(shot.save(picture));
        }
        QSignalSpy finished(&fixture.controller().exportCommand(), &ZVNExportCommand::exportSheetFinished);
        sheet->cancelButton().click();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), 0);
        QCOMPARE(fixture.document->zvnData().paymentsWithStatusExportable().size(), 5);
        QVERIFY(fixture.exportedFiles(QString()).isEmpty());
    }

    // Nothing flagged: the export stops at its first check with "22a", and no sheet is shown.
    void nothingToExportStopsAtOnce()
    {
        ExportEndToEndFixture fixture;
        for (const auto& p : fixture.document->zvnData().paymentsWithStatusExportable()) {
            p->setIsExportable(false);
            p->updateStatus();
        }
        fixture.controller().exportPaymentsAction()->trigger();
        QCOMPARE(fixture.alerts, QStringList{localizedAlertString(QStringLiteral("22a"))});
        QVERIFY(!fixture.controller().exportCommand().sheet());
        QVERIFY(fixture.exportedFiles(QString()).isEmpty());
    }
};

ZV_TEST_CLASS(ExportEndToEnd)
#include "tst_ExportEndToEnd.moc"
