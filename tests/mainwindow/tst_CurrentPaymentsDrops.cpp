// Drops on the current payments list: which dropped files may come in (local regular files of the five
// kinds, none over 64 MB, the whole drop refused at the first that fails), then drops through the real
// window off-screen: payments from another list as copies in one undo step, a dragged-payments file, the
// list's own rows refused without a word, PDF bills handed to the bills reader, and every refusal told in
// an alert with nothing added.
#include "FastSaveTeardown.h"
#include "TestMain.h"
#include "binder/DraggedPayments.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNFastSaveManager.h"
#include "foundation/Localization.h"
#include "mainwindow/PaymentsTableModel.h"
#include "mainwindow/ZVNCurrentPVC.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNCurrentPaymentsDrops.h"
#include "mainwindow/ui/ZVNPaymentsTables.h"
#include "mainwindow/ui/ZVNTableView.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/kinds/PaymentQR.h"
#include "panes/BenDrawerController.h"
#include "panes/ui/BenDrawerView.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMessageBox>
#include <QScreen>
#include <QGuiApplication>
#include <QMimeData>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <QUrl>
#include <sys/stat.h>

namespace {

// Makes a payment whose amount follows from the length of the name: Anna gives 100 + 4 = 104,
// Bruno 105. The beneficiary is the name that binderNames() reads back, so the tests can tell
// payments apart by it.
std::shared_ptr<PaymentQR> dropsPayment(const QString& beneficiary)
{
    auto payment = Entry::create<PaymentQR>();
    payment->setBeneficiary(beneficiary);
    payment->setBenName(beneficiary);
    payment->setMyCurrency(QStringLiteral("CHF"));
    payment->setAmount(Decimal(int64_t(100 + beneficiary.size())));
    return payment;
}

// Makes the named entries in the folder: "name/" a folder, "name|big" a sparse file over the limit,
// "name|fifo" a named pipe, "name>target" a link to target; anything else a small file.
QList<QUrl> dropsMakeFiles(const QDir& folder, const QStringList& entries)
{
    // The URLs come out in the order of the entries, which matters because a refusal names the
    // first file that fails. Entries are also made in that order.
    QList<QUrl> urls;
    for (const QString& entry : entries) {
        // A web address is passed on as it is, and no file is made for it.
        if (entry.startsWith(QLatin1String("https:"))) {
            urls << QUrl(entry);
            continue;
        }
        // Cuts the entry down to the file name: "huge.pdf|big" gives huge.pdf and
        // "link.pdf>real.pdf" gives link.pdf. A folder keeps its slash here, as the mark tested
        // below, but loses it in the path, so "scans.pdf/" is dropped as scans.pdf and looks like
        // a bill by its name.
        QString name = entry.section(QLatin1Char('|'), 0, 0).section(QLatin1Char('>'), 0, 0);
        const QString path = folder.filePath(name.endsWith(QLatin1Char('/')) ? name.chopped(1) : name);
        if (name.endsWith(QLatin1Char('/'))) {
            folder.mkpath(path);
        } else if (entry.endsWith(QLatin1String("|fifo"))) {
            ::mkfifo(QFile::encodeName(path).constData(), 0600);
        } else if (entry.contains(QLatin1Char('>'))) {
            // The target is taken relative to the folder and need not exist: ">." links to the
            // folder itself, and ">nowhere.pdf" leaves a link that leads nowhere.
            QFile::link(folder.filePath(entry.section(QLatin1Char('>'), 1)), path);
        } else {
            // The same PDF header line goes into each of these files whatever its extension, so
            // notes.txt is refused for its name although its content starts like a PDF, and a .csv
            // made here holds no usable payment line.
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write("%PDF-1.4\n");
            // One byte over the limit is the smallest size that must be refused. Growing the file
            // by resize() avoids writing 64 MB of data.
            if (entry.endsWith(QLatin1String("|big")))
                file.resize(ZVNCurrentPVC::maxDroppedFileBytes + 1);
        }
        urls << QUrl::fromLocalFile(path);
    }
    return urls;
}

// The main window off-screen over a binder with two payments, its current list shown.
struct DropsWindowFixture
{
    // Declared first and so destroyed last, as the preferences, the binder and the dropped files
    // have their paths in it.
    QTemporaryDir folder;
    ZVNAppsPreferences preferences{folder.filePath(QStringLiteral("prefs"))};
    std::unique_ptr<ZVNDocument> document = std::make_unique<ZVNDocument>();
    std::unique_ptr<ZVNWindow> window;
    QStringList pdfsRead;

