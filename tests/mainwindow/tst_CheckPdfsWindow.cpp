// The check-PDFs sheet in the real main window (off-screen), over the binder's real bills index and bill
// files in "Bills-PDF"; what a file reads as is given by the test (the reading itself is the bills tests'):
// - from the File menu on all payments: a single perfect match is filed without review;
// - two payments alike: both proposed; the candidate shown in the PDF window; validated for the first,
//   "needs no bill" for the second, and the sheet closes with the last row;
// - on the archived list's selection: payments that all have bills change nothing; Shift+Ctrl proposes the
//   files of each payment's day without reading any, next and previous wrap around;
// - cancelled before the scan, nothing is read nor filed.
// With ZV_SCREENSHOT_DIR set, a picture of the review (sheet and PDF window).
#include "QRBillSample.h"
#include "TestMain.h"
#include "bills/ui/ZVNPDFView.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNPdfOcrManager.h"
#include "foundation/DataTreePaths.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "mainwindow/PaymentsTableModel.h"
#include "mainwindow/ZVNMenuRegistry.h"
#include "mainwindow/ZVNTabViewController5.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNMainMenuBar.h"
#include "mainwindow/ZVNInterfacePersistence.h"
#include "mainwindow/ui/ZVNPaymentCommandsMenus.h"
#include "mainwindow/ui/ZVNPdfBillsIndexerController.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/kinds/PaymentQR.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QMutex>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Draws a one-page PDF laid out like a bill with its payment part at the foot. The result is false
// when the painter cannot start on `path`, otherwise what closing the page returns.
bool checkPdfsWritePdf(const QString& path, const QString& text)
{
    QPdfWriter writer(path);
    // At 72 dots per inch one painter unit is one point, so the coordinates below are in points on
    // the 595 by 842 page.
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QSizeF(595, 842), QPageSize::Point, QString(), QPageSize::ExactMatch));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    painter.setFont(QFont(QStringLiteral("Sans"), 20));
    painter.drawText(QPointF(60, 120), text);
    // The payment part spans the full width and reaches the bottom edge: 545 + 297 = 842.
    painter.drawRect(QRectF(0, 545, 595, 297));
    painter.drawText(QPointF(20, 580), QStringLiteral("Payment part  CHF 1'949.75"));
    return painter.end();
}

// A main window on its own preferences and an unsaved binder, with bill files whose reading the
// test dictates. The member order matters: `folder` comes first because the preferences live in
// it, and so it is removed last, after the binder, window and preferences are gone.
struct CheckPdfsWindowFixture
{
    QTemporaryDir folder;
    ZVNAppsPreferences preferences{folder.filePath(QStringLiteral("prefs"))};
    std::unique_ptr<ZVNWindow> window = ZVNWindowController::createMainWindow(preferences);
    std::unique_ptr<ZVNDocument> binder = std::make_unique<ZVNDocument>();
    // File name to what the reader answers for it; `read` collects the names asked for, in order
    // of the calls. The tests use `read` to prove which files were opened.
    QHash<QString, ZVNPdfBillsIndexer::Reading> readings;
    QStringList read;
    // Held by the reader around both the append to `read` and the lookup in `readings`, so that
    // calls from several threads cannot collide.
    QMutex readLock;

