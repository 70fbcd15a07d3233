// The main window's menu bar over its menu registry: it makes the menus the registry's items go into (the
// "File", "Payments" and "Binder" menus of the window take them after their own items), registers the
// window's own commands (the Edit menu, the tabs and the toolbar in View, the folders and Help), validates
// every item when a menu opens and whenever the tab, the selection, the key window, the binder's lock or
// the window's enabled state changes, and while a menu is open polls the modifier keys every 100 ms so
// that the expert items appear with Shift and go with it.
//
// Other subsystems add their items with ZVNMainMenuBar::of(controller)->registry().registerItem(...)
// (see ZVNMenuRegistry); those of the parts the window holds (beneficiaries, infos sheet) are registered
// here (ZVNSubsystemMenuItems). Made by the window controller, a child of it; main thread only.
#pragma once

#include "mainwindow/ZVNMenuValidation.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class QAction;
class QMenu;
class QTimer;
class ZVNMenuRegistry;
class ZVNWindowController;

class ZVNMainMenuBar : public QObject
{
    Q_OBJECT

public:
    static ZVNMainMenuBar& install(ZVNWindowController& controller);
    static ZVNMainMenuBar* of(const ZVNWindowController& controller);
    // The beneficiaries' menu, after "Payments" in the bar.
    static inline const QString beneficiariesMenu = QStringLiteral("beneficiariesMenu");
    // The bar's menus in their order: the registry's, the beneficiaries' among them.
    static QStringList barOrder();

    explicit ZVNMainMenuBar(ZVNWindowController& controller);
    ~ZVNMainMenuBar() override;

    ZVNMenuRegistry& registry() const { return *registry_; }
    // The bar's menu of a registry identifier, null while it holds nothing.
    QMenu* menu(const QString& identifier) const;
    // The window's state as the validation table reads it.
    ZVNMenuValidation::State state() const;
    void revalidate();
    // Where the modifier keys are read (the keyboard's state by default); tests give their own.
    void setModifiersSource(std::function<Qt::KeyboardModifiers()> source) { modifiers_ = std::move(source); }
    bool isPollingModifiers() const;
    // The modifier keys held now, as that source reads them (an item chosen in a menu asks which form it
    // had).
    Qt::KeyboardModifiers heldModifiers() const { return modifiers_(); }
    // Where the identifiers summary is saved (a save dialog by default; an empty answer saves nothing).
    void setSummaryPathChooser(std::function<QString(const QString& proposed)> chooser)
    {
        summaryPathChooser_ = std::move(chooser);
    }
    // Saves the ISO 20022 identifiers of the selected archived payments' orders; a failed write is shown.
    void saveOrderIdentifiers();

    // A menu made by another part of the window (the binder menu): validated and polled like the bar's own;
    // it follows `validated` for the items it validates itself.
    void adopt(QMenu* menu) { watch(menu); }

    // Folders shown in the desktop's file manager, the item itself selected where the file manager can.
    static bool showInFileManager(const QString& path);

signals:
    // The items were validated again (a menu opened, the tab, selection, key window or lock changed).
    void validated();

private:
    void registerWindowItems();
    void registerEditItems();
    QMenu* menuFor(const QString& identifier);
    void place(const QString& identifier);
    void watch(QMenu* menu);
    void menuOpens();
    void menuCloses();
    void pollModifiers();

    ZVNWindowController& controller_;
    ZVNMenuRegistry* registry_ = nullptr;
    QTimer* modifiersTimer_ = nullptr;
    std::function<Qt::KeyboardModifiers()> modifiers_;
    std::function<QString(const QString&)> summaryPathChooser_;
    QHash<QString, QPointer<QMenu>> menus_;
    QHash<QString, QList<QAction*>> placed_; // the registry's actions in each menu, with a leading separator
    QList<QPointer<QMenu>> watched_;
};
