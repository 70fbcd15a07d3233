/*
 * Shows the documents manager's binder list as a menu and starts the commands that act on binders.
 * Changes reported by the manager or the menu registry, and the opening of the menu, lead to a
 * rebuild that discards the items and makes new ones, after which a validation pass sets which are
 * enabled. Creating and renaming open a sheet and return; the change itself is made in the handler
 * of the sheet's finished signal. While such a sheet is up, sheet_ holds it and blocks the other
 * commands. Action pointers taken from this menu should not be kept across a rebuild.
 */
#include "app/ui/ZVNBinderMenu.h"

#include "app/ui/ZVNBinderManagementWindows.h"
#include "app/ui/ZVNNewDocumentSheetController.h"
#include "database/ZVNBinderLists.h"
#include "database/ZVNDocumentsManager.h"
#include "database/ZVNDocumentsManagerAlerts.h"
#include "database/ZVNLock.h"
#include "database/ui/ZVNDocumentsManagerAlert.h"
#include "foundation/Localization.h"
#include "mainwindow/ZVNMenuRegistry.h"
#include "mainwindow/ZVNMenuValidation.h"
#include "mainwindow/ui/ZVNMainMenuBar.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QHash>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

// The constructor makes the window the parent, so the window owns the new object and the returned
// reference lasts as long as it does. Call it once per window, because a further call would insert
// another menu.
ZVNBinderMenu& ZVNBinderMenu::install(QMainWindow& window, ZVNDocumentsManagerAlert& alerts)
{
    auto* menu = new ZVNBinderMenu(window, alerts);
    menu->setObjectName(QStringLiteral("binderMenuCommands"));
    return *menu;
}

// Finds the object by the name that install gives it, so the two strings must stay equal. The
// answer is null for a window on which install has not run.
ZVNBinderMenu* ZVNBinderMenu::of(const QMainWindow& window)
{
    return window.findChild<ZVNBinderMenu*>(QStringLiteral("binderMenuCommands"), Qt::FindDirectChildrenOnly);
}

ZVNBinderMenu::ZVNBinderMenu(QMainWindow& window, ZVNDocumentsManagerAlert& alerts)
    : QObject(&window), window_(window), manager_(ZVNDocumentsManager::sharedDocumentsManager()),
      alerts_(alerts)
{
    menu_ = new QMenu(localizedMiscString(QStringLiteral("menuBinder")), &window);
    menu_->setObjectName(QStringLiteral("binderMenu"));
    // In the bar's order (after "File", "Edit" and "View", where a binder's commands are looked for); first
    // when the window has none of those.
    QMenuBar* bar = window.menuBar();
    // Looks for the first entry that belongs after this menu. If this menu ranks 3 in the order,
    // entries ranked 0 to 2 are passed over and one ranked 5 is chosen. An entry whose menu name
    // is not in the order, or that has no menu, ends the search too. If none is found, before
    // stays null and insertMenu appends at the end.
    QAction* before = nullptr;
    const QStringList order = ZVNMainMenuBar::barOrder();
    const qsizetype rank = order.indexOf(ZVNMenuRegistry::bindersMenu);
    for (QAction* entry : bar->actions()) {
        const QString other = entry->menu() ? entry->menu()->objectName() : QString();
        if (!order.contains(other) || order.indexOf(other) > rank) {
            before = entry;
            break;
        }
    }
    bar->insertMenu(before, menu_);
    // The binder commands other subsystems add (protection, merging) come after the menu's own.
    if (auto* bar = window.findChild<ZVNMainMenuBar*>(QStringLiteral("mainMenuBar"))) {
        // In a window without this bar, registry_ stays null, no registered items are added and
        // windowState falls back to a default state.
        bar_ = bar;
        registry_ = &bar->registry();
        bar->adopt(menu_);
        // The lock of a protected binder, the key window and the correction sheet reach these items too.
        connect(bar, &ZVNMainMenuBar::validated, this, &ZVNBinderMenu::validate);
        connect(registry_, &ZVNMenuRegistry::menuChanged, this, [this](const QString& menu) {
            if (menu == ZVNMenuRegistry::bindersMenu)
                rebuild();
        });
    }
    connect(menu_, &QMenu::aboutToShow, this, &ZVNBinderMenu::rebuild);
    connect(&manager_, &ZVNDocumentsManager::documentsMenusChanged, this, &ZVNBinderMenu::rebuild);
    connect(&manager_, &ZVNDocumentsManager::currentDocumentChanged, this, &ZVNBinderMenu::rebuild);
    // Opening a binder changes what is enabled and not which items exist, so validation is enough
    // here.
    connect(&manager_, &ZVNDocumentsManager::documentIsOpeningChanged, this, &ZVNBinderMenu::validate);
    // The first fill happens now, so actionNamed and binderAction can find items before the menu
    // has ever been opened.
    rebuild();
}