    // The binder gets a path but is not written yet; the path is what a later saveDocument() and a
    // fresh read of fileURL() rely on.
    CheckPdfsWindowFixture() { binder->setFileURL(folder.filePath(QStringLiteral("Check.ZVda"))); }
    // Sheets go before the members do: the body runs while binder, readings and lock still exist,
    // and the reader installed by give() captures this fixture.
    ~CheckPdfsWindowFixture()
    {
        for (auto* sheet : window->findChildren<ZVNPdfBillsIndexerController*>())
            delete sheet;
    }
    ZVNWindowController& controller() const { return *window->controller(); }
    ZVNPdfOcrManager& manager() const { return *binder->zvnData().pdfOcrManager(); }
    // An archived QR payment made on `day` from the sample bill's lines.
    std::shared_ptr<Payment> payment(const QString& day, int sequence,
                                     const QStringList& lines = qrbilltest::qrrLines()) const
    {
        // The image is empty because the payload text alone is parsed; lines that do not parse
        // give a null payment.
        auto qr = PaymentQR::initWithQrImage(QImage(), qrbilltest::joined(lines));
        if (!qr || !qr->parse())
            return nullptr;
        // The serial is the day, 1200000 and a two-digit sequence: 20260301 with sequence 1 gives
        // 20260301120000001. That is 17 digits, hence the 64-bit conversion. Two payments of one
        // test need different sequences or days, since the serial is what finds a payment again in
        // a reread binder.
        qr->setSerial((day + QStringLiteral("1200000%1").arg(sequence, 2, 10, QLatin1Char('0'))).toLongLong());
        qr->setOrderNumber(1);
        qr->setDate(QDateTime(QDate::fromString(day, QStringLiteral("yyyyMMdd")), QTime(12, 0)));
        qr->setBeneficiary(QStringLiteral("Robert Schneider AG"));
        return qr;
    }
    // Fills the binder before the controller receives it, then waits for the window to be exposed.
    // The result is false when that does not happen in time, so callers wrap it in QVERIFY.
    bool show(const PaymentList& payments)
    {
        binder->zvnData().setAllPayments(payments);
        controller().setDocument(binder.get());
        // Every filter is set to "all", so that no payment is missing from the lists because of
        // its year, quarter or currency.
        controller().interfacePersistence().yearOrOtherButtonClicked("all", "all", "all");
        window->resize(1100, 760);
        window->move(10, 40);
        window->show();
        window->activateWindow();
        return QTest::qWaitForWindowExposed(window.get());
    }
    // A bill file in the bills folder that reads as `reading`.
    void file(const QString& name, const ZVNPdfBillsIndexer::Reading& reading = {})
    {
        // The page only carries the file's name as text. What the check learns from the file is
        // `reading`, looked up by name; the default one is empty and stands for a file in which
        // nothing was recognised.
        checkPdfsWritePdf(QDir(billsPDFFolderPath()).filePath(name), name);
        readings.insert(name, reading);
    }
    // Replaces the sheet's reader, so it has to be called before the scan starts. A name that was
    // not registered through file() is still recorded in `read` and answers with an empty reading.
    void give(ZVNPdfBillsIndexerController& sheet)
    {
        sheet.setReader([this](const QString& name) {
            QMutexLocker lock(&readLock);
            read << name;
            return readings.value(name);
        });
    }
    // Needed after a menu command, which returns no pointer to the sheet it opened; null when the
    // window has none.
    ZVNPdfBillsIndexerController* sheet() const
    {
        return window->findChild<ZVNPdfBillsIndexerController*>();
    }
    // Selects exactly `payments` in the archived list. False means the tab, the table or one of
    // the rows could not be reached. An empty list is valid: it clears the selection and succeeds
    // when nothing is selected.
    bool selectArchived(const PaymentList& payments) const
    {
        // The tab comes first because currentTableViewWidget() below is asked for the table of the
        // tab being shown.
        if (!controller().tabsController().selectTabWithIdentifier(QStringLiteral("donePayments")))
            return false;
        auto* view = qobject_cast<PaymentsTableView*>(controller().donePaymentsVC());
        auto* table = view ? qobject_cast<QTableView*>(controller().currentTableViewWidget()) : nullptr;
        if (!table)
            return false;
        // The select() calls below add to the selection, so rows left from an earlier call would
        // otherwise be counted too.
        table->clearSelection();
        for (const auto& payment : payments) {
            const int row = view->model()->rowOfPayment(payment.get());
            // A negative row means that the list does not show this payment, for instance after it
            // was narrowed.
            if (row < 0)
                return false;
            table->selectionModel()->select(view->model()->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        return view->selectedPayments().size() == payments.size();
    }
    // Static, so that init() can call it before a fixture exists. The path is not taken from the
    // fixture's temporary folder, so bill files of one test would otherwise still lie there for
    // the next.
    static void clearBillsFolder() { QDir(billsPDFFolderPath()).removeRecursively(); }
};

// A reading with the same default lines as the fixture's payment(), so a file given this reading
// fits a payment made with the defaults but not one made from scorLines().
ZVNPdfBillsIndexer::Reading checkPdfsQr(const QStringList& lines = qrbilltest::qrrLines())
{
    ZVNPdfBillsIndexer::Reading reading;
    reading.qrPayload = qrbilltest::joined(lines);
    return reading;
}

} // namespace

// The tests share one course: show payments, place files, open the sheet, install the reader,
// start, then look at the binder's index. Results of a scan are awaited with QTRY because they
// arrive after the starting call has returned. A QPointer to the sheet turns null when it is
// destroyed, which is how closing is checked; the plain pointer must not be used after that.
class TestCheckPdfsWindow : public QObject
{
    Q_OBJECT

private slots:
    void init() { CheckPdfsWindowFixture::clearBillsFolder(); }

