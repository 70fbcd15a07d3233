// The main window's "Binder" menu: a new binder, renaming and deleting the binder shown, then every binder
// of the database to switch to, the one shown ticked. Its items are built anew from the documents manager's
// binder menu each time the menu opens and whenever the binder list changes, so a binder added, renamed,
// hidden or deleted elsewhere never lingers in it. The sheets are window-modal on the main window. Made by
// the application's windows once the main window exists, a child of it; main thread only.
#pragma once

#include <QObject>
#include <QPointer>

class QAction;
class QDialog;
class QMainWindow;
class QMenu;
class ZVNDocumentsManager;
class ZVNDocumentsManagerAlert;
class ZVNMenuRegistry;

class ZVNBinderMenu : public QObject
{
    Q_OBJECT

public:
    // Adds the menu to the window's menu bar, after the "File" menu when there is one.
    static ZVNBinderMenu& install(QMainWindow& window, ZVNDocumentsManagerAlert& alerts);
    static ZVNBinderMenu* of(const QMainWindow& window);

    QMenu* menu() const { return menu_; }
    // The item with that object name ("newBinderAction", "renameBinderAction", "deleteBinderAction") or,
    // for a binder, the item titled with its name; null when there is none.
    QAction* actionNamed(const QString& name) const;
    QAction* binderAction(const QString& binderName) const;
    // The new-binder or rename sheet while it is open.
    QDialog* openSheet() const { return sheet_.data(); }

    void rebuild();
    void newBinder();
    void renameBinder();
    void deleteBinder();
    void showBinder(const QString& binderName);

private:
    ZVNBinderMenu(QMainWindow& window, ZVNDocumentsManagerAlert& alerts);
    // Another user holds a binder of the database: the alert is shown and nothing may change.
    bool databaseIsLocked();
    void validate();

    QMainWindow& window_;
    ZVNDocumentsManager& manager_;
    ZVNDocumentsManagerAlert& alerts_;
    QMenu* menu_ = nullptr;
    QPointer<QDialog> sheet_;
    ZVNMenuRegistry* registry_ = nullptr; // the window's, when it has one
};
