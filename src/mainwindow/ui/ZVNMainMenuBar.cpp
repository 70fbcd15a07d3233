/*
 * Fills the main window's menu bar from a registry of items and keeps them in step with what the
 * window shows. Items go into the registry, whose menuChanged signal makes place() lay out the
 * menu concerned. Changes of tab, selection, window focus, document or lock lead to revalidate(),
 * and the registry gets the facts it judges by from state(). While a menu is open, a timer polls
 * the modifier keys, so that items tied to Shift can follow the key. The constructor connects the
 * registry before it registers the first item, so no layout is missed.
 */
#include "mainwindow/ui/ZVNMainMenuBar.h"

#include "mainwindow/ui/ZVNBillsWindowCommands.h"
#include "mainwindow/ui/ZVNEDocumentsView.h"
#include "mainwindow/ui/ZVNMainToolbar.h"
#include "mainwindow/ui/ZVNMenuMnemonicKeeper.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "foundation/ApplicationInfo.h"
#include "foundation/DataTreePaths.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "mainwindow/ZVNCurrentPVC.h"
#include "mainwindow/ZVNDonePVC.h"
#include "mainwindow/ZVNMenuRegistry.h"
#include "mainwindow/ZVNOrderIdentifiersSummary.h"
#include "mainwindow/ZVNTabViewController5.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNDonePaymentsList.h"
#include "mainwindow/ui/ZVNPaymentCommandsMenus.h"
#include "mainwindow/ui/ZVNPaymentsTables.h"
#include "mainwindow/ui/ZVNSubsystemMenuItems.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "panes/BenDrawerController.h"
#include "panes/ui/ArchiveDrawerView.h"
#include "panes/ui/BenDrawerView.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QUndoStack>
#include <QUrl>
#include <QWindow>

namespace {

// Null when the list's controller is of another class, so callers test the result.
ZVNCurrentPVC* mainMenuBarCurrentList(const ZVNWindowController& controller)
{
    return qobject_cast<ZVNCurrentPVC*>(paymentsListController(controller.currentPaymentsVC()));
}

// The list of the tab shown, null on the other tabs.
ZVNViewController* mainMenuBarShownList(ZVNWindowController& controller)
{
    if (controller.isCurrentPaymentsViewSelected())
        return paymentsListController(controller.currentPaymentsVC());
    if (controller.isArchivesPaymentsViewSelected())
        return paymentsListController(controller.donePaymentsVC());
    return nullptr;
}

QAction* mainMenuBarWindowAction(const ZVNWindowController& controller, const char* name)
{
    return controller.window().findChild<QAction*>(QString::fromLatin1(name));
}

BenDrawerView* mainMenuBarBeneficiariesPane(const ZVNWindowController& controller)
{
    return controller.window().findChild<BenDrawerView*>(QStringLiteral("benDrawer"));
}

} // namespace

// The new object is not lost: its constructor makes the controller its parent, which deletes it. A
// second call returns the first bar, so items are not registered twice.
ZVNMainMenuBar& ZVNMainMenuBar::install(ZVNWindowController& controller)
{
    if (ZVNMainMenuBar* existing = of(controller))
        return *existing;
    return *new ZVNMainMenuBar(controller);
}

QStringList ZVNMainMenuBar::barOrder()
{
    QStringList order = ZVNMenuRegistry::menuOrder();
    // The beneficiaries menu is not in the registry's order and is added right after the payments
    // menu: with payments at index 3 it lands at 4.
    order.insert(order.indexOf(ZVNMenuRegistry::paymentsMenu) + 1, beneficiariesMenu);
    return order;
}

ZVNMainMenuBar* ZVNMainMenuBar::of(const ZVNWindowController& controller)
{
    return controller.findChild<ZVNMainMenuBar*>(QStringLiteral("mainMenuBar"), Qt::FindDirectChildrenOnly);
}