    void singlePerfectMatchFromTheMenu()
    {
        CheckPdfsWindowFixture fixture;
        const auto payment = fixture.payment(QStringLiteral("20260301"), 1);
        // Made from other lines, so the first file fits only `payment` and leaves no doubt about
        // whom to file it for. The second file reads as nothing, which leaves this payment without
        // a bill.
        const auto other = fixture.payment(QStringLiteral("20260301"), 2, qrbilltest::scorLines());
        QVERIFY(fixture.show({payment, other}));
        fixture.file(QStringLiteral("Bill-20260301093000001.pdf"), checkPdfsQr());
        fixture.file(QStringLiteral("Bill-20260301093000002.pdf"));

        ZVNMainMenuBar* bar = ZVNMainMenuBar::of(fixture.controller());
        // The enabled state of the menu items is brought up to date with the payments just shown
        // before it is checked.
        bar->revalidate();
        QAction* item = bar->registry().action(QStringLiteral("rebuildPdfBills:"));
        QVERIFY(item && item->isEnabled());
        item->trigger();
        ZVNPdfBillsIndexerController* sheet = fixture.sheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->shownPage(), QStringLiteral("progress"));
        QCOMPARE(sheet->okButton()->text(), localizedMiscString(QStringLiteral("okCheckPdfsButtonTitle")));
        fixture.give(*sheet);
        sheet->okButton()->click();
        QTRY_COMPARE(sheet->messageKey(), QStringLiteral("checkPdfsIndexDone"));
        QCOMPARE(fixture.manager().pdfFileNameForPayment(payment.get()), QStringLiteral("Bill-20260301093000001.pdf"));
        QVERIFY(!fixture.manager().hasPaymentAPdfAttached(other.get()));
        // The check flags nobody: only the user says a payment needs no bill.
        QVERIFY(fixture.manager().shouldPaymentHaveAPdfAttached(other.get()));
        // The button has two roles, told apart by its title: the first click started the check,
        // and now that it is done the next click closes the sheet.
        QCOMPARE(sheet->okButton()->text(), localizedMiscString(QStringLiteral("okCheckPdfsButtonTitleOk")));
        QPointer<ZVNPdfBillsIndexerController> guard(sheet);
        sheet->okButton()->click();
        QTRY_VERIFY(!guard);
    }

