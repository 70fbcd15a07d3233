/*
 * Fills the window's toolbar with the selected tab's items and runs their commands. The
 * controller's signals drive it: a tab change asks the stored configurations for a list of
 * identifiers, apply turns the list into actions through actionFor, and applied_ keeps it for the
 * next save. Actions made here are cached in ownActions_ and reused across tabs, while spaces are
 * rebuilt each time. Most command items own no logic: they follow the enabled state of the menu
 * bar's item and trigger it. The menu bar therefore has to be installed before this toolbar.
 */
#include "mainwindow/ui/ZVNMainToolbar.h"

#include "binder/ZVNDocument.h"
#include "foundation/Localization.h"
#include "mainwindow/ZVNMenuRegistry.h"
#include "mainwindow/ZVNMenuValidation.h"
#include "mainwindow/ZVNTabViewController5.h"
#include "mainwindow/ui/ZVNMainMenuBar.h"
#include "mainwindow/ui/ZVNMyAccountsAbstractsView.h"
#include "mainwindow/ui/ZVNPaymentCommandsMenus.h"
#include "mainwindow/ui/ZVNToolbarCustomizeDialog.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowCommands.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

namespace {

// The items whose command the payment commands carry.
const char* const mainToolbarPaymentItems[] = {
    "QRMANUAL", "CH", "ISO", "SEPA", "EPM", "ValidateDTAEZAGExport", "DTAEZAGExport"};

// The items that stand for a menu bar's command on the selected payments of the list shown: the command
// and the tag the validation table knows the item by.
const struct
{
    // A new row needs an entry of the same identifier in the model's catalogue, because actionFor
    // reads the image and texts from it without a check. The command must be spelled as in the
    // menu registry, where it is looked up.
    const char* identifier;
    const char* command;
    int tag;
} mainToolbarCommandItems[] = {
    {"PaymentToBen", "addPaymentToBeneficiaries:", 0},
    {"CorrectPayments", "raiseInfosSheet:", ZVNMenuValidation::toolbarMenuFormTag},
    {"ShowHideBillsWindow", "showHideBill:", 0},
    {"pdfPdfToDesktop", "movePdfsToDesktop:", ZVNMenuValidation::toolbarMenuFormTag},
    {"ShowOrder", "showOrderForPayment:", 0},
    {"OpticalReading", "raiseManualOpticalReadingSheet:", 0},
    {"PreviewPDF", "displayAllOrdersPreview:", 0},
    {"Print", "printOrders:", 0},
    {"AccountingExport", "exportForAccounting:", 0},
    {"PaymentsExportToExcel", "exportPaymentsToExcel:", 0},
    {"DeleteLastOrder", "deleteOrder:", 0},
    {"AbstractsExportToExcel", "exportAbstractsToExcel:", 0},
    {"SearchAbstracts", "searchAbstracts:", 0},
};

// The binder pop-up: its list is filled from the Binder menu each time it opens.
class MainToolbarBinderPopup : public QComboBox
{
public:
    MainToolbarBinderPopup(std::function<void(QComboBox&)> fill, QWidget* parent)
        : QComboBox(parent), fill_(std::move(fill))
    {}
    void showPopup() override
    {
        // Filling comes before the base call so that the list opens with the current binders and
        // not with the single name shown while it is closed.
        fill_(*this);
        QComboBox::showPopup();
    }

private:
    std::function<void(QComboBox&)> fill_;
};

// The statements tab's own commands: its view runs them, not an item of the menu bar.
bool mainToolbarIsStatementsCommand(const QString& command)
{
    return command == QLatin1String("exportAbstractsToExcel:") ||
           command == QLatin1String("searchAbstracts:");
}

} // namespace

ZVNMainToolbar& ZVNMainToolbar::install(ZVNWindowController& controller)
{
    // A second call returns the toolbar already there, so the signals are not connected twice. A
    // new one is a child of the controller and is deleted with it.
    if (ZVNMainToolbar* existing = of(controller))
        return *existing;
    return *new ZVNMainToolbar(controller);
}

