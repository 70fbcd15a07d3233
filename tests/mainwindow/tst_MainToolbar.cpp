// The toolbar of each tab in the real window off-screen: the tab's own items swapped at every switch, a
// toolbar customised in its dialog and kept over a restart, the stored label-only mode shown as icon and
// text, Ctrl+F putting the keyboard into the archives' search field (and only there), and the archives'
// items for the selected payments (infos sheet, remembered beneficiary) enabled as the menu bar's.
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "foundation/Localization.h"
#include "mainwindow/ZVNInterfacePersistence.h"
#include "mainwindow/ZVNTabViewController5.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNMainMenuBar.h"
#include "mainwindow/ui/ZVNMainToolbar.h"
#include "mainwindow/ui/ZVNMyAccountsAbstractsView.h"
#include "mainwindow/ui/ZVNToolbarCustomizeDialog.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/kinds/PaymentCH.h"
#include "preferences/ZVNAppsPreferences.h"
#include "slips/ui/ZVNInfosSheet.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

// The folder comes from the caller and outlives the fixture, so a second window can be opened over
// the preferences the first one left. The document is declared last and dies first, as the
// destructor takes into account.
struct ToolbarTestWindow
{
    std::unique_ptr<ZVNAppsPreferences> preferences;
    std::unique_ptr<ZVNWindow> window;
    ZVNDocument document;
    // The order of the steps counts: the stored preferences are loaded, the caller's changes are
    // laid over them, and only then is the window built, so it starts with both. An empty function
    // is skipped.
    ToolbarTestWindow(const QString& folder, const std::function<void(ZVNAppsPreferences&)>& prepare = {})
    {
        preferences = std::make_unique<ZVNAppsPreferences>(folder);
        preferences->loadPreferences();
        if (prepare)
            prepare(*preferences);
        window = ZVNWindowController::createMainWindow(*preferences);
        document.setFileURL(folder + QStringLiteral("/Firma.ZVda"));
        controller().setDocument(&document);
    }
    // Detaches the document before it is destroyed, since the window and its controller live a
    // little longer.
    ~ToolbarTestWindow() { controller().setDocument(nullptr); }
    ZVNWindowController& controller() const { return *window->controller(); }
    ZVNMainToolbar& toolbar() const { return *ZVNMainToolbar::of(controller()); }
    // Spaces are left out so that the tests compare real items. The item that opens the
    // customisation is kept, although its identifier also starts with NSToolbar.
    QStringList shownItems() const
    {
        QStringList shown = toolbar().shownIdentifiers();
        shown.removeAll(QStringLiteral("NSToolbarFlexibleSpaceItem"));
        shown.removeAll(QStringLiteral("NSToolbarSpaceItem"));
        return shown;
    }
};

} // namespace