    // The bills folder is the whole database's: a file that another binder indexes, visible or hidden, is
    // neither read nor filed, even when it fits a payment of the binder shown; the files beside it are.
    void aFileOfAnotherBinderIsNotRead_data()
    {
        QTest::addColumn<bool>("hidden");
        QTest::newRow("visible binder") << false;
        QTest::newRow("hidden binder") << true;
    }
    // The file of the other binder would be a perfect match for `payment`, while the free one
    // reads as nothing. Ending with "none found" therefore shows that the first was left out, and
    // `read` shows that it was not even opened.
    void aFileOfAnotherBinderIsNotRead()
    {
        QFETCH(bool, hidden);
        CheckPdfsWindowFixture fixture;
        const auto payment = fixture.payment(QStringLiteral("20260301"), 1);
        QVERIFY(fixture.show({payment}));
        const QString theirs = QStringLiteral("Bill-20260301093000001.pdf");
        const QString free = QStringLiteral("Bill-20260301093000002.pdf");
        fixture.file(theirs, checkPdfsQr());
        fixture.file(free);

        const QString folder = hidden ? hiddenBindersFolderPath() : currentDatabasePath();
        QVERIFY(QDir().mkpath(folder));
        const QString otherPath = QDir(folder).filePath(QStringLiteral("Other.") + binderFileExtension());
        {
            // The other binder is saved and destroyed within this block, so the check can only
            // learn of its claim from the file on disk. Its payment has sequence 9 and thus
            // another serial than the one shown.
            ZVNDocument other;
            const auto owner = fixture.payment(QStringLiteral("20260301"), 9);
            other.zvnData().setAllPayments({owner});
            other.zvnData().pdfOcrManager()->indexPaymentWithPdfFileName(*owner, theirs);
            QVERIFY(other.writeToURL(otherPath));
        }

        ZVNMainMenuBar* bar = ZVNMainMenuBar::of(fixture.controller());
        bar->revalidate();
        bar->registry().action(QStringLiteral("rebuildPdfBills:"))->trigger();
        ZVNPdfBillsIndexerController* sheet = fixture.sheet();
        QVERIFY(sheet);
        fixture.give(*sheet);
        sheet->okButton()->click();
        QTRY_COMPARE(sheet->messageKey(), QStringLiteral("checkPdfsNoneFound"));
        QCOMPARE(fixture.read, QStringList{free});
        QVERIFY(!fixture.manager().hasPaymentAPdfAttached(payment.get()));
        // Serial 0 means that this binder's index holds no payment for the file.
        QCOMPARE(fixture.manager().paymentSerialForPDFFileName(theirs), 0);
        // init() empties the bills folder only. Left in place, this binder would still claim
        // Bill-20260301093000001.pdf, a name that later tests use for their own payments.
        QVERIFY(QFile::remove(otherPath));
    }