ZVNMainToolbar* ZVNMainToolbar::of(const ZVNWindowController& controller)
{
    // The lookup relies on the object name the constructor sets and on the controller being the
    // direct parent; changing either makes install build a second toolbar.
    return controller.findChild<ZVNMainToolbar*>(QStringLiteral("mainToolbar"), Qt::FindDirectChildrenOnly);
}

ZVNMainToolbar::ZVNMainToolbar(ZVNWindowController& controller)
    : QObject(&controller), controller_(controller), configurations_(controller.preferences())
{
    setObjectName(QStringLiteral("mainToolbar"));
    // The configurations are initialised before the first itemsToShow below, and the modes are set
    // before any item is placed.
    configurations_.initConfigs();
    applyModes();
    connect(&controller_, &ZVNWindowController::toolbarShouldBeSaved, this, [this](const QString& tab) {
        // What is saved is applied_, the list last asked for, not the actions on the bar, so an
        // item that could not be made here is not lost from the configuration.
        configurations_.saveToolbarForIdentifier(tab, applied_, controller_.isAwakingFromNib(),
                                                 controller_.selectedTabIdentifier());
    });
    connect(&controller_, &ZVNWindowController::toolbarShouldFollowTab, this,
            [this](const QString& to, const QString& from) {
                // Without a list from switchTab the items stay as they are; the visibility is
                // still worked out again, since the tab left may have been one without a toolbar.
                if (const auto items = configurations_.switchTab(to, from, applied_))
                    apply(*items);
                // The empty tab of a locked binder shows no toolbar at all.
                controller_.toolbar().setVisible(ZVNToolbarModel::tagForTab(to) != 0 && !userHidden_);
            });
    connect(&controller_, &ZVNWindowController::toolbarPreferencesShouldBeStored, this, [this] {
        const QToolBar& bar = controller_.toolbar();
        // The numbers are those applyModes reads: display 2 is icons only and 1 is text under
        // icons; size 2 is small and 1 is regular. Icons 24 wide are under 32 and store 2, icons
        // 32 wide store 1.
        configurations_.storeToolbarPreferences(controller_.selectedTabIdentifier(), applied_,
                                                bar.toolButtonStyle() == Qt::ToolButtonIconOnly ? 2 : 1,
                                                bar.iconSize().width() < 32 ? 2 : 1);
    });
    connect(&controller_, &ZVNWindowController::findRequested, this, &ZVNMainToolbar::find);
    // Without a menu bar at this point the customise command is not registered and the items are
    // not validated again later, as nothing connects to the bar afterwards.
    if (ZVNMainMenuBar* bar = ZVNMainMenuBar::of(controller_)) {
        connect(bar, &ZVNMainMenuBar::validated, this, &ZVNMainToolbar::validateCommandItems);
        ZVNMenuRegistry::Item item;
        item.menu = ZVNMenuRegistry::viewMenu;
        item.action = QStringLiteral("runToolbarCustomizationPalette:");
        item.title = localizedMiscString(QStringLiteral("menuCustomizeToolbar"));
        item.group = 1;
        item.handler = [this] { customise(); };
        item.enabledWhen = [this] {
            return ZVNToolbarModel::tagForTab(controller_.selectedTabIdentifier()) != 0;
        };
        bar->registry().registerItem(std::move(item));
    }
    const int tag = ZVNToolbarModel::tagForTab(controller_.selectedTabIdentifier());
    // Tag 0 means a tab without a toolbar. The items of tag 1 are applied all the same, so the bar
    // and applied_ are filled, and the next line keeps the bar hidden.
    apply(configurations_.itemsToShow(tag == 0 ? 1 : tag));
    controller_.toolbar().setVisible(tag != 0);
}

