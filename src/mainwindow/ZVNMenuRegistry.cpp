/*
 * Keeps one entry and one QAction per command name and works out from them what a menu holds,
 * shows and allows. registerItem stores an item, then layOut sorts its menu, sets separators
 * between the groups, applies the modifiers last seen and emits menuChanged. applyModifiers
 * chooses visibility and form; validate belongs after it, because it judges the command of the
 * form then shown and may write a title over the one showForm set. The steps share entries_,
 * layouts_ and modifiers_.
 */
#include "mainwindow/ZVNMenuRegistry.h"

#include "foundation/Localization.h"

#include <QAction>
#include <algorithm>

// Held through unique_ptr so that its address stays put while entries_ grows or shifts: the
// trigger connection made in registerItem keeps that address.
struct ZVNMenuRegistry::Entry
{
    Item item;
    // A child of the registry, not owned by the entry: erasing an entry would leave its action
    // alive, so registerItem deletes it explicitly.
    QAction* action = nullptr;
    // The form shown now. The trigger, validate and currentCommand all read it, so they mean the
    // same command.
    bool swapped = false;
    int order = 0; // registration order, kept by a replacement
};

QStringList ZVNMenuRegistry::menuOrder()
{
    return {fileMenu,     editMenu,      viewMenu,       bindersMenu, paymentsMenu,
            archivesMenu, abstractsMenu, eDocumentsMenu, helpMenu};
}

QString ZVNMenuRegistry::menuTitleKey(const QString& menu)
{
    static const QHash<QString, QString> keys = {{fileMenu, QStringLiteral("menuFile")},
                                                 {editMenu, QStringLiteral("menuEdit")},
                                                 {viewMenu, QStringLiteral("menuView")},
                                                 {bindersMenu, QStringLiteral("menuBinder")},
                                                 {paymentsMenu, QStringLiteral("menuPayments")},
                                                 {archivesMenu, QStringLiteral("menuArchives")},
                                                 {abstractsMenu, QStringLiteral("menuAbstracts")},
                                                 {eDocumentsMenu, QStringLiteral("menuEDocuments")},
                                                 {helpMenu, QStringLiteral("menuHelp")}};
    // A menu without a row here gives an empty key.
    return keys.value(menu);
}

ZVNMenuRegistry::ZVNMenuRegistry(QObject* parent) : QObject(parent) {}

// Defined here, where Entry is a complete type, as the vector of unique_ptr needs in order to
// delete its elements.
ZVNMenuRegistry::~ZVNMenuRegistry() = default;

// A name already registered loses its old QAction, so pointers obtained earlier for that name must
// be fetched again. Only its order survives; everything else comes from the new item.
QAction* ZVNMenuRegistry::registerItem(Item item)
{
    auto found = std::find_if(entries_.begin(), entries_.end(),
                              [&item](const auto& entry) { return entry->item.action == item.action; });
    // Replacing keeps the count the same, so this number is always unused: with orders 0, 1, 2,
    // replacing 1 leaves the vector as 0, 2, 1 and the next new name gets 3.
    int order = int(entries_.size());
    QString previousMenu;
    if (found != entries_.end()) {
        order = (*found)->order;
        previousMenu = (*found)->item.menu;
        // The old action must leave the layouts before it is deleted, since layOut and
        // applyModifiers follow the pointers they find there.
        for (auto& layout : layouts_)
            layout.removeAll((*found)->action);
        // Deleting the action also ends its connection, whose lambda points into the entry erased
        // next.
        delete (*found)->action;
        entries_.erase(found);
    }
    auto entry = std::make_unique<Entry>();
    entry->order = order;
    auto* action = new QAction(item.title, this);
    action->setObjectName(item.action);
    action->setProperty("zvnTag", item.tag);
    if (!item.shortcut.isEmpty()) {
        // Left to the focused widget or the window: only the open menu itself answers the chord, and it
        // holds it only while open (see holdShownChords).
        if (item.shortcutShownOnly)
            action->setShortcutContext(Qt::WidgetShortcut);
        // An item registered while a menu is open gets its chord at once; otherwise it would wait
        // for the next holdShownChords(true).
        if (!item.shortcutShownOnly || shownChordsHeld_)
            action->setShortcut(item.shortcut);
    }
    Entry* raw = entry.get();
    connect(action, &QAction::triggered, this, [raw] {
        // The form is looked up at the moment of the trigger. An alternate without a handler does
        // nothing; the main handler does not step in.
        const auto& handler = raw->swapped ? raw->item.alternate.handler : raw->item.handler;
        if (handler)
            handler();
    });
    entry->item = std::move(item);
    entry->action = action;
    entries_.push_back(std::move(entry));
    // The item moved to another menu: the one it left is laid out too, and may end up with an
    // empty layout, which menus() passes over.
    if (!previousMenu.isEmpty() && previousMenu != raw->item.menu)
        layOut(previousMenu);
    layOut(raw->item.menu);
    return action;
}

void ZVNMenuRegistry::holdShownChords(bool held)
{
    shownChordsHeld_ = held;
    for (const auto& entry : entries_)
        if (entry->item.shortcutShownOnly)
            entry->action->setShortcut(held ? entry->item.shortcut : QKeySequence());
}

QAction* ZVNMenuRegistry::action(const QString& name) const
{
    for (const auto& entry : entries_)
        if (entry->item.action == name)
            return entry->action;
    return nullptr;
}

// Null for an action that is not an item's, such as a separator; currentCommand then returns an
// empty string.
ZVNMenuRegistry::Entry* ZVNMenuRegistry::entryOf(const QAction* action) const
{
    for (const auto& entry : entries_)
        if (entry->action == action)
            return entry.get();
    return nullptr;
}

