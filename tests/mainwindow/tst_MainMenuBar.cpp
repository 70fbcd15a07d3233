// The main window's menu bar off-screen: a locked protected binder keeps every command of its payments
// disabled (menus, toolbar, key chords) until it is unlocked; Shift held while a menu is open turns an
// item into its expert form and back; the Edit menu follows the undo stack; the order identifiers summary
// tells a failed write on the window.
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "foundation/ApplicationInfo.h"
#include "mainwindow/ZVNMenuMnemonics.h"
#include "mainwindow/ZVNMenuRegistry.h"
#include "mainwindow/ZVNTabViewController5.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNFileCommandsMenu.h"
#include "mainwindow/ui/ZVNMainMenuBar.h"
#include "mainwindow/ui/ZVNPaymentCommandsMenus.h"
#include "mainwindow/ui/ZVNTableView.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/kinds/PaymentCH.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

namespace {

// A payment with order number 0 stays current, with no status or message id; one above 0 gets
// status 12 and a MsgId built from its number. Order 3 therefore carries MSG-3, which the summary
// test looks for in the file it has written.
std::shared_ptr<Payment> menuBarTestPayment(const QString& name, qint64 orderNumber)
{
    auto p = Entry::create<PaymentCH>();
    p->setBenName(name);
    p->setMyCurrency(QStringLiteral("CHF"));
    // The mantissa 2000 with the exponent -2 is the amount 20.00. The result is dereferenced at
    // once, so the parts given here have to form a value.
    p->setAmount(*Decimal::fromParts(Decimal::Mantissa(2000), -2, false));
    p->setDate(QDateTime(QDate(2026, 11, 20), QTime(10, 0)));
    p->setOrderNumber(orderNumber);
    if (orderNumber > 0) {
        p->setStatus(12);
        p->setMsgId(QStringLiteral("MSG-%1").arg(orderNumber));
    }
    return p;
}

// The order of the fields matters: the preferences take their path from the folder and the window
// is built from the preferences. Destruction runs the other way round, so the document goes first
// and the temporary folder is removed last, after everything that uses it.
struct MenuBarTestWindow
{
    QTemporaryDir folder;
    ZVNAppsPreferences preferences{folder.path() + QStringLiteral("/prefs")};
    std::unique_ptr<ZVNWindow> window = ZVNWindowController::createMainWindow(preferences);
    ZVNDocument document;
    // File, payments and users are all in the document before the controller gets it, so the
    // controller meets the binder as it will be tested, protected or not. It holds one current
    // payment (order 0) and one archived (order 3).
    explicit MenuBarTestWindow(bool protectedBinder = false)
    {
        document.setFileURL(folder.path() + QStringLiteral("/Firma.ZVda"));
        document.zvnData().setAllPayments({menuBarTestPayment(QStringLiteral("Current"), 0),
                                           menuBarTestPayment(QStringLiteral("Exported"), 3)});
        // One user who is also the admin is enough to protect the binder: the first test finds it
        // locked as soon as it is set.
        if (protectedBinder)
            document.zvnData().setUsers(
                QVariantMap{{QStringLiteral("users"), QStringList{QStringLiteral("anna")}},
                            {QStringLiteral("admin"), QStringLiteral("anna")}});
        controller().setDocument(&document);
    }
    // The document is declared after the window and so dies before it. Taking it out of the
    // controller here keeps the window from being destroyed with a pointer to a document that is
    // gone.
    ~MenuBarTestWindow() { controller().setDocument(nullptr); }
    ZVNWindowController& controller() const { return *window->controller(); }
    ZVNMainMenuBar& bar() const { return *ZVNMainMenuBar::of(controller()); }
    // Asks the registry first and then searches the window's children by object name, so one call
    // serves both registered and directly created actions. An unknown name gives null, which
    // callers must rule out before they use the result.
    QAction* item(const char* name) const
    {
        QAction* action = bar().registry().action(QString::fromLatin1(name));
        return action ? action : window->findChild<QAction*>(QString::fromLatin1(name));
    }
    PaymentsTableView* list(QWidget* widget) const { return qobject_cast<PaymentsTableView*>(widget); }
};

} // namespace

