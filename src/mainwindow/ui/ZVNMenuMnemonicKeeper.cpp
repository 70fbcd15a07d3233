/*
 * Puts one event filter object on a menu bar or a menu and, through watch(), on every submenu
 * found below it. An added or changed action and the Show event lead to apply(), which hands the
 * titles of that one widget to ZVNMenuMnemonics::assign and writes back those that came out
 * different. The applying_ flag, shared by all the widgets a keeper watches, stops these writes
 * from starting another round.
 */
#include "mainwindow/ui/ZVNMenuMnemonicKeeper.h"

#include "mainwindow/ZVNMenuMnemonics.h"

#include <QAction>
#include <QActionEvent>
#include <QMenu>
#include <QMenuBar>

void ZVNMenuMnemonicKeeper::keep(QMenuBar* bar)
{
    // A keeper is a direct child of the widget it serves, so finding one there means the work is
    // done and a second call changes nothing.
    if (!bar || bar->findChild<ZVNMenuMnemonicKeeper*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    auto* keeper = new ZVNMenuMnemonicKeeper(bar);
    keeper->watch(bar);
    keeper->apply(bar);
}

void ZVNMenuMnemonicKeeper::keep(QMenu* menu)
{
    if (!menu || menu->findChild<ZVNMenuMnemonicKeeper*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    auto* keeper = new ZVNMenuMnemonicKeeper(menu);
    keeper->watch(menu);
    keeper->apply(menu);
}

ZVNMenuMnemonicKeeper::ZVNMenuMnemonicKeeper(QWidget* root) : QObject(root)
{
    setObjectName(QStringLiteral("menuMnemonicKeeper"));
}

QSet<QChar> ZVNMenuMnemonicKeeper::altChordLetters(const QWidget* widget)
{
    QSet<QChar> letters;
    const QWidget* window = widget ? widget->window() : nullptr;
    if (!window)
        return letters;
    const auto actions = window->findChildren<QAction*>();
    for (const QAction* action : actions)
        for (const QKeySequence& keys : action->shortcuts()) {
            // A sequence of several chords does not take the letter as a plain Alt chord would, so
            // it reserves none.
            if (keys.count() != 1)
                continue;
            const QKeyCombination chord = keys[0];
            const int key = int(chord.key());
            // Qt's codes for these keys equal their characters: Alt+F has key 0x46 and gives the
            // letter F.
            if (chord.keyboardModifiers() == Qt::AltModifier &&
                ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)))
                letters.insert(QChar(key));
        }
    return letters;
}

void ZVNMenuMnemonicKeeper::watch(QWidget* menuOrBar)
{
    menuOrBar->installEventFilter(this);
    for (QAction* action : menuOrBar->actions())
        if (QMenu* submenu = action->menu())
            watch(submenu);
}

void ZVNMenuMnemonicKeeper::apply(QWidget* menuOrBar)
{
    // setText sends ActionChanged back through eventFilter before it returns; without this flag
    // each written title would call apply again.
    if (applying_)
        return;
    applying_ = true;
    QList<QAction*> items;
    QList<ZVNMenuMnemonics::Title> titles;
    for (QAction* action : menuOrBar->actions()) {
        if (action->isSeparator() || action->text().isEmpty())
            continue;
        // items and titles grow together, so that given.at(i) belongs to items.at(i).
        items << action;
        titles << ZVNMenuMnemonics::Title{action->text(), action->isVisible()};
    }
    const bool bar = qobject_cast<QMenuBar*>(menuOrBar) != nullptr;
    const QStringList given =
        ZVNMenuMnemonics::assign(titles, bar ? altChordLetters(menuOrBar) : QSet<QChar>());
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items.at(i)->text() != given.at(i))
            items.at(i)->setText(given.at(i));
    applying_ = false;
}

bool ZVNMenuMnemonicKeeper::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || applying_)
        return QObject::eventFilter(watched, event);
    const bool bar = qobject_cast<QMenuBar*>(widget) != nullptr;
    switch (event->type()) {
    case QEvent::ActionAdded:
        if (QAction* added = static_cast<QActionEvent*>(event)->action(); added && added->menu())
            watch(added->menu());
        [[fallthrough]];
    case QEvent::ActionChanged:
        // A closed menu is kept when it opens: its titles may change many times before that. A removed item
        // leaves every other letter its own (and removals come while the window is being destroyed).
        if (bar || widget->isVisible())
            apply(widget);
        break;
    case QEvent::Show:
        apply(widget);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