// Replaces the whole content of the menu. clear() deletes the actions the menu owns, while those
// owned by the registry are merely taken out and added again at the end.
void ZVNBinderMenu::rebuild()
{
    menu_->clear();
    // The action groups are children of the menu that clear() leaves alone. Without this loop each
    // rebuild would leave another one behind.
    for (QActionGroup* group : menu_->findChildren<QActionGroup*>(QString(), Qt::FindDirectChildrenOnly))
        delete group;
    auto* binders = new QActionGroup(menu_);
    binders->setExclusive(true);
    const ZVNBinderLists::BinderMenus menus = manager_.binderMenus();
    // A separator is held back until an item really follows it, which drops leading, doubled and
    // trailing ones. For example, New, separator, an action not handled here, separator, a binder
    // gives New, one separator, the binder.
    bool separatorDue = false;
    for (const ZVNBinderLists::BinderMenuItem& item : menus.binderMenu) {
        if (item.kind == ZVNBinderLists::BinderMenuItem::Kind::Separator) {
            separatorDue = !menu_->actions().isEmpty();
            continue;
        }
        // A null name marks the entry as a binder. The menu's own commands set both name and
        // handler below.
        const char* name = nullptr;
        void (ZVNBinderMenu::*handler)() = nullptr;
        if (item.kind == ZVNBinderLists::BinderMenuItem::Kind::Action) {
            if (item.action == QLatin1String("newDocument:")) {
                name = "newBinderAction";
                handler = &ZVNBinderMenu::newBinder;
            } else if (item.action == QLatin1String("renameDocument:")) {
                name = "renameBinderAction";
                handler = &ZVNBinderMenu::renameBinder;
            } else if (item.action == QLatin1String("deleteDocument:")) {
                name = "deleteBinderAction";
                handler = &ZVNBinderMenu::deleteBinder;
            } else if (item.action == QLatin1String("protectDocument:")) {
                name = "protectBinderAction";
                handler = &ZVNBinderMenu::protectBinder;
            } else {
                // Skipped before the pending separator is added, so that separator still waits for
                // the next item that is shown.
                continue;
            }
        }
        if (separatorDue)
            menu_->addSeparator();
        separatorDue = false;
        // A binder's name is shown as it is: its ampersands are no mnemonic marks.
        QAction* action = menu_->addAction(
            name ? item.title : QString(item.title).replace(QLatin1Char('&'), QLatin1String("&&")));
        if (name) {
            action->setObjectName(QString::fromLatin1(name));
            connect(action, &QAction::triggered, this, handler);
        } else {
            action->setCheckable(true);
            action->setChecked(item.checked || item.title == manager_.currentBinderName());
            action->setData(item.title);
            action->setActionGroup(binders);
            // The handler needs its own copy of the name, because the list that item refers to is
            // gone once rebuild returns.
            const QString binder = item.title;
            connect(action, &QAction::triggered, this, [this, binder] { showBinder(binder); });
        }
    }
    // The separator is added just when registered items follow. Their enabled state is the
    // registry's business, and validate() below passes over them.
    if (registry_ && !registry_->actionsOfMenu(ZVNMenuRegistry::bindersMenu).isEmpty()) {
        menu_->addSeparator();
        menu_->addActions(registry_->actionsOfMenu(ZVNMenuRegistry::bindersMenu));
        registry_->validate();
    }
    validate();
}