// Every test builds its own fixture, so preferences, payments and undo steps of one do not reach
// the next, and the tests can be run singly or in another order.
class MainMenuBar : public QObject
{
    Q_OBJECT

private slots:
    // Nothing that reads or changes a locked binder's payments can run, from a menu, the toolbar or a
    // chord; what leaves them alone stays; the unlock gives everything back.
    void lockedBinderKeepsItsPaymentsOutOfReach()
    {
        MenuBarTestWindow fixture(true);
        QVERIFY(fixture.controller().isBinderLocked());
        ZVNPaymentCommandsMenus& payments = *ZVNPaymentCommandsMenus::of(fixture.controller());
        ZVNFileCommandsMenu& file = *ZVNFileCommandsMenu::of(fixture.controller());
        // Emitting the signal by hand runs what the menus do on opening, without a popup on
        // screen, so the states read below are those a user would find in the open menu.
        emit payments.paymentsMenu()->aboutToShow();
        emit file.fileMenu()->aboutToShow();
        const QList<QAction*> lockedOut = {payments.newPaymentMenuItem(19),
                                           payments.newPaymentMenuItem(14),
                                           payments.actionNamed(QStringLiteral("ownAccountsAction")),
                                           payments.toolbarItem(QStringLiteral("QRMANUAL")),
                                           payments.toolbarItem(QStringLiteral("DTAEZAGExport")),
                                           file.actionNamed(QStringLiteral("readBankFilesAction")),
                                           fixture.controller().exportPaymentsAction(),
                                           fixture.item("manualOpticalReadingAction"),
                                           fixture.item("paste:"),
                                           fixture.item("undo:"),
                                           fixture.item("showDonePayments:"),
                                           fixture.item("savePainDataForSelectedOrder:")};
        // A name that finds nothing fails here instead of crashing in isEnabled(). The message
        // joins object name and text, because an action may lack one of them.
        for (QAction* action : lockedOut) {
            QVERIFY(action);
            QVERIFY2(!action->isEnabled(), qPrintable(action->objectName() + action->text()));
        }
        // These three must stay enabled, so a lock that simply switched off the whole bar would
        // fail the test.
        QVERIFY(fixture.item("showHideToolbar:")->isEnabled());
        QVERIFY(fixture.item("revealPaymentsExportDirectoryInFinder:")->isEnabled());
        QVERIFY(file.actionNamed(QStringLiteral("quitAction"))->isEnabled());
        // A chord of a disabled command does nothing.
        fixture.controller().exportPaymentsAction()->trigger();
        payments.toolbarItem(QStringLiteral("QRMANUAL"))->trigger();
        // The one payment with order number 0 is still alone; a slip made by the QRMANUAL item
        // would have made it two.
        QCOMPARE(fixture.document.currentPaymentsArray().size(), 1);

        // Unlocking takes two steps: the document is marked as unlocked, then the tab last used is
        // selected again. The menus are told once more that they open, so that they work out their
        // items for the new state.
        fixture.controller().setProtectedCurrentDocumentWasUnlocked(true);
        QVERIFY(fixture.controller().selectTabLastUsedAfterDismissingProtection());
        emit payments.paymentsMenu()->aboutToShow();
        emit file.fileMenu()->aboutToShow();
        // Undo and the order identifiers item are left out: even in an unlocked binder the first
        // needs something to undo and the second a selected archived payment.
        for (QAction* action :
             {payments.newPaymentMenuItem(19), payments.toolbarItem(QStringLiteral("QRMANUAL")),
              file.actionNamed(QStringLiteral("readBankFilesAction")),
              fixture.controller().exportPaymentsAction(), fixture.item("paste:"),
              fixture.item("showDonePayments:")})
            QVERIFY2(action->isEnabled(), qPrintable(action->objectName()));
    }

