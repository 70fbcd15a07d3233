// The main window's "Binder" menu: a new binder, renaming, deleting and protecting the binder shown, then
// every binder of the database to switch to, the one shown ticked, and after them the items other parts
// register for this menu (importing binders, the Shift merge submenu). Its items are built anew from the
// documents manager's binder menu each time the menu opens and whenever the binder list changes, so a
// binder added, renamed, hidden or deleted elsewhere never lingers in it. Its own items are enabled by the
// window's validation table like every other (a locked protected binder cannot be deleted), over the
// window's state when the window has a menu bar of its own. The sheets are window-modal on the main window.
// Made by the application's windows once the main window exists, a child of it; main thread only.
#pragma once

#include "mainwindow/ZVNMenuValidation.h"

#include <QObject>
#include <QPointer>

class QAction;
class QDialog;
class QMainWindow;
class QMenu;
class ZVNDocumentsManager;
class ZVNDocumentsManagerAlert;
class ZVNMainMenuBar;
class ZVNMenuRegistry;

class ZVNBinderMenu : public QObject
{
    Q_OBJECT

public:
    // Adds the menu to the window's menu bar, after the "File" menu when there is one.
    static ZVNBinderMenu& install(QMainWindow& window, ZVNDocumentsManagerAlert& alerts);
    static ZVNBinderMenu* of(const QMainWindow& window);

    QMenu* menu() const { return menu_; }
    // The item with that object name ("newBinderAction", "renameBinderAction", "deleteBinderAction",
    // "protectBinderAction") or, for a binder, the item titled with its name; null when there is none.
    QAction* actionNamed(const QString& name) const;
    QAction* binderAction(const QString& binderName) const;
    // The new-binder or rename sheet while it is open.
    QDialog* openSheet() const { return sheet_.data(); }

    void rebuild();
    void newBinder();
    void renameBinder();
    void deleteBinder();
    void protectBinder();
    void showBinder(const QString& binderName);

private:
    ZVNBinderMenu(QMainWindow& window, ZVNDocumentsManagerAlert& alerts);
    // Another user holds a binder of the database: the alert is shown and nothing may change.
    bool databaseIsLocked();
    void validate();
    // The window's state as the validation table reads it, and what the table answers for one of the
    // menu's commands in it.
    ZVNMenuValidation::State windowState() const;
    bool allows(const QString& command, const ZVNMenuValidation::State& state) const;

    QMainWindow& window_;
    ZVNDocumentsManager& manager_;
    ZVNDocumentsManagerAlert& alerts_;
    QMenu* menu_ = nullptr;
    QPointer<QDialog> sheet_;
    ZVNMenuRegistry* registry_ = nullptr; // the window's, when it has one
    QPointer<ZVNMainMenuBar> bar_;
};