void ZVNMainToolbar::setUserHidden(bool hidden)
{
    // The choice is remembered because a tab change sets the visibility again and would otherwise
    // bring back a toolbar the user has hidden.
    userHidden_ = hidden;
    controller_.toolbar().setVisible(!hidden &&
                                     ZVNToolbarModel::tagForTab(controller_.selectedTabIdentifier()) != 0);
}

void ZVNMainToolbar::applyModes()
{
    QToolBar& bar = controller_.toolbar();
    const int display = ZVNToolbarModel::displayModeShown(controller_.preferences().toolbarDisplayMode());
    // Any display mode other than 2 shows text under the icons, and any size mode other than 2
    // gives 32 pixel icons.
    bar.setToolButtonStyle(display == 2 ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon);
    const int size = int(controller_.preferences().toolbarSizeMode());
    bar.setIconSize(size == 2 ? QSize(24, 24) : QSize(32, 32));
}

bool ZVNMainToolbar::isAvailable(const QString& identifier) const
{
    // An identifier accepted here should also be one that apply can place, as a space or through
    // actionFor: the customise dialog offers what this method accepts.
    if (ZVNToolbarModel::isSpace(identifier) ||
        identifier == QLatin1String("NSToolbarCustomizeToolbarItemIdentifier") ||
        identifier == QLatin1String("Search") || identifier == QLatin1String("SelectBinder"))
        return true;
    // The statements' row form and marks filter, while the window has the statements view.
    if (identifier == QLatin1String("Lines") || identifier == QLatin1String("ToggleBullets"))
        return qobject_cast<ZVNMyAccountsAbstractsView*>(controller_.myAccsAbstractsVC()) != nullptr;
    for (const char* name : mainToolbarPaymentItems)
        if (identifier == QLatin1String(name))
            return true;
    for (const auto& item : mainToolbarCommandItems)
        if (identifier == QLatin1String(item.identifier))
            return true;
    return false;
}

QStringList ZVNMainToolbar::availableIdentifiers(int tag) const
{
    QStringList available;
    // The model's order is kept, and items this window cannot make are dropped.
    for (const QString& identifier : ZVNToolbarModel::allowedItemIdentifiers(tag))
        if (isAvailable(identifier))
            available << identifier;
    return available;
}