ZVNMainMenuBar::ZVNMainMenuBar(ZVNWindowController& controller)
    : QObject(&controller), controller_(controller), registry_(new ZVNMenuRegistry(this)),
      modifiersTimer_(new QTimer(this)), modifiers_([] { return QGuiApplication::queryKeyboardModifiers(); })
{
    // of() finds the bar by this name, and install() relies on of(); under another name each
    // install() would build a second bar.
    setObjectName(QStringLiteral("mainMenuBar"));
    registry_->setObjectName(QStringLiteral("menuRegistry"));
    registry_->setStateProvider([this] { return state(); });
    // In milliseconds: the longest an item tied to Shift normally lags behind the key while a menu
    // is open.
    modifiersTimer_->setInterval(100);
    connect(modifiersTimer_, &QTimer::timeout, this, &ZVNMainMenuBar::pollModifiers);
    connect(registry_, &ZVNMenuRegistry::menuChanged, this, &ZVNMainMenuBar::place);
    // The menus the window has already take their share of the items and are validated when they open.
    for (QAction* entry : controller_.window().menuBar()->actions())
        if (QMenu* menu = entry->menu())
            watch(menu);
    registerEditItems();
    registerWindowItems();
    // The payment commands take part if their object exists by now, so it has to be installed on
    // the controller before this bar.
    if (ZVNPaymentCommandsMenus* payments = ZVNPaymentCommandsMenus::of(controller_))
        payments->registerMenuItems(*registry_);
    ZVNSubsystemMenuItems::install(controller_, *this);

    // Whatever changes what the items may do validates them again, so that key chords follow too.
    connect(&controller_.tabsController(), &ZVNTabViewController5::tabViewItemSelected, this,
            &ZVNMainMenuBar::revalidate);
    for (QWidget* list : {controller_.currentPaymentsVC(), controller_.donePaymentsVC()})
        if (auto* view = qobject_cast<PaymentsTableView*>(list))
            connect(view, &PaymentsTableView::selectionChanged, this, &ZVNMainMenuBar::revalidate);
    if (auto* eDocuments = qobject_cast<ZVNEDocumentsView*>(controller_.eDocumentsVC())) {
        connect(eDocuments, &ZVNEDocumentsView::selectedEDocumentsShown, this, &ZVNMainMenuBar::revalidate);
        // A list filled again drops its selection without telling the selection's watchers.
        connect(&eDocuments->controller(), &QAbstractItemModel::modelReset, this, &ZVNMainMenuBar::revalidate);
    }
    if (BenDrawerView* pane = mainMenuBarBeneficiariesPane(controller_)) {
        connect(pane->outlineView()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &ZVNMainMenuBar::revalidate);
        connect(&pane->controller(), &BenDrawerController::rowsChanged, this, &ZVNMainMenuBar::revalidate);
    }
    // state() asks which window is active, so the items have to be judged again when the focus
    // moves to another window.
    connect(qApp, &QApplication::focusWindowChanged, this, &ZVNMainMenuBar::revalidate);
    connect(&controller_, &ZVNWindowController::zvnWindowIsEnabledChanged, this, &ZVNMainMenuBar::revalidate);
    connect(&controller_, &ZVNWindowController::documentChanged, this, &ZVNMainMenuBar::revalidate);
    connect(&controller_, &ZVNWindowController::binderLockChanged, this, &ZVNMainMenuBar::revalidate);
    // Gives the items their first state without waiting for one of the signals above.
    revalidate();
    // Every menu and item reachable by keys, in whatever language its titles come.
    ZVNMenuMnemonicKeeper::keep(controller_.window().menuBar());
}

ZVNMainMenuBar::~ZVNMainMenuBar() = default;