    // A subsystem's item with another form under Shift: the form follows the key while the menu is open,
    // and the keys stop being read when it closes.
    void shiftTurnsAnItemIntoItsExpertForm()
    {
        MenuBarTestWindow fixture;
        fixture.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(fixture.window.get()));
        // The bar reads this variable through the lambda's reference at each poll, so assigning to
        // it presses or releases Shift without any keyboard event.
        Qt::KeyboardModifiers held = Qt::NoModifier;
        fixture.bar().setModifiersSource([&held] { return held; });
        QStringList saved;
        ZVNMenuRegistry::Item save;
        save.menu = ZVNMenuRegistry::fileMenu;
        save.action = QStringLiteral("saveDatabase:");
        save.title = QStringLiteral("Save Database");
        save.handler = [&saved] { saved << QStringLiteral("with PDFs"); };
        save.alternate = {QStringLiteral("saveDatabaseWithoutPDFs:"),
                          QStringLiteral("Save Database without PDFs"),
                          [&saved] { saved << QStringLiteral("without PDFs"); }};
        // Both forms share this one action: its text and its handler change, the pointer does not,
        // so it can be kept and triggered in either form.
        QAction* item = fixture.bar().registry().registerItem(save);
        QMenu* fileMenu = fixture.bar().menu(ZVNMenuRegistry::fileMenu);
        QVERIFY(fileMenu->actions().contains(item));
        // Before Quit, the menu's last item.
        QCOMPARE(fileMenu->actions().constLast()->objectName(), QStringLiteral("quitAction"));
        // With ten actions Quit has index 9 and the item may have index 7 at most, so at least one
        // other entry stands between them.
        QVERIFY(fileMenu->actions().indexOf(item) < fileMenu->actions().size() - 2);