QAction* ZVNMainToolbar::actionFor(const QString& identifier)
{
    // Payment items belong to the payment commands and are not cached here. When the window has
    // none, no later branch knows the identifier, so the result is null and apply leaves the item
    // out.
    for (const char* name : mainToolbarPaymentItems)
        if (identifier == QLatin1String(name))
            if (ZVNPaymentCommandsMenus* commands = ZVNPaymentCommandsMenus::of(controller_))
                return commands->toolbarItem(identifier);
    // Reusing the action keeps its connections single and its widget's state when the user returns
    // to a tab.
    if (QAction* own = ownActions_.value(identifier))
        return own;
    QToolBar& bar = controller_.toolbar();
    if (identifier == QLatin1String("NSToolbarCustomizeToolbarItemIdentifier")) {
        const auto* item = ZVNToolbarModel::catalogueItem(identifier);
        auto* action = new QAction(controller_.iconNamed(QString::fromLatin1(item->image)),
                                   localizedToolbarString(QString::fromLatin1(item->labelKey)), &bar);
        action->setToolTip(localizedToolbarString(QString::fromLatin1(item->tooltipKey)));
        connect(action, &QAction::triggered, this, &ZVNMainToolbar::customise);
        // shownIdentifiers reads this property back to tell which item an action stands for, so
        // each branch sets it.
        action->setProperty("itemIdentifier", identifier);
        ownActions_.insert(identifier, action);
        return action;
    }
    for (const auto& entry : mainToolbarCommandItems) {
        if (identifier != QLatin1String(entry.identifier))
            continue;
        const auto* item = ZVNToolbarModel::catalogueItem(identifier);
        auto* action = new QAction(controller_.iconNamed(QString::fromLatin1(item->image)),
                                   localizedToolbarString(QString::fromLatin1(item->labelKey)), &bar);
        action->setToolTip(localizedToolbarString(QString::fromLatin1(item->tooltipKey)));
        action->setProperty("itemIdentifier", identifier);
        action->setProperty("zvnTag", entry.tag);
        action->setObjectName(QString::fromLatin1(entry.command));
        const QString command = QString::fromLatin1(entry.command);
        connect(action, &QAction::triggered, this, [this, command] { runCommandItem(command); });
        ownActions_.insert(identifier, action);
        // The new action has to be in ownActions_ already, because validation looks it up there.
        // Without this call it would stay enabled until the menu bar next validates its items.
        validateCommandItems();
        return action;
    }
    auto* statements = qobject_cast<ZVNMyAccountsAbstractsView*>(controller_.myAccsAbstractsVC());
    if (identifier == QLatin1String("Lines") && statements) {
        const auto* item = ZVNToolbarModel::catalogueItem(identifier);
        auto* action = new QAction(&bar);
        action->setObjectName(QStringLiteral("expandCollapseLines:"));
        action->setToolTip(localizedToolbarString(QString::fromLatin1(item->tooltipKey)));
        action->setProperty("itemIdentifier", identifier);
        // Text and icon depend on the row form the statements show now, so they are set once here
        // and again whenever the view reports a change. With the action as context, the connection
        // ends when the action is deleted.
        const auto follow = [this, action, statements] {
            action->setText(statements->labelForHasOneLine());
            action->setIcon(controller_.iconNamed(statements->imageForHasOneLine()));
        };
        follow();
        connect(action, &QAction::triggered, statements, &ZVNMyAccountsAbstractsView::expandCollapseLines);
        connect(statements, &ZVNMyAccountsAbstractsView::displayChoicesChanged, action, follow);
        ownActions_.insert(identifier, action);
        return action;
    }
    if (identifier == QLatin1String("ToggleBullets") && statements) {
        // Three segments as the bar above the list has them: unmarked only, all, marked only.
        auto* control = new QWidget(&bar);
        control->setObjectName(QStringLiteral("toggleBulletsSegmentedControl"));
        control->setToolTip(localizedToolbarString(QStringLiteral("tooltipFlag")));
        auto* row = new QHBoxLayout(control);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto* segments = new QButtonGroup(control);
        const char* keys[] = {"abstractsMarksUnmarked", "abstractsMarksAll", "abstractsMarksMarked"};
        for (int segment = 0; segment < 3; ++segment) {
            auto* button = new QToolButton(control);
            button->setText(localizedMiscString(QString::fromLatin1(keys[segment])));
            button->setCheckable(true);
            // The segment number is the button's id, and the same number goes to displayMarked and
            // comes from shownMarks: 0 is unmarked, 1 is all, 2 is marked.
            segments->addButton(button, segment);
            row->addWidget(button);
        }
        const auto follow = [segments, statements] {
            if (QAbstractButton* button = segments->button(statements->shownMarks()))
                button->setChecked(true);
        };
        follow();
        // idClicked comes from clicks and not from setChecked, so follow can check a button
        // without calling displayMarked again.
        connect(segments, &QButtonGroup::idClicked, statements, &ZVNMyAccountsAbstractsView::displayMarked);
        connect(statements, &ZVNMyAccountsAbstractsView::displayChoicesChanged, segments, follow);
        QAction* action = bar.addWidget(control);
        // addWidget is used to obtain an action that wraps the widget. It is taken off at once
        // because apply decides the place; removing does not delete it, so it can be added again
        // later.
        bar.removeAction(action);
        action->setProperty("itemIdentifier", identifier);
        ownActions_.insert(identifier, action);
        return action;
    }
    if (identifier == QLatin1String("SelectBinder")) {
        // The binder shown; its list, filled as it opens, the binders of the Binder menu to switch to.
        auto* popup = new MainToolbarBinderPopup([this](QComboBox& box) { fillBinderPopup(box); }, &bar);
        popup->setObjectName(QStringLiteral("documentsChoicePopup"));
        popup->setToolTip(localizedToolbarString(QStringLiteral("tooltipSelectBinder")));
        popup->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        popup->setMinimumContentsLength(12);
        const auto follow = [this, popup] {
            ZVNDocument* shown = controller_.document();
            // While closed, the list holds just the shown binder's name, or nothing without a
            // document. Refilling it does not emit activated, so following a document change does
            // not start another switch.
            popup->clear();
            if (shown)
                popup->addItem(shown->currentBinderName());
        };
        follow();
        connect(&controller_, &ZVNWindowController::documentChanged, popup, follow);
        connect(popup, &QComboBox::activated, this, [this, popup](int index) {
            const QString binder = popup->itemText(index);
            // activated also comes when the current entry is chosen again, hence the comparison
            // with the shown binder's name. The switch itself is done by the Binder menu's item,
            // and only while that item is enabled.
            if (QAction* item = binderMenuItem(binder);
                item && item->isEnabled() &&
                (!controller_.document() || controller_.document()->currentBinderName() != binder))
                item->trigger();
        });
        QAction* action = bar.addWidget(popup);
        bar.removeAction(action);
        action->setProperty("itemIdentifier", identifier);
        ownActions_.insert(identifier, action);
        return action;
    }
    if (identifier == QLatin1String("Search")) {
        auto* field = new QLineEdit(&bar);
        field->setObjectName(QStringLiteral("searchField"));
        field->setPlaceholderText(localizedToolbarString(QStringLiteral("tbShortSearch")));
        field->setToolTip(localizedToolbarString(QStringLiteral("tooltipSearch")));
        field->setClearButtonEnabled(true);
        field->setMinimumWidth(150);
        field->setMaximumWidth(150);
        // The archives search on Return; an empty text searches nothing.
        connect(field, &QLineEdit::returnPressed, this, [this, field] {
            // Blanks around the text are dropped: "  rent " searches for "rent". Text of blanks
            // alone returns early and stays in the field, while a search clears it.
            const QString text = field->text().trimmed();
            if (text.isEmpty())
                return;
            if (search_)
                search_(text);
            field->clear();
        });
        searchField_ = field;
        QAction* action = bar.addWidget(field);
        bar.removeAction(action);
        action->setProperty("itemIdentifier", identifier);
        ownActions_.insert(identifier, action);
        return action;
    }
    return nullptr;
}