// Reads everything afresh at each call and keeps nothing between calls. A part of the window that
// is not there leaves its fields at the defaults of State.
ZVNMenuValidation::State ZVNMainMenuBar::state() const
{
    ZVNMenuValidation::State state;
    const QWidget* active = QApplication::activeWindow();
    // With no active window, as when another application is in front, the main window counts as
    // the key one.
    state.mainWindowIsKey = !active || active == &controller_.window();
    state.windowIsEnabled = controller_.zvnWindowIsEnabled();
    state.binderShown = controller_.document() != nullptr;
    // The test of binderShown comes first because document() is null without a binder.
    state.oneAccountWantsDownloads =
        state.binderShown && !controller_.document()->zvnData().activeMyAccountNamesWantingDownload().isEmpty();
    state.binderLocked = controller_.isBinderLocked();
    state.selectedTab = controller_.tabsController().selectedTabIdentifier();
    if (ZVNPaymentCommandsMenus* commands = ZVNPaymentCommandsMenus::of(controller_))
        state.selectedPayments = int(commands->selectedPaymentsOfShownList().size());
    if (const ZVNBillsWindowCommands* bills = ZVNBillsWindowCommands::of(controller_)) {
        state.onlyOnePdfBillSelected = bills->isOnlyOnePDFBillSelected();
        state.pdfBillsSelected = bills->arePDFBillsSelected();
    }
    const ZVNMainToolbar* toolbar = ZVNMainToolbar::of(controller_);
    // Without the toolbar's own controller the widget is asked. isHidden() tells of an explicit
    // hide, so a toolbar whose window is not on screen yet still counts as visible.
    state.toolbarVisible = toolbar ? !toolbar->isUserHidden() : !controller_.toolbar().isHidden();
    if (const auto* eDocuments = qobject_cast<const ZVNEDocumentsView*>(controller_.eDocumentsVC()))
        state.selectedEDocuments = int(eDocuments->selectedRows().size());
    // The archives pane: its type and whether a row of its list is chosen and has the keyboard.
    if (const ZVNDonePVC* archived = ZVNDonePaymentsList::controllerOf(controller_))
        state.archiveType = archived->archiveState().tag;
    if (const auto* archives =
            controller_.window().findChild<ArchiveDrawerView*>(QStringLiteral("archiveDrawer"))) {
        const QListView& list = archives->drawersTableView();
        // A view has no selection model until it is given a model, hence the null test.
        state.archivesPaneRowSelected = list.selectionModel() && list.selectionModel()->hasSelection();
        state.archivesPaneHasFocus = list.hasFocus();
    }
    if (const BenDrawerView* pane = mainMenuBarBeneficiariesPane(controller_)) {
        state.beneficiariesPaneSelectedRows = int(pane->selectedRows().size());
        state.beneficiaryGroups = int(pane->controller().groupNames().size());
    }
    return state;
}

void ZVNMainMenuBar::revalidate()
{
    // validated() follows the validation, so whoever listens finds the items already up to date.
    registry_->validate();
    emit validated();
}

bool ZVNMainMenuBar::isPollingModifiers() const
{
    return modifiersTimer_->isActive();
}

// --- Menus -------------------------------------------------------------------------------------------------

QMenu* ZVNMainMenuBar::menu(const QString& identifier) const
{
    // A pure lookup that creates nothing, unlike menuFor(), which fills the table.
    return menus_.value(identifier).data();
}

// Looks in three places in turn: the menus already known, the window's own menus by object name,
// and last a new menu put into the bar. The first two keep a second menu with the same identifier
// from appearing beside the window's own.
QMenu* ZVNMainMenuBar::menuFor(const QString& identifier)
{
    if (QMenu* known = menus_.value(identifier))
        return known;
    QMenuBar* bar = controller_.window().menuBar();
    for (QAction* entry : bar->actions())
        if (entry->menu() && entry->menu()->objectName() == identifier) {
            menus_.insert(identifier, entry->menu());
            return entry->menu();
        }
    const QString titleKey = identifier == beneficiariesMenu ? QStringLiteral("menuBeneficiaries")
                                                             : ZVNMenuRegistry::menuTitleKey(identifier);
    auto* menu = new QMenu(localizedMiscString(titleKey), &controller_.window());
    menu->setObjectName(identifier);
    // In the bar's order: before the first menu that comes after it.
    const QStringList order = barOrder();
    // An identifier outside the order ranks behind all the others, so no entry is found to go
    // before and the menu ends up last.
    const qsizetype rank = order.contains(identifier) ? order.indexOf(identifier) : order.size();
    QAction* before = nullptr;
    for (QAction* entry : bar->actions()) {
        const QString other = entry->menu() ? entry->menu()->objectName() : QString();
        // With ranks 0, 1 and 4 in the bar, a menu of rank 2 goes before the one of rank 4.
        // Entries unknown to the order are passed over and do not end the search.
        if (order.contains(other) && order.indexOf(other) > rank) {
            before = entry;
            break;
        }
    }
    // A null "before" appends the menu at the end of the bar.
    bar->insertMenu(before, menu);
    menus_.insert(identifier, menu);
    watch(menu);
    return menu;
}

