// The bills window over a stand-in for the main window (its tab, selection and binder): the placeholder
// pages, the bill of the selection with its paid stamp, deletion with undo in the binder's undo stack,
// turning a page in the stored file, the drops and their alert, Space and the remembered visibility and
// frame, the toolbar, the Delete key, the context menu, printing and opening in the PDF application.
#include "TestMain.h"
#include "bills/ZVNPDFDocument.h"
#include "bills/ui/ZVNPdfOcrPreviewWindow.h"
#include "bills/ui/ZVNPdfOcrPreviewWindowController.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNPdfOcrManager.h"
#include "foundation/DataTreePaths.h"
#include "foundation/PathUtilities.h"
#include "model/AllPayments.h"
#include "platform/NotificationCenter.h"
#include "platform/PdfDocument.h"
#include "platform/PdfPages.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPdfWriter>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QUndoStack>

namespace {

// A PDF of `pages` A5 pages, each saying "Page <n>".
bool billsWindowWritePdf(const QString& path, int pages)
{
    QPdfWriter writer(path);
    // At 72 dots per inch one painter unit is one point, the same unit the page size below is
    // given in.
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QSizeF(420, 595), QPageSize::Point, QString(), QPageSize::ExactMatch));
    QPainter painter;
    // begin() fails when the file cannot be written; the helpers of the fixture turn that false
    // into an empty path.
    if (!painter.begin(&writer))
        return false;
    for (int page = 0; page < pages; ++page) {
        // The writer starts on its first page, so newPage() runs only between pages: for three
        // pages it runs twice, before "Page 2" and before "Page 3".
        if (page > 0)
            writer.newPage();
        painter.drawText(QPointF(60, 100), QStringLiteral("Page %1").arg(page + 1));
    }
    // end() writes the rest of the PDF, so the file is complete only after it, and its result
    // tells the caller whether that worked.
    return painter.end();
}

// Answers the controller's questions from plain fields that a test sets, and records what the
// controller asks of it. Setting a field tells the controller nothing: a test calls
// displaySelection() afterwards to have the window follow.
struct BillsWindowHost : ZVNBillsWindowHost
{
    QString tab = QStringLiteral("currentPayments");
    PaymentList selected;
    QStringList eDocuments;
    QStringList attachments;
    // Not owned. The fixture points it at its own binder; a host made on its own, as in
    // spaceToolbarAndRememberedWindow(), has none.
    ZVNDocument* binder = nullptr;
    // Every call in order, so last() is the state the toolbar label was last given.
    QList<bool> labels;
    QStringList commands;

    QString selectedTabIdentifier() const override { return tab; }
    PaymentList selectedPayments() const override { return selected; }
    QStringList selectedEDocumentPaths() const override { return eDocuments; }
    QStringList selectedBankEntryAttachmentPaths() const override { return attachments; }
    ZVNDocument* document() const override { return binder; }
    bool isMainWindowKey() const override { return true; }
    QWidget* mainWindow() const override { return nullptr; }
    void displayBillsLabelInToolbar(bool shown) override { labels << shown; }
    void runBillCommand(const QString& action) override { commands << action; }
};

// The order of the members matters. The preferences need the folder's path, and the controller
// works on the preferences and the host, so these are made before it and, as members go in reverse
// order, outlive it.
struct BillsWindowFixture
{
    QTemporaryDir folder;
    ZVNAppsPreferences preferences{folder.filePath(QStringLiteral("prefs"))};
    std::unique_ptr<ZVNDocument> binder = std::make_unique<ZVNDocument>();
    BillsWindowHost host;
    ZVNPdfOcrPreviewWindowController controller{preferences, host};
    int beeps = 0;