    DropsWindowFixture()
    {
        document->setFileURL(folder.filePath(QStringLiteral("Home.ZVda")));
        document->zvnData().setAllPayments({dropsPayment(QStringLiteral("Rent")),
                                            dropsPayment(QStringLiteral("Power"))});
        // The shared fast-save manager is pointed at this binder's folder, name and payments
        // before the window is made and given the document.
        ZVNFastSaveManager::sharedFastSaveManager()
            .setupWithPackagePathBinderNamedPaymentsToSavePdfBillsIndexes(
                folder.path(), QStringLiteral("Home"), document->currentPaymentsArray(), ArchiveValue());
        window = ZVNWindowController::createMainWindow(preferences);
        controller().setDocument(document.get());
        window->resize(1100, 700);
        window->show();
        // Replaces the reading of PDF bills by a recorder that reports success, so a test sees
        // which paths were handed over without any bill being read. It writes into this fixture,
        // so the window must not outlive pdfsRead.
        list().setPdfImporter([this](const QStringList& paths, QString*) {
            pdfsRead << paths;
            return true;
        });
    }
    ~DropsWindowFixture()
    {
        // The window is destroyed here by hand so that it is gone before the shared manager is
        // reset. Left to the members' own order, it would go only after this body, and after
        // pdfsRead, which its importer writes to.
        window.reset();
        resetSharedFastSave();
    }
    ZVNWindowController& controller() const { return *window->controller(); }
    PaymentsTableView& view() const { return *qobject_cast<PaymentsTableView*>(controller().currentPaymentsVC()); }
    // Goes from the view to the list controller behind it. Both casts are used unchecked, so this
    // works only while the current payments are shown by the expected classes.
    ZVNCurrentPVC& list() const
    {
        return *qobject_cast<ZVNCurrentPVC*>(paymentsListController(controller().currentPaymentsVC()));
    }
    // Drag events are sent to the viewport, the part of a Qt scroll area that lies under the
    // pointer.
    QWidget* viewport() const { return view().tableView()->viewport(); }
    ZVNCurrentPaymentsDrops* drops() const
    {
        return view().tableView()->findChild<ZVNCurrentPaymentsDrops*>(QStringLiteral("currentPaymentsDrops"));
    }
    // The drag comes over the list (answering whether the list offers to take it), then is dropped.
    bool drop(const QMimeData& mime, bool* offered = nullptr, const char* screenshot = nullptr) const
    {
        // A point inside the list's viewport, used for both events. They are sent straight to the
        // widget, so no real drag by the platform is needed and the whole exchange is over when
        // the function returns.
        const QPoint at(40, 30);
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &enter);
        // Read between the two events, as the highlight belongs to the hovering drag and must be
        // gone after the drop. Both signs are needed: the event accepted and the highlight shown.
        if (offered)
            *offered = enter.isAccepted() && drops()->isHighlighted();
        // Pictures are taken only when ZV_SCREENSHOT_DIR is set, and before the drop, while the
        // highlight can still be seen.
        const QString folder = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
        if (screenshot && !folder.isEmpty())
            window->grab().save(QDir(folder).filePath(QString::fromLatin1(screenshot) + QStringLiteral(".png")));
        QDropEvent event(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &event);
        return event.isAccepted();
    }
    // Null means that no refusal was told. The tests ask after drop() has returned, so the alert
    // has to stay open without holding up the drop.
    QMessageBox* alert() const { return window->findChild<QMessageBox*>(QStringLiteral("dropRefusedAlert")); }
    // Names in the binder's own order. Comparing lists of them therefore checks both that new
    // payments come last and that undo restores the earlier order.
    QStringList binderNames() const
    {
        QStringList names;
        for (const auto& payment : document->zvnData().allPayments())
            names << payment->beneficiary();
        return names;
    }
};

} // namespace