void ZVNMainMenuBar::watch(QMenu* menu)
{
    // The constructor and menuFor() both call this; a menu connected twice would run the opening
    // and closing handlers twice each time.
    for (const auto& known : std::as_const(watched_))
        if (known == menu)
            return;
    watched_ << menu;
    connect(menu, &QMenu::aboutToShow, this, &ZVNMainMenuBar::menuOpens);
    connect(menu, &QMenu::aboutToHide, this, &ZVNMainMenuBar::menuCloses);
}

// The registry's items follow the menu's own (before "Quit" in the File menu), a separator between.
void ZVNMainMenuBar::place(const QString& identifier)
{
    if (identifier == ZVNMenuRegistry::bindersMenu)
        return; // the binder menu lays out its items itself each time it is rebuilt
    const QList<QAction*> items = registry_->actionsOfMenu(identifier);
    // With no items left, the menu is looked up but not created, so an empty menu does not appear
    // in the bar just to be cleared.
    QMenu* menu = items.isEmpty() ? this->menu(identifier) : menuFor(identifier);
    if (!menu)
        return;
    // Everything the last layout put in comes off first, separator included; otherwise each change
    // would add the items once more.
    for (QAction* old : placed_.take(identifier)) {
        menu->removeAction(old);
        // The separator made below has the menu as its parent and is deleted with the old layout.
        // An action with another parent is taken off the menu and lives on, since the registry may
        // hand it out again.
        if (old->parent() == menu)
            old->deleteLater();
    }
    // Read after the removal, so that these are the menu's own actions and not those of the last
    // layout.
    QList<QAction*> own = menu->actions();
    QAction* before = nullptr;
    if (QAction* quit = menu->findChild<QAction*>(QStringLiteral("quitAction"))) {
        const qsizetype at = own.indexOf(quit);
        // For New, separator, Quit the index of Quit is 2, so "before" becomes the separator at 1
        // and "own" shrinks to New. The registry's items then stand between New and that
        // separator, and Quit keeps its line above.
        before = at > 0 && own.at(at - 1)->isSeparator() ? own.at(at - 1) : quit;
        own = own.mid(0, own.indexOf(before));
    }
    QList<QAction*> placed;
    // A separator is needed only with something on both sides; without this test the menu could
    // begin or end with a line.
    if (!own.isEmpty() && !items.isEmpty()) {
        auto* separator = new QAction(menu);
        separator->setSeparator(true);
        placed << separator;
    }
    placed << items;
    menu->insertActions(before, placed);
    // The next call takes off exactly what is recorded here, the separator included.
    placed_.insert(identifier, placed);
}

void ZVNMainMenuBar::menuOpens()
{
    registry_->holdShownChords(true);
    // Applied before the menu is on screen, so a menu opened with Shift held down is right from
    // the start and does not change at the first tick of the timer.
    registry_->applyModifiers(modifiers_());
    revalidate();
    // Going from one menu to the next finds the timer running already; starting it again would put
    // off its next tick.
    if (!modifiersTimer_->isActive())
        modifiersTimer_->start();
}

void ZVNMainMenuBar::menuCloses()
{
    // At once: Escape hands the focus to the bar right after this, and a chord typed then is the window's.
    registry_->holdShownChords(false);
    // The signal comes before the menu is gone: the timer stops once no menu of the bar is open.
    QTimer::singleShot(0, this, [this] {
        // When the user moves from one menu to its neighbour, the neighbour is visible by the time
        // this runs, and the polling goes on.
        for (const auto& menu : std::as_const(watched_))
            if (menu && menu->isVisible())
                return;
        modifiersTimer_->stop();
        // With all menus closed no modifier counts as held, so the items tied to Shift do not stay
        // as the last open menu left them.
        if (registry_->applyModifiers(Qt::NoModifier))
            revalidate();
    });
}

void ZVNMainMenuBar::pollModifiers()
{
    // Ticks come ten times a second, so the full validation runs only when applyModifiers()
    // returns true.
    if (registry_->applyModifiers(modifiers_()))
        revalidate();
}

// --- The window's own items --------------------------------------------------------------------------------

