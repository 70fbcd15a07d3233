// The main window's toolbar, one per tab: the items of the shown tab's configuration (ZVNToolbarModel),
// swapped at every tab switch, saved and restored by the configurations' rules, customised in
// ZVNToolbarCustomizeDialog and kept in the preferences when the window closes. Each item runs the command
// of its menu bar's item (or of the statements view) and is enabled as that item; the binder pop-up lists
// the Binder menu's binders and switches through them. The
// archives' search field takes the keyboard on Ctrl+F; the other tabs beep. Made by the window controller,
// a child of it; main thread only.
#pragma once

#include "mainwindow/ZVNToolbarModel.h"

#include <QHash>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class QAction;

class ZVNWindowController;

class ZVNMainToolbar : public QObject
{
    Q_OBJECT

public:
    static ZVNMainToolbar& install(ZVNWindowController& controller);
    static ZVNMainToolbar* of(const ZVNWindowController& controller);
    explicit ZVNMainToolbar(ZVNWindowController& controller);

    // The configuration shown (also the items left out of the bar).
    QStringList configuredIdentifiers() const { return applied_; }
    // The identifiers the bar holds now, in order.
    QStringList shownIdentifiers() const;
    // The items this edition can show in a tab: allowed there and with a command.
    QStringList availableIdentifiers(int tag) const;
    bool isAvailable(const QString& identifier) const;
    // A new configuration for the shown tab, stored and applied.
    void setConfigurationOfShownTab(const QStringList& identifiers);
    // Opens the customisation dialog of the shown tab.
    void customise();
    QLineEdit* searchField() const { return searchField_; }
    // The archives' search (the archived list's, once it has one); none: Return does nothing.
    void setArchivesSearch(std::function<void(const QString&)> search) { search_ = std::move(search); }
    // What a find on a tab without a search does (the desktop's beep; counted in tests).
    void setBeep(std::function<void()> beep) { beep_ = std::move(beep); }
    // The user's "Hide Toolbar": the bar stays away on every tab until shown again.
    void setUserHidden(bool hidden);
    bool isUserHidden() const { return userHidden_; }

private:
    void apply(const QStringList& identifiers);
    QAction* actionFor(const QString& identifier);
    void find();
    void applyModes();
    void runCommandItem(const QString& command);
    void validateCommandItems();
    bool statementsCommandEnabled(const QString& command) const;
    void fillBinderPopup(class QComboBox& popup) const;
    QList<QAction*> binderMenuItems() const;
    QAction* binderMenuItem(const QString& binderName) const;

    ZVNWindowController& controller_;
    ZVNToolbarModel::Configurations configurations_;
    QStringList applied_;
    QHash<QString, QAction*> ownActions_;
    QList<QAction*> spaces_;
    QPointer<QLineEdit> searchField_;
    std::function<void(const QString&)> search_;
    std::function<void()> beep_;
    bool userHidden_ = false;
};
