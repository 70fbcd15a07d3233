// The E-Documents tab in the main window over the shared store with a few documents of a BCV account: the
// badge counts the unseen ones, the "statements" folder tab lists the statements (unseen ones bold), a
// selection marks one seen and shows it in the bills window, a PDF dropped on the list is imported and
// reported, a drop with a picture is refused, and deleting asks first and removes only the chosen record.
#include "ExportServicesFake.h"
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "bills/ZVNPDFDocument.h"
#include "bills/ui/ZVNPdfOcrPreviewWindowController.h"
#include "connection/ZVNEDocumentsImport.h"
#include "database/ZVNEDocumentsManager.h"
#include "foundation/Localization.h"
#include "mainwindow/ZVNMenuRegistry.h"
#include "mainwindow/ui/ZVNBillsWindowCommands.h"
#include "mainwindow/ui/ZVNMainMenuBar.h"
#include "mainwindow/ui/ZVNEDocumentsView.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/ExportServices.h"
#include "model/MyAccount.h"
#include "panes/ui/ZVNSelectionsButtonViewInEDocuments.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPdfWriter>
#include <QScopeGuard>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// Ties the pieces together: the own account has this IBAN, the records are filed under it, and the
// dropped PDF prints it in groups of four.
const QString bcvIBAN = QStringLiteral("CH7500767000123456789");

// A PDF of `pages` pages, each with the line of text.
QByteArray eDocumentsWindowPdf(const QString& line, int pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // Painter and writer must be gone before the bytes are returned, as the end of the PDF is
        // written when painting finishes.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(72);
        QPainter painter(&writer);
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
        for (int page = 0; page < pages; ++page) {
            // The writer starts with a first page, so a new one is begun only from the second on:
            // two pages need one newPage().
            if (page > 0)
                writer.newPage();
            painter.drawText(QPointF(60, 100), line);
        }
    }
    return bytes;
}

// Builds a record that is not in the store yet; addEDocumentPdfData() takes it together with its
// PDF. The ID also gives the file name, so S1 becomes S1.pdf, which the list's file column must
// show. Type 3 puts a record under the statements folder tab, type 1 does not.
ZVNEDocumentPtr eDocumentsWindowRecord(const QString& id, int type, const QDate& date, bool seen)
{
    auto record = std::make_shared<ZVNEDocument>();
    record->setBank(QStringLiteral("BCV"));
    record->setAccountForBankConnectionAsDirectory(bcvIBAN);
    record->setUniqueIDFromBank(id);
    record->setFile(id + QStringLiteral(".pdf"));
    record->setType(type);
    // Noon keeps the time well away from either end of the day.
    record->setDate(QDateTime(date, QTime(12, 0)));
    record->setSeen(seen);
    return record;
}

// The binder's one own account, at the BCV.
std::shared_ptr<MyAccount> eDocumentsWindowAccount(ZVNData& data)
{
    auto account = MyAccount::create();
    account->setMyAccountName(QStringLiteral("Compte courant"));
    account->setMyClearing(QStringLiteral("767"));
    account->setMyAccount(bcvIBAN);
    account->setMyIBAN(bcvIBAN);
    account->setMyName(QStringLiteral("Muster"));
    account->setWantsDownload(true);
    // The list is filled through the returned reference first, because the index is then built
    // from that list.
    data.allMyAccounts() = {account};
    data.indexMyAccounts(data.allMyAccounts());
    data.setAllMyAccountsMenuItems(ZVNData::menuItemsForMenuItemsTitles({QStringLiteral("Compte courant")}));
    return account;
}

// What the application installs for own accounts asking whether their bank's PDFs can be imported (the
// application's own answer is tested through its start in the app tests).
struct EDocumentsWindowServices : ExportServicesFake
{
    // Replaces the fake's answer with the import's own, so that the drop below is judged by the
    // real rule.
    bool acceptsDraggedEDocuments(const MyAccount& account) const override
    {
        return ZVNEDocumentsImport::acceptsDraggedEDocuments(account);
    }
};

} // namespace