QList<QAction*> ZVNMenuRegistry::actionsOfMenu(const QString& menu) const
{
    return layouts_.value(menu);
}

// Menus outside menuOrder() come in the order of the hash, which is not a stable one.
QStringList ZVNMenuRegistry::menus() const
{
    QStringList held;
    for (const QString& menu : menuOrder())
        if (!layouts_.value(menu).isEmpty())
            held << menu;
    // A subsystem's own menu, after the known ones.
    for (auto it = layouts_.cbegin(); it != layouts_.cend(); ++it)
        if (!held.contains(it.key()) && !it.value().isEmpty())
            held << it.key();
    return held;
}

void ZVNMenuRegistry::layOut(const QString& menu)
{
    QList<Entry*> items;
    for (const auto& entry : entries_)
        if (entry->item.menu == menu)
            items << entry.get();
    // entries_ is not in registration order after a replacement, so the order is compared
    // explicitly. Groups 20, 10, 10 registered as A, B, C give B, C, separator, A.
    std::stable_sort(items.begin(), items.end(), [](const Entry* a, const Entry* b) {
        return a->item.group != b->item.group ? a->item.group < b->item.group : a->order < b->order;
    });
    // The separators of the earlier layout go; new ones stand between the groups.
    for (QAction* old : layouts_.value(menu))
        if (old->isSeparator())
            old->deleteLater();
    QList<QAction*> layout;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0 && items.at(i)->item.group != items.at(i - 1)->item.group) {
            auto* separator = new QAction(this);
            separator->setSeparator(true);
            layout << separator;
        }
        layout << items.at(i)->action;
    }
    // Stored before applyModifiers runs, so that it works on the new separators and listeners of
    // menuChanged find the layout finished.
    layouts_.insert(menu, layout);
    applyModifiers(modifiers_);
    emit menuChanged(menu);
}

bool ZVNMenuRegistry::isHeld(Held held) const
{
    switch (held) {
    case Held::Nothing:
        return true;
    case Held::Shift:
        // Shift is enough even with Ctrl held as well, so Shift+Ctrl shows the items of both
        // kinds.
        return modifiers_.testFlag(Qt::ShiftModifier);
    case Held::ShiftControl:
        return modifiers_.testFlag(Qt::ShiftModifier) && modifiers_.testFlag(Qt::ControlModifier);
    }
    return false;
}

void ZVNMenuRegistry::showForm(Entry& entry, bool alternate)
{
    entry.swapped = alternate;
    entry.action->setText(alternate ? entry.item.alternate.title : entry.item.title);
    entry.action->setProperty("zvnCommand", alternate ? entry.item.alternate.action : entry.item.action);
}

bool ZVNMenuRegistry::applyModifiers(Qt::KeyboardModifiers modifiers)
{
    // Other modifiers are dropped. The rest is remembered, so that a layOut made while the keys
    // are down gives new items the right state.
    modifiers_ = modifiers & (Qt::ShiftModifier | Qt::ControlModifier);
    bool changed = false;
    for (const auto& entry : entries_) {
        const bool visible = isHeld(entry->item.shownWhile);
        if (entry->action->isVisible() != visible) {
            entry->action->setVisible(visible);
            changed = true;
        }
        const bool swapped = !entry->item.alternate.action.isEmpty() && isHeld(entry->item.alternate.when);
        // The property is still null on a new action, so its first pass sets title and command
        // even without a swap; that alone does not count as a change.
        if (swapped != entry->swapped || entry->action->property("zvnCommand").isNull()) {
            changed = changed || swapped != entry->swapped;
            showForm(*entry, swapped);
        }
    }
    // A separator shows only between visible items.
    for (auto it = layouts_.cbegin(); it != layouts_.cend(); ++it) {
        // A separator waits in `pending` until a visible item follows. With A, s1, hidden B, s2,
        // C, s1 is hidden on reaching s2, and s2 is shown at C because A came before. Leading and
        // trailing separators end up hidden.
        bool seenBefore = false;
        QAction* pending = nullptr;
        for (QAction* action : it.value()) {
            if (action->isSeparator()) {
                if (pending)
                    pending->setVisible(false);
                pending = action;
                continue;
            }
            if (!action->isVisible())
                continue;
            if (pending)
                pending->setVisible(seenBefore);
            pending = nullptr;
            seenBefore = true;
        }
        if (pending)
            pending->setVisible(false);
    }
    return changed;
}

QString ZVNMenuRegistry::currentCommand(const QAction* action) const
{
    const Entry* entry = entryOf(action);
    if (!entry)
        return {};
    return entry->swapped ? entry->item.alternate.action : entry->item.action;
}

void ZVNMenuRegistry::validate()
{
    validate(stateProvider_ ? stateProvider_() : ZVNMenuValidation::State());
}

void ZVNMenuRegistry::validate(const ZVNMenuValidation::State& state)
{
    for (const auto& entry : entries_) {
        // A copy for each entry, so that lifting the lock for one item does not lift it for the
        // next.
        ZVNMenuValidation::State seen = state;
        if (entry->item.availableWhileBinderIsLocked)
            seen.binderLocked = false;
        // The same enabledWhen serves both forms, while the command name follows the form shown.
        const ZVNMenuValidation::Answer answer = ZVNMenuValidation::validateMenuItem(
            entry->swapped ? entry->item.alternate.action : entry->item.action, entry->item.tag, seen,
            entry->item.enabledWhen);
        entry->action->setEnabled(answer.enabled);
        // An empty key leaves the title as it is.
        if (!answer.titleKey.isEmpty())
            entry->action->setText(localizedMiscString(answer.titleKey));
    }
}