    BillsWindowFixture()
    {
        // Gives the binder a file in the temporary folder, so that deleteWithUndo() can save it
        // without touching anything else.
        binder->setFileURL(folder.filePath(QStringLiteral("Bills.ZVda")));
        host.binder = binder.get();
        // Counts the beeps instead of sounding them. The count is never reset within a fixture, so
        // tests compare it with the running total.
        controller.setBeep([this] { ++beeps; });
    }
    ZVNPdfOcrManager& manager() const { return *binder->zvnData().pdfOcrManager(); }
    // A new QR payment that is already in the fixture's binder. What this does to the undo stack
    // is not checked, so tests read the stack's count after their payments are made.
    std::shared_ptr<Payment> payment(const QString& name = QStringLiteral("Alpha")) const
    {
        auto payment = AllPayments::newPaymentOfClass(QStringLiteral("PaymentQR"));
        payment->setBenName(name);
        binder->addPaymentWithAutomaticItems(payment);
        return payment;
    }
    // A bill of `pages` pages in the bills folder, indexed for the payment; its path.
    QString giveBill(const Payment& payment, int pages) const
    {
        // The serial keeps the files of different payments apart: serial 12 gives
        // "Bill-window-12.pdf". A second call for the same payment writes over its file. The bills
        // folder is not inside the fixture's temporary folder, so it does not go away with it.
        const QString name = QStringLiteral("Bill-window-%1.pdf").arg(payment.serial());
        const QString path = QDir(billsPDFFolderPath()).filePath(name);
        if (!billsWindowWritePdf(path, pages))
            return QString();
        // Indexed only once the file is written, so a failed write leaves no entry without a file.
        manager().indexPaymentWithPdfFileName(payment, name);
        return path;
    }
    // A PDF in the temporary folder, neither in the bills folder nor indexed: something to drop or
    // to show on the other tabs. The path is empty if writing failed.
    QString outside(const QString& name, int pages) const
    {
        const QString path = folder.filePath(name);
        return billsWindowWritePdf(path, pages) ? path : QString();
    }
    // A file that is missing or cannot be opened gives an empty array, so comparing with the bytes
    // of a real bill fails rather than passes.
    static QByteArray bytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

using Placeholder = ZVNPdfOcrPreviewWindowController::Placeholder;

// The notifications the window posts for the main window, with their paths.
struct BillsWindowPosted
{
    // Grows together with paths, one entry for each notification. drops() clears the names alone
    // between its steps, so the two match by index only until the first clearing.
    QStringList names;
    QList<QStringList> paths;
    // Stands for this observer at the notification center; the destructor removes all three
    // observations through it.
    QObject context;
    BillsWindowPosted()
    {
        for (const char* name : {"ZVNBillsPdfShouldBeAddedNotification", "ZVNBillsPdfShouldBeAppendedNotification",
                                 "ZVNBillsPdfShouldBeDeletedNotification"})
            NotificationCenter::defaultCenter().addObserver(QString::fromLatin1(name), nullptr, &context,
                                                            [this](const Notification& note) {
                                                                names << note.name;
                                                                paths << note.userInfo.value("paths").toStringList();
                                                            });
    }
    // The observers call back into this object, so they have to be gone before its lists are.
    ~BillsWindowPosted() { NotificationCenter::defaultCenter().removeObserver(&context); }
};

} // namespace