// Each test has its own temporary folder, so a toolbar stored by one does not show up in another;
// the restart test alone opens two windows over the same folder.
class MainToolbar : public QObject
{
    Q_OBJECT

private slots:
    // Walks through the four tabs and back to the first, reading the toolbar straight after each
    // switch, so the items have to be swapped within selectTag and not at some later event.
    void eachTabShowsItsOwnItems()
    {
        QTemporaryDir dir;
        ToolbarTestWindow fixture(dir.path());
        // Every button shows its picture, also where the desktop has no icon theme.
        const auto withoutIcon = [&fixture] {
            QStringList bare;
            QToolBar& bar = fixture.controller().toolbar();
            // Only visible tool buttons count. Embedded widgets such as the binder pop-up or the
            // search field have no icon to show and fail the cast. The identifiers are collected,
            // so a failure names the buttons concerned.
            for (QAction* action : bar.actions())
                if (action->isVisible() && qobject_cast<QToolButton*>(bar.widgetForAction(action)) &&
                    action->icon().isNull())
                    bare << action->property("itemIdentifier").toString();
            return bare;
        };
        const QString customize = QStringLiteral("NSToolbarCustomizeToolbarItemIdentifier");
        QCOMPARE(fixture.shownItems(),
                 (QStringList{"SelectBinder", "QRMANUAL", "CH", "ISO", "SEPA", "ShowHideBillsWindow",
                              "ValidateDTAEZAGExport", "DTAEZAGExport", customize}));
        QCOMPARE(withoutIcon(), QStringList());
        fixture.controller().tabsController().selectTag(ZVNTabViewController5::donePaymentsTag);
        QCOMPARE(fixture.shownItems(),
                 (QStringList{"SelectBinder", "PaymentToBen", "CorrectPayments", "ShowOrder",
                              "DeleteLastOrder", "ShowHideBillsWindow", "Search", customize}));
        QCOMPARE(withoutIcon(), QStringList());
        // The statements start with their print, export and search.
        fixture.controller().tabsController().selectTag(ZVNTabViewController5::accountsAbstractsTag);
        QCOMPARE(fixture.shownItems(),
                 (QStringList{"SelectBinder", "Print", "AbstractsExportToExcel", "ShowHideBillsWindow",
                              "ToggleBullets", "SearchAbstracts", "Lines", customize}));
        QCOMPARE(withoutIcon(), QStringList());
        fixture.controller().tabsController().selectTag(ZVNTabViewController5::eDocumentsTag);
        QCOMPARE(fixture.shownItems(),
                 (QStringList{"SelectBinder", "ShowHideBillsWindow", "pdfPdfToDesktop", customize}));
        // The window is not shown in this test, so isVisible() would be false in any case;
        // isHidden() tells whether the toolbar itself was hidden.
        QVERIFY(!fixture.controller().toolbar().isHidden());
        fixture.controller().tabsController().selectTag(ZVNTabViewController5::currentPaymentsTag);
        // Position 0 is SelectBinder on every tab; position 1 tells that the first tab's own items
        // are back.
        QCOMPARE(fixture.shownItems().at(1), QStringLiteral("QRMANUAL"));
        // Whatever a tab's toolbar may hold, the customisation offers it: every allowed item is built.
        for (int tag = 1; tag <= 4; ++tag)
            QCOMPARE(fixture.toolbar().availableIdentifiers(tag),
                     ZVNToolbarModel::allowedItemIdentifiers(tag));
    }

    // Customised in its dialog (an item removed by key, another moved), stored when the window closes and
    // shown again by the next window over the same preferences file.
    void customisedToolbarSurvivesARestart()
    {
        QTemporaryDir dir;
        QStringList customised;
        {
            // The inner block destroys the first window and its preferences before the second
            // starts, so what the second shows can only come from the stored file.
            ToolbarTestWindow fixture(dir.path());
            fixture.toolbar().customise();
            auto* dialog = fixture.window->findChild<ZVNToolbarCustomizeDialog*>();
            QVERIFY(dialog);
            auto* chosen = dialog->findChild<QListWidget*>(QStringLiteral("chosenItems"));
            // The row is looked up in the identifiers, which run in the same order as the list, so
            // the test holds wherever the defaults put the item.
            const int qr = int(dialog->chosenIdentifiers().indexOf(QStringLiteral("QRMANUAL")));
            chosen->setCurrentRow(qr);
            QTest::keyClick(chosen, Qt::Key_Delete);
            // Looked up after the removal, because the rows below the removed one have moved up:
            // an item that was in row 4 is now in row 3.
            const int sepa = int(dialog->chosenIdentifiers().indexOf(QStringLiteral("SEPA")));
            chosen->setCurrentRow(sepa);
            // Ctrl+Up moves the item itself, where Up alone would move the selection.
            QTest::keyClick(chosen, Qt::Key_Up, Qt::ControlModifier);
            // Read from the dialog before it is accepted; the toolbar, the preferences and the
            // restarted window are all measured against this list.
            customised = dialog->chosenIdentifiers();
            QVERIFY(!customised.contains(QStringLiteral("QRMANUAL")));
            QVERIFY(customised.indexOf(QStringLiteral("SEPA")) < customised.indexOf(QStringLiteral("ISO")));
            // Entry 1 is the icon-only mode, as the toolbar's button style shows after accepting.
            dialog->findChild<QComboBox*>(QStringLiteral("displayMode"))->setCurrentIndex(1);
            dialog->accept();
            QCOMPARE(fixture.toolbar().configuredIdentifiers(), customised);
            QCOMPARE(fixture.controller().toolbar().toolButtonStyle(), Qt::ToolButtonIconOnly);
            // No close event is sent in this test, so it asks for the storing itself while the
            // window still exists.
            fixture.controller().storeToolbarAndTableViewPreferencesOnce();
        }
        ToolbarTestWindow restarted(dir.path());
        // The list is checked at three stages, as read from the preferences, as configured and as
        // shown, so a failure tells at which one it was lost.
        QCOMPARE(restarted.preferences->toolbar1(), customised);
        QCOMPARE(restarted.toolbar().configuredIdentifiers(), customised);
        QVERIFY(!restarted.shownItems().contains(QStringLiteral("QRMANUAL")));
        QCOMPARE(restarted.controller().toolbar().toolButtonStyle(), Qt::ToolButtonIconOnly);
    }