        // popup() returns while the menu is open, where exec() would hold the test until it
        // closed.
        fileMenu->popup(fixture.window->mapToGlobal(QPoint(10, 10)));
        QTRY_VERIFY(fileMenu->isVisible());
        QVERIFY(fixture.bar().isPollingModifiers());
        // The title as shown (the menu gives it a key letter).
        const auto shown = [item] { return ZVNMenuMnemonics::plainText(item->text()); };
        QCOMPARE(shown(), QStringLiteral("Save Database"));
        // Nothing tells the bar of the change; its next poll has to notice it, which is why the
        // title is waited for and not compared at once.
        held = Qt::ShiftModifier;
        QTRY_COMPARE(shown(), QStringLiteral("Save Database without PDFs"));
        item->trigger();
        held = Qt::NoModifier;
        QTRY_COMPARE(shown(), QStringLiteral("Save Database"));
        item->trigger();
        // The order of the entries proves that each trigger ran the handler of the form shown at
        // that moment: first the one under Shift, then the plain one.
        QCOMPARE(saved, (QStringList{"without PDFs", "with PDFs"}));
        fileMenu->hide();
        QTRY_VERIFY(!fixture.bar().isPollingModifiers());
    }

    // Menus of the bar in their order, the expert items of Help hidden without Shift.
    void menusInOrderWithExpertItemsHidden()
    {
        MenuBarTestWindow fixture;
        QStringList menus;
        // Entries of the bar without a menu are passed over, so the comparison covers menus alone,
        // in the order they are shown.
        for (QAction* entry : fixture.window->menuBar()->actions())
            if (entry->menu())
                menus << entry->menu()->objectName();
        QCOMPARE(menus, (QStringList{"fileMenu", "editMenu", "viewMenu", "paymentsMenu", "beneficiariesMenu",
                                     "archivesMenu", "abstractsMenu", "eDocumentsMenu", "helpMenu"}));
        QVERIFY(!fixture.item("showDatabaseInFinder:")->isVisible());
        QVERIFY(!fixture.item("savePainDataForSelectedOrder:")->isVisible());
        // The modifiers go straight to the registry here, so neither an open menu nor polling is
        // needed; the call has to report true when it changes the items.
        QVERIFY(fixture.bar().registry().applyModifiers(Qt::ShiftModifier));
        QVERIFY(fixture.item("showDatabaseInFinder:")->isVisible());
        QVERIFY(fixture.item("savePainDataForSelectedOrder:")->isVisible());
    }

    // One deletion is followed through the stack: undo is off at first, on after the deletion, and
    // off again once used, when redo takes over. The bar is revalidated before each look at undo,
    // so its state is worked out from the stack as it then is.
    void undoFollowsTheBindersStack()
    {
        MenuBarTestWindow fixture;
        QAction* undo = fixture.item("undo:");
        fixture.bar().revalidate();
        QVERIFY(!undo->isEnabled());
        fixture.document.deletePayment(fixture.document.currentPaymentsArray().first());
        QVERIFY(fixture.document.currentPaymentsArray().isEmpty());
        fixture.bar().revalidate();
        QVERIFY(undo->isEnabled());
        undo->trigger();
        QCOMPARE(fixture.document.currentPaymentsArray().size(), 1);
        fixture.bar().revalidate();
        QVERIFY(!undo->isEnabled());
        QVERIFY(fixture.item("redo:")->isEnabled());
    }

    // The summary of the selected archived payments' orders; a write that fails is shown on the window.
    void orderIdentifiersSavedOrFailureShown()
    {
        MenuBarTestWindow fixture;
        fixture.controller().tabsController().selectTag(ZVNTabViewController5::donePaymentsTag);
        PaymentsTableView* done = fixture.list(fixture.controller().donePaymentsVC());
        // Row 0 is the payment with order number 3, the one archived payment of the fixture.
        done->tableView()->selectRow(0);
        // The item is hidden without Shift, so its expert form is switched on first; the
        // revalidation then enables it for the row just selected.
        fixture.bar().registry().applyModifiers(Qt::ShiftModifier);
        fixture.bar().revalidate();
        QAction* save = fixture.item("savePainDataForSelectedOrder:");
        QVERIFY(save->isEnabled());

        const QString written = fixture.folder.filePath(QStringLiteral("ids.txt"));
        // The chooser answers with a path in place of a file dialog, which would stop the test.
        fixture.bar().setSummaryPathChooser([written](const QString&) { return written; });
        save->trigger();
        QFile file(written);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("MsgId: MSG-3"));
        // No alert may exist after the good write, otherwise the search after the failing one
        // could find an old alert and pass wrongly.
        QVERIFY(!fixture.window->findChild<QMessageBox*>(QStringLiteral("orderIdentifiersNotSavedAlert")));

        // The path chosen is the folder itself. A directory cannot be opened as a file for
        // writing, so this write fails without any change of permissions.
        fixture.bar().setSummaryPathChooser([&fixture](const QString&) { return fixture.folder.path(); });
        save->trigger();
        auto* alert =
            fixture.window->findChild<QMessageBox*>(QStringLiteral("orderIdentifiersNotSavedAlert"));
        QVERIFY(alert);
        QVERIFY(alert->informativeText().contains(fixture.folder.path()));
    }

    // About names the version the build carries, and the window goes on while it is up.
    void aboutNamesTheVersion()
    {
        MenuBarTestWindow fixture;
        const QString version = ApplicationInfo::version();
        // The pattern is anchored at the start only: 1.2.3 and 1.2.3-beta match, 1.2 does not.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+")).match(version).hasMatch(),
                 qPrintable(version));
        // The trigger has to return with the panel still open; a blocking dialog would hold the
        // test here.
        fixture.item("orderFrontStandardAboutPanel:")->trigger();
        auto* about = fixture.window->findChild<QMessageBox*>(QStringLiteral("aboutPanel"));
        QVERIFY(about);
        QTRY_VERIFY(about->isVisible());
        QVERIFY2(about->text().contains(version), qPrintable(about->text()));
        about->close();
    }
};

ZV_TEST_CLASS(MainMenuBar)
#include "tst_MainMenuBar.moc"