    // Both payments carry the same lines and day, so the single file fits each equally well and
    // the sheet has to ask instead of filing it. The two rows are then settled one by one through
    // the buttons of the PDF window.
    void reviewOfTwoAlike()
    {
        CheckPdfsWindowFixture fixture;
        const auto first = fixture.payment(QStringLiteral("20260301"), 1);
        const auto second = fixture.payment(QStringLiteral("20260301"), 2);
        QVERIFY(fixture.show({first, second}));
        const QString file = QStringLiteral("Bill-20260301093000001.pdf");
        fixture.file(file, checkPdfsQr());

        auto* sheet = ZVNPdfBillsIndexerController::openOnAllPayments(fixture.controller());
        QVERIFY(sheet);
        fixture.give(*sheet);
        sheet->ok();
        QTRY_COMPARE(sheet->shownPage(), QStringLiteral("payments"));
        QVERIFY(!fixture.manager().hasPaymentAPdfAttached(first.get()));
        QCOMPARE(sheet->paymentsDatasource(), PaymentList({first, second}));
        QVERIFY(sheet->pdfWindow() && sheet->pdfWindow()->isVisible());
        QCOMPARE(sheet->candidatesOfSelectedPayment(), QStringList{file});
        QCOMPARE(sheet->pdfCountText(), QStringLiteral("Bill 1 of 1"));
        QVERIFY(sheet->pdfView()->document());
        // With a single candidate there is nowhere to go: both steps end on index 0 again.
        sheet->nextPdf();
        QCOMPARE(sheet->pdfDocumentIndex(), 0);
        sheet->previousPdf();
        QCOMPARE(sheet->pdfDocumentIndex(), 0);
        // The table shows the archived list's columns.
        auto* archived = qobject_cast<PaymentsTableView*>(fixture.controller().donePaymentsVC());
        QCOMPARE(sheet->paymentsTable()->model()->columnCount(), archived->currentColumns().size());
        if (const QString target = qEnvironmentVariable("ZV_SCREENSHOT_DIR"); !target.isEmpty()) {
            // The main window starts at x 10 and is 1100 wide, so it ends at 1110; placing the
            // bill's window at 1120 keeps the two side by side in the picture.
            sheet->pdfWindow()->setGeometry(QRect(1120, 40, 640, 760));
            // Gives the moved windows time to be painted before they are grabbed.
            QTest::qWait(300);
            // The whole screen: the sheet over the main window and the bill's window beside it.
            if (QScreen* screen = QGuiApplication::primaryScreen())
                screen->grabWindow(0).save(QDir(target).filePath(QStringLiteral("check-pdfs-review-screen.png")));
            sheet->grab().save(QDir(target).filePath(QStringLiteral("check-pdfs-review-table.png")));
            sheet->pdfWindow()->grab().save(QDir(target).filePath(QStringLiteral("check-pdfs-review-bill.png")));
        }

        // Validating files the shown candidate for the selected payment, the first row, and takes
        // that row away.
        sheet->pdfWindow()->findChild<QPushButton*>(QStringLiteral("validatePdfButton"))->click();
        QCOMPARE(fixture.manager().pdfFileNameForPayment(first.get()), file);
        QCOMPARE(sheet->paymentsDatasource(), PaymentList{second});
        // Taken before the last decision, because settling the only remaining row closes the
        // sheet.
        QPointer<ZVNPdfBillsIndexerController> guard(sheet);
        sheet->pdfWindow()->findChild<QPushButton*>(QStringLiteral("noAttachedPdfButton"))->click();
        QVERIFY(!fixture.manager().shouldPaymentHaveAPdfAttached(second.get()));
        QVERIFY(!fixture.manager().hasPaymentAPdfAttached(second.get()));
        QTRY_VERIFY(!guard);
    }

