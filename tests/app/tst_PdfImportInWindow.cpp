// PDF bills through the running application, off-screen: File → Import PDF Bills… with three files
// switches the archives tab to the current payments, shows the busy panel counting the bills, reads them
// in order into payments sorted newest first with their bills, and closes the panel; a bill printed into
// the `PDF Inbox` becomes a payment and leaves the inbox for the Trash; a PDF opened with the application
// becomes a payment and stays where it was; a picture or a PDF pasted with Edit → Paste as Bill becomes a
// payment, and what is no file to read is refused saying what it is. ZV_SCREENSHOT_DIR keeps a picture of
// the busy panel.
#include "PdfTestFiles.h"
#include "TestMain.h"
#include "app/ApplicationShell.h"
#include "app/ZVNAppController.h"
#include "app/ZVNAppServices.h"
#include "app/ui/ZVNAppWindows.h"
#include "app/ui/ZVNBinderManagementWindows.h"
#include "app/ui/ZVNPdfImportCommands.h"
#include "binder/ZVNCommonInDocument6And7.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNPdfOcrManager.h"
#include "database/ZVNDocumentsManager.h"
#include "foundation/DataTreePaths.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "mainwindow/ZVNMenuRegistry.h"
#include "mainwindow/ZVNTabViewController5.h"
#include "mainwindow/ui/ZVNMainMenuBar.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/kinds/PaymentOCRFailed.h"
#include "model/kinds/PaymentOpticalQR.h"
#include "foundation/PathUtilities.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

struct PdfImportRun
{
    ZVNAppController controller;
    ZVNAppServices services{controller};
    ZVNAppWindows windows{&ApplicationShell::createMainWindow};
    PdfImportRun() { controller.setWindows(&windows); }
};

QString pdfImportWrite(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

QByteArray pdfImportBill(const QString& text)
{
    return pdftest::drawnPdf({[text](QPainter& p) { p.drawText(QPointF(60, 80), text); }});
}


// The desktop's Trash of the isolated test home: moving to the Trash goes where trashPath() looks.
inline void pdfImportIsolatedTrash()
{
    qputenv("XDG_DATA_HOME", QFile::encodeName(QDir::cleanPath(trashPath() + QStringLiteral("/../.."))));
}

} // namespace

class PdfImportInWindow : public QObject
{
    Q_OBJECT
    std::unique_ptr<PdfImportRun> run;
    QTemporaryDir places;

    ZVNWindowController& window() const
    {
        return *qobject_cast<ZVNWindow*>(run->windows.mainWindowWidget())->controller();
    }
    ZVNDocument& document() const { return *run->controller.currentDocument(); }
    // The texts of the import's alerts shown over the window; they are closed as they are read.
    QStringList pdfImportAlerts() const
    {
        QStringList texts;
        for (QMessageBox* box :
             window().window().findChildren<QMessageBox*>(QStringLiteral("pdfImportAlert"))) {
            if (!box->isVisible())
                continue;
            texts << box->text();
            box->close();
        }
        return texts;
    }
    bool readingDone() const
    {
        return QTest::qWaitFor(
            [] { return ZVNCommonInDocument6And7::sharedCommonInDocument6And7().isAllOcrActivityFinished(); },
            120000);
    }

private slots:
    void initTestCase()
    {
        pdfImportIsolatedTrash();
        ZVNDocumentsManager::sharedDocumentsManager().closeAllDocuments();
        QDir(defaultDatabasePath()).removeRecursively();
        run = std::make_unique<PdfImportRun>();
        run->controller.applicationDidFinishLaunching();
        ZVNFirstBinderWindow* first = run->windows.firstBinderWindow();
        QVERIFY(first);
        first->nameField()->setText(QStringLiteral("Household"));
        first->createDocument();
        QVERIFY(run->controller.currentDocument());
        run->windows.mainWindowWidget()->resize(1280, 800);
        run->windows.mainWindowWidget()->show();
        QVERIFY(QTest::qWaitForWindowExposed(run->windows.mainWindowWidget()));
    }

    void cleanupTestCase()
    {
        if (run && run->controller.applicationShouldTerminate() != ZVNAppController::TerminateReply::Cancel)
            run->controller.applicationWillTerminate();
        run.reset();
    }