// Apart from the placeholder pair, each slot builds its own fixture, so binder, preferences,
// selection and beep count start afresh. The bills folder and the Trash are outside the fixture
// and shared by the slots.
class TestBillsWindow : public QObject
{
    Q_OBJECT

private slots:
    // Six pages in four languages make 24 rows; the row "NoScannedPDF de" reads
    // ":/billsplaceholders/NoScannedPDF.de.pdf".
    void placeholdersInEveryLanguage_data()
    {
        QTest::addColumn<QString>("resource");
        for (const char* name : {"NoSelectionPDF", "MultiSelectionPDF", "NoScannedPDF", "NoEDocumentPDF",
                                 "MultiEDocumentsPDF", "NoAbstractPDF"})
            for (const char* language : {"en", "de", "fr", "it"})
                QTest::addRow("%s %s", name, language)
                    << QStringLiteral(":/billsplaceholders/%1.%2.pdf").arg(QLatin1String(name), QLatin1String(language));
    }
    void placeholdersInEveryLanguage()
    {
        QFETCH(QString, resource);
        QFile file(resource);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(resource));
        // The page lives in the program's resources, not on disk, so it is read through QFile and
        // parsed from its bytes.
        const auto document = PdfDocument::fromData(file.readAll());
        QVERIFY(document);
        QCOMPARE(document->pageCount(), 1);
        // A page that parses but carries no text would tell the user nothing, so it fails here.
        QVERIFY(!document->pageText(0).trimmed().isEmpty());
    }

    void displayFollowsTheSelection()
    {
        BillsWindowFixture fixture;
        const auto withBill = fixture.payment();
        const auto withoutBill = fixture.payment(QStringLiteral("Beta"));
        const QString path = fixture.giveBill(*withBill, 3);
        QVERIFY(!path.isEmpty());

        // The host starts on the payments tab with nothing selected.
        fixture.controller.displaySelection();
        QVERIFY(fixture.controller.isShowingPlaceholder(Placeholder::NoSelection));
        QVERIFY(fixture.controller.hasDefaultDocument());
        fixture.host.selected = {withBill, withoutBill};
        fixture.controller.displaySelection();
        QVERIFY(fixture.controller.isShowingPlaceholder(Placeholder::MultiSelection));
        fixture.host.selected = {withoutBill};
        fixture.controller.displaySelection();
        QVERIFY(fixture.controller.isShowingPlaceholder(Placeholder::NoScan));
        // A placeholder has no path of its own, so commands that work on the shown file find none.
        QVERIFY(fixture.controller.pdfPath().isEmpty());

        // A paid payment's bill shows its stamp; the file itself has none.
        withBill->setOrderNumber(7);
        fixture.host.selected = {withBill};
        fixture.controller.displaySelection();
        QVERIFY(!fixture.controller.hasDefaultDocument());
        QCOMPARE(fixture.controller.document()->pageCount(), 3);
        QCOMPARE(fixture.controller.pdfPath(), path);
        // Together with page 0 below this checks the first and last of three pages, so a stamp put
        // on the first page alone would fail.
        QVERIFY(fixture.controller.document()->page(2).hasStamp());
        QCOMPARE(fixture.controller.document()->page(0).stampText(), withBill->stampText());

        // A document that cannot be read leaves the one shown.
        fixture.controller.setPdfDocument(nullptr);
        QCOMPARE(fixture.controller.document()->pageCount(), 3);

        // The paid payment stays selected in the host, so what follows also shows that this tab
        // goes by its own documents and not by the payments.
        fixture.host.tab = QStringLiteral("eDocuments");
        fixture.host.eDocuments = {fixture.outside(QStringLiteral("doc.pdf"), 2)};
        fixture.controller.displaySelection();
        QCOMPARE(fixture.controller.document()->pageCount(), 2);
        // The same path twice still counts as two documents: the placeholder goes by the number
        // selected, not by the number of different files.
        fixture.host.eDocuments << fixture.host.eDocuments.first();
        fixture.controller.displaySelection();
        QVERIFY(fixture.controller.isShowingPlaceholder(Placeholder::MultiEDocuments));
        fixture.host.eDocuments.clear();
        fixture.controller.displaySelection();
        QVERIFY(fixture.controller.isShowingPlaceholder(Placeholder::NoEDocument));
        fixture.host.tab = QStringLiteral("accountsAbstracts");
        // One selected entry without an attachment arrives as an empty string, not as an empty
        // list.
        fixture.host.attachments = {QString()};
        fixture.controller.displaySelection();
        QVERIFY(fixture.controller.isShowingPlaceholder(Placeholder::NoAbstract));
        // With two entries selected the placeholder is the same as for none attached, even though
        // the first one has a readable file.
        fixture.host.attachments = {fixture.outside(QStringLiteral("entry.pdf"), 1), QString()};
        fixture.controller.displaySelection();
        QVERIFY(fixture.controller.isShowingPlaceholder(Placeholder::NoAbstract));
    }

    // Deleting takes the bill off the index and keeps its bytes in the undo stack; its file goes to the
    // Trash only once the binder without it is saved (a crash before finds every indexed file). Undo files
    // the same name again (writing the kept bytes back once the file is in the Trash), redo deletes again.
    void deleteWithUndo()
    {
        BillsWindowFixture fixture;
        const auto payment = fixture.payment();
        const QString path = fixture.giveBill(*payment, 2);
        const QByteArray before = BillsWindowFixture::bytes(path);
        // Taken before the deletion, because afterwards the manager no longer connects the payment
        // with this name.
        const QString name = fixture.manager().pdfFileNameForPayment(payment.get());
        const QString trashed = QDir(trashPath()).filePath(name);
        fixture.host.selected = {payment};
        fixture.controller.displaySelection();
        // Read after the setup, so that the deletion can be shown to add exactly one step whatever
        // the setup pushed.
        const int steps = fixture.binder->undoStack().count();
        // Checks the index in both directions, payment to name and name to serial, and that the
        // file holds the same bytes as at the start. An index entry without its file, or a
        // rewritten file, would not pass.
        const auto filedAgain = [&] {
            return fixture.manager().pdfFileNameForPayment(payment.get()) == name &&
                   fixture.manager().paymentSerialForPDFFileName(name) == payment->serial() &&
                   BillsWindowFixture::bytes(path) == before;
        };

        fixture.controller.deleteBillsPdf();
        QCOMPARE(fixture.beeps, 0);
        QVERIFY(!fixture.manager().hasPaymentAPdfAttached(payment.get()));
        // Serial 0 is the manager's answer for a name that belongs to no payment.
        QCOMPARE(fixture.manager().paymentSerialForPDFFileName(name), 0);
        // Deleting the bill does not change that the payment is expected to have one; the manager
        // answers the two questions separately.
        QVERIFY(fixture.manager().shouldPaymentHaveAPdfAttached(payment.get()));
        // displaySelection() is not called here, nor after the undo below: deleting and undoing
        // bring the window up to date themselves.
        QVERIFY(fixture.controller.isShowingPlaceholder(Placeholder::NoScan));
        QCOMPARE(fixture.binder->undoStack().count(), steps + 1);
        QCOMPARE(BillsWindowFixture::bytes(path), before);

        // Undone before a save: the file never left, and the save keeps it.
        fixture.binder->undoStack().undo();
        QVERIFY(filedAgain());
        QCOMPARE(fixture.controller.pdfPath(), path);
        // The deletion was undone, so this save must not carry out the move to the Trash that the
        // deletion had put off.
        QVERIFY(fixture.binder->saveDocument());
        QVERIFY(filedAgain());
        QVERIFY(!QFile::exists(trashed));

        // Done again and saved: the file is in the Trash; undo writes the kept bytes back under its name.
        fixture.binder->undoStack().redo();
        QVERIFY(!fixture.manager().hasPaymentAPdfAttached(payment.get()));
        // Redo, like the first deletion, touches only the index; the file leaves the bills folder
        // with the save on the next line.
        QVERIFY(QFile::exists(path));
        QVERIFY(fixture.binder->saveDocument());
        QVERIFY(!QFile::exists(path));
        QCOMPARE(BillsWindowFixture::bytes(trashed), before);
        fixture.binder->undoStack().undo();
        QVERIFY(filedAgain());
        QCOMPARE(QDir(billsPDFFolderPath()).entryList(QDir::Files).count(name), 1);
    }

    void commandsWithoutTheirSelectionBeep()
    {
        BillsWindowFixture fixture;
        const auto first = fixture.payment();
        const auto second = fixture.payment(QStringLiteral("Beta"));
        fixture.giveBill(*first, 1);
        fixture.giveBill(*second, 1);
        const int steps = fixture.binder->undoStack().count();
        // With nothing selected each of these three commands beeps once.
        fixture.controller.deleteBillsPdf();
        fixture.controller.rotateRight();
        fixture.controller.openPdfInFinder();
        // Both payments have a bill, so these commands are refused because the selection is
        // ambiguous, not because there is nothing to act on.
        fixture.host.selected = {first, second};
        fixture.controller.deleteBillsPdf();
        fixture.controller.rotateLeft();
        // Three beeps without a selection and two with a double one. The checks below make sure
        // that a refused command changed neither the index nor the undo stack.
        QCOMPARE(fixture.beeps, 5);
        QVERIFY(fixture.manager().hasPaymentAPdfAttached(first.get()));
        QVERIFY(fixture.manager().hasPaymentAPdfAttached(second.get()));
        QCOMPARE(fixture.binder->undoStack().count(), steps);
    }

    // Each turn sets /Rotate of the page shown in the stored file only.
    void rotationTurnsThePageInTheFile()
    {
        BillsWindowFixture fixture;
        const auto payment = fixture.payment();
        // An order number makes the payment paid, which gives the shown bill the stamp that the
        // last checks look for.
        payment->setOrderNumber(3);
        const QString path = fixture.giveBill(*payment, 2);
        fixture.host.selected = {payment};
        fixture.controller.displaySelection();
        // Turns add up from what the file holds: two to the right go 0, 90, 180, and the one to
        // the left below goes back to 90. Page 1 stays at 0 because the first page is the one
        // shown.
        fixture.controller.rotateRight();
        fixture.controller.rotateRight();
        // Opened again from disk after the turns, so the checks see the stored file and not the
        // controller's copy of it.
        auto pages = PdfPages::open(path);
        QVERIFY(pages);
        QCOMPARE(pages->rotation(0), 180);
        QCOMPARE(pages->rotation(1), 0);
        fixture.controller.rotateLeft();
        QCOMPARE(PdfPages::open(path)->rotation(0), 90);
        // The stamp stays on screen: the stored bill does not carry it.
        const auto stored = PdfDocument::open(path);
        QVERIFY(stored);
        // The page's own text is just "Page 1", so an amount found here would mean that the stamp
        // had been written into the file.
        QVERIFY(!stored->pageText(0).contains(QStringLiteral("CHF")));
        QVERIFY(fixture.controller.document()->page(0).hasStamp());
        QCOMPARE(fixture.beeps, 0);
    }

    void drops()
    {
        BillsWindowFixture fixture;
        // Declared after the fixture and so destroyed before it: the observers are removed before
        // the controller goes.
        BillsWindowPosted posted;
        const auto payment = fixture.payment();
        fixture.host.selected = {payment};
        fixture.controller.openWindow();
        ZVNBillsPdfView* view = fixture.controller.pdfView();
        // The capital extension is deliberate input: a dropped file counts as a PDF whatever the
        // case of its ending.
        const QString pdf = fixture.outside(QStringLiteral("a.PDF"), 1);
        const QString second = fixture.outside(QStringLiteral("b.pdf"), 1);
        const QString jpeg = fixture.folder.filePath(QStringLiteral("c.jpg"));

        // A PDF and a picture together: refused as a whole.
        QVERIFY(!view->addDataFromFiles({pdf, jpeg}));
        // Accepted drops post their notification after the call has returned, so the event loop
        // runs briefly before the list is taken to be empty for good.
        QTest::qWait(20);
        QVERIFY(posted.names.isEmpty());

        // No bill shown: attached without asking.
        QVERIFY(view->addDataFromFiles({pdf, second}));
        // True only means that the drop was accepted; the notification follows from the event
        // loop, hence the polling. Both files travel in one notification, in the order dropped.
        QTRY_COMPARE(posted.names, QStringList{"ZVNBillsPdfShouldBeAddedNotification"});
        QCOMPARE(posted.paths.first(), QStringList({pdf, second}));

        // A bill shown: the alert asks; Append, then Cancel.
        fixture.giveBill(*payment, 1);
        // Indexing a bill does not change what the window shows. Without this call the placeholder
        // would still be up and the next drop would attach without asking.
        fixture.controller.displaySelection();
        // The buttons are found by object name: 97c posts the append notification, 97e posts
        // nothing and 97d posts the add notification.
        for (const char* button : {"97c", "97e", "97d"}) {
            posted.names.clear();
            QVERIFY(view->addDataFromFiles({pdf}));
            QMessageBox* alert = nullptr;
            // The alert opens after addDataFromFiles() has returned, so it is polled for as a
            // named child of the window. The assignment inside the condition keeps the pointer for
            // the checks that follow.
            QTRY_VERIFY((alert = fixture.controller.window()->findChild<QMessageBox*>(QStringLiteral("billsDropAlert"))));
            QCOMPARE(alert->text(), localizedAlertString(QStringLiteral("97a")));
            QCOMPARE(alert->informativeText(), localizedAlertString(QStringLiteral("97b")));
            auto* pushed = alert->findChild<QPushButton*>(QString::fromLatin1(button));
            QVERIFY(pushed);
            pushed->click();
            // The old alert has to be gone before the next round, or that round would find it
            // instead of its own.
            QTRY_VERIFY(!fixture.controller.window()->findChild<QMessageBox*>(QStringLiteral("billsDropAlert")));
            if (QLatin1String(button) == QLatin1String("97c"))
                QCOMPARE(posted.names, QStringList{"ZVNBillsPdfShouldBeAppendedNotification"});
            else if (QLatin1String(button) == QLatin1String("97d"))
                QCOMPARE(posted.names, QStringList{"ZVNBillsPdfShouldBeAddedNotification"});
            else
                QVERIFY(posted.names.isEmpty());
        }

        // The Delete key asks the main window, whatever is selected.
        posted.names.clear();
        // Even with an empty selection the key posts its notification. The window itself deletes
        // nothing here; the decision is left to whoever receives it.
        fixture.host.selected.clear();
        QTest::keyClick(view, Qt::Key_Delete);
        QCOMPARE(posted.names, QStringList{"ZVNBillsPdfShouldBeDeletedNotification"});
        fixture.controller.closeWindow();
    }

    void spaceToolbarAndRememberedWindow()
    {
        BillsWindowFixture fixture;
        // The window is made on first use, so its pointer may be taken only after the toggle.
        QVERIFY(!fixture.controller.window());
        fixture.controller.toggleBillsWindow();
        ZVNPdfOcrPreviewWindow* window = fixture.controller.window();
        QVERIFY(window && window->isVisible());
        QVERIFY(fixture.preferences.wantsBillsWindowShown());
        QTRY_COMPARE(fixture.host.labels.last(), true);
        QCOMPARE(window->toolbar().objectName(), QStringLiteral("zvnPdfOcrPreviewWindowToolbar"));
        // Separators become "|", so a single comparison checks the names, the order and the
        // grouping of the buttons.
        QStringList shown;
        for (QAction* action : window->toolbar().actions())
            shown << (action->isSeparator() ? QStringLiteral("|") : action->objectName());
        QCOMPARE(shown, QStringList({"pdfRotateLeft", "pdfRotateRight", "|", "pdfPrint", "|", "pdfPreviousPage",
                                     "pdfNextPage", "|", "pdfSmaller", "pdfEquals", "pdfBigger", "pdfFullScreen", "|",
                                     "pdfPdfToDesktop"}));
        for (QAction* action : window->toolbar().actions())
            QVERIFY(action->isSeparator() || !action->icon().isNull());

        // A size other than the one it opened with is what the stored frame has to bring back
        // further down.
        window->setGeometry(QRect(120, 90, 480, 600));
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The key goes to the PDF view, which has the focus in use, and must hide the window and
        // record that it is no longer wanted.
        QTest::keyClick(&window->pdfView(), Qt::Key_Space);
        QVERIFY(!window->isVisible());
        QVERIFY(!fixture.preferences.wantsBillsWindowShown());
        QTRY_COMPARE(fixture.host.labels.last(), false);
        const QString frame = fixture.preferences.pdfPdfOcrWindowFrame();
        QVERIFY(!frame.isEmpty());
        // The frame is text with fields parted by spaces; the third and fourth are width and
        // height. The position is left out, as a window manager may place the window elsewhere.
        QCOMPARE(frame.split(QLatin1Char(' ')).mid(2, 2), QStringList({"480", "600"}));

        // A new window (the next start) takes the stored frame.
        BillsWindowHost host;
        // Shares the preferences with the first controller but has its own window and host, so the
        // size can have come only through the stored frame.
        ZVNPdfOcrPreviewWindowController again(fixture.preferences, host);
        again.openWindow();
        QCOMPARE(again.window()->geometry().size(), QSize(480, 600));
        again.closeWindow();

        // Zooming is remembered.
        fixture.controller.openWindow();
        // Actual size switches automatic scaling off and stores the factor 1.0; zoom() switches it
        // on again.
        fixture.controller.actualSize();
        QVERIFY(!fixture.preferences.pdfAutoScales());
        QCOMPARE(fixture.preferences.pdfScaleFactor(), 1.0);
        fixture.controller.zoom();
        QVERIFY(fixture.preferences.pdfAutoScales());
        fixture.controller.closeWindow();
    }

    void contextMenu()
    {
        BillsWindowFixture fixture;
        const auto payment = fixture.payment();
        fixture.giveBill(*payment, 1);
        fixture.host.selected = {payment};
        fixture.controller.openWindow();
        // The caller owns the menu, so the pointer deletes it, also when it is replaced further
        // down.
        std::unique_ptr<QMenu> menu(fixture.controller.contextMenu(nullptr));
        QStringList items;
        for (QAction* action : menu->actions())
            items << (action->isSeparator() ? QStringLiteral("|") : action->objectName());
        // The bill commands come first, in this order; the view's own items follow the ninth
        // entry, and the next check wants at least one of them.
        QCOMPARE(items.mid(0, 9), QStringList({"copyPdfBill:", "pastePdfBill:", "deleteBillsPdf:", "|",
                                               "movePdfsToDesktop:", "openPdfInFinder:", "|", "deletePdfPage:", "|"}));
        QVERIFY(items.size() > 9);
        for (QAction* action : menu->actions())
            QVERIFY(action->isSeparator() || action->isEnabled());
        menu->findChild<QAction*>(QStringLiteral("copyPdfBill:"));
        for (QAction* action : menu->actions())
            if (action->objectName() == QLatin1String("copyPdfBill:"))
                action->trigger();
        // The window does not copy anything itself: it hands the action's name to the host, which
        // runs the command.
        QCOMPARE(fixture.host.commands, QStringList{"copyPdfBill:"});

        // Nothing selected: only the view's own items stay.
        fixture.host.selected.clear();
        // Whether an item is enabled is settled when the menu is built, from the host's selection
        // at that moment, so a new menu is needed; displaySelection() is not.
        menu.reset(fixture.controller.contextMenu(nullptr));
        for (QAction* action : menu->actions())
            if (action->objectName().endsWith(QLatin1Char(':')))
                QVERIFY2(!action->isEnabled(), qPrintable(action->objectName()));
        fixture.controller.closeWindow();
    }

    // Printing joins the selected payments' bills with their stamps into one document for the printer.
    void printAndOpen()
    {
        BillsWindowFixture fixture;
        const auto first = fixture.payment();
        const auto second = fixture.payment(QStringLiteral("Beta"));
        // Has no bill, and must be passed over when printed with others and refused when printed
        // alone.
        const auto without = fixture.payment(QStringLiteral("Gamma"));
        const QString path = fixture.giveBill(*first, 2);
        fixture.giveBill(*second, 1);
        first->setOrderNumber(4);
        const QString output = fixture.folder.filePath(QStringLiteral("printed.pdf"));
        // Takes the place of the print dialog: it directs the printer to a PDF file that can be
        // counted, and true means go on.
        fixture.controller.setPrinterChooser([&](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(output);
            return true;
        });
        QSignalSpy printed(&fixture.controller, &ZVNPdfOcrPreviewWindowController::printed);
        fixture.controller.printScannedBills({first, second, without});
        // Printing ends after the call has returned, so the test waits for the signal before it
        // opens the output.
        QTRY_COMPARE(printed.count(), 1);
        QCOMPARE(printed.first().first().toBool(), true);
        // Two pages from the first bill, one from the second and none for the payment without a
        // bill.
        QCOMPARE(PdfPages::open(output)->pageCount(), 3);
        // The stored bills are left as they were.
        QCOMPARE(PdfPages::open(path)->pageCount(), 2);

        fixture.controller.printScannedBills({without});
        // The first beep of this fixture, so printing the mixed selection above was silent.
        QCOMPARE(fixture.beeps, 1);

        QList<QUrl> opened;
        // Records the address instead of starting another application; true reports that it was
        // opened.
        fixture.controller.setFileOpener([&](const QUrl& url) {
            opened << url;
            return true;
        });
        fixture.host.selected = {first};
        fixture.controller.displaySelection();
        fixture.controller.openPdfInFinder();
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(path)});
        fixture.host.selected = {without};
        fixture.controller.displaySelection();
        fixture.controller.openPdfInFinder();
        // The second beep in all: with the placeholder shown there is no file to open, and the
        // list of opened files was already checked above.
        QCOMPARE(fixture.beeps, 2);
        fixture.controller.closeWindow();
    }
};

ZV_TEST_CLASS(TestBillsWindow)
#include "tst_BillsWindow.moc"