namespace {

// The command of one of the menu's own items, as the validation table knows it.
QString binderMenuCommand(const QAction* action)
{
    // The keys are the object names set in rebuild, so both places must change together. A new
    // binder is "newZvnDocument:" here although the manager's list calls it "newDocument:". Among
    // the menu's own items only binders are checkable, which is how they are told apart. An
    // unknown name yields an empty string, and validate leaves such an item as it is.
    static const QHash<QString, QString> commands = {
        {QStringLiteral("newBinderAction"), QStringLiteral("newZvnDocument:")},
        {QStringLiteral("renameBinderAction"), QStringLiteral("renameDocument:")},
        {QStringLiteral("deleteBinderAction"), QStringLiteral("deleteDocument:")},
        {QStringLiteral("protectBinderAction"), QStringLiteral("protectDocument:")}};
    return action->isCheckable() ? QStringLiteral("defineCurrentDocument:")
                                 : commands.value(action->objectName());
}

} // namespace

ZVNMenuValidation::State ZVNBinderMenu::windowState() const
{
    return bar_ ? bar_->state() : ZVNMenuValidation::State();
}

// Combines the window's state with this menu's own conditions, which are passed to the table as a
// callback. The commands call it again when they run, since they are public and can be started
// without going through an enabled item.
bool ZVNBinderMenu::allows(const QString& command, const ZVNMenuValidation::State& state) const
{
    // While a binder opens, or a sheet of this menu is up, nothing more is started; the documents manager
    // says what the binder shown allows (one to act on, its administrator for a protected one).
    const auto own = [this, &command] {
        if (manager_.documentIsOpening() || sheet_)
            return false;
        // Creating a binder and switching to another do not depend on the one shown, so the
        // manager is not asked about them.
        if (command == QLatin1String("newZvnDocument:") || command == QLatin1String("defineCurrentDocument:"))
            return true;
        return manager_.validateMenuItem(command, true);
    };
    return ZVNMenuValidation::validateMenuItem(command, 0, state, own).enabled;
}

void ZVNBinderMenu::validate()
{
    const ZVNMenuValidation::State state = windowState();
    for (QAction* action : menu_->actions()) {
        // The registry validates the actions it owns. Setting them here as well would overwrite
        // its answer.
        if (action->isSeparator() || (registry_ && action->parent() == registry_))
            continue;
        const QString command = binderMenuCommand(action);
        if (!command.isEmpty())
            action->setEnabled(allows(command, state));
    }
}

QAction* ZVNBinderMenu::actionNamed(const QString& name) const
{
    for (QAction* action : menu_->actions())
        if (action->objectName() == name)
            return action;
    return nullptr;
}

// Compares the stored plain title, since the visible text may hold doubled ampersands. The
// checkable test keeps the menu's own commands out.
QAction* ZVNBinderMenu::binderAction(const QString& binderName) const
{
    for (QAction* action : menu_->actions())
        if (action->isCheckable() && action->data().toString() == binderName)
            return action;
    return nullptr;
}

// Shows the alert as part of the test, so callers put it last in their conditions: a command that
// would stop anyway then raises no alert.
bool ZVNBinderMenu::databaseIsLocked()
{
    if (!ZVNLock::locks()->isDatabaseUsedBySomebodyElse())
        return false;
    ZVNDocumentsManagerAlert::show(ZVNDocumentsManagerAlerts::lockedDatabase(), &window_);
    return true;
}