    void archivedSelection()
    {
        CheckPdfsWindowFixture fixture;
        const auto withBill = fixture.payment(QStringLiteral("20260301"), 1);
        const auto without = fixture.payment(QStringLiteral("20260302"), 2, qrbilltest::scorLines());
        QVERIFY(fixture.show({withBill, without}));
        fixture.file(QStringLiteral("Bill-20260301093000001.pdf"));
        fixture.manager().indexPaymentWithPdfFileName(*withBill, QStringLiteral("Bill-20260301093000001.pdf"));
        // Created before the file ending in 003, yet expected after it below: the candidates come
        // in the order of their names, not of their creation. Its content does not fit `without`,
        // which is of no matter in a mode that reads nothing.
        fixture.file(QStringLiteral("Bill-20260302093000007.pdf"), checkPdfsQr());
        fixture.file(QStringLiteral("Bill-20260302093000003.pdf"));
        // A file of the following day, there to show that it is not proposed for the payment of 2
        // March.
        fixture.file(QStringLiteral("Bill-20260303093000003.pdf"));

        QVERIFY(fixture.selectArchived({withBill}));
        auto* sheet = ZVNPdfBillsIndexerController::openOnSelectedPayments(fixture.controller(), Qt::NoModifier);
        QCOMPARE(sheet->messageKey(), QStringLiteral("checkPdfsIndexAlreadyMapped"));
        sheet->cancel();

        // Shift+Ctrl: the files of the payment's day, at once, nothing read.
        QVERIFY(fixture.selectArchived({withBill, without}));
        sheet = ZVNPdfBillsIndexerController::openOnSelectedPayments(fixture.controller(),
                                                                     Qt::ShiftModifier | Qt::ControlModifier);
        fixture.give(*sheet);
        QCOMPARE(sheet->shownPage(), QStringLiteral("payments"));
        // The rows are proposed on opening, before any start, and the button that starts a scan is
        // disabled.
        QVERIFY(!sheet->okButton()->isEnabled());
        QCOMPARE(sheet->paymentsDatasource(), PaymentList{without});
        QCOMPARE(sheet->candidatesOfSelectedPayment(),
                 QStringList({QStringLiteral("Bill-20260302093000003.pdf"), QStringLiteral("Bill-20260302093000007.pdf")}));
        QCOMPARE(sheet->pdfCountText(), QStringLiteral("Bill 1 of 2"));
        // Two candidates: going back from index 0 wraps to 1, and going forward from 1 wraps to 0.
        sheet->previousPdf();
        QCOMPARE(sheet->pdfDocumentIndex(), 1);
        sheet->nextPdf();
        QCOMPARE(sheet->pdfDocumentIndex(), 0);
        // Leaves time for a reading running in the background to show up in `read` before it is
        // declared empty.
        QTest::qWait(50);
        QVERIFY(fixture.read.isEmpty());
        QPointer<ZVNPdfBillsIndexerController> guard(sheet);
        // One call settles the row although it has two candidates. The payment remains without a
        // bill and is still expected to have one, so a later check can propose files again.
        sheet->wrongPdf();
        QTRY_VERIFY(!guard);
        QVERIFY(!fixture.manager().hasPaymentAPdfAttached(without.get()));
        QVERIFY(fixture.manager().shouldPaymentHaveAPdfAttached(without.get()));
    }