class EDocumentsInWindow : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the test slots, ahead of the first access to the shared store.
    void initTestCase() { zvtest::isolatedRoot(); }

    // One long sequence in which a step starts from the state the previous one left, so steps
    // can't be reordered freely. The unseen count goes from 2 (S1, D1) to 1 when S1 is selected
    // and back to 2 with the imported BCV777; the full list goes from 4 rows to 3 when D1 is
    // deleted.
    void listSelectImportDelete()
    {
        QTemporaryDir folder;
        ZVNAppsPreferences preferences{folder.filePath(QStringLiteral("prefs"))};
        EDocumentsWindowServices services;
        ExportServices::install(&services);
        // Runs on an early return from a failed check as well, so no pointer to the local services
        // stays installed.
        const auto uninstall = qScopeGuard([] { ExportServices::install(nullptr); });
        auto data = std::make_shared<ZVNData>();
        auto account = eDocumentsWindowAccount(*data);
        QCOMPARE(account->myBank(), QStringLiteral("BCV"));

        ZVNEDocumentsManager& store = ZVNEDocumentsManager::sharedEDocumentsManager();
        // The store is shared by the process; this test works on it in memory and on the PDFs,
        // without saving the store's own file.
        store.setSkipSaving(true);
        const ZVNData* binder = data.get();
        ZVNEDocumentsManager::setCurrentDataProvider([binder] { return binder; });
        const int year = QDate::currentDate().year();
        // The three records differ in what the steps below tell apart: S1 is an unseen statement
        // of two pages, S2 a seen one of one page, and D1 an unseen document of another type.
        QVERIFY(store.addEDocumentPdfData(eDocumentsWindowRecord(QStringLiteral("S1"), 3, QDate(year, 3, 31), false),
                                          eDocumentsWindowPdf(QStringLiteral("Statement March"), 2)));
        QVERIFY(store.addEDocumentPdfData(eDocumentsWindowRecord(QStringLiteral("S2"), 3, QDate(year, 2, 28), true),
                                          eDocumentsWindowPdf(QStringLiteral("Statement February"), 1)));
        QVERIFY(store.addEDocumentPdfData(eDocumentsWindowRecord(QStringLiteral("D1"), 1, QDate(year, 3, 5), false),
                                          eDocumentsWindowPdf(QStringLiteral("Debit advice"), 1)));
        // Delivers whatever the additions have queued before there is a window to receive it.
        QCoreApplication::processEvents();

        auto document = std::make_unique<ZVNDocument>();
        document->setFileURL(folder.filePath(QStringLiteral("Household.ZVda")));
        document->setZvnData(data);
        document->makeWindowControllers();
        std::unique_ptr<ZVNWindow> window = ZVNWindowController::createMainWindow(preferences);
        ZVNWindowController& controller = *window->controller();
        controller.setDocument(document.get());
        // A fixed size keeps the layout steady for the click at fixed coordinates below.
        window->resize(1440, 860);
        window->show();
        window->activateWindow();
        // The list is given keyboard focus later for the Delete key, and a widget gets focus only
        // in an active window.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));

        // The badge counts the unseen documents of the binder's accounts.
        QCOMPARE(controller.unseenEDocumentsCount(), 2);
        auto* view = qobject_cast<ZVNEDocumentsView*>(controller.eDocumentsVC());
        QVERIFY(view);
        // Index 3 is the E-Documents tab; the next check confirms that its view is showing.
        controller.tabActions().at(3)->trigger();
        QVERIFY(view->isVisible());

        // The statements folder tab lists the two statements, newest first, the unseen one bold.
        QTest::mouseClick(view->typeSelector(), Qt::LeftButton, {}, QPoint(520, 20));
        // Confirms that the click, given in the selector's own coordinates, hit the statements
        // tab. If the layout moves, this fails before the row checks can mislead.
        QCOMPARE(view->typeSelector()->selected(), 3);
        QTableView* table = view->eDocumentsTableView();
        QAbstractItemModel* model = table->model();
        // D1 has type 1 and is left out, so two of the three records remain.
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->index(0, ZVNEDocumentsVC::FileColumn).data().toString(), QStringLiteral("S1.pdf"));
        QVERIFY(model->index(0, ZVNEDocumentsVC::TitleColumn).data(Qt::FontRole).value<QFont>().bold());
        QVERIFY(!model->index(1, ZVNEDocumentsVC::TitleColumn).data(Qt::FontRole).value<QFont>().bold());
        // The localized text has a placeholder that takes the number of documents.
        QCOMPARE(view->summaryField()->text(), localizedMiscString(QStringLiteral("eDocumentSeveral")).arg(2));

        // Selecting the unseen statement marks it seen, lowers the badge and shows its two pages.
        ZVNBillsWindowCommands* bills = ZVNBillsWindowCommands::of(controller);
        QVERIFY(bills);
        // Opened before the selection, since selecting a document does not open a closed bills
        // window.
        bills->openBillsWindow();
        table->selectRow(0);
        QVERIFY(store.eDocumentForUniqueID(QStringLiteral("S1"))->seen());
        QCOMPARE(controller.unseenEDocumentsCount(), 1);
        // The seen column shows no text once the document is seen.
        QCOMPARE(model->index(0, ZVNEDocumentsVC::SeenColumn).data().toString(), QString());
        // The document may reach the bills window only after events have been handled, so the
        // check is repeated until it holds or times out.
        QTRY_VERIFY(bills->pdfOcrWindowController().document() != nullptr);
        // Two pages identify S1, as S2 has one.
        QCOMPARE(bills->pdfOcrWindowController().document()->pageCount(), 2);
        QVERIFY(!bills->pdfOcrWindowController().isShowingPlaceholder(
            ZVNPdfOcrPreviewWindowController::Placeholder::NoEDocument));
        // Pictures are taken only when this variable names a folder; a normal run skips the block.
        const QString shots = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            table->clearSelection();
            // For the picture S1 is made unseen again, directly on the record, so the list and the
            // badge are refreshed by hand afterwards.
            store.eDocumentForUniqueID(QStringLiteral("S1"))->setSeen(false);
            view->controller().displayAgain();
            view->controller().refreshUnseenEDocumentsCount();
            table->selectRow(1);
            // Gives both windows time to paint before they are grabbed.
            QTest::qWait(300);
            window->grab().save(QDir(shots).filePath(QStringLiteral("edocuments-tab.png")));
            if (QWidget* billsWindow = bills->pdfOcrWindowController().window())
                billsWindow->grab().save(QDir(shots).filePath(QStringLiteral("edocuments-bills-window.png")));
            // Selecting S1 marks it seen again. Without this the later unseen count would be 3
            // (S1, D1 and BCV777) instead of 2 in runs that take pictures.
            table->selectRow(0);
        }

        // A PDF and a picture dropped together are refused; a PDF of the account alone is imported.
        QStringList alerts;
        // Stands in for the message box and collects the messages. A failing QCOMPARE in here
        // leaves only the handler, but it still marks the test as failed.
        view->setAlertHandler([&alerts, &shots, &window](const QString& title, const QString& message) {
            QCOMPARE(title, localizedMiscString(QStringLiteral("eDocumentImportedTitle")));
            alerts << message;
            if (shots.isEmpty())
                return;
            QMessageBox box(QMessageBox::Information, title, message, QMessageBox::Ok, window.get());
            // Uses show() and not exec(), so the box doesn't wait for a click; it goes away with
            // the end of the handler.
            box.show();
            QTest::qWait(200);
            box.grab().save(QDir(shots).filePath(QStringLiteral("edocuments-import-alert.png")));
        });
        // In 2026 the name is 0012345678_2026-11-30_Avis de credit_BCV777.pdf, and the record is
        // later found under its last part, BCV777.
        const QString dropped =
            folder.filePath(QStringLiteral("0012345678_%1-11-30_Avis de credit_BCV777.pdf").arg(year));
        {
            // The block closes the file, so its content is on disk before the import reads it.
            QFile file(dropped);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(eDocumentsWindowPdf(QStringLiteral("Avis de crédit IBAN CH75 0076 7000 1234 5678 9"), 1));
        }
        QMimeData mixed;
        // The picture is not created; the event carries just its URL.
        mixed.setUrls({QUrl::fromLocalFile(dropped), QUrl::fromLocalFile(folder.filePath(QStringLiteral("x.png")))});
        QDragEnterEvent refused(QPoint(100, 40), Qt::CopyAction, &mixed, Qt::LeftButton, {});
        // The events are built by hand and sent to the viewport, the widget of an item view that
        // receives drags. The event does not own its mime data, which therefore has to outlive it.
        QCoreApplication::sendEvent(table->viewport(), &refused);
        QVERIFY(!refused.isAccepted());
        QMimeData pdf;
        pdf.setUrls({QUrl::fromLocalFile(dropped)});
        QDragEnterEvent taken(QPoint(100, 40), Qt::CopyAction, &pdf, Qt::LeftButton, {});
        QCoreApplication::sendEvent(table->viewport(), &taken);
        QVERIFY(taken.isAccepted());
        // Uses the same data as the accepted drag-enter event, in the order of a real drag: enter
        // first, then drop.
        QDropEvent drop(QPointF(100, 40), Qt::CopyAction, &pdf, Qt::LeftButton, {});
        QCoreApplication::sendEvent(table->viewport(), &drop);
        // sendEvent() returns after the event has been handled, so the result can be checked at
        // once. A single entry also shows that the refused drag raised no message.
        QCOMPARE(alerts, QStringList{localizedMiscString(QStringLiteral("eDocumentImportedOne"))});
        const ZVNEDocumentPtr imported = store.eDocumentForUniqueID(QStringLiteral("BCV777"));
        QVERIFY(imported);
        QCOMPARE(imported->accountForBankConnectionAsDirectory(), bcvIBAN);
        QVERIFY(QFileInfo::exists(imported->pdfPath()));
        QVERIFY(!QFileInfo::exists(dropped)); // the source goes to the Trash once its copy is stored
        // The list now shows the account's documents of every period and type.
        QCOMPARE(view->shownType(), 100);
        // S1, S2, D1 and the imported BCV777.
        QCOMPARE(model->rowCount(), 4);
        // D1 and BCV777 are unseen; S1 was marked seen by its selection.
        QCOMPARE(controller.unseenEDocumentsCount(), 2);

        // Deleting asks; "cancel" keeps everything, "delete" removes the chosen record only.
        const int rowOfD1 = view->controller().rowOfId(QStringLiteral("D1"));
        // The import has changed what the list shows, so the row is looked up by ID. A negative
        // row would mean that D1 is not listed.
        QVERIFY(rowOfD1 >= 0);
        // Read now, because the record is gone when the file's absence is checked.
        const QString pathOfD1 = store.eDocumentForUniqueID(QStringLiteral("D1"))->pdfPath();
        view->selectRows({rowOfD1});
        int asked = 0;
        // Answers "cancel" first and "delete" afterwards: the first call compares 1 > 1, which is
        // false, the second 2 > 1, which is true.
        view->setDeletionConfirmation([&asked] { return ++asked > 1; });
        QAction* remove = view->action(QStringLiteral("deleteEDocumentAction"));
        // Triggering a disabled action does nothing, so its state is checked first; otherwise a
        // missing question would be hard to explain.
        QVERIFY(remove && remove->isEnabled());
        remove->trigger();
        QCOMPARE(asked, 1);
        QVERIFY(store.eDocumentForUniqueID(QStringLiteral("D1")));
        // The Delete key in the list asks the same (the window's own Delete is for payments).
        table->setFocus();
        QTest::keyClick(table, Qt::Key_Delete);
        // The second question proves that the key reached the list's deletion; its answer lets the
        // deletion go ahead.
        QCOMPARE(asked, 2);
        QVERIFY(!store.eDocumentForUniqueID(QStringLiteral("D1")));
        QVERIFY(!QFileInfo::exists(pathOfD1));
        for (const char* kept : {"S1", "S2", "BCV777"}) {
            const ZVNEDocumentPtr record = store.eDocumentForUniqueID(QString::fromLatin1(kept));
            // The ID is passed as the failure message, which tells the record at fault in this
            // loop.
            QVERIFY2(record && QFileInfo::exists(record->pdfPath()), kept);
        }
        QCOMPARE(model->rowCount(), 3);

        // Another tab shown: the deletion is not offered, even with rows selected.
        view->selectRows({0});
        // Row 0 was selected just before, so the disabled action below is due to the tab and not
        // to an empty selection.
        controller.tabActions().at(0)->trigger();
        view->updateActions();
        QVERIFY(!remove->isEnabled());

        controller.setDocument(nullptr);
        // The provider points into data, which ends with this slot, while the store lives on.
        ZVNEDocumentsManager::setCurrentDataProvider({});
    }

    // The e-documents menu's expert item lists the binder's own accounts with e-documents; the account
    // chosen with Shift is rebuilt (put aside, deleted, after question 542), with Shift and Ctrl deleted
    // for good (question 314); a cancelled question or a choice without Shift changes nothing. What is
    // deleted is gone from the store's file too.
    void deleteEDocumentsOfAnAccount_data()
    {
        QTest::addColumn<int>("held");
        QTest::addColumn<QString>("button"); // the alert's button clicked; empty for no question
        // The digits name the alert and the letter one of its texts: "a" is the question, "c" the
        // button that goes ahead, "d" the one that cancels.
        QTest::newRow("rebuild") << int(Qt::ShiftModifier) << "542c";
        QTest::newRow("delete for good") << int(Qt::ShiftModifier | Qt::ControlModifier) << "314c";
        QTest::newRow("rebuild cancelled") << int(Qt::ShiftModifier) << "542d";
        // A null string, not just an empty one: the test asks isNull() to decide whether an alert
        // is expected.
        QTest::newRow("without Shift") << int(Qt::NoModifier) << QString();
    }
    // Runs once for each row above. It checks the result three ways: in the shared store, on the
    // PDF file, and in a second manager read from the saved file.
    void deleteEDocumentsOfAnAccount()
    {
        QFETCH(int, held);
        QFETCH(QString, button);
        QTemporaryDir folder;
        ZVNAppsPreferences preferences{folder.filePath(QStringLiteral("prefs"))};
        auto data = std::make_shared<ZVNData>();
        auto account = eDocumentsWindowAccount(*data);
        account->setConnectionInterfaceIdentifier(2);
        // The submenu is to list own accounts with e-documents, so this has to hold before the
        // menu is tried.
        QVERIFY(account->hasEDocuments());

        ZVNEDocumentsManager& store = ZVNEDocumentsManager::sharedEDocumentsManager();
        const QString storePath = folder.filePath(QStringLiteral("SharedEDocuments"));
        // Kept so that the guard can point the shared store back to where it was.
        const QString previousPath = store.path();
        store.setPath(storePath);
        // Saving is needed here, unlike in the test above, because the store's file is read back
        // at the end.
        store.setSkipSaving(false);
        const ZVNData* binder = data.get();
        ZVNEDocumentsManager::setCurrentDataProvider([binder] { return binder; });
        // Saving is turned off before the old path returns, so the store doesn't write this test's
        // state there. The old path is captured by value and the guard runs on early returns too.
        const auto restore = qScopeGuard([&store, previousPath] {
            store.setSkipSaving(true);
            store.setPath(previousPath);
            ZVNEDocumentsManager::setCurrentDataProvider({});
        });
        // The row's name makes the ID differ from row to row, for example "Rrebuild", so a
        // leftover can't pass for the current record.
        const QString id = QStringLiteral("R%1").arg(QTest::currentDataTag());
        QVERIFY(store.addEDocumentPdfData(eDocumentsWindowRecord(id, 3, QDate(2026, 3, 31), true),
                                          eDocumentsWindowPdf(QStringLiteral("Statement"), 1)));
        const QString pdf = store.eDocumentForUniqueID(id)->pdfPath();
        QVERIFY(QFileInfo::exists(pdf));
        // Puts the record into the file first; without this its absence from the file later would
        // prove nothing.
        QVERIFY(store.save());

        // Declared before the window, so it is destroyed after it.
        ZVNDocument document;
        document.setFileURL(folder.filePath(QStringLiteral("Household.ZVda")));
        document.setZvnData(data);
        std::unique_ptr<ZVNWindow> window = ZVNWindowController::createMainWindow(preferences);
        ZVNWindowController& controller = *window->controller();
        controller.setDocument(&document);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        ZVNMainMenuBar* bar = ZVNMainMenuBar::of(controller);
        Qt::KeyboardModifiers modifiers = Qt::ShiftModifier;
        // The menu asks this function instead of the keyboard. It captures the variable by
        // reference, so the change made further down takes effect.
        bar->setModifiersSource([&modifiers] { return modifiers; });
        QAction* item = bar->registry().action(QStringLiteral("deleteEDocumentsForAccount:"));
        QVERIFY(item && item->menu());
        QVERIFY(bar->menu(ZVNMenuRegistry::eDocumentsMenu)->actions().contains(item));
        // The item belongs to the expert set: hidden with no key held, shown with Shift. Both
        // states are checked.
        bar->registry().applyModifiers(Qt::NoModifier);
        QVERIFY(!item->isVisible());
        bar->registry().applyModifiers(Qt::ShiftModifier);
        // Showing the item does not settle whether it is enabled; this brings its state up to date
        // before both are checked.
        bar->revalidate();
        QVERIFY(item->isVisible() && item->isEnabled());
        // The submenu is filled when it is about to show. It isn't popped up here, so the signal
        // is emitted by hand.
        emit item->menu()->aboutToShow();
        // Also protects the next line, as constFirst() must not be called on an empty list.
        QCOMPARE(item->menu()->actions().size(), 1);
        QAction* choice = item->menu()->actions().constFirst();
        QCOMPARE(choice->text(), QStringLiteral("Compte courant"));

        // Set after the item was shown with Shift, so the "without Shift" row tests the keys held
        // at the moment of the choice.
        modifiers = Qt::KeyboardModifiers(held);
        choice->trigger();
        // The alert doesn't block trigger(), so it can be looked up by its object name among the
        // window's children.
        auto* alert = window->findChild<QMessageBox*>(QStringLiteral("deleteEDocumentsForAccountAlert"));
        QCOMPARE(alert != nullptr, !button.isNull());
        if (alert) {
            QTRY_VERIFY(alert->isVisible());
            // The question belongs to the same number as the button: "542c" gives "542" and then
            // "542a".
            QCOMPARE(alert->text(), localizedAlertString(button.left(3) + QStringLiteral("a")));
            QVERIFY(store.eDocumentForUniqueID(id)); // nothing before the answer
            QAbstractButton* clicked = nullptr;
            for (QAbstractButton* candidate : alert->buttons())
                if (candidate->text() == localizedAlertString(button))
                    clicked = candidate;
            QVERIFY(clicked);
            clicked->click();
            // The alert may be deleted only after further events, so its disappearance is waited
            // for.
            QTRY_VERIFY(!window->findChild<QMessageBox*>(QStringLiteral("deleteEDocumentsForAccountAlert")));
        }
        QVERIFY(!window->findChild<QMessageBox*>(QStringLiteral("eDocumentsOfAccountNotDeletedAlert")));
        // "542c" gives deleted and rebuilt, "314c" deleted only, "542d" and the null string
        // neither. The comparisons below follow from these two values.
        const bool deleted = button.endsWith(QLatin1Char('c'));
        const bool rebuilt = button == QLatin1String("542c");
        QCOMPARE(store.eDocumentForUniqueID(id) == nullptr, deleted);
        QCOMPARE(QFileInfo::exists(pdf), !deleted);
        // Only a rebuild puts the documents aside under the account's IBAN; deleting for good
        // leaves nothing there.
        QCOMPARE(store.areEDocumentsCachedForAccount(bcvIBAN), rebuilt);
        // A separate manager loaded from the path shows what was written to disk, independent of
        // the shared store's memory.
        const auto reread = ZVNEDocumentsManager::loadedEDocumentsManager(storePath);
        QVERIFY(reread);
        QCOMPARE(reread->eDocumentForUniqueID(id) == nullptr, deleted);
        QCOMPARE(reread->areEDocumentsCachedForAccount(bcvIBAN), rebuilt);
        // The cancelled rows still hold their record, which must not stay in the shared store for
        // the next row.
        if (!deleted)
            store.deleteEDocument(store.eDocumentForUniqueID(id));
        // The next row expects nothing put aside for this IBAN, so what the rebuild set aside is
        // taken back.
        if (rebuilt)
            store.restoreCachedEdocumentsForAccount(bcvIBAN);
        // Done while the local document and the window still exist.
        controller.setDocument(nullptr);
    }
};

ZV_TEST_CLASS(EDocumentsInWindow)
#include "tst_EDocumentsInWindow.moc"