void ZVNMainMenuBar::registerEditItems()
{
    // The handlers below capture this reference. It names the controller itself and not a local
    // copy, so it stays good after this method returns; the controller is also the bar's parent
    // and outlives the registry.
    ZVNWindowController& controller = controller_;
    const auto add = [this](const char* action, const char* titleKey, const QKeySequence& keys, int group,
                            std::function<void()> handler, std::function<bool()> enabledWhen) {
        ZVNMenuRegistry::Item item;
        item.menu = ZVNMenuRegistry::editMenu;
        item.action = QString::fromLatin1(action);
        item.title = localizedMiscString(QString::fromLatin1(titleKey));
        item.shortcut = keys;
        // The lists and the form's fields answer these chords themselves.
        item.shortcutShownOnly = true;
        item.group = group;
        item.handler = std::move(handler);
        item.enabledWhen = std::move(enabledWhen);
        registry_->registerItem(std::move(item));
    };
    // Looked up at each use and not kept, because the window's document can change or go away
    // while the items stay registered.
    const auto undoStack = [&controller]() -> QUndoStack* {
        return controller.document() ? &controller.document()->undoStack() : nullptr;
    };
    add(
        "undo:", "menuUndo", QKeySequence::Undo, 0,
        [undoStack] {
            if (QUndoStack* stack = undoStack())
                stack->undo();
        },
        [undoStack] { return undoStack() && undoStack()->canUndo(); });
    add(
        "redo:", "menuRedo", QKeySequence::Redo, 0,
        [undoStack] {
            if (QUndoStack* stack = undoStack())
                stack->redo();
        },
        [undoStack] { return undoStack() && undoStack()->canRedo(); });

    // Cut, paste, duplicate and delete act on the current payments; copy on either payments list.
    const auto current = [&controller]() -> ZVNCurrentPVC* {
        // Null on every other tab, which disables the items below. Their handlers test it again,
        // since the tab may have changed after the last validation.
        return controller.isCurrentPaymentsViewSelected() ? mainMenuBarCurrentList(controller) : nullptr;
    };
    // The lambda keeps the bare pointer, so callers have to pass string literals, which last as
    // long as the program.
    const auto currentAnswers = [current](const char* action) {
        return
            [current, action] { return current() && current()->validateAction(QString::fromLatin1(action)); };
    };
    add(
        "cut:", "menuCut", QKeySequence::Cut, 1,
        [current] {
            if (current())
                current()->cut();
        },
        currentAnswers("cut:"));
    add(
        "copy:", "menuCopy", QKeySequence::Copy, 1,
        [&controller] {
            if (ZVNViewController* list = mainMenuBarShownList(controller))
                list->copy();
        },
        [&controller] {
            ZVNViewController* list = mainMenuBarShownList(controller);
            // Copy changes nothing in the list, and a selection in the shown list is enough to
            // enable it; the items that act on the current payments ask validateAction() instead.
            return list && !list->selectedPayments().isEmpty();
        });
    add(
        "paste:", "menuPaste", QKeySequence::Paste, 1,
        [current] {
            if (current())
                current()->paste();
        },
        currentAnswers("paste:"));
    add(
        "duplicate:", "menuDuplicate", QKeySequence(Qt::CTRL | Qt::Key_D), 1,
        [current] {
            if (current())
                current()->duplicate();
        },
        currentAnswers("duplicate:"));
    add(
        "deletePayments:", "menuDelete", QKeySequence(Qt::Key_Delete), 1,
        [current] {
            if (current())
                current()->deleteSelectedRows();
        },
        currentAnswers("deletePayments:"));
    // No condition of its own is given; the handler triggers the window's find action and does
    // nothing if there is none.
    add("find:", "menuFind", QKeySequence::Find, 2,
        [&controller] {
            if (QAction* find = mainMenuBarWindowAction(controller, "findAction"))
                find->trigger();
        },
        {});
}