void ZVNMainToolbar::apply(const QStringList& identifiers)
{
    QToolBar& bar = controller_.toolbar();
    // bar.actions() returns a copy of the list, so removing actions inside the loop does not
    // disturb it. Cached actions survive the removal and are added again below.
    for (QAction* action : bar.actions())
        bar.removeAction(action);
    // Spaces are made anew for each list, since one identifier may occur several times, so the old
    // ones are deleted here or they would pile up on the bar.
    for (QAction* space : std::as_const(spaces_))
        delete space;
    spaces_.clear();
    for (const QString& identifier : identifiers) {
        if (ZVNToolbarModel::isSpace(identifier)) {
            auto* spacer = new QWidget(&bar);
            // A flexible space takes the free width and pushes the following items to the far end;
            // other spaces are 16 pixels wide.
            if (identifier == QLatin1String("NSToolbarFlexibleSpaceItem"))
                spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            else
                spacer->setFixedWidth(16);
            QAction* action = bar.addWidget(spacer);
            action->setProperty("itemIdentifier", identifier);
            spaces_ << action;
            continue;
        }
        if (QAction* action = actionFor(identifier)) {
            bar.addAction(action);
            action->setVisible(true);
        }
    }
    // The whole list is kept, including identifiers without an action: asked for A and B with no
    // action for B, applied_ holds both while shownIdentifiers gives only A.
    applied_ = identifiers;
}

