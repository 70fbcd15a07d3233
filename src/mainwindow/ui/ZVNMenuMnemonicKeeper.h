// Keeps the keyboard mnemonics of a menu bar and of every menu under it unique as their items come, go,
// change title or show their expert forms (ZVNMenuMnemonics chooses the letters). The bar is kept
// whenever its menus change; a menu when it opens and while it is open, so that whatever set its titles
// before (the validation, a subsystem rebuilding it) is followed. The bar leaves alone the letters of the
// window's Alt chords. Main thread only.
#pragma once

#include <QObject>
#include <QSet>

class QMenu;
class QMenuBar;
class QWidget;

class ZVNMenuMnemonicKeeper : public QObject
{
    Q_OBJECT

public:
    // The bar and its menus, those it has and those it gets later, their submenus included.
    static void keep(QMenuBar* bar);
    // A menu shown on its own (a contextual menu), with its submenus.
    static void keep(QMenu* menu);

    // The letters of the Alt chords of the window that holds the widget.
    static QSet<QChar> altChordLetters(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ZVNMenuMnemonicKeeper(QWidget* root);
    void watch(QWidget* menuOrBar);
    void apply(QWidget* menuOrBar);

    bool applying_ = false;
};