    // The archives menu's bill commands on the archived list: the list narrowed to the payments still
    // missing a bill; the selection marked as needing none; detached from its bills after the question (the
    // files stay), or left as it is when the question is cancelled. None acts on the current payments' tab,
    // and what changes survives the binder's save and a fresh read of its file.
    void billsIndexCommandsOfTheArchives_data()
    {
        QTest::addColumn<QString>("command");
        // Holds the key of the button's localized text: 706c goes through with detaching, 706d
        // cancels. A null string, not merely an empty one, marks the rows without a question.
        QTest::addColumn<QString>("answer"); // the alert's button clicked, empty for no question
        QTest::newRow("show those without bill") << "displayPaymentsWithoutPdf:" << QString();
        QTest::newRow("mark as needing none") << "markSelectedPaymentsWithoutPdf:" << QString();
        QTest::newRow("detach") << "deletePdfBillIndexesForSelectedPayments:"
                                << "706c";
        QTest::newRow("detach cancelled") << "deletePdfBillIndexesForSelectedPayments:"
                                          << "706d";
    }
    // The three payments cover the three states: a bill attached, no bill needed, and a bill
    // missing. Each row triggers one command and then compares the live index and a reread one
    // with the same expectations.
    void billsIndexCommandsOfTheArchives()
    {
        QFETCH(QString, command);
        QFETCH(QString, answer);
        CheckPdfsWindowFixture fixture;
        const auto withBill = fixture.payment(QStringLiteral("20260301"), 1);
        const auto needless = fixture.payment(QStringLiteral("20260302"), 2, qrbilltest::scorLines());
        const auto missing = fixture.payment(QStringLiteral("20260303"), 3);
        QVERIFY(fixture.show({withBill, needless, missing}));
        const QString bill = QStringLiteral("Bill-20260301093000001.pdf");
        fixture.file(bill);
        fixture.manager().indexPaymentWithPdfFileName(*withBill, bill);
        fixture.manager().setShouldPaymentHaveAPdfAttachedFlag(needless.get(), false);

        ZVNMainMenuBar* bar = ZVNMainMenuBar::of(fixture.controller());
        QAction* item = bar->registry().action(command);
        QVERIFY(item);
        QVERIFY(bar->menu(ZVNMenuRegistry::archivesMenu)->actions().contains(item));
        bar->revalidate();
        QVERIFY(!item->isEnabled()); // the current payments' tab is shown
        QVERIFY(fixture.selectArchived({}));
        bar->revalidate();
        // With nothing selected only the narrowing command is enabled, as it works on the whole
        // list; the other two need selected payments.
        QCOMPARE(item->isEnabled(), command == QLatin1String("displayPaymentsWithoutPdf:"));
        QVERIFY(fixture.selectArchived({withBill, missing}));
        bar->revalidate();
        QVERIFY(item->isEnabled());
        item->trigger();

        auto* view = qobject_cast<PaymentsTableView*>(fixture.controller().donePaymentsVC());
        ZVNPdfOcrManager& index = fixture.manager();
        if (!answer.isNull()) {
            // The alert is looked up right after trigger() has returned, so the command must open
            // it without blocking until the answer.
            auto* alert =
                fixture.window->findChild<QMessageBox*>(QStringLiteral("deletePdfBillIndexesAlert"));
            QVERIFY(alert);
            QTRY_VERIFY(alert->isVisible());
            QCOMPARE(alert->text(), localizedAlertString(QStringLiteral("706a")));
            QCOMPARE(index.pdfFileNameForPayment(withBill.get()), bill); // nothing before the answer
            QPushButton* button = nullptr;
            // The buttons are told apart by their localized text, whatever their order in the box.
            for (QAbstractButton* candidate : alert->buttons())
                if (candidate->text() == localizedAlertString(answer))
                    button = qobject_cast<QPushButton*>(candidate);
            QVERIFY(button);
            button->click();
            QTRY_VERIFY(
                !fixture.window->findChild<QMessageBox*>(QStringLiteral("deletePdfBillIndexesAlert")));
        }
        // Both values are false for the cancelled question and for the narrowed list, so the
        // checks below then expect the index exactly as it was set up.
        const bool detached = answer == QLatin1String("706c");
        const bool marked = command == QLatin1String("markSelectedPaymentsWithoutPdf:");
        // Of the three payments one has its bill and one needs none, which leaves only `missing`.
        if (command == QLatin1String("displayPaymentsWithoutPdf:"))
            QCOMPARE(view->model()->paymentsDatasourceArray(), PaymentList{missing});
        else
            QCOMPARE(view->model()->paymentsDatasourceArray().size(), 3);
        QVERIFY(QFile::exists(QDir(billsPDFFolderPath()).filePath(bill)));

        QVERIFY(fixture.binder->saveDocument());
        ZVNDocument reread;
        QVERIFY(reread.readFromURL(fixture.binder->fileURL()));
        // The same checks run first on the live index, then on the one read from the saved file,
        // so a change that was made but not stored fails in the second round.
        for (ZVNPdfOcrManager* bills : {&index, reread.zvnData().pdfOcrManager().get()}) {
            // The reread binder has payment objects of its own; they are found by serial, while
            // the live index takes the original ones.
            const auto find = [&](const std::shared_ptr<Payment>& payment) {
                return bills == &index ? payment : reread.zvnData().paymentWithSerial(payment->serial());
            };
            QCOMPARE(bills->pdfFileNameForPayment(find(withBill).get()), detached ? QString() : bill);
            // Marking changes the flag only: `withBill` keeps its file name in the check above
            // even though it no longer needs a bill.
            QCOMPARE(bills->shouldPaymentHaveAPdfAttached(find(withBill).get()), !marked);
            QCOMPARE(bills->shouldPaymentHaveAPdfAttached(find(missing).get()), !marked);
            QVERIFY(!bills->shouldPaymentHaveAPdfAttached(find(needless).get()));
        }
    }