QStringList ZVNMainToolbar::shownIdentifiers() const
{
    QStringList shown;
    for (QAction* action : controller_.toolbar().actions())
        shown << action->property("itemIdentifier").toString();
    return shown;
}

void ZVNMainToolbar::setConfigurationOfShownTab(const QStringList& identifiers)
{
    const int tag = ZVNToolbarModel::tagForTab(controller_.selectedTabIdentifier());
    // A list the model refuses for this tab is dropped as a whole: neither the stored
    // configuration nor the bar changes.
    if (tag == 0 || !ZVNToolbarModel::areItemsAllowedInTab(identifiers, tag))
        return;
    configurations_.setConfiguration(tag, identifiers);
    // The items are read back from the configurations, so the bar shows what a later visit to the
    // tab would show.
    apply(configurations_.itemsToShow(tag));
}

void ZVNMainToolbar::customise()
{
    const int tag = ZVNToolbarModel::tagForTab(controller_.selectedTabIdentifier());
    if (tag == 0)
        return;
    // applied_ may hold items this window cannot make; they are filtered out, as are the defaults,
    // so that the dialog gets only items it can also offer.
    QStringList current;
    for (const QString& identifier : std::as_const(applied_))
        if (isAvailable(identifier))
            current << identifier;
    QStringList defaults;
    for (const QString& identifier : ZVNAppsPreferences::tbDefaults(tag))
        if (isAvailable(identifier))
            defaults << identifier;
    auto* dialog = new ZVNToolbarCustomizeDialog(
        availableIdentifiers(tag), current, defaults, int(controller_.preferences().toolbarDisplayMode()),
        int(controller_.preferences().toolbarSizeMode()), &controller_.window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // open() returns at once, so the choices are read when the dialog is accepted. It is still
    // alive then, as deletion on close is deferred to the event loop. The tab's tag is looked up
    // again by setConfigurationOfShownTab.
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        controller_.preferences().setToolbarDisplayMode(dialog->displayMode());
        controller_.preferences().setToolbarSizeMode(dialog->sizeMode());
        applyModes();
        setConfigurationOfShownTab(dialog->chosenIdentifiers());
    });
    dialog->open();
}

// The menu bar's item of the command runs it: the infos sheet through the item of the list shown, the
// payment's order through the archives' item, the beneficiaries kept unfiled.
void ZVNMainToolbar::runCommandItem(const QString& command)
{
    ZVNMainMenuBar* bar = ZVNMainMenuBar::of(controller_);
    if (!bar)
        return;
    // The enabled states tested below may be older than the selection, so the menu items are
    // validated before they are read.
    bar->revalidate();
    if (command == QLatin1String("raiseInfosSheet:")) {
        QAction* infos =
            bar->registry().action(controller_.isArchivesPaymentsViewSelected()
                                       ? QString::fromLatin1(ZVNMenuValidation::raiseInfosSheetInArchives)
                                       : command);
        if (infos)
            infos->trigger();
        return;
    }
    if (mainToolbarIsStatementsCommand(command)) {
        auto* statements = qobject_cast<ZVNMyAccountsAbstractsView*>(controller_.myAccsAbstractsVC());
        // These commands have no item in the menu bar to ask, so the view's own state is checked
        // again before running.
        if (!statements || !statementsCommandEnabled(command))
            return;
        if (command == QLatin1String("searchAbstracts:"))
            statements->find();
        else if (ZVNWindowCommands* commands = ZVNWindowCommands::of(controller_))
            commands->forwardCommand(command);
        return;
    }
    if (command == QLatin1String("addPaymentToBeneficiaries:")) {
        QAction* remember = bar->registry().action(command);
        // The menu item serves only as the test of whether the command is allowed; the work goes
        // to the payment commands and the item is not triggered.
        if (remember && remember->isEnabled())
            if (ZVNPaymentCommandsMenus* commands = ZVNPaymentCommandsMenus::of(controller_))
                commands->rememberBeneficiariesOfSelection();
        return;
    }
    // Every other item runs its menu bar's command.
    if (QAction* item = bar->registry().action(command); item && item->isEnabled())
        item->trigger();
}