// Opens the sheet and returns. The binder is created later, in the finished handler, when the user
// has accepted.
void ZVNBinderMenu::newBinder()
{
    if (sheet_ || databaseIsLocked())
        return;
    auto* sheet = new ZVNNewDocumentSheetController(&window_);
    sheet->setObjectName(QStringLiteral("newBinderSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->novelDocumentNameField()->setText(ZVNBinderLists::defaultDocumentName());
    sheet->novelDocumentNameField()->selectAll();
    sheet->setupDocumentsPopup(ZVNBinderLists::documentsNames());
    connect(sheet, &QDialog::finished, this, [this, sheet](int code) {
        // This has to be cleared before validate or rebuild runs, because allows() refuses every
        // command of this menu that asks it while sheet_ is set.
        sheet_ = nullptr; // deleted later, done now
        if (code != QDialog::Accepted) {
            validate();
            return;
        }
        // An empty choice means a blank binder; otherwise the new one takes part of its data from
        // the binder named here.
        const QString source = sheet->chosenImport();
        const bool made =
            source.isEmpty()
                ? manager_.createDocumentNamed(sheet->chosenName())
                : manager_.createNewDocumentNamedWithPartialDataFrom(sheet->chosenName(), source);
        if (!made) {
            ZVNAlertContent alert;
            alert.messageText = localizedAlertString(QStringLiteral("49a"));
            alert.informativeText = localizedAlertString(QStringLiteral("49b"));
            alert.buttonTitles = {localizedAlertString(QStringLiteral("72c"))};
            alert.beep = true;
            ZVNDocumentsManagerAlert::show(alert, &window_);
        }
        rebuild();
    });
    sheet_ = sheet;
    // Validated after sheet_ is set, so the menu's own items are already disabled when the sheet
    // appears.
    validate();
    sheet->open();
}

// Opens the rename sheet for the binder shown. The name at this moment is kept in old, both for
// the sheet's message and for the check made when the sheet closes.
void ZVNBinderMenu::renameBinder()
{
    if (sheet_ || !manager_.currentDocument() || !allows(QStringLiteral("renameDocument:"), windowState()) ||
        databaseIsLocked())
        return;
    const QString old = manager_.currentBinderName();
    // Hidden binders count as taken too, or the user could pick a name that exists but is not
    // visible in the menu. Their extension is removed before they join the list.
    QStringList taken = ZVNBinderLists::documentsNamesForMenu();
    for (const QString& hidden : ZVNBinderLists::hiddenDocumentsNames())
        taken << ZVNDocumentsManager::documentsNameWithoutExtension(hidden);
    auto* sheet = new ZVNRenameBinderSheet(&window_);
    sheet->setObjectName(QStringLiteral("renameBinderSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setupTitleWithDocumentsNameAllNames(ZVNDocumentsManager::documentsNameWithExtension(old), taken);
    // The rename call is the last part of the condition, so it runs just for an accepted sheet
    // whose binder is still shown, and the error sheet appears just when that call was made and
    // failed. The menu is rebuilt in every case, which also enables its items again.
    connect(sheet, &QDialog::finished, this, [this, sheet, old](int code) {
        sheet_ = nullptr;
        // Renamed only when the binder the sheet was opened for is still the one shown.
        if (code == QDialog::Accepted && manager_.currentBinderName() == old &&
            !manager_.renameCurrentDocument(sheet->novelName()))
            alerts_.raiseRenameErrorSheet();
        rebuild();
    });
    sheet_ = sheet;
    validate();
    sheet->open();
}

// Decides whether a deletion may start and leaves the rest to alerts_.
void ZVNBinderMenu::deleteBinder()
{
    if (sheet_ || !manager_.currentDocument() || !allows(QStringLiteral("deleteDocument:"), windowState()))
        return;
    alerts_.deleteDocument();
}

void ZVNBinderMenu::protectBinder()
{
    if (sheet_ || !allows(QStringLiteral("protectDocument:"), windowState()))
        return;
    manager_.protectDocument();
}

// Clicking a checkable item in an exclusive group moves the tick before the handler runs, so a
// switch that fails needs the items rebuilt from the manager's list.
void ZVNBinderMenu::showBinder(const QString& binderName)
{
    if (!manager_.defineCurrentDocument(binderName))
        rebuild(); // the tick goes back to the binder shown
}