    // The archived list's contextual menu holds the bills window's commands, validated over its selection.
    void archivedContextMenuBillItems()
    {
        // Compares the menu for a payment with a bill and for one without: copying and deleting
        // need an attached bill, pasting is offered to the payment that lacks one.
        CheckPdfsWindowFixture fixture;
        const auto withBill = fixture.payment(QStringLiteral("20260301"), 1);
        const auto missing = fixture.payment(QStringLiteral("20260303"), 3);
        QVERIFY(fixture.show({withBill, missing}));
        const QString bill = QStringLiteral("Bill-20260301093000001.pdf");
        fixture.file(bill);
        fixture.manager().indexPaymentWithPdfFileName(*withBill, bill);
        QVERIFY(fixture.selectArchived({withBill}));
        auto* commands = ZVNPaymentCommandsMenus::of(fixture.controller());
        QMenu* menu = commands->setupContextualMenu(ZVNPaymentCommandsHost::ShownList::Archived);
        QVERIFY(menu);
        QStringList names;
        for (QAction* action : menu->actions())
            names << action->objectName();
        for (const char* command : {"allowAccountingExport:", "copyPdfBill:", "pastePdfBill:",
                                    "deleteBillsPdf:", "movePdfsToDesktop:"}) {
            // findChild() also searches submenus, so the second condition makes sure that the
            // command stands in the menu itself.
            auto* action = menu->findChild<QAction*>(QString::fromLatin1(command));
            QVERIFY2(action && menu->actions().contains(action), command);
        }
        QVERIFY(menu->findChild<QAction*>(QStringLiteral("copyPdfBill:"))->isEnabled());
        QVERIFY(menu->findChild<QAction*>(QStringLiteral("deleteBillsPdf:"))->isEnabled());
        QVERIFY(names.indexOf(QStringLiteral("copyPdfBill:")) >
                names.indexOf(QStringLiteral("openManageBeneficiariesWindow:")));
        QVERIFY(fixture.selectArchived({missing}));
        // The menu is set up again because its items were validated for the selection at the time
        // of the first call.
        menu = commands->setupContextualMenu(ZVNPaymentCommandsHost::ShownList::Archived);
        QVERIFY(!menu->findChild<QAction*>(QStringLiteral("copyPdfBill:"))->isEnabled());
        QVERIFY(!menu->findChild<QAction*>(QStringLiteral("deleteBillsPdf:"))->isEnabled());
        QVERIFY(menu->findChild<QAction*>(QStringLiteral("pastePdfBill:"))->isEnabled());
    }

    // The file is a perfect match, so a scan that ran in spite of the cancelling would leave a
    // trace both in `read` and in the index.
    void cancelledBeforeTheScan()
    {
        CheckPdfsWindowFixture fixture;
        const auto payment = fixture.payment(QStringLiteral("20260301"), 1);
        QVERIFY(fixture.show({payment}));
        fixture.file(QStringLiteral("Bill-20260301093000001.pdf"), checkPdfsQr());
        auto* sheet = ZVNPdfBillsIndexerController::openOnAllPayments(fixture.controller());
        fixture.give(*sheet);
        QPointer<ZVNPdfBillsIndexerController> guard(sheet);
        sheet->ok();
        // Follows ok() with no event processed in between, so the cancelling comes before anything
        // the start has left to the event loop.
        sheet->cancel();
        QTRY_VERIFY(!guard);
        // A reading that was merely late would show up during this wait.
        QTest::qWait(250);
        QVERIFY(fixture.read.isEmpty());
        QVERIFY(!fixture.manager().hasPaymentAPdfAttached(payment.get()));
    }
};

ZV_TEST_CLASS(TestCheckPdfsWindow)
#include "tst_CheckPdfsWindow.moc"