bool ZVNMainToolbar::statementsCommandEnabled(const QString& command) const
{
    const auto* statements = qobject_cast<const ZVNMyAccountsAbstractsView*>(controller_.myAccsAbstractsVC());
    // Only the statements tab's toolbar holds these items.
    if (!statements || !controller_.document() || controller_.isBinderLocked())
        return false;
    if (command == QLatin1String("searchAbstracts:"))
        return true;
    // The view's action is found by object name: "exportAbstractsToExcel:" loses its colon and
    // becomes "exportAbstractsToExcelAction". If the view has no such child, the command counts as
    // disabled.
    const QString name = QString(command).remove(QLatin1Char(':')) + QStringLiteral("Action");
    const QAction* action = statements->findChild<QAction*>(name);
    return action && action->isEnabled();
}

// The binders of the Binder menu (made by the application), the one shown chosen.
void ZVNMainToolbar::fillBinderPopup(QComboBox& popup) const
{
    const QString shown = controller_.document() ? controller_.document()->currentBinderName() : QString();
    popup.clear();
    for (QAction* binder : binderMenuItems())
        popup.addItem(binder->text());
    // The shown binder may be missing from the menu; it is then put first so that the box can
    // still display its name.
    if (popup.findText(shown) < 0 && !shown.isEmpty())
        popup.insertItem(0, shown);
    popup.setCurrentIndex(popup.findText(shown));
}

QList<QAction*> ZVNMainToolbar::binderMenuItems() const
{
    QList<QAction*> binders;
    for (QAction* entry : controller_.window().menuBar()->actions())
        if (entry->menu() && entry->menu()->objectName() == ZVNMenuRegistry::bindersMenu)
            for (QAction* binder : entry->menu()->actions())
                if (binder->isCheckable())
                    binders << binder;
    return binders;
}

QAction* ZVNMainToolbar::binderMenuItem(const QString& binderName) const
{
    // The match is on the exact text, and the first entry wins if two binders have the same name.
    for (QAction* binder : binderMenuItems())
        if (binder->text() == binderName)
            return binder;
    return nullptr;
}

// As their menu bar's items, with the toolbar's tag.
void ZVNMainToolbar::validateCommandItems()
{
    ZVNMainMenuBar* bar = ZVNMainMenuBar::of(controller_);
    if (!bar)
        return;
    const ZVNMenuValidation::State state = bar->state();
    for (const auto& entry : mainToolbarCommandItems) {
        // Items are made when a tab first needs them, so one not made yet is skipped; actionFor
        // validates it on creation.
        QAction* action = ownActions_.value(QString::fromLatin1(entry.identifier));
        if (!action)
            continue;
        const QString command = QString::fromLatin1(entry.command);
        if (mainToolbarIsStatementsCommand(command)) {
            action->setEnabled(statementsCommandEnabled(command));
            continue;
        }
        const QAction* item = bar->registry().action(command);
        // The table gets the command, the toolbar's tag and the window's state, and can ask
        // through the callback whether the menu's own item is enabled. A command missing from the
        // registry answers false there.
        action->setEnabled(ZVNMenuValidation::validateMenuItem(command, entry.tag, state, [item] {
                               return item && item->isEnabled();
                           }).enabled);
    }
}

void ZVNMainToolbar::find()
{
    // The field is cached and outlives its removal from the bar, so its existence alone does not
    // mean the user can see it.
    if (controller_.isArchivesPaymentsViewSelected() && searchField_ && searchField_->isVisible()) {
        searchField_->setFocus(Qt::ShortcutFocusReason);
        searchField_->selectAll();
        return;
    }
    // The statements tab opens its own search strip on the same command.
    if (controller_.selectedTabIdentifier() == ZVNTabViewController5::accountsAbstractsIdentifier())
        return;
    if (beep_)
        beep_();
    else
        QApplication::beep();
}