void ZVNMainMenuBar::registerWindowItems()
{
    ZVNWindowController& controller = controller_;
    // View: the four tabs (their chords are the window's) and the toolbar.
    const char* const tabCommands[] = {
        "showCurrentPayments:", "showDonePayments:", "showAbstracts:", "showEDocuments:"};
    const QList<QAction*> tabs = controller.tabActions();
    // The limit of 4 keeps the index inside tabCommands, and fewer tabs give fewer items.
    for (qsizetype i = 0; i < tabs.size() && i < 4; ++i) {
        ZVNMenuRegistry::Item item;
        item.menu = ZVNMenuRegistry::viewMenu;
        item.action = QString::fromLatin1(tabCommands[i]);
        item.title = tabs.at(i)->text();
        item.shortcut = tabs.at(i)->shortcut();
        // The tab's own action already answers the chord. Qt treats a shortcut active on two
        // actions as ambiguous and would trigger neither.
        item.shortcutShownOnly = true;
        // Tags count from 1, so the first tab has 1 and the fourth has 4.
        item.tag = int(i + 1);
        QAction* tab = tabs.at(i);
        item.handler = [tab] { tab->trigger(); };
        registry_->registerItem(std::move(item));
    }
    ZVNMenuRegistry::Item toolbar;
    toolbar.menu = ZVNMenuRegistry::viewMenu;
    toolbar.action = QStringLiteral("showHideToolbar:");
    toolbar.title = localizedMiscString(QStringLiteral("menuTitleHideToolbar"));
    toolbar.group = 1;
    toolbar.handler = [this, &controller] {
        if (ZVNMainToolbar* bar = ZVNMainToolbar::of(controller))
            bar->setUserHidden(!bar->isUserHidden());
        // Hiding the toolbar sends none of the signals the constructor listens to, so the items
        // are judged again here.
        revalidate();
    };
    registry_->registerItem(std::move(toolbar));

    // File: the export folder in the file manager.
    ZVNMenuRegistry::Item exportFolder;
    exportFolder.menu = ZVNMenuRegistry::fileMenu;
    exportFolder.action = QStringLiteral("revealPaymentsExportDirectoryInFinder:");
    exportFolder.title = localizedMiscString(QStringLiteral("menuRevealExportFolder"));
    exportFolder.group = 50;
    // The folder is asked for at each click and not at registration, so the item follows a change
    // of it.
    exportFolder.handler = [] { showInFileManager(paymentsExportDirectory()); };
    registry_->registerItem(std::move(exportFolder));

    // Help: the database folder, with Shift.
    ZVNMenuRegistry::Item databaseFolder;
    databaseFolder.menu = ZVNMenuRegistry::helpMenu;
    databaseFolder.action = QStringLiteral("showDatabaseInFinder:");
    databaseFolder.title = localizedMiscString(QStringLiteral("menuShowDatabaseFolder"));
    databaseFolder.group = 90;
    databaseFolder.shownWhile = ZVNMenuRegistry::Held::Shift;
    databaseFolder.handler = [] {
        const QFileInfo package(currentDatabasePath());
        // canonicalFilePath() resolves symbolic links but is empty for a path that does not exist.
        // The absolute path then takes its place, and showInFileManager() returns false for it.
        showInFileManager(package.canonicalFilePath().isEmpty() ? package.absoluteFilePath()
                                                                : package.canonicalFilePath());
    };
    registry_->registerItem(std::move(databaseFolder));
    ZVNMenuRegistry::Item about;
    about.menu = ZVNMenuRegistry::helpMenu;
    about.action = QStringLiteral("orderFrontStandardAboutPanel:");
    about.title = localizedMiscString(QStringLiteral("menuAbout"));
    about.group = 100;
    // The panel shows the application's text and version and needs nothing from the binder.
    about.availableWhileBinderIsLocked = true;
    about.handler = [&controller] {
        // Shown without waiting on it, so the window goes on while it is up; the version tells support
        // which build a user runs.
        auto* box = new QMessageBox(
            QMessageBox::Information, localizedMiscString(QStringLiteral("menuAbout")),
            localizedMiscString(QStringLiteral("aboutText")) + QStringLiteral("\n\n") +
                localizedMiscString(QStringLiteral("aboutVersion")).arg(ApplicationInfo::version()),
            QMessageBox::Ok, &controller.window());
        box->setObjectName(QStringLiteral("aboutPanel"));
        box->setTextFormat(Qt::PlainText);
        // open() returns at once, so the box lives on the heap and deletes itself when closed.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    };
    registry_->registerItem(std::move(about));

    // Payments: the ISO 20022 identifiers of the selected payments' orders, with Shift.
    ZVNMenuRegistry::Item identifiers;
    identifiers.menu = ZVNMenuRegistry::paymentsMenu;
    identifiers.action = QStringLiteral("savePainDataForSelectedOrder:");
    identifiers.title = localizedMiscString(QStringLiteral("menuSaveOrderIdentifiers"));
    identifiers.group = 90;
    identifiers.shownWhile = ZVNMenuRegistry::Held::Shift;
    // The conditions run from cheap to costly, and the null test of "commands" has to come before
    // its use.
    identifiers.enabledWhen = [&controller] {
        auto* commands = ZVNPaymentCommandsMenus::of(controller);
        return controller.isArchivesPaymentsViewSelected() && commands &&
               ZVNOrderIdentifiersSummary::selectedOrderNumbers(commands->selectedPaymentsOfShownList());
    };
    identifiers.handler = [this] { saveOrderIdentifiers(); };
    registry_->registerItem(std::move(identifiers));
}

// Goes from the selected orders to one text, then to a path and a file. The item's conditions are
// checked again here, because the selection or the tab may have changed since the last validation.
void ZVNMainMenuBar::saveOrderIdentifiers()
{
    ZVNDocument* document = controller_.document();
    auto* commands = ZVNPaymentCommandsMenus::of(controller_);
    if (!document || !commands || !controller_.isArchivesPaymentsViewSelected())
        return;
    const auto numbers =
        ZVNOrderIdentifiersSummary::selectedOrderNumbers(commands->selectedPaymentsOfShownList());
    if (!numbers)
        return;
    QString text;
    // Each order adds its own section, in the sequence of the numbers. An order for which the data
    // returns no payments is summarised with an empty list instead of ending the export.
    for (qint64 number : *numbers)
        text += ZVNOrderIdentifiersSummary::summaryStringForOrder(
            localizedMiscString(QStringLiteral("orderIdentifiersOrderTitle")).arg(number),
            document->zvnData().paymentsInOrder(number).value_or(PaymentList()));
    const QString proposed = QDir(paymentsExportDirectory())
                                 .filePath(localizedMiscString(QStringLiteral("savePain001LogFileName")));
    // A chooser that has been set replaces the file dialog and gets the same proposed path.
    const QString path =
        summaryPathChooser_
            ? summaryPathChooser_(proposed)
            : QFileDialog::getSaveFileName(&controller_.window(),
                                           localizedMiscString(QStringLiteral("savePain001LogTitle")),
                                           proposed, QStringLiteral("*.txt"));
    // An empty path means the user cancelled, so nothing is written and no alert appears.
    if (path.isEmpty())
        return;
    QString error;
    if (ZVNOrderIdentifiersSummary::writeSummary(text, path, &error))
        return;
    auto* alert = new QMessageBox(QMessageBox::Warning,
                                  localizedMiscString(QStringLiteral("orderIdentifiersNotSavedTitle")),
                                  localizedMiscString(QStringLiteral("orderIdentifiersNotSavedTitle")),
                                  QMessageBox::Ok, &controller_.window());
    alert->setObjectName(QStringLiteral("orderIdentifiersNotSavedAlert"));
    // Both values go in with one arg() call: Qt then fills the places in one pass, and a "%2"
    // inside the path is not taken for a place of its own.
    alert->setInformativeText(
        localizedMiscString(QStringLiteral("orderIdentifiersNotSavedMessage")).arg(path, error));
    // The alert blocks its own window but not the others, and open() does not wait for the answer.
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->open();
}

// Returns false at once for a path that does not exist; otherwise the result tells whether the
// file manager or the fallback accepted the request.
bool ZVNMainMenuBar::showInFileManager(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    // The file manager selects the item in its folder where it offers to; else the folder opens.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes file URLs, not plain paths, and a second string that has to be present for
    // the call's signature to match.
    call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString()} << QString();
    // The calling thread waits here for up to 3000 milliseconds. A missing service, an error or a
    // timeout comes back as a message of another type and leads to the fallback below.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    // A folder is opened itself, a file through the folder that holds it: /a/b.txt opens /a.
    return QDesktopServices::openUrl(
        QUrl::fromLocalFile(info.isDir() ? info.absoluteFilePath() : info.absolutePath()));
}