    // The dialog by keys alone: Alt and a letter reach each list and button, Return in the allowed list
    // puts its item after the one chosen in the bar, the buttons' letters move and remove it and bring
    // the defaults back, and Return applies.
    void customiseDialogByKeys()
    {
        QTemporaryDir dir;
        ToolbarTestWindow fixture(dir.path());
        fixture.window->show();
        // Alt letters are handled as shortcuts and reach their controls only in the active window,
        // so the test waits for activation here and again for the dialog.
        fixture.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(fixture.window.get()));
        fixture.toolbar().customise();
        // The dialog may be deleted once it is applied. The QPointer turns null then, so the last
        // wait can ask about it without touching a dead object.
        QPointer<ZVNToolbarCustomizeDialog> dialog = fixture.window->findChild<ZVNToolbarCustomizeDialog*>();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isActiveWindow());
        auto* available = dialog->findChild<QListWidget*>(QStringLiteral("availableItems"));
        auto* chosen = dialog->findChild<QListWidget*>(QStringLiteral("chosenItems"));
        // Kept for two uses: to find an item the bar does not hold yet, and to compare with the
        // list after the defaults button.
        const QStringList defaults = dialog->chosenIdentifiers();
        // Alt and the letter Qt reads from a control's text.
        const auto press = [&dialog](const QString& text) {
            // A text such as "&Add" gives Alt+A; the key is taken out of it and pressed with Alt.
            // A text without a marked letter gives an empty sequence and is reported.
            const QKeySequence mnemonic = QKeySequence::mnemonic(text);
            QVERIFY2(!mnemonic.isEmpty(), qPrintable(text));
            QTest::keyClick(dialog, Qt::Key(mnemonic[0].key()), Qt::AltModifier);
        };
        // A list or combo box has no text of its own; the letter stands in the label whose buddy
        // it is, and Qt passes the focus on to that buddy. Without such a label the empty result
        // fails in press.
        const auto labelOf = [&dialog](QWidget* buddy) -> QString {
            for (const QLabel* label : dialog->findChildren<QLabel*>())
                if (label->buddy() == buddy)
                    return label->text();
            return {};
        };
        const auto buttonText = [&dialog](const char* name) {
            return dialog->findChild<QPushButton*>(QString::fromLatin1(name))->text();
        };

        // An allowed item the bar does not hold yet, reached with the arrow keys.
        int row = 0;
        // Passes over items already in the bar and those of the NSToolbar kind, such as spaces. If
        // nothing is left, row ends at the count and the next check fails.
        while (row < available->count() &&
               (defaults.contains(available->item(row)->data(Qt::UserRole).toString()) ||
                available->item(row)->data(Qt::UserRole).toString().startsWith(QLatin1String("NSToolbar"))))
            ++row;
        QVERIFY(row < available->count());
        const QString added = available->item(row)->data(Qt::UserRole).toString();
        press(labelOf(available));
        QTRY_VERIFY(available->hasFocus());
        // Counted from the first row: an item in row 3 takes three presses of Down.
        for (int n = 0; n < row; ++n)
            QTest::keyClick(available, Qt::Key_Down);
        QTest::keyClick(available, Qt::Key_Return);
        // The bar's first item is the chosen one when Return is pressed, so the new item lands
        // behind it at index 1.
        QCOMPARE(dialog->chosenIdentifiers().indexOf(added), 1);
        press(labelOf(chosen));
        QTRY_VERIFY(chosen->hasFocus());
        // A button's letter clicks it as a click would, a moment later.
        press(buttonText("moveDownButton"));
        // The moved item stays the chosen one, so the buttons can be pressed one after the other
        // without selecting it again: index 1 goes to 2, back to 1 and then to 0.
        QTRY_COMPARE(dialog->chosenIdentifiers().indexOf(added), 2);
        press(buttonText("moveUpButton"));
        QTRY_COMPARE(dialog->chosenIdentifiers().indexOf(added), 1);
        press(buttonText("moveUpButton"));
        QTRY_COMPARE(dialog->chosenIdentifiers().indexOf(added), 0);
        press(buttonText("removeItemButton"));
        QTRY_VERIFY(!dialog->chosenIdentifiers().contains(added));
        press(buttonText("addItemButton"));
        // With the item gone from index 0, its follower is first and chosen, so adding again puts
        // the item at index 1. The allowed list still has it selected from before.
        QTRY_COMPARE(dialog->chosenIdentifiers().indexOf(added), 1);
        press(buttonText("defaultsButton"));
        QTRY_COMPARE(dialog->chosenIdentifiers(), defaults);
        // Added once more after the defaults came back, so that the list applied differs from the
        // one the toolbar started with.
        press(buttonText("addItemButton"));
        QTRY_VERIFY(dialog->chosenIdentifiers().contains(added));
        auto* display = dialog->findChild<QComboBox*>(QStringLiteral("displayMode"));
        press(labelOf(display));
        QTRY_VERIFY(display->hasFocus());
        // Down moves the display mode from its first entry to the second, icon only.
        QTest::keyClick(display, Qt::Key_Down);
        // The closed combo box has no use for Return and leaves it to the dialog, which applies
        // and closes.
        QTest::keyClick(display, Qt::Key_Return);
        // Either outcome will do: the dialog already deleted, or still there but no longer
        // visible.
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        QVERIFY(fixture.toolbar().configuredIdentifiers().contains(added));
        QCOMPARE(fixture.controller().toolbar().toolButtonStyle(), Qt::ToolButtonIconOnly);
    }

    // The items of the current payments and the statements run their commands: a new slip, the code-line
    // sheet, the statements' search strip; the binder pop-up shows the binder and switches through the
    // Binder menu's items.
    void itemsRunTheirCommands()
    {
        QTemporaryDir dir;
        ToolbarTestWindow fixture(dir.path());
        fixture.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(fixture.window.get()));
        QToolBar& bar = fixture.controller().toolbar();
        // Searches the bar at every call and keeps no pointer, because a new configuration or
        // another tab swaps the actions. The result is null if the item is not on the bar, so
        // callers test it first.
        const auto item = [&bar](const char* identifier) -> QAction* {
            for (QAction* action : bar.actions())
                if (action->property("itemIdentifier") == QLatin1String(identifier))
                    return action;
            return nullptr;
        };
        // The configuration is set directly, without the dialog, to bring items onto the bar that
        // the first tab does not show by default, such as EPM and OpticalReading.
        fixture.toolbar().setConfigurationOfShownTab(
            {"SelectBinder", "EPM", "OpticalReading", "PreviewPDF", "Print"});
        QCOMPARE(fixture.shownItems(),
                 (QStringList{"SelectBinder", "EPM", "OpticalReading", "PreviewPDF", "Print"}));
        for (const char* identifier : {"EPM", "OpticalReading", "PreviewPDF", "Print"}) {
            QVERIFY2(item(identifier) && item(identifier)->isEnabled(), identifier);
            QVERIFY2(!item(identifier)->icon().isNull(), identifier);
        }

        // Counted before the trigger, so the test expects exactly one more payment and finds the
        // new one at the end of the list.
        const qsizetype before = fixture.document.zvnData().currentPaymentsArray().size();
        item("EPM")->trigger();
        QCOMPARE(fixture.document.zvnData().currentPaymentsArray().size(), before + 1);
        QCOMPARE(fixture.document.zvnData().currentPaymentsArray().last()->className(),
                 QStringLiteral("PaymentEPM"));
        item("OpticalReading")->trigger();
        auto* sheet = fixture.window->findChild<QDialog*>(QStringLiteral("ZVNManualOpticalReaderSheet"));
        QVERIFY(sheet && sheet->isVisible());
        // Closed again, so that the sheet does not lie over the window for the steps that follow.
        sheet->reject();

        // The binder pop-up: the binder shown, and the Binder menu's binders when it opens.
        auto* popup = fixture.window->findChild<QComboBox*>(QStringLiteral("documentsChoicePopup"));
        QVERIFY(popup);
        // The entry is the name of the file without its extension: Firma.ZVda is shown as Firma.
        QCOMPARE(popup->currentText(), QStringLiteral("Firma"));
        // The test adds this menu itself, with two binders and the current one checked. The pop-up
        // takes its entries from it on opening, so the menu must be complete before showPopup.
        auto* binders = fixture.window->menuBar()->addMenu(QStringLiteral("Binder"));
        binders->setObjectName(QStringLiteral("binderMenu"));
        QStringList switched;
        for (const QString& name : {QStringLiteral("Firma"), QStringLiteral("Verein")}) {
            QAction* binder = binders->addAction(name);
            binder->setCheckable(true);
            binder->setChecked(name == QLatin1String("Firma"));
            // The name is captured by value because it has to outlast its round of the loop; the
            // list is captured by reference so that all binders write to the same one.
            connect(binder, &QAction::triggered, this, [&switched, name] { switched << name; });
        }
        popup->showPopup();
        QCOMPARE(popup->count(), 2);
        QCOMPARE(popup->currentText(), QStringLiteral("Firma"));
        popup->hidePopup();
        // Setting the index from code does not emit activated, which Qt keeps for a user's choice,
        // so the signal is sent by hand after it, as a click on Verein would.
        popup->setCurrentIndex(1);
        emit popup->activated(1);
        // Exactly one entry: the choice triggered the menu's own item once, and filling the pop-up
        // triggered none.
        QCOMPARE(switched, QStringList{"Verein"});

        // The statements: the search strip opens.
        fixture.controller().tabsController().selectTag(ZVNTabViewController5::accountsAbstractsTag);
        auto* statements =
            qobject_cast<ZVNMyAccountsAbstractsView*>(fixture.controller().myAccsAbstractsVC());
        // The strip must be closed at first, or finding it open later would say nothing about the
        // item.
        QVERIFY(statements && !statements->isSearchShown());
        QVERIFY(item("SearchAbstracts") && item("SearchAbstracts")->isEnabled());
        item("SearchAbstracts")->trigger();
        QVERIFY(statements->isSearchShown());
    }

    // The mode is written into the preferences before the window is built, so this tests how the
    // window reads a stored value at its start: 3 gives text under the icon and not text alone.
    void labelOnlyModeShowsIconAndText()
    {
        QTemporaryDir dir;
        ToolbarTestWindow fixture(
            dir.path(), [](ZVNAppsPreferences& preferences) { preferences.setToolbarDisplayMode(3); });
        QCOMPARE(fixture.controller().toolbar().toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    }

    // The same command is tried both ways, by triggering its action and by pressing Ctrl+F, first
    // on a tab without a search and then on the archives. The count of beeps tells which of the
    // two outcomes each try had.
    void findFocusesTheArchivesSearch()
    {
        QTemporaryDir dir;
        ToolbarTestWindow fixture(dir.path());
        fixture.window->show();
        fixture.window->activateWindow();
        // Focus and shortcuts both depend on the active window, so nothing is pressed before it is
        // active.
        QVERIFY(QTest::qWaitForWindowActive(fixture.window.get()));
        QAction* find = fixture.window->findChild<QAction*>(QStringLiteral("findAction"));
        QVERIFY(find);
        int beeps = 0;
        // The sound is replaced by a counter, so the test can tell that a beep was asked for.
        fixture.toolbar().setBeep([&beeps] { ++beeps; });
        // On the current payments there is nothing to search: a beep, the focus stays.
        QWidget* before = QApplication::focusWidget();
        find->trigger();
        QCOMPARE(QApplication::focusWidget(), before);
        QCOMPARE(beeps, 1);
        QTest::keyClick(fixture.window.get(), Qt::Key_F, Qt::ControlModifier);
        // The second beep comes from the key chord and shows that Ctrl+F reaches the same command.
        QCOMPARE(beeps, 2);
        fixture.controller().tabsController().selectTag(ZVNTabViewController5::donePaymentsTag);
        // Fetched after the switch, because the search field belongs to the archives' toolbar.
        QLineEdit* search = fixture.toolbar().searchField();
        QVERIFY(search);
        QTRY_VERIFY(search->isVisible());
        QTest::keyClick(fixture.window.get(), Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(search->hasFocus());
        // Still two: on the archives the chord moves the focus and does not beep.
        QCOMPARE(beeps, 2);
        // Return searches a text, never an empty one.
        QStringList searched;
        // The search is replaced by a list of the texts it was given, so no archive has to hold a
        // match.
        fixture.toolbar().setArchivesSearch([&searched](const QString& text) { searched << text; });
        QTest::keyClick(search, Qt::Key_Return);
        QTest::keyClicks(search, QStringLiteral("Migros"));
        QTest::keyClick(search, Qt::Key_Return);
        // Return was pressed twice but one text arrived: the first press, on the empty field, was
        // dropped. The field is empty again after the search that ran.
        QCOMPARE(searched, QStringList{"Migros"});
        QVERIFY(search->text().isEmpty());
    }

    // The archives' infos and beneficiary items wait for a selected payment, then open the infos sheet on
    // it and keep its beneficiary.
    void archivesItemsActOnTheSelection()
    {
        QTemporaryDir dir;
        ToolbarTestWindow fixture(dir.path());
        auto payment = Entry::create<PaymentCH>();
        payment->setBeneficiary(QStringLiteral("Migros"));
        payment->setBenName(QStringLiteral("Migros"));
        payment->setMyCurrency(QStringLiteral("CHF"));
        payment->setOrderNumber(2);
        payment->setOrderDate(QDateTime(QDate(2025, 3, 1), QTime(9, 0)));
        payment->setDate(QDateTime(QDate(2025, 3, 2), QTime(12, 0)));
        payment->setStatus(12);
        // The document is taken out while its payments are replaced and then given back, so the
        // views are filled from the new payments and keep nothing of the old ones.
        fixture.controller().setDocument(nullptr);
        fixture.document.zvnData().setAllPayments({payment});
        fixture.controller().setDocument(&fixture.document);
        fixture.controller().tabsController().selectTag(ZVNTabViewController5::donePaymentsTag);
        QAction* infos = nullptr;
        QAction* remember = nullptr;
        QAction* order = nullptr;
        // The actions are looked up after the archives' tab is selected, since the switch swaps
        // them. The pointers can be kept here because the test stays on this tab.
        for (QAction* action : fixture.controller().toolbar().actions()) {
            if (action->property("itemIdentifier") == QStringLiteral("CorrectPayments"))
                infos = action;
            if (action->property("itemIdentifier") == QStringLiteral("PaymentToBen"))
                remember = action;
            if (action->property("itemIdentifier") == QStringLiteral("ShowOrder"))
                order = action;
        }
        QVERIFY(infos && remember && order);
        QVERIFY(!order->icon().isNull());
        QAction* deletion = nullptr;
        for (QAction* action : fixture.controller().toolbar().actions())
            if (action->property("itemIdentifier") == QStringLiteral("DeleteLastOrder"))
                deletion = action;
        QVERIFY(deletion && !deletion->isEnabled()); // no order chosen in the pane
        auto* list = qobject_cast<PaymentsTableView*>(fixture.controller().donePaymentsVC());
        // Cleared explicitly, so the check does not depend on what the list selects when it is
        // filled.
        list->deselectAll();
        QVERIFY(!infos->isEnabled() && !remember->isEnabled() && !order->isEnabled());
        list->selectPayment(payment);
        // The three items follow the selection at once, with no revalidation asked for.
        QVERIFY(infos->isEnabled() && remember->isEnabled() && order->isEnabled());
        // Show Order: the pane lists the orders of the payment's year with its order chosen.
        order->trigger();
        ZVNInterfacePersistence& state = fixture.controller().interfacePersistence();
        // The pane's state has to be archive type 2 with the year 2025, in which both dates of the
        // payment lie.
        QCOMPARE(state.selectedArchiveType(), 2);
        QCOMPARE(state.selectedYear(), QStringLiteral("2025"));
        // Changing the pane fills the list anew; the payment must still be the selected one
        // afterwards.
        QCOMPARE(list->selectedPayments(), PaymentList{payment});
        // Delete Order depends on the order chosen in the pane and not on the selected payment
        // alone, so the test has the commands revalidated before it reads the item.
        ZVNMainMenuBar::of(fixture.controller())->revalidate();
        QVERIFY(deletion->isEnabled());
        remember->trigger();
        // The test put no beneficiary into the document, so one found under this name was kept by
        // the item.
        QVERIFY(fixture.document.zvnData().beneficiaryWithName(QStringLiteral("Migros")));
        infos->trigger();
        auto* sheet = fixture.window->findChild<ZVNInfosSheet*>(QStringLiteral("infosSheet"));
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->isVisible());
        sheet->reject();

        // The order chosen in the pane: Delete Order asks, and its second button makes the payment current.
        list->selectPayment(payment);
        // Selection and order are chosen afresh, so this part does not rely on what the steps
        // above have left behind.
        order->trigger();
        ZVNMainMenuBar::of(fixture.controller())->revalidate();
        QVERIFY(deletion->isEnabled());
        QString asked;
        // The timer is set before the trigger because the question is modal and holds the trigger
        // until it is answered. The timer fires inside the box's own event loop and answers from
        // there. If no box is up, asked stays empty and the comparison below fails.
        QTimer::singleShot(0, this, [&asked] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            asked = box->text();
            // The button is found by its localized text and not by its position, since the
            // platform's style decides the order of the buttons.
            for (QAbstractButton* button : box->buttons())
                if (button->text() == localizedAlertString(QStringLiteral("312d"))) {
                    button->click();
                    return;
                }
            box->done(0); // another question: nothing is confirmed
        });
        // Returns once the box is closed, so the text of the question and the outcome can be
        // compared directly after it.
        deletion->trigger();
        QCOMPARE(asked, localizedAlertString(QStringLiteral("312b")));
        // The payment has left the archive with its order and is the one current payment, the same
        // object as before and not a copy.
        QCOMPARE(fixture.document.zvnData().currentPaymentsArray(), PaymentList{payment});
    }
};

ZV_TEST_CLASS(MainToolbar)
#include "tst_MainToolbar.moc"
