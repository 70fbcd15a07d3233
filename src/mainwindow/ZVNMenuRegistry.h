// The items of the main window's menu bar, whoever brings them. Each subsystem adds its commands with one
// call, registerItem, and gets the QAction back; the menu bar (ui/ZVNMainMenuBar) places the actions in
// its menus, and the registry decides their enabled state and title through the validation table
// (ZVNMenuValidation) and their expert forms from the modifier keys held while a menu is open.
//
// Registering an item:
//
//     ZVNMenuRegistry::Item item;
//     item.menu = ZVNMenuRegistry::fileMenu;          // which menu of the bar
//     item.action = QStringLiteral("saveDatabase:");  // the command's name: validation row, object name
//     item.title = tr("Save Database");              // a localised title
//     item.group = 20;                                 // ordered by group; a separator between groups
//     item.handler = [&manager] { manager.saveDatabase(); };
//     item.enabledWhen = [&manager] { return !manager.isBusy(); }; // the command's own condition
//     item.alternate = {QStringLiteral("saveDatabaseWithoutPDFs:"), title2, [&manager] { ... }};
//     registry.registerItem(std::move(item));
//
// An item with `shownWhile` set is an expert item: made once, kept, and visible only while Shift (or
// Shift+Ctrl) is held as the menu is open. An item with an `alternate` turns into that form while its
// modifiers are held and back when they are released. A command not listed by
// ZVNMenuValidation::isAvailableWhileBinderIsLocked is disabled while a protected binder is locked,
// unless the item says `availableWhileBinderIsLocked` (the unlock command itself, say). Registering an
// action name again replaces the earlier item. One registry per main window, owned by its controller;
// main thread only.
#pragma once

#include "mainwindow/ZVNMenuValidation.h"

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QAction;

class ZVNMenuRegistry : public QObject
{
    Q_OBJECT

public:
    // The menus of the bar, in their order. The payments menu and the binders menu are those the window
    // already has ("paymentsMenu", "binderMenu").
    static inline const QString fileMenu = QStringLiteral("fileMenu");
    static inline const QString editMenu = QStringLiteral("editMenu");
    static inline const QString viewMenu = QStringLiteral("viewMenu");
    static inline const QString bindersMenu = QStringLiteral("binderMenu");
    static inline const QString paymentsMenu = QStringLiteral("paymentsMenu");
    static inline const QString archivesMenu = QStringLiteral("archivesMenu");
    static inline const QString abstractsMenu = QStringLiteral("abstractsMenu");
    static inline const QString eDocumentsMenu = QStringLiteral("eDocumentsMenu");
    static inline const QString helpMenu = QStringLiteral("helpMenu");
    static QStringList menuOrder();
    // The "LocalizedMiscs" key of a menu's title.
    static QString menuTitleKey(const QString& menu);

    // Modifiers an expert item or form needs. Alt opens the menus' mnemonics on Linux, so Shift stands in.
    enum class Held { Nothing, Shift, ShiftControl };

    struct Alternate
    {
        QString action; // empty: the item has no other form
        QString title;
        std::function<void()> handler;
        Held when = Held::Shift;
    };

    struct Item
    {
        QString menu;
        QString action;
        QString title;
        QKeySequence shortcut;
        // The chord is shown in the menu but left to the widget with the focus (the lists' own chords for
        // copy, paste, undo...): it acts only while the menu itself is open.
        bool shortcutShownOnly = false;
        int tag = 0;
        int group = 0;
        Held shownWhile = Held::Nothing;
        std::function<void()> handler;
        std::function<bool()> enabledWhen;
        bool availableWhileBinderIsLocked = false;
        Alternate alternate;
    };

    explicit ZVNMenuRegistry(QObject* parent = nullptr);
    ~ZVNMenuRegistry() override;

    QAction* registerItem(Item item);
    QAction* action(const QString& action) const;
    // The menu's actions in their order, a separator action between groups; expert items included
    // (hidden while their modifiers are not held).
    QList<QAction*> actionsOfMenu(const QString& menu) const;
    // The menus that hold at least one item, in bar order.
    QStringList menus() const;

    // Items whose chord is shown only (the window's or the focused list's own) hold it while a menu of the
    // bar is open, and never else: once a menu is dismissed with Escape the bar keeps the focus, and an
    // item still holding the chord would be its second taker beside the window's action, so Qt would run
    // neither.
    void holdShownChords(bool held);

    // The modifiers held now: expert items shown or hidden, forms swapped. True when anything changed.
    bool applyModifiers(Qt::KeyboardModifiers modifiers);
    // Where the window's state comes from for validate(); validate() without one sees a default State.
    void setStateProvider(std::function<ZVNMenuValidation::State()> provider)
    {
        stateProvider_ = std::move(provider);
    }
    void validate();
    void validate(const ZVNMenuValidation::State& state);
    // The command an item carries now (its alternate while swapped).
    QString currentCommand(const QAction* action) const;

signals:
    // Items were added to or replaced in the menu: it is to be laid out again.
    void menuChanged(const QString& menu);

private:
    struct Entry;
    Entry* entryOf(const QAction* action) const;
    void showForm(Entry& entry, bool alternate);
    bool isHeld(Held held) const;
    void layOut(const QString& menu);

    std::vector<std::unique_ptr<Entry>> entries_;
    QHash<QString, QList<QAction*>> layouts_;
    Qt::KeyboardModifiers modifiers_ = Qt::NoModifier;
    bool shownChordsHeld_ = false;
    std::function<ZVNMenuValidation::State()> stateProvider_;
};