class CurrentPaymentsDrops : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { zvtest::isolatedRoot(); }

    // Which files a drop may bring; the reason names the first file that fails.
    void droppedFiles_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("refusalKey"); // empty: accepted
        QTest::addColumn<QString>("refusedName");
        QTest::addColumn<QList<int>>("counts"); // dragged payments, pdfs, csv, vpcc
        // Both b.pdf and c.PDF count as bills, hence the 2: the extension is taken in lower or
        // upper case, while the mixed-case row further down is refused.
        QTest::newRow("each kind") << QStringList{"a.ZVDrag", "b.pdf", "c.PDF", "d.csv", "e.ovzvvpcc"} << ""
                                   << "" << QList<int>{1, 2, 1, 1};
        // The bill alone would pass, yet its count is 0 too: one bad file empties all four lists,
        // so a caller cannot take in half a drop.
        QTest::newRow("pdf with a text file") << QStringList{"b.pdf", "notes.txt"} << "dropRefusedType"
                                              << "notes.txt" << QList<int>{0, 0, 0, 0};
        QTest::newRow("mixed-case extension") << QStringList{"bill.Pdf"} << "dropRefusedType" << "bill.Pdf"
                                              << QList<int>{0, 0, 0, 0};
        QTest::newRow("a folder named like a bill") << QStringList{"b.pdf", "scans.pdf/"} << "dropRefusedFolder"
                                                    << "scans.pdf" << QList<int>{0, 0, 0, 0};
        QTest::newRow("a file over 64 MB") << QStringList{"huge.pdf|big"} << "dropRefusedTooLarge" << "huge.pdf"
                                           << QList<int>{0, 0, 0, 0};
        // Opening a pipe for reading waits until something writes to it, so a check that opened
        // the file to look at it would hang in this row.
        QTest::newRow("a named pipe") << QStringList{"pipe.pdf|fifo"} << "dropRefusedNotAFile" << "pipe.pdf"
                                      << QList<int>{0, 0, 0, 0};
        // The name ends in .pdf and the entry is a link, but the link is followed and what it
        // leads to decides.
        QTest::newRow("a link to a folder") << QStringList{"link.pdf>."} << "dropRefusedFolder"
                                            << "link.pdf" << QList<int>{0, 0, 0, 0};
        // Both entries lead to the same file and both are counted, so a file brought twice is not
        // merged. The link must come out as the path of real.pdf, which the loop at the end of the
        // test checks.
        QTest::newRow("a link to a bill") << QStringList{"real.pdf", "link.pdf>real.pdf"} << "" << ""
                                          << QList<int>{0, 2, 0, 0};
        QTest::newRow("a web address") << QStringList{"https://example.org/bill.pdf"} << "dropRefusedNotAFile"
                                       << "bill.pdf" << QList<int>{0, 0, 0, 0};
        // Made as a link to a target that does not exist, so there is an entry in the folder but
        // no file behind it.
        QTest::newRow("a missing file") << QStringList{"gone.pdf>nowhere.pdf"} << "dropRefusedNotAFile"
                                        << "gone.pdf" << QList<int>{0, 0, 0, 0};
    }
    void droppedFiles()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, refusalKey);
        QFETCH(QString, refusedName);
        QFETCH(QList<int>, counts);
        QTemporaryDir folder;
        const QList<QUrl> urls = dropsMakeFiles(QDir(folder.path()), entries);
        // Called without a window or a binder, as the check needs nothing but the URLs. An
        // accepted drop must leave the refusal null, not just empty.
        const ZVNCurrentPVC::DroppedFiles files = ZVNCurrentPVC::checkDroppedFiles(urls);
        if (refusalKey.isEmpty())
            QVERIFY2(files.refusal.isNull(), qPrintable(files.refusal));
        else
            QCOMPARE(files.refusal, localizedMiscString(refusalKey).arg(refusedName));
        // The extra parentheses keep the commas inside the braces from being read as further
        // arguments of the macro.
        QCOMPARE((QList<int>{int(files.draggedPayments.size()), int(files.pdfs.size()), int(files.csv.size()),
                             int(files.vpcc.size())}),
                 counts);
        // Only real paths of regular files go on, never the names as given.
        for (const QString& path : files.pdfs)
            QVERIFY(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
    }

    // Drops through the real list: what comes in, what is refused and told.
    void dropsOnTheList_data()
    {
        // The text names one of the special drags built in the test, or else lists files,
        // separated by spaces, for dropsMakeFiles().
        QTest::addColumn<QString>("drag");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<int>("pdfs");
        QTest::addColumn<bool>("alert");
        QTest::newRow("payments from the beneficiaries") << "payments" << true << QStringList{"Anna", "Bruno"}
                                                         << 0 << false;
        QTest::newRow("a dragged-payments file") << "file" << true << QStringList{"Anna", "Bruno"} << 0
                                                 << false;
        // The one refused row without an alert: moving the list's own rows over itself is no
        // mistake that needs telling.
        QTest::newRow("rows of this very list") << "own rows" << false << QStringList() << 0 << false;
        QTest::newRow("two bills") << "b.pdf c.PDF" << true << QStringList() << 2 << false;
        QTest::newRow("a bill with a text file") << "b.pdf notes.txt" << false << QStringList() << 0 << true;
        // A list without lines comes in as nothing, told by its result; the bill beside it is read.
        QTest::newRow("a bill and an empty csv list") << "b.pdf list.csv" << true << QStringList() << 1 << false;
        // The drop counts as taken although nothing is added, because the files passed the check;
        // what the list held is a matter for its reader.
        QTest::newRow("a tab-separated list that is no text") << "list.ovzvvpcc" << true << QStringList() << 0
                                                              << false;
        QTest::newRow("a folder") << "scans/" << false << QStringList() << 0 << true;
        QTest::newRow("damaged payments") << "damaged" << false << QStringList() << 0 << true;
    }
    void dropsOnTheList()
    {
        QFETCH(QString, drag);
        QFETCH(bool, accepted);
        QFETCH(QStringList, added);
        QFETCH(int, pdfs);
        QFETCH(bool, alert);
        DropsWindowFixture fixture;
        QVERIFY(fixture.drops());
        const QStringList before = fixture.binderNames();
        // Kept after the drop, so that the payments in the binder can be compared with the ones
        // that were brought.
        const PaymentList brought{dropsPayment(QStringLiteral("Anna")), dropsPayment(QStringLiteral("Bruno"))};
        QMimeData mime;
        if (drag == QLatin1String("payments")) {
            mime.setData(DraggedPayments::clipboardType(), DraggedPayments::dataWithPayments(brought));
        } else if (drag == QLatin1String("damaged")) {
            // The type is right and the bytes start like a binary property list, but no archive
            // follows. The drag is still offered, so the refusal has to come from reading the data
            // at the drop.
            mime.setData(DraggedPayments::clipboardType(), QByteArray("bplist00 not an archive"));
        } else if (drag == QLatin1String("file")) {
            const QString path = fixture.folder.filePath(QStringLiteral("Two payments.ZVDrag"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(DraggedPayments::dataWithPayments(brought));
            // Closing writes out what is still buffered; the list opens the file by its path and
            // would otherwise find it incomplete.
            file.close();
            mime.setUrls({QUrl::fromLocalFile(path)});
        } else if (drag == QLatin1String("own rows")) {
            PaymentsTableModel& model = *fixture.view().model();
            // The caller owns what mimeData() returns. Each format is copied into the mime object
            // used by the other rows, so whatever the model put in to mark its own rows comes
            // along.
            std::unique_ptr<QMimeData> own(model.mimeData({model.index(0, 0)}));
            QVERIFY(own);
            for (const QString& format : own->formats())
                mime.setData(format, own->data(format));
        } else {
            mime.setUrls(dropsMakeFiles(QDir(fixture.folder.path()), drag.split(QLatin1Char(' '))));
        }
        bool offered = false;
        const bool taken =
            fixture.drop(mime, &offered, drag == QLatin1String("payments") ? "drop-hover-payments" : nullptr);
        QCOMPARE(taken, accepted);
        // Every drag of payments or files is offered; the list decides when it is dropped.
        QVERIFY(offered);
        QVERIFY(!fixture.drops()->isHighlighted());
        // Counts paths handed to the recorder, not payments: two bills give 2 here while the
        // binder's names stay as they were.
        QCOMPARE(fixture.pdfsRead.size(), pdfs);
        QCOMPARE(fixture.alert() != nullptr, alert);
        if (alert)
            QVERIFY(!fixture.alert()->informativeText().isEmpty());
        QCOMPARE(fixture.binderNames(), before + added);
        // With nothing added there is no new payment to look at and no step of this drop to undo.
        if (added.isEmpty())
            return;
        // New payments of their own, listed, in one step that undo takes back.
        const PaymentList all = fixture.document->zvnData().allPayments();
        // The list holds shared pointers, so this compares objects and not contents: Anna must
        // have come in as a copy, not as the very payment that was dragged.
        QVERIFY(!all.contains(brought.first()));
        QVERIFY(fixture.view().model()->rowOfPayment(all.last().get()) >= 0);
        // A single undo has to remove both Anna and Bruno, which shows that they came in as one
        // step.
        fixture.document->undoStack().undo();
        QCOMPARE(fixture.binderNames(), before);
    }

    // Payment lists dropped on the real list: each comes in as one undo step and its result alert names
    // the lines left out; a list that is not UTF-8 refuses the drop with the reason and adds nothing.
    void paymentListsThroughTheList()
    {
        DropsWindowFixture fixture;
        QDir folder(fixture.folder.path());
        // The file is closed when the lambda returns, so its bytes are on disk before the URL
        // reaches a drop.
        const auto write = [&folder](const QString& name, const QByteArray& bytes) {
            QFile file(folder.filePath(name));
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
            return QUrl::fromLocalFile(folder.filePath(name));
        };
        // Searches again on each call, since the alert of one import is deleted before the next is
        // looked for.
        const auto resultAlert = [&fixture] {
            return fixture.window->findChild<QMessageBox*>(QStringLiteral("listImportResultAlert"));
        };
        const QByteArray tab = "Muster\tHans\t\t3000\tBern\t25-9876-7\t\t\t12.50\t01.03.2025\t\t\t\t\t\t\t\t\n"
                               "Kurz\tzu\n";
        const QStringList before = fixture.binderNames();
        QMimeData tabDrag;
        tabDrag.setUrls({write(QStringLiteral("payments.ovzvvpcc"), tab)});
        QVERIFY(fixture.drop(tabDrag));
        QCOMPARE(fixture.binderNames(), before + QStringList{QStringLiteral("Hans Muster")});
        // Waits for the alert, which may come up only once the event loop runs after the drop.
        QTRY_VERIFY(resultAlert());
        QVERIFY(resultAlert()->informativeText().contains(QStringLiteral("Line 2")));
        const QString folderForShots = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
        // Grabs the whole screen, so it is limited to a real X11 display; the short wait gives the
        // alert time to be painted.
        if (!folderForShots.isEmpty() && QGuiApplication::platformName() == QLatin1String("xcb")) {
            QTest::qWait(300);
            QGuiApplication::primaryScreen()->grabWindow(0).save(folderForShots + QStringLiteral("/list-import-result.png"));
        }
        // Without this the next search by name could find the old alert and pass although the
        // second import showed none.
        delete resultAlert();
        fixture.document->undoStack().undo();
        QCOMPARE(fixture.binderNames(), before);

        // The quotes protect the semicolon in the name from splitting the field. The field goes on
        // after them, and its commas divide it into name, street and town: "Zürcher AG; Technik",
        // "Weg 1" and "8000 Zürich", the last giving postcode 8000 and the city. The umlauts are
        // written as their UTF-8 bytes.
        const QByteArray csv = "Nr;Typ;Datum;Betrag;Waehrung;Beguenstigter;Konto;x;PC;Bank;Memo;Mitteilung;Ref;y;Land\r\n"
                               "1;;01.03.2025;99.00;CHF;\"Z\xc3\xbcrcher AG; Technik\", Weg 1, 8000 Z\xc3\xbcrich;25-9876-7;;;;;;;;\r\n";
        QMimeData csvDrag;
        csvDrag.setUrls({write(QStringLiteral("beneficiaries.csv"), csv)});
        QVERIFY(fixture.drop(csvDrag));
        // A name that is not stored gives a null pointer here, and the check below ends the test
        // before it is used.
        const auto stored =
            fixture.document->zvnData().allBeneficiaries().value(QStringLiteral("Zürcher AG; Technik"));
        QVERIFY(stored);
        QCOMPARE(stored->benZip(), QStringLiteral("8000"));
        QCOMPARE(stored->benCity(), QStringLiteral("Zürich"));
        QTRY_VERIFY(resultAlert());
        delete resultAlert();
        fixture.document->undoStack().undo();
        // The beneficiary stored by the import must go with the same single undo.
        QVERIFY(!fixture.document->zvnData().allBeneficiaries().contains(QStringLiteral("Zürcher AG; Technik")));

        // The byte FC is ü in Latin-1 but is not valid in UTF-8, so the file cannot be read as
        // text even though its name and size pass the check.
        QMimeData latin;
        latin.setUrls({write(QStringLiteral("latin.ovzvvpcc"), QByteArray("M\xfcller\t\t\t\t\t25-9876-7\t\t\t1\t\t\t\t\t\t\t\t\t\n"))});
        // The drop is taken (its files were checked), but the list's reader refused the file: the user hears why.
        fixture.drop(latin);
        QVERIFY(fixture.alert());
        QVERIFY(fixture.alert()->informativeText().contains(QStringLiteral("UTF-8")));
        QCOMPARE(fixture.binderNames(), before);
    }

    // The same payment lists dropped on the window's beneficiaries pane come in as beneficiaries, with their
    // result alert; a drop that brings any other file with them is refused whole, with the reason.
    void paymentListsOnTheBeneficiariesPane()
    {
        DropsWindowFixture fixture;
        auto* pane = fixture.window->findChild<BenDrawerView*>(QStringLiteral("benDrawer"));
        QVERIFY(pane);
        QDir folder(fixture.folder.path());
        const auto write = [&folder](const QString& name, const QByteArray& bytes) {
            QFile file(folder.filePath(name));
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
            return QUrl::fromLocalFile(folder.filePath(name));
        };
        // Written once and used in both drops, so the only difference between the refused and the
        // accepted one is the extra file.
        const QUrl list =
            write(QStringLiteral("suppliers.csv"),
                  "Nr;Typ;Datum;Betrag;Waehrung;Beguenstigter;Konto;x;PC;Bank;Memo;Mitteilung;Ref;y;Land\r\n"
                  "1;;01.03.2025;99.00;CHF;Beck AG, Weg 1, 3000 Bern;25-9876-7;;;;;;;;\r\n");
        QMimeData mixed;
        mixed.setUrls({list, write(QStringLiteral("notes.txt"), "x")});
        QString reason;
        // The pane's controller is called directly, without drag events. A refusal returns false
        // and fills in the reason, and the good list beside notes.txt must not have been read in.
        QVERIFY(!pane->controller().acceptDrop(mixed, -1, BenDrawerController::DropSource::Other, &reason));
        QVERIFY(!reason.isEmpty());
        QVERIFY(!fixture.document->zvnData().allBeneficiaries().contains(QStringLiteral("Beck AG")));

        QMimeData csvDrag;
        csvDrag.setUrls({list});
        QVERIFY2(pane->controller().acceptDrop(csvDrag, -1, BenDrawerController::DropSource::Other, &reason),
                 qPrintable(reason));
        QVERIFY(fixture.document->zvnData().allBeneficiaries().contains(QStringLiteral("Beck AG")));
        // Looked for without waiting, so the alert must already exist when acceptDrop() returns.
        auto* result = fixture.window->findChild<QMessageBox*>(QStringLiteral("listImportResultAlert"));
        QVERIFY(result);
        delete result;
        // One undo must take back the whole import, just as with a drop on the payments list.
        fixture.document->undoStack().undo();
        QVERIFY(!fixture.document->zvnData().allBeneficiaries().contains(QStringLiteral("Beck AG")));
    }
};

ZV_TEST_CLASS(CurrentPaymentsDrops)
#include "tst_CurrentPaymentsDrops.moc"