    void importPdfBillsFromTheFileMenu()
    {
        QStringList files;
        for (int i = 0; i < 3; ++i)
            files << pdfImportWrite(places.filePath(QStringLiteral("bill-%1.pdf").arg(i)),
                                    pdfImportBill(QStringLiteral("Bill %1").arg(i)));
        const QString published = zvtest::sharedDataPath(QStringLiteral("data/samples/qrbill/pdf"));
        if (!published.isNull())
            files[1] = published + QStringLiteral("/manuelbl_a4bill_ex1.pdf");
        ZVNPdfImportCommands* commands = ZVNPdfImportCommands::of(&window().window());
        QVERIFY(commands);
        commands->choosePDFFiles = [files] { return files; };
        QVERIFY(window().tabsController().selectTabWithIdentifier(ZVNTabViewController5::donePaymentsIdentifier()));
        const qsizetype before = document().allPayments().size();

        QAction* item = ZVNMainMenuBar::of(window())->registry().action(QStringLiteral("importPDFBills:"));
        QVERIFY(item);
        QVERIFY(item->isEnabled());
        item->trigger();
        QCOMPARE(window().selectedTabIdentifier(), ZVNTabViewController5::currentPaymentsIdentifier());
        QVERIFY(commands->busyPanel());
        QCOMPARE(commands->busyMessage(), localizedMiscString(QStringLiteral("ocrBusySeveral")).arg(3));
        if (const QString folder = qEnvironmentVariable("ZV_SCREENSHOT_DIR"); !folder.isEmpty()) {
            QTest::qWait(150);
            run->windows.mainWindowWidget()->grab().save(QDir(folder).filePath("pdf-import-window.png"));
            commands->busyPanel()->grab().save(QDir(folder).filePath("pdf-import-busy-panel.png"));
            // The panel is a window of its own: on a real display the screen shows both.
            if (QGuiApplication::platformName() == QLatin1String("xcb"))
                QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(folder).filePath("pdf-import-screen.png"));
        }
        QVERIFY(readingDone());
        QVERIFY(!commands->busyPanel());
        const PaymentList payments = document().allPayments();
        QCOMPARE(payments.size(), before + 3);
        const auto& bills = document().zvnData().pdfOcrManager();
        for (int i = 0; i < 3; ++i) {
            const auto& payment = payments.at(before + i);
            QVERIFY(bills->hasPaymentAPdfAttached(payment.get()));
            QCOMPARE(QFileInfo(bills->pdfPathForPayment(payment.get())).size(), QFileInfo(files.at(i)).size());
        }
        if (!published.isNull())
            QVERIFY(std::dynamic_pointer_cast<PaymentOpticalQR>(payments.at(before + 1)));
        QVERIFY(std::dynamic_pointer_cast<PaymentOCRFailed>(payments.at(before)));
        QCOMPARE(window().sortedColumnIdentifier(), QStringLiteral("serial"));
        QVERIFY(window().isDescendingSort());
        for (const QString& file : files)
            QVERIFY(QFileInfo::exists(file)); // the open panel's files stay where they were
    }

    void printedAndOpenedBillsBecomePayments()
    {
        const qsizetype before = document().allPayments().size();
        run->controller.installPDFPrintService();
        const QString inbox = ZVNAppController::pdfInboxPath();
        const QString printed = pdfImportWrite(QDir(inbox).filePath(QStringLiteral("printed.pdf")), pdfImportBill("Printed"));
        QVERIFY(!printed.isNull());
        QVERIFY(QTest::qWaitFor([&] { return document().allPayments().size() == before + 1; }, 30000));
        QVERIFY(readingDone());
        QVERIFY(!QFileInfo::exists(printed));
        QVERIFY(QDir(ZVNCommonInDocument6And7::claimedInboxFolder(inbox)).entryList(QDir::Files).isEmpty());
        QVERIFY(QFileInfo(QDir(trashPath()).filePath(QStringLiteral("printed.pdf"))).isFile());

        const QString opened = pdfImportWrite(places.filePath(QStringLiteral("opened.pdf")), pdfImportBill("Opened"));
        QVERIFY(run->controller.openFile(opened));
        QVERIFY(readingDone());
        QCOMPARE(document().allPayments().size(), before + 2);
        QVERIFY(QFileInfo::exists(opened));
    }

    // Edit → "Paste as Bill": a picture on the clipboard is read into a payment as a bill is, without the
    // page made from it kept as its bill; a PDF becomes a payment with its bill. Neither tells of a bills
    // folder that cannot be written.
    void pastedBillsBecomePayments_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("billKept");
        QTest::newRow("a PNG image") << "image/png" << false;
        QTest::newRow("a PDF") << "application/pdf" << true;
    }
    void pastedBillsBecomePayments()
    {
        QFETCH(QString, format);
        QFETCH(bool, billKept);
        QByteArray data;
        if (format == QLatin1String("application/pdf")) {
            data = pdfImportBill(QStringLiteral("Pasted"));
        } else {
            QImage image(600, 800, QImage::Format_RGB32);
            image.fill(Qt::white);
            QBuffer buffer(&data);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, format == QLatin1String("image/png") ? "PNG" : "JPEG");
        }
        auto* mime = new QMimeData;
        mime->setData(format, data);
        QGuiApplication::clipboard()->setMimeData(mime);
        const QDir pasted(QDir(temporaryBillsFolderPath()).filePath(QStringLiteral("Pasted")));
        const QStringList pastedBefore = pasted.entryList(QDir::Files);
        const qsizetype before = document().allPayments().size();
        ZVNMainMenuBar::of(window())->revalidate();
        QAction* item = ZVNMainMenuBar::of(window())->registry().action(QStringLiteral("pasteAsBill:"));
        QVERIFY(item);
        QVERIFY(item->isEnabled());
        item->trigger();
        QVERIFY(QTest::qWaitFor([&] { return document().allPayments().size() == before + 1; }, 30000));
        QVERIFY(readingDone());
        QCOMPARE(pdfImportAlerts(), QStringList());
        const auto payment = document().allPayments().last();
        QVERIFY(std::dynamic_pointer_cast<PaymentOCRFailed>(payment));
        QCOMPARE(document().zvnData().pdfOcrManager()->hasPaymentAPdfAttached(payment.get()), billKept);
        // The page made from a picture was the reading's alone.
        if (!billKept)
            QCOMPARE(pasted.entryList(QDir::Files), pastedBefore);
    }

    // File → Import PDF Bills… with what is no PDF file: each is told for what it is, none becomes a
    // payment, and no alert blames the bills folder.
    void whatIsNoPdfFileIsToldWhatItIs_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("a link to nothing") << "link"
                                           << "billRefusedDanglingLink";
        QTest::newRow("a pipe") << "fifo"
                                << "billRefusedPipe";
        QTest::newRow("a folder") << "folder"
                                  << "billRefusedFolder";
        QTest::newRow("a device") << "device"
                                  << "billRefusedDevice";
        QTest::newRow("a name that is not there") << "missing"
                                                  << "billRefusedMissing";
    }
    void whatIsNoPdfFileIsToldWhatItIs()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QString path = places.filePath(kind + QStringLiteral("-bill.pdf"));
        if (kind == QLatin1String("link")) {
            QVERIFY(QFile::link(places.filePath(QStringLiteral("gone.pdf")), path));
        } else if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("device")) {
            path = QStringLiteral("/dev/null");
        }
        ZVNPdfImportCommands* commands = ZVNPdfImportCommands::of(&window().window());
        QVERIFY(commands);
        commands->choosePDFFiles = [path] { return QStringList{path}; };
        const qsizetype before = document().allPayments().size();
        QAction* item = ZVNMainMenuBar::of(window())->registry().action(QStringLiteral("importPDFBills:"));
        QVERIFY(item);
        item->trigger();
        QVERIFY(readingDone());
        QCOMPARE(document().allPayments().size(), before);
        QCOMPARE(pdfImportAlerts(),
                 QStringList{localizedMiscString(message).arg(QFileInfo(path).fileName())});
    }
};

ZV_TEST_CLASS(PdfImportInWindow)
#include "tst_PdfImportInWindow.moc"
